#include "data/UVerificacao.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "data/UConexaoSegura.h"
#include "data/UConfigSistemaQEL.h"
#include "data/HostPorta.h"
#include "data/UConnectionInfoClass.h"
#include "data/UDao.h"
#include "data/UFalhaConexao.h"
#include "data/UIdentificacaoServidorClass.h"
#include "data/UJornalLimpezas.h"
#include "data/UListaProdutos.h"
#include "data/UServidorDaLoja.h"
#include "data/USituacaoArquivo.h"
#include "platform/db/MyGreeting.h"
#include "platform/ini/IniFiles.h"

namespace {

using TNivel = TAchado::TNivel;

const char* const kSecao = "ip";
// Seconds for the server's greeting once the log-in failed.
constexpr int kEsperaSemConexao = 3;

class TColetor {
public:
    explicit TColetor(std::function<void(const TAchado&)> aoAchar) : aoAchar_(std::move(aoAchar)) {}
    void Info(const std::string& texto) { Achar(TNivel::Info, texto); }
    void Aviso(const std::string& texto) { Achar(TNivel::Aviso, texto); }
    void Erro(const std::string& texto) { Achar(TNivel::Erro, texto); }
    // Said before a step that may take long: what it waits for.
    void Aguarde(const std::string& texto) { Achar(TNivel::Info, texto + "..."); }
    std::vector<TAchado> Achados() { return std::move(achados_); }

private:
    void Achar(TNivel nivel, std::string texto) {
        // The advice to run this very check is no advice here.
        for (size_t at; (at = texto.find(RODE_VERIFICAR)) != std::string::npos;)
            texto.erase(at, std::strlen(RODE_VERIFICAR));
        achados_.push_back({nivel, std::move(texto)});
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

// What of the settings files the later checks may use.
struct TArquivosUsaveis {
    bool Ini = false;             // sistema_qel.ini read, with its section [ip]
    bool ConnectionConf = false;  // connection.conf read and its values sound, when it is used
};

void VerificarConnectionConf(TColetor& c, TArquivosUsaveis& usaveis) {
    const bool necessario = !FilialDaConfiguracao();
    if (!VerificarArquivo(c, TConnectionInfo::ConfigFilePath(), "connection", "Senha", necessario) || !necessario) {
        usaveis.ConnectionConf = !necessario;
        return;
    }
    const TConnectionInfo& info = TConnectionInfo::Instance();
    usaveis.ConnectionConf = true;
    c.Info("connection.conf: servidor " + info.GetDatabaseIP() + ", banco " + info.GetDatabasename() + ", usuário " +
           info.GetUsuario() + " (para a identificação do servidor)");
    usaveis.ConnectionConf = VerificarServidor(
                                 c, info.GetDatabaseIP(),
                                 TConnectionInfo::ConfigFilePath() + ", chave \"DatabaseIP\" da seção [connection]")
                                 .has_value();
}

TArquivosUsaveis VerificarArquivos(TColetor& c) {
    TArquivosUsaveis usaveis;
    const bool lido = VerificarArquivo(c, TDao::CaminhoIni(), kSecao, "senha", true);
    const std::string semSecao = lido ? TDao::ProblemaDoIni(kSecao) : std::string();
    if (!semSecao.empty()) c.Erro(TDao::CaminhoIni() + ": " + semSecao);
    usaveis.Ini = lido && semSecao.empty();
    Protegido(c, "connection.conf", [&] { VerificarConnectionConf(c, usaveis); });
    return usaveis;
}

std::string TextoDaSenha(TOrigemSenha origem) {
    switch (origem) {
    case TOrigemSenha::Arquivo: return "senha: a da chave \"senha\" (não é mostrada)";
    case TOrigemSenha::Padrao: return "senha: não há chave \"senha\"; usada a senha padrão da instalação";
    case TOrigemSenha::Reserva: break;
    }
    return "senha: a chave \"senha\" não pôde ser desembaralhada; usada a senha reserva da instalação";
}

// The server the connection goes to; none when the settings cannot make one.
std::optional<THostPorta> VerificarConfiguracao(TColetor& c) {
    const TConfigConexao config = TDao::LerConfiguracao(kSecao);
    const std::string onde = TDao::CaminhoIni() + ", chave \"local\" da seção [" + kSecao + "]";
    const std::optional<THostPorta> hostPorta = VerificarServidor(c, config.Servidor, onde);
    if (hostPorta) {
        const std::string host = hostPorta->Host.empty() ? "(vazio: vale localhost)" : hostPorta->Host;
        c.Info("servidor: " + host + ", porta " + std::to_string(hostPorta->Porta) + " (TCP)");
    }
    c.Info("banco: " + config.Banco);
    c.Info("usuário: " + config.Usuario);
    const TOrigemSenha origem = TDao::OrigemDaSenha(kSecao);
    origem == TOrigemSenha::Reserva ? c.Aviso(TextoDaSenha(origem)) : c.Info(TextoDaSenha(origem));
    const TConexaoSegura segura = TConfigConexaoSegura::Ler();
    if (const std::string problema = TConfigConexaoSegura::ProblemaDoCa(segura); !problema.empty()) {
        c.Erro(problema);
        return std::nullopt;
    }
    if (const std::string problema = TConfigConexaoSegura::ProblemaDaChavePublica(segura); !problema.empty())
        c.Aviso(problema + " Enquanto isso, uma conta de caching_sha2_password só entra por TLS confirmado.");
    return hostPorta;
}

std::unique_ptr<TMyConnection> Conectar(TColetor& c, const THostPorta& destino) {
    c.Aguarde("conectando a " + (destino.Host.empty() ? std::string("localhost") : destino.Host) + ", porta " +
              std::to_string(destino.Porta) + " (espera até " + std::to_string(TMyConnection().ConnectTimeout) +
              " s pela resposta do servidor)");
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
// Without a connection, the error that stopped it already gave the line
// when TLS may be what the server wants.
void VerificarCertificado(TColetor& c, const TMyGreeting& g, const TConexaoSegura& segura, bool conectado) {
    if (g.CertificateSha1.empty()) return;
    c.Info("certificado do servidor: impressão digital SHA-1 " + g.CertificateSha1 + " (SHA-256 " +
           g.CertificateSha256 + ")");
    if (segura.ImpressaoDigital.empty() && !conectado) return;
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
// The connection's failure, when there is none, already said what the
// server answered: a greeting that cannot be read is then no news.
void VerificarAutenticacao(TColetor& c, const TMyConnection* conexao, const THostPorta& hostPorta) {
    const TConexaoSegura segura = TConfigConexaoSegura::Ler();
    // A server that could not be logged in to has had its full wait already.
    const int espera = conexao ? TMyConnection().ConnectTimeout : kEsperaSemConexao;
    c.Aguarde("lendo a saudação e o certificado do servidor (espera até " + std::to_string(espera) + " s)");
    TMyGreeting g;
    try {
        g = ReadGreeting(hostPorta.Host.empty() ? "localhost" : hostPorta.Host, hostPorta.Porta, espera, true);
    } catch (const std::exception& e) {
        if (conexao) c.Aviso(std::string("a saudação do servidor não pôde ser lida: ") + e.what());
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
    if (!segura.ChavePublica.empty() && TConfigConexaoSegura::ProblemaDaChavePublica(segura).empty())
        c.Info("chave pública do servidor fixada: " + segura.ChavePublica);
    VerificarCertificado(c, g, segura, conexao != nullptr);
}

std::string OrigemDaFilial() {
    if (FilialDaConfiguracao()) return "chave CodLogica da seção [FilialMatriz] de " + TDao::CaminhoIni();
    return "tabela identificacao_servidor, pela conexão de " + TConnectionInfo::ConfigFilePath();
}

void VerificarFilial(TColetor& c) {
    const std::string origem = OrigemDaFilial();
    if (!FilialDaConfiguracao())
        c.Aguarde("lendo o número da filial em identificacao_servidor, pela conexão de " +
                  TConnectionInfo::ConfigFilePath() + " (espera até " + std::to_string(TMyConnection().ConnectTimeout) +
                  " s pela resposta do servidor)");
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
    c.Aguarde(
        "vexo_pbm_prod não tem índice em produto_id: executando a lista como a janela a executa, para medir quanto"
        " ela leva (numa loja grande, pode levar muitos minutos)");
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
    c.Aguarde("contando os produtos da lista");
    try {
        const TContagemLista contagem = ContarListaProdutos(conexao);
        c.Info("a lista mostraria " + std::to_string(contagem.Linhas) + " linha(s) de " +
               std::to_string(contagem.Produtos) + " produto(s) com mensagem");
    } catch (const std::exception& e) {
        c.Erro(std::string("a lista não pôde ser contada: ") + e.what());
    }
}

// How the clearing and the restore keep produto still without
// transactions: the server is asked as the clearing asks it, by taking the
// lock (READ here: the same privilege, and no other reader waits).
std::string CaminhoSemTransacoes(TMyConnection& conexao) {
    if (TravarProduto(conexao, "READ")) {
        TDao::ExecutarComando(conexao, "UNLOCK TABLES");
        return "A conta tem o privilégio LOCK TABLES: a limpeza e a restauração travam produto com LOCK TABLES"
               " enquanto copiam e gravam";
    }
    return "A conta não tem o privilégio LOCK TABLES (o servidor recusou LOCK TABLES produto): a limpeza e a"
           " restauração não travam produto; gravam em lotes, e cada UPDATE só muda os produtos que ainda estão"
           " como foram lidos (conferidos por SHA1). Os que outra conexão mudar no meio ficam como ela os deixou,"
           " e a limpeza os nomeia ao terminar. Para travar a tabela, conceda LOCK TABLES à conta no banco " +
           conexao.Database;
}

// Tables without transactions: FOR UPDATE and ROLLBACK do nothing there.
void VerificarTransacoes(TColetor& c, TMyConnection& conexao) {
    std::string sem;
    bool produto = false;
    for (const TTabelaDaLoja& t : TabelasDaLoja(conexao))
        if (!t.Transacional) {
            sem += (sem.empty() ? "" : ", ") + t.Nome + " (" + t.Motor + ")";
            produto = produto || t.Nome == "produto";
        }
    if (sem.empty()) {
        c.Info("produto, vexo_pbm_prod e identificacao_servidor guardam transações");
        return;
    }
    if (!produto) {
        c.Aviso("tabela(s) sem transações: " + sem + ". A limpeza não grava nela(s); produto guarda transações");
        return;
    }
    c.Aviso("tabela(s) sem transações: " + sem + ". " + CaminhoSemTransacoes(conexao) +
            "; uma limpeza interrompida (queda de energia, conexão perdida) pode ficar"
            " aplicada só em parte, mas o diário guarda a cópia antes, e --restaurar a devolve");
}

// Where a clearing keeps its copy, and whether it could keep it now: the
// clearing refuses to start without it.
void VerificarJornal(TColetor& c) {
    const std::string caminho = TJornalLimpezas::CaminhoPadrao();
    if (const std::string problema = TJornalLimpezas::ProblemaParaGravar(caminho); !problema.empty())
        return c.Erro(problema + "\nSem o diário nenhuma mensagem é apagada.");
    const bool existe = std::filesystem::exists(std::filesystem::path(caminho));
    c.Info("diário de limpezas: " + caminho + (existe ? "" : " (será criado na primeira limpeza)"));
}

}  // namespace

std::vector<TAchado> TVerificacao::Executar(const std::function<void(const TAchado&)>& aoAchar, bool contarLista) {
    TColetor c(aoAchar);
    TArquivosUsaveis usaveis;
    Protegido(c, "arquivos de configuração", [&] { usaveis = VerificarArquivos(c); });
    // Each problem is told once: a connection the settings cannot make is
    // not tried (it would fail on the same problem again).
    std::optional<THostPorta> destino;
    Protegido(c, "configuração da conexão", [&] { destino = VerificarConfiguracao(c); });
    std::unique_ptr<TMyConnection> conexao;
    if (destino && usaveis.Ini) {
        conexao = Conectar(c, *destino);
        Protegido(c, "servidor e autenticação", [&] { VerificarAutenticacao(c, conexao.get(), *destino); });
    }
    if (usaveis.ConnectionConf) Protegido(c, "número da filial", [&] { VerificarFilial(c); });
    else c.Info("o número da filial não foi verificado: " + TConnectionInfo::ConfigFilePath() + " (veja acima)");
    Protegido(c, "diário de limpezas", [&] { VerificarJornal(c); });
    if (conexao) {
        Protegido(c, "índice de vexo_pbm_prod", [&] { VerificarIndice(c, *conexao); });
        Protegido(c, "tabelas sem transações", [&] { VerificarTransacoes(c, *conexao); });
        if (contarLista) Protegido(c, "contagem da lista", [&] { ContarLista(c, *conexao); });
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
