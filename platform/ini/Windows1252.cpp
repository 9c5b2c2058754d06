#include "platform/ini/Windows1252.h"

#include <iconv.h>

#include <cerrno>

#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A byte that Windows-1252 leaves undefined becomes the code point of the
// same number (0x81 -> U+0081), in UTF-8.
void AppendUndefinedByte(unsigned char byte, char*& out, size_t& outLeft) {
    *out++ = static_cast<char>(0xC0 | (byte >> 6));
    *out++ = static_cast<char>(0x80 | (byte & 0x3F));
    outLeft -= 2;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) return std::string(bytes);
    const iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception("A conversão de WINDOWS-1252 para UTF-8 não está disponível neste sistema");
    ScopeGuard closeConverter([cd] { iconv_close(cd); });

    std::string text(bytes.size() * 3, '\0');  // no Windows-1252 byte takes more than 3
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = text.data();
    size_t outLeft = text.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL)
            throw Exception("Falha ao converter um texto de WINDOWS-1252 para UTF-8");
        AppendUndefinedByte(static_cast<unsigned char>(*in), out, outLeft);
        ++in;
        --inLeft;
    }
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}
