#pragma once
// Exports a list to a new spreadsheet: Excel first, the Office suite when
// Excel cannot start; asks whether to go on when neither can.

#include "app/UColunasExportadas.h"

// Returns true when a spreadsheet was made and when the user chose to go on
// without one; false when an export started and failed part way (it said so
// itself). Raises EAbort when the user chose not to go on.
bool ExportarGrade(const TColunas& colunas, TMyQuery* dados, const TProgressoExportacao& progresso = {});
