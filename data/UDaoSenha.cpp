// The password scrambler of unit UDao, in a file of its own: the password
// helper links it without TDao, and so without the deployment's fallback
// password, which only the program carries.

#include <algorithm>

#include "data/UDao.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/SysUtils.h"

namespace {

// The value of the one or two characters at position pos (0-based) that
// the text still has; an empty group or another character is an error. The
// message names no character of the text: it is a password.
int ReadHexGroup(const std::string& text, size_t pos) {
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
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

std::string Desembaralhar(const std::string& text, const std::string& key) {
    int prev = ReadHexGroup(text, 0);
    size_t k = 0;
    std::string result;
    size_t p = 2;  // 0-based: the third character
    do {
        const int cur = ReadHexGroup(text, p);
        k = k < key.size() ? k + 1 : 1;
        const int v = cur ^ static_cast<unsigned char>(key[k - 1]);
        const int code = prev < v ? v - prev : v + 255 - prev;
        result.push_back(static_cast<char>(code));
        prev = cur;
        p += 2;
    } while (p + 1 < text.size());  // until the 1-based position reaches the length
    return result;
}

}  // namespace

std::string DesembaralharSenha(const std::string& text, const std::string& key) {
    return IsBlank(text) ? std::string() : EmbaralharSenha("D", text, key);
}

std::string EmbaralharSenha(const std::string& mode, const std::string& text, const std::string& key) {
    if (key.empty()) throw Exception("A chave da senha está vazia");
    if (mode != "D") throw Exception("Modo de embaralhamento não suportado: " + mode);
    return Desembaralhar(text, key);
}
