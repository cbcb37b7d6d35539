#include "catalogue/Sqlite.h"

#include <limits>

#include <sqlite3.h>

namespace trel::catalogue::sqlite {
namespace {

// Call it before anything else touches the connection, since sqlite3_errmsg describes the latest
// call. The mask keeps the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, becomes 5,
// SQLITE_BUSY.
[[noreturn]] void fail(sqlite3* db, int code) {
    throw SqliteError(code & 0xff, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

void check(sqlite3* db, int code) {
    if (code != SQLITE_OK) fail(db, code);
}

int flagsOf(Access access) {
    switch (access) {
        case Access::ReadOnly:
            return SQLITE_OPEN_READONLY;
        case Access::ReadWrite:
            return SQLITE_OPEN_READWRITE;
        case Access::ReadWriteCreate:
            break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

}  // namespace

// The destructor doesn't run when a constructor throws, so both failure paths close db_
// themselves.
Database::Database(const std::string& path, Access access) {
    // No URI names: the path is a file name, whatever characters it holds.
    const int code =
        sqlite3_open_v2(path.c_str(), &db_, flagsOf(access) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // Built before the close because the message text belongs to the connection. A failed open
        // usually still leaves a handle to release, and sqlite3_close accepts null.
        const SqliteError error(code & 0xff,
                                db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        sqlite3_close(db_);
        throw error;
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    try {
        // SQLite keeps this setting per connection, so it has to be made on every open.
        execute("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

// sqlite3_close refuses with SQLITE_BUSY while a prepared statement remains, and the connection
// would stay open.
Database::~Database() {
    // Every Statement is gone before its Database (they hold a reference to it).
    sqlite3_close(db_);
}

void Database::execute(const char* sql) {
    check(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

std::int64_t Database::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(db_);
}

// If preparing fails, statement_ stays null, so throwing here leaves nothing to finalize.
Statement::Statement(Database& db, const char* sql) : db_(db) {
    check(db_.handle(), sqlite3_prepare_v2(db_.handle(), sql, -1, &statement_, nullptr));
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(db_.handle(), sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // The length is passed as an int; a larger size could turn negative in the cast, which SQLite
    // takes as "read up to the terminator".
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        fail(db_.handle(), SQLITE_TOOBIG);
    }
    check(db_.handle(), sqlite3_bind_text(statement_, index, text.data(),
                                          static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindTextOrNull(int index, const std::optional<std::string>& text) {
    if (!text) {
        check(db_.handle(), sqlite3_bind_null(statement_, index));
        return *this;
    }
    return bind(index, std::string_view(*text));
}

Statement& Statement::bindRealOrNull(int index, const std::optional<double>& value) {
    if (!value) {
        check(db_.handle(), sqlite3_bind_null(statement_, index));
        return *this;
    }
    return bindReal(index, *value);
}

Statement& Statement::bindIntegerOrNull(int index, const std::optional<std::int64_t>& value) {
    if (!value) {
        check(db_.handle(), sqlite3_bind_null(statement_, index));
        return *this;
    }
    return bind(index, *value);
}

Statement& Statement::bindBlob(int index, std::span<const unsigned char> bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        fail(db_.handle(), SQLITE_TOOBIG);
    }
    // A zero-length blob, not NULL, for an empty span.
    static const unsigned char kNothing = 0;
    // SQLite binds NULL when the pointer is null, as an empty span's may be, so a real address
    // goes with length 0.
    check(db_.handle(),
          sqlite3_bind_blob(statement_, index, bytes.empty() ? &kNothing : bytes.data(),
                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindReal(int index, double value) {
    check(db_.handle(), sqlite3_bind_double(statement_, index, value));
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(db_.handle(), sqlite3_bind_null(statement_, index));
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    fail(db_.handle(), code);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // The result is ignored because it only repeats the error of the last step, which step has
    // already thrown. Bindings survive sqlite3_reset, hence the separate clear; a parameter not
    // bound again is then NULL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    // Asked after sqlite3_column_text, which may convert the value, so that the size is that of
    // the converted text. Using the size keeps embedded NUL characters. NULL comes back as an
    // empty string; isNull tells the two apart.
    const int size = sqlite3_column_bytes(statement_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::span<const unsigned char> Statement::blob(int column) const {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr || size <= 0) return {};
    return {bytes, static_cast<std::size_t>(size)};
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    // A plain BEGIN takes no lock yet; the snapshot starts with the first read.
    db_.execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (!open_) return;
    // Nothing to report from a destructor; SQLite rolls back by itself if this fails too.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.execute("COMMIT");
    // Reached only if COMMIT succeeded; when it throws, open_ stays true and the destructor rolls
    // back.
    open_ = false;
}

}  // namespace trel::catalogue::sqlite
