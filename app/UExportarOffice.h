#pragma once
// A list into a new Calc document of the Office suite, through its
// automation bridge: the visible columns of the description, every record.

#include <cstdint>
#include <string>

#include "app/UColunasExportadas.h"
#include "platform/automation/Variant.h"

// Returns true when it exported the list or there were no data (dados may
// be nullptr), false when it failed after the document was created (it says
// so itself). When the suite cannot be started it shows "Não foi possivel
// abrir o office!" and raises EAbort. progresso, when given, hears of the
// records read.
bool ExportarParaOffice(const TColunas& colunas, TMyQuery* dados, const TProgressoExportacao& progresso = {});

// Column letters of a column index counted from 0: "A" to "CZ", else "DA".
std::string LetraDaColuna(int32_t coluna);
// An absolute range such as "$B$1:$B$11"; rows count from 1.
std::string MontarIntervalo(int32_t coluna1, int32_t linha1, int32_t coluna2, int32_t linha2);
// A com.sun.star.beans.PropertyValue with the name and the value.
Variant CriarPropriedade(const Variant& gerenciador, const std::string& nome, const Variant& valor);
// Runs a dispatch command on the document's frame.
void ExecutarDispatch(const Variant& gerenciador, const Variant& documento, const std::string& comando,
                      const Variant& argumentos);
