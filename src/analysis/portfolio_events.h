// The splits and dividends of a portfolio's positions as the events held in the store suggest
// them, and what was recorded for them.
#pragma once

#include "analysis/dividends.h"
#include "analysis/splits.h"
#include "data/bvdatabase.h"
#include "store/store.h"

#include <cstdint>
#include <vector>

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
