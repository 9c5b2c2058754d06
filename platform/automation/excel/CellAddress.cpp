/*
 * Turns cell positions into A1 text and back, and checks that they lie on the sheet.
 * ParseRangeAddress has ReadCell cut one corner at a time off the front of the text, then puts the
 * corners in order. In the other direction, both AbsoluteAddress forms build on ColumnLetters.
 * Parsing tests the sheet's limits, while writing an address does not, so numbers from elsewhere
 * need RequireCellOnSheet first.
 */
#include "platform/automation/excel/CellAddress.h"

#include <algorithm>

#include "platform/automation/Variant.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "[$]letters[$]digits" from the front of text; false when it is not there.
bool ReadCell(std::string_view& text, int32_t& row, int32_t& column) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    int64_t col = 0;
    size_t letters = 0;
    // Letters are digits 1 to 26 in base 26: "XFD" gives 24, then 630, then 16384. Four letters
    // are enough to exceed the last column, as "AAAA" is 18279, so the cap keeps col small without
    // accepting a wrong column.
    for (; letters < text.size() && IsLetter(text[letters]) && letters < 4; ++letters)
        col = col * 26 + ((text[letters] | 0x20) - 'a' + 1);
    text.remove_prefix(letters);
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    int64_t r = 0;
    size_t digits = 0;
    for (; digits < text.size() && IsDigit(text[digits]) && digits < 8; ++digits) r = r * 10 + (text[digits] - '0');
    text.remove_prefix(digits);
    if (letters == 0 || digits == 0 || col > kExcelMaxColumns || r < 1 || r > kExcelMaxRows) return false;
    row = static_cast<int32_t>(r);
    column = static_cast<int32_t>(col);
    return true;
}

}  // namespace

std::string ColumnLetters(int32_t column) {
    std::string letters;
    // There is no zero digit, hence the "- 1" before both % and /: 28 gives 'B' and leaves 1,
    // which gives 'A', so "AB". Zero or less gives an empty string.
    for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), char('A' + (column - 1) % 26));
    return letters;
}

// Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about
// "$" + std::string&& that it cannot prove safe.
std::string AbsoluteAddress(int32_t row, int32_t column) {
    std::string address(1, '$');
    address += ColumnLetters(column);
    address += '$';
    address += std::to_string(row);
    return address;
}

std::string AbsoluteAddress(const CellRect& rect) {
    std::string address = AbsoluteAddress(rect.Top, rect.Left);
    if (rect.Bottom != rect.Top || rect.Right != rect.Left) {
        address += ':';
        address += AbsoluteAddress(rect.Bottom, rect.Right);
    }
    return address;
}

CellRect ParseRangeAddress(std::string_view address) {
    std::string_view text = address;
    CellRect rect;
    bool ok = ReadCell(text, rect.Top, rect.Left);
    // A lone cell is a rectangle whose two corners coincide.
    rect.Bottom = rect.Top;
    rect.Right = rect.Left;
    if (ok && !text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        ok = ReadCell(text, rect.Bottom, rect.Right);
    }
    // Text left over after the last corner, as in "A1:B2x", is an error too.
    if (!ok || !text.empty()) throw EOleError("Invalid range address \"" + std::string(address) + "\"");
    // Rows and columns are ordered separately, so "C1:A4" becomes A1:C4.
    if (rect.Bottom < rect.Top) std::swap(rect.Top, rect.Bottom);
    if (rect.Right < rect.Left) std::swap(rect.Left, rect.Right);
    return rect;
}

void RequireCellOnSheet(int32_t row, int32_t column) {
    if (row < 1 || row > kExcelMaxRows || column < 1 || column > kExcelMaxColumns)
        throw EOleError("Cell (" + std::to_string(row) + ", " + std::to_string(column) + ") lies outside the sheet");
}
