// One row of a CSV file read into what it becomes: its kind, day, symbol, shares, price,
// commission or amount, with a reason on every cell that does not read, and the fingerprint by
// which a row stored before is recognised.
#pragma once

#include "import/csv_profile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One cell's reason: an error makes the row invalid, a warning only tells.
struct CellNote {
    int column = -1; // -1: the row as a whole
    std::string text;
    bool error = true;
    bool fromMatching = false; // set by matchSales, which takes it back before matching again
};

struct PreviewRow {
    int line = 0; // where the row starts in the file
    std::vector<std::string> cells;
    RowKind kind = RowKind::Ignore;
    bool valid = false; // every cell it needs reads, and a sale finds its lots
    bool duplicate = false; // likely stored already
    bool ticked = false; // imported unless the user changes it: valid, not a duplicate, not ignored
    std::string outcome; // what it becomes, or why not
    std::vector<CellNote> notes;
    int32_t day = 0;
    std::string symbol;
    uint32_t qty = 0;
    uint32_t price = 0; // cents per share
    uint32_t commission = 0; // cents
    int64_t amount = 0; // cents, for cash, dividends and fees
    std::string currency;
    std::string description;
    std::string fingerprint;

    // The first note of `column` (nullptr when none).
    const CellNote* noteFor(int column) const;
};

// The columns of each field; commission may have several.
struct ColumnMap {
    std::map<CsvField, std::vector<int>> columns;
    int first(CsvField field) const
    {
        auto it = columns.find(field);
        return it == columns.end() || it->second.empty() ? -1 : it->second.front();
    }
};

// Reads the cells of `row` by the profile's type words and number form, dates in `order` (Auto:
// not settled, the day stays unread) and prices times `multiplier`: the row's kind and values,
// its outcome, and a note on every cell that does not read.
void readRow(const CsvProfile& profile, const ColumnMap& map, DateOrder order, const Decimal& multiplier,
    PreviewRow& row);

// What identifies a row among stored entries: kind, day, symbol and its figures.
std::string fingerprintOf(const PreviewRow& row);

// A note of the row is an error.
bool hasError(const PreviewRow& row);
