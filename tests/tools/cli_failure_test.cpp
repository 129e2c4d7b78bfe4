// bourselle-cli when things go wrong around it: killed in the middle of a save, a file-size
// limit, read-only files, a lock held by a process that has ended, stored symbols that no
// service knows, command-line texts that are not UTF-8. Runs the real executable in child
// processes on temporary data folders.
#include "base/file_handle.h"
#include "base/instance_lock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "testutil/database_file.h"
#include "testutil/immutable.h"
#include "testutil/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int64_t kNow = 1765000000;
// The account an ordinary user's run is tried as when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct CliRun {
    int code = -1; // exit code, -1 when a signal ended it
    int signal = 0; // the signal that ended it
    std::string out;
    std::string err;
};

struct RunOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool asOrdinaryUser = false; // as "nobody" when the tests run as root
    // Kill the run with SIGKILL this long after it started (or, with killWhileSaving, after its
    // temporary file appeared in `home`); negative: let it finish.
    std::chrono::microseconds killAfter { -1 };
    bool killWhileSaving = false;
    std::string program = BOURSELLE_CLI;
};

size_t leftoverCount(const std::string& folder);

// Runs bourselle-cli with arguments given as bytes (so they need not be UTF-8).
CliRun runCli(const std::string& home, const std::vector<std::string>& args, const RunOptions& options = {})
{
    QTemporaryDir outputs;
    const std::string outPath = outputs.path().toStdString() + "/out";
    const std::string errPath = outputs.path().toStdString() + "/err";
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    std::vector<std::string> words = { options.program, "--home", home, "--now", std::to_string(kNow) };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = { "LC_ALL=C.UTF-8", "TZ=America/New_York", "PATH=/usr/bin:/bin" };
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const size_t leftoversBefore = options.killWhileSaving ? leftoverCount(home) : 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        struct rlimit limit {
            options.fileSizeLimit, options.fileSizeLimit
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(120);
        if (options.asOrdinaryUser && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
            ::_exit(121);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(122);
    }
    ::close(outFd);
    ::close(errFd);
    if (options.killAfter.count() >= 0) {
        if (options.killWhileSaving) {
            // Watch for a new temporary file of a save, until the run ends on its own.
            for (;;) {
                if (leftoverCount(home) > leftoversBefore)
                    break;
                siginfo_t info {};
                if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0
                    || info.si_pid != 0)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        std::this_thread::sleep_for(options.killAfter);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    CliRun run;
    if (WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.out = readFileBytes(outPath);
    run.err = readFileBytes(errPath);
    return run;
}

std::string describe(const CliRun& r)
{
    return "exit " + std::to_string(r.code) + " signal " + std::to_string(r.signal) + "\n" + r.err;
}

// The temporary files of saves in `folder`.
std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> files, found;
    listFiles(folder, false, files);
    for (const auto& f : files)
        if (isSafeSaveTemporaryName(f.substr(f.rfind('/') + 1)))
            found.push_back(f);
    return found;
}

size_t leftoverCount(const std::string& folder)
{
    return leftovers(folder).size();
}

// A database of one portfolio "P" (id 1) with one position for each of `count` symbols.
std::string bigDatabase(int count)
{
    std::vector<std::string> symbols;
    for (int i = 0; i < count; ++i)
        symbols.push_back("S" + std::to_string(i));
    return databaseFileWithSymbols(symbols);
}

void startMarket(QProcess& market, const TempHome& home)
{
    market.start(
        QStringLiteral(BOURSELLE_MARKET), { u"--port"_s, u"0"_s, u"--time"_s, QString::number(kNow) });
    ASSERT_TRUE(market.waitForReadyRead(20000)) << market.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(market.readLine()).trimmed();
    const std::string port = line.section(u':', -1).toStdString();
    ASSERT_FALSE(port.empty()) << line.toStdString();
    writeFileBytes(home.file("Bourselle.ini"),
        "[Services]\nSource=simulated\nQuoteHost=finance.localhost:" + port + "\nChartHost=charts.localhost:"
            + port + "\nSiteHost=bourselle.localhost:" + port + "\nTimeoutSeconds=20\n");
}

void stopMarket(QProcess& market)
{
    if (market.state() != QProcess::NotRunning) {
        market.kill();
        market.waitForFinished();
    }
}

// Whether "nobody" can enter every folder of `path` and use it as `mode` (access() bits) says.
bool ordinaryUserCan(const std::string& path, int mode)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ::_exit(::access(path.c_str(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command line's three programs copied into `folder` (made readable by everyone), for runs
// as "nobody": the build may sit in a home folder only its owner can enter (mode 0700), wherever
// the checkout was made. The copy of bourselle-cli, or "" with the reason in `why` when nobody
// could not run it or reach a temporary data folder either.
std::string programsForOrdinaryUser(const QTemporaryDir& folder, std::string& why)
{
    const std::string to = folder.path().toStdString();
    if (!folder.isValid() || ::chmod(to.c_str(), 0755) != 0) {
        why = "no temporary folder for a copy of the programs";
        return {};
    }
    const QString from = QFileInfo(QString::fromUtf8(BOURSELLE_CLI)).absolutePath();
    for (const char* name : { "bourselle-cli", "bourselle-cli-local", "bourselle-cli-services" }) {
        const std::string copy = to + "/" + name;
        if (!QFile::copy(from + u'/' + QString::fromUtf8(name), QString::fromStdString(copy))
            || ::chmod(copy.c_str(), 0755) != 0) {
            why = std::string("cannot copy ") + name + " to " + to;
            return {};
        }
    }
    const std::string program = to + "/bourselle-cli";
    if (!ordinaryUserCan(program, X_OK)) {
        why = "nobody cannot run " + program + " (a folder above it is closed to others)";
        return {};
    }
    // The test's data folders are made there, and handed to nobody.
    const std::string temporary = QDir::tempPath().toStdString();
    if (!ordinaryUserCan(temporary, X_OK)) {
        why = "nobody cannot enter the temporary folder " + temporary;
        return {};
    }
    return program;
}

} // namespace

TEST(CliFailureTest, KilledSavesLeaveTheOldOrTheNewFileAndTheNextWriterClearsTheirLeftovers)
{
    TempHome home;
    const std::string db = home.file("Bourselle.db");
    const std::string before = bigDatabase(5000);
    const std::vector<std::string> command = { "add-cash", "P", "1.00", "Savings" };

    // The file one uninterrupted run writes, and how long such a run takes (only to spread the
    // kills over its whole length).
    std::string after;
    int64_t runMicros = 0;
    {
        TempHome other;
        writeFileBytes(other.file("Bourselle.db"), before);
        QElapsedTimer timer;
        timer.start();
        const CliRun r = runCli(other.path(), command);
        runMicros = timer.nsecsElapsed() / 1000;
        ASSERT_EQ(r.code, 0) << describe(r);
        after = readFileBytes(other.file("Bourselle.db"));
        ASSERT_NE(after, before);
    }

    // Half the kills fall anywhere in the run, half while the save's temporary file exists.
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> anywhere(0, runMicros * 5 / 4);
    std::uniform_int_distribution<int64_t> whileSaving(0, 4000);
    int oldFiles = 0, newFiles = 0, leftBehind = 0;
    for (int i = 0; i < 24; ++i) {
        writeFileBytes(db, before);
        RunOptions options;
        options.killWhileSaving = i % 2 == 1;
        options.killAfter
            = std::chrono::microseconds(options.killWhileSaving ? whileSaving(random) : anywhere(random));
        runCli(home.path(), command, options);
        const std::string now = readFileBytes(db);
        const bool isOld = now == before;
        ASSERT_TRUE(isOld || now == after)
            << "seed " << seed << ", kill " << i << " after " << options.killAfter.count()
            << " us: a torn file of " << now.size() << " bytes";
        (isOld ? oldFiles : newFiles)++;
        // Each run clears what the run before it left, so at most one is here.
        leftBehind += leftoverCount(home.path()) > 0 ? 1 : 0;
    }
    const size_t left = leftoverCount(home.path());
    std::cout << "kills: " << oldFiles << " old, " << newFiles << " new, " << leftBehind
              << " left a temporary file (seed " << seed << ", run " << runMicros << " us)\n";

    // Reading leaves them (it takes no lock, a save may be running); the next writer clears them.
    writeFileBytes(db, before);
    EXPECT_EQ(runCli(home.path(), { "portfolios" }).code, 0);
    EXPECT_EQ(leftoverCount(home.path()), left);
    const CliRun r = runCli(home.path(), command);
    ASSERT_EQ(r.code, 0) << describe(r);
    EXPECT_EQ(readFileBytes(db), after);
    EXPECT_EQ(leftovers(home.path()), std::vector<std::string> {});
}

TEST(CliFailureTest, WriterClearsLeftoversOfKilledSavesButNoFileOfTheUser)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.db"), bigDatabase(1));
    for (const char* name : { ".Bourselle.db.saving-AbC123", ".Bourselle.ini.saving-000000" })
        writeFileBytes(home.file(name), "half a save");
    for (const char* name : { ".Bourselle.db.backup", ".Bourselle.db.AbC123", "Bourselle.db.saving-AbC123" })
        writeFileBytes(home.file(name), "mine");
    const CliRun r = runCli(home.path(), { "add-portfolio", "Other" });
    ASSERT_EQ(r.code, 0) << describe(r);
    EXPECT_EQ(leftovers(home.path()), std::vector<std::string> {});
    for (const char* name : { ".Bourselle.db.backup", ".Bourselle.db.AbC123", "Bourselle.db.saving-AbC123" })
        EXPECT_EQ(readFileBytes(home.file(name)), "mine") << name;
}

TEST(CliFailureTest, FileSizeLimitFailsTheSaveWithItsReason)
{
    // A limit below the database's size: the save's write fails with EFBIG instead of the
    // process dying of SIGXFSZ.
    TempHome home;
    QProcess market;
    ASSERT_NO_FATAL_FAILURE(startMarket(market, home));
    const std::string db = home.file("Bourselle.db");
    const std::string before = databaseFileWithSymbols({ "ACME", "CNTS" });
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        { { "add-cash", "P", "1.00", "Savings" },
            formatMessage(kMsgAddPositionFailed, std::string("Savings")) },
        // Quotes that arrived but could not be saved are not a connection problem.
        { { "update" }, messageText(kMsgUpdateSaveFailed) },
    };
    for (const Case& c : cases) {
        writeFileBytes(db, before);
        RunOptions options;
        options.fileSizeLimit = 512;
        ASSERT_LT(options.fileSizeLimit, before.size());
        const CliRun r = runCli(home.path(), c.args, options);
        EXPECT_EQ(r.signal, 0) << c.args[0];
        EXPECT_EQ(r.code, 1) << describe(r);
        EXPECT_EQ(r.err.substr(0, c.message.size() + 1), c.message + "\n") << r.err;
        EXPECT_NE(r.err.find("File too large", c.message.size()), std::string::npos) << r.err;
        EXPECT_EQ(readFileBytes(db), before) << c.args[0];
        EXPECT_EQ(leftovers(home.path()), std::vector<std::string> {}) << c.args[0];
    }
    stopMarket(market);
}

TEST(CliFailureTest, ReadOnlyDatabaseIsReadAndItsFirstChangeFailsWithTheReason)
{
    // As an ordinary user (root could write anyway): when the tests run as root, the command
    // line runs as "nobody" and "writable" means owned by nobody.
    const bool root = ::geteuid() == 0;
    QTemporaryDir programs;
    std::string asNobody;
    if (root) {
        std::string why;
        asNobody = programsForOrdinaryUser(programs, why);
        if (asNobody.empty())
            GTEST_SKIP() << "cannot run the command line as nobody: " << why;
    }
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        bool immutable; // root only: chattr +i, which stops even root
        std::string reason;
    };
    const Case cases[] = {
        { "read-only file", 0755, 0444, false, "Permission denied" },
        { "read-only folder", 0555, 0644, false, "Permission denied" },
        { "immutable file", 0755, 0644, true, "Operation not permitted" },
    };
    for (const Case& c : cases) {
        TempHome home;
        const std::string db = home.file("Bourselle.db");
        const std::string bytes = databaseFileWithSymbols({ "ACME" });
        writeFileBytes(db, bytes);
        // A folder used before keeps its (empty) lock file.
        writeFileBytes(home.file("Bourselle.lock"), "");
        if (root && !c.immutable) {
            for (const std::string& path : { home.path(), db, home.file("Bourselle.lock") })
                ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0) << path;
        }
        ASSERT_EQ(::chmod(db.c_str(), c.fileMode), 0);
        if (c.immutable && (!root || !setImmutable(db, true))) {
            std::cout << c.name << ": skipped (needs root and a file system with attributes)\n";
            continue;
        }
        // Whatever fails below, the folder can be removed afterwards.
        struct Restore {
            std::string folder, file;
            ~Restore()
            {
                setImmutable(file, false);
                ::chmod(folder.c_str(), 0700);
            }
        } restore { home.path(), db };
        ASSERT_EQ(::chmod(home.path().c_str(), c.folderMode), 0);
        RunOptions options;
        options.asOrdinaryUser = !c.immutable;
        if (options.asOrdinaryUser && root)
            options.program = asNobody;

        const CliRun read = runCli(home.path(), { "portfolios" }, options);
        EXPECT_EQ(read.code, 0) << c.name << ": " << describe(read);
        EXPECT_NE(read.out.find("\n1\tP\t"), std::string::npos) << c.name << ": " << read.out;

        const CliRun write = runCli(home.path(), { "add-portfolio", "Other" }, options);
        const std::string message = formatMessage(kMsgAddPortfolioFailed, std::string("Other"));
        EXPECT_EQ(write.code, 1) << c.name << ": " << describe(write);
        EXPECT_EQ(write.err.substr(0, message.size() + 1), message + "\n") << c.name << ": " << write.err;
        EXPECT_NE(write.err.find(c.reason, message.size()), std::string::npos) << c.name << ": " << write.err;
        EXPECT_EQ(readFileBytes(db), bytes) << c.name;
    }
}

TEST(CliFailureTest, LockRefusalNamesTheHolderOnlyWhileItLives)
{
    TempHome home;
    writeFileBytes(home.file("Bourselle.db"), databaseFileWithSymbols({}));
    InstanceLock program(home.path());
    ASSERT_EQ(program.tryAcquire(), InstanceLock::Result::Acquired);

    const CliRun alive = runCli(home.path(), { "add-portfolio", "Other" });
    EXPECT_EQ(alive.code, 1);
    EXPECT_NE(alive.err.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos) << alive.err;

    // The holder's file names a process that has ended.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    writeFileBytes(program.lockFilePath(), std::to_string(dead) + "\n");
    const CliRun stale = runCli(home.path(), { "add-portfolio", "Other" });
    EXPECT_EQ(stale.code, 1);
    EXPECT_EQ(stale.err,
        "Bourselle is running on this data folder.\nClose it first: its next save would overwrite "
        "this change.\n");
}

TEST(CliFailureTest, StoredSymbolsThatBreakTheRuleDoNotStopTheUpdate)
{
    TempHome home;
    QProcess market;
    ASSERT_NO_FATAL_FAILURE(startMarket(market, home));
    writeFileBytes(home.file("Bourselle.db"),
        databaseFileWithSymbols({ "ACME", std::string(65, 'X'), "A B",
            "C\x01"
            "D",
            "CNTS" }));
    const CliRun r = runCli(home.path(), { "update" });
    ASSERT_EQ(r.code, 0) << describe(r);

    BVDatabase db(home.file("Bourselle.db"));
    FakeWindow window;
    ASSERT_NE(db.connect(&window), nullptr);
    const BVStockInfoItemList& cache = db.quoteCache();
    ASSERT_EQ(cache.count(), 5);
    for (int i = 0; i < cache.count(); ++i) {
        const StockInfo& q = *cache.quoteAt(i)->info;
        const bool valid = q.symbol == "ACME" || q.symbol == "CNTS";
        EXPECT_EQ(q.lastTrade.empty(), !valid) << q.symbol;
        EXPECT_EQ(q.exchange != "N/A" && !q.exchange.empty(), valid) << q.symbol;
    }
    stopMarket(market);
}

TEST(CliFailureTest, TextsMustBeUtf8AndSymbolsFollowTheRule)
{
    TempHome home;
    ASSERT_EQ(runCli(home.path(), { "add-portfolio", "Growth" }).code, 0);
    const std::string before = readFileBytes(home.file("Bourselle.db"));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        { { "add-portfolio", "Gr\xf6wth" }, 2, "bourselle-cli: NAME is not valid UTF-8 text\n" },
        { { "add-portfolio", "Value", "--comment", "caf\xe9" }, 2,
            "bourselle-cli: option --comment is not valid UTF-8 text\n" },
        { { "add-cash", "Growth", "5", "\xc3" }, 2, "bourselle-cli: DESCRIPTION is not valid UTF-8 text\n" },
        { { "add-position", "Growth", "AB\xff", "1", "1" }, 2,
            "bourselle-cli: SYMBOL is not valid UTF-8 text\n" },
        { { "holdings", "\xed\xa0\x80" }, 2, "bourselle-cli: PORTFOLIO is not valid UTF-8 text\n" },
        { { "add-position", "Growth", "BRK B", "1", "1" }, 1,
            std::string(messageText(kMsgSymbolInvalid)) + "\n" },
        { { "add-position", "Growth", std::string(25, 'A'), "1", "1" }, 1,
            std::string(messageText(kMsgSymbolInvalid)) + "\n" },
        { { "add-position", "Growth", "AB\tC", "1", "1" }, 1,
            std::string(messageText(kMsgSymbolInvalid)) + "\n" },
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(home.path(), c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1] << ": " << describe(r);
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), before) << c.args[0] << " " << c.args[1];
    }
    // A file name is any bytes the file system takes.
    const CliRun exported = runCli(home.path(), { "export", home.file("export-\xff.xml") });
    EXPECT_EQ(exported.code, 0) << describe(exported);
    EXPECT_TRUE(fileExists(home.file("export-\xff.xml")));
    // Qt cannot name this file, so the temporary folder could not remove it.
    ::unlink(home.file("export-\xff.xml").c_str());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// Copies the program into `folder`, executable.
