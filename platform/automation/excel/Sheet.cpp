/*
 * Keeps a sheet as blocks in the order they were put, not as a grid: the newest block over a cell
 * decides, so lookups walk the lists from the end. Values, number formats and alignments have
 * separate lists. A text becomes a number when it is put, by the format its cell has then. Rows up
 * to writtenThrough_ are in the file: puts on them throw, their values read as absent, and
 * AutofitColumns relies on the widths that CellWritten noted.
 */
#include "platform/automation/excel/Sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/automation/DispatchObject.h"
#include "platform/automation/excel/NumberText.h"

namespace {

// Looks at every element before PutValue stores anything, so one bad element leaves the sheet as
// it was. An array inside an array is refused too.
void RequireCellValues(const Variant& value) {
    const auto check = [](const Variant& v) {
        if (v.VarType() == varArray || v.VarType() == varDispatch)
            throw EOleError("A cell cannot hold a value of this type (array or object)");
    };
    if (value.VarType() != varArray) return check(value);
    const VarArray& array = value.AsArray();
    if (array.DimCount() > 2) throw EOleError("A range takes an array of one or two dimensions");
    for (const Variant& element : array.Elements()) check(element);
}

// The element of a block's value for a cell of its rectangle, nullptr when
// the array has none there.
const Variant* ElementAt(const CellRect& rect, const Variant& value, int32_t row, int32_t column) {
    if (value.VarType() != varArray) return &value;
    const VarArray& array = value.AsArray();
    const int32_t i = row - rect.Top, j = column - rect.Left;
    // A one-dimensional array is a row repeated down the rectangle, so only the column counts.
    // With bounds 1 to 3 on B2:E3, C2 and C3 both take element 2, and column E has none.
    if (array.DimCount() == 1) {
        const int32_t low = array.LowBound(1);
        return j <= array.HighBound(1) - low ? &array(low + j) : nullptr;
    }
    const int32_t low1 = array.LowBound(1), low2 = array.LowBound(2);
    if (i > array.HighBound(1) - low1 || j > array.HighBound(2) - low2) return nullptr;
    return &array(low1 + i, low2 + j);
}

// A value put on rect as an array with one element for each of its cells.
Variant OneElementPerCell(const CellRect& rect, const Variant& value) {
    const int32_t rows = rect.Bottom - rect.Top + 1;
    // Counted from 0 whatever the bounds of the value were; cells the array does not reach stay
    // empty.
    Variant table = VarArrayCreate({{0, rows - 1}, {0, rect.Right - rect.Left}});
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j <= rect.Right - rect.Left; ++j)
            if (const Variant* element = ElementAt(rect, value, rect.Top + i, rect.Left + j))
                table.AsArray()(i, j) = *element;
    return table;
}

bool HoldsANumberText(const Variant& value) {
    const auto numeric = [](const Variant& v) {
        const std::string* text = v.StringIf();
        return text && NumberInText(*text);
    };
    if (value.VarType() != varArray) return numeric(value);
    const auto& elements = value.AsArray().Elements();
    return std::any_of(elements.begin(), elements.end(), numeric);
}

// Width of the longest line in code points: "ab\ncde" gives 3. UTF-8 continuation bytes are passed
// over, so an accented letter stored in two bytes counts once.
size_t TextWidth(const std::string& text) {
    size_t widest = 0, line = 0;
    for (const char c : text) {
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++line;  // count code points
    }
    return std::max(widest, line);
}

// Estimates the characters a formatted number takes. 1234567.5 as "#,##0.00" prints as
// "1234567.50", 10 characters; its 7 integer digits add (7 - 1) / 3 = 2 separators, which makes
// 12.
size_t NumberWidth(double value, const std::string* format) {
    char buffer[400];
    const bool general = !format || *format == "@";
    if (general)
        return std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10).ptr - buffer;
    // Only the part before the first ";" is measured, for negative numbers too.
    const std::string section = format->substr(0, format->find(';'));
    const size_t point = section.find('.');
    // Without a point, point + 1 wraps round to 0; the result is harmless because decimals is then
    // 0 whatever end holds.
    const size_t end = section.find_first_not_of("0#", point + 1);
    const int decimals = point == std::string::npos
                             ? 0
                             : int((end == std::string::npos ? section.size() : end) - point - 1);
    // A percentage is measured as displayed: 0.125 as "0.0%" is "12.5" and the sign, 5 characters.
    const bool percent = section.find('%') != std::string::npos;
    const auto text = std::to_chars(buffer, buffer + sizeof buffer, percent ? value * 100 : value,
                                    std::chars_format::fixed, decimals);
    size_t width = text.ptr - buffer + (percent ? 1 : 0);
    // Only a comma before the point groups digits. Without a point, npos is greater than any
    // index, so the comma of "#,##0" still counts.
    if (section.find(',') < point) {
        const size_t integerDigits = (decimals ? width - decimals - 1 : width) - (value < 0 ? 1 : 0);
        width += (integerDigits - 1) / 3;
    }
    return width;
}

}  // namespace

