#pragma once
// A TMyConnection of the program's own database layer to a private MariaDB,
// as the store's user over TCP 127.0.0.1.

#include <string>

class PrivateMariaDb;
class TMyConnection;

// Sets the server, port, database, user and password (the user's own unless
// one is given) and connects; what else the connection holds stays as set.
void Conectar(TMyConnection& conexao, const PrivateMariaDb& db);
void Conectar(TMyConnection& conexao, const PrivateMariaDb& db, const std::string& senha);
