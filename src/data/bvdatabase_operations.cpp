// The portfolio and holding operations of the database.
#include "data/bvdatabase.h"
#include "data/bvdatabase_operation.h"
#include "data/symbol_rule.h"

#include <algorithm>

// ---- portfolios

BVDatabase::Result BVDatabase::getPortfolios(BVDatabaseConn* connection, BVPortfolioItemList& out)
{
    // Reads pass false for `modifying`, so they still go through while an update is running; the
    // changing operations pass true and get Failed then.
    Operation op(*this, connection, false);
    if (!op.allowed())
        return Failed;
    // Cleared only once the operation is allowed, so a refused call leaves the caller's list as it
    // was.
    out.clear();
    std::vector<std::unique_ptr<Item>> sorted;
    for (int i = 0; i < portfolios_.count(); ++i) {
        std::unique_ptr<Item> copy = portfolios_.at(i)->clone();
        // Insertion sort by name: the copy goes before the first entry with a greater name, or at
        // the end when there is none. Equal names therefore keep their stored order.
        auto before = std::find_if(sorted.begin(), sorted.end(),
            [&](const std::unique_ptr<Item>& entry) { return entry->name > copy->name; });
        sorted.insert(before, std::move(copy));
    }
    for (auto& entry : sorted)
        out.add(std::move(entry));
    return Ok;
}

BVDatabase::Result BVDatabase::getPortfolio(BVDatabaseConn* connection, int32_t id, BVPortfolioItem& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return Failed;
    const BVPortfolioItem* stored = findPortfolio(id);
    if (!stored)
        return NotFound;
    out.copyPortfolioFrom(stored);
    return Ok;
}

// Stores a copy of `portfolio`, gives the copy a new id and the current time, and writes only the
// id back into the caller's object.
BVDatabase::Result BVDatabase::addPortfolio(BVDatabaseConn* connection, BVPortfolioItem& portfolio)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    if (nameClash(portfolio.name, 0))
        return NameClash;
    // Checked before the counter moves, so a refusal leaves both lastPortfolioId_ and the caller's
    // object unchanged.
    if (!nextIdAvailable(lastPortfolioId_))
        return Failed;
    auto copy = std::make_unique<BVPortfolioItem>();
    portfolio.copyPortfolioTo(copy.get());
    copy->id = ++lastPortfolioId_;
    copy->create = clock_->now();
    portfolio.id = copy->id;
    // Kept apart because `copy` is empty after the move below, while the event still needs the id.
    const int32_t id = copy->id;
    portfolios_.add(std::move(copy));
    return finishChange(op, NotifyPortfolios, { BVDatabaseEvent(id, 0, BVDatabaseEvent::PortfolioAdded) });
}

BVDatabase::Result BVDatabase::modifyPortfolio(BVDatabaseConn* connection, const BVPortfolioItem& portfolio)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    // The portfolio's own id goes along here, where addPortfolio passes 0. The name is checked
    // before the id is looked up, so NameClash wins over NotFound.
    if (nameClash(portfolio.name, portfolio.id))
        return NameClash;
    BVPortfolioItem* stored = findPortfolio(portfolio.id);
    if (!stored)
        return NotFound;
    stored->copyPortfolioFrom(&portfolio);
    return finishChange(
        op, NotifyPortfolios, { BVDatabaseEvent(portfolio.id, 0, BVDatabaseEvent::PortfolioChanged) });
}

// Deletes the portfolio together with its holdings. The change carries a single PortfolioDeleted
// event and no HoldingRemoved for the holdings that went with it.
BVDatabase::Result BVDatabase::deletePortfolio(BVDatabaseConn* connection, int32_t id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    if (!findPortfolio(id))
        return NotFound;
    // Runs from the end because taking an entry out moves the later ones down. With matches at 1
    // and 2, a forward loop would take 1, find the old 2 at index 1 and step past it.
    for (int i = holdings_.count() - 1; i >= 0; --i)
        if (holdings_.holdingAt(i)->portfolioId == id)
            holdings_.takeAt(i);
    // Has to follow the loop above: until the holdings are gone, their quotes are still in use.
    purgeUnusedQuotes();
    portfolios_.remove(id);
    return finishChange(op, NotifyPortfolios, { BVDatabaseEvent(id, 0, BVDatabaseEvent::PortfolioDeleted) });
}

// ---- holdings

