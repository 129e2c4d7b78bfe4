#include "view/stock_cells.h"

#include "view/column_table.h"
#include "view/textformat.h"

#include <cctype>
#include <cmath>

namespace {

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

// True when the number a text starts with has only zeros ("-0.00", "-0.000"), so its minus is
// the trace of a rounding; "-0.0023" (a fall of a fraction of a penny) is a real fall.
bool startsWithZeroNumber(const std::string& text)
{
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    bool digits = false;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
        if (text[i] != '0' && text[i] != '.')
            return false;
        digits = digits || text[i] == '0';
    }
    return digits;
}

// A symbol the service does not know has no price, so every cell that needs one stays empty;
// what the user typed (quantity, prices, dates, targets, comment) and what follows from it
// alone (the cost, the proceeds, how long it was held) is still theirs to see.
bool keptForUnknownSymbol(const ColumnTable::Row& row)
{
    switch (row.id) {
    case ColSymbol:
    case ColTotalPaid:
    case ColSaleValue:
    case ColHeld:
    case ColHeldYears:
    case ColSaleAge:
    case ColSaleAgeYears:
        return true;
    default:
        return row.category == ColumnTable::User;
    }
}

BVCurrency difference(BVCurrency a, const BVCurrency& b)
{
    a.subtract(b);
    return a;
}

} // namespace

bool isQuoteValue(const std::string& text)
{
    return !text.empty() && text != "N/A";
}

std::optional<double> deliveredNumber(const std::string& text)
{
    const std::string plain = removeChars(text, "%,");
    if (!isNumericText(plain))
        return std::nullopt;
    return readDecimalNumber(plain);
}

StockCells::StockCells(const BVStockHoldingItem& position, const CellContext& context)
    : p_(position)
    , q_(*position.quote)
    , c_(context)
    , index_(contains(position.quote->symbol, '^'))
{
}

bool StockCells::hasTrade() const
{
    return isQuoteValue(q_.lastTrade);
}

std::string StockCells::text(int column) const
{
    const ColumnTable::Row* row = ColumnTable::row(column);
    if (!row)
        return "";
    if (p_.isUnknownSymbol() && !keptForUnknownSymbol(*row))
        return column == ColName ? "No such symbol" : "";
    std::string t = row->text(*this);
    // A tiny negative amount reads as "-0.00"; show it unsigned. Only a number of zeros: a
    // change of "-0.0023" keeps its sign.
    if (t.rfind("-0.00", 0) == 0 && startsWithZeroNumber(t))
        t = replaceAll(t, "-0.00", "0.00");
    return t;
}

CellValue StockCells::value(int column) const
{
    const ColumnTable::Row* row = ColumnTable::row(column);
    if (!row)
        return CellValue::none();
    if (p_.isUnknownSymbol() && !keptForUnknownSymbol(*row))
        return column == ColName ? CellValue::text() : CellValue::none();
    return row->value(*this);
}

BVCurrency StockCells::gain() const
{
    if (p_.qty == 0 || p_.buyPricePerShare == 0)
        return BVCurrency();
    return difference(p_.isSold() ? p_.saleValue() : p_.currentValue(), p_.totalCost());
}

BVCurrency StockCells::sale() const
{
    return p_.qty > 0 && p_.salePricePerShare != 0 ? p_.saleValue() : BVCurrency();
}

BVCurrency StockCells::sinceSale() const
{
    return p_.qty > 0 && p_.salePricePerShare != 0 ? difference(p_.currentValue(), p_.saleValue())
                                                   : BVCurrency();
}

std::optional<int64_t> StockCells::shownTradeCents() const
{
    return hasTrade() ? decimalCents(q_.lastTrade) : std::nullopt;
}

int64_t StockCells::priceSinceSaleCents() const
{
    if (p_.qty == 0 || p_.salePricePerShare == 0)
        return 0;
    return shownTradeCents().value_or(0) - int64_t(p_.salePricePerShare);
}

int64_t StockCells::tradeCents() const
{
    return wholeCents(readDecimalNumber(q_.lastTrade) * 100);
}

std::optional<int64_t> StockCells::heldDays() const
{
    if (p_.purchaseDate == 0)
        return std::nullopt;
    return heldSeconds(p_.purchaseDate, p_.saleDate, c_.now) / 86400;
}

std::optional<int64_t> StockCells::saleAgeDays() const
{
    if (p_.saleDate == 0)
        return std::nullopt;
    return elapsed(c_.now, p_.saleDate) / 86400;
}

