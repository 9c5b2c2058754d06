#include "data/UConexaoSegura.h"

#include "data/UDao.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/System.h"

namespace {

std::string Caminho(const std::string& valor) {
    if (valor.empty() || valor[0] == '/') return valor;
    return ExecutableDir() + valor;
}

}  // namespace

TConexaoSegura TConfigConexaoSegura::Ler() {
    const TIniFile ini(TDao::CaminhoIni());
    TConexaoSegura s;
    s.Ca = Caminho(ini.ReadString(Secao, "ca", ""));
    s.ImpressaoDigital = ini.ReadString(Secao, "impressao_digital", "");
    s.ChavePublica = Caminho(ini.ReadString(Secao, "chave_publica", ""));
    return s;
}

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
