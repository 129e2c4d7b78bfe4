#include "ui/main/mainwindow.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "ui/common/chart_window_list.h"
#include "ui/common/wait_cursor.h"
#include "ui/main/command_ids.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_commands.h"
#include "ui/main/main_texts.h"
#include "ui/main/quote_bar.h"
#include "ui/main/summary_panel.h"
#include "ui/main/update_controller.h"
#include "ui/main/window_shared.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/comparer.h"
#include "view/prefs.h"
#include "view/price_history.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFavoritesHeight = 100;
constexpr QSize kInitialSize(860, 560);
constexpr QSize kMinimumSize(760, 480);

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The "%d" places of a count text filled in order.
QString fillCounts(const char* pattern, int first, int second)
{
    QString text = QString::fromUtf8(pattern);
    const qsizetype a = text.indexOf(u"%d"_s);
    if (a >= 0)
        text.replace(a, 2, QString::number(first));
    const qsizetype b = text.indexOf(u"%d"_s);
    if (b >= 0)
        text.replace(b, 2, QString::number(second));
    return text;
}

} // namespace

CMainWindow::CMainWindow(WindowShared& shared, CMainWindow* mainWindow)
    : shared_(shared)
    , mainWindow_(mainWindow)
    , commands_(std::make_unique<MainCommands>(*this))
    , update_(std::make_unique<UpdateCycle>(*this))
{
    setAttribute(Qt::WA_DeleteOnClose, mainWindow != nullptr);
    setWindowTitle(QString::fromUtf8(MainText::kTitleNone));

    // Window creation: the settings this window starts from.
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    columns_[Held] = prefs.heldColumns.empty() ? ColumnCatalogue::defaultColumns(true) : prefs.heldColumns;
    columns_[Sold] = prefs.soldColumns.empty() ? ColumnCatalogue::defaultColumns(false) : prefs.soldColumns;
    sortColumn_ = { prefs.heldSortBy, prefs.soldSortBy };
    ascending_ = { prefs.heldSortAscending, prefs.soldSortAscending };
    showSummary_ = prefs.showPortfolioSummary;
    alternateRows_ = prefs.alternateRowColors;
    view_ = prefs.showSoldView ? Sold : Held;

    buildLayout();
    buildMenus();
    for (View v : { Held, Sold }) {
        models_[v]->setColumns(columns_[v]);
        models_[v]->setSort(sortColumn_[v], ascending_[v]);
        models_[v]->setAlternateRows(alternateRows_);
    }
    applyColors();
    tabs_->setCurrentIndex(view_);
    stack_->setCurrentIndex(view_);
    refreshMenuChecks();
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &CMainWindow::tick);
    timer_->start();
    shared_.database.addListener(this);
    postCommand(Command::StartUp);
}

CMainWindow::~CMainWindow()
{
    detach();
}

void CMainWindow::detach()
{
    // No event may reach a window that is gone. Done once, when the window closes, so a window
    // deleted later never touches the database again.
    if (detached_)
        return;
    detached_ = true;
    timer_->stop();
    shared_.database.removeListener(this);
    if (connection_) {
        shared_.database.disconnect(connection_);
        connection_ = nullptr;
    }
}

BVDatabase& CMainWindow::database() const
{
    return shared_.database;
}

