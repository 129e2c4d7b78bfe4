/*
 * Finds the currency of each holding in a portfolio and the rates that carry its amounts into the
 * base currency. The setters fill the tables of instrument currencies, cash currencies and
 * purchase rates, and drop what was worked out from the older state. Questions about a holding go
 * through ratesOf, which asks findCurrency for the currency and rateToBase for the rates, then
 * keeps the answer by holding id. Rates by currency and day sit in a second cache, the memo, which
 * several instances can share. A rate that cannot be found stays an empty optional and is never
 * replaced by 1.
 */
#include "view/holding_currencies.h"

#include "base/local_day.h"
#include "base/messages.h"
#include "base/text.h"
#include "data/holdings.h"
#include "view/textformat.h"

#include <algorithm>

std::string defaultBaseCurrency(const QLocale& locale)
{
    const std::string code = locale.currencySymbol(QLocale::CurrencyIsoCode).toStdString();
    return isCurrencyCode(code) ? code : "USD";
}

std::optional<std::string> typedCurrencyCode(std::string_view typed)
{
    const std::string code = asciiUpper(trimBlanks(typed));
    return isCurrencyCode(code) ? std::optional(code) : std::nullopt;
}

std::string typedCurrencyProblem(std::string_view typed)
{
    const std::optional<std::string> code = typedCurrencyCode(typed);
    if (!code)
        return formatMessage(kMsgCurrencyCodeInvalid, std::string(typed));
    // A minor unit such as "GBX" passes the check above as a code, so it needs this second one. It
    // looks up the upper-cased code, while the message quotes the text as the user typed it.
    if (auto major = majorCodeOfMinorUnit(*code))
        return formatMessage(kMsgCurrencyMinorUnit, trimBlanks(std::string(typed)), *major, *major);
    return {};
}

std::optional<double> typedExchangeRate(std::string_view typed)
{
    const std::string text = trimBlanks(std::string(typed));
    if (!isPlainDecimal(text) || text[0] == '-')
        return std::nullopt;
    const double rate = readDecimalNumber(text);
    // Both ends are excluded: "0.00" is a plain decimal but reads as 0 and gives nothing, and so
    // does "1000000000".
    return rate > 0 && rate < 1e9 ? std::optional(rate) : std::nullopt;
}

// inBase_ copies the member base_, not the moved-from argument. That works because base_ is
// declared before inBase_ in the class, and members are initialized in that order.
HoldingCurrencies::HoldingCurrencies(std::string base)
    : base_(std::move(base))
    , instruments_(std::make_shared<InstrumentCurrencies>())
    , memo_(std::make_shared<RateMemo>())
    , inBase_ { base_, 1.0, 1.0, 1.0 }
{
}

// The forget() here also lets go of a memo passed to setRateBook, so set the day before the rate
// book when the memo is to stay shared.
void HoldingCurrencies::setToday(int32_t day)
{
    today_ = day;
    forget();
}

void HoldingCurrencies::setRateBook(std::shared_ptr<IRateBook> book, std::shared_ptr<RateMemo> memo)
{
    book_ = std::move(book);
    // Must run before the new memo is taken, since forget() would replace it with an empty one.
    // The memo's keys hold neither base nor book, so a memo passed in has to belong to this same
    // pair.
    forget();
    if (memo)
        memo_ = std::move(memo);
}

void HoldingCurrencies::setInstrumentCurrencies(std::shared_ptr<const InstrumentCurrencies> currencies)
{
    // A null argument becomes an empty table, because instruments_ is dereferenced elsewhere
    // without a check.
    instruments_ = currencies ? std::move(currencies) : std::make_shared<InstrumentCurrencies>();
    // Only the rates per holding depend on this table. The memo goes by currency and day, so it
    // stays valid, and shared.
    holdingRates_.clear();
}

void HoldingCurrencies::forget()
{
    // A memo shared with other instances stays theirs: this one starts a new one.
    memo_ = std::make_shared<RateMemo>();
    holdingRates_.clear();
}

void HoldingCurrencies::setInstrumentCurrency(std::string_view symbol, std::string_view code)
{
    if (auto unit = majorUnitOf(code)) {
        // The table may be shared with other instances, so it is copied, changed and swapped in.
        // Each call copies the whole table; setInstrumentCurrencies suits many symbols at once.
        auto changed = std::make_shared<InstrumentCurrencies>(*instruments_);
        (*changed)[asciiUpper(symbol)] = unit->code;
        instruments_ = std::move(changed);
    }
    forget();
}

// Both codes are brought to their major form so that they compare equal to the instrument
// currencies and to base_; a code that does not read stays as given.
void HoldingCurrencies::setPurchaseRate(int32_t holdingId, HoldingRate rate)
{
    if (auto unit = majorUnitOf(rate.currency))
        rate.currency = unit->code;
    if (auto unit = majorUnitOf(rate.base))
        rate.base = unit->code;
    purchaseRates_[holdingId] = std::move(rate);
    forget();
}

std::optional<double> HoldingCurrencies::chosenPurchaseRate(const BVHoldingItem& holding) const
{
    auto set = purchaseRates_.find(holding.id);
    // The kind is checked before the cast below, which is valid for stock positions only.
    if (set == purchaseRates_.end() || holding.kind() != BVHoldingItem::Stock)
        return std::nullopt;
    return setRateInBase(set->second, static_cast<const BVStockHoldingItem&>(holding));
}

