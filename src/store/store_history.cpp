// The store's part for price history, splits and dividends.
#include "store/store.h"

#include "base/messages.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Stores daily closes, splits and dividends per symbol, and per holding which splits were applied
// and which dividends were received or dismissed. putHistory() is the centre: it brings stored
// prices onto the basis of newly learned splits, then stores the events, the closes and the range
// of days covered, in that order. The holding methods link the holding before adding rows and
// treat a dividend's ex-date as its identity. Changes run in write(), whose lambda ends at the
// first failing SQLite code. The text made here for an event's kind is part of its key and is also
// spelled out in the queries, so both must change together.
const char* kindText(MarketEventKind kind)
{
    return kind == MarketEventKind::Split ? "split" : "dividend";
}

// Works on a bare connection without an open check: historyCoverage() makes that check itself, and
// putHistory() calls this inside its write().
int readCoverage(sql::Connection& connection, std::string_view symbol, std::vector<DayRange>& out)
{
    out.clear();
    sql::Statement statement(
        connection, "SELECT from_day, to_day FROM history_coverage WHERE symbol = ? ORDER BY from_day");
    statement.bind(1, symbol);
    return sql::forEachRow(statement, [&](sql::Statement& row) {
        out.push_back({ static_cast<int32_t>(row.integer(0)), static_cast<int32_t>(row.integer(1)) });
    });
}

// Sorted, with overlapping and touching ranges joined.
std::vector<DayRange> joined(std::vector<DayRange> ranges)
{
    // The loop below compares a range only with the last one in the result, which is enough only
    // when the ranges come in order of their first day.
    std::sort(ranges.begin(), ranges.end(),
        [](const DayRange& a, const DayRange& b) { return a.fromDay < b.fromDay; });
    std::vector<DayRange> out;
    for (const DayRange& r : ranges) {
        // Days are whole numbers, so 10-20 and 21-30 leave no gap and become 10-30, while 10-20
        // and 22-30 stay apart. The larger end is kept because a range can lie inside the previous
        // one: 10-30 followed by 15-20 stays 10-30. The sum is made in 64 bits, as adding 1 to the
        // largest int32_t would overflow.
        if (!out.empty() && int64_t { r.fromDay } <= int64_t { out.back().toDay } + 1)
            out.back().toDay = std::max(out.back().toDay, r.toDay);
        else
            out.push_back(r);
    }
    return out;
}

} // namespace

// An OK status with an empty list means that no range is recorded for the symbol, which is not the
// same as having no closes: the putDailyCloses() methods store closes without touching coverage.
StoreStatus Store::historyCoverage(std::string_view symbol, std::vector<DayRange>& out)
{
    out.clear();
    if (!isOpen())
        return notOpenStatus();
    const int rc = readCoverage(connection_, symbol, out);
    return rc == SQLITE_OK ? StoreStatus {} : failure(rc);
}

