#include "data/UDao.h"

#include "data/DeploySettings.h"
#include "data/UConfiguraConexaoMyDac.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/System.h"

namespace {

// The password of the section: read and unscrambled, or the fallback.
std::string LerSenha(const TIniFile& ini, const std::string& secao) {
    try {
        return DesembaralharSenha(ini.ReadString(secao, "senha", DeploySettings::SenhaPadrao),
                                  DeploySettings::ChaveSenha);
    } catch (...) {
        return DeploySettings::SenhaReserva;
    }
}

}  // namespace

std::string TDao::CaminhoIni() { return ExecutableDir() + "sistema_qel.ini"; }

TConfiguracaoConexao TDao::LerConfiguracao(const std::string& secao) {
    const TIniFile ini(CaminhoIni());
    TConfiguracaoConexao config;
    config.Servidor = ini.ReadString(secao, "local", "");
    config.Banco = ini.ReadString(secao, "database", "");
    config.Usuario = ini.ReadString(secao, "usuario", "root");
    config.Senha = LerSenha(ini, secao);
    return config;
}

void TDao::ConfigurarConexao(TMyConnection& conexao, const std::string& servidor, const std::string& banco,
                             const std::string& usuario, const std::string& senha) {
    TConfiguraConexaoMyDac::Configurar(conexao, servidor, banco, usuario, senha);
}

std::unique_ptr<TMyConnection> TDao::NovaConexao(const std::string& servidor, const std::string& banco,
                                                 const std::string& usuario, const std::string& senha) {
    auto conexao = std::make_unique<TMyConnection>();
    ConfigurarConexao(*conexao, servidor, banco, usuario, senha);
    conexao->SetConnected(true);
    return conexao;
}

std::unique_ptr<TMyConnection> TDao::CriarConexao(const std::string& secao) {
    const TConfiguracaoConexao config = LerConfiguracao(secao);
    return NovaConexao(config.Servidor, config.Banco, config.Usuario, config.Senha);
}

std::unique_ptr<TMyQuery> TDao::AbrirConsulta(TMyConnection& conexao, const std::string& sql) {
    auto consulta = std::make_unique<TMyQuery>();
    consulta->Connection = &conexao;
    consulta->SQL = sql;
    consulta->CachedUpdates = false;
    consulta->Open();
    return consulta;
}

int32_t TDao::ExecutarComando(TMyConnection& conexao, const std::string& sql, const std::vector<std::string>& params) {
    TMyCommand comando;
    comando.Connection = &conexao;
    comando.SQL = sql;
    comando.Params = params;
    comando.Execute();
    return comando.RowsAffected();
}
