// The store's part of imports: the log with each import's rows and changes, and the mapping
// profiles.
#include "store/store.h"

#include <sqlite3.h>

namespace {

// These words are what import_change.kind holds. changeKindOf reads them back, and the SQL in
// importedHoldings and forgetImport matches 'added', 'sold' and 'dividend' literally, so a word
// changed here has to change in those places too, and for the rows already stored.
const char* changeKindName(ImportChangeKind kind)
{
    switch (kind) {
    case ImportChangeKind::Added:
        return "added";
    case ImportChangeKind::Sold:
        return "sold";
    case ImportChangeKind::Dividend:
        return "dividend";
    }
    return "added";
}

// The inverse of changeKindName. A word it does not know reads as Added, so a new kind needs its
// own line here or lastImport will hand it back as an addition.
ImportChangeKind changeKindOf(const std::string& name)
{
    if (name == "sold")
        return ImportChangeKind::Sold;
    if (name == "dividend")
        return ImportChangeKind::Dividend;
    return ImportChangeKind::Added;
}

// A row of "SELECT id, coalesce(portfolio_id, 0), time, source, added, skipped, note FROM
// import_log".
ImportLogEntry logEntryOf(const sql::Statement& row)
{
    // Columns are taken by position, so importsOfFile and importLog must keep selecting these
    // seven in this order. The coalesce in their SQL turns a NULL portfolio into 0.
    return { row.integer(0), static_cast<int32_t>(row.integer(1)), row.integer(2), row.text(3),
        static_cast<int32_t>(row.integer(4)), static_cast<int32_t>(row.integer(5)), row.text(6) };
}

} // namespace

