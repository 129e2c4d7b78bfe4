// What the position list does on top of the cell texts: the Trade fallback, the row marker,
// the text colours and the cell backgrounds. Markers and colours follow the cells' values.
#pragma once

#include "view/cells.h"

#include <string>

// "Trade " as the list shows it: the trade price, or "c " and the previous close when there
// has been no trade yet.
std::string tradeDisplayText(const BVHoldingItem& holding, const CellContext& context);

enum class RowMarker { None = 0, Up = 1, Down = 2 };
// The direction of the Change cell; cash and margin rows have none.
RowMarker rowMarker(const BVHoldingItem& holding, const CellContext& context);

enum class CellColor { Default, Red, Green, Navy };
// The text colour of a non-empty cell of that column, by the column's colour rule.
CellColor cellColor(int column, const CellValue& value);
// False for the columns whose cells are always in the default colour.
bool isTintedColumn(int column);
// 0xRRGGBB of the named colours; Default has none (the window text colour) and gives -1.
int cellColorRgb(CellColor color);

enum class CellBackground { Window, AlternateRow, SortedColumn };
// Background of a cell: the sorted column wins over the alternate-row shading, which falls on
// the rows with an even index when alternate rows are on.
CellBackground cellBackground(int row, int column, int sortColumn, bool alternateRows);
