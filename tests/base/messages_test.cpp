/*
 * Checks the table of user messages and the filling of their placeholders. Fixed ids are looked up
 * with messageText, and formatMessage or fillMessage put arguments into the texts. The last test
 * reads the header's source at run time and looks up each id it finds there, so the source folder
 * must still be in place when the tests run.
 */
#include "base/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

TEST(MessagesTest, TextsAndArguments)
{
    EXPECT_STREQ(messageText(kMsgOpenDatabaseFailed),
        "An error occured while opening the Bourselle\ndatabase.  The database file may be corrupt.");
    // An unknown id gives an empty string; the table tests below take that as the sign of a
    // missing text.
    EXPECT_STREQ(messageText(99999), "");
    EXPECT_EQ(formatMessage(kMsgPortfolioExists, std::string("Growth")),
        "\"Growth\"\n\nThis portfolio already exists.");
    // An argument is inserted as it is, never read as a format.
    EXPECT_EQ(formatMessage(kMsgAddPositionFailed, std::string("%s%d")),
        "\"%s%d\"\n\nBourselle was unable to add this position.");
    EXPECT_EQ(formatMessage(kMsgSoldQuantityRange, 100LL),
        "Please specify the number of shares sold\nas a quantity between 1 and 100.");
    EXPECT_EQ(formatMessage(kMsgBackupCopyFailed, std::string("/d/backup/Bourselle_3.db")),
        "[ /d/backup/Bourselle_3.db ]\n\nBourselle was unable to create this backup of its database.");
}

TEST(MessagesTest, FillsEveryArgumentForm)
{
    // The filled texts are worked out while this array is built; the loop only compares them.
    // Filling must go on behind an inserted argument: with "%s" and "b" for "%s %s", starting over
    // from the front would give "b %s" instead of "%s b".
    struct Case {
        const char* name;
        std::string filled;
        std::string expected;
    } cases[] = {
        { "number then text", formatMessage(kMsgLookupMatches, 12, "IBM"), " 12 securities matched \"IBM\"" },
        { "six texts", formatMessage(kMsgQuoteBarIndex, "^DJI", "Dow", "1.00", "4:00pm", "+1", "+1%"),
            " ^DJI (Dow)  1.00 at 4:00pm  (+1, +1%) " },
        { "unsigned and negative numbers", fillMessage("%d/%d", { 4000000000u, -7 }), "4000000000/-7" },
        { "a percent that is no placeholder stays", formatMessage(kMsgMarginEquityRange),
            "Please specify a margin equity between\n1% and 100%." },
        { "placeholders beyond the arguments stay", fillMessage("%s and %s", { "a" }), "a and %s" },
        { "arguments beyond the placeholders are dropped", fillMessage("%s.", { "a", "b" }), "a." },
        { "a number for %s and a text for %d", fillMessage("%s-%d", { 5, "x" }), "5-x" },
        { "placeholders in an argument stay as they are", fillMessage("%s %s", { "%s", "b" }), "%s b" },
        { "a trailing percent", fillMessage("100%", { "a" }), "100%" },
        { "the first %s only", formatText("%s %s", "a"), "a %s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.filled, c.expected) << c.name;
}

TEST(MessagesTest, EveryNamedTextIsInTheTable)
{
    // The first and last names of each range, and the texts the command line prints.
    for (int id :
        { kMsgNoSuchSymbol, kMsgPageCount, kMsgCreateDatabaseFailed, kMsgBackupConfirm, kMsgSymbolInvalid,
            kMsgSourceNotSaved, kMsgNotImplemented, kMsgCliItemsFound, kMsgUpdateFailed, kMsgExportFailed })
        EXPECT_STRNE(messageText(id), "") << id;
}

// A name added to the list without its text would show the user an empty box.
TEST(MessagesTest, EveryNameInTheHeaderHasOneText)
{
    std::ifstream header(BOURSELLE_SOURCE_DIR "/base/messages.h");
    ASSERT_TRUE(header.is_open());
    std::stringstream content;
    content << header.rdbuf();
    const std::string text = content.str();
    // Only entries written as a name, " = ", digits and a comma are matched. A name without its
    // own number, or a last one without a comma, would go unchecked.
    static const std::regex entry(R"((kMsg\w+) = (\d+),)");
    std::set<int> seen;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator();
         ++it) {
        const int id = std::stoi((*it)[2].str());
        EXPECT_STRNE(messageText(id), "") << (*it)[1].str();
        // insert reports false when the id is already in the set, which is how two names sharing a
        // number are caught.
        EXPECT_TRUE(seen.insert(id).second) << (*it)[1].str() << " repeats the number " << id;
    }
    // Without this floor the test would pass with nothing checked if the header's layout changed
    // and the pattern matched no entry.
    EXPECT_GT(seen.size(), 150u);
}
