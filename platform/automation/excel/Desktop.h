#pragma once
// Showing a workbook file the way the desktop opens files.

#include <string>

inline constexpr const char* kXlsxMimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// EOleError unless this session can show an .xlsx file: a display
// (DISPLAY or WAYLAND_DISPLAY) and a program registered for the type
// (`xdg-mime query default` answers one).
void RequireSpreadsheetViewer();

// Creates a new, empty file in dir named "<stem>.<extension>", or
// "<stem> (2).<extension>", "(3)"... when that name is taken; never opens a
// file that exists. Returns its path; EOleError when none can be created.
std::string CreateNewFile(const std::string& dir, const std::string& stem, const std::string& extension);

// Opens the file with the desktop's program for its type (`xdg-open`,
// started detached). EOleError when xdg-open cannot be started.
void OpenWithDesktop(const std::string& path);
