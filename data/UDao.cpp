/*
 * Reads the database settings of sistema_qel.ini, opens connections and runs statements on them.
 * CriarConexao goes from LerConfiguracao to NovaConexao and adds the section and file to any
 * connection error. NovaConexao also serves callers that bring their own settings, such as
 * TConnectionInfo. On an open connection, ExecutarComando passes through GarantirConexao first,
 * while AbrirConsulta opens its query directly. Nothing is cached here: each call that needs the
 * settings reads the file again.
 */
#include "data/UDao.h"

#include "data/DeploySettings.h"
#include "data/HostPorta.h"
#include "data/UConexaoSegura.h"
#include "data/UFalhaConexao.h"
#include "data/USituacaoArquivo.h"
#include "platform/db/MyCommand.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/System.h"

namespace {

// Password and origin leave LerSenha together, so what OrigemDaSenha reports follows the same
// decision that gave LerConfiguracao its password.
struct TSenhaLida {
    std::string Senha;
    TOrigemSenha Origem;
};

// The password of the section: read and unscrambled, or the fallback.
TSenhaLida LerSenha(const TIniFile& ini, const std::string& secao) {
    const TOrigemSenha origem = ini.ValueExists(secao, "senha") ? TOrigemSenha::Arquivo : TOrigemSenha::Padrao;
    // The default takes the file value's place before unscrambling, so it has to be stored
    // scrambled as well.
    const std::string embaralhada = ini.ReadText(secao, "senha", DeploySettings::SenhaPadrao);
    try {
        return {DesembaralharSenha(embaralhada, DeploySettings::ChaveSenha), origem};
    } catch (...) {
        // Any failure to unscramble ends here, whether the text came from the file or was the
        // default; Reserva therefore replaces the origin found above.
        return {DeploySettings::SenhaReserva, TOrigemSenha::Reserva};
    }
}

// How the user finds out whether a statement cut short by the connection
// was applied.
const char* const kComoConferir =
    "Para saber, rode no terminal \"apagar-mensagem-venda --verificar\": "
    "ele conta os produtos que ainda estão na lista.";

}  // namespace

std::string TDao::CaminhoIni() { return ExecutableDir() + "sistema_qel.ini"; }

// A missing file or section raises nothing here: the defaults are returned, and ProblemaDoIni is
// what tells the cause afterwards.
TConfigConexao TDao::LerConfiguracao(const std::string& secao) {
    const TIniFile ini(CaminhoIni());
    TConfigConexao config;
    config.Servidor = ini.ReadText(secao, "local", "");
    config.Banco = ini.ReadText(secao, "database", "");
    config.Usuario = ini.ReadText(secao, "usuario", "root");
    config.Senha = LerSenha(ini, secao).Senha;
    return config;
}

TOrigemSenha TDao::OrigemDaSenha(const std::string& secao) { return LerSenha(TIniFile(CaminhoIni()), secao).Origem; }

std::string TDao::ProblemaDoIni(const std::string& secao) {
    const std::string problema = ExaminarArquivo(CaminhoIni()).Problema();
    // The file's own problem comes first. The section is looked up only in a file that could be
    // examined, or a missing file would be reported as a missing section.
    if (!problema.empty() || TIniFile(CaminhoIni()).SectionExists(secao)) return problema;
    return "não tem a seção [" + secao + "]";
}

std::string TDao::ProblemaDaConfiguracao(const std::string& secao) {
    const std::string problema = ProblemaDoIni(secao);
    // An empty problem stays empty, so that no line about the file is added to an error it did not
    // cause.
    return problema.empty() ? problema : "Arquivo de configuração " + CaminhoIni() + ": " + problema + ".";
}

// Only fills in fields, so it has to come before SetConnected. The server text may carry the port,
// which SepararPorta takes out.
void TDao::ConfigurarConexao(TMyConnection& conexao, const std::string& servidor, const std::string& banco,
                             const std::string& usuario, const std::string& senha) {
    const THostPorta hostPorta = SepararPorta(servidor);
    conexao.Server = hostPorta.Host;
    conexao.Port = hostPorta.Porta;
    conexao.Database = banco;
    conexao.Username = usuario;
    conexao.Password = senha;
    conexao.LoginPrompt = false;
}

