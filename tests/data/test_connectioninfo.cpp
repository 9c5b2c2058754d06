// connection.conf: the hex decoding, the read rules of each key, loading
// once per process, and the server text that GetServer gives.

#include <QtTest>

#include "tests/support/TestUtil.h"
#include "data/UConnectionInfoClass.h"

using namespace testutil;

// Tests connection.conf from its text to the values TConnectionInfo hands out. Tests that need the
// file create an ExecutableDirFixture, write the file into it and only then ask for Instance(),
// because the first call reads the file and later ones reuse what it read. The slots ending in
// _data fill tables whose rows QtTest feeds one by one to the slot of the same name. HexDecode and
// EnderecosDaMaquina are tested as plain functions, without a file.
class TestConnectionInfo : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each data row too, so the next row loads its own file instead of
    // meeting the singleton of the previous one.
    void cleanup() { TConnectionInfo::Release(); }

    void hexDecode_data();
    void hexDecode();
    void readRules_data();
    void readRules();
    void missingFile();
    void loadedOncePerProcess();
    void getServer_data();
    void getServer();
    void enderecosDaMaquina_data();
    void enderecosDaMaquina();
};

void TestConnectionInfo::hexDecode_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("text");  // "<error>" for a conversion error
    QTest::newRow("upper case") << QByteArray("6C6F63616C686F7374") << QByteArray("localhost");
    QTest::newRow("lower case") << QByteArray("6c6f63616c686f7374") << QByteArray("localhost");
    QTest::newRow("odd last digit ignored") << QByteArray("6C6F6") << QByteArray("lo");
    // An unpaired last character is dropped unchecked: 6C and 6F give "lo", and the Z is no error.
    QTest::newRow("odd last non-digit ignored") << QByteArray("6C6FZ") << QByteArray("lo");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one digit") << QByteArray("6") << QByteArray();
    // The length 4 is needed because the text starts with a zero byte, where a constructor without
    // a length would stop.
    QTest::newRow("every byte value kept") << QByteArray("00FF80e9") << QByteArray("\0\xff\x80\xe9", 4);
    QTest::newRow("non-hex digit") << QByteArray("6C6G") << QByteArray("<error>");
    // Blanks are not skipped: taken in twos, the second pair is a blank and a 6.
    QTest::newRow("blank between pairs") << QByteArray("6C 6F") << QByteArray("<error>");
    QTest::newRow("sign") << QByteArray("+6C6F") << QByteArray("<error>");
}

void TestConnectionInfo::hexDecode() {
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, text);
    if (text == "<error>") QVERIFY_THROWS_EXCEPTION(EConvertError, HexDecode(Std(hex)));
    else QCOMPARE(Bytes(HexDecode(Std(hex))), text);
}

