// Price-target alerts: which positions have one on, and one notification per crossing that
// survives restarts through the state file beside the database.
#include "view/alerts.h"

#include "base/data_folder.h"
#include "base/safe_save.h"
#include "view/cells.h"
#include "view/columns.h"

#include "holding_fixtures.h"
#include "testutil/scripted_notification_sink.h"
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CellContext context()
{
    return CellContext(englishLocale(), testNow());
}

// heldPosition(): stop loss 140.00, buy target 150.00, sell target 170.00.
std::vector<PositionAlert> alertsAt(const BVStockHoldingItem& position)
{
    return alertsOf({ &position }, "Growth", context());
}

std::vector<std::string> announce(AlertState& state, const std::vector<PositionAlert>& current)
{
    ScriptedNotificationSink sink;
    for (const PositionAlert& alert : state.update(current))
        sink.notify(notificationTitle(alert), notificationBody(alert));
    return sink.texts;
}

struct Move {
    const char* price; // last trade
    const char* column; // the Alert column afterwards
    const char* notified; // the one notification expected, or "" for none
};

// One position moving across its three targets: on, stays on, off, on again, and from one
// target to another.
const Move kMoves[] = {
    { "160.00", "", "" },
    { "175.00", "Sell target", "IBM: Sell target reached | Price 175.00 in portfolio Growth" },
    { "180.00", "Sell target", "" }, // stays on: quiet
    { "170.00", "Sell target", "" }, // exactly at the target is still on
    { "165.00", "", "" }, // off
    { "170.00", "Sell target", "IBM: Sell target reached | Price 170.00 in portfolio Growth" },
    { "150.00", "Buy target", "IBM: Buy target reached | Price 150.00 in portfolio Growth" },
    { "145.00", "Buy target", "" },
    // At the stop loss the buy target is reached too; the stop loss comes first and is new.
    { "140.00", "Stop loss", "IBM: Stop loss reached | Price 140.00 in portfolio Growth" },
    { "139.99", "Stop loss", "" },
    { "160.00", "", "" },
    { "130.00", "Stop loss", "IBM: Stop loss reached | Price 130.00 in portfolio Growth" },
};

// Runs the moves; with `restartEachStep` the state is saved and read back from its file
// between every two updates, as across program restarts.
void runMoves(bool restartEachStep)
{
    TempHome home;
    const std::string path = DataFolder(home.path()).alertStatePath();
    BVStockHoldingItem position = heldPosition();
    std::optional<AlertState> state(std::in_place, path);
    for (const Move& move : kMoves) {
        const std::string where = std::string(restartEachStep ? "restarting, " : "") + "price " + move.price;
        position.quote.edit().lastTrade = move.price;
        EXPECT_EQ(cellText(position, ColAlert, context()), move.column) << where;
        const std::vector<std::string> texts = announce(*state, alertsAt(position));
        const std::vector<std::string> expected
            = *move.notified ? std::vector<std::string> { move.notified } : std::vector<std::string> {};
        EXPECT_EQ(texts, expected) << where;
        if (restartEachStep) {
            std::string error;
            ASSERT_TRUE(state->save(&error)) << error;
            state.emplace(path);
            ASSERT_TRUE(state->load(&error)) << error;
        }
    }
}

TEST(AlertsTest, OneNotificationPerCrossing)
{
    runMoves(false);
}

TEST(AlertsTest, OneNotificationPerCrossingAcrossRestarts)
{
    runMoves(true);
}

TEST(AlertsTest, NoTradePriceShowsAnAlertButNotifiesOnlyOnceThePriceIsKnown)
{
    TempHome home;
    AlertState state(DataFolder(home.path()).alertStatePath());
    BVStockHoldingItem position = heldPosition();
    position.quote.edit().lastTrade = "N/A";
    position.quote.edit().previousClose = "N/A";
    // Without a price every target counts as reached in the Alert column.
    EXPECT_EQ(cellText(position, ColAlert, context()), "Stop loss");
    EXPECT_EQ(announce(state, alertsAt(position)), std::vector<std::string> {});
    position.quote.edit().lastTrade = "149.00";
    EXPECT_EQ(announce(state, alertsAt(position)),
        std::vector<std::string> { "IBM: Buy target reached | Price 149.00 in portfolio Growth" });
}

