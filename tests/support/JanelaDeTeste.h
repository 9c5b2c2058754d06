#pragma once
// The main window over a private MariaDB, with sistema_qel.ini written in a
// folder that stands for the executable's directory.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/UPrincipal.h"
#include "data/DeploySettings.h"
#include "platform/automation/Automation.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/TestUtil.h"
#include "tests/support/PrivateMariaDb.h"
#include "tests/support/ScriptedAutomation.h"

inline QByteArray IniDaLoja(const PrivateMariaDb& db, const QByteArray& extra = {}) {
    const QByteArray senha = testutil::Embaralhar(testutil::Bytes(db.Password()), DeploySettings::ChaveSenha, 0x5A);
    return "[ip]\r\nlocal=127.0.0.1:" + QByteArray::number(db.Port()) +
           "\r\ndatabase=" + testutil::Bytes(db.Database()) + "\r\nusuario=" + testutil::Bytes(db.User()) +
           "\r\nsenha=" + senha + "\r\n" + extra;
}

// Rows as "a|b|c", NULL as nulo; texto(value) writes each value.
template <typename Texto>
QStringList LinhasDe(const SqlRows& rows, const QString& nulo, Texto texto) {
    QStringList linhas;
    for (const SqlRow& r : rows) {
        QStringList campos;
        for (const auto& c : r) campos << (c ? texto(QString::fromStdString(*c)) : nulo);
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas;
}
inline QStringList LinhasDe(const SqlRows& rows, const QString& nulo) {
    return LinhasDe(rows, nulo, [](const QString& valor) { return valor; });
}

// Every product, every column, NULL told from empty.
inline QStringList TodosOsProdutos(const PrivateMariaDb& db) {
    return LinhasDe(db.Query("SELECT * FROM produto ORDER BY 1"), "NULL",
                    [](const QString& valor) { return "'" + valor + "'"; });
}

// A data folder of the test's own as $XDG_DATA_HOME: the journal goes there.
inline std::unique_ptr<QTemporaryDir> DadosProprios() {
    auto dados = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", dados->filePath("share").toUtf8());
    return dados;
}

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
