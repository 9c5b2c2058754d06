#pragma once
// The list of the grid into a new Calc document of the Office suite, through
// its automation bridge.

#include <cstdint>
#include <string>

#include "platform/automation/Variant.h"

class TDBGrid;

// Returns true when it exported the grid or there were no data, false when
// it failed after the document was created (it says so itself). When the
// suite cannot be started it shows "Não foi possivel abrir o office!" and
// raises EAbort.
bool ExportarParaOffice(TDBGrid& grade);

// Column letters of a column index counted from 0: "A" to "CZ", else "DA".
std::string LetraDaColuna(int32_t coluna);
// An absolute range such as "$B$1:$B$11"; rows count from 1.
std::string MontarIntervalo(int32_t coluna1, int32_t linha1, int32_t coluna2, int32_t linha2);
// A com.sun.star.beans.PropertyValue with the name and the value.
Variant CriarPropriedade(const Variant& gerenciador, const std::string& nome, const Variant& valor);
// Runs a dispatch command on the document's frame.
void ExecutarDispatch(const Variant& gerenciador, const Variant& documento, const std::string& comando,
                      const Variant& argumentos);
