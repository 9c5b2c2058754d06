/*
 * Runs the grid export against two scripted automation servers, one answering for Excel and one
 * for the Office suite, over three products read from a private MariaDB. A test chooses the route
 * by making a named member of a script fail, then judges the result by the calls each script
 * recorded, the boxes shown and the value returned. The database is created once and shared by the
 * tests, while lists, scripts and providers are made anew in each run.
 */
#include <QApplication>
#include <QtTest>

#include "app/UExportarGrade.h"
#include "platform/automation/Automation.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/ListaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/PrivateMariaDb.h"
#include "tests/support/ScriptedAutomation.h"

namespace {
const QString kPergunta = QStringLiteral(
    "Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?");
}

// The routes of the export: Excel, the Office suite when Excel cannot
// start, the question when neither can.
class TestExportarGrade : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
    }

    void rotas_data() {
        QTest::addColumn<QString>("falhaExcel");   // the Excel member that fails; empty: none
        QTest::addColumn<QString>("falhaOffice");  // the same for the Office suite
        QTest::addColumn<int>("resposta");         // to the question, after the Office's message
        QTest::addColumn<bool>("aborta");
        QTest::addColumn<QStringList>("caixas");  // the texts shown, in order
        QTest::addColumn<bool>("excelVisivel");
        QTest::addColumn<bool>("officeVisivel");
        QTest::addColumn<bool>("retorno");  // what it returns when it does not abort

        // Held as int because the column is declared int, and Qt Test requires the streamed type
        // to match the column's type.
        const int sim = QMessageBox::Yes, nao = QMessageBox::No;
        QTest::newRow("excel funciona") << ""
                                        << "" << sim << false << QStringList{} << true << false << true;
        QTest::newRow("excel falha, office funciona") << "CreateOleObject"
                                                      << "" << sim << false << QStringList{} << false << true << true;
        // Excel is created here and fails only at the last step of its start; that still counts as
        // not started, so the Office suite takes over without a box.
        QTest::newRow("excel sem planilha, office funciona")
            << "ActiveSheet"
            << "" << sim << false << QStringList{} << false << true << true;
        const QStringList ambos = {"Não foi possivel abrir o office!", kPergunta};
        // Answering yes makes the export return true although neither program was made visible.
        QTest::newRow("ambos falham, sim") << "CreateOleObject"
                                           << "CreateOleObject" << sim << false << ambos << false << false << true;
        // The Office suite is created but cannot load a document, which leads to the same two
        // boxes. Answering no raises EAbort, so the false in the last column is never compared.
        QTest::newRow("ambos falham, não") << "CreateOleObject"
                                           << "LoadComponentFromURL" << nao << true << ambos << false << false << false;
        // Autofit comes after the values are put, so Excel has already started: its error box is
        // shown, the export returns false, and neither the Office suite nor the question follows.
        QTest::newRow("excel falha no meio")
            << "Autofit"
            << "" << sim << false
            << QStringList{"Ocorreu uma falha durande a geração do arquivo.\r\nErro: Scripted failure"} << false
            << false << false;
    }
    void rotas() {
        QFETCH(QString, falhaExcel);
        QFETCH(QString, falhaOffice);
        QFETCH(int, resposta);
        QFETCH(bool, aborta);
        QFETCH(QStringList, caixas);
        QFETCH(bool, excelVisivel);
        QFETCH(bool, officeVisivel);
        QFETCH(bool, retorno);

        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation excel;
        excel.AnswerCellAddresses();
        if (!falhaExcel.isEmpty()) excel.FailOn(falhaExcel.toStdString());
        ScriptedAutomation office("ServiceManager");
        if (!falhaOffice.isEmpty()) office.FailOn(falhaOffice.toStdString());
        // The providers are declared after the scripts whose factories they use, so they are
        // destroyed before them.
        ScopedAutomationProvider usaExcel("Excel.Application", excel.Factory());
        ScopedAutomationProvider usaOffice("com.sun.star.ServiceManager", office.Factory());
        // Answers in the order the boxes appear: Ok for the first message, the row's answer for
        // the question. Rows with fewer boxes leave the rest unused.
        BoxAnswerer respostas({QMessageBox::Ok, QMessageBox::StandardButton(resposta)});

        bool abortou = false;
        bool retornou = false;
        try {
            retornou = ExportarGrade(lista.Colunas(), lista.Dados());
        } catch (const EAbort&) {
            abortou = true;
        }

        QCOMPARE(abortou, aborta);
        // After an abort nothing was assigned to retornou, so there is no result to compare.
        if (!aborta) QCOMPARE(retornou, retorno);
        QStringList mostradas;
        for (const std::string& t : respostas.Texts()) mostradas << QString::fromStdString(t);
        QCOMPARE(mostradas, caixas);
        // The bool becomes a count: exactly one call when the program must be shown, none
        // otherwise.
        QCOMPARE(excel.CallsOf("Visible").size(), size_t(excelVisivel));
        QCOMPARE(office.CallsOf("setVisible").size(), size_t(officeVisivel));
        // The Office suite is started only when Excel could not start.
        const bool excelIniciou = excel.CallsOf("ActiveSheet").size() == 1 && !excel.CallsOf("ActiveSheet")[0].Failed;
        // Equality checks both directions: no Office call at all once Excel has started, and at
        // least one when it has not.
        QCOMPARE(office.Calls().empty(), excelIniciou);
        QCOMPARE(Screen::Cursor(), int(crDefault));
        // Only the rows where both programs fail expect two boxes, so index 1 exists here.
        if (caixas.size() == 2) {
            const ShownBox& pergunta = respostas.Boxes()[1];
            QCOMPARE(pergunta.Caption, std::string("Confirmação..."));
            QCOMPARE(pergunta.Style, 36);
            QCOMPARE(pergunta.DefaultButton, QMessageBox::Yes);
        }
    }

    // Both exports from the product list's description and a data set, with
    // no widget made anywhere: the same titles and cells as from the window.
    void semJanela_data() {
        QTest::addColumn<bool>("excel");
        QTest::newRow("excel") << true;
        QTest::newRow("office") << false;
    }
    void semJanela() {
        QFETCH(bool, excel);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::SemJanela);
        lista.ComColunas(ColunasDaListaDeProdutos());
        ScriptedAutomation planilha;
        planilha.AnswerCellAddresses();
        ScriptedAutomation office("ServiceManager");
        // The route not under test is made to fail: with Excel failing the export must reach the
        // Office suite, and with the Office suite failing it must succeed through Excel alone.
        if (excel) office.FailOn("CreateOleObject");
        else planilha.FailOn("CreateOleObject");
        ScopedAutomationProvider usaExcel("Excel.Application", planilha.Factory());
        ScopedAutomationProvider usaOffice("com.sun.star.ServiceManager", office.Factory());

        QVERIFY(ExportarGrade(lista.Colunas(), lista.Dados()));

        // The widget list covers the whole application, so a grid left alive by an earlier test
        // would fail this too.
        QVERIFY(QApplication::allWidgets().isEmpty());
        const auto escritas = excel ? planilha.CallsOf("value") : office.CallsOf("setDataArray");
        QCOMPARE(escritas.size(), size_t(1));
        const VarArray& valores = escritas[0].Values[0].AsArray();
        // Excel receives one two-dimensional array, the Office suite an array of rows that are
        // arrays themselves. Row 0 holds the titles in both, so row 3 is the third record.
        const auto celula = [&](int linha, int coluna) {
            return excel ? valores(linha, coluna).AsString() : valores(linha).AsArray()(coluna).AsString();
        };
        QCOMPARE(celula(0, 2), std::string("Descrição do Produto"));
        QCOMPARE(celula(0, 4), std::string("Msg. Venda Vexo"));
        QCOMPARE(celula(1, 0), std::string("10"));
        QCOMPARE(celula(1, 3), std::string("Oferecer o xarope infantil."));
        QCOMPARE(celula(3, 0), std::string("30"));
    }

    // The window hands over its grid's columns as they stand: a column the
    // grid hides is not exported, and the titles are the grid's.
    void colunasDaGrade() {
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        QCOMPARE(lista.Colunas().size(), ColunasDaListaDeProdutos().size());
        ScriptedAutomation excel;
        excel.AnswerCellAddresses();
        ScopedAutomationProvider usaExcel("Excel.Application", excel.Factory());
        TDBGrid* grade = lista.Grade();
        grade->Columns(1).Visible = false;
        grade->Columns(2).Title.Caption = "Produto";

        QVERIFY(ExportarGrade(lista.Colunas(), lista.Dados()));

        const VarArray valores = excel.CallsOf("value").at(0).Values[0].AsArray();
        // The second dimension counts columns from 0: five less the hidden one leaves 0 to 3, and
        // the grid's column 2 moves to index 1.
        QCOMPARE(valores.HighBound(2), 3);
        QCOMPARE(valores(0, 1).AsString(), std::string("Produto"));
        QCOMPARE(valores(1, 1).AsString(), std::string("ACETILCISTEÍNA 600MG ENVELOPE C/16"));
    }
};

// The grid is a widget and needs the QApplication this macro creates.
QTEST_MAIN(TestExportarGrade)
#include "test_exportar_grade.moc"