void CMainWindow::buildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);

    favorites_ = new QWidget(central);
    favorites_->setFixedHeight(kFavoritesHeight);
    favorites_->hide();
    layout->addWidget(favorites_);

    auto* top = new QHBoxLayout();
    portfolioButton_ = new QToolButton(central);
    portfolioButton_->setText(u"  "_s + QString::fromUtf8(MainText::kNoPortfolio));
    portfolioButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    portfolioButton_->setMinimumWidth(180);
    portfolioButton_->setPopupMode(QToolButton::InstantPopup);
    portfolioButton_->setArrowType(Qt::NoArrow);
    QFont bold = portfolioButton_->font();
    bold.setBold(true);
    portfolioButton_->setFont(bold);
    connect(portfolioButton_, &QToolButton::clicked, this, &CMainWindow::showPortfolioMenu);
    marketLabel_ = new QLabel(central);
    marketLabel_->setTextFormat(Qt::PlainText);
    top->addWidget(portfolioButton_);
    top->addSpacing(8);
    top->addWidget(marketLabel_, 1);
    layout->addLayout(top);

    auto* row = new QHBoxLayout();
    row->setSpacing(3);
    auto addButton = [&](int id, const QString& text, bool hidden = false) {
        auto* b = new QPushButton(text, central);
        b->setProperty("commandId", id);
        b->setAutoDefault(false);
        b->setEnabled(false);
        if (hidden)
            b->hide();
        connect(b, &QPushButton::clicked, this, [this, id] { runCommand(id); });
        buttons_.append(b);
        row->addWidget(b);
        return b;
    };
    addButton(Command::NewPortfolio, u"P"_s, true);
    addButton(Command::Print, u"R"_s, true);
    addButton(Command::NewPosition, u"Add"_s);
    addButton(Command::EditPosition, u"Edit"_s);
    addButton(Command::DeletePosition, u"Delete"_s);
    addButton(Command::Sell, u"Sell"_s);
    addButton(Command::Unsell, u"Unsell"_s);
    row->addSpacing(8);
    addButton(Command::Chart, u"Chart"_s);
    addButton(Command::News, u"News"_s);
    addButton(Command::Info, u"Info"_s);
    addButton(Command::Price, u"Price"_s);
    row->addSpacing(8);
    addButton(Command::ChooseColumns, u"Columns"_s);
    row->addStretch(1);
    addButton(Command::Update, u"Update"_s);
    layout->addLayout(row);

    tabs_ = new QTabBar(central);
    tabs_->addTab(QString::fromUtf8(MainText::kHeldTab));
    tabs_->addTab(QString::fromUtf8(MainText::kSoldTab));
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 0 || index == 1)
            setView(static_cast<View>(index));
    });
    layout->addWidget(tabs_);

    stack_ = new QStackedWidget(central);
    for (View v : { Held, Sold }) {
        models_[v] = new HoldingTableModel(this);
        lists_[v] = new HoldingListView(models_[v], stack_);
        stack_->addWidget(lists_[v]);
        connect(
            lists_[v], &HoldingListView::headerClicked, this, [this, v](int column) { sortBy(v, column); });
        connect(lists_[v], &HoldingListView::contextMenuAt, this, &CMainWindow::showContextMenu);
        connect(
            lists_[v], &HoldingListView::rowActivated, this, [this] { postCommand(Command::EditPosition); });
        connect(lists_[v], &HoldingListView::deleteRequested, this,
            [this] { postCommand(Command::DeletePosition); });
    }
    layout->addWidget(stack_, 1);

    summary_ = new SummaryPanel(shared_.database, shared_.messages, central);
    summary_->setMinimumHeight(64);
    layout->addWidget(summary_);
    if (Store* store = shared_.store)
        summary_->dividendsTotal = [this, store](BVDatabaseConn* connection, int32_t portfolioId) {
            return recordedDividendsTotal(shared_.database, connection, *store, portfolioId);
        };

    auto* checks = new QHBoxLayout();
    showSummaryBox_ = new QCheckBox(u"Show portfolio su&mmary"_s, central);
    selectedOnlyBox_ = new QCheckBox(u"For selected items &only"_s, central);
    alternateBox_ = new QCheckBox(u"Color &alternate rows"_s, central);
    itemCount_ = new QLabel(central);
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
    connect(showSummaryBox_, &QCheckBox::toggled, this, [this](bool on) {
        showSummary_ = on;
        applySummaryChecks();
    });
    connect(selectedOnlyBox_, &QCheckBox::toggled, this, [this](bool on) {
        selectedOnly_ = on;
        applySummaryChecks();
    });
    connect(alternateBox_, &QCheckBox::toggled, this, [this](bool on) {
        alternateRows_ = on;
        for (HoldingTableModel* m : models_)
            m->setAlternateRows(on);
    });

    quoteBar_ = new QuoteBar(shared_, busy_, central);
    layout->addWidget(quoteBar_);
    connect(quoteBar_, &QuoteBar::symbolFinderRequested, this, [this] { commands_->quoteBarSymbolFinder(); });
    connect(quoteBar_, &QuoteBar::chartRequested, this,
        [this](const QString& s) { commands_->quoteBarChart(s); });
    connect(
        quoteBar_, &QuoteBar::infoRequested, this, [this](const QString& s) { commands_->quoteBarInfo(s); });
    connect(quoteBar_, &QuoteBar::priceFinderRequested, this,
        [this](const QString& s) { commands_->quoteBarPriceFinder(s); });

    setCentralWidget(central);
    statusLabel_ = new QLabel(this);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(statusLabel_, 1);
    sourceNote_ = new QLabel(QString::fromLatin1(MainText::kSimulatedPrices), this);
    sourceNote_->setTextFormat(Qt::PlainText);
    sourceNote_->setStyleSheet(u"QLabel { color: #a00000; font-weight: bold; }"_s);
    statusBar()->addPermanentWidget(sourceNote_);
    showSourceNote();
    statusBar()->setSizeGripEnabled(true);
    buildToolTips();
}

