// Runs the real bourselle-cli on a temporary data folder, with the local finance service
// started by the test on a free port.
#include "base/instance_lock.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/paths.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/returns.h"
#include "store/store.h"
#include "testutil/database_file.h"
#include "testutil/fake_quote_service.h"
#include "testutil/temp_home.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/comparer.h"
#include "view/displayrules.h"
#include "view/prefs.h"
#include "view/summary.h"
#include "view/textformat.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// This is Saturday, 2025-12-06 05:46:40 UTC, or 00:46:40 in New York. The program and the market
// service both get it, and the dates expected in later tests hang on it, such as "To 2025-12-06".
constexpr int64_t kNow = 1765000000; // a fixed "now" for durations and stamps

// The arguments of one run, as bytes (any text the shell would pass).
using Words = std::vector<std::string>;

// Puts the words of a command into one line for failure messages, with a blank between them.
// Nothing is quoted, so an empty argument shows as a double blank.
std::string joined(const Words& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Result of one run, with -1 for a run that did not end normally. The unnamed namespace keeps it
// apart from the struct of the same name in the other test file.
struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Environment for the command and for the market service alike, so both work with one locale and
// one time zone whatever the tester's machine uses.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"en_US.UTF-8"_s);
    env.insert(u"TZ"_s, u"America/New_York"_s);
    // A data folder named in the tester's environment must not leak into the child; the tests name
    // theirs with --home.
    env.remove(u"BOURSELLE_HOME"_s);
    return env;
}

// Fixture with a data folder per test and a market service that a test starts when it needs
// quotes, rates or history.
class CliTest : public ::testing::Test {
protected:
    // Runs a program to its end on the test's data folder. The default is the command users call;
    // one test passes the local program instead to compare the two.
    CliRun cli(const Words& args, const char* program = BOURSELLE_CLI)
    {
        QProcess p;
        p.setProcessEnvironment(childEnvironment());
        // Clock and folder come before the test's own words. A test can still give --now again,
        // and the later one counts, as the portfolio "Far" shows further down.
        QStringList all
            = { u"--home"_s, QString::fromStdString(home.path()), u"--now"_s, QString::number(kNow) };
        for (const std::string& a : args)
            all += QString::fromStdString(a);
        p.start(QString::fromUtf8(program), all);
        // A run has 60 seconds. The tests about pipes and devices rely on this limit: a hanging
        // command turns into a failed check.
        if (!p.waitForFinished(60000)) {
            p.kill();
            // The status read below is settled once the killed process has ended.
            p.waitForFinished();
        }
        // A crash has no usable exit code and becomes -1, which no test expects.
        return CliRun { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
    }

    // For commands that must succeed: checks the code 0 and returns the standard output. A failure
    // prints the whole command with its error text and does not end the test.
    std::string ok(const Words& args)
    {
        CliRun r = cli(args);
        EXPECT_EQ(r.code, 0) << joined(args) << "\n" << r.err;
        return r.out;
    }

    // Starts the market service, learns its port and points the data folder at it. Call it before
    // a command that needs the market. Its ASSERTs leave just this function, so a caller that must
    // stop on failure wraps it in ASSERT_NO_FATAL_FAILURE.
    void startMarket()
    {
        market.setProcessEnvironment(childEnvironment());
        // Port 0 lets the system choose a free one, so test runs side by side do not collide. The
        // service gets the same clock as the commands, which keeps its latest day in step with
        // theirs.
        market.start(
            QStringLiteral(BOURSELLE_MARKET), { u"--port"_s, u"0"_s, u"--time"_s, QString::number(kNow) });
        // The first output line is the sign that the service is listening; waiting for it spares a
        // fixed delay.
        ASSERT_TRUE(market.waitForReadyRead(20000)) << market.readAllStandardError().toStdString();
        const QString line = QString::fromUtf8(market.readLine()).trimmed();
        // The port is what follows the last colon: a line ending in ":54321" gives "54321".
        const QString port = line.section(u':', -1);
        ASSERT_FALSE(port.isEmpty()) << line.toStdString();
        // Quotes, charts and the site all go to the one local service under three host names. The
        // file is written whole, so settings a test wrote earlier would be lost.
        writeFileBytes(home.file("Bourselle.ini"),
            "[Services]\nSource=simulated\nQuoteHost=finance.localhost:" + port.toStdString()
                + "\nChartHost=charts.localhost:" + port.toStdString()
                + "\nSiteHost=bourselle.localhost:" + port.toStdString() + "\nTimeoutSeconds=20\n");
    }

    // Runs after a failed ASSERT as well, so the service does not outlive its test. In tests that
    // never started it the state is NotRunning and nothing happens.
    void TearDown() override
    {
        if (market.state() != QProcess::NotRunning) {
            market.kill();
            market.waitForFinished();
        }
    }

    // Declared before the service, so it is destroyed after it: members go in reverse order.
    TempHome home;
    QProcess market;
};

// Splits a text at its line feeds. The one at the end makes no further entry, so "a\nb\n" gives 2
// lines and an empty text gives none; an empty line in between is kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// What the position list shows, computed in this process from the saved file.
std::string expectedHoldings(const std::string& dbPath, int32_t portfolioId, bool sold)
{
    // Opens the file the command has just saved and builds the same table with the view's own
    // functions. A difference then lies in the command, not in a number copied into the test.
    BVDatabase db(dbPath);
    FakeWindow target;
    BVDatabaseConn* conn = db.connect(&target);
    EXPECT_NE(conn, nullptr);
    BVHoldingItemList list;
    // The two flags ask for the held and for the sold positions; exactly one of them is set here.
    db.getHoldings(conn, portfolioId, !sold, sold, list);
    BVGeneralPrefs prefs; // no General section in the test profile: the defaults
    const std::vector<int>& columns = sold ? prefs.soldColumns : prefs.heldColumns;
    // Language and moment must equal those of the child process, since number formats and
    // durations depend on them.
    CellContext context(QLocale(QLocale::English, QLocale::UnitedStates), kNow);
    // The order of the rows is part of the output, so the same default sort is applied before
    // printing.
    sortHoldings(list, sold ? prefs.soldSortBy : prefs.heldSortBy,
        sold ? prefs.soldSortAscending : prefs.heldSortAscending, context);
    std::string out = "Id";
    for (int id : columns) {
        std::string name = ColumnCatalogue::columnName(id);
        // Assumes that a column name holds more than blanks; back() of an empty string is not
        // defined.
        while (name.back() == ' ') // no blank trails a line ("Trade ")
            name.pop_back();
        out += "\t" + name;
    }
    out += "\n";
    for (int i = 0; i < list.count(); ++i) {
        const auto* h = itemAt<BVHoldingItem>(list, i);
        out += std::to_string(h->id);
        // Column 3, the trade price, has a display text of its own; the other columns take the
        // common cell text.
        for (int id : columns)
            out += "\t" + (id == 3 ? tradeDisplayText(*h, context) : cellText(*h, id, context));
        out += "\n";
    }
    return out;
}

} // namespace

// One long session in the order a user might work. Later steps depend on the ids and the state
// left by earlier ones, so a command added in the middle shifts the ids after it.
TEST_F(CliTest, ScriptedSession)
{
    // Without the service the update further down would fail in confusing ways, so the test stops
    // here if it did not start.
    ASSERT_NO_FATAL_FAILURE(startMarket());

    EXPECT_EQ(ok({ "add-portfolio", "Growth", "--comment", "long term" }), "1\n");
    // Portfolios and holdings are numbered apart: this is portfolio 2, and the first position
    // below is holding 1.
    EXPECT_EQ(ok({ "add-portfolio", "Income" }), "2\n");
    // Portfolio and symbol are typed in small letters. The portfolio is found all the same, and
    // the symbol shows as ACME in the list later.
    EXPECT_EQ(ok({ "add-position", "growth", "acme", "100", "25.50", "--date", "2024-01-02", "--commission",
                  "9.99", "--sell-target", "400" }),
        "1\n");
    EXPECT_EQ(ok({ "add-position", "Growth", "CNTS", "10", "120" }), "2\n");
    // An index is followed without being bought, so quantity and price may be empty.
    EXPECT_EQ(ok({ "add-position", "Growth", "^DJI", "", "" }), "3\n");
    // Cash and margin entries take their ids from the same series as the positions, here 4 and 5.
    EXPECT_EQ(ok({ "add-cash", "Growth", "1000", " Savings " }), "4\n");
    EXPECT_EQ(ok({ "add-margin", "Growth", "250.50", "Broker loan" }), "5\n");
    // The portfolio is given by its id instead of its name, and the numbering of holdings runs on
    // across portfolios.
    EXPECT_EQ(ok({ "add-position", "2", "HWF", "50", "60" }), "6\n");

    // Selling 40 of 100 splits off the held rest; unselling restores the sold part only.
    EXPECT_EQ(ok({ "sell", "1", "40", "30", "--date", "2024-06-03" }), "7\n");
    CliRun again = cli({ "sell", "1", "10", "30" });
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "The selected position has already been sold.\n");
    // Holding 1 is held again, but with its 40 shares; the 60 in holding 7 are not merged back.
    ok({ "unsell", "1" });
    EXPECT_EQ(ok({ "sell", "1", "40", "31" }), "0\n"); // all 40 now: no rest

    const std::string update = ok({ "update" });
    // rfind with position 0 tests whether the text starts with the given words. The moment itself
    // is left open, but the text for a missing market time is ruled out next.
    EXPECT_EQ(update.rfind("Updated: ", 0), 0u) << update;
    EXPECT_NE(update, "Updated: (Market time not available)\n");

    const std::string dbPath = home.file("Bourselle.db");
    const std::string held = ok({ "holdings", "Growth" });
    // The whole table is compared, header and order included, with the one computed from the saved
    // file.
    EXPECT_EQ(held, expectedHoldings(dbPath, 1, false));
    const auto heldLines = lines(held);
    // Five entries of Growth are still held. The sold part of ACME is missing here and appears in
    // the list of sold positions.
    ASSERT_EQ(heldLines.size(), 6u) << held; // header, cash, margin, index, CNTS, the ACME rest
    EXPECT_NE(held.find("ACME"), std::string::npos);
    EXPECT_NE(held.find("[Cash]"), std::string::npos);
    EXPECT_EQ(ok({ "holdings", "Growth", "--sold" }), expectedHoldings(dbPath, 1, true));

    // The summary texts are the view model's.
    const std::string summary = ok({ "summary", "Growth" });
    {
        BVDatabase db(dbPath);
        FakeWindow target;
        BVDatabaseConn* conn = db.connect(&target);
        SummaryTexts texts;
        ASSERT_EQ(getPortfolioSummary(
                      db, conn, 1, true, nullptr, QLocale(QLocale::English, QLocale::UnitedStates), texts),
            0);
        // The labels are written out here while the values come from the view's own calculation,
        // so a renamed or moved label fails the comparison.
        const std::string expected = "Current Value\t" + texts.currentValue + "\nChange\t" + texts.change
            + "\nGain\t" + texts.gain + "\nEquity\t" + texts.equity + "\nMarginable Equity\t"
            + texts.marginableEquity + "\nMargin Owed\t" + texts.marginOwed + "\nMargin Available\t"
            + texts.marginAvailable + "\nNet Proceeds\t" + texts.netProceeds + "\nPost-Sale Gain\t"
            + texts.postSaleGain + "\n";
        EXPECT_EQ(summary, expected);
    }
    // A fixed number beside the computed ones: the margin entry of 250.50 must show as it was
    // typed.
    EXPECT_NE(summary.find("Margin Owed\t250.50"), std::string::npos) << summary;

    const std::string dump = ok({ "dump" });
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(dump)).object();
    EXPECT_EQ(root[u"portfolios"_s].toArray().size(), 2);
    // Six entries were added and the partial sale made one more. The dump covers both portfolios
    // and also what was sold.
    EXPECT_EQ(root[u"holdings"_s].toArray().size(), 7);
    EXPECT_FALSE(root[u"marketTime"_s].toString().isEmpty());
    bool sawQuote = false;
    // Looks for ACME among the quotes and checks that the update left a last trade with it. The
    // value is not compared.
    for (const auto& q : root[u"quotes"_s].toArray())
        if (q.toObject()[u"name"_s].toString() == u"ACME"_s)
            sawQuote = !q.toObject()[u"quote"_s].toObject()[u"lastTrade"_s].toString().isEmpty();
    EXPECT_TRUE(sawQuote);

    const std::string exportPath = home.file("out/export.xml");
    // The folder is made before the export, which writes into it.
    createDirectoryTree(home.file("out"));
    ok({ "export", exportPath });
    const std::string xml = readFileBytes(exportPath);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>", 0), 0u) << xml.substr(0, 60);
    EXPECT_NE(xml.find("<BVPortfolio"), std::string::npos);
    EXPECT_NE(xml.find("<BVMargin"), std::string::npos);

    // Backups are numbered from 1, and a second one gets the next number instead of replacing the
    // first.
    EXPECT_EQ(ok({ "backup" }), home.file("backup/Bourselle_1.db") + "\n");
    // A backup is an exact copy of the database, byte for byte.
    EXPECT_EQ(readFileBytes(home.file("backup/Bourselle_1.db")), readFileBytes(dbPath));
    EXPECT_EQ(ok({ "backup" }), home.file("backup/Bourselle_2.db") + "\n");

    const std::string quote = ok({ "quote", "^DJI" });
    EXPECT_EQ(quote.rfind(" ^DJI (", 0), 0u) << quote;
    // The last two characters are the closing bracket and the line feed, so nothing stands between
    // them.
    EXPECT_EQ(quote.substr(quote.size() - 2), ")\n") << "no blank trails the line: \"" << quote << "\"";
    // The line for an index carries no volume.
    EXPECT_EQ(quote.find("Vol:"), std::string::npos);
    // An unknown symbol is answered on the standard output, where the quote would be, and the exit
    // code 1 tells a script about it.
    CliRun unknown = cli({ "quote", "NOSUCHSYM" });
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.out, " No such ticker symbol \"NOSUCHSYM\"\n");

    const auto history = lines(ok({ "history", "ACME", "3", "2024" }));
    // At least 15 days must follow the header; a full month of trading has some 20.
    ASSERT_GT(history.size(), 15u);
    EXPECT_EQ(history[0], "Date\tClose\tLow\tHigh");

    const std::string report = home.file("report.htm");
    ok({ "report", "Growth", report });
    EXPECT_NE(readFileBytes(report).find("Growth"), std::string::npos);

    ok({ "delete-holding", "2" });
    ok({ "delete-portfolio", "Income" });
    // The header and Growth are left, so deleting Income took nothing else along.
    EXPECT_EQ(lines(ok({ "portfolios" })).size(), 2u);
}

