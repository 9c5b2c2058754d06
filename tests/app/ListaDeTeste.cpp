/*
 * Builds a grid over a real query for tests, either inside the main window or on its own. The
 * chain is set up in order: connection, query, data source, grid.
 */
#include "tests/app/ListaDeTeste.h"

#include "app/UPrincipal.h"
#include "data/UListaProdutos.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/PrivateMariaDb.h"

ListaDeTeste::ListaDeTeste(const PrivateMariaDb& db, const std::string& sql, TGrade grade) {
    conexao_.ConnectTimeout = 10;
    Conectar(conexao_, db);
    consulta_.Connection = &conexao_;
    consulta_.SQL = sql;
    consulta_.Open();
    // The counters are attached after Open(), so they leave out whatever opening fires.
    consulta_.BeforeScroll = [this](TMyQuery&) { ++BeforeScrolls; };
    consulta_.AfterScroll = [this](TMyQuery&) { ++AfterScrolls; };
    fonte_.SetDataSet(&consulta_);
    if (grade == GradeDaJanela) {
        janela_ = std::make_unique<TFPrincipal>();
        grade_ = janela_->dbgProdutos;
    } else {
        gradeVazia_ = std::make_unique<TDBGrid>();
        grade_ = gradeVazia_.get();
    }
    grade_->SetDataSource(&fonte_);
}

ListaDeTeste::~ListaDeTeste() {
    // The grids go while the data source still exists, because a grid's destructor removes its
    // listener from it.
    janela_.reset();
    gradeVazia_.reset();
}

ListaDeTeste& ListaDeTeste::Coluna(const std::string& campo, const std::string& titulo, bool visivel) {
    grade_->AddColumn(campo, titulo, 64).Visible = visivel;
    // AddColumn has already applied the column as visible, so the changed visibility has to be
    // applied again.
    grade_->ColumnsChanged();
    return *this;
}

std::string ListaDeProdutos(int registros) {
    // The limit is appended as text, so the list's SQL must end where a LIMIT may follow; 5 adds "
    // LIMIT 5".
    return std::string(SQL_LISTA_PRODUTOS) + " LIMIT " + std::to_string(registros);
}