BVDatabase::Result BVDatabase::getHoldings(BVDatabaseConn* connection, int32_t portfolioId, bool includeHeld,
    bool includeSold, BVHoldingItemList& out)
{
    Operation op(*this, connection, false);
    // Portfolio 0 gives Failed, while another id that does not exist gives NotFound.
    if (!op.allowed() || portfolioId == 0)
        return Failed;
    if (!findPortfolio(portfolioId))
        return NotFound;
    out.clear();
    for (int i = 0; i < holdings_.count(); ++i) {
        const BVHoldingItem* h = holdings_.holdingAt(i);
        if (h->portfolioId != portfolioId)
            continue;
        // Only stock positions can be sold, so other kinds follow includeHeld alone. With
        // includeHeld false and includeSold true the list holds just the sold stocks.
        bool wanted = includeHeld;
        if (h->kind() == BVHoldingItem::Stock)
            wanted = static_cast<const BVStockHoldingItem*>(h)->isSold() ? includeSold : includeHeld;
        if (wanted)
            out.add(handOut(*h));
    }
    return Ok;
}

// Finds a holding of whatever kind, since `stored` is of the base type and the guard's cast then
// accepts them all. `out` is set only on Ok.
BVDatabase::Result BVDatabase::getHolding(
    BVDatabaseConn* connection, int32_t id, std::unique_ptr<BVHoldingItem>& out)
{
    Operation op(*this, connection, false);
    BVHoldingItem* stored = nullptr;
    if (const Result result = op.holding(id, stored); result != Ok)
        return result;
    out = handOut(*stored);
    return Ok;
}

namespace {

// The checks shared by adding and changing a position.
bool validPositionValues(const BVStockHoldingItem& p)
{
    // The cast folds two checks into one: a negative value wraps to a huge number (-1 to
    // 4294967295), so only 0 to 100 pass.
    if (static_cast<uint32_t>(p.mgnEquity) > 100)
        return false;
    // A sale date of 0 or less skips the comparison. Selling on the purchase date is allowed; a
    // sale at 100 for a purchase at 200 is refused.
    return !(p.saleDate > 0 && p.saleDate < p.purchaseDate);
}

} // namespace

// Adds a stock position and links it to the quote record of its symbol, which is taken from
// position.name. The refusals come before the first change, so a failed call creates neither a
// quote nor a holding and leaves `id` alone.
BVDatabase::Result BVDatabase::addStockHolding(
    BVDatabaseConn* connection, int32_t portfolioId, const BVStockHoldingItem& position, int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    if (!isValidSymbol(position.name) || portfolioId == 0 || !validPositionValues(position))
        return Failed;
    if (!findPortfolio(portfolioId))
        return NotFound;
    // Two ids may be needed, one for the holding and one for a new quote record. Both are checked
    // up front because findOrCreateQuote below may already change the database.
    if (!nextIdAvailable(lastHoldingId_) || !quoteIdAvailableFor(position.name))
        return Failed;
    BVStockInfoItem* record = findOrCreateQuote(position.name);
    auto stored = std::make_unique<BVStockHoldingItem>();
    position.copyEnteredValuesTo(*stored);
    // The links and the name are set after the entered values are copied. The name comes from the
    // quote record, not from the caller, so holding and quote agree on the symbol's spelling.
    stored->portfolioId = portfolioId;
    stored->quoteId = record->id;
    stored->name = record->name;
    // Counts this holding as a user of the quote record; copyHolding does the same for its copy.
    ++record->refCount;
    stored->id = ++lastHoldingId_;
    id = stored->id;
    holdings_.add(std::move(stored));
    touch(portfolioId);
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

// The common path of addCashHolding and addMarginHolding, which differ only in the type of
// `entry`. It must not be null. The call owns it from the start, so a refused entry is destroyed
// with the parameter. The description is kept in the holding's name.
BVDatabase::Result BVDatabase::addAmountHolding(BVDatabaseConn* connection, int32_t portfolioId,
    std::unique_ptr<BVAmountHoldingItem> entry, uint32_t amount, const std::string& description, int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    if (!findPortfolio(portfolioId))
        return NotFound;
    if (!nextIdAvailable(lastHoldingId_))
        return Failed;
    entry->portfolioId = portfolioId;
    entry->name = description;
    entry->setAmountCents(amount);
    entry->id = ++lastHoldingId_;
    id = entry->id;
    holdings_.add(std::move(entry));
    touch(portfolioId);
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

BVDatabase::Result BVDatabase::addCashHolding(BVDatabaseConn* connection, int32_t portfolioId,
    uint32_t amount, const std::string& description, int32_t& id)
{
    return addAmountHolding(
        connection, portfolioId, std::make_unique<BVCashHoldingItem>(), amount, description, id);
}

BVDatabase::Result BVDatabase::addMarginHolding(BVDatabaseConn* connection, int32_t portfolioId,
    uint32_t amountOwed, const std::string& description, int32_t& id)
{
    return addAmountHolding(
        connection, portfolioId, std::make_unique<BVMarginHoldingItem>(), amountOwed, description, id);
}

// Overwrites the entered values of a position and may move it to position.portfolioId, which has
// to exist. An empty `newSymbol` means that the symbol stays.
BVDatabase::Result BVDatabase::modifyStockHolding(
    BVDatabaseConn* connection, int32_t id, const std::string& newSymbol, const BVStockHoldingItem& position)
{
    Operation op(*this, connection, true);
    BVStockHoldingItem* stored = nullptr;
    if (const Result result = op.holding(id, stored, position.portfolioId); result != Ok)
        return result;
    if (!validPositionValues(position) || (!newSymbol.empty() && !isValidSymbol(newSymbol)))
        return Failed;
    // Asked before the first write, so that running out of quote ids cannot leave the position
    // half changed.
    if (!newSymbol.empty() && !quoteIdAvailableFor(newSymbol))
        return Failed;
    stored->portfolioId = position.portfolioId;
    position.copyEnteredValuesTo(*stored);
    touch(position.portfolioId);
    if (!newSymbol.empty()) {
        BVStockInfoItem* record = findOrCreateQuote(newSymbol);
        stored->quoteId = record->id;
        stored->name = record->name;
        ++record->refCount;
    }
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(position.portfolioId, id, BVDatabaseEvent::HoldingChanged) });
}

