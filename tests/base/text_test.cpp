/*
 * Checks the UTF-8 functions of base/text.h against two tables of byte strings. One test asks only
 * whether a whole text is valid; the other decodes the character at an index and follows how far
 * that index moves. Both loops name the failing case and go on to the next one.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextTest, Utf8Check)
{
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The last row splits its literal because a hex escape takes in every hex digit after it:
    // written as one piece, the A would become part of the escape.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "Growth fund", true },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "lone continuation byte", "\x80", false },
        { "Latin-1 byte", "caf\xe9", false },
        { "overlong slash", "\xc0\xaf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "cut at the end", "ab\xe2\x82", false },
        { "ASCII after a lead byte",
            "\xc3"
            "A",
            false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.name;
}

TEST(TextTest, NextUtf8CodePointDecodesOneCharacterAndStopsAtAFault)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        char32_t code; // when ok
        size_t next; // where `i` stands afterwards
    };
    const Case cases[] = {
        { "ASCII", "A", true, U'A', 1 },
        { "two bytes", "\xc3\xa9", true, U'\u00e9', 2 },
        { "three bytes", "\xe2\x82\xac", true, U'\u20ac', 3 },
        { "four bytes", "\xf0\x9f\x98\x80", true, U'\U0001f600', 4 },
        { "overlong", "\xc0\xaf", false, 0, 0 },
        { "surrogate", "\xed\xa0\x80", false, 0, 0 },
        { "cut short", "\xe2\x82", false, 0, 0 },
    };
    for (const Case& c : cases) {
        size_t i = 0;
        char32_t code = 0;
        EXPECT_EQ(nextUtf8CodePoint(c.text, i, code), c.ok) << c.name;
        // A fault must leave the index at 0, while a decoded character moves it by its byte count,
        // such as 3 for the euro sign.
        EXPECT_EQ(i, c.next) << c.name;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
}
