#pragma once
// A list written into an Excel workbook through automation, with no box, no
// cursor and no widget: the part of the Excel export that a terminal mode
// uses as well as the window.

#include "app/UColunasExportadas.h"
#include "platform/automation/Variant.h"

// A new workbook of the application, made active; its sheet.
Variant NovaPlanilha(const Variant& excel);

// The sheet filled from dados (which must hold data): the visible columns
// of the description that are bound to a field, every record; then the list
// back at its first record and the application made visible. Raises
// whatever fails.
void PreencherEMostrar(const Variant& excel, const Variant& planilha, const TColunas& colunas, TMyQuery& dados,
                       const TProgressoExportacao& progresso);

// The same into a new workbook of the application given. progresso, when
// given, hears of the records written.
void ExportarParaExcelEm(const Variant& excel, const TColunas& colunas, TMyQuery& dados,
                         const TProgressoExportacao& progresso = {});
