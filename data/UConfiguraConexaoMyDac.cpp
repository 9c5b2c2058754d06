/*
 * Fills a connection's fields from plain values, taking host and port from the inherited
 * SepararPorta, and leaves opening it to the caller.
 */
#include "data/UConfiguraConexaoMyDac.h"

void TConfiguraConexaoMyDac::Configurar(TMyConnection& conexao, const std::string& servidor, const std::string& banco,
                                        const std::string& usuario, const std::string& senha) {
    const THostPorta hostPorta = SepararPorta(servidor);
    conexao.Server = hostPorta.Host;
    conexao.Port = hostPorta.Porta;
    conexao.Database = banco;
    conexao.Username = usuario;
    conexao.Password = senha;
    conexao.LoginPrompt = false;
}
