// Money in the user's number form: typed amounts read in the locale's form beside the plain
// one, and the one form a window shows an amount in.
#pragma once

#include "base/money.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// How a typed amount is read: the form above always and, with a `locale`, also that locale's
// written form, digits grouped in threes by its separator and its decimal separator
// ("1,234.56", "1.234,56", "1234,56"), the form the lists show. A text the two forms read
// differently ("1.000" where "." groups) is refused rather than guessed. Without a locale only
// readMoney's form passes (the command line keeps it).
bool readTypedMoney(std::string_view text, const QLocale* locale, int64_t& cents);

// A quantity: the trimmed text is digits, with a `locale` also digits grouped in threes by its
// separator ("1,000"). Anything else (a point, a sign, letters) is refused: never cut to its
// leading digits. Values beyond 10^15 read as 10^15.
bool readWholeNumber(std::string_view text, const QLocale* locale, int64_t& value);

// The message for an amount that is in neither form, with an example of each.
std::string amountFormMessage(const QLocale* locale);

// ---- shown amounts

// An amount as a window shows it: the locale's digits, grouping, decimal point and minus sign
// with two decimals ("-1,234.50" in English, "-1.234,50" in German), exactly, never through a
// double.
QString localeMoneyText(const Cents& cents, const QLocale& locale = QLocale());
