#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include "platform/db/MyDac.h"
#include "platform/sys/ScopeGuard.h"

namespace {

// The authentication methods a connection may use: each proves the password
// without sending it. mysql_clear_password and dialog send it as it is;
// sha256_password and caching_sha2_password send it, over a link without
// TLS, encrypted with a public key that the server itself hands over, so
// whoever answers can read it.
constexpr char kMetodosPermitidos[] = "mysql_native_password,client_ed25519";

constexpr uint64_t kMenorLimiteVerificado = 16 * 1024;

void Configure(MYSQL* mysql, const TMyConnection& c) {
    const unsigned connectTimeout = static_cast<unsigned>(c.ConnectTimeout);
    const unsigned readWriteTimeout = static_cast<unsigned>(c.ReadWriteTimeout);
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &tcp);
    mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, kMetodosPermitidos);
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &readWriteTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readWriteTimeout);
}

bool ConnectionLost(unsigned errorCode) { return errorCode == CR_SERVER_LOST || errorCode == CR_SERVER_GONE_ERROR; }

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
    maxAllowedPacket_ = 0;
    if (!value) {
        mysql_close(mysql_);
        mysql_ = nullptr;
        return;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) throw EMyError(CR_OUT_OF_MEMORY, "MySQL client out of memory");
    Configure(mysql, *this);
    const unsigned port = Port > 0 ? static_cast<unsigned>(Port) : 0;
    if (!mysql_real_connect(mysql, Server.c_str(), Username.c_str(), Password.c_str(),
                            Database.empty() ? nullptr : Database.c_str(), port, nullptr, 0)) {
        EMyError error(mysql_errno(mysql), mysql_error(mysql));
        mysql_close(mysql);
        throw error;
    }
    mysql_ = mysql;
}

bool TMyConnection::Ping() { return mysql_ && mysql_ping(mysql_) == 0; }

void TMyConnection::Reconnect() {
    SetConnected(false);
    SetConnected(true);
}

bool TMyConnection::InTransaction() const {
    unsigned status = 0;
    return mysql_ && mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
           (status & SERVER_STATUS_IN_TRANS) != 0;
}

std::string TMyConnection::ServerVersion() const { return mysql_get_server_info(Handle()); }

uint64_t TMyConnection::MaxAllowedPacket() {
    if (maxAllowedPacket_ != 0) return maxAllowedPacket_;
    MYSQL* mysql = Handle();
    static constexpr char sql[] = "SELECT @@max_allowed_packet";
    if (mysql_real_query(mysql, sql, sizeof sql - 1) != 0) Raise(LastError(false));
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result) Raise(LastError(false));
    const MYSQL_ROW row = mysql_fetch_row(result);
    maxAllowedPacket_ = row && row[0] ? std::stoull(row[0]) : 0;
    mysql_free_result(result);
    return maxAllowedPacket_;
}

void TMyConnection::CheckStatementSize(uint64_t bytes) {
    if (bytes <= kMenorLimiteVerificado || bytes <= MaxAllowedPacket()) return;
    throw Error(ER_NET_PACKET_TOO_LARGE, "", true, bytes);
}

EMyError TMyConnection::Error(unsigned errorCode, const std::string& message, bool statement,
                              uint64_t statementBytes) const {
    if (errorCode == ER_NET_PACKET_TOO_LARGE || errorCode == CR_NET_PACKET_TOO_LARGE) {
        std::string text = "O comando tem " + std::to_string(statementBytes) +
                           " bytes, mais do que o servidor aceita num comando";
        text += maxAllowedPacket_ != 0 ? " (max_allowed_packet = " + std::to_string(maxAllowedPacket_) + " bytes)."
                                       : " (max_allowed_packet).";
        if (!message.empty()) text += "\n" + message;
        return EMyError(errorCode, text);
    }
    if (!statement || !ConnectionLost(errorCode)) return EMyError(errorCode, message);
    std::string text = message + "\nO servidor não respondeu em " + std::to_string(ReadWriteTimeout) +
                       " s, ou a conexão caiu, enquanto o comando era executado: não se sabe se ele foi aplicado.";
    if (!ComoConferir.empty()) text += "\n" + ComoConferir;
    return EMyError(errorCode, text);
}

EMyError TMyConnection::LastError(bool statement, uint64_t statementBytes) const {
    MYSQL* mysql = Handle();
    return Error(mysql_errno(mysql), mysql_error(mysql), statement, statementBytes);
}

void TMyConnection::Raise(const EMyError& error) {
    if (ConnectionLost(error.ErrorCode)) SetConnected(false);
    throw error;
}

void TMyCommand::Execute() {
    if (!Connection) throw EDatabaseError("Comando sem conexão");
    MYSQL* mysql = Connection->Handle();
    uint64_t bytes = SQL.size() + 1;
    for (const std::string& p : Params) bytes += p.size() + 9;  // a value and its length
    Connection->CheckStatementSize(bytes);
    if (Params.empty()) {
        if (mysql_real_query(mysql, SQL.data(), SQL.size()) != 0) Connection->Raise(Connection->LastError(true, bytes));
        if (MYSQL_RES* res = mysql_store_result(mysql)) mysql_free_result(res);
        rowsAffected_ = static_cast<int32_t>(mysql_affected_rows(mysql));
        return;
    }
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    if (!stmt) Connection->Raise(Connection->LastError(true, bytes));
    ScopeGuard fechar([stmt] { mysql_stmt_close(stmt); });
    // The statement is closed before Raise closes a lost connection.
    auto fail = [&] {
        const EMyError error = Connection->Error(mysql_stmt_errno(stmt), mysql_stmt_error(stmt), true, bytes);
        fechar.RunNow();
        Connection->Raise(error);
    };
    if (mysql_stmt_prepare(stmt, SQL.data(), SQL.size()) != 0) fail();
    if (mysql_stmt_param_count(stmt) != Params.size())
        throw EDatabaseError("Número de parâmetros não confere com o comando");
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
}
