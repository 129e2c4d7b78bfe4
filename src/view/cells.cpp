#include "view/cells.h"

#include "data/holdings.h"
#include "view/columns.h"
#include "view/textformat.h"

#include <cmath>
#include <cstdio>

namespace {

bool isQuoteValue(const std::string& text)
{
    return !text.empty() && text != "N/A";
}

bool contains(const std::string& text, char c)
{
    return text.find(c) != std::string::npos;
}

std::string removeChars(std::string text, std::string_view chars)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (chars.find(c) == std::string_view::npos)
            out += c;
    return out;
}

// later - earlier; dates read from a damaged file must not overflow, so the difference wraps.
int64_t elapsed(int64_t later, int64_t earlier)
{
    return static_cast<int64_t>(static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier));
}

// A column's cell text read as a number: "%" and "," dropped; not numeric reads as 0.
double cellNumber(const std::string& text)
{
    const std::string plain = removeChars(text, "%,");
    return isNumericText(plain) ? readDecimalNumber(plain) : 0.0;
}

// A money amount as "%04.2f" in the locale's form.
std::string localeAmount(double value, const QLocale& locale)
{
    return formatLocaleNumber(formatFixed(value), locale);
}

// A computed money amount in the same form, written from its exact units and cents.
std::string localeAmount(const BVCurrency& value, const QLocale& locale)
{
    return formatLocaleNumber(value.decimalText(), locale);
}

BVCurrency difference(BVCurrency a, const BVCurrency& b)
{
    a.subtract(b);
    return a;
}

class StockCells {
public:
    StockCells(const BVStockHoldingItem& position, const CellContext& context)
        : p_(position)
        , q_(*position.quote)
        , c_(context)
        , index_(contains(position.quote->symbol, '^'))
    {
    }

    std::string text(int column) const
    {
        std::string t = rawText(column);
        // A tiny negative amount reads as "-0.00"; show it unsigned.
        if (t.rfind("-0.00", 0) == 0)
            t = replaceAll(t, "-0.00", "0.00");
        if (p_.isUnknownSymbol() && column != ColSymbol)
            t = column == ColName ? "No such symbol" : "";
        return t;
    }

