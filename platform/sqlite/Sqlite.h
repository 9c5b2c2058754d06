#pragma once
// An embedded SQLite database file: statements run once or prepared and
// stepped, values bound by position, one transaction at a time.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sys/SysUtils.h"

struct sqlite3;
struct sqlite3_stmt;

// An error of SQLite: its result code and its message, with the file's path.
class ESqliteError : public Exception {
public:
    ESqliteError(int code, std::string message) : Exception(std::move(message)), Code(code) {}
    int Code;
};

class SqliteStatement;

class SqliteDatabase {
public:
    enum class Mode {
        Create,    // read and write, the file created when absent
        Write,     // read and write an existing file
        ReadOnly,  // read an existing file; nothing is created or changed
    };
    // Opens the file, never through a symbolic link (a link is refused with
    // SQLITE_CANTOPEN); the connection waits up to busyTimeoutMs for
    // another's lock. Raises ESqliteError.
    SqliteDatabase(const std::string& path, int busyTimeoutMs, Mode mode = Mode::Create);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::string& Path() const { return path_; }

    // Runs one or more statements without results.
    void Exec(const std::string& sql);
    int64_t LastInsertRowId() const;
    // The first column of the first row of a statement, as an integer (0
    // when there is no row).
    int64_t QueryInt(const std::string& sql);
    bool ReadOnly() const;

    [[noreturn]] void Raise(int code) const;

private:
    friend class SqliteStatement;
    friend class SqliteTransaction;
    std::string path_;
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Positions count from 1. Texts are copied by SQLite; NULL for nullopt.
    void Bind(int position, int64_t value);
    void Bind(int position, const std::string& value);
    void Bind(int position, const std::optional<std::string>& value);
    void BindBlob(int position, const std::string& bytes);

    // Advances to the next row: true while there is one.
    bool Step();
    // Ready to run again with new values.
    void Reset();

    int64_t ColumnInt(int column) const;
    std::optional<std::string> ColumnText(int column) const;  // nullopt for NULL; a BLOB's bytes as they are
    bool ColumnIsNull(int column) const;

private:
    SqliteDatabase& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction that rolls back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);  // BEGIN IMMEDIATE: takes the write lock now
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteDatabase& db_;
    bool open_ = true;
};
