// The store's part for deposits into and withdrawals from a portfolio.
#include "store/store.h"

#include <sqlite3.h>

// Records the money put into and taken out of a portfolio, reads it back and deletes it. Changes
// run inside write(), whose lambda returns an SQLite result code that becomes the caller's
// StoreStatus. Adding a flow links the portfolio first and stops if that fails, then hands the new
// row id back in flow.id; that id is the key for finding the flow's portfolio or removing it
// later.
StoreStatus Store::addCashFlow(int32_t portfolioId, CashFlow& flow)
{
    return write([&]() -> int {
        if (int rc = linkPortfolio(portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(
            connection_, "INSERT INTO cash_flow(portfolio_id, day, amount_cents, note) VALUES(?, ?, ?, ?)");
        statement.bind(1, int64_t { portfolioId })
            .bind(2, int64_t { flow.day })
            .bind(3, flow.amountCents)
            .bind(4, std::string_view(flow.note));
        const int rc = run(statement);
        if (rc == SQLITE_OK)
            flow.id = sqlite3_last_insert_rowid(connection_.handle());
        return rc;
    });
}

StoreStatus Store::cashFlows(int32_t portfolioId, std::vector<CashFlow>& out)
{
    // A file without the table (an older one opened read-only) holds no flows. Rows of a
    // portfolio the database no longer has are not shown (the next write removes them).
    const bool wanted = schemaVersion_ >= 5 && portfolioExists(portfolioId);
    return readRows(
        out, wanted,
        "SELECT id, day, amount_cents, note FROM cash_flow WHERE portfolio_id = ? ORDER BY day, id",
        [&](sql::Statement& row) {
            out.push_back(
                { row.integer(0), static_cast<int32_t>(row.integer(1)), row.integer(2), row.text(3) });
        },
        int64_t { portfolioId });
}

// An id of no flow, or a file with a schema below 5, gives an OK status with portfolioId 0, so
// callers have to test the value as well as the status.
StoreStatus Store::cashFlowPortfolio(int64_t id, int32_t& portfolioId)
{
    portfolioId = 0;
    if (!isOpen())
        return notOpenStatus();
    if (schemaVersion_ < 5)
        return {};
    sql::Statement statement(connection_, "SELECT portfolio_id FROM cash_flow WHERE id = ?");
    statement.bind(1, id);
    const int rc = statement.step();
    if (rc == SQLITE_ROW)
        portfolioId = static_cast<int32_t>(statement.integer(0));
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

StoreStatus Store::removeCashFlow(int64_t id, bool& removed)
{
    removed = false;
    return write([&]() -> int {
        sql::Statement statement(connection_, "DELETE FROM cash_flow WHERE id = ?");
        statement.bind(1, id);
        const int rc = run(statement);
        // sqlite3_changes counts the rows of the latest finished change on this connection, so it
        // is read before another statement runs. Deleting an unknown id succeeds with removed left
        // false.
        if (rc == SQLITE_OK)
            removed = sqlite3_changes(connection_.handle()) > 0;
        return rc;
    });
}
