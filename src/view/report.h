// The printable report of one view of a portfolio: an HTML document built from the rows the
// list shows, and the name of the file it is printed from.
#pragma once

#include "view/cells.h"
#include "view/summary.h"

#include <cstdint>
#include <string>
#include <vector>

class BVHoldingItemList;

struct ReportInput {
    int32_t portfolioId = 0;
    std::string portfolioName;
    bool heldView = true;
    std::vector<int> columns; // the view's columns in display order
    int sortColumn = 0;
    bool alternateRows = true;
    std::vector<int32_t> rowIds; // holding ids of the list's rows in display order
    std::string marketLine; // "Updated: ..." as the quote bar shows it
    int64_t createdAt = 0; // seconds since 1970 UTC, written in local time
    const BVHoldingItemList* holdings = nullptr; // the view's holdings (not owned)
    PortfolioTotals totals; // of the whole view, not only selected rows
    // The portfolio's recorded dividends, given by a caller that reads the companion store;
    // nothing when none is recorded (the report then has no Dividends line).
    std::optional<DividendsTotal> dividends;
};

// The document as UTF-8 text. Text from outside (names, comments, symbols, the market line)
// cannot add markup: "<" and ">" are always escaped.
std::string buildReport(const ReportInput& input, const CellContext& context);
class BVDatabase;
class BVDatabaseConn;

// Reads the view's holdings and its summary from the database and builds the report: the
// result of getHoldings (Ok; Failed or NotFound when the holdings cannot be read, then `out` is
// untouched). `input.holdings` and `input.totals` are filled here.
BVDatabase::Result makeReport(BVDatabase& database, BVDatabaseConn* connection, ReportInput input,
    const CellContext& context, std::string& out);

// The document in the ISO-8859-1 encoding its head declares; other characters become
// numeric character references.
std::string reportBytes(const std::string& document);
// Writes the document (in ISO-8859-1) to the file, replacing it; false when it cannot be written.
bool writeReportFile(const std::string& path, const std::string& document);
// "<folder><window>_<portfolio, 4 digits>_<YYYYMMDDhhmmss local>.htm"
std::string reportFileName(const std::string& folder, int64_t windowId, int32_t portfolioId, int64_t time);

extern const char* const kProductName; // "Bourselle 0.15j"
