#include "data/UConfiguraConexaoBase.h"

#include <limits>

namespace {

std::string DigitosDaPorta(const std::string& servidor) {
    bool aposDoisPontos = false;
    std::string digitos;
    for (const char c : servidor) {
        if (c == ':') {
            aposDoisPontos = true;
        } else if (aposDoisPontos) {
            if (c < '0' || c > '9') break;
            digitos.push_back(c);
        }
    }
    return digitos;
}

// Every occurrence of pattern, left to right, without rescanning what a
// removal joins.
std::string RemoverTodas(const std::string& texto, const std::string& pattern) {
    // pattern must not be empty, or from would never advance; the caller's always has at least the
    // ":".
    std::string result;
    size_t from = 0;
    for (size_t at; (at = texto.find(pattern, from)) != std::string::npos; from = at + pattern.size())
        result.append(texto, from, at - from);
    result.append(texto, from, std::string::npos);
    return result;
}

int32_t PortaDosDigitos(const std::string& digitos) {
    constexpr int64_t maximo = std::numeric_limits<int32_t>::max();
    int64_t valor = 0;
    for (const char c : digitos) {
        // Checking after each digit keeps valor far below the 64-bit limit however long the text
        // is: 2147483647 passes, 2147483648 gives 3306.
        valor = valor * 10 + (c - '0');
        if (valor > maximo) return 3306;
    }
    return digitos.empty() ? 3306 : static_cast<int32_t>(valor);
}

}  // namespace

THostPorta TConfiguraConexaoBase::SepararPorta(const std::string& servidor) {
    const std::string digitos = DigitosDaPorta(servidor);
    return {RemoverTodas(servidor, ":" + digitos), PortaDosDigitos(digitos)};
}
