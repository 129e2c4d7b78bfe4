/*
 * Carries out the commands of one portfolio window. registerActions ties actions to methods, which
 * take the current portfolio and selection from the window, work through the shared database,
 * tasks and services, and report through the shared message sink. The deletions, backup and export
 * ask first and go on only after Yes. Import, export and the start-up questions can let events
 * through, so they hold a QPointer to the window's widget and test it before they use the window
 * again. Chart, info and price finder share selectedSecurities, which turns the selection into
 * stock items.
 */
#include "ui/main/main_commands.h"

#include "analysis/holding_currencies_store.h"
#include "base/clock.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/lists.h"
#include "data/portfolio.h"
#include "market/web_resource_provider.h"
#include "ui/common/busy_guard.h"
#include "ui/common/wait_cursor.h"
#include "ui/import/import_command.h"
#include "ui/main/actions.h"
#include "ui/main/main_texts.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/program_tasks.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "view/prefs.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

using namespace Qt::StringLiterals;

MainCommands::MainCommands(PortfolioWindow& window)
    : window_(window)
    , shared_(window.shared())
{
}

// The handlers capture `this`, so this object has to live as long as they can be called. A method
// fits the table only if it takes no arguments and returns nothing.
void MainCommands::registerActions(ActionRegistry& actions)
{
    using Method = void (MainCommands::*)();
    const std::pair<Action, Method> table[] = {
        { Action::Print, &MainCommands::print },
        { Action::PrintPreview, &MainCommands::printPreview },
        { Action::Backup, &MainCommands::backup },
        { Action::Exit, &MainCommands::exitProgram },
        { Action::Close, &MainCommands::closeWindow },
        { Action::NewPortfolio, &MainCommands::newPortfolio },
        { Action::EditPortfolio, &MainCommands::editPortfolio },
        { Action::DeletePortfolio, &MainCommands::deletePortfolio },
        { Action::Import, &MainCommands::importPortfolios },
        { Action::Export, &MainCommands::exportPortfolios },
        { Action::NewPosition, &MainCommands::newPosition },
        { Action::EditPosition, &MainCommands::editPosition },
        { Action::DeletePosition, &MainCommands::deletePositions },
        { Action::Sell, &MainCommands::sell },
        { Action::Unsell, &MainCommands::unsell },
        { Action::CopyToPortfolio, &MainCommands::copyToPortfolio },
        { Action::MoveToPortfolio, &MainCommands::moveToPortfolio },
        { Action::ChooseColumns, &MainCommands::chooseColumns },
        { Action::DefineDefaultColumns, &MainCommands::notImplemented },
        { Action::NewWindow, &MainCommands::newWindow },
        { Action::Favorites, &MainCommands::notImplemented },
        { Action::OnTop, &MainCommands::toggleOnTop },
        { Action::BusinessHeadlines, &MainCommands::notImplemented },
        { Action::OrganizeFavorites, &MainCommands::notImplemented },
        { Action::SymbolFinder, &MainCommands::symbolFinder },
        { Action::DividendsAndSplits, &MainCommands::dividendsAndSplits },
        { Action::Performance, &MainCommands::performance },
        { Action::Options, &MainCommands::options },
        { Action::About, &MainCommands::about },
        { Action::Chart, &MainCommands::chart },
        { Action::News, &MainCommands::notImplemented },
        { Action::Info, &MainCommands::info },
        { Action::Price, &MainCommands::priceFinder },
    };
    for (const auto& [action, method] : table)
        actions.setHandler(action, [this, method] { (this->*method)(); });
    // The Tools menu's items post the research action of the same kind.
    const std::pair<Action, Action> posted[] = {
        { Action::ToolsChart, Action::Chart },
        { Action::ToolsNews, Action::News },
        { Action::ToolsInfo, Action::Info },
        { Action::ToolsPrice, Action::Price },
    };
    // These items do not call a method directly but end in the handler set above for the research
    // action; ToolsNews therefore arrives at notImplemented.
    for (const auto& [tool, research] : posted)
        actions.setHandler(tool, [this, research] { window_.postAction(research); });
}

