// connection.conf's connection and the server identification against the
// private MariaDB, and the store code when it comes from the database.

#include <QtTest>

#include "tests/support/TestUtil.h"
#include "data/UConfigSistemaQEL.h"
#include "data/UConnectionInfoClass.h"
#include "data/UDao.h"
#include "data/UIdentificacaoServidorClass.h"
#include "tests/support/PrivateMariaDb.h"

using namespace testutil;

namespace {
// What Instancia puts before the reason when a load fails. The break before "Motivo" is \r\n, and
// the comparisons below are exact, so it must match to the byte.
const std::string kPrefixo = "Falha ao carregar dados de identificação do servidor.\r\nMotivo: ";
}

// Runs the identification load end to end: connection.conf leads to TConnectionInfo's connection,
// and TIdentificacaoServidor reads identificacao_servidor through it. One private server lives for
// the whole class, while init gives each test, and each data row, a new directory, a valid
// connection.conf and one row with branch 12. A test that needs something else overwrites the file
// or the row before its first call to Instance() or Instancia(), since both keep what they loaded.
// cleanup then discards both singletons, so nothing cached reaches the next test.
class TestIdentificacaoMariaDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void getConnectionKeepsOneConnection();
    void getConnectionTriesAgainAfterAFailure();
    void passwordReachesTheServerAsDecoded();
    void namesReachTheServerAsText();
    void emptyTable();
    void nullFilialId();
    void dateThatIsNoDayReadsAsNull_data();
    void dateThatIsNoDayReadsAsNull();
    void reconnectsAConnectionTheServerDropped();
    void firstOfSeveralRows();
    void secondInstanciaDoesNotQuery();
    void failureThenSuccess();
    void unreachableServer();
    void lojasLeramFromTheDatabase_data();
    void lojasLeramFromTheDatabase();

private:
    void WriteConnectionConf(const std::string& usuario, const std::string& senha, std::string banco = {}) const;
    void SetRows(const std::string& values) const;
    // Counts the SELECTs of the whole server, not of one connection, so a query from elsewhere
    // during a measurement would change the result.
    long long ComSelect() const { return std::stoll(*db_->Query("SHOW GLOBAL STATUS LIKE 'Com_select'").at(0).at(1)); }
    std::string ThrownMessage();

    std::unique_ptr<PrivateMariaDb> db_;
    std::unique_ptr<ExecutableDirFixture> dir_;
};

void TestIdentificacaoMariaDb::initTestCase() {
    // Only the table definitions are asked for; the row the tests read comes from SetRows.
    db_ = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"});
}

void TestIdentificacaoMariaDb::cleanupTestCase() {
    // The singleton owns a connection to this server, so it is released before the server goes
    // away.
    TConnectionInfo::Release();
    db_.reset();
}

void TestIdentificacaoMariaDb::init() {
    // The directory must exist first, because WriteConnectionConf writes into it.
    dir_ = std::make_unique<ExecutableDirFixture>();
    WriteConnectionConf(db_->User(), db_->Password());
    // Tests that expect 12 without setting rows of their own rely on this row.
    SetRows("(12, '12.345.678/0012-34', 'LOJA', '2023-05-10 08:30:00', 'abc')");
}

void TestIdentificacaoMariaDb::cleanup() {
    // Without this the next test would get the instance already loaded and never reach the
    // database.
    TIdentificacaoServidor::DescartarInstanciaParaTestes();
    TConnectionInfo::Release();
    dir_.reset();
}

// The bytes given are written as hex with no conversion, so a database or user name beyond ASCII
// must be passed as Windows-1252. An empty banco means the private server's own database.
void TestIdentificacaoMariaDb::WriteConnectionConf(const std::string& usuario, const std::string& senha,
                                                   std::string banco) const {
    const auto hex = [](const std::string& text) { return Bytes(text).toHex(); };
    if (banco.empty()) banco = db_->Database();
    dir_->Write("connection.conf", "[connection]\r\nDatabaseIP=" + hex("127.0.0.1:" + std::to_string(db_->Port())) +
                                       "\r\nDatabasename=" + hex(banco) + "\r\nUsuario=" + hex(usuario) +
                                       "\r\nSenha=" + hex(senha) + "\r\n");
}

// The text goes into the statement as it stands: one or more parenthesised rows in the column
// order below, quoted by the caller. An empty text leaves the table empty.
void TestIdentificacaoMariaDb::SetRows(const std::string& values) const {
    db_->Exec("DELETE FROM identificacao_servidor");
    if (!values.empty())
        db_->Exec(
            "INSERT INTO identificacao_servidor (filial_id, cnpj_servidor, tipo_servidor, "
            "data_identificacao, hash_identificacao) VALUES " +
            values);
}

std::string TestIdentificacaoMariaDb::ThrownMessage() {
    try {
        TIdentificacaoServidor::Instancia();
    } catch (const Exception& e) {
        return e.Message;
    }
    // Returned when the load succeeds; no real message equals it, so a test expecting a failure
    // cannot pass by mistake.
    return "<no error>";
}