std::optional<double> HoldingCurrencies::setRateInBase(
    const HoldingRate& set, const BVStockHoldingItem& position) const
{
    if (set.base.empty() || set.base == base_)
        return set.rate;
    // Typed as units of another base: that base's rate into this one on the purchase day.
    const std::optional<double> carried = rateOnDate(set.base, position.purchaseDate);
    // For example, 0.90 EUR per USD was set and the base is now GBP: with 0.85 GBP per EUR on the
    // purchase day, the result is 0.765 GBP per USD.
    return carried ? std::optional(set.rate * *carried) : std::nullopt;
}

void HoldingCurrencies::setCashCurrency(int32_t holdingId, std::string_view code)
{
    if (auto unit = majorUnitOf(code))
        cash_[holdingId] = unit->code;
    forget();
}

const std::string& HoldingCurrencies::currencyOf(const BVHoldingItem& holding) const
{
    return ratesOf(holding).currency;
}

// Returns a reference into one of the tables or to base_, which holds only until that table
// changes; ratesOf copies it at once.
const std::string& HoldingCurrencies::findCurrency(const BVHoldingItem& holding) const
{
    if (holding.kind() == BVHoldingItem::Stock) {
        const auto& position = static_cast<const BVStockHoldingItem&>(holding);
        const std::string& symbol = position.quote->symbol.empty() ? position.name : position.quote->symbol;
        // The database keeps symbols upper-cased; only another spelling costs a copy.
        auto found = instruments_->find(symbol);
        if (found == instruments_->end()
            && std::any_of(symbol.begin(), symbol.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            found = instruments_->find(asciiUpper(symbol));
        return found == instruments_->end() ? base_ : found->second;
    }
    auto found = cash_.find(holding.id);
    return found == cash_.end() ? base_ : found->second;
}

// findCurrency answers with the base for an unknown symbol too, so its result cannot tell the two
// apart. This repeats its choice of symbol and asks only whether there is an entry.
bool HoldingCurrencies::isCurrencyKnown(const BVHoldingItem& holding) const
{
    if (holding.kind() != BVHoldingItem::Stock)
        return true;
    const auto& position = static_cast<const BVStockHoldingItem&>(holding);
    const std::string& symbol = position.quote->symbol.empty() ? position.name : position.quote->symbol;
    return instruments_->count(symbol) != 0 || instruments_->count(asciiUpper(symbol)) != 0;
}

std::optional<double> HoldingCurrencies::rateToBase(std::string_view currency, int32_t day) const
{
    if (currency == base_)
        return 1.0;
    if (!book_)
        return std::nullopt;
    auto days = memo_->find(currency);
    if (days == memo_->end())
        days = memo_->emplace(std::string(currency), std::map<int32_t, std::optional<double>>()).first;
    auto found = days->second.find(day);
    if (found != days->second.end())
        return found->second;
    const std::optional<double> rate = crossRate(*book_, currency, base_, day);
    // A failed lookup is remembered as well, so a missing rate is not asked for again. Rates added
    // to the book later show only once the memo is replaced.
    days->second.emplace(day, rate);
    return rate;
}

std::optional<double> HoldingCurrencies::rateToBase(const BVHoldingItem& holding) const
{
    return ratesOf(holding).today;
}

std::optional<double> HoldingCurrencies::purchaseRate(const BVStockHoldingItem& position) const
{
    return ratesOf(position).bought;
}

std::optional<double> HoldingCurrencies::saleRate(const BVStockHoldingItem& position) const
{
    return ratesOf(position).sold;
}

// The returned reference stays valid while other holdings are added to the map, but not after a
// setter clears it. Entries go by id alone, so a changed date or symbol of a holding is seen only
// after such a clearing.
const HoldingCurrencies::Rates& HoldingCurrencies::ratesOf(const BVHoldingItem& holding) const
{
    if (instruments_->empty() && cash_.empty())
        return inBase_;
    auto known = holdingRates_.find(holding.id);
    if (known != holdingRates_.end())
        return known->second;
    Rates rates;
    rates.currency = findCurrency(holding);
    const std::string& currency = rates.currency;
    rates.today = rateToBase(currency, today_);
    if (holding.kind() == BVHoldingItem::Stock) {
        const auto& position = static_cast<const BVStockHoldingItem&>(holding);
        // A rate set before the instrument's currency was known holds for the currency it has.
        auto set = purchaseRates_.find(position.id);
        // Nothing is converted here, so a purchase rate set for the position has no effect.
        if (currency == base_)
            rates.bought = rates.sold = 1.0;
        else {
            if (set != purchaseRates_.end()
                && (set->second.currency == currency || set->second.currency.empty()) && set->second.rate > 0)
                rates.bought = setRateInBase(set->second, position);
            else
                rates.bought = rateOnDate(currency, position.purchaseDate);
            rates.sold = rateOnDate(currency, position.saleDate);
        }
    }
    return holdingRates_.emplace(holding.id, rates).first->second;
}

std::optional<double> HoldingCurrencies::rateOnDate(std::string_view currency, int64_t date) const
{
    return rateToBase(currency, date == 0 ? today_ : localDayOf(date));
}
