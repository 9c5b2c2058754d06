#pragma once
// What both exports take from the grid: its visible columns, each with its
// field resolved once, and whether there is anything to export.

#include <vector>

#include "platform/ui/DBGrid.h"

struct TColunaExportada {
    const TColumn* Coluna;
    TField* Campo;  // nullptr for a column without a field
};

// The visible columns in collection order; with somenteComCampo, only those
// bound to a field.
inline std::vector<TColunaExportada> ColunasExportadas(TDBGrid& grade, bool somenteComCampo) {
    std::vector<TColunaExportada> colunas;
    for (int i = 0; i < grade.ColumnCount(); ++i) {
        const TColumn& coluna = grade.Columns(i);
        TField* campo = coluna.Field();
        if (coluna.Visible && (campo || !somenteComCampo)) colunas.push_back({&coluna, campo});
    }
    return colunas;
}

// No data source, no data set, or an empty one.
inline bool SemDados(const TMyQuery* dados) { return !dados || !dados->Active() || dados->RecordCount() == 0; }
