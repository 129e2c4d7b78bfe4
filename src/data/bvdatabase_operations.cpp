// The portfolio and holding operations of the database.
#include "data/bvdatabase.h"
#include "data/bvdatabase_operation.h"
#include "data/symbol_rule.h"

#include <algorithm>

// ---- portfolios

int BVDatabase::getPortfolios(BVDatabaseConn* connection, BVPortfolioItemList& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return 1;
    out.clear();
    std::vector<std::unique_ptr<Item>> sorted;
    for (int i = 0; i < portfolios_.count(); ++i) {
        std::unique_ptr<Item> copy = portfolios_.at(i)->clone();
        auto before = std::find_if(sorted.begin(), sorted.end(),
            [&](const std::unique_ptr<Item>& entry) { return entry->name > copy->name; });
        sorted.insert(before, std::move(copy));
    }
    for (auto& entry : sorted)
        out.add(std::move(entry));
    return 0;
}

int BVDatabase::getPortfolio(BVDatabaseConn* connection, int32_t id, BVPortfolioItem& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return 1;
    const BVPortfolioItem* stored = findPortfolio(id);
    if (!stored)
        return 3;
    out.copyPortfolioFrom(stored);
    return 0;
}

int BVDatabase::addPortfolio(BVDatabaseConn* connection, BVPortfolioItem& portfolio)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (nameClash(portfolio.name, 0))
        return 2;
    auto copy = std::make_unique<BVPortfolioItem>();
    portfolio.copyPortfolioTo(copy.get());
    copy->id = ++lastPortfolioId_;
    copy->create = clock_();
    portfolio.id = copy->id;
    const int32_t id = copy->id;
    portfolios_.add(std::move(copy));
    return finishChange(op, 1, { BVDatabaseEvent(id, 0, BVDatabaseEvent::PortfolioAdded) });
}

int BVDatabase::modifyPortfolio(BVDatabaseConn* connection, const BVPortfolioItem& portfolio)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (nameClash(portfolio.name, portfolio.id))
        return 2;
    BVPortfolioItem* stored = findPortfolio(portfolio.id);
    if (!stored)
        return 3;
    stored->copyPortfolioFrom(&portfolio);
    return finishChange(op, 1, { BVDatabaseEvent(portfolio.id, 0, BVDatabaseEvent::PortfolioChanged) });
}

int BVDatabase::deletePortfolio(BVDatabaseConn* connection, int32_t id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (!findPortfolio(id))
        return 3;
    for (int i = holdings_.count() - 1; i >= 0; --i)
        if (holdings_.holdingAt(i)->portfolioId == id)
            holdings_.takeAt(i);
    purgeUnusedQuotes();
    portfolios_.remove(id);
    return finishChange(op, 1, { BVDatabaseEvent(id, 0, BVDatabaseEvent::PortfolioDeleted) });
}

// ---- holdings

int BVDatabase::getHoldings(BVDatabaseConn* connection, int32_t portfolioId, bool includeHeld,
    bool includeSold, BVHoldingItemList& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed() || portfolioId == 0)
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    out.clear();
    for (int i = 0; i < holdings_.count(); ++i) {
        const BVHoldingItem* h = holdings_.holdingAt(i);
        if (h->portfolioId != portfolioId)
            continue;
        bool wanted = includeHeld;
        if (h->kind() == BVHoldingItem::Stock)
            wanted = static_cast<const BVStockHoldingItem*>(h)->isSold() ? includeSold : includeHeld;
        if (wanted)
            out.add(handOut(*h));
    }
    return 0;
}

int BVDatabase::getHolding(BVDatabaseConn* connection, int32_t id, std::unique_ptr<BVHoldingItem>& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return 1;
    const BVHoldingItem* stored = findHolding(id);
    if (!stored)
        return 3;
    out = handOut(*stored);
    return 0;
}

namespace {

// The checks shared by adding and changing a position.
bool validPositionValues(const BVStockHoldingItem& p)
{
    if (static_cast<uint32_t>(p.mgnEquity) > 100)
        return false;
    return !(p.saleDate > 0 && p.saleDate < p.purchaseDate);
}

// The members the editor sets, from `from` into `to`.
void copyEditedMembers(const BVStockHoldingItem& from, BVStockHoldingItem& to)
{
    to.qty = from.qty;
    to.buyPricePerShare = from.buyPricePerShare;
    to.buyCommision = from.buyCommision;
    to.perShareBuyTarget = from.perShareBuyTarget;
    to.perShareSellTarget = from.perShareSellTarget;
    to.perShareStopLossTarget = from.perShareStopLossTarget;
    to.marginable = from.marginable;
    to.mgnEquity = from.mgnEquity;
    to.mgnThreshold = from.mgnThreshold;
    to.purchaseDate = from.purchaseDate;
    to.salePricePerShare = from.salePricePerShare;
    to.saleCommision = from.saleCommision;
    to.saleDate = from.saleDate;
    to.comment = from.comment;
}

} // namespace

