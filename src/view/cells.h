// What every holding shows in each list column and what it sorts by.
#pragma once

#include "base/clock.h"

#include <QLocale>

#include <cstdint>
#include <string>

class BVHoldingItem;

// The number form and the current time every cell of one refill is computed with.
struct CellContext {
    CellContext(const QLocale& numberLocale, int64_t nowSeconds)
        : locale(numberLocale)
        , now(nowSeconds)
    {
    }
    CellContext(const QLocale& numberLocale, const Clock& clock)
        : locale(numberLocale)
        , now(clock.now())
    {
    }
    // The user's locale (or the one set by setViewLocale) and the system clock.
    static CellContext current();

    QLocale locale;
    int64_t now;
};

// The cell text of a column (0..73); empty for any other id.
std::string cellText(const BVHoldingItem& holding, int column, const CellContext& context);
// The number a numeric column sorts by; 0 where the column has no value.
double sortValue(const BVHoldingItem& holding, int column, const CellContext& context);

// The held time of a position in seconds (up to the sale date when sold).
int64_t heldSeconds(int64_t purchaseDate, int64_t saleDate, int64_t now);
