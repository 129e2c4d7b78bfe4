// Printing the report: to a PDF file through QPrinter, read back with pdftotext and pdftoppm.
#include "ui/print/report_printer.h"

#include "base/local_day.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "testutil/fake_quote_service.h"
#include "testutil/fake_window.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/table_rate_book.h"
#include "testutil/temp_home.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/holding_currencies.h"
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

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs a poppler tool; the output as text ("" when it failed).
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot start or runs longer than a minute counts as failed, like one with a
    // nonzero exit code. The empty text then fails the checks of the caller, and the pdftoppm
    // calls show their success by the image files they leave.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // Non-breaking spaces of the cells read back as plain blanks.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), u' ');
}

struct PrintedWord {
    QString text;
    // Only the horizontal extent is kept, since the tests ask whether a word runs off the left or
    // right edge.
    double xMin = 0, xMax = 0;
};

struct PrintedPage {
    double width = 0, height = 0;
    QList<PrintedWord> words;
};

// The pages of a PDF with every word and where it lies (pdftotext -bbox), in points.
QList<PrintedPage> printedPages(const QString& pdf)
{
    // The "-" sends the result to standard output, where run() collects it. If the tool fails, no
    // page is found and the caller's check of the page count fails.
    const QString xhtml = run(u"pdftotext"_s, { u"-bbox"_s, pdf, u"-"_s });
    static const QRegularExpression page(u"<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"_s);
    // The y values are matched but not captured, so group 1 is xMin, group 2 is xMax and group 3
    // is the text.
    static const QRegularExpression word(
        u"<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"_s);
    QList<PrintedPage> pages;
    // The output is read line by line, so a page or word tag must lie whole on one line. A word
    // goes to the page opened last, and one that comes before the first page tag is dropped.
    for (const QString& line : xhtml.split(u'\n')) {
        if (const auto m = page.match(line); m.hasMatch())
            pages.append({ m.captured(1).toDouble(), m.captured(2).toDouble(), {} });
        else if (const auto w = word.match(line); w.hasMatch() && !pages.isEmpty())
            pages.last().words.append({ w.captured(3), w.captured(1).toDouble(), w.captured(2).toDouble() });
    }
    return pages;
}

// Every blank-separated piece of `text` appears whole in `printed`, with blanks or line ends
// on both sides.
QString firstBrokenPiece(const QString& text, const QString& printed)
{
    // Returns the first piece that is not found whole, or an empty string when all of them are.
    // With "Money market" printed as "Money ma" and "rket" on the next line, "Money" is found,
    // "market" is not, and "market" is returned.
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
        // The piece is escaped because cell texts hold characters such as the point, which mean
        // something in a pattern. The multiline option lets ^ and $ match at each line end, not
        // just at the ends of the whole text.
        const QRegularExpression whole(u"(^|\\s)"_s + QRegularExpression::escape(piece) + u"($|\\s)"_s,
            QRegularExpression::MultilineOption);
        if (!whole.match(printed).hasMatch())
            return piece;
    }
    return {};
}

