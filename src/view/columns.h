// The catalogue of the 78 list columns: names, widths, alignment, sorting, categories, and
// the stored form of a chosen column list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class ColumnAlignment { Left, Right, Centre };

// The ids of the 78 columns, as stored in the chosen column lists of the profile.
enum ColumnId : int {
    ColSymbol = 0,
    ColName = 1,
    ColTime = 2,
    ColTrade = 3,
    ColChange = 4,
    ColPriceEarnings = 5,
    ColPriceSales = 6,
    ColPriceEarningsGrowth = 7,
    ColQuantity = 8,
    ColCurrentValue = 9,
    ColValueChange = 10,
    ColDateBought = 11,
    ColBuyPrice = 12,
    ColPriceChange = 13,
    ColTotalPaid = 14,
    ColGain = 15,
    ColPercentGain = 16,
    ColBuyTarget = 17,
    ColBuyDistance = 18,
    ColMarketCap = 19,
    ColDividendPerShare = 20,
    ColYield = 21,
    ColDividendDate = 22,
    ColAverageVolume = 23,
    ColYearRange = 24,
    ColYearEstimate = 25,
    ColVolume = 26,
    ColOpen = 27,
    ColBid = 28,
    ColAsk = 29,
    ColDayRange = 30,
    ColHeld = 31,
    ColComment = 32,
    ColSharesFloated = 33,
    ColExchange = 34,
    ColCagr = 35,
    ColYearEstimateGain = 36,
    ColSellTarget = 37,
    ColSellDistance = 38,
    ColStopLossTarget = 39,
    ColStopLossDistance = 40,
    ColAlert = 41,
    ColEstPeThisYear = 42,
    ColEstPeNextYear = 43,
    ColEstEpsThisQuarter = 44,
    ColEstEpsThisYear = 45,
    ColEstEpsNextYear = 46,
    ColPreviousClose = 47,
    ColMovingAverage50 = 48,
    ColMovingAverage50Change = 49,
    ColPercentMovingAverage50Change = 50,
    ColMovingAverage200 = 51,
    ColMovingAverage200Change = 52,
    ColPercentMovingAverage200Change = 53,
    ColYearLow = 54,
    ColYearHigh = 55,
    ColDistanceYearLow = 56,
    ColDistanceYearHigh = 57,
    ColPercentAverageVolume = 58,
    ColPercentSellDistance = 59,
    ColPercentBuyDistance = 60,
    ColHeldYears = 61,
    ColBidSize = 62,
    ColAskSize = 63,
    ColShortRatio = 64,
    ColDateSold = 65,
    ColSalePrice = 66,
    ColSaleCommission = 67,
    ColBuyCommission = 68,
    ColSaleAge = 69,
    ColSaleAgeYears = 70,
    ColPostSalePriceChange = 71,
    ColPostSaleGain = 72,
    ColSaleValue = 73,
    ColCurrency = 74,
    ColValueInBase = 75,
    ColGainInBase = 76,
    ColCurrencyGain = 77,
};

namespace ColumnCatalogue {

constexpr int kColumnCount = 78;
static_assert(ColCurrencyGain + 1 == kColumnCount, "every column has its name");
constexpr int kCategoryCount = 8;
constexpr int kAllColumnsCategory = 7;

// Every lookup treats an id outside 0..77 as no column: empty texts, width 0, left, not sortable.
bool isValidColumn(int id);
std::string columnName(int id);
std::string columnDescription(int id);
int columnWidth(int id);
ColumnAlignment columnAlignment(int id);
bool isSortableColumn(int id);
// False for the columns whose first header click sorts descending.
bool ascendingFirst(int id);
// Compared by cell text rather than by sort value.
bool isTextColumn(int id);

std::string categoryName(int index);
std::vector<int> categoryColumns(int index);

std::vector<int> defaultColumns(bool heldView);
// "0,1,3": plain decimal ids joined by single commas.
std::string formatColumnList(const std::vector<int>& ids);
// The stored form back into ids; an unusable or empty result gives the view's default set.
std::vector<int> parseColumnList(std::string_view text, bool heldView);

} // namespace ColumnCatalogue
