#include <QTemporaryDir>
#include <QtTest>

#include "app/UExportarExcel.h"
#include "app/UExportarGrade.h"
#include "platform/automation/Automation.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/ListaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopSandbox.h"
#include "tests/support/XlsxReadBack.h"
#include "tests/support/PrivateMariaDb.h"
#include "tests/support/ScriptedAutomation.h"

namespace {

const QString kPlanilha = QStringLiteral("Application.ActiveSheet");

// The address of a cell, as the export asks for it.
QStringList Endereco(int linha, int coluna) {
    const QString celula = kPlanilha + QStringLiteral(".Cells(%1,%2)").arg(linha).arg(coluna);
    return {"get " + celula, "call " + celula + ".AddressLocal()"};
}

QString Faixa(const QString& intervalo) { return kPlanilha + ".Range(\"" + intervalo + "\")"; }

QStringList Formato(const QString& intervalo, const QString& propriedade, const QString& valor) {
    return {"get " + Faixa(intervalo), "put " + Faixa(intervalo) + "." + propriedade + " = " + valor};
}

const QStringList kInicio = {"create Application", "call Application.Workbooks()", "call Application.Workbooks.Add()",
                             "call Application.ActiveSheet()"};

// The value array the export put into the sheet.
VarArray ValoresEscritos(const ScriptedAutomation& excel) {
    const auto puts = excel.CallsOf("value");
    if (puts.size() != 1 || puts[0].Values.size() != 1) throw Exception("no single put of the values");
    return puts[0].Values[0].AsArray();
}

QString Texto(const Variant& v) { return QString::fromStdString(v.AsString()); }

// The real provider writes the workbook into a file; openpyxl reads it
// back. What went wrong, or empty.
QString ExportarEmArquivo(ListaDeTeste& lista, XlsxSheet& folha) {
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath("exportacao.xlsx").toStdString();
    ScopedAutomationProvider provedor("Excel.Application",
                                      [arquivo] { return CreateExcelApplicationSavingTo(arquivo); });
    BoxAnswerer caixas;
    ExportarParaExcel(lista.Colunas(), lista.Dados());
    if (!caixas.Boxes().empty()) return "a box: " + QString::fromStdString(caixas.Boxes()[0].Text);
    QString erro;
    folha = ReadXlsx(QString::fromStdString(arquivo), &erro);
    return erro;
}

const std::string kFalha = "Ocorreu uma falha durande a geração do arquivo.\r\nErro: ";

}  // namespace

