#pragma once
// The password scrambler of the settings file, and TDao: the settings
// reader, connection creation, and the helpers through which the program
// opens queries and runs statements.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/SenhaEmbaralhada.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"

// The four connection settings, always in this order. Servidor is a host,
// optionally ":" and a port; Senha is the clear password.
struct TConfigConexao {
    std::string Servidor;
    std::string Banco;
    std::string Usuario;
    std::string Senha;
};

// Where the password of a connection section came from.
enum class TOrigemSenha {
    Arquivo,  // key "senha" of the section, unscrambled
    Padrao,   // no key "senha": the deployment's scrambled password, unscrambled
    Reserva,  // "senha" (or the default) did not unscramble: the deployment's fallback
};

class TDao {
public:
    TDao() = delete;

    // The directory of the running executable followed by "sistema_qel.ini".
    static std::string CaminhoIni();

    // Reads "local", "database", "usuario" (default "root") and "senha"
    // (default the deployment's scrambled password, unscrambled with the
    // deployment's key) from the section of sistema_qel.ini. A password that
    // cannot be read or unscrambled becomes the deployment's fallback
    // password, silently. A missing file gives the defaults.
    static TConfigConexao LerConfiguracao(const std::string& secao);
    // Where LerConfiguracao's password for the section comes from.
    static TOrigemSenha OrigemDaSenha(const std::string& secao);
    // What is wrong with sistema_qel.ini for the section, in a few words
    // ("não existe", "está vazio", "não tem a seção [ip]"...); empty when the
    // file is readable and has the section.
    static std::string ProblemaDoIni(const std::string& secao);
    // The same in one sentence that names the file's full path.
    static std::string ProblemaDaConfiguracao(const std::string& secao);

    // Sets Server and Port (split from the server text), Database, Username,
    // Password and LoginPrompt (false), in that order. Does not connect.
    static void ConfigurarConexao(TMyConnection& conexao, const std::string& servidor, const std::string& banco,
                                  const std::string& usuario, const std::string& senha);

    // A connected connection, with the server confirmed as section
    // [conexao_segura] says (UConexaoSegura.h); EMyError (the server's
    // message, unchanged; a log-in stopped for want of a confirmed server
    // says which key to add) when connecting fails, and then nothing is
    // left behind.
    static std::unique_ptr<TMyConnection> NovaConexao(const std::string& servidor, const std::string& banco,
                                                      const std::string& usuario, const std::string& senha);

    // NovaConexao with the settings of the section, read afresh. When it
    // fails and the settings file has a problem, the error's message gets
    // ProblemaDaConfiguracao on one more line.
    static std::unique_ptr<TMyConnection> CriarConexao(const std::string& secao);

    // An open query on the connection; when opening fails the query is
    // destroyed and the error passes on unchanged.
    static std::unique_ptr<TMyQuery> AbrirConsulta(TMyConnection& conexao, const std::string& sql);

    // Pings the connection; when it is gone, connects it again once with the
    // same settings (EMyError when that fails too). A connection that fell
    // inside a transaction is not reconnected: the server undid the
    // transaction, so EMyError says so.
    static void GarantirConexao(TMyConnection& conexao);

    // GarantirConexao, then runs the statement once, with the parameters
    // (if any) bound in order to its "?" marks, and returns the count of
    // rows affected. Errors pass on unchanged; one whose outcome is unknown
    // (the connection fell or timed out while it ran) says so and how to
    // check.
    static int32_t ExecutarComando(TMyConnection& conexao, const std::string& sql,
                                   const std::vector<std::string>& params = {});
};
