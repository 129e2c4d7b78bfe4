// A portfolio's currencies read from the companion store: what the program and the command
// line hand to the list, the summary and the report.
#pragma once

#include "data/bvdatabase.h"
#include "data/export_currencies.h"
#include "store/store.h"
#include "view/holding_currencies.h"

#include <map>
#include <utility>
#include <vector>

// Rates as the store keeps them: the last one on or before the day. Each pair is read from the
// store once, whole, when first asked for, so a refill of thousands of rows over hundreds of
// purchase days makes a query per pair, not per row.
class StoreRateBook : public IRateBook {
public:
    explicit StoreRateBook(Store& store)
        : store_(store)
    {
    }
    std::optional<double> rate(std::string_view base, std::string_view quote, int32_t day) override;
    std::string failure() const override { return failure_; }

private:
    Store& store_;
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<int32_t, double>>> series_;
    std::string failure_;
};

// What refills read from the store that does not change from one refill to the next: every
// instrument's currency, the rates (read once per pair) and what was worked out from them. It is
// read again only once the store changed (an Update stored rates, another program wrote).
class StoreCurrencyCache {
public:
    explicit StoreCurrencyCache(Store& store)
        : store_(store)
    {
    }
    // loadHoldingCurrencies through the cache.
    StoreStatus load(int32_t portfolioId, const QLocale& locale, int32_t today, HoldingCurrencies& out);

private:
    Store& store_;
    bool valid_ = false;
    uint64_t stamp_ = 0;
    std::shared_ptr<const HoldingCurrencies::InstrumentCurrencies> instruments_;
    std::shared_ptr<StoreRateBook> book_;
    std::map<std::string, std::shared_ptr<HoldingCurrencies::RateMemo>> memos_; // by base
};

// The portfolio's base currency (its chosen one, else the locale's default), every instrument's
// currency, its holdings' purchase rates and cash currencies, and rates from the store for
// `today`. A closed store gives the single-currency view of the default base.
StoreStatus loadHoldingCurrencies(
    Store& store, int32_t portfolioId, const QLocale& locale, int32_t today, HoldingCurrencies& out);

// The base currency of a portfolio: its chosen one, else the locale's default.
std::string portfolioBaseCurrency(Store& store, int32_t portfolioId, const QLocale& locale);

// What the export writes of currencies for a portfolio (0: every portfolio): the base of a
// portfolio whose base was chosen or that holds something in another currency, the currency of
// every holding in another one, and the purchase rates the user set. Nothing for a portfolio
// of one currency, so its export stays as it always was.
StoreStatus exportCurrencies(Store& store, BVDatabase& database, BVDatabaseConn* connection,
    int32_t portfolioId, const QLocale& locale, ExportCurrencies& out);

// The currencies an Update needs rates of besides its instruments': every portfolio's base,
// every cash and margin-debt entry's currency and the bases purchase rates were typed in. A store that cannot
// be read gives what it could.
std::vector<std::string> baseAndCashCurrencies(Store& store, BVDatabase& database, BVDatabaseConn* connection,
    const QLocale& locale, StoreStatus& status);
