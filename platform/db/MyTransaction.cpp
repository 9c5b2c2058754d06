#include <mysql.h>

#include "platform/db/MyRollbackGuard.h"

void TMyConnection::StartTransaction() {
    MYSQL* mysql = Handle();
    static constexpr char sql[] = "START TRANSACTION";
    if (mysql_real_query(mysql, sql, sizeof sql - 1) != 0) Raise(LastError(false));
}

// A commit cut short by the connection may or may not have been applied:
// the error says so, as for any other statement.
void TMyConnection::Commit() {
    if (mysql_commit(Handle()) != 0) Raise(LastError(true));
}

// A connection already closed (lost or timed out) has nothing to undo: the
// server ended the transaction when it went.
void TMyConnection::Rollback() {
    if (!Connected()) return;
    if (mysql_rollback(Handle()) != 0) Raise(LastError(false));
}

TMyRollbackGuard::~TMyRollbackGuard() {
    if (!active_) return;
    try {
        connection_.Rollback();
    } catch (const std::exception&) {
    }
}
