/*
 * Keeps track of the main and the secondary windows and carries out what concerns them together:
 * opening, closing, leaving the program and passing on changes. The windows are not owned; each
 * entry pairs a plain pointer with a guarded one that tells whether the window still exists.
 * Closing or leaving while a download runs is put off: a callback for the end of the busy state
 * starts the same call again through the event loop.
 */
#include "ui/main/window_group.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "ui/common/busy_guard.h"
#include "ui/common/chart_window_list.h"
#include "ui/main/grouped_window.h"
#include "ui/main/window_shared.h"
#include "view/prefs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

// The plain pointer does not notice the window's deletion, but the guarded one becomes null, so
// windows are to be reached through this check.
GroupedWindow* WindowGroup::Member::get() const
{
    return alive ? window : nullptr;
}

WindowGroup::WindowGroup(WindowShared& shared, WindowFactory makeWindow)
    : shared_(shared)
    , makeWindow_(std::move(makeWindow))
{
}

WindowGroup::~WindowGroup() = default;

void WindowGroup::setMainWindow(GroupedWindow* window)
{
    main_ = Member { window, window->widget() };
}

QWidget* WindowGroup::mainWidget() const
{
    return main_.alive;
}

// Secondary windows delete themselves and leave their entries behind. Dropping these first makes
// an empty list mean that no secondary window is open.
void WindowGroup::prune()
{
    secondary_.removeIf([](const Member& w) { return w.alive.isNull(); });
}

// Returns a list of its own, so callers can close windows while looping over it.
QList<GroupedWindow*> WindowGroup::secondaryWindows() const
{
    QList<GroupedWindow*> open;
    for (const Member& w : secondary_) {
        if (GroupedWindow* window = w.get())
            open.append(window);
    }
    return open;
}

GroupedWindow* WindowGroup::newWindow()
{
    if (!makeWindow_)
        return nullptr;
    // A factory, once set, has to return a window: the result is used right away.
    GroupedWindow* window = makeWindow_(*this);
    prune();
    QWidget* widget = window->widget();
    secondary_.append(Member { window, widget });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an area of 1920 by 1080 at the origin the centre is (959, 539), so a window of 800 by
        // 600 moves to (559, 239).
        widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }
    return window;
}

// Every reason to stay is checked before the first window is closed, so a refused exit leaves all
// of them open.
bool WindowGroup::exit()
{
    GroupedWindow* main = main_.get();
    if (!main)
        return false;
    prune();
    // After a failed start neither the check for running tasks nor the question is made.
    if (!main->startFailed()) {
        for (GroupedWindow* w : secondaryWindows()) {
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
        QWidget* widget = main->widget();
        // The timer lets the finished download's calls return before the window closes, and does
        // not fire if the widget is gone. It runs the whole exit again, so the question can come
        // up a second time.
        main->busy().setOnIdle([this, widget] { QTimer::singleShot(0, widget, [this] { exit(); }); });
        return false;
    }
    for (GroupedWindow* w : secondaryWindows())
        close(w->widget());
    secondary_.clear();
    shared_.chartWindows.closeAll();
    main->detach();
    // After a failed first connection the state was never loaded: storing it would overwrite
    // the user's settings with defaults.
    if (!main->startFailed())
        main->storeState();
    main->closeNow();
    // Comes last: whoever ends the program on this signal finds the state stored and the windows
    // told to close.
    emit exited();
    return true;
}

// A widget that is not a secondary window of the group, or no longer exists, is ignored. The entry
// stays in the list until the next prune().
void WindowGroup::close(QWidget* window)
{
    const auto found = std::find_if(
        secondary_.cbegin(), secondary_.cend(), [window](const Member& w) { return w.alive == window; });
    if (found == secondary_.cend() || !found->get())
        return;
    GroupedWindow* secondary = found->window;
    if (secondary->busy().isBusy()) {
        // The later call looks the window up again rather than relying on the entry found now,
        // which may have moved or gone by then.
        secondary->busy().setOnIdle(
            [this, window] { QTimer::singleShot(0, window, [this, window] { close(window); }); });
        return;
    }
    secondary->detach();
    secondary->closeNow();
}

void WindowGroup::toggleOnTop()
{
    GroupedWindow* main = main_.get();
    if (!main)
        return;
    bool& onTop = shared_.prefs.general.alwaysOnTop;
    onTop = !onTop;
    QWidget* widget = main->widget();
    // Changing a window flag hides a visible window in Qt, so the state is read beforehand and the
    // window shown again. One that was hidden stays hidden.
    const bool visible = widget->isVisible();
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        widget->show();
    main->refreshMenuChecks();
    // Queued, as a menu's own click is: a secondary window may be inside a command just now.
    for (GroupedWindow* w : secondaryWindows())
        QMetaObject::invokeMethod(
            w->widget(), [w] { w->refreshMenuChecks(); }, Qt::QueuedConnection);
}

void WindowGroup::refillShowing(int32_t portfolioId)
{
    if (GroupedWindow* main = main_.get(); main && main->currentPortfolioId() == portfolioId)
        main->refillLists();
    for (GroupedWindow* w : secondaryWindows())
        if (w->currentPortfolioId() == portfolioId)
            w->refillLists();
}

// Windows without a portfolio (id 0) have no lists to fill and are passed over.
void WindowGroup::refillAll()
{
    if (GroupedWindow* main = main_.get(); main && main->currentPortfolioId() != 0)
        main->refillLists();
    for (GroupedWindow* w : secondaryWindows())
        if (w->currentPortfolioId() != 0)
            w->refillLists();
}

void WindowGroup::applyOptions()
{
    if (GroupedWindow* main = main_.get())
        main->applyOptions();
    for (GroupedWindow* w : secondaryWindows())
        w->applyOptions();
}
