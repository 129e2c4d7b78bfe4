/*
 * Checks how settings text is parsed, looked up and written back, and how the ASCII text helpers
 * treat case and blanks. Each profile is filled from a string by loadText. Edits are judged by the
 * exact text that toText gives back.
 */
#include "base/iniprofile.h"
#include "base/text.h"

#include <gtest/gtest.h>

TEST(IniProfileTest, SettingsAreReadAsProfileReadersTakeThem)
{
    IniProfile profile;
    profile.loadText(
        "[services]\nquotehost = \" q.localhost:9 \" \nPort=5000\nBig=70000\nWord=12a\nEmpty=\n");
    struct Case {
        const char* key;
        std::optional<std::string> text;
        int number; // read with fallback -1 in 1..65535
    } cases[] = {
        { "QuoteHost", "q.localhost:9", -1 }, // any case, trimmed, quotes taken off
        { "PORT", "5000", 5000 },
        { "Big", "70000", -1 }, // out of range
        { "Word", "12a", -1 }, // not a whole number
        { "Empty", "", -1 },
        { "Missing", std::nullopt, -1 },
    };
    for (const Case& c : cases) {
        // An empty value still counts as present: Empty gives "" and Missing gives nullopt, though
        // number falls back to -1 for both.
        EXPECT_EQ(c.text, profile.text("Services", c.key)) << c.key;
        EXPECT_EQ(c.number, profile.number("SERVICES", c.key, -1, 1, 65535)) << c.key;
    }
}

TEST(IniProfileTest, ReplacingASectionAgainAndAgainChangesNothingElse)
{
    IniProfile profile;
    profile.loadText("[A]\nx=1\n\n[Services]\nOld=1\n\n\n[B]\ny=2\n");
    std::string first;
    // Each round loads the text the last one wrote, so a blank line gained per pass would show
    // from round 1 on. Round 0 already turns the two blank lines before [B] into one.
    for (int round = 0; round < 3; ++round) {
        profile.clearSection("services");
        profile.setValue("Services", "Source", "live");
        const std::string text = profile.toText();
        if (round == 0)
            first = text;
        EXPECT_EQ(first, text) << "round " << round;
        profile.loadText(text);
    }
    EXPECT_EQ("[A]\nx=1\n\n[Services]\nSource=live\n\n[B]\ny=2\n", first);
}

TEST(TextTest, AsciiCaseAndBlanks)
{
    EXPECT_EQ("abc-é", asciiLower("AbC-é"));
    EXPECT_EQ("ABC-é", asciiUpper("aBc-é"));
    EXPECT_TRUE(asciiEqualsNoCase("Services", "sERVICES"));
    EXPECT_FALSE(asciiEqualsNoCase("Service", "Services"));
    EXPECT_EQ("a b", trimBlanks(" \t a b\r\n"));
    EXPECT_EQ("", trimBlanks(" \n "));
}
