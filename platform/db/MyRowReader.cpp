/*
 * Runs one statement and hands its rows over as they arrive, keeping only the current one at hand.
 * The constructor sends the SQL and opens the result, after which Next sets row_ and lengths_
 * together. Value copies a field out of that pair, so it works only after a Next that returned
 * true.
 */
#include <mysql.h>

#include "platform/db/MyConnection.h"
#include "platform/db/MyRowReader.h"

TMyRowReader::TMyRowReader(TMyConnection& connection, const std::string& sql) : connection_(connection) {
    MYSQL* mysql = connection_.Handle();
    connection_.CheckStatementSize(sql.size() + 1);
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
        connection_.Raise(connection_.LastError(false, sql.size() + 1));
    result_ = mysql_use_result(mysql);
    if (!result_) {
        if (mysql_errno(mysql) != 0) connection_.Raise(connection_.LastError(false));
        throw EDatabaseError("O comando não retornou um conjunto de registros");
    }
    fieldCount_ = static_cast<int>(mysql_num_fields(result_));
}

// mysql_free_result reads whatever rows the server still sends.
TMyRowReader::~TMyRowReader() { mysql_free_result(result_); }

bool TMyRowReader::Next() {
    row_ = mysql_fetch_row(result_);
    if (row_) {
        lengths_ = mysql_fetch_lengths(result_);
        return true;
    }
    MYSQL* mysql = connection_.Handle();
    if (mysql_errno(mysql) != 0) {
        // The error is captured before the result is freed, so the cleanup cannot replace it.
        // result_ is then nulled because the destructor would otherwise free it again.
        const EMyError erro = connection_.LastError(false);
        mysql_free_result(result_);
        result_ = nullptr;
        connection_.Raise(erro);
    }
    return false;
}

std::optional<std::string> TMyRowReader::Value(int field) const {
    if (!row_ || field < 0 || field >= fieldCount_) throw EDatabaseError("Campo fora do registro");
    if (!row_[field]) return std::nullopt;
    return std::string(row_[field], lengths_[field]);
}
