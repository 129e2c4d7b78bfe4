// What the figures of a period leave out or assume, told beside them: the flows they are measured
// against, the symbols valued at cost, the days the time-weighted return leaves out, the positions
// with no day to place them on and the symbols without a rate into the base. One reading of the
// result for the window and the command line, so both always tell the same.
#pragma once

#include "analysis/performance.h"

#include <string>
#include <utility>
#include <vector>

struct PerformanceNotes {
    // Sentences for a reader, in reading order: which flows the figures use (or that nothing
    // was held), then each thing left out or assumed.
    std::vector<std::string> sentences;
    // The same facts as a label and a value for a table, for those that have one (the flows are
    // a figure of their own there): "Valued at cost", "ACME,BETA".
    std::vector<std::pair<std::string, std::string>> rows;

    // The sentences one a line.
    std::string text() const;
};

PerformanceNotes performanceNotes(const PerformanceResult& result);
