#include "data/bvdatabase.h"

#include "app/files.h"
#include "data/quote_service.h"

#include <tinyxml2.h>

#include <algorithm>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool equalsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The market codes the market status service knows.
bool isKnownMarket(int32_t code)
{
    static const int32_t codes[] = {0, 1, 3, 4, 5, 9, 10, 12, 15, 18, 23, 24, 28};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

constexpr size_t kQuoteBatchSize = 200;

// Every entry of `list` is a T (the factory makes any record for any list, so a hostile file
// can put a portfolio among the holdings).
template <typename T>
bool allOfClass(const ItemList& list)
{
    for (int i = 0; i < list.count(); ++i)
        if (!dynamic_cast<T*>(list.at(i)))
            return false;
    return true;
}

int32_t maxId(const ItemList& list)
{
    int32_t m = 0;
    for (int i = 0; i < list.count(); ++i)
        m = std::max(m, list.at(i)->id);
    return m;
}

} // namespace

// Takes the lock and checks the connection (and, for a change, that no update is running).
class BVDatabase::Operation {
public:
    Operation(BVDatabase& db, const BVDatabaseConn* connection, bool modifying)
        : lock_(db.mutex_), allowed_(db.isConnected(connection) && !(modifying && db.updating_))
    {
    }
    bool allowed() const { return allowed_; }
    void release()
    {
        if (lock_.owns_lock())
            lock_.unlock();
    }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    bool allowed_;
};

BVDatabase::BVDatabase(const std::string& path)
    : clock_([] { return int64_t(std::time(nullptr)); })
{
    setPath(path);
}

BVDatabase::~BVDatabase()
{
    connections_.clear();
    listeners_.clear();
    clear();
}

void BVDatabase::clear()
{
    quotes_.clear();
    portfolios_.clear();
    holdings_.clear();
}

void BVDatabase::resetContent()
{
    clear();
    market_ = 0;
    marketTime_.clear();
    marketStatus_.clear();
    lastQuoteId_ = lastPortfolioId_ = lastHoldingId_ = 0;
}

bool BVDatabase::syncPositionNames()
{
    std::unordered_map<int32_t, const BVStockInfoItem*> byId;
    byId.reserve(size_t(quotes_.count()));
    for (int i = 0; i < quotes_.count(); ++i)
        byId.emplace(quotes_.at(i)->id, quotes_.quoteAt(i)); // the first record of an id wins
    bool complete = true;
    for (int i = 0; i < holdings_.count(); ++i) {
        auto* position = dynamic_cast<BVStockHoldingItem*>(holdings_.at(i));
        if (!position)
            continue;
        auto found = byId.find(position->quoteId);
        if (found == byId.end())
            complete = false;
        else
            position->name = found->second->name;
    }
    return complete;
}

int BVDatabase::serialize(Archive& archive)
{
    return guardSerialize([&] {
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        archive.io(market_);
        archive.ioComplementedText(marketTime_);
        archive.ioComplementedText(marketStatus_);
        archive.io(lastQuoteId_);
        archive.io(lastPortfolioId_);
        archive.io(lastHoldingId_);
        if (int r = quotes_.serialize(archive); r != kSerializeOk)
            return r;
        if (int r = portfolios_.serialize(archive); r != kSerializeOk)
            return r;
        if (int r = holdings_.serialize(archive); r != kSerializeOk)
            return r;
        if (archive.isReading()) {
            if (!allOfClass<BVStockInfoItem>(quotes_) || !allOfClass<BVPortfolioItem>(portfolios_)
                || !allOfClass<BVHoldingItem>(holdings_))
                return int(kSerializeError);
            // A counter below a stored id would hand out an id twice (and the list would drop
            // the new record), so never trust it below what the lists hold.
            lastQuoteId_ = std::max(lastQuoteId_, maxId(quotes_));
            lastPortfolioId_ = std::max(lastPortfolioId_, maxId(portfolios_));
            lastHoldingId_ = std::max(lastHoldingId_, maxId(holdings_));
        }
        // The cache is the authority for a position's symbol. A position without its quote
        // record cannot be shown or refreshed: such a file does not load.
        if (!syncPositionNames() && archive.isReading())
            return int(kSerializeError);
        return int(kSerializeOk);
    });
}

int BVDatabase::create()
{
    const std::string& target = path();
    if (target.empty())
        return 1;
    File file;
    int r = createNewFile(target, file);
    if (r == 2)
        return 2;
    if (r != 0)
        return 1;
    file.close();
    std::string bytes;
    // The file exists now (so a second creator gets 2); its content is put in place atomically.
    if (store(bytes) != 0 || !saveFileSafely(target, bytes)) {
        deleteFile(target);
        return 1;
    }
    return 0;
}

// ---- connections and listeners

