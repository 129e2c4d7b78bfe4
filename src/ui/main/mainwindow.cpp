#include "ui/main/mainwindow.h"

#include "analysis/dividends.h"
#include "analysis/holding_currencies_store.h"
#include "base/local_day.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "ui/common/wait_cursor.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_commands.h"
#include "ui/main/main_texts.h"
#include "ui/main/quote_bar.h"
#include "ui/main/summary_panel.h"
#include "ui/main/update_controller.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/comparer.h"
#include "view/prefs.h"
#include "view/report.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kInitialSize(860, 560);
constexpr QSize kMinimumSize(760, 480);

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

CMainWindow::CMainWindow(WindowShared& shared, WindowGroup& group, Role role)
    : shared_(shared)
    , group_(group)
    , role_(role)
    , commands_(std::make_unique<MainCommands>(*this))
    , update_(std::make_unique<UpdateCycle>(*this))
{
    setAttribute(Qt::WA_DeleteOnClose, role == Role::Secondary);
    setWindowTitle(QString::fromUtf8(MainText::kTitleNone));
    if (role == Role::Main)
        group.setMainWindow(this);

    loadState();

    registerActions();
    buildLayout();
    buildMenus();
    for (ListState& v : views_) {
        v.model->setColumns(v.columns);
        v.model->setSort(v.sortColumn, v.ascending);
        v.model->setAlternateRows(alternateRows_);
    }
    applyOptions();
    tabs_->setCurrentIndex(view_);
    stack_->setCurrentIndex(view_);
    refreshMenuChecks();
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);

    shared_.database.addListener(this);
    postAction(Action::StartUp);
}

CMainWindow::~CMainWindow()
{
    detach();
}

void CMainWindow::registerActions()
{
    commands_->registerActions(actions_);
    actions_.setHandler(Action::StartUp, [this] { startUp(); });
    actions_.setHandler(Action::RefreshChecks, [this] { refreshMenuChecks(); });
    actions_.setHandler(Action::Update, [this] { update_->update(); });
}

