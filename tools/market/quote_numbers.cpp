/*
 * Formats quote figures as text, each call writing into its own local buffer. Precision and unit
 * are chosen from the value before rounding, and no state is kept between calls.
 */
#include "tools/market/quote_numbers.h"

#include <cmath>
#include <cstdio>

std::string quotePriceText(double value, QuoteNumberForm form)
{
    // Zero is kept out of the four-decimal case, so it prints as "0.00" while 0.5 prints as
    // "0.5000".
    const bool fine = form.fineSmallFigures && std::fabs(value) < 1 && value != 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, fine ? "%.4f" : "%.2f", value);
    return buffer;
}

std::string quoteChangeText(double value, QuoteNumberForm form)
{
    const bool fine = form.fineSmallFigures && std::fabs(value) < 0.01 && value != 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, fine ? "%+.4f" : "%+.2f", value);
    return buffer;
}

std::string quotePercentChangeText(double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.2f%%", value);
    return buffer;
}

std::string quoteBigNumberText(double value, QuoteNumberForm form)
{
    char buffer[48];
    // Largest unit first, as each test has only a lower bound: 2.5e9 would also pass the million
    // test.
    if (form.trillions && value >= 1e12)
        std::snprintf(buffer, sizeof buffer, "%.2fT", value / 1e12);
    else if (value >= 1e9)
        std::snprintf(buffer, sizeof buffer, "%.2fB", value / 1e9);
    else if (value >= 1e6)
        std::snprintf(buffer, sizeof buffer, "%.2fM", value / 1e6);
    else
        std::snprintf(buffer, sizeof buffer, "%.2fK", value / 1e3);
    return buffer;
}
