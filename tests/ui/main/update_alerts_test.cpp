// The portfolio window's Update and the price-target alerts: one notification per crossing,
// remembered beside the database, and the Options dialog's switch.
#include "tests/ui/main/window_fixture.h"

#include "base/messages.h"
#include "base/paths.h"
#include "testutil/modal.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main/actions.h"

#include <QCheckBox>
#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Far above and far below any simulated price.
constexpr uint32_t kHigh = 99999900;
constexpr uint32_t kLow = 1;

void setTargets(WindowFixture& f, int32_t id, uint32_t buy, uint32_t sell, uint32_t stopLoss)
{
    std::unique_ptr<BVHoldingItem> item;
    QCOMPARE(f.database.getHolding(f.setup, id, item), BVDatabase::Ok);
    auto* position = dynamic_cast<BVStockHoldingItem*>(item.get());
    QVERIFY(position);
    position->perShareBuyTarget = buy;
    position->perShareSellTarget = sell;
    position->perShareStopLossTarget = stopLoss;
    QCOMPARE(f.database.modifyStockHolding(f.setup, id, "", *position), BVDatabase::Ok);
}

// The titles of the recorded notifications since `from`; each body is checked on the way.
QStringList titlesSince(const WindowFixture& f, size_t from, const std::string& portfolio)
{
    QStringList titles;
    for (size_t i = from; i < f.notifications.texts.size(); ++i) {
        const std::string& text = f.notifications.texts[i];
        const size_t bar = text.find(" | ");
        const std::string body = bar == std::string::npos ? std::string() : text.substr(bar + 3);
        const std::string tail = " in portfolio " + portfolio;
        if (body.rfind("Price ", 0) != 0 || body.size() <= 6 + tail.size()
            || body.compare(body.size() - tail.size(), tail.size(), tail) != 0)
            qWarning("unexpected notification body: %s", text.c_str());
        titles << QString::fromStdString(text.substr(0, bar));
    }
    return titles;
}

} // namespace

class UpdateAlertsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The window's own notifier must never reach the session bus of whoever runs the tests.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bourselle-test-bus");
    }

    void eachUpdateAnnouncesOnlyNewCrossings()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("Growth & Co");
        const int32_t acme = f.addPosition(p, "ACME", 10, 1000);
        f.addPosition(p, "NWND", 5, 1000); // no targets: never announced
        // A symbol the service does not know has no price, so no target can be said to be reached.
        const int32_t unknown = f.addPosition(p, "NOSUCH", 5, 1000);
        setTargets(f, unknown, kHigh, 0, 0);
        CMainWindow* w = f.open(p);

        struct Step {
            const char* name;
            uint32_t buy, sell, stopLoss;
            QStringList expected;
        };
        const Step steps[] = {
            { "no target reached", kLow, kHigh, kLow, {} },
            { "sell target reached", 0, kLow, 0, { u"ACME: Sell target reached"_s } },
            { "stays on: quiet", 0, kLow, 0, {} },
            { "another target of the same position", 0, 0, kHigh, { u"ACME: Stop loss reached"_s } },
            { "off", 0, 0, 0, {} },
            { "on again", kHigh, 0, 0, { u"ACME: Buy target reached"_s } },
            { "the first of several wins, once", kHigh, kLow, kHigh, { u"ACME: Stop loss reached"_s } },
        };
        for (const Step& step : steps) {
            setTargets(f, acme, step.buy, step.sell, step.stopLoss);
            const size_t before = f.notifications.texts.size();
            w->runCommand(Action::Update);
            QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
            QVERIFY2(titlesSince(f, before, "Growth & Co") == step.expected, step.name);
        }
        QVERIFY(fileExists(f.home.file("Bourselle.alerts")));

        // The memory survives a restart: a new program, reading the file, stays quiet.
        f.window.reset();
        AlertState reread(f.home.file("Bourselle.alerts"));
        QVERIFY(reread.load());
        f.shared->alertState = &reread;
        w = f.open(p);
        const size_t before = f.notifications.texts.size();
        w->runCommand(Action::Update);
        QCOMPARE(f.notifications.texts.size(), before);
        f.window.reset();
    }

    void turnedOffTheyStayQuietWithoutReplayingLater()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        const int32_t acme = f.addPosition(p, "ACME", 10, 1000);
        setTargets(f, acme, 0, kLow, 0);
        CMainWindow* w = f.open(p);

        // Turned off in the Options dialog, apart from the market and colours.
        onNextModal<CDlgOptions>([](CDlgOptions* d) {
            QVERIFY(d->notifyCheck()->isChecked());
            d->notifyCheck()->click();
            d->accept();
        });
        w->runCommand(Action::Options);
        QVERIFY(!f.prefs.alerts.notify);
        w->runCommand(Action::Update);
        QVERIFY(f.notifications.texts.empty());

        // On again: the crossing that happened while off is not announced late.
        f.prefs.alerts.notify = true;
        w->runCommand(Action::Update);
        QVERIFY(f.notifications.texts.empty());
        setTargets(f, acme, 0, 0, 0);
        w->runCommand(Action::Update);
        setTargets(f, acme, 0, kLow, 0);
        w->runCommand(Action::Update);
        QCOMPARE(f.notifications.texts.size(), size_t(1));
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
    }

    void failedUpdateAnnouncesNothing()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        const int32_t acme = f.addPosition(p, "ACME", 10, 1000);
        setTargets(f, acme, 0, kLow, 0);
        f.server->stop();
        f.shared->services.timeoutMs = 2000;
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        QCOMPARE(f.messages.entries().size(), size_t(1)); // the update-failed warning alone
        QVERIFY(f.notifications.texts.empty());
        QVERIFY(!fileExists(f.home.file("Bourselle.alerts")));
    }

    void stateThatCannotBeSavedIsReportedWithTheReason()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("P");
        const int32_t acme = f.addPosition(p, "ACME", 10, 1000);
        setTargets(f, acme, 0, kLow, 0);
        // A folder where the state file belongs: the save cannot replace it.
        QVERIFY(QDir().mkpath(QString::fromStdString(f.home.file("Bourselle.alerts/x"))));
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        QCOMPARE(f.notifications.texts.size(), size_t(1));
        QCOMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.entries()[0].kind, MessageSink::Kind::Warning);
        QCOMPARE(f.messages.entries()[0].text, std::string(messageText(kMsgAlertCheckFailed)));
        QVERIFY2(!f.messages.entries()[0].detail.empty(), "the reason is given");
    }

    void withoutABusTheStatusBarTellsIt()
    {
        WindowFixture f(true);
        f.shared->notifier = nullptr; // the window's own notifier
        const int32_t p = f.addPortfolio("P");
        const int32_t acme = f.addPosition(p, "ACME", 10, 1000);
        const int32_t nwnd = f.addPosition(p, "NWND", 10, 1000);
        setTargets(f, acme, 0, kLow, 0);
        setTargets(f, nwnd, kHigh, 0, 0);
        CMainWindow* w = f.open(p);
        w->runCommand(Action::Update);
        const QString status = w->statusText();
        QVERIFY2(status.startsWith(u" Connected  |  "_s), qPrintable(status));
        QVERIFY2(status.contains(u"ACME: Sell target reached  Price "_s), qPrintable(status));
        QVERIFY2(status.contains(u"  |  NWND: Buy target reached  Price "_s), qPrintable(status));
        QVERIFY2(f.messages.entries().empty(), f.messages.transcript().c_str());
        // The next update starts the status bar afresh.
        w->runCommand(Action::Update);
        QVERIFY2(!w->statusText().contains(u"reached"_s), qPrintable(w->statusText()));
    }
};

QTEST_MAIN(UpdateAlertsTest)
#include "update_alerts_test.moc"
