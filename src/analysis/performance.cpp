/*
 * Replays a portfolio day by day and turns the result into return figures. computePerformance
 * places each position in time as a Track, spreads costs, proceeds, dividends, closes and recorded
 * cash flows over arrays with one slot per day, then runs through the days once, summing them into
 * the series. performanceFigures reduces that series to gain and rates of return. Position amounts
 * pass through portfolioCents before they reach an array, and a rate it lacks is marked on the
 * track and reported at the end. The remaining functions turn periods into first days, word runs
 * of days and check a typed deposit or withdrawal.
 */
#include "analysis/performance.h"

#include "analysis/value_on_day.h"
#include "base/local_day.h"
#include "base/messages.h"
#include "base/money_locale.h"
#include "data/lists.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

constexpr int32_t kNever = std::numeric_limits<int32_t>::max();
// How far before a position's first day a close may lie and still value it (a long holiday).
constexpr int32_t kCloseLookBack = 14;

// One position placed in time.
struct Track {
    const BVStockHoldingItem* position = nullptr;
    // The portfolio's currencies; null or a position in the base: nothing to convert.
    const HoldingCurrencies* currencies = nullptr;
    // Mutable because portfolioCents takes the track as const but has to note a missing rate on
    // it.
    mutable bool lackedRate = false;
    size_t symbol = 0; // index into the symbols' closes
    int32_t buyDay = 0;
    int32_t saleDay = kNever; // the first day it is no longer held
    double shares = 0; // on the basis of the closes
    std::vector<DividendRecord> dividends;
};

struct SymbolHistory {
    std::string symbol;
    std::vector<DailyClose> closes;
    std::vector<MarketEvent> events;
    int32_t firstDay = kNever;
    bool lackedAClose = false;
};

// Every amount of a position becomes cents of the portfolio here, whatever it is: its value at a
// close, what it cost, what its sale brought, a dividend. The amounts are in the position's own
// currency and are carried into the portfolio's at the rate of the day (what it cost, at its
// purchase rate). A day without a rate counts nothing and is named: never one to one.
int64_t portfolioCents(const Track& track, int64_t instrumentCents, int32_t day, bool atPurchaseRate = false)
{
    if (!track.currencies)
        return instrumentCents;
    const HoldingCurrencies& currencies = *track.currencies;
    const BVStockHoldingItem& position = *track.position;
    const std::string& currency = currencies.currencyOf(position);
    if (currency == currencies.base())
        return instrumentCents;
    const std::optional<double> rate
        = atPurchaseRate ? currencies.purchaseRate(position) : currencies.rateToBase(currency, day);
    // Besides a missing rate, a conversion that yields nothing also marks the track and counts as
    // 0.
    const std::optional<int64_t> converted = rate ? convertCents(instrumentCents, *rate) : std::nullopt;
    if (!converted)
        track.lackedRate = true;
    return converted.value_or(0);
}

int64_t costOf(const BVStockHoldingItem& p)
{
    return int64_t { p.qty } * p.buyPricePerShare + p.buyCommision;
}

// The commission comes off here: 10 shares sold at 1500 with 500 commission bring 14500, and a
// commission above the sale value gives a negative amount.
int64_t proceedsOf(const BVStockHoldingItem& p)
{
    return int64_t { p.qty } * p.salePricePerShare - p.saleCommision;
}

} // namespace

PerformanceFigures performanceFigures(
    const std::vector<PerformanceDay>& series, int64_t opening, int64_t dividends, int64_t fees)
{
    PerformanceFigures f;
    f.startValueCents = opening;
    f.dividendsCents = dividends;
    f.feesCents = fees;
    if (series.empty())
        return f;
    f.fromDay = series.front().day;
    f.toDay = series.back().day;
    f.days = f.toDay - f.fromDay + 1;
    f.endValueCents = series.back().valueCents;

    std::vector<DailyValue> daily;
    std::vector<DatedFlow> flows;
    daily.reserve(series.size() + 1);
    // The value at the start of the period counts as put in at the close before it.
    if (opening != 0) {
        daily.push_back({ f.fromDay - 1, opening, opening, 0 });
        flows.push_back({ f.fromDay - 1, -opening });
    }
    for (const PerformanceDay& d : series) {
        daily.push_back({ d.day, d.valueCents, d.inflowCents, d.outflowCents });
        f.inflowCents += d.inflowCents;
        f.outflowCents += d.outflowCents;
        // Flows are seen from the owner's side: money put in is negative, money taken out
        // positive. A day where both cancel adds none.
        if (d.outflowCents != d.inflowCents)
            flows.push_back({ d.day, d.outflowCents - d.inflowCents });
    }
    // The end value closes the flows as if everything were withdrawn on the last day, which gives
    // the internal rate something to balance the money put in.
    flows.push_back({ f.toDay, f.endValueCents });
    // Opening 10000, 5000 put in, 2000 taken out and an end value of 14000 give 14000 - 10000 -
    // 3000 = 1000.
    f.gainCents = f.endValueCents - opening - (f.inflowCents - f.outflowCents);
    std::vector<int32_t> unchained;
    f.timeWeighted = timeWeightedReturn(daily, &unchained);
    // The close before the period only brings its opening value in; it is no day of the period.
    std::erase_if(unchained, [&f](int32_t d) { return d < f.fromDay; });
    f.unchained = dayRuns(unchained);
    f.timeWeightedYearly = annualisedReturn(f.timeWeighted, f.days);
    f.internalRate = internalRateOfReturn(flows);
    return f;
}

