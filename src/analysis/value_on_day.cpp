/*
 * Prices one holding at the close of a past day: a check that it was held, then closes, market
 * events and applied splits read from the store, and last shares times close in cents. A failed
 * read gives nullopt, so a gap in the store can't pass for a value of zero.
 */
#include "analysis/value_on_day.h"

#include "analysis/held_positions.h"
#include "base/local_day.h"

double sharesOnCloseBasis(const BVStockHoldingItem& position, const std::vector<MarketEvent>& events,
    const std::vector<AppliedSplit>& applied)
{
    double shares = position.qty;
    const int32_t bought = position.purchaseDate != 0 ? localDayOf(position.purchaseDate) : 0;
    // A split on the purchase day is left out; a later one not yet applied scales the count, so 10
    // shares and a 2-for-1 split give 10 * 2 / 1 = 20.
    for (const MarketEvent& e : events)
        if (e.kind == MarketEventKind::Split && e.day > bought && !hasApplied(applied, e.day))
            shares = shares * e.splitTo / e.splitFrom;
    return shares;
}

bool heldAtClose(const BVStockHoldingItem& position, int32_t day)
{
    if (position.purchaseDate == 0 || localDayOf(position.purchaseDate) > day)
        return false;
    return saleDayOf(position) > day;
}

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
    // back() is the wanted close as long as the store returns them in ascending day order.
    return valueCents(sharesOnCloseBasis(position, events, applied), closes.back().closeMicros);
}
