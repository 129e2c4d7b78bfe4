/*
 * Collects what an import is checked against: first the store's fingerprints and its log of the
 * same file, then the holdings of the target portfolio from the database. The two parts meet in
 * the ids of imported holdings: a holding the store lists there is not fingerprinted a second
 * time.
 */
#include "import/import_context.h"

#include "base/local_day.h"
#include "base/text.h"
#include "data/bvdatabase.h"
#include "import/csv_rows.h"

#include <algorithm>

ImportContext gatherContext(
    BVDatabase& db, BVDatabaseConn* connection, Store* store, int32_t portfolioId, const std::string& digest)
{
    ImportContext context;
    std::vector<int32_t> imported;
    if (store && store->isOpen()) {
        store->importedFingerprints(context.storedFingerprints);
        store->importedHoldings(imported);
        if (!digest.empty())
            store->importsOfFile(digest, context.earlierImports);
        // A portfolio that cannot be read gets an empty name instead of being skipped, so that one
        // index means the same import in both lists.
        for (const ImportLogEntry& entry : context.earlierImports) {
            BVPortfolioItem p;
            context.earlierPortfolioNames.push_back(
                db.getPortfolio(connection, entry.portfolioId, p) == BVDatabase::Ok ? p.name : std::string());
        }
    }
    if (portfolioId == 0)
        return context;
    BVHoldingItemList holdings;
    if (db.getHoldings(connection, portfolioId, true, true, holdings) != BVDatabase::Ok)
        return context;
    // The binary search below needs ascending ids.
    std::sort(imported.begin(), imported.end());
    for (int i = 0; i < holdings.count(); ++i) {
        const auto* p = dynamic_cast<const BVStockHoldingItem*>(holdings.holdingAt(i));
        if (!p)
            continue;
        const int32_t day = localDayOf(p->purchaseDate);
        // A sold holding is no lot, but still goes on to the fingerprint test below.
        if (!p->isSold())
            context.lots.push_back({ p->id, asciiUpper(p->name), p->qty, day, p->purchaseDate });
        // Positions typed in by hand count as stored buys; those of imports are counted by
        // their rows already.
        if (!std::binary_search(imported.begin(), imported.end(), p->id)) {
            PreviewRow row;
            row.kind = RowKind::Buy;
            row.day = day;
            row.symbol = p->name;
            row.qty = p->qty;
            row.price = p->buyPricePerShare;
            row.commission = p->buyCommision;
            context.storedFingerprints.push_back(fingerprintOf(row));
        }
    }
    // Sorted by the full purchase time, not the day: matchAll sorts its candidates by day with a
    // stable sort, so this order decides between stored lots of one day.
    std::stable_sort(context.lots.begin(), context.lots.end(),
        [](const HeldLot& a, const HeldLot& b) { return a.purchaseDate < b.purchaseDate; });
    return context;
}
