/*
 * Turns column descriptions into field types and the server's value texts into numbers, amounts,
 * dates and display text. The parsers accept a text whole or raise through Invalid, and
 * ParseLargeInt and ParseCurrency fall back on ParseFloat for notations they do not read
 * themselves. Dates are read from fixed positions by Digits, with ParseTime taking the time part.
 * DisplayTextOf uses the same date parser before formatting, so a malformed date raises there too.
 */
#include "platform/db/FieldValues.h"

#include <mysql.h>

#include <QLocale>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr unsigned kBinaryCharset = 63;

[[noreturn]] void Invalid(const std::string& text, const char* kind) {
    throw EConvertError("\"" + text + "\" não é " + kind);
}

// Reads exactly count digits at pos; -1 when the text ends too soon or holds another character, so
// callers test for a negative result instead of catching an error.
int Digits(std::string_view s, size_t pos, size_t count) {
    if (pos + count > s.size()) return -1;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "hh:mm:ss[.ffffff]" from pos (hours of any length) as milliseconds.
bool ParseTime(const std::string& s, size_t pos, double& ms) {
    const size_t colon = s.find(':', pos);
    if (colon == std::string::npos || colon == pos) return false;
    const int hours = Digits(s, pos, colon - pos);
    const int minutes = Digits(s, colon + 1, 2);
    const int seconds = Digits(s, colon + 4, 2);
    // The ':' test comes last because valid seconds prove that the text reaches beyond colon + 3.
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || s[colon + 3] != ':') return false;
    double fraction = 0;
    size_t end = colon + 6;
    if (end < s.size()) {
        if (s[end] != '.') return false;
        fraction = std::strtod(s.c_str() + end, nullptr);
    }
    // "01:02:03.5" gives (62 × 60 + 3 + 0.5) × 1000 = 3723500.
    ms = ((hours * 60.0 + minutes) * 60.0 + seconds + fraction) * 1000.0;
    return true;
}

}  // namespace

TFieldType FieldTypeOf(const st_mysql_field& f) {
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR: return ftSmallint;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return ftInteger;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT: return ftLargeint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return ftFloat;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return ftFMTBcd;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ftDate;
    case MYSQL_TYPE_TIME: return ftTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return ftDateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    // MySQL reports TEXT columns with the same type codes as BLOB ones, so only the character set
    // tells text from bytes. The string types below are split the same way.
    case MYSQL_TYPE_JSON: return f.charsetnr == kBinaryCharset ? ftBlob : ftMemo;
    case MYSQL_TYPE_STRING: return f.charsetnr == kBinaryCharset ? ftBytes : ftString;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR: return f.charsetnr == kBinaryCharset ? ftVarBytes : ftString;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_NULL: return ftString;
    default: return ftUnknown;
    }
}

bool SameFieldName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter for UTF-8 names: where char is signed, bytes above 127 are negative, which
    // tolower does not accept.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int64_t ParseLargeInt(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so a decimal point or exponent leads to
    // the float path, as does a number out of range. There "12.5" becomes 13, since llround rounds
    // halves away from zero.
    if (text.empty() || errno == ERANGE || *end != '\0') {
        const double d = ParseFloat(text);  // "12.0" from a decimal column
        // The limit stays just under the 64-bit maximum, so llround cannot overflow. Written as a
        // negated "less than", the test also turns away NaN.
        if (!(std::fabs(d) < 9.2e18)) Invalid(text, "um número inteiro válido");
        return std::llround(d);
    }
    return v;
}

double ParseFloat(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod skips leading blanks by itself, so they are refused separately; a stop before the
    // terminator means trailing characters.
    if (text.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(text[0])))
        Invalid(text, "um número válido");
    return v;
}

