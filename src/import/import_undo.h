// The undoing of the last import of the store's log.
#pragma once

#include "base/messages.h"
#include "store/store.h"

#include <string>

class BVDatabase;
class BVDatabaseConn;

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