// Runs a table of inputs that are well formed but break a rule. The message must be the exact
// text, the exit code 1, and the database unchanged.
TEST_F(CliTest, CheckFailuresGiveTheDialogMessagesAndChangeNothing)
{
    ok({ "add-portfolio", "Growth" });
    ok({ "add-position", "Growth", "ACME", "100", "25" });
    // Taken after the setup and compared after each case. A case that wrote something would fail
    // here and in the cases after it.
    const std::string before = readFileBytes(home.file("Bourselle.db"));
    // A command and the whole error output expected for it, with its line breaks.
    struct Case {
        Words args;
        std::string message;
    };
    // The selling cases rely on holding 1 being the 100 shares of ACME from the setup: 101 is one
    // too many, and holding 9 does not exist.
    const Case cases[] = {
        { { "add-portfolio", "GROWTH" }, "\"GROWTH\"\n\nThis portfolio already exists.\n" },
        { { "add-portfolio", "   " }, "Please specify a portfolio name or click\nCancel to quit.\n" },
        { { "add-position", "Growth", "IBM", "1000001", "5" },
            "The number of shares cannot exceed 1,000,000.\n" },
        { { "add-position", "Growth", "IBM", "10", "-3" }, "The price paid cannot be negative.\n" },
        { { "add-position", "Growth", "IBM", "", "5" }, "Please specify the number of shares purchased.\n" },
        { { "add-cash", "Growth", "0", "x" }, "Please specify an amount.\n" },
        { { "add-margin", "Growth", "5", "  " }, "Please specify a description.\n" },
        { { "sell", "1", "101", "10" },
            "Please specify the number of shares sold\nas a quantity between 1 and 100.\n" },
        { { "sell", "1", "10", "0" }, "The per-share sale price is invalid or missing.\n" },
        { { "sell", "1", "10", "5", "--date", "1999-01-01", "--commission", "-1" },
            "The sale commission cannot be a negative amount.\n" },
        { { "sell", "9", "1", "1" }, "That position no longer exists.\n" },
        { { "add-position", "Nope", "IBM", "1", "1" }, "No portfolio \"Nope\".\n" },
        // Control characters other than tab and line feed are refused in every typed text.
        { { "add-portfolio", "Bad\x01Name" }, "The name contains a control character.\nPlease remove it.\n" },
        { { "add-portfolio", "Other", "--comment", "\x1b[2Jgone" },
            "The comment contains a control character.\nPlease remove it.\n" },
        { { "add-cash", "Growth", "5", "cash\x07" },
            "The description contains a control character.\nPlease remove it.\n" },
        { { "add-position", "Growth", "IBM", "1", "1", "--comment", "x\ry" },
            "The comment contains a control character.\nPlease remove it.\n" },
        // The window passes over what is not sold; the command, naming one position, says so.
        { { "unsell", "1" }, "The selected position has not been sold.\n" },
    };
    for (const Case& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 1) << joined(c.args);
        EXPECT_EQ(r.err, c.message) << joined(c.args);
        EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), before) << joined(c.args);
    }
}

// Amounts with cents have no exact binary form, so a total can be off by a cent when it is added
// up carelessly. These rows pin some of them.
TEST_F(CliTest, TypedAmountsAreStoredAndShownAsTyped)
{
    ok({ "add-portfolio", "P" });
    // 617 x 20.33 is 12,543.61 exactly.
    ok({ "add-position", "P", "ACME", "617", "20.33" });
    ok({ "add-position", "P", "BETA", "100", "25.50", "--commission", "9.95" });
    // 1714 x 360.21 is 617,399.94, and the commission of 9.75 makes it 617,409.69.
    ok({ "add-position", "P", "GAMA", "1714", "360.21", "--commission", "9.75" });
    // The total, 5,768,260,000.00, lies beyond a 32-bit number even in whole units. The small
    // targets 0.29 and 1.15 test rounding at the other end.
    ok({ "add-position", "P", "DELT", "1000000", "5768.26", "--stop-loss", "0.29", "--buy-target", "1.15" });
    // The columns are symbol, price paid, total paid, stop loss and buy target. Rows without
    // targets end in two empty cells.
    const std::string held = ok({ "holdings", "P", "--columns", "0,12,14,39,17" });
    // The rows are searched from the tab before the symbol, so neither the id nor the order of the
    // list matters.
    for (const char* row : { "\tACME\t20.33\t12,543.61\t\t\n", "\tBETA\t25.50\t2,559.95\t\t\n",
             "\tGAMA\t360.21\t617,409.69\t\t\n", "\tDELT\t5,768.26\t5,768,260,000.00\t0.29\t1.15\n" })
        EXPECT_NE(held.find(row), std::string::npos) << row << " in\n" << held;
    // No Update yet, so no prices: the positions are left out, not counted as a loss of 100 %.
    const std::string summary = ok({ "summary", "P" });
    // Without prices the gain is 0.00, and the line about unpriced positions explains why.
    EXPECT_NE(summary.find("\nGain\t0.00\n"), std::string::npos) << summary;
    EXPECT_NE(
        summary.find("\nUnpriced\t4 positions have no price yet and are not counted.\n"), std::string::npos)
        << summary;
}

// Text that is no number at all is a usage error with code 2, unlike a number that breaks a rule,
// which gives 1 in the test above.
TEST_F(CliTest, MalformedNumbersAreRefusedNamingTheArgument)
{
    ok({ "add-portfolio", "P" });
    ok({ "add-position", "P", "ACME", "100", "25" });
    const std::string before = readFileBytes(home.file("Bourselle.db"));
    // The command, the part of the message that names the argument, and the text that must be
    // quoted back.
    struct Case {
        Words args;
        std::string named;
        std::string text;
    };
    // The price 42949673 is a plain number but too large: in cents it is 4,294,967,300, just above
    // the largest unsigned 32-bit number, 4,294,967,295. The comma in "12,50" is refused, not
    // taken for a decimal point or a thousands sign.
    const Case cases[] = {
        { { "add-position", "P", "X", "10", "5", "--commission", "abc" }, "--commission must be an amount",
            "abc" },
        { { "add-position", "P", "X", "10", "5", "--stop-loss", "x" }, "--stop-loss must be an amount", "x" },
        { { "add-position", "P", "X", "10", "5", "--buy-target", "1-2" }, "--buy-target must be an amount",
            "1-2" },
        { { "add-position", "P", "X", "10", "5", "--sell-target", "5.5.5" },
            "--sell-target must be an amount", "5.5.5" },
        { { "add-position", "P", "X", "1e10", "5" }, "QTY must be a whole number", "1e10" },
        { { "add-position", "P", "X", "1.5", "5" }, "QTY must be a whole number", "1.5" },
        { { "add-position", "P", "X", "10", "5.5.5" }, "PRICE must be an amount", "5.5.5" },
        { { "add-position", "P", "X", "10", "42949673" }, "PRICE must be an amount", "42949673" },
        { { "add-cash", "P", "1-2", "x" }, "AMOUNT must be an amount", "1-2" },
        { { "add-margin", "P", "12,50", "x" }, "AMOUNT must be an amount", "12,50" },
        { { "sell", "1", "10", "5", "--commission", "abc" }, "--commission must be an amount", "abc" },
        { { "sell", "1", "1.5", "5" }, "QTY must be a whole number", "1.5" },
        { { "sell", "1", "10", "5.0.0" }, "PRICE must be an amount", "5.0.0" },
    };
    for (const Case& c : cases) {
        const std::string what = joined(c.args);
        CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << what << "\n" << r.err;
        // The rejected text is quoted exactly as typed, so the user can find it in a long command.
        EXPECT_NE(r.err.find("\"" + c.text + "\""), std::string::npos) << what << "\n" << r.err;
        // Rules out that "1-2" is taken for a negative amount and answered with the message meant
        // for those.
        EXPECT_EQ(r.err.find("negative"), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), before) << what;
    }
}