int BVDatabase::addStockHolding(
    BVDatabaseConn* connection, int32_t portfolioId, const BVStockHoldingItem& position, int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (!isValidSymbol(position.name) || portfolioId == 0 || !validPositionValues(position))
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    BVStockInfoItem* record = findOrCreateQuote(position.name);
    auto stored = std::make_unique<BVStockHoldingItem>();
    copyEditedMembers(position, *stored);
    stored->portfolioId = portfolioId;
    stored->quoteId = record->id;
    stored->name = record->name;
    ++record->refCount;
    stored->id = ++lastHoldingId_;
    id = stored->id;
    holdings_.add(std::move(stored));
    touch(portfolioId);
    return finishChange(op, 2, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

int BVDatabase::addAmountHolding(BVDatabaseConn* connection, int32_t portfolioId,
    std::unique_ptr<BVAmountHoldingItem> entry, uint32_t amount, const std::string& description, int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    entry->portfolioId = portfolioId;
    entry->name = description;
    entry->setAmountCents(amount);
    entry->id = ++lastHoldingId_;
    id = entry->id;
    holdings_.add(std::move(entry));
    touch(portfolioId);
    return finishChange(op, 2, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

int BVDatabase::addCashHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amount,
    const std::string& description, int32_t& id)
{
    return addAmountHolding(
        connection, portfolioId, std::make_unique<BVCashHoldingItem>(), amount, description, id);
}

int BVDatabase::addMarginHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amountOwed,
    const std::string& description, int32_t& id)
{
    return addAmountHolding(
        connection, portfolioId, std::make_unique<BVMarginHoldingItem>(), amountOwed, description, id);
}

int BVDatabase::modifyStockHolding(
    BVDatabaseConn* connection, int32_t id, const std::string& newSymbol, const BVStockHoldingItem& position)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    auto* stored = dynamic_cast<BVStockHoldingItem*>(h);
    if (!stored)
        return 1;
    if (!findPortfolio(position.portfolioId))
        return 3;
    if (!validPositionValues(position) || (!newSymbol.empty() && !isValidSymbol(newSymbol)))
        return 1;
    stored->portfolioId = position.portfolioId;
    copyEditedMembers(position, *stored);
    touch(position.portfolioId);
    if (!newSymbol.empty()) {
        BVStockInfoItem* record = findOrCreateQuote(newSymbol);
        stored->quoteId = record->id;
        stored->name = record->name;
        ++record->refCount;
    }
    return finishChange(
        op, 2, { BVDatabaseEvent(position.portfolioId, id, BVDatabaseEvent::HoldingChanged) });
}

int BVDatabase::modifyAmountHolding(BVDatabaseConn* connection, int32_t id, int32_t kind, int32_t portfolioId,
    uint32_t amount, const std::string& description)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    auto* entry = dynamic_cast<BVAmountHoldingItem*>(h);
    if (!entry || entry->kind() != kind)
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    entry->portfolioId = portfolioId;
    entry->name = description;
    entry->setAmountCents(amount);
    touch(portfolioId);
    return finishChange(op, 2, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged) });
}

int BVDatabase::modifyCashHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId,
    uint32_t amount, const std::string& description)
{
    return modifyAmountHolding(connection, id, BVHoldingItem::Cash, portfolioId, amount, description);
}

int BVDatabase::modifyMarginHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId,
    uint32_t amountOwed, const std::string& description)
{
    return modifyAmountHolding(connection, id, BVHoldingItem::Margin, portfolioId, amountOwed, description);
}

int BVDatabase::deleteHolding(BVDatabaseConn* connection, int32_t id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    const int32_t portfolioId = h->portfolioId;
    holdings_.remove(id);
    purgeUnusedQuotes();
    touch(portfolioId);
    return finishChange(op, 2, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingRemoved) });
}

int BVDatabase::copyHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h || !findPortfolio(destPortfolioId))
        return 3;
    std::unique_ptr<Item> copy = h->clone();
    auto* typed = static_cast<BVHoldingItem*>(copy.get());
    typed->portfolioId = destPortfolioId;
    if (auto* position = dynamic_cast<BVStockHoldingItem*>(typed)) {
        int index = quotes_.find(position->quoteId);
        if (index >= 0)
            ++quotes_.quoteAt(index)->refCount;
    }
    typed->id = ++lastHoldingId_;
    holdings_.add(std::move(copy));
    touch(destPortfolioId);
    return finishChange(op, 2, { BVDatabaseEvent(destPortfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

int BVDatabase::moveHolding(BVDatabaseConn* connection, int32_t id, int32_t destPortfolioId)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h || !findPortfolio(destPortfolioId))
        return 3;
    const int32_t source = h->portfolioId;
    if (source == destPortfolioId)
        return 0;
    h->portfolioId = destPortfolioId;
    touch(destPortfolioId);
    return finishChange(op, 2,
        { BVDatabaseEvent(source, id, BVDatabaseEvent::HoldingRemoved),
            BVDatabaseEvent(destPortfolioId, id, BVDatabaseEvent::HoldingAdded) });
}

int BVDatabase::sellHolding(BVDatabaseConn* connection, int32_t id, uint32_t qtySold, uint32_t salePrice,
    uint32_t saleCommission, int64_t saleDate, int32_t& remainderId)
{
    remainderId = 0;
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    auto* position = dynamic_cast<BVStockHoldingItem*>(h);
    if (!position)
        return 1;
    if (position->isSold())
        return 4;
    if (qtySold > position->qty)
        return 1;
    if (saleDate > 0 && saleDate < position->purchaseDate)
        return 1;
    if (qtySold < position->qty) {
        auto remainder = std::make_unique<BVStockHoldingItem>();
        position->copyStockTo(remainder.get());
        remainder->qty = position->qty - qtySold;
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
        return finishChange(op, 2, { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged) });
    return finishChange(op, 2,
        { BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged),
            BVDatabaseEvent(portfolioId, remainderId, BVDatabaseEvent::HoldingAdded) });
}

int BVDatabase::unsellHolding(BVDatabaseConn* connection, int32_t id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    auto* position = dynamic_cast<BVStockHoldingItem*>(h);
    if (!position)
        return 1;
    if (!position->isSold())
        return 5;
    position->salePricePerShare = 0;
    position->saleCommision = 0;
    position->saleDate = 0;
    touch(position->portfolioId);
    return finishChange(
        op, 2, { BVDatabaseEvent(position->portfolioId, id, BVDatabaseEvent::HoldingChanged) });
}
