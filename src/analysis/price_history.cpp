/*
 * Fetches the closes and events missing from the store, values positions on past days with them,
 * suggests and applies splits, and checks, records and totals dividends. Only loadHistory asks the
 * outside source; the rest reads what the store and the database hold. A position's quantity
 * includes the splits recorded as applied to it, while closes are on the basis of every split
 * known, so the share counts are carried from one basis to the other using the events and the
 * applied list. For that reason a changed quantity and its split record must go together.
 */
#include "analysis/price_history.h"

#include "base/civil_date.h"
#include "base/messages.h"
#include "base/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <set>

namespace {

// The pointers lead to the list's own items, so the list must outlive them. Items of another kind
// fail the cast and are passed over.
std::vector<const BVStockHoldingItem*> positionsOf(const BVHoldingItemList& list)
{
    std::vector<const BVStockHoldingItem*> out;
    for (int i = 0; i < list.count(); ++i)
        if (const auto* p = dynamic_cast<const BVStockHoldingItem*>(list.holdingAt(i)))
            out.push_back(p);
    return out;
}

// Copies of the positions (held and sold) of the portfolio, or of every portfolio for 0.
bool readPositions(BVDatabase& db, BVDatabaseConn* conn, int32_t portfolioId, BVHoldingItemList& out)
{
    // A single portfolio is read straight into the list; only the case of 0 needs the merging
    // below.
    if (portfolioId != 0)
        return db.getHoldings(conn, portfolioId, true, true, out) == BVDatabase::Ok;
    BVPortfolioItemList portfolios;
    if (db.getPortfolios(conn, portfolios) != BVDatabase::Ok)
        return false;
    for (int i = 0; i < portfolios.count(); ++i) {
        BVHoldingItemList one;
        if (db.getHoldings(conn, portfolios.portfolioAt(i)->id, true, true, one) != BVDatabase::Ok)
            return false;
        // The list of one portfolio ends with each round of the loop, so its items are cloned for
        // the merged list to keep.
        for (int k = 0; k < one.count(); ++k)
            out.add(one.holdingAt(k)->clone());
    }
    return true;
}

// The two extremes spare the callers a special case: an unsold position is sold after any real
// day, and a sale without a date lies before any, so such a position counts as held on none.
int32_t saleDayOf(const BVStockHoldingItem& p)
{
    if (!p.isSold())
        return std::numeric_limits<int32_t>::max();
    // A sale without a date counts as made on the day of purchase's end of record: at once.
    return p.saleDate != 0 ? localDayOf(p.saleDate) : std::numeric_limits<int32_t>::min();
}

// Held over the split: bought before its day and not sold before it.
bool heldOverSplit(const BVStockHoldingItem& p, int32_t day)
{
    // Shares bought on the day of the split are already split ones, hence the strict comparison.
    // For a split on day 100, a position bought on 99 and sold on 100 was held over it; one bought
    // on 100 was not.
    return p.purchaseDate != 0 && localDayOf(p.purchaseDate) < day && saleDayOf(p) >= day;
}

// A split is known by its day alone, so the list passed must be that of a single position.
bool hasApplied(const std::vector<AppliedSplit>& applied, int32_t day)
{
    return std::any_of(applied.begin(), applied.end(), [day](const AppliedSplit& a) { return a.day == day; });
}

// One cent is 10,000 micros, and a half cent is rounded away from zero: 3 shares at 1,005,000
// micros are 301.5 cents, which gives 302.
int64_t centsOf(double shares, int64_t micros)
{
    return std::llround(shares * static_cast<double>(micros) / 10000.0);
}

// Day 0 stands for a purchase without a date, as 0 does in the stored date itself.
PositionKey positionKeyOf(const BVStockHoldingItem& p)
{
    return { p.id, p.purchaseDate != 0 ? localDayOf(p.purchaseDate) : 0, p.qty };
}

} // namespace

// ---- loading

