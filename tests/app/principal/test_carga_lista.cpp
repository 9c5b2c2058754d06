#include <QtTest>

#include <mysql.h>
#include <signal.h>

#include "data/UDao.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/JanelaDeTeste.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/MySqlFront.h"
#include "tests/support/SqlClient.h"

// The window while its list runs on the server: a second connection holds
// produto locked, so the list waits there until it lets go. The label says
// the list is loading, the window can be closed, and closing ends the list
// on the server, also on a server that greets as MySQL does.
class TestCargaLista : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

    // The store's produto locked by another program of the store.
    struct Trava {
        explicit Trava(const PrivateMariaDb& loja) {
            Conectar(conexao, loja);
            TDao::ExecutarComando(conexao, "LOCK TABLES produto WRITE");
        }
        void Soltar() { TDao::ExecutarComando(conexao, "UNLOCK TABLES"); }
        TMyConnection conexao;
    };

    // The list's statements the server is running, from any connection.
    int ListasNoServidor() const {
        return std::stoi(*db->Query("SELECT COUNT(*) FROM information_schema.processlist WHERE"
                                    " info LIKE '%msgvendavexo%' AND id <> CONNECTION_ID()")
                              .at(0)
                              .at(0));
    }

    // Runs acao on the window's event loop once the list waits on the
    // server; after ten seconds without it, the lock is let go and the test
    // fails. The window is shown and loads as at start-up.
    template <typename Acao>
    bool MostrarEAgirDuranteALista(JanelaDeTeste& t, Trava& trava, Acao acao) {
        bool agiu = false;
        QElapsedTimer espera;
        espera.start();
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, [&] {
            if (ListasNoServidor() == 1) {
                vigia.stop();
                agiu = true;
                acao();
            } else if (espera.elapsed() > 10'000) {
                vigia.stop();
                trava.Soltar();
            }
        });
        vigia.start(20);
        t.Mostrar();
        return agiu;
    }

    static QByteArray IniPela(const PrivateMariaDb& loja, int porta) {
        return IniDaLoja(loja).replace("127.0.0.1:" + QByteArray::number(loja.Port()),
                                       "127.0.0.1:" + QByteArray::number(porta));
    }

