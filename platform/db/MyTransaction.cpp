#include <mysql.h>

#include "platform/db/MyDac.h"

namespace {
[[noreturn]] void RaiseConnectionError(MYSQL* mysql) { throw EMyError(mysql_errno(mysql), mysql_error(mysql)); }
}  // namespace

void TMyConnection::StartTransaction() {
    MYSQL* mysql = Handle();
    static constexpr char sql[] = "START TRANSACTION";
    if (mysql_real_query(mysql, sql, sizeof sql - 1) != 0) RaiseConnectionError(mysql);
}

void TMyConnection::Commit() {
    MYSQL* mysql = Handle();
    if (mysql_commit(mysql) != 0) RaiseConnectionError(mysql);
}

void TMyConnection::Rollback() {
    MYSQL* mysql = Handle();
    if (mysql_rollback(mysql) != 0) RaiseConnectionError(mysql);
}

TMyRollbackGuard::~TMyRollbackGuard() {
    if (!active_) return;
    try {
        connection_.Rollback();
    } catch (const std::exception&) {
    }
}
