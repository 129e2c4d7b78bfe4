/*
 * Runs the portfolio window from creation to closing and keeps what it shows in step with the
 * database. The constructor builds the widgets and queues startUp, which connects to the database,
 * shows the window and fills the lists. After that, user choices and database events meet in
 * showPortfolio, refillLists and selectionChanged, which update lists, item count and summary.
 * life_ records the stage the window has reached: events count only while it is running, and
 * closing is granted only in the closing or failed stage.
 */
#include "ui/main/mainwindow.h"

#include "analysis/dividends.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/portfolio.h"
#include "ui/common/wait_cursor.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/holding_table_model.h"
#include "ui/main/main_commands.h"
#include "ui/main/main_texts.h"
#include "ui/main/quote_bar.h"
#include "ui/main/summary_panel.h"
#include "ui/main/window_shared.h"
#include "ui/main/window_update_cycle.h"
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

} // namespace

// The order matters: loadState sets the members the widgets start from, buildLayout makes the
// buttons and lists, and only then can the models, colours, tabs and menu marks be set.
CMainWindow::CMainWindow(WindowShared& shared, WindowGroup& group, Role role)
    : shared_(shared)
    , group_(group)
    , role_(role)
    , commands_(std::make_unique<MainCommands>(*this))
    , update_(std::make_unique<WindowUpdateCycle>(*this))
    , lists_(shared)
{
    // A secondary window deletes itself once closed; the main window is left to whoever created
    // it.
    setAttribute(Qt::WA_DeleteOnClose, role == Role::Secondary);
    setWindowTitle(QString::fromUtf8(MainText::kTitleNone));
    if (role == Role::Main)
        group.setMainWindow(this);

    loadState();

    registerActions();
    buildLayout();
    buildMenus();
    lists_.applyToModels();
    applyOptions();
    tabs_->setCurrentIndex(view_);
    stack_->setCurrentIndex(view_);
    refreshMenuChecks();
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);

    // Events may arrive from here on, but onDatabaseEvent ignores them until startUp has set the
    // running stage.
    shared_.database.addListener(this);
    // After the constructor, so whoever made the window can connect to started() first.
    QMetaObject::invokeMethod(
        this, [this] { startUp(); }, Qt::QueuedConnection);
}

CMainWindow::~CMainWindow()
{
    detach();
}

// The factory holds a reference to the shared data, which must therefore outlive it and the
// windows it makes.
WindowGroup::WindowFactory CMainWindow::secondaryWindowFactory(WindowShared& shared)
{
    return [&shared](WindowGroup& group) -> GroupedWindow* {
        return new CMainWindow(shared, group, Role::Secondary);
    };
}

void CMainWindow::registerActions()
{
    commands_->registerActions(actions_);
    actions_.setHandler(Action::Update, [this] { update_->update(); });
}

