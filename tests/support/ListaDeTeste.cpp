/*
 * Opens a query over a connection of its own, counts its scroll events and, on request, binds it
 * to the grid of a real main window. Colunas takes its answer from that grid when there is a
 * window, and otherwise from the list that Coluna and ComColunas build up.
 */
#include "tests/support/ListaDeTeste.h"

#include "app/UPrincipal.h"
#include "data/UListaProdutos.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/PrivateMariaDb.h"

ListaDeTeste::ListaDeTeste(const PrivateMariaDb& db, const std::string& sql, TGrade grade) {
    conexao_.ConnectTimeout = 10;
    Conectar(conexao_, db);
    consulta_.Connection = &conexao_;
    consulta_.SQL = sql;
    consulta_.Open();
    // Attached after Open, so a scroll set off by the opening itself is not counted.
    consulta_.BeforeScroll = [this](TMyQuery&) { ++BeforeScrolls; };
    consulta_.AfterScroll = [this](TMyQuery&) { ++AfterScrolls; };
    fonte_.SetDataSet(&consulta_);
    if (grade == GradeDaJanela) {
        janela_ = std::make_unique<TFPrincipal>();
        janela_->dbgProdutos->SetDataSource(&fonte_);
    }
}

// The window goes while the data source and query behind its grid still live. The destructor
// stands here because unique_ptr needs the complete TFPrincipal to delete it.
ListaDeTeste::~ListaDeTeste() { janela_.reset(); }

ListaDeTeste& ListaDeTeste::Coluna(const std::string& campo, const std::string& titulo, bool visivel) {
    colunas_.push_back({campo, titulo, 64, visivel});
    return *this;
}

ListaDeTeste& ListaDeTeste::ComColunas(const TColunas& colunas) {
    colunas_.insert(colunas_.end(), colunas.begin(), colunas.end());
    return *this;
}

TDBGrid* ListaDeTeste::Grade() { return janela_ ? janela_->dbgProdutos : nullptr; }

TColunas ListaDeTeste::Colunas() const { return janela_ ? janela_->dbgProdutos->ColumnDefs() : colunas_; }

std::string ListaDeProdutos(int registros) {
    return std::string(SQL_LISTA_PRODUTOS) + " LIMIT " + std::to_string(registros);
}
