// The store's part for currencies: a portfolio's base currency and the bulk reads a list refill
// makes, so converting thousands of rows asks the store a few times, not once per row.
#include "store/store.h"

#include <sqlite3.h>

// Keeps which currency a portfolio, an instrument, a purchase or a cash holding is in, and the
// exchange rates by pair and day. Setters run inside write() and upsert, so setting a value again
// replaces it; those for a portfolio or a holding first link it and stop if that fails. Single
// getters answer with an optional, while the bulk readers fill containers and return a status.
// Rates are looked up by the exact base and quote given, and a pair is not inverted or derived
// from others here.
StoreStatus Store::setPortfolioCurrency(int32_t portfolioId, std::string_view currency)
{
    return write([&]() -> int {
        if (int rc = linkPortfolio(portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO portfolio_currency(portfolio_id, currency) VALUES(?, ?) "
            "ON CONFLICT(portfolio_id) DO UPDATE SET currency = excluded.currency");
        statement.bind(1, int64_t { portfolioId }).bind(2, currency);
        return sql::run(statement);
    });
}

// An empty result covers a closed store, an unknown portfolio, a portfolio without a stored
// currency and a failed read alike; a caller that must tell these apart cannot do it from here.
std::optional<std::string> Store::portfolioCurrency(int32_t portfolioId)
{
    if (!isOpen() || !portfolioExists(portfolioId))
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT currency FROM portfolio_currency WHERE portfolio_id = ?");
    statement.bind(1, int64_t { portfolioId });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::instrumentCurrencies(std::map<std::string, std::string, std::less<>>& out)
{
    // The upsert on symbol needs a uniqueness rule on that column, so there is one row per symbol
    // and emplace has no earlier entry to lose to.
    return readRows(out, true, "SELECT symbol, currency FROM instrument_currency",
        [&](sql::Statement& row) { out.emplace(row.text(0), row.text(1)); });
}

// Fills both maps, keyed by holding id, with one query each instead of one per holding. A holding
// without a row is absent from the map, so a missing key means that nothing is stored for it.
StoreStatus Store::holdingCurrencies(int32_t portfolioId, std::map<int32_t, PurchaseRate>& purchaseRates,
    std::map<int32_t, std::string>& cashCurrencies)
{
    // Both maps are emptied before the open check, so an early return leaves no entries of a
    // previous portfolio behind.
    purchaseRates.clear();
    cashCurrencies.clear();
    if (!isOpen())
        return notOpenStatus();
    // Rows of holdings another program deleted or moved since are not read as this
    // portfolio's: the directory, when complete, has the last word.
    auto belongs = [&](int32_t holdingId) {
        // Without a directory, or while it is incomplete, the portfolio in the holding table
        // decides alone. Once complete, the directory must agree: if the table puts holding 12 in
        // portfolio 3 but the directory has it in 5, a call for portfolio 3 drops the row.
        return !directory_ || !directory_->isComplete() || directory_->portfolioOf(holdingId) == portfolioId;
    };
    sql::Statement rates(connection_,
        "SELECT r.holding_id, r.currency, r.rate, r.base FROM purchase_rate r "
        "JOIN holding h ON h.holding_id = r.holding_id WHERE h.portfolio_id = ?");
    rates.bind(1, int64_t { portfolioId });
    const int rc = sql::forEachRow(rates, [&](sql::Statement& row) {
        const auto id = static_cast<int32_t>(row.integer(0));
        if (belongs(id))
            purchaseRates.emplace(id, PurchaseRate { row.text(1), row.real(2), row.text(3) });
    });
    // A failure here ends the call before the cash query, with cashCurrencies still empty.
    if (rc != SQLITE_OK)
        return failure(rc);
    sql::Statement cash(connection_,
        "SELECT c.holding_id, c.currency FROM cash_currency c "
        "JOIN holding h ON h.holding_id = c.holding_id WHERE h.portfolio_id = ?");
    cash.bind(1, int64_t { portfolioId });
    return outcome(sql::forEachRow(cash, [&](sql::Statement& row) {
        const auto id = static_cast<int32_t>(row.integer(0));
        if (belongs(id))
            cashCurrencies.emplace(id, row.text(1));
    }));
}

// The days come out strictly ascending, since the table holds at most one rate per pair and day.
// Days without a stored rate are simply missing; unlike exchangeRate(), this does not carry an
// earlier rate forward.
StoreStatus Store::exchangeRateSeries(
    std::string_view base, std::string_view quote, std::vector<std::pair<int32_t, double>>& out)
{
    return readRows(
        out, true, "SELECT day, rate FROM exchange_rate WHERE base = ? AND quote = ? ORDER BY day",
        [&](sql::Statement& row) { out.emplace_back(static_cast<int32_t>(row.integer(0)), row.real(1)); },
        base, quote);
}

StoreStatus Store::setPurchaseRate(int32_t holdingId, int32_t portfolioId, const PurchaseRate& rate)
{
    return write([&] {
        // The readers join purchase_rate to holding to find the portfolio, so the holding is
        // linked before its rate is written. A failed link returns its code and no rate is stored.
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO purchase_rate(holding_id, currency, rate, base) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(holding_id) DO UPDATE SET currency = excluded.currency, rate = excluded.rate, "
            "base = excluded.base");
        statement.bind(1, int64_t { holdingId })
            .bind(2, std::string_view(rate.currency))
            .bind(3, rate.rate)
            .bind(4, std::string_view(rate.base));
        return run(statement);
    });
}

// Answers for one holding by its id alone, without the portfolio check that holdingCurrencies()
// makes through the directory.
std::optional<PurchaseRate> Store::purchaseRate(int32_t holdingId)
{
    if (!isOpen() || !holdingExists(holdingId))
        return std::nullopt;
    sql::Statement statement(
        connection_, "SELECT currency, rate, base FROM purchase_rate WHERE holding_id = ?");
    statement.bind(1, int64_t { holdingId });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return PurchaseRate { statement.text(0), statement.real(1), statement.text(2) };
}

StoreStatus Store::setCashCurrency(int32_t holdingId, int32_t portfolioId, std::string_view currency)
{
    return write([&] {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO cash_currency(holding_id, currency) VALUES(?, ?) "
            "ON CONFLICT(holding_id) DO UPDATE SET currency = excluded.currency");
        statement.bind(1, int64_t { holdingId }).bind(2, currency);
        return run(statement);
    });
}

