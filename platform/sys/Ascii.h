#pragma once
// Letters and hex digits read the ASCII way, whatever the locale: section and
// key names of the settings files, automation member names and the hex text of
// connection.conf all match or decode so. Other bytes (accents in
// Windows-1252 or UTF-8) pass through unchanged.

#include <string>
#include <string_view>

// The text with A-Z made a-z.
std::string LowerAscii(std::string_view text);

// The value of a hexadecimal digit (0-9, A-F, a-f); -1 for any other character.
int HexDigitValue(char c);
