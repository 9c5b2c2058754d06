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

// sistema_qel.ini in dir for the benchmark's store user: section [ip]
// without "senha" (the deployment's default password), then extra.
void WriteBenchSettings(const std::string& dir, const DbSettings& db, const std::string& extra = {});
// That user, with the password the settings without "senha" give (read
// from the sistema_qel.ini of the executable's folder) and only SELECT and
// UPDATE on the store's database, as a store's account has.
void CreateBenchUser(const DbSettings& db);

// The products' messages as loaded, kept aside in a table of the store's
// database (bench_mensagens) while this lives, and put back.
class SavedMessages {
public:
    explicit SavedMessages(TMyConnection& admin);
    ~SavedMessages();
    SavedMessages(const SavedMessages&) = delete;
    SavedMessages& operator=(const SavedMessages&) = delete;
    void Restore();

private:
    TMyConnection& admin_;
};