BVDatabaseConn* BVDatabase::connect(IBVConnectionTarget* window, int32_t portfolioCommand,
    int32_t holdingCommand, int32_t quotesCommand)
{
    if (!window)
        return nullptr;
    for (auto& slot : connections_)
        if (slot && slot->window == window)
            return slot.get();
    auto connection = std::make_unique<BVDatabaseConn>();
    connection->window = window;
    connection->portfolioCommand = portfolioCommand;
    connection->holdingCommand = holdingCommand;
    connection->quotesCommand = quotesCommand;
    BVDatabaseConn* result = connection.get();
    connections_.push_back(std::move(connection));
    if (connections_.size() == 1) {
        std::lock_guard lock(mutex_);
        if (open() != 0) {
            connections_.clear();
            // A failed load leaves partial lists; keep nothing of it.
            resetContent();
            return nullptr;
        }
    }
    return result;
}

int BVDatabase::disconnect(BVDatabaseConn* connection)
{
    if (!connection)
        return 3;
    for (auto& slot : connections_)
        if (slot.get() == connection) {
            slot.reset();
            return 0;
        }
    return 3;
}

bool BVDatabase::isConnected(const BVDatabaseConn* connection) const
{
    if (!connection)
        return false;
    for (const auto& slot : connections_)
        if (slot.get() == connection)
            return true;
    return false;
}

void BVDatabase::notifyConnections(int32_t type)
{
    for (size_t i = 0; i < connections_.size(); ++i) {
        BVDatabaseConn* c = connections_[i].get();
        if (!c || !c->window)
            continue;
        int32_t command = type == 1 ? c->portfolioCommand
            : type == 2             ? c->holdingCommand
            : type == 3             ? c->quotesCommand
                                    : 0;
        c->window->postCommand(command);
    }
}

void BVDatabase::addListener(IBVDatabaseListener* listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void BVDatabase::removeListener(IBVDatabaseListener* listener)
{
    auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end())
        listeners_.erase(found);
}

void BVDatabase::dispatch(const BVDatabaseEvent& event)
{
    // A listener may unregister itself (or another) while it handles the event.
    const std::vector<IBVDatabaseListener*> snapshot = listeners_;
    for (IBVDatabaseListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onDatabaseEvent(event);
}

int BVDatabase::finishChange(Operation& operation, int32_t notifyType, std::initializer_list<BVDatabaseEvent> events)
{
    setChanged();
    int r = save();
    operation.release();
    if (r != 0)
        return 1;
    notifyConnections(notifyType);
    for (const BVDatabaseEvent& event : events)
        dispatch(event);
    return 0;
}

// ---- market and quotes

int BVDatabase::setMarket(BVDatabaseConn* connection, int32_t marketCode)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    market_ = isKnownMarket(marketCode) ? marketCode : 0;
    return finishChange(op, 2, {});
}

int BVDatabase::getMarketTime(BVDatabaseConn* connection, std::string& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return 1;
    out = marketTime_;
    return 0;
}

int BVDatabase::getMarketStatus(BVDatabaseConn* connection, std::string& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return 1;
    out = marketStatus_;
    return 0;
}

int BVDatabase::updateQuotes(BVDatabaseConn* connection, IQuoteService& service)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    lastError_.clear();
    struct UpdatingFlag {
        bool& flag;
        explicit UpdatingFlag(bool& f) : flag(f) { flag = true; }
        ~UpdatingFlag() { flag = false; }
    } updating(updating_);

    std::string time;
    std::string status;
    if (service.fetchMarketStatus(market_, time, status)) {
        marketTime_ = time;
        marketStatus_ = status;
    }

    std::vector<StockInfo*> all;
    all.reserve(size_t(quotes_.count()));
    for (int i = 0; i < quotes_.count(); ++i)
        all.push_back(&quotes_.quoteAt(i)->info);
    size_t start = 0;
    do {
        size_t end = std::min(all.size(), start + kQuoteBatchSize);
        std::vector<StockInfo*> batch(all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(end));
        if (!service.fetchQuotes(batch)) {
            lastError_ = service.errorText();
            return 1;
        }
        start = end;
    } while (start < all.size());

    setChanged();
    int r = save();
    op.release();
    if (r != 0) {
        lastError_ = "Unable to save the database";
        return 1;
    }
    notifyConnections(3);
    dispatch(BVDatabaseEvent(0, 0, BVDatabaseEvent::QuotesUpdated));
    return 0;
}

void BVDatabase::purgeUnusedQuotes()
{
    std::lock_guard lock(mutex_);
    if (updating_)
        return;
    std::unordered_set<int32_t> used;
    for (int i = 0; i < holdings_.count(); ++i)
        if (auto* position = dynamic_cast<const BVStockHoldingItem*>(holdings_.at(i)))
            used.insert(position->quoteId);
    for (int i = quotes_.count() - 1; i >= 0; --i)
        if (!used.count(quotes_.at(i)->id))
            quotes_.takeAt(i);
}

