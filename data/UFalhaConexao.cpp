#include "data/UFalhaConexao.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <cerrno>

#include "data/UConexaoSegura.h"
#include "data/UDao.h"
#include "platform/db/MyGreeting.h"
#include "data/HostPorta.h"
#include "platform/sys/System.h"

namespace {

// A connection that the library reports only as "cannot connect" (with the
// errno of its own non-blocking connect, EINPROGRESS): the system's plain
// connect says why.
bool ConexaoTcpFalhou(unsigned codigo) { return codigo == CR_CONN_HOST_ERROR || codigo == CR_CONNECTION_ERROR; }

constexpr int kEsperaDoTeste = 3000;  // milliseconds for the plain connect

std::string CausaDeRede(int tcpErrno) {
    switch (tcpErrno) {
    case ECONNREFUSED:
        return "o servidor recusou a conexão: nenhum servidor de banco de dados escuta nessa porta "
               "(está parado, ou a porta está errada)";
    case ETIMEDOUT: return "o servidor não respondeu a tempo (máquina desligada, rede ou firewall)";
    case EHOSTUNREACH:
    case ENETUNREACH: return "a máquina do servidor não é alcançável pela rede";
    case EADDRNOTAVAIL: return "o nome do servidor não foi encontrado";
    case 0: return "a porta aceitou a conexão, mas o servidor de banco de dados não a completou";
    }
    return "a conexão falhou (" + SystemErrorText(tcpErrno) + ")";
}

// The library's text, with the errno of its own connect ("(115)") put
// right when the system's connect found the real one.
std::string MotivoDaBiblioteca(const std::string& mensagem, unsigned codigo, int tcpErrno) {
    const std::string emAndamento = "(" + std::to_string(EINPROGRESS) + ")";
    if (!ConexaoTcpFalhou(codigo) || tcpErrno == 0 || mensagem.size() < emAndamento.size() ||
        mensagem.compare(mensagem.size() - emAndamento.size(), emAndamento.size(), emAndamento) != 0)
        return mensagem;
    return mensagem.substr(0, mensagem.size() - emAndamento.size()) + "(" + std::to_string(tcpErrno) + ")";
}

}  // namespace

std::string CausaDaFalhaDeConexao(unsigned errorCode, int tcpErrno) {
    if (ConexaoTcpFalhou(errorCode)) return CausaDeRede(tcpErrno);
    switch (errorCode) {
    case CR_UNKNOWN_HOST: return "o nome do servidor não foi encontrado (confira o nome, ou use o endereço IP)";
    case CR_SERVER_LOST:
    case CR_SERVER_GONE_ERROR:
        return "o servidor aceitou a conexão mas não respondeu a tempo (servidor sobrecarregado, ou a porta "
               "não é a de um servidor de banco de dados)";
    case ER_ACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
        return "o servidor recusou o usuário e a senha (usuário inexistente, senha errada, ou o usuário não pode "
               "entrar a partir desta máquina)";
    case ER_HOST_NOT_PRIVILEGED: return "o servidor não aceita conexões vindas desta máquina";
    case ER_DBACCESS_DENIED_ERROR: return "o usuário não tem acesso ao banco de dados";
    case ER_BAD_DB_ERROR: return "o banco de dados não existe no servidor";
    case ER_CON_COUNT_ERROR: return "o servidor já tem conexões demais";
    case CR_SSL_CONNECTION_ERROR: return "a conexão segura (TLS) com o servidor falhou";
    case CR_AUTH_PLUGIN_ERR:
    case CR_PLUGIN_NOT_ALLOWED:
        return "o servidor pediu a senha de um jeito que a entregaria sem proteção, e ela não foi enviada";
    }
    return "o servidor ou a biblioteca de conexão recusou a conexão";
}

