// The Office export against a real headless LibreOffice, started once for
// the whole run, in a desktop of the test's own: its own HOME (the office's
// profile), no display and no program for .xlsx files, so that
// "Excel.Application" cannot start. The sheet is read back through the
// provider's reading members.
#include <QtTest>
#include <thread>

#include "app/UExportarGrade.h"
#include "app/UExportarOffice.h"
#include "platform/automation/Automation.h"
#include "platform/automation/DispatchObject.h"
#include "platform/automation/office/OfficeProvider.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/ListaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopSandbox.h"
#include "tests/support/OfficeEnd.h"
#include "tests/support/PrivateMariaDb.h"

namespace {

const char* const kProgId = "com.sun.star.ServiceManager";
const char* const kSemOffice = "Não foi possivel abrir o office!";
const char* const kPergunta = "Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?";

// The number-format key of a cell no one formatted ("General"). A cell
// formatted with a built-in key reports that key whatever the document's
// language: with a pt-BR or de-DE profile key 36 shows 31/12/1899 or
// 31.12.1899, and the cell still reports 36.
const int kGeral = 0;

// Calc's cell content types.
enum TTipoCelula { Vazia = 0, Valor = 1, Texto = 2 };

QString Q(const std::string& texto) { return QString::fromStdString(texto); }

Variant Objeto(std::shared_ptr<IDispatch> objeto) { return Variant(std::move(objeto)); }

// What the fronted objects share: the document the export created, and
// who hears of each member called on them (by its name in small letters).
struct TFronteira {
    Variant Documento;
    std::function<void(const std::string&)> AoChamar;
};

// Stands in front of the office's own objects and hands every call on; what
// createInstance gives is fronted the same way, and the document that
// LoadComponentFromURL gives is kept, so that the test reads the sheet the
// export filled. Objects passed as arguments (the frame) are the office's own.
class Repassador : public IDispatch {
public:
    Repassador(Variant real, std::shared_ptr<TFronteira> fronteira)
        : real_(std::move(real)), fronteira_(std::move(fronteira)) {}

    Variant Invoke(std::string_view membro, InvokeKind tipo, std::vector<Variant> args) override {
        Variant resultado = real_.AsDispatch()->Invoke(membro, tipo, std::move(args));
        const std::string nome = LowerCaseName(membro);
        if (fronteira_->AoChamar) fronteira_->AoChamar(nome);
        if (nome == "loadcomponentfromurl") fronteira_->Documento = resultado;
        if (nome == "createinstance") return Objeto(std::make_shared<Repassador>(resultado, fronteira_));
        return resultado;
    }

private:
    Variant real_;
    std::shared_ptr<TFronteira> fronteira_;
};

Variant Celula(const Variant& planilha, int coluna, int linha) {
    return planilha.Call("getCellByPosition", {coluna, linha});
}

int ChaveDaCelula(const Variant& planilha, int coluna, int linha) {
    return Celula(planilha, coluna, linha).Get("NumberFormat").AsInteger();
}

Variant PrimeiraPlanilha(const Variant& documento) { return documento.Call("Sheets").Call("getByIndex", {0}); }

// "$Sheet1", or the name the office's language gives the first sheet.
QString NomeAbsoluto(const Variant& planilha) { return Q(planilha.Get("AbsoluteName").AsString()).section('.', 0, 0); }

}  // namespace