const BVStockInfoItem* BVDatabase::findQuoteRecord(int32_t quoteId) const
{
    int index = quotes_.find(quoteId);
    return index < 0 ? nullptr : quotes_.quoteAt(index);
}

void BVDatabase::refreshQuote(BVStockHoldingItem& position) const
{
    if (const BVStockInfoItem* record = findQuoteRecord(position.quoteId)) {
        record->info.copy(position.quote);
        position.name = record->name;
    }
}

BVStockInfoItem* BVDatabase::findOrCreateQuote(const std::string& symbol)
{
    for (int i = 0; i < quotes_.count(); ++i)
        if (equalsNoCase(quotes_.at(i)->name, symbol))
            return quotes_.quoteAt(i);
    auto record = std::make_unique<BVStockInfoItem>();
    std::string upper = symbol;
    std::transform(upper.begin(), upper.end(), upper.begin(), asciiUpper);
    record->name = upper;
    record->info.symbol = upper;
    record->id = ++lastQuoteId_;
    BVStockInfoItem* result = record.get();
    quotes_.add(std::move(record));
    return result;
}

// ---- helpers

BVPortfolioItem* BVDatabase::findPortfolio(int32_t id) const
{
    int index = portfolios_.find(id);
    return index < 0 ? nullptr : portfolios_.portfolioAt(index);
}

BVHoldingItem* BVDatabase::findHolding(int32_t id) const
{
    int index = holdings_.find(id);
    return index < 0 ? nullptr : holdings_.holdingAt(index);
}

bool BVDatabase::nameClash(const std::string& name, int32_t exceptId) const
{
    for (int i = 0; i < portfolios_.count(); ++i) {
        const Item* p = portfolios_.at(i);
        if (p->id != exceptId && equalsNoCase(p->name, name))
            return true;
    }
    return false;
}

std::unique_ptr<BVHoldingItem> BVDatabase::handOut(const BVHoldingItem& holding) const
{
    std::unique_ptr<Item> copy = holding.clone();
    auto* typed = static_cast<BVHoldingItem*>(copy.release());
    std::unique_ptr<BVHoldingItem> result(typed);
    if (auto* position = dynamic_cast<BVStockHoldingItem*>(typed))
        refreshQuote(*position);
    return result;
}

void BVDatabase::touch(int32_t portfolioId)
{
    if (BVPortfolioItem* p = findPortfolio(portfolioId))
        p->modified = clock_();
}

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
    return finishChange(op, 1, {BVDatabaseEvent(id, 0, BVDatabaseEvent::PortfolioAdded)});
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
    return finishChange(op, 1, {BVDatabaseEvent(portfolio.id, 0, BVDatabaseEvent::PortfolioChanged)});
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
    return finishChange(op, 1, {BVDatabaseEvent(id, 0, BVDatabaseEvent::PortfolioDeleted)});
}

// ---- holdings

int BVDatabase::getHoldings(BVDatabaseConn* connection, int32_t portfolioId, bool includeHeld, bool includeSold,
    BVHoldingItemList& out)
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
        if (auto* position = dynamic_cast<const BVStockHoldingItem*>(h))
            wanted = position->isSold() ? includeSold : includeHeld;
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

int BVDatabase::addStockHolding(BVDatabaseConn* connection, int32_t portfolioId, const BVStockHoldingItem& position,
    int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (position.name.empty() || portfolioId == 0 || !validPositionValues(position))
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    BVStockInfoItem* record = findOrCreateQuote(position.name);
    auto stored = std::make_unique<BVStockHoldingItem>();
    copyEditedMembers(position, *stored);
    stored->portfolioId = portfolioId;
    stored->quoteId = record->id;
    stored->name = record->name;
    record->info.copy(stored->quote);
    ++record->refCount;
    stored->id = ++lastHoldingId_;
    id = stored->id;
    holdings_.add(std::move(stored));
    touch(portfolioId);
    return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded)});
}

namespace {

template <typename T>
std::unique_ptr<T> newAmountHolding(int32_t portfolioId, const std::string& description)
{
    auto h = std::make_unique<T>();
    h->portfolioId = portfolioId;
    h->name = description;
    return h;
}

} // namespace

int BVDatabase::addCashHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amount,
    const std::string& description, int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    auto h = newAmountHolding<BVCashHoldingItem>(portfolioId, description);
    h->amount = amount;
    h->id = ++lastHoldingId_;
    id = h->id;
    holdings_.add(std::move(h));
    touch(portfolioId);
    return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded)});
}