void TestIdentificacaoMariaDb::getConnectionKeepsOneConnection() {
    TConnectionInfo& info = TConnectionInfo::Instance();
    // Opened before the counter is read, so this connection is already in the first count.
    TMyConnection& first = info.GetConnection();
    const long long threads = std::stoll(*db_->Query("SHOW GLOBAL STATUS LIKE 'Connections'").at(0).at(1));
    // A second connection made here would raise the later count by 2 instead of 1.
    QCOMPARE(&info.GetConnection(), &first);
    QVERIFY(first.Connected());
    QCOMPARE(std::stoll(*db_->Query("SHOW GLOBAL STATUS LIKE 'Connections'").at(0).at(1)),
             threads + 1);  // the Query's own
}

void TestIdentificacaoMariaDb::getConnectionTriesAgainAfterAFailure() {
    db_->Stop();
    TConnectionInfo& info = TConnectionInfo::Instance();
    QVERIFY_THROWS_EXCEPTION(EMyError, info.GetConnection());
    db_->Restart();
    // The same object is asked again with no Release between, so a failed attempt must not be
    // remembered.
    QVERIFY(info.GetConnection().Connected());
}

// A password with bytes above 127, in connection.conf as their hex, is
// used exactly as decoded (no scrambler, no character conversion).
void TestIdentificacaoMariaDb::passwordReachesTheServerAsDecoded() {
    // These bytes are not valid UTF-8, and converting them from Windows-1252 would turn the single
    // byte 80 into three; either change would make the server refuse the log-in.
    const std::string senha = "pa\xe7o\x80";
    // The server hashes the password from a hex literal (0x7061e76f80), so its raw bytes never
    // pass through the character set of an SQL text.
    db_->Exec("CREATE USER IF NOT EXISTS 'servidor'@'127.0.0.1' IDENTIFIED BY PASSWORD '" +
              *db_->Query("SELECT PASSWORD(0x" + Std(Bytes(senha).toHex()) + ")").at(0).at(0) + "'");
    db_->Exec("GRANT SELECT ON loja.* TO 'servidor'@'127.0.0.1'");
    // Replaces the file init wrote; this works because nothing has called Instance() yet in this
    // test.
    WriteConnectionConf("servidor", senha);
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 12);
}

// The database and user names of connection.conf are Windows-1252 text, as
// the store's Windows tools write them: they reach the server as the
// names they spell.
void TestIdentificacaoMariaDb::namesReachTheServerAsText() {
    // Branch 33 exists only in this second database, so reading 33 proves that the accented name
    // was the one used, not "loja" with its 12.
    db_->Exec(
        "CREATE DATABASE IF NOT EXISTS `lojação`;"
        "CREATE TABLE IF NOT EXISTS `lojação`.identificacao_servidor LIKE loja.identificacao_servidor;"
        "DELETE FROM `lojação`.identificacao_servidor;"
        "INSERT INTO `lojação`.identificacao_servidor (filial_id) VALUES (33);"
        "CREATE USER IF NOT EXISTS 'joão'@'127.0.0.1' IDENTIFIED BY 'senha';"
        "GRANT SELECT ON `lojação`.* TO 'joão'@'127.0.0.1'");
    // E3 and E7 are ã and ç in Windows-1252, while the SQL above spells the same names in UTF-8.
    WriteConnectionConf("jo\xe3o", "senha", "loja\xe7\xe3o");
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 33);
    QCOMPARE(TConnectionInfo::Instance().GetDatabasename(), std::string("lojação"));
}

void TestIdentificacaoMariaDb::emptyTable() {
    SetRows("");
    QCOMPARE(ThrownMessage(), kPrefixo + "Não foi possível encontrar a identificação do servidor.");
}

void TestIdentificacaoMariaDb::nullFilialId() {
    // A row with a NULL branch number loads as 0; only the lack of a row is an error, as
    // emptyTable shows.
    SetRows("(NULL, NULL, NULL, NULL, NULL)");
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 0);
}

// The server's default settings accept dates with a zero day, month or
// year: the column reads as NULL instead of failing the load.
void TestIdentificacaoMariaDb::dateThatIsNoDayReadsAsNull_data() {
    QTest::addColumn<QString>("data");
    for (const char* data : {"0000-00-00", "2021-05-00", "2021-00-00", "0000-01-01", "2021-05-00 10:00:00"})
        QTest::newRow(data) << data;
}

void TestIdentificacaoMariaDb::dateThatIsNoDayReadsAsNull() {
    QFETCH(QString, data);
    // The mode lasts only for the session that sets it, so it goes in the same Exec as the INSERT
    // that needs it. Branch 9 differs from init's 12, which shows that this row was read.
    db_->Exec(
        "DELETE FROM identificacao_servidor; SET SESSION sql_mode = '';"
        "INSERT INTO identificacao_servidor VALUES (9, 'a', 'LOJA', '" +
        data.toStdString() + "', 'h')");
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 9);
}