std::unique_ptr<TMyConnection> TDao::NovaConexao(const std::string& servidor, const std::string& banco,
                                                 const std::string& usuario, const std::string& senha) {
    auto conexao = std::make_unique<TMyConnection>();
    ConfigurarConexao(*conexao, servidor, banco, usuario, senha);
    // Read for every new connection, so a change to the section applies from the next one on,
    // without a restart.
    const TConexaoSegura segura = TConfigConexaoSegura::Ler();
    // A CA file that cannot be used is the settings' fault, not the server's.
    if (const std::string problema = TConfigConexaoSegura::ProblemaDoCa(segura); !problema.empty())
        throw Exception(problema);
    TConfigConexaoSegura::Aplicar(*conexao, segura);
    conexao->ComoConferir = kComoConferir;
    try {
        conexao->SetConnected(true);
    } catch (const EMyAuthUnprotected& e) {
        // The key file is examined only after this failure, so a bad one does not stop a log-in
        // that succeeds without it. Its problem, when there is one, takes the place of the general
        // advice, being the nearer cause.
        const std::string chave = TConfigConexaoSegura::ProblemaDaChavePublica(segura);
        throw EMyAuthUnprotected(e.ErrorCode,
                                 e.Message + "\n" + (chave.empty() ? TConfigConexaoSegura::ComoConfirmar() : chave));
    }
    return conexao;
}

std::unique_ptr<TMyConnection> TDao::CriarConexao(const std::string& secao) {
    const TConfigConexao config = LerConfiguracao(secao);
    const std::string onde = "a seção [" + secao + "] de " + CaminhoIni();
    try {
        return NovaConexao(config.Servidor, config.Banco, config.Usuario, config.Senha);
    } catch (const EMyError& e) {
        // Without the file or the section, server and database are empty and the connection error
        // alone would mislead; ProblemaDaConfiguracao supplies the cause.
        throw FalhaDeConexao(e, {config.Servidor, config.Banco, "database", onde}, ProblemaDaConfiguracao(secao));
    } catch (const EConvertError& e) {
        throw EConvertError(e.Message + ".\nCorrija a chave \"local\" da seção [" + secao + "] de " + CaminhoIni() +
                            RODE_VERIFICAR + ".");
    }
}

void TDao::GarantirConexao(TMyConnection& conexao) {
    if (conexao.Ping()) return;
    // Reconnecting here would let the caller's remaining statements run outside the transaction
    // that was lost, applying half of the work. Raising makes the caller deal with the whole of
    // it.
    if (conexao.InTransaction()) {
        const EMyError caida = conexao.LastError(false);
        throw EMyError(caida.ErrorCode, caida.Message +
                                            "\nA conexão caiu com uma transação aberta: o servidor "
                                            "desfez o que ela fez, e ela não é refeita.");
    }
    conexao.Reconnect();
}

std::unique_ptr<TMyQuery> TDao::AbrirConsulta(TMyConnection& conexao, const std::string& sql) {
    auto consulta = std::make_unique<TMyQuery>();
    // The query holds a pointer to the connection, so conexao has to outlive the query returned.
    consulta->Connection = &conexao;
    consulta->SQL = sql;
    consulta->CachedUpdates = false;
    consulta->Open();
    return consulta;
}

int32_t TDao::ExecutarComando(TMyConnection& conexao, const std::string& sql, const std::vector<std::string>& params) {
    // Comes before the statement, so a connection that dropped while idle is reopened first.
    // Inside a transaction that raises instead, and the statement is not sent.
    GarantirConexao(conexao);
    TMyCommand comando;
    comando.Connection = &conexao;
    comando.SQL = sql;
    comando.Params = params;
    comando.Execute();
    return comando.RowsAffected();
}
