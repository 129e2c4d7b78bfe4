// The import command of the real bourselle-cli: an export back in, a CSV file through a preset
// (dry run as text and JSON, the import, the same file again, the log and the undo).
#include "base/messages.h"
#include "store/store.h"
#include "testutil/temp_home.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Words = std::vector<std::string>;

// Result of one run. The code starts at -1, the value also given to a run that crashed or was
// killed, so it cannot pass for the exit codes 0, 1 and 2 the tests expect.
struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// The layout of the web tracker's activities, with two equal fees of one day.
const char* const kActivities = "Date,Code,DataSource,Currency,Price,Quantity,Action,Fee,Note\n"
                                "16-09-2021,ACME,YAHOO,USD,298.580,5,buy,19.00,first\n"
                                "17/11/2021,ACME,YAHOO,USD,0.62,5,dividend,0.00,\n"
                                "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                                "03-02-2022,Custody Fee,MANUAL,USD,0,0,fee,7.50,\n"
                                "20220715,ACME,YAHOO,USD,310,2,sell,1.00,\n";

// A UK broker's statement: pipes, header words of its own, a cash entry, two costs per trade.
const char* const kStatement
    = "Trade date|Settlement date|Ticker|Type|Qty|Price (GBP)|Commission|Stamp duty|Total|Currency|Details\n"
      "02/01/2024|04/01/2024||Cash in|||||5000.00|GBP|Opening transfer\n"
      "15/01/2024|17/01/2024|VOD.L|Buy|1000|0.71|9.95|3.55|723.50|GBP|Vodafone Group\n"
      "20/02/2024|22/02/2024|VOD.L|Sale|400|0.74|9.95||286.05|GBP|Vodafone Group\n";

// Dry-run rows of kStatement. The first column is the line in the file, so the row under the
// header is 2. The two costs of a trade are added up: 9.95 and 3.55 give the commission 13.50, and
// 1000 x 0.71 plus 13.50 is the statement's total of 723.50.
const char* const kStatementRows = "2\timport\tcash deposit 5000.00\t\n"
                                   "3\timport\tbuy 1000 VOD.L at 0.71, commission 13.50\t\n"
                                   "4\timport\tsell 400 VOD.L at 0.74, commission 9.95\t\n";

// Fixture for the tests below. GoogleTest builds a new object for each TEST_F, so the tests share
// no data folder and each starts without a database or a store.
class CliImportTest : public ::testing::Test {
protected:
    // Runs the program to its end and returns its exit code and both outputs. The data folder and
    // the clock go before the command's own words, so a test writes just the command and its
    // arguments.
    CliRun cli(const Words& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Locale and time zone are pinned, as texts compared below depend on them: the moment of
        // an import is shown in local time.
        env.insert(u"LC_ALL"_s, u"en_US.UTF-8"_s);
        env.insert(u"TZ"_s, u"America/New_York"_s);
        // A data folder set in the tester's own environment must not reach the child; --home names
        // the one to use.
        env.remove(u"BOURSELLE_HOME"_s);
        p.setProcessEnvironment(env);
        // The fixed clock is 2025-12-06 05:46:40 UTC, which is 00:46:40 in New York. The notice of
        // an earlier import is compared with that time.
        QStringList all = { u"--home"_s, QString::fromStdString(home.path()), u"--now"_s, u"1765000000"_s };
        for (const std::string& a : args)
            all += QString::fromStdString(a);
        p.start(QStringLiteral(BOURSELLE_CLI), all);
        // A run gets 60 seconds. One that hangs is killed and counts as a crash, so the test fails
        // instead of standing still.
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits for the killed process to be gone, so that its exit status is set before it is
            // read below.
            p.waitForFinished();
        }
        // The exit code has a meaning only after a normal exit; a crash or a kill becomes -1.
        return CliRun { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
    }
    // Runs a command that has to succeed and returns its standard output. A failure is reported
    // with the command's first word and its error text, and the test goes on. The list of
    // arguments must not be empty, because front() is read.
    std::string ok(const Words& args)
    {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 0) << args.front() << "\n" << r.err;
        return r.out;
    }
    // The program makes the store; commands only use one that is there.
    void makeStore()
    {
        // The Store object ends with this function, so the test does not hold it while a command
        // works on the same file.
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }

    // Looks into the store directly, past the program, for the base currency of a portfolio. The
    // optional keeps "none is set" apart from a currency code.
    std::optional<std::string> baseOf(int32_t portfolioId)
    {
        Store store;
        EXPECT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Read).ok());
        return store.portfolioCurrency(portfolioId);
    }

    // The data folder of this one test; cli() passes its path with --home, and the test's own
    // input files go there too.
    TempHome home;
};

} // namespace

