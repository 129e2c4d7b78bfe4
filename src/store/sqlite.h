// A thin owner of SQLite's handles: a connection, a prepared statement and a transaction that
// rolls back unless committed. Results are SQLite's own codes; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

// SQLite's result codes that the templates below need, without its header here (sqlite.cpp
// checks them against it).
inline constexpr int kOk = 0;
inline constexpr int kRow = 100;
inline constexpr int kDone = 101;

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // sqlite3_open_v2 with extended result codes; on failure the handle is closed again and
    // errorText() keeps the reason.
    int open(const std::string& path, int flags);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs one or more statements without results.
    int exec(const char* sqlText);
    // The first column of the first row of a query that yields one number.
    int queryInt(const char* sqlText, int64_t& out);

    // SQLite's text of the last failure, with the system's reason when one is known
    // ("disk I/O error (No space left on device)").
    std::string errorText() const;
    // The system's error number behind the last failure, 0 when none is known.
    int systemErrno() const { return systemErrno_; }
    // Keeps the text and system error of a failure while the handle still knows them.
    void rememberError(int code);

private:
    sqlite3* db_ = nullptr;
    std::string lastError_;
    int systemErrno_ = 0;
};

class Statement {
public:
    Statement(Connection& connection, std::string_view sqlText);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_OK when the statement was prepared.
    int prepared() const { return prepareResult_; }
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bindNull(int index);
    // SQLITE_ROW, SQLITE_DONE or a failure.
    int step();
    void reset();

    int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepareResult_;
};

// BEGIN IMMEDIATE on construction, so the write lock is taken before anything is read and a
// busy store fails at once instead of half-way; ROLLBACK on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int begun() const { return beginResult_; }
    int commit();

private:
    Connection& connection_;
    int beginResult_;
    bool open_ = false;
};

// Steps a query through its rows, handing the statement to `read` at each one: SQLITE_OK after
// the last row, else the failure (of the preparation or of a step).
template <typename Read> int forEachRow(Statement& statement, Read&& read)
{
    if (statement.prepared() != kOk)
        return statement.prepared();
    int rc;
    while ((rc = statement.step()) == kRow)
        read(statement);
    return rc == kDone ? kOk : rc;
}

// Steps a statement without results to its end: SQLITE_OK or the failure.
int run(Statement& statement);

} // namespace sql