StoreStatus computePerformance(BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t portfolioId,
    std::optional<int32_t> fromDay, int32_t toDay, PerformanceResult& out,
    const HoldingCurrencies* currencies)
{
    out = PerformanceResult();
    BVHoldingItemList list;
    if (db.getHoldings(conn, portfolioId, true, true, list) != BVDatabase::Ok)
        return { StoreFailure::Io, messageText(kMsgPositionListFailed), {} };
    std::vector<CashFlow> cashFlows;
    if (store.isOpen())
        if (StoreStatus s = store.cashFlows(portfolioId, cashFlows); !s.ok())
            return s;
    out.cashFlowsRecorded = !cashFlows.empty();

    // Each symbol's closes and events are read once, whatever number of positions hold it.
    std::vector<SymbolHistory> symbols;
    // Tracks hold an index, not a pointer, because `symbols` grows while they are built.
    std::map<std::string, size_t> symbolIndex;
    std::vector<Track> tracks;
    for (int i = 0; i < list.count(); ++i) {
        const auto* p = dynamic_cast<const BVStockHoldingItem*>(list.holdingAt(i));
        if (!p)
            continue;
        // Without a purchase date, or sold without a sale date, a position cannot be placed on a
        // day; it is counted here and left out of values, flows and fees alike.
        if (p->purchaseDate == 0 || (p->isSold() && p->saleDate == 0)) {
            ++out.leftOut;
            continue;
        }
        Track t;
        t.position = p;
        t.currencies = currencies;
        t.buyDay = localDayOf(p->purchaseDate);
        // A sale dated before the purchase is moved to the purchase day, so the position has no
        // day of value but its cost and proceeds still count.
        if (p->isSold())
            t.saleDay = std::max(t.buyDay, localDayOf(p->saleDate));
        auto [it, added] = symbolIndex.emplace(p->name, symbols.size());
        if (added)
            symbols.push_back({ p->name, {}, {}, kNever, false });
        t.symbol = it->second;
        symbols[t.symbol].firstDay = std::min(symbols[t.symbol].firstDay, t.buyDay);
        tracks.push_back(std::move(t));
    }
    int32_t first = kNever;
    for (const Track& t : tracks)
        first = std::min(first, t.buyDay);
    for (const CashFlow& c : cashFlows)
        first = std::min(first, c.day);
    // Nothing happened up to toDay. This return also guarantees that the day count worked out
    // below, toDay - first + 1, is at least 1.
    if (first == kNever || first > toDay) {
        out.figures.fromDay = fromDay.value_or(toDay);
        out.figures.toDay = toDay;
        return {};
    }
    out.firstDay = first;

    if (store.isOpen()) {
        for (SymbolHistory& s : symbols) {
            if (StoreStatus st = store.dailyCloses(s.symbol, s.firstDay - kCloseLookBack, toDay, s.closes);
                !st.ok())
                return st;
            if (StoreStatus st = store.marketEvents(s.symbol, s.events); !st.ok())
                return st;
        }
        for (Track& t : tracks) {
            std::vector<AppliedSplit> applied;
            if (StoreStatus st = store.splitsApplied(t.position->id, applied); !st.ok())
                return st;
            if (StoreStatus st = store.dividendRecords(t.position->id, t.dividends); !st.ok())
                return st;
            // The closes are adjusted for later splits, so the quantity has to be put on the same
            // basis before the two are multiplied.
            t.shares = sharesOnCloseBasis(*t.position, symbols[t.symbol].events, applied);
        }
    } else {
        for (Track& t : tracks)
            t.shares = t.position->qty;
    }

    const int32_t from = std::max(fromDay.value_or(first), first);
    const size_t count = static_cast<size_t>(toDay - first + 1);
    // The arrays start at `first`, not at `from`: what happened before the period is needed for
    // the cash, the money put in and the opening value.
    std::vector<int64_t> value(count, 0), inflow(count, 0), outflow(count, 0), cash(count, 0);
    auto at = [first](int32_t day) { return static_cast<size_t>(day - first); };
    int64_t dividends = 0, fees = 0;

    for (const Track& t : tracks) {
        const BVStockHoldingItem& p = *t.position;
        SymbolHistory& history = symbols[t.symbol];
        if (t.buyDay <= toDay) {
            const int64_t cost = portfolioCents(t, costOf(p), t.buyDay, true);
            // Without recorded deposits a purchase is money put in; with them it is paid from
            // the cash they brought.
            if (out.cashFlowsRecorded)
                cash[at(t.buyDay)] -= cost;
            else
                inflow[at(t.buyDay)] += cost;
            // The cost already contains the commission; `fees` is a separate total for the period
            // and is not subtracted again.
            if (t.buyDay >= from)
                fees += portfolioCents(t, p.buyCommision, t.buyDay, true);
        }
        if (t.saleDay <= toDay) {
            const int64_t proceeds = portfolioCents(t, proceedsOf(p), t.saleDay);
            if (out.cashFlowsRecorded)
                cash[at(t.saleDay)] += proceeds;
            else
                outflow[at(t.saleDay)] += proceeds;
            if (t.saleDay >= from)
                fees += portfolioCents(t, p.saleCommision, t.saleDay);
        }
        for (const DividendRecord& r : t.dividends) {
            // A pay day before the first day is lifted to it, since an earlier one would index
            // before the arrays.
            const int32_t paid = std::clamp(r.payDay != 0 ? r.payDay : r.exDay, first, kNever);
            if (paid > toDay)
                continue;
            cash[at(paid)] += portfolioCents(t, r.netCents(), paid);
            // Dividends paid before the period reach only the cash, and through it the opening
            // value.
            if (paid >= from) {
                dividends += portfolioCents(t, r.netCents(), paid);
                fees += portfolioCents(t, r.feeCents, paid);
            }
        }
        // The value at each close it was held: the last close on or before the day.
        const std::vector<DailyClose>& closes = history.closes;
        size_t next = 0; // the first close after the day
        // The sale day itself is not valued: the proceeds take the position's place that day.
        const int32_t last = std::min(toDay, t.saleDay - 1);
        for (int32_t day = t.buyDay; day <= last; ++day) {
            // `next` only moves forward, which needs the closes in day order and keeps the walk
            // linear in days and closes.
            while (next < closes.size() && closes[next].day <= day)
                ++next;
            int64_t cents;
            // No close lies on or before this day: the price paid stands in, without commission,
            // and the symbol is reported as valued at cost.
            if (next == 0) {
                history.lackedAClose = true;
                cents = int64_t { p.qty } * p.buyPricePerShare;
            } else {
                // A close is in millionths, so 10 shares at 12500000 are 125000000 / 10000 = 12500
                // cents.
                cents = std::llround(t.shares * static_cast<double>(closes[next - 1].closeMicros) / 10000.0);
            }
            value[at(day)] += portfolioCents(t, cents, day);
        }
    }
    for (const CashFlow& c : cashFlows) {
        if (c.day > toDay)
            continue;
        // The sign tells the direction: -3000 adds 3000 to the outflow and takes 3000 from the
        // cash.
        if (c.amountCents >= 0)
            inflow[at(c.day)] += c.amountCents;
        else
            outflow[at(c.day)] -= c.amountCents;
        cash[at(c.day)] += c.amountCents;
    }

    // Running totals: the cash held (the ledger, or the dividends alone) and the money put in.
    int64_t cashHeld = 0, invested = 0, opening = 0;
    out.series.reserve(static_cast<size_t>(std::max(0, toDay - from + 1)));
    for (int32_t day = first; day <= toDay; ++day) {
        const size_t i = at(day);
        cashHeld += cash[i];
        invested += inflow[i] - outflow[i];
        const int64_t total = value[i] + cashHeld;
        // When the period starts on the first day there is no day before it, so the opening stays
        // 0 and the first money put in counts as inflow.
        if (day == from - 1)
            opening = total;
        if (day >= from)
            out.series.push_back({ day, total, invested, inflow[i], outflow[i] });
    }
    out.figures = performanceFigures(out.series, opening, dividends, fees);
    // With `from` after toDay the series is empty, and performanceFigures returned before it set
    // the days.
    if (out.series.empty()) {
        out.figures.fromDay = from;
        out.figures.toDay = toDay;
    }
    for (const SymbolHistory& s : symbols)
        if (s.lackedAClose)
            out.valuedAtCost.push_back(s.symbol);
    std::sort(out.valuedAtCost.begin(), out.valuedAtCost.end());
    // Several positions may share a symbol, so it can be added more than once; unique removes only
    // neighbours and needs the sort.
    for (const Track& t : tracks)
        if (t.lackedRate)
            out.withoutRate.push_back(symbols[t.symbol].symbol);
    std::sort(out.withoutRate.begin(), out.withoutRate.end());
    out.withoutRate.erase(std::unique(out.withoutRate.begin(), out.withoutRate.end()), out.withoutRate.end());
    return {};
}

