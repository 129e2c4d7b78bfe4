/*
 * Works out the shares a position had before an ex-date, and checks, records, restores and totals
 * its dividends. Positions come from the database and dividend records from the store, joined by
 * the holding's id. recordDividend goes through checkDividend and then looks for a record of the
 * same ex-date before it writes. Recording and restoring report a failure both as a status and as
 * a message to show, while the total gives nullopt.
 */
#include "analysis/dividends.h"

#include "analysis/held_positions.h"
#include "analysis/value_on_day.h"
#include "base/local_day.h"
#include "base/messages.h"

#include <algorithm>
#include <memory>

// Starts from the present quantity, takes back applied splits from the ex-date on, then adds
// splits before it that were never applied. With 200 shares and an applied 2-for-1 on day 100, an
// ex-date of day 90 gives 200 * 1 / 2 = 100; an unapplied 3-for-1 on day 80, after the purchase,
// makes that 300.
double sharesHeldBefore(const BVStockHoldingItem& position, const std::vector<MarketEvent>& events,
    const std::vector<AppliedSplit>& applied, int32_t exDay)
{
    double shares = position.qty;
    // A position without a purchase date gets day 0, so any later split before the ex-date counts.
    const int32_t bought = position.purchaseDate != 0 ? localDayOf(position.purchaseDate) : 0;
    // A split takes effect at the open of its day: the close before the ex-date has those of
    // earlier days only.
    for (const AppliedSplit& a : applied)
        if (a.day >= exDay)
            shares = shares * a.splitFrom / a.splitTo;
    // An applied split is already in the quantity and is skipped, or it would count twice. A split
    // on the day of purchase is left out too.
    for (const MarketEvent& e : events)
        if (e.kind == MarketEventKind::Split && e.day > bought && e.day < exDay
            && !hasApplied(applied, e.day))
            shares = shares * e.splitTo / e.splitFrom;
    return shares;
}

// Returns the message of the first rule broken, or an empty text when the entry may be recorded.
std::string checkDividend(BVDatabase& db, BVDatabaseConn* conn, const DividendEntry& entry)
{
    std::unique_ptr<BVHoldingItem> holding;
    if (db.getHolding(conn, entry.holdingId, holding) != BVDatabase::Ok || !holding)
        return messageText(kMsgPositionGone);
    const auto* position = dynamic_cast<const BVStockHoldingItem*>(holding.get());
    if (!position)
        return messageText(kMsgDividendNotPosition);
    // The shares must be held at the close before the ex-date: for ex-day 100 that is day 99, so a
    // purchase on day 100 earns nothing.
    if (!heldAtClose(*position, entry.exDay - 1))
        return messageText(kMsgDividendNotHeld);
    if (entry.amountCents <= 0)
        return messageText(kMsgDividendAmount);
    // Tax and fee together may use up the whole amount but not more: of 1,000 cents, 150 and 850
    // pass, 150 and 851 don't.
    if (entry.taxCents < 0 || entry.feeCents < 0 || entry.taxCents + entry.feeCents > entry.amountCents)
        return messageText(kMsgDividendWithheld);
    // A pay day of 0 means not given and passes.
    if (entry.payDay != 0 && entry.payDay < entry.exDay)
        return messageText(kMsgDividendPayBeforeEx);
    return {};
}

StoreStatus recordDividend(BVDatabase& db, BVDatabaseConn* conn, Store& store, const DividendEntry& entry,
    bool replace, std::string& message)
{
    message = checkDividend(db, conn, entry);
    // A refused entry also comes back as StoreFailure::Io, so the message is what tells it from a
    // failure of the store.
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
    // The ex-date identifies a dividend within a holding. A second entry for it is refused unless
    // the caller asks to replace the first.
    const bool exists = std::any_of(
        recorded.begin(), recorded.end(), [&](const DividendRecord& r) { return r.exDay == entry.exDay; });
    if (exists && !replace) {
        message = messageText(kMsgDividendDuplicate);
        return { StoreFailure::Io, message, {} };
    }
    DividendRecord record;
    record.exDay = entry.exDay;
    // A pay date not given is not guessed: it stays empty until the user knows it.
    record.payDay = entry.payDay != 0 ? entry.payDay : entry.exDay;
    // Tells a given pay day from a filled-in one: with ex-day 100 and no pay day the record holds
    // payDay 100 and false here.
    record.payDayKnown = entry.payDay != 0;
    record.amountCents = entry.amountCents;
    record.taxCents = entry.taxCents;
    record.feeCents = entry.feeCents;
    // Stays empty when the store has no currency for the symbol.
    record.currency = store.instrumentCurrency(position->name).value_or(std::string());
    StoreStatus s = store.recordDividend(entry.holdingId, position->portfolioId, record, replace);
    if (!s.ok())
        message = messageText(kMsgHistoryStoreNeeded);
    return s;
}

// Only an ex-date on the holding's list of dismissed dividends can be restored. The message is
// cleared first, so it's empty after a success.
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
    if (std::find(dismissed.begin(), dismissed.end(), exDay) == dismissed.end()) {
        message = messageText(kMsgDividendNotDismissed);
        return { StoreFailure::Io, message, {} };
    }
    StoreStatus s = store.restoreDividend(holdingId, exDay);
    if (!s.ok())
        message = messageText(kMsgDividendRestoreFailed);
    return s;
}

// Gives nullopt when the store is closed, a read fails or nothing is recorded, so callers can tell
// no dividends from a total of zero. One failed read drops the whole total instead of returning a
// partial sum.
std::optional<DividendsTotal> recordedDividendsTotal(BVDatabase& db, BVDatabaseConn* conn, Store& store,
    int32_t portfolioId, const HoldingCurrencies* currencies)
{
    if (!store.isOpen())
        return std::nullopt;
    BVHoldingItemList list;
    if (!readPositions(db, conn, portfolioId, list))
        return std::nullopt;
    DividendsTotal total;
    bool any = false;
    for (const BVStockHoldingItem* p : positionsOf(list)) {
        std::vector<DividendRecord> recorded;
        if (!store.dividendRecords(p->id, recorded).ok())
            return std::nullopt;
        // A dividend is paid in the position's currency and counts in the base at the rate of
        // its pay day, as in the performance figures: never dollars added to pounds.
        const bool foreign = currencies && !currencies->isInBase(*p);
        for (const DividendRecord& r : recorded) {
            // Set before the conversion, so a portfolio whose dividends all lack a rate still
            // returns a total, with 0 cents and their count in noRate.
            any = true;
            std::optional<int64_t> net = r.netCents();
            if (foreign) {
                const int32_t paid = r.payDay != 0 ? r.payDay : r.exDay;
                const auto rate = currencies->rateToBase(currencies->currencyOf(*p), paid);
                net = rate ? convertCents(*net, *rate) : std::nullopt;
            }
            int64_t sum = 0;
            // The sum goes to a separate variable because the builtin stores a wrapped value on
            // overflow. Such a dividend is left out and counted in noRate, like one without a
            // rate: 500, one without a rate and 300 give 800 and noRate 1.
            if (!net || __builtin_add_overflow(total.netCents, *net, &sum)) {
                ++total.noRate;
                continue;
            }
            total.netCents = sum;
        }
    }
    return any ? std::optional(total) : std::nullopt;
}
