/*
 * Opens and closes one server connection, turns the library's failures into the program's errors,
 * and runs statements over it. SetConnected prepares a fresh handle, hands it to Configure and
 * logs in; a failed log-in goes to RaiseConnectError, which frees that handle. TMyCommand::Execute
 * then checks the statement's size, runs it, and passes a failure through Error or LastError to
 * Raise, which closes a lost connection before throwing. A non-null mysql_ is what "connected"
 * means here, while serverVersion_ outlives the handle so that later errors can still name the
 * server.
 */
#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cctype>

#include "platform/db/MyAuthentication.h"
#include "platform/db/MyBackgroundJob.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyCommand.h"
#include "platform/db/MyGreeting.h"
#include "platform/sys/ScopeGuard.h"

namespace {

constexpr uint64_t kMenorLimiteVerificado = 16 * 1024;

// TLS when the server's certificate can be checked (against the CA, or by
// its fingerprint), and then required: a server that does not offer it is
// refused rather than spoken to in the clear.
void ConfigureTls(MYSQL* mysql, const TMyConnection& c) {
    // The CA and the fingerprint may be set together. With neither, no TLS option is set here and
    // the library's defaults stand.
    const my_bool on = 1;
    if (!c.TlsCaFile.empty()) {
        mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, c.TlsCaFile.c_str());
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }
    if (!c.TlsFingerprint.empty()) mysql_optionsv(mysql, MARIADB_OPT_TLS_PEER_FP, c.TlsFingerprint.c_str());
    if (!c.TlsCaFile.empty() || !c.TlsFingerprint.empty()) mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
}

// A SHA-1 fingerprint: 40 hex digits, with or without ":" between bytes.
bool IsSha1Fingerprint(const std::string& fp) {
    // Colons are skipped and not counted: 20 bytes written as pairs joined by ":" are 59
    // characters but still 40 digits, the same as the unbroken form.
    size_t digits = 0;
    for (const char ch : fp) {
        // The cast matters: isxdigit is undefined for a negative char, which a byte above 127 can
        // be.
        if (std::isxdigit(static_cast<unsigned char>(ch))) ++digits;
        else if (ch != ':') return false;
    }
    return digits == 40;
}

// Must run between mysql_init and mysql_real_connect, because the library reads these options
// while it connects. It takes numbers by pointer, hence the unsigned locals.
void Configure(MYSQL* mysql, const TMyConnection& c) {
    const unsigned connectTimeout = static_cast<unsigned>(c.ConnectTimeout);
    const unsigned readWriteTimeout = static_cast<unsigned>(c.ReadWriteTimeout);
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Without this the library would take the name "localhost" to mean the Unix socket and ignore
    // the port.
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &tcp);
    // The call also registers our methods, so they exist before the log-in can need them. The
    // temporary string may die after this line, as the library keeps its own copy.
    mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, AllowedAuthenticationMethods(mysql).c_str());
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &readWriteTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readWriteTimeout);
    ConfigureTls(mysql, c);
}

// A read that times out is also reported as a lost server, so a slow server and a broken
// connection are treated alike by Error and Raise.
bool ConnectionLost(unsigned errorCode) { return errorCode == CR_SERVER_LOST || errorCode == CR_SERVER_GONE_ERROR; }

// Errors whose cause depends on which server answered: the log-in, and
// statements or settings that one kind or version knows and another not.
bool DependsOnServer(unsigned e) {
    // The list decides two things: whether WithServer adds the server's line, and whether a failed
    // log-in is worth a second greeting. A host that cannot be reached (CR_CONN_HOST_ERROR) is not
    // in it, so that code alone causes no second attempt.
    switch (e) {
    case ER_DBACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_ERROR:
    case ER_NOT_SUPPORTED_AUTH_MODE:
    case ER_PLUGIN_IS_NOT_LOADED:
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
    case CR_AUTH_PLUGIN_ERR:
    case CR_PLUGIN_NOT_ALLOWED:
    case CR_SSL_CONNECTION_ERROR:
    case CR_UNKNOWN_ERROR:
    case ER_UNKNOWN_SYSTEM_VARIABLE:
    case ER_WRONG_VALUE_FOR_VAR:
    case ER_PARSE_ERROR:
    case ER_UNKNOWN_STORAGE_ENGINE:
    case ER_NET_PACKET_TOO_LARGE:
    case CR_NET_PACKET_TOO_LARGE:
    case CR_NOT_IMPLEMENTED:
    case CR_FUNCTION_NOT_SUPPORTED: return true;
    default: return false;
    }
}