void MainCommands::disclaimerThenWelcome()
{
    if (!window_.isMainWindow())
        return;
    // Turns null when the widget is destroyed, which can happen while the disclaimer is open.
    QPointer<QWidget> alive(window_.widget());
    disclaimer();
    // The welcome question waits until the disclaimer is closed: shown together, the question
    // would cover the disclaimer and hold up its OK.
    if (alive)
        welcome();
}

void MainCommands::notImplemented()
{
    shared_.messages.information(messageText(kMsgNotImplemented));
    window_.focusList();
}

void MainCommands::importPortfolios()
{
    QPointer<QWidget> alive(window_.widget());
    // The values fill the context by position, so their order has to match its fields. With no
    // export folder in the preferences, the home directory is used.
    const ImportCommandContext context { shared_.database, window_.connection(), shared_.store,
        shared_.messages, shared_.clock, window_.currentPortfolioId(),
        shared_.prefs.general.exportDir.empty() ? QDir::homePath().toStdString()
                                                : shared_.prefs.general.exportDir,
        shared_.chooseImportFile, shared_.runImportWizard };
    const int32_t shown = runImportCommand(window_.widget(), context);
    if (!alive)
        return;
    // 0 means there is no portfolio to show, and one that is already current is not shown a second
    // time.
    if (shown != 0 && shown != window_.currentPortfolioId())
        window_.showPortfolio(shown);
    window_.focusList();
}

void MainCommands::backup()
{
    FailureMessage failure;
    const std::optional<std::string> target = shared_.tasks.nextBackupName(failure);
    // Without a target, `failure` holds the text and reason to show. backupTo below works the
    // other way round and returns a value only when it failed.
    if (!target) {
        shared_.messages.error(failure.text, failure.reason);
        window_.focusList();
        return;
    }
    if (shared_.messages.question(formatMessage(kMsgBackupConfirm, *target), MessageSink::Answer::Yes)
        != MessageSink::Answer::Yes) {
        window_.focusList();
        return;
    }
    if (const std::optional<FailureMessage> failed = shared_.tasks.backupTo(*target)) {
        shared_.messages.error(failed->text, failed->reason);
        window_.focusList();
    }
}

void MainCommands::exitProgram()
{
    window_.group().exit();
}

void MainCommands::closeWindow()
{
    window_.group().close(window_.widget());
}

void MainCommands::deletePortfolio()
{
    const int32_t id = window_.currentPortfolioId();
    if (id == 0)
        return;
    const std::string name = window_.currentPortfolioName();
    if (shared_.messages.question(formatMessage(kMsgDeletePortfolioConfirm, name), MessageSink::Answer::No)
        != MessageSink::Answer::Yes)
        return;
    // Declared outside the block so that the wait cursor is gone before a warning appears.
    int result;
    {
        WaitCursor wait;
        result = shared_.database.deletePortfolio(window_.connection(), id);
    }
    if (result != BVDatabase::Ok)
        shared_.messages.warning(
            formatMessage(kMsgDeletePortfolioFailed, name), shared_.database.lastErrorText());
}

