// The private MariaDB of the tests: two servers at once, each with the sample
// store, answering the product list over TCP in UTF-8, and independent of
// each other.

#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

#include <algorithm>
#include <future>

#include "platform/sys/SysUtils.h"
#include "tests/support/PrivateMariaDb.h"

namespace {
// The product list as the main window runs it (the whole message).
const char* const ListQuery =
    " SELECT prod.produto_id      , prod.barras      , prod.descricao      , prod.msgvenda as msgvenda"
    "       , coalesce(vexopbmprod.mensagem, \"\") as msgvendavexo  FROM produto prod   LEFT JOIN"
    " vexo_pbm_prod vexopbmprod     ON (prod.produto_id = vexopbmprod.produto_id) WHERE prod.apagado = \"N\""
    " and        prod.msgvenda <> \"\"  ORDER BY prod.descricao, prod.msgvenda";

// Exactly 300 characters, a length the list test checks; an edit here must keep it.
const char* const FraldaMessage =
    "Atenção: fralda com gel superabsorvente. Oferecer a embalagem econômica com 60 unidades, que sai "
    "mais barata por unidade. Lembrar o cliente do programa de fidelidade: a cada cinco pacotes, o sexto "
    "sai com 50% de desconto. Não aceitar troca de pacote aberto. Conferir tamanho na tabela junto do caixa.";

// The rows in the order the query must give: by description, then by message. That is why 75
// precedes 70: both have the same description, and "Apresentação" sorts before "Medicamento".
// Product 30 appears twice because the join finds two Vexo messages for it, and a product without
// one has "" from the coalesce, not NULL.
SqlRows ExpectedList() {
    return {
        {"10", "7891058001155", "ACETILCISTEÍNA 600MG ENVELOPE C/16", "Oferecer o xarope infantil.",
         "Desconto PBM de 15% no cartão."},
        {"20", "0007896422501", "ALGODÃO HIDRÓFILO 50G", "Promoção: leve 3, pague 2.", ""},
        {"30", "7896004706535", "AMOXICILINA 500MG C/21 CÁPSULAS", "Antibiótico: reter a receita (2ª via).",
         "Programa Farmácia Popular: apresentar CPF."},
        {"30", "7896004706535", "AMOXICILINA 500MG C/21 CÁPSULAS", "Antibiótico: reter a receita (2ª via).",
         "Cartão fidelidade: 10% de desconto."},
        {"75", "7896181900132", "DIPIRONA SÓDICA 500MG C/10 COMPRIMIDOS", "Apresentação nova: conferir a embalagem.",
         ""},
        {"70", "7896181900125", "DIPIRONA SÓDICA 500MG C/10 COMPRIMIDOS", "Medicamento genérico: informar o cliente.",
         ""},
        {"80", "7891010249411", "ESCOVA DENTAL MACIA", "Leve também o fio dental.", ""},
        {"90", "7896015516208", "FRALDA INFANTIL G C/30", FraldaMessage, ""},
        {"110", "7896714213421", "LOÇÃO HIDRATANTE 400ML", "Perfumaria: não entra no convênio.",
         "Convênio não cobre perfumaria."},
        {"130", "7898953148071", "ÓLEO DE AMÊNDOAS 100ML", "Produto “importado” — conferir o lote.", ""},
        {"140", "7896523204113", "PARACETAMOL 750MG C/20 COMPRIMIDOS", "Máximo de 4 comprimidos ao dia.",
         "Farmácia Popular: gratuito com receita."},
        {"150", "7898166040018", "PROTETOR SOLAR FPS 50 120ML", "Verão: exposição na vitrine.", ""},
        {"170", "7891150027084", "SORO FISIOLÓGICO 0,9% 500ML", "Não aceita devolução.", ""},
        {"180", "7896112100310", "TERMÔMETRO DIGITAL", "Garantia de 1 ano: preencher o certificado.", "Sem PBM."},
        {"190", "7899095200017", "VITAMINA C 1G EFERVESCENTE C/10", "Orientar a diluição em água.", ""},
    };
}

// Keeps the order of the rows and repeats an id that comes twice, so comparing two lists checks
// both order and count.
QStringList Ids(const SqlRows& rows) {
    QStringList ids;
    for (const SqlRow& row : rows) ids << QString::fromStdString(row.at(0).value_or("NULL"));
    return ids;
}

// One line per row, so that a failed QCOMPARE prints readable text. NULL is spelled out to keep it
// apart from an empty cell.
QString Describe(const SqlRows& rows) {
    QStringList lines;
    for (const SqlRow& row : rows) {
        QStringList cells;
        for (const auto& cell : row) cells << (cell ? QString::fromStdString(*cell) : QStringLiteral("NULL"));
        lines << cells.join(" | ");
    }
    return lines.join('\n');
}

// Whether a server could start listening on the port now: a stopped
// server's port must stay reserved, or another test's server may take it
// and answer in its place. Asked without SO_REUSEADDR: when the stopped
// server's connections linger in TIME_WAIT the hold itself must reuse the
// address, and a reusing bind would get through beside it.
bool PortIsFree(int port) {
    const int fd = BoundLoopbackSocket(port, false);
    const bool free = fd >= 0 && ::listen(fd, 1) == 0;
    // The probe gives the port up again at once, or it would itself hold the port it asks about.
    if (fd >= 0) ::close(fd);
    return free;
}

// Runs the action and returns the message of the Exception it raises, or "" when it raises none.
// Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "";
}
}  // namespace

