/*
 * Drives the main window through its own widgets and keys and checks its layout, product list,
 * record count, message boxes and behaviour when the list cannot be loaded. One database server is
 * shared by the tests, and its sample rows are reloaded before each of them, so a test may change
 * rows but has to put back a changed table structure itself. A test builds the window from a
 * server's settings and then calls Mostrar(), after which the list is either open or absent and
 * the label and buttons reflect that. Where a message box is expected, a BoxAnswerer is created
 * before the action that opens it and later tells what was shown.
 */
#include <QHeaderView>
#include <QtTest>
#include <atomic>
#include <thread>

#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "platform/ui/Dialogs.h"

// The main window, offscreen, over a private MariaDB.
class TestPrincipal : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

    void CarregarAmostra() {
        // The tables are emptied before loading so that rows a previous test added or changed do
        // not mix with the sample.
        db->Exec("DELETE FROM vexo_pbm_prod; DELETE FROM produto; DELETE FROM identificacao_servidor");
        db->Load("sample");
    }

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        // Only the tables are created here; their rows come from init(), before each test.
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"});
    }
    void init() { CarregarAmostra(); }

    // The window is never shown here, so the layout is read as built and the count is still 0.
    void layoutDoFormulario() {
        JanelaDeTeste t(IniDaLoja(*db));
        TFPrincipal& j = *t.janela;
        QCOMPARE(j.windowTitle(), QString("Apagar Mensagem na Venda"));
        QCOMPARE(j.size(), QSize(910, 406));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, which is
        // why fixed positions can be compared below.
        QCOMPARE(j.minimumSize(), j.maximumSize());
        QVERIFY(!(j.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(j.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(j.font().family(), QString("Arial"));
        QCOMPARE(j.font().pixelSize(), 12);
        QCOMPARE(j.dbgProdutos->geometry(), QRect(5, 5, 900, 366));
        // The buttons stand 4 pixels apart: export ends at 354 + 151 = 505 and this one starts at
        // 509, ends at 660, and close starts at 664. Widening one means moving those to its right.
        QCOMPARE(j.btnApagarMensagem->geometry(), QRect(509, 375, 151, 26));
        QCOMPARE(j.btnFechar->geometry(), QRect(664, 375, 86, 26));
        QCOMPARE(j.btnExport->geometry(), QRect(354, 376, 151, 25));
        QCOMPARE(j.lblQtdeRegistros->pos(), QPoint(5, 381));
        QCOMPARE(j.lblQtdeRegistros->text(), QString("Quantidade de registros: 0"));
        QCOMPARE(j.btnApagarMensagem->text(), QString("Apagar mensagens (F3)"));
        QCOMPARE(j.btnFechar->text(), QString("Fechar (Esc)"));
        QCOMPARE(j.btnExport->text(), QString("Exportar para Excel"));
        // The undo stands to the right of the three, at the window's edge.
        QCOMPARE(j.btnRestaurarLimpeza->geometry(), QRect(754, 376, 151, 25));
        QCOMPARE(j.btnRestaurarLimpeza->text(), QString("Restaurar limpeza... (F5)"));
        // The Tab key goes from export to restore, following the buttons' purpose rather than
        // their order on the screen.
        QCOMPARE(j.btnExport->nextInFocusChain(), j.btnRestaurarLimpeza);

        TDBGrid& g = *j.dbgProdutos;
        QVERIFY(g.verticalHeader()->isHidden());
        QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(g.editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!g.showGrid());
        QVERIFY(g.horizontalHeader()->sectionsMovable());
        QVERIFY(g.horizontalHeader()->styleSheet().contains("#004080"));
        QVERIFY(g.horizontalHeader()->styleSheet().contains("#ffffff"));
        const QStringList campos{"produto_id", "barras", "descricao", "msgvenda", "msgvendavexo"};
        const QStringList titulos{"Produto ID", "Código de Barras", "Descrição do Produto", "Msg. Venda Qel",
                                  "Msg. Venda Vexo"};
        // The widths add up to 872, which is 28 less than the grid's 900.
        const QList<int> larguras{78, 104, 341, 179, 170};
        QCOMPARE(g.ColumnCount(), 5);
        // Field, heading and width are compared by position, so the three lists must keep the same
        // order as the grid's columns.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(QString::fromStdString(g.Columns(i).FieldName), campos[i]);
            QCOMPARE(g.model()->headerData(i, Qt::Horizontal).toString(), titulos[i]);
            QCOMPARE(g.columnWidth(i), larguras[i]);
            QVERIFY(g.Columns(i).Visible);
        }
    }

    void listaOsProdutosComMensagem() {
        JanelaDeTeste t(IniDaLoja(*db));
        t.Mostrar();
        TMyQuery* lista = t.Lista();
        QVERIFY(lista && lista->Active());
        // After loading, the list has to stand on its first record, not where counting or reading
        // it might have left it.
        QCOMPARE(lista->RecNo(), 1);
        QStringList ids, vexo;
        // Walks the list's own cursor, so the position checked above no longer holds after this
        // loop.
        for (lista->First(); !lista->Eof(); lista->Next()) {
            ids << QString::fromStdString(lista->FieldByName("produto_id").AsString());
            vexo << QString::fromStdString(lista->FieldByName("msgvendavexo").AsString());
        }
        // Deleted, NULL, empty and blank messages are left out; two Vexo rows
        // list a product twice; the order is description, then message.
        QCOMPARE(ids, QStringList({"10", "20", "30", "30", "75", "70", "80", "90", "110", "130", "140", "150", "170",
                                   "180", "190"}));
        // Entries match ids by position: 1 is product 20 and 5 is product 70. Both cases read as
        // empty text, since the row is kept when there is no Vexo message to show.
        QCOMPARE(vexo[1], QString());  // no Vexo row
        QCOMPARE(vexo[5], QString());  // a NULL Vexo message
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 15"));
        QVERIFY(t.janela->btnApagarMensagem->isEnabled());
        QCOMPARE(t.janela->dbgProdutos->model()->rowCount(), 15);
        // Column 2 is the description, so this shows that the grid's model has the query's data
        // and not just its row count.
        QCOMPARE(t.janela->dbgProdutos->model()->index(0, 2).data().toString(),
                 QString("ACETILCISTEÍNA 600MG ENVELOPE C/16"));
    }

    // While the list waits on the server (a table lock held elsewhere) the
    // window has been drawn and the wait cursor is up; afterwards it is not.
    void desenhadaEEsperandoDuranteALista() {
        // A table lock belongs to its connection, so this one must stay open until it sends UNLOCK
        // TABLES itself. The lock is taken before the window exists, so the list's query is sure
        // to meet it.
        const SqlConnection trava = SqlConnect(db->AdminEndpoint());
        SqlExec(trava.get(), "LOCK TABLES produto WRITE");
        JanelaDeTeste t(IniDaLoja(*db));
        // Set by the window's thread while painting and read by the observer's thread, hence
        // atomic.
        std::atomic<bool> desenhada = false;
        struct Pintura : QObject {
            std::atomic<bool>& marca;
            explicit Pintura(std::atomic<bool>& m) : marca(m) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) marca = true;
                // False lets the event go on to the button; the filter only watches.
                return false;
            }
        } pintura(desenhada);
        t.janela->btnFechar->installEventFilter(&pintura);

        // Plain variables are enough: the observer alone uses them until join(), and the test
        // reads them after it.
        bool desenhadaNaEspera = false, esperaNaEspera = false, esperou = false;
        // A second thread is needed because Mostrar() holds the window's thread in the blocked
        // query, and someone else has to look and then release the lock.
        std::thread observador([&] {
            const SqlConnection olhar = SqlConnect(db->AdminEndpoint());
            // Gives up after 1000 pauses of 10 ms, about ten seconds, so a query that never waits
            // makes the test fail instead of hang.
            for (int i = 0; i < 1000 && !esperou; ++i) {
                // The condition on the state is needed because the text of this very query also
                // contains "FROM produto prod" and would otherwise find itself.
                esperou = !SqlQuery(olhar.get(),
                                    "SELECT 1 FROM information_schema.processlist WHERE info LIKE"
                                    " '%FROM produto prod%' AND state LIKE '%lock%'")
                               .empty();
                if (!esperou) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The window's thread is inside the query now.
            desenhadaNaEspera = desenhada;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            esperaNaEspera = cursor && cursor->shape() == Qt::WaitCursor;
            // Sent whether or not the wait was seen, else Mostrar() would stay blocked. The
            // window's thread does not use this connection meanwhile.
            SqlExec(trava.get(), "UNLOCK TABLES");
        });
        t.Mostrar();
        observador.join();
        // Checked first, as the two values after it mean something only if the query was really
        // seen waiting. The checks are here because a failed one inside the observer would leave
        // only the lambda.
        QVERIFY(esperou);
        QVERIFY(desenhadaNaEspera);
        QVERIFY(esperaNaEspera);
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 15"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void mensagemLongaListadaInteira() {
        const std::string longa(300, 'x');
        // Makes 300 characters with a different last one, so a message cut short anywhere loses
        // the y and fails the comparison.
        db->Exec("UPDATE produto SET msgvenda = CONCAT(REPEAT('x', 299), 'y') WHERE produto_id = 90");
        JanelaDeTeste t(IniDaLoja(*db));
        t.Mostrar();
        TMyQuery* lista = t.Lista();
        // Product 90 is the eighth row of the sample's list; changing its message does not move
        // it, as the description is sorted first.
        lista->SetRecNo(8);
        QCOMPARE(lista->FieldByName("produto_id").AsInteger(), 90);
        QCOMPARE(lista->FieldByName("msgvenda").AsString(), longa.substr(0, 299) + "y");
    }

    void contagemNoFormatoDoUsuario_data() {
        QTest::addColumn<QLocale>("local");
        QTest::addColumn<int>("produtos");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<bool>("habilitado");
        // 1000 is the smallest count that shows a thousands separator, a full stop in Brazil and a
        // comma in the United States.
        QTest::newRow("pt_BR 1000") << QLocale(QLocale::Portuguese, QLocale::Brazil) << 1000
                                    << "Quantidade de registros: 1.000" << true;
        QTest::newRow("en_US 1000") << QLocale(QLocale::English, QLocale::UnitedStates) << 1000
                                    << "Quantidade de registros: 1,000" << true;
        QTest::newRow("vazia") << QLocale(QLocale::Portuguese, QLocale::Brazil) << 0 << "Quantidade de registros: 0"
                               << false;
    }
    void contagemNoFormatoDoUsuario() {
        QFETCH(QLocale, local);
        QFETCH(int, produtos);
        QFETCH(QString, rotulo);
        QFETCH(bool, habilitado);
        // Set before the window is built, so that the label is formatted with it from the start.
        QLocale::setDefault(local);
        db->Exec("DELETE FROM vexo_pbm_prod; DELETE FROM produto");
        // The rows come from MariaDB's sequence table, where seq_1_to_1000 yields 1 to 1000. With
        // 0 the table just stays empty.
        if (produtos > 0)
            db->Exec(
                "INSERT INTO produto (produto_id, descricao, msgvenda, apagado) SELECT seq, CONCAT('P', seq),"
                " 'm', 'N' FROM seq_1_to_" +
                std::to_string(produtos));
        JanelaDeTeste t(IniDaLoja(*db));
        t.Mostrar();
        // Put back before the checks, since a failed one leaves the method at once and the locale
        // would carry over to later tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(t.janela->lblQtdeRegistros->text(), rotulo);
        QCOMPARE(t.janela->btnApagarMensagem->isEnabled(), habilitado);
        // The label must have grown with its text, or the longer count would be cut off.
        QVERIFY(t.janela->lblQtdeRegistros->width() >= t.janela->lblQtdeRegistros->sizeHint().width());
        if (!habilitado) {
            // F3 says there is nothing to clear, and asks nothing.
            BoxAnswerer caixas;
            // The key still answers although the button is disabled, because an open but empty
            // list exists; without a list it stays silent, as servidorForaDoArNaPartida shows.
            QTest::keyClick(t.janela->dbgProdutos, Qt::Key_F3);
            QCOMPARE(caixas.Texts(),
                     std::vector<std::string>{
                         "Não há mensagens a apagar: nenhum produto com mensagem na venda está listado."});
            QCOMPARE(caixas.Boxes()[0].Caption, std::string("Informação..."));
        }
    }

    void f3PerguntaComoOBotao_data() {
        QTest::addColumn<int>("modificador");
        QTest::newRow("F3") << int(Qt::NoModifier);
        QTest::newRow("Shift+F3") << int(Qt::ShiftModifier);
    }
    void f3PerguntaComoOBotao() {
        QFETCH(int, modificador);
        JanelaDeTeste t(IniDaLoja(*db));
        t.Mostrar();
        t.janela->dbgProdutos->setFocus();
        // The answer No is ready before the key is pressed. It stops the clearing, so the count of
        // stamped products below must not change.
        BoxAnswerer caixas({QMessageBox::No});
        QTest::keyClick(t.janela->dbgProdutos, Qt::Key_F3, Qt::KeyboardModifiers(modificador));
        QCOMPARE(caixas.Boxes().size(), size_t(1));
        QCOMPARE(caixas.Boxes()[0].Caption, std::string("Confirmação..."));
        QCOMPARE(caixas.Boxes()[0].Style, 292);
        QCOMPARE(db->Query("SELECT COUNT(*) FROM produto WHERE lojas_leram IS NOT NULL")[0][0].value(),
                 std::string("2"));  // the sample's own two stamps, nothing more
    }

    void escFechaDeQualquerControle_data() {
        QTest::addColumn<int>("modificador");
        QTest::addColumn<int>("controle");
        QTest::newRow("Esc na grade") << int(Qt::NoModifier) << 0;
        QTest::newRow("Shift+Esc na grade") << int(Qt::ShiftModifier) << 0;
        QTest::newRow("Esc no botão exportar") << int(Qt::NoModifier) << 1;
    }
    void escFechaDeQualquerControle() {
        QFETCH(int, modificador);
        QFETCH(int, controle);
        JanelaDeTeste t(IniDaLoja(*db));
        t.Mostrar();
        // The cast gives both branches a common type, as pointers to two different widget classes
        // could not be mixed in one conditional.
        QWidget* alvo = controle == 0 ? static_cast<QWidget*>(t.janela->dbgProdutos) : t.janela->btnExport;
        QTest::keyClick(alvo, Qt::Key_Escape, Qt::KeyboardModifiers(modificador));
        QVERIFY(!t.janela->isVisible());
    }

    void servidorForaDoArNaPartida() {
        PrivateMariaDb parado;
        // The settings are taken while this server runs and it is stopped afterwards, so they name
        // a real address that no longer answers. A server of its own keeps the shared one running
        // for the other tests.
        const QByteArray ini = IniDaLoja(parado);
        parado.Stop();
        JanelaDeTeste t(ini);
        {
            // Lives in its own block so that it is gone before the second one is created, whose
            // texts then hold only what the commands below show.
            BoxAnswerer caixas;
            t.Mostrar();
            QCOMPARE(caixas.Boxes().size(), size_t(1));
            QCOMPARE(caixas.Boxes()[0].Style, 16);
            QCOMPARE(caixas.Boxes()[0].Caption, std::string("Apagar Mensagem na Venda"));
            QVERIFY2(caixas.Boxes()[0].Text.find("Can't connect to server on '127.0.0.1'") != std::string::npos,
                     caixas.Boxes()[0].Text.c_str());
            // The message passes on the connection error but must not reveal the password from the
            // settings.
            QVERIFY(caixas.Boxes()[0].Text.find(parado.Password()) == std::string::npos);
        }
        // A failed start leaves the window open with an empty count and no list, rather than
        // ending the program.
        QVERIFY(t.janela->isVisible());
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QString("Quantidade de registros: 0"));
        QCOMPARE(t.Lista(), nullptr);
        QVERIFY(!t.janela->btnApagarMensagem->isEnabled());

        // The commands have no list to reach for.
        BoxAnswerer caixas;
        t.janela->btnExport->click();
        QTest::keyClick(t.janela->dbgProdutos, Qt::Key_F3);
        // Exactly one box: export reports that there is no data, while F3 does nothing without a
        // list.
        QCOMPARE(caixas.Texts(), std::vector<std::string>{"Não existem dados a serem exportados!"});
    }

    void tabelaFaltandoNaPartida() {
        db->Exec("RENAME TABLE vexo_pbm_prod TO vexo_antiga");
        JanelaDeTeste t(IniDaLoja(*db));
        BoxAnswerer caixas;
        t.Mostrar();
        // Renamed back before the first check, because a failure would return here and leave
        // init() without the table it empties for the next test.
        db->Exec("RENAME TABLE vexo_antiga TO vexo_pbm_prod");
        QCOMPARE(caixas.Texts(), std::vector<std::string>{"Table 'loja.vexo_pbm_prod' doesn't exist"});
        QVERIFY(t.janela->dbgProdutos->DataSource() != nullptr);  // a data source without a data set
        QCOMPARE(t.Lista(), nullptr);
        QVERIFY(!t.janela->btnApagarMensagem->isEnabled());
    }
};

// Unlike the workbook test, this one creates widgets and so needs a full QApplication.
QTEST_MAIN(TestPrincipal)
#include "test_principal.moc"
