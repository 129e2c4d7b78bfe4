// The store's link tables: the holdings and portfolios of the database that rows refer to, and
// how they follow the database's changes (removed, moved, copied, or gone behind its back).
#include "store/store.h"

#include <sqlite3.h>

// Can be called for a portfolio already linked: the conflict clause makes that a success without a
// change. Like linkHolding, it runs inside the caller's write().
int Store::linkPortfolio(int32_t portfolioId)
{
    sql::Statement portfolio(
        connection_, "INSERT INTO portfolio(portfolio_id) VALUES(?) ON CONFLICT DO NOTHING");
    portfolio.bind(1, int64_t { portfolioId });
    return run(portfolio);
}

// Links a holding, or moves its link when it has one. The portfolio row is written first because
// the holding row refers to it. If holding 5 is linked to portfolio 1, a call with (5, 2) leaves 5
// in 2, and the row of portfolio 1 remains.
int Store::linkHolding(int32_t holdingId, int32_t portfolioId)
{
    if (int rc = linkPortfolio(portfolioId); rc != SQLITE_OK)
        return rc;
    sql::Statement holding(connection_,
        "INSERT INTO holding(holding_id, portfolio_id) VALUES(?, ?) "
        "ON CONFLICT(holding_id) DO UPDATE SET portfolio_id = excluded.portfolio_id");
    holding.bind(1, int64_t { holdingId }).bind(2, int64_t { portfolioId });
    return run(holding);
}

