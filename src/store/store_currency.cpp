// The store's part for currencies: a portfolio's base currency and the bulk reads a list refill
// makes, so converting thousands of rows asks the store a few times, not once per row.
#include "store/store.h"

#include <sqlite3.h>

StoreStatus Store::setPortfolioCurrency(int32_t portfolioId, std::string_view currency)
{
    return writeWork([&]() -> int {
        sql::Statement portfolio(
            connection_, "INSERT INTO portfolio(portfolio_id) VALUES(?) ON CONFLICT DO NOTHING");
        portfolio.bind(1, int64_t { portfolioId });
        if (int rc = sql::run(portfolio); rc != SQLITE_OK)
            return rc;
        sql::Statement statement(connection_,
            "INSERT INTO portfolio_currency(portfolio_id, currency) VALUES(?, ?) "
            "ON CONFLICT(portfolio_id) DO UPDATE SET currency = excluded.currency");
        statement.bind(1, int64_t { portfolioId }).bind(2, currency);
        return sql::run(statement);
    });
}

std::optional<std::string> Store::portfolioCurrency(int32_t portfolioId)
{
    if (!isOpen() || (directory_ && directory_->isComplete() && !directory_->hasPortfolio(portfolioId)))
        return std::nullopt;
    sql::Statement statement(connection_, "SELECT currency FROM portfolio_currency WHERE portfolio_id = ?");
    statement.bind(1, int64_t { portfolioId });
    if (statement.step() != SQLITE_ROW)
        return std::nullopt;
    return statement.text(0);
}

StoreStatus Store::instrumentCurrencies(std::map<std::string, std::string, std::less<>>& out)
{
    out.clear();
    if (!isOpen())
        return notOpenStatus();
    sql::Statement statement(connection_, "SELECT symbol, currency FROM instrument_currency");
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        out.emplace(statement.text(0), statement.text(1));
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

StoreStatus Store::holdingCurrencies(int32_t portfolioId, std::map<int32_t, PurchaseRate>& purchaseRates,
    std::map<int32_t, std::string>& cashCurrencies)
{
    purchaseRates.clear();
    cashCurrencies.clear();
    if (!isOpen())
        return notOpenStatus();
    // Rows of holdings another program deleted or moved since are not read as this
    // portfolio's: the directory, when complete, has the last word.
    auto belongs = [&](int32_t holdingId) {
        return !directory_ || !directory_->isComplete() || directory_->portfolioOf(holdingId) == portfolioId;
    };
    sql::Statement rates(connection_,
        "SELECT r.holding_id, r.currency, r.rate, r.base FROM purchase_rate r "
        "JOIN holding h ON h.holding_id = r.holding_id WHERE h.portfolio_id = ?");
    rates.bind(1, int64_t { portfolioId });
    int rc;
    while ((rc = rates.step()) == SQLITE_ROW) {
        const auto id = static_cast<int32_t>(rates.integer(0));
        if (belongs(id))
            purchaseRates.emplace(id, PurchaseRate { rates.text(1), rates.real(2), rates.text(3) });
    }
    if (rc != SQLITE_DONE)
        return failure(rc);
    sql::Statement cash(connection_,
        "SELECT c.holding_id, c.currency FROM cash_currency c "
        "JOIN holding h ON h.holding_id = c.holding_id WHERE h.portfolio_id = ?");
    cash.bind(1, int64_t { portfolioId });
    while ((rc = cash.step()) == SQLITE_ROW) {
        const auto id = static_cast<int32_t>(cash.integer(0));
        if (belongs(id))
            cashCurrencies.emplace(id, cash.text(1));
    }
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}

StoreStatus Store::exchangeRateSeries(
    std::string_view base, std::string_view quote, std::vector<std::pair<int32_t, double>>& out)
{
    out.clear();
    if (!isOpen())
        return notOpenStatus();
    sql::Statement statement(
        connection_, "SELECT day, rate FROM exchange_rate WHERE base = ? AND quote = ? ORDER BY day");
    statement.bind(1, base).bind(2, quote);
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        out.emplace_back(static_cast<int32_t>(statement.integer(0)), statement.real(1));
    return rc == SQLITE_DONE ? StoreStatus {} : failure(rc);
}
