#include "store/schema.h"

#include <iterator>

namespace {

// Days are counted from 1970-01-01, prices in millionths of a unit, cash in cents.
// portfolio and holding tie rows to the database's ids: deleting a portfolio or holding there
// deletes its row here, and the foreign keys take every row that belongs to it along.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE portfolio (
    portfolio_id INTEGER PRIMARY KEY
);
CREATE TABLE holding (
    holding_id INTEGER PRIMARY KEY,
    portfolio_id INTEGER NOT NULL REFERENCES portfolio(portfolio_id) ON DELETE CASCADE
);
CREATE INDEX holding_by_portfolio ON holding(portfolio_id);

CREATE TABLE instrument_currency (
    symbol TEXT PRIMARY KEY,
    currency TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE exchange_rate (
    base TEXT NOT NULL,
    quote TEXT NOT NULL,
    day INTEGER NOT NULL,
    rate REAL NOT NULL CHECK (rate > 0),
    PRIMARY KEY (base, quote, day)
) WITHOUT ROWID;
CREATE TABLE daily_close (
    symbol TEXT NOT NULL,
    day INTEGER NOT NULL,
    close_micros INTEGER NOT NULL,
    PRIMARY KEY (symbol, day)
) WITHOUT ROWID;
CREATE TABLE market_event (
    symbol TEXT NOT NULL,
    day INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('dividend', 'split')),
    amount_micros INTEGER NOT NULL DEFAULT 0,
    split_from INTEGER NOT NULL DEFAULT 1 CHECK (split_from > 0),
    split_to INTEGER NOT NULL DEFAULT 1 CHECK (split_to > 0),
    PRIMARY KEY (symbol, day, kind)
) WITHOUT ROWID;

CREATE TABLE purchase_rate (
    holding_id INTEGER PRIMARY KEY REFERENCES holding(holding_id) ON DELETE CASCADE,
    currency TEXT NOT NULL,
    rate REAL NOT NULL CHECK (rate > 0)
);
CREATE TABLE cash_currency (
    holding_id INTEGER PRIMARY KEY REFERENCES holding(holding_id) ON DELETE CASCADE,
    currency TEXT NOT NULL
);
CREATE TABLE dividend_received (
    id INTEGER PRIMARY KEY,
    holding_id INTEGER NOT NULL REFERENCES holding(holding_id) ON DELETE CASCADE,
    day INTEGER NOT NULL,
    amount_cents INTEGER NOT NULL,
    currency TEXT NOT NULL
);
CREATE INDEX dividend_by_holding ON dividend_received(holding_id);
CREATE TABLE import_log (
    id INTEGER PRIMARY KEY,
    portfolio_id INTEGER REFERENCES portfolio(portfolio_id) ON DELETE CASCADE,
    time INTEGER NOT NULL,
    source TEXT NOT NULL,
    added INTEGER NOT NULL,
    skipped INTEGER NOT NULL,
    note TEXT NOT NULL
);
)sql";

// Price history, splits and dividends. history_coverage (cache) names the day ranges of a
// symbol whose closes are held, so a range is never asked for twice. split_applied and
// dividend_dismissed are user data: a split applied to a position is never applied again, and a
// dismissed dividend is not suggested again. A recorded dividend keeps its ex-date (the key a
// suggestion is matched by), the tax withheld and the fee; its day is the pay date (0 while it is
// not known).
constexpr const char* kVersion2 = R"sql(
CREATE TABLE history_coverage (
    symbol TEXT NOT NULL,
    from_day INTEGER NOT NULL,
    to_day INTEGER NOT NULL CHECK (to_day >= from_day),
    PRIMARY KEY (symbol, from_day)
) WITHOUT ROWID;
CREATE TABLE split_applied (
    holding_id INTEGER NOT NULL REFERENCES holding(holding_id) ON DELETE CASCADE,
    day INTEGER NOT NULL,
    split_from INTEGER NOT NULL CHECK (split_from > 0),
    split_to INTEGER NOT NULL CHECK (split_to > 0),
    applied_time INTEGER NOT NULL,
    PRIMARY KEY (holding_id, day)
);
CREATE TABLE dividend_dismissed (
    holding_id INTEGER NOT NULL REFERENCES holding(holding_id) ON DELETE CASCADE,
    ex_day INTEGER NOT NULL,
    PRIMARY KEY (holding_id, ex_day)
);
ALTER TABLE dividend_received ADD COLUMN ex_day INTEGER;
ALTER TABLE dividend_received ADD COLUMN tax_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE dividend_received ADD COLUMN fee_cents INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX dividend_by_ex_day ON dividend_received(holding_id, ex_day);
)sql";

