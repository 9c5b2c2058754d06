// TIniFile on arbitrary bytes: the bytes become a file, which is read back
// with the program's own section and key names and with names taken from
// the bytes themselves, in their own letter case and in capitals.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/ini/IniFiles.h"
#include "platform/sys/ScopeGuard.h"

namespace {

constexpr size_t kMaxNames = 8;

// The file in a fresh temporary file, removed once read.
std::string WriteTemporaryFile(const uint8_t* data, size_t size) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_inifile_XXXXXX";
    const int fd = mkstemp(path.data());
    FUZZ_CHECK(fd >= 0);
    ScopeGuard closeFile([fd] { close(fd); });
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }
    return path;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

void AddName(std::vector<std::string>& names, std::string_view name) {
    if (names.size() < kMaxNames) names.emplace_back(TrimBlanks(name));
}

// Section names from "[...]" lines and key names from "...=" lines.
void NamesInFile(std::string_view bytes, std::vector<std::string>& sections, std::vector<std::string>& keys) {
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = TrimBlanks(bytes.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') AddName(sections, line.substr(1, line.find(']') - 1));
        else if (line.find('=') != std::string_view::npos) AddName(keys, line.substr(0, line.find('=')));
    }
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A key present gives its value whatever the default; an absent one gives
// the default, so two different defaults tell which.
void CheckKey(const TIniFile& ini, const std::string& section, const std::string& key) {
    const std::string value = ini.ReadString(section, key, "a");
    const bool exists = ini.ReadString(section, key, "b") == value;
    FUZZ_CHECK(!exists || IsUtf8(value));
    FUZZ_CHECK(ini.ReadString(UpperAscii(section), UpperAscii(key), "a") == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteTemporaryFile(data, size);
    ScopeGuard removeFile([&path] { unlink(path.c_str()); });
    const TIniFile ini(path);

    std::vector<std::string> sections = {"ip", "FilialMatriz", "connection"};
    std::vector<std::string> keys = {"local", "database", "usuario", "senha", "usa_fislogica", "CodLogica"};
    NamesInFile(std::string_view(reinterpret_cast<const char*>(data), size), sections, keys);
    for (const std::string& section : sections)
        for (const std::string& key : keys) CheckKey(ini, section, key);
    return 0;
}
