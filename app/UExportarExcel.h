#pragma once
// The list of the grid into a new Excel workbook, through automation.

class TDBGrid;

// Returns normally when it exported the grid, when there were no data, and
// when it failed after Excel started (it says so itself). Raises, showing
// nothing, when Excel cannot be started.
void ExportarParaExcel(TDBGrid& grade);
