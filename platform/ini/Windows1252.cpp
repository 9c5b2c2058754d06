#include "platform/ini/Windows1252.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// What stands for the input that iconv cannot convert at the start of rest:
// appends its UTF-8 to text and returns how many bytes of rest it takes
// (at least one).
using Substitute = std::function<size_t(std::string_view rest, std::string& text)>;

std::string ConvertToUtf8(std::string_view bytes, const char* encoding, const Substitute& substitute) {
    const iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception(std::string("A conversão de ") + encoding + " para UTF-8 não está disponível neste sistema");
    ScopeGuard closeConverter([cd] { iconv_close(cd); });

    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    for (;;) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        text.append(buffer, static_cast<size_t>(out - buffer));
        if (result != static_cast<size_t>(-1)) return text;
        if (error == E2BIG) continue;
        if (error != EILSEQ && error != EINVAL)
            throw Exception(std::string("Falha ao converter um texto de ") + encoding + " para UTF-8");
        const size_t taken = substitute(std::string_view(in, inLeft), text);
        in += taken;
        inLeft -= taken;
    }
}

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) return std::string(bytes);
    // A byte that Windows-1252 leaves undefined becomes the code point of
    // the same number (0x81 -> U+0081).
    return ConvertToUtf8(bytes, "WINDOWS-1252", [](std::string_view rest, std::string& text) {
        const auto byte = static_cast<unsigned char>(rest.front());
        text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
        text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        return size_t{1};
    });
}

std::string UnicodeToUtf8(std::string_view bytes, const char* encoding) {
    const size_t unit = std::strcmp(encoding, "UTF-8") == 0 ? 1 : 2;
    return ConvertToUtf8(bytes, encoding, [unit](std::string_view rest, std::string& text) {
        if (rest.size() < unit) return rest.size();
        text += kReplacement;
        return unit;
    });
}
