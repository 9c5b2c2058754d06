// The clearing when a real headless LibreOffice ends in the middle of the
// Calc export: nothing is cleared. Excel is scripted not to start.
#include <QtTest>

#include "data/UJornalLimpezas.h"
#include "platform/automation/Automation.h"
#include "platform/automation/DispatchObject.h"
#include "platform/automation/office/OfficeProvider.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopSandbox.h"
#include "tests/support/OfficeEnd.h"

namespace {
const char* const kProgId = "com.sun.star.ServiceManager";

// Fronts an office object and what its createInstance gives; the first
// dispatch through a fronted helper ends the office first.
class Interruptor : public IDispatch {
public:
    explicit Interruptor(Variant real) : real_(std::move(real)) {}
    Variant Invoke(std::string_view membro, InvokeKind tipo, std::vector<Variant> args) override {
        const std::string nome = LowerCaseName(membro);
        // The name is compared in lower case because Automation names ignore case. The call is
        // still forwarded after the office has ended, so the export meets a real failure and not a
        // scripted one.
        if (nome == "executedispatch") EndOffice(OfficeProcessId());
        Variant resultado = real_.AsDispatch()->Invoke(membro, tipo, std::move(args));
        // What createInstance returns is wrapped as well: the manager only hands out the helper,
        // and executeDispatch is called on that helper, so an unwrapped one would never end the
        // office.
        if (nome == "createinstance")
            return Variant(std::shared_ptr<IDispatch>(std::make_shared<Interruptor>(resultado)));
        return resultado;
    }

private:
    Variant real_;
};
}  // namespace

class TestCopiaLimpezaOffice : public QObject {
    Q_OBJECT

private slots:
    void officeEncerradoNoMeioNaoApagaNada() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        DesktopSandbox mesa;
        qunsetenv("DISPLAY");
        PrivateMariaDb db({"schema", "sample"});
        // The log goes to a table so that the end of the test can search the statements the server
        // received.
        db.Exec("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1");
        ExcelRoteirizado excel;
        excel.excel.FailOn("CreateOleObject");
        RegisterOfficeProvider();
        // Made before the provider below is set for the same kProgId, so that this is the real
        // manager, which the lambda then wraps.
        const Variant gerenciador = CreateOleObject(kProgId);
        QVERIFY(OfficeProcessId() > 0);
        EndOfficeWithTest(OfficeProcessId());
        ScopedAutomationProvider fronteira(
            kProgId, [&] { return Variant(std::shared_ptr<IDispatch>(std::make_shared<Interruptor>(gerenciador))); });

        JanelaDeTeste t(IniDaLoja(db, "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n"));
        t.Mostrar();
        const SqlRows antes = db.Query("SELECT * FROM produto ORDER BY 1");
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        const std::vector<std::string> textos = caixas.Texts();
        // In order: the question, answered Yes, the export's own error, then the notice that
        // nothing was cleared.
        QCOMPARE(textos.size(), size_t(3));
        QVERIFY2(textos[1].starts_with("Ocorreu um problema durande a geração do arquivo."), textos[1].c_str());
        QCOMPARE(textos[2], std::string("A exportação falhou: nenhuma mensagem foi apagada."));
        QVERIFY(db.Query("SELECT * FROM produto ORDER BY 1") == antes);
        // Equal rows could also come from an update that was rolled back; the log shows that no
        // prepared UPDATE of produto ran at all.
        QVERIFY(db.Query("SELECT 1 FROM mysql.general_log WHERE command_type = 'Execute'"
                         " AND argument LIKE 'UPDATE produto%'")
                    .empty());
        QVERIFY(!QFile::exists(QString::fromStdString(TJornalLimpezas::CaminhoPadrao())));
        ShutdownOfficeProvider();
    }
};

QTEST_MAIN(TestCopiaLimpezaOffice)
#include "test_copia_limpeza_office.moc"