std::string WithServer(std::string message, unsigned errorCode, const std::string& version) {
    if (version.empty() || !DependsOnServer(errorCode)) return message;
    return message + "\nServidor: " + ServerDescription(version) + ".";
}

}  // namespace

TMyConnection::TMyConnection() = default;

// Closing returns before the checks in SetConnected that throw, so a cancelled job can still
// destroy its connection.
TMyConnection::~TMyConnection() { SetConnected(false); }

// KillQuery builds its second connection from this. A new setting that confirms the server must be
// copied here too, or that connection would go out without it.
void TMyConnection::CopySettingsFrom(const TMyConnection& other) {
    Server = other.Server;
    Port = other.Port;
    Database = other.Database;
    Username = other.Username;
    Password = other.Password;
    TlsCaFile = other.TlsCaFile;
    TlsFingerprint = other.TlsFingerprint;
    ServerPublicKeyFile = other.ServerPublicKeyFile;
}

bool TMyConnection::Connected() const { return mysql_ != nullptr; }

st_mysql* TMyConnection::Handle() const {
    if (!mysql_) throw EDatabaseError("Conexão não está aberta");
    return mysql_;
}

void TMyConnection::SetConnected(bool value) {
    // Asking for the state it is already in does nothing, so settings changed on an open
    // connection take effect only after it is closed and opened again.
    if (value == Connected()) return;
    // Forgotten on opening and on closing: the next session may have another limit.
    maxAllowedPacket_ = 0;
    if (!value) {
        mysql_close(mysql_);
        mysql_ = nullptr;
        return;
    }
    // Stands after the closing branch, so that a cancelled job can still close what it holds.
    if (BackgroundJobCancelled()) throw EAbort();
    if (!TlsFingerprint.empty() && !IsSha1Fingerprint(TlsFingerprint))
        throw EMyError(CR_SSL_CONNECTION_ERROR,
                       "A impressão digital do certificado do servidor precisa ser a SHA-1 (40 dígitos "
                       "hexadecimais, como \"apagar-mensagem-venda --verificar\" mostra); a configurada, \"" +
                           TlsFingerprint + "\", não é. Nada foi enviado ao servidor.");
    // The new handle stays local until the log-in succeeds. On failure mysql_ is still null, and
    // RaiseConnectError has the handle to free.
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) throw EMyError(CR_OUT_OF_MEMORY, "MySQL client out of memory");
    Configure(mysql, *this);
    // Zero or a negative Port becomes 0, which the library takes as its default port.
    const unsigned port = Port > 0 ? static_cast<unsigned>(Port) : 0;
    // The record is declared before its scope, so it outlives it; the scope must be in place while
    // mysql_real_connect runs, since the methods write what they see there.
    AuthenticationRecord record;
    record.PinnedKeyFile = ServerPublicKeyFile;  // for our caching_sha2_password and sha256_password
    const AuthenticationScope scope(record);
    if (!mysql_real_connect(mysql, Server.c_str(), Username.c_str(), Password.c_str(),
                            Database.empty() ? nullptr : Database.c_str(), port, nullptr, 0))
        RaiseConnectError(mysql, record);
    mysql_ = mysql;
    serverVersion_ = mysql_get_server_info(mysql);
    // A switch replaces the method named in the greeting, so its name wins.
    authMethod_ = !record.SwitchedTo.empty() ? record.SwitchedTo : record.Method;
}

