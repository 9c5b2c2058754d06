#pragma once
// A connection to a MySQL or MariaDB server, in the shape of the data-access
// component the program was written against.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/db/DbErrors.h"

struct st_mysql;

class TMyConnection {
public:
    TMyConnection();
    ~TMyConnection();
    TMyConnection(const TMyConnection&) = delete;
    TMyConnection& operator=(const TMyConnection&) = delete;

    std::string Server;
    int32_t Port = 3306;
    std::string Database;
    std::string Username;
    std::string Password;     // bytes, sent as they are
    bool LoginPrompt = true;  // there is no login dialog here; kept for the callers
    int ConnectTimeout = 15;  // seconds until the server's greeting
    // Seconds that one read or one write of the connection (a statement and
    // its answer, the log-in's exchange) may wait for the server.
    int ReadWriteTimeout = DefaultReadWriteTimeout;
    static constexpr int DefaultReadWriteTimeout = 600;
    // Added on a line of its own to the message of a statement whose outcome
    // is unknown (the connection fell or timed out while it ran): how the
    // user can find out what happened. Empty adds nothing.
    std::string ComoConferir;

    // How the server is known to be the right one before a password may
    // be sent to it. Either of the first two turns TLS on, and then a server
    // without TLS, or whose certificate does not match, is refused.
    std::string TlsCaFile;  // PEM file of the CA that signed the server's certificate (its name is checked too)
    // The server certificate's SHA-1 fingerprint, 40 hex digits (":" between
    // bytes allowed): the only kind the client library can check.
    std::string TlsFingerprint;
    std::string ServerPublicKeyFile;  // PEM file of the server's RSA public key

    // Takes the other connection's server, database, account and the way
    // the server is confirmed (not its timeouts): a second connection to
    // the same server, as the first one reached it.
    void CopySettingsFrom(const TMyConnection& other);

    // Connecting always speaks TCP to Server and Port (the name "localhost"
    // included), and never hands the password to a server that could read
    // it: the methods that prove it (mysql_native_password, client_ed25519,
    // the fast path of caching_sha2_password) always; the ones that send it
    // (the full path of caching_sha2_password, sha256_password) only inside
    // TLS set up as above or encrypted with the pinned key, else
    // EMyAuthUnprotected; mysql_clear_password and dialog never. Raises
    // EMyError with the client library's errno and message; one that depends
    // on the server names its kind and version on a line of its own.
    void SetConnected(bool value);
    bool Connected() const;

    // How the open connection logged in.
    std::string AuthMethod() const { return authMethod_; }
    bool TlsOn() const;  // TLS in use (and then verified as set above)
    std::string TlsCipher() const;

    st_mysql* Handle() const;  // the open handle; EDatabaseError when not connected

    // True when the server answers; false when the connection is gone (or
    // was never opened).
    bool Ping();
    // Closes and connects again with the same settings; EMyError as
    // SetConnected(true).
    void Reconnect();
    // The server said, in its last answer, that a transaction is open.
    bool InTransaction() const;
    // The server's version text ("10.11.6-MariaDB-0+deb12u1").
    std::string ServerVersion() const;
    // "MySQL 8.0.36", "MariaDB 10.11.6": of the server last connected to.
    std::string ServerKind() const;
    // The server's max_allowed_packet in bytes, asked once per connection.
    uint64_t MaxAllowedPacket();
    // Raises EMyError (ER_NET_PACKET_TOO_LARGE) naming the size and the limit,
    // and saying that nothing was sent, when a statement of that many bytes
    // is more than the server takes.
    // Statements up to 16 KiB are let through unasked (the server still
    // refuses one over a smaller limit, and Error names it).
    void CheckStatementSize(uint64_t bytes);

    // The value as an SQL literal for this connection's character set:
    // quoted and escaped text, or NULL for nullopt.
    std::string Literal(const std::optional<std::string>& value) const;

    // The database error of that errno and message. For a statement (one
    // that may change data) a lost connection or a timeout says that its
    // outcome is unknown, followed by ComoConferir; a packet over the
    // server's limit says the statement's size and the limit.
    EMyError Error(unsigned errorCode, const std::string& message, bool statement, uint64_t statementBytes = 0) const;
    // The same for the last call on the open handle.
    EMyError LastError(bool statement, uint64_t statementBytes = 0) const;
    // Throws the error. A connection lost or timed out is closed first: its
    // late answers would arrive out of step with the next call; closed, a
    // later Ping finds it gone and Reconnect opens it again.
    [[noreturn]] void Raise(const EMyError& error);

    // The connection's transaction: started explicitly, ended by Commit or
    // Rollback. Each raises EMyError with the server's errno and message.
    void StartTransaction();
    void Commit();
    void Rollback();

private:
    [[noreturn]] void RaiseConnectError(st_mysql* mysql, const struct AuthenticationRecord& record);

    st_mysql* mysql_ = nullptr;
    uint64_t maxAllowedPacket_ = 0;  // 0: not asked yet
    std::string authMethod_;
    std::string serverVersion_;  // kept after the connection is closed, for its errors
};
