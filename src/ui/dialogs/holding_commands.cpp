/*
 * Carries out the user's commands on positions and portfolios: check the selection, run a modal
 * dialog, write to the database, report a failure through the message sink. Currencies and rates
 * go to a separate store, and only after the database has accepted the record, since they are
 * filed under its id. The selection arrives as a list of ids; editing and selling need exactly
 * one, the other position commands take several and work through them in order. Cancelling a
 * dialog ends a command without a message.
 */
#include "ui/dialogs/holding_commands.h"

#include "analysis/holding_currencies_store.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "data/holdings.h"
#include "data/portfolio.h"
#include "store/store.h"
#include "ui/common/wait_cursor.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"
#include "view/operation_messages.h"

#include <QDateTime>

#include <memory>

namespace {

std::string message(int id)
{
    return messageText(id);
}

// The pickers carry a time of day the user never sees. A sale on the purchase day is stored no
// earlier than the purchase itself, so the database's check of the two moments agrees with the
// dialogs' check of the two days.
int64_t saleNotBeforePurchase(int64_t saleDate, int64_t purchaseDate)
{
    // A sale date of zero, or one at or after the purchase, passes unchanged. Bought at 15:00 and
    // sold at 09:00 on the same day gives 15:00. A sale on an earlier day is left as it is, so the
    // correction never hides a real contradiction between the two days.
    if (saleDate == 0 || saleDate >= purchaseDate)
        return saleDate;
    // Both moments are turned into local time, so "same day" means the same local calendar day.
    const bool sameDay = QDateTime::fromSecsSinceEpoch(saleDate).date()
        == QDateTime::fromSecsSinceEpoch(purchaseDate).date();
    return sameDay ? purchaseDate : saleDate;
}

// After the database took a record: stores the currency or purchase rate chosen for it in the
// editor, and reports a failure with the store's reason (the database change stays).
void storeChosenCurrencies(
    const CDlgHolding& dialog, Store* store, MessageSink& sink, int32_t id, int32_t portfolioId)
{
    if (!store)
        return;
    // When the editor has neither a rate nor a currency to store, this status is tested untouched
    // below; a default StoreStatus must therefore count as ok.
    StoreStatus status;
    int failure = 0;
    // At most one of the two is stored, and a chosen rate goes before a chosen currency.
    if (auto rate = dialog.chosenRate()) {
        // The rate keeps the base it was typed in, so a later change of the base carries it over.
        const std::string base = portfolioBaseCurrency(*store, portfolioId, QLocale());
        status = store->setPurchaseRate(id, portfolioId, PurchaseRate { rate->currency, rate->rate, base });
        failure = kMsgPurchaseRateNotStored;
    } else if (auto code = dialog.chosenCurrency()) {
        status = store->setCashCurrency(id, portfolioId, *code);
        failure = kMsgEntryCurrencyNotStored;
    }
    if (!status.ok())
        sink.warning(messageText(failure), status.reason);
}

} // namespace

HoldingCommands::HoldingCommands(BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink,
    const ServiceSettings& services, QWidget* parent, Store* store, int32_t today)
    : db_(db)
    , connection_(connection)
    , sink_(sink)
    , services_(services)
    , parent_(parent)
    , store_(store)
    , today_(today)
{
}

bool HoldingCommands::newPosition(int32_t portfolioId)
{
    CDlgHolding dialog(sink_, services_, parent_);
    dialog.setCurrencies(dialogCurrencies(store_, portfolioId, today_));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const BVHoldingItem& item = dialog.item();
    // The result stays Failed until a database call replaces it. `id` is filled by whichever add
    // call runs and is needed below to file the currency.
    BVDatabase::Result result = BVDatabase::Failed;
    int32_t id = 0;
    {
        // The inner block ends the wait cursor before a message box can appear.
        WaitCursor wait;
        // The casts rest on kind(): Stock is a BVStockHoldingItem, and the other kinds are handled
        // as a BVAmountHoldingItem, with anything that is neither stock nor cash added as margin.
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
        sink_.warning(
            operationFailureMessage(UserOperation::AddPosition, result, item.name), db_.lastErrorText());
        return false;
    }
    storeChosenCurrencies(dialog, store_, sink_, id, portfolioId);
    return true;
}

// The common start of editing and selling: returns the one selected position, owned by the caller,
// or null once the user has been told why not. `noneSelected` is the message for an empty
// selection, so each command can word its own.
std::unique_ptr<BVHoldingItem> HoldingCommands::singleSelected(
    const std::vector<int32_t>& selectedIds, int noneSelected)
{
    if (selectedIds.empty()) {
        sink_.information(message(noneSelected));
        return nullptr;
    }
    if (selectedIds.size() > 1) {
        sink_.warning(message(kMsgSelectSinglePosition));
        return nullptr;
    }
    std::unique_ptr<BVHoldingItem> holding;
    // The position is read afresh by its id, because the id comes from a selection and the record
    // may have gone since. A failed read and an empty result get the same message.
    if (db_.getHolding(connection_, selectedIds.front(), holding) != BVDatabase::Ok || !holding) {
        sink_.warning(message(kMsgPositionGone));
        return nullptr;
    }
    return holding;
}