// Changes a cash or margin entry; `kind` says which of the two the caller means.
BVDatabase::Result BVDatabase::modifyAmountHolding(BVDatabaseConn* connection, int32_t id, int32_t kind,
    int32_t portfolioId, uint32_t amount, const std::string& description)
{
    Operation op(*this, connection, true);
    BVAmountHoldingItem* entry = nullptr;
    if (const Result result = op.holding(id, entry); result != Ok)
        return result;
    // The guard's cast accepts both amount types, so this check is what keeps modifyCashHolding
    // from changing a margin entry and the reverse.
    if (entry->kind() != kind)
        return Failed;
    if (!findPortfolio(portfolioId))
        return NotFound;
    entry->portfolioId = portfolioId;
    entry->name = description;
    entry->setAmountCents(amount);
    touch(portfolioId);
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged) });
}

BVDatabase::Result BVDatabase::modifyCashHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId,
    uint32_t amount, const std::string& description)
{
    return modifyAmountHolding(connection, id, BVHoldingItem::Cash, portfolioId, amount, description);
}

BVDatabase::Result BVDatabase::modifyMarginHolding(BVDatabaseConn* connection, int32_t id,
    int32_t portfolioId, uint32_t amountOwed, const std::string& description)
{
    return modifyAmountHolding(connection, id, BVHoldingItem::Margin, portfolioId, amountOwed, description);
}

BVDatabase::Result BVDatabase::deleteHolding(BVDatabaseConn* connection, int32_t id)
{
    Operation op(*this, connection, true);
    BVHoldingItem* h = nullptr;
    if (const Result result = op.holding(id, h); result != Ok)
        return result;
    // Read before the removal, after which `h` must not be used; touch and the event still need
    // the portfolio.
    const int32_t portfolioId = h->portfolioId;
    holdings_.remove(id);
    purgeUnusedQuotes();
    touch(portfolioId);
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingRemoved) });
}

