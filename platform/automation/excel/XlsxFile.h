#pragma once
// Writes worksheets into an .xlsx file with libxlsxwriter in its
// constant-memory mode: rows in increasing order, each let go once written.
//
// The file is written under a temporary name in the folder it is to be kept
// in (".<name>.XXXXXX.part", hidden), libxlsxwriter's own scratch files go
// to that folder as well (it removes them as it opens them), and only a
// complete file, flushed to the disk, gets its own name. A writer dropped
// before that removes its temporary file: a failed or cut short workbook
// never stands under a workbook's name.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/excel/Sheet.h"

struct lxw_workbook;
struct lxw_worksheet;

class XlsxWriter {
public:
    // A new workbook with a worksheet for each sheet, in order, to be kept
    // in folder. EOleError when the folder cannot take a new file.
    XlsxWriter(const std::vector<std::shared_ptr<Sheet>>& sheets, const std::string& folder);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // The rows of an array put on rect, each written as soon as it is made,
    // together with what the sheet holds for that row; the rows the sheet
    // holds above rect go first. The rows of rect are then in the file.
    void WriteRows(Sheet& sheet, const CellRect& rect, VarArray& rows);
    // Writes what is left and the column widths and closes the file (with
    // ToDisk, flushes it to the disk as well, so that the name never stands
    // for a file that a crash could leave empty); only then asks name for
    // the file's name and gives it that name, replacing what stands there
    // (the empty file CreateNewFile reserved, or an older workbook). The
    // name must lie on the writer's folder's file system. Returns it;
    // EOleError when any step fails, the temporary file then gone.
    enum Flush { InMemory, ToDisk };
    std::string Complete(const std::function<std::string()>& name, Flush flush);

private:
    lxw_worksheet* WorksheetOf(const Sheet& sheet) const;
    void WriteHeldRows(Sheet& sheet, int32_t through, bool letGo);

    lxw_workbook* workbook_ = nullptr;
    std::string temporary_;
    std::string tmpdir_;     // libxlsxwriter's scratch files
    bool madeFile_ = false;  // the temporary file stands in the folder
    std::map<const Sheet*, lxw_worksheet*> worksheets_;
    std::vector<std::shared_ptr<Sheet>> sheets_;
};

// The folder of a file's path ("." for a bare name).
std::string FolderOfFile(const std::string& path);
