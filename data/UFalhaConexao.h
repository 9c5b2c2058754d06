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

// The error to pass on: the same errno, the message as the lines above.
// servidor is the server text as the settings give it; onde names the key,
// section and file it came from ("a chave \"local\" da seção [ip] de
// /opt/.../sistema_qel.ini"); extra, when not empty, is a line put before
// the advice (a problem of the settings file itself).
EMyError FalhaDeConexao(const EMyError& erro, const std::string& servidor, const std::string& onde,
                        const std::string& extra = {});

// A failure of the network or of the greeting, where another address of
// the same server may still answer.
bool OutroEnderecoPodeResponder(unsigned errorCode);