void CMainWindow::detach()
{
    // No event may reach a window that is gone. Done once, when the window closes, so a window
    // deleted later never touches the database again. A window whose start failed left the
    // database then.
    if (life_ != Life::Starting && life_ != Life::Running)
        return;
    life_ = Life::Detached;
    update_->stopWatching();
    // Events stop before the connection is given up, and the cleared pointer sends later calls
    // such as showPortfolio down their no-connection path.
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
    // Starting from the application's active modal widget and going up its parents also finds a
    // modal widget that is not a QDialog, or one opened from another dialog of this window.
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

// Runs the command from the event loop, after the current handler has returned. With the window as
// context, Qt drops the call if the window is deleted first.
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

// The second half of construction, run from the event loop. It either reaches the running stage or
// ends in StartFailed; started() is emitted in both cases, so whoever waits for it must not take
// it as success.
void CMainWindow::startUp()
{
    // A window closed before its start-up came round stays closed.
    if (life_ != Life::Starting)
        return;
    connection_ = shared_.database.connect(this);
    if (!connection_) {
        life_ = Life::StartFailed;
        shared_.database.removeListener(this);
        shared_.messages.error(messageText(kMsgOpenDatabaseFailed));
        // Queued, so started() goes out before the window or the program begins to close.
        postAction(isMainWindow() ? Action::Exit : Action::Close);
        emit started();
        return;
    }
    life_ = Life::Running;
    shared_.database.setMarket(connection_, shared_.prefs.general.market);

    showSummaryBox_->setChecked(showSummary_);
    selectedOnlyBox_->setChecked(selectedOnly_);
    alternateBox_->setChecked(lists_.alternateRows());
    // Called directly because setChecked emits nothing when a box already has the wanted state,
    // and the summary would then keep its initial visibility.
    applySummaryChecks();

    if (isMainWindow()) {
        favorites_->setVisible(shared_.prefs.general.showFavorites);
        placeWindow();
    }
    show();
    if (isMainWindow() && shared_.prefs.general.alwaysOnTop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Changing a window flag hides the window in Qt, so it has to be shown again.
        show();
    }
    update_->refreshMarketLine();
    const BVGeneralPrefs& prefs = shared_.prefs.general;
    const int32_t first = prefs.hidePortfolios ? 0 : prefs.defaultPortfolio;
    // Needed before showPortfolio: with no portfolio to open, the id stays 0 and showPortfolio
    // returns early without filling anything.
    refillLists();
    showPortfolio(first);
    update_->startWatching();
    refreshCommandStates();
    updateItemCount();
    if (isMainWindow()) {
        MainCommands* commands = commands_.get();
        // Queued so that started() is emitted before the first message box can hold things up.
        QMetaObject::invokeMethod(
            this, [commands] { commands->disclaimerThenWelcome(); }, Qt::QueuedConnection);
    }
    emit started();
}

// Switches to a portfolio, or to none for id 0. An id that cannot be read, such as a stored
// default that was deleted since, also ends as none.
void CMainWindow::showPortfolio(int32_t id)
{
    BVPortfolioItem portfolio;
    if (id != 0
        && (!connection_ || shared_.database.getPortfolio(connection_, id, portfolio) != BVDatabase::Ok))
        id = 0;
    const QString name
        = id != 0 ? QString::fromStdString(portfolio.name) : QString::fromUtf8(MainText::kNoPortfolio);
    portfolioButton_->setText(u"  "_s + name);
    // The name is put in by text replacement: "Savings" gives "Bourselle - Savings", and a percent
    // sign in a name has no special meaning.
    setWindowTitle(id != 0 ? QString::fromUtf8(MainText::kTitle).replace(u"%s"_s, name)
                           : QString::fromUtf8(MainText::kTitleNone));
    portfolioName_ = id != 0 ? portfolio.name : std::string();
    // Caption, title and name are already renewed at this point, which is all a renamed portfolio
    // needs; PortfolioChanged relies on it by passing the current id.
    if (id == portfolioId_) {
        focusList();
        return;
    }
    portfolioId_ = id;
    // The remembered ids belong to the portfolio being left.
    for (View view : { Held, Sold })
        lists_[view].lastSelected.clear();
    refreshCommandStates();
    refillLists();
}

void CMainWindow::refillLists()
{
    WaitCursor wait;
    if (!lists_.refill(connection_, portfolioId_))
        return;
    // Selection signals were ignored during the refill, so the new state is taken over here. The
    // summary needs its own call, because selectionChanged renews it only when the selected ids
    // differ and the summary is limited to them.
    selectionChanged();
    refreshSummary();
    lists_.reportCurrencyFailure();
}

// Compares the selected ids with the remembered ones, so a signal that leaves the selection as it
// was costs no new summary.
void CMainWindow::selectionChanged()
{
    const std::vector<int32_t> ids = currentList()->selectedIds();
    const bool changed = ids != lists_[view_].lastSelected;
    lists_[view_].lastSelected = ids;
    updateItemCount();
    if (changed && showSummary_ && selectedOnly_)
        refreshSummary();
}

void CMainWindow::refreshSummary()
{
    if (!showSummary_)
        return;
    if (!summary_->refresh(connection_, portfolioId_, view_ == Held, selectedOnly_,
            currentList()->selectedIds(), &lists_.currencies()))
        focusList();
}

void CMainWindow::applySummaryChecks()
{
    // Limiting the summary to selected items has no effect while the summary is hidden, so its box
    // is disabled then.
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
    lists_.setColors(prefs.alternateRowColor, prefs.sortedColumnColor);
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

// Reached from a click on a tab and from code, and keeps tab, page, buttons and summary on the
// same view.
void CMainWindow::setView(View view)
{
    if (tabs_->currentIndex() != view)
        tabs_->setCurrentIndex(view); // comes back here through currentChanged
    // When the tab had to be changed above, the nested call has done the work and this ends the
    // outer one. Both tests are needed: at creation loadState may have set view_ to Sold while the
    // stack is still on page 0, and the switch must then go through.
    if (view_ == view && stack_->currentIndex() == view)
        return;
    view_ = view;
    stack_->setCurrentIndex(view);
    actions_.setButtonVisible(Action::Sell, view_ == Held);
    actions_.setButtonVisible(Action::Unsell, view_ == Sold);
    currentList()->updateColumnWidths();
    selectionChanged();
    // The summary depends on the view as well, so it is renewed even if the selection did not
    // change.
    refreshSummary();
    focusList();
}

void CMainWindow::applyColumns(View view, const std::vector<int>& columns)
{
    // The columns are kept twice: the model draws from its own, while shownReport reads these.
    lists_[view].columns = columns;
    lists_[view].model->setColumns(columns);
    refillLists();
}

ReportInput CMainWindow::shownReport() const
{
    const HoldingLists::List& v = lists_[view_];
    ReportInput input;
    input.portfolioId = portfolioId_;
    input.portfolioName = portfolioName_;
    input.heldView = view_ == Held;
    input.columns = v.columns;
    input.sortColumn = v.sortColumn;
    input.alternateRows = lists_.alternateRows();
    // The ids are taken row by row from the model, so the report has the same positions in the
    // same order as the screen.
    for (int row = 0; row < v.model->rowCount(); ++row)
        input.rowIds.push_back(v.model->idAt(row));
    input.marketLine = marketLabel_->text().toStdString();
    if (shared_.store && portfolioId_ != 0)
        input.dividends = recordedDividendsTotal(
            shared_.database, connection_, *shared_.store, portfolioId_, &lists_.currencies());
    return input;
}

void CMainWindow::sortBy(View view, int columnId)
{
    // A refused column changes nothing: the user hears a beep and the lists are not refilled.
    if (!lists_.sortBy(view, columnId)) {
        QApplication::beep();
        return;
    }
    refillLists();
}

void CMainWindow::onDatabaseEvent(const BVDatabaseEvent& event)
{
    if (life_ != Life::Running)
        return;
    // Id 0 means no portfolio and never counts as a match, so changes to other portfolios do not
    // refill this window.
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
            // Set for both lists, whichever of them the new position falls into, and before the
            // refill so that it replaces the old selection there.
            for (View view : { Held, Sold })
                lists_[view].lastSelected = { event.holdingId };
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
    const QString text = lists_.itemCountText(view_);
    if (itemCount_->text() != text)
        itemCount_->setText(text);
}

// The way to really close the window: the stage set here makes closeEvent accept, where a plain
// close() would only pass the request to the group.
void CMainWindow::closeNow()
{
    // A failed start stays known to the end: the program then ends with its error code.
    if (life_ != Life::StartFailed)
        life_ = Life::Closing;
    close();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    // A window whose start failed was never shown: nothing to ask.
    if (life_ == Life::Closing || life_ == Life::StartFailed) {
        event->accept();
        return;
    }
    // Refused for now: closing the main window means leaving the program, so the group decides,
    // and the window goes only once closeNow is called.
    event->ignore();
    if (isMainWindow())
        group_.exit();
    else
        group_.close(this);
}