bool HoldingCommands::editPosition(const std::vector<int32_t>& selectedIds)
{
    const std::unique_ptr<BVHoldingItem> holding = singleSelected(selectedIds, kMsgSelectPositionToEdit);
    if (!holding)
        return false;
    CDlgHolding dialog(sink_, services_, parent_);
    const DialogCurrencies currencies = dialogCurrencies(store_, holding->portfolioId, today_);
    dialog.setCurrencies(currencies);
    dialog.setItem(*holding);
    // `available` is true only for a non-null, writable store, so store_ needs no null test of its
    // own inside this block.
    if (currencies.available) {
        // A stock position has a purchase rate on file, a cash or margin entry a currency. A
        // stored currency code without a known major unit is not passed to the dialog.
        if (holding->kind() == BVHoldingItem::Stock) {
            if (auto rate = store_->purchaseRate(holding->id))
                dialog.setStoredRate(HoldingRate { rate->currency, rate->rate, rate->base });
        } else if (auto code = store_->cashCurrency(holding->id)) {
            if (auto unit = majorUnitOf(*code))
                dialog.setStoredCurrency(unit->code);
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const BVHoldingItem& item = dialog.item();
    BVDatabase::Result result = BVDatabase::Failed;
    {
        WaitCursor wait;
        if (item.kind() == BVHoldingItem::Stock) {
            // The dialog hands out its item as const, so a copy is made in which the sale date can
            // be adjusted.
            BVStockHoldingItem position;
            position.copyStockFrom(static_cast<const BVStockHoldingItem*>(&item));
            position.saleDate = saleNotBeforePurchase(position.saleDate, position.purchaseDate);
            // The symbol is passed on its own, apart from the record, as the dialog's newSymbol()
            // gives it.
            result = db_.modifyStockHolding(connection_, item.id, dialog.newSymbol().toStdString(), position);
        } else if (item.kind() == BVHoldingItem::Cash)
            result = db_.modifyCashHolding(connection_, item.id, item.portfolioId,
                static_cast<const BVAmountHoldingItem&>(item).amountCents(), item.name);
        else
            result = db_.modifyMarginHolding(connection_, item.id, item.portfolioId,
                static_cast<const BVAmountHoldingItem&>(item).amountCents(), item.name);
    }
    if (result != BVDatabase::Ok) {
        sink_.error(operationFailureMessage(UserOperation::ModifyPosition, result), db_.lastErrorText());
        return false;
    }
    storeChosenCurrencies(dialog, store_, sink_, item.id, item.portfolioId);
    return true;
}

bool HoldingCommands::sell(const std::vector<int32_t>& selectedIds)
{
    const std::unique_ptr<BVHoldingItem> holding = singleSelected(selectedIds, kMsgSelectPositionToSell);
    if (!holding)
        return false;
    // This test has to come before the cast below, which is valid for a stock position only.
    if (holding->kind() != BVHoldingItem::Stock) {
        sink_.information(message(kMsgCashCannotBeSold));
        return false;
    }
    const auto& position = static_cast<const BVStockHoldingItem&>(*holding);
    // A sale price other than zero is what marks a position as sold here.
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
    BVDatabase::Result result;
    int32_t remainderId = 0;
    {
        WaitCursor wait;
        // The purchase moment comes from the record read above, so a sale entered for the purchase
        // day is not stored as earlier than the purchase.
        result = db_.sellHolding(connection_, position.id, a.qtySold, a.salePrice, a.saleCommission,
            saleNotBeforePurchase(a.saleDate, position.purchaseDate), remainderId);
    }
    if (result != BVDatabase::Ok) {
        sink_.error(operationFailureMessage(UserOperation::SellPosition, result), db_.lastErrorText());
        return false;
    }
    return true;
}

bool HoldingCommands::unsell(const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(message(kMsgSelectPositionsToUnsell));
        return false;
    }
    // No is the default, and any answer but Yes leaves all the positions as they are.
    if (sink_.question(message(kMsgUnsellConfirm), MessageSink::Answer::No) != MessageSink::Answer::Yes)
        return false;
    WaitCursor wait;
    for (int32_t id : selectedIds) {
        // A position that is gone or no longer sold is passed over; anything else stops.
        const std::string failure
            = operationFailureMessage(UserOperation::UnsellPositions, db_.unsellHolding(connection_, id));
        // An empty text means that this id needs no report, so the loop goes on to the next one.
        if (failure.empty())
            continue;
        sink_.error(failure, db_.lastErrorText());
        break;
    }
    // True also after a stop on an error: with five ids and a failure at the third, the first two
    // have already been dealt with.
    return true;
}

// Returns the new portfolio's id, or 0 both when the user cancels and when the portfolio could not
// be added.
int32_t HoldingCommands::newPortfolio()
{
    CDlgPortfolio dialog(sink_, parent_);
    // Id 0 stands for a portfolio that does not exist yet. The base currency can be stored only
    // further down, once the database has given out a real id.
    offerBaseCurrency(dialog, store_, 0);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    int32_t id = 0;
    if (!addPortfolioReporting(db_, connection_, sink_, dialog.record(), id))
        return 0;
    storeBaseCurrency(dialog, store_, sink_, id);
    return id;
}

bool HoldingCommands::editPortfolio(int32_t portfolioId)
{
    BVPortfolioItem portfolio;
    if (db_.getPortfolio(connection_, portfolioId, portfolio) != BVDatabase::Ok)
        return false;
    // Kept from before the dialog, so that a failure message names the portfolio as it was called
    // before the edit.
    const std::string oldName = portfolio.name;
    CDlgPortfolio dialog(sink_, parent_);
    dialog.setRecord(portfolio);
    offerBaseCurrency(dialog, store_, portfolioId);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    BVDatabase::Result result;
    {
        WaitCursor wait;
        result = db_.modifyPortfolio(connection_, dialog.record());
    }
    if (result != BVDatabase::Ok) {
        sink_.warning(
            operationFailureMessage(UserOperation::ModifyPortfolio, result, oldName), db_.lastErrorText());
        return false;
    }
    // Reached only after the database took the change, so a refused edit leaves the stored base
    // currency alone too.
    storeBaseCurrency(dialog, store_, sink_, portfolioId);
    return true;
}

bool HoldingCommands::copyToPortfolio(const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(message(kMsgSelectPositionsToCopy));
        return false;
    }
    // Any portfolio is a target, the one the positions are in too.
    CDlgSelectPortfolio dialog(db_, connection_, sink_, parent_);
    dialog.setStore(store_);
    // An accepted dialog can still have no portfolio picked, which reads as id 0 and ends the
    // command like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedId() == 0)
        return false;
    WaitCursor wait;
    // Stops at the first failure and returns false. Copies made before it stay: if the third of
    // five fails, two are already in the target, so false does not mean that nothing changed.
    for (int32_t id : selectedIds) {
        const BVDatabase::Result result = db_.copyHolding(connection_, id, dialog.selectedId());
        if (result != BVDatabase::Ok) {
            sink_.error(operationFailureMessage(UserOperation::CopyPositions, result), db_.lastErrorText());
            return false;
        }
    }
    return true;
}

