#include "platform/automation/excel/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves past a run of digits; true when there was at least one.
bool SkipDigits(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at > start;
}

bool SpellsANumber(std::string_view text) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    bool digits = SkipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = SkipDigits(text, at) || digits;
    }
    if (!digits) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!SkipDigits(text, at)) return false;
    }
    return at == text.size();
}

// An integer spelt (digits, an optional sign) past 2^53, where doubles no
// longer hold every integer: a 64-bit id would be rounded to a neighbour.
bool IntegerPastExactDoubles(std::string_view text) {
    if (text.find_first_of(".eE") != std::string_view::npos) return false;
    if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    constexpr std::string_view kTwoTo53 = "9007199254740992";
    return text.size() > kTwoTo53.size() || (text.size() == kTwoTo53.size() && text > kTwoTo53);
}

}  // namespace

std::optional<double> NumberInText(std::string_view text) {
    if (text.empty() || !(IsDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.')) return {};
    if (!SpellsANumber(text)) return {};
    if (text[0] == '+') text.remove_prefix(1);  // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return {};
    if (IntegerPastExactDoubles(text)) return {};
    return value;
}
