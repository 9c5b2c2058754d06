#pragma once
// What both exports take: a description of the columns and the data set,
// no widget. The exported columns are the visible ones, each with its field
// resolved once; the product list's own five columns are described here, so
// that the window and any other caller export the same columns.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/db/ColumnDefs.h"
#include "platform/db/MyQuery.h"

using TColunas = std::vector<TColumnDef>;

// Called while an export walks the list: records done, of the total. It may
// show how far the export is; it must not touch the data set.
using TProgressoExportacao = std::function<void(int32_t feitos, int32_t total)>;

struct TColunaExportada {
    const TColumnDef* Coluna;
    TField* Campo;  // nullptr for a column without a field
};

// The visible columns in description order, each with its field of the
// data set; with somenteComCampo, only those bound to a field.
inline std::vector<TColunaExportada> ColunasExportadas(const TColunas& colunas, TMyQuery& dados, bool somenteComCampo) {
    std::vector<TColunaExportada> exportadas;
    for (const TColumnDef& coluna : colunas) {
        TField* campo = dados.Active() ? dados.FindField(coluna.FieldName) : nullptr;
        if (coluna.Visible && (campo || !somenteComCampo)) exportadas.push_back({&coluna, campo});
    }
    return exportadas;
}

// What a list holds, decided here for every command that looks: none at
// all (not loaded yet, or failed to load), no rows, or rows.
enum class TConteudoDaLista { SemLista, Vazia, ComLinhas };
inline TConteudoDaLista ConteudoDaLista(const TMyQuery* dados) {
    if (!dados || !dados->Active()) return TConteudoDaLista::SemLista;
    return dados->RecordCount() > 0 ? TConteudoDaLista::ComLinhas : TConteudoDaLista::Vazia;
}

// Nothing to export: no list, or one without rows.
inline bool SemDados(const TMyQuery* dados) { return ConteudoDaLista(dados) != TConteudoDaLista::ComLinhas; }

// The columns of the product list (AbrirListaProdutos), as the window's grid shows them.
inline TColunas ColunasDaListaDeProdutos() {
    return {
        {"produto_id", "Produto ID", 78, true},           {"barras", "Código de Barras", 104, true},
        {"descricao", "Descrição do Produto", 341, true}, {"msgvenda", "Msg. Venda Qel", 179, true},
        {"msgvendavexo", "Msg. Venda Vexo", 170, true},
    };
}
