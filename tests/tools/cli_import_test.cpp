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
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Words = std::vector<std::string>;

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

class CliImportTest : public ::testing::Test {
protected:
    CliRun cli(const Words& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_s, u"en_US.UTF-8"_s);
        env.insert(u"TZ"_s, u"America/New_York"_s);
        env.remove(u"BOURSELLE_HOME"_s);
        p.setProcessEnvironment(env);
        QStringList all = { u"--home"_s, QString::fromStdString(home.path()), u"--now"_s, u"1765000000"_s };
        for (const std::string& a : args)
            all += QString::fromStdString(a);
        p.start(QStringLiteral(BOURSELLE_CLI), all);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        return CliRun { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
    }
    std::string ok(const Words& args)
    {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 0) << args.front() << "\n" << r.err;
        return r.out;
    }
    // The program makes the store; commands only use one that is there.
    void makeStore()
    {
        Store store;
        ASSERT_TRUE(store.open(home.file(Store::kFileName), StoreAccess::Create).ok());
    }

    TempHome home;
};

} // namespace

TEST_F(CliImportTest, AnExportComesBackAsNewPortfolios)
{
    ok({ "add-portfolio", "Growth" });
    ok({ "add-position", "Growth", "ACME", "10", "2.50", "--date", "2024-01-02" });
    ok({ "add-cash", "Growth", "5", "Savings" });
    const std::string file = home.file("out.xml");
    ok({ "export", file });
    EXPECT_EQ(ok({ "import", file }), "2\tGrowth (2)\n");
    const std::string first = ok({ "holdings", "Growth" });
    const std::string second = ok({ "holdings", "Growth (2)" });
    auto withoutIds = [](std::string text) {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            out += line.substr(line.find('\t') + 1) + "\n";
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    };
    EXPECT_EQ(withoutIds(second), withoutIds(first));
}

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
    EXPECT_EQ(cli({ "import", home.file("none.txt") }).code, 1);
    EXPECT_EQ(cli({ "import", home.file("a.csv") }).code, 2) << "a CSV file needs a profile";
}

TEST_F(CliImportTest, ACsvFileThroughAPresetFromDryRunToUndo)
{
    ok({ "add-portfolio", "Main" });
    makeStore();
    const std::string file = home.file("activities.csv");
    writeFileBytes(file, kActivities);

    const std::string dry
        = ok({ "import", file, "--profile", "tracker-activities", "--portfolio", "Main", "--dry-run" });
    EXPECT_EQ(dry,
        "2\timport\tbuy 5 ACME at 298.58\t\n"
        "3\timport\tdividend 3.10 on ACME\t\n"
        "4\timport\tfee 7.50 (kept in the import log only)\t\n"
        "5\timport\tfee 7.50 (kept in the import log only)\t\n"
        "6\timport\tsell 2 ACME at 310.00\t\n");
    const QJsonObject json = QJsonDocument::fromJson(
        QByteArray::fromStdString(
            ok({ "import", file, "--profile", "tracker-activities", "--dry-run", "--json" })))
                                 .object();
    EXPECT_EQ(json[u"dateOrder"_s].toString(), u"dmy"_s);
    EXPECT_EQ(json[u"rows"_s].toArray().size(), 5);
    const std::string empty = ok({ "holdings", "Main" });
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1) << "a dry run changes nothing: " << empty;

    EXPECT_EQ(ok({ "import", file, "--profile", "tracker-activities", "--portfolio", "Main" }),
        "Imported 5 row(s) from " + file + " into \"Main\"; 0 skipped.\n");
    const CliRun again
        = cli({ "import", file, "--profile", "tracker-activities", "--portfolio", "main", "--dry-run" });
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("This file was imported before"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("\timport\t"), std::string::npos) << again.out;

    const std::string log = ok({ "import", "--log" });
    EXPECT_NE(log.find("\tMain\t" + file + "\t5\t0\ttracker-activities\n"), std::string::npos) << log;
    EXPECT_EQ(ok({ "import", "--undo-last" }), "The import of " + file + " into \"Main\" was undone.\n");
    EXPECT_EQ(ok({ "holdings", "Main" }), empty);
    EXPECT_EQ(ok({ "import", "--log" }), "");
    const CliRun nothing = cli({ "import", "--undo-last" });
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, std::string(messageText(kMsgImportNothingToUndo)) + "\n");
}

TEST_F(CliImportTest, ACsvImportNeedsAKnownProfileAndTheStore)
{
    const std::string file = home.file("activities.csv");
    writeFileBytes(file, kActivities);
    const CliRun noStore = cli({ "import", file, "--profile", "tracker-activities" });
    EXPECT_EQ(noStore.code, 1);
    EXPECT_NE(noStore.err.find("needs the companion store"), std::string::npos) << noStore.err;
    makeStore();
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

TEST_F(CliImportTest, HelpNamesTheImport)
{
    const std::string help = ok({ "import", "--help" });
    EXPECT_EQ(help, std::string(messageText(kMsgCliUsageImport)));
    EXPECT_NE(ok({ "--help" }).find("  import FILE [--profile NAME] [--portfolio PORTFOLIO] [--dry-run]\n"),
        std::string::npos);
}
