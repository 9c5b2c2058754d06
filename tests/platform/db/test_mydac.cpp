/*
 * Checks connecting, querying and running commands against a live MariaDB server: column types and
 * values, cursor moves, change notices and the contents of errors. One private server is created
 * in initTestCase and shared, so its tables and rows last from one test to the next; tests that
 * write first rebuild the rows they depend on. Set-up statements go through the server helper,
 * while the classes under test use connections of their own. A query holds a pointer to its
 * connection, so the tests declare the connection first and let it be destroyed last.
 */
#include <QtTest>

#include "platform/db/DataSetGuards.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/db/MyCommand.h"
#include "platform/db/DataSource.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/PrivateMariaDb.h"

// Qt Test stores table cells as meta-type values, so the type is declared before a column or a
// QFETCH uses it.
Q_DECLARE_METATYPE(std::string)

// The data-access layer against a real MariaDB server.
class TestMyDac : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db;

    // The member overloads hide the free helper of the same name, so the call inside needs its
    // leading :: to reach it.
    std::unique_ptr<TMyConnection> Conectar(const std::string& senha) {
        auto c = std::make_unique<TMyConnection>();
        ::Conectar(*c, *db, senha);
        return c;
    }
    // Reads the password from db, so it can be called once initTestCase has created the server,
    // not before.
    std::unique_ptr<TMyConnection> Conectar() { return Conectar(db->Password()); }

    // The query gets the address of c, which must therefore outlive the returned object. If Open
    // throws, the unique_ptr frees the query and the error reaches the test.
    std::unique_ptr<TMyQuery> Abrir(TMyConnection& c, const std::string& sql) {
        auto q = std::make_unique<TMyQuery>();
        q->Connection = &c;
        q->SQL = sql;
        q->Open();
        return q;
    }

