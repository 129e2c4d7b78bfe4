/*
 * Keeps a database of quotes, portfolios and holdings in three lists, loads it when the first
 * connection is made, and saves it after changes. A stock holding refers to its quote record by
 * id, and that record decides the holding's name. Methods that work for a connection open an
 * Operation and go on only if it is allowed. A change is then saved, the operation released, and
 * only after that are connections and listeners told. New quote records get their ids from a
 * counter that loading never leaves below an id in use.
 */
#include "data/bvdatabase.h"
#include "data/bvdatabase_operation.h"

#include "base/file_handle.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "base/text.h"
#include "data/quote_service.h"
#include "data/symbol_rule.h"

#include <algorithm>
#include <ctime>
#include <ostream>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The market codes the market status service knows.
bool isKnownMarket(int32_t code)
{
    static const int32_t codes[] = { 0, 1, 3, 4, 5, 9, 10, 12, 15, 18, 23, 24, 28 };
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

constexpr size_t kQuoteBatchSize = 200;

// Every entry of the list just read is one of the classes T... (the factory makes any record for
// any list, so a hostile file can put a portfolio among the holdings). The factory makes
// exactly these classes, so comparing the exact type is enough and much cheaper than a cast.
template <typename... T> bool allOfClass(const ItemList& list)
{
    for (int i = 0; i < list.count(); ++i) {
        const std::type_info& type = typeid(*list.at(i));
        if (!((type == typeid(T)) || ...))
            return false;
    }
    return true;
}

int32_t maxId(const ItemList& list)
{
    // Starting at 0 means an empty list, or one with only negative ids, gives 0 and cannot pull a
    // counter below zero.
    int32_t m = 0;
    for (int i = 0; i < list.count(); ++i)
        m = std::max(m, list.at(i)->id);
    return m;
}

} // namespace

BVDatabase::BVDatabase(const std::string& path)
    : clock_(&SystemClock::shared())
{
    // Only the path is set here; the content is loaded by the first successful connect.
    setPath(path);
}

BVDatabase::~BVDatabase()
{
    connections_.clear();
    listeners_.clear();
    clear();
}

// Empties the lists but keeps the id counters and market fields; resetContent clears those as
// well.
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
    // With the counters at 0, the next quote record created gets id 1.
    lastQuoteId_ = lastPortfolioId_ = lastHoldingId_ = 0;
}