TEST(AlertsTest, SoldPositionsCashAndPositionsWithoutTargetsHaveNoAlert)
{
    BVStockHoldingItem sold = heldPosition();
    sold.quote.edit().lastTrade = "200.00";
    sold.salePricePerShare = 19000;
    BVStockHoldingItem noTargets = heldPosition("MSFT");
    noTargets.perShareBuyTarget = noTargets.perShareSellTarget = noTargets.perShareStopLossTarget = 0;
    BVCashHoldingItem cash;
    cash.amount = 100000;
    EXPECT_TRUE(alertsOf({ &sold, &noTargets, &cash }, "Growth", context()).empty());
}

TEST(AlertsTest, PositionsThatLeaveTheListAreForgotten)
{
    TempHome home;
    AlertState state(DataFolder(home.path()).alertStatePath());
    BVStockHoldingItem position = heldPosition();
    position.quote.edit().lastTrade = "175.00";
    EXPECT_EQ(announce(state, alertsAt(position)).size(), 1u);
    EXPECT_EQ(announce(state, {}).size(), 0u); // sold or deleted
    EXPECT_TRUE(state.onAlerts().empty());
    EXPECT_EQ(announce(state, alertsAt(position)).size(), 1u); // back again: a new crossing
}

TEST(AlertsTest, StateFiles)
{
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: no file
        bool ok;
        std::map<int32_t, AlertKind> on;
    };
    const Case cases[] = {
        { "no file", std::nullopt, true, {} },
        { "empty file", "", true, {} },
        { "header only", "Bourselle alerts 1\n", true, {} },
        { "two alerts", "Bourselle alerts 1\n5 2\n12 1\n", true,
            { { 5, AlertKind::SellTarget }, { 12, AlertKind::StopLoss } } },
        { "no final line break", "Bourselle alerts 1\n7 3", true, { { 7, AlertKind::BuyTarget } } },
        { "other format", "Bourselle alerts 2\n5 2\n", false, {} },
        { "unknown kind", "Bourselle alerts 1\n5 4\n", false, {} },
        { "no kind", "Bourselle alerts 1\n5\n", false, {} },
        { "negative id", "Bourselle alerts 1\n-5 2\n", false, {} },
        { "id too large", "Bourselle alerts 1\n99999999999 2\n", false, {} },
        { "trailing text", "Bourselle alerts 1\n5 2 x\n", false, {} },
        { "binary", std::string("\0\x01\x02", 3), false, {} },
    };
    for (const Case& c : cases) {
        TempHome home;
        const std::string path = DataFolder(home.path()).alertStatePath();
        if (c.bytes)
            writeFileBytes(path, *c.bytes);
        AlertState state(path);
        std::string error;
        EXPECT_EQ(state.load(&error), c.ok) << c.name << ": " << error;
        EXPECT_EQ(state.onAlerts(), c.on) << c.name;
        if (!c.ok) {
            EXPECT_NE(error.find(path), std::string::npos)
                << c.name << ": the reason names the file: " << error;
        }
    }
}

TEST(AlertsTest, SavedStateReadsBackAndAFailedSaveKeepsTheOldFile)
{
    TempHome home;
    const std::string path = DataFolder(home.path()).alertStatePath();
    BVStockHoldingItem position = heldPosition();
    position.quote.edit().lastTrade = "175.00";
    AlertState state(path);
    state.update(alertsAt(position));
    ASSERT_TRUE(state.save());
    const std::string saved = readFileBytes(path);
    EXPECT_EQ(saved, "Bourselle alerts 1\n1 2\n");

    position.quote.edit().lastTrade = "100.00";
    state.update(alertsAt(position));
    setSafeSaveFailureForTesting("rename");
    std::string error;
    EXPECT_FALSE(state.save(&error));
    setSafeSaveFailureForTesting("");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFileBytes(path), saved);
}

// An alert memory kept elsewhere through a link stays linked, and the linked file is the one
// that changes.
TEST(AlertsTest, LinkedStateFileStaysLinked)
{
    TempHome home;
    const std::string path = DataFolder(home.path()).alertStatePath();
    const std::string elsewhere = home.file("synced.alerts");
    writeFileBytes(elsewhere, "Bourselle alerts 1\n");
    ASSERT_EQ(::symlink("synced.alerts", path.c_str()), 0);
    BVStockHoldingItem position = heldPosition();
    position.quote.edit().lastTrade = "175.00";
    AlertState state(path);
    ASSERT_TRUE(state.load());
    state.update(alertsAt(position));
    ASSERT_TRUE(state.save());
    struct stat st { };
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFileBytes(elsewhere), "Bourselle alerts 1\n1 2\n");
}

} // namespace
