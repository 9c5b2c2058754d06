/*
 * Builds the tree of automation objects that callers drive by member name, over plain models the
 * objects share. Puts on a range change the Sheet in memory, except for an array with unread rows,
 * which goes straight to the workbook's file. Setting Visible to True runs the Show function
 * chosen at creation on each workbook not shown yet, and that completes its file. The Create
 * functions at the end supply Show and the function that names the folder, which a streamed array
 * needs before anything is shown.
 */
#include "platform/automation/excel/ExcelApplication.h"

#include <QDateTime>
#include <cstdio>
#include <functional>

#include "platform/automation/DispatchObject.h"
#include "platform/automation/excel/Desktop.h"
#include "platform/automation/excel/XlsxFile.h"
#include "platform/sys/ScopeGuard.h"

namespace {

// The folder a workbook's file is made in, asked when writing begins.
using WorkbookFolderOf = std::function<std::string()>;

// The state of one workbook, shared by the application's list and by the objects handed out for
// it, so a range or sheet still held by a caller works on the same data.
struct WorkbookModel {
    explicit WorkbookModel(WorkbookFolderOf folder) : Folder(std::move(folder)) {}

    std::vector<std::shared_ptr<Sheet>> Sheets{std::make_shared<Sheet>("Planilha1")};
    bool Shown = false;
    std::string FullName;  // the file it was last written to; empty until then
    WorkbookFolderOf Folder;
    // Open from the first array whose rows go to the file as they are made
    // until the file is complete.
    std::unique_ptr<XlsxWriter> Writer;

    // The writer is kept between calls, so a second streamed array goes on in the same file and
    // the folder is asked only on the first.
    XlsxWriter& OpenWriter() {
        if (!Writer) Writer = std::make_unique<XlsxWriter>(Sheets, Folder());
        return *Writer;
    }

    // The workbook's file, complete, under the name that name gives (asked
    // once everything else is written). A workbook whose rows went to its
    // file as they came is written once.
    std::string WriteFile(const std::function<std::string()>& name, XlsxWriter::Flush flush) {
        // Written rows without an open writer mean that an earlier write ended the file. Those
        // rows are no longer in memory, so a second file would lack them.
        for (const auto& sheet : Sheets)
            if (!Writer && sheet->WrittenThrough() > 0)
                throw EOleError("The workbook went to its file as it was filled: it cannot be written again");
        // Moving Writer into a local empties the member whatever happens next: if Complete throws,
        // the writer is destroyed here and none is left half used. A workbook held wholly in
        // memory gets its writer only now.
        const std::unique_ptr<XlsxWriter> writer = Writer ? std::move(Writer)
                                                          : std::make_unique<XlsxWriter>(Sheets, Folder());
        // Assigned after Complete returns, so a failed write leaves the earlier name.
        FullName = writer->Complete(name, flush);
        return FullName;
    }
};

using ShowWorkbook = std::function<void(WorkbookModel&)>;

// Shared by the application object and its Workbooks objects, so a workbook added through one is
// active and shown through the other.
struct ApplicationModel {
    std::vector<std::shared_ptr<WorkbookModel>> Workbooks;  // the last one is active
    bool Visible = false;
    ShowWorkbook Show;
    WorkbookFolderOf Folder;
};

// Makes a new object at each call. Two reads of ActiveSheet give two objects over one Sheet, so
// anything that must last belongs in the models, not in these objects.
template <class T, class... A>
Variant Object(A&&... args) {
    return Variant(std::shared_ptr<IDispatch>(std::make_shared<T>(std::forward<A>(args)...)));
}

// Excel's alignment constants.
constexpr int32_t xlGeneral = 1, xlLeft = -4131, xlCenter = -4108, xlRight = -4152;

// An unknown code throws before the sheet is touched, since the put converts it first.
HorizontalAlign AlignmentOf(int32_t code) {
    switch (code) {
    case xlGeneral: return HorizontalAlign::General;
    case xlLeft: return HorizontalAlign::Left;
    case xlCenter: return HorizontalAlign::Center;
    case xlRight: return HorizontalAlign::Right;
    default: throw EOleError("HorizontalAlignment does not take the value " + std::to_string(code));
    }
}

int32_t AlignmentCode(HorizontalAlign align) {
    switch (align) {
    case HorizontalAlign::Left: return xlLeft;
    case HorizontalAlign::Center: return xlCenter;
    case HorizontalAlign::Right: return xlRight;
    default: return xlGeneral;
    }
}

// A rectangle fixed at construction over a live sheet: each get and put goes to the sheet at that
// moment, and nothing is cached here.
class RangeObject : public DispatchObject {
public:
    RangeObject(std::shared_ptr<WorkbookModel> workbook, std::shared_ptr<Sheet> sheet, CellRect rect)
        : DispatchObject("Range"), workbook_(std::move(workbook)), sheet_(std::move(sheet)), rect_(rect) {
        const auto value = [this](Args& a) {
            RequireArgs("Value", a, 0);
            return Value();
        };
        // An array made row by row goes to the file as its rows come.
        const auto putValue = [this](Variant v) {
            // An array whose rows are still to be made is never stored in the sheet. Any other
            // value takes the second path and stays in memory until the file is written.
            if (v.VarType() == varArray && v.AsArray().HasUnreadRows())
                workbook_->OpenWriter().WriteRows(*sheet_, rect_, v.AsArray());
            else sheet_->PutValue(rect_, std::move(v));
        };
        AddMember("Value", value, putValue);
        AddMember(
            "NumberFormat", [this](Args&) { return Variant(NumberFormat()); },
            [this](Variant v) { sheet_->PutNumberFormat(rect_, v.AsString()); });
        AddMember(
            "HorizontalAlignment",
            [this](Args& a) {
                RequireArgs("HorizontalAlignment", a, 0);
                // A range of mixed alignments reports that of its top left cell.
                return Variant(AlignmentCode(sheet_->StyleAt(rect_.Top, rect_.Left).Align));
            },
            [this](Variant v) { sheet_->PutAlignment(rect_, AlignmentOf(v.AsInteger())); });
        AddMember("AddressLocal", [this](Args&) { return Variant(AbsoluteAddress(rect_)); });
    }