std::optional<std::string> Store::cashCurrency(int32_t holdingId)
{
    if (!isOpen() || !holdingExists(holdingId))
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT currency FROM cash_currency WHERE holding_id = ?");
    statement.bind(1, int64_t { holdingId });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::setInstrumentCurrency(std::string_view symbol, std::string_view currency)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO instrument_currency(symbol, currency) VALUES(?, ?) "
            "ON CONFLICT(symbol) DO UPDATE SET currency = excluded.currency");
        statement.bind(1, symbol).bind(2, currency);
        return run(statement);
    });
}

// Writes the whole list in one write() with a single prepared statement. If a symbol occurs twice
// in the list, the later entry wins through the upsert.
StoreStatus Store::setInstrumentCurrencies(const std::vector<std::pair<std::string, std::string>>& currencies)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO instrument_currency(symbol, currency) VALUES(?, ?) "
            "ON CONFLICT(symbol) DO UPDATE SET currency = excluded.currency");
        // Checked before the loop so that a statement that could not be prepared is reported even
        // for an empty list.
        if (statement.prepared() != SQLITE_OK)
            return statement.prepared();
        for (const auto& [symbol, currency] : currencies) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset has to come before the binds of each round.
            statement.reset();
            statement.bind(1, std::string_view(symbol)).bind(2, std::string_view(currency));
            if (int rc = statement.step(); rc != SQLITE_DONE)
                return rc;
        }
        return SQLITE_OK;
    });
}