void copyProgram(const char* program, const QTemporaryDir& folder)
{
    const QString from = QString::fromUtf8(program);
    const std::string to = folder.path().toStdString() + "/" + QFileInfo(from).fileName().toStdString();
    ASSERT_TRUE(QFile::copy(from, QString::fromStdString(to)));
    ASSERT_EQ(::chmod(to.c_str(), 0755), 0);
}

// Runs each command with the bourselle-cli copied into `alone`: each fails naming the program
// `missing` beside it and prints nothing; the database stays as it was; the listing still works
// and shows `listed`.
void expectMissingProgram(const TempHome& home, const QTemporaryDir& alone, const std::string& missing,
    const std::vector<std::vector<std::string>>& commands, const std::string& listed)
{
    RunOptions options;
    options.program = alone.path().toStdString() + "/bourselle-cli";
    const std::string before = readFileBytes(home.file("Bourselle.db"));
    for (const std::vector<std::string>& command : commands) {
        const CliRun run = runCli(home.path(), command, options);
        EXPECT_EQ(run.code, 1) << describe(run);
        EXPECT_EQ(run.err,
            "Cannot start " + alone.path().toStdString() + "/" + missing + ": No such file or directory\n")
            << describe(run);
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(readFileBytes(home.file("Bourselle.db")), before);
    const CliRun list = runCli(home.path(), { "portfolios" }, options);
    EXPECT_EQ(list.code, 0) << describe(list);
    EXPECT_NE(list.out.find(listed), std::string::npos) << list.out;
}

} // namespace

