/*
 * Wraps a SQLite connection, its prepared statements and a transaction in objects that release
 * them on destruction. A statement is prepared, bound, stepped and read by column, then Reset
 * before another run. Failures go through SqliteDatabase::Raise, which takes its text from the
 * connection's last error and so must be called right after the failing call. Statements and
 * transactions hold a reference to the database and must be gone before it.
 */
#include "platform/sqlite/Sqlite.h"

#include <sqlite3.h>

namespace {
int OpenFlags(SqliteDatabase::Mode mode) {
    switch (mode) {
    case SqliteDatabase::Mode::Create: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    case SqliteDatabase::Mode::Write: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
    case SqliteDatabase::Mode::ReadOnly: return SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW;
    }
    return 0;
}
}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, int busyTimeoutMs, Mode mode) : path_(path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, OpenFlags(mode), nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // SQLite can hand back a handle even when opening fails, and the destructor does not run
        // for a constructor that throws, so it is closed here. The message was copied first
        // because it belongs to the handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw ESqliteError(rc, path_ + ": " + message);
    }
    // From here on errors carry the detailed code: a duplicate key gives SQLITE_CONSTRAINT_UNIQUE
    // (2067), not plain SQLITE_CONSTRAINT (19). Callers comparing Code must allow for that.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

void SqliteDatabase::Raise(int code) const { throw ESqliteError(code, path_ + ": " + sqlite3_errmsg(db_)); }

void SqliteDatabase::Exec(const std::string& sql) {
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Raise(rc);
}

int64_t SqliteDatabase::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int64_t SqliteDatabase::QueryInt(const std::string& sql) {
    SqliteStatement statement(*this, sql);
    return statement.Step() ? statement.ColumnInt(0) : 0;
}

// SQLite also answers -1 for an unknown database name, hence the comparison with 1. A file opened
// for writing can still be read-only when the system denies write access.
bool SqliteDatabase::ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

// Only the first statement in sql is compiled; the null last argument discards where the rest
// begins.
SqliteStatement::SqliteStatement(SqliteDatabase& db, const std::string& sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db_.db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) db_.Raise(rc);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::Bind(int position, int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, position, value);
    if (rc != SQLITE_OK) db_.Raise(rc);
}

void SqliteStatement::Bind(int position, const std::string& value) {
    // The length is passed in bytes, so a NUL inside the text does not end it.
    const int rc = sqlite3_bind_text64(stmt_, position, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) db_.Raise(rc);
}

void SqliteStatement::BindBlob(int position, const std::string& bytes) {
    const int rc = sqlite3_bind_blob64(stmt_, position, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) db_.Raise(rc);
}

void SqliteStatement::Bind(int position, const std::optional<std::string>& value) {
    if (value) return Bind(position, *value);
    const int rc = sqlite3_bind_null(stmt_, position);
    if (rc != SQLITE_OK) db_.Raise(rc);
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.Raise(rc);
}

void SqliteStatement::Reset() {
    // The result is ignored because sqlite3_reset repeats the error of the last step, which Step
    // has already raised. Resetting alone keeps the old values, so they are cleared to NULL
    // separately.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t SqliteStatement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

bool SqliteStatement::ColumnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::optional<std::string> SqliteStatement::ColumnText(int column) const {
    // The type is asked before sqlite3_column_text, since a conversion may leave it undefined.
    if (ColumnIsNull(column)) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
    // Calls SQLite directly, not through Exec, because an exception must not leave the destructor.
    if (open_) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    db_.Exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failure open_ stays true and the destructor
    // rolls back.
    open_ = false;
}