// A usage error is one line saying what is wrong, and where to read more; not the whole usage.
TEST_F(CliTest, UsageErrorsGiveTwo)
{
    // A command and the one line that must say what is wrong with it, without the program's name.
    struct Case {
        Words args;
        std::string line;
    };
    // Each row breaks another part of the syntax: no command, an unknown one, missing or surplus
    // arguments, unknown options, and values outside their range.
    const Case cases[] = {
        { {}, "no command given" },
        { { "frobnicate" }, "unknown command \"frobnicate\"" },
        { { "holdings" }, "missing PORTFOLIO" },
        { { "add-position", "Growth", "IBM" }, "missing QTY" },
        { { "portfolios", "--bogus" }, "unknown option --bogus" },
        { { "holdings", "Growth", "--columns", "78" }, "no column 78 (ids are 0 to 77)" },
        { { "history", "ACME", "13", "2024" }, "MONTH must be 1 to 12" },
        { { "add-position", "G", "I", "1", "1", "--date", "2024-13-01" },
            "a date must be written YYYY-MM-DD: \"2024-13-01\"" },
        { { "portfolios", "extra" }, "unexpected argument \"extra\"" },
        { { "chart", "ACME", "out.png", "--interval", "9" },
            "interval must be 0 (intraday) to 8 (ten years)" },
    };
    for (const Case& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << joined(c.args) << "\n" << r.err;
        // The error output is compared as a whole, so a usage text printed after the hint would
        // fail.
        EXPECT_EQ(r.err, "bourselle-cli: " + c.line + "\nTry 'bourselle-cli --help'\n") << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
    }
    // Checked once after the loop: had one of the commands made the file, it would still be there.
    EXPECT_FALSE(fileExists(home.file("Bourselle.db")))
        << "reading and usage errors never create the database";
}

namespace {

// Reduces runs of blanks and line breaks to one blank.
std::string squeezed(const std::string& text)
{
    // Lets texts be compared whatever their line breaks and indentation: "  a\n   b " becomes "a
    // b". Tabs are not touched.
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        // A blank is dropped at the start and after another blank, so at most one is written
        // between two words.
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
    // A blank at the very end can remain from the loop and is taken off here.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

// Ties four places together: the help of each listed command, the general help, the manual page,
// and the tables of columns and intervals. A command or a column added in one of them has to be
// added in the others.
TEST_F(CliTest, HelpForEveryCommandAndTheVersion)
{
    const CliRun version = cli({ "--version" });
    EXPECT_EQ(version.code, 0);
    // The version is put in by the build, so a new version needs no change here.
    EXPECT_EQ(version.out, "bourselle-cli " BOURSELLE_VERSION "\n");

    const std::string usage = ok({ "--help" });
    EXPECT_EQ(ok({ "help" }), usage);
    const std::string commands[] = { "portfolios", "holdings", "summary", "dump", "report", "alerts", "store",
        "rates", "update", "quote", "history", "lookup", "chart", "add-portfolio", "add-position", "add-cash",
        "add-margin", "sell", "unsell", "delete-holding", "delete-portfolio", "export", "backup", "services",
        "set-source", "performance", "cash-flow", "cash-flows", "remove-cash-flow" };
    for (const std::string& command : commands) {
        // Asked after a command's own arguments too, and of the commands that use the services.
        const std::string help = ok({ command, "--help" });
        // The surplus "x" would be an error in many commands; the request for help comes first.
        EXPECT_EQ(ok({ command, "x", "--help" }), help) << command;
        EXPECT_EQ(ok({ "help", command }), help) << command;
        // The name must be followed by a blank or a line feed, so a longer command that starts the
        // same does not pass.
        EXPECT_EQ(help.rfind("usage: bourselle-cli " + command + " ", 0) == 0
                || help.rfind("usage: bourselle-cli " + command + "\n", 0) == 0,
            true)
            << help;
        // Its synopsis (the first line and the indented ones below it) is the one of --help.
        std::string synopsis = help.substr(0, help.find('\n'));
        // Adds the indented lines that follow the first one. The loop stops at a line that does
        // not start with a blank. When no line feed is left, npos + 1 is 0 and the "u" of "usage"
        // ends it.
        for (size_t at = help.find('\n'); at + 1 < help.size() && help[at + 1] == ' ';
             at = help.find('\n', at + 1))
            synopsis += help.substr(at, help.find('\n', at + 1) - at);
        // The general help lists commands without the program's name, so it is cut off before the
        // search.
        synopsis = squeezed(synopsis.substr(std::string("usage: bourselle-cli ").size()));
        const std::string json = " [--json]";
        // A --json at the end is cut off too, so that the rest can be searched in the general
        // help.
        if (synopsis.size() > json.size() && synopsis.substr(synopsis.size() - json.size()) == json)
            synopsis.resize(synopsis.size() - json.size());
        // Both sides are squeezed, since the two help texts break and indent their lines
        // differently.
        EXPECT_NE(squeezed(usage).find(synopsis), std::string::npos) << command << ": " << synopsis;
        for (const std::string& line : lines(help))
            EXPECT_TRUE(line.empty() || line.back() != ' ') << command << ": \"" << line << "\"";
    }
    EXPECT_TRUE(directoryExists(home.path()));
    std::vector<std::string> made;
    listFiles(home.path(), false, made);
    // Asking for help must work before there is any data and must not leave a file behind; this
    // comes after the loop over the commands.
    EXPECT_TRUE(made.empty()) << "asking for help makes nothing in the data folder";

    // The lists the options refer to: every column id with its name, and the chart intervals.
    const std::string intervals = "Chart intervals of --interval: 0 intraday, 1 last week, 2 last month, "
                                  "3 three months, 4 six months, 5 last year, 6 three years, 7 five years, "
                                  "8 ten years.";
    EXPECT_NE(squeezed(usage).find(intervals), std::string::npos) << usage;
    EXPECT_NE(squeezed(ok({ "chart", "--help" })).find(intervals), std::string::npos);
    const std::string columns = squeezed(ok({ "holdings", "--help" }));
    // Goes through the whole catalogue, so a new column without an entry in the help fails here.
    for (int id = 0; id < ColumnCatalogue::kColumnCount; ++id) {
        std::string name = ColumnCatalogue::columnName(id);
        while (name.back() == ' ')
            name.pop_back();
        // An entry is the id, a blank and the name, with a star for columns that cannot be sorted
        // by.
        const std::string entry
            = std::to_string(id) + " " + name + (ColumnCatalogue::isSortableColumn(id) ? "" : "*");
        for (const std::string& text : { squeezed(usage), columns }) {
            // The blank in front keeps id 1 from being found inside 11 or 21.
            const size_t at = text.find(" " + entry);
            ASSERT_NE(at, std::string::npos) << entry;
            // A comma or full stop must follow, so a name is not matched as the start of a longer
            // one and a missing star is noticed.
            const char after = text[at + 1 + entry.size()];
            EXPECT_TRUE(after == ',' || after == '.') << entry;
        }
    }

    // The manual page lists the same, as the program prints them.
    const std::string manual = readFileBytes(BOURSELLE_SOURCE_DIR "/data/man/bourselle-cli.1");
    ASSERT_FALSE(manual.empty());
    std::string page;
    // The manual source writes a minus sign as a backslash and a hyphen. The backslash is left
    // out, so "\-\-json" reads "--json" and compares with the help text.
    for (size_t i = 0; i < manual.size(); ++i)
        if (!(manual[i] == '\\' && i + 1 < manual.size() && manual[i + 1] == '-'))
            page += manual[i]; // "\-" is a minus sign
    // From these words to its end the general help must stand in the manual page unchanged, line
    // breaks included.
    const size_t listed = usage.find("Column ids");
    ASSERT_NE(listed, std::string::npos);
    EXPECT_NE(page.find(usage.substr(listed)), std::string::npos) << "the column list in the manual page";
    EXPECT_NE(squeezed(page).find(intervals), std::string::npos) << "the intervals in the manual page";
    for (const std::string& command : commands)
        EXPECT_NE(page.find(command), std::string::npos) << command;
}

// Settings are read without regard to the case of their keys, and writing one leaves the others in
// place.
TEST_F(CliTest, MarketDataSettingsAreReadAndChosenAsTheProgramDoes)
{
    // No profile: live, not chosen; the live service's hosts.
    EXPECT_EQ(ok({ "services" }),
        "source=live\nsource-chosen=no\nquote-host=finance.localhost:47812\nchart-host=charts.localhost:"
        "47812\n"
        "site-host=bourselle.localhost:47812\nlive-port=47812\n");
    // Keys in any case; other sections stay.
    writeFileBytes(
        home.file("Bourselle.ini"), "[General]\nMarket=3\n\n[services]\nquotehost=q.localhost:9\n");
    // The section and the key were written in small letters above. The command must find that
    // section, and its answer names the file it changed.
    EXPECT_EQ(ok({ "set-source", "simulated" }),
        "Market data source set to simulated in " + home.file("Bourselle.ini") + "\n");
    // The quote host set by hand survives the change of source, and the source now counts as
    // chosen.
    const std::string shown = ok({ "services" });
    EXPECT_EQ(shown.rfind("source=simulated\nsource-chosen=yes\nquote-host=q.localhost:9\n", 0), 0u) << shown;
    // The unrelated section still stands at the top of the file.
    EXPECT_EQ(readFileBytes(home.file("Bourselle.ini")).rfind("[General]\nMarket=3\n", 0), 0u);

    const std::string before = readFileBytes(home.file("Bourselle.ini"));
    // An unknown source, a missing one, and a surplus argument to a command that takes none: usage
    // errors, after which the file is compared.
    for (const Words& args :
        { Words { "set-source", "offline" }, Words { "set-source" }, Words { "services", "extra" } }) {
        CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << joined(args);
    }
    EXPECT_EQ(before, readFileBytes(home.file("Bourselle.ini"))) << "a refused choice changes nothing";
}

TEST_F(CliTest, LockedFolderRefusesWritesButServesReads)
{
    ok({ "add-portfolio", "Growth" });
    const std::string before = readFileBytes(home.file("Bourselle.db"));
    // The test takes the lock itself and so plays the part of the running program. The commands
    // are other processes and find it held.
    InstanceLock program(home.path());
    ASSERT_EQ(program.tryAcquire(), InstanceLock::Result::Acquired);

    CliRun r = cli({ "add-portfolio", "Other" });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Bourselle is running on this data folder"), std::string::npos) << r.err;
    EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), before);
    // An update writes to the database, so the lock refuses it too. No market service is running
    // here, and none is needed for the refusal.
    EXPECT_EQ(cli({ "update" }).code, 1);
    EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), before);

    // Reading goes on under the lock: the header and the one portfolio.
    EXPECT_EQ(lines(ok({ "portfolios" })).size(), 2u);
    program.release();
    // With the lock released the same command works, and the id 2 shows that the refused attempt
    // used none.
    EXPECT_EQ(ok({ "add-portfolio", "Other" }), "2\n");
}

