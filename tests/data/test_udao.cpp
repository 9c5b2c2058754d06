// The password scrambler, the split of the server text, the configuration
// of a connection and the reading of sistema_qel.ini. Passwords are never
// printed: they are compared with QVERIFY.

#include <QtTest>

#include "tests/support/TestUtil.h"
#include "data/DeploySettings.h"
#include "data/HostPorta.h"
#include "data/UDao.h"

using namespace testutil;

// Checks how a database connection gets its settings, from the stored password and server text to
// the filled-in TMyConnection, without opening one. Data tables feed DesembaralharSenha,
// SepararPorta and TDao::LerConfiguracao, and the rows include the input that has to be refused.
// The scrambled text comes from the test helper Embaralhar or from forms written out by hand, so
// the unscrambler is held to two independent sources. Only lerConfiguracao touches the disk, in a
// folder of its own, and it relies on the unscrambling that the earlier tests check.
class TestUDao : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by name, the test's own name plus "_data", so the two
    // have to be renamed together or QFETCH finds no columns.
    void desembaralharSenha_data();
    void desembaralharSenha();
    void desembaralharSenhaFails_data();
    void desembaralharSenhaFails();
    void everyCodeRoundTrips();
    void onlyModeDUnscrambles();
    void separarPorta_data();
    void separarPorta();
    void configurarConexao();
    void lerConfiguracao_data();
    void lerConfiguracao();
};

void TestUDao::desembaralharSenha_data() {
    // The columns are QByteArray and not QString because passwords are raw bytes: E7, E3 or 80 on
    // their own are not valid UTF-8 and would not survive a decoding.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("clear");

    const QByteArray kwz = "KWZ";
    QTest::newRow("empty") << QByteArray() << kwz << QByteArray();
    QTest::newRow("only blanks") << QByteArray("   ") << kwz << QByteArray();
    QTest::newRow("only control characters") << QByteArray("\t\x01\r\n ") << kwz << QByteArray();
    // The first two digits are the seed, and a lone third digit counts as a whole code: 05 XOR 4B
    // ('K') = 4E, 4E - 7B is negative, so 255 is added and D2 comes out.
    QTest::newRow("three digits: one character from one digit") << QByteArray("7B5") << kwz << QByteArray("\xd2");
    QTest::newRow("seed 0") << Embaralhar("segredo", kwz, 0) << kwz << QByteArray("segredo");
    QTest::newRow("seed 7B") << Embaralhar("segredo", kwz, 0x7B) << kwz << QByteArray("segredo");
    QTest::newRow("seed FF") << Embaralhar("segredo", kwz, 0xFF) << kwz << QByteArray("segredo");
    QTest::newRow("lower-case digits") << Embaralhar("segredo", kwz, 0xA7, true) << kwz << QByteArray("segredo");
    // The key index wraps: ten characters over the two of "XY" go through the key five times.
    QTest::newRow("longer than the key reuses it")
        << Embaralhar("abcdefghij", "XY", 0x10) << QByteArray("XY") << QByteArray("abcdefghij");
    // Nine digits are a seed and three whole pairs, and the ninth is dropped. This differs from
    // the three-digit row above, where the odd digit is all there is after the seed and is used.
    QTest::newRow("odd length: last digit ignored") << Embaralhar("abc", kwz, 0x33) + "F" << kwz << QByteArray("abc");
    // The leftover is not even parsed, so a "G" there raises no error, while the same letter
    // inside a pair does.
    QTest::newRow("odd length: trailing non-digit ignored")
        << Embaralhar("abc", kwz, 0x33) + "G" << kwz << QByteArray("abc");
    QTest::newRow("Windows-1252 bytes") << Embaralhar("se\xe7\xe3o\x80", kwz, 0x40) << kwz
                                        << QByteArray("se\xe7\xe3o\x80");
    QTest::newRow("one-character key") << Embaralhar("xyz", "K", 0x01) << QByteArray("K") << QByteArray("xyz");

    // Stored forms worked out by hand from the formula, not by the test's
    // own scrambler, so a formula misread the same way both ways fails.
    // "abc", seed 00, key "KWZ" (4B 57 5A):
    //   'a' 61: (61 + 00) mod 255 = 61, XOR 4B = 2A
    //   'b' 62: (62 + 2A) mod 255 = 8C, XOR 57 = DB
    //   'c' 63: (63 + DB) mod 255 = 13E - FF = 3F, XOR 5A = 65  (mod 256 would give 64)
    QTest::newRow("by hand: abc, seed 00") << QByteArray("002ADB65") << kwz << QByteArray("abc");
    // The sum wraps at the first character: 's' 73 + C8 = 13B, less FF = 3C, XOR 4B = 77. That 77,
    // the scrambled byte and not the clear one, is what is added to 'e'.
    QTest::newRow("by hand: senha, seed C8") << QByteArray("C8778BA347FF") << kwz << QByteArray("senha");
    QTest::newRow("by hand: senha, lower case") << QByteArray("c8778ba347ff") << kwz << QByteArray("senha");
    //   FE, seed FF: (FE + FF) mod 255 = FE, XOR 4B = B5;  01: (01 + B5) = B6, XOR 57 = E1
    QTest::newRow("by hand: codes FE 01, seed FF") << QByteArray("FFB5E1") << kwz << QByteArray("\xfe\x01");
    // The fourth character meets 'K' again: '1' 31 + 45 (the byte before it) = 76, XOR 4B = 3D.
    QTest::newRow("by hand: qel1234, the key again from the fourth")
        << QByteArray("5A80B2453D38312E") << kwz << QByteArray("qel1234");
    QTest::newRow("by hand: A, key K, seed 80") << QByteArray("808A") << QByteArray("K") << QByteArray("A");
    QTest::newRow("by hand: the default scrambled password")
        << QByteArray("7B0E95C1DA38F60B2E47") << kwz << QByteArray("\xc9\xb4\x06\xcf\x94\x74\x49\x6e\xee");
}

