/*
 * Converts between calendar parts and a TDateTime, a count of days from 1899-12-30 whose fraction
 * is the time of day, and also formats such values and parses 32-bit integers. Encoding and
 * decoding both pass through a day number counted from 1970-01-01, shifted by kDay0FromUnix.
 * FormatDateTime decodes once and then walks its pattern. Parts out of range and text that is no
 * integer end in EConvertError.
 */
#include "platform/sys/SysUtils.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12 because it indexes the table; IsValidDate tests the month before it calls
// this.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March so that a leap day comes last, which puts January and February in the
    // year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February, for which the year
    // goes up by one below.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

constexpr int64_t kDay0FromUnix = -25569;  // 1899-12-30 counted from 1970-01-01
constexpr double kMsPerDay = 86400000.0;

std::string Pad(int value, int width) {
    std::string s = std::to_string(value);
    return s.size() < static_cast<size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// 1900-01-01 at 12:00 gives 2.5, and 1899-12-29 at 06:00 gives -1.25: the day number is -1 and the
// quarter day is subtracted.
TDateTime EncodeDateTime(const TDateParts& p) {
    const bool dateOk = IsValidDate(p.Year, p.Month, p.Day);
    const bool timeOk = p.Hour >= 0 && p.Hour < 24 && p.Minute >= 0 && p.Minute < 60 && p.Second >= 0 &&
                        p.Second < 60 && p.Millisecond >= 0 && p.Millisecond < 1000;
    if (!dateOk || !timeOk) throw EConvertError("Data ou hora fora do intervalo válido");
    const double days = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) - kDay0FromUnix);
    const double time = ((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond;
    // Before day 0 the fraction still counts forward from midnight, as the
    // day number's sign says nothing about the time.
    return TDateTime{days >= 0 ? days + time / kMsPerDay : days - time / kMsPerDay};
}

TDateParts DecodeDateTime(TDateTime value) {
    // Truncating toward zero undoes the encoding on both sides of day 0: -1.25 splits into day -1
    // and 0.25, which is 06:00.
    const double whole = std::trunc(value.Value);
    // Rounding absorbs the binary error of the fraction, where truncating could lose a
    // millisecond.
    int64_t ms = std::llround(std::fabs(value.Value - whole) * kMsPerDay);
    int64_t days = static_cast<int64_t>(whole);
    if (ms >= static_cast<int64_t>(kMsPerDay)) {  // rounding reached the next day
        ms -= static_cast<int64_t>(kMsPerDay);
        days += value.Value >= 0 ? 1 : -1;
    }
    TDateParts p;
    CivilFromDays(days + kDay0FromUnix, p.Year, p.Month, p.Day);
    p.Millisecond = static_cast<int>(ms % 1000);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Hour = static_cast<int>(ms / 3600000);
    return p;
}

std::string FormatDateTime(const std::string& pattern, TDateTime value, char dateSeparator) {
    const TDateParts p = DecodeDateTime(value);
    std::string out;
    // Decides what 'm' means: the month until an hour has been written, the minute for the rest of
    // the pattern. In "dd/mm/yyyy hh:mm" the first mm is the month and the second the minute.
    bool afterHour = false;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // Runs longer than two still give two digits, so "ddd" prints like "dd".
        const int width = run >= 2 ? 2 : 1;
        switch (c) {
        case 'd': out += Pad(p.Day, width); break;
        case 'M': out += Pad(p.Month, width); break;
        case 'y': out += run >= 4 ? Pad(p.Year, 4) : Pad(p.Year % 100, 2); break;
        case 'h':
        case 'H':
            out += Pad(p.Hour, width);
            afterHour = true;
            break;
        case 'n': out += Pad(p.Minute, width); break;
        case 'm': out += afterHour ? Pad(p.Minute, width) : Pad(p.Month, width); break;
        case 's': out += Pad(p.Second, width); break;
        case '/': out += std::string(run, dateSeparator); break;
        default: out += pattern.substr(i, run); break;
        }
        i += run;
    }
    return out;
}

int32_t StrToInt(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    const std::string core = text.substr(b, e - b);
    // Skips one sign; a sign alone leaves no digits and is refused.
    size_t digits = core.empty() || (core[0] != '+' && core[0] != '-') ? 0 : 1;
    const bool allDigits = digits < core.size() && core.find_first_not_of("0123456789", digits) == std::string::npos;
    // strtoll does not clear errno on success, so an old ERANGE would make a good number fail.
    errno = 0;
    const long long v = allDigits ? std::strtoll(core.c_str(), nullptr, 10) : 0;
    if (!allDigits || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        throw EConvertError("\"" + text + "\" não é um número inteiro");
    return static_cast<int32_t>(v);
}
