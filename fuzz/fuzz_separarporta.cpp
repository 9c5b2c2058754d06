// SepararPorta on arbitrary server text.

#include <algorithm>

#include "data/HostPorta.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sys/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string servidor(reinterpret_cast<const char*>(data), size);
    const bool temDoisPontos = servidor.find(':') != std::string::npos;
    THostPorta resultado;
    try {
        resultado = SepararPorta(servidor);
    } catch (const EConvertError& e) {
        // Only a text with a ":" or a "[" can be wrong, and the message names it.
        FUZZ_CHECK(temDoisPontos || (!servidor.empty() && servidor.front() == '['));
        FUZZ_CHECK(e.Message.find('"' + servidor + '"') != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(resultado.Porta >= 1 && resultado.Porta <= 65535);
    FUZZ_CHECK(resultado.Host.size() <= servidor.size());
    if (!temDoisPontos && (servidor.empty() || servidor.front() != '[')) {
        FUZZ_CHECK(resultado.Host == servidor);
        FUZZ_CHECK(resultado.Porta == 3306);
    }
    // A host with a ":" is an IPv6 address, given whole or in brackets.
    if (std::count(resultado.Host.begin(), resultado.Host.end(), ':') > 0)
        FUZZ_CHECK(servidor.find(resultado.Host) <= 1);
    return 0;
}