void TestUDao::desembaralharSenha() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, clear);
    QVERIFY(Bytes(DesembaralharSenha(Std(stored), Std(key))) == clear);
}

void TestUDao::desembaralharSenhaFails_data() {
    QTest::addColumn<QByteArray>("stored");
    const QByteArray good = Embaralhar("abc", "KWZ", 0x33);
    QTest::newRow("one digit") << QByteArray("7");
    // A seed with nothing after it is an error and not an empty password; the shortest text that
    // unscrambles has three digits.
    QTest::newRow("two digits") << QByteArray("7B");
    // Blanks make an empty password only when there is nothing else in the text; in front of
    // digits they are not stripped and fail as non-hexadecimal.
    QTest::newRow("leading blank") << " " + good;
    QTest::newRow("blank between pairs") << good.left(4) + " " + good.mid(4);
    QTest::newRow("non-hex in the seed") << "X" + good.mid(1);
    // Index 6 is the first digit of the last of the three pairs, so the error has to be raised
    // even after two characters came out well.
    QTest::newRow("non-hex in a later pair") << good.left(6) + "G" + good.mid(7);
    // Two extra characters form a whole pair, which is parsed and fails, unlike the single
    // trailing one that is ignored.
    QTest::newRow("trailing pair of blanks") << good + "  ";
}

void TestUDao::desembaralharSenhaFails() {
    QFETCH(QByteArray, stored);
    try {
        DesembaralharSenha(Std(stored), "KWZ");
        QFAIL("no conversion error");
    } catch (const EConvertError& e) {
        // Looks for the seed and the first pair in the message. Trimming matters for the row with
        // a leading blank, and for the one-digit row the message may not hold a "7" at all.
        QVERIFY2(!QByteArray(e.what()).contains(stored.trimmed().left(4)), "the message shows the stored text");
    }
}

// Every code from 1 to 254 survives any seed and any previous value.
void TestUDao::everyCodeRoundTrips() {
    QByteArray clear;
    // Codes 0 and 255 stay out because they leave the same remainder modulo 255, so unscrambling
    // could not tell one from the other.
    for (int c = 1; c <= 254; ++c) clear += char(c);
    for (int seed : {0, 1, 0x7F, 0xFE, 0xFF})
        QVERIFY2(Bytes(DesembaralharSenha(Std(Embaralhar(clear, "KWZ", seed)), "KWZ")) == clear,
                 qPrintable(QString("seed %1").arg(seed)));
}

// The stored text and the key are the same ones that work in the first call, so each refusal can
// only come from the lower-case mode or from the empty key.
void TestUDao::onlyModeDUnscrambles() {
    const std::string stored = Std(Embaralhar("abc", "KWZ", 0x33));
    QVERIFY(EmbaralharSenha("D", stored, "KWZ") == "abc");
    QVERIFY_THROWS_EXCEPTION(Exception, EmbaralharSenha("d", stored, "KWZ"));
    QVERIFY_THROWS_EXCEPTION(Exception, EmbaralharSenha("D", stored, ""));
}