// Round trip: what export writes, import must read back as a second portfolio with the same
// holdings.
TEST_F(CliImportTest, AnExportComesBackAsNewPortfolios)
{
    ok({ "add-portfolio", "Growth" });
    ok({ "add-position", "Growth", "ACME", "10", "2.50", "--date", "2024-01-02" });
    ok({ "add-cash", "Growth", "5", "Savings" });
    const std::string file = home.file("out.xml");
    ok({ "export", file });
    // The name is taken, so the copy becomes "Growth (2)" and gets the next id, 2. The output is
    // the id, a tab and the name.
    EXPECT_EQ(ok({ "import", file }), "2\tGrowth (2)\n");
    const std::string first = ok({ "holdings", "Growth" });
    const std::string second = ok({ "holdings", "Growth (2)" });
    // Cuts the first column from each line, since the copied holdings have ids of their own.
    // "1\tACME\t10" becomes "ACME\t10"; a line without a tab stays whole, because npos + 1 is 0.
    auto withoutIds = [](std::string text) {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            out += line.substr(line.find('\t') + 1) + "\n";
            // A last line without a line feed ends the loop here; otherwise the search goes on
            // behind the line feed.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    };
    EXPECT_EQ(withoutIds(second), withoutIds(first));
}

// One bad value makes the import refuse the whole file, and the database must stay the same byte
// for byte.
TEST_F(CliImportTest, AFaultyExportIsRefusedWithItsLineAndChangesNothing)
{
    ok({ "add-portfolio", "Kept" });
    const std::string database = readFileBytes(home.file("Bourselle.db"));
    const std::string file = home.file("bad.xml");
    writeFileBytes(file,
        "<?xml version=\"1.0\"?>\n<BVDatabase>\n<BVPortfolio version=\"1\" name=\"P\" create=\"0\" "
        "modified=\"0\" comment=\"\">\n<BVCash version=\"1\" amount=\"-5\" comment=\"\"/>\n"
        "</BVPortfolio>\n</BVDatabase>\n");
    const CliRun r = cli({ "import", file });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, formatMessage(kMsgImportXmlOutOfRange, file, 4, "amount", "-5") + "\n");
    EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), database);
    // Neither this file nor the CSV file below exists. A failure to import gives 1, while the CSV
    // file without a profile is a usage error and gives 2.
    EXPECT_EQ(cli({ "import", home.file("none.txt") }).code, 1);
    EXPECT_EQ(cli({ "import", home.file("a.csv") }).code, 2) << "a CSV file needs a profile";
}

