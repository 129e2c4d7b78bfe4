// The portfolio window's widgets, top to bottom: the favorites bar, the portfolio button and
// market line, the buttons, the view tabs over the two lists, the summary, the check boxes,
// the quote bar and the status bar. Each has an object name.
#include "analysis/dividends.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_commands.h"
#include "ui/main/main_texts.h"
#include "ui/main/mainwindow.h"
#include "ui/main/quote_bar.h"
#include "ui/main/summary_panel.h"
#include "ui/main/window_shared.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFavoritesHeight = 100;

// Hands back the pointer with its own type, so a widget can be created, named and stored in its
// member in one expression.
template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The constructor calls this once, after loadState and registerActions and before buildMenus. The
// later constructor steps need what is made here: applyToModels the models, applyOptions the
// source note, and the tab and page selection the two stacked lists. Nothing is filled with data
// yet; that waits for startUp.
void CMainWindow::buildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);

    favorites_ = named(new QWidget(central), u"favorites"_s);
    favorites_->setFixedHeight(kFavoritesHeight);
    // Stays hidden until startUp, which shows it in the main window if the preference asks for it.
    favorites_->hide();
    layout->addWidget(favorites_);

    auto* top = new QHBoxLayout();
    portfolioButton_ = named(new QToolButton(central), u"portfolioButton"_s);
    // showPortfolio puts the same two spaces before a name, so the caption keeps its left edge
    // when the portfolio changes.
    portfolioButton_->setText(u"  "_s + QString::fromUtf8(MainText::kNoPortfolio));
    portfolioButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    portfolioButton_->setMinimumWidth(180);
    portfolioButton_->setPopupMode(QToolButton::InstantPopup);
    portfolioButton_->setArrowType(Qt::NoArrow);
    QFont bold = portfolioButton_->font();
    bold.setBold(true);
    portfolioButton_->setFont(bold);
    // The button has no menu attached, so the click itself opens one, and showPortfolioMenu builds
    // it afresh each time.
    connect(portfolioButton_, &QToolButton::clicked, this, &CMainWindow::showPortfolioMenu);
    marketLabel_ = named(new QLabel(central), u"marketLine"_s);
    // Plain text keeps Qt from guessing at rich text, so a "<" or "&" in the line is shown as it
    // is.
    marketLabel_->setTextFormat(Qt::PlainText);
    top->addWidget(portfolioButton_);
    top->addSpacing(8);
    top->addWidget(marketLabel_, 1);
    layout->addLayout(top);

    auto* row = new QHBoxLayout();
    row->setSpacing(3);
    // Creates a button, files it under its action and appends it to the row, so the order of the
    // calls below is the order on the screen. Other methods reach the buttons through actions_ by
    // action; no member holds them.
    auto addButton = [&](Action action, const QString& text, bool hidden = false) {
        auto* b = new QPushButton(text, central);
        b->setAutoDefault(false);
        // The style's width of a button (80 pixels at least) puts the row past the window's
        // default width, and the layout then clips the longer labels; a button may narrow down
        // to its own label instead.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 24);
        // Preferred may shrink below the size hint, so the minimum set above is the real lower
        // limit. The vertical policy stays as the style gave it.
        b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
        // A button is disabled until refreshCommandStates finds its conditions met; before startUp
        // there is neither a database connection nor a portfolio to work on.
        b->setEnabled(false);
        if (hidden)
            b->hide();
        actions_.addButton(action, b);
        row->addWidget(b);
    };
    // A hidden button takes no room in the row, yet it is registered like the others, so
    // buildToolTips still finds it.
    addButton(Action::NewPortfolio, u"P"_s, true);
    addButton(Action::Print, u"R"_s, true);
    addButton(Action::NewPosition, u"Add"_s);
    addButton(Action::EditPosition, u"Edit"_s);
    addButton(Action::DeletePosition, u"Delete"_s);
    // Sell and Unsell are both in the row, but refreshCommandStates and setView show just the one
    // that fits the view: Sell for held positions, Unsell for sold ones.
    addButton(Action::Sell, u"Sell"_s);
    addButton(Action::Unsell, u"Unsell"_s);
    row->addSpacing(8);
    addButton(Action::Chart, u"Chart"_s);
    addButton(Action::News, u"News"_s);
    addButton(Action::Info, u"Info"_s);
    addButton(Action::Price, u"Price"_s);
    row->addSpacing(8);
    addButton(Action::ChooseColumns, u"Columns"_s);
    addButton(Action::Performance, u"Performance"_s);
    // The stretch takes up the spare width and pushes Update to the right edge.
    row->addStretch(1);
    addButton(Action::Update, u"Update"_s);
    layout->addLayout(row);

    tabs_ = named(new QTabBar(central), u"viewTabs"_s);
    // A tab's index is cast to a View and also picks the page of stack_, so the tabs, the pages
    // and the View values must keep the same order.
    tabs_->addTab(QString::fromUtf8(MainText::kHeldTab));
    tabs_->addTab(QString::fromUtf8(MainText::kSoldTab));
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    // Connected only after both tabs are added, because adding the first tab already emits
    // currentChanged, and setView needs the lists and the buttons. The index test drops the -1
    // that Qt sends when no tab is current.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 0 || index == 1)
            setView(static_cast<View>(index));
    });
    layout->addWidget(tabs_);

    stack_ = new QStackedWidget(central);
    // One model and one list per view. The order of this loop gives the stack's page numbers,
    // which setView addresses with the View value.
    for (View view : { Held, Sold }) {
        HoldingLists::List& v = lists_[view];
        v.model = new HoldingTableModel(this);
        v.list = named(new HoldingListView(v.model, stack_), view == Held ? u"heldList"_s : u"soldList"_s);
        stack_->addWidget(v.list);
        connect(v.list, &HoldingListView::headerClicked, this,
            [this, view](int column) { sortBy(view, column); });
        connect(v.list, &HoldingListView::contextMenuAt, this, &CMainWindow::showContextMenu);
        // Posted rather than run at once, so the list finishes handling its key or click before
        // the command opens a dialog or refills the rows.
        connect(v.list, &HoldingListView::rowActivated, this, [this] { postAction(Action::EditPosition); });
        connect(
            v.list, &HoldingListView::deleteRequested, this, [this] { postAction(Action::DeletePosition); });
        // Refilling changes the selection many times over; those signals are skipped and
        // refillLists calls selectionChanged once at the end. The list that is not shown is
        // skipped too, because selectionChanged reads the current list. Giving the view another
        // model would replace its selection model and lose this connection.
        connect(v.list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
            if (!lists_.isRefilling() && view == view_)
                selectionChanged();
        });
    }
    // The lists are the only part with a vertical stretch, so they get the extra height when the
    // window grows.
    layout->addWidget(stack_, 1);

    summary_ = named(new SummaryPanel(shared_.database, shared_.messages, central), u"summaryPanel"_s);
    summary_->setMinimumHeight(64);
    layout->addWidget(summary_);
    // Without a store the callback stays unset. shownReport calls the same function with the same
    // kind of arguments, so the panel and the printed report get their dividends from one
    // calculation.
    if (Store* store = shared_.store)
        summary_->dividendsTotal = [this, store](BVDatabaseConn* connection, int32_t portfolioId,
                                       const HoldingCurrencies* currencies) {
            return recordedDividendsTotal(shared_.database, connection, *store, portfolioId, currencies);
        };

    auto* checks = new QHBoxLayout();
    showSummaryBox_ = named(new QCheckBox(u"Show portfolio su&mmary"_s, central), u"showSummaryCheck"_s);
    selectedOnlyBox_ = named(new QCheckBox(u"For selected items &only"_s, central), u"selectedOnlyCheck"_s);
    alternateBox_ = named(new QCheckBox(u"Color &alternate rows"_s, central), u"alternateRowsCheck"_s);
    itemCount_ = named(new QLabel(central), u"itemCount"_s);
    itemCount_->setTextFormat(Qt::PlainText);
    itemCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    checks->addWidget(showSummaryBox_);
    checks->addSpacing(10);
    checks->addWidget(selectedOnlyBox_);
    checks->addSpacing(10);
    checks->addWidget(alternateBox_);
    checks->addStretch(1);
    checks->addWidget(itemCount_);
    layout->addLayout(checks);
    // The toggles only record the choice and pass it on. setChecked emits toggled just when the
    // state changes, so startUp cannot rely on these handlers for the first display.
    connect(showSummaryBox_, &QCheckBox::toggled, this, [this](bool on) {
        showSummary_ = on;
        applySummaryChecks();
    });
    connect(selectedOnlyBox_, &QCheckBox::toggled, this, [this](bool on) {
        selectedOnly_ = on;
        applySummaryChecks();
    });
    connect(alternateBox_, &QCheckBox::toggled, this, [this](bool on) { lists_.setAlternateRows(on); });

    quoteBar_ = named(new QuoteBar(shared_, busy_, central), u"quoteBar"_s);
    layout->addWidget(quoteBar_);
    // The constructor creates the commands in its initializer list, before this runs. The quote
    // bar's signals go straight to them instead of through the action registry, because most carry
    // the symbol as an argument.
    MainCommands* commands = commands_.get();
    connect(
        quoteBar_, &QuoteBar::symbolFinderRequested, this, [commands] { commands->quoteBarSymbolFinder(); });
    connect(quoteBar_, &QuoteBar::chartRequested, this,
        [commands](const QString& s) { commands->quoteBarChart(s); });
    connect(quoteBar_, &QuoteBar::infoRequested, this,
        [commands](const QString& s) { commands->quoteBarInfo(s); });
    connect(quoteBar_, &QuoteBar::priceFinderRequested, this,
        [commands](const QString& s) { commands->quoteBarPriceFinder(s); });

    setCentralWidget(central);
    statusLabel_ = named(new QLabel(this), u"statusText"_s);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(statusLabel_, 1);
    sourceNote_ = named(new QLabel(QString::fromLatin1(MainText::kSimulatedPrices), this), u"sourceNote"_s);
    sourceNote_->setTextFormat(Qt::PlainText);
    sourceNote_->setStyleSheet(u"QLabel { color: #a00000; font-weight: bold; }"_s);
    // A permanent widget sits at the right and is not covered by temporary status messages, unlike
    // the status text. applyOptions decides whether the note is visible.
    statusBar()->addPermanentWidget(sourceNote_);
    statusBar()->setSizeGripEnabled(true);
    // Last, because it looks up the finished buttons and check boxes.
    buildToolTips();
}