    double value(int column) const
    {
        switch (column) {
        case ColTrade:
        case ColPriceEarnings:
        case ColPriceSales:
        case ColPriceEarningsGrowth:
        case ColQuantity:
        case ColCurrentValue:
        case ColValueChange:
        case ColBuyPrice:
        case ColPriceChange:
        case ColTotalPaid:
        case ColPercentGain:
        case ColBuyTarget:
        case ColBuyDistance:
        case ColAverageVolume:
        case ColYearEstimate:
        case ColVolume:
        case ColOpen:
        case ColBid:
        case ColAsk:
        case ColSharesFloated:
        case ColSellTarget:
        case ColSellDistance:
        case ColStopLossTarget:
        case ColStopLossDistance:
        case ColEstPeThisYear:
        case ColEstPeNextYear:
        case ColEstEpsThisQuarter:
        case ColEstEpsThisYear:
        case ColEstEpsNextYear:
        case ColPreviousClose:
        case ColMovingAverage50:
        case ColMovingAverage50Change:
        case ColPercentMovingAverage50Change:
        case ColMovingAverage200:
        case ColMovingAverage200Change:
        case ColPercentMovingAverage200Change:
        case ColYearLow:
        case ColYearHigh:
        case ColBidSize:
        case ColAskSize:
        case ColShortRatio:
        case ColSalePrice:
        case ColSaleCommission:
        case ColBuyCommission:
            return cellNumber(text(column));
        case ColChange: {
            if (text(ColTrade).empty())
                return -200.0;
            const std::string t = removeChars(q_.changePercent, "%+");
            return isNumericText(t) ? readDecimalNumber(t) : -200.0;
        }
        case ColDateBought:
            return sortableDate(p_.purchaseDate);
        case ColGain:
            return gain().toDouble();
        case ColMarketCap: {
            std::string t = removeChars(text(ColMarketCap), ",");
            double multiplier = 1.0;
            if (contains(t, 'K')) {
                t = removeChars(t, "K");
                multiplier = 1e3;
            } else if (contains(t, 'M')) {
                t = removeChars(t, "M");
                multiplier = 1e6;
            } else if (contains(t, 'B')) {
                t = removeChars(t, "B");
                multiplier = 1e9;
            }
            t = trimBlanks(t);
            return isNumericText(t) ? readDecimalNumber(t) * multiplier : 0.0;
        }
        case ColHeld:
            if (p_.purchaseDate != 0)
                return static_cast<double>(heldSeconds(p_.purchaseDate, p_.saleDate, c_.now) / 86400);
            return 0.0;
        case ColCagr: {
            const BVCurrency cost = p_.totalCost();
            if (cost.isZero())
                return 0.0;
            double years = value(ColHeldYears);
            if (years < 1)
                years = 1;
            return (std::pow(p_.currentValue().toDouble() / cost.toDouble(), 1.0 / years) - 1) * 100;
        }
        case ColYearEstimateGain: {
            const double t = value(ColTrade), e = value(ColYearEstimate);
            return t > 0 && e > 0 ? (e - t) / t * 100 : 0.0;
        }
        case ColDistanceYearLow:
        case ColDistanceYearHigh: {
            const double t = value(ColTrade),
                         mark = value(column == ColDistanceYearLow ? ColYearLow : ColYearHigh);
            return mark > 0 && t > 0 ? t - mark : 0.0;
        }
        case ColPercentAverageVolume: {
            const double v = value(ColVolume), a = value(ColAverageVolume);
            return v > 0 && a > 0 ? 100 - (v / a * 100) : 0.0;
        }
        case ColPercentSellDistance:
        case ColPercentBuyDistance: {
            const uint32_t target
                = column == ColPercentSellDistance ? p_.perShareSellTarget : p_.perShareBuyTarget;
            const uint32_t price = p_.currentPriceCents();
            if (target == 0 || price == 0)
                return 0.0;
            return (double(price) - double(target)) * 100 / double(target);
        }
        case ColHeldYears:
            return value(ColHeld) / 365;
        case ColDateSold:
            return sortableDate(p_.saleDate);
        case ColSaleAge:
            if (p_.saleDate != 0)
                return static_cast<double>(elapsed(c_.now, p_.saleDate) / 86400);
            return 0.0;
        case ColSaleAgeYears:
            return value(ColSaleAge) / 365;
        case ColPostSalePriceChange:
            return double(priceSinceSaleCents()) / 100;
        case ColPostSaleGain:
            return sinceSale().toDouble();
        case ColSaleValue:
            return sale().toDouble();
        default:
            return 0.0;
        }
    }

private:
    const QLocale& locale() const { return c_.locale; }

    // The money figures behind the Gain, Post-Sale Gain and Sale Value columns, exact in cents; zero where
    // the column has no value.
    BVCurrency gain() const
    {
        if (p_.qty == 0 || p_.buyPricePerShare == 0)
            return BVCurrency();
        return difference(p_.isSold() ? p_.saleValue() : p_.currentValue(), p_.totalCost());
    }
    BVCurrency sale() const
    {
        return p_.qty > 0 && p_.salePricePerShare != 0 ? p_.saleValue() : BVCurrency();
    }
    // The shown trade price (two decimals) less the sale price, per share, in cents.
    int64_t priceSinceSaleCents() const
    {
        if (p_.qty == 0 || p_.salePricePerShare == 0)
            return 0;
        return wholeCents(value(ColTrade) * 100) - int64_t(p_.salePricePerShare);
    }
    BVCurrency sinceSale() const
    {
        return p_.qty > 0 && p_.salePricePerShare != 0 ? difference(p_.currentValue(), p_.saleValue())
                                                       : BVCurrency();
    }