private slots:
    // Qt Test runs this once, before the first test.
    void initTestCase() {
        db = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema"});
        // The first row has a known value in every column and the second is NULL throughout;
        // valores reads them in that order. The latin1 character set makes the accented text
        // differ in bytes from the UTF-8 the test expects, so a missing conversion would show.
        db->Exec(
            "CREATE TABLE tipos (i INT, m MEDIUMINT, s SMALLINT, t TINYINT, b BIGINT, f FLOAT, d DOUBLE,"
            " n DECIMAL(20,4), dt DATE, tm TIME, dth DATETIME, ts TIMESTAMP NULL, c CHAR(3), v VARCHAR(9),"
            " tx TEXT, bl BLOB) CHARSET latin1;"
            "INSERT INTO tipos VALUES (-7, 8, 9, 1, 9007199254740993, 1.5, 2.25, 1234.5678, '2024-03-07',"
            " '18:30:00', '1899-12-31 18:30:00', '2024-01-02 03:04:05', 'ab', 'ção', 'texto', 'x');"
            "INSERT INTO tipos VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
            " NULL, NULL, NULL, NULL, NULL)");
    }

    // Several server types share one field type: MEDIUMINT widens to ftInteger, TINYINT to
    // ftSmallint, and FLOAT and DOUBLE both give ftFloat. TEXT and BLOB must stay apart as ftMemo
    // and ftBlob.
    void tiposDeCampo_data() {
        QTest::addColumn<std::string>("campo");
        QTest::addColumn<int>("tipo");
        const std::pair<const char*, TFieldType> casos[] = {
            {"i", ftInteger},  {"m", ftInteger}, {"s", ftSmallint},   {"t", ftSmallint},
            {"b", ftLargeint}, {"f", ftFloat},   {"d", ftFloat},      {"n", ftFMTBcd},
            {"dt", ftDate},    {"tm", ftTime},   {"dth", ftDateTime}, {"ts", ftDateTime},
            {"c", ftString},   {"v", ftString},  {"tx", ftMemo},      {"bl", ftBlob}};
        // The enum travels as an int, and tiposDeCampo compares it as one, so TFieldType needs no
        // meta-type declaration. The column name doubles as the row's label.
        for (const auto& [campo, tipo] : casos) QTest::newRow(campo) << std::string(campo) << int(tipo);
    }
    void tiposDeCampo() {
        QFETCH(std::string, campo);
        QFETCH(int, tipo);
        auto c = Conectar();
        auto q = Abrir(*c, "SELECT * FROM tipos");
        QCOMPARE(int(q->FieldByName(campo).DataType()), tipo);
    }

    void valores() {
        auto c = Conectar();
        auto q = Abrir(*c, "SELECT * FROM tipos");
        QCOMPARE(q->FieldByName("I").AsInteger(), -7);  // names in any letter case
        // This is 2^53 + 1, which a double cannot hold: a detour through floating point would give
        // 9007199254740992.
        QCOMPARE(q->FieldByName("b").AsLargeInt(), int64_t(9007199254740993));
        // A currency value counts ten-thousandths in an integer, so 1234.5678 is 12345678 exactly.
        QCOMPARE(q->FieldByName("n").AsCurrency().Value, int64_t(12345678));
        QCOMPARE(q->FieldByName("d").AsFloat(), 2.25);
        // Date-times count days from 1899-12-30, with the time of day as the fraction: 1899-12-31
        // is day 1, and 18:30 adds 18.5 / 24. The TIME column below has the fraction alone.
        QCOMPARE(q->FieldByName("dth").AsDateTime().Value, 1.0 + 18.5 / 24);
        QCOMPARE(q->FieldByName("tm").AsDateTime().Value, 18.5 / 24);
        QCOMPARE(q->FieldByName("v").AsString(), std::string("ção"));  // latin1 column, UTF-8 here
        QVERIFY(!q->FieldByName("v").IsNull());
        QVERIFY_THROWS_EXCEPTION(EConvertError, q->FieldByName("v").AsInteger());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName("nenhum"));

        q->Next();
        for (int i = 0; i < q->FieldCount(); ++i) {
            QVERIFY(q->Fields(i).IsNull());
            QCOMPARE(q->Fields(i).DisplayText(), std::string());
        }
        // NULL converts to zero here instead of throwing, so a caller that must tell NULL from 0
        // has to ask IsNull.
        QCOMPARE(q->FieldByName("n").AsCurrency().Value, int64_t(0));
    }

    // Expected values are in ten-thousandths. 0.00005 is half a unit and goes to the even 0;
    // 0.00015 is 1.5 units and goes to 2; 0.000051 is 0.51, past the half, and goes to 1. The
    // negative row is -21234.5 units, whose even neighbour is -21234.
    void moedaArredondaMeioParaPar_data() {
        QTest::addColumn<std::string>("texto");
        QTest::addColumn<qint64>("unidades");
        QTest::newRow("exato") << std::string("1.5") << qint64(15000);
        QTest::newRow("meio para par abaixo") << std::string("0.00005") << qint64(0);
        QTest::newRow("meio para par acima") << std::string("0.00015") << qint64(2);
        QTest::newRow("acima do meio") << std::string("0.000051") << qint64(1);
        QTest::newRow("negativo") << std::string("-2.12345") << qint64(-21234);
    }
    void moedaArredondaMeioParaPar() {
        QFETCH(std::string, texto);
        QFETCH(qint64, unidades);
        auto c = Conectar();
        // Ten decimals hold every sample in full, so the rounding happens in AsCurrency and not in
        // the server's cast.
        auto q = Abrir(*c, "SELECT CAST('" + texto + "' AS DECIMAL(30,10)) AS v");
        QCOMPARE(q->Fields(0).AsCurrency().Value, unidades);
    }

    void valoresQueNaoConvertem() {
        auto c = Conectar();
        auto q = Abrir(*c,
                       "SELECT CAST('99999999999999999999' AS DECIMAL(30,2)) AS grande,"
                       " CAST('0000-00-00' AS DATE) AS zero");
        // The number is about 10^20, beyond the 64-bit limit of roughly 9.2 * 10^18 even before
        // scaling by 10000. It must throw, not wrap around.
        QVERIFY_THROWS_EXCEPTION(EConvertError, q->FieldByName("grande").AsCurrency());
        // Either outcome passes: the zero date arrives as NULL, or it is not NULL and converting
        // it throws. What it may not do is yield a date.
        if (!q->FieldByName("zero").IsNull())
            QVERIFY_THROWS_EXCEPTION(EConvertError, q->FieldByName("zero").AsDateTime());
    }

    void navegacaoEEventos() {
        auto c = Conectar();
        auto q = Abrir(*c, "SELECT 10 AS id UNION ALL SELECT 20 UNION ALL SELECT 30");
        QCOMPARE(q->RecordCount(), 3);
        QCOMPARE(q->RecNo(), 1);
        QStringList eventos;
        q->BeforeScroll = [&](TMyQuery& d) { eventos << QString("antes %1").arg(d.RecNo()); };
        q->AfterScroll = [&](TMyQuery& d) { eventos << QString("depois %1").arg(d.RecNo()); };
        QStringList ids;
        for (q->First(); !q->Eof(); q->Next()) ids << QString::fromStdString(q->FieldByName("id").AsString());
        QCOMPARE(ids, QStringList({"10", "20", "30"}));
        QCOMPARE(q->RecNo(), 3);
        // Three rows give two moves, hence two pairs. First on row 1 moves nothing, and the last
        // Next sets Eof while RecNo stays at 3, so neither calls a handler. The before handler
        // still sees the old row number, the after handler the new one.
        QCOMPARE(eventos, QStringList({"antes 1", "depois 2", "antes 2", "depois 3"}));

        eventos.clear();
        {
            // The block bounds the guard's life: First really moves, from row 3 to row 1, but
            // silently, and leaving the block puts the handlers back.
            TScrollEventsDetached desligados(*q);
            q->First();
        }
        QVERIFY(eventos.isEmpty());
        q->Next();
        QCOMPARE(eventos.size(), 2);  // the handlers are back

        auto vazia = Abrir(*c, "SELECT 1 AS id FROM DUAL WHERE 1 = 0");
        QCOMPARE(vazia->RecordCount(), 0);
        QCOMPARE(vazia->RecNo(), 0);
        vazia->First();
        QVERIFY(vazia->Eof());
        // With no current row a field reads as NULL instead of failing, so callers need not test
        // for an empty result before reading.
        QVERIFY(vazia->Fields(0).IsNull());
    }

    void controlesCongelados() {
        auto c = Conectar();
        auto q = Abrir(*c, "SELECT 1 AS id UNION ALL SELECT 2");
        QList<TDataEvent> avisos;  // outlives the data source, which tells its listeners when it goes
        TDataSource fonte;
        fonte.SetDataSet(q.get());
        fonte.AddListener([&](TDataEvent e) { avisos << e; });
        {
            // Two guards on one data set must nest: the inner one's end may not release the
            // notices while the outer one still holds. The two moves inside are not reported one
            // by one but collapse into a single DataSetChanged.
            TControlsDisabled congelado(*q);
            TControlsDisabled denovo(*q);
            q->Next();
            q->First();
        }
        QCOMPARE(avisos, QList<TDataEvent>({TDataEvent::DataSetChanged}));  // once, at the last enable
        q->Next();
        QCOMPARE(avisos.last(), TDataEvent::RecordChanged);

        // The data source holds a plain pointer to the data set, so it has to be cleared when the
        // data set dies, or it would dangle.
        q.reset();  // the data set goes before its data source
        QCOMPARE(fonte.DataSet(), nullptr);
    }

    // caso picks the one setting that is wrong: 0 the password, 1 the database, 2 the port. The
    // first two errors come from the server; with a refused port no server answers, and the code
    // is the client library's.
    void errosDeConexaoTrazemAMensagemDoServidor_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("trecho");
        QTest::newRow("senha errada") << 0 << 1045 << "Access denied for user";
        QTest::newRow("banco desconhecido") << 1 << 1049 << "Unknown database 'naoexiste'";
        QTest::newRow("porta recusada") << 2 << 2002 << "Can't connect to server on '127.0.0.1'";
    }
    void errosDeConexaoTrazemAMensagemDoServidor() {
        QFETCH(int, caso);
        QFETCH(int, codigo);
        QFETCH(QString, trecho);
        TMyConnection c;
        c.Server = db->Host();
        // Nothing is expected to listen on port 1, so the attempt is refused at once.
        c.Port = caso == 2 ? 1 : db->Port();
        c.Database = caso == 1 ? "naoexiste" : db->Database();
        // The store user may not even look at other databases; the admin may.
        c.Username = caso == 1 ? db->AdminUser() : db->User();
        c.Password = caso == 0 ? "errada" : caso == 1 ? db->AdminPassword() : db->Password();
        try {
            c.SetConnected(true);
            QFAIL("connected");
        } catch (const EMyError& e) {
            QCOMPARE(int(e.ErrorCode), codigo);
            QVERIFY2(QString::fromStdString(e.Message).contains(trecho), e.what());
            // The wrong password was sent in case 0, and the message, which may end up on a screen
            // or in a log, must not repeat it.
            QVERIFY(!QString::fromStdString(e.Message).contains("errada"));
        }
        QVERIFY(!c.Connected());
    }

    void servidorMudoFalhaNoTempoLimite() {
        SilentServer mudo;
        TMyConnection c;
        c.Server = "127.0.0.1";
        c.Port = mudo.Port();
        // Keeps the wait for a peer that does not answer short. The test checks that an error
        // comes, not how long it took.
        c.ConnectTimeout = 1;
        QVERIFY_THROWS_EXCEPTION(EMyError, c.SetConnected(true));
    }

    // A date the server keeps but the calendar has not (its settings
    // accept them) reads as NULL in every date column, as the zero date
    // does; a real date beside it keeps its value, and a zero time of day is
    // a value.
    void dataQueNaoExisteLidaComoNula_data() {
        QTest::addColumn<QString>("gravada");
        QTest::addColumn<QString>("lida");  // DisplayText of the DATE column; empty: NULL
        QTest::newRow("zero") << "0000-00-00"
                              << "";
        QTest::newRow("dia zero") << "2021-05-00"
                                  << "";
        QTest::newRow("mês e dia zero") << "2021-00-00"
                                        << "";
        QTest::newRow("mês zero") << "2021-00-10"
                                  << "";
        QTest::newRow("ano zero") << "0000-01-01"
                                  << "";
        // Every part is within its own range here, so the check has to know the length of the
        // month; the next row shows that it must know leap years too.
        QTest::newRow("30 de fevereiro") << "2021-02-30"
                                         << "";
        QTest::newRow("29 de fevereiro bissexto") << "2024-02-29"
                                                  << "29/02/2024";
        // The lower edge: year 1 is a date, while year 0 above is not.
        QTest::newRow("primeiro dia do ano 1") << "0001-01-01"
                                               << "01/01/0001";
    }
    void dataQueNaoExisteLidaComoNula() {
        QFETCH(QString, gravada);
        QFETCH(QString, lida);
        const std::string data = gravada.toStdString();
        // The mode is set in the same batch as the INSERT because it belongs to the session;
        // without it the server could refuse or alter dates such as 2021-02-30. The table is
        // rebuilt for every data row, so it holds one record.
        db->Exec(
            "SET SESSION sql_mode = 'ALLOW_INVALID_DATES'; DROP TABLE IF EXISTS datas;"
            " CREATE TABLE datas (dt DATE, dth DATETIME, ts TIMESTAMP NULL, tm TIME);"
            "INSERT INTO datas VALUES ('" +
            data + "', '" + data +
            " 10:20:30', '0000-00-00 00:00:00',"
            " '00:00:00')");
        auto c = Conectar();
        auto q = Abrir(*c, "SELECT * FROM datas");
        // Proves that the server stored the date as written, so that a NULL seen below comes from
        // the reading side.
        QCOMPARE(QString::fromStdString(*db->Query("SELECT CAST(dt AS CHAR) FROM datas").at(0).at(0)), gravada);
        for (const char* campo : {"dt", "dth"}) {
            const TField& f = q->FieldByName(campo);
            QCOMPARE(f.IsNull(), lida.isEmpty());
            // CellIsNull counts records from 1 and fields from 0, and must agree with the field of
            // the current record.
            QCOMPARE(q->CellIsNull(1, f.Index()), lida.isEmpty());
        }
        QCOMPARE(QString::fromStdString(q->FieldByName("dt").DisplayText()), lida);
        if (!lida.isEmpty()) QCOMPARE(QString::fromStdString(q->FieldByName("dth").DisplayText()), lida + " 10:20:30");
        QVERIFY(q->FieldByName("ts").IsNull());
        QCOMPARE(q->FieldByName("tm").AsDateTime().Value, 0.0);
        QVERIFY(!q->FieldByName("tm").IsNull());
    }

    void consultaEComandoComErro() {
        auto c = Conectar();
        TMyQuery q;
        q.Connection = c.get();
        q.SQL = "SELECT * FROM nao_existe";
        try {
            q.Open();
            QFAIL("opened");
        } catch (const EMyError& e) {
            QCOMPARE(int(e.ErrorCode), 1146);
            QCOMPARE(e.Message, std::string("Table 'loja.nao_existe' doesn't exist"));
        }
        // A failed Open leaves the query closed, not half open with no fields.
        QVERIFY(!q.Active());
        TMyCommand cmd;
        cmd.Connection = c.get();
        cmd.SQL = "UPDATE nao_existe SET x = ?";
        cmd.Params = {"1"};
        QVERIFY_THROWS_EXCEPTION(EMyError, cmd.Execute());
        // Prepared, then refused: too many values; or failing as it runs.
        db->Exec(
            "DELETE FROM produto;"
            "INSERT INTO produto (produto_id, descricao, apagado) VALUES (1, 'a', 'N'), (2, 'b', 'N')");
        cmd.SQL = "UPDATE produto SET produto_id = ? WHERE produto_id = 2";
        cmd.Params = {"1", "2"};
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, cmd.Execute());
        // The same command object is used again after its refusal. This time the count fits, but
        // giving row 2 the id of row 1 breaks the primary key, which the server reports as 1062.
        cmd.Params = {"1"};
        try {
            cmd.Execute();
            QFAIL("executed");
        } catch (const EMyError& e) {
            QCOMPARE(int(e.ErrorCode), 1062);
        }
        // The connection goes on working after each.
        QCOMPARE(Abrir(*c, "SELECT 1")->RecordCount(), 1);
    }

    // Quotes and backslashes would end or alter a literal if the value were pasted into the SQL
    // text; the accented letter is two bytes in UTF-8 and shows any change of encoding.
    void parametrosChegamByteAByte_data() {
        QTest::addColumn<std::string>("valor");
        QTest::newRow("aspas") << std::string("\"");
        QTest::newRow("barra") << std::string("\\");
        QTest::newRow("apóstrofo") << std::string("'");
        QTest::newRow("acento") << std::string("ç");
    }
    void parametrosChegamByteAByte() {
        QFETCH(std::string, valor);
        db->Exec(
            "DELETE FROM produto; INSERT INTO produto (produto_id, descricao, msgvenda, apagado) VALUES"
            " (1, 'a', 'm', 'N'), (2, 'b', 'm', 'N'), (3, 'c', 'm', 'N')");
        auto c = Conectar();
        TMyCommand cmd;
        cmd.Connection = c.get();
        // Row 2 is left out on purpose, to show that the update touches nothing else. Both
        // matching rows really change, msgvenda going from 'm' to NULL, so RowsAffected is 2.
        cmd.SQL = "UPDATE produto SET msgvenda = NULL, lojas_leram = ? WHERE produto_id IN(1,3)";
        cmd.Params = {valor};
        cmd.Execute();
        QCOMPARE(cmd.RowsAffected(), 2);
        const SqlRows rows = db->Query("SELECT produto_id, lojas_leram, msgvenda FROM produto ORDER BY 1");
        // value_or turns an unexpected NULL into a readable mismatch instead of an exception.
        QCOMPARE(rows[0][1].value_or("NULL"), valor);
        QVERIFY(!rows[0][2].has_value());
        QVERIFY(!rows[1][1].has_value());
        QCOMPARE(rows[2][1].value_or("NULL"), valor);
    }
};

// Runs without a GUI. The .moc include is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestMyDac)
#include "test_mydac.moc"