// The library's error, or ours for a method refused. The server's version
// comes from the greeting the log-in read, or else from a greeting read
// again: the library forgets it when the log-in fails.
void TMyConnection::RaiseConnectError(MYSQL* mysql, const AuthenticationRecord& record) {
    // Code and text are copied first, because mysql_close frees the handle they live in.
    const unsigned code = mysql_errno(mysql);
    std::string message = mysql_error(mysql);
    mysql_close(mysql);
    std::string version = record.ServerVersion;
    if (version.empty() && (DependsOnServer(code) || !record.Refused.empty())) {
        try {
            version = ReadGreeting(Server, Port, ConnectTimeout, false).Version;
        } catch (const EMyError&) {
            // Gone since: the error says what the library saw.
        }
    }
    if (!version.empty()) serverVersion_ = version;
    const std::string servidor = version.empty() ? "O servidor" : "O servidor (" + ServerDescription(version) + ")";
    const std::string conta = "a conta \"" + Username + "\"";
    // Tested before the general refusal: Refused is set in this case too, and the advice there, to
    // change the account's method, would be the wrong one.
    if (record.FullPathRefused)
        throw EMyAuthUnprotected(
            CR_AUTH_PLUGIN_ERR,
            servidor + " pediu a própria senha da conta \"" + Username + "\" (autenticação completa do método " +
                record.Refused +
                "), e ela só vai a um servidor confirmado: nada da senha foi enviado. Confirme o servidor pelo "
                "certificado TLS (a autoridade certificadora ou a impressão digital dele) ou pela chave pública RSA "
                "dele, ou peça ao administrador do banco que a conta entre uma vez por TLS ou pelo console do "
                "servidor, para que ele guarde a conta e aceite a prova rápida.");
    const std::string pedido = record.Refused.empty() ? record.SwitchedTo : record.Refused;
    // The library's own refusal keeps its code. For the others the code is replaced, since what
    // the library reports after our side shut the connection does not tell the cause.
    if (!record.Refused.empty() || record.RefusedUnnamed || code == CR_PLUGIN_NOT_ALLOWED)
        throw EMyError(code == CR_PLUGIN_NOT_ALLOWED ? code : CR_AUTH_PLUGIN_ERR,
                       servidor + " pediu o método de autenticação " +
                           (record.RefusedUnnamed ? std::string("sem nome (\"\")")
                            : pedido.empty()      ? std::string("que a conta usa")
                                                  : "\"" + pedido + "\"") +
                           ", que o programa não usa: ele entrega a senha sem proteção, ou o programa não o conhece. "
                           "Nada da senha foi enviado. Peça ao administrador do banco que mude " +
                           conta + " para caching_sha2_password ou mysql_native_password.");
    if (code == CR_SSL_CONNECTION_ERROR && (!TlsCaFile.empty() || !TlsFingerprint.empty()))
        throw EMyError(code, servidor +
                                 " não pôde ser confirmado por TLS: ele não oferece TLS, ou o certificado que "
                                 "mostra não é o configurado (autoridade certificadora ou impressão digital). "
                                 "Nada da senha foi enviado. Veja o certificado dele com "
                                 "\"apagar-mensagem-venda --verificar\".\n(" +
                                 message + ")");
    throw EMyError(code, WithServer(message, code, version));
}

bool TMyConnection::TlsOn() const { return mysql_ && mysql_get_ssl_cipher(mysql_) != nullptr; }

std::string TMyConnection::TlsCipher() const {
    // The library returns null when TLS is not in use, and a std::string must not be built from
    // null.
    const char* cipher = mysql_ ? mysql_get_ssl_cipher(mysql_) : nullptr;
    return cipher ? cipher : "";
}

std::string TMyConnection::ServerKind() const {
    return serverVersion_.empty() ? "" : ServerDescription(serverVersion_);
}

bool TMyConnection::Ping() { return mysql_ && mysql_ping(mysql_) == 0; }

void TMyConnection::Reconnect() {
    // Both steps are needed, as SetConnected(true) alone returns at once on an open handle. If the
    // second fails the connection stays closed. An open transaction does not survive this.
    SetConnected(false);
    SetConnected(true);
}

bool TMyConnection::InTransaction() const {
    // Reads the status flags kept from the last answer, without a round trip.
    unsigned status = 0;
    return mysql_ && mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
           (status & SERVER_STATUS_IN_TRANS) != 0;
}

std::string TMyConnection::ServerVersion() const { return mysql_get_server_info(Handle()); }

uint64_t TMyConnection::MaxAllowedPacket() {
    if (maxAllowedPacket_ != 0) return maxAllowedPacket_;
    MYSQL* mysql = Handle();
    static constexpr char sql[] = "SELECT @@max_allowed_packet";
    // The size leaves out the literal's closing zero byte. The error is built with false because
    // this query changes nothing, so there is no outcome to doubt.
    if (mysql_real_query(mysql, sql, sizeof sql - 1) != 0) Raise(LastError(false));
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result) Raise(LastError(false));
    const MYSQL_ROW row = mysql_fetch_row(result);
    // Converted before the result is freed, as the row points into it.
    maxAllowedPacket_ = row && row[0] ? std::stoull(row[0]) : 0;
    mysql_free_result(result);
    return maxAllowedPacket_;
}

void TMyConnection::CheckStatementSize(uint64_t bytes) {
    // The order spares small statements a query: 16384 bytes pass at once, while 20000 bytes cause
    // the limit to be asked (or taken from the cache) and pass if it is 20000 or more.
    if (bytes <= kMenorLimiteVerificado || bytes <= MaxAllowedPacket()) return;
    throw Error(ER_NET_PACKET_TOO_LARGE, "", true, bytes);
}

