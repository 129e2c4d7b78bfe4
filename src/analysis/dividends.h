// Dividends of the positions: suggested from the events in the price history, recorded by the
// user (amount, tax, fee, pay day), dismissed and restored, and their total for a portfolio.
#pragma once

#include "analysis/held_positions.h"
#include "data/bvdatabase.h"
#include "store/store.h"
#include "view/holding_currencies.h"
#include "view/summary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DividendSuggestion {
    int32_t holdingId = 0;
    int32_t portfolioId = 0;
    std::string symbol;
    PositionKey position;
    int32_t exDay = 0;
    int64_t perShareMicros = 0;
    double shares = 0; // held at the close before the ex-date, on the basis of the amount
    int64_t amountCents = 0;
    // The same dividend in the shares as they were held that day (before the splits that came
    // later): what the user held and was paid per share then.
    double sharesHeld = 0;
    double perShareHeld = 0;
    std::string currency; // of the amounts; empty while no source has told it
};

// The shares of the position held at the close before `exDay`, in the shares of that day: the
// stored quantity without the splits applied to it since, with the splits of its days before
// that were not applied.
double sharesHeldBefore(const BVStockHoldingItem& position, const std::vector<MarketEvent>& events,
    const std::vector<AppliedSplit>& applied, int32_t exDay);

struct RecordedDividend {
    int32_t holdingId = 0;
    std::string symbol;
    PositionKey position;
    DividendRecord dividend;
};

struct DividendEntry {
    int32_t holdingId = 0;
    int32_t exDay = 0;
    int64_t amountCents = 0; // gross
    int64_t taxCents = 0;
    int64_t feeCents = 0;
    int32_t payDay = 0; // 0: not known yet
};
// The first thing wrong with the entry, or empty: the position must be a security position
// held at the close before the ex-date, the amount above zero, tax and fee not below zero and
// together not above the amount.
std::string checkDividend(BVDatabase& db, BVDatabaseConn* conn, const DividendEntry& entry);
// Records the dividend (replacing one of the same position and ex-date when `replace`, else
// refusing it); the message says what failed. A pay date not given stays unknown.
StoreStatus recordDividend(BVDatabase& db, BVDatabaseConn* conn, Store& store, const DividendEntry& entry,
    bool replace, std::string& message);
// Suggests the dismissed dividend of the position and ex-date again; the message says what
// failed (it was not dismissed, or the store's failure).
StoreStatus restoreDividend(BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t holdingId,
    int32_t exDay, std::string& message);
// The recorded dividends' net total (gross less tax and fee) of the portfolio's positions, in
// cents; nullopt when none is recorded. With `currencies`, each dividend of a position in
// another currency is carried into their base at the rate of its pay day (its ex-date when no
// pay day is known); one without that rate is left out and counted.
std::optional<DividendsTotal> recordedDividendsTotal(BVDatabase& db, BVDatabaseConn* conn, Store& store,
    int32_t portfolioId, const HoldingCurrencies* currencies = nullptr);
