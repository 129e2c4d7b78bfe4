#include "view/column_table.h"

#include "view/alerts.h"
#include "view/stock_cells.h"
#include "view/textformat.h"

#include <array>
#include <cmath>

namespace ColumnTable {
namespace {

    constexpr ColumnAlignment L = ColumnAlignment::Left;
    constexpr ColumnAlignment R = ColumnAlignment::Right;
    constexpr ColumnAlignment C = ColumnAlignment::Centre;

    using S = const StockCells&;

    // A computed money amount in the locale's form, written from its exact units and cents.
    std::string localeAmount(const BVCurrency& value, const QLocale& locale)
    {
        return formatLocaleNumber(value.decimalText(), locale);
    }

    CellValue moneyOf(const BVCurrency& amount)
    {
        // Beyond 92 thousand billion units the cents no longer fit; such an amount sorts as the
        // largest one.
        constexpr uint64_t kMostUnits = uint64_t(INT64_MAX) / 100 - 1;
        if (amount.units > kMostUnits)
            return CellValue::money(amount.negative ? INT64_MIN : INT64_MAX);
        return CellValue::money(amount.totalCents());
    }

    CellValue moneyOf(std::optional<int64_t> cents)
    {
        return cents ? CellValue::money(*cents) : CellValue::none();
    }

    // A delivered number is shown as it came, every digit kept ("-0.004"): its direction is
    // its own sign, not the one of its first two decimals.
    int directionOf(double number)
    {
        return number < 0 ? -1 : (number > 0 ? 1 : 0);
    }

    CellValue figureOf(const std::string& delivered)
    {
        const auto number = deliveredNumber(delivered);
        return number ? CellValue::figure(*number).withSign(directionOf(*number)) : CellValue::none();
    }

    CellValue percentOf(const std::string& delivered)
    {
        const auto number = deliveredNumber(delivered);
        return number ? CellValue::percent(*number).withSign(directionOf(*number)) : CellValue::none();
    }

    CellValue quantityOf(const std::string& delivered)
    {
        const auto number = deliveredNumber(delivered);
        return number ? CellValue::quantity(*number) : CellValue::none();
    }

    CellValue textValue(S)
    {
        return CellValue::text();
    }

    // A size cell's value: the delivered number as shown (two decimals).
    CellValue sizeValue(S c, const std::string& field)
    {
        if (c.size(field).empty())
            return CellValue::none();
        const auto cents = decimalCents(field);
        return cents ? CellValue::quantity(double(*cents) / 100) : CellValue::none();
    }

    // Days and years since a date, as their cells count them.
    CellValue daysOf(std::optional<int64_t> days)
    {
        return days ? CellValue::figure(static_cast<double>(*days)) : CellValue::none();
    }
    CellValue yearsOf(std::optional<int64_t> days)
    {
        return days ? CellValue::figure(static_cast<double>(*days) / 365) : CellValue::none();
    }

    // The 1-yr Est price as its cell shows it, in whole cents.
    std::optional<int64_t> yearEstimateCents(S c)
    {
        const std::string t = c.nonIndex(c.q().yearTargetPrice);
        return isQuoteValue(t) ? decimalCents(t) : std::nullopt;
    }

    // The trade price less a 52-week mark, both as shown; none unless both are above 0.
    CellValue distanceFromMark(S c, const std::string& mark)
    {
        const int64_t t = c.shownTradeCents().value_or(0), m = c.quoteCents(mark).value_or(0);
        return m > 0 && t > 0 ? CellValue::money(t - m) : CellValue::none();
    }