// An estimate in characters, not a rendering. A date with a format counts the format's own length;
// without one, a whole number has no time of day and takes the shorter width. Empty and null
// values count 0 and so never widen a column.
size_t DisplayWidth(const Variant& value, const std::string* numberFormat) {
    switch (value.VarType()) {
    case varString: return TextWidth(*value.StringIf());
    case varBoolean: return value.AsBoolean() ? 4 : 5;
    case varDate:
        if (numberFormat) return numberFormat->size();
        return value.AsDouble() == std::trunc(value.AsDouble()) ? 10 : 16;
    case varInteger:
    case varDouble: return NumberWidth(value.AsDouble(), numberFormat);
    default: return 0;
    }
}

// Grows one bounding rectangle that is never reduced here. Formats and alignments extend it as
// values do, so it may take in cells without a value.
void Sheet::Extend(const CellRect& rect) {
    if (!used_) {
        used_ = rect;
        return;
    }
    used_->Top = std::min(used_->Top, rect.Top);
    used_->Left = std::min(used_->Left, rect.Left);
    used_->Bottom = std::max(used_->Bottom, rect.Bottom);
    used_->Right = std::max(used_->Right, rect.Right);
}

// Blocks hold the index returned here, so entries must keep their places: the list is only
// appended to.
int Sheet::InternFormat(const std::string& format) {
    const auto found = std::find(numberFormats_.begin(), numberFormats_.end(), format);
    if (found != numberFormats_.end()) return static_cast<int>(found - numberFormats_.begin());
    numberFormats_.push_back(format);
    return static_cast<int>(numberFormats_.size() - 1);
}

// The newest format block decides alone: General put over an older "@" gives false.
bool Sheet::TextFormatAt(int32_t row, int32_t column) const {
    for (auto block = formats_.rbegin(); block != formats_.rend(); ++block)
        if (block->Rect.Contains(row, column))
            return block->NumberFormat >= 0 && numberFormats_[block->NumberFormat] == "@";
    return false;
}

// Excel decides when a value is put: in a cell formatted as text a text
// stays text, in any other a text that reads as a number becomes the number.
void Sheet::TypeNumbers(const CellRect& rect, VarArray& table) const {
    // Only the cells common to the range and the table are typed, as either may be the larger.
    const int32_t rows = std::min(rect.Bottom - rect.Top + 1, table.HighBound(1) - table.LowBound(1) + 1);
    const int32_t columns = std::min(rect.Right - rect.Left + 1, table.HighBound(2) - table.LowBound(2) + 1);
    // The full width of the table, not the clipped one: with 3 columns put on a range of 2, the
    // second row starts at element 3.
    const size_t stride = static_cast<size_t>(table.HighBound(2) - table.LowBound(2) + 1);
    std::vector<Variant>& elements = table.Elements();
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) TypeValue(rect.Top + i, rect.Left + j, elements[i * stride + j]);
}

void Sheet::RequireNotWritten(const CellRect& rect, const char* what) const {
    if (rect.Top <= writtenThrough_)
        throw EOleError(std::string("Cannot put ") + what + " on " + AbsoluteAddress(rect) + ": rows 1 to " +
                        std::to_string(writtenThrough_) + " of sheet \"" + name_ + "\" are in the file already");
}

void Sheet::TypeValue(int32_t row, int32_t column, Variant& value) const {
    const std::string* text = value.StringIf();
    if (!text) return;
    const std::optional<double> number = NumberInText(*text);
    if (number && !TextFormatAt(row, column)) value = *number;
}

// Notes the width as the cell goes to the file, because its value cannot be read back when
// AutofitColumns runs.
void Sheet::CellWritten(int32_t column, const Variant& value, int numberFormat) {
    size_t& widest = writtenWidest_[column];
    widest = std::max(widest, DisplayWidth(value, numberFormat < 0 ? nullptr : &numberFormats_[numberFormat]));
}