    const CellRect& Rect() const { return rect_; }

private:
    Variant CellValue(int32_t row, int32_t column) const {
        // ValueAt gives nullptr for a cell without a value and for one holding null, so a null put
        // on a cell reads back as empty.
        const Variant* value = sheet_->ValueAt(row, column);
        return value ? *value : Variant();
    }

    // One cell gives its value; a larger range an array counted from 1.
    Variant Value() const {
        // Testing the top row is enough, as written rows run from 1 without gaps. With 10 rows
        // written, A10:A12 throws and A11:A12 can be read.
        if (rect_.Top <= sheet_->WrittenThrough())
            throw EOleError("Cannot read " + AbsoluteAddress(rect_) + ": its rows are in the file already");
        if (rect_.Top == rect_.Bottom && rect_.Left == rect_.Right) return CellValue(rect_.Top, rect_.Left);
        // For B2:C4 the bounds are 1 to 3 and 1 to 2, and values(1, 1) is B2.
        VarArray values({{1, rect_.Bottom - rect_.Top + 1}, {1, rect_.Right - rect_.Left + 1}});
        for (int32_t i = 1; i <= values.HighBound(1); ++i)
            for (int32_t j = 1; j <= values.HighBound(2); ++j)
                values(i, j) = CellValue(rect_.Top + i - 1, rect_.Left + j - 1);
        return Variant(std::move(values));
    }

    // The format of the first cell, in the file's syntax.
    std::string NumberFormat() const {
        // The style holds an index into this sheet's own list of formats, with a negative one for
        // General, so it must be resolved through the same sheet.
        const int format = sheet_->StyleAt(rect_.Top, rect_.Left).NumberFormat;
        return format < 0 ? std::string("General") : sheet_->NumberFormat(format);
    }

    std::shared_ptr<WorkbookModel> workbook_;
    std::shared_ptr<Sheet> sheet_;
    CellRect rect_;
};

// Autofit measures what the sheet holds when it is called; values put later need another call to
// widen their columns.
class ColumnsObject : public DispatchObject {
public:
    explicit ColumnsObject(std::shared_ptr<Sheet> sheet) : DispatchObject("Columns"), sheet_(std::move(sheet)) {
        AddMember("Autofit", [this](Args&) {
            sheet_->AutofitColumns();
            return Variant();
        });
    }

private:
    std::shared_ptr<Sheet> sheet_;
};

// Carries the workbook along with the sheet because the ranges it makes need the workbook to open
// its writer.
class WorksheetObject : public DispatchObject {
public:
    WorksheetObject(std::shared_ptr<WorkbookModel> workbook, std::shared_ptr<Sheet> sheet)
        : DispatchObject("Worksheet"), workbook_(std::move(workbook)), sheet_(std::move(sheet)) {
        AddMember("Cells", [this](Args& a) { return Cells(a); });
        AddMember("Range", [this](Args& a) { return Range(a); });
        AddMember("Columns", [this](Args& a) {
            RequireArgs("Columns", a, 0);
            return Object<ColumnsObject>(sheet_);
        });
        AddMember("Name", [this](Args&) { return Variant(sheet_->Name()); });
    }

private:
    Variant Cells(Args& args) {
        RequireArgs("Cells", args, 2);
        const int32_t row = args[0].AsInteger();
        // A column given by letters becomes an address by adding a row: "C" is parsed as "C1" and
        // only its column is used.
        const int32_t column = args[1].VarType() == varString ? ParseRangeAddress(args[1].AsString() + "1").Left
                                                              : args[1].AsInteger();
        RequireCellOnSheet(row, column);
        return Object<RangeObject>(workbook_, sheet_, CellRect{row, column, row, column});
    }