// Follows one file through its whole life. The steps build on each other: the notice needs the
// finished import, and the undo needs the log entry it left.
TEST_F(CliImportTest, ACsvFileThroughAPresetFromDryRunToUndo)
{
    ok({ "add-portfolio", "Main" });
    makeStore();
    const std::string file = home.file("activities.csv");
    writeFileBytes(file, kActivities);

    const std::string dry
        = ok({ "import", file, "--profile", "tracker-activities", "--portfolio", "Main", "--dry-run" });
    EXPECT_EQ(dry,
        "2\timport\tbuy 5 ACME at 298.58, commission 19.00\t\n"
        "3\timport\tdividend 3.10 on ACME\t\n"
        "4\timport\tfee 7.50 (kept in the import log only)\t\n"
        "5\timport\tfee 7.50 (kept in the import log only)\t\n"
        "6\timport\tsell 2 ACME at 310.00, commission 1.00\t\n");
    // The JSON form is asked for without a portfolio, which a dry run accepts.
    const QJsonObject json = QJsonDocument::fromJson(
        QByteArray::fromStdString(
            ok({ "import", file, "--profile", "tracker-activities", "--dry-run", "--json" })))
                                 .object();
    // The file settles the order of day and month: 16-09-2021 and 17/11/2021 can only start with
    // the day. The date 03-02-2022 alone would fit both orders.
    EXPECT_EQ(json[u"dateOrder"_s].toString(), u"dmy"_s);
    EXPECT_EQ(json[u"rows"_s].toArray().size(), 5);
    // One line feed means that just the header was printed. The text is kept to compare with the
    // list after the undo.
    const std::string empty = ok({ "holdings", "Main" });
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1) << "a dry run changes nothing: " << empty;

    // The count takes in the two fees, though they are kept in the import log and make no holding.
    EXPECT_EQ(ok({ "import", file, "--profile", "tracker-activities", "--portfolio", "Main" }),
        "Imported 5 row(s) from " + file + " into \"Main\"; 0 skipped.\n");
    // The same file again, with the portfolio's name in small letters, which still finds "Main".
    // The notice appears and no row is marked for import any more.
    const CliRun again
        = cli({ "import", file, "--profile", "tracker-activities", "--portfolio", "main", "--dry-run" });
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("This file was imported before"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("\timport\t"), std::string::npos) << again.out;

    // A log line is matched from the portfolio's name to its end: file, rows imported, rows
    // skipped, profile. What stands before the name is left open.
    const std::string log = ok({ "import", "--log" });
    EXPECT_NE(log.find("\tMain\t" + file + "\t5\t0\ttracker-activities\n"), std::string::npos) << log;
    // The undo takes back the holdings and the log entry together: the list is the one from before
    // the import, and the log is empty.
    EXPECT_EQ(ok({ "import", "--undo-last" }), "The import of " + file + " into \"Main\" was undone.\n");
    EXPECT_EQ(ok({ "holdings", "Main" }), empty);
    EXPECT_EQ(ok({ "import", "--log" }), "");
    // With the log empty there is nothing left to undo, which is a failure with code 1 and a
    // message of its own.
    const CliRun nothing = cli({ "import", "--undo-last" });
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, std::string(messageText(kMsgImportNothingToUndo)) + "\n");
}

// The same command fails for two different reasons, first without the store and then with an
// unknown profile, before it succeeds.
TEST_F(CliImportTest, ACsvImportNeedsAKnownProfileAndTheStore)
{
    const std::string file = home.file("activities.csv");
    writeFileBytes(file, kActivities);
    // The store has not been made yet, and a CSV import does not make it by itself. The message is
    // matched in part.
    const CliRun noStore = cli({ "import", file, "--profile", "tracker-activities" });
    EXPECT_EQ(noStore.code, 1);
    EXPECT_NE(noStore.err.find("needs the companion store"), std::string::npos) << noStore.err;
    makeStore();
    // The store exists from here on, so the profile's name is what the command stumbles over.
    const CliRun unknown = cli({ "import", file, "--profile", "nope" });
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err, formatMessage(kMsgImportNoProfile, "nope") + "\n");
    EXPECT_EQ(ok({ "import", "--profiles" }),
        "tracker-activities\tpreset\nbroker-flex\tpreset\nbroker-history-us\tpreset\ntracker-export-"
        "de\tpreset\n");
    // Into a new portfolio named after the file.
    EXPECT_EQ(ok({ "import", file, "--profile", "tracker-activities" }),
        "Imported 5 row(s) from " + file + " into \"activities\"; 0 skipped.\n");
}

// The help texts are compared with the message table the program shares with this test, so a
// change of wording needs no change here.
TEST_F(CliImportTest, HelpNamesTheImport)
{
    const std::string help = ok({ "import", "--help" });
    EXPECT_EQ(help, std::string(messageText(kMsgCliUsageImport)));
    // The two blanks in front and the line feed at the end make this the whole usage line, not a
    // part of a longer one.
    EXPECT_NE(ok({ "--help" }).find("  import FILE [--profile NAME] [--portfolio PORTFOLIO] [--dry-run]\n"),
        std::string::npos);
}

