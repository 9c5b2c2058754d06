#pragma once
// The main window over a private MariaDB, with sistema_qel.ini written in a
// folder that stands for the executable's directory.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/UPrincipal.h"
#include "platform/automation/Automation.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/LojaDeTeste.h"
#include "tests/support/PrivateMariaDb.h"
#include "tests/support/ScriptedAutomation.h"

// The store's server for a whole test, with the general log in a table.
inline std::unique_ptr<PrivateMariaDb> LojaComLogGeral() {
    auto db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"});
    db->Exec("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1");
    return db;
}

// The sample store again, and an empty general log.
inline void RecarregarAmostra(PrivateMariaDb& db) {
    db.Exec(
        "DELETE FROM vexo_pbm_prod; DELETE FROM produto; DELETE FROM identificacao_servidor;"
        " TRUNCATE mysql.general_log");
    db.Load("sample");
}

// Shows the window and lets it load the list, as at start-up: shown, drawn,
// then loaded, each on a pass of the event loop.
inline void MostrarECarregar(TFPrincipal& janela) {
    janela.show();
    for (int passo = 0; passo < 3; ++passo) QCoreApplication::processEvents();
}

class JanelaDeTeste {
public:
    explicit JanelaDeTeste(const QByteArray& ini) {
        pasta.Write("sistema_qel.ini", ini);
        janela = std::make_unique<TFPrincipal>();
    }
    void Mostrar() { MostrarECarregar(*janela); }
    TMyQuery* Lista() const { return janela->dbgProdutos->DataSet(); }

    testutil::ExecutableDirFixture pasta;
    std::unique_ptr<TFPrincipal> janela;
};

// "Excel.Application" scripted while it lives: every export succeeds and is
// recorded.
struct ExcelRoteirizado {
    ExcelRoteirizado() { excel.AnswerCellAddresses(); }
    ScriptedAutomation excel;
    ScopedAutomationProvider uso{"Excel.Application", excel.Factory()};
};
