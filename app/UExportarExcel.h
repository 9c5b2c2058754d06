#pragma once
// A list into a new Excel workbook, through automation: the visible columns
// of the description that are bound to a field of the data set, every record.

#include "app/UColunasExportadas.h"

// Returns true when it exported the list or there were no data (dados may
// be nullptr), false when it failed after Excel started (it says so
// itself). Raises, showing nothing, when Excel cannot be started. progresso,
// when given, hears of the records written.
bool ExportarParaExcel(const TColunas& colunas, TMyQuery* dados, const TProgressoExportacao& progresso = {});
