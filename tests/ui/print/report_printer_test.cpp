// Printing the report: to a PDF file through QPrinter, read back with pdftotext and pdftoppm.
#include "ui/print/report_printer.h"

#include "base/messages.h"
#include "data/bvdatabase.h"
#include "testutil/fake_window.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"
#include "view/holding_fixtures.h"
#include "view/view_test_env.h"

#include <QDir>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs a poppler tool; the output as text ("" when it failed).
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // Non-breaking spaces of the cells read back as plain blanks.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), u' ');
}

} // namespace

class ReportPrinterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<QTemporaryDir> privateDir;
    std::unique_ptr<BVDatabase> db;
    FakeWindow window;
    BVDatabaseConn* conn = nullptr;
    ScriptedMessageSink sink;
    ReportInput input;

    CellContext context() const { return CellContext(englishLocale(), testNow()); }

    // Prints into `pdf` (chosen as the file of "Print to File (PDF)").
    ReportPrinter printerTo(const QString& pdf, int* asked = nullptr)
    {
        ReportPrinter printer(sink, privateDir->path().toStdString());
        printer.setPrinterChooser([pdf, asked](QPrinter& p, QWidget*) {
            if (asked)
                ++*asked;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
        return printer;
    }

private slots:
    void init()
    {
        useNewYorkTime();
        home = std::make_unique<TempHome>();
        privateDir = std::make_unique<QTemporaryDir>();
        db = std::make_unique<BVDatabase>(home->file("Bourselle.db"));
        QCOMPARE(db->create(), BVDatabase::Ok);
        conn = db->connect(&window);
        BVPortfolioItem portfolio;
        portfolio.name = "Growth & Co";
        QCOMPARE(db->addPortfolio(conn, portfolio), BVDatabase::Ok);
        int32_t cash = 0, stock = 0;
        QCOMPARE(db->addCashHolding(conn, portfolio.id, 250075, "Savings account", cash), BVDatabase::Ok);
        BVStockHoldingItem position = heldPosition("IBM");
        position.comment = "AT&T <b>core</b>";
        QCOMPARE(db->addStockHolding(conn, portfolio.id, position, stock), BVDatabase::Ok);
        input = ReportInput {};
        input.portfolioId = portfolio.id;
        input.portfolioName = portfolio.name;
        input.heldView = true;
        input.columns = { 0, 1, 8, 9, 14, 32 };
        input.sortColumn = 0;
        input.rowIds = { cash, stock };
        input.marketLine = "Updated: Mar 4 4:00pm ET - U.S. Markets closed";
        sink.clear();
    }
    void cleanup()
    {
        db->disconnect(conn);
        db.reset();
        // Printing leaves nothing in the data folder.
        QStringList files = QDir(QString::fromStdString(home->path()))
                                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        files.removeAll(u"Bourselle.db"_s);
        QCOMPARE(files, QStringList());
    }

    void printsToPdfWithTheReportsContent()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir out;
        const QString pdf = out.filePath(u"report.pdf"_s);
        int asked = 0;
        ReportPrinter printer = printerTo(pdf, &asked);
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::Printed);
        QCOMPARE(asked, 1);
        QCOMPARE(QString::fromStdString(sink.transcript()), QString());

        const QString text = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        for (const QString& expected :
            { u"Growth & Co"_s, u"View: Held Positions"_s, u"[Cash]"_s, u"Savings account"_s, u"2,500.75"_s,
                u"IBM"_s, u"AT&T <b>core</b>"_s, u"Total: 2 position(s)"_s, u"Current Value:"_s,
                u"Marginable Equity:"_s, u"Updated: Mar 4 4:00pm ET"_s })
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        QVERIFY2(!text.contains(u"&nbsp"_s) && !text.contains(u"&amp;"_s), qPrintable(text));

        const QString prefix = out.filePath(u"page"_s);
        run(u"pdftoppm"_s, { u"-png"_s, u"-r"_s, u"60"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, prefix });
        const QStringList pages = QDir(out.path()).entryList({ u"page*.png"_s });
        QCOMPARE(pages.size(), 1);
        const QImage page(out.filePath(pages.first()));
        QVERIFY(!page.isNull());
        // The title block's yellow background is on the page, and some dark text.
        bool yellow = false, dark = false;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                yellow |= c.red() > 230 && c.green() > 230 && c.blue() > 180 && c.blue() < 205;
                dark |= c.lightness() < 60;
            }
        QVERIFY(yellow);
        QVERIFY(dark);
        if (const char* keep = std::getenv("BOURSELLE_KEEP_PRINT"))
            page.save(QString::fromLocal8Bit(keep));
    }

    void reportFileGoesToThePrivateFolderUnderAnUnpredictableName()
    {
        QTemporaryDir out;
        ReportPrinter printer = printerTo(out.filePath(u"a.pdf"_s));
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::Printed);
        const std::string first = printer.lastFile();
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::Printed);
        const std::string second = printer.lastFile();
        QVERIFY(first != second); // two prints in the same second never share a file
        static const QRegularExpression name(u"^\\d{6,}_0001_\\d{14}\\.htm$"_s);
        for (const std::string& path : { first, second }) {
            const QFileInfo info(QString::fromStdString(path));
            QCOMPARE(info.absolutePath(), QDir(privateDir->path()).absolutePath());
            QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
            QCOMPARE(readFileBytes(path), reportBytes(printer.lastDocument()));
        }
    }

    void cancelledDialogPrintsNothing()
    {
        ReportPrinter printer(sink, privateDir->path().toStdString());
        printer.setPrinterChooser([](QPrinter&, QWidget*) { return false; });
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::Cancelled);
        QVERIFY(sink.entries().empty());
    }

    void noPrinterAndNoFileGiveThePrintingWarning()
    {
        QTemporaryDir out;
        struct Case {
            const char* name;
            std::function<void(QPrinter&)> setUp;
        };
        const Case cases[] = {
            { "no printer",
                [](QPrinter& p) {
                    p.setOutputFormat(QPrinter::NativeFormat);
                    p.setPrinterName({});
                } },
            { "no file",
                [](QPrinter& p) {
                    p.setOutputFormat(QPrinter::PdfFormat);
                    p.setOutputFileName({});
                } },
            { "unwritable file",
                [&out](QPrinter& p) {
                    p.setOutputFormat(QPrinter::PdfFormat);
                    p.setOutputFileName(out.filePath(u"missing/folder/x.pdf"_s));
                } },
        };
        for (const Case& c : cases) {
            sink.clear();
            ReportPrinter printer(sink, privateDir->path().toStdString());
            printer.setPrinterChooser([&c](QPrinter& p, QWidget*) {
                c.setUp(p);
                return true;
            });
            QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::PrintFailed);
            const std::string expected
                = "Warning: " + formatMessage(kMsgPrintFailed, printer.lastFile()) + "\n";
            QVERIFY2(sink.transcript() == expected, c.name);
        }
    }

    void unwritableReportIsAWriteFailureNotAPrinterFault()
    {
        const std::string folder = privateDir->path().toStdString() + "/gone/";
        ReportPrinter printer(sink, folder);
        int asked = 0;
        printer.setPrinterChooser([&asked](QPrinter&, QWidget*) {
            ++asked;
            return true;
        });
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::WriteFailed);
        QCOMPARE(asked, 0);
        QCOMPARE(sink.entries().size(), size_t(1));
        QCOMPARE(sink.entries()[0].kind, MessageSink::Kind::Error);
        QCOMPARE(QString::fromStdString(sink.entries()[0].text),
            QString::fromStdString(formatMessage(kMsgReportWriteFailed, printer.lastFile())));
        QVERIFY(!sink.entries()[0].detail.empty()); // the system's reason
    }

    void unreadableHoldingsAreLeftToTheCaller()
    {
        ReportPrinter printer(sink, privateDir->path().toStdString());
        input.portfolioId += 9;
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::NoPositions);
        QVERIFY(sink.entries().empty());
        QVERIFY(printer.lastFile().empty());
        QCOMPARE(QDir(privateDir->path()).entryList(QDir::Files), QStringList());
    }

    void previewShowsTheReport()
    {
        ReportPrinter printer(sink, privateDir->path().toStdString());
        bool shown = false;
        printer.onPreviewShown = [&shown](QWidget* dialog) {
            shown = true;
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
        };
        QCOMPARE(printer.preview(nullptr, *db, conn, input, context()), ReportPrinter::Result::Printed);
        QVERIFY(shown);
        QVERIFY(sink.entries().empty());
    }

    // What the user sees of the golden document: every text as it was typed, no entity left over.
    void renderedGoldenReportShowsTheTypedTexts()
    {
        const std::string golden
            = readFileBytes(std::string(BOURSELLE_VIEW_TEST_DATA_DIR) + "/report_held.html");
        QVERIFY(!golden.empty());
        const std::string before = golden;
        QTextDocument doc;
        doc.setHtml(renderableReport(golden));
        QCOMPARE(golden, before); // the adjustments touch a copy only
        const QString text = doc.toPlainText().replace(QChar(0xA0), u' ');
        for (const QString& expected : { u"Retirement <2011>"_s, u"<b>core</b> & more"_s, u"BRK B"_s,
                 u"Berkshire  Hathaway"_s, u"Total: 6 position(s)"_s, u"Margin Owed:"_s, u"Trade "_s })
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        QVERIFY2(!text.contains(u"&nbsp"_s), qPrintable(text));
    }

    void renderingAdjustments()
    {
        struct Case {
            const char* in;
            const char* out;
        };
        const Case cases[] = {
            { "<b>Gain&nbsp</b>", "<b>Gain&nbsp;</b>" },
            { "&nbsp;x", "&nbsp;x" },
            { "<b>&nbspName</b>", "<b>&nbsp;Name</b>" },
            { "&amp;nbsp", "&amp;nbsp" }, // typed by the user: left alone
            { "<td align=middle>&nbsp;</td>", "<td align=center>&nbsp;</td>" },
            { "<td align=middleX>", "<td align=middleX>" },
        };
        for (const Case& c : cases)
            QCOMPARE(renderableReport(c.in), QString::fromLatin1(c.out));
    }
};

QTEST_MAIN(ReportPrinterTest)
#include "report_printer_test.moc"
