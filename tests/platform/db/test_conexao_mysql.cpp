// The program's connection against servers that greet as MySQL does (the
// MySQL front in front of the private MariaDB) and against the private
// MariaDB with TLS: the log-in through MySQL 8's method switch, errors that
// name the server that answered, and TLS verified by CA or fingerprint.

#include <QtTest>

#include "platform/db/MyConnection.h"
#include "platform/db/MyQuery.h"
#include "platform/db/MyGreeting.h"
#include "tests/support/ConexaoDeTeste.h"
#include "tests/support/MySqlFront.h"
#include "tests/support/PrivateMariaDb.h"

namespace {
std::string ErroDe(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EMyError& e) {
        return e.Message;
    }
    return "";
}

void ConectarEm(TMyConnection& c, const PrivateMariaDb& db, int porta) {
    c.Server = db.Host();
    c.Port = porta;
    c.Database = db.Database();
    c.Username = db.User();
    c.Password = db.Password();
    c.ConnectTimeout = 5;
    c.SetConnected(true);
}

// The fingerprint with its first hex digit changed: another server's, whatever
// the digits of this one.
std::string OutraImpressao(std::string impressao) {
    impressao[0] = impressao[0] == '0' ? '1' : '0';
    return impressao;
}

std::string Primeira(TMyConnection& c, const std::string& sql) {
    TMyQuery q;
    q.Connection = &c;
    q.SQL = sql;
    q.Open();
    return q.Fields(0).AsString();
}
}  // namespace

class TestConexaoMySql : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> db_;
    std::unique_ptr<PrivateMariaDb> tls_;