std::vector<HeldSymbol> heldSymbols(BVDatabase& db, BVDatabaseConn* conn, int32_t portfolioId)
{
    BVHoldingItemList list;
    // The map keeps one entry per symbol, in the order of the symbols, with the earliest purchase
    // day among its positions. Sold positions count too, since their past days are valued as well.
    std::map<std::string, int32_t> first;
    if (!readPositions(db, conn, portfolioId, list))
        return {};
    for (const BVStockHoldingItem* p : positionsOf(list)) {
        if (p->purchaseDate == 0 || p->name.empty())
            continue; // without a purchase date there is no first day to load from
        const int32_t day = localDayOf(p->purchaseDate);
        auto [it, added] = first.emplace(p->name, day);
        if (!added)
            it->second = std::min(it->second, day);
    }
    std::vector<HeldSymbol> out;
    for (const auto& [symbol, day] : first)
        out.push_back({ symbol, day });
    return out;
}

// Walks the held ranges by their first day and notes each gap before the next one. Ranges may
// overlap: with 10 to 20 and 15 to 30 held and 5 to 40 asked for, the gaps are 5 to 9 and 31 to
// 40, returned with 31 to 40 first.
std::vector<DayRange> missingRanges(const std::vector<DayRange>& held, int32_t fromDay, int32_t toDay)
{
    std::vector<DayRange> out;
    if (toDay < fromDay)
        return out;
    std::vector<DayRange> sorted = held;
    std::sort(sorted.begin(), sorted.end(),
        [](const DayRange& a, const DayRange& b) { return a.fromDay < b.fromDay; });
    int64_t next = fromDay; // the first day not yet known to be held
    for (const DayRange& r : sorted) {
        if (r.toDay < next)
            continue;
        // The ranges are sorted, so the later ones start past the end too. The gap up to toDay is
        // added after the loop.
        if (r.fromDay > toDay)
            break;
        if (r.fromDay > next)
            out.push_back({ static_cast<int32_t>(next), r.fromDay - 1 });
        // Counted in 64 bits, because the day after a range that ends at the largest int32_t would
        // overflow. Such a value is beyond toDay and is never cast back.
        next = std::max<int64_t>(next, int64_t { r.toDay } + 1);
    }
    if (next <= toDay)
        out.push_back({ static_cast<int32_t>(next), toDay });
    // Newest first: a split learned from the newest days is taken into the closes held before
    // older days are added on today's basis.
    std::reverse(out.begin(), out.end());
    return out;
}