std::string dayRunsText(const std::vector<DayRun>& runs, size_t most)
{
    std::string text;
    // With five runs and `most` at 3, the text ends in " and 2 more"; 0 shows all of them.
    const size_t shown = most == 0 ? runs.size() : std::min(most, runs.size());
    for (size_t i = 0; i < shown; ++i) {
        text += i == 0 ? "" : ", ";
        text += isoDayText(runs[i].first);
        if (runs[i].last != runs[i].first)
            text += " to " + isoDayText(runs[i].last);
    }
    if (shown < runs.size())
        text += " and " + std::to_string(runs.size() - shown) + " more";
    return text;
}

std::string unchainedNote(const PerformanceFigures& figures)
{
    if (figures.unchained.empty())
        return {};
    return formatMessage(kMsgPerformanceUnchained, dayRunsText(figures.unchained, 3));
}

// ---- periods

std::optional<int32_t> periodFromDay(PerformancePeriod period, int32_t toDay)
{
    using namespace std::chrono;
    const year_month_day date { sys_days { days { toDay } } };
    int back = 0;
    switch (period) {
    case PerformancePeriod::ThisYear:
        return static_cast<int32_t>(sys_days(date.year() / January / 1).time_since_epoch().count());
    case PerformancePeriod::OneYear:
        back = 1;
        break;
    case PerformancePeriod::ThreeYears:
        back = 3;
        break;
    case PerformancePeriod::FiveYears:
        back = 5;
        break;
    case PerformancePeriod::SinceStart:
    case PerformancePeriod::Custom:
        return std::nullopt;
    }
    // One year back from 2024-06-30 is 2023-06-30, and the day added at the end makes the period
    // start on 2023-07-01, so it spans exactly one year.
    year_month_day earlier = date - years { back };
    // 2024-02-29 less one year becomes 2023-02-28, so that period starts on 2023-03-01.
    if (!earlier.ok()) // the 29th of February of a year that has none
        earlier = earlier.year() / earlier.month() / last;
    return static_cast<int32_t>(sys_days(earlier).time_since_epoch().count()) + 1;
}

