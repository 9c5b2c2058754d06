// The clerk's undo: the dialog that lists this database's clearings and puts
// one back, offscreen over a private MariaDB, the journal in a data folder of
// each test's own.
#include <QTableWidget>
#include <QtTest>

#include "app/URestaurar.h"
#include "data/UDao.h"
#include "data/UJornalLimpezas.h"
#include "data/ULimpezaMensagens.h"
#include "data/UServicoDeRestauracao.h"
#include "platform/sqlite/Sqlite.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ConexaoDeTeste.h"

namespace {
// Fifteen entries but fourteen products, as 30 appears twice. This is why a restore reports 14
// while the window's list counts 15 rows.
const std::vector<int64_t> kListados = {10, 20, 30, 30, 75, 70, 80, 90, 110, 130, 140, 150, 170, 180, 190};
// The number is 1 because each test starts with a data folder of its own, where the first clearing
// opens the journal.
const char kRestaurouTudo[] = "Limpeza 1: 14 produto(s) restaurado(s); total 14.";

QStringList Celulas(const QTableWidget& grade, int linha) {
    QStringList celulas;
    for (int c = 0; c < grade.columnCount(); ++c) celulas << grade.item(linha, c)->text();
    return celulas;
}
}  // namespace

// Each test gets reloaded sample rows, an empty data folder, a settings file and a connection, all
// made by init(). The tests then clear messages, let the dialog restore them while BoxAnswerer
// replies to its questions, and compare three things: the rows in the database, the state in the
// journal and the number of calls to AoRestaurar.
class TestJanelaRestaurar : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;
    std::unique_ptr<QTemporaryDir> dados;
    std::unique_ptr<testutil::ExecutableDirFixture> pasta;
    std::unique_ptr<TMyConnection> conexao;

    QStringList Todos() const { return TodosOsProdutos(*db); }
    // Clears kListados without any window and returns the number the journal gave the clearing.
    // The journal object is closed on return, so the dialog reads the file on its own.
    int64_t Apagar() {
        TJornalLimpezas jornal;
        return ApagarMensagensComCopia(*conexao, jornal, kListados, "*").Numero;
    }
    // Opens the journal anew, so it tells what is stored and not what the dialog shows. The number
    // must exist, as the result is dereferenced directly.
    std::string Estado(int64_t numero) { return TJornalLimpezas().Limpeza(numero)->Estado; }

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = LojaComLogGeral();
    }
    void init() {
        RecarregarAmostra(*db);
        dados = DadosProprios();
        // Assigning the new fixture directly would construct it first and destroy the old one
        // afterwards, and that would undo the override just set.
        pasta.reset();  // the old one clears the override as it goes
        pasta = std::make_unique<testutil::ExecutableDirFixture>();
        pasta->Write("sistema_qel.ini", IniDaLoja(*db));
        // Comes after the settings file is written, since the connection is made from its "ip"
        // section.
        conexao = TDao::CriarConexao("ip");
    }
    // Drops the test's connection before the next init() reloads the sample.
    void cleanup() { conexao.reset(); }

    // Only this store's clearings, newest first, the newest chosen; with
    // none (no journal at all), the dialog says so, offers nothing to
    // restore and creates no journal.
    void listaAsDesteBancoAMaisNovaPrimeiro() {
        {
            TFRestaurar vazio(*conexao);
            QCOMPARE(vazio.grdLimpezas->rowCount(), 0);
            QVERIFY(!vazio.btnRestaurar->isEnabled());
            QVERIFY2(vazio.lblLimpezas->text().startsWith("Nenhuma limpeza do banco " +
                                                          QString::fromStdString(db->Database())),
                     qPrintable(vazio.lblLimpezas->text()));
        }
        QVERIFY(!QFile::exists(QString::fromStdString(TJornalLimpezas::CaminhoPadrao())));
        // Numbers 1, 2 and 3. The later two find the messages already cleared, yet each still
        // records its 14 products.
        Apagar();
        Apagar();
        Apagar();
        {
            // Edits the journal behind the program's back: clearing 2 now belongs to another
            // database and must vanish from the list, and clearing 3 gets a fixed time, so that
            // its cell can be compared exactly. That leaves 3 and 1, in that order.
            SqliteDatabase jornal(TJornalLimpezas::CaminhoPadrao(), 0);
            jornal.Exec(
                "UPDATE limpeza SET identidade = 'outro:3306/loja' WHERE numero = 2;"
                " UPDATE limpeza SET momento = '2026-03-04 05:06:07' WHERE numero = 3");
        }
        TFRestaurar dialogo(*conexao);
        QCOMPARE(dialogo.Numeros(), (std::vector<int64_t>{3, 1}));
        QCOMPARE(
            Celulas(*dialogo.grdLimpezas, 0),
            (QStringList{"3", "04/03/2026 05:06:07", QString::fromStdString(UsuarioDoSistema()), "14", "aplicada"}));
        QStringList titulos;
        for (int c = 0; c < dialogo.grdLimpezas->columnCount(); ++c)
            titulos << dialogo.grdLimpezas->horizontalHeaderItem(c)->text();
        QCOMPARE(titulos, (QStringList{"Número", "Data e hora", "Usuário", "Produtos", "Estado"}));
        QCOMPARE(dialogo.grdLimpezas->currentRow(), 0);
        QVERIFY(dialogo.btnRestaurar->isEnabled());
    }

    // No (or Enter, the default) changes nothing; Yes restores, shows the
    // counts, lists the new state and tells the window.
    void perguntaComNaoPadraoDepoisRestaura_data() {
        QTest::addColumn<int>("resposta");
        QTest::newRow("Não") << int(QMessageBox::No);
        QTest::newRow("Enter") << int(QMessageBox::NoButton);
        QTest::newRow("Sim") << int(QMessageBox::Yes);
    }
    void perguntaComNaoPadraoDepoisRestaura() {
        QFETCH(int, resposta);
        const QStringList original = Todos();
        Apagar();
        const QStringList apagado = Todos();
        TFRestaurar dialogo(*conexao);
        int avisos = 0;
        dialogo.AoRestaurar = [&] { ++avisos; };
        std::vector<QMessageBox::StandardButton> respostas;
        // NoButton stands for the Enter row: no answer is queued, so the question is left to its
        // default button.
        if (resposta != QMessageBox::NoButton) respostas.push_back(QMessageBox::StandardButton(resposta));
        std::vector<ShownBox> caixas;
        {
            BoxAnswerer respondendo(respostas);
            dialogo.btnRestaurar->click();
            // Copied out because the answerer ends with this block, while the checks below still
            // need the boxes.
            caixas = respondendo.Boxes();
        }

        const ShownBox& pergunta = caixas.at(0);
        QVERIFY2(pergunta.Text.starts_with("Deseja realmente restaurar a limpeza 1, feita em "), pergunta.Text.c_str());
        QCOMPARE(pergunta.Caption, std::string("Confirmação..."));
        QCOMPARE(pergunta.Style, 292);
        QCOMPARE(pergunta.DefaultButton, QMessageBox::No);
        // Both No and Enter must end here: one box only, the rows still cleared, the journal still
        // saying applied, and no notice to the window.
        if (resposta != QMessageBox::Yes) {
            QCOMPARE(caixas.size(), size_t(1));
            QCOMPARE(Todos(), apagado);
            QCOMPARE(Estado(1), std::string(kLimpezaAplicada));
            QCOMPARE(avisos, 0);
            return;
        }
        QCOMPARE(caixas.size(), size_t(2));
        QCOMPARE(caixas[1].Text, std::string(kRestaurouTudo));
        QCOMPARE(caixas[1].Caption, std::string("Informação..."));
        // The whole rows are compared, so each column the clearing changed must be back, not just
        // the message.
        QCOMPARE(Todos(), original);
        QCOMPARE(Estado(1), std::string(kLimpezaRestaurada));
        QCOMPARE(dialogo.grdLimpezas->item(0, 4)->text(), QString(kLimpezaRestaurada));
        QCOMPARE(avisos, 1);
        QCOMPARE(Screen::Cursor(), int(crDefault));
    }

    // A clearing restored already, as listed or meanwhile from the
    // terminal, is offered again on a question of its own, No by default;
    // No changes nothing, Yes puts back what a clearing left since.
    void restaurarDeNovo_data() {
        QTest::addColumn<bool>("listadaRestaurada");
        QTest::addColumn<int>("resposta");
        QTest::newRow("listada restaurada, Não") << true << int(QMessageBox::No);
        QTest::newRow("listada restaurada, Sim") << true << int(QMessageBox::Yes);
        QTest::newRow("restaurada enquanto listada, Não") << false << int(QMessageBox::No);
        QTest::newRow("restaurada enquanto listada, Sim") << false << int(QMessageBox::Yes);
    }
    void restaurarDeNovo() {
        QFETCH(bool, listadaRestaurada);
        QFETCH(int, resposta);
        const QStringList original = Todos();
        Apagar();
        // Restored before the dialog is built, the clearing is listed as restored; restored after
        // it, in the line below, the dialog still holds the old state and finds out only when the
        // button is clicked.
        if (listadaRestaurada) TServicoDeRestauracao().Restaurar(1);
        TFRestaurar dialogo(*conexao);
        if (!listadaRestaurada) TServicoDeRestauracao().Restaurar(1);
        // Cleared again by hand since: what "de novo" is for.
        db->Exec("UPDATE produto SET msgvenda = NULL, lojas_leram = '*' WHERE produto_id = 10");
        const QStringList mudado = Todos();
        int avisos = 0;
        dialogo.AoRestaurar = [&] { ++avisos; };
        std::vector<QMessageBox::StandardButton> respostas;
        // With the outdated list the ordinary question comes first and needs its own Yes; the
        // answer under test then goes to the second question.
        if (!listadaRestaurada) respostas.push_back(QMessageBox::Yes);
        respostas.push_back(QMessageBox::StandardButton(resposta));
        BoxAnswerer caixas(respostas);
        dialogo.btnRestaurar->click();

        // The position of the "de novo" question: box 0 when the list already showed the restored
        // state, box 1 when the ordinary question came before it.
        const size_t perguntas = listadaRestaurada ? 1 : 2;
        if (!listadaRestaurada)
            QVERIFY2(caixas.Boxes().at(0).Text.starts_with("Deseja realmente restaurar a limpeza 1,"),
                     caixas.Boxes()[0].Text.c_str());
        const ShownBox& deNovo = caixas.Boxes().at(perguntas - 1);
        QVERIFY2(deNovo.Text.starts_with("A limpeza 1, feita em ") &&
                     deNovo.Text.find(" já foi restaurada.\r\nDeseja restaurar de novo?") != std::string::npos,
                 deNovo.Text.c_str());
        // The clerk answers with a button, so the text must not mention the command-line switch.
        QVERIFY2(deNovo.Text.find("--de-novo") == std::string::npos, deNovo.Text.c_str());
        QCOMPARE(deNovo.Caption, std::string("Confirmação..."));
        QCOMPARE(deNovo.DefaultButton, QMessageBox::No);
        // Holds after a No as well: in the cases where the list was outdated, the row must have
        // been brought up to date.
        QCOMPARE(dialogo.grdLimpezas->item(0, 4)->text(), QString(kLimpezaRestaurada));
        if (resposta == QMessageBox::No) {
            QCOMPARE(caixas.Boxes().size(), perguntas);
            QCOMPARE(Todos(), mudado);
            QCOMPARE(avisos, 0);
            return;
        }
        QCOMPARE(caixas.Boxes().size(), perguntas + 1);
        // The count is 14 again although only product 10 had changed.
        QCOMPARE(caixas.Boxes().back().Text, std::string(kRestaurouTudo));
        QCOMPARE(Todos(), original);
        QCOMPARE(avisos, 1);
    }

    // A restore that fails goes to the default error report; the dialog
    // stays, nothing changed, the window is not told.
    void falhaVaiAoRelatorioDeErro() {
        // A server of its own, because the test stops it and the shared one is needed by the tests
        // that follow. The settings file is rewritten to point here before the connection is made.
        PrivateMariaDb proprio({"schema", "sample"});
        pasta->Write("sistema_qel.ini", IniDaLoja(proprio));
        auto propria = TDao::CriarConexao("ip");
        {
            TJornalLimpezas jornal;
            ApagarMensagensComCopia(*propria, jornal, kListados, "*");
        }
        TFRestaurar dialogo(*propria);
        int avisos = 0;
        dialogo.AoRestaurar = [&] { ++avisos; };
        // Stopped only after the dialog has been built, so that the listing succeeds and the
        // failure falls in the restore itself.
        proprio.Stop();
        BoxAnswerer caixas({QMessageBox::Yes});
        dialogo.btnRestaurar->click();
        QCOMPARE(caixas.Boxes().size(), size_t(2));
        QCOMPARE(caixas.Boxes()[1].Style, 16);
        QCOMPARE(caixas.Boxes()[1].Caption, std::string("Apagar Mensagem na Venda"));
        QCOMPARE(avisos, 0);
        QCOMPARE(Screen::Cursor(), int(crDefault));
        // The journal is a local SQLite file and can be read with the server down. The clearing
        // must still count as applied, not as restored.
        QCOMPARE(Estado(1), std::string(kLimpezaAplicada));
    }

    // From the window: F5 opens the dialog; after the restore the window's
    // list is loaded again and counts what came back.
    void pelaJanelaRecarregaALista() {
        ExcelRoteirizado excel;
        JanelaDeTeste t(IniDaLoja(*db, "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n"));
        t.Mostrar();
        {
            BoxAnswerer caixas({QMessageBox::Yes});
            t.janela->btnApagarMensagem->click();
        }
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 0"));

        std::vector<int64_t> listadas;
        QTimer dirigir;
        dirigir.setInterval(10);
        // The key press below does not return while the modal dialog is open, so this timer works
        // the dialog from inside its event loop. Until the dialog is the active modal window the
        // cast gives null and the next tick tries again.
        connect(&dirigir, &QTimer::timeout, [&] {
            auto* dialogo = dynamic_cast<TFRestaurar*>(QApplication::activeModalWidget());
            if (!dialogo) return;
            // Stopped before the click, because the message boxes run event loops of their own in
            // which the timer would fire again and click a second time.
            dirigir.stop();
            listadas = dialogo->Numeros();
            dialogo->btnRestaurar->click();
            // Closing the dialog lets the key press return, and the checks after it can run.
            dialogo->btnFechar->click();
        });
        dirigir.start();
        BoxAnswerer caixas({QMessageBox::Yes, QMessageBox::Ok});
        QTest::keyClick(t.janela->dbgProdutos, Qt::Key_F5);
        QCOMPARE(listadas, std::vector<int64_t>{1});
        QCOMPARE(caixas.Texts().back(), std::string(kRestaurouTudo));
        // Fifteen rows for the fourteen restored products, as product 30 is listed twice.
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 15"));
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
    }

    // The list loaded again after a clearing says that it loads, and no
    // restore can start on the window's connection meanwhile: another
    // program holds vexo_pbm_prod, so the reload waits on the server.
    void nadaDeRestaurarEnquantoAListaRecarrega() {
        ExcelRoteirizado excel;
        JanelaDeTeste t(IniDaLoja(*db, "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=1\r\n"));
        t.Mostrar();
        TMyConnection trava;
        Conectar(trava, *db);
        // The write lock makes other sessions wait when they read this table, which holds the
        // reload at a known point until the timer below releases it.
        TDao::ExecutarComando(trava, "LOCK TABLES vexo_pbm_prod WRITE");
        QString rotulo;
        // Both start at the values that fail the checks, so the test cannot pass if the timer
        // never looked at the window.
        bool restaurarLigado = true, esperou = false;
        QElapsedTimer espera;
        espera.start();
        QTimer vigia;
        // Runs on the window's own thread, so it fires only if the window handles events while it
        // waits for the server. The query leaves out its own connection, whose text contains the
        // same pattern and would always match.
        connect(&vigia, &QTimer::timeout, [&] {
            const bool listando = !db->Query(
                                         "SELECT 1 FROM information_schema.processlist WHERE"
                                         " info LIKE '%msgvendavexo%' AND id <> CONNECTION_ID()")
                                       .empty();
            // After ten seconds without seeing the reload the timer goes on anyway and frees the
            // table, so that the click cannot hang; esperou then stays false and the test fails.
            if (!listando && espera.elapsed() < 10'000) return;
            vigia.stop();
            esperou = listando;
            rotulo = t.janela->lblQtdeRegistros->text();
            restaurarLigado = t.janela->btnRestaurarLimpeza->isEnabled();
            // Released last, once the label and the button have been read, since the reload may
            // finish from here on.
            TDao::ExecutarComando(trava, "UNLOCK TABLES");
        });
        vigia.start(20);
        BoxAnswerer caixas({QMessageBox::Yes});
        t.janela->btnApagarMensagem->click();
        QVERIFY(esperou);
        QCOMPARE(rotulo, QString("Carregando a lista de produtos..."));
        QVERIFY(!restaurarLigado);                   // and F5 clicks it
        QCOMPARE(caixas.Texts().size(), size_t(2));  // the question and the success, nothing more
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 0"));
        QVERIFY(t.janela->btnRestaurarLimpeza->isEnabled());
    }
};

QTEST_MAIN(TestJanelaRestaurar)
#include "test_janela_restaurar.moc"
