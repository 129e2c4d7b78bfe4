/*
 * Matches the time each position was held against the splits and dividends the store has for its
 * symbol, and sorts them into what is still to be done, what was recorded and what was dismissed.
 * Events and currency are read once per symbol, while applied splits, records and dismissals are
 * read per position. A split becomes one suggestion per symbol and day that gathers its positions;
 * a dividend stays one suggestion per position. A store failure returns at once and leaves the
 * lists gathered so far unsorted.
 */
#include "analysis/portfolio_events.h"

#include "analysis/held_positions.h"
#include "analysis/value_on_day.h"

#include <algorithm>
#include <map>
#include <utility>

StoreStatus portfolioEvents(
    BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t portfolioId, PortfolioEvents& out)
{
    out = PortfolioEvents();
    BVHoldingItemList list;
    if (!readPositions(db, conn, portfolioId, list))
        return {};
    std::map<std::string, std::vector<MarketEvent>> eventsOf;
    std::map<std::string, std::string> currencyOf;
    // Finds the place in out.splits of a symbol's split on a day. It holds an index, not a
    // pointer, because push_back may move the elements.
    std::map<std::pair<std::string, int32_t>, size_t> splitIndex;
    for (const BVStockHoldingItem* p : positionsOf(list)) {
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
                if (!heldOverSplit(*p, e.day) || hasApplied(applied, e.day))
                    continue;
                // The size is taken before the push, so it is the index the new entry will get.
                // For a key already present emplace changes nothing, and the position joins the
                // earlier suggestion.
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
            s.amountCents = valueCents(s.shares, e.amountMicros);
            s.sharesHeld = sharesHeldBefore(*p, events, applied, e.day);
            s.perShareHeld
                = s.sharesHeld > 0 ? static_cast<double>(e.amountMicros) / 1e6 * s.shares / s.sharesHeld : 0;
            s.currency = currencyOf[p->name];
            // This comes before the look at the dismissals, so an amount that rounds to nothing
            // appears in neither list.
            if (s.amountCents <= 0)
                continue;
            // A dismissal is known by its ex-date alone, within this one position.
            if (std::find(dismissed.begin(), dismissed.end(), e.day) != dismissed.end())
                out.dismissedDividends.push_back(s);
            else
                out.dividends.push_back(s);
        }
    }
    // Symbol and day together are unique here, as splitIndex lets in one entry for each pair, so
    // the order does not depend on the order of the positions.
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
