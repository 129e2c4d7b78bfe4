/*
 * Answers questions about the list columns and converts a chosen column list to and from its
 * stored text. The single-column lookups go through info() to the shared row table and turn its
 * nullptr for an unknown id into a neutral answer, so callers need no check of their own. Category
 * names and members come from the two constant arrays here, whose positions are the category
 * indexes. formatColumnList writes ids as given, while parseColumnList drops ids out of range and
 * falls back to defaultColumns when nothing usable remains. Nothing here changes shared state.
 */
#include "view/columns.h"

#include "view/column_table.h"
#include "view/textformat.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// clang-format off
const char* const kCategoryNames[ColumnCatalogue::kCategoryCount] = {
    "Basic Information", "Fundamentals", "Performance", "Forecast",
    "Trading Activity", "User Supplied Information", "Computed Columns", "All Columns",
};

// The members of categories 0 to 6 in the order the column-choice dialog receives them.
const std::vector<int> kCategoryMembers[7] = {
    {ColSymbol, ColName, ColExchange, ColCurrency},
    {ColSharesFloated, ColMarketCap, ColPriceEarnings, ColPriceEarningsGrowth, ColPriceSales, ColDividendPerShare, ColDividendDate, ColYield, ColAverageVolume},
    {ColYearLow, ColYearHigh, ColYearRange, ColMovingAverage50, ColMovingAverage50Change, ColPercentMovingAverage50Change, ColMovingAverage200, ColMovingAverage200Change, ColPercentMovingAverage200Change},
    {ColYearEstimate, ColYearEstimateGain, ColEstPeThisYear, ColEstPeNextYear, ColEstEpsThisQuarter, ColEstEpsThisYear, ColEstEpsNextYear},
    {ColTime, ColTrade, ColChange, ColVolume, ColOpen, ColPreviousClose, ColBid, ColAsk, ColDayRange, ColBidSize, ColAskSize, ColShortRatio},
    {ColComment, ColQuantity, ColBuyPrice, ColDateBought, ColBuyTarget, ColSellTarget, ColStopLossTarget, ColDateSold, ColSalePrice, ColSaleCommission, ColBuyCommission},
    {ColCagr, ColCurrentValue, ColValueChange, ColTotalPaid, ColPriceChange, ColGain, ColPercentGain, ColBuyDistance, ColPercentBuyDistance, ColSellDistance, ColPercentSellDistance, ColStopLossDistance, ColAlert, ColHeld, ColHeldYears, ColPercentAverageVolume, ColSaleAge, ColSaleAgeYears, ColPostSalePriceChange, ColPostSaleGain, ColSaleValue, ColValueInBase, ColGainInBase, ColCurrencyGain},
};
// clang-format on

const ColumnTable::Row* info(int id)
{
    return ColumnTable::row(id);
}

// A decimal integer at the start of the token: blanks, optional sign, at least one digit.
bool readLeadingInteger(std::string_view token, long long& value)
{
    // Text after the digits is ignored, so " 12abc" gives 12 and "-3" gives -3, while "", "-" and
    // "x1" fail and leave value untouched.
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    if (i >= token.size() || token[i] < '0' || token[i] > '9')
        return false;
    long long n = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        // The test comes before the multiplication, so n stays below 10^13 and cannot overflow.
        // Further digits are still consumed but no longer change n.
        if (n < 1000000000000LL) // beyond that the id is invalid anyway
            n = n * 10 + (token[i] - '0');
        ++i;
    }
    value = negative ? -n : n;
    return true;
}

} // namespace

namespace ColumnCatalogue {

bool isValidColumn(int id)
{
    return id >= 0 && id < kColumnCount;
}

std::string columnName(int id)
{
    const ColumnTable::Row* c = info(id);
    return c ? c->name : "";
}

std::string columnDescription(int id)
{
    const ColumnTable::Row* c = info(id);
    return c ? c->description : "";
}

int columnWidth(int id)
{
    const ColumnTable::Row* c = info(id);
    return c ? c->width : 0;
}

ColumnAlignment columnAlignment(int id)
{
    const ColumnTable::Row* c = info(id);
    return c ? c->align : ColumnAlignment::Left;
}

bool isSortableColumn(int id)
{
    const ColumnTable::Row* c = info(id);
    return c && c->sort != ColumnTable::NoSort;
}

bool ascendingFirst(int id)
{
    const ColumnTable::Row* c = info(id);
    // An unknown id and a column that does not sort both count as ascending; only a Descending row
    // gives false.
    return !c || c->sort != ColumnTable::Descending;
}

bool isTextColumn(int id)
{
    const ColumnTable::Row* c = info(id);
    // An unknown id gives false here, so the comparer handles it as a value column.
    return c && c->compare == ColumnTable::ByText;
}

std::string categoryName(int index)
{
    return index >= 0 && index < kCategoryCount ? kCategoryNames[index] : "";
}

std::vector<int> categoryColumns(int index)
{
    // All columns come in id order, built from the count and not from a member list. Ids 56 and 57
    // stand in none of the lists for categories 0 to 6, so this is the only category that offers
    // them.
    if (index == kAllColumnsCategory) {
        std::vector<int> all(kColumnCount);
        for (int id = 0; id < kColumnCount; ++id)
            all[static_cast<size_t>(id)] = id;
        return all;
    }
    if (index < 0 || index >= kAllColumnsCategory)
        return {};
    return kCategoryMembers[index];
}

std::vector<int> defaultColumns(bool heldView)
{
    // The order of the ids is the order of the columns. The two sets differ because the second one
    // needs the sale columns.
    if (heldView)
        return { ColSymbol, ColName, ColTrade, ColChange, ColQuantity, ColCurrentValue, ColTotalPaid,
            ColGain };
    return { ColSymbol, ColName, ColQuantity, ColTotalPaid, ColDateBought, ColSaleValue, ColDateSold, ColGain,
        ColHeld };
}

std::string formatColumnList(const std::vector<int>& ids)
{
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(ids[i]);
    }
    return text;
}

std::vector<int> parseColumnList(std::string_view text, bool heldView)
{
    const std::string trimmed = trimBlanks(text);
    std::vector<int> ids;
    bool usable = true;
    size_t start = 0;
    // The bound is inclusive because start may equal the size after a trailing comma; that last
    // token is empty and is skipped. The final token sets start to size + 1, which ends the loop.
    while (start <= trimmed.size()) {
        size_t comma = trimmed.find(',', start);
        if (comma == std::string::npos)
            comma = trimmed.size();
        // The token is a view into trimmed, which therefore has to stay alive and unchanged
        // throughout the loop.
        const std::string_view token = std::string_view(trimmed).substr(start, comma - start);
        start = comma + 1;
        if (token.empty())
            continue; // consecutive commas make no token
        long long value = 0;
        if (!readLeadingInteger(token, value)) {
            // One token without a leading number rejects the whole list, even ids already read:
            // "0,1,x" gives the default set. A token of blanks, as in "1, ,2", does the same.
            usable = false;
            break;
        }
        // An id out of range is only dropped: "0,99,3" gives 0 and 3. Repeated ids are kept.
        if (value >= 0 && value < kColumnCount)
            ids.push_back(static_cast<int>(value));
    }
    if (!usable)
        ids.clear();
    if (ids.empty())
        return defaultColumns(heldView);
    return ids;
}

} // namespace ColumnCatalogue
