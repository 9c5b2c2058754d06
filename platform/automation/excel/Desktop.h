#pragma once
// Keeping a workbook file where the user keeps files, and showing it the way
// the desktop opens files.

#include <string>

inline constexpr const char* kXlsxMimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// EOleError unless this session can show an .xlsx file: a display
// (DISPLAY or WAYLAND_DISPLAY), a program registered for the type
// (`xdg-mime query default` answers one), and that program's desktop entry
// can be started (DesktopEntry.h: it is there, and so is its program).
void RequireSpreadsheetViewer();

// The folder workbooks are kept in: "Apagar Mensagem na Venda" in the
// user's documents folder (QStandardPaths::DocumentsLocation; the home
// folder when the user's folders name none and ~/Documents is not there,
// as `xdg-user-dir DOCUMENTS` answers), made when it is missing. EOleError,
// naming the folder, when it cannot be made or is not a writable folder.
std::string WorkbookFolder();

// A folder the user named for the workbooks (a terminal's --pasta), made
// when it is missing; unlike WorkbookFolder, it may be a link or another
// user's, as long as it is a folder this user may write. Its absolute path;
// EOleError, naming it, otherwise.
std::string ChosenWorkbookFolder(const std::string& folder);

// Creates a new, empty file in dir named "<stem>.<extension>", or
// "<stem> (2).<extension>", "(3)"... when that name is taken; never opens a
// file that exists. Returns its path; EOleError when none can be created.
std::string CreateNewFile(const std::string& dir, const std::string& stem, const std::string& extension);

// Flushes the file and the folder holding it to the disk. EOleError when
// that fails.
void SyncFile(const std::string& path);

// Opens the file with the desktop's program for its type (`xdg-open`, in
// a session of its own, with none of this program's descriptors) and waits
// up to kViewerStartSeconds for it: EOleError when xdg-open cannot be
// started or ends with a status other than 0 in that time (the program is
// gone, or it failed at its start). A program still running then is taken
// to show the file, and is left running; nothing waits for it.
inline constexpr int kViewerStartSeconds = 3;
void OpenWithDesktop(const std::string& path);
