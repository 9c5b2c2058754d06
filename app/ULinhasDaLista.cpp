/*
 * Makes spreadsheet rows on demand: each request past the titles fills the cells from the current
 * record, reports progress and moves to the next. The record comes from the list's position, not
 * from the row number, so rows must be asked for once and in order.
 */
#include "app/ULinhasDaLista.h"

#include <utility>

struct TLinhasDaLista::TEstado {
    TMyQuery& Dados;
    // Held by reference, like the list and the progress function: they must outlive the
    // TLinhasDaLista object.
    const std::vector<TColunaExportada>& Colunas;
    const TProgressoExportacao& Progresso;
    TValorDaCelula Valor;
    int32_t Total;
    bool Aberta = true;

    void Linha(int32_t linha, std::vector<Variant>& celulas) {
        if (!Aberta) throw EOleError("The rows of the list can be read only while it is exported");
        if (linha == 0) {
            for (size_t j = 0; j < Colunas.size(); ++j) celulas[j] = Colunas[j].Coluna->Caption;
            return;
        }
        // Past the last record the cells stay as they were passed in.
        if (Dados.Eof()) return;
        for (size_t j = 0; j < Colunas.size(); ++j) {
            try {
                celulas[j] = Valor(Colunas[j].Campo);
            } catch (const std::exception&) {
                // A value that cannot be read or converted leaves its cell empty.
            }
        }
        if (Progresso) Progresso(Dados.RecNo(), Total);
        Dados.Next();
    }
};

TLinhasDaLista::TLinhasDaLista(TMyQuery& dados, const std::vector<TColunaExportada>& colunas,
                               const TProgressoExportacao& progresso, TValorDaCelula valor)
    : eventosDesligados_(dados),
      estado_(std::make_shared<TEstado>(TEstado{dados, colunas, progresso, std::move(valor), dados.RecordCount()})) {
    dados.First();
}

// Row sources share the state and may outlive this object; the flag stops them before they touch
// the references.
TLinhasDaLista::~TLinhasDaLista() { estado_->Aberta = false; }

VarArray::RowSource TLinhasDaLista::Fonte() const {
    return [estado = estado_](int32_t linha, std::vector<Variant>& celulas) { estado->Linha(linha, celulas); };
}
