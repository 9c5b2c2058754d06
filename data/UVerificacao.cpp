#include "data/UVerificacao.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "data/UConexaoSegura.h"
#include "data/UConfigSistemaQEL.h"
#include "data/HostPorta.h"
#include "data/UConnectionInfoClass.h"
#include "data/UDao.h"
#include "data/UIdentificacaoServidorClass.h"
#include "data/UListaProdutos.h"
#include "data/UServidorDaLoja.h"
#include "data/USituacaoArquivo.h"
#include "platform/db/MyGreeting.h"
#include "platform/ini/IniFiles.h"

namespace {

using TNivel = TAchado::TNivel;

const char* const kSecao = "ip";

class TColetor {
public:
    explicit TColetor(std::function<void(const TAchado&)> aoAchar) : aoAchar_(std::move(aoAchar)) {}
    void Info(const std::string& texto) { Achar(TNivel::Info, texto); }
    void Aviso(const std::string& texto) { Achar(TNivel::Aviso, texto); }
    void Erro(const std::string& texto) { Achar(TNivel::Erro, texto); }
    std::vector<TAchado> Achados() { return std::move(achados_); }

private:
    void Achar(TNivel nivel, const std::string& texto) {
        achados_.push_back({nivel, texto});
        if (aoAchar_) aoAchar_(achados_.back());
    }
    std::function<void(const TAchado&)> aoAchar_;
    std::vector<TAchado> achados_;
};

// One check: an error it did not expect is a finding, not the end.
template <class F>
void Protegido(TColetor& c, const char* oQue, F&& verificar) {
    try {
        verificar();
    } catch (const std::exception& e) {
        c.Erro(std::string(oQue) + ": " + e.what());
    }
}

// A server text split as the connection splits it; a port that is not a
// number of 1 to 65535 is an error of the file, named by onde. The host and
// port found, or nothing.
std::optional<THostPorta> VerificarServidor(TColetor& c, const std::string& servidor, const std::string& onde) {
    try {
        return SepararPorta(servidor);
    } catch (const EConvertError& e) {
        c.Erro(onde + ": " + e.Message + ". Corrija o valor no arquivo.");
        return std::nullopt;
    }
}

// One settings file: its path and state; a warning when every user of the
// machine may read the password it holds. True when it was read.
bool VerificarArquivo(TColetor& c, const std::string& caminho, const std::string& secaoSenha,
                      const std::string& chaveSenha, bool necessario) {
    const TSituacaoArquivo situacao = ExaminarArquivo(caminho);
    if (situacao.Estado != TSituacaoArquivo::TEstado::Lido) {
        const std::string texto = caminho + ": " + situacao.Problema();
        necessario ? c.Erro(texto) : c.Info(texto + " (não é usado com estas configurações)");
        return false;
    }
    c.Info(caminho + ": lido");
    if (situacao.LegivelPorTodos && TIniFile(caminho).ValueExists(secaoSenha, chaveSenha))
        c.Aviso(caminho + " guarda uma senha e qualquer usuário desta máquina pode lê-lo (chmod o-r resolve)");
    return true;
}

bool FilialDaConfiguracao() { return TConfigSistemaQEL::LerIni("FilialMatriz", "usa_fislogica", "0") == "1"; }

void VerificarArquivos(TColetor& c) {
    const bool lido = VerificarArquivo(c, TDao::CaminhoIni(), kSecao, "senha", true);
    const std::string semSecao = lido ? TDao::ProblemaDoIni(kSecao) : std::string();
    if (!semSecao.empty()) c.Erro(TDao::CaminhoIni() + ": " + semSecao);
    const bool necessario = !FilialDaConfiguracao();
    if (!VerificarArquivo(c, TConnectionInfo::ConfigFilePath(), "connection", "Senha", necessario) || !necessario)
        return;
    const TConnectionInfo& info = TConnectionInfo::Instance();
    c.Info("connection.conf: servidor " + info.GetDatabaseIP() + ", banco " + info.GetDatabasename() + ", usuário " +
           info.GetUsuario() + " (para a identificação do servidor)");
    VerificarServidor(c, info.GetDatabaseIP(),
                      TConnectionInfo::ConfigFilePath() + ", chave \"DatabaseIP\" da seção [connection]");
}

std::string TextoDaSenha(TOrigemSenha origem) {
    switch (origem) {
    case TOrigemSenha::Arquivo: return "senha: a da chave \"senha\" (não é mostrada)";
    case TOrigemSenha::Padrao: return "senha: não há chave \"senha\"; usada a senha padrão da instalação";
    case TOrigemSenha::Reserva: break;
    }
    return "senha: a chave \"senha\" não pôde ser desembaralhada; usada a senha reserva da instalação";
}

void VerificarConfiguracao(TColetor& c) {
    const TConfigConexao config = TDao::LerConfiguracao(kSecao);
    const std::string onde = TDao::CaminhoIni() + ", chave \"local\" da seção [" + kSecao + "]";
    if (const std::optional<THostPorta> hostPorta = VerificarServidor(c, config.Servidor, onde)) {
        const std::string host = hostPorta->Host.empty() ? "(vazio: vale localhost)" : hostPorta->Host;
        c.Info("servidor: " + host + ", porta " + std::to_string(hostPorta->Porta) + " (TCP)");
    }
    c.Info("banco: " + config.Banco);
    c.Info("usuário: " + config.Usuario);
    const TOrigemSenha origem = TDao::OrigemDaSenha(kSecao);
    origem == TOrigemSenha::Reserva ? c.Aviso(TextoDaSenha(origem)) : c.Info(TextoDaSenha(origem));
}

std::unique_ptr<TMyConnection> Conectar(TColetor& c) {
    try {
        std::unique_ptr<TMyConnection> conexao = TDao::CriarConexao(kSecao);
        c.Info("conectado; versão do servidor: " + conexao->ServerVersion());
        return conexao;
    } catch (const std::exception& e) {
        c.Erro(e.what());
        return nullptr;
    }
}

// Fingerprints compared as digits only, in any letter case.
bool MesmaImpressao(const std::string& a, const std::string& b) {
    auto digitos = [](const std::string& t) {
        std::string d;
        for (const char ch : t)
            if (ch != ':') d += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return d;
    };
    return digitos(a) == digitos(b);
}

std::string TextoDoTls(const TMyConnection& conexao, const TConexaoSegura& segura, const TMyGreeting& g) {
    if (conexao.TlsOn())
        return "TLS: ligado (" + conexao.TlsCipher() + "), certificado " +
               (!segura.Ca.empty() ? "verificado pela autoridade certificadora " + segura.Ca
                                   : std::string("conferido pela impressão digital fixada"));
    if (!g.OffersTls) return "TLS: desligado (o servidor não oferece TLS)";
    return "TLS: desligado (o servidor oferece TLS, mas nada em [" + std::string(TConfigConexaoSegura::Secao) +
           "] confere o certificado dele)";
}

// The certificate the server shows, and the line that pins it: the IT
// person pins it on first use, having checked it with the server's admin.
void VerificarCertificado(TColetor& c, const TMyGreeting& g, const TConexaoSegura& segura) {
    if (g.CertificateSha1.empty()) return;
    c.Info("certificado do servidor: impressão digital SHA-1 " + g.CertificateSha1 + " (SHA-256 " +
           g.CertificateSha256 + ")");
    if (segura.ImpressaoDigital.empty())
        c.Info(
            "para fixar este certificado, confira a impressão digital com o administrador do servidor e "
            "acrescente na seção [" +
            std::string(TConfigConexaoSegura::Secao) + "] de " + TDao::CaminhoIni() +
            " a linha: " + TConfigConexaoSegura::LinhaDaImpressao(g.CertificateSha1));
    else if (MesmaImpressao(segura.ImpressaoDigital, g.CertificateSha1))
        c.Info("a impressão digital fixada confere com o certificado do servidor");
    else
        c.Erro("a impressão digital fixada (" + segura.ImpressaoDigital +
               ") não é a do certificado que o servidor "
               "mostra agora (" +
               g.CertificateSha1 +
               "): o programa não entra. Se o servidor trocou de certificado, "
               "confirme com o administrador e troque a linha por " +
               TConfigConexaoSegura::LinhaDaImpressao(g.CertificateSha1));
}

// The server as its greeting names it, how the connection logged in and
// whether the server is confirmed (TLS, fingerprint, pinned key).
void VerificarAutenticacao(TColetor& c, const TMyConnection* conexao) {
    const THostPorta hostPorta = SepararPorta(TDao::LerConfiguracao(kSecao).Servidor);
    const TConexaoSegura segura = TConfigConexaoSegura::Ler();
    TMyGreeting g;
    try {
        g = ReadGreeting(hostPorta.Host.empty() ? "localhost" : hostPorta.Host, hostPorta.Porta,
                         TMyConnection().ConnectTimeout, true);
    } catch (const std::exception& e) {
        c.Aviso(std::string("a saudação do servidor não pôde ser lida: ") + e.what());
        return;
    }
    c.Info("servidor: " + ServerDescription(g.Version) + " (a saudação pede o método " + g.Method + ")");
    if (conexao) {
        // With the greeting's method the library says nothing; only MariaDB
        // may switch from it to client_ed25519.
        std::string usado = conexao->AuthMethod();
        if (usado.empty() && g.Version.find("MariaDB") != std::string::npos)
            usado = g.Method + " (o da saudação), ou client_ed25519 se a conta usa esse método";
        else if (usado.empty()) usado = g.Method + " (o da saudação)";
        c.Info("método de autenticação usado: " + usado);
        c.Info(TextoDoTls(*conexao, segura, g));
    }
    if (!segura.ChavePublica.empty()) c.Info("chave pública do servidor fixada: " + segura.ChavePublica);
    VerificarCertificado(c, g, segura);
}

std::string OrigemDaFilial() {
    if (FilialDaConfiguracao()) return "chave CodLogica da seção [FilialMatriz] de " + TDao::CaminhoIni();
    return "tabela identificacao_servidor, pela conexão de " + TConnectionInfo::ConfigFilePath();
}

void VerificarFilial(TColetor& c) {
    const std::string origem = OrigemDaFilial();
    try {
        const std::string filial = TConfigSistemaQEL::CodigoFilial();
        c.Info("número da filial: " + filial + " (" + origem + ")");
        c.Info("código da loja em lojas_leram: \"" + TConfigSistemaQEL::LojasLeram() + "\"");
    } catch (const EConvertError& e) {
        // It names the key and the file itself.
        c.Erro("o número da filial e o código da loja não puderam ser obtidos: " + e.Message);
    } catch (const std::exception& e) {
        c.Erro("o número da filial e o código da loja não puderam ser obtidos (" + origem + "): " + e.what());
    }
}

// Seconds with two decimals and the decimal comma ("1,25").
std::string Segundos(std::chrono::steady_clock::duration duracao) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.2f", std::chrono::duration<double>(duracao).count());
    std::string segundos = texto;
    std::replace(segundos.begin(), segundos.end(), '.', ',');
    return segundos;
}

