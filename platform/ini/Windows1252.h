#pragma once
// The texts of settings files as UTF-8: Windows-1252, as the store's Windows
// tools write them, and the Unicode forms that Notepad saves.

#include <string>
#include <string_view>

// Decodes with iconv ("UTF-8" from "WINDOWS-1252"); ASCII is unchanged. The
// five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows maps
// them. Raises Exception only when the system has no such converter.
std::string Windows1252ToUtf8(std::string_view bytes);

// Decodes Unicode text without its byte-order mark: encoding is iconv's
// "UTF-16LE", "UTF-16BE" or "UTF-8". What does not decode (an unpaired
// surrogate, a byte that starts no UTF-8 character) becomes U+FFFD; an odd
// last byte of UTF-16 is dropped. The result is always valid UTF-8.
std::string UnicodeToUtf8(std::string_view bytes, const char* encoding);
