// TDao against the private MariaDB: connecting (and the server's own
// errors), the settings file's password reaching the server, queries and
// statements that fail without leaving anything open.

#include <QtTest>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/TestUtil.h"
#include "data/DeploySettings.h"
#include "data/UDao.h"
#include "tests/support/PrivateMariaDb.h"

using namespace testutil;

namespace {

// What the server itself answers to the same login, through another client.
std::string ServerMessage(SqlEndpoint endpoint) {
    try {
        SqlConnect(endpoint);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "<connected>";
}

}  // namespace

class TestDaoMariaDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { db_.reset(); }

    void novaConexaoConnects();
    void novaConexaoFails_data();
    void novaConexaoFails();
    void criarConexaoUsesTheSettingsFile();
    void criarConexaoFailsInPortuguese_data();
    void criarConexaoFailsInPortuguese();
    void unusableCaFileIsNotTried();
    void abrirConsulta();
    void abrirConsultaFails();
    void executarComando();
    void executarComandoFails_data();
    void executarComandoFails();
    void tcpWhateverTheSpelling_data();
    void tcpWhateverTheSpelling();
    void reconnectsWhenGone_data();
    void reconnectsWhenGone();
    void noReconnectInsideATransaction();
    void frozenServerTimesOut();
    void statementOverMaxAllowedPacket();

private:
    std::string Server() const { return "127.0.0.1:" + std::to_string(db_->Port()); }
    int PreparedStatements() const {
        return std::stoi(*db_->Query("SHOW GLOBAL STATUS LIKE 'Prepared_stmt_count'").at(0).at(1));
    }

    std::unique_ptr<PrivateMariaDb> db_;
};

void TestDaoMariaDb::initTestCase() {
    db_ = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
    db_->Exec("CREATE TABLE chave (id INT PRIMARY KEY)");
    db_->Exec("INSERT INTO chave VALUES (1), (2), (3)");
}

void TestDaoMariaDb::novaConexaoConnects() {
    const std::unique_ptr<TMyConnection> conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(),
                                                                     db_->Password());
    QVERIFY(conexao->Connected());
    QCOMPARE(conexao->Server, std::string("127.0.0.1"));
    QCOMPARE(conexao->Port, db_->Port());
    QVERIFY(!conexao->LoginPrompt);
    QCOMPARE(conexao->ConnectTimeout, 15);
}

void TestDaoMariaDb::novaConexaoFails_data() {
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<unsigned>("errorCode");
    QTest::newRow("wrong password") << QByteArray("password") << 1045u;
    QTest::newRow("unknown database") << QByteArray("database") << 1049u;
    QTest::newRow("refused port") << QByteArray("port") << 2002u;
}

void TestDaoMariaDb::novaConexaoFails() {
    QFETCH(QByteArray, what);
    QFETCH(unsigned, errorCode);
    // The store user may see only its own database: the admin meets a
    // database that does not exist.
    SqlEndpoint endpoint = what == "database" ? db_->AdminEndpoint() : db_->UserEndpoint();
    if (what == "password") endpoint.Password = "senha-errada";
    if (what == "database") endpoint.Database = "nao_existe";
    if (what == "port") endpoint.Port = RefusedPort();
    const std::string server = "127.0.0.1:" + std::to_string(endpoint.Port);
    try {
        TDao::NovaConexao(server, endpoint.Database, endpoint.User, endpoint.Password);
        QFAIL("connected");
    } catch (const EMyError& e) {
        QCOMPARE(e.ErrorCode, errorCode);
        // The server's message unchanged; a log-in refused also names the
        // server that refused it, on a line of its own.
        const std::string servidor = "\nServidor: MariaDB 10.";
        const size_t linha = e.Message.find(servidor);
        QCOMPARE(linha != std::string::npos, errorCode == 1045u);
        QCOMPARE(ServerMessage(endpoint),
                 "MariaDB error " + std::to_string(errorCode) + ": " + e.Message.substr(0, linha));
        QVERIFY(e.Message.find("senha-errada") == std::string::npos);
    }
}

