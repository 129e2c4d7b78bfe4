// A portfolio's return over time: its value at every day's close from the daily closes held in
// the store, the money that went in and out, and the figures over a period (true time-weighted
// return, internal rate of return, absolute gain, dividends, fees).
//
// Flows. When the portfolio has deposits and withdrawals recorded in the store, those are its
// flows, and the cash they bring is part of its value: a ledger of deposits less withdrawals,
// less what purchases cost (commission included), plus what sales brought, plus the dividends
// received (net of tax and fee). Without any, each purchase (price times quantity plus
// commission) is money put in on its day and each sale's net proceeds money taken out on its
// day; the dividends received stay inside the value.
//
// Values. A day without a close (a weekend, a holiday) takes the last close before it; a
// position with no close at all on or before a day counts at what was paid for it. Closes are
// on the basis of every split known, so a position's shares are counted on that basis too.
#pragma once

#include "data/bvdatabase.h"
#include "data/returns.h"
#include "store/store.h"
#include "view/holding_currencies.h"

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One day of the series, in cents.
struct PerformanceDay {
    int32_t day = 0;
    int64_t valueCents = 0; // at the close
    int64_t investedCents = 0; // money put in less money taken out, up to and including the day
    int64_t inflowCents = 0; // put in on the day
    int64_t outflowCents = 0; // taken out on the day
};

struct PerformanceFigures {
    int32_t fromDay = 0;
    int32_t toDay = 0;
    // The period's length: from the close of the day before fromDay to the close of toDay.
    int32_t days = 0;
    int64_t startValueCents = 0; // at the close of the day before fromDay
    int64_t endValueCents = 0;
    int64_t inflowCents = 0; // put in during the period
    int64_t outflowCents = 0;
    // End value less start value less what was put in plus what was taken out.
    int64_t gainCents = 0;
    int64_t dividendsCents = 0; // received in the period, net of tax and fee
    int64_t feesCents = 0; // commissions of purchases and sales, fees kept from dividends
    double timeWeighted = 0;
    // The days of the period the time-weighted return leaves out because the portfolio was worth
    // nothing or less at their start, or less than nothing at their end (see timeWeightedReturn).
    std::vector<DayRun> unchained;
    std::optional<double> timeWeightedYearly; // for a period of a year or more
    std::optional<double> internalRate; // yearly; none when the flows have no rate
};

struct PerformanceResult {
    // Whether the flows are the recorded deposits and withdrawals.
    bool cashFlowsRecorded = false;
    // The first day anything was bought or deposited; 0 when nothing was.
    int32_t firstDay = 0;
    std::vector<PerformanceDay> series; // fromDay..toDay
    PerformanceFigures figures;
    // Symbols with no close held on or before a day they were held, valued at cost there.
    std::vector<std::string> valuedAtCost;
    // Positions without a purchase date, or sold without a sale date: no day to place them on.
    int leftOut = 0;
    // Symbols in another currency with no rate into the base on some day; they count nothing
    // on such a day.
    std::vector<std::string> withoutRate;
};

// Computes the series and the figures of the portfolio from fromDay to toDay (both included),
// reading each symbol's closes and events from the store once. A fromDay before the first day
// starts at the first day; no fromDay: since the first day. The status is the store's first
// failure.
// With `currencies`, amounts in other currencies are carried into their base.
StoreStatus computePerformance(BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t portfolioId,
    std::optional<int32_t> fromDay, int32_t toDay, PerformanceResult& out,
    const HoldingCurrencies* currencies = nullptr);

// The figures of a series: `opening` is the value at the close of the day before the series'
// first day, `dividends` and `fees` those of the period.
PerformanceFigures performanceFigures(
    const std::vector<PerformanceDay>& series, int64_t opening, int64_t dividends, int64_t fees);

// The runs of days as a list for the user: "2025-03-04 to 2025-03-10, 2025-04-01". Past `most`
// runs the rest is counted ("and 4 more"); 0 lists them all.
std::string dayRunsText(const std::vector<DayRun>& runs, size_t most = 0);

// The note on the days the time-weighted return leaves out (at most three runs named); empty
// when it leaves out none.
std::string unchainedNote(const PerformanceFigures& figures);

// ---- periods

enum class PerformancePeriod { ThisYear, OneYear, ThreeYears, FiveYears, SinceStart, Custom };

// The first day of the period ending at `toDay`: the first of January of its year, the day after
// the same date 1, 3 or 5 years before; nothing for SinceStart and Custom.
std::optional<int32_t> periodFromDay(PerformancePeriod period, int32_t toDay);

// ---- deposits and withdrawals

struct CashFlowCheck {
    CashFlow flow; // when message is empty
    std::string message; // the first thing wrong, for the user
    enum Field { None, Date, Amount, Note } field = None;
};
// Checks what was typed for a deposit (a positive amount) or a withdrawal (a negative one): the
// date as YYYY-MM-DD, not after `today`; the amount a money amount other than zero, in the plain
// form and, with a `locale`, also in that locale's form (see readTypedMoney); the note one line.
CashFlowCheck checkCashFlow(const std::string& dateText, const std::string& amountText,
    const std::string& note, int32_t today, const QLocale* locale = nullptr);