HistoryLoadOutcome loadHistory(Store& store, IHistorySource& source, const std::vector<HeldSymbol>& symbols,
    int32_t today, const std::function<bool(const HistoryProgress&)>& progress)
{
    // Works symbol by symbol and stores each answer before the next request, so a load that is
    // cancelled or fails keeps what it stored before. A failure of the source ends the work on
    // that symbol only; a failure of the store ends the whole load.
    HistoryLoadOutcome outcome;
    const int total = static_cast<int>(symbols.size());
    for (int i = 0; i < total; ++i) {
        const HeldSymbol& held = symbols[static_cast<size_t>(i)];
        // The caller is asked once before each symbol, not between its ranges, so a cancel takes
        // effect when the current symbol is done.
        if (progress && !progress({ i, total, held.symbol })) {
            outcome.cancelled = true;
            return outcome;
        }
        std::vector<DayRange> coverage;
        if (StoreStatus s = store.historyCoverage(held.symbol, coverage); !s.ok()) {
            outcome.store = s;
            return outcome;
        }
        const std::vector<DayRange> missing = missingRanges(coverage, held.firstDay, today);
        // Counts the symbols that needed a request, including those whose request then fails.
        if (!missing.empty())
            ++outcome.symbols;
        for (const DayRange& range : missing) {
            PriceRange answer;
            std::string error;
            ++outcome.requests;
            const IHistorySource::Result result
                = source.fetchRange(held.symbol, range.fromDay, range.toDay, answer, error);
            if (result == IHistorySource::Result::UnknownSymbol) {
                // The break leaves only the loop over the ranges. The symbol's remaining, older
                // ranges are not asked for, and the next symbol follows.
                outcome.unknown.push_back(held.symbol);
                break;
            }
            if (result == IHistorySource::Result::Failed) {
                outcome.failures.push_back(held.symbol + ": " + error);
                break;
            }
            std::vector<DailyClose> closes;
            closes.reserve(answer.bars.size());
            // A source may answer with more days than asked for. Bars outside the range are
            // dropped, so that the closes stored match the days reported as covered.
            for (const PriceBar& bar : answer.bars)
                if (bar.day >= range.fromDay && bar.day <= range.toDay)
                    closes.push_back({ bar.day, std::llround(bar.close * 1e6) });
            std::vector<MarketEvent> events;
            for (const CorporateEvent& e : answer.events) {
                MarketEvent m;
                m.day = e.day;
                m.kind = e.split ? MarketEventKind::Split : MarketEventKind::Dividend;
                // A split carries no amount and a dividend the neutral ratio 1 to 1, so each field
                // has a defined value for both kinds.
                m.amountMicros = e.split ? 0 : std::llround(e.amount * 1e6);
                m.splitFrom = e.split ? e.splitFrom : 1;
                m.splitTo = e.split ? e.splitTo : 1;
                events.push_back(m);
            }
            // Today's close may still change: today counts as held only once it is over.
            std::optional<DayRange> covered;
            // With today at 100, a range of 90 to 100 is covered up to 99 although the close of
            // 100 is stored too. A range of 100 to 100 leaves covered empty, so the next load asks
            // for that day again.
            if (range.fromDay <= today - 1)
                covered = DayRange { range.fromDay, std::min(range.toDay, today - 1) };
            if (StoreStatus s = store.putHistory(held.symbol, closes, events, covered); !s.ok()) {
                outcome.store = s;
                return outcome;
            }
            // Added only after the store has taken them, so the count is of closes stored, not of
            // closes received.
            outcome.closes += static_cast<int>(closes.size());
        }
    }
    // The closing call reports the work as complete; its answer no longer matters.
    if (progress)
        progress({ total, total, {} });
    return outcome;
}

// ---- valuing a past day

double sharesOnCloseBasis(const BVStockHoldingItem& position, const std::vector<MarketEvent>& events,
    const std::vector<AppliedSplit>& applied)
{
    // Carries the quantity forward through the splits it does not contain yet: those after the
    // purchase day that were not applied to the position. With 200 shares after an applied 2-for-1
    // and a later 3-for-1 not applied, the result is 600. It is a double because a 3-for-2 split
    // turns 5 shares into 7.5.
    double shares = position.qty;
    const int32_t bought = position.purchaseDate != 0 ? localDayOf(position.purchaseDate) : 0;
    for (const MarketEvent& e : events)
        if (e.kind == MarketEventKind::Split && e.day > bought && !hasApplied(applied, e.day))
            shares = shares * e.splitTo / e.splitFrom;
    return shares;
}

double sharesHeldBefore(const BVStockHoldingItem& position, const std::vector<MarketEvent>& events,
    const std::vector<AppliedSplit>& applied, int32_t exDay)
{
    // Starts from today's quantity, takes back the applied splits of the ex-date or later and adds
    // the unapplied ones before it. With 200 shares after a 2-for-1 applied on day 50, an ex-date
    // of 40 or 50 gives 100, and one of 60 gives 200.
    double shares = position.qty;
    const int32_t bought = position.purchaseDate != 0 ? localDayOf(position.purchaseDate) : 0;
    // A split takes effect at the open of its day: the close before the ex-date has those of
    // earlier days only.
    for (const AppliedSplit& a : applied)
        if (a.day >= exDay)
            shares = shares * a.splitFrom / a.splitTo;
    // The limit on the ex-date is the counterpart of the one above: a split on that very day is
    // undone if applied and passed over if not, so both cases give the same count.
    for (const MarketEvent& e : events)
        if (e.kind == MarketEventKind::Split && e.day > bought && e.day < exDay
            && !hasApplied(applied, e.day))
            shares = shares * e.splitTo / e.splitFrom;
    return shares;
}