// Imports: the log remembers the file's digest; every imported row keeps a fingerprint (a
// later import of the same rows is told by it) and every change it made (so the last import
// can be undone); mapping profiles of CSV files are kept by name.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE import_log ADD COLUMN file_digest TEXT NOT NULL DEFAULT '';
CREATE INDEX import_log_by_digest ON import_log(file_digest);
CREATE TABLE import_row (
    import_id INTEGER NOT NULL REFERENCES import_log(id) ON DELETE CASCADE,
    line INTEGER NOT NULL,
    fingerprint TEXT NOT NULL,
    PRIMARY KEY (import_id, line)
) WITHOUT ROWID;
CREATE TABLE import_change (
    import_id INTEGER NOT NULL REFERENCES import_log(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('added', 'sold', 'dividend')),
    target_id INTEGER NOT NULL,
    rest_id INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (import_id, seq)
) WITHOUT ROWID;
CREATE TABLE import_profile (
    name TEXT PRIMARY KEY,
    settings TEXT NOT NULL
) WITHOUT ROWID;
)sql";

// Several currencies: the base currency a portfolio's totals are shown in (user data; a
// portfolio without a row uses the default of the program's locale).
constexpr const char* kVersion4 = R"sql(
CREATE TABLE portfolio_currency (
    portfolio_id INTEGER PRIMARY KEY REFERENCES portfolio(portfolio_id) ON DELETE CASCADE,
    currency TEXT NOT NULL
);
)sql";

// Deposits into and withdrawals from a portfolio (the database's cash entries have balances
// but no dates), so its return over time can be measured against the money put in.
constexpr const char* kVersion5 = R"sql(
CREATE TABLE cash_flow (
    id INTEGER PRIMARY KEY,
    portfolio_id INTEGER NOT NULL REFERENCES portfolio(portfolio_id) ON DELETE CASCADE,
    day INTEGER NOT NULL,
    amount_cents INTEGER NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX cash_flow_by_portfolio ON cash_flow(portfolio_id, day);
)sql";

// A purchase rate keeps the base currency it was typed in, so a portfolio whose base changes
// later converts it instead of reading euros per dollar as yen per dollar. Rates of portfolios
// with a chosen base get that base; the others ("") were typed in the locale's default and are
// read in the base the portfolio has.
constexpr const char* kVersion6 = R"sql(
ALTER TABLE purchase_rate ADD COLUMN base TEXT NOT NULL DEFAULT '';
UPDATE purchase_rate SET base = coalesce((SELECT c.currency FROM holding h
    JOIN portfolio_currency c ON c.portfolio_id = h.portfolio_id
    WHERE h.holding_id = purchase_rate.holding_id), '');
)sql";

constexpr StoreMigration kMigrations[] = {
    { 1, kVersion1 },
    { 2, kVersion2 },
    { 3, kVersion3 },
    { 4, kVersion4 },
    { 5, kVersion5 },
    { 6, kVersion6 },
};

} // namespace

const StoreMigration* storeMigrations(int& count)
{
    count = static_cast<int>(std::size(kMigrations));
    return kMigrations;
}