// ---- deposits and withdrawals

CashFlowCheck checkCashFlow(const std::string& dateText, const std::string& amountText,
    const std::string& note, int32_t today, const QLocale* locale)
{
    // The first field that fails ends the check, so `flow` is filled in only when date, amount and
    // note all pass.
    CashFlowCheck check;
    const std::optional<int32_t> day = parseIsoDay(dateText);
    if (!day) {
        check.message = formatMessage(kMsgCashFlowBadDate, dateText);
        check.field = CashFlowCheck::Date;
        return check;
    }
    if (*day > today) {
        check.message = messageText(kMsgCashFlowFutureDate);
        check.field = CashFlowCheck::Date;
        return check;
    }
    int64_t cents = 0;
    if (!readTypedMoney(amountText, locale, cents) || cents == 0) {
        check.message = formatMessage(kMsgCashFlowBadAmount, amountText);
        check.field = CashFlowCheck::Amount;
        return check;
    }
    // The limit counts bytes, not characters: 200 pass and 201 are refused.
    if (note.find_first_of("\r\n") != std::string::npos || note.size() > 200) {
        check.message = messageText(kMsgCashFlowBadNote);
        check.field = CashFlowCheck::Note;
        return check;
    }
    check.flow.day = *day;
    check.flow.amountCents = cents;
    check.flow.note = note;
    return check;
}