// Without the index the list's join may scan vexo_pbm_prod once per block
// of products: the list is run as the window runs it, and timed. The
// statement that creates the index goes on a line of its own, to be copied.
void CronometrarListaSemIndice(TColetor& c, TMyConnection& conexao) {
    const auto inicio = std::chrono::steady_clock::now();
    AbrirListaProdutos(conexao);
    c.Aviso("vexo_pbm_prod não tem índice em produto_id: a lista levou " +
            Segundos(std::chrono::steady_clock::now() - inicio) +
            " s neste servidor, e numa loja grande pode demorar muitos minutos. Para que ela fique rápida,"
            " crie o índice no banco da loja:\n" +
            CRIAR_INDICE_VEXO_PBM_PROD);
}

void VerificarIndice(TColetor& c, TMyConnection& conexao) {
    try {
        const std::string indice = IndiceDaListaProdutos(conexao);
        if (indice.empty()) return CronometrarListaSemIndice(c, conexao);
        c.Info("vexo_pbm_prod tem índice em produto_id (" + indice + ")");
    } catch (const std::exception& e) {
        c.Erro(std::string("vexo_pbm_prod: ") + e.what());
    }
}

void ContarLista(TColetor& c, TMyConnection& conexao) {
    try {
        const TContagemLista contagem = ContarListaProdutos(conexao);
        c.Info("a lista mostraria " + std::to_string(contagem.Linhas) + " linha(s) de " +
               std::to_string(contagem.Produtos) + " produto(s) com mensagem");
    } catch (const std::exception& e) {
        c.Erro(std::string("a lista não pôde ser contada: ") + e.what());
    }
}