// Writes one import inside a single write(): the log entry, its rows, the dividends, the
// currencies and last the changes, stopping at the first SQLite error. Both arguments are also
// outputs: the entry and each dividend receive their new ids, and a Dividend change is appended to
// record.changes for each dividend, so the caller should pass only the other changes.
StoreStatus Store::recordImport(ImportRecord& record, std::vector<ImportDividend>& dividends)
{
    return write([&] {
        ImportLogEntry& entry = record.entry;
        // This comes first because it sets entry.id, which every import_row and import_change row
        // below refers to.
        if (int rc = insertImportLogEntry(entry, record.fileDigest); rc != SQLITE_OK)
            return rc;

        sql::Statement row(
            connection_, "INSERT INTO import_row(import_id, line, fingerprint) VALUES(?, ?, ?)");
        for (const ImportRow& r : record.rows) {
            // One prepared statement serves all the rows. SQLite refuses new bindings on a
            // statement that has run and was not reset, hence the reset before each bind; the
            // loops below do the same.
            row.reset();
            row.bind(1, entry.id).bind(2, int64_t { r.line }).bind(3, std::string_view(r.fingerprint));
            if (int rc = run(row); rc != SQLITE_OK)
                return rc;
        }
        sql::Statement dividend(connection_,
            "INSERT INTO dividend_received(holding_id, day, amount_cents, currency) VALUES(?, ?, ?, ?)");
        for (ImportDividend& d : dividends) {
            // Puts the holding's link row in place, with its portfolio, before a dividend row
            // names that holding.
            if (int rc = linkHolding(d.holdingId, d.portfolioId); rc != SQLITE_OK)
                return rc;
            dividend.reset();
            dividend.bind(1, int64_t { d.holdingId })
                .bind(2, int64_t { d.dividend.day })
                .bind(3, d.dividend.amountCents)
                .bind(4, std::string_view(d.dividend.currency));
            if (int rc = run(dividend); rc != SQLITE_OK)
                return rc;
            // SQLite keeps one last rowid per connection, so it has to be read before the next
            // insert on this connection.
            d.dividend.id = sqlite3_last_insert_rowid(connection_.handle());
            // This change is the only tie between the import and the dividend row: forgetImport
            // finds the dividends to delete through it. The last value is the rest id, 0 for none.
            record.changes.push_back({ ImportChangeKind::Dividend, d.dividend.id, 0 });
        }
        // An empty currency leaves whatever is stored for the portfolio; otherwise the upsert
        // below replaces it, so the latest import decides.
        if (!record.portfolioCurrency.empty()) {
            if (int rc = linkPortfolio(entry.portfolioId); rc != SQLITE_OK)
                return rc;
            sql::Statement base(connection_,
                "INSERT INTO portfolio_currency(portfolio_id, currency) VALUES(?, ?) "
                "ON CONFLICT(portfolio_id) DO UPDATE SET currency = excluded.currency");
            base.bind(1, int64_t { entry.portfolioId }).bind(2, std::string_view(record.portfolioCurrency));
            if (int rc = run(base); rc != SQLITE_OK)
                return rc;
        }
        sql::Statement cash(connection_,
            "INSERT INTO cash_currency(holding_id, currency) VALUES(?, ?) "
            "ON CONFLICT(holding_id) DO UPDATE SET currency = excluded.currency");
        for (const auto& [holdingId, currency] : record.cashCurrencies) {
            // The cash holdings are linked to the import's own portfolio, whereas each dividend
            // above brings its own portfolio id.
            if (int rc = linkHolding(holdingId, entry.portfolioId); rc != SQLITE_OK)
                return rc;
            cash.reset();
            cash.bind(1, int64_t { holdingId }).bind(2, std::string_view(currency));
            if (int rc = run(cash); rc != SQLITE_OK)
                return rc;
        }
        // The changes are written after the dividend loop because that loop still adds to
        // record.changes.
        sql::Statement change(connection_,
            "INSERT INTO import_change(import_id, seq, kind, target_id, rest_id) VALUES(?, ?, ?, ?, ?)");
        for (size_t i = 0; i < record.changes.size(); ++i) {
            const ImportChange& c = record.changes[i];
            change.reset();
            // The index becomes seq, which lastImport sorts by to return the changes in their
            // recorded order. With two changes from the caller and one dividend, the caller's get
            // 0 and 1 and the dividend gets 2.
            change.bind(1, entry.id)
                .bind(2, int64_t(i))
                .bind(3, std::string_view(changeKindName(c.kind)))
                .bind(4, c.id)
                .bind(5, int64_t { c.rest });
            if (int rc = run(change); rc != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    });
}

// The list is not made distinct: a fingerprint stored by two imports comes out twice.
StoreStatus Store::importedFingerprints(std::vector<std::string>& out)
{
    // Rows of imports whose portfolio the database no longer has do not count.
    return readRows(out, true,
        "SELECT r.fingerprint, coalesce(l.portfolio_id, 0) FROM import_row r JOIN import_log l ON l.id = "
        "r.import_id",
        [&](sql::Statement& row) {
            const auto portfolio = static_cast<int32_t>(row.integer(1));
            // Portfolio 0 stands for an import logged without a portfolio; its rows still count.
            if (portfolio != 0 && !portfolioExists(portfolio))
                return;
            out.push_back(row.text(0));
        });
}

// Finds the earlier imports with the same digest, oldest first. Entries without a portfolio stay
// in, and those whose portfolio is gone are left out, as in importLog.
StoreStatus Store::importsOfFile(std::string_view fileDigest, std::vector<ImportLogEntry>& out)
{
    return readRows(
        out, true,
        "SELECT id, coalesce(portfolio_id, 0), time, source, added, skipped, note FROM import_log WHERE "
        "file_digest = ? ORDER BY id",
        [&](sql::Statement& row) {
            ImportLogEntry entry = logEntryOf(row);
            if (entry.portfolioId == 0 || portfolioExists(entry.portfolioId))
                out.push_back(std::move(entry));
        },
        fileDigest);
}

// Takes the newest entry from importLog rather than the highest id in the table, so entries of
// vanished portfolios are passed over: with ids 3, 4 and 5, and the portfolio of 5 gone, the
// result is 4. An empty log is a success with `found` false. `found` turns true before the details
// are read, so check the status first. The portfolio and cash currencies of the record are not
// read back.
StoreStatus Store::lastImport(ImportRecord& out, bool& found)
{
    out = {};
    found = false;
    std::vector<ImportLogEntry> log;
    if (StoreStatus status = importLog(log); !status.ok())
        return status;
    if (log.empty())
        return {};
    out.entry = log.back();
    found = true;
    sql::Statement digest(connection_, "SELECT file_digest FROM import_log WHERE id = ?");
    digest.bind(1, out.entry.id);
    // No row leaves the digest empty and is not an error; only a real SQLite failure ends the
    // read.
    if (int rc = digest.step(); rc == SQLITE_ROW)
        out.fileDigest = digest.text(0);
    else if (rc != SQLITE_DONE)
        return failure(rc);
    sql::Statement rows(
        connection_, "SELECT line, fingerprint FROM import_row WHERE import_id = ? ORDER BY line");
    rows.bind(1, out.entry.id);
    const int rc = sql::forEachRow(rows, [&](sql::Statement& row) {
        out.rows.push_back({ static_cast<int32_t>(row.integer(0)), row.text(1) });
    });
    if (rc != SQLITE_OK)
        return failure(rc);
    sql::Statement changes(
        connection_, "SELECT kind, target_id, rest_id FROM import_change WHERE import_id = ? ORDER BY seq");
    changes.bind(1, out.entry.id);
    return outcome(sql::forEachRow(changes, [&](sql::Statement& row) {
        out.changes.push_back(
            { changeKindOf(row.text(0)), row.integer(1), static_cast<int32_t>(row.integer(2)) });
    }));
}

// Lists the targets of additions and the nonzero rest ids of sales. UNION drops duplicates: an
// addition of 7 and a sale of 7 with rest 9 give 7 and 9. The ids are not checked against the
// database, so a holding deleted since can still be among them.
StoreStatus Store::importedHoldings(std::vector<int32_t>& out)
{
    return readRows(out, true,
        "SELECT target_id FROM import_change WHERE kind = 'added' UNION SELECT rest_id FROM import_change "
        "WHERE kind = 'sold' AND rest_id <> 0",
        [&](sql::Statement& row) { out.push_back(static_cast<int32_t>(row.integer(0))); });
}

StoreStatus Store::forgetImport(int64_t importId)
{
    return write([&] {
        // The dividends must go first: they are found through import_change, whose rows disappear
        // with the log entry. Link rows and currencies written by the import stay.
        sql::Statement dividends(connection_,
            "DELETE FROM dividend_received WHERE id IN (SELECT target_id FROM import_change WHERE import_id "
            "= ? "
            "AND kind = 'dividend')");
        dividends.bind(1, importId);
        if (int rc = run(dividends); rc != SQLITE_OK)
            return rc;
        // The rows and changes go with the entry (their foreign keys cascade).
        sql::Statement entry(connection_, "DELETE FROM import_log WHERE id = ?");
        entry.bind(1, importId);
        return run(entry);
    });
}

StoreStatus Store::saveImportProfile(std::string_view name, std::string_view settings)
{
    // The name is the key, so saving under an existing name overwrites its settings.
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO import_profile(name, settings) VALUES(?, ?) ON CONFLICT(name) DO UPDATE SET "
            "settings = "
            "excluded.settings");
        statement.bind(1, name).bind(2, settings);
        return run(statement);
    });
}