// A pipe, a device or a folder where the database belongs is refused before anything reads or
// copies it; a pipe used to hang every command.
TEST_F(CliTest, DatabaseThatIsNoRegularFileIsRefusedWithoutHanging)
{
    const std::string db = home.file("Bourselle.db");
    // The message the program gives for a file it cannot use, with the path in brackets on a line
    // of its own.
    const std::string refusal
        = "[ " + db + " ]\n\nThis is not a regular file, so Bourselle cannot use it\nas its database.\n";
    // A name for failure messages and a function that puts the wrong kind of file in the
    // database's place.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Reading a pipe without a writer waits forever, and /dev/zero never ends, so the refusal has
    // to come before the first byte is read.
    const Case cases[] = {
        { "pipe", [&] { ASSERT_EQ(::mkfifo(db.c_str(), 0600), 0); } },
        { "link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", db.c_str()), 0); } },
        { "folder", [&] { ASSERT_EQ(::mkdir(db.c_str(), 0700), 0); } },
    };
    for (const Case& c : cases) {
        // The path must be free here. At the end of each round unlink removes the pipe or the link
        // and rmdir the folder; the call that does not fit simply fails.
        c.make();
        // One command that reads, one that writes and one that exports, as all of them open the
        // database.
        for (const Words& args : { Words { "portfolios" }, Words { "add-portfolio", "P" },
                 Words { "export", home.file("out.xml") } }) {
            CliRun r = cli(args);
            EXPECT_EQ(r.code, 1) << c.name << ": " << joined(args);
            EXPECT_EQ(r.err, refusal) << c.name << ": " << joined(args);
        }
        // A backup copies the file, so it needs a check of its own and has its own wording.
        CliRun r = cli({ "backup" });
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_NE(r.err.find(db + " is not a regular file"), std::string::npos) << c.name << ": " << r.err;
        // The refusal comes before the copy is begun, so there is no first backup.
        EXPECT_FALSE(fileExists(home.file("backup/Bourselle_1.db"))) << c.name;
        ::unlink(db.c_str());
        ::rmdir(db.c_str());
    }
}

// A data folder whose files are links into another folder (a synchronised one, say): every
// save goes to the linked file, and the links stay links.
TEST_F(CliTest, LinkedFilesStayLinkedAndGetTheChanges)
{
    ASSERT_EQ(::mkdir(home.file("synced").c_str(), 0700), 0);
    // The files moved there by their user, who left links in their place.
    ok({ "add-portfolio", "Growth" });
    // The database has to exist before it can be moved, so the portfolio is added first.
    ASSERT_EQ(::rename(home.file("Bourselle.db").c_str(), home.file("synced/Bourselle.db").c_str()), 0);
    writeFileBytes(home.file("synced/Bourselle.ini"), "[General]\n");
    struct Link {
        const char* name;
        const char* to;
    };
    // The targets are relative and are resolved from the folder the link is in, which is the data
    // folder. The target of out.xml does not exist yet: the export has to create it through the
    // link.
    const Link links[] = {
        { "Bourselle.db", "synced/Bourselle.db" },
        { "Bourselle.ini", "synced/Bourselle.ini" },
        { "out.xml", "synced/out.xml" },
    };
    for (const Link& l : links)
        ASSERT_EQ(::symlink(l.to, home.file(l.name).c_str()), 0) << l.name;
    // One command for each link: the database, the settings and the export file are written in
    // turn.
    ok({ "add-portfolio", "Income" });
    ok({ "set-source", "simulated" });
    ok({ "export", home.file("out.xml") });
    for (const Link& l : links) {
        struct stat st { };
        // lstat looks at the link itself, where stat would follow it. A save that puts a new file
        // in place of the old name would turn the link into a regular file.
        ASSERT_EQ(::lstat(home.file(l.name).c_str(), &st), 0) << l.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << l.name << " was replaced by a file";
    }
    // The header, the portfolio from before the move and the new one, read through the link.
    EXPECT_EQ(lines(ok({ "portfolios" })).size(), 3u);
    EXPECT_NE(readFileBytes(home.file("synced/Bourselle.ini")).find("Source=simulated"), std::string::npos);
    EXPECT_NE(readFileBytes(home.file("synced/out.xml")).find("name=\"Income\""), std::string::npos);
    // The moved file is opened by its real path, which proves that the new portfolio went there.
    BVDatabase linked(home.file("synced/Bourselle.db"));
    FakeWindow window;
    BVDatabaseConn* conn = linked.connect(&window);
    ASSERT_NE(conn, nullptr);
    BVPortfolioItemList list;
    ASSERT_EQ(linked.getPortfolios(conn, list), BVDatabase::Ok);
    EXPECT_EQ(list.count(), 2);
}

// bourselle-cli lists the portfolios itself, without Qt; bourselle-cli-local, which runs the other
// commands, lists them too (for --json, and when started directly). Both lists are the same.
TEST_F(CliTest, BothProgramsListThePortfoliosAlike)
{
    // Before there is a database the listing is left to the other program: an empty list, and
    // still no file.
    EXPECT_EQ(ok({ "portfolios" }), "Id\tName\tComment\tCreated\tModified\n");
    // Listing portfolios does not create the database.
    EXPECT_FALSE(fileExists(home.file("Bourselle.db")));

    // A tab or a line feed inside a comment would break the table, so the listing shows them as
    // blanks and each portfolio stays on one line.
    ok({ "add-portfolio", "Growth", "--comment", "long\tterm\nholdings" });
    // Letters outside ASCII must come out the same from both programs.
    ok({ "add-portfolio", "Épargne €" });
    // This moment is the first second of the year 10000, a year with five digits, and tests the
    // programs' date formatting. The --now given here follows the one cli() adds and replaces it.
    ok({ "--now", "253402300800", "add-portfolio", "Far" });
    const std::string listed = ok({ "portfolios" });
    EXPECT_EQ(lines(listed).size(), 4u) << listed;
    // Times are listed in UTC with a Z, not in the New York time of the environment: 05:46:40, not
    // 00:46:40.
    EXPECT_NE(listed.find("1\tGrowth\tlong term holdings\t2025-12-06T05:46:40Z\t2025-12-06T05:46:40Z\n"),
        std::string::npos)
        << listed;
    EXPECT_NE(listed.find("\t10000-01-01T00:00:00Z\n"), std::string::npos) << listed;
    // The same data folder, read by the program that does the other commands; its output must
    // equal the first listing byte for byte.
    const CliRun local = cli({ "portfolios" }, BOURSELLE_CLI_LOCAL);
    EXPECT_EQ(local.code, 0) << local.err;
    EXPECT_EQ(local.out, listed);

    // Any other form of the command goes to the other program, with its messages.
    const CliRun extra = cli({ "portfolios", "extra" });
    EXPECT_EQ(extra.code, 2);
    EXPECT_NE(extra.err.find("bourselle-cli: "), std::string::npos) << extra.err;
    // A clock that is no number is a usage error even for the simple listing.
    EXPECT_EQ(cli({ "--now", "soon", "portfolios" }).code, 2);
}

// In JSON the values are typed: the time of creation is a number of seconds, not a formatted text.
TEST_F(CliTest, JsonOutput)
{
    ok({ "add-portfolio", "Growth" });
    ok({ "add-cash", "Growth", "12.5", "Cash" });
    const QJsonArray portfolios
        = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "portfolios", "--json" }))).array();
    ASSERT_EQ(portfolios.size(), 1);
    EXPECT_EQ(portfolios[0].toObject()[u"name"_s].toString().toStdString(), "Growth");
    // The fixed clock comes back exactly, as no time zone is applied to it.
    EXPECT_EQ(portfolios[0].toObject()[u"created"_s].toInteger(), kNow);
    const QJsonObject holdings = QJsonDocument::fromJson(
        QByteArray::fromStdString(ok({ "holdings", "Growth", "--json", "--columns", "0,1" })))
                                     .object();
    ASSERT_EQ(holdings[u"rows"_s].toArray().size(), 1);
    // The cells follow the columns asked for, so the first is the symbol column, where a cash
    // entry reads "[Cash]".
    EXPECT_EQ(holdings[u"rows"_s].toArray()[0].toObject()[u"cells"_s].toArray()[0].toString().toStdString(),
        "[Cash]");
}

// Checks which positions are listed and why, before and after the first quotes. The targets are
// set so far out that the result does not depend on the simulated prices.
TEST_F(CliTest, AlertsListTheHeldPositionsWhoseTargetIsReached)
{
    ASSERT_NO_FATAL_FAILURE(startMarket());
    ok({ "add-portfolio", "Growth" });
    ok({ "add-portfolio", "Income" });
    // Whatever the simulated prices are: every price is at or above 0.01, and below 99,999.
    ok({ "add-position", "Growth", "ACME", "100", "25.50", "--sell-target", "0.01" }); // 1
    ok({ "add-position", "Growth", "CNTS", "10", "120" }); // 2: no target
    ok({ "add-position", "Income", "HWF", "50", "60", "--buy-target", "99999" }); // 3
    ok({ "add-position", "Income", "ACME", "5", "20", "--stop-loss", "99999" }); // 4
    ok({ "add-position", "Income", "ACME", "7", "20", "--sell-target", "0.01" }); // 5, sold below
    // All 7 shares are sold, so position 5 must stay out of the list although its target would be
    // reached.
    ok({ "sell", "5", "7", "30" });
    // Before any quote a missing price counts as reaching every target, as the Alert column
    // shows it; the price stays empty.
    EXPECT_EQ(ok({ "alerts", "Income" }),
        "Portfolio\tId\tSymbol\tAlert\tPrice\nIncome\t3\tHWF\tBuy target\t\nIncome\t4\tACME\tStop loss\t\n");
    ok({ "update" });

    const std::string all = ok({ "alerts" });
    const auto rows = lines(all);
    // The header and the positions 1, 3 and 4. Position 2 has no target, and 5 is sold.
    ASSERT_EQ(rows.size(), 4u) << all;
    EXPECT_EQ(rows[0], "Portfolio\tId\tSymbol\tAlert\tPrice");
    EXPECT_EQ(rows[1].rfind("Growth\t1\tACME\tSell target\t", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("Income\t3\tHWF\tBuy target\t", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind("Income\t4\tACME\tStop loss\t", 0), 0u) << rows[3];
    // The price is the trade price the list shows.
    const std::string acmePrice = rows[1].substr(rows[1].rfind('\t') + 1);
    EXPECT_FALSE(acmePrice.empty());
    // The list of holdings must show the same price text, so both commands take it from one place.
    EXPECT_NE(ok({ "holdings", "Growth", "--columns", "0,3" }).find("ACME\t" + acmePrice), std::string::npos);

    // A portfolio's name narrows the list, in any case of its letters: the header and position 1.
    EXPECT_EQ(lines(ok({ "alerts", "growth" })).size(), 2u);
    const QJsonArray json
        = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "alerts", "Income", "--json" }))).array();
    ASSERT_EQ(json.size(), 2);
    // The second entry is the ACME position with the stop loss; the order is that of the text
    // form.
    EXPECT_EQ(json[1].toObject()[u"symbol"_s].toString().toStdString(), "ACME");
    EXPECT_EQ(json[1].toObject()[u"alert"_s].toString().toStdString(), "Stop loss");
    EXPECT_EQ(json[1].toObject()[u"portfolio"_s].toString().toStdString(), "Income");
    EXPECT_EQ(json[1].toObject()[u"id"_s].toInt(), 4);

    // An unknown portfolio is a failure, 1; a second portfolio is one argument too many, 2.
    EXPECT_EQ(cli({ "alerts", "Nowhere" }).code, 1);
    EXPECT_EQ(cli({ "alerts", "Growth", "Income" }).code, 2);
    // Reading alerts never writes the state the program keeps beside the database.
    EXPECT_FALSE(fileExists(home.file("Bourselle.alerts")));
}

