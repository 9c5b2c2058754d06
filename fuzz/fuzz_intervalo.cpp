// LetraDaColuna and MontarIntervalo on four arbitrary 32-bit integers: the
// letters read back as the column index (or "DA" outside A to CZ), and the
// range reads back as "$", letters, "$", row, ":$", letters, "$", row.

#include <cstdlib>

#include "app/UExportarOffice.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool IsColumn(const std::string& letters, int32_t coluna) {
    if (coluna < 0 || coluna > 103) return letters == "DA";
    if (letters.empty() || letters.size() > 2) return false;
    int32_t value = -1;
    for (const char c : letters) {
        if (c < 'A' || c > 'Z') return false;
        value = (value + 1) * 26 + (c - 'A');
    }
    return value == coluna;
}

// Reads the expected text at position at, moving past it.
bool Expect(const std::string& text, size_t& at, const std::string& expected) {
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
}

// Reads a decimal row number at position at (no leading zeros, no "+"),
// moving past it.
bool ExpectRow(const std::string& text, size_t& at, int32_t linha) {
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    const bool canonical = end > begin && *begin != '+' && (begin[0] != '0' || end - begin == 1) &&
                           !(begin[0] == '-' && begin[1] == '0');
    at += static_cast<size_t>(end - begin);
    return canonical && value == linha;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int32_t coluna1 = input.Int32(), linha1 = input.Int32();
    const int32_t coluna2 = input.Int32(), linha2 = input.Int32();

    const std::string letra1 = LetraDaColuna(coluna1), letra2 = LetraDaColuna(coluna2);
    FUZZ_CHECK(IsColumn(letra1, coluna1));
    FUZZ_CHECK(IsColumn(letra2, coluna2));

    const std::string intervalo = MontarIntervalo(coluna1, linha1, coluna2, linha2);
    size_t at = 0;
    FUZZ_CHECK(Expect(intervalo, at, "$" + letra1 + "$"));
    FUZZ_CHECK(ExpectRow(intervalo, at, linha1));
    FUZZ_CHECK(Expect(intervalo, at, ":$" + letra2 + "$"));
    FUZZ_CHECK(ExpectRow(intervalo, at, linha2));
    FUZZ_CHECK(at == intervalo.size());
    return 0;
}
