/*
 * Turns the result of a performance computation into notes in two forms built side by side:
 * sentences for a reader, and label and value rows for a table. performanceNotes checks each
 * condition once and adds to both lists, and text() joins the sentences one a line.
 */
#include "analysis/performance_notes.h"

#include "base/messages.h"

namespace {

// The separator goes in only once there is text before it, so empty leading parts add none: {"",
// "A"} gives "A", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? std::string() : std::string(separator)) + part;
    return text;
}

} // namespace

std::string PerformanceNotes::text() const
{
    return joined(sentences, "\n");
}

PerformanceNotes performanceNotes(const PerformanceResult& result)
{
    PerformanceNotes notes;
    const PerformanceFigures& f = result.figures;
    // One of the two branches always adds a sentence, so text() is never without an opening line
    // about the flows or the empty period.
    if (result.series.empty())
        notes.sentences.push_back(messageText(kMsgPerformanceNothingHeld));
    else
        notes.sentences.push_back(messageText(
            result.cashFlowsRecorded ? kMsgPerformanceFlowsRecorded : kMsgPerformanceFlowsTrades));
    // A sentence names the symbols as prose does; a table's value lists them bare.
    if (!result.valuedAtCost.empty()) {
        notes.sentences.push_back(
            formatMessage(kMsgPerformanceValuedAtCost, joined(result.valuedAtCost, ", ")));
        notes.rows.emplace_back("Valued at cost", joined(result.valuedAtCost, ","));
    }
    if (const std::string unchained = unchainedNote(f); !unchained.empty())
        notes.sentences.push_back(unchained);
    if (result.leftOut > 0) {
        notes.sentences.push_back(formatMessage(kMsgPerformanceLeftOut, result.leftOut));
        notes.rows.emplace_back("Left out", std::to_string(result.leftOut));
    }
    if (!result.withoutRate.empty()) {
        notes.sentences.push_back(
            formatMessage(kMsgPerformanceWithoutRate, joined(result.withoutRate, ", ")));
        notes.rows.emplace_back("Without rate", joined(result.withoutRate, ","));
    }
    // The table lists every run of days; the sentence names three and counts the rest.
    if (!f.unchained.empty())
        notes.rows.emplace_back("Left out of TTWROR", dayRunsText(f.unchained));
    return notes;
}