QPushButton* CMainWindow::button(int commandId) const
{
    for (QPushButton* b : buttons_) {
        if (b->property("commandId").toInt() == commandId)
            return b;
    }
    return nullptr;
}

QAction* CMainWindow::menuAction(int commandId) const
{
    for (QAction* a : actions_) {
        if (a->data().toInt() == commandId)
            return a;
    }
    return nullptr;
}

void CMainWindow::setButtonVisible(int commandId, bool visible)
{
    if (QPushButton* b = button(commandId))
        b->setVisible(visible);
}

bool CMainWindow::isBusy() const
{
    if (busy_.isBusy())
        return true;
    // A modal dialog of this window (Qt does not disable the window under it).
    const auto dialogs = findChildren<QDialog*>();
    for (const QDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog->isModal())
            return true;
    }
    const QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* w = modal; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

std::vector<int32_t> CMainWindow::selectedIds() const
{
    return currentList()->selectedIds();
}

void CMainWindow::postCommand(int32_t commandId)
{
    QMetaObject::invokeMethod(
        this, [this, commandId] { runCommand(commandId); }, Qt::QueuedConnection);
}

void CMainWindow::runCommand(int commandId)
{
    switch (commandId) {
    case Command::StartUp:
        startUp();
        return;
    case Command::RefreshChecks:
        refreshMenuChecks();
        return;
    case Command::NotifyPortfolios:
    case Command::NotifyHoldings:
    case Command::NotifyQuotes:
        // The window redraws through the database's events instead.
        return;
    default:
        commands_->run(commandId);
    }
}

