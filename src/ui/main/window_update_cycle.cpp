#include "ui/main/window_update_cycle.h"

#include "analysis/holding_currencies_store.h"
#include "base/clock.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "market/web_resource_provider.h"
#include "ui/common/busy_guard.h"
#include "ui/common/desktop_notifier.h"
#include "ui/common/wait_cursor.h"
#include "ui/main/main_texts.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/program_tasks.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "view/alerts.h"
#include "view/cells.h"
#include "view/operation_messages.h"
#include "view/prefs.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int kConnectionWatchMs = 1000;

} // namespace

WindowUpdateCycle::WindowUpdateCycle(PortfolioWindow& window)
    : window_(window)
{
}

WindowUpdateCycle::~WindowUpdateCycle() = default;

void WindowUpdateCycle::startWatching()
{
    if (!watch_) {
        watch_ = new QTimer(window_.widget());
        watch_->setInterval(kConnectionWatchMs);
        QObject::connect(watch_, &QTimer::timeout, watch_, [this] { checkConnection(); });
    }
    watch_->start();
}

void WindowUpdateCycle::stopWatching()
{
    if (watch_)
        watch_->stop();
}

void WindowUpdateCycle::checkConnection()
{
    const WindowShared& shared = window_.shared();
    const bool now = shared.connectionProbe ? shared.connectionProbe() : isInternetConnected(shared.services);
    if (now == connected_ && !connectionText_.isEmpty())
        return;
    connected_ = now;
    connectionText_ = QString::fromUtf8(now ? MainText::kConnected : MainText::kNotConnected);
    window_.setStatusText(connectionText_);
    window_.refreshCommandStates();
}

QString WindowUpdateCycle::statusText() const
{
    QString text = connectionText_;
    if (!marketText_.isEmpty())
        text += QString::fromUtf8(MainText::kStatusSeparator) + marketText_;
    // "Connected" alone would suggest the quotes are fresh.
    if (lastUpdateFailed_)
        text += QString::fromUtf8(MainText::kStatusSeparator)
            + QString::fromUtf8(messageText(kMsgStatusUpdateFailed));
    return text;
}

void WindowUpdateCycle::showStatus()
{
    window_.setStatusText(statusText());
}

void WindowUpdateCycle::refreshMarketLine()
{
    if (!window_.connection())
        return;
    // Called at start and after every successful update, of this window or another one.
    lastUpdateFailed_ = false;
    BVDatabase& database = window_.shared().database;
    window_.setMarketText(QString::fromStdString(marketLine(database, window_.connection())));
    if (firstDisplay_) {
        firstDisplay_ = false;
        marketText_.clear();
        return;
    }
    std::string status;
    database.getMarketStatus(window_.connection(), status);
    marketText_ = QString::fromStdString(status);
}

void WindowUpdateCycle::update()
{
    // A second Update while one runs (from this or another window) is ignored.
    WindowShared& shared = window_.shared();
    if (window_.busy().isBusy() || shared.database.isUpdating() || !window_.connection())
        return;
    QPointer<QWidget> alive(window_.widget());
    window_.setStatusText(QString::fromUtf8(MainText::kStatusUpdating));
    window_.setMarketText(QString::fromUtf8(MainText::kMarketUpdating));
    UpdateOutcome outcome;
    {
        BusyGuard busy(window_.busy());
        WaitCursor wait;
        // Rates are fetched for the portfolios' base and cash currencies too, not only for the
        // instruments'.
        std::vector<std::string> currencies;
        StoreStatus read;
        if (shared.store)
            currencies = baseAndCashCurrencies(
                *shared.store, shared.database, window_.connection(), QLocale(), read);
        if (!read.ok())
            shared.messages.warning(messageText(kMsgCurrenciesUnreadable), read.reason);
        // The currencies and rates are stored after the quotes: the lists are filled once
        // they are, so no list shows a new instrument unconverted in the base meanwhile.
        WindowGroup& group = window_.group();
        const bool withCurrencies = shared.store && shared.store->isOpen();
        group.setStoringCurrencies(withCurrencies);
        outcome = shared.tasks.runUpdate(shared.database, window_.connection(), shared.prefs.general,
            shared.services, shared.clock, shared.transport, shared.store, currencies);
        group.setStoringCurrencies(false);
        if (withCurrencies && outcome.ok)
            group.refillAll();
    }
    if (!alive)
        return;
    if (!outcome.ok) {
        // The quotes are those of the last successful update: say when that was, and that
        // this attempt failed.
        lastUpdateFailed_ = true;
        window_.setMarketText(
            QString::fromStdString(failedUpdateMarketLine(shared.database, window_.connection())));
    }
    showStatus();
    if (outcome.ok) {
        announceAlerts();
        // The other quotes were stored; the refused ones are named, with each source's reason.
        const FailureMessage refused = refusedQuotesMessage(outcome);
        if (!refused.text.empty())
            shared.messages.warning(refused.text, refused.reason);
        // The quotes stand; what went wrong with their currencies and rates is named after.
        for (const FailureMessage& currency : currencyMessages(outcome))
            shared.messages.warning(currency.text, currency.reason);
    } else {
        // A failed save is named as such; the reason goes into the box's detail text.
        const FailureMessage failure = updateFailureMessage(outcome);
        shared.messages.warning(failure.text, failure.reason);
    }
    if (outcome.newerVersion
        && shared.messages.question(messageText(kMsgNewVersion), MessageSink::Answer::Yes)
            == MessageSink::Answer::Yes)
        window_.openPage(siteHomePageUrl(shared.services));
}

INotificationSink& WindowUpdateCycle::notifier()
{
    WindowShared& shared = window_.shared();
    if (shared.notifier)
        return *shared.notifier;
    if (!desktopNotifier_) {
        // A tray icon only where the desktop has a tray; it shows itself with its first message.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QWidget* window = window_.widget();
            tray_ = new QSystemTrayIcon(QApplication::windowIcon(), window);
            tray_->setToolTip(u"Bourselle"_s);
            QObject::connect(tray_, &QSystemTrayIcon::activated, window, [window] {
                window->showNormal();
                window->raise();
                window->activateWindow();
            });
        }
        desktopNotifier_ = std::make_unique<DesktopNotifier>(
            QDBusConnection::sessionBus(), tray_.data(), [this](const QString& text) {
                statusNotes_.append(text);
                window_.setStatusText(statusText() + QString::fromUtf8(MainText::kStatusSeparator)
                    + statusNotes_.join(QString::fromUtf8(MainText::kStatusSeparator)));
            });
    }
    return *desktopNotifier_;
}

void WindowUpdateCycle::announceAlerts()
{
    WindowShared& shared = window_.shared();
    if (!shared.alertState)
        return;
    statusNotes_.clear();
    // With notifications off the state still moves on, so turning them on again later does
    // not announce crossings of the past.
    INotificationSink* sink = shared.prefs.alerts.notify ? &notifier() : nullptr;
    const CellContext context(CellContext::current().locale, shared.clock);
    std::string error;
    bool ok = false;
    announceNewAlerts(shared.database, window_.connection(), context, *shared.alertState, sink, &error, &ok);
    if (!ok)
        shared.messages.warning(messageText(kMsgAlertCheckFailed), error);
}
