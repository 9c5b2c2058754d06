/*
 * Drives the clearing of product messages from the window's button and checks what the user, the
 * spreadsheet provider and the database each saw. The usual course is an ini for the private
 * server, a window that loads its list, a BoxAnswerer that answers the boxes, the click, then
 * checks of box texts, table rows and the server's log. The server is shared by the tests, except
 * the one that stops its own. The sample is reloaded and a new scripted Excel set up before each
 * run, so no test relies on another's rows. Changes to the data before Mostrar() shape the list;
 * changes after it test a list that has grown old.
 */
#include <QtTest>

#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/XlsxReadBack.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DesktopSandbox.h"
#include "tests/support/MySqlFront.h"

// Lets std::string be a column type in the _data tables, which keep their values in QVariant.
Q_DECLARE_METATYPE(std::string)

namespace {
// Compared byte for byte with the box's text, the CR LF between the two sentences included.
const char kPergunta[] =
    "Deseja realmente apagar a mensagem exibida na venda de todos os produtos exibidos na tela?\r\n"
    "Se sim, os dados da grade serão exportados para uma planilha afim de serem salvos.";
const char kSucesso[] = "Todas as mensagens foram apagadas com sucesso.";
// The ids in the list's own order, which is why 75 stands before 70. It holds 14 ids while the
// list has 15 rows, as 30 is listed twice. It serves both as the inside of an SQL IN() and, split
// at the commas, as a lookup.
const char kListados[] = "10,20,30,75,70,80,90,110,130,140,150,170,180,190";

// The code goes in as raw text, so a test can give blanks, negative numbers or a code that cannot
// be converted. With an ini that lacks this section the store's code comes from the database, as
// codigoDaLojaPeloBancoDeDados shows.
QByteArray FilialMatriz(const QByteArray& codLogica) {
    return "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=" + codLogica + "\r\n";
}
}  // namespace

// The clearing command, end to end: the window offscreen, a private MariaDB,
// the export through a scripted Excel unless a test says otherwise.
class TestApagarMensagens : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    // Renewed by init() and dropped by cleanup(). A test that wants the real provider resets it
    // early, and the second reset in cleanup() then does nothing.
    std::unique_ptr<ExcelRoteirizado> excel;

    // Every product as "id|msgvenda|lojas_leram", NULL as "-".
    QStringList Produtos() const {
        // The fixed order lets a snapshot taken before the click be compared line by line with one
        // taken after it.
        return LinhasDe(db->Query("SELECT produto_id, msgvenda, lojas_leram FROM produto ORDER BY 1"), "-");
    }
    // The clearing statements the server received, as executed.
    QStringList Atualizacoes() const {
        QStringList s;
        // The 'Execute' filter matters: this query holds the text UPDATE produto itself, and some
        // tests send their own UPDATE through Exec. Without the filter those would be counted as
        // clearings.
        for (const SqlRow& r : db->Query("SELECT argument FROM mysql.general_log WHERE command_type = 'Execute'"
                                         " AND argument LIKE '%UPDATE produto%' ORDER BY event_time"))
            s << QString::fromStdString(r[0].value_or(""));
        return s;
    }

    // click() returns only when the handler has finished, boxes included, so the BoxAnswerer must
    // exist before this call and the results can be checked right after it.
    void Clicar(JanelaDeTeste& t) { t.janela->btnApagarMensagem->click(); }