void CMainWindow::buildToolTips()
{
    portfolioButton_->setToolTip(u"Select Portfolio"_s);
    const std::pair<Action, const char*> tips[] = {
        { Action::Print, "Print Portfolio" },
        { Action::NewPortfolio, "New Portfolio" },
        { Action::NewPosition, "Add Position" },
        { Action::EditPosition, "Edit Position" },
        { Action::DeletePosition, "Delete Position" },
        { Action::Sell, "Sell Position" },
        { Action::Unsell, "Unsell Position" },
        { Action::Chart, "Chart" },
        { Action::News, "Recent News" },
        { Action::Info, "Security Information" },
        { Action::Price, "Find Historical Price" },
        { Action::ChooseColumns, "Choose Columns" },
        { Action::Update, "Update View" },
    };
    // An action without a button is passed over, so an entry here does no harm if its button is
    // dropped from the row.
    for (const auto& [action, tip] : tips) {
        if (QPushButton* b = actions_.button(action))
            b->setToolTip(QString::fromUtf8(tip));
    }
    showSummaryBox_->setToolTip(u"Show summary information about this portfolio"_s);
    selectedOnlyBox_->setToolTip(u"Portfolio summary applies to selected items only"_s);
    alternateBox_->setToolTip(u"Show alternate rows in color"_s);
}
