// The store code: the mapping of every range at its boundaries, and the
// branch number taken from section "FilialMatriz" of sistema_qel.ini.

#include <QtTest>

#include <limits>

#include "tests/support/TestUtil.h"
#include "data/CodigoLojasLeram.h"
#include "platform/sys/SysUtils.h"
#include "data/UConfigSistemaQEL.h"

using namespace testutil;

// Checks at two levels how a branch number becomes a one-character store code. CodigoLojasLeram is
// called directly, with numbers that yield a character and numbers that must raise Exception.
// TConfigSistemaQEL is then driven through ini files, from the raw text of the branch key to the
// resulting code. The ini tests share no state: each run makes its own ExecutableDirFixture and
// writes sistema_qel.ini there before the first read.
class TestLojasLeram : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name once for
    // every row added; renaming one of a pair breaks the link.
    void codigoLojasLeram_data();
    void codigoLojasLeram();
    void codigoLojasLeramFails_data();
    void codigoLojasLeramFails();
    void symbolsInOrder();
    void codLogica_data();
    void codLogica();
    void settingsReadAfresh();
};

void TestLojasLeram::codigoLojasLeram_data() {
    QTest::addColumn<int>("filial");
    QTest::addColumn<QByteArray>("codigo");  // UTF-8
    QTest::newRow("-1") << -1 << QByteArray("/");
    QTest::newRow("-15, the first character above the blank") << -15 << QByteArray("!");
    QTest::newRow("0") << 0 << QByteArray("0");
    QTest::newRow("1") << 1 << QByteArray("*");
    QTest::newRow("2") << 2 << QByteArray("2");
    QTest::newRow("9") << 9 << QByteArray("9");
    QTest::newRow("10") << 10 << QByteArray("A");
    QTest::newRow("12") << 12 << QByteArray("C");
    QTest::newRow("35") << 35 << QByteArray("Z");
    QTest::newRow("36") << 36 << QByteArray("@");
    QTest::newRow("53") << 53 << QByteArray(":");
    QTest::newRow("54") << 54 << QByteArray("a");
    QTest::newRow("79") << 79 << QByteArray("z");
    // Below -48 the low byte of 48 + n wraps; a byte above 127 is a
    // Windows-1252 character (0xCC is I with grave accent).
    QTest::newRow("-100") << -100 << QByteArray("\xc3\x8c");
    // 48 - 49 is -1, whose low byte is 255: ÿ in Windows-1252, C3 BF in UTF-8.
    QTest::newRow("-49 wraps to the last byte") << -49 << QByteArray("\xc3\xbf");
    // The low byte of -2147483648 is 0, so only the 48 is left: the same "0" that branch 0 gets.
    // Different numbers can share a code.
    QTest::newRow("lowest integer") << std::numeric_limits<int32_t>::min() << QByteArray("0");
}

void TestLojasLeram::codigoLojasLeram() {
    QFETCH(int, filial);
    QFETCH(QByteArray, codigo);
    QCOMPARE(Bytes(CodigoLojasLeram(filial)), codigo);
}

void TestLojasLeram::codigoLojasLeramFails_data() {
    QTest::addColumn<int>("filial");
    // 79 gives "z", so 80 is the first number past the upper end.
    QTest::newRow("80") << 80;
    QTest::newRow("highest integer") << std::numeric_limits<int32_t>::max();
    // 48 - 16 is 32. A negative number is refused for the character it lands on, not for its sign.
    QTest::newRow("-16, the blank") << -16;
    QTest::newRow("-17, a control character") << -17;
    QTest::newRow("-48, the NUL byte") << -48;
    // 48 - 177 is -129, whose low byte is 127.
    QTest::newRow("-177, DEL") << -177;
    // 48 - 175 is -127, whose low byte is 129 (0x81).
    QTest::newRow("-175, a byte Windows-1252 leaves undefined") << -175;
    QTest::newRow("-304, NUL after the wrap") << -304;
}

void TestLojasLeram::codigoLojasLeramFails() {
    QFETCH(int, filial);
    try {
        CodigoLojasLeram(filial);
        QFAIL("no error");
    } catch (const Exception& e) {
        QCOMPARE(QString::fromStdString(e.Message),
                 QString("O filial_id %1 não pode ser convertido para um \"lojas_leram\" válido").arg(filial));
    }
}