// Each row is one key of section "connection" and what the singleton holds
// for it (CodFisica as its decimal text).
void TestConnectionInfo::readRules_data() {
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    // The key is wrapped in QByteArray because QtTest streams a bare const char* as a QString,
    // which would not match the column's type.
    const auto row = [](const char* name, const QByteArray& conf, const char* key, const QByteArray& expected) {
        QTest::newRow(name) << conf << QByteArray(key) << expected;
    };
    row("DatabaseIP", "[connection]\nDatabaseIP=3132372E302E302E313A33333037\n", "DatabaseIP", "127.0.0.1:3307");
    row("MacAdress", "[connection]\nMacAdress=30303A31413A3242\n", "MacAdress", "00:1A:2B");
    row("Databasename", "[connection]\nDatabasename=6C6F6A61\n", "Databasename", "loja");
    row("Usuario", "[connection]\nUsuario=6C6F6A61\n", "Usuario", "loja");
    // Senha keeps the single byte E9, while the text keys in the next rows come out as UTF-8.
    row("Senha used as decoded", "[connection]\nSenha=73E96E6861\n", "Senha", "s\xe9nha");
    row("Databasename is Windows-1252 text", "[connection]\nDatabasename=6C6F6A61E7E36F\n", "Databasename", "lojação");
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this row
    // tells the two apart.
    row("Usuario is Windows-1252 text", "[connection]\nUsuario=6A6FE36F80\n", "Usuario", "joão€");
    row("DatabaseIP is Windows-1252 text", "[connection]\nDatabaseIP=E9\n", "DatabaseIP", "é");
    row("Name is Windows-1252 text", "[connection]\nName=53E36F205061756C6F\n", "Name", "São Paulo");
    row("Name", "[connection]\nName=4C6F6A612031\n", "Name", "Loja 1");
    row("Cnpj", "[connection]\nCnpj=3132333435\n", "Cnpj", "12345");
    row("names in any case", "[CONNECTION]\r\ndatabaseip = 646231 \r\n", "DatabaseIP", "db1");
    // The first occurrence decides even when it cannot be decoded: the second would give "lo", but
    // the result stays empty.
    row("a bad first occurrence is not replaced", "[connection]\nUsuario=6C6F6G\nUSUARIO=6C6F\n", "Usuario", "");
    row("section in capitals", "[Connection]\nDATABASENAME=6C6F6A61\n", "Databasename", "loja");
    row("odd last digit ignored", "[connection]\nUsuario=6C6F6\n", "Usuario", "lo");
    row("bad digit empties the whole value", "[connection]\nUsuario=6C6F6G6F\n", "Usuario", "");
    row("blank between pairs empties it", "[connection]\nSenha=6C 6F\n", "Senha", "");
    row("blanks around the value are not part of it", "[connection]\nSenha=  6C6F  \n", "Senha", "lo");
    // HexDecode ignores an odd last character, yet the byte E9 after the pair 6C must empty the
    // value, not leave "l".
    row("non-ASCII byte empties it", "[connection]\nName=6C\xe9\n", "Name", "");
    row("other section ignored", "[outra]\nUsuario=6C6F\n", "Usuario", "");
    row("CodFisica", "[connection]\nCodFisica=3432\n", "CodFisica", "42");
    row("CodFisica negative", "[connection]\nCodFisica=2D37\n", "CodFisica", "-7");
    // The hex is sound and gives "4x", but digits followed by other text count as 0, not as 4.
    row("CodFisica not an integer", "[connection]\nCodFisica=3478\n", "CodFisica", "0");
    // A number out of range gives 0 too, not the nearest value that fits, so 0 alone does not tell
    // a bad value from an empty one.
    row("CodFisica too large", "[connection]\nCodFisica=3939393939393939393939\n", "CodFisica", "0");
    row("CodFisica bad hex", "[connection]\nCodFisica=3G\n", "CodFisica", "0");
    row("CodFisica empty", "[connection]\nCodFisica=\n", "CodFisica", "0");
}

namespace {
// CodFisica is turned into decimal text so that one "expected" column serves the number and the
// text keys alike.
QByteArray Field(const TConnectionInfo& info, const QByteArray& key) {
    if (key == "DatabaseIP") return Bytes(info.GetDatabaseIP());
    if (key == "MacAdress") return Bytes(info.GetMacAdress());
    if (key == "Databasename") return Bytes(info.GetDatabasename());
    if (key == "Usuario") return Bytes(info.GetUsuario());
    if (key == "Senha") return Bytes(info.GetSenha());
    if (key == "Name") return Bytes(info.GetName());
    if (key == "Cnpj") return Bytes(info.GetCnpj());
    if (key == "CodFisica") return QByteArray::number(info.GetCodFisica());
    // A misspelt key in a row ends the run here; returning an empty text would let rows that
    // expect "" pass.
    qFatal("unknown key");
}
}  // namespace

void TestConnectionInfo::readRules() {
    QFETCH(QByteArray, conf);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    ExecutableDirFixture dir;
    dir.Write("connection.conf", conf);
    // Rows that expect an empty value would also pass if no file were found, so the path is
    // checked before the load.
    QCOMPARE(TConnectionInfo::ConfigFilePath(), dir.Path("connection.conf").toStdString());
    const QByteArray got = Field(TConnectionInfo::Instance(), key);
    // On failure QVERIFY prints only the expression, where QCOMPARE would print both values.
    if (key == "Senha") QVERIFY(got == expected);
    else QCOMPARE(got, expected);
}

