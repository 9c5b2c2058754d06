#pragma once
// Number formats in the user's language (Range.NumberFormatLocal): where the
// decimal separator is a comma (Portuguese, "#.##0,00") the comma is the
// decimal point and the full stop groups thousands. The file always holds
// the format with "." for the decimal point and "," for grouping
// ("#,##0.00"), which is how Range.NumberFormat takes it.

#include <string>
#include <string_view>

// The format in the file's syntax, from one written in the user's locale
// (QLocale()). Quoted text, bracketed parts and escaped characters are kept.
std::string FileNumberFormat(std::string_view localFormat);
// The inverse: the file's format as the user writes it.
std::string LocalNumberFormat(std::string_view fileFormat);