std::optional<std::string> Store::instrumentCurrency(std::string_view symbol)
{
    if (!isOpen())
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT currency FROM instrument_currency WHERE symbol = ?");
    statement.bind(1, symbol);
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::putExchangeRate(std::string_view base, std::string_view quote, int32_t day, double rate)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO exchange_rate(base, quote, day, rate) VALUES(?, ?, ?, ?) "
            "ON CONFLICT(base, quote, day) DO UPDATE SET rate = excluded.rate");
        statement.bind(1, base).bind(2, quote).bind(3, int64_t { day }).bind(4, rate);
        return run(statement);
    });
}

// Gives the rate of the day asked for or, failing that, of the nearest earlier day. With rates
// stored for days 100 and 103, day 102 gets the rate of 100, day 103 its own, and day 99 nothing.
// There is no limit on how old the rate found may be.
std::optional<double> Store::exchangeRate(std::string_view base, std::string_view quote, int32_t day)
{
    if (!isOpen())
        return std::nullopt;
    sql::Statement statement(connection_,
        "SELECT rate FROM exchange_rate WHERE base = ? AND quote = ? AND day <= ? ORDER BY day DESC LIMIT 1");
    statement.bind(1, base).bind(2, quote).bind(3, int64_t { day });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.real(0);
}

namespace {

// Stores the rates over the ones of the same pair and day; inside the caller's transaction.
int upsertExchangeRates(sql::Connection& connection, const std::vector<StoredRate>& rates)
{
    sql::Statement statement(connection,
        "INSERT INTO exchange_rate(base, quote, day, rate) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(base, quote, day) DO UPDATE SET rate = excluded.rate");
    if (statement.prepared() != SQLITE_OK)
        return statement.prepared();
    // Each entry carries its own pair, so one list may mix several pairs. For two entries of the
    // same pair and day the later one stays.
    for (const StoredRate& r : rates) {
        statement.reset();
        statement.bind(1, std::string_view(r.base))
            .bind(2, std::string_view(r.quote))
            .bind(3, int64_t { r.day })
            .bind(4, r.rate);
        // An INSERT yields no rows, so SQLITE_DONE is its success; another code stops the loop and
        // goes to the enclosing write().
        if (int rc = statement.step(); rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

StoreStatus Store::putExchangeRates(const std::vector<StoredRate>& rates)
{
    return write([&] { return upsertExchangeRates(connection_, rates); });
}

// Clears the pair's stored days from fromDay to toDay, both included, then stores the new rates in
// the same write(). Days in that range that the new list lacks are therefore gone afterwards, and
// an empty list just clears the range. The rates are not checked against the pair or the range:
// one outside them is upserted where it belongs.
StoreStatus Store::replaceExchangeRates(
    std::string_view base, std::string_view quote, DayRange days, const std::vector<StoredRate>& rates)
{
    return write([&] {
        sql::Statement clear(
            connection_, "DELETE FROM exchange_rate WHERE base = ? AND quote = ? AND day BETWEEN ? AND ?");
        clear.bind(1, base).bind(2, quote).bind(3, int64_t { days.fromDay }).bind(4, int64_t { days.toDay });
        // The delete has to come first; after the upsert it would remove the rates just stored.
        if (int rc = run(clear); rc != SQLITE_OK)
            return rc;
        return upsertExchangeRates(connection_, rates);
    });
}

StoreStatus Store::exchangeRates(std::vector<StoredRate>& out)
{
    return readRows(out, true, "SELECT base, quote, day, rate FROM exchange_rate ORDER BY base, quote, day",
        [&](sql::Statement& row) {
            out.push_back({ row.text(0), row.text(1), static_cast<int32_t>(row.integer(2)), row.real(3) });
        });
}
