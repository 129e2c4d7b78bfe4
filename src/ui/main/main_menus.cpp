// The portfolio window's menus: the menu bar of the main and of secondary windows, the
// portfolio menu under the portfolio button and the lists' context menu; and which commands
// are enabled or checked.
#include "ui/main/holding_list_view.h"
#include "ui/main/main_texts.h"
#include "ui/main/mainwindow.h"
#include "ui/main/quote_bar.h"
#include "ui/main/window_shared.h"
#include "ui/main/window_update_cycle.h"

#include "data/lists.h"
#include "view/prefs.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One line of a menu table: the action to run and its caption, in which "&" marks the mnemonic
// letter.
struct MenuItem {
    std::optional<Action> action; // none: a separator
    const char* text;
};
// The menu builder tests only the missing action and goes on to the next entry, so the null text
// is never read.
constexpr MenuItem kSeparator { std::nullopt, nullptr };

} // namespace

// Builds the menu bar from tables and registers each item under its action. The two kinds of
// window differ in three places: File ends with Exit in the main window and with Close in a
// secondary one, and only the main window has Copy To Portfolio in the Position menu and a Help
// menu. It must run before refreshMenuChecks and addShortcuts, which look the items up.
void CMainWindow::buildMenus()
{
    const bool main = isMainWindow();
    QMenuBar* bar = menuBar();
    auto addMenu = [&](const QString& title, std::initializer_list<MenuItem> items) {
        QMenu* menu = bar->addMenu(title);
        for (const MenuItem& item : items) {
            if (!item.action) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            // These two show a state, not just a command; refreshMenuChecks gives them their
            // marks.
            if (item.action == Action::Favorites || item.action == Action::OnTop)
                action->setCheckable(true);
            actions_.addMenuItem(*item.action, action);
            // Qt flips the mark of a checkable item on every click. Setting it again from the
            // preferences keeps it true even when the command left the preference unchanged.
            connect(action, &QAction::triggered, this, &CMainWindow::refreshMenuChecks);
        }
        return menu;
    };
    if (main)
        addMenu(u"&File"_s,
            { { Action::Print, "&Print..." }, { Action::PrintPreview, "Print Pre&view..." },
                { Action::Backup, "&Backup..." }, { Action::Exit, "E&xit" } });
    else
        addMenu(u"&File"_s,
            { { Action::Print, "&Print..." }, { Action::PrintPreview, "Print Pre&view..." },
                { Action::Backup, "&Backup..." }, { Action::Close, "&Close" } });
    addMenu(u"&Portfolio"_s,
        { { Action::NewPortfolio, "&New" }, { Action::EditPortfolio, "&Edit" },
            { Action::DeletePortfolio, "&Delete" }, kSeparator, { Action::Import, "&Import" },
            { Action::Export, "E&xport" } });
    if (main)
        addMenu(u"Po&sition"_s,
            { { Action::NewPosition, "&New" }, { Action::EditPosition, "&Edit" },
                { Action::DeletePosition, "&Delete" }, kSeparator, { Action::Sell, "&Sell" },
                { Action::Unsell, "&Unsell" }, kSeparator,
                { Action::CopyToPortfolio, "&Copy To Portfolio..." },
                { Action::MoveToPortfolio, "&Move To Portfolio..." } });
    else
        addMenu(u"Po&sition"_s,
            { { Action::NewPosition, "&New" }, { Action::EditPosition, "&Edit" },
                { Action::DeletePosition, "&Delete" }, kSeparator, { Action::Sell, "&Sell" },
                { Action::Unsell, "&Unsell" }, kSeparator,
                { Action::MoveToPortfolio, "&Move To Portfolio..." } });
    addMenu(u"&View"_s,
        { { Action::ChooseColumns, "&Choose Columns" },
            { Action::DefineDefaultColumns, "&Define Default Columns" }, kSeparator,
            { Action::NewWindow, main ? "&New Window" : "&New Window     " },
            { Action::Favorites, "&Favorites" }, { Action::OnTop, "&On Top" }, kSeparator,
            { Action::Update, "&Update" } });
    // The first four entries have action values of their own, such as ToolsChart beside the
    // button's Chart. The context menu uses the Tools values too.
    addMenu(u"&Tools"_s,
        { { Action::ToolsChart, "&Chart" }, { Action::ToolsNews, "Recent &News" },
            { Action::ToolsInfo, "Security &Information" }, { Action::ToolsPrice, "&Historical Price" },
            kSeparator, { Action::BusinessHeadlines, "&Business Headlines" },
            { Action::OrganizeFavorites, "Organize &Favorites..." },
            { Action::SymbolFinder, "&Symbol Finder" },
            { Action::DividendsAndSplits, "&Dividends and Splits..." },
            { Action::Performance, "&Performance..." }, kSeparator, { Action::Options, "&Options..." } });
    if (main)
        addMenu(u"&Help"_s, { { Action::About, "&About Bourselle!" } });
    // Only now are the items registered that the shortcuts are attached to.
    addShortcuts();
}

