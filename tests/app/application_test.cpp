// The application object's start and end: the single-instance guard, the start-up failures and
// what they leave behind, the choice of market data source. Offscreen, with the scripted sink.
#include "app/application.h"
#include "base/file_handle.h"
#include "base/instance_lock.h"
#include "base/messages.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "store/store.h"
#include "tests/ui/main/window_widgets.h"
#include "testutil/fake_window.h"
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"
#include "tools/market/market_server.h"
#include "ui/common/wheel_guard.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_shared.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The start-up disclaimer is a modal box of its own; these tests are about what comes before.
constexpr const char* kNoDisclaimer = "[General]\nShowDisclaimer=0\n";

bool exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

void writeProfile(const TempHome& home, const std::string& text)
{
    writeFileBytes(home.file("Bourselle.ini"), text);
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void theApplicationObjectKeepsTheWheelFromUnfocusedLists()
    {
        // Every window of the program gets the guard from the one place that starts them.
        TempHome home;
        ScriptedMessageSink messages;
        CBourselleApp app(DataFolder(home.path()), &messages);
        QCOMPARE(QApplication::instance()->findChildren<WheelFocusGuard*>().size(), 1);
        QComboBox combo;
        combo.ensurePolished();
        QCOMPARE(combo.focusPolicy(), Qt::StrongFocus);
    }

    void secondStartRaisesTheFirstAndOpensNothing()
    {
        TempHome home;
        writeProfile(home, kNoDisclaimer);
        ScriptedMessageSink messages;
        CBourselleApp first(DataFolder(home.path()), &messages);
        QCOMPARE(first.takeInstanceGuard(), CBourselleApp::Guard::First);
        QVERIFY(first.instanceServer().isListening());
        QSignalSpy raised(&first.instanceServer(), &SingleInstanceServer::activationRequested);

        // The real program, started again on the same data folder.
        auto startAgain = [&] {
            QProcess second;
            second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            second.start(QStringLiteral(BOURSELLE_PROGRAM), {});
            QVERIFY(second.waitForStarted(10000));
            QVERIFY(raised.wait(10000));
            QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        };
        startAgain();
        QCOMPARE(raised.count(), 1);
        QVERIFY(!exists(home.file("Bourselle.db"))); // the second start opened no database
        QVERIFY(messages.entries().empty());

        // The first one's window comes to the front, restored from the task bar.
        first.loadPrefs();
        QVERIFY(first.openDatabase());
        messages.script({ MessageSink::Answer::No }); // no first portfolio now
        CMainWindow* window = first.createMainWindow();
        QSignalSpy started(window, &CMainWindow::started);
        QVERIFY(started.wait(5000));
        window->showMinimized();
        QVERIFY(window->isMinimized());
        startAgain();
        QTRY_VERIFY(!window->isMinimized());
        first.shutDown();
    }

    void startUpFailuresSaySoAndStoreNothing()
    {
        struct Case {
            const char* name;
            const char* folder; // the data folder, inside the temporary one
            std::function<void(const TempHome&)> prepare;
            int message;
            std::string argument; // inside the temporary folder
            const char* reason; // part of the detail text
            bool asksToGoOn = false; // a failed backup: whether to open the database without one
        };
        const Case cases[] = {
            { "the data folder is gone", "gone/", [](const TempHome&) {}, kMsgCreateDatabaseFailed,
                "gone/Bourselle.db", "" },
            { "the backup folder cannot be made", "",
                [](const TempHome& h) { writeFileBytes(h.file("backup"), "a file, not a folder"); },
                kMsgBackupFolderFailed, "backup/", "File exists", true },
            // Not a file to read or copy: refused before the backup, which would hang on a pipe
            // and copy /dev/zero without end.
            { "the database is a pipe", "",
                [](const TempHome& h) { QCOMPARE(::mkfifo(h.file("Bourselle.db").c_str(), 0600), 0); },
                kMsgDatabaseNotRegularFile, "Bourselle.db", "" },
            { "the database is a link to /dev/zero", "",
                [](const TempHome& h) {
                    QCOMPARE(::symlink("/dev/zero", h.file("Bourselle.db").c_str()), 0);
                },
                kMsgDatabaseNotRegularFile, "Bourselle.db", "" },
            { "the database is a folder", "",
                [](const TempHome& h) {
                    QVERIFY(QDir().mkpath(QString::fromStdString(h.file("Bourselle.db"))));
                },
                kMsgDatabaseNotRegularFile, "Bourselle.db", "" },
        };
        for (const Case& c : cases) {
            TempHome home;
            // Simulated prices: no live service is started for a start that fails anyway.
            writeProfile(home, std::string(kNoDisclaimer) + "[Services]\nSource=simulated\n");
            c.prepare(home);
            const std::string folder = home.file(c.folder);
            const std::string profile = readFileBytes(folder + "Bourselle.ini");
            ScriptedMessageSink messages;
            if (c.asksToGoOn)
                messages.script({ MessageSink::Answer::No });
            {
                CBourselleApp app(DataFolder(folder), &messages);
                QCOMPARE(app.run(), 1);
            }
            QVERIFY2(messages.entries().size() == (c.asksToGoOn ? 2u : 1u), messages.transcript().c_str());
            if (c.asksToGoOn) {
                QCOMPARE(messages.entries()[1].kind, MessageSink::Kind::Question);
                QCOMPARE(messages.entries()[1].text, std::string(messageText(kMsgOpenWithoutBackup)));
                QCOMPARE(messages.entries()[1].defaultAnswer, MessageSink::Answer::No);
            }
            // Nothing was copied.
            QVERIFY2(!exists(home.file("backup/Bourselle_1.db")), c.name);
            QCOMPARE(messages.entries()[0].kind, MessageSink::Kind::Error);
            QCOMPARE(messages.entries()[0].text, formatMessage(c.message, home.file(c.argument)));
            QVERIFY2(messages.entries()[0].detail.find(c.reason) != std::string::npos,
                messages.entries()[0].detail.c_str());
            // A failed start stores no settings.
            QVERIFY2(readFileBytes(folder + "Bourselle.ini") == profile, c.name);
            // The lock went with the failed start: the next start gets in.
            CBourselleApp next(DataFolder(folder), &messages);
            QCOMPARE(next.takeInstanceGuard(), CBourselleApp::Guard::First);
        }
    }

    // A backup that cannot be made (a full disk) no longer locks the user out: after the reason
    // the user is asked, No being the default, and Yes opens the portfolios without a copy.
    void failedBackupLetsTheUserOpenTheDatabaseWithoutOne()
    {
        for (const MessageSink::Answer answer : { MessageSink::Answer::No, MessageSink::Answer::Yes }) {
            const char* name = messageAnswerName(answer);
            TempHome home;
            writeProfile(home, std::string(kNoDisclaimer) + "[Services]\nSource=simulated\n");
            {
                // A database with a portfolio, made before the disk filled up.
                BVDatabase db(home.file("Bourselle.db"));
                QCOMPARE(db.create(), BVDatabase::Ok);
                FakeWindow window;
                BVDatabaseConn* conn = db.connect(&window);
                QVERIFY(conn);
                BVPortfolioItem p;
                p.name = "Growth";
                QCOMPARE(db.addPortfolio(conn, p), BVDatabase::Ok);
            }
            ScriptedMessageSink messages;
            CBourselleApp app(DataFolder(home.path()), &messages);
            QCOMPARE(app.takeInstanceGuard(), CBourselleApp::Guard::First);
            app.loadPrefs();
            QVERIFY(app.openDatabase());
            // The copy fails as on a full disk.
            setSafeSaveFailureForTesting("copy", ENOSPC);
            messages.script({ answer });
            const bool opened = app.backupDatabase();
            setSafeSaveFailureForTesting("");
            QVERIFY2(messages.entries().size() == 2, messages.transcript().c_str());
            QCOMPARE(messages.entries()[0].kind, MessageSink::Kind::Error);
            QCOMPARE(messages.entries()[0].text,
                formatMessage(kMsgBackupCopyFailed, home.file("backup/Bourselle_1.db")));
            QVERIFY2(messages.entries()[0].detail.find("No space left on device") != std::string::npos,
                messages.entries()[0].detail.c_str());
            QCOMPARE(messages.entries()[1].kind, MessageSink::Kind::Question);
            QCOMPARE(messages.entries()[1].text, std::string(messageText(kMsgOpenWithoutBackup)));
            QCOMPARE(messages.entries()[1].defaultAnswer, MessageSink::Answer::No);
            QVERIFY2(!exists(home.file("backup/Bourselle_1.db")), name);
            QCOMPARE(opened, answer == MessageSink::Answer::Yes);
            if (opened) {
                CMainWindow* window = app.createMainWindow();
                QSignalSpy started(window, &CMainWindow::started);
                QVERIFY(started.wait(5000));
                QVERIFY(!window->startFailed());
                BVPortfolioItemList list;
                QCOMPARE(app.database()->getPortfolios(window->connection(), list), BVDatabase::Ok);
                QCOMPARE(list.count(), 1);
            }
            app.shutDown();
        }
    }

    // A command-line command holds the data folder only for moments: a start waits for it, and
    // when it still holds the folder, says who does and ends with 1 (once it ended with 0 and
    // nothing, having asked a window that does not exist to come to the front).
    void aCommandHoldingTheFolderIsWaitedForAndNamed()
    {
        TempHome home;
        writeProfile(home, kNoDisclaimer);
        auto command = std::make_unique<InstanceLock>(home.path(), "bourselle-cli");
        QCOMPARE(command->tryAcquire(), InstanceLock::Result::Acquired);
        struct Case {
            const char* name;
            std::string lockFile; // empty: as the holder wrote it
            std::string message;
        };
        const Case cases[] = {
            { "named holder", "",
                formatMessage(kMsgDataFolderBusy, "bourselle-cli", static_cast<long long>(::getpid())) },
            { "holder of an older version, no name", std::to_string(::getpid()) + "\n",
                messageText(kMsgDataFolderBusyUnknown) },
        };
        for (const Case& c : cases) {
            if (!c.lockFile.empty())
                writeFileBytes(command->lockFilePath(), c.lockFile);
            ScriptedMessageSink messages;
            CBourselleApp app(DataFolder(home.path()), &messages);
            app.setLockWait(300);
            QCOMPARE(app.run(), 1);
            QVERIFY2(messages.entries().size() == 1, messages.transcript().c_str());
            QCOMPARE(messages.entries()[0].kind, MessageSink::Kind::Error);
            QCOMPARE(messages.entries()[0].text, c.message);
            QVERIFY2(!exists(home.file("Bourselle.db")), c.name);
        }

        // A command that finishes while the start waits lets it in.
        ScriptedMessageSink messages;
        CBourselleApp app(DataFolder(home.path()), &messages);
        app.setLockWait(60000);
        std::thread finish([&command] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            command->release();
        });
        QCOMPARE(app.takeInstanceGuard(), CBourselleApp::Guard::First);
        finish.join();
        QVERIFY(messages.entries().empty());
        QVERIFY(app.instanceServer().isListening());
        app.shutDown();
    }

    // The window says the database may be corrupt and closes; the program's exit code says
    // the start failed.
    void corruptDatabaseEndsTheProgramWithOne()
    {
        TempHome home;
        writeProfile(home, std::string(kNoDisclaimer) + "[Services]\nSource=simulated\n");
        writeFileBytes(home.file("Bourselle.db"), "not a database at all");
        ScriptedMessageSink messages;
        CBourselleApp app(DataFolder(home.path()), &messages);
        QCOMPARE(app.run(), 1);
        QVERIFY2(!messages.entries().empty(), messages.transcript().c_str());
        QCOMPARE(messages.entries()[0].kind, MessageSink::Kind::Error);
        QCOMPARE(messages.entries()[0].text, std::string(messageText(kMsgOpenDatabaseFailed)));
    }

    void theStoreIsMadeAtStartAndItsFailuresAreToldWhileTheProgramGoesOn()
    {
        struct Case {
            const char* name;
            std::function<void(const TempHome&)> prepare;
            int message; // 0: none
            const char* reason; // part of the detail text
            bool storeOpen;
        };
        const Case cases[] = {
            { "no store yet (an old data folder)", [](const TempHome&) {}, 0, "", true },
            { "a damaged store",
                [](const TempHome& h) { writeFileBytes(h.file("Bourselle.sqlite"), std::string(4096, 'x')); },
                kMsgStoreSetAside, "file is not a database", true },
            { "a folder where the store should be",
                [](const TempHome& h) { QDir().mkpath(QString::fromStdString(h.file("Bourselle.sqlite"))); },
                kMsgStoreOpenFailed, "unable to open database file", false },
        };
        for (const Case& c : cases) {
            TempHome home;
            writeProfile(home, std::string(kNoDisclaimer) + "[Services]\nSource=simulated\n");
            c.prepare(home);
            ScriptedMessageSink messages;
            CBourselleApp app(DataFolder(home.path()), &messages);
            QCOMPARE(app.takeInstanceGuard(), CBourselleApp::Guard::First);
            app.loadPrefs();
            QVERIFY(app.openDatabase());
            app.openStore();
            QVERIFY2(app.store().isOpen() == c.storeOpen, c.name);
            if (c.message == 0) {
                QVERIFY2(messages.entries().empty(), messages.transcript().c_str());
                QCOMPARE(app.store().schemaVersion(), Store::kSchemaVersion);
            } else {
                QVERIFY2(messages.entries().size() == 1, messages.transcript().c_str());
                QCOMPARE(messages.entries()[0].kind, MessageSink::Kind::Warning);
                const std::string path = home.file("Bourselle.sqlite");
                QCOMPARE(messages.entries()[0].text,
                    c.message == kMsgStoreSetAside
                        ? formatMessage(c.message, path, home.file("Bourselle-damaged-1.sqlite"))
                        : formatMessage(c.message, path));
                QVERIFY2(messages.entries()[0].detail.find(c.reason) != std::string::npos,
                    messages.entries()[0].detail.c_str());
            }
            // The start goes on: the database's backup is made whatever the store's state.
            QVERIFY2(app.backupDatabase(), c.name);
            QVERIFY(exists(home.file("backup/Bourselle_1.db")));
            QVERIFY2(exists(home.file("backup/Bourselle_1.sqlite")) == c.storeOpen, c.name);
            app.shutDown();
        }
    }

    void aLiveServiceThatCannotBeHadIsToldAndTheProgramGoesOn()
    {
        TempHome home;
        // The simulated market sits where the live service belongs.
        sim::MarketServer occupant(sim::ServerConfig {});
        const int port = occupant.start(0);
        QVERIFY(port > 0);
        writeProfile(home,
            std::string(kNoDisclaimer) + "[Services]\nSource=live\nLivePort=" + std::to_string(port) + "\n");
        ScriptedMessageSink messages;
        CBourselleApp app(DataFolder(home.path()), &messages);
        QCOMPARE(app.takeInstanceGuard(), CBourselleApp::Guard::First);
        app.loadPrefs();
        app.startMarketData();
        QCOMPARE(messages.entries().size(), size_t(1));
        QCOMPARE(messages.entries()[0].kind, MessageSink::Kind::Warning);
        QCOMPARE(messages.entries()[0].text, messageText(kMsgLiveServiceUnavailable));
        QVERIFY2(
            messages.entries()[0].detail.find("simulated market runs on 127.0.0.1:" + std::to_string(port))
                != std::string::npos,
            messages.entries()[0].detail.c_str());
        QVERIFY(app.openDatabase());
        QVERIFY(app.backupDatabase());
        messages.script({ MessageSink::Answer::No }); // no first portfolio now
        CMainWindow* window = app.createMainWindow();
        QVERIFY(labelOf(window, "sourceNote")->isHidden()); // the live source is chosen, even while it fails

        // Back to the simulated market: stored in the profile, and the windows' note shows.
        QVERIFY(app.switchSource(ServiceSettings::Source::Simulated));
        QCOMPARE(app.services().source, ServiceSettings::Source::Simulated);
        QCOMPARE(app.shared()->services.source, ServiceSettings::Source::Simulated);
        QVERIFY(readFileBytes(home.file("Bourselle.ini")).find("Source=simulated") != std::string::npos);
        // And to live again, which still cannot be had: said once more, the choice kept.
        QVERIFY(!app.switchSource(ServiceSettings::Source::Live));
        QVERIFY2(messages.entries().size() == 3, messages.transcript().c_str());
        QCOMPARE(messages.entries()[2].text, messageText(kMsgLiveServiceUnavailable));
        QCOMPARE(app.shared()->services.source, ServiceSettings::Source::Live);
        QVERIFY(readFileBytes(home.file("Bourselle.ini")).find("Source=live") != std::string::npos);
        app.shutDown();
        occupant.stop();
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_test.moc"
