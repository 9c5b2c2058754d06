// TConfiguraConexaoBase::SepararPorta on arbitrary server text.

#include <algorithm>

#include "data/UConfiguraConexaoBase.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string servidor(reinterpret_cast<const char*>(data), size);
    const THostPorta resultado = TConfiguraConexaoBase::SepararPorta(servidor);

    FUZZ_CHECK(resultado.Porta >= 0);
    FUZZ_CHECK(resultado.Host.size() <= servidor.size());
    const size_t colon = servidor.find(':');
    if (colon == std::string::npos) {
        FUZZ_CHECK(resultado.Host == servidor);
        FUZZ_CHECK(resultado.Porta == 3306);
    } else if (const char next = colon + 1 < servidor.size() ? servidor[colon + 1] : '\0';
               next != ':' && (next < '0' || next > '9')) {
        // No digits after the first ":": every ":" goes.
        std::string semDoisPontos = servidor;
        std::erase(semDoisPontos, ':');
        FUZZ_CHECK(resultado.Host == semDoisPontos);
        FUZZ_CHECK(resultado.Porta == 3306);
    }
    return 0;
}
