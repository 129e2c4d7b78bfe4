#include "view/displayrules.h"

#include "view/columns.h"

#include "data/holdings.h"

std::string tradeDisplayText(const BVHoldingItem& holding, const CellContext& context)
{
    std::string t = cellText(holding, ColTrade, context);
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
    const std::string change = cellText(holding, ColChange, context);
    if (change.empty())
        return RowMarker::None;
    if (change[0] == '+')
        return RowMarker::Up;
    if (change[0] == '-')
        return RowMarker::Down;
    return RowMarker::None;
}

CellColor cellColor(int column, const std::string& text)
{
    if (text.empty())
        return CellColor::Default;
    const char first = text[0];
    switch (column) {
    case ColChange:
    case ColCurrentValue:
    case ColValueChange:
    case ColPriceChange:
    case ColGain:
    case ColPercentGain:
    case ColCagr:
    case ColYearEstimateGain:
    case ColMovingAverage50Change:
    case ColPercentMovingAverage50Change:
    case ColMovingAverage200Change:
    case ColPercentMovingAverage200Change:
        return first == '-' ? CellColor::Red : CellColor::Default;
    case ColBuyDistance:
    case ColPercentBuyDistance:
        return first != '+' ? CellColor::Green : CellColor::Default;
    case ColSellDistance:
    case ColPercentSellDistance:
        return first != '-' ? CellColor::Green : CellColor::Default;
    case ColStopLossDistance:
        return first != '+' ? CellColor::Red : CellColor::Default;
    case ColAlert:
        if (text == "Stop loss")
            return CellColor::Red;
        if (text == "Sell target")
            return CellColor::Green;
        if (text == "Buy target")
            return CellColor::Navy;
        return CellColor::Default;
    default:
        return CellColor::Default;
    }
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
    if (column == sortColumn)
        return CellBackground::SortedColumn;
    if (alternateRows && row % 2 == 0)
        return CellBackground::AlternateRow;
    return CellBackground::Window;
}
