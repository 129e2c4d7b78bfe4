// The actions of the portfolio window, in one registry: each action's name, what it runs, and
// the menu items and buttons that trigger it. Menus, buttons and the lists' keys all go through
// run(), so an action is dispatched in one place. Only what a user can ask for is an action: the
// window's own steps (its start-up, the disclaimer) are calls it queues for itself.
#pragma once

#include <QString>

#include <array>
#include <functional>

class QAction;
class QPushButton;

enum class Action {
    // File
    Print,
    PrintPreview,
    Backup,
    Exit,
    Close,
    // Portfolio
    NewPortfolio,
    EditPortfolio,
    DeletePortfolio,
    Import,
    Export,
    // Position
    NewPosition,
    EditPosition,
    DeletePosition,
    Sell,
    Unsell,
    CopyToPortfolio,
    MoveToPortfolio,
    // View
    ChooseColumns,
    DefineDefaultColumns,
    NewWindow,
    Favorites,
    OnTop,
    Update,
    // Tools: they post the research action of the same kind
    ToolsChart,
    ToolsNews,
    ToolsInfo,
    ToolsPrice,
    BusinessHeadlines,
    OrganizeFavorites,
    SymbolFinder,
    DividendsAndSplits,
    Performance,
    Options,
    // Help
    About,
    // The research buttons
    Chart,
    News,
    Info,
    Price,
};
inline constexpr int kActionCount = static_cast<int>(Action::Price) + 1;

// The action's name, as in the enum ("NewPosition"). Its menu item is the object named
// name + "Action", its button name + "Button", so tests and tools find them by name.
const char* actionName(Action action);

class ActionRegistry {
public:
    using Handler = std::function<void()>;

    void setHandler(Action action, Handler handler);
    // Runs the action's handler; an action without one does nothing.
    void run(Action action) const;

    // The menu-bar item of the action (named), which runs it when triggered.
    void addMenuItem(Action action, QAction* item);
    QAction* menuItem(Action action) const;
    // The button of the action (named), which runs it when clicked.
    void addButton(Action action, QPushButton* button);
    QPushButton* button(Action action) const;
    void setButtonEnabled(Action action, bool enabled) const;
    void setButtonVisible(Action action, bool visible) const;

private:
    struct Entry {
        Handler handler;
        QAction* menuItem = nullptr; // not owned (the menu bar's)
        QPushButton* button = nullptr; // not owned (the window's)
    };
    const Entry& at(Action action) const { return entries_[static_cast<size_t>(action)]; }
    Entry& at(Action action) { return entries_[static_cast<size_t>(action)]; }

    std::array<Entry, kActionCount> entries_;
};
