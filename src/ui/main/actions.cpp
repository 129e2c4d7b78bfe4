/*
 * Keeps one entry per action in an array indexed by the enum's value, and leads menu items and
 * buttons to the same handler. A trigger calls run(), which looks the handler up at that moment,
 * so handlers may be set or replaced after the widgets are added. The widgets' connections hold a
 * pointer to the registry, which must therefore stay in place as long as they can fire.
 */
#include "ui/main/actions.h"

#include <QAction>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Must follow the order of Action, whose value is the index: Print is 0 and finds "Print".
constexpr std::array<const char*, kActionCount> kNames = {
    "Print",
    "PrintPreview",
    "Backup",
    "Exit",
    "Close",
    "NewPortfolio",
    "EditPortfolio",
    "DeletePortfolio",
    "Import",
    "Export",
    "NewPosition",
    "EditPosition",
    "DeletePosition",
    "Sell",
    "Unsell",
    "CopyToPortfolio",
    "MoveToPortfolio",
    "ChooseColumns",
    "DefineDefaultColumns",
    "NewWindow",
    "Favorites",
    "OnTop",
    "Update",
    "ToolsChart",
    "ToolsNews",
    "ToolsInfo",
    "ToolsPrice",
    "BusinessHeadlines",
    "OrganizeFavorites",
    "SymbolFinder",
    "DividendsAndSplits",
    "Performance",
    "Options",
    "About",
    "Chart",
    "News",
    "Info",
    "Price",
};
// A name left out leaves the last element null and stops the build; two names swapped still pass.
static_assert(kNames.back() != nullptr, "every action has its name");

} // namespace

const char* actionName(Action action)
{
    return kNames[static_cast<size_t>(action)];
}

void ActionRegistry::setHandler(Action action, Handler handler)
{
    at(action).handler = std::move(handler);
}

void ActionRegistry::run(Action action) const
{
    if (const Handler& handler = at(action).handler)
        handler();
}

void ActionRegistry::addMenuItem(Action action, QAction* item)
{
    item->setObjectName(QString::fromLatin1(actionName(action)) + u"Action"_s);
    QObject::connect(item, &QAction::triggered, item, [this, action] { run(action); });
    at(action).menuItem = item;
}

QAction* ActionRegistry::menuItem(Action action) const
{
    return at(action).menuItem;
}

void ActionRegistry::addButton(Action action, QPushButton* button)
{
    button->setObjectName(QString::fromLatin1(actionName(action)) + u"Button"_s);
    QObject::connect(button, &QPushButton::clicked, button, [this, action] { run(action); });
    at(action).button = button;
}

QPushButton* ActionRegistry::button(Action action) const
{
    return at(action).button;
}

void ActionRegistry::setButtonEnabled(Action action, bool enabled) const
{
    // Not every action has a button; without one the call does nothing.
    if (QPushButton* b = at(action).button)
        b->setEnabled(enabled);
}

void ActionRegistry::setButtonVisible(Action action, bool visible) const
{
    if (QPushButton* b = at(action).button)
        b->setVisible(visible);
}
