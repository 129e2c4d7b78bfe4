// A CSV file through a mapping profile: the preview of what every row becomes (with the reason
// for each cell that cannot be read and the rows that look already stored), the commit into a
// portfolio as one database save plus one entry of the store's import log, and the undoing of
// the last import.
#pragma once

#include "base/messages.h"
#include "data/import_batch.h"
#include "import/csv_profile.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class BVDatabase;
class BVDatabaseConn;

// A held lot a sale can be matched with.
struct HeldLot {
    int32_t holdingId = 0;
    std::string symbol; // in upper case
    uint32_t qty = 0;
    int32_t day = 0; // the purchase day, counted from 1970-01-01
    int64_t purchaseDate = 0;
};

// What is stored already, against which the file's rows are checked.
struct ImportContext {
    std::vector<HeldLot> lots; // of the target portfolio, oldest first
    std::vector<std::string> storedFingerprints; // one per stored entry
    std::vector<ImportLogEntry> earlierImports; // of the same file
    std::vector<std::string> earlierPortfolioNames; // beside earlierImports
};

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

struct CsvPreview {
    TextEncoding encoding = TextEncoding::Utf8; // as read
    char delimiter = ','; // as used
    DateOrder dateOrder = DateOrder::Auto; // as used; Auto when it is not settled
    bool dateOrderOpen = false; // the profile leaves it to detection and no date settles it
    std::vector<std::string> header;
    std::vector<CsvField> fields; // per column
    std::vector<PreviewRow> rows;
    // A problem of the whole file (an unmapped field, an open date order): nothing imports.
    std::string problem;
    // A quote left open: the records end before it and `problem` says where.
    CsvQuoteFault quoteFault;
    std::string fileDigest;
    // Set when the file was imported before: the message to show.
    std::string seenBefore;

    int count(bool (*predicate)(const PreviewRow&)) const;
};

// The file's digest (SHA-256 of its bytes, in hex).
std::string fileDigest(std::string_view bytes);

// Decodes and splits the file by the profile (detecting what it leaves open) and reads every
// row. `progress` is told the rows done every few hundred rows (a window keeps its events
// flowing there).
CsvPreview buildPreview(std::string_view bytes, const CsvProfile& profile, const ImportContext& context,
    const std::function<void(int done, int total)>& progress = {});

// Checks the sales again for the rows as ticked now (an unticked buy no longer feeds a later
// sale): a sale without enough held shares becomes invalid and unticked.
void matchSales(CsvPreview& preview, const ImportContext& context);

// What the store and the database hold for an import into `portfolioId` (0: a new portfolio)
// of a file with `digest`. The store may be null or closed: then nothing counts as stored.
ImportContext gatherContext(
    BVDatabase& db, BVDatabaseConn* connection, Store* store, int32_t portfolioId, const std::string& digest);

struct ImportTarget {
    int32_t portfolioId = 0; // 0: a new portfolio named newPortfolioName
    std::string newPortfolioName;
    // The new portfolio's base currency, stored as chosen, with its cash entries in it. Empty:
    // none is stored and the portfolio follows the locale's default, as one made by hand.
    std::string baseCurrency;
};

// The base currency a new portfolio of this file is offered: the currency its importable rows
// name most (in the major unit: "GBX" proposes GBP), nothing when no row names one.
std::optional<std::string> proposedBaseCurrency(const CsvPreview& preview);
// A typed base currency in upper case, or nothing for a text that is not the three-letter code
// of a major unit (minor units such as GBX cannot be a base: totals would read as pence).
std::optional<std::string> readBaseCurrency(std::string_view typed);

struct CsvCommitResult {
    int added = 0;
    int skipped = 0;
    int32_t portfolioId = 0;
    std::string portfolioName;
    // When the import failed: the message and the reason (nothing was changed).
    FailureMessage failure;
    // When the database took the import but the store could not record it.
    std::string logFailure;
    bool ok() const { return failure.text.empty(); }
};

// Imports the ticked rows in the order of their days (sales matched to the oldest held lots
// first) as one database save, then records the import in the store's log with every row's
// fingerprint and every change. `source` names the file in the log; `now` stamps it.
CsvCommitResult commitImport(BVDatabase& db, BVDatabaseConn* connection, Store& store,
    const CsvPreview& preview, const ImportContext& context, const ImportTarget& target,
    const std::string& source, const std::string& profileName, int64_t now);

// The last import of the log, for asking before undoing it.
struct UndoInfo {
    bool found = false;
    ImportRecord record;
    std::string portfolioName;
};
UndoInfo lastImportInfo(BVDatabase& db, BVDatabaseConn* connection, Store& store, StoreStatus& status);

// Takes the last import back: its positions and cash entries are deleted, its sales taken
// back (a split-off rest merged into its lot again), its dividends removed, and it leaves the
// log. Empty on success, else the message (and reason) for the user.
FailureMessage undoLastImport(BVDatabase& db, BVDatabaseConn* connection, Store& store);

// Seconds of local midnight of a day counted from 1970-01-01, and back.
int64_t localMidnight(int32_t day);
int32_t localDay(int64_t seconds);
