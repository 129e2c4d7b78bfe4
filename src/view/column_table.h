// Inside the view model: the one table of the 78 list columns. Each row holds everything the
// program knows about its column: header texts, width, alignment, category, sorting, colour
// rule, and the two functions that compute the cell of a security position (its typed value and
// its text). The catalogue (columns.h) and the cells (cells.h) read it; nothing else should.
#pragma once

#include "view/cell_value.h"
#include "view/columns.h"

#include <cstdint>
#include <string>

class StockCells;

namespace ColumnTable {

enum Category : int8_t {
    Basic = 0,
    Fundamentals = 1,
    Performance = 2,
    Forecast = 3,
    Trading = 4,
    User = 5,
    Computed = 6,
    AllOnly = -1,
};
enum Sort : int8_t { NoSort, Ascending, Descending };
enum Compare : int8_t { NotCompared, ByText, ByValue };
// Where a cell without a value goes when the list is sorted by its column.
enum Empties : int8_t { EmptyAsZero, EmptyLowest };
// The colour rule of a column's non-empty cells (by the direction of its value).
enum Tint : int8_t {
    Plain,
    RedWhenNegative,
    GreenAtOrBelowTarget, // a buy target reached: the distance is not above 0
    GreenAtOrAboveTarget, // a sell target reached
    RedAtOrBelowTarget, // a stop loss reached
    AlertColours, // stop loss red, sell target green, buy target navy
};

struct Row {
    ColumnId id;
    const char* name;
    const char* description;
    int width;
    ColumnAlignment align;
    Category category;
    Sort sort;
    Compare compare;
    Empties empties;
    Tint tint;
    CellValue (*value)(const StockCells&);
    std::string (*text)(const StockCells&);
};

// The row of a valid column id (0..77); nullptr for any other id.
const Row* row(int id);

} // namespace ColumnTable
