#include "ui/dialogs/holding_commands.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/portfolio.h"
#include "ui/common/wait_cursor.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"

#include <QDateTime>

#include <memory>

namespace {

std::string message(int id)
{
    return messageText(id);
}

std::string message(int id, const std::string& argument)
{
    return formatMessage(id, argument);
}

// The pickers carry a time of day the user never sees. A sale on the purchase day is stored no
// earlier than the purchase itself, so the database's check of the two moments agrees with the
// dialogs' check of the two days.
int64_t saleNotBeforePurchase(int64_t saleDate, int64_t purchaseDate)
{
    if (saleDate == 0 || saleDate >= purchaseDate)
        return saleDate;
    const bool sameDay = QDateTime::fromSecsSinceEpoch(saleDate).date()
        == QDateTime::fromSecsSinceEpoch(purchaseDate).date();
    return sameDay ? purchaseDate : saleDate;
}

// The copy and move messages of the portfolio window; they carry no number.
constexpr const char* kSelectToCopy = "Please select the position(s) you want to copy.";
constexpr const char* kCopyFailed = "Bourselle was unable to copy all the\nselected positions.";
constexpr const char* kSelectToMove = "Please select the position(s) you want to move.";
constexpr const char* kPortfolioListFailed = "Bourselle was unable to retrieve the list of\nportfolios.";
constexpr const char* kMoveFailed = "Bourselle was unable to move all the\nselected positions.";

} // namespace

HoldingCommands::HoldingCommands(BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink,
    const ServiceSettings& services, QWidget* parent)
    : db_(db)
    , connection_(connection)
    , sink_(sink)
    , services_(services)
    , parent_(parent)
{
}

bool HoldingCommands::newPosition(int32_t portfolioId)
{
    CDlgHolding dialog(sink_, services_, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const BVHoldingItem& item = dialog.item();
    int result = BVDatabase::Failed;
    int32_t id = 0;
    {
        WaitCursor wait;
        if (item.kind() == BVHoldingItem::Stock)
            result = db_.addStockHolding(
                connection_, portfolioId, static_cast<const BVStockHoldingItem&>(item), id);
        else if (item.kind() == BVHoldingItem::Cash)
            result = db_.addCashHolding(connection_, portfolioId,
                static_cast<const BVAmountHoldingItem&>(item).amountCents(), item.name, id);
        else
            result = db_.addMarginHolding(connection_, portfolioId,
                static_cast<const BVAmountHoldingItem&>(item).amountCents(), item.name, id);
    }
    if (result != BVDatabase::Ok) {
        sink_.warning(message(kMsgAddPositionFailed, item.name), db_.lastErrorText());
        return false;
    }
    return true;
}

bool HoldingCommands::editPosition(const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(message(2070));
        return false;
    }
    if (selectedIds.size() > 1) {
        sink_.warning(message(2071));
        return false;
    }
    std::unique_ptr<BVHoldingItem> holding;
    if (db_.getHolding(connection_, selectedIds.front(), holding) != BVDatabase::Ok || !holding) {
        sink_.warning(message(kMsgPositionGone));
        return false;
    }
    CDlgHolding dialog(sink_, services_, parent_);
    dialog.setItem(*holding);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const BVHoldingItem& item = dialog.item();
    int result = BVDatabase::Failed;
    {
        WaitCursor wait;
        if (item.kind() == BVHoldingItem::Stock) {
            BVStockHoldingItem position;
            position.copyStockFrom(static_cast<const BVStockHoldingItem*>(&item));
            position.saleDate = saleNotBeforePurchase(position.saleDate, position.purchaseDate);
            result = db_.modifyStockHolding(connection_, item.id, dialog.newSymbol().toStdString(), position);
        } else if (item.kind() == BVHoldingItem::Cash)
            result = db_.modifyCashHolding(connection_, item.id, item.portfolioId,
                static_cast<const BVAmountHoldingItem&>(item).amountCents(), item.name);
        else
            result = db_.modifyMarginHolding(connection_, item.id, item.portfolioId,
                static_cast<const BVAmountHoldingItem&>(item).amountCents(), item.name);
    }
    if (result != BVDatabase::Ok) {
        sink_.error(message(kMsgModifyPositionFailed), db_.lastErrorText());
        return false;
    }
    return true;
}

