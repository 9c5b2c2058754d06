#include "data/UDao.h"

#include <algorithm>

#include "data/DeploySettings.h"
#include "data/UConfiguraConexaoMyDac.h"
#include "data/USituacaoArquivo.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/System.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of the one or two characters at position pos (0-based) that
// the text still has; an empty group or another character is an error. The
// message names no character of the text: it is a password.
int ReadHexGroup(const std::string& text, size_t pos) {
    const size_t length = pos < text.size() ? std::min<size_t>(2, text.size() - pos) : 0;
    if (length == 0) throw EConvertError("Senha embaralhada incompleta");
    int value = 0;
    for (size_t i = pos; i < pos + length; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) throw EConvertError("Senha embaralhada com caractere que não é hexadecimal");
        value = value * 16 + digit;
    }
    return value;
}

bool IsBlank(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

std::string Desembaralhar(const std::string& text, const std::string& key) {
    int prev = ReadHexGroup(text, 0);
    size_t k = 0;
    std::string result;
    size_t p = 2;  // 0-based: the third character
    do {
        const int cur = ReadHexGroup(text, p);
        k = k < key.size() ? k + 1 : 1;
        const int v = cur ^ static_cast<unsigned char>(key[k - 1]);
        const int code = prev < v ? v - prev : v + 255 - prev;
        result.push_back(static_cast<char>(code));
        prev = cur;
        p += 2;
    } while (p + 1 < text.size());  // until the 1-based position reaches the length
    return result;
}

struct TSenhaLida {
    std::string Senha;
    TOrigemSenha Origem;
};

// The password of the section: read and unscrambled, or the fallback.
TSenhaLida LerSenha(const TIniFile& ini, const std::string& secao) {
    const TOrigemSenha origem = ini.ValueExists(secao, "senha") ? TOrigemSenha::Arquivo : TOrigemSenha::Padrao;
    try {
        return {DesembaralharSenha(ini.ReadString(secao, "senha", DeploySettings::SenhaPadrao),
                                   DeploySettings::ChaveSenha),
                origem};
    } catch (...) {
        return {DeploySettings::SenhaReserva, TOrigemSenha::Reserva};
    }
}

// How the user finds out whether a statement cut short by the connection
// was applied.
const char* const kComoConferir =
    "Para saber, rode no terminal \"apagar-mensagem-venda --verificar\": "
    "ele conta os produtos que ainda estão na lista.";

}  // namespace

std::string DesembaralharSenha(const std::string& text, const std::string& key) {
    return IsBlank(text) ? std::string() : EmbaralharSenha("D", text, key);
}

std::string EmbaralharSenha(const std::string& mode, const std::string& text, const std::string& key) {
    if (key.empty()) throw Exception("A chave da senha está vazia");
    if (mode != "D") throw Exception("Modo de embaralhamento não suportado: " + mode);
    return Desembaralhar(text, key);
}

std::string TDao::CaminhoIni() { return ExecutableDir() + "sistema_qel.ini"; }

TConfiguracaoConexao TDao::LerConfiguracao(const std::string& secao) {
    const TIniFile ini(CaminhoIni());
    TConfiguracaoConexao config;
    config.Servidor = ini.ReadString(secao, "local", "");
    config.Banco = ini.ReadString(secao, "database", "");
    config.Usuario = ini.ReadString(secao, "usuario", "root");
    config.Senha = LerSenha(ini, secao).Senha;
    return config;
}

TOrigemSenha TDao::OrigemDaSenha(const std::string& secao) { return LerSenha(TIniFile(CaminhoIni()), secao).Origem; }

std::string TDao::ProblemaDaConfiguracao(const std::string& secao) {
    const TSituacaoArquivo situacao = ExaminarArquivo(CaminhoIni());
    std::string problema = situacao.Problema();
    if (problema.empty() && !TIniFile(CaminhoIni()).SectionExists(secao)) problema = "não tem a seção [" + secao + "]";
    return problema.empty() ? problema : "Arquivo de configuração " + CaminhoIni() + ": " + problema + ".";
}

void TDao::ConfigurarConexao(TMyConnection& conexao, const std::string& servidor, const std::string& banco,
                             const std::string& usuario, const std::string& senha) {
    TConfiguraConexaoMyDac::Configurar(conexao, servidor, banco, usuario, senha);
}

std::unique_ptr<TMyConnection> TDao::NovaConexao(const std::string& servidor, const std::string& banco,
                                                 const std::string& usuario, const std::string& senha) {
    auto conexao = std::make_unique<TMyConnection>();
    ConfigurarConexao(*conexao, servidor, banco, usuario, senha);
    conexao->ComoConferir = kComoConferir;
    conexao->SetConnected(true);
    return conexao;
}

std::unique_ptr<TMyConnection> TDao::CriarConexao(const std::string& secao) {
    const TConfiguracaoConexao config = LerConfiguracao(secao);
    try {
        return NovaConexao(config.Servidor, config.Banco, config.Usuario, config.Senha);
    } catch (const EMyError& e) {
        const std::string problema = ProblemaDaConfiguracao(secao);
        if (problema.empty()) throw;
        throw EMyError(e.ErrorCode, e.Message + "\n" + problema);
    }
}

void TDao::GarantirConexao(TMyConnection& conexao) {
    if (conexao.Ping()) return;
    if (conexao.InTransaction()) {
        const EMyError caida = conexao.LastError(false);
        throw EMyError(caida.ErrorCode, caida.Message + "\nA conexão caiu com uma transação aberta: o servidor "
                                                        "desfez o que ela fez, e ela não é refeita.");
    }
    conexao.Reconnect();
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
    GarantirConexao(conexao);
    TMyCommand comando;
    comando.Connection = &conexao;
    comando.SQL = sql;
    comando.Params = params;
    comando.Execute();
    return comando.RowsAffected();
}
