#pragma once
// Text written by the store's Windows tools, in Windows-1252, as UTF-8.

#include <string>
#include <string_view>

// Decodes with iconv ("UTF-8" from "WINDOWS-1252"); ASCII is unchanged. The
// five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows maps
// them. Raises Exception only when the system has no such converter.
std::string Windows1252ToUtf8(std::string_view bytes);