// The Excel export against a scripted "Excel.Application" and against the
// real provider, over lists read from the private MariaDB.
class TestExportarExcel : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample", "exportacao"});
    }

    // Three records and the window's five columns: the member table in
    // order, formats before values, the range texts.
    void sequenciaDeChamadas() {
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation excel;
        excel.AnswerCellAddresses();
        int cursorDurante = -1;
        excel.Answer("Autofit", [&](const ScriptedCall&) { return cursorDurante = Screen::Cursor(), Variant(); });
        ScopedAutomationProvider provedor("Excel.Application", excel.Factory());
        BoxAnswerer caixas;

        ExportarParaExcel(lista.Colunas(), lista.Dados());

        QStringList esperado = kInicio;
        esperado << Endereco(2, 1) << Endereco(4, 1);  // produto_id: an integer gets no format
        const char* colunas[] = {"B", "C", "D", "E"};
        for (int j = 0; j < 4; ++j) {
            const QString intervalo = QStringLiteral("$%1$2:$%1$4").arg(colunas[j]);
            esperado << Endereco(2, j + 2) << Endereco(4, j + 2) << Formato(intervalo, "NumberFormat", "\"@\"");
        }
        esperado << Endereco(4, 5) << "get " + Faixa("A1:$E$4")
                 << "put " + Faixa("A1:$E$4") + ".value = Array(0..3,0..4)"
                 << "call Application.ActiveSheet.Columns()"
                 << "call Application.ActiveSheet.Columns.Autofit()"
                 << "put Application.Visible = True";
        QCOMPARE(excel.CallTexts(), esperado);
        QVERIFY(caixas.Boxes().empty());

        const VarArray valores = ValoresEscritos(excel);
        const QStringList titulos = {"Produto ID", "Código de Barras", "Descrição do Produto", "Msg. Venda Qel",
                                     "Msg. Venda Vexo"};
        for (int j = 0; j < 5; ++j) QCOMPARE(Texto(valores(0, j)), titulos[j]);
        const QStringList primeira = {"10", "7891058001155", "ACETILCISTEÍNA 600MG ENVELOPE C/16",
                                      "Oferecer o xarope infantil.", "Desconto PBM de 15% no cartão."};
        for (int j = 0; j < 5; ++j) QCOMPARE(valores(1, j).VarType(), varString);
        for (int j = 0; j < 5; ++j) QCOMPARE(Texto(valores(1, j)), primeira[j]);
        QCOMPARE(Texto(valores(2, 1)), QStringLiteral("0007896422501"));
        QCOMPARE(Texto(valores(3, 0)), QStringLiteral("30"));

        QCOMPARE(cursorDurante, int(crHourGlass));
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QCOMPARE(lista.Consulta().RecNo(), 1);
        // The walk ran no handler; putting the list back on its first record ran each once.
        QCOMPARE(lista.BeforeScrolls, 1);
        QCOMPARE(lista.AfterScrolls, 1);
        QVERIFY(lista.Consulta().BeforeScroll && lista.Consulta().AfterScroll);
    }

    // A hidden column and a column without a field are skipped; the
    // following columns move left.
    void colunasIgnoradas() {
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::SemJanela);
        lista.Coluna("produto_id", "Produto ID", false)
            .Coluna("nenhum", "Sem campo")
            .Coluna("barras", "Código de Barras")
            .Coluna("descricao", "Descrição do Produto");
        ScriptedAutomation excel;
        excel.AnswerCellAddresses();
        ScopedAutomationProvider provedor("Excel.Application", excel.Factory());

        ExportarParaExcel(lista.Colunas(), lista.Dados());

        QStringList esperado = kInicio;
        esperado << Endereco(2, 1) << Endereco(4, 1) << Formato("$A$2:$A$4", "NumberFormat", "\"@\"") << Endereco(2, 2)
                 << Endereco(4, 2) << Formato("$B$2:$B$4", "NumberFormat", "\"@\"") << Endereco(4, 2)
                 << "get " + Faixa("A1:$B$4") << "put " + Faixa("A1:$B$4") + ".value = Array(0..3,0..1)"
                 << "call Application.ActiveSheet.Columns()"
                 << "call Application.ActiveSheet.Columns.Autofit()"
                 << "put Application.Visible = True";
        QCOMPARE(excel.CallTexts(), esperado);
        const VarArray valores = ValoresEscritos(excel);
        QCOMPARE(Texto(valores(0, 0)), QStringLiteral("Código de Barras"));
        QCOMPARE(Texto(valores(1, 0)), QStringLiteral("7891058001155"));
        QCOMPARE(Texto(valores(0, 1)), QStringLiteral("Descrição do Produto"));
    }

    // Each kind's element and format; a cell that fails stays empty while
    // the rest of its row and column is written.
    void tiposDeCampo() {
        ListaDeTeste lista(*db, "SELECT * FROM exportacao_tipos ORDER BY ordem", ListaDeTeste::SemJanela);
        lista.Coluna("ordem", "Ordem")
            .Coluna("codigo", "Código")
            .Coluna("valor", "Valor")
            .Coluna("quando", "Quando")
            .Coluna("grande", "Grande");
        ScriptedAutomation excel;
        excel.AnswerCellAddresses();
        ScopedAutomationProvider provedor("Excel.Application", excel.Factory());

        ExportarParaExcel(lista.Colunas(), lista.Dados());

        QStringList formatos;
        for (const ScriptedCall& c : excel.Calls())
            if (c.Kind == ScriptedCallKind::Put && c.Member != "value" && c.Member != "Visible")
                formatos << QString::fromStdString(c.Text());
        QCOMPARE(formatos, (QStringList{"put " + Faixa("$B$2:$B$5") + ".NumberFormat = \"@\"",
                                        "put " + Faixa("$C$2:$C$5") + ".NumberFormat = \"#,##0.00\"",
                                        "put " + Faixa("$D$2:$D$5") + ".HorizontalAlignment = -4152"}));

        const VarArray v = ValoresEscritos(excel);
        QCOMPARE(Texto(v(1, 1)), QStringLiteral("0012345"));
        // Decimals: the currency amount rounded half to even, as numbers.
        const double decimais[] = {2.12, 2.14, -2.12, 0.0};
        for (int r = 1; r <= 4; ++r) {
            QCOMPARE(v(r, 2).VarType(), varDouble);
            QCOMPARE(v(r, 2).AsDouble(), decimais[r - 1]);
        }
        QCOMPARE(Texto(v(1, 3)), QStringLiteral("12/31/1899"));
        QCOMPARE(v(2, 3).VarType(), varString);  // the zero date reads as NULL
        QCOMPARE(Texto(v(2, 3)), QString());
        QCOMPARE(Texto(v(3, 3)), QStringLiteral("03/07/2024"));
        QCOMPARE(v(4, 3).VarType(), varString);
        QCOMPARE(Texto(v(4, 3)), QString());
        QCOMPARE(Texto(v(2, 0)), QStringLiteral("2"));  // the rest of the failing row is written
        QCOMPARE(Texto(v(2, 1)), QStringLiteral("0000007"));
        QCOMPARE(Texto(v(1, 4)), QStringLiteral("9007199254740993"));
        QCOMPARE(Texto(v(4, 4)), QString());
    }

    // Excel cannot start: the error leaves, nothing is shown, the cursor is
    // the default.
    void falhaNoInicio_data() {
        QTest::addColumn<QString>("membro");
        for (const char* m : {"CreateOleObject", "Workbooks", "Add", "ActiveSheet"}) QTest::newRow(m) << m;
    }
    void falhaNoInicio() {
        QFETCH(QString, membro);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation excel;
        excel.FailOn(membro.toStdString(), 1, "Sem Excel");
        ScopedAutomationProvider provedor("Excel.Application", excel.Factory());
        BoxAnswerer caixas;

        QVERIFY_THROWS_EXCEPTION(EOleError, ExportarParaExcel(lista.Colunas(), lista.Dados()));

        QVERIFY(caixas.Boxes().empty());
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QVERIFY(excel.CallsOf("Cells").empty());
    }

    // A failure after the start: the error box, a normal return, the list
    // back on its first record with its handlers, Excel not made visible.
    // The list is walked while the values are put: a failure before that
    // leaves it where it was, on its first record, and runs no handler.
    void falhaNoMeio_data() {
        QTest::addColumn<QString>("membro");
        QTest::addColumn<int>("ocorrencia");
        QTest::addColumn<int>("rolagens");  // each scroll handler's runs
        QTest::newRow("endereço") << "AddressLocal" << 3 << 0;
        QTest::newRow("formato") << "NumberFormat" << 2 << 0;
        QTest::newRow("valores") << "value" << 1 << 1;
        QTest::newRow("largura") << "Autofit" << 1 << 1;
    }
    void falhaNoMeio() {
        QFETCH(QString, membro);
        QFETCH(int, ocorrencia);
        QFETCH(int, rolagens);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation excel;
        excel.AnswerCellAddresses();
        excel.FailOn(membro.toStdString(), ocorrencia, "Falha do Excel");
        ScopedAutomationProvider provedor("Excel.Application", excel.Factory());
        BoxAnswerer caixas;

        ExportarParaExcel(lista.Colunas(), lista.Dados());

        QCOMPARE(caixas.Boxes().size(), size_t(1));
        QCOMPARE(caixas.Boxes()[0].Text,
                 std::string("Ocorreu uma falha durande a geração do arquivo.\r\nErro: Falha do Excel"));
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Erro..."));
        QCOMPARE(caixas.Boxes()[0].Style, 16);
        QVERIFY(excel.CallsOf("Visible").empty());
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QCOMPARE(lista.Consulta().RecNo(), 1);
        QCOMPARE(lista.BeforeScrolls, rolagens);
        QCOMPARE(lista.AfterScrolls, rolagens);
        QVERIFY(lista.Consulta().BeforeScroll && lista.Consulta().AfterScroll);
    }

    // No data: the information box, nothing written, Excel left hidden.
    void semDados() {
        ListaDeTeste lista(*db, "SELECT * FROM exportacao_tipos WHERE ordem < 0", ListaDeTeste::SemJanela);
        lista.Coluna("ordem", "Ordem");
        ScriptedAutomation excel;
        ScopedAutomationProvider provedor("Excel.Application", excel.Factory());
        BoxAnswerer caixas;

        ExportarParaExcel(lista.Colunas(), lista.Dados());

        QCOMPARE(caixas.Texts(), std::vector<std::string>{"Não há dados para serem exportados."});
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Informação..."));
        QCOMPARE(caixas.Boxes()[0].Style, 64);
        QCOMPARE(excel.CallTexts(), kInicio);
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }

    // The real provider writes the workbook; openpyxl reads it back.
    void pastaDeTrabalhoReal() {
        ListaDeTeste lista(*db, "SELECT * FROM exportacao_tipos ORDER BY ordem", ListaDeTeste::SemJanela);
        lista.Coluna("ordem", "Ordem").Coluna("codigo", "Código").Coluna("valor", "Valor").Coluna("quando", "Quando");
        XlsxSheet folha;
        const QString erro = ExportarEmArquivo(lista, folha);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(folha.MaxRow, 5);
        QCOMPARE(folha.At("A1").Value.toString(), QStringLiteral("Ordem"));
        QCOMPARE(folha.At("B1").Value.toString(), QStringLiteral("Código"));
        QCOMPARE(folha.At("D1").Value.toString(), QStringLiteral("Quando"));
        QCOMPARE(folha.At("C1").NumberFormat, QStringLiteral("General"));  // titles take no format
        // Leading zeros kept under "@", down to the last data row.
        QCOMPARE(folha.At("B2").Value.toString(), QStringLiteral("0012345"));
        QCOMPARE(folha.At("B2").Type, QStringLiteral("s"));
        QCOMPARE(folha.At("B2").NumberFormat, QStringLiteral("@"));
        QCOMPARE(folha.At("B5").NumberFormat, QStringLiteral("@"));
        // A decimal rounded half to even, stored as a number.
        QCOMPARE(folha.At("C2").Type, QStringLiteral("n"));
        QCOMPARE(folha.At("C2").Value.toDouble(), 2.12);
        QCOMPARE(folha.At("C3").Value.toDouble(), 2.14);
        QCOMPARE(folha.At("C2").NumberFormat, QStringLiteral("#,##0.00"));
        QCOMPARE(folha.At("C5").NumberFormat, QStringLiteral("#,##0.00"));
        // Dates as "MM/dd/yyyy" text aligned right; a NULL date empty.
        QCOMPARE(folha.At("D4").Value.toString(), QStringLiteral("03/07/2024"));
        QCOMPARE(folha.At("D4").Type, QStringLiteral("s"));
        QCOMPARE(folha.At("D4").Alignment, QStringLiteral("right"));
        QCOMPARE(folha.At("D5").PythonType, QStringLiteral("NoneType"));
        QCOMPARE(folha.At("D5").Alignment, QStringLiteral("right"));
    }

    // The window's list with a message longer than a cell holds: the
    // workbook is kept, that cell holds the message's first 32,767
    // characters, every other cell is whole. The ids are numbers; the bar
    // codes, under "@", text with their zeros.
    void mensagemMaiorQueUmaCelula() {
        const std::string original = db->Query("SELECT msgvenda FROM produto WHERE produto_id = 20")[0][0].value();
        db->Exec("UPDATE produto SET msgvenda = LEFT(REPEAT('Reter a receita. ', 2353), 39999) WHERE produto_id = 20");
        const auto restaura = qScopeGuard(
            [&] { db->Exec("UPDATE produto SET msgvenda = '" + original + "' WHERE produto_id = 20"); });
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        XlsxSheet folha;
        const QString erro = ExportarEmArquivo(lista, folha);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(folha.MaxRow, 4);
        const QString longa = folha.At("D3").Value.toString();
        QCOMPARE(longa.size(), 32767);
        QVERIFY(QString("Reter a receita. ").repeated(2353).startsWith(longa));
        QCOMPARE(folha.At("D2").Value.toString(), QStringLiteral("Oferecer o xarope infantil."));
        QCOMPARE(folha.At("D4").Value.toString(), QStringLiteral("Antibiótico: reter a receita (2ª via)."));
        QCOMPARE(folha.At("C3").Value.toString(), QStringLiteral("ALGODÃO HIDRÓFILO 50G"));
        for (const char* id : {"A2", "A3", "A4"}) QCOMPARE(folha.At(id).Type, QStringLiteral("n"));
        QCOMPARE(folha.At("A3").Value.toInt(), 20);
        QCOMPARE(folha.At("A1").Type, QStringLiteral("s"));
        QCOMPARE(folha.At("B3").Type, QStringLiteral("s"));
        QCOMPARE(folha.At("B3").Value.toString(), QStringLiteral("0007896422501"));
    }

    // Showing the workbook on the desktop fails: the export's failure box,
    // naming what failed; nothing is written anywhere.
    void falhaAoMostrar_data() {
        QTest::addColumn<QByteArray>("visualizador");  // what the viewer does after it is started
        QTest::addColumn<bool>("pastaBloqueada");      // the documents folder lies under a file
        QTest::addColumn<QString>("motivo");
        QTest::newRow("pasta que não se cria") << QByteArray() << true
                                               << "Não foi possível criar a pasta das planilhas %1/Apagar Mensagem na "
                                                  "Venda: um dos nomes do caminho não é uma pasta.";
        QTest::newRow("visualizador que falha")
            << QByteArray("exit 1") << false << "o xdg-open terminou com o código 4";
    }
    void falhaAoMostrar() {
        QFETCH(QByteArray, visualizador);
        QFETCH(bool, pastaBloqueada);
        QFETCH(QString, motivo);
        DesktopSandbox mesa;
        mesa.RegisterXlsxViewer(visualizador);
        const QString documentos = mesa.Dir("home/arquivo/Documentos");
        if (pastaBloqueada) {
            QFile arquivo(mesa.Dir("home/arquivo"));
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
        }
        mesa.SetDocumentsFolder(documentos);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScopedAutomationProvider provedor("Excel.Application", CreateExcelApplication);
        BoxAnswerer caixas;

        ExportarParaExcel(lista.Colunas(), lista.Dados());

        QCOMPARE(caixas.Boxes().size(), size_t(1));
        const QString texto = QString::fromStdString(caixas.Boxes()[0].Text);
        QVERIFY2(texto.startsWith(QString::fromStdString(kFalha)), qPrintable(texto));
        QVERIFY2(texto.contains(pastaBloqueada ? motivo.arg(documentos) : motivo), qPrintable(texto));
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Erro..."));
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QCOMPARE(lista.Consulta().RecNo(), 1);
        if (pastaBloqueada) {
            QCOMPARE(mesa.XlsxFiles(), QStringList());
            QCOMPARE(mesa.OpenedPaths(), QStringList());
        } else {
            QCOMPARE(mesa.XlsxFiles().size(), 1);  // kept for the user, though not shown
        }
    }

    // The program registered for .xlsx files was removed but its entry is
    // still named: that is no Excel, and the Calc export runs; with no
    // office either, the question.
    void associacaoVencida_data() {
        QTest::addColumn<bool>("officeAbre");
        QTest::addColumn<QStringList>("caixas");
        QTest::newRow("office abre") << true << QStringList{};
        QTest::newRow("nem office")
            << false
            << QStringList{"Não foi possivel abrir o office!",
                           "Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?"};
    }
    void associacaoVencida() {
        QFETCH(bool, officeAbre);
        QFETCH(QStringList, caixas);
        DesktopSandbox mesa;
        mesa.RegisterXlsxEntry("libreoffice-calc.desktop",
                               "[Desktop Entry]\nType=Application\nName=Calc\nTryExec=amv-removido-libreoffice\n"
                               "Exec=amv-removido-libreoffice --calc %U\n");
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation office("ServiceManager");
        if (!officeAbre) office.FailOn("CreateOleObject");
        ScopedAutomationProvider excel("Excel.Application", CreateExcelApplication);
        ScopedAutomationProvider calc("com.sun.star.ServiceManager", office.Factory());
        BoxAnswerer respostas({QMessageBox::Ok, QMessageBox::Yes});

        ExportarGrade(lista.Colunas(), lista.Dados());

        QStringList mostradas;
        for (const std::string& t : respostas.Texts()) mostradas << QString::fromStdString(t);
        QCOMPARE(mostradas, caixas);
        QCOMPARE(office.CallsOf("setVisible").size(), size_t(officeAbre));
        QCOMPARE(mesa.XlsxFiles(), QStringList());
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }
};

QTEST_MAIN(TestExportarExcel)
#include "test_exportar_excel.moc"
