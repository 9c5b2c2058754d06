#pragma once
// A clearing's copy, read back from the journal, written as a workbook for
// a store whose own workbook of that clearing is lost: the product list's
// columns that the copy holds (id, bar code, description, message), through
// the same Excel writer as the window's export, with no window, no box and
// no viewer, so that it runs in a terminal without a display.

#include <cstdint>
#include <string>
#include <vector>

#include "data/UJornalLimpezas.h"

class TMyQuery;

// The copy as a data set: produto_id a number, the texts texts, NULL kept.
void AbrirCopiaDaLimpeza(TMyQuery& dados, const std::vector<TProdutoLimpo>& produtos);

// The products into a new workbook "Limpeza <numero>.xlsx" ("... (2).xlsx"
// when that name is taken) in the folder workbooks are kept in ("Apagar
// Mensagem na Venda" in the user's documents). Returns the file's path;
// raises what fails (the folder, the disk), leaving no file behind.
std::string GravarPlanilhaDaLimpeza(int64_t numero, const std::vector<TProdutoLimpo>& produtos);
