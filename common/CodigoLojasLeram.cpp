/*
 * Turns a store number into its one-character code, returned as UTF-8, and raises Exception from
 * 80 on.
 */
#include "common/CodigoLojasLeram.h"

#include "platform/ini/Windows1252.h"
#include "platform/sys/SysUtils.h"

namespace {

const char kSimbolos[] = "@#$&+-!()={}[]<>;:";  // 36 to 53

char Caractere(int32_t n) {
    if (n == 1) return '*';
    if (n < 10) return static_cast<char>(static_cast<uint8_t>(48 + static_cast<int64_t>(n)));
    // The offsets lead into ASCII: 10 + 55 is 65, "A"; below, 54 + 43 is 97, "a".
    if (n <= 35) return static_cast<char>(n + 55);
    if (n <= 53) return kSimbolos[n - 36];
    if (n <= 79) return static_cast<char>(n + 43);
    throw Exception("O filial_id " + std::to_string(n) + " não pode ser convertido para um \"lojas_leram\" válido");
}

}  // namespace

std::string CodigoLojasLeram(int32_t filialId) {
    return Windows1252ToUtf8(std::string(1, Caractere(filialId)));
}