// The application object is made before the first test and lives until the last has ended. The
// tests written below this function run too, since GoogleTest registers them before main starts.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Writing commands maintain the store when there is one, but they neither make it nor repair it.
TEST_F(CliTest, StoreCommandShowsTheStoreAndWritingCommandsKeepItInStep)
{
    const std::string storePath = home.file("Bourselle.sqlite");
    ok({ "add-portfolio", "Growth" });
    EXPECT_EQ(ok({ "add-position", "Growth", "ACME", "10", "2" }), "1\n");
    EXPECT_EQ(ok({ "add-cash", "Growth", "5", "Savings" }), "2\n");
    // Neither reading nor writing commands make the store; the program does at its start.
    const CliRun none = cli({ "store" });
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find(formatMessage(kMsgCliStoreMissing, home.path())), std::string::npos) << none.err;
    EXPECT_FALSE(fileExists(storePath));
    {
        // Opened by the test in the program's place. The block ends before the next command, so
        // the test no longer holds the file then.
        Store store;
        ASSERT_TRUE(store.open(storePath, StoreAccess::Create).ok());
        // A purchase rate for holding 1 and a currency for cash entry 2, both in portfolio 1. The
        // deletions below must take them along.
        ASSERT_TRUE(store.setPurchaseRate(1, 1, { "EUR", 1.1 }).ok());
        ASSERT_TRUE(store.setCashCurrency(2, 1, "CHF").ok());
    }
    const std::string bytes = readFileBytes(storePath);
    const std::vector<std::string> text = lines(ok({ "store" }));
    // Two lines of head, then one line for each table.
    ASSERT_EQ(text.size(), 2 + Store::tables().size());
    EXPECT_EQ(text[0], "path\t" + storePath);
    EXPECT_EQ(text[1], "schema version\t" + std::to_string(Store::kSchemaVersion));
    // The table's name, its number of rows and its kind. The places 2, 6 and 8 follow the order of
    // Store::tables(), so a table added in front of them moves them.
    EXPECT_EQ(text[2], "portfolio\t1\tlink");
    EXPECT_EQ(text[6], "daily_close\t0\tcache");
    EXPECT_EQ(text[8], "purchase_rate\t1\tuser");
    EXPECT_EQ(readFileBytes(storePath), bytes) << "reading changes nothing";

    // Asks the command for the number of rows in a table. A name that is not listed gives -1, so a
    // misspelt table cannot pass for an empty one.
    auto rowsOf = [this](const std::string& table) {
        const QJsonObject json
            = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "store", "--json" }))).object();
        EXPECT_EQ(json[u"schemaVersion"_s].toInt(), Store::kSchemaVersion);
        EXPECT_EQ(json[u"path"_s].toString().toStdString(), home.file("Bourselle.sqlite"));
        for (const QJsonValue& t : json[u"tables"_s].toArray())
            if (t.toObject()[u"name"_s].toString().toStdString() == table)
                return t.toObject()[u"rows"_s].toInteger();
        // Both returns must have the same type, because the lambda's type is taken from them.
        return qint64 { -1 };
    };
    // Deleting in the database takes the rows of what was deleted along.
    ok({ "delete-holding", "1" });
    // The rate went with its holding, while the currency of the cash entry stays until its
    // portfolio is deleted.
    EXPECT_EQ(rowsOf("purchase_rate"), 0);
    EXPECT_EQ(rowsOf("cash_currency"), 1);
    ok({ "delete-portfolio", "Growth" });
    EXPECT_EQ(rowsOf("cash_currency"), 0);

    // A damaged store: a writing command says why and goes on; nothing is renamed or deleted
    // (only the program's start sets a damaged store aside).
    const std::string damaged(4096, 'x');
    writeFileBytes(storePath, damaged);
    const CliRun write = cli({ "add-portfolio", "Other" });
    EXPECT_EQ(write.code, 0) << write.err;
    // The main database is sound, so the portfolio is added. Its id is 2, as the deleted
    // portfolio's id is not given out again.
    EXPECT_EQ(write.out, "2\n");
    EXPECT_NE(write.err.find(formatMessage(kMsgStoreOpenFailed, storePath)), std::string::npos) << write.err;
    EXPECT_NE(write.err.find("not a database"), std::string::npos) << write.err;
    const CliRun read = cli({ "store" });
    EXPECT_EQ(read.code, 1);
    EXPECT_NE(read.err.find("not a database"), std::string::npos) << read.err;
    // Neither the writing nor the reading command touched the damaged file, so its content can
    // still be examined.
    EXPECT_EQ(readFileBytes(storePath), damaged);
    EXPECT_FALSE(fileExists(home.file("Bourselle-damaged-1.sqlite")));
}

// The update keeps each quote's currency and the rates of the currencies held; `rates` lists
// them. Without a store there is nothing to list, which is no failure.
TEST_F(CliTest, UpdateKeepsCurrenciesAndRatesListsThem)
{
    // With no store the answer is an empty output and a note on the error output, and the code
    // stays 0. The JSON form gives an empty list.
    const CliRun none = cli({ "rates" });
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, std::string(messageText(kMsgCliNoRates)) + "\n");
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "rates", "--json" })))
                    .object()[u"rates"_s]
                    .toArray()
                    .isEmpty());

    startMarket();
    ok({ "add-portfolio", "World" });
    // Four symbols quoted in four currencies: dollars, pounds, euros and rand. The portfolio has
    // no base currency set.
    for (const char* symbol : { "HWF", "TBRG.L", "NKRW.DE", "HVLD.JO" })
        ok({ "add-position", "World", symbol, "10", "2" });
    {
        Store store;
        // The store must exist before the update, which has nowhere else to keep currencies and
        // rates.
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }
    const CliRun update = cli({ "update" });
    EXPECT_EQ(update.code, 0) << update.err;
    // The update says nothing about exchange rates when they could be fetched.
    EXPECT_EQ(update.err.find("exchange rates"), std::string::npos) << update.err;

    const std::vector<std::string> text = lines(ok({ "rates" }));
    std::set<std::string> bases;
    for (const std::string& line : text) {
        std::vector<std::string> cells;
        // Splits a line at its tabs and keeps empty cells. The last cell runs to the end of the
        // line, after which the start lies one past it and the loop ends.
        for (size_t at = 0, tab; at <= line.size(); at = tab + 1) {
            tab = line.find('\t', at);
            if (tab == std::string::npos)
                tab = line.size();
            cells.push_back(line.substr(at, tab - at));
        }
        // Base currency, quote currency, day and rate. The day has 10 characters, as in
        // 2025-12-05.
        ASSERT_EQ(cells.size(), 4u) << line;
        bases.insert(cells[0]);
        EXPECT_EQ(cells[1], "USD");
        EXPECT_EQ(cells[2].size(), 10u) << line;
        EXPECT_GT(std::strtod(cells[3].c_str(), nullptr), 0.0) << line;
    }
    // The dollar is the currency the others are quoted in, so it does not appear as a base.
    EXPECT_EQ(bases, (std::set<std::string> { "EUR", "GBP", "ZAR" }));
    const QJsonArray rates = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "rates", "--json" })))
                                 .object()[u"rates"_s]
                                 .toArray();
    ASSERT_EQ(static_cast<size_t>(rates.size()), text.size());
    const QJsonObject first = rates[0].toObject();
    EXPECT_EQ(first[u"base"_s].toString(), u"EUR"_s);
    EXPECT_EQ(first[u"quote"_s].toString(), u"USD"_s);
    // The first row is the euro's; the bound is loose, since the simulated rate is not fixed here.
    EXPECT_GT(first[u"rate"_s].toDouble(), 0.8);
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Read).ok());
        // Kept as pounds although London prices come in pence, so amounts and rates use the whole
        // unit.
        EXPECT_EQ(store.instrumentCurrency("TBRG.L"), "GBP");
        EXPECT_EQ(store.instrumentCurrency("HVLD.JO"), "ZAR");
        EXPECT_EQ(store.instrumentCurrency("HWF"), "USD");
    }
}

// A London share quoted in pence that falls by 0.23p falls by 0.0023 pounds: `holdings` showed
// "0.0023" without its minus, a rise to the reader.
TEST_F(CliTest, HoldingsKeepTheSignOfAChangeUnderAPenny)
{
    // The quotes are put into the database directly, so the changes are known to the last digit.
    ok({ "add-portfolio", "P" });
    ok({ "add-position", "P", "PNCE.L", "100", "5" });
    ok({ "add-position", "P", "RISE.L", "100", "5" });
    {
        BVDatabase db(home.file("Bourselle.db"));
        FakeWindow target;
        BVDatabaseConn* conn = db.connect(&target);
        ASSERT_NE(conn, nullptr);
        FakeQuoteService quotes;
        // Price and change as the service would give them, already in pounds: one falls and one
        // rises by the same amount.
        quotes.prices["PNCE.L"] = { "5.1177", "-0.0023" };
        quotes.prices["RISE.L"] = { "5.1223", "+0.0023" };
        ASSERT_EQ(db.updateQuotes(conn, quotes), BVDatabase::Ok);
        // The connection is closed before the command opens the same file.
        db.disconnect(conn);
    }
    EXPECT_EQ(ok({ "holdings", "P", "--columns", "0,4" }),
        "Id\tSymbol\tChange\n1\tPNCE.L\t-0.0023\n2\tRISE.L\t+0.0023\n");
}

// After an update that answered "No such symbol" the quantity and the cost went blank and the
// summary left the position out without a word. What was typed stays; the summary says what it
// left out.
TEST_F(CliTest, UnknownSymbolKeepsWhatWasTypedAndTheSummarySaysItIsLeftOut)
{
    // HWF is known to the simulated market and ZQXJ is not, so one update brings both kinds of
    // answer.
    startMarket();
    ok({ "add-portfolio", "P" });
    ok({ "add-position", "P", "HWF", "10", "20" });
    ok({ "add-position", "P", "ZQXJ", "25", "12.50", "--commission", "4.95" });
    const CliRun update = cli({ "update" });
    // An unknown symbol does not make the update a failure; the list and the summary report it.
    EXPECT_EQ(update.code, 0) << update.err;
    const std::vector<std::string> held = lines(ok({ "holdings", "P", "--columns", "0,1,8,12,14,3,9" }));
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0], "Id\tSymbol\tName\tQty\tBuy Price\tTotal Paid\tTrade\tCurr Value");
    // Quantity, price and total stay: 25 x 12.50 plus the commission of 4.95 is 317.45. The trade
    // price and the current value are empty.
    EXPECT_EQ(held[2], "2\tZQXJ\tNo such symbol\t25\t12.50\t317.45\t\t");
    const std::string summary = ok({ "summary", "P" });
    EXPECT_NE(summary.find("Unpriced\t" + std::string(messageText(kMsgSummaryOneUnpriced)) + "\n"),
        std::string::npos)
        << summary;
}