void CMainWindow::detach()
{
    // No event may reach a window that is gone. Done once, when the window closes, so a window
    // deleted later never touches the database again.
    if (detached_)
        return;
    detached_ = true;
    update_->stopWatching();
    shared_.database.removeListener(this);
    if (connection_) {
        shared_.database.disconnect(connection_);
        connection_ = nullptr;
    }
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

void CMainWindow::postAction(Action action)
{
    QMetaObject::invokeMethod(
        this, [this, action] { runCommand(action); }, Qt::QueuedConnection);
}

void CMainWindow::runCommand(Action action)
{
    actions_.run(action);
}

void CMainWindow::openPage(const std::string& url)
{
    commands_->openPage(url);
}

void CMainWindow::startUp()
{
    if (started_)
        return;
    started_ = true;
    connection_ = shared_.database.connect(this);
    if (!connection_) {
        startFailed_ = true;
        shared_.messages.error(messageText(kMsgOpenDatabaseFailed));
        postAction(isMainWindow() ? Action::Exit : Action::Close);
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
    update_->startWatching();
    refreshCommandStates();
    updateItemCount();
    if (isMainWindow())
        postAction(Action::Disclaimer); // which then asks the welcome question
    emit started();
}

void CMainWindow::showPortfolio(int32_t id)
{
    BVPortfolioItem portfolio;
    if (id != 0
        && (!connection_ || shared_.database.getPortfolio(connection_, id, portfolio) != BVDatabase::Ok))
        id = 0;
    const QString name
        = id != 0 ? QString::fromStdString(portfolio.name) : QString::fromUtf8(MainText::kNoPortfolio);
    portfolioButton_->setText(u"  "_s + name);
    setWindowTitle(id != 0 ? QString::fromUtf8(MainText::kTitle).replace(u"%s"_s, name)
                           : QString::fromUtf8(MainText::kTitleNone));
    portfolioName_ = id != 0 ? portfolio.name : std::string();
    if (id == portfolioId_) {
        focusList();
        return;
    }
    portfolioId_ = id;
    for (ListState& v : views_)
        v.lastSelected.clear();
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
    const std::string currencyFailure = loadCurrencies();
    CellContext context(CellContext::current().locale, shared_.clock);
    context.currencies = &currencies_;
    // The selection is put back by ids below; what the refill does to it meanwhile is no
    // choice of the user's.
    refilling_ = true;
    for (View view : { Held, Sold }) {
        ListState& v = views_[view];
        v.model->setSort(v.sortColumn, v.ascending);
        if (portfolioId_ == 0) {
            v.model->clear();
            continue;
        }
        BVHoldingItemList& holdings = view == Held ? held : sold;
        sortHoldings(holdings, v.sortColumn, v.ascending, context);
        v.model->refill(holdings, context);
        v.list->updateColumnWidths();
        v.list->selectIds(v.lastSelected);
    }
    refilling_ = false;
    selectionChanged();
    refreshSummary();
    // Rates are read as the rows ask for them. A store that fails is said once, not at every
    // refill, until it reads again.
    const std::string failure = currencyFailure.empty() ? currencies_.rateFailure() : currencyFailure;
    if (!failure.empty() && !currencyReadFailed_)
        shared_.messages.error(messageText(kMsgCurrenciesUnreadable), failure);
    currencyReadFailed_ = !failure.empty();
}

std::string CMainWindow::loadCurrencies()
{
    currencies_ = HoldingCurrencies(defaultBaseCurrency(QLocale()));
    Store* store = shared_.store;
    if (portfolioId_ == 0 || !store || !store->isOpen())
        return {};
    const StoreStatus status = loadHoldingCurrencies(
        *store, portfolioId_, QLocale(), localDayOf(shared_.clock.now()), currencies_);
    if (status.ok())
        return {};
    currencies_ = HoldingCurrencies(defaultBaseCurrency(QLocale()));
    return status.reason.empty() ? std::string(storeFailureName(status.failure)) : status.reason;
}

void CMainWindow::selectionChanged()
{
    const std::vector<int32_t> ids = currentList()->selectedIds();
    const bool changed = ids != views_[view_].lastSelected;
    views_[view_].lastSelected = ids;
    updateItemCount();
    if (changed && showSummary_ && selectedOnly_)
        refreshSummary();
}

void CMainWindow::refreshSummary()
{
    if (!showSummary_)
        return;
    if (!summary_->refresh(connection_, portfolioId_, view_ == Held, selectedOnly_,
            currentList()->selectedIds(), &currencies_))
        focusList();
}

void CMainWindow::applySummaryChecks()
{
    selectedOnlyBox_->setEnabled(showSummary_);
    summary_->setVisible(showSummary_);
    refreshSummary();
}

void CMainWindow::focusList()
{
    currentList()->setFocus(Qt::OtherFocusReason);
}

void CMainWindow::applyOptions()
{
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    for (ListState& v : views_)
        v.model->setColors(prefs.alternateRowColor, prefs.sortedColumnColor);
    // Shown exactly while prices come from the simulated market, so they are never taken for
    // real ones.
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

void CMainWindow::showUpdateStatus()
{
    update_->showStatus();
}

void CMainWindow::setMarketText(const QString& text)
{
    marketLabel_->setText(text);
}

void CMainWindow::setQuoteSymbol(const QString& symbol)
{
    quoteBar_->setSymbol(symbol);
}

void CMainWindow::checkConnection()
{
    update_->checkConnection();
}

void CMainWindow::setView(View view)
{
    if (tabs_->currentIndex() != view)
        tabs_->setCurrentIndex(view); // comes back here through currentChanged
    if (view_ == view && stack_->currentIndex() == view)
        return;
    view_ = view;
    stack_->setCurrentIndex(view);
    actions_.setButtonVisible(Action::Sell, view_ == Held);
    actions_.setButtonVisible(Action::Unsell, view_ == Sold);
    currentList()->updateColumnWidths();
    selectionChanged();
    refreshSummary();
    focusList();
}

void CMainWindow::applyColumns(View view, const std::vector<int>& columns)
{
    views_[view].columns = columns;
    views_[view].model->setColumns(columns);
    refillLists();
}

ReportInput CMainWindow::shownReport() const
{
    const ListState& v = views_[view_];
    ReportInput input;
    input.portfolioId = portfolioId_;
    input.portfolioName = portfolioName_;
    input.heldView = view_ == Held;
    input.columns = v.columns;
    input.sortColumn = v.sortColumn;
    input.alternateRows = alternateRows_;
    for (int row = 0; row < v.model->rowCount(); ++row)
        input.rowIds.push_back(v.model->idAt(row));
    input.marketLine = marketLabel_->text().toStdString();
    if (shared_.store && portfolioId_ != 0)
        input.dividends = recordedDividendsTotal(
            shared_.database, connection_, *shared_.store, portfolioId_, &currencies_);
    return input;
}

void CMainWindow::sortBy(View view, int columnId)
{
    ListState& v = views_[view];
    if (!ColumnCatalogue::isSortableColumn(columnId)) {
        QApplication::beep();
        return;
    }
    if (v.sortColumn == columnId) {
        v.ascending = !v.ascending;
    } else {
        v.sortColumn = columnId;
        v.ascending = ColumnCatalogue::ascendingFirst(columnId);
    }
    refillLists();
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
            for (ListState& v : views_)
                v.lastSelected = { event.holdingId };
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
        // The Update refills every window once it stored the currencies of the new quotes.
        if (portfolioId_ != 0 && !group_.isStoringCurrencies())
            refillLists();
        break;
    default:
        break;
    }
}

void CMainWindow::updateItemCount()
{
    const int rows = views_[view_].model->rowCount();
    const int selected = static_cast<int>(views_[view_].lastSelected.size());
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

void CMainWindow::closeNow()
{
    closing_ = true;
    close();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    if (isMainWindow())
        group_.exit();
    else
        group_.close(this);
}