// "<error>" as the host: EConvertError, whose message names the text.
void TestUDao::separarPorta_data() {
    QTest::addColumn<QByteArray>("servidor");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("porta");
    QTest::newRow("no port") << QByteArray("db1") << QByteArray("db1") << 3306;
    QTest::newRow("port") << QByteArray("db1:81") << QByteArray("db1") << 81;
    QTest::newRow("address") << QByteArray("127.0.0.1:3307") << QByteArray("127.0.0.1") << 3307;
    QTest::newRow("leading zeros") << QByteArray("db1:0081") << QByteArray("db1") << 81;
    QTest::newRow("lowest port") << QByteArray("db1:1") << QByteArray("db1") << 1;
    QTest::newRow("highest port") << QByteArray("db1:65535") << QByteArray("db1") << 65535;
    // An empty server text is not an error: it gives an empty host with the default port.
    QTest::newRow("empty") << QByteArray() << QByteArray() << 3306;
    QTest::newRow("IPv6 in brackets with a port") << QByteArray("[::1]:3306") << QByteArray("::1") << 3306;
    QTest::newRow("IPv6 in brackets") << QByteArray("[fe80::1]") << QByteArray("fe80::1") << 3306;
    // With several colons and no brackets the whole text is the address, so the "10" at the end is
    // not taken for a port; an IPv6 address needs brackets to carry one.
    QTest::newRow("IPv6 as it is") << QByteArray("fd00::10") << QByteArray("fd00::10") << 3306;
    QTest::newRow("port above 65535") << QByteArray("db1:99999") << QByteArray("<error>") << 0;
    QTest::newRow("port 65536") << QByteArray("db1:65536") << QByteArray("<error>") << 0;
    QTest::newRow("port 0") << QByteArray("db1:0") << QByteArray("<error>") << 0;
    // The number does not fit in 32 bits and has to be refused like any other port out of range,
    // not wrapped or cut.
    QTest::newRow("port that overflows") << QByteArray("db1:99999999999") << QByteArray("<error>") << 0;
    QTest::newRow("port not a number") << QByteArray("db1:abc") << QByteArray("<error>") << 0;
    QTest::newRow("port followed by text") << QByteArray("db1:81x") << QByteArray("<error>") << 0;
    // Digits only: many number parsers take a leading plus sign, so this row keeps one from
    // slipping in.
    QTest::newRow("signed port") << QByteArray("db1:+81") << QByteArray("<error>") << 0;
    QTest::newRow("colon alone") << QByteArray("db1:") << QByteArray("<error>") << 0;
    QTest::newRow("two colons, no address") << QByteArray("db1:81:2") << QByteArray("<error>") << 0;
    QTest::newRow("bracket not closed") << QByteArray("[::1:3306") << QByteArray("<error>") << 0;
    QTest::newRow("text after the bracket") << QByteArray("[::1]3306") << QByteArray("<error>") << 0;
    // Brackets are for IPv6 addresses only; a host name inside them is refused.
    QTest::newRow("no address in brackets") << QByteArray("[db1]:3306") << QByteArray("<error>") << 0;
    QTest::newRow("bad port after brackets") << QByteArray("[::1]:99999") << QByteArray("<error>") << 0;
}

void TestUDao::separarPorta() {
    QFETCH(QByteArray, servidor);
    QFETCH(QByteArray, host);
    QFETCH(int, porta);
    if (host == "<error>") {
        try {
            SepararPorta(Std(servidor));
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // Here the message must quote the text as it was given, the opposite of the password
            // errors, which must not show it.
            QVERIFY2(e.Message.find('"' + Std(servidor) + '"') != std::string::npos, e.what());
        }
        // Rows that expect an error end here, so the 0 in their port column is never compared.
        return;
    }
    const THostPorta got = SepararPorta(Std(servidor));
    QCOMPARE(Bytes(got.Host), host);
    QCOMPARE(got.Porta, porta);
}

// Server and port are checked apart because the single text "db1:81" has to be split on the way
// in. The last check matters too: configuring must leave the connection closed.
void TestUDao::configurarConexao() {
    TMyConnection conexao;
    TDao::ConfigurarConexao(conexao, "db1:81", "loja", "caixa", "s3nha");
    QCOMPARE(conexao.Server, std::string("db1"));
    QCOMPARE(conexao.Port, 81);
    QCOMPARE(conexao.Database, std::string("loja"));
    QCOMPARE(conexao.Username, std::string("caixa"));
    QVERIFY(conexao.Password == "s3nha");
    QVERIFY(!conexao.LoginPrompt);
    QCOMPARE(conexao.ConnectTimeout, 15);
    QVERIFY(!conexao.Connected());
}

