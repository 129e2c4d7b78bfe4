// A portfolio's positions valued at the close of a past day, from the closes held in the store.
// Closes are on the basis of every split known when they were fetched; a position's shares on
// that basis are its stored quantity times every split since its purchase that has not been
// applied to it.
#pragma once

#include "data/bvdatabase.h"
#include "store/store.h"

#include <cstdint>
#include <optional>
#include <vector>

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
