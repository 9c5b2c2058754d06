#pragma once
// How the program knows the store's server is the right one before a
// password may go to it: keys of the program's own in section
// [conexao_segura] of sistema_qel.ini (the store's other programs ignore the
// section). They apply to every connection the program makes (section "ip"
// and connection.conf's).
//
//   [conexao_segura]
//   ca=/etc/apagar-mensagem-venda/ca-do-servidor.pem     ; TLS, certificate checked against this CA
//   impressao_digital=AB:CD:...:EF                      ; TLS, certificate pinned (SHA-1, see --verificar)
//   chave_publica=/etc/apagar-mensagem-venda/chave.pem   ; the server's RSA public key (caching_sha2_password)
//
// A relative path is taken from the executable's folder.

#include <string>

class TMyConnection;

struct TConexaoSegura {
    std::string Ca;
    std::string ImpressaoDigital;
    std::string ChavePublica;
};

class TConfigConexaoSegura {
public:
    TConfigConexaoSegura() = delete;

    static constexpr char Secao[] = "conexao_segura";

    // The section's keys, read afresh; empty when absent.
    static TConexaoSegura Ler();
    static void Aplicar(TMyConnection& conexao, const TConexaoSegura& segura);

    // The line that pins a certificate of that fingerprint.
    static std::string LinhaDaImpressao(const std::string& impressao);
    // What to add to confirm the server, for an error that stopped a log-in.
    static std::string ComoConfirmar();

    // What is wrong with the file the key "ca" names (missing, unreadable,
    // not a PEM certificate), said with the key and the file; empty when it
    // is usable or there is none.
    static std::string ProblemaDoCa(const TConexaoSegura& segura);
    // The same for "chave_publica": a file that is missing or unreadable,
    // a certificate where the server's public key belongs, or no PEM public
    // key at all; empty when it is usable or there is none.
    static std::string ProblemaDaChavePublica(const TConexaoSegura& segura);
};
