/*
 * Converts amounts between currencies, including prices quoted in minor units such as pence. Codes
 * are first reduced to a major currency and a count of minor digits; crossRate then looks up the
 * major rate in the caller's rate book and scales it by a power of ten. convertCents applies such
 * a rate to whole cents. An unusable code, rate or result gives nullopt.
 */
#include "data/exchange_rates.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

struct MinorUnit {
    std::string_view source;
    std::string_view major;
};

// "GBp" is pence while "GBP" is pounds, so these two are compared exactly.
constexpr std::array<MinorUnit, 2> kMixedCaseMinorUnits = { {
    { "GBp", "GBP" },
    { "ZAc", "ZAR" },
} };
// No major currency is called GBX, ZAC or ILA: these are compared in any case, so a source that
// writes "gbx" or "Zac" still gets its prices divided.
constexpr std::array<MinorUnit, 3> kMinorUnits = { {
    { "GBX", "GBP" },
    { "ZAC", "ZAR" },
    { "ILA", "ILS" },
} };

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The same currency is 1 without asking the book. Otherwise the direct rate wins over the inverted
// opposite one: a held 1.25 for the other direction gives 0.8.
std::optional<double> heldRate(IRateBook& book, std::string_view from, std::string_view to, int32_t day)
{
    if (from == to)
        return 1.0;
    if (auto direct = book.rate(from, to, day))
        return direct;
    if (auto inverse = book.rate(to, from, day))
        return 1.0 / *inverse;
    return std::nullopt;
}

} // namespace

double powerOfTen(int exponent)
{
    static constexpr double kPowers[]
        = { 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6 };
    // Outside -6 to 6 the result is 0, which convertCents refuses as a rate.
    if (exponent < -6 || exponent > 6)
        return 0.0;
    return kPowers[exponent + 6];
}

std::optional<CurrencyUnit> majorUnitOf(std::string_view sourceCode)
{
    if (sourceCode.size() != 3)
        return std::nullopt;
    // Has to run before the upper-casing below, which would turn "GBp" into "GBP" and make pence
    // count as pounds.
    for (const MinorUnit& minor : kMixedCaseMinorUnits) {
        if (sourceCode == minor.source)
            return CurrencyUnit { std::string(minor.major), 2 };
    }
    CurrencyUnit unit;
    for (char c : sourceCode) {
        if (!isAsciiLetter(c))
            return std::nullopt;
        unit.code.push_back(c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    for (const MinorUnit& minor : kMinorUnits) {
        if (unit.code == minor.source)
            return CurrencyUnit { std::string(minor.major), 2 };
    }
    return unit;
}

std::optional<std::string> majorCodeOfMinorUnit(std::string_view code)
{
    const std::optional<CurrencyUnit> unit = majorUnitOf(code);
    return unit && unit->minorDigits != 0 ? std::optional(unit->code) : std::nullopt;
}

bool isCurrencyCode(std::string_view code)
{
    if (code.size() != 3)
        return false;
    for (char c : code) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

std::optional<double> crossRate(IRateBook& book, std::string_view from, std::string_view to, int32_t day)
{
    const std::optional<CurrencyUnit> source = majorUnitOf(from);
    const std::optional<CurrencyUnit> target = majorUnitOf(to);
    if (!source || !target)
        return std::nullopt;
    // From "GBp" to "GBP" this is 10^(0 - 2) = 0.01, so 250 pence become 2.50 pounds.
    const double factor = powerOfTen(target->minorDigits - source->minorDigits);
    if (auto held = heldRate(book, source->code, target->code, day))
        return *held * factor;
    for (std::string_view pivot : { std::string_view("USD"), std::string_view("EUR") }) {
        // With the pivot at either end, one leg would be 1 and the other the lookup that has just
        // failed.
        if (pivot == source->code || pivot == target->code)
            continue;
        auto first = heldRate(book, source->code, pivot, day);
        if (!first)
            continue;
        if (auto second = heldRate(book, pivot, target->code, day))
            return *first * *second * factor;
    }
    return std::nullopt;
}

std::optional<int64_t> convertCents(int64_t cents, double rate)
{
    if (!std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    // Halves round away from zero: 1001 cents at 0.5 are 500.5 and give 501, and -1001 gives -501.
    const double converted = std::round(static_cast<double>(cents) * rate);
    // 2^62 keeps the cast exact and leaves room to add converted amounts together.
    constexpr double kLimit = 4611686018427387904.0;
    if (!std::isfinite(converted) || std::fabs(converted) >= kLimit)
        return std::nullopt;
    return static_cast<int64_t>(converted);
}

std::optional<Cents> convertAmount(const Cents& amount, double rate, std::string_view currency)
{
    const std::optional<int64_t> cents = convertCents(amount.value(), rate);
    return cents ? std::optional(Cents(*cents, currency)) : std::nullopt;
}
