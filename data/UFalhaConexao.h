#pragma once
// A connection that could not be made, told in Portuguese: what happened
// (by the error's number: server stopped or not listening, host unknown,
// no answer, access denied, unknown database, TLS), where it was going, the
// settings to check and the command that checks them; the client library's
// own text follows after "Motivo:".

#include <string>

#include "platform/db/DbErrors.h"

// What happened, in a few words, for the error of a connection to host and
// port ("o servidor recusou a conexão: nenhum servidor escuta nessa
// porta..."). refusedErrno is what a plain TCP connection of the system's
// own met (see TcpConnectError), for the errors where the library does not
// say it; 0 when not known.
std::string CausaDaFalhaDeConexao(unsigned errorCode, int tcpErrno);

// Where a connection was going, as the settings give it.
struct TDestinoConexao {
    std::string Servidor;      // the server text ("db1:3307")
    std::string Banco;         // the database
    std::string ChaveDoBanco;  // the key that names the database ("database")
    std::string Onde;          // the section and file ("a seção [ip] de /opt/.../sistema_qel.ini")
};

// The error to pass on: the same errno, the message as the lines above.
// A log-in refused without TLS by a server that offers it names the line
// that turns TLS on for that server (the account may require it); a
// database refused is named with its key and value; a port that answers,
// but not as a database server, is told from one that says nothing. extra,
// when not empty, is a line put before the advice (a problem of the
// settings file itself).
EMyError FalhaDeConexao(const EMyError& erro, const TDestinoConexao& destino, const std::string& extra = {});

// The advice that ends a connection's failure, and the settings' errors:
// " e rode no terminal \"apagar-mensagem-venda --verificar\"", put after
// what to check. --verificar itself leaves it out.
extern const char* const RODE_VERIFICAR;

// A failure of the network or of the greeting, where another address of
// the same server may still answer.
bool OutroEnderecoPodeResponder(unsigned errorCode);
