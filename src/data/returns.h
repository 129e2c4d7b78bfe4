// Returns over time: the internal rate of return of dated cash flows (as spreadsheets compute
// XIRR, years of 365 days) and the true time-weighted rate of return of a daily value series.
// Amounts are whole cents; only the rates are floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A payment on a day (days since 1970-01-01), seen from the investor: money paid into the
// portfolio is negative, money taken out (and the final value) positive.
struct DatedFlow {
    int32_t day = 0;
    int64_t cents = 0;
};

// The yearly rate r with sum(cents / (1 + r)^((day - first day) / 365)) = 0. Newton's method
// first; when it does not settle inside [-0.99, 10], bisection on that interval. Nothing when
// the flows have no root there (all of one sign, or fewer than two days).
std::optional<double> internalRateOfReturn(std::span<const DatedFlow> flows);

// One day of a portfolio's history: its value at the close, and the money that came in or went
// out that day (deposits and withdrawals, or purchases and sale proceeds when there is no cash).
struct DailyValue {
    int32_t day = 0;
    int64_t valueCents = 0;
    int64_t inflowCents = 0;
    int64_t outflowCents = 0;
};

// The true time-weighted return over the series, chained daily:
// r_t = (V_t + Out_t) / (V_{t-1} + In_t) - 1. Before the first day the portfolio holds nothing,
// so the first day counts from what was paid in on it.
// A return needs something to earn it: a day whose start (V_{t-1} + In_t) is zero or below
// (nothing held, or more owed than held) or whose end (V_t + Out_t) is below zero has no return
// of its own. Chained, such a factor would turn the sign of everything after it; instead the day
// breaks the chain (the days around it are chained as if it were not there) and, with
// `unchained`, its day is listed, in order. A day that ends at exactly zero from a start above
// zero is a total loss, -100 %, and is chained.
double timeWeightedReturn(std::span<const DailyValue> series, std::vector<int32_t>* unchained = nullptr);

// Days in order as the runs of consecutive days they form: {1, 2, 3, 7} gives {1, 3} and {7, 7}.
struct DayRun {
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const DayRun&) const = default;
};
std::vector<DayRun> dayRuns(std::span<const int32_t> days);

// The return over `days` days as a yearly rate, or nothing for a period shorter than a year:
// annualising a few weeks would turn noise into absurd rates.
std::optional<double> annualisedReturn(double periodReturn, int32_t days);
