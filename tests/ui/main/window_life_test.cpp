// The portfolio window's life (made, started, detached, closed) and the window group, which
// sees its windows through GroupedWindow only.
#include "tests/ui/main/window_fixture.h"
#include "ui/common/busy_guard.h"
#include "ui/main/grouped_window.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_group.h"

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A window of the group that writes down what the group asks of it.
class RecordingWindow : public QWidget, public GroupedWindow {
public:
    RecordingWindow(std::string name, int32_t portfolioId, std::vector<std::string>& log)
        : name_(std::move(name))
        , portfolioId_(portfolioId)
        , log_(log)
    {
    }
    QWidget* widget() override { return this; }
    BusyState& busy() override { return busy_; }
    bool isBusy() const override { return busy_.isBusy(); }
    bool startFailed() const override { return failed; }
    int32_t currentPortfolioId() const override { return portfolioId_; }
    void refillLists() override { record("refill"); }
    void refreshMenuChecks() override { record("menu checks"); }
    void applyOptions() override { record("options"); }
    void detach() override { record("detach"); }
    void storeState() override { record("store state"); }
    void closeNow() override { record("close"); }

    bool failed = false;

private:
    void record(const char* what) { log_.push_back(name_ + ": " + what); }

    std::string name_;
    int32_t portfolioId_;
    std::vector<std::string>& log_;
    BusyState busy_;
};

} // namespace

class WindowLifeTest : public QObject {
    Q_OBJECT
private slots:
    void anExitPostedDuringTheStartUpComesAfterIt()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Growth");
        f.prefs.general.defaultPortfolio = p;
        CMainWindow w(*f.shared, *f.windows);
        QSignalSpy started(&w, &CMainWindow::started);
        QSignalSpy exited(f.windows.get(), &WindowGroup::exited);
        // Before the queued start-up has run, as a key press of a fast user would.
        w.postAction(Action::Exit);
        QVERIFY(exited.wait(5000));
        QCOMPARE(started.count(), 1);
        QVERIFY(!w.startFailed());
        // The start showed the portfolio, and Exit stored the window that was shown.
        QCOMPARE(f.prefs.general.defaultPortfolio, p);
        QVERIFY(f.prefs.general.width > 0);
        QCOMPARE(f.messages.entries().size(), size_t(0));
    }

    void aWindowClosedBeforeItsStartUpNeverStarts()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Growth");
        CMainWindow* main = f.open(p);
        CMainWindow* second = newWindowOf(main);
        QVERIFY(second);
        QSignalSpy started(second, &CMainWindow::started);
        QPointer<CMainWindow> watch(second);
        // Closed while its start-up is still queued: it must not connect and show itself
        // after it left the database.
        main->group().close(second);
        QTRY_VERIFY(watch.isNull());
        QCOMPARE(started.count(), 0);
        // Nothing of it is left among the database's listeners.
        f.addPosition(p, "ACME", 1, 100);
        QTRY_COMPARE(modelOf(main, CMainWindow::Held)->rowCount(), 1);
    }

    void theGroupEndsItsWindowsInOrder_data()
    {
        QTest::addColumn<bool>("mainFailed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("after a start") << false
                                       << QStringList { u"second: detach"_s, u"second: close"_s,
                                              u"main: detach"_s, u"main: store state"_s, u"main: close"_s };
        // The settings were never read: storing them would overwrite the user's with defaults.
        QTest::newRow("after a failed start")
            << true
            << QStringList { u"second: detach"_s, u"second: close"_s, u"main: detach"_s, u"main: close"_s };
    }
    void theGroupEndsItsWindowsInOrder()
    {
        QFETCH(bool, mainFailed);
        QFETCH(QStringList, expected);
        WindowFixture f;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<RecordingWindow>> made;
        WindowGroup group(*f.shared, [&](WindowGroup&) -> GroupedWindow* {
            made.push_back(std::make_unique<RecordingWindow>("second", 7, log));
            return made.back().get();
        });
        RecordingWindow main("main", 3, log);
        main.failed = mainFailed;
        group.setMainWindow(&main);
        QVERIFY(group.newWindow() == made.front().get());
        QCOMPARE(group.secondaryWindows().size(), 1);

        group.refillShowing(7);
        group.applyOptions();
        QStringList seen;
        for (const std::string& entry : log)
            seen << QString::fromStdString(entry);
        QCOMPARE(seen, (QStringList { u"second: refill"_s, u"main: options"_s, u"second: options"_s }));

        log.clear();
        f.messages.script({ MessageSink::Answer::Yes });
        QSignalSpy exited(&group, &WindowGroup::exited);
        QVERIFY(group.exit());
        QCOMPARE(exited.count(), 1);
        seen.clear();
        for (const std::string& entry : log)
            seen << QString::fromStdString(entry);
        QCOMPARE(seen, expected);
        // With the other window open, a started main window asks first.
        QCOMPARE(f.messages.entries().size(), size_t(mainFailed ? 0 : 1));
    }

    void theMenuChecksOfSecondaryWindowsFollowOnTopLater()
    {
        WindowFixture f;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<RecordingWindow>> made;
        WindowGroup group(*f.shared, [&](WindowGroup&) -> GroupedWindow* {
            made.push_back(std::make_unique<RecordingWindow>("second", 0, log));
            return made.back().get();
        });
        RecordingWindow main("main", 0, log);
        group.setMainWindow(&main);
        group.newWindow();
        const bool before = f.prefs.general.alwaysOnTop;
        group.toggleOnTop();
        QCOMPARE(f.prefs.general.alwaysOnTop, !before);
        // The main window's at once; a secondary window's once the current command returned.
        QCOMPARE(log, (std::vector<std::string> { "main: menu checks" }));
        QTRY_COMPARE(log, (std::vector<std::string> { "main: menu checks", "second: menu checks" }));
    }
};

QTEST_MAIN(WindowLifeTest)
#include "window_life_test.moc"
