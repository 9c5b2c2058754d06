// HexDecode on arbitrary text: either every pair read is hexadecimal and the
// bytes written back as hex give those pairs again, or a conversion error.

#include <cctype>

#include "data/UConnectionInfoClass.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sys/SysUtils.h"

namespace {

bool PairsAreHex(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return false;
    return true;
}

bool SameHex(const std::string& bytes, const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (std::toupper(static_cast<unsigned char>(text[2 * i])) != digits[byte >> 4]) return false;
        if (std::toupper(static_cast<unsigned char>(text[2 * i + 1])) != digits[byte & 0xF]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    try {
        bytes = HexDecode(text);
    } catch (const EConvertError&) {
        FUZZ_CHECK(!PairsAreHex(text));
        return 0;
    }
    FUZZ_CHECK(PairsAreHex(text));
    FUZZ_CHECK(bytes.size() == size / 2);
    FUZZ_CHECK(SameHex(bytes, text));
    return 0;
}
