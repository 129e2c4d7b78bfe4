// Loading the price history of what was held: daily closes of every symbol ever held, with its
// splits and dividends, fetched for the days the companion store does not hold yet.
//
// Closes are held as today's sources give them: adjusted for every split up to the day they
// were fetched, never for dividends (the store takes a newly learned split into what it held
// before, so all closes of a symbol stay on one basis).
#pragma once

#include "base/local_day.h"
#include "data/bvdatabase.h"
#include "data/history_source.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