// Expects closes and dividend amounts already on the basis after the splits in events, because
// they are stored as given; only rows already in the store are converted.
StoreStatus Store::putHistory(std::string_view symbol, const std::vector<DailyClose>& closes,
    const std::vector<MarketEvent>& events, std::optional<DayRange> covered)
{
    return write([&]() -> int {
        // This lookup has to run before the events are stored below. Afterwards each split would
        // be found as known and the older rows would never be converted. It also keeps a repeated
        // fetch of the same split from dividing the prices a second time.
        sql::Statement known(
            connection_, "SELECT 1 FROM market_event WHERE symbol = ? AND day = ? AND kind = 'split'");
        // Rows on the split day itself are left alone, as day < ?4 takes only earlier ones. For a
        // 3:1 split, ?1 is 1 and ?2 is 3, so 10000000 micros become 3333333 after rounding.
        sql::Statement rebaseCloses(connection_,
            "UPDATE daily_close SET close_micros = CAST(round(close_micros * ?1 / ?2) AS INTEGER) "
            "WHERE symbol = ?3 AND day < ?4");
        sql::Statement rebaseDividends(connection_,
            "UPDATE market_event SET amount_micros = CAST(round(amount_micros * ?1 / ?2) AS INTEGER) "
            "WHERE symbol = ?3 AND day < ?4 AND kind = 'dividend'");
        // Several new splits add up through repeated updates. With a 2:1 split on day 200 and a
        // 5:1 split on day 300, a close of 100 on day 150 becomes 50 and then 10, while one of day
        // 250 is only divided by 5.
        for (const MarketEvent& event : events) {
            if (event.kind != MarketEventKind::Split)
                continue;
            known.reset();
            known.bind(1, symbol).bind(2, int64_t { event.day });
            const int rc = known.step();
            if (rc == SQLITE_ROW)
                continue;
            if (rc != SQLITE_DONE)
                return rc;
            // What was fetched before this split was known is on the old basis: a close of
            // 100 before a 2:1 split is 50 on the basis of today's closes.
            for (sql::Statement* rebase : { &rebaseCloses, &rebaseDividends }) {
                rebase->reset();
                // Bound as doubles so that SQLite divides in floating point; with integers the
                // fraction would be cut off before round() sees it.
                rebase->bind(1, double(event.splitFrom))
                    .bind(2, double(event.splitTo))
                    .bind(3, symbol)
                    .bind(4, int64_t { event.day });
                if (int r = run(*rebase); r != SQLITE_OK)
                    return r;
            }
        }
        // Runs after the conversion, so a dividend in this batch overwrites the converted amount
        // of its day and is not itself converted.
        sql::Statement putEvent(connection_,
            "INSERT INTO market_event(symbol, day, kind, amount_micros, split_from, split_to) "
            "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(symbol, day, kind) DO UPDATE SET "
            "amount_micros = excluded.amount_micros, split_from = excluded.split_from, "
            "split_to = excluded.split_to");
        for (const MarketEvent& event : events) {
            putEvent.reset();
            putEvent.bind(1, symbol)
                .bind(2, int64_t { event.day })
                .bind(3, std::string_view(kindText(event.kind)))
                .bind(4, event.amountMicros)
                .bind(5, int64_t { event.splitFrom })
                .bind(6, int64_t { event.splitTo });
            if (int rc = run(putEvent); rc != SQLITE_OK)
                return rc;
        }
        // Stored last among the prices for the same reason: a fetched close replaces the converted
        // one, and converting after this step would divide it again.
        sql::Statement putClose(connection_,
            "INSERT INTO daily_close(symbol, day, close_micros) VALUES(?, ?, ?) "
            "ON CONFLICT(symbol, day) DO UPDATE SET close_micros = excluded.close_micros");
        for (const DailyClose& close : closes) {
            putClose.reset();
            putClose.bind(1, symbol).bind(2, int64_t { close.day }).bind(3, close.closeMicros);
            if (int rc = run(putClose); rc != SQLITE_OK)
                return rc;
        }
        // Without a range the closes and events are still stored, but the recorded coverage stays
        // as it was.
        if (!covered)
            return SQLITE_OK;
        // The old ranges are read before they are deleted, then written back merged with the new
        // one. With 100-120 and 140-150 stored, covering 121-139 leaves the single row 100-150.
        // The table thus keeps no overlapping or touching ranges for a symbol written here.
        std::vector<DayRange> ranges;
        if (int rc = readCoverage(connection_, symbol, ranges); rc != SQLITE_OK)
            return rc;
        ranges.push_back(*covered);
        sql::Statement clear(connection_, "DELETE FROM history_coverage WHERE symbol = ?");
        clear.bind(1, symbol);
        if (int rc = run(clear); rc != SQLITE_OK)
            return rc;
        sql::Statement add(
            connection_, "INSERT INTO history_coverage(symbol, from_day, to_day) VALUES(?, ?, ?)");
        for (const DayRange& r : joined(std::move(ranges))) {
            add.reset();
            add.bind(1, symbol).bind(2, int64_t { r.fromDay }).bind(3, int64_t { r.toDay });
            if (int rc = run(add); rc != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    });
}

// Lists the splits in day order; a holding that holdingExists() does not know is passed to
// readRows as not wanted.
StoreStatus Store::splitsApplied(int32_t holdingId, std::vector<AppliedSplit>& out)
{
    return readRows(
        out, holdingExists(holdingId),
        "SELECT day, split_from, split_to, applied_time FROM split_applied WHERE holding_id = ? ORDER BY "
        "day",
        [&](sql::Statement& row) {
            out.push_back({ static_cast<int32_t>(row.integer(0)), static_cast<int32_t>(row.integer(1)),
                static_cast<int32_t>(row.integer(2)), row.integer(3) });
        },
        int64_t { holdingId });
}

StoreStatus Store::recordSplitApplied(int32_t holdingId, int32_t portfolioId, const AppliedSplit& split)
{
    return write([&]() -> int {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        // A plain INSERT, unlike the upserts for prices: a row that breaks a constraint of the
        // table fails the write instead of replacing the record.
        sql::Statement statement(connection_,
            "INSERT INTO split_applied(holding_id, day, split_from, split_to, applied_time) VALUES(?, ?, ?, "
            "?, ?)");
        statement.bind(1, int64_t { holdingId })
            .bind(2, int64_t { split.day })
            .bind(3, int64_t { split.splitFrom })
            .bind(4, int64_t { split.splitTo })
            .bind(5, split.appliedTime);
        return run(statement);
    });
}

// Ordered by ex-date, then id. Rows without an ex_day take their day column for it, in the result
// as well as in the sort order.
StoreStatus Store::dividendRecords(int32_t holdingId, std::vector<DividendRecord>& out)
{
    return readRows(
        out, holdingExists(holdingId),
        "SELECT id, coalesce(ex_day, day), day, amount_cents, tax_cents, fee_cents, currency "
        "FROM dividend_received WHERE holding_id = ? ORDER BY coalesce(ex_day, day), id",
        [&](sql::Statement& row) {
            DividendRecord record;
            record.id = row.integer(0);
            record.exDay = static_cast<int32_t>(row.integer(1));
            record.payDay = static_cast<int32_t>(row.integer(2));
            // A pay date not known yet is kept as day 0; readers that need a day take the ex-date.
            record.payDayKnown = record.payDay != 0;
            // payDay gets a usable value while payDayKnown stays false. recordDividend() looks at
            // that flag and stores 0 again, so reading a record and saving it does not turn the
            // ex-date into a pay date.
            if (!record.payDayKnown)
                record.payDay = record.exDay;
            record.amountCents = row.integer(3);
            record.taxCents = row.integer(4);
            record.feeCents = row.integer(5);
            record.currency = row.text(6);
            out.push_back(std::move(record));
        },
        int64_t { holdingId });
}

// With replace, whatever is recorded for the holding and ex-date is deleted before the new row
// goes in; without it, an existing record makes the call fail and stays untouched. On success
// dividend.id is that of the new row, so an id held for a replaced record should not be used any
// more.
StoreStatus Store::recordDividend(
    int32_t holdingId, int32_t portfolioId, DividendRecord& dividend, bool replace)
{
    return write([&]() -> int {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        // A dividend recorded before ex-dates were kept has its day for its ex-date.
        if (replace) {
            sql::Statement remove(connection_,
                "DELETE FROM dividend_received WHERE holding_id = ? AND coalesce(ex_day, day) = ?");
            remove.bind(1, int64_t { holdingId }).bind(2, int64_t { dividend.exDay });
            if (int rc = run(remove); rc != SQLITE_OK)
                return rc;
        } else {
            sql::Statement known(connection_,
                "SELECT 1 FROM dividend_received WHERE holding_id = ? AND coalesce(ex_day, day) = ?");
            known.bind(1, int64_t { holdingId }).bind(2, int64_t { dividend.exDay });
            const int rc = known.step();
            // The duplicate is reported with SQLite's own code for a broken uniqueness rule,
            // although no constraint was hit, so it reaches the caller through write() like a
            // database error.
            if (rc == SQLITE_ROW)
                return SQLITE_CONSTRAINT_UNIQUE;
            if (rc != SQLITE_DONE)
                return rc;
        }
        sql::Statement statement(connection_,
            "INSERT INTO dividend_received(holding_id, day, amount_cents, currency, ex_day, tax_cents, "
            "fee_cents) "
            "VALUES(?, ?, ?, ?, ?, ?, ?)");
        // Day 0 marks a pay date that is not known, whatever payDay holds at that moment;
        // dividendRecords() turns it back into the flag.
        statement.bind(1, int64_t { holdingId })
            .bind(2, int64_t { dividend.payDayKnown ? dividend.payDay : 0 })
            .bind(3, dividend.amountCents)
            .bind(4, std::string_view(dividend.currency))
            .bind(5, int64_t { dividend.exDay })
            .bind(6, dividend.taxCents)
            .bind(7, dividend.feeCents);
        int rc = run(statement);
        if (rc != SQLITE_OK)
            return rc;
        dividend.id = sqlite3_last_insert_rowid(connection_.handle());
        // A recorded dividend is no longer a dismissed one.
        sql::Statement undismiss(
            connection_, "DELETE FROM dividend_dismissed WHERE holding_id = ? AND ex_day = ?");
        undismiss.bind(1, int64_t { holdingId }).bind(2, int64_t { dividend.exDay });
        return run(undismiss);
    });
}

// Only deletes the record and does not mark the dividend as dismissed. Success does not prove that
// there was one, since deleting no rows is no error.
StoreStatus Store::removeDividend(int32_t holdingId, int32_t exDay)
{
    return write([&]() -> int {
        sql::Statement remove(
            connection_, "DELETE FROM dividend_received WHERE holding_id = ? AND coalesce(ex_day, day) = ?");
        remove.bind(1, int64_t { holdingId }).bind(2, int64_t { exDay });
        return run(remove);
    });
}

StoreStatus Store::dismissDividend(int32_t holdingId, int32_t portfolioId, int32_t exDay)
{
    return write([&]() -> int {
        if (int rc = linkHolding(holdingId, portfolioId); rc != SQLITE_OK)
            return rc;
        // OR IGNORE lets a dividend be dismissed again without an error when its row is already
        // there.
        sql::Statement statement(
            connection_, "INSERT OR IGNORE INTO dividend_dismissed(holding_id, ex_day) VALUES(?, ?)");
        statement.bind(1, int64_t { holdingId }).bind(2, int64_t { exDay });
        return run(statement);
    });
}

// Undoes dismissDividend(). It needs no link to a portfolio, as it only removes a row, and a
// dividend that was not dismissed is no error.
StoreStatus Store::restoreDividend(int32_t holdingId, int32_t exDay)
{
    return write([&]() -> int {
        sql::Statement statement(
            connection_, "DELETE FROM dividend_dismissed WHERE holding_id = ? AND ex_day = ?");
        statement.bind(1, int64_t { holdingId }).bind(2, int64_t { exDay });
        return run(statement);
    });
}

StoreStatus Store::dismissedDividends(int32_t holdingId, std::vector<int32_t>& exDays)
{
    return readRows(
        exDays, holdingExists(holdingId),
        "SELECT ex_day FROM dividend_dismissed WHERE holding_id = ? ORDER BY ex_day",
        [&](sql::Statement& row) { exDays.push_back(static_cast<int32_t>(row.integer(0))); },
        int64_t { holdingId });
}

// Gives the holding that remains after a partial sale what is known about the original: its
// purchase rate, applied splits and settled dividends. The original's own rows stay as they are.
// Check, link and copies share one write().
StoreStatus Store::inheritSaleRest(int32_t originalId, int32_t restId, int32_t portfolioId)
{
    return write([&]() -> int {
        sql::Statement known(connection_, "SELECT 1 FROM holding WHERE holding_id = ?");
        known.bind(1, int64_t { originalId });
        int rc = known.step();
        // The rest is not linked in this case, so the call leaves no row for it.
        if (rc == SQLITE_DONE)
            return SQLITE_OK; // nothing of it is kept here
        if (rc != SQLITE_ROW)
            return rc;
        if ((rc = linkHolding(restId, portfolioId)) != SQLITE_OK)
            return rc;
        // All texts take the rest as ?1 and the original as ?2, so one loop can run them; a new
        // one must keep that order. Received dividends are copied as dismissed ones: their
        // ex-dates are settled for the rest too, but the amounts stay with the original and are
        // not counted twice. An ex-date found in both sources is inserted once and then ignored.
        static const char* const copies[] = {
            // The rest was bought when the original was, at the same rate.
            "INSERT OR REPLACE INTO purchase_rate(holding_id, currency, rate, base) "
            "SELECT ?1, currency, rate, base FROM purchase_rate WHERE holding_id = ?2",
            "INSERT OR REPLACE INTO split_applied(holding_id, day, split_from, split_to, applied_time) "
            "SELECT ?1, day, split_from, split_to, applied_time FROM split_applied WHERE holding_id = ?2",
            "INSERT OR IGNORE INTO dividend_dismissed(holding_id, ex_day) "
            "SELECT ?1, ex_day FROM dividend_dismissed WHERE holding_id = ?2",
            "INSERT OR IGNORE INTO dividend_dismissed(holding_id, ex_day) "
            "SELECT ?1, coalesce(ex_day, day) FROM dividend_received WHERE holding_id = ?2",
        };
        for (const char* text : copies) {
            sql::Statement statement(connection_, text);
            statement.bind(1, int64_t { restId }).bind(2, int64_t { originalId });
            if ((rc = run(statement)) != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    });
}

// Wraps the series as a batch of one so that both overloads share the same write; the closes are
// copied for it.
StoreStatus Store::putDailyCloses(std::string_view symbol, const std::vector<DailyClose>& closes)
{
    return putDailyCloses({ SymbolCloses { std::string(symbol), closes } });
}

// Stores the series of many symbols in one write() with one prepared statement, which spares a
// transaction per symbol. The closes are kept as given: no split is looked up and no coverage
// recorded, which is what putHistory() is for.
StoreStatus Store::putDailyCloses(const std::vector<SymbolCloses>& batch)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO daily_close(symbol, day, close_micros) VALUES(?, ?, ?) "
            "ON CONFLICT(symbol, day) DO UPDATE SET close_micros = excluded.close_micros");
        if (statement.prepared() != SQLITE_OK)
            return statement.prepared();
        for (const SymbolCloses& series : batch) {
            for (const DailyClose& close : series.closes) {
                statement.reset();
                statement.bind(1, std::string_view(series.symbol))
                    .bind(2, int64_t { close.day })
                    .bind(3, close.closeMicros);
                // The first failing row ends both loops, and its code becomes the result for the
                // whole batch.
                if (int rc = statement.step(); rc != SQLITE_DONE)
                    return rc;
            }
        }
        return SQLITE_OK;
    });
}

