#pragma once
// A cell's text as the file can carry it to every reader.
//
// The file's XML cannot hold NUL, U+FFFE, U+FFFF or bytes that are not
// UTF-8, and one such character makes readers refuse the whole sheet or drop
// it from that cell on (libxlsxwriter itself takes a text only up to its
// first NUL). A cell holds at most kMaxCellCharacters characters
// (UTF-16 units, as Excel counts) and libxlsxwriter takes at most as many
// code points, escapes included.
//
// The file's escape "_xHHHH_" stands for the UTF-16 unit HHHH: libxlsxwriter
// writes the other control characters that way (tab and LF stay as they
// are), NUL, U+FFFE and U+FFFF are written that way here, and a text that
// itself spells such an escape has its "_" escaped ("_x005F_") so that it
// reads back as written. Readers that decode the escapes (Excel,
// LibreOffice, openpyxl.utils.escape.unescape) get the text whole; Calc
// keeps a line break as LF alone, so CR LF reads back there as LF. A byte that is not part of
// well-formed UTF-8 has no escape and becomes U+FFFD. A longer text keeps
// its first kMaxCellCharacters characters.

#include <cstddef>
#include <string>

inline constexpr size_t kMaxCellCharacters = 32767;

// text itself when it can be written as it is (the usual case, found
// without copying); otherwise the text to write, built in scratch.
const std::string& CellText(const std::string& text, std::string& scratch);
