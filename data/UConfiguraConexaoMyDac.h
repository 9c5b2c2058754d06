#pragma once
// Applies connection settings to a MyDAC connection.

#include <string>

#include "data/UConfiguraConexaoBase.h"
#include "platform/db/MyConnection.h"

class TConfiguraConexaoMyDac : public TConfiguraConexaoBase {
public:
    TConfiguraConexaoMyDac() = delete;

    // Sets Server and Port (split from the server text), Database, Username,
    // Password and LoginPrompt (false), in that order. Does not connect.
    static void Configurar(TMyConnection& conexao, const std::string& servidor, const std::string& banco,
                           const std::string& usuario, const std::string& senha);
};
