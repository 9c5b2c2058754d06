#pragma once
// Cell addresses in A1 notation: column letters, then the row number.

#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kExcelMaxRows = 1048576;
constexpr int32_t kExcelMaxColumns = 16384;

// A rectangle of cells; rows and columns count from 1, bounds included.
struct CellRect {
    int32_t Top = 1, Left = 1, Bottom = 1, Right = 1;
    bool Contains(int32_t row, int32_t column) const {
        return row >= Top && row <= Bottom && column >= Left && column <= Right;
    }
    bool operator==(const CellRect&) const = default;
};

// 1 → "A", 26 → "Z", 27 → "AA", 16384 → "XFD".
std::string ColumnLetters(int32_t column);
// "$A$1"; a rectangle of more than one cell gives "$A$1:$C$4".
std::string AbsoluteAddress(int32_t row, int32_t column);
std::string AbsoluteAddress(const CellRect& rect);
// A cell ("B3", "$B$3") or a rectangle of two corners ("A1:$E$4"), in any
// letter case. EOleError for anything else or a cell beyond the sheet.
CellRect ParseRangeAddress(std::string_view address);
// EOleError unless the cell lies on the sheet.
void RequireCellOnSheet(int32_t row, int32_t column);
