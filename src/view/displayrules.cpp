/*
 * Decides how the position list presents its cells beyond their plain text. The trade text and the
 * row marker are derived from a holding through cellText and cellValue, while the colour functions
 * work from a column id and an already computed value. cellColor picks a named colour by the
 * column's tint rule, and cellColorRgb turns that name into a number for drawing. The functions
 * keep no state and can be called in any order.
 */
#include "view/displayrules.h"

#include "view/column_table.h"
#include "view/columns.h"

#include "data/holdings.h"

std::string tradeDisplayText(const BVHoldingItem& holding, const CellContext& context)
{
    std::string t = cellText(holding, ColTrade, context);
    // Cash and margin rows keep an empty text. A stock with neither a trade nor a previous close
    // stays empty too.
    if (t.empty() && holding.kind() == BVHoldingItem::Stock) {
        const std::string close = cellText(holding, ColPreviousClose, context);
        if (!close.empty())
            t = "c " + close;
    }
    return t;
}

RowMarker rowMarker(const BVHoldingItem& holding, const CellContext& context)
{
    if (holding.kind() != BVHoldingItem::Stock)
        return RowMarker::None;
    const int direction = cellValue(holding, ColChange, context).sign;
    return direction > 0 ? RowMarker::Up : (direction < 0 ? RowMarker::Down : RowMarker::None);
}

bool isTintedColumn(int column)
{
    const ColumnTable::Row* row = ColumnTable::row(column);
    return row && row->tint != ColumnTable::Plain;
}

CellColor cellColor(int column, const CellValue& value)
{
    const ColumnTable::Row* row = ColumnTable::row(column);
    if (!row)
        return CellColor::Default;
    // The target rules include sign 0, so a price exactly on its target is coloured. Only the sign
    // is read, not whether a value exists, so the caller has to leave out empty cells.
    switch (row->tint) {
    case ColumnTable::RedWhenNegative:
        return value.sign < 0 ? CellColor::Red : CellColor::Default;
    case ColumnTable::GreenAtOrBelowTarget:
        return value.sign <= 0 ? CellColor::Green : CellColor::Default;
    case ColumnTable::GreenAtOrAboveTarget:
        return value.sign >= 0 ? CellColor::Green : CellColor::Default;
    case ColumnTable::RedAtOrBelowTarget:
        return value.sign <= 0 ? CellColor::Red : CellColor::Default;
    case ColumnTable::AlertColours:
        // This rule ignores the sign and goes by the kind of alert.
        switch (value.alert) {
        case AlertKind::StopLoss:
            return CellColor::Red;
        case AlertKind::SellTarget:
            return CellColor::Green;
        case AlertKind::BuyTarget:
            return CellColor::Navy;
        case AlertKind::None:
            break;
        }
        return CellColor::Default;
    case ColumnTable::Plain:
        break;
    }
    return CellColor::Default;
}

int cellColorRgb(CellColor color)
{
    switch (color) {
    case CellColor::Red:
        return 0xFF0000;
    case CellColor::Green:
        return 0x008000;
    case CellColor::Navy:
        return 0x000080;
    default:
        return -1;
    }
}

CellBackground cellBackground(int row, int column, int sortColumn, bool alternateRows)
{
    // Tested first so that the sorted column is shaded without gaps across alternate rows.
    if (column == sortColumn)
        return CellBackground::SortedColumn;
    if (alternateRows && row % 2 == 0)
        return CellBackground::AlternateRow;
    return CellBackground::Window;
}
