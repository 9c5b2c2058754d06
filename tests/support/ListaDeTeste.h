#pragma once
// A query opened on the private MariaDB, with scroll handlers that count how
// often they ran, and the columns an export reads: those of the main
// window's own grid (its five), or a description the test writes, with no
// widget at all.

#include <memory>
#include <string>

#include "app/UColunasExportadas.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/db/DataSource.h"

class PrivateMariaDb;
class TDBGrid;
class TFPrincipal;

class ListaDeTeste {
public:
    enum TGrade { GradeDaJanela, SemJanela };
    ListaDeTeste(const PrivateMariaDb& db, const std::string& sql, TGrade grade);
    ~ListaDeTeste();

    ListaDeTeste& Coluna(const std::string& campo, const std::string& titulo, bool visivel = true);
    ListaDeTeste& ComColunas(const TColunas& colunas);

    // The window's grid's description, or the test's.
    TColunas Colunas() const;
    TMyQuery* Dados() { return &consulta_; }
    TDBGrid* Grade();  // the window's; nullptr without a window
    TMyQuery& Consulta() { return consulta_; }

    int BeforeScrolls = 0;
    int AfterScrolls = 0;

private:
    TMyConnection conexao_;
    TMyQuery consulta_;
    TDataSource fonte_;
    std::unique_ptr<TFPrincipal> janela_;
    TColunas colunas_;
};

// The main window's list, cut to its first records.
std::string ListaDeProdutos(int registros);
