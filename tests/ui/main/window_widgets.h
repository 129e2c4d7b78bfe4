// The portfolio window's widgets, found by their object names as a user's tool would find them.
#pragma once

#include "ui/main/actions.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/mainwindow.h"
#include "ui/main/quote_bar.h"
#include "ui/main/summary_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

// The named child of the window; a missing one fails the test that asks for it.
template <class T> T* namedChild(const QWidget* window, const char* name)
{
    // The search descends through nested children, so layouts and panels in between don't matter;
    // both the type T and the name must match.
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    // The warning puts the missing name in the test log; the caller still receives null.
    if (!child)
        qWarning("no widget named %s", name);
    return child;
}

// The secondary window that "New Window" of the window makes.
inline CMainWindow* newWindowOf(CMainWindow* window)
{
    // The result is null when the group makes no window, and also when the window it made is not a
    // CMainWindow, as with a factory that returns a test's own GroupedWindow.
    GroupedWindow* made = window->group().newWindow();
    return made ? qobject_cast<CMainWindow*>(made->widget()) : nullptr;
}

inline HoldingListView* listOf(const QWidget* window, CMainWindow::View view)
{
    // A view other than Held gets the sold list.
    return namedChild<HoldingListView>(window, view == CMainWindow::Held ? "heldList" : "soldList");
}
inline HoldingListView* shownList(const CMainWindow* window)
{
    return listOf(window, window->view());
}
inline HoldingTableModel* modelOf(const QWidget* window, CMainWindow::View view)
{
    // The list must exist, since its model is reached through it.
    return listOf(window, view)->holdingModel();
}
inline QPushButton* buttonOf(const QWidget* window, Action action)
{
    // The object name is the action's name followed by "Button"; the joined string lives until the
    // call returns, so c_str() stays valid during the search.
    return namedChild<QPushButton>(window, (std::string(actionName(action)) + "Button").c_str());
}
inline QAction* menuItemOf(const QWidget* window, Action action)
{
    // A QAction is no widget, but it is a QObject below the window, so the same search finds it.
    return namedChild<QAction>(window, (std::string(actionName(action)) + "Action").c_str());
}
inline QuoteBar* quoteBarOf(const QWidget* window)
{
    return namedChild<QuoteBar>(window, "quoteBar");
}
inline SummaryPanel* summaryOf(const QWidget* window)
{
    return namedChild<SummaryPanel>(window, "summaryPanel");
}
inline QLabel* labelOf(const QWidget* window, const char* name)
{
    return namedChild<QLabel>(window, name);
}
inline QCheckBox* checkOf(const QWidget* window, const char* name)
{
    return namedChild<QCheckBox>(window, name);
}
inline QToolButton* portfolioButtonOf(const QWidget* window)
{
    return namedChild<QToolButton>(window, "portfolioButton");
}
inline QTabBar* viewTabsOf(const QWidget* window)
{
    return namedChild<QTabBar>(window, "viewTabs");
}
