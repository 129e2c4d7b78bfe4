#include "base/messages.h"

#include <gtest/gtest.h>

TEST(MessagesTest, TextsAndArguments)
{
    EXPECT_STREQ(messageText(kMsgOpenDatabaseFailed),
                 "An error occured while opening the Bourselle\ndatabase.  The database file may be corrupt.");
    EXPECT_STREQ(messageText(99999), "");
    EXPECT_EQ(formatMessage(kMsgPortfolioExists, std::string("Growth")), "\"Growth\"\n\nThis portfolio already exists.");
    // An argument is inserted as it is, never read as a format.
    EXPECT_EQ(formatMessage(kMsgAddPositionFailed, std::string("%s%d")),
              "\"%s%d\"\n\nBourselle was unable to add this position.");
    EXPECT_EQ(formatMessage(kMsgSoldQuantityRange, 100LL),
              "Please specify the number of shares sold\nas a quantity between 1 and 100.");
    EXPECT_EQ(formatMessage(kMsgBackupCopyFailed, std::string("/d/backup/Bourselle_3.db")),
              "[ /d/backup/Bourselle_3.db ]\n\nBourselle was unable to create this backup of its database.");
}