// Takes a file no preset fits through the command line: first with a proposed mapping, then with
// the mapping spelled out and saved, then with the saved profile, and last with options laid over
// that profile.
TEST_F(CliImportTest, APipeStatementIsMappedWithoutTheWindow)
{
    makeStore();
    const std::string file = home.file("statement.csv");
    writeFileBytes(file, kStatement);
    // Without a profile the header's words map the columns (and say so); the type words come
    // from the options.
    const Words words = { "--type-word", "Cash in=deposit", "--type-word", "Sale=sell" };
    // The type words are given here too: "Cash in" and "Sale" are words of this broker, and the
    // options say which kinds they stand for.
    Words dry = { "import", file, "--dry-run" };
    dry.insert(dry.end(), words.begin(), words.end());
    const CliRun proposed = cli(dry);
    EXPECT_EQ(proposed.code, 0) << proposed.err;
    EXPECT_EQ(proposed.out, kStatementRows);
    // The proposal goes to the error output, so the rows on the standard output stay free of it.
    // The column "Settlement date" is not in the list, and two columns both lead to the
    // commission.
    EXPECT_EQ(proposed.err,
        "Columns mapped from the header's words: Trade date=date, Ticker=symbol, Type=type, Qty=quantity, "
        "Price (GBP)=price, Commission=commission, Stamp duty=commission, Total=amount, Currency=currency, "
        "Details=description.\n");

    // Every choice of a profile as an option; the mapping kept under a name.
    Words all = { "import", file, "--delimiter", "|", "--encoding", "utf-8", "--skip", "0", "--header", "yes",
        "--column", "Trade date=date", "--column", "Ticker=symbol", "--column", "Type=type", "--column",
        "#5=quantity", "--column", "Price (GBP)=price", "--column", "Commission=commission", "--column",
        "Stamp duty=commission", "--column", "Total=amount", "--column", "Currency=currency", "--date-order",
        "dmy", "--decimal", ".", "--multiplier", "1", "--save-profile", "uk-statement" };
    // In the options above, "#5" names a column by its place, counted from 1: Qty is the fifth of
    // the header.
    all.insert(all.end(), words.begin(), words.end());
    const CliRun imported = cli(all);
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.err, "") << "no column was left to the header's words";
    EXPECT_EQ(imported.out, "Imported 3 row(s) from " + file + " into \"statement\"; 0 skipped.\n");
    // The new portfolio takes the file's currency as its base.
    EXPECT_EQ(baseOf(1), std::optional<std::string>("GBP"));
    // A profile kept by --save-profile is listed as "saved", where the built-in ones are listed as
    // "preset".
    EXPECT_EQ(ok({ "import", "--profiles" }).find("uk-statement\tsaved\n") != std::string::npos, true);
    // The saved profile reads the rows exactly as the options did, with the commission 13.50
    // again, so the program can tell that the entries are already stored.
    EXPECT_EQ(ok({ "import", file, "--profile", "uk-statement", "--portfolio", "statement", "--dry-run" }),
        "This file was imported before (2025-12-06T00:46:40, into \"statement\"); its rows are marked as "
        "stored already.\n"
        "2\tduplicate\tcash deposit 5000.00\tlikely a duplicate of an entry already stored\n"
        "3\tduplicate\tbuy 1000 VOD.L at 0.71, commission 13.50\tlikely a duplicate of an entry already "
        "stored\n"
        "4\tduplicate\tsell 400 VOD.L at 0.74, commission 9.95\tlikely a duplicate of an entry already "
        "stored\n");

    // A base chosen on the command line; options over a profile.
    const std::string copy = home.file("copy.csv");
    // A second statement for the same trades one year earlier, so neither the file nor its rows
    // count as known from the first import.
    std::string lastYear = kStatement;
    // Both texts have five characters, and a replaced place no longer matches, so the search can
    // go on from the same position and still ends.
    for (size_t at = lastYear.find("/2024"); at != std::string::npos; at = lastYear.find("/2024", at))
        lastYear.replace(at, 5, "/2023");
    writeFileBytes(copy, lastYear);
    // "eur" in small letters is accepted and kept as EUR. It wins over the GBP the file's rows
    // name, which was the base in the first import.
    EXPECT_EQ(ok({ "import", copy, "--profile", "uk-statement", "--base-currency", "eur", "--column",
                  "Details=none" }),
        "Imported 3 row(s) from " + copy + " into \"copy\"; 0 skipped.\n");
    // The id 2 is the portfolio "copy"; the first import made portfolio 1.
    EXPECT_EQ(baseOf(2), std::optional<std::string>("EUR"));
}