// Duplicates a holding of whatever kind under a new id. The destination may be the portfolio it is
// already in, which gives a second holding there.
BVDatabase::Result BVDatabase::copyHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId)
{
    Operation op(*this, connection, true);
    BVHoldingItem* h = nullptr;
    if (const Result result = op.holding(id, h, destPortfolioId); result != Ok)
        return result;
    if (!nextIdAvailable(lastHoldingId_))
        return Failed;
    std::unique_ptr<Item> copy = h->clone();
    // `typed` only looks into `copy`, which stays the owner until it is moved into holdings_, so
    // the changes through `typed` have to come before that.
    auto* typed = static_cast<BVHoldingItem*>(copy.get());
    typed->portfolioId = destPortfolioId;
    // The clone refers to the same quote record as its source, so the record gains a user. Cash
    // and margin entries have no quote and skip this.
    if (auto* position = dynamic_cast<BVStockHoldingItem*>(typed)) {
        int index = quotes_.find(position->quoteId);
        if (index >= 0)
            ++quotes_.quoteAt(index)->refCount;
    }
    typed->id = ++lastHoldingId_;
    holdings_.add(std::move(copy));
    touch(destPortfolioId);
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(destPortfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

BVDatabase::Result BVDatabase::moveHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId)
{
    Operation op(*this, connection, true);
    BVHoldingItem* h = nullptr;
    if (const Result result = op.holding(id, h, destPortfolioId); result != Ok)
        return result;
    const int32_t source = h->portfolioId;
    // Moving a holding to where it already is succeeds without a change: touch and finishChange
    // are not reached, and no event goes out.
    if (source == destPortfolioId)
        return Ok;
    h->portfolioId = destPortfolioId;
    touch(destPortfolioId);
    // The holding keeps its id, so the move is told as a removal from the source and an addition
    // to the destination under the same id.
    return finishChange(op, NotifyHoldings,
        { BVDatabaseEvent(source, id, BVDatabaseEvent::HoldingRemoved),
            BVDatabaseEvent(destPortfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

// Records a sale of all or part of a position. The sold part stays under `id`; when shares are
// left over, they become a new holding whose id goes to `remainderId`.
BVDatabase::Result BVDatabase::sellHolding(BVDatabaseConn* connection, int32_t id, uint32_t qtySold,
    uint32_t salePrice, uint32_t saleCommission, int64_t saleDate, int32_t& remainderId)
{
    // Set before the first check, so that it is 0 on each failure as well; further down, 0 also
    // stands for a full sale.
    remainderId = 0;
    Operation op(*this, connection, true);
    BVStockHoldingItem* position = nullptr;
    if (const Result result = op.holding(id, position); result != Ok)
        return result;
    if (position->isSold())
        return AlreadySold;
    if (qtySold > position->qty)
        return Failed;
    if (saleDate > 0 && saleDate < position->purchaseDate)
        return Failed;
    // Only a partial sale needs a new id, so a full sale still works when none is left.
    if (qtySold < position->qty && !nextIdAvailable(lastHoldingId_))
        return Failed;
    if (qtySold < position->qty) {
        auto remainder = std::make_unique<BVStockHoldingItem>();
        position->copyStockTo(remainder.get());
        // Uses position->qty before it is overwritten below. The copy is also taken before the
        // sale fields are written, so the rest stays unsold.
        remainder->qty = position->qty - qtySold;
        // The buy commission was paid once: the held rest takes its share rounded down to
        // whole cents and the sold part the remainder, so the two add up to what was paid.
        const uint32_t restCommission
            = static_cast<uint32_t>(uint64_t(position->buyCommision) * remainder->qty / position->qty);
        // With 100 shares bought for a commission of 999 cents and 30 sold, the rest of 70 takes
        // 999 * 70 / 100 = 699 cents and the sold part keeps 300.
        remainder->buyCommision = restCommission;
        position->buyCommision -= restCommission;
        remainder->id = ++lastHoldingId_;
        remainderId = remainder->id;
        holdings_.add(std::move(remainder));
    }
    position->salePricePerShare = salePrice;
    position->qty = qtySold;
    position->saleCommision = saleCommission;
    position->saleDate = saleDate;
    const int32_t portfolioId = position->portfolioId;
    touch(portfolioId);
    if (remainderId == 0)
        return finishChange(
            op, NotifyHoldings, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged) });
    return finishChange(op, NotifyHoldings,
        { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged),
            BVDatabaseEvent(portfolioId, remainderId, BVDatabaseEvent::HoldingAdded) });
}

// Clears the sale fields of one position. A rest split off by sellHolding is not merged back:
// after selling 30 of 100, this leaves holdings of 30 and 70.
BVDatabase::Result BVDatabase::unsellHolding(BVDatabaseConn* connection, int32_t id)
{
    Operation op(*this, connection, true);
    BVStockHoldingItem* position = nullptr;
    if (const Result result = op.holding(id, position); result != Ok)
        return result;
    if (!position->isSold())
        return NotSold;
    position->salePricePerShare = 0;
    position->saleCommision = 0;
    position->saleDate = 0;
    touch(position->portfolioId);
    return finishChange(
        op, NotifyHoldings, { BVDatabaseEvent(position->portfolioId, id, BVDatabaseEvent::HoldingChanged) });
}