    // A quote value in the locale's form, empty when that is "0.00"; other texts stay.
    std::string localeQuoteValue(const std::string& field) const
    {
        if (!isQuoteValue(field))
            return field;
        std::string t = formatLocaleNumber(field, locale());
        return t == "0.00" ? "" : t;
    }
    // Ratios: as delivered, but an index shows only real values.
    std::string ratio(const std::string& field) const { return !index_ || isQuoteValue(field) ? field : ""; }
    std::string nonIndex(const std::string& field) const { return index_ ? "" : field; }
    // Sizes: locale form without a final ".00"; "N/A" and "0" show nothing.
    std::string size(const std::string& field) const
    {
        if (index_ || field == "N/A")
            return "";
        std::string t = formatLocaleNumber(field, locale());
        if (t.size() >= 3 && t.compare(t.size() - 3, 3, ".00") == 0)
            t.erase(t.size() - 3);
        return t == "0" ? "" : t;
    }
    // The trade price in whole cents (149.98 counts as 14998 cents, 12.345 as 1234).
    int64_t tradeCents() const { return wholeCents(readDecimalNumber(q_.lastTrade) * 100); }
    // Distance of the trade price from a per-share target, signed.
    std::string targetDistance(uint32_t target) const
    {
        if (target == 0 || !isQuoteValue(q_.lastTrade))
            return "";
        const int64_t d = tradeCents() - int64_t(target);
        return withSign(formatSignedCents(d), double(d));
    }
    std::string percentDistance(uint32_t target) const
    {
        const uint32_t price = p_.currentPriceCents();
        if (target == 0 || price == 0)
            return "";
        const int64_t d = int64_t(price) - int64_t(target);
        return withSign(formatSignedCents(d), double(d)) + "  ("
            + withSign(formatFixed(double(d) * 100 / double(target)) + "%", double(d)) + ")";
    }
    bool stopLossAlert() const { return value(ColStopLossTarget) > 0 && value(ColStopLossDistance) <= 0; }
    bool sellAlert() const { return value(ColSellTarget) > 0 && value(ColSellDistance) >= 0; }
    bool buyAlert() const { return value(ColBuyTarget) > 0 && value(ColBuyDistance) <= 0; }

