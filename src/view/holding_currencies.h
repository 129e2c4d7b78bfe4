// The currencies of one portfolio's holdings, as a list refill, the summary, the report and the
// command line see them: the base currency the totals are shown in, the currency of every
// instrument and cash entry, the purchase rates, and today's rates into the base.
#pragma once

#include "data/exchange_rates.h"

#include <QLocale>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class BVHoldingItem;
class BVStockHoldingItem;

// The base currency a portfolio gets when the user never chose one: the currency of the
// locale's country when it has one, else USD.
std::string defaultBaseCurrency(const QLocale& locale);

// A currency code as a user types it ("eur", " EUR "): its three letters upper-cased; nothing
// for anything else.
std::optional<std::string> typedCurrencyCode(std::string_view typed);
// What is wrong with a currency a user typed for a portfolio's base or a cash or margin-debt
// entry: no currency code, or a minor unit ("GBX", "gbx": amounts are held in whole cents of a
// major unit, so totals in pence would read as pounds). Empty when the code can be used.
std::string typedCurrencyProblem(std::string_view typed);
// An exchange rate as a user types it: a decimal number with a point, above zero and below a
// billion; nothing for anything else.
std::optional<double> typedExchangeRate(std::string_view typed);

struct HoldingRate {
    std::string currency; // the instrument's currency when the rate was set ("": not known then)
    double rate = 0; // units of `base` per unit of `currency`
    // The portfolio's base when the rate was set ("": the base it has now). A rate typed in
    // another base is carried into today's base at the rate of the purchase day, never read as
    // a rate of the new base.
    std::string base = {};
};

class HoldingCurrencies {
public:
    // Instrument currencies by upper-case symbol, in major codes.
    using InstrumentCurrencies = std::unordered_map<std::string, std::string>;
    // Rates into one base by currency and day, as worked out; shared by the refills that read
    // the same rates.
    using RateMemo = std::map<std::string, std::map<int32_t, std::optional<double>>, std::less<>>;

    // Everything in `base`: nothing is converted, as before there were currencies.
    explicit HoldingCurrencies(std::string base = "USD");

    const std::string& base() const { return base_; }
    // The day (days since 1970-01-01) "today's" rates are read for.
    int32_t today() const { return today_; }

    void setToday(int32_t day);
    // Rates come from the book (without one, only the base has a rate). `memo` (may be null)
    // keeps what was worked out from it for this base across instances.
    void setRateBook(std::shared_ptr<IRateBook> book, std::shared_ptr<RateMemo> memo = nullptr);
    // Every instrument's currency at once (shared, not copied).
    void setInstrumentCurrencies(std::shared_ptr<const InstrumentCurrencies> currencies);
    // Currencies as sources give them; prices arrive already in the major unit, so only the
    // major code is kept ("GBp" is kept as "GBP"). Codes that do not read are ignored.
    void setInstrumentCurrency(std::string_view symbol, std::string_view code);
    void setPurchaseRate(int32_t holdingId, HoldingRate rate);
    // The purchase rate set for a position (not the one of its purchase day), in the base;
    // none when unset, or when it was set in another base and no rate carries it here.
    std::optional<double> chosenPurchaseRate(const BVHoldingItem& holding) const;
    void setCashCurrency(int32_t holdingId, std::string_view code);

    // The currency a holding's amounts are in: the instrument's, the cash entry's, or the base
    // when none is known (the program's single-currency past).
    const std::string& currencyOf(const BVHoldingItem& holding) const;
    bool isInBase(const BVHoldingItem& holding) const { return currencyOf(holding) == base_; }
    // Whether the currency of a holding is known: a security's once a source named it (until
    // then it counts in the base, as before there were currencies, but is not said to be in
    // it); a cash or margin-debt entry's always (its own, else the base's).
    bool isCurrencyKnown(const BVHoldingItem& holding) const;
    // Units of base per unit of `currency` on a day; nothing without a rate.
    std::optional<double> rateToBase(std::string_view currency, int32_t day) const;
    // The holding's rate into base today.
    std::optional<double> rateToBase(const BVHoldingItem& holding) const;
    // Why rates could not be read; empty when none failed.
    std::string rateFailure() const { return book_ ? book_->failure() : std::string(); }
    // The rate a position was bought at: the one set for it while its currency was the same,
    // else the rate of its purchase day (today's when it has no date).
    std::optional<double> purchaseRate(const BVStockHoldingItem& position) const;
    // The rate of the day a sold position was sold (today's when it has no sale date).
    std::optional<double> saleRate(const BVStockHoldingItem& position) const;

private:
    // What the columns of one holding ask for, worked out once per holding: a list asks for
    // its rates from several cells of every row.
    struct Rates {
        std::string currency;
        std::optional<double> today, bought, sold;
    };
    const Rates& ratesOf(const BVHoldingItem& holding) const;
    const std::string& findCurrency(const BVHoldingItem& holding) const;
    // What was worked out holds no longer once the currencies or rates change.
    void forget();
    // The rate of the local day of a stored date (0: today).
    std::optional<double> rateOnDate(std::string_view currency, int64_t date) const;
    // A rate set for the position, carried into the base; nothing without the rate that does.
    std::optional<double> setRateInBase(const HoldingRate& set, const BVStockHoldingItem& position) const;

    std::string base_;
    int32_t today_ = 0;
    std::shared_ptr<IRateBook> book_;
    std::shared_ptr<const InstrumentCurrencies> instruments_;
    std::map<int32_t, HoldingRate> purchaseRates_;
    std::map<int32_t, std::string> cash_;
    // Thousands of rows ask for a few currencies on a few hundred days.
    std::shared_ptr<RateMemo> memo_;
    mutable std::unordered_map<int32_t, Rates> holdingRates_;
    // Every holding in the base (no currency known, no rates): nothing to look up or remember.
    Rates inBase_;
};