private slots:
    void initTestCase() {
        SetApplicationTitle("Apagar Mensagem na Venda");
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
    }

    // Until the list arrives: the loading text, the clear and export
    // buttons off, no rows, and F3 says nothing of an empty list; then the
    // count and the buttons as ever.
    void rotuloDizQueCarrega() {
        Trava trava(*db);
        JanelaDeTeste t(IniDaLoja(*db));
        TFPrincipal& j = *t.janela;
        BoxAnswerer caixas;
        QString durante;
        bool apagarDurante = true, exportarDurante = true;
        const bool agiu = MostrarEAgirDuranteALista(t, trava, [&] {
            durante = j.lblQtdeRegistros->text();
            apagarDurante = j.btnApagarMensagem->isEnabled();
            exportarDurante = j.btnExport->isEnabled();
            QTest::keyClick(j.dbgProdutos, Qt::Key_F3);
            QVERIFY(!j.dbgProdutos->DataSet());
            trava.Soltar();
        });
        QVERIFY(agiu);
        QCOMPARE(durante, QStringLiteral("Carregando a lista de produtos..."));
        QVERIFY(!apagarDurante);
        QVERIFY(!exportarDurante);
        QCOMPARE(caixas.Texts(), std::vector<std::string>{});
        QCOMPARE(j.lblQtdeRegistros->text(), QStringLiteral("Quantidade de registros: 15"));
        QVERIFY(j.btnApagarMensagem->isEnabled());
        QVERIFY(j.btnExport->isEnabled());
        QCOMPARE(t.Lista()->RecordCount(), 15);
    }

    // Each way of closing, on MariaDB and through a front that greets as
    // MySQL 8: the window goes, no box, and the list is gone from the server
    // while the lock still holds.
    void fecharDuranteALista_data() {
        QTest::addColumn<QString>("como");
        QTest::addColumn<bool>("mysql");
        for (const bool mysql : {false, true})
            for (const char* como : {"Esc", "Fechar (Esc)", "janela"})
                QTest::addRow("%s%s", como, mysql ? " (MySQL)" : "") << QString(como) << mysql;
    }
    void fecharDuranteALista() {
        QFETCH(QString, como);
        QFETCH(bool, mysql);
        MySqlFront frente(db->Port(), {"8.0.36", "mysql_native_password"});
        Trava trava(*db);
        JanelaDeTeste t(mysql ? IniPela(*db, frente.Port()) : IniDaLoja(*db));
        TFPrincipal& j = *t.janela;
        BoxAnswerer caixas;
        const bool agiu = MostrarEAgirDuranteALista(t, trava, [&] {
            if (como == "Esc") QTest::keyClick(j.dbgProdutos, Qt::Key_Escape);
            else if (como == "janela") j.close();
            else j.btnFechar->click();
        });
        QVERIFY(agiu);
        QVERIFY(!j.isVisible());
        QCOMPARE(ListasNoServidor(), 0);
        QCOMPARE(caixas.Texts(), std::vector<std::string>{});
        QVERIFY(!j.dbgProdutos->DataSet());
        QCOMPARE(j.lblQtdeRegistros->text(), QStringLiteral("Quantidade de registros: 0"));
        trava.Soltar();
    }

    // The list's connection ended by the server while the list waits: the
    // default error report says so in Portuguese first, the library's words
    // after "Motivo:".
    void conexaoCaiDuranteALista() {
        Trava trava(*db);
        JanelaDeTeste t(IniDaLoja(*db));
        BoxAnswerer caixas;
        const bool agiu = MostrarEAgirDuranteALista(t, trava, [&] {
            db->Exec(
                "SELECT id FROM information_schema.processlist WHERE info LIKE '%msgvendavexo%'"
                " AND id <> CONNECTION_ID() INTO @lista; EXECUTE IMMEDIATE CONCAT('KILL ', @lista)");
        });
        trava.Soltar();
        QVERIFY(agiu);
        QCOMPARE(caixas.Texts().size(), size_t(1));
        const std::string texto = caixas.Texts()[0];
        QVERIFY2(texto.rfind("A conexão com o servidor de banco de dados caiu, ou ele deixou de responder, enquanto"
                             " a lista de produtos era lida: nada foi alterado.",
                             0) == 0,
                 texto.c_str());
        QVERIFY2(texto.find("\nMotivo: ") != std::string::npos, texto.c_str());
    }

    // Esc while the list runs and the server then freezes (SIGSTOP: the
    // kernel still takes new connections, and no greeting ever comes): the
    // window makes one short try to end the list, cuts its own connection
    // and goes, without another log-in waiting out its timeout. Counted by
    // the front, which takes every connection the program makes.
    void escComOServidorCongelado() {
        MySqlFront frente(db->Port(), {"8.0.36", "mysql_native_password"});
        Trava trava(*db);
        JanelaDeTeste t(IniPela(*db, frente.Port()));
        TFPrincipal& j = *t.janela;
        BoxAnswerer caixas;
        const pid_t servidor = db->Pid();
        const auto degelar = qScopeGuard([servidor] { ::kill(servidor, SIGCONT); });
        int antes = 0;
        QElapsedTimer desdeOEsc;
        const bool agiu = MostrarEAgirDuranteALista(t, trava, [&] {
            antes = frente.Connections();
            ::kill(servidor, SIGSTOP);
            desdeOEsc.start();
            QTest::keyClick(j.dbgProdutos, Qt::Key_Escape);
        });
        const qint64 ms = desdeOEsc.elapsed();
        QVERIFY(agiu);
        QVERIFY(!j.isVisible());
        QCOMPARE(frente.Connections() - antes, 1);
        QCOMPARE(caixas.Texts(), std::vector<std::string>{});
        // Two seconds by design; the bound leaves room for a loaded machine.
        QVERIFY2(ms < 8000, qPrintable(QString::number(ms) + " ms"));
        ::kill(servidor, SIGCONT);
        trava.Soltar();
    }

    // A store whose account must come over TLS, the server pinned by its
    // certificate: the list is ended there too (the second connection that
    // ends it is confirmed as the first was), not left waiting on the lock.
    void fecharDuranteAListaComTlsExigido() {
        PrivateMariaDb seguro({"schema", "sample"}, PrivateMariaDb::WithTls::Yes);
        seguro.Exec("ALTER USER '" + seguro.User() + "'@'127.0.0.1' REQUIRE SSL");
        const SqlConnection trava = SqlConnect(seguro.AdminEndpoint());
        SqlExec(trava.get(), "LOCK TABLES produto WRITE");
        const auto soltar = [&] { SqlExec(trava.get(), "UNLOCK TABLES"); };
        JanelaDeTeste t(IniDaLoja(seguro, "[conexao_segura]\r\nimpressao_digital=" +
                                              QByteArray::fromStdString(seguro.TlsFingerprint()) + "\r\n"));
        TFPrincipal& j = *t.janela;
        BoxAnswerer caixas;
        const auto listas = [&] {
            return seguro
                .Query(
                    "SELECT COUNT(*) FROM information_schema.processlist WHERE"
                    " info LIKE '%msgvendavexo%' AND id <> CONNECTION_ID()")
                .at(0)
                .at(0)
                .value_or("?");
        };
        bool agiu = false;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, [&] {
            if (listas() != "1") return;
            vigia.stop();
            agiu = true;
            QTest::keyClick(j.dbgProdutos, Qt::Key_Escape);
        });
        vigia.start(20);
        QTimer::singleShot(10'000, soltar);
        t.Mostrar();
        QVERIFY(agiu);
        QVERIFY(!j.isVisible());
        QCOMPARE(listas(), std::string("0"));
        QCOMPARE(caixas.Texts(), std::vector<std::string>{});
        soltar();
    }

    // Through the front that greets as MySQL 8: the list loads, and its
    // connection asks nothing that only MariaDB has.
    void naoPedeAoMySqlOQueSoOMariaDbTem() {
        MySqlFront frente(db->Port(), {"8.0.36", "mysql_native_password"});
        db->Exec("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1");
        ScopeGuard desligar([&] { db->Exec("SET GLOBAL general_log = 0"); });
        JanelaDeTeste t(IniPela(*db, frente.Port()));
        t.Mostrar();
        QCOMPARE(t.janela->lblQtdeRegistros->text(), QStringLiteral("Quantidade de registros: 15"));
        QStringList sets;
        for (const SqlRow& linha : db->Query("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE"
                                             " command_type = 'Query' AND argument LIKE 'SET%'"))
            sets << QString::fromStdString(linha[0].value());
        QVERIFY2(!sets.filter("join_buffer_size").isEmpty(), qPrintable(sets.join('\n')));
        QVERIFY2(sets.filter("join_cache_level").isEmpty(), qPrintable(sets.join('\n')));
        QVERIFY2(sets.filter("join_buffer_space_limit").isEmpty(), qPrintable(sets.join('\n')));
    }
};

QTEST_MAIN(TestCargaLista)
#include "test_carga_lista.moc"
