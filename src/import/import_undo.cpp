/*
 * Reverses the newest import of the store's log. The logged changes are checked against the
 * database and turned into opposite steps, which go to the database as one batch; the log entry is
 * dropped after that, so a batch that fails leaves it there for another try.
 */
#include "import/import_undo.h"

#include "data/bvdatabase.h"

#include <memory>

UndoInfo lastImportInfo(BVDatabase& db, BVDatabaseConn* connection, Store& store, StoreStatus& status)
{
    UndoInfo info;
    status = store.lastImport(info.record, info.found);
    // The status tells about the store alone: a portfolio that cannot be read just leaves the name
    // empty.
    if (info.found) {
        BVPortfolioItem p;
        if (db.getPortfolio(connection, info.record.entry.portfolioId, p) == BVDatabase::Ok)
            info.portfolioName = p.name;
    }
    return info;
}

FailureMessage undoLastImport(BVDatabase& db, BVDatabaseConn* connection, Store& store)
{
    StoreStatus status;
    const UndoInfo info = lastImportInfo(db, connection, store, status);
    if (!status.ok())
        return { messageText(kMsgImportUndoFailed), status.reason };
    if (!info.found)
        return { messageText(kMsgImportNothingToUndo), {} };
    // Every holding the import made or sold must still be as it left it.
    auto check = [&](int32_t id, bool sold) -> bool {
        std::unique_ptr<BVHoldingItem> h;
        if (db.getHolding(connection, id, h) != BVDatabase::Ok)
            return false;
        const auto* p = dynamic_cast<const BVStockHoldingItem*>(h.get());
        // With `sold` true a stock holding must still be sold. With false it is enough that the
        // holding exists, which lets a lot pass that the same import both added and sold.
        return !p || p->isSold() == sold || !sold;
    };
    std::vector<ImportStep> steps;
    // Last change first, so that a lot is unsold before it is removed: the changes "added 7, sold
    // 7" become the steps "unsell 7, remove 7".
    for (auto it = info.record.changes.rbegin(); it != info.record.changes.rend(); ++it) {
        const ImportChange& c = *it;
        ImportStep s;
        if (c.kind == ImportChangeKind::Sold) {
            if (!check(static_cast<int32_t>(c.id), true) || (c.rest != 0 && !check(c.rest, false)))
                return {
                    formatMessage(kMsgImportUndoChanged, info.record.entry.source, c.rest ? c.rest : c.id), {}
                };
            s.kind = ImportStep::Unsell;
            s.holding = static_cast<int32_t>(c.id);
            s.lot = c.rest;
        } else if (c.kind == ImportChangeKind::Added) {
            if (!check(static_cast<int32_t>(c.id), false))
                return { formatMessage(kMsgImportUndoChanged, info.record.entry.source, c.id), {} };
            s.kind = ImportStep::Remove;
            s.holding = static_cast<int32_t>(c.id);
        } else {
            // Other kinds of change give no step for the database.
            continue;
        }
        // No step is carried out inside this loop, so a holding that fails its check ends the undo
        // with the database untouched.
        steps.push_back(std::move(s));
    }
    std::vector<ImportStepResult> results;
    if (db.applyImport(connection, steps, results) != BVDatabase::Ok)
        return { messageText(kMsgImportUndoFailed), db.lastErrorText() };
    if (StoreStatus forgot = store.forgetImport(info.record.entry.id); !forgot.ok())
        return { messageText(kMsgImportUndoFailed), forgot.reason };
    return {};
}