// The scrambled "senha" of sistema_qel.ini is unscrambled with the
// deployment's key and reaches the server: a password with a byte above 127
// works only if its bytes arrive unchanged.
void TestDaoMariaDb::criarConexaoUsesTheSettingsFile() {
    const QByteArray senha = "s\xe9nha-loja";
    db_->Exec("CREATE USER IF NOT EXISTS 'caixa'@'%' IDENTIFIED BY PASSWORD '" +
              *db_->Query("SELECT PASSWORD(0x" + Std(senha.toHex()) + ")").at(0).at(0) + "'");
    db_->Exec("GRANT SELECT ON loja.* TO 'caixa'@'%'");
    ExecutableDirFixture dir;
    dir.Write("sistema_qel.ini",
              "[IP]\r\nlocal=" + Bytes(Server()) + "\r\ndatabase=" + Bytes(db_->Database()) +
                  "\r\nusuario=caixa\r\nsenha=" + Embaralhar(senha, DeploySettings::ChaveSenha, 0x3C) + "\r\n");
    const std::unique_ptr<TMyConnection> conexao = TDao::CriarConexao("ip");
    QVERIFY(conexao->Connected());
    const std::unique_ptr<TMyQuery> consulta = TDao::AbrirConsulta(*conexao, "SELECT CURRENT_USER()");
    QCOMPARE(consulta->Fields(0).AsString(), std::string("caixa@%"));
}

// Each way a connection fails, as the window and the terminal show it: the
// server and port, what happened, the settings to check with the command
// that checks them, and the library's own text last.
void TestDaoMariaDb::criarConexaoFailsInPortuguese_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("causa");
    QTest::newRow("server stopped") << "parado"
                                    << "o servidor recusou a conexão: nenhum servidor de banco de dados escuta";
    QTest::newRow("closed port") << "porta"
                                 << "o servidor recusou a conexão: nenhum servidor de banco de dados escuta";
    QTest::newRow("wrong password") << "senha"
                                    << "o servidor recusou o usuário e a senha";
    QTest::newRow("unknown database")
        << "banco"
        << "o banco de dados \"nao_existe\" (chave \"database\") não existe nesse servidor";
    QTest::newRow("unknown host name") << "nome"
                                       << "o nome do servidor não foi encontrado";
}

void TestDaoMariaDb::criarConexaoFailsInPortuguese() {
    QFETCH(QString, caso);
    QFETCH(QString, causa);
    SqlEndpoint endpoint = caso == "banco" ? db_->AdminEndpoint() : db_->UserEndpoint();
    std::string host = "127.0.0.1";
    if (caso == "senha") endpoint.Password = "senha-errada";
    if (caso == "banco") endpoint.Database = "nao_existe";
    if (caso == "porta") endpoint.Port = RefusedPort();
    if (caso == "nome") host = "amv-nao-existe.invalid";
    if (caso == "parado") db_->Stop();
    const auto religar = qScopeGuard([&] {
        if (caso == "parado") db_->Restart();
    });
    ExecutableDirFixture dir;
    dir.Write("sistema_qel.ini",
              "[ip]\r\nlocal=" + Bytes(host) + ":" + QByteArray::number(endpoint.Port) +
                  "\r\ndatabase=" + Bytes(endpoint.Database) + "\r\nusuario=" + Bytes(endpoint.User) +
                  "\r\nsenha=" + Embaralhar(Bytes(endpoint.Password), DeploySettings::ChaveSenha, 0x3C) + "\r\n");
    try {
        TDao::CriarConexao("ip");
        QFAIL("connected");
    } catch (const EMyError& e) {
        const QStringList linhas = QString::fromStdString(e.Message).split('\n');
        // A refused log-in ends with the server that refused it.
        QCOMPARE(linhas.size(), caso == "senha" ? 4 : 3);
        if (caso == "senha") QVERIFY2(linhas[3].startsWith("Servidor: MariaDB 10."), qPrintable(linhas[3]));
        const QString inicio = QString("Não foi possível conectar ao servidor de banco de dados %1, porta %2: ")
                                   .arg(QString::fromStdString(host))
                                   .arg(endpoint.Port);
        QVERIFY2(linhas[0].startsWith(inicio + causa), qPrintable(linhas[0]));
        QCOMPARE(linhas[1], "Confira a seção [ip] de " + dir.Path("sistema_qel.ini") +
                                " e rode no terminal \"apagar-mensagem-venda --verificar\".");
        QVERIFY2(linhas[2].startsWith("Motivo: ") && !linhas[2].endsWith("(115)"), qPrintable(linhas[2]));
        QVERIFY(e.Message.find("senha-errada") == std::string::npos);
    }
}

