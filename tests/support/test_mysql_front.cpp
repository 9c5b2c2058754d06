// The MySQL front in front of the private MariaDB: the client sees MySQL's
// greeting (version, capabilities, method) while every statement still
// reaches MariaDB unchanged; MariaDB's bulk execution is gone as it is on
// MySQL; the program form prints its port and ends on SIGTERM.

#include <QtTest>

#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>

#include "platform/sys/SysUtils.h"
#include "tests/support/MySqlFront.h"
#include "tests/support/PrivateMariaDb.h"

namespace {
SqlEndpoint Through(const PrivateMariaDb& db, int port) {
    SqlEndpoint e = db.UserEndpoint();
    e.Port = port;
    return e;
}

std::string FirstCell(MYSQL* mysql, const std::string& sql) {
    const SqlRows rows = SqlQuery(mysql, sql);
    return rows.at(0).at(0).value_or("NULL");
}

// The first packet a server sends on a new connection, header stripped.
QByteArray RawGreeting(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    QByteArray bytes;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        char buffer[1024];
        ssize_t n;
        while (bytes.size() < 4 ||
               bytes.size() < 4 + (static_cast<uchar>(bytes[0]) | static_cast<uchar>(bytes[1]) << 8)) {
            if ((n = recv(fd, buffer, sizeof buffer, 0)) <= 0) break;
            bytes.append(buffer, n);
        }
    }
    close(fd);
    return bytes.mid(4);
}

// An array execution of two rows; empty when it worked, else the error.
std::string BulkInsert(MYSQL* mysql) {
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    const std::string sql = "INSERT INTO lote (n) VALUES (?)";
    int values[2] = {1, 2};
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_LONG;
    bind.buffer = values;
    unsigned int size = 2;
    std::string error;
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0 ||
        mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) != 0 || mysql_stmt_bind_param(stmt, &bind) != 0 ||
        mysql_stmt_execute(stmt) != 0)
        error = mysql_stmt_error(stmt);
    mysql_stmt_close(stmt);
    return error;
}
}  // namespace

class TestMySqlFront : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db_;

private slots:
    void initTestCase() { db_ = std::make_unique<PrivateMariaDb>(); }

    void greetsAsMySql_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("method");
        // MySQL 8 names caching_sha2 whatever the account: MariaDB switches
        // the native account, as MySQL 8 does.
        QTest::newRow("8.0") << "8.0.36"
                             << "caching_sha2_password";
        QTest::newRow("8.4") << "8.4.3"
                             << "caching_sha2_password";
        QTest::newRow("5.7") << "5.7.44"
                             << "mysql_native_password";
        QTest::newRow("5.5") << "5.5.62"
                             << "mysql_native_password";
    }
    void greetsAsMySql() {
        QFETCH(QString, version);
        QFETCH(QString, method);
        MySqlFront front(db_->Port(), {version.toStdString(), method.toStdString()});
        SqlConnection mysql = SqlConnect(Through(*db_, front.Port()));
        QCOMPARE(QString::fromUtf8(mysql_get_server_info(mysql.get())), version);
        QVERIFY(FirstCell(mysql.get(), "SELECT VERSION()").find("MariaDB") != std::string::npos);
        unsigned long capabilities = 0;
        mariadb_get_infov(mysql.get(), MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
        QVERIFY(capabilities & CLIENT_MYSQL);
    }

    // The greeting's bytes: MariaDB's own carries its extended capabilities
    // in the reserved filler; the front's has the filler all zero and MySQL
    // 8's method at the end, and nothing else added or dropped.
    void greetingBytes() {
        MySqlFront front(db_->Port());
        const QByteArray mariadb = RawGreeting(db_->Port());
        const QByteArray mysql = RawGreeting(front.Port());
        QVERIFY(mariadb.startsWith("\n5.5.5-10."));
        QVERIFY(
            mysql.startsWith(QByteArray("\x0a"
                                        "8.0.36\0",
                                        8)));
        const int at = 8, fillerAt = at + 4 + 8 + 1 + 2 + 1 + 2 + 2 + 1;
        const int mariaFillerAt = mariadb.indexOf('\0') + 1 + fillerAt - at;
        QVERIFY(mariadb.mid(mariaFillerAt + 6, 4) != QByteArray(4, '\0'));
        QCOMPARE(mysql.mid(fillerAt, 10), QByteArray(10, '\0'));
        QVERIFY(static_cast<uchar>(mysql[at + 4 + 8 + 1]) & 1);  // CLIENT_LONG_PASSWORD
        const qsizetype versions = mariadb.indexOf('\0') - mysql.indexOf('\0');
        QVERIFY(mariadb.endsWith(QByteArray("\0mysql_native_password\0", 23)));
        QCOMPARE(mysql.size(), mariadb.size() - versions);  // nothing else added or dropped
        QVERIFY(mysql.endsWith(QByteArray("\0caching_sha2_password\0", 23)));
    }

    void wrongPasswordStillRefused() {
        MySqlFront front(db_->Port());
        SqlEndpoint e = Through(*db_, front.Port());
        e.Password = "errada";
        QVERIFY_THROWS_EXCEPTION(Exception, SqlConnect(e));
    }

    void bulkExecutionOnlyOnMariaDb() {
        db_->Exec("CREATE TABLE IF NOT EXISTS lote (n INT)");
        MySqlFront front(db_->Port());
        SqlConnection direct = SqlConnect(db_->UserEndpoint());
        SqlConnection mysql = SqlConnect(Through(*db_, front.Port()));
        QCOMPARE(BulkInsert(direct.get()), std::string());
        QCOMPARE(BulkInsert(mysql.get()), std::string("Server doesn't support function 'Bulk operation'"));
        QCOMPARE(FirstCell(direct.get(), "SELECT COUNT(*) FROM lote"), std::string("2"));
    }

    // Several megabytes each way, split over many reads and packets.
    void largeStatementsPassUnchanged() {
        MySqlFront front(db_->Port());
        SqlConnection mysql = SqlConnect(Through(*db_, front.Port()));
        QByteArray text;
        for (int i = 0; text.size() < 3'000'000; ++i) text += QByteArray::number(i * 7919) + "çã";
        const QByteArray md5 = QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
        QCOMPARE(FirstCell(mysql.get(), "SELECT MD5('" + text.toStdString() + "')"), md5.toStdString());
        const std::string back = FirstCell(mysql.get(), "SELECT REPEAT('" + text.left(1000).toStdString() + "', 3000)");
        QCOMPARE(QByteArray::fromStdString(back), text.left(1000).repeated(3000));
    }

    void programPrintsPortAndEndsOnSigterm() {
        QProcess front;
        front.start(qEnvironmentVariable("AMV_BUILD_DIR") + "/tests/support/amv-mysql-front",
                    {QString::number(db_->Port()), "--versao", "5.7.44"});
        QVERIFY(front.waitForReadyRead(10'000));
        const int port = front.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        {
            SqlConnection mysql = SqlConnect(Through(*db_, port));
            QCOMPARE(QString::fromUtf8(mysql_get_server_info(mysql.get())), QStringLiteral("5.7.44"));
            front.terminate();  // with a connection still open
        }
        QVERIFY(front.waitForFinished(10'000));
        QCOMPARE(front.exitStatus(), QProcess::NormalExit);
        QCOMPARE(front.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMySqlFront)
#include "test_mysql_front.moc"
