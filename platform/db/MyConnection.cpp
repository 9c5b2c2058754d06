#include <errmsg.h>
#include <mysql.h>

#include "platform/db/MyDac.h"

namespace {
[[noreturn]] void RaiseClientError(MYSQL* mysql) {
    throw EMyError(mysql_errno(mysql), mysql_error(mysql));
}
}  // namespace

TMyConnection::TMyConnection() = default;

TMyConnection::~TMyConnection() { SetConnected(false); }

bool TMyConnection::Connected() const { return mysql_ != nullptr; }

st_mysql* TMyConnection::Handle() const {
    if (!mysql_) throw EDatabaseError("Conexão não está aberta");
    return mysql_;
}

void TMyConnection::SetConnected(bool value) {
    if (value == Connected()) return;
    if (!value) {
        mysql_close(mysql_);
        mysql_ = nullptr;
        return;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) throw EMyError(CR_OUT_OF_MEMORY, "MySQL client out of memory");
    const unsigned timeout = static_cast<unsigned>(ConnectTimeout);
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const unsigned port = Port > 0 ? static_cast<unsigned>(Port) : 0;
    if (!mysql_real_connect(mysql, Server.c_str(), Username.c_str(), Password.c_str(),
                            Database.empty() ? nullptr : Database.c_str(), port, nullptr, 0)) {
        EMyError error(mysql_errno(mysql), mysql_error(mysql));
        mysql_close(mysql);
        throw error;
    }
    mysql_ = mysql;
}

void TMyCommand::Execute() {
    if (!Connection) throw EDatabaseError("Comando sem conexão");
    MYSQL* mysql = Connection->Handle();
    if (Params.empty()) {
        if (mysql_real_query(mysql, SQL.data(), SQL.size()) != 0) RaiseClientError(mysql);
        if (MYSQL_RES* res = mysql_store_result(mysql)) mysql_free_result(res);
        rowsAffected_ = static_cast<int32_t>(mysql_affected_rows(mysql));
        return;
    }
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    if (!stmt) RaiseClientError(mysql);
    auto fail = [stmt]() {
        EMyError error(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
        mysql_stmt_close(stmt);
        throw error;
    };
    if (mysql_stmt_prepare(stmt, SQL.data(), SQL.size()) != 0) fail();
    if (mysql_stmt_param_count(stmt) != Params.size()) {
        mysql_stmt_close(stmt);
        throw EDatabaseError("Número de parâmetros não confere com o comando");
    }
    std::vector<MYSQL_BIND> binds(Params.size());
    std::vector<unsigned long> lengths(Params.size());
    for (size_t i = 0; i < Params.size(); ++i) {
        lengths[i] = Params[i].size();
        binds[i] = MYSQL_BIND{};
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = const_cast<char*>(Params[i].data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    if (mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) fail();
    rowsAffected_ = static_cast<int32_t>(mysql_stmt_affected_rows(stmt));
    mysql_stmt_close(stmt);
}