namespace {

constexpr int kEsperaDaSaudacao = 3;  // seconds for the greeting read again

bool AcessoNegado(unsigned codigo) {
    return codigo == ER_ACCESS_DENIED_ERROR || codigo == ER_ACCESS_DENIED_NO_PASSWORD_ERROR;
}

// A log-in refused without TLS, by a server that offers it and shows a
// certificate: an account that requires TLS is refused just so, with the
// same words as a wrong password. The line that turns TLS on, pinned to
// that certificate; empty when it does not apply.
std::string LinhaDoTls(unsigned codigo, const std::string& host, int porta) {
    const TConexaoSegura segura = TConfigConexaoSegura::Ler();
    if (!AcessoNegado(codigo) || !segura.Ca.empty() || !segura.ImpressaoDigital.empty()) return {};
    try {
        const TMyGreeting g = ReadGreeting(host, porta, kEsperaDaSaudacao, true);
        if (!g.OffersTls || g.CertificateSha1.empty()) return {};
        return TConfigConexaoSegura::LinhaDaImpressao(g.CertificateSha1);
    } catch (const EMyError&) {
        return {};
    }
}

std::string Causa(const EMyError& erro, const TDestinoConexao& destino, const std::string& host, int porta,
                  int tcpErrno) {
    const unsigned codigo = erro.ErrorCode;
    if (codigo == ER_BAD_DB_ERROR || codigo == ER_DBACCESS_DENIED_ERROR)
        return "o banco de dados \"" + destino.Banco + "\" (chave \"" + destino.ChaveDoBanco +
               "\") não existe nesse servidor, ou o usuário não tem acesso a ele";
    if ((codigo == CR_SERVER_LOST || codigo == CR_SERVER_GONE_ERROR) &&
        ReadFirstBytes(host, porta, kEsperaDaSaudacao) == TFirstBytes::Other)
        return "a porta respondeu, mas não como um servidor de banco de dados MySQL ou MariaDB (outro programa "
               "escuta nessa porta: confira a porta)";
    return CausaDaFalhaDeConexao(codigo, tcpErrno);
}

// The lines that turn TLS on, when the log-in may have been refused for
// the want of it; the line to copy stands alone.
std::string ConselhoDoTls(unsigned codigo, const std::string& host, int porta) {
    const std::string linha = LinhaDoTls(codigo, host, porta);
    if (linha.empty()) return {};
    return "\nO servidor oferece TLS e a conexão foi feita sem TLS: se a conta exige TLS (REQUIRE SSL), confira a"
           " impressão digital com o administrador do servidor e acrescente na seção [" +
           std::string(TConfigConexaoSegura::Secao) + "] de " + TDao::CaminhoIni() + " a linha:\n" + linha;
}

}  // namespace

const char* const RODE_VERIFICAR = " e rode no terminal \"apagar-mensagem-venda --verificar\"";

EMyError FalhaDeConexao(const EMyError& erro, const TDestinoConexao& destino, const std::string& extra) {
    THostPorta alvo{destino.Servidor, 3306};
    try {
        alvo = SepararPorta(destino.Servidor);
    } catch (const EConvertError&) {
    }
    const std::string host = alvo.Host.empty() ? "localhost" : alvo.Host;
    const int tcpErrno = ConexaoTcpFalhou(erro.ErrorCode) ? TcpConnectError(host, alvo.Porta, kEsperaDoTeste) : 0;
    std::string texto = "Não foi possível conectar ao servidor de banco de dados " + host + ", porta " +
                        std::to_string(alvo.Porta) + ": " + Causa(erro, destino, host, alvo.Porta, tcpErrno) + "." +
                        ConselhoDoTls(erro.ErrorCode, host, alvo.Porta);
    if (!extra.empty()) texto += "\n" + extra;
    texto += "\nConfira " + destino.Onde + RODE_VERIFICAR + ".";
    texto += "\nMotivo: " + MotivoDaBiblioteca(erro.Message, erro.ErrorCode, tcpErrno);
    return EMyError(erro.ErrorCode, texto);
}

bool OutroEnderecoPodeResponder(unsigned errorCode) {
    return ConexaoTcpFalhou(errorCode) || errorCode == CR_SERVER_LOST;
}
