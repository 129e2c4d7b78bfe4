#include "view/columns.h"

#include "view/textformat.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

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
enum Sort : int8_t { No, Asc, Desc };
enum Compare : int8_t { None, Text, Numeric };

struct ColumnInfo {
    const char* name;
    const char* description;
    int width;
    ColumnAlignment align;
    Category category;
    Sort sort;
    Compare compare;
};

constexpr ColumnAlignment L = ColumnAlignment::Left;
constexpr ColumnAlignment R = ColumnAlignment::Right;
constexpr ColumnAlignment C = ColumnAlignment::Centre;

// clang-format off
const std::array<ColumnInfo, ColumnCatalogue::kColumnCount> kColumns = {{
    {"Symbol", "Security's ticker symbol", 50, L, Basic, Asc, Text},
    {"Name", "Name of security", 107, L, Basic, Asc, Text},
    {"Time", "Time of last trade", 50, C, Trading, No, None},
    {"Trade ", "Last trade value", 45, R, Trading, Asc, Numeric},
    {"Change", "Change in trade value from last close", 60, C, Trading, Desc, Numeric},
    {"P/E", "Price to earnings ratio", 45, R, Fundamentals, Asc, Numeric},
    {"P/S", "Price to sales ratio", 40, R, Fundamentals, Asc, Numeric},
    {"PEG", "Price to earnings growth ratio", 40, R, Fundamentals, Asc, Numeric},
    {"Qty", "Number of shares owned", 30, R, User, Asc, Numeric},
    {"Curr Value", "Current total value of held position (less buy commision)", 75, R, Computed, Asc, Numeric},
    {"Value Change", "Change in position's total value since last close", 80, R, Computed, Asc, Numeric},
    {"Date Bought", "Date position was purchased", 65, L, User, Asc, Numeric},
    {"Buy Price", "Price paid per share", 50, R, User, Asc, Numeric},
    {"Price Chg", "Difference between last trade and price paid per share", 60, R, Computed, Asc, Numeric},
    {"Total Paid", "Total cost of position", 60, R, Computed, Asc, Numeric},
    {"Gain", "Gain realized for this position", 50, R, Computed, Desc, Numeric},
    {"% Gain", "Percentage gain realized for this position", 50, R, Computed, Desc, Numeric},
    {"Buy Tgt", "Target per-share buy price", 50, R, User, Asc, Numeric},
    {"Buy Dist", "Distance of last trade from target per-share buy price", 60, R, Computed, Asc, Numeric},
    {"Mkt Cap", "Market capitalization", 60, R, Fundamentals, Asc, Numeric},
    {"Div/Shr", "Dividend paid per share", 50, R, Fundamentals, No, None},
    {"Yield", "Dividend yield", 45, R, Fundamentals, No, None},
    {"Div Date", "Dividend pay date", 60, L, Fundamentals, No, None},
    {"Avg Volume", "Average daily volume", 75, R, Fundamentals, Asc, Numeric},
    {"52-wk Range", "52 week range", 65, C, Performance, No, None},
    {"1-yr Est", "1 year estimated per-share price", 50, R, Forecast, Asc, Numeric},
    {"Volume", "Volume traded", 75, R, Trading, Asc, Numeric},
    {"Open", "Open price", 50, R, Trading, Asc, Numeric},
    {"Bid", "Bid price", 50, R, Trading, Asc, Numeric},
    {"Ask", "Ask price", 50, R, Trading, Asc, Numeric},
    {"Day Range", "Day range", 60, C, Trading, No, None},
    {"Held", "Duration held", 60, R, Computed, Asc, Numeric},
    {"Comment", "Comment", 60, L, User, Asc, Text},
    {"Shares Floated", "Number of shares floated", 60, R, Fundamentals, Asc, Numeric},
    {"Exchange", "Exchange on which security is listed", 50, L, Basic, Asc, Text},
    {"CAGR", "Compound annual growth rate", 45, R, Computed, Desc, Numeric},
    {"1-yr Est Gain", "1 year estimated percentage gain in per-share price", 45, R, Forecast, Desc, Numeric},
    {"Sell Tgt", "Target per-share sell price", 50, R, User, Asc, Numeric},
    {"Sell Dist", "Distance of last trade from target per-share sell price", 60, R, Computed, Asc, Numeric},
    {"Stop Loss Tgt", "Target per-share stop loss price", 50, R, User, Asc, Numeric},
    {"Stop Loss Dist", "Distance of last trade from target per-share stop loss price", 60, R, Computed, Asc, Numeric},
    {"Alert", "Buy/sell recommendation", 40, L, Computed, Asc, Text},
    {"Est P/E (this yr)", "Estimated P/E ratio (this year)", 50, R, Forecast, Asc, Numeric},
    {"Est P/E (next yr)", "Estimated P/E ratio (next year)", 50, R, Forecast, Asc, Numeric},
    {"Est EPS (this qtr)", "Estimated earnings per share (next quarter)", 50, R, Forecast, Asc, Numeric},
    {"Est EPS (this yr)", "Estimated earnings per share (this year)", 50, R, Forecast, Asc, Numeric},
    {"Est EPS (next yr)", "Estimated earnings per share (next year)", 50, R, Forecast, Asc, Numeric},
    {"Prev Close", "Previous close price", 50, R, Trading, Asc, Numeric},
    {"MAvg 50", "50 day moving average", 50, R, Performance, Asc, Numeric},
    {"MAvg 50 Chg", "Change in 50 day moving average", 50, R, Performance, Asc, Numeric},
    {"% MAvg 50 Chg", "Percentage change in 50 day moving average", 50, R, Performance, Asc, Numeric},
    {"MAvg 200", "200 day moving average", 50, R, Performance, Asc, Numeric},
    {"MAvg 200 Chg", "Change in 200 day moving average", 50, R, Performance, Asc, Numeric},
    {"% MAvg 200 Chg", "Percentage change in 200 day moving average", 50, R, Performance, Asc, Numeric},
    {"52-wk Low", "52 week low", 50, R, Performance, Asc, Numeric},
    {"52-wk High", "52 week high", 50, R, Performance, Asc, Numeric},
    {"Dist 52-wk Low", "Distance of last trade from 52-week low", 50, R, AllOnly, Asc, Numeric},
    {"Dist 52-wk High", "Distance of last trade from 52-week high", 50, R, AllOnly, Asc, Numeric},
    {"% Avg Vol", "Volume traded as percentage of average daily volume", 50, R, Computed, Desc, Numeric},
    {"% Sell Dist", "Distance (absolute & %age) of last trade from target per-share sell price", 50, C, Computed, Asc, Numeric},
    {"% Buy Dist", "Distance (absolute & %age) of last trade from target per-share buy price", 50, C, Computed, Asc, Numeric},
    {"Held (yrs)", "Duration held (in years)", 50, R, Computed, Asc, Numeric},
    {"Bid Size", "Bid size", 45, R, Trading, Asc, Numeric},
    {"Ask Size", "Ask size", 45, R, Trading, Asc, Numeric},
    {"Short Ratio", "Short ratio (short interest / avg daily volume)", 45, R, Trading, Asc, Numeric},
    {"Date Sold", "Date position was sold", 65, L, User, Asc, Numeric},
    {"Sale Price", "Per-share sale price", 60, R, User, Asc, Numeric},
    {"Sale Comm", "Commision paid on sale", 60, R, User, Asc, Numeric},
    {"Buy Comm", "Commision paid on purchase", 60, R, User, Asc, Numeric},
    {"Sale Age", "Time elapsed since sale", 60, R, Computed, Asc, Numeric},
    {"Sale Age (yrs)", "Time elapsed since sale (in years)", 50, R, Computed, Asc, Numeric},
    {"Post-Sale Price Chg", "Difference between last trade and per-share sale price", 60, R, Computed, Asc, Numeric},
    {"Post-Sale Gain", "Post-sale gain realized for this position", 50, R, Computed, Asc, Numeric},
    {"Sale Value", "Total value of sold position (less sales commission)", 50, R, Computed, Asc, Numeric},
}};