// Copies each quote record's name into the stock holdings that refer to it. Returns false if a
// holding has no record, but still goes through the rest, so the other names are brought up to
// date.
bool BVDatabase::syncPositionNames()
{
    // Quote ids are handed out one after the other, so they nearly always fill a short range:
    // a table indexed by id then finds a position's record in one step. Ids spread far apart
    // (a hand-made file) go through a hash map.
    int32_t largest = 0;
    bool positive = true;
    for (int i = 0; i < quotes_.count(); ++i) {
        largest = std::max(largest, quotes_.at(i)->id);
        positive = positive && quotes_.at(i)->id > 0;
    }
    // Widened before adding 1, because an id of INT32_MAX would overflow in 32 bits.
    const size_t range = static_cast<size_t>(largest) + 1;
    // The table may have four slots per quote plus 1024. With 100 quotes the limit is 1424: a
    // largest id of 1000 uses the table, one of 5000 the hash map. Without quotes the table has a
    // single empty slot.
    const bool dense = positive && range <= 4 * static_cast<size_t>(quotes_.count()) + 1024;
    std::vector<const BVStockInfoItem*> byIndex(dense ? range : 0, nullptr);
    std::unordered_map<int32_t, const BVStockInfoItem*> byId;
    if (!dense)
        byId.reserve(size_t(quotes_.count()));
    for (int i = 0; i < quotes_.count(); ++i) { // the first record of an id wins
        const BVStockInfoItem* quote = quotes_.quoteAt(i);
        if (!dense)
            byId.emplace(quote->id, quote);
        else if (!byIndex[static_cast<size_t>(quote->id)])
            byIndex[static_cast<size_t>(quote->id)] = quote;
    }
    auto lookUp = [&](int32_t id) -> const BVStockInfoItem* {
        // A holding's quoteId can come from a file, so it is checked against the table's bounds
        // before it is used as an index.
        if (dense)
            return id > 0 && id <= largest ? byIndex[static_cast<size_t>(id)] : nullptr;
        auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    bool complete = true;
    for (int i = 0; i < holdings_.count(); ++i) {
        BVHoldingItem* holding = holdings_.holdingAt(i);
        if (holding->kind() != BVHoldingItem::Stock)
            continue;
        auto* position = static_cast<BVStockHoldingItem*>(holding);
        const BVStockInfoItem* quote = lookUp(position->quoteId);
        if (!quote)
            complete = false;
        else if (position->name != quote->name) // as stored, nearly always
            position->name = quote->name;
    }
    return complete;
}

// The same calls read and write, so their order is the file format: moving or adding a field here
// changes both directions at once and makes existing files unreadable unless the version is
// handled.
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
            // This check has to come before syncPositionNames, which casts the entries to their
            // list's class without looking.
            if (!allOfClass<BVStockInfoItem>(quotes_) || !allOfClass<BVPortfolioItem>(portfolios_)
                || !allOfClass<BVStockHoldingItem, BVCashHoldingItem, BVMarginHoldingItem>(holdings_))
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

// Creates the file only if the name is free. An existing file gives NameClash, while an empty path
// or any other trouble gives Failed.
BVDatabase::Result BVDatabase::create()
{
    const std::string& target = path();
    if (target.empty())
        return Failed;
    File file;
    const FileOpenResult created = createNewFile(target, file);
    if (created == FileOpenResult::Exists)
        return NameClash;
    if (created != FileOpenResult::Ok)
        return Failed;
    // Closed before saving, since saveFileSafely works on the same path.
    file.close();
    std::string bytes;
    // The file exists now (so a second creator is told it exists); its content is put in place atomically.
    if (!store(bytes) || !saveFileSafely(target, bytes)) {
        // Without this the empty file would stay behind, and the next attempt would end in
        // NameClash.
        deleteFile(target);
        return Failed;
    }
    return Ok;
}

// ---- connections and listeners

BVDatabaseConn* BVDatabase::connect(
    IBVConnectionTarget* window, int32_t portfolioCommand, int32_t holdingCommand, int32_t quotesCommand)
{
    if (!window)
        return nullptr;
    // A window has one connection at most. Asking again returns the existing one with its original
    // commands; the new command arguments are ignored.
    for (auto& slot : connections_)
        if (slot && slot->window == window)
            return slot.get();
    auto connection = std::make_unique<BVDatabaseConn>();
    connection->window = window;
    connection->portfolioCommand = portfolioCommand;
    connection->holdingCommand = holdingCommand;
    connection->quotesCommand = quotesCommand;
    // Taken before the move, after which the local pointer is empty; connections_ owns the object.
    BVDatabaseConn* result = connection.get();
    connections_.push_back(std::move(connection));
    // Only the first entry loads the database. disconnect empties a slot without removing it, so
    // after a successful load the size does not return to 1 and later connections share the
    // content in memory.
    if (connections_.size() == 1) {
        std::lock_guard lock(mutex_);
        if (open() != OpenResult::Ok) {
            // Emptying the vector lets the next connect count as the first again and retry the
            // load.
            connections_.clear();
            // A failed load leaves partial lists; keep nothing of it.
            resetContent();
            return nullptr;
        }
    }
    return result;
}

BVDatabase::Result BVDatabase::disconnect(BVDatabaseConn* connection)
{
    // Needed because emptied slots hold null, and a null argument would match one of them.
    if (!connection)
        return NotFound;
    for (auto& slot : connections_)
        if (slot.get() == connection) {
            // Destroys the connection, so the caller's pointer must not be used afterwards. The
            // empty slot stays in the vector.
            slot.reset();
            return Ok;
        }
    return NotFound;
}

// Compares addresses without following the pointer, so it can be asked about a connection that has
// already been destroyed.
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
    // Going by index keeps the loop valid if connections_ grows while a command is being posted.
    // Slots emptied by disconnect are skipped.
    for (size_t i = 0; i < connections_.size(); ++i) {
        BVDatabaseConn* c = connections_[i].get();
        if (!c || !c->window)
            continue;
        int32_t command = type == NotifyPortfolios ? c->portfolioCommand
            : type == NotifyHoldings               ? c->holdingCommand
            : type == NotifyQuotes                 ? c->quotesCommand
                                                   : 0;
        c->window->postCommand(command);
    }
}

// Null and repeated listeners are ignored. The list does not own them, so a listener must be
// removed before it is destroyed.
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
    // Each listener is looked up again just before its call, so one removed by an earlier handler
    // is skipped. One added meanwhile is not in the snapshot and waits for the next event.
    for (IBVDatabaseListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onDatabaseEvent(event);
}

BVDatabase::Result BVDatabase::finishChange(
    Operation& operation, Notification notifyType, std::initializer_list<BVDatabaseEvent> events)
{
    return finishChange(operation, notifyType, std::vector<BVDatabaseEvent>(events));
}