// The day of purchase counts and the day of sale does not: bought on day 10 and sold on day 15, a
// position is held at the closes of 10 to 14. Without a purchase date it is held on no day.
bool heldAtClose(const BVStockHoldingItem& position, int32_t day)
{
    if (position.purchaseDate == 0 || localDayOf(position.purchaseDate) > day)
        return false;
    return saleDayOf(position) > day;
}

// Gives nothing when the position was not held, when no close lies in the two weeks up to the day,
// or when the store cannot be read; the caller cannot tell these apart. The value is in the
// currency of the closes, as nothing is converted here.
std::optional<int64_t> positionValueOnDay(Store& store, const BVStockHoldingItem& position, int32_t day)
{
    if (!heldAtClose(position, day))
        return std::nullopt;
    std::vector<DailyClose> closes;
    // The close of the day, else of the last trading day before it (a weekend, a holiday).
    if (!store.dailyCloses(position.name, day - 14, day, closes).ok() || closes.empty())
        return std::nullopt;
    std::vector<MarketEvent> events;
    std::vector<AppliedSplit> applied;
    if (!store.marketEvents(position.name, events).ok() || !store.splitsApplied(position.id, applied).ok())
        return std::nullopt;
    // The last element is taken as the newest close, so this relies on the store giving the closes
    // in the order of their days.
    return centsOf(sharesOnCloseBasis(position, events, applied), closes.back().closeMicros);
}

// ---- splits and dividends suggested

