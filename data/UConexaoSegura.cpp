/*
 * Turns the keys that confirm the server into connection settings, and words the errors for when
 * the files they name cannot serve. TDao::NovaConexao takes the steps in order: Ler, then
 * ProblemaDoCa before it connects, then Aplicar. Only when the log-in fails with
 * EMyAuthUnprotected does it ask ProblemaDaChavePublica or, if that finds nothing, ComoConfirmar.
 * No state is kept between calls: the settings travel in a TConexaoSegura. Problems come back as
 * text, and an empty text means there is nothing to tell.
 */
#include "data/UConexaoSegura.h"

#include <fstream>
#include <iterator>

#include "data/UDao.h"
#include "data/USituacaoArquivo.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/System.h"

namespace {

// An empty value has to stay empty, because the checks below take that as "key not set"; with the
// folder in front it would look like a file. "ca.pem" becomes the executable's folder followed by
// "ca.pem", while "/etc/ca.pem" is kept.
std::string Caminho(const std::string& valor) {
    if (valor.empty() || valor[0] == '/') return valor;
    return ExecutableDir() + valor;
}

// The key's file as read, or what keeps it from being read.
std::string ProblemaDoArquivo(const char* chave, const std::string& arquivo, std::string& conteudo) {
    // conteudo is filled only when the file was read; otherwise it is left as it came, so callers
    // look at the result before the content.
    const TSituacaoArquivo situacao = ExaminarArquivo(arquivo);
    if (situacao.Estado == TSituacaoArquivo::TEstado::Lido) {
        std::ifstream entrada(arquivo, std::ios::binary);
        conteudo.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
        return {};
    }
    // Ends without a full stop, since each caller continues the sentence with its own advice.
    return "O arquivo " + arquivo + ", da chave \"" + chave + "\" da seção [" + TConfigConexaoSegura::Secao + "] de " +
           TDao::CaminhoIni() + ", " + situacao.Problema();
}

bool Contem(const std::string& texto, const char* trecho) { return texto.find(trecho) != std::string::npos; }

}  // namespace

TConexaoSegura TConfigConexaoSegura::Ler() {
    const TIniFile ini(TDao::CaminhoIni());
    TConexaoSegura s;
    s.Ca = Caminho(ini.ReadText(Secao, "ca", ""));
    // A fingerprint is not a path, so it does not go through Caminho.
    s.ImpressaoDigital = ini.ReadText(Secao, "impressao_digital", "");
    s.ChavePublica = Caminho(ini.ReadText(Secao, "chave_publica", ""));
    return s;
}

// Has to run before the connection is opened. Empty settings are copied too, replacing whatever
// the connection held.
void TConfigConexaoSegura::Aplicar(TMyConnection& conexao, const TConexaoSegura& segura) {
    conexao.TlsCaFile = segura.Ca;
    conexao.TlsFingerprint = segura.ImpressaoDigital;
    conexao.ServerPublicKeyFile = segura.ChavePublica;
}

std::string TConfigConexaoSegura::LinhaDaImpressao(const std::string& impressao) {
    return "impressao_digital=" + impressao;
}

std::string TConfigConexaoSegura::ComoConfirmar() {
    return "Para confirmar o servidor, acrescente em " + TDao::CaminhoIni() + ", na seção [" + Secao +
           "], a linha \"impressao_digital=...\" que \"apagar-mensagem-venda --verificar\" mostra (TLS com o "
           "certificado fixado), ou \"ca=<arquivo da autoridade certificadora do servidor>\", ou "
           "\"chave_publica=<arquivo da chave pública RSA do servidor>\".";
}

std::string TConfigConexaoSegura::ProblemaDoCa(const TConexaoSegura& segura) {
    if (segura.Ca.empty()) return {};
    std::string conteudo;
    std::string problema = ProblemaDoArquivo("ca", segura.Ca, conteudo);
    // The marker may stand anywhere, so text ahead of the certificate does no harm. It is sought
    // only in a file that was read, which keeps the first problem found as the one told.
    if (problema.empty() && !Contem(conteudo, "-----BEGIN CERTIFICATE-----"))
        problema = "O arquivo " + segura.Ca + ", da chave \"ca\" da seção [" + Secao + "] de " + TDao::CaminhoIni() +
                   ", não tem um certificado em PEM (-----BEGIN CERTIFICATE-----)";
    if (problema.empty()) return {};
    return problema +
           ": a conexão não foi tentada e nada foi enviado ao servidor. Ponha nesse caminho o certificado da"
           " autoridade certificadora do servidor (peça-o ao administrador do banco), ou corrija o caminho.";
}

std::string TConfigConexaoSegura::ProblemaDaChavePublica(const TConexaoSegura& segura) {
    if (segura.ChavePublica.empty()) return {};
    std::string conteudo;
    const std::string problema = ProblemaDoArquivo("chave_publica", segura.ChavePublica, conteudo);
    // Ends in a comma because both messages about the content continue it; a file that could not
    // be read already has its sentence in problema.
    const std::string onde = "O arquivo " + segura.ChavePublica + ", da chave \"chave_publica\" da seção [" + Secao +
                             "] de " + TDao::CaminhoIni() + ", ";
    if (!problema.empty())
        return problema +
               ". Ponha nesse caminho a chave pública RSA do servidor (peça-a ao administrador do banco), ou"
               " corrija o caminho.";
    // Tested before the certificate, so a file that holds both a public key and a certificate is
    // accepted.
    if (Contem(conteudo, "-----BEGIN PUBLIC KEY-----")) return {};
    if (Contem(conteudo, "-----BEGIN CERTIFICATE-----"))
        return onde +
               "é um certificado, e não a chave pública RSA do servidor (a do arquivo public_key.pem da pasta de"
               " dados do MySQL, que o administrador do banco também lê com SHOW STATUS LIKE"
               " 'Caching_sha2_password_rsa_public_key'). Ponha essa chave num arquivo e aponte a chave para ele.";
    return onde +
           "não tem uma chave pública em PEM (-----BEGIN PUBLIC KEY-----). Peça ao administrador do banco a"
           " chave pública RSA do servidor.";
}