namespace {
// Marker texts, told apart by equality in lerConfiguracao, which compares against the
// DeploySettings values instead; no row may use one of them as a real password.
const QByteArray kPadrao = "<the default scrambled password, unscrambled>";
const QByteArray kReserva = "<the fallback password>";
const QByteArray kSemArquivo = "<no file>";
}  // namespace

void TestUDao::lerConfiguracao_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("servidor");
    QTest::addColumn<QByteArray>("banco");
    QTest::addColumn<QByteArray>("usuario");
    QTest::addColumn<QByteArray>("senha");

    // LerConfiguracao is given no key, so the row has to be scrambled with the one in
    // DeploySettings to come back readable.
    const QByteArray stored = Embaralhar("s3cr\xe9to", DeploySettings::ChaveSenha, 0x5A);
    QTest::newRow("no file") << kSemArquivo << QByteArray() << QByteArray() << QByteArray("root") << kPadrao;
    QTest::newRow("all keys") << "[ip]\r\nlocal=db1:3307\r\ndatabase=loja\r\nusuario=caixa\r\nsenha=" + stored + "\r\n"
                              << QByteArray("db1:3307") << QByteArray("loja") << QByteArray("caixa")
                              << QByteArray("s3cr\xe9to");
    QTest::newRow("section header in capitals")
        << "[IP]\nlocal=db1\nsenha=" + stored + "\n"
        << QByteArray("db1") << QByteArray() << QByteArray("root") << QByteArray("s3cr\xe9to");
    QTest::newRow("only another section")
        << QByteArray("[outra]\nlocal=db1\nsenha=\n") << QByteArray() << QByteArray() << QByteArray("root") << kPadrao;
    // A key present but empty is kept empty: the user does not become "root" and the password is
    // not the default, as happens when the keys are absent.
    QTest::newRow("empty senha") << QByteArray("[ip]\nsenha=\nusuario=\n") << QByteArray() << QByteArray()
                                 << QByteArray() << QByteArray();
    // A password that cannot be unscrambled raises nothing here; the fallback one takes its place,
    // while the default is for a key that is missing.
    QTest::newRow("senha not hexadecimal")
        << QByteArray("[ip]\nsenha=xyz\n") << QByteArray() << QByteArray() << QByteArray("root") << kReserva;
    QTest::newRow("senha of two digits") << QByteArray("[ip]\nsenha=7B\n") << QByteArray() << QByteArray()
                                         << QByteArray("root") << kReserva;
    // The literal is split in two because a hexadecimal escape takes every hexadecimal digit that
    // follows, and "\xe90E" would be read as one oversized character.
    QTest::newRow("senha with a Windows-1252 letter") << QByteArray(
                                                             "[ip]\nsenha=7B\xe9"
                                                             "0E\n")
                                                      << QByteArray() << QByteArray() << QByteArray("root") << kReserva;
}

void TestUDao::lerConfiguracao() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, servidor);
    QFETCH(QByteArray, banco);
    QFETCH(QByteArray, usuario);
    QFETCH(QByteArray, senha);
    ExecutableDirFixture dir;
    if (ini != kSemArquivo) dir.Write("sistema_qel.ini", ini);
    // Proves first that the path leads into the fixture's folder, so that the values below cannot
    // come from some other sistema_qel.ini.
    QCOMPARE(TDao::CaminhoIni(), dir.Path("sistema_qel.ini").toStdString());

    const TConfigConexao config = TDao::LerConfiguracao("ip");
    QCOMPARE(Bytes(config.Servidor), servidor);
    QCOMPARE(Bytes(config.Banco), banco);
    QCOMPARE(Bytes(config.Usuario), usuario);
    if (senha == kPadrao)
        QVERIFY(config.Senha == DesembaralharSenha(DeploySettings::SenhaPadrao, DeploySettings::ChaveSenha));
    else if (senha == kReserva) QVERIFY(config.Senha == DeploySettings::SenhaReserva);
    else QVERIFY(Bytes(config.Senha) == senha);
}

// Runs without a graphical application, so no display is needed. The .moc included after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestUDao)
#include "test_udao.moc"
