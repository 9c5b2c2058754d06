#pragma once
// Exceptions and the date-time value shared by every layer of the program.

#include <cstdint>
#include <exception>
#include <string>

// The base of every error the program raises on purpose: it carries the
// message that the user is shown.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// The silent abort: ends an operation without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A text or value that cannot be converted to what was asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A date and time as the number of days since 30 December 1899 (day 0);
// the fraction is the time of day.
struct TDateTime {
    double Value = 0;
};

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// A day of the calendar: year 1 to 9999, month 1 to 12, a day the month has.
bool IsValidDate(int year, int month, int day);
// Raises EConvertError for a date or time out of range (month 0, 31 February...).
TDateTime EncodeDateTime(const TDateParts& parts);
TDateParts DecodeDateTime(TDateTime value);

// Formats with the letters d, dd, M, MM, yy, yyyy, h, hh, n, nn, m (minutes
// after h), mm, s, ss; "/" becomes dateSeparator, ":" becomes ":".
std::string FormatDateTime(const std::string& pattern, TDateTime value, char dateSeparator = '/');

// An optionally signed decimal 32-bit integer with blanks around it; anything
// else raises EConvertError with a message naming the text.
int32_t StrToInt(const std::string& text);
