/*
 * Keeps a window's connection state, status text and market line up to date, and runs its Update.
 * The connection is probed on every tenth tick, and the window is told only when the state
 * changes. The status text is put together from the connection text and the market text, which are
 * refreshed separately. An Update blocks a second one while it runs, and reports its outcome after
 * the busy state has ended.
 */
#include "ui/main/update_controller.h"

#include "app/update_cycle.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "market/web_resource_provider.h"
#include "ui/common/busy_guard.h"
#include "ui/common/wait_cursor.h"
#include "ui/main/main_texts.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_shared.h"
#include "base/clock.h"
#include "view/prefs.h"

#include <QLabel>
#include <QPointer>

UpdateCycle::UpdateCycle(CMainWindow& window)
    : window_(window)
{
}

void UpdateCycle::tickConnection()
{
    // Ticks one to nine only count; the tenth resets the counter and probes.
    if (++ticks_ < 10)
        return;
    ticks_ = 0;
    checkConnection();
}

void UpdateCycle::checkConnection()
{
    const WindowShared& shared = window_.shared();
    const bool now = shared.connectionProbe ? shared.connectionProbe() : isInternetConnected(shared.services);
    // An empty text means that nothing has been reported yet, so the first check goes through even
    // if its result equals the initial state.
    if (now == connected_ && !connectionText_.isEmpty())
        return;
    connected_ = now;
    connectionText_ = QString::fromUtf8(now ? MainText::kConnected : MainText::kNotConnected);
    window_.setStatusText(connectionText_);
    window_.refreshCommandStates();
}

QString UpdateCycle::statusText() const
{
    if (marketText_.isEmpty())
        return connectionText_;
    return connectionText_ + QString::fromUtf8(MainText::kStatusSeparator) + marketText_;
}

void UpdateCycle::showStatus()
{
    window_.setStatusText(statusText());
}

// Fills the market label at once but only stores the status part; showStatus() has to follow for
// the status bar to show it.
void UpdateCycle::refreshMarketLine()
{
    if (!window_.connection())
        return;
    window_.marketLabel()->setText(
        QString::fromStdString(marketLine(window_.database(), window_.connection())));
    // The first call leaves the market part blank; later calls read it from the database.
    if (firstDisplay_) {
        firstDisplay_ = false;
        marketText_.clear();
        return;
    }
    std::string status;
    window_.database().getMarketStatus(window_.connection(), status);
    marketText_ = QString::fromStdString(status);
}

void UpdateCycle::update()
{
    // A second Update while one runs (from this or another window) is ignored.
    if (window_.busy().isBusy() || window_.database().isUpdating() || !window_.connection())
        return;
    WindowShared& shared = window_.shared();
    // Events can be handled while the update runs, so the window may be gone when it returns.
    // Nothing of the window may be touched before the check below.
    QPointer<CMainWindow> alive(&window_);
    window_.setStatusText(QString::fromUtf8(MainText::kStatusUpdating));
    window_.marketLabel()->setText(QString::fromUtf8(MainText::kMarketUpdating));
    // Declared outside the block so that the busy state and the wait cursor end before any message
    // box opens.
    UpdateOutcome outcome;
    {
        BusyGuard busy(window_.busy());
        WaitCursor wait;
        outcome = runUpdate(window_.database(), window_.connection(), shared.prefs.general, shared.services,
            shared.clock.now(), shared.transport);
    }
    if (!alive)
        return;
    showStatus();
    if (!outcome.ok) {
        window_.marketLabel()->clear();
        // A failed save is named as such; the reason goes into the box's detail text.
        const FailureMessage failure = updateFailureMessage(outcome);
        shared.messages.warning(failure.text, failure.reason);
    }
    // Stands outside the failure branch, so a newer version is also offered after an Update that
    // failed.
    if (outcome.newerVersion
        && shared.messages.question(MainText::kNewVersion, MessageSink::Answer::Yes)
            == MessageSink::Answer::Yes
        && shared.openUrl)
        shared.openUrl(siteHomePageUrl(shared.services));
}