double StockCells::cagrPercent() const
{
    const BVCurrency cost = p_.totalCost();
    if (cost.isZero())
        return 0.0;
    // A position held for less than a year grows over one year.
    double years = double(heldDays().value_or(0)) / 365;
    if (years < 1)
        years = 1;
    return (std::pow(p_.currentValue().toDouble() / cost.toDouble(), 1.0 / years) - 1) * 100;
}

AlertKind StockCells::alert() const
{
    // A target without a trade price to compare counts as reached: the distance is then 0.
    auto reached = [&](uint32_t target, auto test) {
        return target != 0 && test(targetDistanceCents(target).value_or(0));
    };
    if (reached(p_.perShareStopLossTarget, [](int64_t d) { return d <= 0; }))
        return AlertKind::StopLoss;
    if (reached(p_.perShareSellTarget, [](int64_t d) { return d >= 0; }))
        return AlertKind::SellTarget;
    if (reached(p_.perShareBuyTarget, [](int64_t d) { return d <= 0; }))
        return AlertKind::BuyTarget;
    return AlertKind::None;
}

std::optional<int64_t> StockCells::targetDistanceCents(uint32_t target) const
{
    if (target == 0 || !hasTrade())
        return std::nullopt;
    return tradeCents() - int64_t(target);
}

std::string StockCells::targetDistance(uint32_t target) const
{
    const auto d = targetDistanceCents(target);
    return d ? withSign(formatSignedCents(*d), double(*d)) : "";
}

std::optional<int64_t> StockCells::priceDistanceCents(uint32_t target) const
{
    const uint32_t price = p_.currentPriceCents();
    if (target == 0 || price == 0)
        return std::nullopt;
    return int64_t(price) - int64_t(target);
}

std::string StockCells::percentDistance(uint32_t target) const
{
    const auto d = priceDistanceCents(target);
    if (!d)
        return "";
    return withSign(formatSignedCents(*d), double(*d)) + "  ("
        + withSign(formatFixed(double(*d) * 100 / double(target)) + "%", double(*d)) + ")";
}

CellValue StockCells::percentDistanceValue(uint32_t target) const
{
    const auto d = priceDistanceCents(target);
    if (!d)
        return CellValue::none();
    // The cell leads with the distance in cents, so that is the direction it shows.
    return CellValue::percent(double(*d) * 100 / double(target)).withSign(*d < 0 ? -1 : (*d > 0 ? 1 : 0));
}

std::string StockCells::localeQuoteValue(const std::string& field) const
{
    if (!isQuoteValue(field))
        return field;
    std::string t = formatLocaleNumber(field, locale());
    return t == "0.00" ? "" : t;
}

std::optional<int64_t> StockCells::quoteCents(const std::string& field) const
{
    if (!isQuoteValue(field))
        return std::nullopt;
    const auto cents = decimalCents(field);
    if (!cents || *cents == 0)
        return std::nullopt;
    return cents;
}

std::string StockCells::ratio(const std::string& field) const
{
    return !index_ || isQuoteValue(field) ? field : "";
}

std::string StockCells::nonIndex(const std::string& field) const
{
    return index_ ? "" : field;
}

std::string StockCells::size(const std::string& field) const
{
    if (index_ || field == "N/A")
        return "";
    std::string t = formatLocaleNumber(field, locale());
    if (t.size() >= 3 && t.compare(t.size() - 3, 3, ".00") == 0)
        t.erase(t.size() - 3);
    return t == "0" ? "" : t;
}

std::string StockCells::volumeText(const std::string& field) const
{
    if (!isQuoteValue(field))
        return field;
    const std::string t = dropLastChars(formatLocaleNumber(field, locale()), 3);
    return t == "0" ? "" : t;
}

CellValue StockCells::volumeValue(const std::string& field) const
{
    if (!isQuoteValue(field))
        return CellValue::none();
    const auto cents = decimalCents(field);
    if (!cents || *cents / 100 == 0)
        return CellValue::none();
    return CellValue::quantity(double(*cents / 100));
}

std::string StockCells::marketCapText() const
{
    std::string t = q_.marketCapRealtime;
    if (!isQuoteValue(t) || t == "0")
        t = q_.marketCap;
    t = replaceAll(t, "K", " K");
    t = replaceAll(t, "M", " M");
    return replaceAll(t, "B", " B");
}

