// The numbers of a quote line as the local finance service writes them, in both its modes (the
// simulated market and today's public sources), so the two never drift apart.
#pragma once

#include <string>

// What each mode writes differently.
struct QuoteNumberForm {
    // Four decimals for a price under 1 and a change under 0.01 (pence shares, a move under a
    // cent), else two. The simulated market's prices are whole cents and always have two.
    bool fineSmallFigures = false;
    // "3.67T" for a trillion and more; without it such a number stays in billions ("3670.00B").
    bool trillions = false;
};

// "12.34", "0.0123".
std::string quotePriceText(double value, QuoteNumberForm form);
// "+1.25", "-0.0040".
std::string quoteChangeText(double value, QuoteNumberForm form);
// "+1.25%".
std::string quotePercentChangeText(double value);
// "3.67T", "40.23B", "654.17M", "12.30K".
std::string quoteBigNumberText(double value, QuoteNumberForm form);