// A report's content rows cut to their first `keep` cells, then repeated `times` times side by side.
QString reshaped(const QString& html, int keep, int times)
{
    // Group 1 is the row's opening tag, group 2 its run of cell lines, group 3 the closing tag. It
    // relies on each cell having its own line. A row whose opening tag carries other attributes
    // does not match and is copied unchanged.
    static const QRegularExpression row(u"(<tr(?: bgcolor=#F0F0F0)?>\n)((?:<td[^\n]*\n)+)(</tr>)"_s);
    QString out;
    qsizetype at = 0;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A row with fewer than `keep` cells keeps all it has. With 11 cells, keep 4 and times 1
        // leave 4 cells, and keep 11 and times 2 give 22.
        const QStringList cells = m.captured(2).split(u'\n', Qt::SkipEmptyParts).mid(0, keep);
        // `at` is the end of the previous match, so the text between two rows is copied as it
        // stands. Each cell line gets its line break back, including the last one, before the
        // group is repeated.
        out += html.mid(at, m.capturedStart() - at) + m.captured(1)
            + (cells.join(u'\n') + u'\n').repeated(times) + m.captured(3);
        at = m.capturedEnd();
    }
    return out + html.mid(at);
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot. Every test therefore starts with
// a new database holding one cash row and one IBM position, and may change `input` without
// affecting the next test.
class ReportPrinterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home;
    std::unique_ptr<QTemporaryDir> privateDir;
    std::unique_ptr<BVDatabase> db;
    FakeWindow window;
    // Comes from `db`, so it is valid just between init() and cleanup(), and has to be given back
    // before the database is destroyed.
    BVDatabaseConn* conn = nullptr;
    ScriptedMessageSink sink;
    ReportInput input;

    // The printing and the expected cell texts both use this context, so they agree on number and
    // date formats whatever the locale of the machine.
    CellContext context() const { return CellContext(englishLocale(), testNow()); }

    // Prints into `pdf` (chosen as the file of "Print to File (PDF)").
    ReportPrinter printerTo(const QString& pdf, int* asked = nullptr)
    {
        ReportPrinter printer(sink, privateDir->path().toStdString());
        // The chooser stands in for the print dialog. It is called after printerTo() has returned,
        // so the path is captured by value, and the counter behind `asked` must outlive the
        // printer.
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
        // The ampersand here and the tags in the comment below are characters with a meaning in
        // HTML. They have to come out on paper as typed, which the content test checks.
        portfolio.name = "Growth & Co";
        QCOMPARE(db->addPortfolio(conn, portfolio), BVDatabase::Ok);
        int32_t cash = 0, stock = 0;
        // The amount is in cents: 250075 is printed as 2,500.75. The holdings use the portfolio's
        // id, so the portfolio has to be added first.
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
        // The ids were filled in by the two add calls above, so the rows can be named only after
        // both holdings exist.
        input.rowIds = { cash, stock };
        input.marketLine = "Updated: Mar 4 4:00pm ET - U.S. Markets closed";
        sink.clear();
    }
    void cleanup()
    {
        // The connection goes back while its database still exists. The folder is listed after
        // that, once the database object is gone.
        db->disconnect(conn);
        db.reset();
        // Printing leaves nothing in the data folder.
        QStringList files = QDir(QString::fromStdString(home->path()))
                                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // The database file is the only entry allowed to remain. The report files do not show up
        // here because they are written to `privateDir`, a separate folder.
        files.removeAll(u"Bourselle.db"_s);
        QCOMPARE(files, QStringList());
    }

    void printsToPdfWithTheReportsContent()
    {
        // The PDF can be read back only with these two tools. Where one is missing the test is
        // skipped rather than failed, and the tests that need neither still run.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir out;
        const QString pdf = out.filePath(u"report.pdf"_s);
        int asked = 0;
        ReportPrinter printer = printerTo(pdf, &asked);
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::Printed);
        QCOMPARE(asked, 1);
        // An empty transcript means that a successful print shows the user no message.
        QCOMPARE(QString::fromStdString(sink.transcript()), QString());

        // The -layout option keeps the words of a printed line together, so a phrase of several
        // words such as "Total: 1 position(s)" can be searched for as one string.
        const QString text = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        for (const QString& expected :
            { u"Growth & Co"_s, u"View: Held Positions"_s, u"[Cash]"_s, u"Savings account"_s, u"2,500.75"_s,
                u"IBM"_s, u"AT&T <b>core</b>"_s, u"Total: 1 position(s)"_s, u"Current Value:"_s,
                u"Marginable Equity:"_s, u"Updated: Mar 4 4:00pm ET"_s })
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        // The search leaves out the semicolon of &nbsp, so it finds the entity both with and
        // without one.
        QVERIFY2(!text.contains(u"&nbsp"_s) && !text.contains(u"&amp;"_s), qPrintable(text));

        const QString prefix = out.filePath(u"page"_s);
        // Draws the first page alone at 60 dots per inch. The tool adds the page number and ".png"
        // to the prefix itself, which is why the file is looked up by a wildcard.
        run(u"pdftoppm"_s, { u"-png"_s, u"-r"_s, u"60"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, prefix });
        const QStringList pages = QDir(out.path()).entryList({ u"page*.png"_s });
        QCOMPARE(pages.size(), 1);
        const QImage page(out.filePath(pages.first()));
        QVERIFY(!page.isNull());
        // The title block's yellow background is on the page, and some dark text.
        bool yellow = false, dark = false;
        // Looking at every second pixel in both directions is enough for a filled area and for a
        // page full of text.
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                // Blue has to lie between 181 and 204 while red and green are above 230. A pixel
                // of 255, 255, 192 passes, but white paper with blue 255 and a light grey row of
                // 240, 240, 240 do not.
                yellow |= c.red() > 230 && c.green() > 230 && c.blue() > 180 && c.blue() < 205;
                dark |= c.lightness() < 60;
            }
        QVERIFY(yellow);
        QVERIFY(dark);
        // Setting this variable to a file name saves the page image for viewing by eye. It has no
        // influence on the result.
        if (const char* keep = std::getenv("BOURSELLE_KEEP_PRINT"))
            page.save(QString::fromLocal8Bit(keep));
    }

    // A negative Gain (base) and Currency gain printed in black, though the window shows them in
    // red; and the total counted the cash row as a position.
    void lossesInTheBaseArePrintedInRedAndTheTotalCountsPositions()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("poppler-utils is not installed");
        // IBM, bought for 12,009.95 dollars when a dollar was 0.90 euro, is worth 13,000 dollars
        // at 0.70: 9,100.00 euros against 10,808.96; the 12,000 dollars of the purchase lost
        // 2,400.00 euros with the rate.
        FakeQuoteService quotes;
        quotes.prices["IBM"] = { "130.00", "-1.00" };
        QCOMPARE(db->updateQuotes(conn, quotes), BVDatabase::Ok);
        HoldingCurrencies currencies("EUR");
        auto book = std::make_shared<TableRateBook>();
        // Two rates are needed, one for the day of purchase and one for today, because the cost is
        // converted at the first and the present value at the second.
        book->put("USD", "EUR", localDayOf(heldPosition().purchaseDate), 0.9);
        book->put("USD", "EUR", localDayOf(testNow()), 0.7);
        currencies.setToday(localDayOf(testNow()));
        currencies.setRateBook(book);
        currencies.setInstrumentCurrency("IBM", "USD");
        CellContext withCurrencies = context();
        // The context holds a pointer, so `currencies` has to live until the printing is done.
        withCurrencies.currencies = &currencies;
        input.columns = { ColSymbol, ColValueInBase, ColGainInBase, ColCurrencyGain };

        QTemporaryDir out;
        const QString pdf = out.filePath(u"report.pdf"_s);
        ReportPrinter printer = printerTo(pdf);
        QCOMPARE(printer.print(nullptr, *db, conn, input, withCurrencies), ReportPrinter::Result::Printed);
        const QString text = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
        // The gain is 9,100.00 - 10,808.96 = -1,708.96. The currency gain is 12,000 * (0.70 -
        // 0.90) = -2,400.00, which leaves out the 9.95 paid on top of the 12,000.
        for (const QString& expected :
            { u"9,100.00"_s, u"-1,708.96"_s, u"-2,400.00"_s, u"Total: 1 position(s)"_s })
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));

        const QString prefix = out.filePath(u"page"_s);
        run(u"pdftoppm"_s, { u"-png"_s, u"-r"_s, u"60"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, prefix });
        const QStringList pages = QDir(out.path()).entryList({ u"page*.png"_s });
        QCOMPARE(pages.size(), 1);
        const QImage page(out.filePath(pages.first()));
        int red = 0;
        // Each pixel is looked at here, since the strokes of red digits are thin at this
        // resolution and a step of two could miss many of them.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // The comparison counts as 1 or 0. More than 20 such pixels are asked for below,
                // so a few stray ones do not pass as red figures.
                red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            }
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
        if (const char* keep = std::getenv("BOURSELLE_KEEP_PRINT_RED"))
            page.save(QString::fromLocal8Bit(keep));
    }

    // "Money ma|rket", "02-|Jan-2024": the printed cells were cut wherever the column ended. Now
    // no cell breaks; a report too wide for an upright page is turned, then scaled down, and
    // nothing runs off the page.
    void printedCellsNeverBreakAndAlwaysFitThePage()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("poppler-utils is not installed");
        std::vector<int> all;
        for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id)
            all.push_back(id);
        struct Case {
            const char* name;
            std::vector<int> columns;
            bool landscape;
        };
        const Case cases[] = {
            { "a few columns", { 0, 1, 3, 4, 9 }, false },
            { "too wide for an upright page", { 0, 1, 3, 4, 8, 9, 11, 14, 15, 16, 30, 32 }, true },
            { "every column, scaled down", all, true },
        };
        // The holdings are read once from the same portfolio, so that the expected texts can be
        // worked out for any set of columns.
        BVHoldingItemList holdings;
        QCOMPARE(db->getHoldings(conn, input.portfolioId, true, false, holdings), 0);
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            input.columns = c.columns;
            QTemporaryDir out;
            const QString pdf = out.filePath(u"report.pdf"_s);
            ReportPrinter printer = printerTo(pdf);
            QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::Printed);

            const QList<PrintedPage> pages = printedPages(pdf);
            QVERIFY2(pages.size() == 1, qPrintable(name));
            const PrintedPage& page = pages.first();
            QVERIFY2((page.width > page.height) == c.landscape, qPrintable(name));
            for (const PrintedWord& w : page.words)
                QVERIFY2(w.xMin >= 0 && w.xMax <= page.width, qPrintable(name + u": "_s + w.text));

            // Every cell's text, and each column's header, is printed whole.
            const QString text = run(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
            QStringList expected;
            // The expected texts come from the catalogue and cellText(), not from literals, so a
            // column added to the catalogue is covered by the last case without a change here.
            for (int column : c.columns) {
                expected << QString::fromStdString(ColumnCatalogue::columnName(column));
                for (int i = 0; i < holdings.count(); ++i)
                    expected << QString::fromStdString(
                        cellText(*itemAt<BVHoldingItem>(holdings, i), column, context()));
            }
            for (const QString& cell : expected) {
                const QString broken = firstBrokenPiece(cell, text);
                QVERIFY2(broken.isEmpty(),
                    qPrintable(name + u": \""_s + broken + u"\" of \""_s + cell + u"\"\n"_s + text));
            }
            // A name keeps its blanks on one line.
            QVERIFY2(text.contains(u"Savings account"_s), qPrintable(name + u"\n"_s + text));

            // The page image: the report sits in the middle of the page, its right edge as far
            // from the paper's edge as its left one (a table cut off at the margin would not).
            const QString prefix = out.filePath(u"page"_s);
            // No page range is given, so the single image also confirms that the report has one
            // page.
            run(u"pdftoppm"_s, { u"-png"_s, u"-r"_s, u"60"_s, pdf, prefix });
            const QStringList images = QDir(out.path()).entryList({ u"page*.png"_s });
            QCOMPARE(images.size(), 1);
            const QImage image(out.filePath(images.first()));
            // The start values lie beyond the opposite edges. On a blank page they stay as they
            // are, and the check that right is greater than left fails.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).lightness() < 200) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right > left, qPrintable(name));
            // The right margin is the width less 1 less `right`, and it may differ from the left
            // one by a fiftieth of the width. In an image 500 wide, left 30 and right 465 give
            // margins of 30 and 34, within the 10 allowed.
            QVERIFY2(std::abs(left - (image.width() - 1 - right)) <= image.width() / 50,
                qPrintable(name + u": left "_s + QString::number(left) + u", right "_s
                    + QString::number(right) + u" of "_s + QString::number(image.width())));
            // The distance of `c` from the start of the array is the case's index, so each case is
            // saved to a file of its own, ending in -0.png, -1.png or -2.png.
            if (const char* keep = std::getenv("BOURSELLE_KEEP_PRINT"))
                image.save(QString::fromLocal8Bit(keep) + u'-' + QString::number(&c - cases) + u".png"_s);
        }
    }

    void layoutTurnsAndScalesOnlyWhatIsTooWide()
    {
        const QString golden = renderableReport(
            readFileBytes(std::string(BOURSELLE_VIEW_TEST_DATA_DIR) + "/report_held.html"));
        QTemporaryDir out;
        struct Case {
            const char* name;
            QPageLayout::Orientation chosen;
            int keep; // the first cells of each row of the golden report (it has 11)
            int times; // side by side this many times: the same texts, a wider table
            bool landscape;
            bool scaled;
        };
        const Case cases[] = {
            { "four columns fit upright", QPageLayout::Portrait, 4, 1, false, false },
            { "eleven columns turn the page", QPageLayout::Portrait, 11, 1, true, false },
            { "a landscape page stays", QPageLayout::Landscape, 11, 1, false, false },
            { "a landscape page is never turned back", QPageLayout::Landscape, 4, 1, false, false },
            { "twice as wide is scaled down", QPageLayout::Portrait, 11, 2, true, true },
        };
        for (const Case& c : cases) {
            // Each case needs a new printer because layOutReport() may turn the page of the one it
            // is given. The A4 size is set explicitly, so the widths do not depend on the default
            // paper.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(u"x.pdf"_s));
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(c.chosen);
            QTextDocument doc;
            doc.setHtml(reshaped(golden, c.keep, c.times));
            const ReportLayout layout = layOutReport(doc, printer);
            // `landscape` tells whether the layout turned the page, not how the page lies: it is
            // false for a page that was chosen as landscape. The orientation itself is compared on
            // the next line.
            QVERIFY2(layout.landscape == c.landscape, c.name);
            QCOMPARE(printer.pageLayout().orientation(), c.landscape ? QPageLayout::Landscape : c.chosen);
            QVERIFY2((layout.scale < 1) == c.scaled, qPrintable(QString::number(layout.scale)));
            // Laid out at the page's width: the report runs over nothing.
            const qreal page = printer.pageLayout().paintRectPixels(printer.resolution()).width();
            // The document's width times the scale is its width on paper in printer pixels. One
            // pixel more is allowed for rounding.
            QVERIFY2(doc.size().width() * layout.scale <= page + 1, c.name);
        }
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
            // Both files are compared with the document of the second print. The same input
            // therefore has to give the same bytes twice, and the first file must still be there
            // after the second print.
            QCOMPARE(readFileBytes(path), reportBytes(printer.lastDocument()));
        }
    }

    void cancelledDialogPrintsNothing()
    {
        ReportPrinter printer(sink, privateDir->path().toStdString());
        // Returning false stands for a dialog the user has cancelled. This is a result of its own,
        // and no message is shown for it.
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
        // Each setup leaves the printer in a state that cannot print, though the dialog counts as
        // accepted. The last one names a file in a folder that was never created.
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
            // The sink is shared by the cases. Without this, the transcript of the second case
            // would still hold the warning of the first.
            sink.clear();
            ReportPrinter printer(sink, privateDir->path().toStdString());
            printer.setPrinterChooser([&c](QPrinter& p, QWidget*) {
                c.setUp(p);
                return true;
            });
            QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::PrintFailed);
            // The whole transcript is compared, so there must be exactly one message, a warning,
            // and it must name the report file written before the printing failed.
            const std::string expected
                = "Warning: " + formatMessage(kMsgPrintFailed, printer.lastFile()) + "\n";
            QVERIFY2(sink.transcript() == expected, c.name);
        }
    }

    void unwritableReportIsAWriteFailureNotAPrinterFault()
    {
        // This folder does not exist, and the test also requires that the printer does not create
        // it to get its file written.
        const std::string folder = privateDir->path().toStdString() + "/gone/";
        ReportPrinter printer(sink, folder);
        int asked = 0;
        printer.setPrinterChooser([&asked](QPrinter&, QWidget*) {
            ++asked;
            return true;
        });
        QCOMPARE(printer.print(nullptr, *db, conn, input, context()), ReportPrinter::Result::WriteFailed);
        // The report file is written before the printer is chosen, so a failed write ends the job
        // without asking the user for a printer.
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
        // The database holds a single portfolio, so an id 9 higher belongs to none and there are
        // no holdings to print. Neither a message nor a file may result, and lastFile() stays
        // empty.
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
            // preview() does not return until its dialog is closed. The zero timer leaves the
            // closing to the event loop, and with the dialog as its context it does not fire once
            // the dialog is gone.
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
        // The two blanks inside "Berkshire  Hathaway" matter: HTML would fold plain blanks into
        // one, so they survive only as non-breaking ones.
        for (const QString& expected : { u"Retirement <2011>"_s, u"<b>core</b> & more"_s, u"BRK B"_s,
                 u"Berkshire  Hathaway"_s, u"Total: 3 position(s)"_s, u"Margin Owed:"_s, u"Trade "_s })
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        QVERIFY2(!text.contains(u"&nbsp"_s), qPrintable(text));
    }

    void renderingAdjustments()
    {
        struct Case {
            const char* in;
            const char* out;
        };
        // Several adjustments can meet in one cell: in "<td align=left><b>&nbspName</b></td>" the
        // entity lacks its semicolon and is also the leading blank, so it goes away altogether.
        // Only one leading blank is removed, so a second one stays.
        const Case cases[] = {
            { "<b>Gain&nbsp</b>", "<b>Gain&nbsp;</b>" },
            { "&nbsp;x", "&nbsp;x" },
            { "<b>&nbspName</b>", "<b>&nbsp;Name</b>" },
            { "&amp;nbsp", "&amp;nbsp" }, // typed by the user: left alone
            { "<td align=middle>&nbsp;</td>", "<td align=center>&nbsp;</td>" },
            { "<td align=middleX>", "<td align=middleX>" },
            // A left-aligned cell's text starts at the column's edge.
            { "<td align=left>&nbsp;Money&nbsp;market</td>", "<td align=left>Money&nbsp;market</td>" },
            { "<td bgcolor=#E8F8E8 align=left>&nbsp;[Cash]</td>",
                "<td bgcolor=#E8F8E8 align=left>[Cash]</td>" },
            { "<td align=left><b>&nbspName</b></td>", "<td align=left><b>Name</b></td>" },
            { "<td align=left>&nbsp;&nbsp;typed</td>",
                "<td align=left>&nbsp;typed</td>" }, // the user's own blank stays
            { "<td align=left>&nbsp;</td>", "<td align=left>&nbsp;</td>" }, // an empty cell keeps its height
            { "<td align=right>2.00&nbsp;</td>", "<td align=right>2.00&nbsp;</td>" },
            { "<table cellspacing=0 cellpadding=1 border=1 width=\"95%\">",
                "<table cellspacing=0 cellpadding=2 border=1 width=\"95%\">" },
            { "<tr><td align=left>&nbsp;<font style=\"font-size:7pt;\">",
                "<tr><td align=left>&nbsp;<font style=\"font-size:7pt;\">" },
        };
        for (const Case& c : cases)
            QCOMPARE(renderableReport(c.in), QString::fromLatin1(c.out));
    }
};

// The print and preview dialogs are widgets and need the application object that this macro
// creates. The include below it brings in the meta-object code, needed because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(ReportPrinterTest)
#include "report_printer_test.moc"
