// Text functions shared by the list cells, the summary and the report. Texts are UTF-8.
#pragma once

#include "base/text.h"

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// After trimming blanks the text is not empty and holds only letters, digits and ".", except
// that the first character may be "+" or "-". Grouping separators and "%" fail.
bool isNumericText(std::string_view text);

// A plain decimal text (optional "-", digits, optional point and digits) written in the
// locale's number form with two fraction digits (rounded half away from zero on the decimal
// digits, never through a double): the locale's grouping and separators, but the digits 0-9
// and "-" for negative numbers. Anything else gives an empty text.
std::string formatLocaleNumber(std::string_view decimal, const QLocale& locale);
// True for the texts formatLocaleNumber accepts: optional "-", digits, optional point and digits.
bool isPlainDecimal(std::string_view decimal);
// Such a text in whole cents, rounded as formatLocaleNumber rounds it (half away from zero on
// the decimal digits); none for any other text and beyond 10^15 cents.
std::optional<int64_t> decimalCents(std::string_view decimal);
// formatLocaleNumber of the integer with the separator and two fraction digits cut off.
std::string formatLocaleInteger(int64_t value, const QLocale& locale);
// "%u.%02u" of the cents, in the locale's form.
std::string formatMoneyCents(uint32_t cents, const QLocale& locale);
// Signed cents in the locale's form ("-1,234.50").
std::string formatLocaleCents(int64_t cents, const QLocale& locale);
// "%d.%02d" of the signed cents with the sign kept for amounts below one unit ("-0.50").
std::string formatSignedCents(int64_t cents);
// "+" in front when number > 0; "-" in front when number < 0 and the text has none.
std::string withSign(std::string text, double number);
// "05-Mar-2011" in local time; empty when the time cannot be converted.
std::string formatDate(int64_t time);
// "1 yr, 1 mon", "2 wks", "3 days"; empty for zero or negative counts of seconds.
std::string formatDuration(int64_t seconds);
// The local time as the number YYYYMMDDhhmmss; 0 when the time cannot be converted.
double sortableDate(int64_t time);

// printf "%0<width>.<precision>f" without the C library's locale: the point is always ".".
std::string formatFixed(double value, int precision = 2, int width = 4);

// prefix + text (written out: g++ 12 warns falsely about string::insert at the front).
std::string prefixed(std::string_view prefix, std::string_view text);
// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
// Removes the last `count` characters (UTF-8 aware); fewer when the text is shorter.
std::string dropLastChars(std::string text, int count);

// The locale whose number form the cells use: the one set by setViewLocale, otherwise the
// user's locale from the environment (LC_ALL, LC_NUMERIC, LANG).
QLocale viewLocale();
void setViewLocale(const QLocale& locale);
void resetViewLocale();