// The two servers are started once and shared by the tests, which run in the order they are
// declared. A test that changes data another one reads must put it back, and one that stops a
// server must start it again.
class TestPrivateMariaDb : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateMariaDb> first_, second_;

    PrivateMariaDb& Server(const QString& name) { return name == "first" ? *first_ : *second_; }

private slots:
    void initTestCase() {
        // Both servers start at the same time, which saves waiting for one after the other and
        // also tries two simultaneous starts, where ports or directories could clash.
        auto start = [] { return std::make_unique<PrivateMariaDb>(std::vector<std::string>{"schema", "sample"}); };
        auto a = std::async(std::launch::async, start);
        auto b = std::async(std::launch::async, start);
        // get() waits for the start to finish and raises here whatever exception the start raised
        // in its thread.
        first_ = a.get();
        second_ = b.get();
    }

    void cleanupTestCase() {
        // Destroyed here, within the test run, and not left to the destruction of the test object.
        first_.reset();
        second_.reset();
    }

    void listQueryReturnsTheSampleInUtf8_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("first") << "first";
        QTest::newRow("second") << "second";
    }
    void listQueryReturnsTheSampleInUtf8() {
        QFETCH(QString, server);
        SqlConnection store = SqlConnect(Server(server).UserEndpoint());
        SqlRows rows = SqlQuery(store.get(), ListQuery);
        SqlRows expected = ExpectedList();
        // The two rows of product 30 differ only in the Vexo message, which
        // the order leaves open: compare the order by id, the rows as a set.
        QCOMPARE(Ids(rows), Ids(expected));
        // Both sides are sorted by the same comparison of whole rows, so the two rows of product
        // 30 line up whichever came first.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(Describe(rows), Describe(expected));
        // The long message comes whole: 300 characters, more bytes in UTF-8.
        const auto fralda = std::find_if(rows.begin(), rows.end(), [](const SqlRow& r) { return r[0] == "90"; });
        // Row 90 is known to exist, since a failed comparison above would have left the function.
        // QString counts UTF-16 units, and each character of this message takes one, so size() is
        // the number of characters.
        QCOMPARE(QString::fromStdString(*fralda->at(3)).size(), 300);
    }

    // Reads the stored bytes through hex(), because a plain SELECT would show the text already
    // converted for the connection. In the expected value 93 and 94 enclose "importado" and 97 is
    // the dash; stored as UTF-8, the opening quote alone would be E2809C.
    void storeTextsAreWindows1252InTheTables() {
        // “ ” and — exist in Windows-1252 (0x93 0x94 0x97), not in ISO-8859-1.
        QCOMPARE(
            first_->Query("SELECT hex(msgvenda) FROM produto WHERE produto_id = 130").at(0).at(0),
            std::optional<std::string>("50726F6475746F2093696D706F727461646F94209720636F6E6665726972206F206C6F74652E"));
        QCOMPARE(first_->Query("SELECT filial_id FROM identificacao_servidor"), (SqlRows{{"12"}}));
    }

    // An empty user or password keeps the one of the endpoint, and "-" stands for logging in with
    // no password at all. The two accepted rows show that the endpoints work as they are, so the
    // refusals below come from what each row changes.
    void loginNeedsTheRightPassword_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("store user") << false << ""
                                    << "" << true;
        QTest::newRow("admin") << true << ""
                               << "" << true;
        QTest::newRow("store user, wrong password") << false << ""
                                                    << "senhaerrada" << false;
        QTest::newRow("store user, no password") << false << ""
                                                 << "-" << false;
        QTest::newRow("root without password") << false << "root"
                                               << "-" << false;
        QTest::newRow("unknown user") << false << "caixa"
                                      << "senhaloja" << false;
    }
    void loginNeedsTheRightPassword() {
        QFETCH(bool, admin);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        SqlEndpoint endpoint = admin ? first_->AdminEndpoint() : first_->UserEndpoint();
        if (!user.isEmpty()) endpoint.User = user.toStdString();
        if (password == "-") endpoint.Password.clear();
        else if (!password.isEmpty()) endpoint.Password = password.toStdString();
        // The temporary connection lives until the end of the whole expression, so the pointer
        // from get() is still valid while the query runs.
        const std::string error = ErrorOf([&] { SqlQuery(SqlConnect(endpoint).get(), "SELECT 1"); });
        if (accepted) QCOMPARE(error, std::string());
        else QVERIFY2(error.find("error 1045:") != std::string::npos, error.c_str());
    }

    void serversAreIndependent() {
        QVERIFY(first_->Port() != second_->Port());
        QVERIFY(first_->Pid() != second_->Pid());
        QVERIFY(first_->Socket() != second_->Socket());
        // Exec returns the number of rows changed; 1 proves that the update took effect before the
        // two servers are compared.
        QCOMPARE(first_->Exec("UPDATE produto SET msgvenda = NULL WHERE produto_id = 10"), uint64_t(1));
        const std::string message = "SELECT coalesce(msgvenda, 'NULL') FROM produto WHERE produto_id = 10";
        QCOMPARE(first_->Query(message), (SqlRows{{"NULL"}}));
        QCOMPARE(second_->Query(message), (SqlRows{{"Oferecer o xarope infantil."}}));
        // Puts the sample back for the tests that follow, in the same order as at the start,
        // schema before sample. The query after it shows that loading again replaces the changed
        // row.
        first_->Load("schema");
        first_->Load("sample");
        QCOMPARE(first_->Query(message), (SqlRows{{"Oferecer o xarope infantil."}}));
    }

    void killedServerIsGoneAndRestartsWithItsData() {
        const int port = first_->Port();
        // Written just before the kill, so the value read after the restart shows that a committed
        // change survives a server that had no chance to shut down in order.
        first_->Exec("UPDATE produto SET lojas_leram = 'Z' WHERE produto_id = 20");
        first_->Kill();
        QVERIFY(!first_->Running());
        const std::string refused = ErrorOf([&] { SqlConnect(first_->UserEndpoint()); });
        // 2002 means that no connection could be made, so nothing listens on the port any more.
        QVERIFY2(refused.find("error 2002:") != std::string::npos, refused.c_str());
        // The other server is untouched by the kill. It counts all 20 products, while the list
        // shows only 14 of them: the query leaves out the deleted ones and those whose message is
        // empty or NULL.
        QCOMPARE(second_->Query("SELECT count(*) FROM produto"), (SqlRows{{"20"}}));

        first_->Restart();
        QVERIFY(first_->Running());
        // The port must not change, since endpoints already handed out carry its number.
        QCOMPARE(first_->Port(), port);
        QCOMPARE(
            SqlQuery(SqlConnect(first_->UserEndpoint()).get(), "SELECT lojas_leram FROM produto WHERE produto_id = 20"),
            (SqlRows{{"Z"}}));
    }

    void stopEndsTheServer() {
        // A server of its own, because stopping a shared one would take it away from the other
        // tests.
        PrivateMariaDb db;
        QVERIFY(db.Running());
        db.Stop();
        QVERIFY(!db.Running());
        const std::string refused = ErrorOf([&] { SqlConnect(db.UserEndpoint()); });
        QVERIFY2(refused.find("error 2002:") != std::string::npos, refused.c_str());
        // Asked while db still exists, as the reservation is expected to last beyond Stop.
        QVERIFY(!PortIsFree(db.Port()));
    }

    void silentServerLeavesTheClientWaitingUntilItsTimeout() {
        SilentServer silent;
        SqlEndpoint endpoint = first_->UserEndpoint();
        endpoint.Port = silent.Port();
        // Keeps the test short: the connection attempt gives up after a second.
        endpoint.TimeoutSeconds = 1;
        const std::string error = ErrorOf([&] { SqlConnect(endpoint); });
        // 2013 is a connection lost while waiting for the server, here for its greeting. 2002
        // would mean that the client never got connected, which is a different case from a silent
        // server.
        QVERIFY2(error.find("error 2013:") != std::string::npos, error.c_str());
    }
};

QTEST_GUILESS_MAIN(TestPrivateMariaDb)
#include "test_private_mariadb.moc"
