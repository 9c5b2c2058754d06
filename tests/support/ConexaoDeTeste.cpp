/*
 * Points a connection at a private server's address and account and opens it; the shorter overload
 * hands the server's own password to the longer one.
 */
#include "tests/support/ConexaoDeTeste.h"

#include "platform/db/MyConnection.h"
#include "tests/support/PrivateMariaDb.h"

void Conectar(TMyConnection& conexao, const PrivateMariaDb& db) { Conectar(conexao, db, db.Password()); }

void Conectar(TMyConnection& conexao, const PrivateMariaDb& db, const std::string& senha) {
    conexao.Server = db.Host();
    conexao.Port = db.Port();
    conexao.Database = db.Database();
    conexao.Username = db.User();
    conexao.Password = senha;
    conexao.SetConnected(true);
}
