#pragma once
// A grid over a query opened on the private MariaDB, with scroll handlers
// that count how often they ran: the main window's own grid (its five
// columns) or a bare grid whose columns the test adds.

#include <memory>
#include <string>

#include "platform/db/MyDac.h"
#include "platform/ui/DBGrid.h"

class PrivateMariaDb;
class TFPrincipal;

class ListaDeTeste {
public:
    enum TGrade { GradeDaJanela, GradeVazia };
    ListaDeTeste(const PrivateMariaDb& db, const std::string& sql, TGrade grade);
    ~ListaDeTeste();

    ListaDeTeste& Coluna(const std::string& campo, const std::string& titulo, bool visivel = true);

    TDBGrid& Grade() { return *grade_; }
    TMyQuery& Consulta() { return consulta_; }

    int BeforeScrolls = 0;
    int AfterScrolls = 0;

private:
    TMyConnection conexao_;
    TMyQuery consulta_;
    TDataSource fonte_;
    std::unique_ptr<TFPrincipal> janela_;
    std::unique_ptr<TDBGrid> gradeVazia_;
    TDBGrid* grade_ = nullptr;
};

// The main window's list, cut to its first records.
std::string ListaDeProdutos(int registros);