// The common end of a change: save, release the operation, then announce. Handlers therefore run
// after the release and hear only of changes that were saved. When saving fails, nobody is told,
// the error is kept in lastError_, and the change in memory is not undone here.
BVDatabase::Result BVDatabase::finishChange(
    Operation& operation, Notification notifyType, const std::vector<BVDatabaseEvent>& events)
{
    setChanged();
    const bool saved = save();
    operation.release();
    if (!saved) {
        lastError_ = saveErrorText();
        saveFailed_ = true;
        return Failed;
    }
    notifyConnections(notifyType);
    for (const BVDatabaseEvent& event : events)
        dispatch(event);
    return Ok;
}

// ---- market and quotes

BVDatabase::Result BVDatabase::setMarket(BVDatabaseConn* connection, int32_t marketCode)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    // A code outside the known list is stored as 0 and is not refused: 2, for example, becomes 0.
    market_ = isKnownMarket(marketCode) ? marketCode : 0;
    // The empty event list means that connections get their holdings command but listeners are not
    // called.
    return finishChange(op, NotifyHoldings, {});
}

// Copies the time out while the operation is open; if it is not allowed, `out` is left as it was.
BVDatabase::Result BVDatabase::getMarketTime(BVDatabaseConn* connection, std::string& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return Failed;
    out = marketTime_;
    return Ok;
}

BVDatabase::Result BVDatabase::getMarketStatus(BVDatabaseConn* connection, std::string& out)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return Failed;
    out = marketStatus_;
    return Ok;
}

// Fetches the market status and then the quotes in batches, straight into the stored records, and
// saves once at the end. Any failed batch gives Failed.
BVDatabase::Result BVDatabase::updateQuotes(BVDatabaseConn* connection, IQuoteService& service)
{
    Operation op(*this, connection, true);
    if (!op.allowed())
        return Failed;
    lastError_.clear();
    refusedQuotes_.clear();
    // Clears the flag on every way out, early returns included. It stays set during the
    // notifications below, so a purge asked for by a handler does nothing.
    struct UpdatingFlag {
        bool& flag;
        explicit UpdatingFlag(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~UpdatingFlag() { flag = false; }
    } updating(updating_);

    // The market time says when the quotes were last brought up to date, so it is kept only
    // once the quotes themselves arrived.
    std::string time;
    std::string status;
    // A failure here does not stop the update: the quotes are still fetched, and the old time and
    // status stay.
    const bool marketFetched = service.fetchMarketStatus(market_, time, status);

    // These point into the quote records, so no record may be removed while the fetches run;
    // purgeUnusedQuotes respects that by checking updating_.
    std::vector<StockInfo*> all;
    all.reserve(size_t(quotes_.count()));
    for (int i = 0; i < quotes_.count(); ++i)
        if (isValidSymbol(quotes_.quoteAt(i)->info->symbol))
            all.push_back(&quotes_.quoteAt(i)->info.edit());
    size_t start = 0;
    // 450 symbols go out as 200, 200 and 50. The body runs at least once, so with no valid symbol
    // the service still gets one empty batch and can report an error.
    do {
        size_t end = std::min(all.size(), start + kQuoteBatchSize);
        std::vector<StockInfo*> batch(all.begin() + std::ptrdiff_t(start), all.begin() + std::ptrdiff_t(end));
        if (!service.fetchQuotes(batch)) {
            // Ends the update before the market fields are touched, with nothing saved and nobody
            // notified. Refusals from earlier batches are dropped, so refusedQuotes_ never
            // describes half an update.
            lastError_ = service.errorText();
            refusedQuotes_.clear();
            return Failed;
        }
        for (RefusedQuote& refused : service.refusedQuotes())
            refusedQuotes_.push_back(std::move(refused));
        start = end;
    } while (start < all.size());
    if (marketFetched) {
        marketTime_ = time;
        marketStatus_ = status;
    }

    setChanged();
    const bool saved = save();
    // Same order as in finishChange: released before the announcements, whether or not the save
    // worked.
    op.release();
    if (!saved) {
        lastError_ = saveErrorText();
        saveFailed_ = true;
        return Failed;
    }
    notifyConnections(NotifyQuotes);
    dispatch(BVDatabaseEvent(0, 0, BVDatabaseEvent::QuotesUpdated));
    return Ok;
}

// Removes the quote records that no stock holding refers to. It neither marks the database as
// changed nor saves it.
void BVDatabase::purgeUnusedQuotes()
{
    std::lock_guard lock(mutex_);
    if (updating_)
        return;
    std::unordered_set<int32_t> used;
    for (int i = 0; i < holdings_.count(); ++i) {
        const BVHoldingItem* holding = holdings_.holdingAt(i);
        if (holding->kind() == BVHoldingItem::Stock)
            used.insert(static_cast<const BVStockHoldingItem*>(holding)->quoteId);
    }
    // Runs backwards because taking an entry out shifts the later ones down; going forwards would
    // skip the entry after each removal.
    for (int i = quotes_.count() - 1; i >= 0; --i)
        if (!used.count(quotes_.at(i)->id))
            quotes_.takeAt(i);
}

const BVStockInfoItem* BVDatabase::findQuoteRecord(int32_t quoteId) const
{
    int index = quotes_.find(quoteId);
    return index < 0 ? nullptr : quotes_.quoteAt(index);
}

// Copies the current quote and name from the record into the position. If there is no record, the
// position keeps what it had.
void BVDatabase::refreshQuote(BVStockHoldingItem& position) const
{
    if (const BVStockInfoItem* record = findQuoteRecord(position.quoteId)) {
        position.quote = record->info;
        position.name = record->name;
    }
}

bool BVDatabase::nextIdAvailable(int32_t counter)
{
    // The next id is made by adding 1, so INT32_MAX is refused before it can overflow; the last id
    // ever given is INT32_MAX itself.
    if (counter >= 0 && counter < INT32_MAX)
        return true;
    lastError_ = messageText(kMsgNoIdsLeft);
    return false;
}

// A symbol that already has a record needs no new id, so it passes even when the counter is used
// up. The comparison must stay the same as in findOrCreateQuote, or the two would disagree on
// whether a record exists.
bool BVDatabase::quoteIdAvailableFor(const std::string& symbol)
{
    for (int i = 0; i < quotes_.count(); ++i)
        if (asciiEqualsNoCase(quotes_.at(i)->name, symbol))
            return true;
    return nextIdAvailable(lastQuoteId_);
}

// Returns the record for the symbol in any ASCII case, or adds one. It does not check the counter,
// so quoteIdAvailableFor has to be asked first.
BVStockInfoItem* BVDatabase::findOrCreateQuote(const std::string& symbol)
{
    for (int i = 0; i < quotes_.count(); ++i)
        if (asciiEqualsNoCase(quotes_.at(i)->name, symbol))
            return quotes_.quoteAt(i);
    auto record = std::make_unique<BVStockInfoItem>();
    const std::string upper = asciiUpper(symbol);
    record->name = upper;
    record->info.edit().symbol = upper;
    // Counts up before use: with the counter at 7 the new record gets 8, and the counter again
    // equals the last id given.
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
        // exceptId leaves one portfolio out, so it can keep its own name or change only its case
        // without clashing with itself.
        if (p->id != exceptId && asciiEqualsNoCase(p->name, name))
            return true;
    }
    return false;
}

