#include "platform/automation/excel/CellText.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at] (1 to 4), or 0.
size_t SequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    const unsigned lead = byte(0);
    const auto trail = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return trail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        return trail(1, low, high) && trail(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return trail(1, low, high) && trail(2) && trail(3) ? 4 : 0;
    }
    return 0;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "_xHHHH_" at text[at]: a reader would take it for an escape.
bool SpellsAnEscape(const std::string& text, size_t at) {
    if (at + 7 > text.size() || text[at + 1] != 'x' || text[at + 6] != '_') return false;
    return IsHex(text[at + 2]) && IsHex(text[at + 3]) && IsHex(text[at + 4]) && IsHex(text[at + 5]);
}

// U+FFFE or U+FFFF, which XML cannot carry.
bool IsNonCharacter(const std::string& text, size_t at) {
    return text.compare(at, 2, "\xEF\xBF") == 0 && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF');
}

// Eight bytes of ASCII without a "_" or a NUL: nothing to look at.
bool PlainWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto zeroBytes = [](uint64_t w) { return (w - ones) & ~w; };
    return ((word | zeroBytes(word ^ (ones * '_')) | zeroBytes(word)) & highs) == 0;
}

// Whether text needs CellText's work: a character to escape or replace, or
// more characters than a cell holds.
bool NeedsRewriting(const std::string& text) {
    size_t characters = 0, at = 0;
    while (at < text.size()) {
        if (at + 8 <= text.size() && PlainWord(text.data() + at)) {
            at += 8;
            characters += 8;
            continue;
        }
        const size_t length = SequenceLength(text, at);
        if (length == 0 || text[at] == '\0' || (text[at] == '_' && SpellsAnEscape(text, at)) ||
            (length == 3 && IsNonCharacter(text, at)))
            return true;
        characters += length == 4 ? 2 : 1;
        at += length;
    }
    return characters > kMaxCellCharacters;
}

// Appends one character's encoding while the cell has room for it: units
// counts the UTF-16 units of the value, points the code points written.
class Builder {
public:
    explicit Builder(std::string& out) : out_(out) { out_.clear(); }
    bool Append(const char* bytes, size_t length, size_t units, size_t points) {
        if (units_ + units > kMaxCellCharacters || points_ + points > kMaxCellCharacters) return false;
        out_.append(bytes, length);
        units_ += units;
        points_ += points;
        return true;
    }

private:
    std::string& out_;
    size_t units_ = 0, points_ = 0;
};

void Rewrite(const std::string& text, std::string& out) {
    Builder cell(out);
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        bool room;
        if (length == 0) room = cell.Append(kReplacement, 3, 1, 1);
        else if (text[at] == '\0') room = cell.Append("_x0000_", 7, 1, 7);
        else if (length == 3 && IsNonCharacter(text, at))
            room = cell.Append(text[at + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_", 7, 1, 7);
        else if (text[at] == '_' && SpellsAnEscape(text, at)) room = cell.Append("_x005F_", 7, 1, 7);
        else room = cell.Append(text.data() + at, length, length == 4 ? 2 : 1, 1);
        if (!room) return;
        at += length == 0 ? 1 : length;
    }
}

}  // namespace

const std::string& CellText(const std::string& text, std::string& scratch) {
    if (!NeedsRewriting(text)) return text;
    Rewrite(text, scratch);
    return scratch;
}
