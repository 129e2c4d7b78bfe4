// What every holding shows in each list column and what it sorts by, plus the display rules
// the position list applies on top of the texts (Trade fallback, row marker, colours).
#pragma once

#include "view/clock.h"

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

// "Trade " as the list shows it: the trade price, or "c " and the previous close when there
// has been no trade yet.
std::string tradeDisplayText(const BVHoldingItem& holding, const CellContext& context);

enum class RowMarker { None = 0, Up = 1, Down = 2 };
// From the first character of the Change cell; cash and margin rows have none.
RowMarker rowMarker(const BVHoldingItem& holding, const CellContext& context);

enum class CellColor { Default, Red, Green, Navy };
// The text colour of a non-empty cell of that column.
CellColor cellColor(int column, const std::string& text);
// 0xRRGGBB of the named colours; Default has none (the window text colour) and gives -1.
int cellColorRgb(CellColor color);

enum class CellBackground { Window, AlternateRow, SortedColumn };
// Background of a cell: the sorted column wins over the alternate-row shading, which falls on
// the rows with an even index when alternate rows are on.
CellBackground cellBackground(int row, int column, int sortColumn, bool alternateRows);

// The held time of a position in seconds (up to the sale date when sold).
int64_t heldSeconds(int64_t purchaseDate, int64_t saleDate, int64_t now);