StoreStatus portfolioEvents(
    BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t portfolioId, PortfolioEvents& out)
{
    // Emptied first, so a reused object does not mix two portfolios. After a store failure it
    // holds the positions handled up to then.
    out = PortfolioEvents();
    BVHoldingItemList list;
    if (!readPositions(db, conn, portfolioId, list))
        return {};
    std::map<std::string, std::vector<MarketEvent>> eventsOf;
    std::map<std::string, std::string> currencyOf;
    std::map<std::pair<std::string, int32_t>, size_t> splitIndex;
    for (const BVStockHoldingItem* p : positionsOf(list)) {
        // Several positions may share a symbol: the first one reads its events and currency, and
        // the others find them in the maps.
        auto found = eventsOf.find(p->name);
        if (found == eventsOf.end()) {
            std::vector<MarketEvent> events;
            if (StoreStatus s = store.marketEvents(p->name, events); !s.ok())
                return s;
            found = eventsOf.emplace(p->name, std::move(events)).first;
            currencyOf[p->name] = store.instrumentCurrency(p->name).value_or(std::string());
        }
        const std::vector<MarketEvent>& events = found->second;
        const PositionKey key = positionKeyOf(*p);
        std::vector<AppliedSplit> applied;
        std::vector<DividendRecord> recorded;
        std::vector<int32_t> dismissed;
        if (StoreStatus s = store.splitsApplied(p->id, applied); !s.ok())
            return s;
        if (StoreStatus s = store.dividendRecords(p->id, recorded); !s.ok())
            return s;
        if (StoreStatus s = store.dismissedDividends(p->id, dismissed); !s.ok())
            return s;
        for (const AppliedSplit& a : applied)
            out.appliedSplits.push_back({ p->id, p->name, a });
        for (const DividendRecord& r : recorded)
            out.recordedDividends.push_back({ p->id, p->name, key, r });
        for (const MarketEvent& e : events) {
            if (e.kind == MarketEventKind::Split) {
                // Applied splits belong to a position, not to a symbol: of two lots, the one
                // already split is passed over while the other still brings up the suggestion.
                if (!heldOverSplit(*p, e.day) || hasApplied(applied, e.day))
                    continue;
                auto [it, added] = splitIndex.emplace(std::make_pair(p->name, e.day), out.splits.size());
                if (added)
                    out.splits.push_back({ p->name, e.day, e.splitTo, e.splitFrom, {}, {} });
                out.splits[it->second].holdingIds.push_back(p->id);
                out.splits[it->second].positions.push_back(key);
                continue;
            }
            // Shares held at the close before the ex-date earn it; a position sold before
            // then (a full sale) earns nothing.
            if (!heldAtClose(*p, e.day - 1))
                continue;
            // Any record for the ex-date settles it, even one with another amount than the event
            // would give.
            const bool isRecorded = std::any_of(
                recorded.begin(), recorded.end(), [&](const DividendRecord& r) { return r.exDay == e.day; });
            if (isRecorded)
                continue;
            DividendSuggestion s;
            s.holdingId = p->id;
            s.portfolioId = p->portfolioId;
            s.symbol = p->name;
            s.position = key;
            s.exDay = e.day;
            s.perShareMicros = e.amountMicros;
            s.shares = sharesOnCloseBasis(*p, events, applied);
            s.amountCents = centsOf(s.shares, e.amountMicros);
            s.sharesHeld = sharesHeldBefore(*p, events, applied, e.day);
            // Restates the amount per share for the shares held back then. Bought as 100 shares,
            // with a later 2-for-1 not yet applied, a dividend of 0.50 on 200 shares becomes 1.00
            // on 100, the same total. With no shares the result is 0 rather than a division by
            // zero.
            s.perShareHeld
                = s.sharesHeld > 0 ? static_cast<double>(e.amountMicros) / 1e6 * s.shares / s.sharesHeld : 0;
            s.currency = currencyOf[p->name];
            if (s.amountCents <= 0)
                continue;
            if (std::find(dismissed.begin(), dismissed.end(), e.day) != dismissed.end())
                out.dismissedDividends.push_back(s);
            else
                out.dividends.push_back(s);
        }
    }
    std::sort(out.splits.begin(), out.splits.end(), [](const SplitSuggestion& a, const SplitSuggestion& b) {
        return a.day != b.day ? a.day < b.day : a.symbol < b.symbol;
    });
    for (auto* suggestions : { &out.dividends, &out.dismissedDividends })
        std::sort(suggestions->begin(), suggestions->end(),
            [](const DividendSuggestion& a, const DividendSuggestion& b) {
                return a.exDay != b.exDay ? a.exDay < b.exDay : a.holdingId < b.holdingId;
            });
    std::sort(out.recordedDividends.begin(), out.recordedDividends.end(),
        [](const RecordedDividend& a, const RecordedDividend& b) {
            return a.dividend.exDay != b.dividend.exDay ? a.dividend.exDay < b.dividend.exDay
                                                        : a.holdingId < b.holdingId;
        });
    return {};
}

// ---- splits applied