class TestExportarOfficeReal : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopSandbox> mesa;
    std::unique_ptr<PrivateMariaDb> db;
    QByteArray caminho;
    pid_t office = 0;
    Variant gerenciador;     // the office's own service manager
    Variant documentoTipos;  // what tiposDeCampo exported, for its cells

    // The office's service manager, starting the office on first use.
    void Conectar() {
        if (gerenciador.VarType() == varDispatch) return;
        gerenciador = CreateOleObject(kProgId);
        office = OfficeProcessId();
        QVERIFY(office > 0);
        EndOfficeWithTest(office);
    }

    // Runs an export with the office's service manager fronted by a
    // Repassador; the document it created (empty when it created none).
    Variant Exportar(const std::function<void()>& exportar,
                     std::function<void(const std::string&)> aoChamar = nullptr) {
        Conectar();
        auto fronteira = std::make_shared<TFronteira>(TFronteira{Variant(), std::move(aoChamar)});
        ScopedAutomationProvider provedor(kProgId,
                                          [&] { return Objeto(std::make_shared<Repassador>(gerenciador, fronteira)); });
        exportar();
        return fronteira->Documento;
    }

    // The export of one column of each kind, made once for the functions
    // that read its cells (or by the first of them run alone).
    void ExportarTipos() {
        if (documentoTipos.VarType() == varDispatch) return;
        ListaDeTeste lista(*db, "SELECT * FROM exportacao_tipos ORDER BY ordem", ListaDeTeste::SemJanela);
        lista.Coluna("codigo", "Código")
            .Coluna("valor", "Valor")
            .Coluna("quando", "Quando")
            .Coluna("grande", "Grande")
            .Coluna("nenhum", "Sem campo");
        BoxAnswerer caixas;
        documentoTipos = Exportar([&] { ExportarParaOffice(lista.Colunas(), lista.Dados()); });
        QVERIFY(caixas.Boxes().empty());
    }

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        mesa = std::make_unique<DesktopSandbox>();
        qunsetenv("DISPLAY");
        caminho = qgetenv("PATH");
        RegisterStandardAutomationProviders();
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample", "exportacao"});
    }

    void cleanupTestCase() {
        documentoTipos = gerenciador = Variant();
        ShutdownOfficeProvider();
        EndOffice(office);
    }

    // First, before any office runs (once connected, the provider would
    // reach the running office without looking for soffice): no soffice on
    // PATH. The plain message, then EAbort; ExportarGrade then asks.
    void semOffice_data() {
        QTest::addColumn<bool>("pelaGrade");
        QTest::addColumn<QStringList>("caixas");
        QTest::newRow("ExportarParaOffice") << false << QStringList{kSemOffice};
        QTest::newRow("ExportarGrade, não") << true << QStringList{kSemOffice, kPergunta};
    }
    void semOffice() {
        QFETCH(bool, pelaGrade);
        QFETCH(QStringList, caixas);
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        qputenv("PATH", mesa->Dir("tmp").toUtf8());
        BoxAnswerer respostas({QMessageBox::Ok, QMessageBox::No});

        bool abortou = false;
        try {
            pelaGrade ? ExportarGrade(lista.Colunas(), lista.Dados())
                      : ExportarParaOffice(lista.Colunas(), lista.Dados());
        } catch (const EAbort&) {
            abortou = true;
        }

        qputenv("PATH", caminho);
        QVERIFY(abortou);
        QStringList mostradas;
        for (const std::string& t : respostas.Texts()) mostradas << Q(t);
        QCOMPARE(mostradas, caixas);
        QCOMPARE(respostas.Boxes()[0].Style, 0);
        QCOMPARE(respostas.Boxes()[0].Caption, std::string("Apagar Mensagem na Venda"));
        QCOMPARE(OfficeProcessId(), 0);
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }

    // Three records and the window's five columns: titles on row 0, the
    // records on rows 1 to 3, nothing beside or below; the four text columns
    // carry the text format from the title cell to the last record, the
    // integer column none; the selection ends on A1.
    void tresRegistrosDaJanela() {
        ListaDeTeste lista(*db, ListaDeProdutos(3), ListaDeTeste::GradeDaJanela);
        BoxAnswerer caixas;
        const Variant documento = Exportar([&] { ExportarParaOffice(lista.Colunas(), lista.Dados()); });
        QVERIFY(caixas.Boxes().empty());
        QVERIFY(documento.VarType() == varDispatch);
        const Variant planilha = PrimeiraPlanilha(documento);

        const QStringList titulos = {"Produto ID", "Código de Barras", "Descrição do Produto", "Msg. Venda Qel",
                                     "Msg. Venda Vexo"};
        for (int j = 0; j < 5; ++j) QCOMPARE(Q(Celula(planilha, j, 0).Call("getString").AsString()), titulos[j]);
        TMyQuery& dados = lista.Consulta();
        for (dados.First(); !dados.Eof(); dados.Next()) {
            const int linha = dados.RecNo();
            const Variant id = Celula(planilha, 0, linha);
            QCOMPARE(id.Call("getType").AsInteger(), int(Valor));
            QCOMPARE(id.Call("getValue").AsDouble(), double(dados.Fields(0).AsInteger()));
            for (int j = 1; j < 5; ++j) {
                const QString texto = Q(dados.Fields(j).AsString());
                const Variant celula = Celula(planilha, j, linha);
                QCOMPARE(Q(celula.Call("getString").AsString()), texto);
                QCOMPARE(celula.Call("getType").AsInteger(), int(texto.isEmpty() ? Vazia : Texto));
            }
        }
        QCOMPARE(Q(Celula(planilha, 1, 2).Call("getString").AsString()), QString("0007896422501"));
        for (int j = 0; j <= 5; ++j) QCOMPARE(Celula(planilha, j, 4).Call("getType").AsInteger(), int(Vazia));
        for (int i = 0; i <= 4; ++i) QCOMPARE(Celula(planilha, 5, i).Call("getType").AsInteger(), int(Vazia));

        for (int i = 0; i <= 3; ++i) {
            QCOMPARE(ChaveDaCelula(planilha, 0, i), kGeral);
            for (int j = 1; j < 5; ++j) QCOMPARE(ChaveDaCelula(planilha, j, i), 100);
        }
        for (int j = 1; j < 5; ++j) QCOMPARE(ChaveDaCelula(planilha, j, 4), kGeral);

        const Variant selecao = documento.Call("getCurrentController").Call("getSelection");
        QCOMPARE(Q(selecao.Get("AbsoluteName").AsString()), NomeAbsoluto(planilha) + ".$A$1");
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }

    // One column of each kind the export writes apart, read back as Calc
    // holds it: cells that must stay empty are empty, not #N/A.
    void tiposDeCampo() {
        ExportarTipos();
        QVERIFY(documentoTipos.VarType() == varDispatch);
    }

    void celulasDosTipos_data() {
        QTest::addColumn<int>("coluna");
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::newRow("título") << 0 << 0 << int(Texto) << "Código" << 0.0;
        QTest::newRow("zeros à esquerda") << 0 << 1 << int(Texto) << "0012345" << 0.0;
        QTest::newRow("texto nulo") << 0 << 3 << int(Vazia) << "" << 0.0;
        QTest::newRow("decimal") << 1 << 1 << int(Valor) << "" << 2.12;
        QTest::newRow("decimal negativo") << 1 << 3 << int(Valor) << "" << -2.12;
        QTest::newRow("31/12/1899 18:30 é o dia 1") << 2 << 1 << int(Valor) << "" << 1.0;
        QTest::newRow("data que falha") << 2 << 2 << int(Vazia) << "" << 0.0;
        QTest::newRow("data") << 2 << 3 << int(Valor) << "" << 45358.0;
        QTest::newRow("data nula") << 2 << 4 << int(Vazia) << "" << 0.0;
        QTest::newRow("inteiro grande, texto") << 3 << 1 << int(Texto) << "9007199254740993" << 0.0;
        QTest::newRow("inteiro grande negativo") << 3 << 3 << int(Texto) << "-5" << 0.0;
        QTest::newRow("inteiro grande nulo") << 3 << 2 << int(Vazia) << "" << 0.0;
        QTest::newRow("coluna sem campo") << 4 << 1 << int(Vazia) << "" << 0.0;
        QTest::newRow("título sem campo") << 4 << 0 << int(Texto) << "Sem campo" << 0.0;
    }
    void celulasDosTipos() {
        QFETCH(int, coluna);
        QFETCH(int, linha);
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QFETCH(double, valor);
        ExportarTipos();
        QVERIFY(documentoTipos.VarType() == varDispatch);
        const Variant celula = Celula(PrimeiraPlanilha(documentoTipos), coluna, linha);
        QCOMPARE(celula.Call("getType").AsInteger(), tipo);
        if (tipo == Valor) QCOMPARE(celula.Call("getValue").AsDouble(), valor);
        else QCOMPARE(Q(celula.Call("getString").AsString()), texto);
    }

    // Each formatted column carries its key from the title cell to the last
    // record (rows 0 to 4), not below. The large integer and the column
    // without a field get none; Calc itself gives a text that reads as a
    // number (the large integers) the text format, so that it stays text.
    void formatosDosTipos_data() {
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QList<int>>("porLinha");  // the keys of rows 0 to 5
        QTest::newRow("texto") << 0 << QList<int>{100, 100, 100, 100, 100, 0};
        QTest::newRow("decimal") << 1 << QList<int>{4, 4, 4, 4, 4, 0};
        QTest::newRow("data") << 2 << QList<int>{36, 36, 36, 36, 36, 0};
        QTest::newRow("inteiro grande") << 3 << QList<int>{0, 100, 0, 100, 0, 0};
        QTest::newRow("sem campo") << 4 << QList<int>{0, 0, 0, 0, 0, 0};
    }
    void formatosDosTipos() {
        QFETCH(int, coluna);
        QFETCH(QList<int>, porLinha);
        ExportarTipos();
        QVERIFY(documentoTipos.VarType() == varDispatch);
        const Variant planilha = PrimeiraPlanilha(documentoTipos);
        for (int linha = 0; linha < porLinha.size(); ++linha)
            QCOMPARE(ChaveDaCelula(planilha, coluna, linha), porLinha[linha]);
    }

    // The rows are made while setDataArray takes them, on the thread that
    // called the export (the window's, which the progress may draw): each
    // record's progress comes after the formats' last dispatch, in order,
    // then once more before the widths.
    void progressoEnquantoAPlanilhaRecebe() {
        ListaDeTeste lista(*db, ListaDeProdutos(100), ListaDeTeste::GradeDaJanela);
        const int n = lista.Consulta().RecordCount();
        const auto chamadora = std::this_thread::get_id();
        QStringList ouvido;
        bool deOutraThread = false;
        const TProgressoExportacao progresso = [&](int32_t feitos, int32_t total) {
            deOutraThread = deOutraThread || std::this_thread::get_id() != chamadora;
            ouvido << QString("%1 de %2").arg(feitos).arg(total);
        };
        BoxAnswerer caixas;
        const Variant documento = Exportar([&] { ExportarParaOffice(lista.Colunas(), lista.Dados(), progresso); },
                                           [&](const std::string& membro) {
                                               if (membro == "executedispatch") ouvido << "despacho";
                                           });
        QVERIFY(caixas.Boxes().empty());
        QVERIFY(documento.VarType() == varDispatch);
        QVERIFY(!deOutraThread);
        QVERIFY(ouvido.size() > n && ouvido.front() == "despacho");
        while (!ouvido.isEmpty() && ouvido.front() == "despacho") ouvido.removeFirst();
        QStringList esperado;
        for (int r = 1; r <= n; ++r) esperado << QString("%1 de %2").arg(r).arg(n);
        esperado << QString("%1 de %1").arg(n);
        QCOMPARE(ouvido, esperado);
    }

    // No program for .xlsx and no display: "Excel.Application" cannot be
    // created, and the list goes into a Calc document without a word.
    void gradeRecorreAoOffice() {
        ListaDeTeste lista(*db, ListaDeProdutos(100), ListaDeTeste::GradeDaJanela);
        const int n = lista.Consulta().RecordCount();
        QVERIFY(n > 3);
        QVERIFY_THROWS_EXCEPTION(Exception, CreateOleObject("Excel.Application"));
        BoxAnswerer caixas;
        const Variant documento = Exportar([&] { ExportarGrade(lista.Colunas(), lista.Dados()); });
        QCOMPARE(caixas.Texts(), std::vector<std::string>{});
        QVERIFY(documento.VarType() == varDispatch);
        const Variant planilha = PrimeiraPlanilha(documento);
        QCOMPARE(Q(Celula(planilha, 2, 0).Call("getString").AsString()), QString("Descrição do Produto"));
        lista.Consulta().SetRecNo(n);
        QCOMPARE(Q(Celula(planilha, 2, n).Call("getString").AsString()), Q(lista.Consulta().Fields(2).AsString()));
        QCOMPARE(Celula(planilha, 0, n + 1).Call("getType").AsInteger(), int(Vazia));
    }
};

QTEST_MAIN(TestExportarOfficeReal)
#include "test_exportar_office_real.moc"
