#include "ui/main/window_group.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "ui/common/chart_window_list.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_shared.h"
#include "view/prefs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

WindowGroup::WindowGroup(WindowShared& shared, QObject* parent)
    : QObject(parent)
    , shared_(shared)
{
}

WindowGroup::~WindowGroup() = default;

void WindowGroup::setMainWindow(CMainWindow* window)
{
    main_ = window;
}

CMainWindow* WindowGroup::mainWindow() const
{
    return main_;
}

QWidget* WindowGroup::mainWidget() const
{
    return main_;
}

void WindowGroup::prune()
{
    secondary_.removeIf([](const QPointer<CMainWindow>& w) { return w.isNull(); });
}

QList<QPointer<CMainWindow>> WindowGroup::secondaryWindows() const
{
    QList<QPointer<CMainWindow>> open = secondary_;
    open.removeIf([](const QPointer<CMainWindow>& w) { return w.isNull(); });
    return open;
}

CMainWindow* WindowGroup::newWindow()
{
    auto* window = new CMainWindow(shared_, *this, CMainWindow::Role::Secondary);
    prune();
    secondary_.append(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    return window;
}

bool WindowGroup::exit()
{
    CMainWindow* main = main_;
    if (!main)
        return false;
    prune();
    if (!main->startFailed()) {
        for (const QPointer<CMainWindow>& w : secondary_) {
            if (w->isBusy()) {
                shared_.messages.information(messageText(kMsgTasksInProgress));
                return false;
            }
        }
        if ((!secondary_.isEmpty() || shared_.chartWindows.count() > 0)
            && shared_.messages.question(messageText(kMsgExitConfirm), MessageSink::Answer::No)
                != MessageSink::Answer::Yes)
            return false;
    }
    if (main->busy().isBusy()) {
        // The main window's own download is still running in a nested event loop: leave when it
        // returns.
        main->busy().setOnIdle([this, main] { QTimer::singleShot(0, main, [this] { exit(); }); });
        return false;
    }
    const auto windows = secondary_;
    for (const QPointer<CMainWindow>& w : windows) {
        if (w)
            close(w);
    }
    secondary_.clear();
    shared_.chartWindows.closeAll();
    main->detach();
    // After a failed first connection the state was never loaded: storing it would overwrite
    // the user's settings with defaults.
    if (!main->startFailed())
        main->storeState();
    main->closeNow();
    emit exited();
    return true;
}

void WindowGroup::close(QWidget* window)
{
    const auto found = std::find(secondary_.cbegin(), secondary_.cend(), window);
    if (found == secondary_.cend() || !*found)
        return;
    CMainWindow* secondary = *found;
    if (secondary->busy().isBusy()) {
        secondary->busy().setOnIdle(
            [this, secondary] { QTimer::singleShot(0, secondary, [this, secondary] { close(secondary); }); });
        return;
    }
    secondary->detach();
    secondary->closeNow();
}

void WindowGroup::toggleOnTop()
{
    CMainWindow* main = main_;
    if (!main)
        return;
    bool& onTop = shared_.prefs.general.alwaysOnTop;
    onTop = !onTop;
    const bool visible = main->isVisible();
    main->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        main->show();
    main->refreshMenuChecks();
    for (const QPointer<CMainWindow>& w : secondaryWindows())
        w->postAction(Action::RefreshChecks);
}

void WindowGroup::refillShowing(int32_t portfolioId)
{
    if (main_ && main_->currentPortfolioId() == portfolioId)
        main_->refillLists();
    for (const QPointer<CMainWindow>& w : secondaryWindows())
        if (w->currentPortfolioId() == portfolioId)
            w->refillLists();
}

void WindowGroup::refillAll()
{
    if (main_ && main_->currentPortfolioId() != 0)
        main_->refillLists();
    for (const QPointer<CMainWindow>& w : secondaryWindows())
        if (w->currentPortfolioId() != 0)
            w->refillLists();
}

void WindowGroup::applyOptions()
{
    if (main_)
        main_->applyOptions();
    for (const QPointer<CMainWindow>& w : secondaryWindows())
        w->applyOptions();
}
