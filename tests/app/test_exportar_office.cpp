/*
 * Runs the spreadsheet export against a scripted automation server that logs each call as text,
 * and compares that log, the data array and the message boxes with expected values. The helpers at
 * the top build the expected log from the same call paths the server reports, so a change in the
 * export's call order shows up as a list mismatch. Each export test makes its own list and
 * scripted server, installs the server as provider, then runs the export and checks calls, cursor
 * and scroll handlers. The database is shared by the whole run and is created once before the
 * first test.
 */
#include <QtTest>

#include "app/UExportarOffice.h"
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/ListaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/PrivateMariaDb.h"
#include "tests/support/ScriptedAutomation.h"

// Test data columns and QFETCH carry their values through Qt's metatype system, so std::string has
// to be declared to it before it can be a column type.
Q_DECLARE_METATYPE(std::string)

namespace {

// The paths the scripted objects get, named after the calls that made them.
const QString kSm = QStringLiteral("ServiceManager");
// Every property struct comes from the same call and so has the same path. The log cannot tell one
// struct from another; only the order of the puts shows which property is being filled.
const QString kEstrutura = kSm + ".Bridge_GetStruct(\"com.sun.star.beans.PropertyValue\")";
const QString kDesktop = kSm + ".createInstance(\"com.sun.star.frame.Desktop\")";
// An array argument is logged by its bounds alone. Array(0..2) stands for the three load
// properties, whose contents are checked through the puts that come before the load.
const QString kDocumento = kDesktop + ".LoadComponentFromURL(\"private:factory/scalc\",\"_blank\",0,Array(0..2))";
const QString kPlanilha = kDocumento + ".Sheets.getByIndex(0)";
const QString kAjudante = kSm + ".createInstance(\"com.sun.star.frame.DispatchHelper\")";
// A call without arguments adds its bare name to the path, while its own log entry ends in "()".
// That is why the parentheses are missing here but present in the call texts below.
const QString kQuadro = kDocumento + ".getCurrentController.getFrame";

// The name is quoted here but the value is inserted as it stands, so a text value must arrive with
// its own quotes: "True" and "100" go bare, "\"$A$1\"" does not.
QStringList Propriedade(const QString& nome, const QString& valor) {
    return {"call " + kSm + ".Bridge_GetStruct(\"com.sun.star.beans.PropertyValue\")",
            "put " + kEstrutura + ".Name = \"" + nome + "\"", "put " + kEstrutura + ".Value = " + valor};
}

// Seven log entries: three for the single property, then controller, frame, helper and the
// dispatch itself. The property is filled before the frame is fetched, and the helper is created
// again for each dispatch, so none of these entries can be shared between two dispatches.
QStringList Dispatch(const QString& comando, const QString& nome, const QString& valor) {
    return Propriedade(nome, valor) +
           QStringList{
               "call " + kDocumento + ".getCurrentController()",
               "call " + kDocumento + ".getCurrentController.getFrame()",
               "call " + kSm + ".createInstance(\"com.sun.star.frame.DispatchHelper\")",
               "call " + kAjudante + ".executeDispatch(" + kQuadro + ",\"" + comando + "\",\"\",0,Array(0..0))"};
}

// The format command carries no range and acts on the current selection, so the range has to be
// selected by the GoToCell dispatch first.
QStringList Formato(const QString& intervalo, int chave) {
    return Dispatch(".uno:GoToCell", "ToPoint", "\"" + intervalo + "\"") +
           Dispatch(".uno:NumberFormatValue", "NumberFormatValue", QString::number(chave));
}

// The fixed opening of an export, up to the first sheet. It is also the complete log when the list
// has no records, which semDados relies on.
QStringList Inicio() {
    return QStringList{"create ServiceManager", "call " + kSm + ".createInstance(\"com.sun.star.frame.Desktop\")"} +
           Propriedade("Hidden", "True") + Propriedade("Overwrite", "True") + Propriedade("OptimalWidth", "True") +
           QStringList{"call " + kDesktop + ".LoadComponentFromURL(\"private:factory/scalc\",\"_blank\",0,Array(0..2))",
                       "call " + kDocumento + ".Sheets()", "call " + kDocumento + ".Sheets.getByIndex(0)"};
}

// Only what the dispatches were given: property names and values, commands.
QStringList Despachos(const ScriptedAutomation& office) {
    QStringList d;
    // Stays false until the load call, so the Hidden, Overwrite and OptimalWidth puts that prepare
    // the load are left out.
    bool carregado = false;
    for (const ScriptedCall& c : office.Calls()) {
        carregado = carregado || c.Member == "LoadComponentFromURL";
        // Matching the struct's path also drops the later OptimalWidth put, which is made on the
        // sheet's columns and not on a property.
        if (carregado && c.Kind == ScriptedCallKind::Put && c.Object == kEstrutura.toStdString())
            d << QString::fromStdString(c.Member + "=" + c.Args[0]);
        // Argument 0 is the frame and argument 1 the command. Args holds rendered text, so the
        // command keeps its quotes in the result.
        if (c.Member == "executeDispatch") d << QString::fromStdString(c.Args[1]);
    }
    return d;
}

// The data array handed to setDataArray.
VarArray DadosEscritos(const ScriptedAutomation& office) {
    // Throws instead of using QCOMPARE, because that macro leaves the function with a plain return
    // and this one has to return a value.
    const auto chamadas = office.CallsOf("setDataArray");
    if (chamadas.size() != 1 || chamadas[0].Values.size() != 1) throw Exception("no single setDataArray");
    return chamadas[0].Values[0].AsArray();
}

}  // namespace