// The network commands run in bourselle-cli-services, started from beside bourselle-cli-local.
// Copies of the two without it report the program they could not start and change nothing; the
// local commands still work.
TEST(CliFailureTest, MissingServicesProgramIsReportedByName)
{
    TempHome home;
    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    copyProgram(BOURSELLE_CLI, alone);
    copyProgram(BOURSELLE_CLI_LOCAL, alone);
    RunOptions options;
    options.program = alone.path().toStdString() + "/bourselle-cli";
    ASSERT_EQ(runCli(home.path(), { "add-portfolio", "Growth" }, options).code, 0);
    expectMissingProgram(home, alone, "bourselle-cli-services",
        { { "update" }, { "quote", "ACME" }, { "history", "ACME", "3", "2024" } }, "Growth");
}

// Every command but the portfolio listing runs in bourselle-cli-local, started from beside
// bourselle-cli. Without it they fail with the program's name and change nothing; the listing,
// which bourselle-cli does itself, still works.
TEST(CliFailureTest, MissingLocalProgramIsReportedByName)
{
    TempHome home;
    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    ASSERT_EQ(runCli(home.path(), { "add-portfolio", "Growth" }).code, 0);
    copyProgram(BOURSELLE_CLI, alone);
    expectMissingProgram(home, alone, "bourselle-cli-local",
        { { "add-portfolio", "Other" }, { "holdings", "Growth" }, { "portfolios", "--json" }, { "--help" } },
        "1\tGrowth\t");
}