private slots:
    void initTestCase() {
        db_ = std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"});
        tls_ = std::make_unique<PrivateMariaDb>(std::vector<std::string>{}, PrivateMariaDb::WithTls::Yes);
    }

    // MySQL 8 names caching_sha2_password whatever the account: the fast
    // path's proof goes first, MariaDB switches to the account's native
    // method, and the log-in completes; older greetings log in directly.
    void entraPelaFrente_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<QString>("usado");
        QTest::newRow("MySQL 8.0") << "8.0.36"
                                   << "caching_sha2_password"
                                   << "mysql_native_password";
        QTest::newRow("MySQL 8.4") << "8.4.3"
                                   << "caching_sha2_password"
                                   << "mysql_native_password";
        QTest::newRow("MySQL 5.7") << "5.7.44"
                                   << "mysql_native_password"
                                   << "";
        QTest::newRow("MySQL 5.5") << "5.5.62"
                                   << "mysql_native_password"
                                   << "";
    }
    void entraPelaFrente() {
        QFETCH(QString, versao);
        QFETCH(QString, metodo);
        QFETCH(QString, usado);
        MySqlFront front(db_->Port(), {versao.toStdString(), metodo.toStdString()});
        TMyConnection c;
        ConectarEm(c, *db_, front.Port());
        QCOMPARE(QString::fromStdString(c.ServerKind()), "MySQL " + versao);
        QCOMPARE(QString::fromStdString(c.AuthMethod()), usado);
        QCOMPARE(Primeira(c, "SELECT COUNT(*) FROM produto WHERE msgvenda <> ''"), std::string("16"));
    }

    // A greeting that names a part of an allowed method ("password" is in
    // "mysql_native_password") is refused as it arrives, the method quoted.
    void metodoQueSoContemUmPermitidoRecusado() {
        MySqlFront front(db_->Port(), {"8.0.36", "password"});
        TMyConnection c;
        const std::string erro = ErroDe([&] { ConectarEm(c, *db_, front.Port()); });
        QVERIFY2(erro.find("MySQL 8.0.36) pediu o método de autenticação \"password\"") != std::string::npos,
                 erro.c_str());
        QVERIFY2(erro.find("Nada da senha foi enviado") != std::string::npos, erro.c_str());
    }

    // An error that depends on the server says which one answered.
    void errosNomeiamOServidor_data() {
        QTest::addColumn<bool>("pelaFrente");
        QTest::addColumn<QString>("caso");
        for (const bool frente : {true, false}) {
            const char* lado = frente ? "MySQL front: " : "MariaDB: ";
            for (const char* caso : {"senha errada", "variável desconhecida", "comando grande demais"})
                QTest::newRow((std::string(lado) + caso).c_str()) << frente << QString(caso);
        }
    }
    void errosNomeiamOServidor() {
        QFETCH(bool, pelaFrente);
        QFETCH(QString, caso);
        MySqlFront front(db_->Port());
        const int porta = pelaFrente ? front.Port() : db_->Port();
        TMyConnection c;
        std::string erro;
        if (caso == "senha errada") {
            erro = ErroDe([&] {
                c.Server = db_->Host();
                c.Port = porta;
                c.Username = db_->User();
                c.Password = "errada";
                c.SetConnected(true);
            });
        } else {
            ConectarEm(c, *db_, porta);
            erro = caso == "variável desconhecida" ? ErroDe([&] { Primeira(c, "SELECT @@variavel_que_nao_existe"); })
                                                   : ErroDe([&] { c.CheckStatementSize(100'000'000); });
        }
        const std::string servidor = pelaFrente ? "\nServidor: MySQL 8.0.36." : "\nServidor: MariaDB 10.";
        QVERIFY2(erro.find(servidor) != std::string::npos, erro.c_str());
    }

    // TLS is on only when the certificate can be checked, and then the
    // certificate must match; a server without TLS is not spoken to in the
    // clear instead. Through the front too: it passes TLS unchanged.
    void tls_data() {
        QTest::addColumn<bool>("pelaFrente");
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("entra");
        for (const bool frente : {false, true}) {
            const std::string lado = frente ? "MySQL front: " : "MariaDB: ";
            QTest::newRow((lado + "CA verified").c_str()) << frente << "ca" << true;
            QTest::newRow((lado + "fingerprint pinned").c_str()) << frente << "impressao" << true;
            QTest::newRow((lado + "wrong fingerprint").c_str()) << frente << "impressao errada" << false;
            QTest::newRow((lado + "CA of another server").c_str()) << frente << "outra ca" << false;
            QTest::newRow((lado + "server without TLS").c_str()) << frente << "sem tls" << false;
            QTest::newRow((lado + "SHA-256 fingerprint").c_str()) << frente << "impressao sha256" << false;
        }
    }
    void tls() {
        QFETCH(bool, pelaFrente);
        QFETCH(QString, caso);
        QFETCH(bool, entra);
        const PrivateMariaDb& alvo = caso == "sem tls" ? *db_ : *tls_;
        MySqlFront front(alvo.Port());
        TMyConnection c;
        if (caso == "ca" || caso == "sem tls") c.TlsCaFile = tls_->TlsCaFile();
        if (caso == "outra ca") c.TlsCaFile = tls_->Dir() + "/tls/server-cert.pem";
        if (caso == "impressao") c.TlsFingerprint = tls_->TlsFingerprint();
        if (caso == "impressao sha256") c.TlsFingerprint = std::string(64, 'A');
        if (caso == "impressao errada") c.TlsFingerprint = OutraImpressao(tls_->TlsFingerprint());
        const std::string erro = ErroDe([&] { ConectarEm(c, alvo, pelaFrente ? front.Port() : alvo.Port()); });
        QVERIFY2(entra == erro.empty(), erro.c_str());
        QCOMPARE(c.Connected(), entra);
        if (entra) {
            QVERIFY(c.TlsOn());
            QVERIFY(!Primeira(c, "SHOW SESSION STATUS LIKE 'Ssl_cipher'").empty());
        }
    }

    // The certificate's fingerprint as the IT person pins it: read from the
    // server before anyone logs in, the same through the front.
    void impressaoDigitalDaSaudacao() {
        MySqlFront front(tls_->Port());
        for (const int porta : {tls_->Port(), front.Port()}) {
            const TMyGreeting g = ReadGreeting(tls_->Host(), porta, 5, true);
            QVERIFY(g.OffersTls);
            QCOMPARE(g.CertificateSha1, tls_->TlsFingerprint());
            QCOMPARE(g.CertificateSha256.size(), size_t(95));
        }
        const TMyGreeting semTls = ReadGreeting(db_->Host(), db_->Port(), 5, true);
        QCOMPARE(semTls.CertificateSha1, std::string());
        QCOMPARE(semTls.Method, std::string("mysql_native_password"));
        QCOMPARE(ReadGreeting(db_->Host(), front.Port(), 5, false).Method, std::string("caching_sha2_password"));
    }
};

QTEST_GUILESS_MAIN(TestConexaoMySql)
#include "test_conexao_mysql.moc"
