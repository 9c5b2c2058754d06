#pragma once
// The private MariaDB of scripts/mariadb, as its env file describes it, and
// connections to it through the program's own data layer.

#include <memory>
#include <string>
#include <vector>

#include "platform/db/MyConnection.h"

struct DbSettings {
    std::string Host;
    int Port = 0;
    std::string Socket;
    std::string User;
    std::string Password;
    std::string Database;
    std::string AdminUser;
    std::string AdminPassword;

    std::string Server() const { return Host + ":" + std::to_string(Port); }
};

// Reads the AMV_DB_* assignments of the file scripts/mariadb start printed.
DbSettings ReadEnvFile(const std::string& path);

// The store user's connection over TCP, as the program makes it (TDao::NovaConexao).
std::unique_ptr<TMyConnection> StoreConnection(const DbSettings& db);
// The administrator's, for setting up and restoring data between runs.
std::unique_ptr<TMyConnection> AdminConnection(const DbSettings& db);

// The mariadb command-line client as the store user over the same TCP
// endpoint and character set as the program; the statement follows, or
// comes on standard input.
std::vector<std::string> ClientCommand(const DbSettings& db);
