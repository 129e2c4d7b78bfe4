// What is stored already, against which a file's rows are checked: the held lots a sale can be
// matched with, the fingerprints of stored entries, and the earlier imports of the same file.
#pragma once

#include "store/store.h"

#include <cstdint>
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

// What the store and the database hold for an import into `portfolioId` (0: a new portfolio)
// of a file with `digest`. The store may be null or closed: then nothing counts as stored.
ImportContext gatherContext(
    BVDatabase& db, BVDatabaseConn* connection, Store* store, int32_t portfolioId, const std::string& digest);