int BVDatabase::addMarginHolding(BVDatabaseConn* connection, int32_t portfolioId, uint32_t amountOwed,
    const std::string& description, int32_t& id)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    auto h = newAmountHolding<BVMarginHoldingItem>(portfolioId, description);
    h->amountOwed = amountOwed;
    h->id = ++lastHoldingId_;
    id = h->id;
    holdings_.add(std::move(h));
    touch(portfolioId);
    return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingAdded)});
}

int BVDatabase::modifyStockHolding(BVDatabaseConn* connection, int32_t id, const std::string& newSymbol,
    const BVStockHoldingItem& position)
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
    if (!validPositionValues(position))
        return 1;
    stored->portfolioId = position.portfolioId;
    copyEditedMembers(position, *stored);
    touch(position.portfolioId);
    if (!newSymbol.empty()) {
        BVStockInfoItem* record = findOrCreateQuote(newSymbol);
        stored->quoteId = record->id;
        stored->name = record->name;
        record->info.copy(stored->quote);
        ++record->refCount;
    }
    return finishChange(op, 2, {BVDatabaseEvent(position.portfolioId, id, BVDatabaseEvent::HoldingChanged)});
}

int BVDatabase::modifyCashHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId, uint32_t amount,
    const std::string& description)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    auto* cash = dynamic_cast<BVCashHoldingItem*>(h);
    if (!cash)
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    cash->portfolioId = portfolioId;
    cash->name = description;
    cash->amount = amount;
    touch(portfolioId);
    return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged)});
}

int BVDatabase::modifyMarginHolding(BVDatabaseConn* connection, int32_t id, int32_t portfolioId,
    uint32_t amountOwed, const std::string& description)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return 1;
    BVHoldingItem* h = findHolding(id);
    if (!h)
        return 3;
    auto* debt = dynamic_cast<BVMarginHoldingItem*>(h);
    if (!debt)
        return 1;
    if (!findPortfolio(portfolioId))
        return 3;
    debt->portfolioId = portfolioId;
    debt->name = description;
    debt->amountOwed = amountOwed;
    touch(portfolioId);
    return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged)});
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
    return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingRemoved)});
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
    return finishChange(op, 2, {BVDatabaseEvent(destPortfolioId, id, BVDatabaseEvent::HoldingAdded)});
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
        {BVDatabaseEvent(source, id, BVDatabaseEvent::HoldingRemoved),
            BVDatabaseEvent(destPortfolioId, id, BVDatabaseEvent::HoldingAdded)});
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
        return finishChange(op, 2, {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged)});
    return finishChange(op, 2,
        {BVDatabaseEvent(portfolioId, id, BVDatabaseEvent::HoldingChanged),
            BVDatabaseEvent(portfolioId, remainderId, BVDatabaseEvent::HoldingAdded)});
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
    return finishChange(op, 2, {BVDatabaseEvent(position->portfolioId, id, BVDatabaseEvent::HoldingChanged)});
}

// ---- export

int BVDatabase::exportPortfolios(BVDatabaseConn* connection, int32_t portfolioId, bool includeCash,
    bool includeMargin, bool includeIndexes, const std::string& path, bool overwrite)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return 1;
    if (fileExists(path) && !overwrite)
        return 2;

    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\""));
    tinyxml2::XMLElement* root = doc.NewElement("BVDatabase");
    doc.InsertEndChild(root);
    bool matched = false;
    for (int i = 0; i < portfolios_.count(); ++i) {
        const BVPortfolioItem* portfolio = portfolios_.portfolioAt(i);
        if (portfolioId != 0 && portfolio->id != portfolioId)
            continue;
        matched = true;
        tinyxml2::XMLElement* element = portfolio->toXml(doc);
        root->InsertEndChild(element);
        for (int j = 0; j < holdings_.count(); ++j) {
            const BVHoldingItem* stored = holdings_.holdingAt(j);
            if (stored->portfolioId != portfolio->id)
                continue;
            std::unique_ptr<BVHoldingItem> h = handOut(*stored);
            switch (h->kind()) {
            case BVHoldingItem::Stock:
                if (!includeIndexes
                    && static_cast<const BVStockHoldingItem*>(h.get())->quote.symbol.find('^') != std::string::npos)
                    continue;
                break;
            case BVHoldingItem::Cash:
                if (!includeCash)
                    continue;
                break;
            case BVHoldingItem::Margin:
                if (!includeMargin)
                    continue;
                break;
            }
            element->InsertEndChild(h->toXml(doc));
        }
    }
    if (!matched)
        return 3;
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    std::string_view text(printer.CStr(), size_t(std::max(printer.CStrSize() - 1, 0)));
    return saveFileSafely(path, text) ? 0 : 1;
}