    // clang-format off
constexpr std::array<Row, ColumnCatalogue::kColumnCount> kRows = {{
    {ColSymbol, "Symbol", "Security's ticker symbol", 50, L, Basic, Ascending, ByText, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.q().symbol; }},
    {ColName, "Name", "Name of security", 107, L, Basic, Ascending, ByText, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.q().name; }},
    {ColTime, "Time", "Time of last trade", 50, C, Trading, NoSort, NotCompared, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.q().lastTradeTime; }},
    {ColTrade, "Trade ", "Last trade value", 45, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return moneyOf(c.shownTradeCents()); },
        [](S c) { return c.hasTrade() ? formatLocaleNumber(c.q().lastTrade, c.locale()) : c.q().lastTrade; }},
    // Sorted by the percentage; a row without a trade price goes below every change.
    {ColChange, "Change", "Change in trade value from last close", 60, C, Trading, Descending, ByValue, EmptyLowest, RedWhenNegative,
        [](S c) { return c.changeValue(); },
        [](S c) { return c.changeText(); }},
    {ColPriceEarnings, "P/E", "Price to earnings ratio", 45, R, Fundamentals, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().peRatio)); },
        [](S c) { return c.ratio(c.q().peRatio); }},
    {ColPriceSales, "P/S", "Price to sales ratio", 40, R, Fundamentals, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().priceSalesRatio)); },
        [](S c) { return c.ratio(c.q().priceSalesRatio); }},
    {ColPriceEarningsGrowth, "PEG", "Price to earnings growth ratio", 40, R, Fundamentals, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().pegRatio)); },
        [](S c) { return c.ratio(c.q().pegRatio); }},
    {ColQuantity, "Qty", "Number of shares owned", 30, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 ? CellValue::quantity(c.p().qty) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 ? formatLocaleInteger(c.p().qty, c.locale()) : ""; }},
    {ColCurrentValue, "Curr Value", "Current total value of held position (less buy commision)", 75, R, Computed, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return c.p().qty > 0 && !c.p().isSold() && c.hasTrade() ? moneyOf(c.p().currentValue()) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 && !c.p().isSold() && c.hasTrade() ? localeAmount(c.p().currentValue(), c.locale()) : ""; }},
    {ColValueChange, "Value Change", "Change in position's total value since last close", 80, R, Computed, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) {
            if (!c.hasTrade() || c.p().qty == 0)
                return CellValue::none();
            return moneyOf(centsOfAmount(readDecimalNumber(c.q().change) * double(c.p().qty)));
        },
        [](S c) -> std::string {
            if (!c.hasTrade() || c.p().qty == 0)
                return "";
            return formatLocaleNumber(formatFixed(readDecimalNumber(c.q().change) * double(c.p().qty)), c.locale());
        }},
    {ColDateBought, "Date Bought", "Date position was purchased", 65, L, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().purchaseDate != 0 ? CellValue::date(c.p().purchaseDate) : CellValue::none(); },
        [](S c) { return c.p().purchaseDate != 0 ? formatDate(c.p().purchaseDate) : ""; }},
    {ColBuyPrice, "Buy Price", "Price paid per share", 50, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 ? CellValue::money(c.p().buyPricePerShare) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 ? formatMoneyCents(c.p().buyPricePerShare, c.locale()) : ""; }},
    {ColPriceChange, "Price Chg", "Difference between last trade and price paid per share", 60, R, Computed, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) {
            if (!c.hasTrade() || c.p().buyPricePerShare == 0)
                return CellValue::none();
            return CellValue::money(c.tradeCents() - int64_t(c.p().buyPricePerShare));
        },
        [](S c) -> std::string {
            if (!c.hasTrade() || c.p().buyPricePerShare == 0)
                return "";
            return formatLocaleNumber(formatSignedCents(c.tradeCents() - int64_t(c.p().buyPricePerShare)), c.locale());
        }},
    {ColTotalPaid, "Total Paid", "Total cost of position", 60, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 && c.p().buyPricePerShare > 0 ? moneyOf(c.p().totalCost()) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 && c.p().buyPricePerShare > 0 ? localeAmount(c.p().totalCost(), c.locale()) : ""; }},
    // Sold positions sort by their gain even before their quote has a trade price.
    {ColGain, "Gain", "Gain realized for this position", 50, R, Computed, Descending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return c.p().qty > 0 && c.p().buyPricePerShare > 0 ? moneyOf(c.gain()) : CellValue::none(); },
        [](S c) { return c.hasTrade() && c.p().qty > 0 && c.p().buyPricePerShare > 0 ? localeAmount(c.gain(), c.locale()) : ""; }},
    {ColPercentGain, "% Gain", "Percentage gain realized for this position", 50, R, Computed, Descending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) {
            if (!c.hasTrade() || c.p().qty == 0 || c.p().buyPricePerShare == 0)
                return CellValue::none();
            // As shown, to two decimals: positions that show the same percentage tie.
            const double percent = c.gain().toDouble() * 100 / c.p().totalCost().toDouble();
            return CellValue::percent(std::round(percent * 100) / 100);
        },
        [](S c) -> std::string {
            if (!c.hasTrade() || c.p().qty == 0 || c.p().buyPricePerShare == 0)
                return "";
            return formatFixed(c.gain().toDouble() * 100 / c.p().totalCost().toDouble()) + "%";
        }},
    {ColBuyTarget, "Buy Tgt", "Target per-share buy price", 50, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().perShareBuyTarget != 0 ? CellValue::money(c.p().perShareBuyTarget) : CellValue::none(); },
        [](S c) { return c.p().perShareBuyTarget != 0 ? formatMoneyCents(c.p().perShareBuyTarget, c.locale()) : ""; }},
    {ColBuyDistance, "Buy Dist", "Distance of last trade from target per-share buy price", 60, R, Computed, Ascending, ByValue, EmptyAsZero, GreenAtOrBelowTarget,
        [](S c) { return moneyOf(c.targetDistanceCents(c.p().perShareBuyTarget)); },
        [](S c) { return c.targetDistance(c.p().perShareBuyTarget); }},
    {ColMarketCap, "Mkt Cap", "Market capitalization", 60, R, Fundamentals, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.marketCapValue(); },
        [](S c) { return c.marketCapText(); }},
    {ColDividendPerShare, "Div/Shr", "Dividend paid per share", 50, R, Fundamentals, NoSort, NotCompared, EmptyAsZero, Plain,
        textValue, // shown as delivered, not sorted
        [](S c) { return c.nonIndex(c.q().dividendPerShare); }},
    {ColYield, "Yield", "Dividend yield", 45, R, Fundamentals, NoSort, NotCompared, EmptyAsZero, Plain,
        textValue, // shown as delivered, not sorted
        [](S c) {
            std::string t = c.nonIndex(c.q().dividendYield);
            if (isQuoteValue(t) && t.find('%') == std::string::npos)
                t += '%';
            return t;
        }},
    {ColDividendDate, "Div Date", "Dividend pay date", 60, L, Fundamentals, NoSort, NotCompared, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.nonIndex(c.q().dividendPayDate); }},
    {ColAverageVolume, "Avg Volume", "Average daily volume", 75, R, Fundamentals, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.volumeValue(c.q().avgDailyVolume); },
        [](S c) -> std::string {
            const std::string t = dropLastChars(formatLocaleNumber(c.q().avgDailyVolume, c.locale()), 3);
            return !isQuoteValue(t) || t == "0" ? "" : t;
        }},
    {ColYearRange, "52-wk Range", "52 week range", 65, C, Performance, NoSort, NotCompared, EmptyAsZero, Plain,
        textValue,
        [](S c) -> std::string {
            const StockInfo& q = c.q();
            if (isQuoteValue(q.yearLow) && isQuoteValue(q.yearHigh) && !(q.yearLow == "0.00" && q.yearHigh == "0.00"))
                return formatLocaleNumber(q.yearLow, c.locale()) + " - " + formatLocaleNumber(q.yearHigh, c.locale());
            return "N/A";
        }},
    {ColYearEstimate, "1-yr Est", "1 year estimated per-share price", 50, R, Forecast, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return moneyOf(yearEstimateCents(c)); },
        [](S c) {
            const std::string t = c.nonIndex(c.q().yearTargetPrice);
            return isQuoteValue(t) ? formatLocaleNumber(t, c.locale()) : t;
        }},
    {ColVolume, "Volume", "Volume traded", 75, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.volumeValue(c.q().volume); },
        [](S c) { return c.volumeText(c.q().volume); }},
    {ColOpen, "Open", "Open price", 50, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return moneyOf(c.quoteCents(c.q().open)); },
        [](S c) { return c.localeQuoteValue(c.q().open); }},
    {ColBid, "Bid", "Bid price", 50, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.isIndex() ? CellValue::none() : moneyOf(c.quoteCents(c.q().bid)); },
        [](S c) { return c.isIndex() ? "" : c.localeQuoteValue(c.q().bid); }},
    {ColAsk, "Ask", "Ask price", 50, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.isIndex() ? CellValue::none() : moneyOf(c.quoteCents(c.q().ask)); },
        [](S c) { return c.isIndex() ? "" : c.localeQuoteValue(c.q().ask); }},
    {ColDayRange, "Day Range", "Day range", 60, C, Trading, NoSort, NotCompared, EmptyAsZero, Plain,
        textValue,
        [](S c) { return isQuoteValue(c.q().dayRange) ? c.q().dayRange : ""; }},
    {ColHeld, "Held", "Duration held", 60, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return daysOf(c.heldDays()); },
        [](S c) -> std::string {
            if (c.p().purchaseDate == 0)
                return "";
            return formatDuration(heldSeconds(c.p().purchaseDate, c.p().saleDate, c.now()));
        }},
    {ColComment, "Comment", "Comment", 60, L, User, Ascending, ByText, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.p().comment; }},
    {ColSharesFloated, "Shares Floated", "Number of shares floated", 60, R, Fundamentals, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return quantityOf(c.nonIndex(c.q().floatShares)); },
        [](S c) { return c.nonIndex(c.q().floatShares); }},
    {ColExchange, "Exchange", "Exchange on which security is listed", 50, L, Basic, Ascending, ByText, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.q().exchange == "N/A" ? "" : c.q().exchange; }},
    {ColCagr, "CAGR", "Compound annual growth rate", 45, R, Computed, Descending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return c.p().totalCost().isZero() ? CellValue::none() : CellValue::percent(c.cagrPercent()); },
        [](S c) -> std::string {
            if (c.p().totalCost().toDouble() > 0 && c.p().currentValue().toDouble() > 0 && c.p().purchaseDate > 0)
                return formatFixed(c.cagrPercent()) + "%";
            return "";
        }},
    {ColYearEstimateGain, "1-yr Est Gain", "1 year estimated percentage gain in per-share price", 45, R, Forecast, Descending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) {
            const double t = double(c.shownTradeCents().value_or(0)) / 100;
            const double e = double(yearEstimateCents(c).value_or(0)) / 100;
            return t > 0 && e > 0 ? CellValue::percent((e - t) / t * 100) : CellValue::none();
        },
        // Shown only while both prices are written without grouping separators (below 1,000 in
        // a locale that groups thousands, with a decimal point).
        [](S c) -> std::string {
            if (!c.isIndex() && isNumericText(c.text(ColTrade)) && isNumericText(c.text(ColYearEstimate)))
                return formatFixed(c.value(ColYearEstimateGain).number) + "%";
            return "";
        }},
    {ColSellTarget, "Sell Tgt", "Target per-share sell price", 50, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().perShareSellTarget != 0 ? CellValue::money(c.p().perShareSellTarget) : CellValue::none(); },
        [](S c) { return c.p().perShareSellTarget != 0 ? formatMoneyCents(c.p().perShareSellTarget, c.locale()) : ""; }},
    {ColSellDistance, "Sell Dist", "Distance of last trade from target per-share sell price", 60, R, Computed, Ascending, ByValue, EmptyAsZero, GreenAtOrAboveTarget,
        [](S c) { return moneyOf(c.targetDistanceCents(c.p().perShareSellTarget)); },
        [](S c) { return c.targetDistance(c.p().perShareSellTarget); }},
    {ColStopLossTarget, "Stop Loss Tgt", "Target per-share stop loss price", 50, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().perShareStopLossTarget != 0 ? CellValue::money(c.p().perShareStopLossTarget) : CellValue::none(); },
        [](S c) { return c.p().perShareStopLossTarget != 0 ? formatMoneyCents(c.p().perShareStopLossTarget, c.locale()) : ""; }},
    {ColStopLossDistance, "Stop Loss Dist", "Distance of last trade from target per-share stop loss price", 60, R, Computed, Ascending, ByValue, EmptyAsZero, RedAtOrBelowTarget,
        [](S c) { return moneyOf(c.targetDistanceCents(c.p().perShareStopLossTarget)); },
        [](S c) { return c.targetDistance(c.p().perShareStopLossTarget); }},
    {ColAlert, "Alert", "Buy/sell recommendation", 40, L, Computed, Ascending, ByText, EmptyAsZero, AlertColours,
        [](S c) { return CellValue::alertOf(c.alert()); },
        [](S c) { return alertName(c.alert()); }},
    {ColEstPeThisYear, "Est P/E (this yr)", "Estimated P/E ratio (this year)", 50, R, Forecast, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().peEstimateThisYear)); },
        [](S c) { return c.ratio(c.q().peEstimateThisYear); }},
    {ColEstPeNextYear, "Est P/E (next yr)", "Estimated P/E ratio (next year)", 50, R, Forecast, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().peEstimateNextYear)); },
        [](S c) { return c.ratio(c.q().peEstimateNextYear); }},
    {ColEstEpsThisQuarter, "Est EPS (this qtr)", "Estimated earnings per share (next quarter)", 50, R, Forecast, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().epsEstimateNextQuarter)); },
        [](S c) { return c.ratio(c.q().epsEstimateNextQuarter); }},
    {ColEstEpsThisYear, "Est EPS (this yr)", "Estimated earnings per share (this year)", 50, R, Forecast, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().epsEstimateThisYear)); },
        [](S c) { return c.ratio(c.q().epsEstimateThisYear); }},
    {ColEstEpsNextYear, "Est EPS (next yr)", "Estimated earnings per share (next year)", 50, R, Forecast, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.ratio(c.q().epsEstimateNextYear)); },
        [](S c) { return c.ratio(c.q().epsEstimateNextYear); }},
    {ColPreviousClose, "Prev Close", "Previous close price", 50, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return moneyOf(c.quoteCents(c.q().previousClose)); },
        [](S c) { return c.localeQuoteValue(c.q().previousClose); }},
    {ColMovingAverage50, "MAvg 50", "50 day moving average", 50, R, Performance, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.q().movingAvg50); },
        [](S c) { return c.q().movingAvg50; }},
    {ColMovingAverage50Change, "MAvg 50 Chg", "Change in 50 day moving average", 50, R, Performance, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return figureOf(c.q().movingAvg50Change); },
        [](S c) { return c.q().movingAvg50Change; }},
    {ColPercentMovingAverage50Change, "% MAvg 50 Chg", "Percentage change in 50 day moving average", 50, R, Performance, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return percentOf(c.q().movingAvg50ChangePct); },
        [](S c) { return c.q().movingAvg50ChangePct; }},
    {ColMovingAverage200, "MAvg 200", "200 day moving average", 50, R, Performance, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return figureOf(c.q().movingAvg200); },
        [](S c) { return c.q().movingAvg200; }},
    {ColMovingAverage200Change, "MAvg 200 Chg", "Change in 200 day moving average", 50, R, Performance, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return figureOf(c.q().movingAvg200Change); },
        [](S c) { return c.q().movingAvg200Change; }},
    {ColPercentMovingAverage200Change, "% MAvg 200 Chg", "Percentage change in 200 day moving average", 50, R, Performance, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return percentOf(c.q().movingAvg200ChangePct); },
        [](S c) { return c.q().movingAvg200ChangePct; }},
    {ColYearLow, "52-wk Low", "52 week low", 50, R, Performance, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return moneyOf(c.quoteCents(c.q().yearLow)); },
        [](S c) { return c.localeQuoteValue(c.q().yearLow); }},
    {ColYearHigh, "52-wk High", "52 week high", 50, R, Performance, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return moneyOf(c.quoteCents(c.q().yearHigh)); },
        [](S c) { return c.localeQuoteValue(c.q().yearHigh); }},
    {ColDistanceYearLow, "Dist 52-wk Low", "Distance of last trade from 52-week low", 50, R, AllOnly, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return distanceFromMark(c, c.q().yearLow); },
        [](S) -> std::string { return "?"; }},
    {ColDistanceYearHigh, "Dist 52-wk High", "Distance of last trade from 52-week high", 50, R, AllOnly, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return distanceFromMark(c, c.q().yearHigh); },
        [](S) -> std::string { return "?"; }},
    // 100 less the volume as a percentage of the average: a quiet day is positive.
    {ColPercentAverageVolume, "% Avg Vol", "Volume traded as percentage of average daily volume", 50, R, Computed, Descending, ByValue, EmptyAsZero, Plain,
        [](S c) {
            const double v = c.volumeValue(c.q().volume).number, a = c.volumeValue(c.q().avgDailyVolume).number;
            return v > 0 && a > 0 ? CellValue::percent(100 - (v / a * 100)) : CellValue::none();
        },
        [](S c) -> std::string {
            const CellValue v = c.value(ColPercentAverageVolume);
            if (v.isNone())
                return "";
            std::string t = formatFixed(v.number, 2, 0) + "%";
            if (v.number > 0 && t != "0.00%")
                t = prefixed("+", t);
            return t;
        }},
    {ColPercentSellDistance, "% Sell Dist", "Distance (absolute & %age) of last trade from target per-share sell price", 50, C, Computed, Ascending, ByValue, EmptyAsZero, GreenAtOrAboveTarget,
        [](S c) { return c.percentDistanceValue(c.p().perShareSellTarget); },
        [](S c) { return c.percentDistance(c.p().perShareSellTarget); }},
    {ColPercentBuyDistance, "% Buy Dist", "Distance (absolute & %age) of last trade from target per-share buy price", 50, C, Computed, Ascending, ByValue, EmptyAsZero, GreenAtOrBelowTarget,
        [](S c) { return c.percentDistanceValue(c.p().perShareBuyTarget); },
        [](S c) { return c.percentDistance(c.p().perShareBuyTarget); }},
    {ColHeldYears, "Held (yrs)", "Duration held (in years)", 50, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return yearsOf(c.heldDays()); },
        [](S c) -> std::string {
            const CellValue v = c.value(ColHeldYears);
            return v.isNone() ? "" : formatFixed(v.number);
        }},
    {ColBidSize, "Bid Size", "Bid size", 45, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return sizeValue(c, c.q().bidSize); },
        [](S c) { return c.size(c.q().bidSize); }},
    {ColAskSize, "Ask Size", "Ask size", 45, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return sizeValue(c, c.q().askSize); },
        [](S c) { return c.size(c.q().askSize); }},
    {ColShortRatio, "Short Ratio", "Short ratio (short interest / avg daily volume)", 45, R, Trading, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) {
            const auto cents = c.isIndex() ? std::nullopt : c.quoteCents(c.q().shortRatio);
            return cents ? CellValue::figure(double(*cents) / 100) : CellValue::none();
        },
        [](S c) { return c.isIndex() ? "" : c.localeQuoteValue(c.q().shortRatio); }},
    {ColDateSold, "Date Sold", "Date position was sold", 65, L, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().saleDate != 0 ? CellValue::date(c.p().saleDate) : CellValue::none(); },
        [](S c) { return c.p().saleDate != 0 ? formatDate(c.p().saleDate) : ""; }},
    {ColSalePrice, "Sale Price", "Per-share sale price", 60, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 && c.p().salePricePerShare != 0 ? CellValue::money(c.p().salePricePerShare) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 && c.p().salePricePerShare != 0 ? formatMoneyCents(c.p().salePricePerShare, c.locale()) : ""; }},
    {ColSaleCommission, "Sale Comm", "Commision paid on sale", 60, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 && c.p().saleCommision != 0 ? CellValue::money(c.p().saleCommision) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 && c.p().saleCommision != 0 ? formatMoneyCents(c.p().saleCommision, c.locale()) : ""; }},
    {ColBuyCommission, "Buy Comm", "Commision paid on purchase", 60, R, User, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 && c.p().buyCommision != 0 ? CellValue::money(c.p().buyCommision) : CellValue::none(); },
        [](S c) { return c.p().qty > 0 && c.p().buyCommision != 0 ? formatMoneyCents(c.p().buyCommision, c.locale()) : ""; }},
    {ColSaleAge, "Sale Age", "Time elapsed since sale", 60, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return daysOf(c.saleAgeDays()); },
        [](S c) -> std::string {
            if (c.p().saleDate == 0)
                return "";
            return formatDuration(static_cast<int64_t>(static_cast<uint64_t>(c.now()) - static_cast<uint64_t>(c.p().saleDate)));
        }},
    {ColSaleAgeYears, "Sale Age (yrs)", "Time elapsed since sale (in years)", 50, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return yearsOf(c.saleAgeDays()); },
        [](S c) -> std::string {
            const CellValue v = c.value(ColSaleAgeYears);
            return v.isNone() ? "" : formatFixed(v.number);
        }},
    {ColPostSalePriceChange, "Post-Sale Price Chg", "Difference between last trade and per-share sale price", 60, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) {
            if (c.p().qty == 0 || c.p().salePricePerShare == 0)
                return CellValue::none();
            return CellValue::money(c.priceSinceSaleCents());
        },
        [](S c) -> std::string {
            if (c.p().salePricePerShare == 0)
                return "";
            const int64_t d = c.priceSinceSaleCents();
            return d > 0 ? "+" + formatSignedCents(d) : formatSignedCents(d);
        }},
    {ColPostSaleGain, "Post-Sale Gain", "Post-sale gain realized for this position", 50, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 && c.p().salePricePerShare != 0 ? moneyOf(c.sinceSale()) : CellValue::none(); },
        [](S c) { return c.p().salePricePerShare != 0 ? localeAmount(c.sinceSale(), c.locale()) : ""; }},
    {ColSaleValue, "Sale Value", "Total value of sold position (less sales commission)", 50, R, Computed, Ascending, ByValue, EmptyAsZero, Plain,
        [](S c) { return c.p().qty > 0 && c.p().salePricePerShare != 0 ? moneyOf(c.sale()) : CellValue::none(); },
        [](S c) -> std::string {
            const BVCurrency proceeds = c.sale();
            return c.p().salePricePerShare != 0 && proceeds.compare(BVCurrency()) > 0 ? localeAmount(proceeds, c.locale()) : "";
        }},
    {ColCurrency, "Currency", "Currency the security trades in", 50, L, Basic, Ascending, ByText, EmptyAsZero, Plain,
        textValue,
        [](S c) { return c.currency(); }},
    // Converted at the rate of the day; a position without a rate shows so and has no value.
    {ColValueInBase, "Value (base)", "Current value in the portfolio's base currency", 80, R, Computed, Ascending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return c.p().qty > 0 && !c.p().isSold() && c.hasTrade() ? moneyOf(c.valueInBase()) : CellValue::none(); },
        [](S c) -> std::string {
            if (c.p().qty == 0 || c.p().isSold() || !c.hasTrade())
                return "";
            const auto cents = c.valueInBase();
            return cents ? formatLocaleCents(*cents, c.locale()) : "no rate";
        }},
    {ColGainInBase, "Gain (base)", "Gain in the base currency: value at today's rate less cost at the purchase rate", 80, R, Computed, Descending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return c.p().qty > 0 && c.p().buyPricePerShare > 0 ? moneyOf(c.gainInBase()) : CellValue::none(); },
        [](S c) -> std::string {
            if (!c.hasTrade() || c.p().qty == 0 || c.p().buyPricePerShare == 0)
                return "";
            const auto cents = c.gainInBase();
            return cents ? formatLocaleCents(*cents, c.locale()) : "no rate";
        }},
    // Only a position in another currency than the base has one.
    {ColCurrencyGain, "Currency gain", "Part of the gain in base due to the exchange rate: purchase amount times the change of the rate", 80, R, Computed, Descending, ByValue, EmptyAsZero, RedWhenNegative,
        [](S c) { return c.isForeign() && c.p().qty > 0 && c.p().buyPricePerShare > 0 ? moneyOf(c.currencyGain()) : CellValue::none(); },
        [](S c) -> std::string {
            if (!c.isForeign() || c.p().qty == 0 || c.p().buyPricePerShare == 0)
                return "";
            const auto cents = c.currencyGain();
            return cents ? formatLocaleCents(*cents, c.locale()) : "no rate";
        }},
}};
    // clang-format on

    constexpr bool rowsInIdOrder()
    {
        for (size_t i = 0; i < kRows.size(); ++i)
            if (kRows[i].id != static_cast<int>(i))
                return false;
        return true;
    }
    static_assert(rowsInIdOrder(), "the row of each column id sits at that id");

} // namespace

const Row* row(int id)
{
    return id >= 0 && id < ColumnCatalogue::kColumnCount ? &kRows[static_cast<size_t>(id)] : nullptr;
}

} // namespace ColumnTable