    std::string rawText(int column) const
    {
        const bool trade = isQuoteValue(q_.lastTrade);
        const bool sold = p_.isSold();
        switch (column) {
        case ColSymbol:
            return q_.symbol;
        case ColName:
            return q_.name;
        case ColTime:
            return q_.lastTradeTime;
        case ColTrade:
            return trade ? formatLocaleNumber(q_.lastTrade, locale()) : q_.lastTrade;
        case ColChange:
            if (!trade || !isQuoteValue(q_.change))
                return "";
            return isQuoteValue(q_.changePercent) ? q_.change + "  (" + q_.changePercent + ")" : q_.change;
        case ColPriceEarnings:
            return ratio(q_.peRatio);
        case ColPriceSales:
            return ratio(q_.priceSalesRatio);
        case ColPriceEarningsGrowth:
            return ratio(q_.pegRatio);
        case ColQuantity:
            return p_.qty > 0 ? formatLocaleInteger(p_.qty, locale()) : "";
        case ColCurrentValue:
            return p_.qty > 0 && !sold && trade ? localeAmount(p_.currentValue(), locale()) : "";
        case ColValueChange:
            return trade && p_.qty > 0 ? localeAmount(readDecimalNumber(q_.change) * double(p_.qty), locale())
                                       : "";
        case ColDateBought:
            return p_.purchaseDate != 0 ? formatDate(p_.purchaseDate) : "";
        case ColBuyPrice:
            return p_.qty > 0 ? formatMoneyCents(p_.buyPricePerShare, locale()) : "";
        case ColPriceChange:
            if (!trade || p_.buyPricePerShare == 0)
                return "";
            return formatLocaleNumber(
                formatSignedCents(tradeCents() - int64_t(p_.buyPricePerShare)), locale());
        case ColTotalPaid:
            return p_.qty > 0 && p_.buyPricePerShare > 0 ? localeAmount(p_.totalCost(), locale()) : "";
        case ColGain:
            return trade && p_.qty > 0 && p_.buyPricePerShare > 0 ? localeAmount(gain(), locale()) : "";
        case ColPercentGain:
            if (!trade || p_.qty == 0 || p_.buyPricePerShare == 0)
                return "";
            return formatFixed(value(ColGain) * 100 / p_.totalCost().toDouble()) + "%";
        case ColBuyTarget:
            return p_.perShareBuyTarget != 0 ? formatMoneyCents(p_.perShareBuyTarget, locale()) : "";
        case ColBuyDistance:
            return targetDistance(p_.perShareBuyTarget);
        case ColMarketCap: {
            std::string t = q_.marketCapRealtime;
            if (!isQuoteValue(t) || t == "0")
                t = q_.marketCap;
            t = replaceAll(t, "K", " K");
            t = replaceAll(t, "M", " M");
            return replaceAll(t, "B", " B");
        }
        case ColDividendPerShare:
            return nonIndex(q_.dividendPerShare);
        case ColYield: {
            std::string t = nonIndex(q_.dividendYield);
            if (isQuoteValue(t) && !contains(t, '%'))
                t += '%';
            return t;
        }
        case ColDividendDate:
            return nonIndex(q_.dividendPayDate);
        case ColAverageVolume: {
            const std::string t = dropLastChars(formatLocaleNumber(q_.avgDailyVolume, locale()), 3);
            return !isQuoteValue(t) || t == "0" ? "" : t;
        }
        case ColYearRange:
            if (isQuoteValue(q_.yearLow) && isQuoteValue(q_.yearHigh)
                && !(q_.yearLow == "0.00" && q_.yearHigh == "0.00"))
                return formatLocaleNumber(q_.yearLow, locale()) + " - "
                    + formatLocaleNumber(q_.yearHigh, locale());
            return "N/A";
        case ColYearEstimate: {
            const std::string t = nonIndex(q_.yearTargetPrice);
            return isQuoteValue(t) ? formatLocaleNumber(t, locale()) : t;
        }
        case ColVolume: {
            if (!isQuoteValue(q_.volume))
                return q_.volume;
            const std::string t = dropLastChars(formatLocaleNumber(q_.volume, locale()), 3);
            return t == "0" ? "" : t;
        }
        case ColOpen:
            return localeQuoteValue(q_.open);
        case ColBid:
            return index_ ? "" : localeQuoteValue(q_.bid);
        case ColAsk:
            return index_ ? "" : localeQuoteValue(q_.ask);
        case ColDayRange:
            return isQuoteValue(q_.dayRange) ? q_.dayRange : "";
        case ColHeld:
            return p_.purchaseDate != 0 ? formatDuration(heldSeconds(p_.purchaseDate, p_.saleDate, c_.now))
                                        : "";
        case ColComment:
            return p_.comment;
        case ColSharesFloated:
            return nonIndex(q_.floatShares);
        case ColExchange:
            return q_.exchange == "N/A" ? "" : q_.exchange;
        case ColCagr:
            if (p_.totalCost().toDouble() > 0 && p_.currentValue().toDouble() > 0 && p_.purchaseDate > 0)
                return formatFixed(value(ColCagr)) + "%";
            return "";
        case ColYearEstimateGain:
            if (!index_ && isNumericText(text(ColTrade)) && isNumericText(text(ColYearEstimate)))
                return formatFixed(value(ColYearEstimateGain)) + "%";
            return "";
        case ColSellTarget:
            return p_.perShareSellTarget != 0 ? formatMoneyCents(p_.perShareSellTarget, locale()) : "";
        case ColSellDistance:
            return targetDistance(p_.perShareSellTarget);
        case ColStopLossTarget:
            return p_.perShareStopLossTarget != 0 ? formatMoneyCents(p_.perShareStopLossTarget, locale())
                                                  : "";
        case ColStopLossDistance:
            return targetDistance(p_.perShareStopLossTarget);
        case ColAlert:
            if (stopLossAlert())
                return "Stop loss";
            if (sellAlert())
                return "Sell target";
            if (buyAlert())
                return "Buy target";
            return "";
        case ColEstPeThisYear:
            return ratio(q_.peEstimateThisYear);
        case ColEstPeNextYear:
            return ratio(q_.peEstimateNextYear);
        case ColEstEpsThisQuarter:
            return ratio(q_.epsEstimateNextQuarter);
        case ColEstEpsThisYear:
            return ratio(q_.epsEstimateThisYear);
        case ColEstEpsNextYear:
            return ratio(q_.epsEstimateNextYear);
        case ColPreviousClose:
            return localeQuoteValue(q_.previousClose);
        case ColMovingAverage50:
            return q_.movingAvg50;
        case ColMovingAverage50Change:
            return q_.movingAvg50Change;
        case ColPercentMovingAverage50Change:
            return q_.movingAvg50ChangePct;
        case ColMovingAverage200:
            return q_.movingAvg200;
        case ColMovingAverage200Change:
            return q_.movingAvg200Change;
        case ColPercentMovingAverage200Change:
            return q_.movingAvg200ChangePct;
        case ColYearLow:
            return localeQuoteValue(q_.yearLow);
        case ColYearHigh:
            return localeQuoteValue(q_.yearHigh);
        case ColDistanceYearLow:
        case ColDistanceYearHigh:
            return "?";
        case ColPercentAverageVolume: {
            if (!(value(ColVolume) > 0 && value(ColAverageVolume) > 0))
                return "";
            const double x = value(ColPercentAverageVolume);
            std::string t = formatFixed(x, 2, 0) + "%";
            if (x > 0 && t != "0.00%")
                t = prefixed("+", t);
            return t;
        }
        case ColPercentSellDistance:
            return percentDistance(p_.perShareSellTarget);
        case ColPercentBuyDistance:
            return percentDistance(p_.perShareBuyTarget);
        case ColHeldYears:
            return p_.purchaseDate != 0 ? formatFixed(value(ColHeldYears)) : "";
        case ColBidSize:
            return size(q_.bidSize);
        case ColAskSize:
            return size(q_.askSize);
        case ColShortRatio:
            return index_ ? "" : localeQuoteValue(q_.shortRatio);
        case ColDateSold:
            return p_.saleDate != 0 ? formatDate(p_.saleDate) : "";
        case ColSalePrice:
            return p_.qty > 0 && p_.salePricePerShare != 0 ? formatMoneyCents(p_.salePricePerShare, locale())
                                                           : "";
        case ColSaleCommission:
            return p_.qty > 0 && p_.saleCommision != 0 ? formatMoneyCents(p_.saleCommision, locale()) : "";
        case ColBuyCommission:
            return p_.qty > 0 && p_.buyCommision != 0 ? formatMoneyCents(p_.buyCommision, locale()) : "";
        case ColSaleAge:
            return p_.saleDate != 0 ? formatDuration(elapsed(c_.now, p_.saleDate)) : "";
        case ColSaleAgeYears:
            return p_.saleDate != 0 ? formatFixed(value(ColSaleAgeYears)) : "";
        case ColPostSalePriceChange: {
            if (p_.salePricePerShare == 0)
                return "";
            const int64_t d = priceSinceSaleCents();
            return d > 0 ? "+" + formatSignedCents(d) : formatSignedCents(d);
        }
        case ColPostSaleGain:
            return p_.salePricePerShare != 0 ? localeAmount(sinceSale(), locale()) : "";
        case ColSaleValue: {
            const BVCurrency proceeds = sale();
            return p_.salePricePerShare != 0 && proceeds.compare(BVCurrency()) > 0
                ? localeAmount(proceeds, locale())
                : "";
        }
        default:
            return "";
        }
    }

