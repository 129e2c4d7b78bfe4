/*
 * Checks the texts shown around fetching quotes: the quote bar's answer, the message after a
 * failed update and the warning about refused quotes. The quote bar runs against a scripted
 * transport that records the URLs asked for, while the two message builders get hand-filled
 * UpdateOutcome values, so no case needs a network.
 */
#include "base/messages.h"
#include "market/scripted_transport.h"
#include "market/service_settings.h"
#include "tasks/update_cycle.h"
#include "testutil/temp_home.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(UpdateCycleTest, QuoteBarAsksNoServiceForASymbolThatBreaksTheRule)
{
    TempHome home;
    ScriptedTransport transport; // answers nothing
    // The temporary home is new, so no settings file exists at this path and nothing from a real
    // data folder can reach the test.
    const ServiceSettings settings = ServiceSettings::load(home.file("Bourselle.ini"));
    struct Case {
        std::string typed;
        std::string text;
    };
    // Covers an inner space, a length of 25, a control character and a byte that is not UTF-8. The
    // first case also shows that outer spaces are dropped before the symbol is quoted back: " BRK
    // B " is reported as "BRK B".
    const Case cases[] = {
        { " BRK B ", " No such ticker symbol \"BRK B\"" },
        { std::string(25, 'A'), " No such ticker symbol \"" + std::string(25, 'A') + "\"" },
        { "AB\x01", " No such ticker symbol \"AB\x01\"" },
        { "AB\xff", " No such ticker symbol \"AB\xff\"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fetchQuoteBarText(c.typed, settings, QLocale::c(), &transport), c.text) << c.typed;
    EXPECT_EQ(transport.urls, std::vector<std::string> {});

    // A symbol within the rule is asked for (and fails here, with nothing answering).
    EXPECT_EQ(fetchQuoteBarText(std::string(24, 'A'), settings, QLocale::c(), &transport),
        " Unable to get quote - please check your internet connection");
    // The list was still empty after the table, so a size of 1 means the 24-character symbol, the
    // longest tried here, caused exactly one request.
    EXPECT_EQ(transport.urls.size(), 1u);
}

TEST(UpdateCycleTest, FailedUpdateSaysWhetherFetchingOrSavingFailed)
{
    struct Case {
        const char* name;
        bool saveFailed;
        std::string reason;
        int message;
        std::string joined;
    };
    // The joined text is spelled out in full, so rewording a message must be repeated here. With
    // an empty reason it ends after the message, without a trailing newline.
    const Case cases[] = {
        { "download failed", false, "Error fetching resource", kMsgUpdateFailed,
            "Bourselle was unable to update its database.\nPlease check that you are connected to the "
            "Internet.\n"
            "Error fetching resource" },
        { "save failed", true, "Cannot write /d/.Bourselle.db.saving-abc123: No space left on device",
            kMsgUpdateSaveFailed,
            "Bourselle fetched the quotes but was unable to save\nthem to its database.\nCannot write "
            "/d/.Bourselle.db.saving-abc123: No space left on device" },
        { "no reason", false, "", kMsgUpdateFailed,
            "Bourselle was unable to update its database.\nPlease check that you are connected to the "
            "Internet." },
    };
    for (const Case& c : cases) {
        UpdateOutcome outcome;
        outcome.saveFailed = c.saveFailed;
        outcome.errorText = c.reason;
        const FailureMessage m = updateFailureMessage(outcome);
        EXPECT_EQ(m.text, messageText(c.message)) << c.name;
        EXPECT_EQ(m.reason, c.reason) << c.name;
        EXPECT_EQ(m.joined(), c.joined) << c.name;
    }
}

// An Update that refused some quotes succeeded; the warning names the symbols, and the detail
// each source's reason. Nothing is said when none was refused.
TEST(UpdateCycleTest, RefusedQuotesAreNamedWithTheirReasons)
{
    UpdateOutcome outcome;
    outcome.ok = true;
    EXPECT_EQ("", refusedQuotesMessage(outcome).joined());
    outcome.refused = { { "IBM", "Yahoo v8 chart: implausible price 1e+308" },
        { "ZZZZ", "Yahoo v8 chart: an answer for \"QQQ\" instead of ZZZZ" } };
    const FailureMessage m = refusedQuotesMessage(outcome);
    EXPECT_EQ(
        "The prices given for IBM, ZZZZ were refused as implausible; the stored quotes are kept.", m.text);
    // One "symbol: reason" line for each refused quote, in the order of the list, with a newline
    // between lines but none at the end.
    EXPECT_EQ("IBM: Yahoo v8 chart: implausible price 1e+308\n"
              "ZZZZ: Yahoo v8 chart: an answer for \"QQQ\" instead of ZZZZ",
        m.reason);
}

int main(int argc, char** argv)
{
    // QCoreApplication keeps a reference to argc, so it is created here, where both outlive the
    // whole test run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
