/*
 * Checks how performanceNotes turns a PerformanceResult into text, as full sentences for the
 * window and as name and value pairs for the command line. The results are filled in by hand, so
 * no database, store or price history takes part. A table of cases compares both forms exactly,
 * including their order, and a separate test covers joining the sentences into one text.
 */
#include "analysis/performance_notes.h"

#include "base/local_day.h"

#include <gtest/gtest.h>

namespace {

// Dereferences the parsed day unchecked, so pass only valid ISO dates.
int32_t day(const char* iso)
{
    return *parseIsoDay(iso);
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// An empty rows list is an expectation too: the sentence about flows has no row as its
// counterpart.
struct NotesCase {
    const char* name;
    PerformanceResult result;
    std::vector<std::string> sentences; // the window's
    Rows rows; // the command line's
};

// The smallest result that counts as held: one day in the series, where a default
// PerformanceResult has none and yields only the "Nothing was bought" sentence. The flag picks
// which of the two sentences about flows comes first.
PerformanceResult held(bool flowsRecorded)
{
    PerformanceResult r;
    r.cashFlowsRecorded = flowsRecorded;
    r.series.push_back({ day("2025-03-03"), 100000, 100000, 100000, 0 });
    return r;
}

} // namespace

// The window's sentences and the command line's rows are one reading of the result: each case
// gives both, in the order each shows them.
TEST(PerformanceNotes, TheWindowAndTheCommandLineTellTheSameFacts)
{
    const int32_t d = day("2025-03-04");
    PerformanceResult everything = held(true);
    everything.valuedAtCost = { "ACME", "BETA" };
    everything.leftOut = 2;
    everything.withoutRate = { "HWF" };
    // Both ends of a run are included: d to d + 6 reads 2025-03-04 to 2025-03-10, and a run with
    // equal ends prints one date, d + 28 being 2025-04-01.
    everything.figures.unchained = { { d, d + 6 }, { d + 28, d + 28 } };
    // Five runs exceed the three the sentence names, so it ends in "and 2 more" while the row
    // lists all five.
    PerformanceResult manyRuns = held(false);
    manyRuns.figures.unchained
        = { { d, d + 6 }, { d + 28, d + 28 }, { d + 40, d + 41 }, { d + 50, d + 50 }, { d + 60, d + 60 } };

    const NotesCase cases[] = {
        { "nothing held", PerformanceResult(),
            { "Nothing was bought or deposited in this portfolio by then." }, {} },
        { "purchases and sales as flows", held(false),
            { "Flows: each purchase is money put in, each sale's proceeds money taken out (no deposits "
              "recorded)." },
            {} },
        { "every note", everything,
            { "Flows: the deposits and withdrawals recorded; the cash they bring is part of the value.",
                "No close is held for ACME, BETA on some days they were held: valued at the purchase price "
                "there. Load Price History fetches the closes.",
                "The time-weighted return leaves out 2025-03-04 to 2025-03-10, 2025-04-01: the portfolio was "
                "worth nothing or less then, and such a day has no return of its own.",
                "2 positions without a purchase date, or sold without a sale date, are left out.",
                "No exchange rate into the portfolio's currency is held for HWF on some days: they count "
                "nothing there. An Update fetches the rates." },
            { { "Valued at cost", "ACME,BETA" }, { "Left out", "2" }, { "Without rate", "HWF" },
                { "Left out of TTWROR", "2025-03-04 to 2025-03-10, 2025-04-01" } } },
        { "the sentence names three runs, the row all", manyRuns,
            { "Flows: each purchase is money put in, each sale's proceeds money taken out (no deposits "
              "recorded).",
                "The time-weighted return leaves out 2025-03-04 to 2025-03-10, 2025-04-01, 2025-04-13 to "
                "2025-04-14 and 2 more: the portfolio was worth nothing or less then, and such a day has no "
                "return of its own." },
            { { "Left out of TTWROR",
                "2025-03-04 to 2025-03-10, 2025-04-01, 2025-04-13 to 2025-04-14, 2025-04-23, "
                "2025-05-03" } } },
    };
    for (const NotesCase& c : cases) {
        const PerformanceNotes notes = performanceNotes(c.result);
        EXPECT_EQ(notes.sentences, c.sentences) << c.name;
        EXPECT_EQ(notes.rows, c.rows) << c.name;
    }
}

TEST(PerformanceNotes, TheTextHasOneSentenceALine)
{
    // Two sentences are enough to show that the line break stands between them and not after the
    // last.
    PerformanceResult r = held(true);
    r.leftOut = 1;
    EXPECT_EQ(performanceNotes(r).text(),
        "Flows: the deposits and withdrawals recorded; the cash they bring is part of the value.\n"
        "1 positions without a purchase date, or sold without a sale date, are left out.");
}
