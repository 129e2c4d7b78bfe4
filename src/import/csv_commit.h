// The commit of a previewed CSV file into a portfolio: one database save of the ticked rows,
// plus one entry of the store's import log with every row's fingerprint and every change.
#pragma once

#include "base/messages.h"
#include "import/csv_preview.h"
#include "import/import_context.h"
#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class BVDatabase;
class BVDatabaseConn;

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
