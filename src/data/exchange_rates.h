// Currency codes as sources give them, and amounts carried from one currency to another.
// Sources quote some exchanges in a minor unit (London in pence, Johannesburg in cents, Tel Aviv
// in agorot); the program holds every amount in the major unit, so a price is divided as it
// arrives and a London share is never worth a hundred times too much.
#pragma once

#include "base/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 10^exponent for exponents from -6 to 6, each the double nearest the exact power (0.01 as the
// literal writes it, never a pow() result that may lie one bit off); 0 outside that range.
double powerOfTen(int exponent);

// A source's currency code read as a major currency and the count of decimal digits its amounts
// are shifted by to get there: "GBp" and "GBX" give GBP and 2 (pence), "ZAc" and "ZAC" give ZAR
// and 2, "ILA" gives ILS and 2, GBX, ZAC and ILA in any case ("gbx", "Zac"); any other code is
// upper-cased with 0 ("gbp" is pounds). Nothing for a text that is not three letters.
struct CurrencyUnit {
    std::string code;
    int minorDigits = 0;
    // The factor that carries an amount of this unit into the major one: 0.01 for pence.
    double toMajor() const { return powerOfTen(-minorDigits); }
    bool operator==(const CurrencyUnit&) const = default;
};
std::optional<CurrencyUnit> majorUnitOf(std::string_view sourceCode);

// The major currency of a code that names a minor unit ("GBX" and "gbx" give GBP); nothing for
// any other code. Amounts a user types are whole cents of a major unit, so a minor unit can be
// neither a portfolio's base nor the currency of an entry.
std::optional<std::string> majorCodeOfMinorUnit(std::string_view code);

// Three upper-case ASCII letters, as ISO 4217 writes a currency.
bool isCurrencyCode(std::string_view code);

// Units of `quote` paid for one unit of `base`, on a day (days since 1970-01-01): the last rate
// known on or before that day, never a later one.
class IRateBook {
public:
    virtual ~IRateBook() = default;
    virtual std::optional<double> rate(std::string_view base, std::string_view quote, int32_t day) = 0;
    // Why rates could not be read (a store that failed); empty when every read succeeded. A
    // rate that could not be read is no rate, and this says why.
    virtual std::string failure() const { return {}; }
};

// The rate from one currency to another on a day: 1 for the same currency, else the pair as
// held, its inverse, or the two legs through USD (then EUR) when the pair itself is not held.
// Minor units are accepted on either side ("GBX" to "USD"). Nothing when no path has a rate:
// an amount without a rate is never converted one to one.
std::optional<double> crossRate(IRateBook& book, std::string_view from, std::string_view to, int32_t day);

// Whole cents of one currency in whole cents of another at `rate`, rounded once to the nearest
// cent (halves away from zero). Nothing when the result does not fit or the rate is not a
// finite number above zero.
std::optional<int64_t> convertCents(int64_t cents, double rate);
// The same for checked cents; the result is an amount of `currency` (the target's code).
std::optional<Cents> convertAmount(const Cents& amount, double rate, std::string_view currency);
