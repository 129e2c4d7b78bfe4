/*
 * Works out which days of each held symbol the store lacks and fetches just those. heldSymbols
 * reduces the positions to one first day per symbol, and loadHistory then takes the symbols in
 * turn: it reads the coverage, has missingRanges find the gaps, fetches each gap, converts the
 * answer to millionths and stores it before asking for the next. A store failure ends the whole
 * load, while a source failure ends only the current symbol, and what was stored earlier stays.
 */
#include "analysis/history_load.h"

#include "analysis/held_positions.h"
#include "base/local_day.h"

#include <algorithm>
#include <cmath>
#include <map>

std::vector<HeldSymbol> heldSymbols(BVDatabase& db, BVDatabaseConn* conn, int32_t portfolioId)
{
    BVHoldingItemList list;
    // The map keeps one entry per symbol with its earliest purchase day, and its key order gives
    // the result its symbol order.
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
        // A range that ends before `next` adds nothing: it lies before fromDay or inside days
        // already passed, as overlapping and duplicate ranges do.
        if (r.toDay < next)
            continue;
        if (r.fromDay > toDay)
            break;
        // With 5..10 and 20..25 held, asking for 1..30 finds 1..4, 11..19 and 26..30, the last
        // from the check after the loop.
        if (r.fromDay > next)
            out.push_back({ static_cast<int32_t>(next), r.fromDay - 1 });
        // The sum is done in 64 bits because a range ending on the largest day would overflow
        // int32_t.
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
    HistoryLoadOutcome outcome;
    const int total = static_cast<int>(symbols.size());
    for (int i = 0; i < total; ++i) {
        const HeldSymbol& held = symbols[static_cast<size_t>(i)];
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
        if (!missing.empty())
            ++outcome.symbols;
        for (const DayRange& range : missing) {
            PriceRange answer;
            std::string error;
            ++outcome.requests;
            const IHistorySource::Result result
                = source.fetchRange(held.symbol, range.fromDay, range.toDay, answer, error);
            if (result == IHistorySource::Result::UnknownSymbol) {
                outcome.unknown.push_back(held.symbol);
                // Leaving the range loop skips the older gaps of this symbol too and goes on with
                // the next symbol.
                break;
            }
            if (result == IHistorySource::Result::Failed) {
                outcome.failures.push_back(held.symbol + ": " + error);
                break;
            }
            std::vector<DailyClose> closes;
            closes.reserve(answer.bars.size());
            // Bars outside the asked range are dropped, so each gap stores closes of its own days
            // only. Events are not filtered this way.
            for (const PriceBar& bar : answer.bars)
                if (bar.day >= range.fromDay && bar.day <= range.toDay)
                    closes.push_back({ bar.day, std::llround(bar.close * 1e6) });
            std::vector<MarketEvent> events;
            for (const CorporateEvent& e : answer.events) {
                MarketEvent m;
                m.day = e.day;
                m.kind = e.split ? MarketEventKind::Split : MarketEventKind::Dividend;
                m.amountMicros = e.split ? 0 : std::llround(e.amount * 1e6);
                m.splitFrom = e.split ? e.splitFrom : 1;
                m.splitTo = e.split ? e.splitTo : 1;
                events.push_back(m);
            }
            // Today's close may still change: today counts as held only once it is over.
            std::optional<DayRange> covered;
            // A range that is today alone leaves `covered` empty, so its close is stored but the
            // day is asked for again on the next load.
            if (range.fromDay <= today - 1)
                covered = DayRange { range.fromDay, std::min(range.toDay, today - 1) };
            if (StoreStatus s = store.putHistory(held.symbol, closes, events, covered); !s.ok()) {
                outcome.store = s;
                return outcome;
            }
            outcome.closes += static_cast<int>(closes.size());
        }
    }
    if (progress)
        progress({ total, total, {} });
    return outcome;
}
