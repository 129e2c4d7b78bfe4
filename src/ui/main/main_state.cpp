// What the portfolio window keeps in the preferences: its lists' columns and sort, the shown
// view, the summary and row-colour choices, and its place on the screen.
#include "ui/main/mainwindow.h"

#include "ui/main/window_shared.h"
#include "view/prefs.h"

#include <QGuiApplication>
#include <QScreen>

// Runs before the widgets exist, so it only sets members; the constructor and startUp carry them
// into the tabs, models and check boxes.
void CMainWindow::loadState()
{
    // Window creation: the settings this window starts from.
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    lists_.loadState(prefs);
    showSummary_ = prefs.showPortfolioSummary;
    view_ = prefs.showSoldView ? Sold : Held;
}

void CMainWindow::placeWindow()
{
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    QSize size = this->size();
    // A stored size that is not positive leaves the current one. A smaller one is raised: 700 by
    // 600 becomes 760 by 600 with the minimum of 760 by 480.
    if (prefs.width > 0 && prefs.height > 0)
        size = QSize(prefs.width, prefs.height).expandedTo(minimumSize());
    resize(size);
    const bool placed = prefs.xPos != BVGeneralPrefs::kUnplaced && prefs.yPos != BVGeneralPrefs::kUnplaced;
    QRect frame(QPoint(prefs.xPos, prefs.yPos), size);
    bool onScreen = false;
    if (placed) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            // Any overlap with a screen is enough. A place on a screen since removed fails the
            // test, and the window is centred on the primary screen.
            if (screen->availableGeometry().intersects(frame))
                onScreen = true;
        }
    }
    if (onScreen) {
        move(frame.topLeft());
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void CMainWindow::storeState()
{
    BVGeneralPrefs& prefs = shared_.prefs.general;
    prefs.defaultPortfolio = portfolioId_;
    prefs.showSoldView = view_ == Sold;
    prefs.showPortfolioSummary = showSummary_;
    // A maximized window keeps its normal size here. The position is the frame's corner because
    // move() places the frame, while resize() sets the size without it.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QRect frame(frameGeometry().topLeft(), normal.size());
    prefs.xPos = frame.x();
    prefs.yPos = frame.y();
    prefs.width = normal.width();
    prefs.height = normal.height();
    lists_.storeState(prefs);
}