// The items are used without a null test, so Print, New Position, Update, Edit Position and Delete
// Position must stay in the menus of both kinds of window.
void CMainWindow::addShortcuts()
{
    // The keys desktop users expect; the menus show them beside their items.
    actions_.menuItem(Action::Print)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actions_.menuItem(Action::NewPosition)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    actions_.menuItem(Action::Update)->setShortcut(QKeySequence(Qt::Key_F5));
    // Enter and Delete act on the selected rows, so the lists take them as keys of their own
    // (the quote bar's edit keeps their usual meaning); the menu only shows them.
    const std::pair<Action, QKeySequence> listKeys[] = {
        { Action::EditPosition, QKeySequence(Qt::Key_Enter) },
        { Action::DeletePosition, QKeySequence(QKeySequence::Delete) },
    };
    for (const auto& [id, key] : listKeys) {
        QAction* action = actions_.menuItem(id);
        // Qt shows the text after a tab in the menu's shortcut column without registering a key.
        // "&Edit" thus becomes "&Edit", a tab and "Enter", while the key press itself still goes
        // to the widget with the focus. A real shortcut here would take Delete away from the quote
        // bar's edit.
        action->setText(action->text() + u'\t' + key.toString(QKeySequence::NativeText));
    }
}

// Works out from scratch which buttons can be used, from the shown portfolio, the connection state
// and the portfolios in the database. It has to be called again after any of these changes, as
// showPortfolio, startUp and onDatabaseEvent do.
void CMainWindow::refreshCommandStates()
{
    const bool hasPortfolio = portfolioId_ != 0;
    // This is the update cycle's state, not connection_, which is the window's handle to the
    // database.
    const bool connected = update_->isConnected();
    // These need a shown portfolio only and stay usable while not connected.
    for (Action a : { Action::Print, Action::NewPosition, Action::EditPosition, Action::DeletePosition,
             Action::Sell, Action::Unsell, Action::ChooseColumns, Action::Performance })
        actions_.setButtonEnabled(a, hasPortfolio);
    actions_.setButtonVisible(Action::Sell, view_ == Held);
    actions_.setButtonVisible(Action::Unsell, view_ == Sold);
    // These need both a portfolio and a connection; Update below needs just the connection.
    for (Action a : { Action::Chart, Action::News, Action::Info, Action::Price })
        actions_.setButtonEnabled(a, connected && hasPortfolio);
    actions_.setButtonEnabled(Action::Update, connected);
    quoteBar_->setConnected(connected);
    BVPortfolioItemList portfolios;
    // No database connection or a failed query counts as having no portfolios: the portfolio
    // button is then disabled and the lists show the hint for creating one.
    const bool any = connection_ && shared_.database.getPortfolios(connection_, portfolios) == BVDatabase::Ok
        && portfolios.count() > 0;
    portfolioButton_->setEnabled(any);
    // Without a portfolio the window would be a blank list: it says where to go instead.
    const char* hint = hasPortfolio ? "" : any ? MainText::kHintChoosePortfolio : MainText::kHintNoPortfolios;
    // Both lists get the hint, so it is still there after a change of tab. With three portfolios
    // and none shown it is kHintChoosePortfolio; with no portfolios at all it is
    // kHintNoPortfolios.
    for (View view : { Held, Sold })
        lists_[view].list->setPlaceholderText(QString::fromUtf8(hint));
}