CellValue StockCells::marketCapValue() const
{
    std::string t = q_.marketCapRealtime;
    if (!isQuoteValue(t) || t == "0")
        t = q_.marketCap;
    t = removeChars(t, ",");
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
    if (!isNumericText(t))
        return CellValue::none();
    return CellValue::figure(readDecimalNumber(t) * multiplier);
}

std::string StockCells::changeText() const
{
    if (!hasTrade() || !isQuoteValue(q_.change))
        return "";
    return isQuoteValue(q_.changePercent) ? q_.change + "  (" + q_.changePercent + ")" : q_.change;
}

CellValue StockCells::changeValue() const
{
    // The direction is the one the service wrote in front of the change; a change of zeros
    // ("-0.00") is shown unsigned and has none, while a move under a penny ("-0.0023", a pence
    // share's fall divided into pounds) keeps its direction.
    int8_t direction = 0;
    if (hasTrade() && isQuoteValue(q_.change) && !startsWithZeroNumber(q_.change))
        direction = q_.change[0] == '+' ? 1 : (q_.change[0] == '-' ? -1 : 0);
    // Sorted by the percentage, and only while the Trade cell shows something.
    const bool tradeShown = hasTrade() ? isPlainDecimal(q_.lastTrade) : !q_.lastTrade.empty();
    const std::string percent = removeChars(q_.changePercent, "%+");
    if (!tradeShown || !isNumericText(percent))
        return CellValue::none().withSign(direction);
    return CellValue::percent(readDecimalNumber(percent)).withSign(direction);
}

// Without currencies every holding is in the one currency of the list.
const HoldingCurrencies& currenciesOf(const CellContext& context)
{
    static const HoldingCurrencies single { std::string() };
    return context.currencies ? *context.currencies : single;
}

std::string StockCells::currency() const
{
    // Not known until a source names it: the base it counts in is no statement of its currency.
    const HoldingCurrencies& currencies = currenciesOf(c_);
    return currencies.isCurrencyKnown(p_) ? currencies.currencyOf(p_) : std::string();
}

bool StockCells::isForeign() const
{
    return !currenciesOf(c_).isInBase(p_);
}

std::optional<int64_t> StockCells::valueInBase() const
{
    // An amount beyond 64 bits of cents is shown as nothing, never as a wrapped number.
    const HoldingCurrencies& currencies = currenciesOf(c_);
    const auto rate = currencies.rateToBase(p_);
    const auto value = p_.currentValue().checkedCents();
    const auto inBase = rate && value ? convertAmount(*value, *rate, currencies.base()) : std::nullopt;
    return inBase ? std::optional(inBase->value()) : std::nullopt;
}

std::optional<int64_t> StockCells::gainInBase() const
{
    const HoldingCurrencies& currencies = currenciesOf(c_);
    const auto buyRate = currencies.purchaseRate(p_);
    const auto nowRate = p_.isSold() ? currencies.saleRate(p_) : currencies.rateToBase(p_);
    if (!buyRate || !nowRate)
        return std::nullopt;
    const auto paid = p_.totalCost().checkedCents();
    const auto got = (p_.isSold() ? p_.saleValue() : p_.currentValue()).checkedCents();
    const auto cost = paid ? convertAmount(*paid, *buyRate, currencies.base()) : std::nullopt;
    const auto worth = got ? convertAmount(*got, *nowRate, currencies.base()) : std::nullopt;
    const auto gain = cost && worth ? worth->minus(*cost) : std::nullopt;
    return gain ? std::optional(gain->value()) : std::nullopt;
}

std::optional<int64_t> StockCells::currencyGain() const
{
    const HoldingCurrencies& currencies = currenciesOf(c_);
    const auto buyRate = currencies.purchaseRate(p_);
    const auto nowRate = p_.isSold() ? currencies.saleRate(p_) : currencies.rateToBase(p_);
    if (!buyRate || !nowRate)
        return std::nullopt;
    // One rounding, of the whole product.
    const double cents = double(p_.qty) * double(p_.buyPricePerShare) * (*nowRate - *buyRate);
    return centsOfAmount(cents / 100);
}

int64_t heldSeconds(int64_t purchaseDate, int64_t saleDate, int64_t now)
{
    if (saleDate == 0)
        return elapsed(now, purchaseDate);
    if (saleDate > purchaseDate)
        return elapsed(saleDate, purchaseDate);
    return 0;
}

std::optional<int64_t> centsOfAmount(double amount)
{
    const double cents = amount * 100;
    if (!(std::fabs(cents) < 1e15))
        return std::nullopt;
    return static_cast<int64_t>(std::llround(cents));
}
