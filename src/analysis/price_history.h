// The record of what happened to each holding: daily closes of every symbol ever held, its
// splits and dividends, kept in the companion store; splits applied to positions through the
// database's operations, dividends suggested, recorded and dismissed.
//
// Closes are held as today's sources give them: adjusted for every split up to the day they
// were fetched, never for dividends (the store takes a newly learned split into what it held
// before, so all closes of a symbol stay on one basis). A position's shares on that basis are
// its stored quantity times every split since its purchase that has not been applied to it.
#pragma once

#include "base/local_day.h"
#include "data/bvdatabase.h"
#include "data/history_source.h"
#include "store/store.h"
#include "view/holding_currencies.h"
#include "view/summary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// ---- loading

struct HistoryProgress {
    int done = 0; // symbols finished
    int total = 0;
    std::string symbol; // the one being loaded next
};

struct HistoryLoadOutcome {
    bool cancelled = false;
    int symbols = 0; // symbols that needed anything
    int requests = 0;
    int closes = 0; // closes stored
    std::vector<std::string> unknown; // symbols the service does not know
    std::vector<std::string> failures; // "SYMBOL: reason", the load went on with the others
    StoreStatus store; // the first failure to store; the load stops there
    bool ok() const { return store.ok() && failures.empty(); }
};

// One symbol and the first day any position of it was held.
struct HeldSymbol {
    std::string symbol;
    int32_t firstDay = 0;
};

// The symbols of every position (held or sold) of the portfolio (0: of every portfolio) that
// has a purchase date, with the first purchase day of each, in symbol order.
std::vector<HeldSymbol> heldSymbols(BVDatabase& db, BVDatabaseConn* conn, int32_t portfolioId);

// The days of from..to that `held` does not cover, newest first.
std::vector<DayRange> missingRanges(const std::vector<DayRange>& held, int32_t fromDay, int32_t toDay);

// Loads the closes and events of the symbols from their first day to `today`, asking only for
// the days not held. `progress` is called before each symbol and once at the end; false from it
// cancels before the next symbol (what was loaded stays).
HistoryLoadOutcome loadHistory(Store& store, IHistorySource& source, const std::vector<HeldSymbol>& symbols,
    int32_t today, const std::function<bool(const HistoryProgress&)>& progress = {});

// ---- valuing a past day

// The position's shares on the basis of the closes held: the stored quantity times every split
// since its purchase day that has not been applied to it.
double sharesOnCloseBasis(const BVStockHoldingItem& position, const std::vector<MarketEvent>& events,
    const std::vector<AppliedSplit>& applied);
// Whether the position was held at the close of `day`: bought on or before it, not sold by then.
bool heldAtClose(const BVStockHoldingItem& position, int32_t day);
// The position's value at the close of `day` in cents (the close of the day, else of the last
// trading day before it), never from an adjusted close; nullopt when it was not held then or no
// close is held.
std::optional<int64_t> positionValueOnDay(Store& store, const BVStockHoldingItem& position, int32_t day);

// ---- splits

// What a user knows a position by, beside its symbol: the day it was bought (0: no date) and
// its quantity as stored now.
struct PositionKey {
    int32_t holdingId = 0;
    int32_t boughtDay = 0;
    uint32_t quantity = 0;
    bool operator==(const PositionKey&) const = default;
};

struct SplitSuggestion {
    std::string symbol;
    int32_t day = 0;
    int32_t splitTo = 1;
    int32_t splitFrom = 1;
    std::vector<int32_t> holdingIds; // positions held over the split that it was not applied to
    std::vector<PositionKey> positions; // the same positions, in the same order
};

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

struct RecordedSplit {
    int32_t holdingId = 0;
    std::string symbol;
    AppliedSplit split;
};

struct RecordedDividend {
    int32_t holdingId = 0;
    std::string symbol;
    PositionKey position;
    DividendRecord dividend;
};

// What the events held suggest for the positions of the portfolio (0: every portfolio), and
// what was recorded for them. A dismissed dividend is listed apart, as it would be suggested,
// so it can be restored.
struct PortfolioEvents {
    std::vector<SplitSuggestion> splits;
    std::vector<DividendSuggestion> dividends;
    std::vector<RecordedSplit> appliedSplits;
    std::vector<RecordedDividend> recordedDividends;
    std::vector<DividendSuggestion> dismissedDividends;
};
StoreStatus portfolioEvents(
    BVDatabase& db, BVDatabaseConn* conn, Store& store, int32_t portfolioId, PortfolioEvents& out);

// The split applied to one position: quantity times to/from; the purchase price divided by the
// same factor, rounded down to a cent with the cents left over added to the buy commission, so
// the total cost stays exactly what it was (likewise a sale's price, rounded up, with the excess
// added to the sale commission so the proceeds stay equal); the targets divided too. False when
// the quantity would not be whole shares or a value would not fit its field.
bool splitPosition(BVStockHoldingItem& position, int32_t splitTo, int32_t splitFrom);

struct SplitApplyOutcome {
    bool ok = false;
    int applied = 0;
    std::string message; // what failed, for the user
    std::string reason; // the database's or the store's reason, when there is one
};
// Applies the split of `symbol` on `day` to every position (of the portfolio, 0: all) bought
// before that day, held over it and not split by it yet, each through the database's change of
// a position, and records each in the store so it is never applied twice.
SplitApplyOutcome applySplit(BVDatabase& db, BVDatabaseConn* conn, Store& store, const std::string& symbol,
    int32_t day, int32_t splitTo, int32_t splitFrom, int32_t portfolioId, int64_t now);

// ---- dividends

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