// The server ended the idle connection (wait_timeout, a restart): the next
// load connects again instead of failing with "Server has gone away".
void TestIdentificacaoMariaDb::reconnectsAConnectionTheServerDropped() {
    TMyConnection& conexao = TConnectionInfo::Instance().GetConnection();
    // The connection reports its own id, so the KILL sent through db_ hits exactly this one.
    const std::string id = TDao::AbrirConsulta(conexao, "SELECT CONNECTION_ID()")->Fields(0).AsString();
    db_->Exec("KILL " + id);
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 12);
    // Reconnecting happens inside the same object, so references obtained earlier stay valid.
    QCOMPARE(&TConnectionInfo::Instance().GetConnection(), &conexao);
}

void TestIdentificacaoMariaDb::firstOfSeveralRows() {
    SetRows("(7, 'a', 'LOJA', NOW(), 'h1'), (12, 'b', 'LOJA', NOW(), 'h2'), (3, 'c', 'LOJA', NOW(), 'h3')");
    // Without ORDER BY, SQL does not promise which row comes first, so the server is asked instead
    // of assuming 7.
    const std::string first = *db_->Query("SELECT filial_id FROM identificacao_servidor").at(0).at(0);
    QCOMPARE(std::to_string(TIdentificacaoServidor::Instancia().FilialId()), first);
}

// Counted by the server: the first Instancia runs one SELECT more than
// reading the counter twice does, the second none.
void TestIdentificacaoMariaDb::secondInstanciaDoesNotQuery() {
    // Connects beforehand, so that nothing done while connecting falls into the counts.
    TConnectionInfo::Instance().GetConnection();
    const long long before = ComSelect();
    // What one reading of the counter adds by itself. If that is 1, the first load must show 2 and
    // the second call 1.
    const long long counterAlone = ComSelect() - before;
    const long long beforeFirst = ComSelect();
    TIdentificacaoServidor* first = &TIdentificacaoServidor::Instancia();
    QCOMPARE(ComSelect() - beforeFirst, counterAlone + 1);
    const long long beforeSecond = ComSelect();
    QCOMPARE(&TIdentificacaoServidor::Instancia(), first);
    QCOMPARE(ComSelect() - beforeSecond, counterAlone);
}

void TestIdentificacaoMariaDb::failureThenSuccess() {
    SetRows("");
    // The failed load must leave no instance behind, or the row with 45 inserted next would not be
    // seen.
    QVERIFY(ThrownMessage() != "<no error>");
    SetRows("(45, 'x', 'LOJA', NOW(), 'h')");
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 45);
}

void TestIdentificacaoMariaDb::unreachableServer() {
    db_->Stop();
    const std::string message = ThrownMessage();
    // The server is started again before the checks, because a failed check returns at once and
    // would leave it stopped for the tests that follow.
    db_->Restart();
    // The connection's own Portuguese lines after the prefix, naming connection.conf.
    QVERIFY2(message.rfind(kPrefixo + "Não foi possível conectar ao servidor de banco de dados 127.0.0.1, porta " +
                               std::to_string(db_->Port()) + ": o servidor recusou a conexão",
                           0) == 0 &&
                 message.find("Confira a seção [connection] de ") != std::string::npos &&
                 message.find("\nMotivo: Can't connect to server on '127.0.0.1' (111)") != std::string::npos,
             message.c_str());
    // connection.conf was not rewritten, so this also needs the restarted server to be on the same
    // port.
    QCOMPARE(TIdentificacaoServidor::Instancia().FilialId(), 12);
}

// Any "usa_fislogica" other than exactly "1" takes the branch number (12,
// "C") from the database, not "CodLogica" (10, "A").
void TestIdentificacaoMariaDb::lojasLeramFromTheDatabase_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("01") << QByteArray("[FilialMatriz]\nusa_fislogica=01\nCodLogica=10\n");
    QTest::newRow("true") << QByteArray("[FilialMatriz]\nusa_fislogica=true\nCodLogica=10\n");
    QTest::newRow("2") << QByteArray("[FilialMatriz]\nusa_fislogica=2\nCodLogica=10\n");
    // The quotes keep the blank, so the value is " 1" and not "1".
    QTest::newRow("1 with a blank inside quotes") << QByteArray("[FilialMatriz]\nusa_fislogica=\" 1\"\nCodLogica=10\n");
    QTest::newRow("absent") << QByteArray("[FilialMatriz]\nCodLogica=10\n");
    QTest::newRow("no section") << QByteArray("[ip]\nlocal=x\n");
    // An empty text means that no sistema_qel.ini is written at all.
    QTest::newRow("no file") << QByteArray();
}

void TestIdentificacaoMariaDb::lojasLeramFromTheDatabase() {
    QFETCH(QByteArray, ini);
    if (!ini.isEmpty()) dir_->Write("sistema_qel.ini", ini);
    // 12 comes from init's row. The rows that set CodLogica=10 would give "10" and "A" if the
    // wrong branch were taken.
    QCOMPARE(TConfigSistemaQEL::CodigoFilial(), std::string("12"));
    QCOMPARE(TConfigSistemaQEL::LojasLeram(), std::string("C"));
}

QTEST_GUILESS_MAIN(TestIdentificacaoMariaDb)
#include "test_identificacao_mariadb.moc"
