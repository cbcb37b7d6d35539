// A thin RAII layer over SQLite's C API, for the catalogue store alone. A Database owns one
// connection, a Statement one prepared statement, a Transaction one BEGIN that rolls back
// unless committed. Values reach SQL only through bound parameters: statements are fixed
// text written in this folder, never assembled from input.
//
// Every failure throws SqliteError with SQLite's own message; the store turns it into the
// one line its callers get. A connection and its statements belong to one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace trel::catalogue::sqlite {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    // SQLite's primary result code (SQLITE_NOTADB, SQLITE_CONSTRAINT, ...).
    int code() const { return code_; }

private:
    int code_;
};

enum class Access { ReadOnly, ReadWrite, ReadWriteCreate };

// Another writer holds the file: a connection waits this long before giving up with
// SQLITE_BUSY ("database is locked").
inline constexpr int kBusyTimeoutMs = 5000;

class Database {
public:
    // Opens the file at `path`; ReadWriteCreate makes an empty file if there is none.
    // Foreign keys are enforced on the connection; a locked file is waited for a few seconds.
    Database(const std::string& path, Access access);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs fixed SQL text without parameters (schema, pragmas, BEGIN/COMMIT).
    void execute(const char* sql);
    std::int64_t lastInsertRowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite. Text and blobs are copied by SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindTextOrNull(int index, const std::optional<std::string>& text);
    Statement& bindBlob(int index, std::span<const unsigned char> bytes);
    // A double as it is; not-a-number becomes NULL, as SQLite stores it.
    Statement& bindReal(int index, double value);
    Statement& bindNull(int index);
    // NULL for an empty value.
    Statement& bindRealOrNull(int index, const std::optional<double>& value);
    Statement& bindIntegerOrNull(int index, const std::optional<std::int64_t>& value);

    // Steps once. Returns true iff a row is ready for the column getters; false when done.
    bool step();
    // Runs a statement that returns no rows to its end.
    void run();
    // Clears the bindings and rewinds, for the next run with new parameters.
    void reset();

    // Columns count from 0; valid until the next step or reset.
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    std::span<const unsigned char> blob(int column) const;

private:
    Database& db_;
    sqlite3_stmt* statement_ = nullptr;
};

// A transaction, rolled back on destruction unless commit() ran. A write transaction takes
// the write lock at once (BEGIN IMMEDIATE), so that two writers never deadlock half-way; a
// read transaction gives its statements one snapshot of the file.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace trel::catalogue::sqlite