bool splitPosition(BVStockHoldingItem& p, int32_t splitTo, int32_t splitFrom)
{
    // Everything is worked out and checked before the first field is written, so a refusal leaves
    // the position as it was.
    if (splitTo <= 0 || splitFrom <= 0)
        return false;
    // Ten shares split 3-for-2 give 30 / 2 = 15; five give 15 / 2, which is not whole, and the
    // split is refused. The product of two 32-bit numbers fits in 64 bits.
    const uint64_t scaled = uint64_t { p.qty } * static_cast<uint64_t>(splitTo);
    if (scaled % static_cast<uint64_t>(splitFrom) != 0)
        return false;
    const uint64_t qty = scaled / static_cast<uint64_t>(splitFrom);
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    // A quantity of zero must stop here, since the prices below are divided by it.
    if (qty == 0 || qty > kMax)
        return false;
    // The amount paid for the shares stays as it was: the price is rounded down to a cent and
    // what that leaves over goes to the commission (and a sale's price up, its excess to the
    // sale commission), so Total Paid and the proceeds do not move by a cent.
    const uint64_t paid = uint64_t { p.qty } * p.buyPricePerShare;
    // Ten shares at 1000 cents cost 10000. Over 15 shares that is 666 each, or 9990, and the
    // remaining 10 cents go to the commission.
    const uint64_t buyPrice = paid / qty;
    const uint64_t buyCommission = uint64_t { p.buyCommision } + (paid - buyPrice * qty);
    uint64_t salePrice = 0, saleCommission = p.saleCommision;
    if (p.isSold()) {
        const uint64_t proceeds = uint64_t { p.qty } * p.salePricePerShare;
        // Adding qty - 1 before the division rounds up. Proceeds of 10000 over 15 shares give 667
        // each, or 10005, and the 5 cents too many go to the sale commission, which is deducted
        // from them.
        salePrice = (proceeds + qty - 1) / qty;
        saleCommission += salePrice * qty - proceeds;
    }
    if (buyCommission > kMax || saleCommission > kMax || (p.isSold() && salePrice == 0))
        return false;
    // Targets are limits and not money paid, so they are simply rounded to the nearest cent: in a
    // 2-for-1, 999 becomes 500. A target of 0 stays 0.
    auto perShare = [&](uint32_t cents) {
        return static_cast<uint32_t>(
            std::llround(static_cast<double>(cents) * splitFrom / static_cast<double>(splitTo)));
    };
    p.qty = static_cast<uint32_t>(qty);
    p.buyPricePerShare = static_cast<uint32_t>(buyPrice);
    p.buyCommision = static_cast<uint32_t>(buyCommission);
    if (p.isSold()) {
        p.salePricePerShare = static_cast<uint32_t>(salePrice);
        p.saleCommision = static_cast<uint32_t>(saleCommission);
    }
    p.perShareBuyTarget = perShare(p.perShareBuyTarget);
    p.perShareSellTarget = perShare(p.perShareSellTarget);
    p.perShareStopLossTarget = perShare(p.perShareStopLossTarget);
    return true;
}

SplitApplyOutcome applySplit(BVDatabase& db, BVDatabaseConn* conn, Store& store, const std::string& symbol,
    int32_t day, int32_t splitTo, int32_t splitFrom, int32_t portfolioId, int64_t now)
{
    SplitApplyOutcome outcome;
    // Tested before anything else, because the record in the store is what keeps a split from
    // being applied a second time.
    if (!store.isWritable()) {
        outcome.message = messageText(kMsgHistoryStoreNeeded);
        return outcome;
    }
    BVHoldingItemList list;
    if (!readPositions(db, conn, portfolioId, list)) {
        outcome.message = messageText(kMsgPositionGone);
        return outcome;
    }
    // Every position is checked before the first is changed: a split that cannot be applied to
    // one is applied to none.
    std::vector<std::pair<const BVStockHoldingItem*, BVStockHoldingItem>> work;
    for (const BVStockHoldingItem* p : positionsOf(list)) {
        // Symbols are compared without regard to ASCII case here, while the suggestions group them
        // by their exact spelling.
        if (asciiUpper(p->name) != asciiUpper(symbol) || !heldOverSplit(*p, day))
            continue;
        std::vector<AppliedSplit> applied;
        if (StoreStatus s = store.splitsApplied(p->id, applied); !s.ok()) {
            outcome.message = messageText(kMsgHistoryStoreNeeded);
            outcome.reason = s.reason;
            return outcome;
        }
        if (hasApplied(applied, day))
            continue; // never twice
        BVStockHoldingItem changed;
        // The split is tried on a copy, so the original stays as it was read.
        p->copyStockTo(&changed);
        if (!splitPosition(changed, splitTo, splitFrom)) {
            outcome.message
                = formatMessage(kMsgSplitNotWhole, p->id, static_cast<int64_t>(p->qty), splitTo, splitFrom);
            return outcome;
        }
        // The pointer leads into list, which lives until the function returns. The original is
        // thus still at hand for the second loop to write back.
        work.emplace_back(p, std::move(changed));
    }
    if (work.empty()) {
        outcome.message = formatMessage(kMsgSplitNothingToApply, symbol, isoDayText(day));
        return outcome;
    }
    // Each position is changed and recorded before the next one. If the third fails, the first two
    // stay split and recorded and applied is 2 with ok still false; a new call passes over those
    // two and goes on with the rest.
    for (auto& [original, changed] : work) {
        if (db.modifyStockHolding(conn, original->id, std::string(), changed) != BVDatabase::Ok) {
            outcome.message = formatMessage(kMsgSplitApplyFailed, original->id);
            outcome.reason = db.lastErrorText();
            return outcome;
        }
        const StoreStatus recorded
            = store.recordSplitApplied(original->id, original->portfolioId, { day, splitFrom, splitTo, now });
        if (!recorded.ok()) {
            // Unrecorded, the split could be applied again: the position goes back as it was.
            (void)db.modifyStockHolding(conn, original->id, std::string(), *original);
            outcome.message = formatMessage(kMsgSplitApplyFailed, original->id);
            outcome.reason = recorded.reason;
            return outcome;
        }
        ++outcome.applied;
    }
    outcome.ok = true;
    return outcome;
}

