#pragma once
// The rows of an exported list, made as the spreadsheet reads them
// (VarArray::FromRows): row 0 the titles, then one row per record, walking
// the list from its first record on; one cell per exported column. The list
// is walked once, while the spreadsheet takes the values, so that no copy of
// it is held beside it.

#include <functional>
#include <memory>
#include <vector>

#include "app/UColunasExportadas.h"
#include "platform/automation/Variant.h"
#include "platform/db/DataSetGuards.h"

class TLinhasDaLista {
public:
    // A cell's value from its column's field (nullptr for a column without one).
    using TValorDaCelula = std::function<Variant(const TField* campo)>;

    // Goes to the first record, with the list's scroll handlers detached
    // until this ends. progresso hears of each record as its row is made;
    // a value that valor cannot read or convert leaves its cell empty.
    TLinhasDaLista(TMyQuery& dados, const std::vector<TColunaExportada>& colunas, const TProgressoExportacao& progresso,
                   TValorDaCelula valor);
    // Rows asked from then on (an array kept past the export) are refused.
    ~TLinhasDaLista();
    TLinhasDaLista(const TLinhasDaLista&) = delete;
    TLinhasDaLista& operator=(const TLinhasDaLista&) = delete;

    // The source of the rows, asked for each row once, in increasing order.
    VarArray::RowSource Fonte() const;

private:
    struct TEstado;
    TScrollEventsDetached eventosDesligados_;
    std::shared_ptr<TEstado> estado_;
};