// The fixture's directory is left without a connection.conf: loading must not throw, and leaves
// the texts empty and the number 0.
void TestConnectionInfo::missingFile() {
    ExecutableDirFixture dir;
    const TConnectionInfo& info = TConnectionInfo::Instance();
    for (const char* key : {"DatabaseIP", "MacAdress", "Databasename", "Usuario", "Senha", "Name", "Cnpj"})
        QVERIFY2(Field(info, key).isEmpty(), key);
    QCOMPARE(info.GetCodFisica(), 0);
}

void TestConnectionInfo::loadedOncePerProcess() {
    ExecutableDirFixture dir;
    dir.Write("connection.conf", "[connection]\nName=41\n");
    TConnectionInfo* first = &TConnectionInfo::Instance();
    dir.Write("connection.conf", "[connection]\nName=42\n");
    // The same address alone would not rule out a second read into the same object; the name still
    // being "A" (41) after the file changed to "B" (42) does.
    QCOMPARE(&TConnectionInfo::Instance(), first);
    QCOMPARE(TConnectionInfo::Instance().GetName(), std::string("A"));
    // Release is what makes the next Instance() read the file again. The pointer "first" is not
    // used past this point.
    TConnectionInfo::Release();
    QCOMPARE(TConnectionInfo::Instance().GetName(), std::string("B"));
}

void TestConnectionInfo::getServer_data() {
    QTest::addColumn<QByteArray>("databaseIp");
    QTest::addColumn<bool>("isLocalAddress");
    QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST") << true;
    QTest::newRow("LocalHost") << QByteArray("LocalHost") << true;
    QTest::newRow("localhost") << QByteArray("localhost") << true;
    QTest::newRow("localhost:3307 unchanged") << QByteArray("localhost:3307") << false;
    // The blank is inside the hex (20), so trimming the line does not remove it, and the
    // comparison with "localhost" covers the whole text.
    QTest::newRow("blank before localhost unchanged") << QByteArray(" localhost") << false;
    QTest::newRow("other host unchanged, case kept") << QByteArray("Db1") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestConnectionInfo::getServer() {
    QFETCH(QByteArray, databaseIp);
    QFETCH(bool, isLocalAddress);
    ExecutableDirFixture dir;
    // The address goes in as hex, as the loader expects: "localhost" is written as
    // 6c6f63616c686f7374.
    dir.Write("connection.conf", "[connection]\nDatabaseIP=" + databaseIp.toHex() + "\n");
    const std::string expected = isLocalAddress ? "127.0.0.1" : Std(databaseIp);
    QCOMPARE(TConnectionInfo::Instance().GetServer(), expected);
}

// What the local host name resolves to, as a hosts file gives it, and the
// addresses a connection to "localhost" tries in turn.
void TestConnectionInfo::enderecosDaMaquina_data() {
    QTest::addColumn<QStringList>("doNome");
    QTest::addColumn<QStringList>("tentados");
    QTest::newRow("Debian: the name is 127.0.1.1 first")
        << QStringList{"127.0.1.1", "192.168.0.10"} << QStringList{"127.0.0.1", "127.0.1.1", "192.168.0.10"};
    QTest::newRow("the name is the loopback address itself") << QStringList{"127.0.0.1"} << QStringList{"127.0.0.1"};
    QTest::newRow("name does not resolve") << QStringList{} << QStringList{"127.0.0.1"};
    QTest::newRow("IPv6 and repeated addresses left out")
        << QStringList{"::1", "10.0.0.2", "fe80::1", "10.0.0.2"} << QStringList{"127.0.0.1", "10.0.0.2"};
}

void TestConnectionInfo::enderecosDaMaquina() {
    QFETCH(QStringList, doNome);
    QFETCH(QStringList, tentados);
    std::vector<std::string> entrada;
    for (const QString& e : doNome) entrada.push_back(e.toStdString());
    QStringList obtidos;
    // The resolved addresses are passed in as an argument, so the result does not depend on the
    // host name of the machine running the test.
    for (const std::string& e : EnderecosDaMaquina(entrada)) obtidos << QString::fromStdString(e);
    QCOMPARE(obtidos, tentados);
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestConnectionInfo)
#include "test_connectioninfo.moc"
