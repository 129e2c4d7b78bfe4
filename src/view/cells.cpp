/*
 * Gives the text and the typed value of a holding's cell, chosen by the kind of holding. Stock
 * positions are handed to StockCells; cash and margin entries are answered here and fill only
 * symbol, name, current value and the two currency columns. cellText and cellValue are parallel
 * switches, so a column added for cash or margin in one needs its counterpart in the other, or
 * sorting will not match what is shown.
 */
#include "view/cells.h"

#include "view/column_table.h"
#include "view/stock_cells.h"
#include "view/textformat.h"

#include <cstdio>

CellContext CellContext::current()
{
    // Leaves currencies null; a caller that shows several currencies has to set it afterwards.
    return CellContext(viewLocale(), SystemClock::shared());
}

namespace {

// A cash entry's amount or a margin debt (negative) in cents of its own currency.
int64_t amountCentsOf(const BVHoldingItem& holding)
{
    if (holding.kind() == BVHoldingItem::Cash)
        return static_cast<const BVCashHoldingItem&>(holding).amount;
    // Every kind other than cash is taken for a margin entry, so callers must pass only these two.
    // The amount is widened to 64 bits before the minus sign, so that the negation is signed.
    return -int64_t(static_cast<const BVMarginHoldingItem&>(holding).amountOwed);
}

// Empty when there is no rate or the conversion gives no result. The text cell then reads "no
// rate" and the typed value is none, so the missing amount is not mistaken for a zero.
std::optional<int64_t> amountInBase(const BVHoldingItem& holding, const CellContext& context)
{
    const auto rate = currenciesOf(context).rateToBase(holding);
    return rate ? convertCents(amountCentsOf(holding), *rate) : std::nullopt;
}

// The currency cells of a cash or margin-debt entry.
std::string amountInBaseText(const BVHoldingItem& holding, int column, const CellContext& context)
{
    if (column == ColCurrency)
        return currenciesOf(context).currencyOf(holding);
    if (column != ColValueInBase)
        return "";
    const auto cents = amountInBase(holding, context);
    return cents ? formatLocaleCents(*cents, context.locale) : "no rate";
}

} // namespace

std::string cellText(const BVHoldingItem& holding, int column, const CellContext& context)
{
    // Checked before the kind, so an unknown column is empty for every holding.
    if (!ColumnCatalogue::isValidColumn(column))
        return "";
    switch (holding.kind()) {
    case BVHoldingItem::Stock:
        // The casts in this switch are unchecked and rely on kind() naming the real class.
        return StockCells(static_cast<const BVStockHoldingItem&>(holding), context).text(column);
    case BVHoldingItem::Cash:
        if (column == ColSymbol)
            return "[Cash]";
        if (column == ColName)
            return holding.name;
        if (column == ColCurrentValue)
            return formatMoneyCents(static_cast<const BVCashHoldingItem&>(holding).amount, context.locale);
        return amountInBaseText(holding, column, context);
    case BVHoldingItem::Margin: {
        if (column == ColSymbol)
            return "[Margin]";
        if (column == ColName)
            return holding.name;
        if (column == ColCurrentValue) {
            const uint32_t owed = static_cast<const BVMarginHoldingItem&>(holding).amountOwed;
            char buffer[32];
            // Whole units and cents are split with integers, so no rounding occurs: 12305 owed
            // gives "-123.05", and %02u keeps the zero before the 5. The plain number is then put
            // into the locale's form.
            std::snprintf(buffer, sizeof buffer, "-%u.%02u", owed / 100, owed % 100);
            return formatLocaleNumber(buffer, context.locale);
        }
        return amountInBaseText(holding, column, context);
    }
    default:
        return "";
    }
}

CellValue cellValue(const BVHoldingItem& holding, int column, const CellContext& context)
{
    if (!ColumnCatalogue::isValidColumn(column))
        return CellValue::none();
    switch (holding.kind()) {
    case BVHoldingItem::Stock:
        return StockCells(static_cast<const BVStockHoldingItem&>(holding), context).value(column);
    case BVHoldingItem::Cash:
    case BVHoldingItem::Margin:
        if (column == ColSymbol || column == ColName)
            return CellValue::text();
        if (column == ColCurrency)
            return CellValue::text();
        if (column == ColValueInBase)
            return amountInBase(holding, context) ? CellValue::money(*amountInBase(holding, context))
                                                  : CellValue::none();
        if (column != ColCurrentValue)
            return CellValue::none();
        if (holding.kind() == BVHoldingItem::Cash)
            return CellValue::money(static_cast<const BVCashHoldingItem&>(holding).amount);
        // Negative like the text, so a debt of 12305 cents sorts as -123.05, below any cash amount
        // that is not negative.
        return CellValue::money(-int64_t(static_cast<const BVMarginHoldingItem&>(holding).amountOwed));
    default:
        return CellValue::none();
    }
}

double sortValue(const BVHoldingItem& holding, int column, const CellContext& context)
{
    return cellValue(holding, column, context).sortNumber();
}

bool emptiesSortLowest(int column)
{
    // A column without a table row gives a null pointer and counts as not sorting its empties
    // lowest.
    const ColumnTable::Row* row = ColumnTable::row(column);
    return row && row->empties == ColumnTable::EmptyLowest;
}