// A ca key whose file is missing, or holds no certificate, is the settings'
// fault: the error names the key and the file, and no connection is tried
// (the server is not blamed for a TLS failure).
void TestDaoMariaDb::unusableCaFileIsNotTried() {
    ExecutableDirFixture dir;
    dir.Write("texto.pem", "nada de certificado aqui\n");
    for (const char* arquivo : {"nao-ha.pem", "texto.pem"}) {
        dir.Write("sistema_qel.ini", "[conexao_segura]\r\nca=" + QByteArray(arquivo) + "\r\n");
        try {
            TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
            QFAIL("connected");
        } catch (const EMyError& e) {
            QFAIL(e.what());
        } catch (const Exception& e) {
            const std::string inicio = "O arquivo " + dir.Path(arquivo).toStdString() +
                                       ", da chave \"ca\" da seção [conexao_segura] de " +
                                       dir.Path("sistema_qel.ini").toStdString() + ", ";
            QVERIFY2(e.Message.rfind(inicio, 0) == 0, e.what());
            QVERIFY2(e.Message.find("nada foi enviado ao servidor") != std::string::npos, e.what());
        }
    }
}

void TestDaoMariaDb::abrirConsulta() {
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    const std::unique_ptr<TMyQuery> consulta = TDao::AbrirConsulta(*conexao, "SELECT id FROM chave ORDER BY id");
    QVERIFY(consulta->Active());
    QCOMPARE(consulta->Connection, conexao.get());
    QVERIFY(!consulta->CachedUpdates);
    QCOMPARE(consulta->RecordCount(), 3);
    QCOMPARE(consulta->FieldByName("id").AsInteger(), 1);
}

// After the failure the same connection runs the next query: nothing of
// the failed one is left pending on it.
void TestDaoMariaDb::abrirConsultaFails() {
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    try {
        TDao::AbrirConsulta(*conexao, "SELECT id FROM tabela_que_nao_existe");
        QFAIL("opened");
    } catch (const EMyError& e) {
        QCOMPARE(e.ErrorCode, 1146u);
        QCOMPARE(e.Message, std::string("Table 'loja.tabela_que_nao_existe' doesn't exist"));
    }
    QCOMPARE(TDao::AbrirConsulta(*conexao, "SELECT COUNT(*) FROM chave")->Fields(0).AsInteger(), 3);
}

void TestDaoMariaDb::executarComando() {
    db_->Exec("CREATE TABLE IF NOT EXISTS marca (id INT PRIMARY KEY, codigo CHAR(1)) CHARSET latin1");
    db_->Exec("DELETE FROM marca; INSERT INTO marca VALUES (1, NULL), (2, NULL), (3, NULL)");
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    QCOMPARE(TDao::ExecutarComando(*conexao, "UPDATE marca SET codigo = 'x' WHERE id <> 2"), 2);
    QCOMPARE(TDao::ExecutarComando(*conexao, "UPDATE marca SET codigo = ? WHERE id IN (1, 2)", {"*"}), 2);
    QCOMPARE(*db_->Query("SELECT GROUP_CONCAT(codigo ORDER BY id SEPARATOR '') FROM marca").at(0).at(0),
             std::string("**x"));
}

void TestDaoMariaDb::executarComandoFails_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<unsigned>("errorCode");
    QTest::newRow("syntax") << QByteArray("UPDATE chave SET") << QStringList() << 1064u;
    QTest::newRow("fails at prepare") << QByteArray("UPDATE chave SET nada = ?") << QStringList{"1"} << 1054u;
    QTest::newRow("fails at execute") << QByteArray("INSERT INTO chave VALUES (?)") << QStringList{"1"} << 1062u;
}

// A failed statement leaves no prepared statement on the server and the
// connection usable.
void TestDaoMariaDb::executarComandoFails() {
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, params);
    QFETCH(unsigned, errorCode);
    std::vector<std::string> values;
    for (const QString& p : params) values.push_back(p.toStdString());
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    const int prepared = PreparedStatements();
    try {
        TDao::ExecutarComando(*conexao, Std(sql), values);
        QFAIL("executed");
    } catch (const EMyError& e) {
        QCOMPARE(e.ErrorCode, errorCode);
    }
    // The close of a statement gets no answer: the server may count it a
    // moment after the error came back.
    QTRY_COMPARE(PreparedStatements(), prepared);
    QCOMPARE(TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id WHERE id = ?", {"3"}), 0);
}

void TestDaoMariaDb::tcpWhateverTheSpelling_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("localhost") << QString("localhost");
    QTest::newRow("LOCALHOST") << QString("LOCALHOST");
    QTest::newRow("127.0.0.1") << QString("127.0.0.1");
}

