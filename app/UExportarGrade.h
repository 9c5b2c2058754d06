#pragma once
// Exports the grid to a new spreadsheet: Excel first, the Office suite when
// Excel cannot start; asks whether to go on when neither can.

class TDBGrid;

// Returns normally when a spreadsheet was made, when an export failed part
// way and said so, and when the user chose to go on without one; raises
// EAbort when the user chose not to go on.
void ExportarGrade(TDBGrid& grade);