private slots:
    void initTestCase() {
        // The error report uses this title as its caption, which
        // codigoDeLojaInvalidoVaiAoRelatorioDeErro checks.
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = LojaComLogGeral();
    }
    void init() {
        RecarregarAmostra(*db);
        excel = std::make_unique<ExcelRoteirizado>();
    }
    // QtTest calls this also after a failed check, so the scripted Excel does not stay in place
    // for the next test.
    void cleanup() { excel.reset(); }

    void naoOuEnterNaoApagamNada_data() {
        QTest::addColumn<bool>("enter");
        QTest::newRow("Não") << false;
        QTest::newRow("Enter") << true;
    }
    void naoOuEnterNaoApagamNada() {
        QFETCH(bool, enter);
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        const QStringList antes = Produtos();
        // With no answers scripted the box gets its default button, which is what Enter would
        // press. Both rows must therefore end as a No.
        BoxAnswerer caixas(enter ? std::vector<QMessageBox::StandardButton>{}
                                 : std::vector<QMessageBox::StandardButton>{QMessageBox::No});
        Clicar(t);
        QCOMPARE(caixas.Texts(), std::vector<std::string>{kPergunta});
        QCOMPARE(caixas.Boxes()[0].Style, 292);
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Confirmação..."));
        QCOMPARE(caixas.Boxes()[0].DefaultButton, QMessageBox::No);
        QCOMPARE(Produtos(), antes);
        // The export must not begin before the question is answered with Yes.
        QVERIFY(excel->excel.Calls().empty());
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
    }

    // One statement with every listed id; afterwards the list is what the
    // database holds: a product given a message while the window was open is
    // left alone by the clearing and is then the one row listed.
    void simApagaOsListadosERecarregaALista() {
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        // Done after the list was loaded, so product 40 has a message in the database but is not
        // among the window's rows. The snapshot below is taken after this change and so expects
        // the new text to survive.
        db->Exec("UPDATE produto SET msgvenda = 'Campanha nova' WHERE produto_id = 40");
        const QStringList antes = Produtos();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts(), (std::vector<std::string>{kPergunta, kSucesso}));
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Informação..."));
        const QStringList listados = QString(kListados).split(',');
        QStringList esperado;
        for (const QString& linha : antes) {
            const QString id = linha.section('|', 0, 0);
            // A listed product ends with no message and with store 1's code, so "10|some text|..."
            // becomes "10|-|*". Other lines must stay as they were.
            esperado << (listados.contains(id) ? id + "|-|*" : linha);
        }
        QCOMPARE(Produtos(), esperado);
        // Every listed id (30 twice); the log drops the statement's leading blank.
        QCOMPARE(Atualizacoes(), QStringList("UPDATE produto SET msgvenda = NULL   , lojas_leram = '*' WHERE"
                                             " produto_id IN(10,20,30,30,75,70,80,90,110,130,140,150,170,180,190)"));
        QCOMPARE(excel->excel.CallsOf("Visible").size(), size_t(1));

        // The reload finds only product 40, as the listed products no longer have a message.
        QCOMPARE(t.Lista()->RecordCount(), 1);
        QCOMPARE(t.Lista()->FieldByName("produto_id").AsInteger(), 40);
        QCOMPARE(t.janela->dbgProdutos->model()->rowCount(), 1);
        QCOMPARE(t.janela->dbgProdutos->model()->index(0, 3).data().toString(), QString("Campanha nova"));
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 1"));
        QVERIFY(!t.Lista()->ControlsDisabled());
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }

    void listaDeUmaLinha() {
        // Leaves product 20 as the only one with a message, so the IN() must hold a single id with
        // no comma.
        db->Exec("UPDATE produto SET msgvenda = NULL WHERE produto_id <> 20");
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts().back(), std::string(kSucesso));
        QCOMPARE(Atualizacoes(), QStringList("UPDATE produto SET msgvenda = NULL   , lojas_leram = '*' WHERE"
                                             " produto_id IN(20)"));
    }

    // The first three codes become characters that mean something inside an SQL string, and must
    // arrive as exactly one byte each. The last row shows that blanks around the number are
    // ignored: " 12 " gives C.
    void codigosDeLojaVaoByteAByte_data() {
        QTest::addColumn<QByteArray>("codLogica");
        QTest::addColumn<std::string>("codigo");
        QTest::newRow("aspas") << QByteArray("-14") << std::string("\"");
        QTest::newRow("barra") << QByteArray("-212") << std::string("\\");
        QTest::newRow("apóstrofo") << QByteArray("-9") << std::string("'");
        QTest::newRow("letra") << QByteArray(" 12 ") << std::string("C");
    }
    void codigosDeLojaVaoByteAByte() {
        QFETCH(QByteArray, codLogica);
        QFETCH(std::string, codigo);
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz(codLogica)));
        t.Mostrar();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts().back(), std::string(kSucesso));
        const SqlRows r = db->Query("SELECT DISTINCT lojas_leram FROM produto WHERE produto_id IN(" +
                                    std::string(kListados) + ")");
        // One distinct value means that all the listed products were given the same code.
        QCOMPARE(r.size(), size_t(1));
        QCOMPARE(r[0][0].value_or("NULL"), codigo);
        // The 14 products just cleared and the 2 that have no message in the sample.
        QCOMPARE(db->Query("SELECT COUNT(*) FROM produto WHERE msgvenda IS NULL")[0][0].value(), std::string("16"));
    }

    void codigoDaLojaPeloBancoDeDados() {
        db->Exec("UPDATE identificacao_servidor SET filial_id = 36");
        JanelaDeTeste t(IniDaLoja(*db));
        t.pasta.Write("connection.conf", "[connection]\r\nDatabaseIP=" + QByteArray("127.0.0.1:").toHex() +
                                             QByteArray::number(db->Port()).toHex() +
                                             "\r\nDatabasename=" + testutil::Bytes(db->Database()).toHex() +
                                             "\r\nUsuario=" + testutil::Bytes(db->User()).toHex() +
                                             "\r\nSenha=" + testutil::Bytes(db->Password()).toHex() + "\r\n");
        t.Mostrar();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts().back(), std::string(kSucesso));
        // Branch 36 from the table is turned into "@", which shows the code did not come from the
        // ini.
        QCOMPARE(db->Query("SELECT lojas_leram FROM produto WHERE produto_id = 10")[0][0].value(), std::string("@"));
    }

    void semPlanilhaENaoProsseguirNaoMudaNada() {
        excel->excel.FailOn("CreateOleObject");
        ScriptedAutomation office("ServiceManager");
        office.FailOn("CreateOleObject");
        // Declared after office, so it is destroyed first and the registration never outlives the
        // object its factory serves.
        ScopedAutomationProvider usaOffice("com.sun.star.ServiceManager", office.Factory());
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        const QStringList antes = Produtos();
        // One answer for each box in order: Yes to the question, Ok to the office message, No to
        // going on without a spreadsheet.
        BoxAnswerer caixas({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No});
        Clicar(t);
        QCOMPARE(caixas.Texts(),
                 (std::vector<std::string>{
                     kPergunta, "Não foi possivel abrir o office!",
                     "Ocorreu um erro na tentativa de abertura do excel! Deseja prosseguir mesmo assim?"}));
        QCOMPARE(Produtos(), antes);
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
        QCOMPARE(Screen::Cursor(), int(crDefault));
        QVERIFY(!t.Lista()->ControlsDisabled());
    }

    void codigoDeLojaInvalidoVaiAoRelatorioDeErro() {
        // Code 80 has no valid conversion. The failure comes after the export, so the spreadsheet
        // is there while no product has changed.
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("80")));
        t.Mostrar();
        const QStringList antes = Produtos();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts(),
                 (std::vector<std::string>{kPergunta,
                                           "O filial_id 80 não pode ser convertido para um \"lojas_leram\" válido"}));
        QCOMPARE(caixas.Boxes()[1].Style, 16);
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Apagar Mensagem na Venda"));
        QCOMPARE(Produtos(), antes);
        QCOMPARE(excel->excel.CallsOf("Visible").size(), size_t(1));  // the spreadsheet exists
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }

    void servidorParadoAntesDaAtualizacao() {
        // A server of its own, because stopping the shared one would break the other tests.
        PrivateMariaDb proprio({"schema", "sample"});
        JanelaDeTeste t(IniDaLoja(proprio, FilialMatriz("1")));
        t.Mostrar();
        // 14 products in 15 rows, with 30 listed twice. The list must be complete before the
        // server stops, so that the failure falls on the clearing.
        QCOMPARE(t.Lista()->RecordCount(), 15);
        proprio.Stop();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Boxes().size(), size_t(2));
        const std::string prefixo = "Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: ";
        QCOMPARE(caixas.Boxes()[1].Text.substr(0, prefixo.size()), prefixo);
        const std::string doServidor = caixas.Boxes()[1].Text.substr(prefixo.size());
        // The connection is found gone before the statement and connecting
        // again fails: that failure is what the box tells.
        QVERIFY2(doServidor.starts_with("Can't connect to server on '127.0.0.1'"), doServidor.c_str());
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Erro..."));
        // The server's message is shown to the user, and the password must not be in it.
        QVERIFY(caixas.Boxes()[1].Text.find(proprio.Password()) == std::string::npos);
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
        QCOMPARE(Screen::Cursor(), int(crDefault));
        proprio.Restart();
        // Still the sample's own 2 products without a message, so nothing was cleared.
        QCOMPARE(proprio.Query("SELECT COUNT(*) FROM produto WHERE msgvenda IS NULL")[0][0].value(), std::string("2"));
    }

    void idQueNaoEInteiroNaoEntraNoComando() {
        // A database whose ids are text could splice anything into the statement.
        db->Exec(
            "ALTER TABLE produto MODIFY produto_id VARCHAR(40) NOT NULL;"
            " UPDATE produto SET produto_id = '0) OR (1=1' WHERE produto_id = '190'");
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        // The table is put back before the checks, since a failed check leaves the function at
        // once and the text column would stay behind. The rows come back with the next init().
        db->Exec("DROP TABLE produto");
        db->Load("schema");
        QCOMPARE(caixas.Boxes().size(), size_t(2));
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Erro..."));
        QVERIFY(caixas.Boxes()[1].Text.starts_with(
            "Houve uma falha ao tentar apagar as mensagens.\r\nMensagem original: "));
        QVERIFY(Atualizacoes().isEmpty());
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
    }

    void f3ECliquesNadaFazemDuranteAExecucao() {
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        // Both start as true, so the test also fails if the Autofit answer below is never called.
        bool habilitadoNoMeio = true, restaurarNoMeio = true;
        // Autofit is called during the export, so this runs inside the outer click. F3 and the
        // second click then arrive while the clearing is under way; a single question and a single
        // UPDATE show that neither started another.
        excel->excel.Answer("Autofit", [&](const ScriptedCall&) {
            habilitadoNoMeio = t.janela->btnApagarMensagem->isEnabled();
            restaurarNoMeio = t.janela->btnRestaurarLimpeza->isEnabled();
            QTest::keyClick(t.janela->dbgProdutos, Qt::Key_F3);
            t.janela->btnApagarMensagem->click();
            return Variant();
        });
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QVERIFY(!habilitadoNoMeio);
        QVERIFY(!restaurarNoMeio);  // no restore on the connection in the middle of a clearing
        QVERIFY(t.janela->btnRestaurarLimpeza->isEnabled());
        QCOMPARE(caixas.Texts(), (std::vector<std::string>{kPergunta, kSucesso}));
        QCOMPARE(Atualizacoes().size(), 1);
    }

    void exportaPeloExcelDeVerdade() {
        DesktopSandbox mesa;
        mesa.RegisterXlsxViewer();
        // The scripted Excel has to go before the standard providers are registered, so that the
        // export reaches the real one.
        excel.reset();  // the real provider
        RegisterStandardAutomationProviders();
        JanelaDeTeste t(IniDaLoja(*db, FilialMatriz("1")));
        t.Mostrar();
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts().back(), std::string(kSucesso));
        const QStringList abertos = mesa.OpenedPaths(1);
        QCOMPARE(abertos.size(), 1);
        QString erro;
        const XlsxSheet folha = ReadXlsx(abertos[0], &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // The heading row and the list's 15 rows.
        QCOMPARE(folha.MaxRow, 16);
        // D2 is the message of the first listed product, 10. The sheet keeps the text that the
        // last check finds NULL in the database.
        QCOMPARE(folha.At("D2").Value.toString(), QString("Oferecer o xarope infantil."));  // preserved
        // The leading zeros survive only if the barcode is written as text, not as a number.
        QCOMPARE(folha.At("B3").Value.toString(), QString("0007896422501"));
        QCOMPARE(db->Query("SELECT msgvenda FROM produto WHERE produto_id = 10")[0][0].has_value(), false);
    }

    // A store on MySQL 8 (the MySQL front: MySQL 8's greeting and method,
    // switched to the account's native one; no array execution): the list
    // loads and the clearing clears exactly the listed products.
    void lojaEmMySql8() {
        const MySqlFront front(db->Port());
        QByteArray ini = IniDaLoja(*db, FilialMatriz("1"));
        // Sends the window through the front while db still talks to the server directly. The
        // replacement needs the ini to hold the address in exactly this form.
        ini.replace("127.0.0.1:" + QByteArray::number(db->Port()), "127.0.0.1:" + QByteArray::number(front.Port()));
        JanelaDeTeste t(ini);
        t.Mostrar();
        QCOMPARE(t.Lista()->RecordCount(), 15);
        BoxAnswerer caixas({QMessageBox::Yes});
        Clicar(t);
        QCOMPARE(caixas.Texts(), (std::vector<std::string>{kPergunta, kSucesso}));
        // Read from the table and sorted by number, so 70 comes before 75 here, unlike in
        // kListados. GROUP_CONCAT gives NULL when no row matches, hence the fallback to an empty
        // text.
        QCOMPARE(db->Query("SELECT GROUP_CONCAT(produto_id ORDER BY produto_id) FROM produto"
                           " WHERE msgvenda IS NULL AND lojas_leram = '*'")[0][0]
                     .value_or(""),
                 std::string("10,20,30,70,75,80,90,110,130,140,150,170,180,190"));
    }
};

// The .moc include after it is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
QTEST_MAIN(TestApagarMensagens)
#include "test_apagar_mensagens.moc"