    const BVStockHoldingItem& p_;
    const StockInfo& q_;
    const CellContext& c_;
    const bool index_;
};

} // namespace

CellContext CellContext::current()
{
    return CellContext(viewLocale(), SystemClock::shared());
}

int64_t heldSeconds(int64_t purchaseDate, int64_t saleDate, int64_t now)
{
    if (saleDate == 0)
        return elapsed(now, purchaseDate);
    if (saleDate > purchaseDate)
        return elapsed(saleDate, purchaseDate);
    return 0;
}

std::string cellText(const BVHoldingItem& holding, int column, const CellContext& context)
{
    if (!ColumnCatalogue::isValidColumn(column))
        return "";
    switch (holding.kind()) {
    case BVHoldingItem::Stock:
        return StockCells(static_cast<const BVStockHoldingItem&>(holding), context).text(column);
    case BVHoldingItem::Cash:
        if (column == ColSymbol)
            return "[Cash]";
        if (column == ColName)
            return holding.name;
        if (column == ColCurrentValue)
            return formatMoneyCents(static_cast<const BVCashHoldingItem&>(holding).amount, context.locale);
        return "";
    case BVHoldingItem::Margin: {
        if (column == ColSymbol)
            return "[Margin]";
        if (column == ColName)
            return holding.name;
        if (column == ColCurrentValue) {
            const uint32_t owed = static_cast<const BVMarginHoldingItem&>(holding).amountOwed;
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "-%u.%02u", owed / 100, owed % 100);
            return formatLocaleNumber(buffer, context.locale);
        }
        return "";
    }
    default:
        return "";
    }
}

double sortValue(const BVHoldingItem& holding, int column, const CellContext& context)
{
    if (!ColumnCatalogue::isValidColumn(column))
        return 0.0;
    switch (holding.kind()) {
    case BVHoldingItem::Stock:
        return StockCells(static_cast<const BVStockHoldingItem&>(holding), context).value(column);
    case BVHoldingItem::Cash:
        return column == ColCurrentValue ? static_cast<const BVCashHoldingItem&>(holding).amount / 100.0
                                         : 0.0;
    case BVHoldingItem::Margin:
        return column == ColCurrentValue
            ? -(static_cast<const BVMarginHoldingItem&>(holding).amountOwed / 100.0)
            : 0.0;
    default:
        return 0.0;
    }
}
