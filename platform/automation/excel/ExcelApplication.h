#pragma once
// The automation provider "Excel.Application": the part of Excel's object
// model that the exports use. It builds a real .xlsx workbook with
// libxlsxwriter and shows it with the desktop's spreadsheet program.
//
//   Application  Workbooks, ActiveWorkbook, ActiveSheet, Visible (get, put)
//   Workbooks    Add (returns the new workbook, which becomes the active one)
//   Workbook     ActiveSheet, FullName (the path of the file it was written
//                to by Visible; empty before)
//   Worksheet    Cells(row, column), Range(address) or Range(cell1, cell2), Columns, Name
//   Range        Value (put, get), NumberFormat (put, get; as the file holds
//                it, in any locale: "#,##0.00", "@"), HorizontalAlignment (put,
//                get: -4131 left, -4108 center, -4152 right, 1 general),
//                AddressLocal ("$A$1", "$A$1:$C$4")
//   Columns      Autofit
//
// Member names match without regard to case; a method and a property get
// are the same thing. A new workbook has one sheet, "Planilha1".
//
// Values: a text put into a cell formatted "@" stays text ("0012345" keeps
// its zeros); put into any other cell, a text that reads as a number in the
// invariant spelling becomes that number, as in Excel (NumberText.h).
// Integers and doubles are numbers, booleans booleans, dates numbers with a
// date format; an empty or null element leaves its cell empty. A format or alignment put on a
// range stays on its cells and applies to values written there later.
//
// A value array made row by row (VarArray::FromRows) is written to the file
// as its rows come, in the folder the workbook is kept in; cells put around
// it are held and written in row order; a put on a row already written is
// an EOleError (XlsxFile.h, Sheet.h).
//
// Visible = True shows every workbook not shown yet: it is completed, under
// a temporary name, in the folder workbooks are kept in (WorkbookFolder in
// Desktop.h: "Apagar Mensagem na Venda" in the user's documents), flushed
// to the disk, and only then named after what it holds and when ("Planilha
// 2026-12-18 14-03-07.xlsx", or "... (2).xlsx" when that name is taken; an
// existing file is never opened nor replaced), and opened with `xdg-open`. EOleError
// when that folder cannot be made or written (nothing is written anywhere
// else) and when the viewer fails at its start (OpenWithDesktop).
//
// A text longer than a cell holds keeps its first 32,767 characters, and
// characters the file cannot carry are escaped or replaced (CellText.h).

#include <string>

#include "platform/automation/Variant.h"

// Creates the application. EOleError when this session cannot show an .xlsx
// file: no DISPLAY nor WAYLAND_DISPLAY, no program registered for the type,
// or one that cannot start (RequireSpreadsheetViewer in Desktop.h).
Variant CreateExcelApplication();

// An application that needs no display and never opens a viewer, for a
// terminal: Visible = True keeps every workbook not shown yet in the folder
// workbooks are kept in, as above, named "<stem>.xlsx" ("<stem> (2).xlsx"
// when that name is taken), and nothing more; the workbook's FullName then
// names the file. The folder is asked only when the workbook is written.
Variant CreateExcelApplicationKeepingFiles(std::string stem);

// The same, each workbook named as a shown one is ("Planilha <date and
// time>.xlsx"), kept in folder (ChosenWorkbookFolder in Desktop.h), or in the
// folder workbooks are kept in when folder is empty.
Variant CreateExcelApplicationKeepingFilesIn(std::string folder);

// For tests and the benchmark: an application that needs no display and
// opens no viewer; Visible = True writes the active workbook to path,
// replacing the file there.
Variant CreateExcelApplicationSavingTo(std::string path);

// Registers CreateExcelApplication as the provider of "Excel.Application".
void RegisterExcelProvider();