// "localhost" would otherwise mean the default Unix socket, whatever port
// the settings give.
void TestDaoMariaDb::tcpWhateverTheSpelling() {
    QFETCH(QString, host);
    const std::string servidor = host.toStdString() + ":" + std::to_string(db_->Port());
    const auto conexao = TDao::NovaConexao(servidor, db_->Database(), db_->User(), db_->Password());
    const auto consulta = TDao::AbrirConsulta(
        *conexao, "SELECT @@port, HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()");
    QCOMPARE(consulta->Fields(0).AsInteger(), db_->Port());
    QVERIFY2(consulta->Fields(1).AsString().find(':') != std::string::npos, consulta->Fields(1).AsString().c_str());
}

void TestDaoMariaDb::reconnectsWhenGone_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("connection killed (wait_timeout)") << QString("kill");
    QTest::newRow("server restarted") << QString("restart");
}

void TestDaoMariaDb::reconnectsWhenGone() {
    QFETCH(QString, how);
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    const std::string id = TDao::AbrirConsulta(*conexao, "SELECT CONNECTION_ID()")->Fields(0).AsString();
    if (how == "kill") db_->Exec("KILL " + id);
    else db_->Restart();
    QCOMPARE(TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id WHERE id = ?", {"1"}), 0);

    // Gone and the server still down: the failure to connect again passes on.
    db_->Stop();
    const auto restart = qScopeGuard([this] { db_->Restart(); });
    try {
        TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id");
        QFAIL("executed");
    } catch (const EMyError& e) {
        QCOMPARE(e.ErrorCode, 2002u);
    }
}

// The server undid the transaction when the connection fell: running the
// rest of it on a new connection would apply half of it.
void TestDaoMariaDb::noReconnectInsideATransaction() {
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    TDao::ExecutarComando(*conexao, "START TRANSACTION");
    const std::string id = TDao::AbrirConsulta(*conexao, "SELECT CONNECTION_ID()")->Fields(0).AsString();
    db_->Exec("KILL " + id);
    try {
        TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id");
        QFAIL("executed");
    } catch (const EMyError& e) {
        QVERIFY2(e.Message.find("transação aberta") != std::string::npos, e.Message.c_str());
    }
}

// The server freezes while the statement runs: the read times out and the
// error says the outcome is unknown and how to check it. Once the server
// thaws the connection is made again.
void TestDaoMariaDb::frozenServerTimesOut() {
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    conexao->ReadWriteTimeout = 2;
    conexao->Reconnect();
    const pid_t servidor = db_->Pid();
    const auto degelar = qScopeGuard([servidor] { ::kill(servidor, SIGCONT); });
    std::thread congelar([servidor] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(servidor, SIGSTOP);
    });
    try {
        TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id WHERE SLEEP(1) = 0");
        congelar.join();
        QFAIL("executed");
    } catch (const EMyError& e) {
        congelar.join();
        QCOMPARE(e.ErrorCode, 2013u);
        QVERIFY2(e.Message.find("não se sabe se ele foi aplicado") != std::string::npos, e.Message.c_str());
        QVERIFY2(e.Message.find("apagar-mensagem-venda --verificar") != std::string::npos, e.Message.c_str());
    }
    ::kill(servidor, SIGCONT);
    // The server still runs the abandoned UPDATE, holding its rows for a
    // second or two: the reconnected connection waits for them with the
    // usual limit.
    conexao->ReadWriteTimeout = TMyConnection::DefaultReadWriteTimeout;
    QCOMPARE(TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id WHERE id = ?", {"1"}), 0);
}

// Refused before it is sent, naming the size and the limit; the connection
// stays usable.
void TestDaoMariaDb::statementOverMaxAllowedPacket() {
    db_->Exec("SET GLOBAL max_allowed_packet = 65536");
    const auto restaurar = qScopeGuard([this] { db_->Exec("SET GLOBAL max_allowed_packet = DEFAULT"); });
    const auto conexao = TDao::NovaConexao(Server(), db_->Database(), db_->User(), db_->Password());
    std::string sql = "UPDATE chave SET id = id WHERE id IN (1";
    while (sql.size() < 100'000) sql += ",1";
    sql += ")";
    try {
        TDao::ExecutarComando(*conexao, sql);
        QFAIL("executed");
    } catch (const EMyError& e) {
        QCOMPARE(e.ErrorCode, 1153u);
        QVERIFY2(e.Message.find(std::to_string(sql.size() + 1) + " bytes") != std::string::npos, e.Message.c_str());
        QVERIFY2(e.Message.find("max_allowed_packet = 65536 bytes") != std::string::npos, e.Message.c_str());
    }
    QCOMPARE(TDao::ExecutarComando(*conexao, "UPDATE chave SET id = id WHERE id = ?", {"1"}), 0);
}

QTEST_GUILESS_MAIN(TestDaoMariaDb)
#include "test_dao_mariadb.moc"