void MainCommands::exportPortfolios()
{
    BVPortfolioItemList portfolios;
    // A portfolio list that cannot be read ends in the same notice as an empty one.
    if (shared_.database.getPortfolios(window_.connection(), portfolios) != BVDatabase::Ok
        || portfolios.count() == 0) {
        shared_.messages.information(messageText(kMsgNoPortfoliosToExport));
        window_.focusList();
        return;
    }
    if (shared_.messages.question(messageText(kMsgExportAllNotice), MessageSink::Answer::Yes)
        != MessageSink::Answer::Yes)
        return;
    const std::string startFolder = shared_.prefs.general.exportDir.empty() ? QDir::homePath().toStdString()
                                                                            : shared_.prefs.general.exportDir;
    std::string path;
    // A chooseExportFile that is set replaces the file dialog. An empty path from it ends the
    // export quietly, as cancelling the dialog does.
    if (shared_.chooseExportFile) {
        path = shared_.chooseExportFile(startFolder);
    } else {
        QPointer<QWidget> alive(window_.widget());
        QFileDialog dialog(window_.widget());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({ u"Bourselle 0.15 Export Files (*.xml)"_s, u"All Files (*)"_s });
        // A name typed without a suffix gets this one: "shares" becomes "shares.xml".
        dialog.setDefaultSuffix(u"xml"_s);
        dialog.setDirectory(QString::fromStdString(startFolder));
        if (dialog.exec() != QDialog::Accepted || !alive || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().constFirst().toStdString();
    }
    if (path.empty())
        return;
    exportTo(QString::fromStdString(path));
}

bool MainCommands::exportTo(const QString& path)
{
    QPointer<QWidget> alive(window_.widget());
    window_.setStatusText(QString::fromStdString(formatMessage(kMsgExporting, path.toStdString())));
    int result;
    {
        // Taken before the pause, because the pause runs an event loop in which user input is
        // still handled.
        BusyGuard busy(window_.busy());
        WaitCursor wait;
        // A short pause so the status text can be read.
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec();
        ExportCurrencies currencies;
        // Without a store the export goes on with empty currencies; if the store cannot be read,
        // it ends before exportPortfolios is called.
        if (shared_.store) {
            if (StoreStatus status = exportCurrencies(
                    *shared_.store, shared_.database, window_.connection(), 0, QLocale(), currencies);
                !status.ok()) {
                shared_.messages.warning(messageText(kMsgCurrenciesUnreadable), status.reason);
                return false;
            }
        }
        result = shared_.database.exportPortfolios(
            window_.connection(), 0, true, true, true, path.toStdString(), true, &currencies);
    }
    // With the window gone the outcome is still returned, but no status or message is shown.
    if (!alive)
        return result == BVDatabase::Ok;
    window_.showUpdateStatus();
    if (result != BVDatabase::Ok) {
        shared_.messages.warning(
            formatMessage(kMsgExportFailed, path.toStdString()), shared_.database.lastErrorText());
        return false;
    }
    return true;
}

void MainCommands::deletePositions()
{
    if (window_.currentPortfolioId() == 0)
        return;
    const std::vector<int32_t> ids = window_.selectedIds();
    if (ids.empty()) {
        shared_.messages.information(messageText(kMsgSelectPositionsToDelete));
        window_.focusList();
        return;
    }
    if (shared_.messages.question(messageText(kMsgDeletePositionsConfirm), MessageSink::Answer::No)
        != MessageSink::Answer::Yes)
        return;
    WaitCursor wait;
    // Each holding is deleted by a call of its own and the first failure ends the loop: with ids
    // 4, 7 and 9 and a failure at 7, 4 is already deleted and 9 is not tried.
    for (int32_t id : ids) {
        if (shared_.database.deleteHolding(window_.connection(), id) != BVDatabase::Ok) {
            shared_.messages.error(messageText(kMsgDeletePositionsFailed), shared_.database.lastErrorText());
            break;
        }
    }
}

void MainCommands::newWindow()
{
    window_.group().newWindow();
}

void MainCommands::toggleOnTop()
{
    window_.group().toggleOnTop();
}

// Reads each selected holding from the database and keeps the stocks; other kinds are passed over
// without a message. One failed read gives an error and false, and `out` may then hold the items
// read so far, so callers have to drop it. An empty selection gives true and an empty list.
bool MainCommands::selectedSecurities(std::vector<BVStockHoldingItem>& out)
{
    out.clear();
    for (int32_t id : window_.selectedIds()) {
        std::unique_ptr<BVHoldingItem> holding;
        if (shared_.database.getHolding(window_.connection(), id, holding) != BVDatabase::Ok || !holding) {
            shared_.messages.error(messageText(kMsgPositionAccessFailed));
            return false;
        }
        // The kind test is what makes the static_cast valid. The item is copied, as the unique_ptr
        // frees the original at the end of the round.
        if (holding->kind() == BVHoldingItem::Stock)
            out.push_back(static_cast<const BVStockHoldingItem&>(*holding));
    }
    return true;
}

void MainCommands::info()
{
    if (window_.currentPortfolioId() == 0)
        return;
    std::vector<BVStockHoldingItem> securities;
    if (!selectedSecurities(securities))
        return;
    // One page is opened per selected stock; a stock without a symbol is left out, as the address
    // is built from it.
    for (const BVStockHoldingItem& s : securities) {
        if (!s.name.empty())
            openPage(quotePageUrl(shared_.services, s.name));
    }
}

// The focus goes back to the list even for an empty symbol, which opens nothing.
void MainCommands::quoteBarInfo(const QString& symbol)
{
    if (!symbol.isEmpty())
        openPage(quotePageUrl(shared_.services, symbol.toStdString()));
    window_.focusList();
}

void MainCommands::openPage(const std::string& url)
{
    // With no openUrl set, nothing is opened and nothing is reported.
    if (!shared_.openUrl)
        return;
    std::string reason;
    if (!shared_.openUrl(url, reason))
        shared_.messages.warning(formatMessage(kMsgBrowserFailed, url), reason);
}

// Symbols are passed in selection order, empty ones included, and openChart is called even when no
// stock is selected.
void MainCommands::chart()
{
    std::vector<BVStockHoldingItem> securities;
    if (!selectedSecurities(securities))
        return;
    std::vector<std::string> symbols;
    for (const BVStockHoldingItem& s : securities)
        symbols.push_back(s.name);
    openChart(symbols);
}

// Starts the price finder on the first selected stock with a symbol, at its month of purchase:
// given one without a symbol bought in March 2010 and "ABC" bought in June 2012, it opens with
// ABC, 6 and 2012. If none has a symbol, the last one's purchase date still counts; with no stock
// selected, today's does.
void MainCommands::priceFinder()
{
    std::vector<BVStockHoldingItem> securities;
    if (!selectedSecurities(securities))
        return;
    std::string symbol;
    int64_t purchased = 0;
    bool visited = false;
    for (const BVStockHoldingItem& s : securities) {
        visited = true;
        symbol = s.name;
        purchased = s.purchaseDate;
        if (!symbol.empty())
            break;
    }
    const QDate today = QDateTime::fromSecsSinceEpoch(shared_.clock.now()).date();
    int month = today.month();
    int year = today.year();
    if (visited) {
        const QDate bought = QDateTime::fromSecsSinceEpoch(purchased).date();
        // Rejects invalid dates, whose month is 0, and years outside 1970 to 2035; today's month
        // and year then stay. The conversion uses local time: a purchase date of 0 is 1 January
        // 1970 in UTC and passes, but 31 December 1969 at UTC-5 and is rejected.
        if (bought.month() >= 1 && bought.month() <= 12 && bought.year() >= 1970 && bought.year() <= 2035) {
            month = bought.month();
            year = bought.year();
        }
    }
    openPriceFinder(symbol, month, year);
}

// No holding is involved, so the finder starts at today's month.
void MainCommands::quoteBarPriceFinder(const QString& symbol)
{
    const QDate today = QDateTime::fromSecsSinceEpoch(shared_.clock.now()).date();
    openPriceFinder(symbol.toStdString(), today.month(), today.year());
}

void MainCommands::welcome()
{
    BVPortfolioItemList portfolios;
    // A failed read stays as quiet as a database that has portfolios: the question is asked only
    // when the list was read and is empty.
    if (shared_.database.getPortfolios(window_.connection(), portfolios) != BVDatabase::Ok
        || portfolios.count() > 0)
        return;
    if (shared_.messages.question(messageText(kMsgWelcome), MessageSink::Answer::Yes)
        == MessageSink::Answer::Yes)
        window_.postAction(Action::NewPortfolio);
}