// The 18 symbols from 36 to 53 follow no arithmetic, so the whole run is compared as one string:
// 36 is "@", 42 is "!" (shared with -15) and 53 is ":".
void TestLojasLeram::symbolsInOrder() {
    QByteArray codes;
    for (int n = 36; n <= 53; ++n) codes += Bytes(CodigoLojasLeram(n));
    QCOMPARE(codes, QByteArray("@#$&+-!()={}[]<>;:"));
}

// "usa_fislogica" exactly "1": the code comes from "CodLogica" and the
// database is never reached (there is no connection.conf here).
void TestLojasLeram::codLogica_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("codigoFilial");
    QTest::addColumn<QByteArray>("lojasLeram");  // "<EConvertError>" when it fails so
    QTest::newRow("CodLogica 1") << QByteArray("[FilialMatriz]\nusa_fislogica=1\nCodLogica=1\n") << QByteArray("1")
                                 << QByteArray("*");
    // An absent key falls back to "0", which converts; a key present but empty, as in the next
    // row, stays empty and fails.
    QTest::newRow("CodLogica absent") << QByteArray("[FilialMatriz]\nusa_fislogica=1\n") << QByteArray("0")
                                      << QByteArray("0");
    QTest::newRow("CodLogica empty") << QByteArray("[FilialMatriz]\nusa_fislogica=1\nCodLogica=\n") << QByteArray()
                                     << QByteArray("<EConvertError>");
    QTest::newRow("CodLogica x") << QByteArray("[FilialMatriz]\nusa_fislogica=1\nCodLogica=x\n") << QByteArray("x")
                                 << QByteArray("<EConvertError>");
    QTest::newRow("CodLogica 12, names in any case, blanks")
        << QByteArray("[filialmatriz]\r\nUSA_FISLOGICA = 1 \r\ncodlogica =  12\r\n") << QByteArray("12")
        << QByteArray("C");
    QTest::newRow("CodLogica signed") << QByteArray("[FilialMatriz]\nusa_fislogica=1\nCodLogica=-1\n")
                                      << QByteArray("-1") << QByteArray("/");
    QTest::newRow("CodLogica 1.0") << QByteArray("[FilialMatriz]\nusa_fislogica=1\nCodLogica=1.0\n")
                                   << QByteArray("1.0") << QByteArray("<EConvertError>");
}

// The raw text is checked before the code, so a row that fails to convert still shows what was
// read.
void TestLojasLeram::codLogica() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, codigoFilial);
    QFETCH(QByteArray, lojasLeram);
    ExecutableDirFixture dir;
    dir.Write("sistema_qel.ini", ini);
    QCOMPARE(TConfigSistemaQEL::CaminhoIni(), dir.Path("sistema_qel.ini").toStdString());
    QCOMPARE(Bytes(TConfigSistemaQEL::CodigoFilial()), codigoFilial);
    if (lojasLeram == "<EConvertError>") {
        try {
            TConfigSistemaQEL::LojasLeram();
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // The error quotes the text as read, so an empty key gives an empty pair of quotes.
            QCOMPARE(e.Message, "A chave \"CodLogica\" da seção [FilialMatriz] de " + TConfigSistemaQEL::CaminhoIni() +
                                    " não é um número inteiro.\r\nMotivo: \"" + Std(codigoFilial) +
                                    "\" não é um número inteiro");
        }
    } else QCOMPARE(Bytes(TConfigSistemaQEL::LojasLeram()), lojasLeram);
}

// The file is rewritten at the same path between reads. 80 has no code, so LojasLeram must now
// throw; a remembered 10 would still give "A". LerIni then confirms that the new text is what was
// read.
void TestLojasLeram::settingsReadAfresh() {
    ExecutableDirFixture dir;
    dir.Write("sistema_qel.ini", "[FilialMatriz]\nusa_fislogica=1\nCodLogica=10\n");
    QCOMPARE(TConfigSistemaQEL::LojasLeram(), std::string("A"));
    dir.Write("sistema_qel.ini", "[FilialMatriz]\nusa_fislogica=1\nCodLogica=80\n");
    QVERIFY_THROWS_EXCEPTION(Exception, TConfigSistemaQEL::LojasLeram());
    QCOMPARE(TConfigSistemaQEL::LerIni("FilialMatriz", "CodLogica", "0"), std::string("80"));
}

QTEST_GUILESS_MAIN(TestLojasLeram)
#include "test_lojasleram.moc"
