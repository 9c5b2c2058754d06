/*
 * Converts a password to and from its scrambled hexadecimal form. Each value depends on the one
 * before it, starting from the seed, and on the key's bytes taken in a cycle, so both directions
 * have to walk the text from its start in step. The public functions check key, mode and password
 * before the inner ones run, and writing ends with a trial unscrambling.
 */
#include "data/SenhaEmbaralhada.h"

#include <algorithm>

#include "platform/sys/Ascii.h"
#include "platform/sys/SysUtils.h"

namespace {

// The value of the one or two characters at position pos (0-based) that
// the text still has; an empty group or another character is an error. The
// message names no character of the text: it is a password.
int ReadHexGroup(const std::string& text, size_t pos) {
    // A group cut short by the end of the text counts as one digit: "7" is 7.
    const size_t length = pos < text.size() ? std::min<size_t>(2, text.size() - pos) : 0;
    if (length == 0) throw EConvertError("Senha embaralhada incompleta");
    int value = 0;
    for (size_t i = pos; i < pos + length; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) throw EConvertError("Senha embaralhada com caractere que não é hexadecimal");
        value = value * 16 + digit;
    }
    return value;
}

bool IsBlank(const std::string& text) {
    // The cast matters where char is signed: bytes above 127 would be negative and pass as blank.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// With key "K" (75), "103A" starts from 16; 0x3A XOR 75 is 113, and 113 - 16 is 97, "a".
std::string Desembaralhar(const std::string& text, const std::string& key) {
    int prev = ReadHexGroup(text, 0);
    size_t k = 0;
    std::string result;
    size_t p = 2;  // 0-based: the third character
    // The body runs at least once, so a text with only a seed raises instead of giving an empty
    // password.
    do {
        const int cur = ReadHexGroup(text, p);
        // k counts from 1 and returns to 1 after the key's last byte.
        k = k < key.size() ? k + 1 : 1;
        const int v = cur ^ static_cast<unsigned char>(key[k - 1]);
        // Undoes the sum mod 255. Byte 122 after 200 was stored as 322 mod 255 = 67 before the
        // XOR; 67 is not above 200, so 67 + 255 - 200 gives 122 again.
        const int code = prev < v ? v - prev : v + 255 - prev;
        result.push_back(static_cast<char>(code));
        prev = cur;
        p += 2;
    } while (p + 1 < text.size());  // until the 1-based position reaches the length
    return result;
}

void AcrescentarHex(std::string& texto, unsigned valor) {
    static const char digitos[] = "0123456789ABCDEF";
    texto.push_back(digitos[(valor >> 4) & 0xF]);
    texto.push_back(digitos[valor & 0xF]);
}

// chave must not be empty, because its size is the divisor that cycles the key. The seed is
// written first as it is, and each value after the XOR becomes the "previous" of the next byte,
// just as Desembaralhar reads them.
std::string Embaralhar(const std::string& senha, const std::string& chave, uint8_t semente) {
    std::string gravada;
    unsigned anterior = semente;
    AcrescentarHex(gravada, anterior);
    for (size_t i = 0; i < senha.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(senha[i]);
        const unsigned k = static_cast<unsigned char>(chave[i % chave.size()]);
        anterior = ((c + anterior) % 255) ^ k;
        AcrescentarHex(gravada, anterior);
    }
    return gravada;
}

}  // namespace

std::string DesembaralharSenha(const std::string& text, const std::string& key) {
    // A blank text returns before the key is looked at, so here an empty key raises only when
    // there is something to unscramble.
    return IsBlank(text) ? std::string() : EmbaralharSenha("D", text, key);
}

std::string EmbaralharSenha(const std::string& mode, const std::string& text, const std::string& key) {
    if (key.empty()) throw Exception("A chave da senha está vazia");
    if (mode != "D") throw Exception("Modo de embaralhamento não suportado: " + mode);
    return Desembaralhar(text, key);
}

bool SenhaGravavel(const std::string& senha) {
    for (const char c : senha)
        if (c == '\0' || static_cast<unsigned char>(c) == 255) return false;
    return true;
}

std::string EmbaralharParaGravar(const std::string& senha, const std::string& chave, uint8_t semente) {
    if (chave.empty()) throw Exception("A chave da senha desta versão está vazia");
    if (senha.empty())
        throw Exception("A senha está vazia: para a senha vazia, deixe a chave vazia no sistema_qel.ini (senha=)");
    if (!SenhaGravavel(senha))
        throw Exception("A senha tem o byte 0 ou o byte 255, que a senha embaralhada não guarda");
    const std::string gravada = Embaralhar(senha, chave, semente);
    // Goes through the same function that reads the stored text, so a change to only one direction
    // raises here instead of yielding a password that cannot be read back.
    if (DesembaralharSenha(gravada, chave) != senha)
        throw Exception("Erro interno: a senha embaralhada não volta à senha dada");
    return gravada;
}
