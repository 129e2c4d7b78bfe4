// Draws the pictures of the chart window, the print preview, the printed report (with pdftoppm),
// the options dialog and the column choice for the README. Run under a real X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/ui/ui_screenshots docs
#include "data/bvdatabase.h"
#include "testutil/fake_window.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"
#include "tools/market/market_server.h"
#include "ui/chart/chart_window.h"
#include "ui/dialogs/columns_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/print/report_printer.h"
#include "view/columns.h"
#include "view/holding_fixtures.h"
#include "view/view_test_env.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Processes events for the given time so that windows can lay out and paint, which save() relies
// on before it grabs one. main() works through separate blocks, each building its window from a
// local server, a fresh database, a stored report or fixed values, and saves PNG files into the
// folder named on the command line. A picture that fails is printed and remembered in ok, the run
// goes on with the next, and the exit code is then 1.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* w, const QString& path)
{
    settle(300);
    // The file format follows from the .png ending. QPixmap::save() creates no folders, so the
    // output folder must exist already.
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs"_s;
    useNewYorkTime();
    TempHome home;
    QTemporaryDir privateDir;
    ScriptedMessageSink sink;
    bool ok = true;

    sim::MarketServer server;
    // Port 0 lets the system pick a free port, and start() returns the one in use; zero or less
    // means it failed.
    const int port = server.start(0);
    if (port <= 0)
        return 1;
    ServiceSettings services;
    const std::string p = ":" + std::to_string(port);
    // With port 40123 this gives "finance.localhost:40123". All three names lead to the one server
    // on this machine.
    services.quoteHost = "finance.localhost" + p;
    services.chartHost = "charts.localhost" + p;
    services.siteHost = "bourselle.localhost" + p;

    {
        BigChartsChartProvider charts;
        charts.setSettings(services);
        CDlgChart chart(charts, sink, privateDir.path().toStdString());
        chart.setQuoteSettings(services);
        ChartProviderParams params;
        params.interval = 5;
        params.showMovingAvg50 = true;
        params.showMovingAvg200 = true;
        params.compareDJIA = true;
        chart.openChart({ "ACME" }, params);
        QElapsedTimer wait;
        wait.start();
        // Gives up after 20 seconds, so a chart that never arrives cannot hang the run.
        while (chart.updateCount() < 1 && wait.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ok &= save(&chart, out + u"/chart-window.png"_s);
    }
    server.stop();

    {
        BVDatabase db(home.file("Bourselle.db"));
        db.create();
        FakeWindow window;
        BVDatabaseConn* conn = db.connect(&window);
        BVPortfolioItem portfolio;
        portfolio.name = "Growth & Income";
        db.addPortfolio(conn, portfolio);
        ReportInput input;
        input.portfolioId = portfolio.id;
        input.portfolioName = portfolio.name;
        int32_t id = 0;
        db.addCashHolding(conn, portfolio.id, 250075, "Money market", id);
        input.rowIds.push_back(id);
        for (const char* symbol : { "IBM", "ACME", "CNTS" }) {
            BVStockHoldingItem position = heldPosition(symbol);
            position.comment = std::string(symbol) == "IBM" ? "AT&T spin-off <core>" : "";
            db.addStockHolding(conn, portfolio.id, position, id);
            // The same id variable is filled by each add call, so it must be stored before the
            // next one overwrites it.
            input.rowIds.push_back(id);
        }
        input.columns = { 0, 1, 8, 12, 9, 14, 15, 32 };
        input.sortColumn = 0;
        input.marketLine = "Updated: Mon, Dec 14, 2026, 10:30AM EST";
        ReportPrinter printer(sink, privateDir.path().toStdString());
        // Must be set before preview(), which shows the dialog and reports it through this
        // callback.
        printer.onPreviewShown = [&](QWidget* dialog) {
            dialog->resize(900, 700);
            // Put off to the next round of the event loop so that the dialog is up and resized
            // when it is grabbed. The dialog pointer is captured by value because the callback's
            // parameter is gone by then.
            QTimer::singleShot(0, dialog, [&, dialog] {
                ok &= save(dialog, out + u"/print-preview.png"_s);
                // Closes the preview, so the run continues without a user.
                static_cast<QDialog*>(dialog)->reject();
            });
        };
        printer.preview(nullptr, db, conn, input, CellContext(englishLocale(), testNow()));
        // The printed page itself, of the report the view tests keep (a full one, with quotes):
        // printed to a PDF file and drawn by pdftoppm, the report's part of the page cut out.
        QTemporaryDir pdfDir;
        const QString pdf = pdfDir.filePath(u"report.pdf"_s);
        QPrinter pdfPrinter(QPrinter::HighResolution);
        pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
        pdfPrinter.setOutputFileName(pdf);
        ok &= renderReport(readFileBytes(BOURSELLE_VIEW_TEST_DATA_DIR "/report_held.html"), pdfPrinter);
        QProcess poppler;
        // With -singlefile the tool adds only ".png" to the name it is given, without a page
        // number, so the result is page.png.
        poppler.start(u"pdftoppm"_s,
            { u"-png"_s, u"-r"_s, u"110"_s, u"-singlefile"_s, pdf, pdfDir.filePath(u"page"_s) });
        QImage page;
        // Also false when pdftoppm cannot be started. The image then stays null with width and
        // height 0, the loops do nothing, used stays empty and the picture is reported as failed.
        if (poppler.waitForFinished(60000) && poppler.exitCode() == 0)
            page.load(pdfDir.filePath(u"page.png"_s));
        // Grows to the smallest rectangle around all pixels that are not nearly white. Marks at
        // (100,50) and (700,900) give that span, and the margin of 8 widens it to (92,42) through
        // (708,908).
        QRect used;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y).lightness() < 250)
                    used |= QRect(x, y, 1, 1);
        const bool saved
            = !used.isEmpty() && page.copy(used.adjusted(-8, -8, 8, 8)).save(out + u"/report.png"_s);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED (pdftoppm?)", qPrintable(out + u"/report.png"_s));
        ok &= saved;
        db.disconnect(conn);
    }

    {
        // Declared before the dialog that gets its address, so it is destroyed after it.
        const ServiceSettings::Source source = ServiceSettings::Source::Live;
        CDlgOptions options(sink, OptionsValues {}, nullptr, &source);
        options.show();
        ok &= save(&options, out + u"/options.png"_s);
    }
    {
        CDlgChooseColumnsNew columns(sink, ColumnCatalogue::defaultColumns(true), true);
        columns.selectTreeColumn(2, 48);
        columns.resize(560, 400);
        columns.show();
        ok &= save(&columns, out + u"/choose-columns.png"_s);
    }
    return ok ? 0 : 1;
}
