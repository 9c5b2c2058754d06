#include "platform/automation/excel/XlsxFile.h"

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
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
        if (style.NumberFormat < 0 && style.Align == HorizontalAlign::General && date == DateKind::None) return nullptr;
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

// One row of the sheet into its worksheet: the cells the sheet holds for it
// and, within [first, first + cells.size()), the given cells instead. With
// lettingGo, the sheet is told of each cell written (its width), as the row
// will not be held any longer.
class RowWriter {
public:
    RowWriter(lxw_workbook* workbook, lxw_worksheet* worksheet, Sheet& sheet, bool lettingGo)
        : worksheet_(worksheet), sheet_(sheet), formats_(workbook, sheet), lettingGo_(lettingGo) {}

    void Write(int32_t row, int32_t first = 0, std::vector<Variant>* cells = nullptr) {
        const std::optional<CellRect> used = sheet_.UsedArea();
        if (!used) return;
        const int32_t given = cells ? static_cast<int32_t>(cells->size()) : 0;
        for (int32_t column = used->Left; column <= used->Right; ++column) {
            const bool inGiven = column >= first && column < first + given;
            Variant* mine = inGiven ? &(*cells)[column - first] : nullptr;
            if (mine) sheet_.TypeValue(row, column, *mine);
            const Variant* value = inGiven ? (mine->IsEmpty() || mine->IsNull() ? nullptr : mine)
                                           : sheet_.ValueAt(row, column);
            const CellStyle style = sheet_.StyleAt(row, column);
            lxw_format* format = formats_.Get(style, value ? DateKindOf(*value) : DateKind::None);
            if (const lxw_error error = WriteCell(worksheet_, row - 1, column - 1, value, format, scratch_))
                Fail("Cannot write cell " + AbsoluteAddress(row, column), error);
            if (value && lettingGo_) sheet_.CellWritten(column, *value, style.NumberFormat);
        }
    }

private:
    lxw_worksheet* worksheet_;
    Sheet& sheet_;
    FormatCache formats_;
    bool lettingGo_;
    std::string scratch_;
};

[[noreturn]] void FailOn(const std::string& what, const std::string& path, int error) {
    throw EOleError(what + " " + path + ": " + SystemErrorText(error) + ".");
}

}  // namespace

XlsxWriter::XlsxWriter(const std::vector<std::shared_ptr<Sheet>>& sheets, const std::string& folder) : sheets_(sheets) {
    // A name no file has, found by making the file; the file itself is made
    // again only when the workbook is closed, so that nothing stands in the
    // folder while the rows are written (they go to unnamed scratch files).
    std::string name = folder + "/.Planilha.XXXXXX.part";
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) FailOn("Não foi possível criar um arquivo na pasta", folder, errno);
    ::close(fd);
    std::remove(name.c_str());
    temporary_ = name;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    tmpdir_ = folder;
    options.tmpdir = tmpdir_.data();
    workbook_ = workbook_new_opt(temporary_.c_str(), &options);
    if (!workbook_) throw EOleError("Não foi possível criar a planilha na pasta " + folder);
    for (const auto& sheet : sheets_) {
        lxw_worksheet* ws = workbook_add_worksheet(workbook_, sheet->Name().c_str());
        if (!ws) {
            lxw_workbook_free(std::exchange(workbook_, nullptr));
            throw EOleError("Cannot add the worksheet \"" + sheet->Name() + "\"");
        }
        worksheets_[sheet.get()] = ws;
    }
}

XlsxWriter::~XlsxWriter() {
    if (workbook_) lxw_workbook_free(workbook_);
    if (madeFile_) std::remove(temporary_.c_str());
}

lxw_worksheet* XlsxWriter::WorksheetOf(const Sheet& sheet) const {
    const auto found = worksheets_.find(&sheet);
    if (found == worksheets_.end()) throw EOleError("The sheet \"" + sheet.Name() + "\" is not in this workbook");
    return found->second;
}

void XlsxWriter::WriteHeldRows(Sheet& sheet, int32_t through, bool letGo) {
    const std::optional<CellRect> used = sheet.UsedArea();
    if (!used) return;
    RowWriter writer(workbook_, WorksheetOf(sheet), sheet, letGo);
    const int32_t last = std::min(through, used->Bottom);
    for (int32_t row = std::max(used->Top, sheet.WrittenThrough() + 1); row <= last; ++row) writer.Write(row);
    if (letGo && last > sheet.WrittenThrough()) sheet.RowsWritten(last);
}

void XlsxWriter::WriteRows(Sheet& sheet, const CellRect& rect, VarArray& rows) {
    if (!workbook_) throw EOleError("The workbook has been written already");
    sheet.RequireNotWritten(rect, "values");
    if (rows.DimCount() != 2) throw EOleError("A range takes rows as an array of two dimensions");
    WriteHeldRows(sheet, rect.Top - 1, true);
    sheet.Extend(rect);
    RowWriter writer(workbook_, WorksheetOf(sheet), sheet, true);
    const int32_t low = rows.LowBound(1);
    int32_t next = rect.Top;
    std::vector<Variant> none;
    rows.TakeRows([&](int32_t i, std::vector<Variant>& cells) {
        const int32_t row = rect.Top + (i - low);
        if (row > rect.Bottom) return;  // beyond the range: not written, as with any array
        cells.resize(static_cast<size_t>(rect.Right - rect.Left + 1));  // columns beyond the array are emptied
        writer.Write(row, rect.Left, &cells);
        sheet.RowsWritten(row);
        next = row + 1;
    });
    // Rows of the range beyond the array are emptied, as a put of a smaller array does.
    none.assign(static_cast<size_t>(rect.Right - rect.Left + 1), Variant());
    for (; next <= rect.Bottom; ++next) {
        writer.Write(next, rect.Left, &none);
        sheet.RowsWritten(next);
        none.assign(none.size(), Variant());
    }
}

std::string XlsxWriter::Complete(const std::function<std::string()>& name, Flush flush) {
    if (!workbook_) throw EOleError("The workbook has been written already");
    for (const auto& sheet : sheets_) {
        WriteHeldRows(*sheet, kExcelMaxRows, false);
        lxw_worksheet* ws = WorksheetOf(*sheet);
        for (const auto& [column, width] : sheet->ColumnWidths())
            worksheet_set_column(ws, column - 1, column - 1, width, nullptr);
    }
    // The name taken back, never a file someone else put there meanwhile.
    const int made = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (made < 0) {
        const int error = errno;
        FailOn("Não foi possível criar a planilha na pasta", tmpdir_, error);
    }
    ::close(made);
    madeFile_ = true;
    lxw_workbook* workbook = std::exchange(workbook_, nullptr);
    errno = 0;
    if (const lxw_error error = workbook_close(workbook))
        Fail("Não foi possível gravar a planilha na pasta " + tmpdir_, error, errno);
    if (flush == ToDisk) {
        const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) FailOn("Não foi possível abrir a planilha na pasta", tmpdir_, errno);
        const int synced = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (synced != 0) FailOn("Não foi possível gravar no disco a planilha da pasta", tmpdir_, error);
    }
    const std::string path = name();
    if (::rename(temporary_.c_str(), path.c_str()) != 0) FailOn("Não foi possível dar o nome à planilha", path, errno);
    madeFile_ = false;
    return path;
}

std::string FolderOfFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