// Compares the link tables with the directory in three steps: moved holdings are relinked,
// vanished holdings deleted, then vanished portfolios deleted. Moves come before the portfolio
// deletions so that a holding has left its old portfolio by the time that row goes.
int Store::removeOrphans()
{
    // Without a complete directory, an id that is not found proves nothing, so nothing is removed.
    if (!directory_ || !directory_->isComplete())
        return SQLITE_OK;
    // Another program may have changed the database since the rows were written: rows of
    // holdings it deleted go, rows of holdings it moved follow them.
    std::vector<int32_t> gone;
    std::vector<std::pair<int32_t, int32_t>> moved;
    {
        // The changes are only collected here and made after this block has destroyed the
        // statement, because SQLite does not define what a running SELECT sees of rows changed
        // under it.
        sql::Statement holdings(connection_, "SELECT holding_id, portfolio_id FROM holding");
        const int rc = sql::forEachRow(holdings, [&](sql::Statement& row) {
            const auto id = static_cast<int32_t>(row.integer(0));
            // portfolioOf gives 0 for a holding the database lacks. With stored links (5, 1), (6,
            // 1) and (7, 2), and a directory answering 1, 3 and 0, holding 5 stays, 6 moves to
            // portfolio 3 and 7 is deleted.
            const int32_t portfolio = directory_->portfolioOf(id);
            if (portfolio == 0)
                gone.push_back(id);
            else if (portfolio != row.integer(1))
                moved.emplace_back(id, portfolio);
        });
        if (rc != SQLITE_OK)
            return rc;
    }
    for (const auto& [id, portfolio] : moved)
        if (int rc = linkHolding(id, portfolio); rc != SQLITE_OK)
            return rc;
    sql::Statement deleteHolding(connection_, "DELETE FROM holding WHERE holding_id = ?");
    for (int32_t id : gone) {
        deleteHolding.reset();
        deleteHolding.bind(1, int64_t { id });
        if (int rc = run(deleteHolding); rc != SQLITE_OK)
            return rc;
    }
    std::vector<int32_t> portfoliosGone;
    {
        // Read after the moves, since linkHolding may have added portfolio rows.
        sql::Statement portfolios(connection_, "SELECT portfolio_id FROM portfolio");
        const int rc = sql::forEachRow(portfolios, [&](sql::Statement& row) {
            const auto id = static_cast<int32_t>(row.integer(0));
            if (!directory_->hasPortfolio(id))
                portfoliosGone.push_back(id);
        });
        if (rc != SQLITE_OK)
            return rc;
    }
    sql::Statement deletePortfolio(connection_, "DELETE FROM portfolio WHERE portfolio_id = ?");
    for (int32_t id : portfoliosGone) {
        deletePortfolio.reset();
        deletePortfolio.bind(1, int64_t { id });
        if (int rc = run(deletePortfolio); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Answers true when there is no complete directory: a holding counts as gone only when the
// directory can tell, so readers do not hide rows on a doubt.
bool Store::holdingExists(int32_t holdingId) const
{
    return !directory_ || !directory_->isComplete() || directory_->portfolioOf(holdingId) != 0;
}

// The same rule as holdingExists. Portfolio 0 has no special treatment here, so the import readers
// test for it before they call.
bool Store::portfolioExists(int32_t portfolioId) const
{
    return !directory_ || !directory_->isComplete() || directory_->hasPortfolio(portfolioId);
}

// ---- following the database

StoreStatus Store::removeHolding(int32_t holdingId)
{
    return write([&] {
        sql::Statement statement(connection_, "DELETE FROM holding WHERE holding_id = ?");
        statement.bind(1, int64_t { holdingId });
        return run(statement);
    });
}

StoreStatus Store::removePortfolio(int32_t portfolioId)
{
    return write([&] {
        sql::Statement statement(connection_, "DELETE FROM portfolio WHERE portfolio_id = ?");
        statement.bind(1, int64_t { portfolioId });
        return run(statement);
    });
}

StoreStatus Store::moveHolding(int32_t holdingId, int32_t portfolioId)
{
    return write([&] {
        // linkHolding would insert a missing row, so this query comes first: moving a holding the
        // store has nothing about must not create a link for it.
        sql::Statement known(connection_, "SELECT 1 FROM holding WHERE holding_id = ?");
        known.bind(1, int64_t { holdingId });
        const int rc = known.step();
        if (rc == SQLITE_DONE)
            return SQLITE_OK; // nothing of it is kept here
        if (rc != SQLITE_ROW)
            return rc;
        return linkHolding(holdingId, portfolioId);
    });
}

// Gives the copy its own rows of everything kept by holding in the tables below. A source without
// a link row has nothing to copy, which is a success. import_change is not among the tables, so
// forgetting an import does not take the copied dividends away.
StoreStatus Store::copyHolding(int32_t holdingId, int32_t copyId, int32_t portfolioId)
{
    return write([&] {
        sql::Statement known(connection_, "SELECT 1 FROM holding WHERE holding_id = ?");
        known.bind(1, int64_t { holdingId });
        int rc = known.step();
        if (rc == SQLITE_DONE)
            return SQLITE_OK;
        if (rc != SQLITE_ROW)
            return rc;
        if ((rc = linkHolding(copyId, portfolioId)) != SQLITE_OK)
            return rc;
        // In each statement ?1 is the copy and ?2 the source. A column added to one of these
        // tables has to be added to both lists of its statement, or copies lose its value.
        // Dividends are inserted without an id and in the order of the originals, so they get new
        // ids that still sort the same way within a day, as dividendsReceived needs.
        static const char* const copies[] = {
            "INSERT OR REPLACE INTO purchase_rate(holding_id, currency, rate, base) "
            "SELECT ?1, currency, rate, base FROM purchase_rate WHERE holding_id = ?2",
            "INSERT OR REPLACE INTO cash_currency(holding_id, currency) "
            "SELECT ?1, currency FROM cash_currency WHERE holding_id = ?2",
            "INSERT INTO dividend_received(holding_id, day, amount_cents, currency, ex_day, tax_cents, "
            "fee_cents) "
            "SELECT ?1, day, amount_cents, currency, ex_day, tax_cents, fee_cents FROM dividend_received "
            "WHERE holding_id = ?2 ORDER BY id",
            "INSERT OR REPLACE INTO split_applied(holding_id, day, split_from, split_to, applied_time) "
            "SELECT ?1, day, split_from, split_to, applied_time FROM split_applied WHERE holding_id = ?2",
            "INSERT OR REPLACE INTO dividend_dismissed(holding_id, ex_day) "
            "SELECT ?1, ex_day FROM dividend_dismissed WHERE holding_id = ?2",
        };
        for (const char* text : copies) {
            sql::Statement statement(connection_, text);
            statement.bind(1, int64_t { copyId }).bind(2, int64_t { holdingId });
            if ((rc = run(statement)) != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    });
}