// Runs a table of wrong options against the same file and compares the database after each of
// them.
TEST_F(CliImportTest, BadMappingOptionsAreRefusedAndChangeNothing)
{
    ok({ "add-portfolio", "Main" });
    makeStore();
    const std::string file = home.file("statement.csv");
    writeFileBytes(file, kStatement);
    // One wrong call. An empty err means that the exact text is not compared, just the exit code.
    struct Case {
        const char* name;
        Words args;
        // 2 stands for a usage error, 1 for a request that was understood but refused. The code
        // also decides which form of the message is expected below.
        int code;
        std::string err;
    };
    const Case cases[] = {
        { "a letter as delimiter", { "--delimiter", "a" }, 2, formatMessage(kMsgImportBadDelimiter, "a") },
        { "two characters", { "--delimiter", "||" }, 2, formatMessage(kMsgImportBadDelimiter, "||") },
        { "an unknown field", { "--column", "Qty=shares" }, 2, "" },
        { "a column without field", { "--column", "Qty" }, 2, "" },
        { "an unknown kind", { "--type-word", "Sale=sale" }, 2, "" },
        { "a skip that is no count", { "--skip", "-1" }, 2, "" },
        { "an unknown encoding", { "--encoding", "latin-9" }, 2, "" },
        { "an unknown date order", { "--date-order", "dym" }, 2, "" },
        { "a minor unit as base", { "--base-currency", "GBX" }, 1,
            formatMessage(kMsgImportBadBaseCurrency, "GBX") },
        { "a base for an existing portfolio", { "--base-currency", "GBP", "--portfolio", "Main" }, 2,
            messageText(kMsgImportBaseForNewOnly) },
        { "a profile saved by a dry run", { "--save-profile", "x", "--dry-run" }, 2, "" },
    };
    const std::string database = readFileBytes(home.file("Bourselle.db"));
    for (const Case& c : cases) {
        // The right delimiter is given by default, so that the option under test is the one thing
        // wrong.
        Words args = { "import", file, "--delimiter", "|" };
        // Cases that bring a delimiter of their own must not get the default as well. They are
        // picked by their name, so renaming a case can change the command it runs.
        if (std::string(c.name).find("delimiter") != std::string::npos
            || std::string(c.name) == "two characters")
            args = { "import", file };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        if (!c.err.empty()) {
            // Usage errors carry the program's name in front and the hint at the help behind; a
            // refusal with code 1 is the bare message.
            EXPECT_EQ(r.err,
                c.code == 2 ? "bourselle-cli: " + c.err + "\n" + messageText(kMsgCliTryHelp) + "\n"
                            : c.err + "\n")
                << c.name;
        }
        EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), database) << c.name;
    }
    // Options for CSV files do not go with an XML file. The file does not exist, yet the answer is
    // the usage error 2.
    EXPECT_EQ(cli({ "import", home.file("a.xml"), "--delimiter", "|" }).code, 2);
}

// A quote that is not closed would swallow the rows after it, so the import has to stop and name
// the line where the quote opens.
TEST_F(CliImportTest, AnUnclosedQuoteIsRefusedNamingItsLine)
{
    makeStore();
    const std::string file = home.file("open.csv");
    std::string bytes
        = std::string(kActivities) + "20-07-2022,OMR,YAHOO,USD,20.33,40,buy,1.00,\"an open note\n";
    // 100,000 sound rows follow, so the open field runs on far beyond the length of a note before
    // the file ends.
    for (int i = 0; i < 100000; ++i)
        bytes += "21-07-2022,OMR,YAHOO,USD,20.33,1,buy,0,\n";
    writeFileBytes(file, bytes);
    const std::string problem = formatMessage(kMsgImportQuoteTooLong, 7, 50);
    const CliRun dry = cli({ "import", file, "--profile", "tracker-activities", "--dry-run" });
    EXPECT_EQ(dry.code, 1);
    // A dry run reports the problem on the standard output. Only the start is compared, so more
    // text may follow it.
    EXPECT_EQ(dry.out.substr(0, problem.size() + 1), problem + "\n");
    const CliRun real = cli({ "import", file, "--profile", "tracker-activities" });
    EXPECT_EQ(real.code, 1);
    // The real import reports on the error output instead, with a first message naming the file
    // joined to the same problem.
    EXPECT_EQ(real.err, (FailureMessage { formatMessage(kMsgImportFailed, file), problem }.joined() + "\n"));
    // Only the header is left, so the import did not leave an empty portfolio named after the file
    // either.
    EXPECT_EQ(ok({ "portfolios" }), "Id\tName\tComment\tCreated\tModified\n") << "nothing was imported";
    // At the end of the file, the same.
    writeFileBytes(file, std::string(kActivities) + "20-07-2022,OMR,YAHOO,USD,20.33,40,buy,1.00,\"open\n");
    // Here the file ends soon after the open quote, which gives another message with the same line
    // number.
    const CliRun end = cli({ "import", file, "--profile", "tracker-activities", "--dry-run" });
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(end.out.substr(0, end.out.find('\n')), formatMessage(kMsgImportQuoteUnclosed, 7));
}