// Ten years of rates of a dozen currencies printed 41,536 lines with no way to ask for fewer: a
// currency and the days from and to a date choose them; wrong ones are usage errors.
TEST_F(CliTest, RatesAreChosenByCurrencyAndDays)
{
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
        // Days are held as numbers, so adding 1 gives the next day. The parser returns an
        // optional, which is opened without a check because the text is a valid date.
        const int32_t first = *parseIsoDay("2025-12-01");
        // Base, days after 1 December, rate. The gaps are meant: no pound on the 2nd, and the rand
        // on the 2nd alone.
        for (const auto& [base, offset, rate] : { std::tuple { "EUR", 0, 1.16 }, { "EUR", 1, 1.17 },
                 { "EUR", 2, 1.18 }, { "GBP", 0, 1.33 }, { "GBP", 2, 1.34 }, { "ZAR", 1, 0.058 } })
            ASSERT_TRUE(store.putExchangeRate(base, "USD", first + offset, rate).ok());
    }
    // Named after currency and day: gbp3 is the pound on 3 December. They are joined below in the
    // order the command prints, by currency and then by day.
    const std::string eur1 = "EUR\tUSD\t2025-12-01\t1.16\n", eur2 = "EUR\tUSD\t2025-12-02\t1.17\n",
                      eur3 = "EUR\tUSD\t2025-12-03\t1.18\n", gbp1 = "GBP\tUSD\t2025-12-01\t1.33\n",
                      gbp3 = "GBP\tUSD\t2025-12-03\t1.34\n", zar2 = "ZAR\tUSD\t2025-12-02\t0.058\n";
    // A currency matches on either side of a rate, so USD finds all three currencies. Both ends of
    // a range count: from and to the 2nd gives that one day.
    const struct {
        Words args;
        std::string out;
    } chosen[] = {
        { { "rates" }, eur1 + eur2 + eur3 + gbp1 + gbp3 + zar2 },
        { { "rates", "gbp" }, gbp1 + gbp3 },
        { { "rates", "USD", "--from", "2025-12-02" }, eur2 + eur3 + gbp3 + zar2 },
        { { "rates", "--to", "2025-12-01" }, eur1 + gbp1 },
        { { "rates", "EUR", "--from", "2025-12-02", "--to", "2025-12-02" }, eur2 },
    };
    for (const auto& c : chosen) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 0) << joined(c.args) << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << joined(c.args);
        EXPECT_EQ(r.err, "") << joined(c.args);
    }
    // No match is no failure either, but its note differs from the one for a store without rates.
    const CliRun none = cli({ "rates", "CHF" });
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, std::string(messageText(kMsgCliNoRatesMatch)) + "\n");
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "rates", "ZAR", "--json" })))
                  .object()[u"rates"_s]
                  .toArray()
                  .size(),
        1);

    // Bad dates, a range that runs backwards, a code that is not three letters and a second
    // currency: each refused with 2 and nothing printed.
    const struct {
        Words args;
        std::string error;
    } refused[] = {
        { { "rates", "--from", "2025-13-01" }, formatMessage(kMsgCliBadDate, "2025-13-01") },
        { { "rates", "--to", "yesterday" }, formatMessage(kMsgCliBadDate, "yesterday") },
        { { "rates", "--from", "2025-12-03", "--to", "2025-12-01" },
            formatMessage(kMsgPerformanceFromAfterTo, "2025-12-03", "2025-12-01") },
        { { "rates", "EURO" }, formatMessage(kMsgCurrencyCodeInvalid, "EURO") },
        { { "rates", "EUR", "GBP" }, formatMessage(kMsgCliUnexpectedArgument, "GBP") },
    };
    for (const auto& c : refused) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_EQ(r.err, "bourselle-cli: " + c.error + "\nTry 'bourselle-cli --help'\n") << joined(c.args);
    }
}

// A portfolio in euros holding dollars: the flags set what the dialogs set, bad values change
// nothing, and the summary and the list speak of the base.
TEST_F(CliTest, CurrenciesSetFromTheCommandLineShowInTheSummaryAndTheList)
{
    ok({ "add-portfolio", "Plain" });
    // The currency is kept in the store. Without one the command refuses as a whole rather than
    // adding the portfolio without its currency.
    const CliRun noStore = cli({ "add-portfolio", "World", "--currency", "EUR" });
    EXPECT_EQ(noStore.code, 1);
    EXPECT_EQ(noStore.err, std::string(messageText(kMsgCurrencyNeedsStore)) + "\n");
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }
    // Tried before "World" exists, so that the check after the loop can show that none of them
    // added it.
    const struct {
        std::vector<std::string> line;
        std::string error;
    } refused[] = {
        { { "add-portfolio", "World", "--currency", "EURO" },
            formatMessage(kMsgCurrencyCodeInvalid, "EURO") },
        { { "add-cash", "Plain", "10", "cash", "--currency", "$" },
            formatMessage(kMsgCurrencyCodeInvalid, "$") },
        // Minor units: the totals would read pence as pounds.
        { { "add-portfolio", "World", "--currency", "GBX" },
            "\"GBX\" is a hundredth of GBP, a unit prices are quoted in. Amounts are held in whole units: "
            "give GBP." },
        { { "add-portfolio", "World", "--currency", "gbx" },
            "\"gbx\" is a hundredth of GBP, a unit prices are quoted in. Amounts are held in whole units: "
            "give GBP." },
        { { "add-cash", "Plain", "10", "cash", "--currency", "Zac" },
            "\"Zac\" is a hundredth of ZAR, a unit prices are quoted in. Amounts are held in whole units: "
            "give ZAR." },
        { { "add-position", "Plain", "ACME", "1", "2", "--fx", "0" },
            formatMessage(kMsgExchangeRateInvalid, "0") },
        { { "add-position", "Plain", "ACME", "1", "2", "--fx", "-1.5" },
            formatMessage(kMsgExchangeRateInvalid, "-1.5") },
    };
    // A bad currency or rate is a usage error with code 2, while the missing store above was a
    // failure with code 1.
    for (const auto& c : refused) {
        const CliRun r = cli(c.line);
        EXPECT_EQ(r.code, 2) << c.line[0];
        EXPECT_EQ(r.err, "bourselle-cli: " + c.error + "\nTry 'bourselle-cli --help'\n");
    }
    EXPECT_EQ(ok({ "portfolios" }).find("World"), std::string::npos) << "nothing was added";

    ok({ "add-portfolio", "World", "--currency", "eur" });
    // The command's first output line is the new holding's id, taken here without its line feed.
    const std::string position
        = lines(ok({ "add-position", "World", "ACME", "100", "150", "--fx", "0.965" }))[0];
    const std::string cash = lines(ok({ "add-cash", "World", "500", "Dollars", "--currency", "USD" }))[0];
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Write).ok());
        // World is portfolio 2, so the refused attempts used up no id. "eur" was typed in small
        // letters and is kept as EUR.
        EXPECT_EQ(store.portfolioCurrency(2), "EUR");
        EXPECT_EQ(store.cashCurrency(std::stoi(cash)), "USD");
        // The rate is kept together with the base it was given for, here EUR.
        EXPECT_EQ(store.purchaseRate(std::stoi(position)), (PurchaseRate { "", 0.965, "EUR" }));
        // As an Update would have left them: ACME trades in dollars, a dollar is 0.941 euro.
        ASSERT_TRUE(store.setInstrumentCurrency("ACME", "USD").ok());
        // kNow / 86400 is the number of the day, 20428; three days earlier is Wednesday, 3
        // December. The summary has to take an older rate when there is none for today.
        ASSERT_TRUE(store.putExchangeRate("USD", "EUR", static_cast<int32_t>(kNow / 86400) - 3, 0.941).ok());
    }
    const std::string summary = ok({ "summary", "World" });
    EXPECT_NE(summary.find("Currency\t" + formatMessage(kMsgSummaryBaseCurrency, std::string("EUR"))),
        std::string::npos)
        << summary;
    const QJsonObject json
        = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "summary", "World", "--json" }))).object();
    // The JSON form gives the bare code, where the text form has a sentence around it.
    EXPECT_EQ(json[u"baseCurrency"_s].toString(), u"EUR"_s);
    const std::string list = ok({ "holdings", "World", "--columns", "0,74,75,76,77" });
    // 500 dollars at 0.941 are 470.50 euros. The cells that follow are empty for cash.
    EXPECT_NE(list.find("[Cash]\tUSD\t470.50\t\t"), std::string::npos) << list;
    // Plain has no base currency and holds nothing foreign, so its summary has no line about
    // currencies.
    EXPECT_EQ(ok({ "summary", "Plain" }).find("Currency"), std::string::npos)
        << "one currency reads as before";
}

// From a fresh data folder with the command line alone: the held rest of a partial sale keeps the
// purchase rate set for the position (its gain in the base once used the day's rate), a bad
// range of rates is put right by `load-history --refresh`, and a record too large to add up is
// refused by the import.
TEST_F(CliTest, PurchaseRatesSurviveASaleAndBadRatesAreReplaced)
{
    // The service supplies the quotes for the update and, later, the exchange rates for the
    // refresh.
    startMarket();
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }
    ok({ "add-portfolio", "G", "--currency", "EUR" });
    // A rate of 0.5 is far from a real one, so the check below can tell it from the day's rate.
    const std::string id = lines(
        ok({ "add-position", "G", "ACME", "100", "25.50", "--fx", "0.5", "--date", "2025-11-03" }))[0];
    const CliRun update = cli({ "update" });
    ASSERT_EQ(update.code, 0) << update.err;
    // Sells 40 of the 100 shares; the output is the id of the new holding with the other 60.
    const std::string rest = lines(ok({ "sell", id, "40", "60" }))[0];
    // "0" would mean that nothing was left, and the checks below would look at the wrong holding.
    ASSERT_NE(rest, "0");
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Read).ok());
        // The new holding has a row of its own for the rate, with the same base.
        EXPECT_EQ(store.purchaseRate(std::stoi(rest)), (PurchaseRate { "", 0.5, "EUR" }));
    }
    // The rest's cost in euros is 60 x 25.50 at 0.5: its value in the base less its gain.
    const std::vector<std::string> held = lines(ok({ "holdings", "G", "--columns", "0,75,76" }));
    ASSERT_EQ(held.size(), 2u);
    // Takes the thousands separators out first, as strtod stops at a comma: "3,410.25" would be
    // read as 3.
    auto amount = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return std::strtod(text.c_str(), nullptr);
    };
    // Id, symbol, value (base), gain (base).
    std::vector<std::string> cells;
    std::istringstream row(held[1]);
    // getline gives no cell for an empty one at the end, so the four cells counted below also show
    // that the gain is not empty.
    for (std::string cell; std::getline(row, cell, '\t');)
        cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u) << held[1];
    EXPECT_EQ(cells[0], rest);
    const double value = amount(cells[2]);
    const double gain = amount(cells[3]);
    // 60 x 25.50 is 1,530 dollars, at 0.5 that makes 765 euros. Value and gain are each rounded to
    // a cent, so their difference may be off by one.
    EXPECT_NEAR(value - gain, 765.00, 0.011) << held[1];

    // A rate no currency has ever had, kept by an older version: a refresh puts it right.
    const int32_t thursday = static_cast<int32_t>(kNow / 86400) - 2;
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Write).ok());
        // Stands in for a bad rate that is already stored. A plain load keeps what it has, so the
        // command below needs --refresh.
        ASSERT_TRUE(store.putExchangeRate("EUR", "USD", thursday, 1e-8).ok());
    }
    const CliRun refresh = cli({ "load-history", "G", "--refresh" });
    EXPECT_EQ(refresh.code, 0) << refresh.err;
    EXPECT_NE(refresh.out.find("Fetched the exchange rates of "), std::string::npos) << refresh.out;
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Read).ok());
        // value_or(0) makes a missing rate fail the check like a bad one.
        EXPECT_GT(store.exchangeRate("EUR", "USD", thursday).value_or(0), 0.5);
    }

    const std::string file = home.file("huge.xml");
    writeFileBytes(file,
        "<?xml version=\"1.0\"?>\n<BVDatabase>\n<BVPortfolio version=\"1\" name=\"P\" create=\"0\" "
        "modified=\"0\" comment=\"\">\n<BVStock version=\"6\" symbol=\"ACME\" qty=\"4294967295\" "
        "buyPricePerShare=\"4294967295\" buyCommision=\"0\" salePricePerShare=\"0\" saleCommision=\"0\" "
        "perShareBuyTarget=\"0\" perShareSellTarget=\"0\" perShareStopLossTarget=\"0\" marginable=\"0\" "
        "mgnEquity=\"0\" mgnThreshold=\"0\" purchaseDate=\"10\" saleDate=\"0\" comment=\"\"/>\n"
        "</BVPortfolio>\n</BVDatabase>\n");
    const CliRun huge = cli({ "import", file });
    EXPECT_EQ(huge.code, 1);
    // The quantity is the largest unsigned 32-bit number. With the price given, which is just as
    // large, the total could not be added up, so the field is refused by name.
    EXPECT_NE(huge.err.find("field qty: the value \"4294967295\" is out of range"), std::string::npos)
        << huge.err;
    EXPECT_EQ(ok({ "portfolios" }).find("\tP\n"), std::string::npos) << "nothing was imported";
}

