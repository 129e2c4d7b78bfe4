#include "view/cells.h"

#include "data/holdings.h"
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
        if (p_.isUnknownSymbol() && column != 0)
            t = column == 1 ? "No such symbol" : "";
        return t;
    }

    double value(int column) const
    {
        switch (column) {
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 23:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 33:
        case 37:
        case 38:
        case 39:
        case 40:
        case 42:
        case 43:
        case 44:
        case 45:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 54:
        case 55:
        case 62:
        case 63:
        case 64:
        case 66:
        case 67:
        case 68:
            return cellNumber(text(column));
        case 4: {
            if (text(3).empty())
                return -200.0;
            const std::string t = removeChars(q_.changePercent, "%+");
            return isNumericText(t) ? readDecimalNumber(t) : -200.0;
        }
        case 11:
            return sortableDate(p_.purchaseDate);
        case 15:
            return gain().toDouble();
        case 19: {
            std::string t = removeChars(text(19), ",");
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
        case 31:
            if (p_.purchaseDate != 0)
                return static_cast<double>(heldSeconds(p_.purchaseDate, p_.saleDate, c_.now) / 86400);
            return 0.0;
        case 35: {
            const BVCurrency cost = p_.totalCost();
            if (cost.isZero())
                return 0.0;
            double years = value(61);
            if (years < 1)
                years = 1;
            return (std::pow(p_.currentValue().toDouble() / cost.toDouble(), 1.0 / years) - 1) * 100;
        }
        case 36: {
            const double t = value(3), e = value(25);
            return t > 0 && e > 0 ? (e - t) / t * 100 : 0.0;
        }
        case 56:
        case 57: {
            const double t = value(3), mark = value(column == 56 ? 54 : 55);
            return mark > 0 && t > 0 ? t - mark : 0.0;
        }
        case 58: {
            const double v = value(26), a = value(23);
            return v > 0 && a > 0 ? 100 - (v / a * 100) : 0.0;
        }
        case 59:
        case 60: {
            const uint32_t target = column == 59 ? p_.perShareSellTarget : p_.perShareBuyTarget;
            const uint32_t price = p_.currentPriceCents();
            if (target == 0 || price == 0)
                return 0.0;
            return (double(price) - double(target)) * 100 / double(target);
        }
        case 61:
            return value(31) / 365;
        case 65:
            return sortableDate(p_.saleDate);
        case 69:
            if (p_.saleDate != 0)
                return static_cast<double>(elapsed(c_.now, p_.saleDate) / 86400);
            return 0.0;
        case 70:
            return value(69) / 365;
        case 71:
            return double(priceSinceSaleCents()) / 100;
        case 72:
            return sinceSale().toDouble();
        case 73:
            return sale().toDouble();
        default:
            return 0.0;
        }
    }

private:
    const QLocale& locale() const { return c_.locale; }

    // The money figures behind columns 15, 72 and 73, exact in cents; zero where the column
    // has no value.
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
        return wholeCents(value(3) * 100) - int64_t(p_.salePricePerShare);
    }
    BVCurrency sinceSale() const
    {
        return p_.qty > 0 && p_.salePricePerShare != 0 ? difference(p_.currentValue(), p_.saleValue())
                                                       : BVCurrency();
    }

    // Rule Q: a quote value in the locale's form, empty when that is "0.00"; other texts stay.
    std::string ruleQ(const std::string& field) const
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
    bool stopLossAlert() const { return value(39) > 0 && value(40) <= 0; }
    bool sellAlert() const { return value(37) > 0 && value(38) >= 0; }
    bool buyAlert() const { return value(17) > 0 && value(18) <= 0; }

    std::string rawText(int column) const
    {
        const bool trade = isQuoteValue(q_.lastTrade);
        const bool sold = p_.isSold();
        switch (column) {
        case 0:
            return q_.symbol;
        case 1:
            return q_.name;
        case 2:
            return q_.lastTradeTime;
        case 3:
            return trade ? formatLocaleNumber(q_.lastTrade, locale()) : q_.lastTrade;
        case 4:
            if (!trade || !isQuoteValue(q_.change))
                return "";
            return isQuoteValue(q_.changePercent) ? q_.change + "  (" + q_.changePercent + ")" : q_.change;
        case 5:
            return ratio(q_.peRatio);
        case 6:
            return ratio(q_.priceSalesRatio);
        case 7:
            return ratio(q_.pegRatio);
        case 8:
            return p_.qty > 0 ? formatLocaleInteger(p_.qty, locale()) : "";
        case 9:
            return p_.qty > 0 && !sold && trade ? localeAmount(p_.currentValue(), locale()) : "";
        case 10:
            return trade && p_.qty > 0 ? localeAmount(readDecimalNumber(q_.change) * double(p_.qty), locale())
                                       : "";
        case 11:
            return p_.purchaseDate != 0 ? formatDate(p_.purchaseDate) : "";
        case 12:
            return p_.qty > 0 ? formatMoneyCents(p_.buyPricePerShare, locale()) : "";
        case 13:
            if (!trade || p_.buyPricePerShare == 0)
                return "";
            return formatLocaleNumber(
                formatSignedCents(tradeCents() - int64_t(p_.buyPricePerShare)), locale());
        case 14:
            return p_.qty > 0 && p_.buyPricePerShare > 0 ? localeAmount(p_.totalCost(), locale()) : "";
        case 15:
            return trade && p_.qty > 0 && p_.buyPricePerShare > 0 ? localeAmount(gain(), locale()) : "";
        case 16:
            if (!trade || p_.qty == 0 || p_.buyPricePerShare == 0)
                return "";
            return formatFixed(value(15) * 100 / p_.totalCost().toDouble()) + "%";
        case 17:
            return p_.perShareBuyTarget != 0 ? formatMoneyCents(p_.perShareBuyTarget, locale()) : "";
        case 18:
            return targetDistance(p_.perShareBuyTarget);
        case 19: {
            std::string t = q_.marketCapRealtime;
            if (!isQuoteValue(t) || t == "0")
                t = q_.marketCap;
            t = replaceAll(t, "K", " K");
            t = replaceAll(t, "M", " M");
            return replaceAll(t, "B", " B");
        }
        case 20:
            return nonIndex(q_.dividendPerShare);
        case 21: {
            std::string t = nonIndex(q_.dividendYield);
            if (isQuoteValue(t) && !contains(t, '%'))
                t += '%';
            return t;
        }
        case 22:
            return nonIndex(q_.dividendPayDate);
        case 23: {
            const std::string t = dropLastChars(formatLocaleNumber(q_.avgDailyVolume, locale()), 3);
            return !isQuoteValue(t) || t == "0" ? "" : t;
        }
        case 24:
            if (isQuoteValue(q_.yearLow) && isQuoteValue(q_.yearHigh)
                && !(q_.yearLow == "0.00" && q_.yearHigh == "0.00"))
                return formatLocaleNumber(q_.yearLow, locale()) + " - "
                    + formatLocaleNumber(q_.yearHigh, locale());
            return "N/A";
        case 25: {
            const std::string t = nonIndex(q_.yearTargetPrice);
            return isQuoteValue(t) ? formatLocaleNumber(t, locale()) : t;
        }
        case 26: {
            if (!isQuoteValue(q_.volume))
                return q_.volume;
            const std::string t = dropLastChars(formatLocaleNumber(q_.volume, locale()), 3);
            return t == "0" ? "" : t;
        }
        case 27:
            return ruleQ(q_.open);
        case 28:
            return index_ ? "" : ruleQ(q_.bid);
        case 29:
            return index_ ? "" : ruleQ(q_.ask);
        case 30:
            return isQuoteValue(q_.dayRange) ? q_.dayRange : "";
        case 31:
            return p_.purchaseDate != 0 ? formatDuration(heldSeconds(p_.purchaseDate, p_.saleDate, c_.now))
                                        : "";
        case 32:
            return p_.comment;
        case 33:
            return nonIndex(q_.floatShares);
        case 34:
            return q_.exchange == "N/A" ? "" : q_.exchange;
        case 35:
            if (p_.totalCost().toDouble() > 0 && p_.currentValue().toDouble() > 0 && p_.purchaseDate > 0)
                return formatFixed(value(35)) + "%";
            return "";
        case 36:
            if (!index_ && isNumericText(text(3)) && isNumericText(text(25)))
                return formatFixed(value(36)) + "%";
            return "";
        case 37:
            return p_.perShareSellTarget != 0 ? formatMoneyCents(p_.perShareSellTarget, locale()) : "";
        case 38:
            return targetDistance(p_.perShareSellTarget);
        case 39:
            return p_.perShareStopLossTarget != 0 ? formatMoneyCents(p_.perShareStopLossTarget, locale())
                                                  : "";
        case 40:
            return targetDistance(p_.perShareStopLossTarget);
        case 41:
            if (stopLossAlert())
                return "Stop loss";
            if (sellAlert())
                return "Sell target";
            if (buyAlert())
                return "Buy target";
            return "";
        case 42:
            return ratio(q_.peEstimateThisYear);
        case 43:
            return ratio(q_.peEstimateNextYear);
        case 44:
            return ratio(q_.epsEstimateNextQuarter);
        case 45:
            return ratio(q_.epsEstimateThisYear);
        case 46:
            return ratio(q_.epsEstimateNextYear);
        case 47:
            return ruleQ(q_.previousClose);
        case 48:
            return q_.movingAvg50;
        case 49:
            return q_.movingAvg50Change;
        case 50:
            return q_.movingAvg50ChangePct;
        case 51:
            return q_.movingAvg200;
        case 52:
            return q_.movingAvg200Change;
        case 53:
            return q_.movingAvg200ChangePct;
        case 54:
            return ruleQ(q_.yearLow);
        case 55:
            return ruleQ(q_.yearHigh);
        case 56:
        case 57:
            return "?";
        case 58: {
            if (!(value(26) > 0 && value(23) > 0))
                return "";
            const double x = value(58);
            std::string t = formatFixed(x, 2, 0) + "%";
            if (x > 0 && t != "0.00%")
                t = prefixed("+", t);
            return t;
        }
        case 59:
            return percentDistance(p_.perShareSellTarget);
        case 60:
            return percentDistance(p_.perShareBuyTarget);
        case 61:
            return p_.purchaseDate != 0 ? formatFixed(value(61)) : "";
        case 62:
            return size(q_.bidSize);
        case 63:
            return size(q_.askSize);
        case 64:
            return index_ ? "" : ruleQ(q_.shortRatio);
        case 65:
            return p_.saleDate != 0 ? formatDate(p_.saleDate) : "";
        case 66:
            return p_.qty > 0 && p_.salePricePerShare != 0 ? formatMoneyCents(p_.salePricePerShare, locale())
                                                           : "";
        case 67:
            return p_.qty > 0 && p_.saleCommision != 0 ? formatMoneyCents(p_.saleCommision, locale()) : "";
        case 68:
            return p_.qty > 0 && p_.buyCommision != 0 ? formatMoneyCents(p_.buyCommision, locale()) : "";
        case 69:
            return p_.saleDate != 0 ? formatDuration(elapsed(c_.now, p_.saleDate)) : "";
        case 70:
            return p_.saleDate != 0 ? formatFixed(value(70)) : "";
        case 71: {
            if (p_.salePricePerShare == 0)
                return "";
            const int64_t d = priceSinceSaleCents();
            return d > 0 ? "+" + formatSignedCents(d) : formatSignedCents(d);
        }
        case 72:
            return p_.salePricePerShare != 0 ? localeAmount(sinceSale(), locale()) : "";
        case 73: {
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
    if (column < 0 || column > 73)
        return "";
    switch (holding.kind()) {
    case BVHoldingItem::Stock:
        return StockCells(static_cast<const BVStockHoldingItem&>(holding), context).text(column);
    case BVHoldingItem::Cash:
        if (column == 0)
            return "[Cash]";
        if (column == 1)
            return holding.name;
        if (column == 9)
            return formatMoneyCents(static_cast<const BVCashHoldingItem&>(holding).amount, context.locale);
        return "";
    case BVHoldingItem::Margin: {
        if (column == 0)
            return "[Margin]";
        if (column == 1)
            return holding.name;
        if (column == 9) {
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
    if (column < 0 || column > 73)
        return 0.0;
    switch (holding.kind()) {
    case BVHoldingItem::Stock:
        return StockCells(static_cast<const BVStockHoldingItem&>(holding), context).value(column);
    case BVHoldingItem::Cash:
        return column == 9 ? static_cast<const BVCashHoldingItem&>(holding).amount / 100.0 : 0.0;
    case BVHoldingItem::Margin:
        return column == 9 ? -(static_cast<const BVMarginHoldingItem&>(holding).amountOwed / 100.0) : 0.0;
    default:
        return 0.0;
    }
}
