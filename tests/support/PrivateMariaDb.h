#pragma once
// A private MariaDB server for one test, started by scripts/mariadb in a fresh
// temporary folder: its own datadir, Unix socket and a free 127.0.0.1 port,
// the database "loja" and users with passwords. The server ends with the
// object (and, through the script's watcher, with the test process).
//
//   PrivateMariaDb db({"schema", "sample"});   // tests/fixtures/*.sql
//   db.Exec("UPDATE produto SET msgvenda = NULL");
//   SqlRows rows = db.Query("SELECT produto_id FROM produto");

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/SqlClient.h"

class QTemporaryDir;

class PrivateMariaDb {
public:
    // Starts the server and loads the named fixtures in order. With TLS the
    // server shows a certificate for 127.0.0.1 signed by a CA of its own.
    enum class WithTls { No, Yes };
    explicit PrivateMariaDb(const std::vector<std::string>& fixtures = {}, WithTls tls = WithTls::No);
    ~PrivateMariaDb();
    PrivateMariaDb(const PrivateMariaDb&) = delete;
    PrivateMariaDb& operator=(const PrivateMariaDb&) = delete;

    // Loads tests/fixtures/<name> ("sample" or "sample.sql") into the database.
    void Load(const std::string& fixtureName);
    // Loads any SQL file (UTF-8; begin it with SET NAMES utf8mb4).
    void LoadFile(const std::string& path);

    std::string Host() const { return Value("AMV_DB_HOST"); }  // 127.0.0.1
    int Port() const;
    std::string Socket() const { return Value("AMV_DB_SOCKET"); }
    std::string User() const { return Value("AMV_DB_USER"); }
    std::string Password() const { return Value("AMV_DB_PASSWORD"); }
    std::string Database() const { return Value("AMV_DB_NAME"); }
    std::string AdminUser() const { return Value("AMV_DB_ADMIN_USER"); }
    std::string AdminPassword() const { return Value("AMV_DB_ADMIN_PASSWORD"); }
    pid_t Pid() const;
    std::string TlsCaFile() const { return Value("AMV_DB_TLS_CA"); }                // with TLS only
    std::string TlsFingerprint() const { return Value("AMV_DB_TLS_FINGERPRINT"); }  // SHA-1, "AB:CD:..."
    std::string Dir() const;  // the server's folder (data, socket, log, env)

    // The store user's (or the admin's) endpoint over TCP 127.0.0.1.
    SqlEndpoint UserEndpoint() const;
    SqlEndpoint AdminEndpoint() const;

    // Run as the admin over the socket, on a connection of their own, in
    // database "loja". Exec takes several statements separated by ";" and
    // returns the rows changed by the last one.
    uint64_t Exec(const std::string& sql) const;
    SqlRows Query(const std::string& sql) const;

    // Stops the server (SIGTERM, waited for); a later Restart brings it back.
    // While it is down its port stays reserved and refuses connections.
    void Stop();
    // Ends the server at once with SIGKILL and waits until it is gone.
    void Kill();
    // Starts the stopped or killed server again on the same port and data.
    void Restart();
    bool Running() const;

    // The repository (env AMV_SOURCE_DIR) and a fixture's path in it.
    static std::string SourceDir();
    static std::string FixturePath(const std::string& fixtureName);

private:
    void Start(const std::vector<std::string>& extraArgs);
    std::string Value(const std::string& key) const;
    void HoldPort();
    void ReleasePort();

    std::unique_ptr<QTemporaryDir> dir_;
    std::map<std::string, std::string> env_;
    bool tls_ = false;
    bool running_ = false;
    int portHold_ = -1;
};

// A TCP socket bound to 127.0.0.1:port (0: a free port), not listening,
// closed on exec; SO_REUSEADDR set when asked. -1 with errno when the port
// cannot be bound.
int BoundLoopbackSocket(int port, bool reuseAddress);

// A TCP server on 127.0.0.1 that takes connections and never says a word:
// the kernel completes the handshake and the client waits for a greeting
// that never comes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};
