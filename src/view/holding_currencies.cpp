#include "view/holding_currencies.h"

#include "base/local_day.h"
#include "base/text.h"
#include "data/holdings.h"
#include "view/textformat.h"

#include <cctype>

std::string defaultBaseCurrency(const QLocale& locale)
{
    const std::string code = locale.currencySymbol(QLocale::CurrencyIsoCode).toStdString();
    return isCurrencyCode(code) ? code : "USD";
}

std::optional<std::string> typedCurrencyCode(std::string_view typed)
{
    const std::string text = trimBlanks(std::string(typed));
    std::string code;
    for (char c : text)
        code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return isCurrencyCode(code) ? std::optional(code) : std::nullopt;
}

std::optional<double> typedExchangeRate(std::string_view typed)
{
    const std::string text = trimBlanks(std::string(typed));
    if (!isPlainDecimal(text) || text[0] == '-')
        return std::nullopt;
    const double rate = readDecimalNumber(text);
    return rate > 0 && rate < 1e9 ? std::optional(rate) : std::nullopt;
}

HoldingCurrencies::HoldingCurrencies(std::string base)
    : base_(std::move(base))
{
}

namespace {

std::string upperSymbol(std::string_view symbol)
{
    std::string out(symbol);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

void HoldingCurrencies::setInstrumentCurrency(std::string_view symbol, std::string_view code)
{
    if (auto unit = majorUnitOf(code))
        instruments_[upperSymbol(symbol)] = unit->code;
}

void HoldingCurrencies::setPurchaseRate(int32_t holdingId, HoldingRate rate)
{
    if (auto unit = majorUnitOf(rate.currency))
        rate.currency = unit->code;
    purchaseRates_[holdingId] = std::move(rate);
}

void HoldingCurrencies::setCashCurrency(int32_t holdingId, std::string_view code)
{
    if (auto unit = majorUnitOf(code))
        cash_[holdingId] = unit->code;
}

std::string HoldingCurrencies::currencyOf(const BVHoldingItem& holding) const
{
    if (holding.kind() == BVHoldingItem::Stock) {
        const auto& position = static_cast<const BVStockHoldingItem&>(holding);
        auto found = instruments_.find(
            upperSymbol(position.quote->symbol.empty() ? position.name : position.quote->symbol));
        return found == instruments_.end() ? base_ : found->second;
    }
    auto found = cash_.find(holding.id);
    return found == cash_.end() ? base_ : found->second;
}

std::optional<double> HoldingCurrencies::rateToBase(std::string_view currency, int32_t day) const
{
    if (currency == base_)
        return 1.0;
    if (!book_)
        return std::nullopt;
    const auto key = std::make_pair(std::string(currency), day);
    auto found = memo_.find(key);
    if (found != memo_.end())
        return found->second;
    const std::optional<double> rate = crossRate(*book_, currency, base_, day);
    memo_.emplace(key, rate);
    return rate;
}

std::optional<double> HoldingCurrencies::rateToBase(const BVHoldingItem& holding) const
{
    return rateToBase(currencyOf(holding), today_);
}

std::optional<double> HoldingCurrencies::purchaseRate(const BVStockHoldingItem& position) const
{
    const std::string currency = currencyOf(position);
    auto set = purchaseRates_.find(position.id);
    // A rate set before the instrument's currency was known holds for the currency it has.
    if (set != purchaseRates_.end() && (set->second.currency == currency || set->second.currency.empty())
        && set->second.rate > 0)
        return set->second.rate;
    return rateToBase(currency, position.purchaseDate != 0 ? localDayOf(position.purchaseDate) : today_);
}

std::optional<double> HoldingCurrencies::saleRate(const BVStockHoldingItem& position) const
{
    return rateToBase(currencyOf(position), position.saleDate != 0 ? localDayOf(position.saleDate) : today_);
}
