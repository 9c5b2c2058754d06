// DesembaralharSenha on arbitrary text and key. The first byte chooses the
// key's length (1 to 8), the key's bytes follow, the rest is the stored
// text. Besides the arbitrary text, the rest is also taken as a clear
// password, scrambled and unscrambled again.

#include <QByteArray>

#include "data/UDao.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sys/SysUtils.h"
#include "tests/support/TestUtil.h"

namespace {

bool IsBlank(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// How many characters a text that unscrambles yields.
size_t DecodedLength(size_t stored) { return stored < 4 ? 1 : (stored - 2) / 2; }

void CheckArbitraryText(const std::string& text, const std::string& key) {
    std::string clear;
    try {
        clear = DesembaralharSenha(text, key);
    } catch (const EConvertError&) {
        FUZZ_CHECK(!IsBlank(text));
        return;
    }
    FUZZ_CHECK(clear.size() == (IsBlank(text) ? 0 : DecodedLength(text.size())));
}

// Codes 1 to 254 come back unchanged whatever the seed.
void CheckRoundTrip(std::string clear, const std::string& key, uint8_t seed) {
    for (char& c : clear)
        if (c == '\0' || c == '\xff') c = 'x';
    if (clear.empty()) return;
    const QByteArray stored = testutil::Embaralhar(testutil::Bytes(clear), testutil::Bytes(key), seed, (seed & 1) != 0);
    FUZZ_CHECK(DesembaralharSenha(testutil::Std(stored), key) == clear);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t keyLength = 1 + input.Byte() % 8;
    std::string key = input.Bytes(keyLength);
    if (key.empty()) key = "KWZ";
    const std::string text = input.Rest();
    CheckArbitraryText(text, key);
    CheckRoundTrip(text, key, size > 0 ? data[size - 1] : 0);
    return 0;
}