// The Office export against a scripted "com.sun.star.ServiceManager", over
// lists read from the private MariaDB; its two addressing helpers.
class TestExportarOffice : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample", "exportacao"});
    }

    void letraDaColuna_data() {
        QTest::addColumn<int>("coluna");
        QTest::addColumn<std::string>("letras");
        // The cases sit on the edges: 25 is the last single letter, 26 starts the pairs, and 103
        // is CZ (78 is CA, plus 25). From 104 on the answer stays at DA, and -1 gives DA too.
        const std::pair<int, const char*> casos[] = {{0, "A"},    {25, "Z"},   {26, "AA"},  {51, "AZ"},   {52, "BA"},
                                                     {103, "CZ"}, {104, "DA"}, {105, "DA"}, {1000, "DA"}, {-1, "DA"}};
        for (const auto& [coluna, letras] : casos)
            QTest::newRow(std::to_string(coluna).c_str()) << coluna << std::string(letras);
    }
    void letraDaColuna() {
        QFETCH(int, coluna);
        QFETCH(std::string, letras);
        QCOMPARE(LetraDaColuna(coluna), letras);
    }

    void montarIntervalo_data() {
        QTest::addColumn<QList<int>>("posicao");
        QTest::addColumn<std::string>("intervalo");
        // The four numbers are first column, first row, last column, last row. Columns count from
        // 0 and rows from 1, so {4, 1, 4, 101} gives $E$1:$E$101.
        QTest::newRow("A1") << QList<int>{0, 1, 0, 1} << std::string("$A$1:$A$1");
        QTest::newRow("E101") << QList<int>{4, 1, 4, 101} << std::string("$E$1:$E$101");
        QTest::newRow("B11") << QList<int>{1, 1, 1, 11} << std::string("$B$1:$B$11");
    }
    void montarIntervalo() {
        QFETCH(QList<int>, posicao);
        QFETCH(std::string, intervalo);
        QCOMPARE(MontarIntervalo(posicao[0], posicao[1], posicao[2], posicao[3]), intervalo);
    }

    // Three records and the window's five columns: the members in order,
    // with the load properties, the dispatches and the one setDataArray.
    void sequenciaDeChamadas() {
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation office("ServiceManager");
        // Starts at a value that differs from the hourglass, so the check below also fails if the
        // setDataArray answer never runs.
        int cursorDurante = -1;
        // The comma expression stores the cursor seen during the call and then returns an empty
        // Variant as the call's result.
        office.Answer("setDataArray", [&](const ScriptedCall&) { return cursorDurante = Screen::Cursor(), Variant(); });
        // Declared after the scripted server, so it is destroyed before it and the provider does
        // not outlast the object its factory came from.
        ScopedAutomationProvider provedor("com.sun.star.ServiceManager", office.Factory());
        BoxAnswerer caixas;

        ExportarParaOffice(lista.Colunas(), lista.Dados());

        // produto_id is an integer: no format; the four texts take key 100.
        const QString faixa = kPlanilha + ".getCellRangeByPosition(0,0,4,3)";
        const QString colunas = kDocumento + ".GetCurrentController.GetActiveSheet.GetColumns";
        const QString janela = kQuadro + ".getContainerWindow";
        QStringList esperado = Inicio() + Formato("$B$1:$B$4", 100) + Formato("$C$1:$C$4", 100) +
                               Formato("$D$1:$D$4", 100) + Formato("$E$1:$E$4", 100) +
                               Dispatch(".uno:GoToCell", "ToPoint", "\"$A$1\"");
        // These positions are column, row, last column, last row, all counted from 0. (0,0,4,3)
        // therefore covers A1:E4, the title row and three records, while the format ranges above
        // count the same rows from 1 to 4.
        esperado << "call " + kPlanilha + ".getCellRangeByPosition(0,0,4,3)"
                 << "call " + faixa + ".setDataArray(Array(0..3))"
                 << "call " + kDocumento + ".GetCurrentController()"
                 << "call " + kDocumento + ".GetCurrentController.GetActiveSheet()"
                 << "call " + kDocumento + ".GetCurrentController.GetActiveSheet.GetColumns()"
                 << "put " + colunas + ".OptimalWidth = True"
                 << "call " + kDocumento + ".getCurrentController()"
                 << "call " + kQuadro + "()"
                 << "call " + janela + "()"
                 << "call " + janela + ".setVisible(True)";
        // Compares the entire log, so an extra, missing or reordered call fails, not just a wrong
        // one.
        QCOMPARE(office.CallTexts(), esperado);
        QVERIFY(caixas.Boxes().empty());

        const VarArray dados = DadosEscritos(office);
        const VarArray titulos = dados(0).AsArray();
        QCOMPARE(titulos.LowBound(1), 0);
        QCOMPARE(titulos.HighBound(1), 4);
        QCOMPARE(titulos(2).AsString(), std::string("Descrição do Produto"));
        const VarArray primeira = dados(1).AsArray();
        QCOMPARE(primeira(0).VarType(), varInteger);
        QCOMPARE(primeira(0).AsInteger(), 10);
        QCOMPARE(primeira(1).AsString(), std::string("7891058001155"));
        // The barcode has to arrive as text: as a number it would lose its three leading zeros.
        QCOMPARE(dados(2).AsArray()(1).AsString(), std::string("0007896422501"));
        QCOMPARE(dados(2).AsArray()(4).AsString(), std::string());  // coalesce(NULL, "")

        QCOMPARE(cursorDurante, int(crHourGlass));
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QCOMPARE(lista.Consulta().RecNo(), 1);
        // Three records are read, yet each scroll handler runs once and not once per record.
        QCOMPARE(lista.BeforeScrolls, 1);
        QCOMPARE(lista.AfterScrolls, 1);
    }

    // Every kind: the format keys (title cell included), the elements, a
    // column without a field, a cell that fails below one that did not.
    void tiposDeCampo() {
        ListaDeTeste lista(*db, "SELECT * FROM exportacao_tipos ORDER BY ordem", ListaDeTeste::SemJanela);
        // Nine columns are declared and the hidden one is skipped, so eight are exported. Those
        // after it move up one place: Inteiro lands at index 6 and Sem sinal at 7.
        lista.Coluna("ordem", "Ordem")
            .Coluna("codigo", "Código")
            .Coluna("valor", "Valor")
            .Coluna("quando", "Quando")
            .Coluna("grande", "Grande")
            .Coluna("nenhum", "Sem campo")
            .Coluna("oculta", "Oculta", false)
            .Coluna("inteiro", "Inteiro")
            .Coluna("semsinal", "Sem sinal");
        ScriptedAutomation office("ServiceManager");
        ScopedAutomationProvider provedor("com.sun.star.ServiceManager", office.Factory());

        ExportarParaOffice(lista.Colunas(), lista.Dados());

        // Just B, C and D get a format: 100 for text, 4 for the decimal, 36 for the date. Rows 1
        // to 5 are the title and four records. The remaining columns cause no dispatch, and the
        // final GoToCell puts the selection back on A1.
        QCOMPARE(
            Despachos(office),
            (QStringList{
                "Name=\"ToPoint\"",  "Value=\"$B$1:$B$5\"",        "\".uno:GoToCell\"", "Name=\"NumberFormatValue\"",
                "Value=100",         "\".uno:NumberFormatValue\"", "Name=\"ToPoint\"",  "Value=\"$C$1:$C$5\"",
                "\".uno:GoToCell\"", "Name=\"NumberFormatValue\"", "Value=4",           "\".uno:NumberFormatValue\"",
                "Name=\"ToPoint\"",  "Value=\"$D$1:$D$5\"",        "\".uno:GoToCell\"", "Name=\"NumberFormatValue\"",
                "Value=36",          "\".uno:NumberFormatValue\"", "Name=\"ToPoint\"",  "Value=\"$A$1\"",
                "\".uno:GoToCell\""}));
        QCOMPARE(office.CallsOf("getCellRangeByPosition").at(0).Args, (std::vector<std::string>{"0", "0", "7", "4"}));

        const VarArray dados = DadosEscritos(office);
        QCOMPARE(dados.LowBound(1), 0);
        QCOMPARE(dados.HighBound(1), 4);
        const std::vector<Variant> titulos = {"Ordem",  "Código",    "Valor",   "Quando",
                                              "Grande", "Sem campo", "Inteiro", "Sem sinal"};
        QCOMPARE(dados(0).AsArray().Elements(), titulos);
        // Two kinds of nothing are told apart: a column without a field gives an empty Variant,
        // while a null or failing value gives an empty string.
        const Variant vazio;
        const std::string nada;
        // Grande goes out as text whatever its size, even -5. Sem sinal depends on the value:
        // 4294967295 does not fit an int32_t and becomes text, while 7 stays an integer. Dates are
        // whole day numbers.
        const std::vector<std::vector<Variant>> linhas = {
            {int32_t{1}, "0012345", 2.12, int32_t{1}, "9007199254740993", vazio, int32_t{42}, "4294967295"},
            {int32_t{2}, "0000007", 2.13, nada, nada, vazio, nada, int32_t{7}},  // zero date: NULL
            {int32_t{3}, nada, -2.12, int32_t{45358}, "-5", vazio, int32_t{-7}, nada},
            {int32_t{4}, nada, 0.0, nada, nada, vazio, nada, nada}};
        for (int r = 1; r <= 4; ++r) {
            const std::vector<Variant>& linha = dados(r).AsArray().Elements();
            QCOMPARE(linha.size(), size_t(8));
            for (size_t j = 0; j < linha.size(); ++j) {
                // Row 0 of the data array holds the titles, so record r is compared with expected
                // row r - 1.
                const Variant& esperado = linhas[r - 1][j];
                QVERIFY2(linha[j].VarType() == esperado.VarType(), qPrintable(QStringLiteral("%1,%2").arg(r).arg(j)));
                // QCOMPARE allows a tiny rounding difference between doubles, which the plain ==
                // used for the other kinds would not.
                if (esperado.VarType() == varDouble) QCOMPARE(linha[j].AsDouble(), esperado.AsDouble());
                else QVERIFY2(linha[j] == esperado, qPrintable(QStringLiteral("%1,%2").arg(r).arg(j)));
            }
        }
    }

    // The suite cannot start: the plain message, then EAbort; the cursor
    // was never touched.
    void falhaNoInicio_data() {
        QTest::addColumn<QString>("membro");
        for (const char* m : {"CreateOleObject", "createInstance", "Bridge_GetStruct", "Value", "LoadComponentFromURL",
                              "Sheets", "getByIndex"})
            QTest::newRow(m) << m;
    }
    void falhaNoInicio() {
        QFETCH(QString, membro);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation office("ServiceManager");
        // Fails the first use of the member. The text "Sem office" must not reach the user: the
        // box expected below shows a fixed message.
        office.FailOn(membro.toStdString(), 1, "Sem office");
        ScopedAutomationProvider provedor("com.sun.star.ServiceManager", office.Factory());
        BoxAnswerer caixas;

        QVERIFY_THROWS_EXCEPTION(EAbort, ExportarParaOffice(lista.Colunas(), lista.Dados()));

        QCOMPARE(caixas.Texts(), std::vector<std::string>{"Não foi possivel abrir o office!"});
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Apagar Mensagem na Venda"));
        QCOMPARE(caixas.Boxes()[0].Style, 0);
        QVERIFY(!caixas.Boxes()[0].WaitCursor);
        QVERIFY(office.CallsOf("getCellRangeByPosition").empty());
        QCOMPARE(lista.BeforeScrolls, 0);
    }

    // A failure after the start: the plain message with a lone CR, shown
    // with the default cursor; a normal return; the document left hidden.
    // The list is walked while setDataArray reads its rows: a failure before
    // leaves it on its first record, and going back there runs no handler.
    void falhaNoMeio_data() {
        QTest::addColumn<QString>("membro");
        QTest::addColumn<int>("ocorrencia");
        QTest::addColumn<int>("rolagens");  // each scroll handler's runs
        // The second dispatch is the first column's number format; the first one selects its
        // range.
        QTest::newRow("despacho") << "executeDispatch" << 2 << 0;
        QTest::newRow("faixa") << "getCellRangeByPosition" << 1 << 0;
        QTest::newRow("dados") << "setDataArray" << 1 << 1;
        // Counts uses of the member itself. The load property called OptimalWidth is a string put
        // into Name, so it does not use up this first occurrence.
        QTest::newRow("largura") << "OptimalWidth" << 1 << 1;
        QTest::newRow("visível") << "setVisible" << 1 << 1;
    }
    void falhaNoMeio() {
        QFETCH(QString, membro);
        QFETCH(int, ocorrencia);
        QFETCH(int, rolagens);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        ScriptedAutomation office("ServiceManager");
        office.FailOn(membro.toStdString(), ocorrencia, "Falha do office");
        ScopedAutomationProvider provedor("com.sun.star.ServiceManager", office.Factory());
        BoxAnswerer caixas;

        ExportarParaOffice(lista.Colunas(), lista.Dados());

        QCOMPARE(caixas.Texts(),
                 std::vector<std::string>{"Ocorreu um problema durande a geração do arquivo.\rErro: Falha do office"});
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Apagar Mensagem na Venda"));
        QCOMPARE(caixas.Boxes()[0].Style, 0);
        QVERIFY(!caixas.Boxes()[0].WaitCursor);
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QCOMPARE(lista.Consulta().RecNo(), 1);
        // Both handlers must still be assigned after the failure, or the window would stop
        // reacting to scrolling.
        QVERIFY(lista.Consulta().BeforeScroll && lista.Consulta().AfterScroll);
        QCOMPARE(lista.BeforeScrolls, rolagens);
        QCOMPARE(lista.AfterScrolls, rolagens);
        // A failing call is logged too, so the count is 1 in the setVisible row and 0 in the
        // others, where the export stops earlier.
        QCOMPARE(office.CallsOf("setVisible").size(), size_t(membro == "setVisible"));
    }

    // No data: the information box, the default cursor, nothing written.
    void semDados() {
        ListaDeTeste lista(*db, "SELECT * FROM exportacao_tipos WHERE ordem < 0", ListaDeTeste::SemJanela);
        lista.Coluna("ordem", "Ordem");
        ScriptedAutomation office("ServiceManager");
        ScopedAutomationProvider provedor("com.sun.star.ServiceManager", office.Factory());
        BoxAnswerer caixas;

        ExportarParaOffice(lista.Colunas(), lista.Dados());

        QCOMPARE(caixas.Texts(), std::vector<std::string>{"Não há dados para sem exportados"});
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Informação..."));
        QCOMPARE(caixas.Boxes()[0].Style, 64);
        // The document has already been created when the list is found empty. The log ends at the
        // first sheet, with no setVisible, and the export returns without throwing.
        QCOMPARE(office.CallTexts(), Inicio());
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }
};

// The test class is declared in a .cpp file, so the moc file for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(TestExportarOffice)
#include "test_exportar_office.moc"