// Goes from loading the history to recording what it suggests. The counts near the end depend on
// each earlier step: one dividend recorded, one dismissed, one restored.
TEST_F(CliTest, PriceHistorySplitsAndDividendsFromTheCommandLine)
{
    startMarket(); // at kNow, December 2025: DNB's 1:10 split of June 2025 has happened
    ok({ "add-portfolio", "Growth" });
    // The order gives the ids: DNB is holding 1 and the first in the dump.
    const Words stocks = { "DNB", "HWF", "PMS", "OMR", "JJH", "BRT" };
    for (const std::string& symbol : stocks)
        ok({ "add-position", "Growth", symbol, "20", "50", "--date", "2025-01-06" });
    // Price history lives in the store, so the command fails with 1 until there is one.
    const CliRun noStore = cli({ "load-history" });
    EXPECT_EQ(noStore.code, 1);
    EXPECT_NE(noStore.err.find(messageText(kMsgHistoryStoreNeeded)), std::string::npos) << noStore.err;
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }
    const std::string loaded = ok({ "load-history", "Growth" });
    // One request for each of the six symbols; the number of closes is not compared.
    EXPECT_EQ(loaded.rfind("Price history loaded: 6 symbols, 6 requests, ", 0), 0u) << loaded;

    // Reads the suggestions afresh, as the steps below change them. The older object e has to be
    // assigned again to see a change.
    auto events = [this] {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "events", "Growth", "--json" })))
            .object();
    };
    QJsonObject e = events();
    const QJsonArray splits = e[u"suggestedSplits"_s].toArray();
    // One split lies between the purchase in January and now, and the service's data bring it up
    // without any typing.
    ASSERT_EQ(splits.size(), 1);
    EXPECT_EQ(splits[0].toObject()[u"symbol"_s].toString(), u"DNB"_s);
    EXPECT_EQ(splits[0].toObject()[u"date"_s].toString(), u"2025-06-16"_s);
    EXPECT_EQ(splits[0].toObject()[u"ratio"_s].toString(), u"1:10"_s);

    EXPECT_EQ(ok({ "apply-split", "DNB", "2025-06-16", "1:10" }),
        "DNB split 1:10 on 2025-06-16 applied to 1 positions.\n");
    const QJsonObject dump = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "dump" }))).object();
    const QJsonObject dnb = dump[u"holdings"_s].toArray()[0].toObject();
    // In a 1:10 split ten old shares become one: 20 shares turn into 2, and the price rises from
    // 50.00 to 500.00, held as 50000 cents. The amount paid, 1,000.00, stays the same.
    EXPECT_EQ(dnb[u"qty"_s].toInteger(), 2);
    EXPECT_EQ(dnb[u"buyPricePerShare"_s].toInteger(), 50000);
    // A split applied a second time would divide the shares again, so the program remembers it and
    // refuses.
    const CliRun twice = cli({ "apply-split", "DNB", "2025-06-16", "1:10" });
    EXPECT_EQ(twice.code, 1);
    EXPECT_EQ(twice.err, formatMessage(kMsgSplitNothingToApply, "DNB", "2025-06-16") + "\n");
    // The ratio needs a colon, and June has 30 days; both are usage errors.
    EXPECT_EQ(cli({ "apply-split", "DNB", "2025-06-16", "1-10" }).code, 2);
    EXPECT_EQ(cli({ "apply-split", "DNB", "2025-06-31", "1:10" }).code, 2);

    e = events();
    // The split has moved from the suggested to the applied ones.
    EXPECT_TRUE(e[u"suggestedSplits"_s].toArray().isEmpty());
    EXPECT_EQ(e[u"appliedSplits"_s].toArray().size(), 1);
    const QJsonArray dividends = e[u"suggestedDividends"_s].toArray();
    // Two are needed: one to record and one to dismiss.
    ASSERT_GE(dividends.size(), 2) << "the simulated market's payers pay quarterly";
    const QJsonObject first = dividends[0].toObject();
    const std::string holding = std::to_string(first[u"holding"_s].toInt());
    const std::string exDate = first[u"exDate"_s].toString().toStdString();
    const qint64 cents = first[u"amountCents"_s].toInteger();
    // Writes cents as an amount with two decimals, adding the zero that to_string leaves out: 1205
    // becomes "12.05".
    const std::string amount
        = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
    EXPECT_EQ(ok({ "dividend", holding, exDate, amount, "--tax", "0.10", "--paid", exDate }), "");
    // A holding has one dividend per ex-date. The same again is refused unless --replace is given,
    // even with the same amount.
    const CliRun duplicate = cli({ "dividend", holding, exDate, amount });
    EXPECT_EQ(duplicate.code, 1);
    EXPECT_EQ(duplicate.err, std::string(messageText(kMsgDividendDuplicate)) + "\n");
    // The record is replaced as a whole: the tax becomes 0.20, and what is not given again is
    // lost.
    EXPECT_EQ(ok({ "dividend", holding, exDate, amount, "--tax", "0.20", "--replace" }), "");

    const QJsonObject second = dividends[1].toObject();
    const std::string other = std::to_string(second[u"holding"_s].toInt());
    const std::string otherDate = second[u"exDate"_s].toString().toStdString();
    EXPECT_EQ(ok({ "dividend", other, otherDate, "--dismiss" }), "");
    // Once dismissed it is no longer suggested, so there is nothing to dismiss.
    const CliRun again = cli({ "dividend", other, otherDate, "--dismiss" });
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, std::string(messageText(kMsgDividendNotSuggested)) + "\n");
    // An amount records and --dismiss rejects, so the two together are a usage error.
    EXPECT_EQ(cli({ "dividend", other, otherDate, "1.00", "--dismiss" }).code, 2);

    e = events();
    // One recorded and one dismissed: both have left the suggestions.
    EXPECT_EQ(e[u"suggestedDividends"_s].toArray().size(), dividends.size() - 2);
    const QJsonArray recorded = e[u"recordedDividends"_s].toArray();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].toObject()[u"taxCents"_s].toInteger(), 20);
    // Net is the amount less the tax of 20 cents from the replacement, not the 10 cents given
    // first.
    EXPECT_EQ(recorded[0].toObject()[u"netCents"_s].toInteger(), cents - 20);
    // The pay date was not given again with --replace: it is not known, not the ex-date.
    EXPECT_EQ(recorded[0].toObject()[u"paid"_s].toString(), QString());

    // A dismissed dividend is listed with --all, and a command suggests it again.
    EXPECT_EQ(ok({ "events", "Growth" }).find("\tdismissed\t"), std::string::npos);
    const std::string all = ok({ "events", "Growth", "--all" });
    EXPECT_NE(all.find("dividend\tdismissed\t" + other + "\t"), std::string::npos) << all;
    const QJsonObject allJson
        = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "events", "Growth", "--all", "--json" })))
              .object();
    ASSERT_EQ(allJson[u"dismissedDividends"_s].toArray().size(), 1);
    EXPECT_EQ(allJson[u"dismissedDividends"_s].toArray()[0].toObject()[u"exDate"_s].toString().toStdString(),
        otherDate);
    // Two opposite wishes in one command; it is refused before it changes anything, and the
    // restore below still works.
    EXPECT_EQ(cli({ "dividend", other, otherDate, "--restore", "--dismiss" }).code, 2);
    EXPECT_EQ(ok({ "dividend", other, otherDate, "--restore" }), "");
    // The restored dividend is suggested again, so just the recorded one is missing from the first
    // count.
    EXPECT_EQ(events()[u"suggestedDividends"_s].toArray().size(), dividends.size() - 1);
    const CliRun restoredTwice = cli({ "dividend", other, otherDate, "--restore" });
    EXPECT_EQ(restoredTwice.code, 1);
    EXPECT_EQ(restoredTwice.err, std::string(messageText(kMsgDividendNotDismissed)) + "\n");

    // The summary, its JSON form and the report name the recorded dividends, as the window does,
    // in a portfolio of one currency too.
    const qint64 net = cents - 20;
    // The same two-decimal form as for the amount above; summary, JSON and report must all show
    // this text.
    const std::string netText
        = std::to_string(net / 100) + "." + (net % 100 < 10 ? "0" : "") + std::to_string(net % 100);
    const std::string summary = ok({ "summary", "Growth" });
    EXPECT_NE(summary.find("\nDividends\t" + netText + "\n"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("Currency"), std::string::npos) << "one currency: no base named";
    const QJsonObject summaryJson
        = QJsonDocument::fromJson(QByteArray::fromStdString(ok({ "summary", "Growth", "--json" }))).object();
    EXPECT_EQ(summaryJson[u"Dividends"_s].toString().toStdString(), netText);
    ok({ "report", "Growth", home.file("report.htm") });
    const std::string report = readFileBytes(home.file("report.htm"));
    // The report is HTML, so label and value are matched together with the cell marks between
    // them.
    EXPECT_NE(report.find("Dividends:</td><td>&nbsp;" + netText), std::string::npos) << report;
    const std::string text = ok({ "events", "Growth" });
    EXPECT_EQ(text.rfind("Kind\tStatus\tHolding\tSymbol\tDate\tDetail\tAmount\n", 0), 0u) << text;
    // Kind, status, holding, symbol, day and ratio; the amount of a split is empty, which leaves a
    // tab at the end.
    EXPECT_NE(text.find("split\tapplied\t1\tDNB\t2025-06-16\t1:10\t\n"), std::string::npos) << text;

    // Held ranges are not asked again: the next load asks for today alone, which has no close
    // on a Saturday.
    EXPECT_EQ(ok({ "load-history" }), "Price history loaded: 6 symbols, 6 requests, 0 closes.\n");

    // These commands are not in the list of the general help test, so their help and their place
    // in the overview are checked here.
    for (const std::string command : { "events", "apply-split", "dividend", "load-history" }) {
        const std::string help = ok({ command, "--help" });
        EXPECT_EQ(help.rfind("usage: bourselle-cli " + command + " ", 0), 0u) << help;
        EXPECT_NE(ok({ "--help" }).find("  " + command + " "), std::string::npos) << command;
    }
}