// ---- dividends

std::string checkDividend(BVDatabase& db, BVDatabaseConn* conn, const DividendEntry& entry)
{
    // Gives the first problem found as a text for the user, or an empty text when the entry is
    // acceptable. It does not look at dividends already recorded: whether one may exist depends on
    // the replace flag of recordDividend.
    std::unique_ptr<BVHoldingItem> holding;
    if (db.getHolding(conn, entry.holdingId, holding) != BVDatabase::Ok || !holding)
        return messageText(kMsgPositionGone);
    const auto* position = dynamic_cast<const BVStockHoldingItem*>(holding.get());
    if (!position)
        return messageText(kMsgDividendNotPosition);
    // The shares must be held at the close before the ex-date: a purchase on the ex-date itself is
    // refused, a sale on that day is not.
    if (!heldAtClose(*position, entry.exDay - 1))
        return messageText(kMsgDividendNotHeld);
    if (entry.amountCents <= 0)
        return messageText(kMsgDividendAmount);
    // Tax and fee may use up the whole amount but not more: with 1000 cents, 700 and 300 pass, 700
    // and 301 do not.
    if (entry.taxCents < 0 || entry.feeCents < 0 || entry.taxCents + entry.feeCents > entry.amountCents)
        return messageText(kMsgDividendWithheld);
    // A pay day of 0 means none was given and is not compared.
    if (entry.payDay != 0 && entry.payDay < entry.exDay)
        return messageText(kMsgDividendPayBeforeEx);
    return {};
}

StoreStatus recordDividend(BVDatabase& db, BVDatabaseConn* conn, Store& store, const DividendEntry& entry,
    bool replace, std::string& message)
{
    message = checkDividend(db, conn, entry);
    // A refused entry is reported with the failure kind Io as well, so it is the message that
    // tells the reason.
    if (!message.empty())
        return { StoreFailure::Io, message, {} };
    std::unique_ptr<BVHoldingItem> holding;
    db.getHolding(conn, entry.holdingId, holding);
    const auto* position = dynamic_cast<const BVStockHoldingItem*>(holding.get());
    std::vector<DividendRecord> recorded;
    if (StoreStatus s = store.dividendRecords(entry.holdingId, recorded); !s.ok()) {
        message = messageText(kMsgHistoryStoreNeeded);
        return s;
    }
    const bool exists = std::any_of(
        recorded.begin(), recorded.end(), [&](const DividendRecord& r) { return r.exDay == entry.exDay; });
    // One dividend is kept per position and ex-date. With replace the existing one does not stop
    // the call, and the flag is handed on to the store.
    if (exists && !replace) {
        message = messageText(kMsgDividendDuplicate);
        return { StoreFailure::Io, message, {} };
    }
    DividendRecord record;
    record.exDay = entry.exDay;
    // A pay date not given is not guessed: it stays empty until the user knows it.
    record.payDay = entry.payDay != 0 ? entry.payDay : entry.exDay;
    // Tells a pay day that was entered as equal to the ex-date from one that was filled in with
    // it.
    record.payDayKnown = entry.payDay != 0;
    record.amountCents = entry.amountCents;
    record.taxCents = entry.taxCents;
    record.feeCents = entry.feeCents;
    // The currency is written into the record itself; it is empty when the store knows none for
    // the symbol.
    record.currency = store.instrumentCurrency(position->name).value_or(std::string());
    StoreStatus s = store.recordDividend(entry.holdingId, position->portfolioId, record, replace);
    if (!s.ok())
        message = messageText(kMsgHistoryStoreNeeded);
    return s;
}

