#pragma once
// A few direct MariaDB Connector/C calls for tests: a connection, a query
// that returns its rows as text, statements run for their effect. Errors
// raise Exception with the server's errno and message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct st_mysql;

using SqlRow = std::vector<std::optional<std::string>>;  // NULL is nullopt
using SqlRows = std::vector<SqlRow>;

struct SqlConnectionCloser {
    void operator()(st_mysql* mysql) const;
};
using SqlConnection = std::unique_ptr<st_mysql, SqlConnectionCloser>;

struct SqlEndpoint {
    std::string Host;  // "127.0.0.1" for TCP; ignored when Socket is set
    int Port = 0;
    std::string Socket;  // a Unix socket path, or empty for TCP
    std::string User;
    std::string Password;
    std::string Database;  // may be empty
    unsigned TimeoutSeconds =
        120;  // connect, read and write: a fixture of 300,000 rows on a busy machine takes tens of seconds
};

// Connects with character set utf8mb4 and multiple statements allowed.
SqlConnection SqlConnect(const SqlEndpoint& endpoint);

// Runs one statement and returns all rows of its result (none for a statement
// without one).
SqlRows SqlQuery(st_mysql* mysql, const std::string& sql);

// Runs one or more statements separated by ";" and returns the rows changed
// by the last one.
uint64_t SqlExec(st_mysql* mysql, const std::string& sql);