// The mark never moves back. A block is dropped once its last row is written; one that reaches
// further stays whole, and ValueAt hides its written rows. Formats and alignments are kept, so
// StyleAt still answers for those rows.
void Sheet::RowsWritten(int32_t through) {
    writtenThrough_ = std::max(writtenThrough_, through);
    std::erase_if(values_, [&](const ValueBlock& block) { return block.Rect.Bottom <= writtenThrough_; });
}

void Sheet::PutValue(const CellRect& rect, Variant value) {
    RequireNotWritten(rect, "values");
    RequireCellValues(value);
    const auto isTable = [](const Variant& v) { return v.VarType() == varArray && v.AsArray().DimCount() == 2; };
    // One value or row may cover cells of different formats, so it is spread out first: "12" put
    // on A1:B1 with B1 as "@" becomes 12 in A1 and stays text in B1. Without such a text the
    // compact form is kept.
    if (!isTable(value) && HoldsANumberText(value))
        value = OneElementPerCell(rect, value);  // cells may differ in format
    if (isTable(value)) TypeNumbers(rect, value.AsArray());
    values_.push_back({rect, std::move(value)});
    Extend(rect);
}

void Sheet::PutNumberFormat(const CellRect& rect, const std::string& format) {
    RequireNotWritten(rect, "a number format");
    // General is stored as a block with -1, not skipped, since it has to hide older formats under
    // it.
    const bool general = format.empty() || LowerCaseName(format) == "general";
    formats_.push_back({rect, general ? -1 : InternFormat(format)});
    Extend(rect);
}

void Sheet::PutAlignment(const CellRect& rect, HorizontalAlign align) {
    RequireNotWritten(rect, "an alignment");
    alignments_.push_back({rect, align});
    Extend(rect);
}

const Variant* Sheet::ValueAt(int32_t row, int32_t column) const {
    if (row <= writtenThrough_) return nullptr;
    for (auto block = values_.rbegin(); block != values_.rend(); ++block) {
        if (!block->Rect.Contains(row, column)) continue;
        const Variant* value = ElementAt(block->Rect, block->Value, row, column);
        // The search ends at the newest block over the cell even when that has nothing there, so
        // putting an empty value clears the cell instead of uncovering an older one.
        return value && !value->IsEmpty() && !value->IsNull() ? value : nullptr;
    }
    return nullptr;
}

// The two searches are independent, so a new number format leaves the alignment as it was.
CellStyle Sheet::StyleAt(int32_t row, int32_t column) const {
    CellStyle style;
    for (auto block = formats_.rbegin(); block != formats_.rend(); ++block)
        if (block->Rect.Contains(row, column)) {
            style.NumberFormat = block->NumberFormat;
            break;
        }
    for (auto block = alignments_.rbegin(); block != alignments_.rend(); ++block)
        if (block->Rect.Contains(row, column)) {
            style.Align = block->Align;
            break;
        }
    return style;
}

std::optional<CellRect> Sheet::UsedArea() const { return used_; }

void Sheet::AutofitColumns() {
    if (!used_) return;
    std::vector<size_t> widest(used_->Right - used_->Left + 1, 0);
    for (const auto& [column, width] : writtenWidest_)
        if (column >= used_->Left && column <= used_->Right) widest[column - used_->Left] = width;
    // Rows already written are covered by the noted widths above; only the rest are measured cell
    // by cell.
    for (int32_t row = std::max(used_->Top, writtenThrough_ + 1); row <= used_->Bottom; ++row)
        for (int32_t column = used_->Left; column <= used_->Right; ++column)
            if (const Variant* value = ValueAt(row, column)) {
                const int format = StyleAt(row, column).NumberFormat;
                size_t& w = widest[column - used_->Left];
                w = std::max(w, DisplayWidth(*value, format < 0 ? nullptr : &numberFormats_[format]));
            }
    // Two characters of margin, up to Excel's limit of 255: a width of 10 gives 12, one of 300
    // gives 255. Columns with nothing to measure keep the width they had.
    for (size_t i = 0; i < widest.size(); ++i)
        if (widest[i] > 0) columnWidths_[used_->Left + static_cast<int32_t>(i)] = std::min(255.0, widest[i] + 2.0);
}
