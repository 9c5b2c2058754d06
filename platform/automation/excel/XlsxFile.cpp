#include "platform/automation/excel/XlsxFile.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <unordered_map>

#include "platform/automation/excel/CellText.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/System.h"

namespace {

// Excel's built-in short date and date-and-time formats; the viewer shows
// them in the user's own order.
constexpr uint8_t kBuiltinDate = 14;
constexpr uint8_t kBuiltinDateTime = 22;

enum class DateKind { None, Date, DateTime };

DateKind DateKindOf(const Variant& value) {
    if (value.VarType() != varDate) return DateKind::None;
    const double days = value.AsDouble();
    return days == std::trunc(days) ? DateKind::Date : DateKind::DateTime;
}

uint8_t AlignmentOf(HorizontalAlign align) {
    switch (align) {
    case HorizontalAlign::Left: return LXW_ALIGN_LEFT;
    case HorizontalAlign::Center: return LXW_ALIGN_CENTER;
    case HorizontalAlign::Right: return LXW_ALIGN_RIGHT;
    default: return LXW_ALIGN_NONE;
    }
}

// The system's reason when there is one (a full disk is the usual one),
// the library's own otherwise.
[[noreturn]] void Fail(const std::string& what, lxw_error error, int systemError = 0) {
    if (systemError != 0)
        throw EOleError(what + ": " + SystemErrorText(systemError) +
                        ". Libere espaço no disco (ou confira a pasta) e exporte de novo.");
    throw EOleError(what + ": " + lxw_strerror(error));
}

// The workbook's cell formats, one per combination of number format,
// alignment and kind of date, made on first use.
class FormatCache {
public:
    FormatCache(lxw_workbook* workbook, const Sheet& sheet) : workbook_(workbook), sheet_(sheet) {}

    lxw_format* Get(const CellStyle& style, DateKind date) {
        if (style.NumberFormat < 0 && style.Align == HorizontalAlign::General && date == DateKind::None)
            return nullptr;
        const uint64_t key = (uint64_t(style.NumberFormat + 1) << 8) | (uint64_t(style.Align) << 2) | uint64_t(date);
        auto [entry, added] = formats_.try_emplace(key, nullptr);
        if (added) entry->second = Make(style, date);
        return entry->second;
    }

private:
    lxw_format* Make(const CellStyle& style, DateKind date) {
        lxw_format* format = workbook_add_format(workbook_);
        if (style.NumberFormat >= 0) format_set_num_format(format, sheet_.NumberFormat(style.NumberFormat).c_str());
        else if (date != DateKind::None)
            format_set_num_format_index(format, date == DateKind::Date ? kBuiltinDate : kBuiltinDateTime);
        if (style.Align != HorizontalAlign::General) format_set_align(format, AlignmentOf(style.Align));
        return format;
    }

    lxw_workbook* workbook_;
    const Sheet& sheet_;
    std::unordered_map<uint64_t, lxw_format*> formats_;
};

// scratch holds a text that had to be rewritten to be written (CellText.h).
lxw_error WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Variant* value, lxw_format* format,
                    std::string& scratch) {
    if (!value) return format ? worksheet_write_blank(ws, row, col, format) : LXW_NO_ERROR;
    switch (value->VarType()) {
    case varString: return worksheet_write_string(ws, row, col, CellText(*value->StringIf(), scratch).c_str(), format);
    case varBoolean: return worksheet_write_boolean(ws, row, col, value->AsBoolean(), format);
    default: {
        const double number = value->AsDouble();
        if (!std::isfinite(number)) return format ? worksheet_write_blank(ws, row, col, format) : LXW_NO_ERROR;
        return worksheet_write_number(ws, row, col, number, format);
    }
    }
}

void WriteSheet(lxw_workbook* workbook, const Sheet& sheet) {
    lxw_worksheet* ws = workbook_add_worksheet(workbook, sheet.Name().c_str());
    if (!ws) throw EOleError("Cannot add the worksheet \"" + sheet.Name() + "\"");
    for (const auto& [column, width] : sheet.ColumnWidths())
        worksheet_set_column(ws, column - 1, column - 1, width, nullptr);
    const std::optional<CellRect> used = sheet.UsedArea();
    if (!used) return;
    FormatCache formats(workbook, sheet);
    std::string scratch;
    for (int32_t row = used->Top; row <= used->Bottom; ++row)
        for (int32_t column = used->Left; column <= used->Right; ++column) {
            const Variant* value = sheet.ValueAt(row, column);
            lxw_format* format = formats.Get(sheet.StyleAt(row, column), value ? DateKindOf(*value) : DateKind::None);
            if (const lxw_error error = WriteCell(ws, row - 1, column - 1, value, format, scratch))
                Fail("Cannot write cell " + AbsoluteAddress(row, column), error);
        }
}

}  // namespace

void WriteXlsxFile(const std::vector<std::shared_ptr<Sheet>>& sheets, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook) throw EOleError("Não foi possível criar a planilha " + path);
    ScopeGuard release([&] { lxw_workbook_free(workbook); });
    for (const auto& sheet : sheets) WriteSheet(workbook, *sheet);
    release.Dismiss();
    errno = 0;
    if (const lxw_error error = workbook_close(workbook)) Fail("Não foi possível gravar a planilha " + path, error, errno);
}
