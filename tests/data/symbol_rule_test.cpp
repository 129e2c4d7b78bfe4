/*
 * Pins down which texts isValidSymbol() accepts, with a table that goes from ordinary symbols over
 * the length limit to blanks, control characters and broken UTF-8.
 */
#include "data/symbol_rule.h"

#include <gtest/gtest.h>

#include <string>

// Blanks and controls are judged by character, not by byte: c2 85, c2 a0 and e3 80 80 are each one
// refused character, while c3 a9 is a letter and passes.
TEST(SymbolRuleTest, SymbolsOfOneTo24CharactersWithoutBlanksOrControls)
{
    struct Case {
        const char* name;
        std::string symbol;
        bool valid;
    };
    const Case cases[] = {
        { "plain", "IBM", true },
        { "one character", "F", true },
        { "index", "^DJI", true },
        { "exchange suffix and digits", "ESH27.CME", true },
        { "24 characters", std::string(24, 'A'), true },
        { "24 characters of two bytes each",
            [] {
                std::string s;
                // Makes 48 bytes but 24 characters, so a limit that counted bytes would refuse it.
                for (int i = 0; i < 24; ++i)
                    s += "\xc3\xa9"; // é
                return s;
            }(),
            true },
        { "empty", "", false },
        { "25 characters", std::string(25, 'A'), false },
        { "65 characters", std::string(65, 'A'), false },
        { "inner blank", "BRK B", false },
        { "leading blank", " IBM", false },
        { "tab", "IB\tM", false },
        { "line break", "IBM\n", false },
        { "nul byte", std::string("IB\0M", 4), false },
        { "delete", "IBM\x7f", false },
        { "C1 control", "IB\xc2\x85M", false },
        { "no-break space", "IB\xc2\xa0M", false },
        { "ideographic space", "IB\xe3\x80\x80M", false },
        { "broken UTF-8", "IB\xff", false },
        { "cut UTF-8 sequence", "IB\xc3", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidSymbol(c.symbol), c.valid) << c.name;
}