bool HoldingCommands::moveToPortfolio(int32_t currentPortfolioId, const std::vector<int32_t>& selectedIds)
{
    if (selectedIds.empty()) {
        sink_.information(message(kMsgSelectPositionsToMove));
        return false;
    }
    // The list is read only to count the portfolios before the dialog opens; the selection dialog
    // gets the database and does not use this list.
    BVPortfolioItemList portfolios;
    if (db_.getPortfolios(connection_, portfolios) != BVDatabase::Ok) {
        sink_.error(message(kMsgPortfolioListFailed));
        return false;
    }
    // With no other portfolio there is nowhere to move to.
    if (portfolios.count() <= 1)
        return false;
    CDlgSelectPortfolio dialog(db_, connection_, sink_, parent_);
    dialog.setStore(store_);
    // Takes the positions' present portfolio out of the choice, unlike copying, where it is a
    // valid target.
    dialog.setExcludedId(currentPortfolioId);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedId() == 0)
        return false;
    WaitCursor wait;
    // As with copying, the first failure ends the loop, and positions moved before it remain in
    // the target portfolio.
    for (int32_t id : selectedIds) {
        const BVDatabase::Result result = db_.moveHolding(connection_, id, dialog.selectedId());
        if (result != BVDatabase::Ok) {
            sink_.error(operationFailureMessage(UserOperation::MovePositions, result), db_.lastErrorText());
            return false;
        }
    }
    return true;
}

void HoldingCommands::browseSymbols()
{
    CDlgSymbolFinder dialog(sink_, services_, parent_);
    // With selection mode off the finder is opened for looking only, so the result of exec() is
    // not used.
    dialog.setSelectionMode(false);
    dialog.exec();
}

void HoldingCommands::browsePrices(const QString& symbol, int month, int year)
{
    CDlgHistoricalPriceFinder dialog(sink_, services_, parent_);
    dialog.setSelectionMode(false);
    // Symbol, month and year are the starting values of the search and have to be set before
    // exec() blocks.
    dialog.setInitial(symbol, month, year);
    dialog.exec();
}

bool HoldingCommands::pickSymbol(QString& symbol)
{
    // The selecting counterpart of browseSymbols: the choice comes back through `symbol`, and the
    // result is the finder's own.
    return CDlgSymbolFinder::pickSymbol(parent_, sink_, services_, symbol);
}