    // Range("A1:$E$4"), or Range(corner1, corner2) with addresses or ranges.
    Variant Range(Args& args) {
        RequireArgs("Range", args, 1, 2);
        CellRect rect = Corner(args[0]);
        if (args.size() == 2) {
            const CellRect other = Corner(args[1]);
            // The smallest rectangle around both corners, so their order does not matter and
            // either may be a larger range: C4 with A1:B2 gives A1:C4.
            rect = {std::min(rect.Top, other.Top), std::min(rect.Left, other.Left), std::max(rect.Bottom, other.Bottom),
                    std::max(rect.Right, other.Right)};
        }
        return Object<RangeObject>(workbook_, sheet_, rect);
    }

    // Whatever is not an object is read as address text. An object must be a RangeObject; a null
    // one fails the cast as well and gives the same error.
    static CellRect Corner(const Variant& arg) {
        if (arg.VarType() != varDispatch) return ParseRangeAddress(arg.AsString());
        const auto* range = dynamic_cast<const RangeObject*>(arg.AsDispatch().get());
        if (!range) throw EOleError("Range takes an address or a range of this workbook");
        return range->Rect();
    }

    std::shared_ptr<WorkbookModel> workbook_;
    std::shared_ptr<Sheet> sheet_;
};

// FullName is read from the model at each call, so an object obtained before the workbook was
// written gives the path afterwards.
class WorkbookObject : public DispatchObject {
public:
    explicit WorkbookObject(std::shared_ptr<WorkbookModel> workbook)
        : DispatchObject("Workbook"), workbook_(std::move(workbook)) {
        AddMember("ActiveSheet",
                  [this](Args&) { return Object<WorksheetObject>(workbook_, workbook_->Sheets.front()); });
        AddMember("FullName", [this](Args& a) {
            RequireArgs("FullName", a, 0);
            return Variant(workbook_->FullName);
        });
    }

private:
    std::shared_ptr<WorkbookModel> workbook_;
};

class WorkbooksObject : public DispatchObject {
public:
    explicit WorkbooksObject(std::shared_ptr<ApplicationModel> app)
        : DispatchObject("Workbooks"), app_(std::move(app)) {
        AddMember("Add", [this](Args&) {
            // The new workbook goes to the end of the list, the place ActiveWorkbook reads. It
            // takes its own copy of the folder function.
            app_->Workbooks.push_back(std::make_shared<WorkbookModel>(app_->Folder));
            return Object<WorkbookObject>(app_->Workbooks.back());
        });
    }

private:
    std::shared_ptr<ApplicationModel> app_;
};

// Creates the application's model and shares it with the Workbooks objects, so one of those keeps
// the model alive after this object is released.
class ApplicationObject : public DispatchObject {
public:
    ApplicationObject(ShowWorkbook show, WorkbookFolderOf folder)
        : DispatchObject("Application"), app_(std::make_shared<ApplicationModel>()) {
        app_->Show = std::move(show);
        app_->Folder = std::move(folder);
        AddMember("Workbooks", [this](Args& a) {
            RequireArgs("Workbooks", a, 0);
            return Object<WorkbooksObject>(app_);
        });
        AddMember("ActiveWorkbook", [this](Args&) { return Object<WorkbookObject>(ActiveWorkbook()); });
        AddMember("ActiveSheet", [this](Args&) {
            const std::shared_ptr<WorkbookModel> workbook = ActiveWorkbook();
            return Object<WorksheetObject>(workbook, workbook->Sheets.front());
        });
        AddMember(
            "Visible", [this](Args&) { return Variant(app_->Visible); },
            [this](Variant v) { SetVisible(v.AsBoolean()); });
    }

private:
    // The last workbook added; with none, it throws rather than return a null pointer that the
    // callers would dereference.
    std::shared_ptr<WorkbookModel> ActiveWorkbook() const {
        if (app_->Workbooks.empty()) throw EOleError("There is no active workbook");
        return app_->Workbooks.back();
    }