// A closed store, an unknown name and a failed read all give nullopt; the caller cannot tell them
// apart.
std::optional<std::string> Store::importProfile(std::string_view name)
{
    if (!isOpen())
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT settings FROM import_profile WHERE name = ?");
    statement.bind(1, name);
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::importProfileNames(std::vector<std::string>& out)
{
    return readRows(out, true, "SELECT name FROM import_profile ORDER BY name",
        [&](sql::Statement& row) { out.push_back(row.text(0)); });
}

// Adds a dividend outside any import: no import_change row is written, so forgetImport never
// removes it. Linking also sets the holding's stored portfolio to `portfolioId`. The dividend's id
// is set only when the insert succeeds.
StoreStatus Store::addDividendReceived(int32_t holdingId, int32_t portfolioId, DividendReceived& dividend)
{
    return write([&] {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO dividend_received(holding_id, day, amount_cents, currency) VALUES(?, ?, ?, ?)");
        statement.bind(1, int64_t { holdingId })
            .bind(2, int64_t { dividend.day })
            .bind(3, dividend.amountCents)
            .bind(4, std::string_view(dividend.currency));
        const int rc = run(statement);
        if (rc == SQLITE_OK)
            dividend.id = sqlite3_last_insert_rowid(connection_.handle());
        return rc;
    });
}

StoreStatus Store::dividendsReceived(int32_t holdingId, std::vector<DividendReceived>& out)
{
    return readRows(
        out, holdingExists(holdingId),
        "SELECT id, day, amount_cents, currency FROM dividend_received WHERE holding_id = ? ORDER BY day, "
        "id",
        [&](sql::Statement& row) {
            out.push_back(
                { row.integer(0), static_cast<int32_t>(row.integer(1)), row.integer(2), row.text(3) });
        },
        int64_t { holdingId });
}

// Logs an entry without rows, changes or a file digest. lastImport can return it like any other
// entry.
StoreStatus Store::addImportLogEntry(ImportLogEntry& entry)
{
    return write([&] { return insertImportLogEntry(entry, ""); });
}

int Store::insertImportLogEntry(ImportLogEntry& entry, std::string_view fileDigest)
{
    if (entry.portfolioId != 0) {
        if (int rc = linkPortfolio(entry.portfolioId); rc != SQLITE_OK)
            return rc;
    }
    sql::Statement statement(connection_,
        "INSERT INTO import_log(portfolio_id, time, source, added, skipped, note, file_digest) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)");
    // Portfolio 0 is stored as NULL and gets no link row, so the log never refers to a portfolio
    // 0. The readers turn the NULL back into 0.
    if (entry.portfolioId != 0)
        statement.bind(1, int64_t { entry.portfolioId });
    else
        statement.bindNull(1);
    statement.bind(2, entry.time)
        .bind(3, std::string_view(entry.source))
        .bind(4, int64_t { entry.added })
        .bind(5, int64_t { entry.skipped })
        .bind(6, std::string_view(entry.note))
        .bind(7, fileDigest);
    const int rc = run(statement);
    if (rc == SQLITE_OK)
        entry.id = sqlite3_last_insert_rowid(connection_.handle());
    return rc;
}

// The order by id matters to lastImport, which takes the last element as the newest import.
StoreStatus Store::importLog(std::vector<ImportLogEntry>& out)
{
    return readRows(out, true,
        "SELECT id, coalesce(portfolio_id, 0), time, source, added, skipped, note FROM import_log ORDER BY "
        "id",
        [&](sql::Statement& row) {
            ImportLogEntry entry = logEntryOf(row);
            if (entry.portfolioId == 0 || portfolioExists(entry.portfolioId))
                out.push_back(std::move(entry));
        });
}
