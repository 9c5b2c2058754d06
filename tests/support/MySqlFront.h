#pragma once
// A MySQL front: a loopback proxy on 127.0.0.1 in front of a MariaDB server
// that rewrites only the server's greeting (the first packet of each
// connection) as MySQL sends it, and passes every other byte unchanged in
// both directions. Through it a client sees MySQL's version, MySQL's
// capabilities (CLIENT_LONG_PASSWORD set, none of MariaDB's extended ones, so
// no bulk execution) and MySQL 8's default method in the greeting; MariaDB
// then switches an account to its own method as MySQL 8 does.
//
//   PrivateMariaDb db({"schema", "sample"});
//   MySqlFront front(db.Port());                         // MySQL 8.0.36
//   MySqlFront old(db.Port(), {"5.5.62", "mysql_native_password"});
//   ... connect to 127.0.0.1:front.Port() ...

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

struct MySqlGreeting {
    std::string Version = "8.0.36";
    std::string Method = "caching_sha2_password";
};

// The greeting's payload (without its 4-byte packet header) rewritten as
// MySQL sends it. A payload that is not a protocol-10 greeting (an error
// packet, for one) comes back unchanged.
std::string RewriteGreeting(const std::string& payload, const MySqlGreeting& greeting);

class MySqlFront {
public:
    explicit MySqlFront(int targetPort, MySqlGreeting greeting = {});
    ~MySqlFront();  // ends every connection through the front
    MySqlFront(const MySqlFront&) = delete;
    MySqlFront& operator=(const MySqlFront&) = delete;

    int Port() const { return port_; }
    // How many connections the front has taken so far.
    int Connections() const { return connections_; }

private:
    struct Link {
        int client = -1;
        int server = -1;
        std::thread up, down;
        std::atomic<int> ended{0};
    };

    void Accept();
    void Open(int client);
    void Reap(bool all);

    const int targetPort_;
    const MySqlGreeting greeting_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::list<Link> links_;
    std::thread acceptor_;
};