StoreStatus restoreDividend(BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t holdingId,
    int32_t exDay, std::string& message)
{
    message.clear();
    std::unique_ptr<BVHoldingItem> holding;
    if (db.getHolding(conn, holdingId, holding) != BVDatabase::Ok || !holding) {
        message = messageText(kMsgPositionGone);
        return { StoreFailure::Io, message, {} };
    }
    std::vector<int32_t> dismissed;
    if (StoreStatus s = store.dismissedDividends(holdingId, dismissed); !s.ok()) {
        message = messageText(kMsgHistoryStoreNeeded);
        return s;
    }
    // Only a day on the list of dismissals can be restored; for any other the user gets a message
    // and the store is not changed.
    if (std::find(dismissed.begin(), dismissed.end(), exDay) == dismissed.end()) {
        message = messageText(kMsgDividendNotDismissed);
        return { StoreFailure::Io, message, {} };
    }
    StoreStatus s = store.restoreDividend(holdingId, exDay);
    if (!s.ok())
        message = messageText(kMsgDividendRestoreFailed);
    return s;
}

std::optional<DividendsTotal> recordedDividendsTotal(BVDatabase& db, BVDatabaseConn* conn, Store& store,
    int32_t portfolioId, const HoldingCurrencies* currencies)
{
    if (!store.isOpen())
        return std::nullopt;
    BVHoldingItemList list;
    if (!readPositions(db, conn, portfolioId, list))
        return std::nullopt;
    DividendsTotal total;
    // Separates "no dividend recorded", which returns nothing, from a total of zero. It is set
    // before the conversion, so dividends that all lack a rate still give a total, with their
    // number in noRate.
    bool any = false;
    for (const BVStockHoldingItem* p : positionsOf(list)) {
        std::vector<DividendRecord> recorded;
        if (!store.dividendRecords(p->id, recorded).ok())
            return std::nullopt;
        // A dividend is paid in the position's currency and counts in the base at the rate of
        // its pay day, as in the performance figures: never dollars added to pounds.
        const bool foreign = currencies && !currencies->isInBase(*p);
        for (const DividendRecord& r : recorded) {
            any = true;
            std::optional<int64_t> net = r.netCents();
            if (foreign) {
                const int32_t paid = r.payDay != 0 ? r.payDay : r.exDay;
                const auto rate = currencies->rateToBase(currencies->currencyOf(*p), paid);
                net = rate ? convertCents(*net, *rate) : std::nullopt;
            }
            int64_t sum = 0;
            // The sum goes into a variable of its own because the builtin stores the wrapped
            // result on overflow. The total then stays as it was, and the dividend is counted in
            // noRate like one without a rate.
            if (!net || __builtin_add_overflow(total.netCents, *net, &sum)) {
                ++total.noRate;
                continue;
            }
            total.netCents = sum;
        }
    }
    return any ? std::optional(total) : std::nullopt;
}
