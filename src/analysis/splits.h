// Splits applied to positions: a split learned from the price history changes each position held
// over it through the database's change of a position, and is recorded in the companion store
// so it is never applied twice.
#pragma once

#include "analysis/held_positions.h"
#include "data/bvdatabase.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <vector>

struct SplitSuggestion {
    std::string symbol;
    int32_t day = 0;
    int32_t splitTo = 1;
    int32_t splitFrom = 1;
    std::vector<int32_t> holdingIds; // positions held over the split that it was not applied to
    std::vector<PositionKey> positions; // the same positions, in the same order
};

struct RecordedSplit {
    int32_t holdingId = 0;
    std::string symbol;
    AppliedSplit split;
};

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
