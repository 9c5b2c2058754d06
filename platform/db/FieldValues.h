#pragma once
// How the text a MySQL server sends for a value becomes the value of a field.

#include <string>
#include <string_view>

#include "platform/db/Field.h"

struct st_mysql_field;

TFieldType FieldTypeOf(const st_mysql_field& field);
bool SameFieldName(std::string_view a, std::string_view b);

// Each raises EConvertError when the text is no such value.
int64_t ParseLargeInt(const std::string& text);
double ParseFloat(const std::string& text);
Currency ParseCurrency(const std::string& text);
// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss[.ffffff]" or "[-]hhh:mm:ss[.ffffff]".
TDateTime ParseDateTime(const std::string& text);

// A date, date-time or timestamp type (not a time of day).
bool IsDateType(TFieldType type);
// A date the server keeps but the calendar has not: the zero date
// "0000-00-00", a zero day or month ("2021-05-00", "2021-00-00"), year 0
// ("0000-01-01"), a day past the month's end; with or without a time. The
// data set reads it as NULL. Text that is no date at all is not one of these.
bool IsNoRealDate(std::string_view text);

// The text a grid shows for a non-null value of that type.
std::string DisplayTextOf(TFieldType type, const std::string& text);