void CMainWindow::startUp()
{
    if (started_)
        return;
    started_ = true;
    connection_ = shared_.database.connect(
        this, Command::NotifyPortfolios, Command::NotifyHoldings, Command::NotifyQuotes);
    if (!connection_) {
        startFailed_ = true;
        shared_.messages.error(messageText(kMsgOpenDatabaseFailed));
        if (isMainWindow())
            postCommand(Command::Exit);
        else
            postCommand(Command::Close);
        emit started();
        return;
    }
    shared_.database.setMarket(connection_, shared_.prefs.general.market);

    showSummaryBox_->setChecked(showSummary_);
    selectedOnlyBox_->setChecked(selectedOnly_);
    alternateBox_->setChecked(alternateRows_);
    applySummaryChecks();

    if (isMainWindow()) {
        favorites_->setVisible(shared_.prefs.general.showFavorites);
        placeWindow();
    }
    show();
    if (isMainWindow() && shared_.prefs.general.alwaysOnTop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
    update_->refreshMarketLine();
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    const int32_t first = prefs.hidePortfolios ? 0 : prefs.defaultPortfolio;
    refillLists();
    showPortfolio(first);
    refreshCommandStates();
    updateItemCount();
    if (isMainWindow())
        postCommand(Command::Disclaimer); // which then asks the welcome question
    emit started();
}

void CMainWindow::placeWindow()
{
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    QSize size = this->size();
    if (prefs.width > 0 && prefs.height > 0)
        size = QSize(prefs.width, prefs.height).expandedTo(minimumSize());
    resize(size);
    const bool placed = prefs.xPos != BVGeneralPrefs::kUnplaced && prefs.yPos != BVGeneralPrefs::kUnplaced;
    QRect frame(QPoint(prefs.xPos, prefs.yPos), size);
    bool onScreen = false;
    if (placed) {
        for (const QScreen* screen : QGuiApplication::screens()) {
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

void CMainWindow::showPortfolio(int32_t id)
{
    BVPortfolioItem portfolio;
    if (id != 0
        && (!connection_ || shared_.database.getPortfolio(connection_, id, portfolio) != BVDatabase::Ok))
        id = 0;
    const QString name = id != 0 ? fromUtf8(portfolio.name) : QString::fromUtf8(MainText::kNoPortfolio);
    portfolioButton_->setText(u"  "_s + name);
    setWindowTitle(id != 0 ? QString::fromUtf8(MainText::kTitle).replace(u"%s"_s, name)
                           : QString::fromUtf8(MainText::kTitleNone));
    portfolioName_ = id != 0 ? portfolio.name : std::string();
    if (id == portfolioId_) {
        focusList();
        return;
    }
    portfolioId_ = id;
    lastSelected_ = {};
    refreshCommandStates();
    refillLists();
}

void CMainWindow::refillLists()
{
    WaitCursor wait;
    BVHoldingItemList held;
    BVHoldingItemList sold;
    if (portfolioId_ != 0 && connection_) {
        const int heldResult = shared_.database.getHoldings(connection_, portfolioId_, true, false, held);
        const int soldResult = shared_.database.getHoldings(connection_, portfolioId_, false, true, sold);
        for (int result : { heldResult, soldResult }) {
            if (result != BVDatabase::Ok && result != BVDatabase::NotFound) {
                shared_.messages.error(messageText(kMsgPositionListFailed));
                return;
            }
        }
    }
    const CellContext context(CellContext::current().locale, shared_.clock);
    for (View v : { Held, Sold }) {
        HoldingTableModel* model = models_[v];
        model->setSort(sortColumn_[v], ascending_[v]);
        if (portfolioId_ == 0) {
            model->clear();
            continue;
        }
        BVHoldingItemList& holdings = v == Held ? held : sold;
        sortHoldings(holdings, sortColumn_[v], ascending_[v], context);
        model->refill(holdings, context);
        lists_[v]->updateColumnWidths();
        lists_[v]->selectIds(lastSelected_[v]);
    }
    refreshSummary();
}

void CMainWindow::refreshSummary()
{
    if (!showSummary_)
        return;
    if (!summary_->refresh(
            connection_, portfolioId_, view_ == Held, selectedOnly_, currentList()->selectedIds()))
        focusList();
}

void CMainWindow::applySummaryChecks()
{
    selectedOnlyBox_->setEnabled(showSummary_);
    summary_->setVisible(showSummary_);
    refreshSummary();
}

void CMainWindow::refreshCommandStates()
{
    const bool hasPortfolio = portfolioId_ != 0;
    const bool connected = update_->isConnected();
    for (int id : { Command::Print, Command::NewPosition, Command::EditPosition, Command::DeletePosition,
             Command::Sell, Command::Unsell, Command::ChooseColumns }) {
        if (QPushButton* b = button(id))
            b->setEnabled(hasPortfolio);
    }
    setButtonVisible(Command::Sell, view_ == Held);
    setButtonVisible(Command::Unsell, view_ == Sold);
    for (int id : { Command::Chart, Command::News, Command::Info, Command::Price }) {
        if (QPushButton* b = button(id))
            b->setEnabled(connected && hasPortfolio);
    }
    if (QPushButton* b = button(Command::Update))
        b->setEnabled(connected);
    quoteBar_->setConnected(connected);
    BVPortfolioItemList portfolios;
    const bool any = connection_ && shared_.database.getPortfolios(connection_, portfolios) == BVDatabase::Ok
        && portfolios.count() > 0;
    portfolioButton_->setEnabled(any);
    // Without a portfolio the window would be a blank list: it says where to go instead.
    const char* hint = hasPortfolio ? "" : any ? MainText::kHintChoosePortfolio : MainText::kHintNoPortfolios;
    for (HoldingListView* list : lists_)
        list->setPlaceholderText(QString::fromUtf8(hint));
}

void CMainWindow::refreshMenuChecks()
{
    if (QAction* a = menuAction(Command::Favorites))
        a->setChecked(shared_.prefs.general.showFavorites);
    if (QAction* a = menuAction(Command::OnTop))
        a->setChecked(shared_.prefs.general.alwaysOnTop);
}

void CMainWindow::focusList()
{
    currentList()->setFocus(Qt::OtherFocusReason);
}

void CMainWindow::showSourceNote()
{
    sourceNote_->setVisible(shared_.services.source == ServiceSettings::Source::Simulated);
}

void CMainWindow::setStatusText(const QString& text)
{
    statusLabel_->setText(text);
}

QString CMainWindow::statusText() const
{
    return statusLabel_->text();
}

void CMainWindow::setView(View view)
{
    if (tabs_->currentIndex() != view)
        tabs_->setCurrentIndex(view); // comes back here through currentChanged
    if (view_ == view && stack_->currentIndex() == view)
        return;
    view_ = view;
    stack_->setCurrentIndex(view);
    setButtonVisible(Command::Sell, view_ == Held);
    setButtonVisible(Command::Unsell, view_ == Sold);
    currentList()->updateColumnWidths();
    refreshSummary();
    focusList();
}

void CMainWindow::applyColumns(View view, const std::vector<int>& columns)
{
    columns_[view] = columns;
    models_[view]->setColumns(columns);
    refillLists();
}

void CMainWindow::sortBy(View view, int columnId)
{
    if (!ColumnCatalogue::isSortableColumn(columnId)) {
        QApplication::beep();
        return;
    }
    if (sortColumn_[view] == columnId) {
        ascending_[view] = !ascending_[view];
    } else {
        sortColumn_[view] = columnId;
        ascending_[view] = ColumnCatalogue::ascendingFirst(columnId);
    }
    refillLists();
}

void CMainWindow::applyColors()
{
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    for (HoldingTableModel* m : models_)
        m->setColors(prefs.alternateRowColor, prefs.sortedColumnColor);
}

void CMainWindow::onDatabaseEvent(const BVDatabaseEvent& event)
{
    if (!started_ || startFailed_ || detached_)
        return;
    const bool current = portfolioId_ != 0 && event.portfolioId == portfolioId_;
    switch (event.type) {
    case BVDatabaseEvent::PortfolioAdded:
        refreshCommandStates();
        refreshMenuChecks();
        break;
    case BVDatabaseEvent::PortfolioChanged:
        showPortfolio(portfolioId_);
        break;
    case BVDatabaseEvent::PortfolioDeleted:
        if (current)
            showPortfolio(0);
        refreshCommandStates();
        break;
    case BVDatabaseEvent::HoldingAdded:
        if (current) {
            lastSelected_[Held] = { event.holdingId };
            lastSelected_[Sold] = { event.holdingId };
            refillLists();
        }
        break;
    case BVDatabaseEvent::HoldingChanged:
    case BVDatabaseEvent::HoldingRemoved:
        if (current)
            refillLists();
        break;
    case BVDatabaseEvent::QuotesUpdated:
        update_->refreshMarketLine();
        if (portfolioId_ != 0)
            refillLists();
        break;
    default:
        break;
    }
}

void CMainWindow::tick()
{
    update_->tickConnection();
    const std::vector<int32_t> ids = currentList()->selectedIds();
    const bool changed = ids != lastSelected_[view_];
    lastSelected_[view_] = ids;
    updateItemCount();
    if (changed && showSummary_ && selectedOnly_)
        refreshSummary();
}

void CMainWindow::updateItemCount()
{
    const int rows = models_[view_]->rowCount();
    const int selected = static_cast<int>(lastSelected_[view_].size());
    QString text;
    if (rows == 0)
        text = QString::fromUtf8(MainText::kNoItems);
    else if (selected > 0)
        text = fillCounts(MainText::kItemsSelected, rows, selected);
    else
        text = fillCounts(MainText::kItems, rows, 0);
    if (itemCount_->text() != text)
        itemCount_->setText(text);
}

CMainWindow* CMainWindow::newWindow()
{
    if (!isMainWindow())
        return mainWindow()->newWindow();
    auto* window = new CMainWindow(shared_, this);
    secondary_.removeIf([](const QPointer<CMainWindow>& w) { return w.isNull(); });
    secondary_.append(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    return window;
}

void CMainWindow::storeState()
{
    BVGeneralPrefs& prefs = shared_.prefs.general;
    prefs.defaultPortfolio = portfolioId_;
    prefs.showSoldView = view_ == Sold;
    prefs.showPortfolioSummary = showSummary_;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QRect frame(frameGeometry().topLeft(), normal.size());
    prefs.xPos = frame.x();
    prefs.yPos = frame.y();
    prefs.width = normal.width();
    prefs.height = normal.height();
    prefs.heldSortBy = sortColumn_[Held];
    prefs.heldSortAscending = ascending_[Held];
    prefs.soldSortBy = sortColumn_[Sold];
    prefs.soldSortAscending = ascending_[Sold];
    prefs.alternateRowColors = alternateRows_;
    prefs.heldColumns = columns_[Held];
    prefs.soldColumns = columns_[Sold];
}

bool CMainWindow::exitProgram()
{
    if (!isMainWindow())
        return false;
    secondary_.removeIf([](const QPointer<CMainWindow>& w) { return w.isNull(); });
    if (!startFailed_) {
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
    if (busy_.isBusy()) {
        // Our own download is still running in a nested event loop: leave when it returns.
        busy_.setOnIdle([this] { QTimer::singleShot(0, this, [this] { exitProgram(); }); });
        return false;
    }
    const auto windows = secondary_;
    for (const QPointer<CMainWindow>& w : windows) {
        if (w)
            w->closeSecondary();
    }
    secondary_.clear();
    shared_.chartWindows.closeAll();
    detach();
    // After a failed first connection the state was never loaded: storing it would overwrite
    // the user's settings with defaults.
    if (!startFailed_)
        storeState();
    exiting_ = true;
    close();
    emit exited();
    return true;
}

void CMainWindow::closeSecondary()
{
    if (isMainWindow())
        return;
    if (busy_.isBusy()) {
        busy_.setOnIdle([this] { QTimer::singleShot(0, this, [this] { closeSecondary(); }); });
        return;
    }
    detach();
    closing_ = true;
    close();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    if (isMainWindow() ? exiting_ : closing_) {
        event->accept();
        return;
    }
    event->ignore();
    if (isMainWindow())
        exitProgram();
    else
        closeSecondary();
}