const char* const kCategoryNames[ColumnCatalogue::kCategoryCount] = {
    "Basic Information", "Fundamentals", "Performance", "Forecast",
    "Trading Activity", "User Supplied Information", "Computed Columns", "All Columns",
};

// The members of categories 0 to 6 in the order the column-choice dialog receives them.
const std::vector<int> kCategoryMembers[7] = {
    {ColSymbol, ColName, ColExchange},
    {ColSharesFloated, ColMarketCap, ColPriceEarnings, ColPriceEarningsGrowth, ColPriceSales, ColDividendPerShare, ColDividendDate, ColYield, ColAverageVolume},
    {ColYearLow, ColYearHigh, ColYearRange, ColMovingAverage50, ColMovingAverage50Change, ColPercentMovingAverage50Change, ColMovingAverage200, ColMovingAverage200Change, ColPercentMovingAverage200Change},
    {ColYearEstimate, ColYearEstimateGain, ColEstPeThisYear, ColEstPeNextYear, ColEstEpsThisQuarter, ColEstEpsThisYear, ColEstEpsNextYear},
    {ColTime, ColTrade, ColChange, ColVolume, ColOpen, ColPreviousClose, ColBid, ColAsk, ColDayRange, ColBidSize, ColAskSize, ColShortRatio},
    {ColComment, ColQuantity, ColBuyPrice, ColDateBought, ColBuyTarget, ColSellTarget, ColStopLossTarget, ColDateSold, ColSalePrice, ColSaleCommission, ColBuyCommission},
    {ColCagr, ColCurrentValue, ColValueChange, ColTotalPaid, ColPriceChange, ColGain, ColPercentGain, ColBuyDistance, ColPercentBuyDistance, ColSellDistance, ColPercentSellDistance, ColStopLossDistance, ColAlert, ColHeld, ColHeldYears, ColPercentAverageVolume, ColSaleAge, ColSaleAgeYears, ColPostSalePriceChange, ColPostSaleGain, ColSaleValue},
};
// clang-format on