// A withdrawal larger than the cash leaves the value below zero from its day on; such days have
// no return and are named. A far --to (9999-12-31 took minutes on a large portfolio) ends today,
// and the output says so.
TEST_F(CliTest, PerformanceNamesTheDaysWorthNothingOrLessAndEndsToday)
{
    ok({ "add-portfolio", "Growth" });
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }
    // The purchase costs 300 and falls on the day of the deposit. 1,000 less 300 leaves 700 in
    // cash until the withdrawal in March.
    ok({ "add-position", "Growth", "ACME", "10", "30", "--date", "2025-01-02" });
    ok({ "cash-flow", "Growth", "--date", "2025-01-02", "--amount", "1000" });
    // The sign tells the direction: a negative amount is a withdrawal.
    ok({ "cash-flow", "Growth", "--date", "2025-03-03", "--amount", "-1500" });

    // No close is held: ACME counts at its cost, 300.00, and the cash is 800.00 below zero from
    // 3 March on, so the value is -500.00; the days after it start below zero. Paid 1,000 in,
    // took 1,500 out and owes 500: the rate that balances them is 0, never "-0.00%".
    const std::vector<std::string> text = lines(ok({ "performance", "Growth" }));
    // Both ends count: from 2 January, the 2nd day of the year, to 6 December, the 340th, makes
    // 339 days. The gain is the end value less the invested capital: -500 less -500 is 0. Less
    // than a year is not annualised, hence "n/a".
    const std::vector<std::string> expected = { "Portfolio\tGrowth", "From\t2025-01-02", "To\t2025-12-06",
        "Days\t339", "Flows\tdeposits and withdrawals", "Start value\t0.00", "End value\t-500.00",
        "Money put in\t1000.00", "Money taken out\t1500.00", "Invested capital\t-500.00",
        "Absolute gain\t0.00", "Dividends\t0.00", "Fees\t0.00", "TTWROR\t0.00%", "TTWROR yearly\tn/a",
        "IRR\t0.00%", "Valued at cost\tACME", "Left out of TTWROR\t2025-03-04 to 2025-12-06" };
    EXPECT_EQ(text, expected);

    // The same period as without --to; one line at the end gives the day asked for and the day
    // used.
    const std::vector<std::string> capped = lines(ok({ "performance", "Growth", "--to", "9999-12-31" }));
    ASSERT_GE(capped.size(), 4u);
    EXPECT_EQ(capped[2], "To\t2025-12-06");
    EXPECT_EQ(capped[3], "Days\t339");
    EXPECT_EQ(
        capped.back(), "Capped\t" + formatMessage(kMsgPerformanceCappedAtToday, "9999-12-31", "2025-12-06"));

    const QJsonObject json = QJsonDocument::fromJson(
        QByteArray::fromStdString(ok({ "performance", "Growth", "--to", "9999-12-31", "--json" })))
                                 .object();
    // JSON gives both days, the one used and the one asked for, so a script can notice the cut.
    EXPECT_EQ(json[u"to"_s].toString(), u"2025-12-06"_s);
    EXPECT_EQ(json[u"askedTo"_s].toString(), u"9999-12-31"_s);
    const QJsonArray unchained = json[u"unchained"_s].toArray();
    // The days left out form one stretch, reported by its first and last day.
    ASSERT_EQ(unchained.size(), 1);
    EXPECT_EQ(unchained[0].toObject()[u"from"_s].toString(), u"2025-03-04"_s);
    EXPECT_EQ(unchained[0].toObject()[u"to"_s].toString(), u"2025-12-06"_s);

    // A start after today leaves no day to measure, even with a far end, so this is an error and
    // not a cut.
    const CliRun after = cli({ "performance", "Growth", "--from", "2026-01-01", "--to", "9999-12-31" });
    EXPECT_EQ(after.code, 2);
    EXPECT_NE(after.err.find(formatMessage(kMsgPerformanceFromAfterToday, "2026-01-01", "2025-12-06")),
        std::string::npos)
        << after.err;
}

// The same report with real closes. The figures depend on the simulated market, so they are
// checked against each other instead of against fixed numbers.
TEST_F(CliTest, PerformanceOfAPortfolioWithItsHistoryLoaded)
{
    startMarket(); // at kNow, Saturday 6 December 2025
    ok({ "add-portfolio", "Growth" });
    ok({ "add-position", "Growth", "HWF", "20", "50", "--date", "2025-01-06", "--commission", "5" });
    ok({ "add-position", "Growth", "PMS", "10", "80", "--date", "2025-03-03" });
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }
    // Loads the closes since the purchases; without them both positions would be valued at cost.
    ok({ "load-history", "Growth" });

    auto json = [this](const Words& args) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ok(args))).object();
    };
    const QJsonObject whole = json({ "performance", "Growth", "--daily", "--json" });
    EXPECT_EQ(whole[u"from"_s].toString(), u"2025-01-06"_s);
    EXPECT_EQ(whole[u"to"_s].toString(), u"2025-12-06"_s);
    EXPECT_EQ(whole[u"flows"_s].toString(), u"purchases and sales"_s);
    // With no deposits recorded, the purchases count as money put in: 100,000 cents and 500
    // commission for HWF and 80,000 for PMS make 180,500.
    EXPECT_EQ(whole[u"inflowCents"_s].toInteger(), 20 * 5000 + 500 + 10 * 8000);
    EXPECT_TRUE(whole[u"valuedAtCost"_s].toArray().isEmpty()) << "every close was loaded";
    EXPECT_TRUE(whole[u"ttwrorYearly"_s].isNull()) << "eleven months are not annualised";
    // The figures follow from the daily rows printed.
    const QJsonArray daily = whole[u"daily"_s].toArray();
    // One row for each day of the period, days without trading included.
    ASSERT_EQ(daily.size(), whole[u"days"_s].toInt());
    std::vector<DailyValue> series;
    for (const QJsonValue& row : daily) {
        const QJsonObject o = row.toObject();
        // The days are numbered by their place in the list, from 0, so they rise by one as
        // calendar days do.
        series.push_back({ static_cast<int32_t>(series.size()), o[u"valueCents"_s].toInteger(),
            o[u"inflowCents"_s].toInteger(), o[u"outflowCents"_s].toInteger() });
    }
    // The return is worked out again from the printed rows with the program's own function. The
    // tiny tolerance shows that the printed rows are the ones it was calculated from.
    EXPECT_NEAR(timeWeightedReturn(series), whole[u"ttwror"_s].toDouble(), 1e-12);
    EXPECT_EQ(series.back().valueCents, whole[u"endValueCents"_s].toInteger());
    // Nothing was sold, so the gain is the last value less the 180,500 cents paid.
    EXPECT_EQ(whole[u"gainCents"_s].toInteger(), series.back().valueCents - (20 * 5000 + 500 + 10 * 8000));

    // The text form carries the same figures.
    const std::vector<std::string> text = lines(ok({ "performance", "Growth", "--from", "2025-06-01" }));
    // The lines checked next are found by their place: 13 is the return and 14 the yearly one. At
    // least 16 lines reach down to the IRR.
    ASSERT_GE(text.size(), 16u);
    EXPECT_EQ(text[0], "Portfolio\tGrowth");
    EXPECT_EQ(text[1], "From\t2025-06-01");
    EXPECT_EQ(text[13].rfind("TTWROR\t", 0), 0u) << text[13];
    EXPECT_EQ(text[14], "TTWROR yearly\tn/a");

    // Deposits and withdrawals become the flows.
    EXPECT_EQ(ok({ "cash-flow", "Growth", "--date", "2025-01-02", "--amount", "3000", "--note", "opening" }),
        "1\n");
    // The second entry is a withdrawal, and its id is used to remove it again below.
    EXPECT_EQ(ok({ "cash-flow", "Growth", "--date", "2025-09-01", "--amount", "-250.50" }), "2\n");
    EXPECT_EQ(ok({ "cash-flows", "Growth" }),
        "Id\tDate\tAmount\tNote\n1\t2025-01-02\t3000.00\topening\n"
        "2\t2025-09-01\t-250.50\t\n");
    // The report now counts the deposits instead of the purchases, and it starts on the day of the
    // first one, four days before the first purchase.
    const QJsonObject withCash = json({ "performance", "Growth", "--json" });
    EXPECT_EQ(withCash[u"flows"_s].toString(), u"deposits and withdrawals"_s);
    EXPECT_EQ(withCash[u"from"_s].toString(), u"2025-01-02"_s);
    // 3,000.00 paid in less 250.50 taken out: 274,950 cents.
    EXPECT_EQ(withCash[u"investedCents"_s].toInteger(), 300000 - 25050);
    EXPECT_EQ(withCash[u"gainCents"_s].toInteger(), whole[u"gainCents"_s].toInteger())
        << "the gain is the same whichever money counts as put in";
    EXPECT_EQ(ok({ "remove-cash-flow", "2" }), "");
    // One entry is left, but the lambda reads an object, and Qt gives an empty object for a
    // document that holds an array. The size 0 therefore shows the form of the output, not the
    // number of entries.
    EXPECT_EQ(json({ "cash-flows", "Growth", "--json" }).size(), 0) << "an array, not an object";

    // A command, its exit code and a part of its error text.
    struct Failure {
        Words args;
        int code;
        std::string message;
    };
    // A portfolio or an entry that does not exist gives 1; a bad date, range or amount and a
    // missing option give 2. The last case relies on entry 2 having been removed above.
    const Failure failures[] = {
        { { "performance", "Nope" }, 1, formatMessage(kMsgCliNoSuchPortfolio, "Nope") },
        { { "performance", "Growth", "--from", "2025-02-30" }, 2,
            formatMessage(kMsgCliBadDate, "2025-02-30") },
        { { "performance", "Growth", "--from", "2025-06-01", "--to", "2025-05-01" }, 2,
            formatMessage(kMsgPerformanceFromAfterTo, "2025-06-01", "2025-05-01") },
        { { "cash-flow", "Growth", "--date", "2025-01-02", "--amount", "0" }, 2,
            formatMessage(kMsgCashFlowBadAmount, "0") },
        { { "cash-flow", "Growth", "--amount", "5" }, 2,
            formatMessage(kMsgCliMissingArgument, "--date YYYY-MM-DD") },
        { { "remove-cash-flow", "2" }, 1, formatMessage(kMsgCashFlowNotFound, "2") },
    };
    for (const Failure& f : failures) {
        const CliRun r = cli(f.args);
        EXPECT_EQ(r.code, f.code) << joined(f.args);
        // The message is searched for within the output, because usage errors have more text
        // around it than failures.
        EXPECT_NE(r.err.find(f.message), std::string::npos) << joined(f.args) << ": " << r.err;
    }
}