EMyError TMyConnection::Error(unsigned errorCode, const std::string& message, bool statement,
                              uint64_t statementBytes) const {
    if (errorCode == ER_NET_PACKET_TOO_LARGE || errorCode == CR_NET_PACKET_TOO_LARGE) {
        std::string text = "O comando tem " + std::to_string(statementBytes) +
                           " bytes, mais do que o servidor aceita num comando";
        // The limit is named only if it was asked before; this method is const and sends nothing
        // to find out.
        text += maxAllowedPacket_ != 0 ? " (max_allowed_packet = " + std::to_string(maxAllowedPacket_) + " bytes)."
                                       : " (max_allowed_packet).";
        text += " O comando não foi executado: nada foi alterado.";
        if (!message.empty()) text += "\n" + message;
        return EMyError(errorCode, WithServer(text, errorCode, serverVersion_));
    }
    if (!statement || !ConnectionLost(errorCode))
        return EMyError(errorCode, WithServer(message, errorCode, serverVersion_));
    std::string text = message + "\nO servidor não respondeu em " + std::to_string(ReadWriteTimeout) +
                       " s, ou a conexão caiu, enquanto o comando era executado: não se sabe se ele foi aplicado.";
    if (!ComoConferir.empty()) text += "\n" + ComoConferir;
    return EMyError(errorCode, text);
}

EMyError TMyConnection::LastError(bool statement, uint64_t statementBytes) const {
    // Call it straight after the failure: the next library call on the handle may overwrite the
    // errno and text.
    MYSQL* mysql = Handle();
    return Error(mysql_errno(mysql), mysql_error(mysql), statement, statementBytes);
}

void TMyConnection::Raise(const EMyError& error) {
    // The error already holds its own text, so closing the handle here does not harm it. Callers
    // must build it first, because LastError needs the handle open.
    if (ConnectionLost(error.ErrorCode)) SetConnected(false);
    throw error;
}

void TMyCommand::Execute() {
    if (!Connection) throw EDatabaseError("Comando sem conexão");
    MYSQL* mysql = Connection->Handle();
    uint64_t bytes = SQL.size() + 1;
    // 9 is the longest length prefix in the protocol: one marker byte and eight of length. With
    // 100 bytes of SQL and values of 10 and 20000 bytes the sum is 101 + 19 + 20009 = 20129,
    // enough to have the limit checked.
    for (const std::string& p : Params) bytes += p.size() + 9;  // a value and its length
    Connection->CheckStatementSize(bytes);
    if (Params.empty()) {
        if (mysql_real_query(mysql, SQL.data(), SQL.size()) != 0) Connection->Raise(Connection->LastError(true, bytes));
        // A result left unread would make the next call on this connection fail as out of step, so
        // rows are fetched and dropped, before the affected rows are read.
        if (MYSQL_RES* res = mysql_store_result(mysql)) mysql_free_result(res);
        rowsAffected_ = static_cast<int32_t>(mysql_affected_rows(mysql));
        return;
    }
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    // There is no statement handle to ask yet, so the error comes from the connection.
    if (!stmt) Connection->Raise(Connection->LastError(true, bytes));
    ScopeGuard fechar([stmt] { mysql_stmt_close(stmt); });
    // The statement is closed before Raise closes a lost connection.
    auto fail = [&] {
        // Errors of a prepared statement are kept in its own handle, so they are read from there,
        // before it is closed.
        const EMyError error = Connection->Error(mysql_stmt_errno(stmt), mysql_stmt_error(stmt), true, bytes);
        fechar.RunNow();
        Connection->Raise(error);
    };
    if (mysql_stmt_prepare(stmt, SQL.data(), SQL.size()) != 0) fail();
    // The library reads as many binds as the statement has marks; fewer Params would let it read
    // past the end of the array.
    if (mysql_stmt_param_count(stmt) != Params.size())
        throw EDatabaseError("Número de parâmetros não confere com o comando");
    std::vector<MYSQL_BIND> binds(Params.size());
    // Sized in full before addresses are taken: the binds keep pointers into this vector and into
    // Params until the execute, so neither may grow or move meanwhile.
    std::vector<unsigned long> lengths(Params.size());
    for (size_t i = 0; i < Params.size(); ++i) {
        lengths[i] = Params[i].size();
        binds[i] = MYSQL_BIND{};
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        // The library only reads an input buffer, so casting the const away changes nothing in
        // Params.
        binds[i].buffer = const_cast<char*>(Params[i].data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    // The execute runs only if binding succeeded. When either fails, fail throws and rowsAffected_
    // keeps the value of the run before.
    if (mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) fail();
    rowsAffected_ = static_cast<int32_t>(mysql_stmt_affected_rows(stmt));
}
