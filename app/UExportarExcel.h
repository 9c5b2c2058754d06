#pragma once
// The list of the grid into a new Excel workbook, through automation.

class TDBGrid;

// Returns true when it exported the grid or there were no data, false when
// it failed after Excel started (it says so itself). Raises, showing
// nothing, when Excel cannot be started.
bool ExportarParaExcel(TDBGrid& grade);
