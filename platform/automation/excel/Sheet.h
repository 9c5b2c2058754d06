#pragma once
// What a worksheet holds before it is written: values put on ranges, and
// the number formats and alignments put on ranges, each kept as it was put.
// A later put over the same cells wins; a format stays on its cells and
// applies to values written there before or after it.
//
// Rows may also go to the file while the sheet is filled (XlsxWriter
// writes an array made row by row as it comes): those rows, from the first
// down to WrittenThrough(), are in the file and no longer held, and a put
// on them is an EOleError, since a row in the file cannot be changed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/Variant.h"
#include "platform/automation/excel/CellAddress.h"

enum class HorizontalAlign { General, Left, Center, Right };

struct CellStyle {
    int NumberFormat = -1;  // index into Sheet::NumberFormat; -1: none
    HorizontalAlign Align = HorizontalAlign::General;
};

class Sheet {
public:
    explicit Sheet(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    // A two-dimensional array: element (i, j), counted from the array's low
    // bounds, goes to the i-th row and j-th column of rect, and cells beyond
    // the array stay empty; it is kept as it is (moved, never copied). A
    // one-dimensional array is one row, repeated on every row of rect. Any
    // other value goes to every cell. As in Excel, a text that reads as a
    // number (NumberText.h) is kept as that number unless its cell is
    // formatted as text ("@") when it is put. EOleError for an element that
    // no cell can hold (an array, an object).
    void PutValue(const CellRect& rect, Variant value);
    // format is in the file's own syntax ("#,##0.00", "@"); "General" or
    // empty takes the format away.
    void PutNumberFormat(const CellRect& rect, const std::string& format);
    void PutAlignment(const CellRect& rect, HorizontalAlign align);

    // The value of a cell held; nullptr when it is empty (or in the file).
    const Variant* ValueAt(int32_t row, int32_t column) const;
    // A value about to be put in a cell: as PutValue keeps it (a text that
    // reads as a number becomes the number unless the cell is formatted "@").
    void TypeValue(int32_t row, int32_t column, Variant& value) const;
    CellStyle StyleAt(int32_t row, int32_t column) const;
    const std::string& NumberFormat(int index) const { return numberFormats_.at(index); }
    // The smallest rectangle holding every value and format put; nullopt
    // when nothing was put.
    std::optional<CellRect> UsedArea() const;

    // Sets the width of every column that holds something to fit its
    // longest text, as displayed (approximately: one unit per character),
    // the rows already in the file included.
    void AutofitColumns();

    // Rows 1 to this one are in the file (0: none).
    int32_t WrittenThrough() const { return writtenThrough_; }
    // EOleError when rect reaches a row in the file.
    void RequireNotWritten(const CellRect& rect, const char* what) const;
    // rect is about to be written row by row: it joins the used area.
    void Extend(const CellRect& rect);
    // A cell has gone to the file with this value and number format.
    void CellWritten(int32_t column, const Variant& value, int numberFormat);
    // Rows up to through are in the file: what is held for them alone is let go.
    void RowsWritten(int32_t through);
    // Widths in characters of the columns whose width was set.
    const std::map<int32_t, double>& ColumnWidths() const { return columnWidths_; }

private:
    struct ValueBlock {
        CellRect Rect;
        Variant Value;
    };
    struct FormatBlock {
        CellRect Rect;
        int NumberFormat;
    };
    struct AlignBlock {
        CellRect Rect;
        HorizontalAlign Align;
    };
    bool TextFormatAt(int32_t row, int32_t column) const;
    void TypeNumbers(const CellRect& rect, VarArray& table) const;
    int InternFormat(const std::string& format);

    std::string name_;
    std::vector<ValueBlock> values_;
    std::vector<FormatBlock> formats_;
    std::vector<AlignBlock> alignments_;
    std::vector<std::string> numberFormats_;
    std::optional<CellRect> used_;
    std::map<int32_t, double> columnWidths_;
    int32_t writtenThrough_ = 0;
    std::map<int32_t, size_t> writtenWidest_;  // by column: the widest text in the file
};

// How many characters a value takes when shown with a number format in the
// file's syntax (nullptr: none).
size_t DisplayWidth(const Variant& value, const std::string* numberFormat);
