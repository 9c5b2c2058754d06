#include "data/UFalhaConexao.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <cerrno>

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

EMyError FalhaDeConexao(const EMyError& erro, const std::string& servidor, const std::string& onde,
                        const std::string& extra) {
    THostPorta destino{servidor, 3306};
    try {
        destino = SepararPorta(servidor);
    } catch (const EConvertError&) {
    }
    const std::string host = destino.Host.empty() ? "localhost" : destino.Host;
    const int tcpErrno = ConexaoTcpFalhou(erro.ErrorCode) ? TcpConnectError(host, destino.Porta, kEsperaDoTeste) : 0;
    std::string texto = "Não foi possível conectar ao servidor de banco de dados " + host + ", porta " +
                        std::to_string(destino.Porta) + ": " + CausaDaFalhaDeConexao(erro.ErrorCode, tcpErrno) + ".";
    if (!extra.empty()) texto += "\n" + extra;
    texto += "\nConfira " + onde + " e rode no terminal \"apagar-mensagem-venda --verificar\".";
    texto += "\nMotivo: " + MotivoDaBiblioteca(erro.Message, erro.ErrorCode, tcpErrno);
    return EMyError(erro.ErrorCode, texto);
}

bool OutroEnderecoPodeResponder(unsigned errorCode) {
    return ConexaoTcpFalhou(errorCode) || errorCode == CR_SERVER_LOST;
}
