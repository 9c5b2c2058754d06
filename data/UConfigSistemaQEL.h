#pragma once
// The store's read-marker code: the branch number from section
// "FilialMatriz" of sistema_qel.ini, or from the server identification,
// mapped to one character.

#include <string>

class TConfigSistemaQEL {
public:
    TConfigSistemaQEL() = delete;

    // The same settings file as TDao::CaminhoIni.
    static std::string CaminhoIni();
    // A value of sistema_qel.ini, read afresh on every call.
    static std::string LerIni(const std::string& secao, const std::string& chave, const std::string& padrao);
    // "CodLogica" (default "0") when "usa_fislogica" is exactly "1";
    // otherwise TIdentificacaoServidor's branch number in decimal.
    static std::string CodigoFilial();
    // CodigoLojasLeram of CodigoFilial read as an integer; the UTF-8 text
    // of one character. When it is not an integer, EConvertError naming
    // the key, its section and the file, with the conversion's message
    // after "Motivo: ".
    static std::string LojasLeram();
};