Currency ParseCurrency(const std::string& text) {
    // Exact fixed point from the decimal text; more than four decimals round
    // half to even, as the currency type does.
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+')) ++i;
    const size_t dot = text.find('.', i);
    const std::string whole = text.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digitsOnly = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    // Texts without a digit, such as "-" or ".", also go this way, and ParseFloat raises for them.
    if ((whole.empty() && fraction.empty()) || !digitsOnly(whole) || !digitsOnly(fraction)) {
        const double d = ParseFloat(text);  // "1e3" from a float column
        // Below this bound the amount times 10000 still fits in 64 bits.
        if (!(std::fabs(d) < 922337203685477.0)) Invalid(text, "um valor monetário válido");
        return Currency{std::llrint(d * 10000.0)};
    }
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t units = 0;
    for (char c : whole) {
        // Tested before multiplying, because signed overflow could not be detected reliably
        // afterwards.
        if (units > (kMax - (c - '0')) / 10) Invalid(text, "um valor monetário válido");
        units = units * 10 + (c - '0');
    }
    // Missing decimals count as zeros: "1.5" has units 1 after the whole part and ends as 15000.
    for (size_t k = 0; k < 4; ++k) {
        const int digit = k < fraction.size() ? fraction[k] - '0' : 0;
        if (units > (kMax - digit) / 10) Invalid(text, "um valor monetário válido");
        units = units * 10 + digit;
    }
    if (fraction.size() > 4) {
        const std::string rest = fraction.substr(4);
        // Only a 5 followed by nothing but zeros is an exact half. "12.34565" leaves 123456 and
        // rest "5": even, so it stays. "12.34575" leaves 123457: odd, so it becomes 123458.
        // "12.345651" is above the half and becomes 123457.
        const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool half = rest[0] == '5' && !above;
        if (above || (half && units % 2 != 0)) {
            if (units == kMax) Invalid(text, "um valor monetário válido");
            ++units;
        }
    }
    return Currency{negative ? -units : units};
}

TDateTime ParseDateTime(const std::string& s) {
    double ms = 0;
    // Dashes at positions 4 and 7 mark a date; anything else is read as a time, which may be
    // negative or exceed 24 hours.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        TDateParts p;
        p.Year = Digits(s, 0, 4);
        p.Month = Digits(s, 5, 2);
        p.Day = Digits(s, 8, 2);
        const bool timeOk = s.size() == 10 || (s[10] == ' ' && ParseTime(s, 11, ms));
        if (p.Year < 0 || p.Month < 0 || p.Day < 0 || !timeOk) Invalid(s, "uma data e hora válida");
        const TDateTime day = EncodeDateTime(p);  // a date the calendar has not raises here
        // In a TDateTime the fraction counts away from zero, also for negative days: day -2 at
        // 06:00 is -2.25, whereas adding would give -1.75, which is day -1.
        return TDateTime{day.Value >= 0 ? day.Value + ms / 86400000.0 : day.Value - ms / 86400000.0};
    }
    const bool negative = !s.empty() && s[0] == '-';
    if (!ParseTime(s, negative ? 1 : 0, ms)) Invalid(s, "uma hora válida");
    // "-01:30:00" is -5400000 ms, hence -0.0625 of a day.
    return TDateTime{(negative ? -ms : ms) / 86400000.0};
}

bool IsDateType(TFieldType type) { return type == ftDate || type == ftDateTime || type == ftTimeStamp; }

bool IsNoRealDate(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    // All three parts must be digits first, so a malformed text is not taken for an impossible
    // date, while "2021-02-30" is.
    return year >= 0 && month >= 0 && day >= 0 && !IsValidDate(year, month, day);
}

std::string DisplayTextOf(TFieldType type, const std::string& text) {
    const QLocale locale;
    switch (type) {
    case ftFloat:
    case ftFMTBcd: {
        bool ok = false;
        const double v = QString::fromStdString(text).toDouble(&ok);
        if (!ok) return text;
        // A decimal column keeps as many decimals as its text has, so "12.50" shows two. Without a
        // point, or for a float, -1 selects up to 15 significant digits.
        const int decimals = type == ftFMTBcd && text.find('.') != std::string::npos
                                 ? static_cast<int>(text.size() - text.find('.') - 1)
                                 : -1;
        return (decimals >= 0 ? locale.toString(v, 'f', decimals) : locale.toString(v, 'g', 15))
            .remove(locale.groupSeparator())
            .toStdString();
    }
    case ftDate: return FormatDateTime("dd/MM/yyyy", ParseDateTime(text));
    case ftDateTime: return FormatDateTime("dd/MM/yyyy hh:nn:ss", ParseDateTime(text));
    default: return text;
    }
}
