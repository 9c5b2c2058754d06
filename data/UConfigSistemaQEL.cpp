#include "data/UConfigSistemaQEL.h"

#include "data/CodigoLojasLeram.h"
#include "data/UDao.h"
#include "data/UIdentificacaoServidorClass.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/SysUtils.h"

std::string TConfigSistemaQEL::CaminhoIni() { return TDao::CaminhoIni(); }

std::string TConfigSistemaQEL::LerIni(const std::string& secao, const std::string& chave, const std::string& padrao) {
    return TIniFile(CaminhoIni()).ReadText(secao, chave, padrao);
}

std::string TConfigSistemaQEL::CodigoFilial() {
    if (LerIni("FilialMatriz", "usa_fislogica", "0") == "1") return LerIni("FilialMatriz", "CodLogica", "0");
    return std::to_string(TIdentificacaoServidor::Instancia().FilialId());
}

// A branch number from the database is always a number; one that is not
// came from "CodLogica", and the error says where to correct it.
std::string TConfigSistemaQEL::LojasLeram() {
    const std::string codigo = CodigoFilial();
    int32_t filial;
    try {
        filial = StrToInt(codigo);
    } catch (const EConvertError& e) {
        throw EConvertError("A chave \"CodLogica\" da seção [FilialMatriz] de " + CaminhoIni() +
                            " não é um número inteiro.\r\nMotivo: " + e.Message);
    }
    return CodigoLojasLeram(filial);
}
