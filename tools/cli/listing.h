// What the command line prints without Qt: the portfolio table and its field formats. Shared by
// bourselle-cli, which lists the portfolios itself without loading Qt, and bourselle-cli-local,
// which runs every other local command.
#pragma once

#include "data/bvdatabase.h"
#include "data/lists.h"

#include <cstdint>
#include <iosfwd>
#include <string>

// The windows' connection target: the command line has no window to post to.
class NoWindow : public IBVConnectionTarget {
public:
    void postCommand(int32_t) override { }
};

// A text as one TSV field: tabs and line breaks would split the record, so they become blanks.
std::string field(std::string s);
// The text without the blanks at its end, which a reader of the output cannot see.
std::string withoutTrailingBlanks(std::string s);
// Seconds since 1970 as "YYYY-MM-DDThh:mm:ssZ" (UTC); empty for 0 and for a time too far off
// to be a date (beyond about 292 million years). Years before 1 are written "-YYYY" with no year
// 0 (1 BC is -0001), years past 9999 with all their digits.
std::string isoTime(int64_t seconds);
// The table of `portfolios`: a header line, then id, name, comment, created and modified.
void printPortfolioTable(std::ostream& out, const BVPortfolioItemList& list);
