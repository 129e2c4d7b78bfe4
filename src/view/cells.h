// What every holding shows in each list column and what it sorts by.
#pragma once

#include "base/clock.h"
#include "view/cell_value.h"

#include <QLocale>

#include <cstdint>
#include <string>

class BVHoldingItem;
class HoldingCurrencies;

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
    // The currencies of the holdings shown (not owned); without them every amount is taken to
    // be in one currency, as before there were several.
    const HoldingCurrencies* currencies = nullptr;
};

// The cell text of a column (0..77); empty for any other id. Only for showing: whatever
// compares cells (sorting, colours, alerts) uses cellValue.
std::string cellText(const BVHoldingItem& holding, int column, const CellContext& context);
// The typed value of a column's cell; none for an empty cell and for any other id. A position
// whose symbol the service does not know has values only in Symbol and Name, as it has texts.
CellValue cellValue(const BVHoldingItem& holding, int column, const CellContext& context);
// The number a numeric column sorts by: cellValue(...).sortNumber().
double sortValue(const BVHoldingItem& holding, int column, const CellContext& context);
// True for the columns whose cells without a value sort below every value (Change: a row
// without a trade price); the others sort them as 0.
bool emptiesSortLowest(int column);

// The held time of a position in seconds (up to the sale date when sold).
int64_t heldSeconds(int64_t purchaseDate, int64_t saleDate, int64_t now);
