/*
 * Wraps SQLite's C handles in objects that release them when destroyed. A Connection owns the
 * database handle and keeps the text of its last recorded error; a Statement is prepared on it,
 * bound, stepped and read; a Transaction rolls back unless commit() succeeded. Failures come back
 * as SQLite result codes, not exceptions, so callers have to check them.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace sql {

Connection::~Connection()
{
    close();
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr))
    , lastError_(std::move(other.lastError_))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        lastError_ = std::move(other.lastError_);
    }
    return *this;
}

int Connection::open(const std::string& path, int flags)
{
    close();
    lastError_.clear();
    systemErrno_ = 0;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the error details are
        // read from it, so this comes before close().
        rememberError(rc);
        close();
    }
    return rc;
}

void Connection::close()
{
    if (db_) {
        // Every statement is finalised by its owner first, so this close always succeeds.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int Connection::exec(const char* sqlText)
{
    const int rc = sqlite3_exec(db_, sqlText, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        rememberError(rc);
    return rc;
}

int Connection::queryInt(const char* sqlText, int64_t& out)
{
    Statement statement(*this, sqlText);
    if (statement.prepared() != SQLITE_OK) {
        rememberError(statement.prepared());
        return statement.prepared();
    }
    const int rc = statement.step();
    if (rc == SQLITE_ROW) {
        out = statement.integer(0);
        return SQLITE_OK;
    }
    rememberError(rc);
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

void Connection::rememberError(int code)
{
    // The connection's own message is more precise, but it is taken only if it belongs to this
    // code; otherwise it could describe another call.
    std::string text
        = db_ && sqlite3_extended_errcode(db_) == code ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    const int system = db_ ? sqlite3_system_errno(db_) : 0;
    systemErrno_ = 0;
    // The system's error counts only for failures that come from a system call.
    const int primary = code & 0xff;
    // Extended codes carry the primary one in the low byte: 266 & 0xff is 10, SQLITE_IOERR.
    if (system != 0
        && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL
            || primary == SQLITE_READONLY || primary == SQLITE_PERM)) {
        systemErrno_ = system;
        text += std::string(" (") + std::strerror(system) + ")";
    }
    lastError_ = text;
}

std::string Connection::errorText() const
{
    return lastError_;
}

Statement::Statement(Connection& connection, std::string_view sqlText)
{
    prepareResult_ = sqlite3_prepare_v2(
        connection.handle(), sqlText.data(), static_cast<int>(sqlText.size()), &stmt_, nullptr);
    if (prepareResult_ != SQLITE_OK)
        connection.rememberError(prepareResult_);
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value)
{
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    sqlite3_bind_null(stmt_, index);
    return *this;
}

int Statement::step()
{
    // After a failed prepare this repeats its error code, so a caller that checks only step()
    // still sees it.
    return stmt_ ? sqlite3_step(stmt_) : prepareResult_;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps bound values; without this a parameter not bound again would reuse the
    // last run's value.
    sqlite3_clear_bindings(stmt_);
}

int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const
{
    // Fetched before the byte count, because the conversion to text can change it. NULL reads as
    // an empty string; isNull() tells them apart.
    const auto* bytes = sqlite3_column_text(stmt_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), sqlite3_column_bytes(stmt_, column))
                 : std::string();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Connection& connection)
    : connection_(connection)
{
    // IMMEDIATE asks for the write lock now, so a busy database shows up in beginResult_ and not
    // halfway through the work.
    beginResult_ = connection_.exec("BEGIN IMMEDIATE");
    open_ = beginResult_ == SQLITE_OK;
}

// The rollback bypasses exec(), whose failure path would replace the error recorded before it.
Transaction::~Transaction()
{
    // A failed statement may have ended the transaction already; ROLLBACK then fails harmlessly.
    if (open_ && sqlite3_get_autocommit(connection_.handle()) == 0)
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

int Transaction::commit()
{
    const int rc = connection_.exec("COMMIT");
    // After a failed commit open_ stays true, so the destructor still rolls back what is pending.
    if (rc == SQLITE_OK)
        open_ = false;
    return rc;
}

static_assert(kOk == SQLITE_OK && kRow == SQLITE_ROW && kDone == SQLITE_DONE);

int run(Statement& statement)
{
    return forEachRow(statement, [](Statement&) {});
}

} // namespace sql