// Tables without transactions: FOR UPDATE and ROLLBACK do nothing there.
void VerificarTransacoes(TColetor& c, TMyConnection& conexao) {
    std::string sem;
    for (const TTabelaDaLoja& t : TabelasDaLoja(conexao))
        if (!t.Transacional) sem += (sem.empty() ? "" : ", ") + t.Nome + " (" + t.Motor + ")";
    if (sem.empty()) {
        c.Info("produto, vexo_pbm_prod e identificacao_servidor guardam transações");
        return;
    }
    c.Aviso("tabela(s) sem transações: " + sem +
            ". A limpeza e a restauração travam produto com LOCK TABLES"
            " enquanto copiam e gravam; uma limpeza interrompida (queda de energia, conexão perdida) pode ficar"
            " aplicada só em parte, mas o diário guarda a cópia antes, e --restaurar a devolve");
}

}  // namespace

std::vector<TAchado> TVerificacao::Executar(const std::function<void(const TAchado&)>& aoAchar) {
    TColetor c(aoAchar);
    Protegido(c, "arquivos de configuração", [&] { VerificarArquivos(c); });
    Protegido(c, "configuração da conexão", [&] { VerificarConfiguracao(c); });
    const std::unique_ptr<TMyConnection> conexao = Conectar(c);
    Protegido(c, "servidor e autenticação", [&] { VerificarAutenticacao(c, conexao.get()); });
    Protegido(c, "número da filial", [&] { VerificarFilial(c); });
    if (conexao) {
        Protegido(c, "índice de vexo_pbm_prod", [&] { VerificarIndice(c, *conexao); });
        Protegido(c, "tabelas sem transações", [&] { VerificarTransacoes(c, *conexao); });
        Protegido(c, "contagem da lista", [&] { ContarLista(c, *conexao); });
    } else {
        c.Erro("sem conexão: o índice de vexo_pbm_prod e a lista não foram verificados");
    }
    return c.Achados();
}

bool TVerificacao::PodeTrabalhar(const std::vector<TAchado>& achados) {
    for (const TAchado& a : achados)
        if (a.Nivel == TNivel::Erro) return false;
    return true;
}
