// Mapping profiles: the mapping proposed from a header's words, and a profile's text with any
// delimiter a file may use.
#include "import/csv_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The headers go in one at a time, so no other column competes for the field and the words alone
// decide. Case, underscores, a trailing dot and a unit in brackets do not prevent a match, as
// "trade_date", "Qty." and "Price (GBP)" show.
TEST(CsvProfileTest, HeaderWordsProposeTheirField)
{
    struct Case {
        const char* header;
        CsvField field;
    };
    const Case cases[] = {
        { "Date", CsvField::Date },
        { "Trade date", CsvField::Date },
        { "TradeDate", CsvField::Date },
        { "trade_date", CsvField::Date },
        { "Run Date", CsvField::Date },
        { "Ticker", CsvField::Symbol },
        { "Symbol", CsvField::Symbol },
        { "EPIC", CsvField::Symbol },
        { "Action", CsvField::Type },
        { "Transaction type", CsvField::Type },
        { "Buy/Sell", CsvField::Type },
        { "Qty", CsvField::Quantity },
        { "Qty.", CsvField::Quantity },
        { "Shares", CsvField::Quantity },
        { "No. of shares", CsvField::Quantity },
        { "Price (GBP)", CsvField::Price },
        { "Unit price", CsvField::Price },
        { "Commission", CsvField::Commission },
        { "Fees", CsvField::Commission },
        { "Dealing charge", CsvField::Commission },
        { "Total", CsvField::Amount },
        { "Net amount", CsvField::Amount },
        { "Value [GBP]", CsvField::Amount },
        { "CCY", CsvField::Currency },
        { "Currency", CsvField::Currency },
        { "Notes", CsvField::Description },
        { "Security name", CsvField::Description },
        { "ISIN", CsvField::None },
        { "Account", CsvField::None },
        { "", CsvField::None },
        { "Datum", CsvField::None },
    };
    for (const Case& c : cases) {
        const auto columns = proposeColumns({ c.header });
        // A header that matches nothing gives an empty list; turning that into None lets one table
        // hold both outcomes.
        const CsvField field = columns.empty() ? CsvField::None : columns.front().second;
        EXPECT_EQ(fieldName(field), std::string(fieldName(c.field))) << c.header;
        if (!columns.empty()) {
            EXPECT_EQ(columns.front().first, c.header) << "the header is kept as the file has it";
        }
    }
}

// Position does not decide between rivals: "Settlement date" and "Details" come first but lose to
// "Trade date" and "Notes". Commission is the exception to one column per field, so "Commission"
// and "Fees" both stay.
TEST(CsvProfileTest, AProposalGivesEachFieldItsLikeliestColumnAndEveryCommission)
{
    const std::vector<std::string> header = { "Settlement date", "Trade date", "Ticker", "Type", "Qty",
        "Price (GBP)", "Commission", "Fees", "Total", "Currency", "Details", "Notes" };
    const std::vector<std::pair<std::string, CsvField>> expected = { { "Trade date", CsvField::Date },
        { "Ticker", CsvField::Symbol }, { "Type", CsvField::Type }, { "Qty", CsvField::Quantity },
        { "Price (GBP)", CsvField::Price }, { "Commission", CsvField::Commission },
        { "Fees", CsvField::Commission }, { "Total", CsvField::Amount }, { "Currency", CsvField::Currency },
        { "Notes", CsvField::Description } };
    // Whole lists are compared, so the pairs must also come in the order of the file's columns.
    EXPECT_EQ(proposeColumns(header), expected);
    EXPECT_EQ(proposeColumns({ "Account", "ISIN" }), (std::vector<std::pair<std::string, CsvField>> {}));
}

TEST(CsvProfileTest, AProfileKeepsAnyDelimiterAFileUses)
{
    struct Case {
        char delimiter;
        const char* line;
    };
    // Zero is written as "auto" and a tab as the word "tab", since a tab already parts the key
    // from its value on the line.
    const Case cases[] = { { 0, "delimiter\tauto\n" }, { ',', "delimiter\t,\n" },
        { '\t', "delimiter\ttab\n" }, { '|', "delimiter\t|\n" }, { '^', "delimiter\t^\n" } };
    for (const Case& c : cases) {
        CsvProfile p;
        p.delimiter = c.delimiter;
        const std::string text = profileText(p);
        // A search, not an equality, because the text may hold the profile's other settings too.
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        std::string reason;
        const std::optional<CsvProfile> back = profileFromText(text, reason);
        // Stops the test here on failure, as the next line dereferences the result.
        ASSERT_TRUE(back.has_value()) << reason;
        EXPECT_EQ(back->delimiter, c.delimiter) << c.line;
    }
    for (const char* bad : { "delimiter\ta\n", "delimiter\t\"\n", "delimiter\t||\n" }) {
        std::string reason;
        EXPECT_FALSE(profileFromText(bad, reason).has_value()) << bad;
        // The reason is the refused line itself without its line break, so "delimiter\t||" comes
        // back unchanged.
        EXPECT_EQ(reason + "\n", bad);
    }
}