// Gives the caller a copy of its own, so changing it does not touch the list. A stock holding's
// copy also gets the current quote, which the stored holding need not have.
std::unique_ptr<BVHoldingItem> BVDatabase::handOut(const BVHoldingItem& holding) const
{
    std::unique_ptr<Item> copy = holding.clone();
    // unique_ptr has no downcast, so the pointer is released and at once wrapped again as the
    // derived type.
    auto* typed = static_cast<BVHoldingItem*>(copy.release());
    std::unique_ptr<BVHoldingItem> result(typed);
    if (typed->kind() == BVHoldingItem::Stock)
        refreshQuote(*static_cast<BVStockHoldingItem*>(typed));
    return result;
}

// Sets the portfolio's modified time from the database's clock; an unknown id is ignored. Saving
// is left to the caller.
void BVDatabase::touch(int32_t portfolioId)
{
    if (BVPortfolioItem* p = findPortfolio(portfolioId))
        p->modified = clock_->now();
}

std::string resultName(BVDatabase::Result result)
{
    switch (result) {
    case BVDatabase::Ok:
        return "Ok";
    case BVDatabase::Failed:
        return "Failed";
    case BVDatabase::NameClash:
        return "NameClash";
    case BVDatabase::NotFound:
        return "NotFound";
    case BVDatabase::AlreadySold:
        return "AlreadySold";
    case BVDatabase::NotSold:
        return "NotSold";
    }
    // Reached only by a value outside the named results, for example one cast from an integer: 99
    // gives "Result(99)".
    return "Result(" + std::to_string(static_cast<int>(result)) + ")";
}

std::ostream& operator<<(std::ostream& out, BVDatabase::Result result)
{
    return out << resultName(result);
}
