// The portfolio window's menus: the menu bar of the main and of secondary windows, the
// portfolio menu under the portfolio button and the lists' context menu.
#include "ui/main/command_ids.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/main_texts.h"
#include "ui/main/mainwindow.h"
#include "ui/main/window_shared.h"

#include "data/lists.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

struct MenuItem {
    int id; // 0: separator
    const char* text;
};

} // namespace

void CMainWindow::buildMenus()
{
    const bool main = isMainWindow();
    QMenuBar* bar = menuBar();
    auto addMenu = [&](const QString& title, std::initializer_list<MenuItem> items) {
        QMenu* menu = bar->addMenu(title);
        for (const MenuItem& item : items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setData(item.id);
            const int id = item.id;
            if (id == Command::Favorites || id == Command::OnTop)
                action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, id] {
                runCommand(id);
                refreshMenuChecks();
            });
            actions_.append(action);
        }
        return menu;
    };
    if (main)
        addMenu(u"&File"_s,
            { { Command::Print, "&Print..." }, { Command::PrintPreview, "Print Pre&view..." },
                { Command::Backup, "&Backup..." }, { Command::Exit, "E&xit" } });
    else
        addMenu(u"&File"_s,
            { { Command::Print, "&Print..." }, { Command::PrintPreview, "Print Pre&view..." },
                { Command::Backup, "&Backup..." }, { Command::Close, "&Close" } });
    addMenu(u"&Portfolio"_s,
        { { Command::NewPortfolio, "&New" }, { Command::EditPortfolio, "&Edit" },
            { Command::DeletePortfolio, "&Delete" }, { 0, nullptr }, { Command::Import, "&Import" },
            { Command::Export, "E&xport" } });
    if (main)
        addMenu(u"Po&sition"_s,
            { { Command::NewPosition, "&New" }, { Command::EditPosition, "&Edit" },
                { Command::DeletePosition, "&Delete" }, { 0, nullptr }, { Command::Sell, "&Sell" },
                { Command::Unsell, "&Unsell" }, { 0, nullptr },
                { Command::CopyToPortfolio, "&Copy To Portfolio..." },
                { Command::MoveToPortfolio, "&Move To Portfolio..." } });
    else
        addMenu(u"Po&sition"_s,
            { { Command::NewPosition, "&New" }, { Command::EditPosition, "&Edit" },
                { Command::DeletePosition, "&Delete" }, { 0, nullptr }, { Command::Sell, "&Sell" },
                { Command::Unsell, "&Unsell" }, { 0, nullptr },
                { Command::MoveToPortfolio, "&Move To Portfolio..." } });
    addMenu(u"&View"_s,
        { { Command::ChooseColumns, "&Choose Columns" },
            { Command::DefineDefaultColumns, "&Define Default Columns" }, { 0, nullptr },
            { Command::NewWindow, main ? "&New Window" : "&New Window     " },
            { Command::Favorites, "&Favorites" }, { Command::OnTop, "&On Top" }, { 0, nullptr },
            { Command::Update, "&Update" } });
    addMenu(u"&Tools"_s,
        { { Command::ToolsChart, "&Chart" }, { Command::ToolsNews, "Recent &News" },
            { Command::ToolsInfo, "Security &Information" }, { Command::ToolsPrice, "&Historical Price" },
            { 0, nullptr }, { Command::BusinessHeadlines, "&Business Headlines" },
            { Command::OrganizeFavorites, "Organize &Favorites..." },
            { Command::SymbolFinder, "&Symbol Finder" },
            { Command::DividendsAndSplits, "&Dividends and Splits..." }, { 0, nullptr },
            { Command::Options, "&Options..." } });
    if (main)
        addMenu(u"&Help"_s, { { Command::About, "&About Bourselle!" } });
    addShortcuts();
}

void CMainWindow::addShortcuts()
{
    // The keys desktop users expect; the menus show them beside their items.
    menuAction(Command::Print)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    menuAction(Command::NewPosition)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    menuAction(Command::Update)->setShortcut(QKeySequence(Qt::Key_F5));
    // Enter and Delete act on the selected rows, so the lists take them as keys of their own
    // (the quote bar's edit keeps their usual meaning); the menu only shows them.
    const std::pair<int, QKeySequence> listKeys[] = {
        { Command::EditPosition, QKeySequence(Qt::Key_Enter) },
        { Command::DeletePosition, QKeySequence(QKeySequence::Delete) },
    };
    for (const auto& [id, key] : listKeys) {
        QAction* action = menuAction(id);
        action->setText(action->text() + u'\t' + key.toString(QKeySequence::NativeText));
    }
}

void CMainWindow::buildToolTips()
{
    portfolioButton_->setToolTip(u"Select Portfolio"_s);
    const std::pair<int, const char*> tips[] = {
        { Command::Print, "Print Portfolio" },
        { Command::NewPortfolio, "New Portfolio" },
        { Command::NewPosition, "Add Position" },
        { Command::EditPosition, "Edit Position" },
        { Command::DeletePosition, "Delete Position" },
        { Command::Sell, "Sell Position" },
        { Command::Unsell, "Unsell Position" },
        { Command::Chart, "Chart" },
        { Command::News, "Recent News" },
        { Command::Info, "Security Information" },
        { Command::Price, "Find Historical Price" },
        { Command::ChooseColumns, "Choose Columns" },
        { Command::Update, "Update View" },
    };
    for (const auto& [id, tip] : tips) {
        if (QPushButton* b = button(id))
            b->setToolTip(QString::fromUtf8(tip));
    }
    showSummaryBox_->setToolTip(u"Show summary information about this portfolio"_s);
    selectedOnlyBox_->setToolTip(u"Portfolio summary applies to selected items only"_s);
    alternateBox_->setToolTip(u"Show alternate rows in color"_s);
}

void CMainWindow::showPortfolioMenu()
{
    BVPortfolioItemList portfolios;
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
    QAction* chosen = menu.exec(portfolioButton_->mapToGlobal(QPoint(0, portfolioButton_->height())));
    if (chosen)
        showPortfolio(chosen->data().toInt());
    else
        focusList();
}

void CMainWindow::showContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    auto add = [&](int id, const QString& text) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        return a;
    };
    add(Command::NewPosition, u"&New"_s);
    if (currentList()->selectedCount() > 0) {
        QAction* edit = add(Command::EditPosition, u"&Edit"_s);
        menu.setDefaultAction(edit);
        add(Command::DeletePosition, u"&Delete"_s);
        if (view_ == Held)
            add(Command::Sell, u"&Sell"_s);
        else
            add(Command::Unsell, u"&Unsell"_s);
        menu.addSeparator();
        add(Command::CopyToPortfolio, u"&Copy To Portfolio..."_s);
        add(Command::MoveToPortfolio, u"&Move To Portfolio..."_s);
    }
    menu.addSeparator();
    add(Command::ToolsChart, u"&Chart"_s);
    add(Command::ToolsInfo, u"&Information"_s);
    add(Command::ToolsPrice, u"&Historical Price"_s);
    if (QAction* chosen = menu.exec(globalPos))
        runCommand(chosen->data().toInt());
}
