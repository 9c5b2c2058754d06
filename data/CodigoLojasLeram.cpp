/*
 * Turns a store number into a one-character code: Caractere picks a Windows-1252 byte by range,
 * and the public function converts it to UTF-8. Numbers without a usable character end in
 * SemCodigo, which raises.
 */
#include "data/CodigoLojasLeram.h"

#include "platform/ini/Windows1252.h"
#include "platform/sys/SysUtils.h"

namespace {

const char kSimbolos[] = "@#$&+-!()={}[]<>;:";  // 36 to 53

[[noreturn]] void SemCodigo(int32_t n) {
    throw Exception("O filial_id " + std::to_string(n) + " não pode ser convertido para um \"lojas_leram\" válido");
}

// A control character or the blank: a char(1) column keeps nothing of it
// that can be read back.
bool NenhumCaractere(uint8_t codigo) {
    // The five codes from 0x81 on have no character assigned in Windows-1252.
    return codigo < '!' || codigo == 0x7F || codigo == 0x81 || codigo == 0x8D || codigo == 0x8F || codigo == 0x90 ||
           codigo == 0x9D;
}

char Caractere(int32_t n) {
    if (n == 1) return '*';
    if (n < 10) {
        // Only the low byte is kept: -16 gives 32, the blank, which is refused, while -49 gives
        // -1, which wraps to 255.
        const auto codigo = static_cast<uint8_t>(48 + static_cast<int64_t>(n));
        if (NenhumCaractere(codigo)) SemCodigo(n);
        return static_cast<char>(codigo);
    }
    if (n <= 35) return static_cast<char>(n + 55);
    if (n <= 53) return kSimbolos[n - 36];
    if (n <= 79) return static_cast<char>(n + 43);
    SemCodigo(n);
}

}  // namespace

std::string CodigoLojasLeram(int32_t filialId) { return Windows1252ToUtf8(std::string(1, Caractere(filialId))); }
