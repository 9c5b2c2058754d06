// The label below the grid while an export runs long: offscreen, with a
// scripted spreadsheet program that takes its time at a chosen call.

#include <QtTest>
#include <thread>

#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "platform/ui/Dialogs.h"

namespace {

// Counts the paints of a widget.
class Pinturas : public QObject {
public:
    explicit Pinturas(QWidget* alvo) { alvo->installEventFilter(this); }
    int Vezes = 0;

protected:
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::Paint) ++Vezes;
        return false;
    }
};

void Esperar(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

class TestProgressoExportacao : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
    }

    void texto() {
        QCOMPARE(TextoExportando(12000, 100000), QString("Exportando: 12.000 de 100.000 linhas"));
        QCOMPARE(TextoExportando(0, 3), QString("Exportando: 0 de 3 linhas"));
    }

    // Excel, or the Office suite when Excel cannot start, slow (or not) at a
    // call before the point where the test looks at the label: a long export
    // shows how far it is there, drawn; a short one shows nothing; the count
    // is back when either ends.
    void rotuloDuranteAExportacao_data() {
        QTest::addColumn<bool>("excel");
        QTest::addColumn<QString>("lento");  // the member that takes 1.2 s; empty: none
        QTest::addColumn<QString>("olhar");  // the member at whose call the label is read
        QTest::addColumn<bool>("mostra");
        QTest::newRow("excel longo") << true << "Add"
                                     << "Autofit" << true;
        QTest::newRow("excel curto") << true << ""
                                     << "Autofit" << false;
        QTest::newRow("office longo") << false << "executeDispatch"
                                      << "setDataArray" << true;
        QTest::newRow("office curto") << false << ""
                                      << "setDataArray" << false;
    }
    void rotuloDuranteAExportacao() {
        QFETCH(bool, excel);
        QFETCH(QString, lento);
        QFETCH(QString, olhar);
        QFETCH(bool, mostra);
        JanelaDeTeste t(IniDaLoja(*db));
        t.Mostrar();
        const int total = t.Lista()->RecordCount();
        const QString contagem = t.janela->lblQtdeRegistros->text();
        QVERIFY(contagem.startsWith("Quantidade de registros: "));

        ScriptedAutomation planilha;
        planilha.AnswerCellAddresses();
        ScriptedAutomation office("ServiceManager");
        (excel ? office : planilha).FailOn("CreateOleObject");
        ScriptedAutomation& usado = excel ? planilha : office;
        if (!lento.isEmpty()) {
            bool primeira = true;
            usado.Answer(lento.toStdString(), [primeira](const ScriptedCall&) mutable {
                if (std::exchange(primeira, false)) Esperar(1200);
                return Variant();
            });
        }
        Pinturas pinturas(t.janela->lblQtdeRegistros);
        QString visto;
        int pintadas = -1;
        usado.Answer(olhar.toStdString(), [&](const ScriptedCall&) {
            if (pintadas < 0) {
                visto = t.janela->lblQtdeRegistros->text();
                pintadas = pinturas.Vezes;
            }
            return Variant();
        });
        ScopedAutomationProvider usaExcel("Excel.Application", planilha.Factory());
        ScopedAutomationProvider usaOffice("com.sun.star.ServiceManager", office.Factory());
        BoxAnswerer caixas;

        t.janela->btnExport->click();

        QVERIFY(caixas.Boxes().empty());
        QCOMPARE(visto, mostra ? TextoExportando(total, total) : contagem);
        if (mostra) QVERIFY2(pintadas > 0, "the label was not drawn during the export");
        QCOMPARE(t.janela->lblQtdeRegistros->text(), contagem);
    }
};

QTEST_MAIN(TestProgressoExportacao)
#include "test_progresso_exportacao.moc"