    // Setting False only records the value: workbooks already shown stay marked, and a later True
    // passes over them.
    void SetVisible(bool visible) {
        if (visible)
            for (const auto& workbook : app_->Workbooks)
                if (!workbook->Shown) {
                    // Show runs before the mark is set. If it throws, this workbook and those
                    // after it stay unshown and Visible keeps its old value, so the next True
                    // tries them again.
                    app_->Show(*workbook);
                    workbook->Shown = true;
                }
        app_->Visible = visible;
    }

    std::shared_ptr<ApplicationModel> app_;
};

// "Planilha <date and time>", as a shown workbook is named.
std::string StemOfNow() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    return "Planilha " + stamp.toStdString();
}

// Writes the workbook into a new file of the workbook folder, complete and
// on the disk, and returns its path. The file is written under a temporary
// name and takes a new name of its own, "<stem>.xlsx" or "<stem> (2).xlsx"...
// (never an existing file), only once complete; stem is asked then.
std::string KeepInWorkbookFolder(WorkbookModel& workbook, const WorkbookFolderOf& folder,
                                 const std::function<std::string()>& stem) {
    std::string path;
    // Covers the time between the creation of the named file and the end of the flush: a failure
    // there removes the file instead of leaving an incomplete one. While path is empty there is
    // nothing to remove.
    ScopeGuard removeFile([&] {
        if (!path.empty()) std::remove(path.c_str());
    });
    workbook.WriteFile(
        [&] {
            // Stored in the outer variable before the writer gets it, so the guard knows the file
            // even if the writer then fails.
            path = CreateNewFile(folder(), stem(), "xlsx");
            return path;
        },
        XlsxWriter::ToDisk);
    // Must come before Dismiss, so that an exception from it still removes the file.
    SyncFile(path);
    removeFile.Dismiss();
    return path;
}

// Kept in the workbook folder, named after when it was made, then opened
// with the desktop's viewer.
void ShowOnDesktop(WorkbookModel& workbook) {
    // The viewer starts only after the file is kept and the guard dismissed, so a viewer that
    // fails leaves the workbook in its folder.
    OpenWithDesktop(KeepInWorkbookFolder(workbook, WorkbookFolder, StemOfNow));
}

}  // namespace

// The viewer is checked before anything is built, so a session that cannot show a workbook fails
// here and not after the caller has filled one.
Variant CreateExcelApplication() {
    RequireSpreadsheetViewer();
    return Object<ApplicationObject>(ShowOnDesktop, WorkbookFolder);
}

// All workbooks of one application share this stem, so the second one written takes a numbered
// name.
Variant CreateExcelApplicationKeepingFiles(std::string stem) {
    return Object<ApplicationObject>(
        [stem = std::move(stem)](WorkbookModel& workbook) {
            KeepInWorkbookFolder(workbook, WorkbookFolder, [&] { return stem; });
        },
        WorkbookFolder);
}

Variant CreateExcelApplicationKeepingFilesIn(std::string folder) {
    // Used both for the writer's folder and for the final name, so the temporary file and the
    // finished one are in the same place.
    const WorkbookFolderOf chosen = [folder = std::move(folder)] {
        return folder.empty() ? WorkbookFolder() : ChosenWorkbookFolder(folder);
    };
    return Object<ApplicationObject>(
        [chosen](WorkbookModel& workbook) { KeepInWorkbookFolder(workbook, chosen, StemOfNow); }, chosen);
}

Variant CreateExcelApplicationSavingTo(std::string path) {
    // Taken before path is moved into the function below, which would leave nothing to read the
    // folder from.
    const std::string folder = FolderOfFile(path);
    return Object<ApplicationObject>(
        [path = std::move(path)](WorkbookModel& workbook) {
            // Each workbook is given the same path. They are shown in the order they were added,
            // so the active one is written last and is the one that remains.
            workbook.WriteFile([&] { return path; }, XlsxWriter::InMemory);
        },
        [folder] { return folder; });
}

void RegisterExcelProvider() { RegisterAutomationProvider("Excel.Application", CreateExcelApplication); }