bool HoldingCommands::sell(const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(message(2114));
        return false;
    }
    if (selectedIds.size() > 1) {
        sink_.warning(message(2071));
        return false;
    }
    std::unique_ptr<BVHoldingItem> holding;
    if (db_.getHolding(connection_, selectedIds.front(), holding) != BVDatabase::Ok || !holding) {
        sink_.warning(message(kMsgPositionGone));
        return false;
    }
    if (holding->kind() != BVHoldingItem::Stock) {
        sink_.information(message(kMsgCashCannotBeSold));
        return false;
    }
    const auto& position = static_cast<const BVStockHoldingItem&>(*holding);
    if (position.salePricePerShare != 0) {
        sink_.information(message(kMsgAlreadySold));
        return false;
    }
    if (position.qty == 0) {
        sink_.warning(message(kMsgNoShares));
        return false;
    }
    CDlgSellHolding dialog(sink_, services_, parent_);
    dialog.setPosition(position);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const SaleAnswers& a = dialog.answers();
    int result;
    int32_t remainderId = 0;
    {
        WaitCursor wait;
        result = db_.sellHolding(connection_, position.id, a.qtySold, a.salePrice, a.saleCommission,
            saleNotBeforePurchase(a.saleDate, position.purchaseDate), remainderId);
    }
    if (result != BVDatabase::Ok) {
        sink_.error(message(kMsgSellFailed), db_.lastErrorText());
        return false;
    }
    return true;
}

bool HoldingCommands::unsell(const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(message(2122));
        return false;
    }
    if (sink_.question(message(2123), MessageSink::Answer::No) != MessageSink::Answer::Yes)
        return false;
    WaitCursor wait;
    for (int32_t id : selectedIds) {
        const int result = db_.unsellHolding(connection_, id);
        // A position that is gone or no longer sold is passed over; anything else stops.
        if (result == BVDatabase::Ok || result == BVDatabase::NotFound || result == BVDatabase::NotSold)
            continue;
        sink_.error(message(kMsgUnsellFailed), db_.lastErrorText());
        break;
    }
    return true;
}

int32_t HoldingCommands::newPortfolio()
{
    CDlgPortfolio dialog(sink_, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    int32_t id = 0;
    return addPortfolioReporting(db_, connection_, sink_, dialog.record(), id) ? id : 0;
}

bool HoldingCommands::editPortfolio(int32_t portfolioId)
{
    BVPortfolioItem portfolio;
    if (db_.getPortfolio(connection_, portfolioId, portfolio) != BVDatabase::Ok)
        return false;
    const std::string oldName = portfolio.name;
    CDlgPortfolio dialog(sink_, parent_);
    dialog.setRecord(portfolio);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    int result;
    {
        WaitCursor wait;
        result = db_.modifyPortfolio(connection_, dialog.record());
    }
    if (result != BVDatabase::Ok) {
        sink_.warning(message(kMsgModifyPortfolioFailed, oldName), db_.lastErrorText());
        return false;
    }
    return true;
}

bool HoldingCommands::copyToPortfolio(const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(kSelectToCopy);
        return false;
    }
    // Any portfolio is a target, the one the positions are in too.
    CDlgSelectPortfolio dialog(db_, connection_, sink_, parent_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedId() == 0)
        return false;
    WaitCursor wait;
    for (int32_t id : selectedIds) {
        if (db_.copyHolding(connection_, id, dialog.selectedId()) != BVDatabase::Ok) {
            sink_.error(kCopyFailed, db_.lastErrorText());
            return false;
        }
    }
    return true;
}

bool HoldingCommands::moveToPortfolio(int32_t currentPortfolioId, const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(kSelectToMove);
        return false;
    }
    BVPortfolioItemList portfolios;
    if (db_.getPortfolios(connection_, portfolios) != BVDatabase::Ok) {
        sink_.error(kPortfolioListFailed);
        return false;
    }
    // With no other portfolio there is nowhere to move to.
    if (portfolios.count() <= 1)
        return false;
    CDlgSelectPortfolio dialog(db_, connection_, sink_, parent_);
    dialog.setExcludedId(currentPortfolioId);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedId() == 0)
        return false;
    WaitCursor wait;
    for (int32_t id : selectedIds) {
        if (db_.moveHolding(connection_, id, dialog.selectedId()) != BVDatabase::Ok) {
            sink_.error(kMoveFailed, db_.lastErrorText());
            return false;
        }
    }
    return true;
}

void HoldingCommands::browseSymbols()
{
    CDlgSymbolFinder dialog(sink_, services_, parent_);
    dialog.setSelectionMode(false);
    dialog.exec();
}

void HoldingCommands::browsePrices(const QString& symbol, int month, int year)
{
    CDlgHistoricalPriceFinder dialog(sink_, services_, parent_);
    dialog.setSelectionMode(false);
    dialog.setInitial(symbol, month, year);
    dialog.exec();
}

bool HoldingCommands::pickSymbol(QString& symbol)
{
    return CDlgSymbolFinder::pickSymbol(parent_, sink_, services_, symbol);
}