const ColumnInfo* info(int id)
{
    return ColumnCatalogue::isValidColumn(id) ? &kColumns[static_cast<size_t>(id)] : nullptr;
}

// A decimal integer at the start of the token: blanks, optional sign, at least one digit.
bool readLeadingInteger(std::string_view token, long long& value)
{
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
    const ColumnInfo* c = info(id);
    return c ? c->name : "";
}

std::string columnDescription(int id)
{
    const ColumnInfo* c = info(id);
    return c ? c->description : "";
}

int columnWidth(int id)
{
    const ColumnInfo* c = info(id);
    return c ? c->width : 0;
}

ColumnAlignment columnAlignment(int id)
{
    const ColumnInfo* c = info(id);
    return c ? c->align : ColumnAlignment::Left;
}

bool isSortableColumn(int id)
{
    const ColumnInfo* c = info(id);
    return c && c->sort != No;
}

bool ascendingFirst(int id)
{
    const ColumnInfo* c = info(id);
    return !c || c->sort != Desc;
}

bool isTextColumn(int id)
{
    const ColumnInfo* c = info(id);
    return c && c->compare == Text;
}

std::string categoryName(int index)
{
    return index >= 0 && index < kCategoryCount ? kCategoryNames[index] : "";
}

std::vector<int> categoryColumns(int index)
{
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
    while (start <= trimmed.size()) {
        size_t comma = trimmed.find(',', start);
        if (comma == std::string::npos)
            comma = trimmed.size();
        const std::string_view token = std::string_view(trimmed).substr(start, comma - start);
        start = comma + 1;
        if (token.empty())
            continue; // consecutive commas make no token
        long long value = 0;
        if (!readLeadingInteger(token, value)) {
            usable = false;
            break;
        }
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