// The marks follow the shared preferences and not the items' own state, so a window agrees with a
// choice made in another one once this runs.
void CMainWindow::refreshMenuChecks()
{
    if (QAction* a = actions_.menuItem(Action::Favorites))
        a->setChecked(shared_.prefs.general.showFavorites);
    if (QAction* a = actions_.menuItem(Action::OnTop))
        a->setChecked(shared_.prefs.general.alwaysOnTop);
}

// Reads the portfolios from the database at each click, so new, renamed and deleted ones are right
// without any bookkeeping. Each entry carries its portfolio id as data, and "(None)" carries 0,
// which showPortfolio takes as no portfolio.
void CMainWindow::showPortfolioMenu()
{
    BVPortfolioItemList portfolios;
    // After a failed query the list may be partly filled; clearing it leaves a menu with just
    // "(None)".
    if (!connection_ || shared_.database.getPortfolios(connection_, portfolios) != BVDatabase::Ok)
        portfolios.clear();
    QMenu menu(this);
    QAction* none = menu.addAction(u" "_s + QString::fromUtf8(MainText::kNoPortfolio));
    none->setCheckable(true);
    none->setChecked(portfolioId_ == 0);
    none->setData(0);
    if (portfolios.count() > 0)
        menu.addSeparator();
    for (int i = 0; i < portfolios.count(); ++i) {
        const BVPortfolioItem* p = portfolios.portfolioAt(i);
        // Menu texts treat "&" as a mnemonic; a name's own "&" is doubled so it shows as typed.
        QString name = QString::fromStdString(p->name);
        name.replace(u"&"_s, u"&&"_s);
        QAction* a = menu.addAction(u" "_s + name);
        a->setCheckable(true);
        a->setChecked(p->id == portfolioId_);
        a->setData(p->id);
    }
    // Opens at the button's lower left corner and waits. The result is null when the user
    // dismisses the menu; the shown portfolio then stays and the list gets the focus back.
    QAction* chosen = menu.exec(portfolioButton_->mapToGlobal(QPoint(0, portfolioButton_->height())));
    if (chosen)
        showPortfolio(chosen->data().toInt());
    else
        focusList();
}

// The entries are connected to nothing: each carries its action as a number, and the chosen one is
// run after the menu has closed. Dismissing the menu runs nothing.
void CMainWindow::showContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    auto add = [&](Action action, const QString& text) {
        QAction* a = menu.addAction(text);
        a->setData(static_cast<int>(action));
        return a;
    };
    add(Action::NewPosition, u"&New"_s);
    // Without a selected row there is nothing to edit, sell or move, so only New and the three
    // research entries are offered.
    if (currentList()->selectedCount() > 0) {
        QAction* edit = add(Action::EditPosition, u"&Edit"_s);
        // The default entry is the command that activating a row also runs.
        menu.setDefaultAction(edit);
        add(Action::DeletePosition, u"&Delete"_s);
        // The same rule as for the buttons: held positions can be sold, sold ones unsold.
        if (view_ == Held)
            add(Action::Sell, u"&Sell"_s);
        else
            add(Action::Unsell, u"&Unsell"_s);
        menu.addSeparator();
        add(Action::CopyToPortfolio, u"&Copy To Portfolio..."_s);
        add(Action::MoveToPortfolio, u"&Move To Portfolio..."_s);
    }
    menu.addSeparator();
    add(Action::ToolsChart, u"&Chart"_s);
    add(Action::ToolsInfo, u"&Information"_s);
    add(Action::ToolsPrice, u"&Historical Price"_s);
    if (QAction* chosen = menu.exec(globalPos))
        runCommand(static_cast<Action>(chosen->data().toInt()));
}
