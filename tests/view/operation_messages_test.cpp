/*
 * Checks the text a user gets for a combination of operation and database result, by running a
 * table of cases through operationFailureMessage with the same name, "Growth". An empty expected
 * text means that the caller has nothing to show.
 */
#include "view/operation_messages.h"

#include "base/messages.h"

#include <gtest/gtest.h>

TEST(OperationMessagesTest, EachResultGetsTheMessageItsCallerShows)
{
    using Op = UserOperation;
    // The same result can lead to different texts. A name clash has its own wording when a
    // portfolio is added but gives the general failure text when one is modified. Unselling stays
    // silent for positions that are not sold or not found and reports only a real failure. The
    // name is quoted at the top of some messages, ends the export failure and is absent from
    // others.
    struct Case {
        Op operation;
        BVDatabase::Result result;
        std::string expected;
    } cases[] = {
        { Op::AddPortfolio, BVDatabase::Ok, "" },
        { Op::AddPortfolio, BVDatabase::NameClash, "\"Growth\"\n\nThis portfolio already exists." },
        { Op::AddPortfolio, BVDatabase::Failed, "\"Growth\"\n\nBourselle was unable to add this portfolio." },
        { Op::ModifyPortfolio, BVDatabase::NameClash,
            "\"Growth\"\n\nBourselle was unable to modify this portfolio." },
        { Op::DeletePortfolio, BVDatabase::NotFound,
            "\"Growth\"\n\nBourselle was unable to delete this portfolio." },
        { Op::AddPosition, BVDatabase::NotFound, "\"Growth\"\n\nBourselle was unable to add this position." },
        { Op::ModifyPosition, BVDatabase::Failed, "Bourselle was unable to modify this position." },
        { Op::SellPosition, BVDatabase::AlreadySold,
            "Bourselle was unable to mark the selected\nposition as sold." },
        { Op::UnsellPositions, BVDatabase::NotSold, "" },
        { Op::UnsellPositions, BVDatabase::NotFound, "" },
        { Op::UnsellPositions, BVDatabase::Failed,
            "Bourselle was unable to unsell all the\nselected position(s)." },
        { Op::DeletePositions, BVDatabase::Failed,
            "Bourselle was unable to delete all the\nselected position(s)." },
        { Op::CopyPositions, BVDatabase::NotFound,
            "Bourselle was unable to copy all the\nselected positions." },
        { Op::MovePositions, BVDatabase::Failed,
            "Bourselle was unable to move all the\nselected positions." },
        { Op::Export, BVDatabase::NotFound, "The Bourselle database doesn't contain any\nportfolios." },
        { Op::Export, BVDatabase::Failed,
            "Bourselle was unable to export the selected portfolio(s) to\nGrowth." },
    };
    // A mismatch prints the numbers of the operation and the result, which identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(operationFailureMessage(c.operation, c.result, "Growth"), c.expected)
            << static_cast<int>(c.operation) << " " << c.result;
}
