/*
 * Loads a whole settings file into nested maps once, at construction, and answers lookups from
 * them afterwards. The bytes are read, turned into UTF-8 by their byte-order mark and split into
 * lines by Parse, which stores section and key names in lower case. Lookups lower their arguments
 * the same way and meet in FindRaw, whose null result tells an absent key from an empty value.
 */
#include "platform/ini/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/ini/Windows1252.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Takes off one matching pair only: ""a"" becomes "a", while "a' stays as it is. The size test
// keeps a lone quote from counting as both ends.
std::string_view Unquote(std::string_view value) {
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == '"' || value.front() == '\'');
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// The bytes of a regular file; empty when it is missing or unreadable. A
// FIFO or a device is not even opened.
std::string ReadFileBytes(const std::string& fileName) {
    // The type is checked before opening because opening a FIFO can block and opening a device can
    // have effects.
    struct stat before {};
    if (stat(fileName.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return {};
    // O_NONBLOCK keeps the open from hanging if the path became a FIFO after the check above;
    // fstat then tests the file really opened.
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    ScopeGuard closeFile([fd] { close(fd); });
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A failure partway gives up the bytes already read, so a truncated file is never parsed
        // as if it were complete.
        if (n < 0) return {};
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The file's text in UTF-8: Unicode after a byte-order mark, Windows-1252
// otherwise; without the Ctrl-Z that old editors put at the end.
std::string FileText(std::string_view bytes) {
    std::string text = StartsWith(bytes, "\xFF\xFE")       ? UnicodeToUtf8(bytes.substr(2), "UTF-16LE")
                       : StartsWith(bytes, "\xFE\xFF")     ? UnicodeToUtf8(bytes.substr(2), "UTF-16BE")
                       : StartsWith(bytes, "\xEF\xBB\xBF") ? UnicodeToUtf8(bytes.substr(3), "UTF-8")
                                                           : Windows1252ToUtf8(bytes);
    while (!text.empty() && text.back() == '\x1A') text.pop_back();
    return text;
}

}  // namespace

// Reads through fileName_, not the parameter, which has been moved from by then.
TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Parse(FileText(ReadFileBytes(fileName_))); }

void TIniFile::Parse(const std::string& text) {
    Values* current = nullptr;  // null before the first section and inside a repeated one
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);  // blank lines between are skipped
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // For "[Banco]" the bracket is at 6, so 5 characters from position 1 are taken.
            // Without a "]" the count is huge and substr stops at the end of the line; anything
            // after the bracket is ignored.
            const std::string_view name = Trim(line.substr(1, line.find(']') - 1));
            const auto [it, isNew] = sections_.try_emplace(LowerAscii(name));
            current = isNew ? &it->second : nullptr;
            continue;
        }
        const size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) continue;
        // The first "=" splits the line, so a=b=c gives key a and value b=c. Trimming comes before
        // unquoting, which keeps blanks inside quotes. try_emplace leaves an earlier value of the
        // same key in place.
        current->try_emplace(LowerAscii(Trim(line.substr(0, equals))), Unquote(Trim(line.substr(equals + 1))));
    }
}

// The pointer refers into sections_, which only Parse fills during construction, so it stays good
// as long as this object lives.
const std::string* TIniFile::FindRaw(const std::string& section, const std::string& key) const {
    const auto s = sections_.find(LowerAscii(section));
    if (s == sections_.end()) return nullptr;
    const auto k = s->second.find(LowerAscii(key));
    return k == s->second.end() ? nullptr : &k->second;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const std::string* value = FindRaw(section, key);
    return value ? *value : defaultValue;
}

// The default goes through the same NUL check as a value from the file.
std::string TIniFile::ReadText(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const {
    std::string value = ReadString(section, key, defaultValue);
    RefuseNul(section, key, value);
    return value;
}

void TIniFile::RefuseNul(const std::string& section, const std::string& key, const std::string& value) const {
    if (value.find('\0') == std::string::npos) return;
    throw EConvertError("A chave \"" + key + "\" da seção [" + section + "] de " + fileName_ +
                        " tem no valor um caractere nulo (o byte 0, que os editores não mostram): o valor não foi"
                        " usado. Apague a linha e escreva-a de novo num editor de texto");
}

// True also for a section that has a header but no keys.
bool TIniFile::SectionExists(const std::string& section) const { return sections_.count(LowerAscii(section)) != 0; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindRaw(section, key) != nullptr;
}