// Both ends are included, so equal days ask for a single close. Days without a close are left out,
// and a fromDay after toDay matches nothing.
StoreStatus Store::dailyCloses(
    std::string_view symbol, int32_t fromDay, int32_t toDay, std::vector<DailyClose>& out)
{
    return readRows(
        out, true,
        "SELECT day, close_micros FROM daily_close WHERE symbol = ? AND day BETWEEN ? AND ? ORDER BY day",
        [&](sql::Statement& row) {
            out.push_back({ static_cast<int32_t>(row.integer(0)), row.integer(1) });
        },
        symbol, int64_t { fromDay }, int64_t { toDay });
}

// Stores the event alone and leaves earlier closes and dividends on their basis. A split stored
// this way counts as known in a later putHistory(), which then does not convert the older rows for
// it.
StoreStatus Store::putMarketEvent(std::string_view symbol, const MarketEvent& event)
{
    return write([&] {
        sql::Statement statement(connection_,
            "INSERT INTO market_event(symbol, day, kind, amount_micros, split_from, split_to) "
            "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(symbol, day, kind) DO UPDATE SET "
            "amount_micros = excluded.amount_micros, split_from = excluded.split_from, "
            "split_to = excluded.split_to");
        statement.bind(1, symbol)
            .bind(2, int64_t { event.day })
            .bind(3, std::string_view(kindText(event.kind)))
            .bind(4, event.amountMicros)
            .bind(5, int64_t { event.splitFrom })
            .bind(6, int64_t { event.splitTo });
        return run(statement);
    });
}

// A split and a dividend of the same day come out with the dividend first, because kind is sorted
// as text.
StoreStatus Store::marketEvents(std::string_view symbol, std::vector<MarketEvent>& out)
{
    return readRows(
        out, true,
        "SELECT day, kind, amount_micros, split_from, split_to FROM market_event WHERE symbol = ? "
        "ORDER BY day, kind",
        [&](sql::Statement& row) {
            MarketEvent event;
            event.day = static_cast<int32_t>(row.integer(0));
            // Text other than "split" is read as a dividend, so a further kind would need its own
            // case here and in kindText().
            event.kind = row.text(1) == "split" ? MarketEventKind::Split : MarketEventKind::Dividend;
            event.amountMicros = row.integer(2);
            event.splitFrom = static_cast<int32_t>(row.integer(3));
            event.splitTo = static_cast<int32_t>(row.integer(4));
            out.push_back(event);
        },
        symbol);
}
