// TIniFile: the rules of the Windows profile-file reader, the decoding of
// Windows-1252 values, unreadable files, and arbitrary or large input.

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ini/IniFiles.h"
#include "tests/support/TestUtil.h"

namespace {

using testutil::Bytes;

// The bytes as a file of the folder; its path.
std::string WriteFile(const QTemporaryDir& dir, const QByteArray& bytes, const char* name = "test.ini") {
    // Callers that give no name share test.ini, so a reader should be built on the returned path
    // before the next such call.
    const QString path = dir.filePath(QString::fromLatin1(name));
    testutil::WriteFile(path, bytes);
    return path.toStdString();
}

// The text as Notepad saves it in "Unicode": a byte-order mark, then UTF-16LE.
QByteArray Utf16Le(const QString& text) {
    // The low byte goes first: the euro sign, U+20AC, becomes AC 20. A character above U+FFFF is
    // two QChars, and each surrogate is written in turn, so U+1F600 becomes 3D D8 00 DE.
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}

// The same text with the high byte first, mark included: U+20AC becomes 20 AC.
QByteArray Utf16Be(const QString& text) {
    QByteArray bytes("\xFE\xFF");
    for (const QChar c : text) bytes += char(c.unicode() >> 8), bytes += char(c.unicode() & 0xFF);
    return bytes;
}

}  // namespace

// The tests write real files, since TIniFile is given a path, and then check what it returns by
// section and key.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void existence();
    void unreadableFileReadsAsEmpty_data();
    void unreadableFileReadsAsEmpty();
    void fileWithoutPermission();
    void arbitraryBytes();
    void largeFile();

private:
    // Lives as long as the test object and takes its files with it when destroyed. The data
    // functions may use it too, as it exists before any slot runs.
    QTemporaryDir dir_;
};

// A row is a whole file, the names to look up and the value expected. Contents are raw bytes
// because the encoding is part of what is tested; expected values are UTF-8.
void TestIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");  // "<default>" when the default is expected

    QTest::newRow("plain") << QByteArray("[ip]\nlocal=db1\n") << QByteArray("ip") << QByteArray("local")
                           << QByteArray("db1");
    QTest::newRow("names in any case") << QByteArray("[IP]\nLoCaL=db1\n") << QByteArray("ip") << QByteArray("LOCAL")
                                       << QByteArray("db1");
    // Blanks and tabs go from around the section name, the key and the value, but the one inside
    // "db 1" stays.
    QTest::newRow("blanks around names and value") << QByteArray("  [ ip\t]  \n\t local \t=  db 1 \t\n")
                                                   << QByteArray("ip") << QByteArray("local") << QByteArray("db 1");
    // Order matters: outer blanks are trimmed first, then one pair of quotes, and what stood
    // inside the quotes is not trimmed again.
    QTest::newRow("double quotes removed")
        << QByteArray("[s]\nk= \"  a b  \" \n") << QByteArray("s") << QByteArray("k") << QByteArray("  a b  ");
    QTest::newRow("single quotes removed")
        << QByteArray("[s]\nk='x'\n") << QByteArray("s") << QByteArray("k") << QByteArray("x");
    // Quotes come off as a matching pair; a double quote closed by a single one is plain text.
    QTest::newRow("mixed quotes kept") << QByteArray("[s]\nk=\"x'\n") << QByteArray("s") << QByteArray("k")
                                       << QByteArray("\"x'");
    // A single character is both first and last, so a test of the two ends alone would take it for
    // a pair and cut too much.
    QTest::newRow("lone quote kept") << QByteArray("[s]\nk=\"\n") << QByteArray("s") << QByteArray("k")
                                     << QByteArray("\"");
    QTest::newRow("inner quotes kept") << QByteArray("[s]\nk=a\"b\"\n") << QByteArray("s") << QByteArray("k")
                                       << QByteArray("a\"b\"");
    QTest::newRow("quoted empty value") << QByteArray("[s]\nk=\"\"\n") << QByteArray("s") << QByteArray("k")
                                        << QByteArray("");
    // A key with nothing after the equals sign is present, so its empty value wins over the
    // default.
    QTest::newRow("empty value is not the default")
        << QByteArray("[s]\nk=\n") << QByteArray("s") << QByteArray("k") << QByteArray("");
    QTest::newRow("comment lines") << QByteArray("[s]\n;k=1\n  ; k=2\nk=3\n") << QByteArray("s") << QByteArray("k")
                                   << QByteArray("3");
    QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nK=2\n") << QByteArray("s") << QByteArray("k")
                                    << QByteArray("1");
    QTest::newRow("first section wins") << QByteArray("[s]\nk=1\n[t]\n[S]\nk=2\nj=3\n") << QByteArray("s")
                                        << QByteArray("k") << QByteArray("1");
    // Sections of the same name are not merged: the lookup stays in the first [s], and j, which
    // stands in the second, is not found.
    QTest::newRow("repeated section is skipped whole")
        << QByteArray("[s]\nk=1\n[S]\nj=3\n") << QByteArray("s") << QByteArray("j") << QByteArray("<default>");
    QTest::newRow("CR LF line ends") << QByteArray("[s]\r\nk=v\r\nj=w\r\n") << QByteArray("s") << QByteArray("k")
                                     << QByteArray("v");
    QTest::newRow("no final line end") << QByteArray("[s]\r\nk=v") << QByteArray("s") << QByteArray("k")
                                       << QByteArray("v");
    QTest::newRow("CR line ends") << QByteArray("[s]\rj=w\rk=v\r") << QByteArray("s") << QByteArray("k")
                                  << QByteArray("v");
    // The extra CR makes an empty line, which is passed over.
    QTest::newRow("CR CR LF line ends") << QByteArray("[s]\r\r\nk=1\r\r\nj=w\r\r\n") << QByteArray("s")
                                        << QByteArray("k") << QByteArray("1");
    // A lone CR ends a line even in a file that otherwise uses LF, so b is a key of its own and
    // not part of k's value.
    QTest::newRow("CR inside a line ends it")
        << QByteArray("[s]\nk=a\rb=c\n") << QByteArray("s") << QByteArray("b") << QByteArray("c");
    // An end-of-file mark left by old editors is dropped at the very end; the next row shows that
    // elsewhere it is data.
    QTest::newRow("trailing Ctrl-Z") << QByteArray("[s]\r\nk=v\x1A") << QByteArray("s") << QByteArray("k")
                                     << QByteArray("v");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the b
    // would join \x1A.
    QTest::newRow("Ctrl-Z inside a value kept") << QByteArray(
                                                       "[s]\nk=a\x1A"
                                                       "b\n")
                                                << QByteArray("s") << QByteArray("k")
                                                << QByteArray(
                                                       "a\x1A"
                                                       "b");
    QTest::newRow("UTF-16LE with its mark") << Utf16Le("[Ip]\r\nlocal=db1\r\ndatabase=lojação €\r\n")
                                            << QByteArray("ip") << QByteArray("database") << QByteArray("lojação €");
    // These letters have no Windows-1252 byte, so the text must go from UTF-16 to UTF-8 directly.
    // The emoji is a surrogate pair that has to become one four-byte sequence.
    QTest::newRow("UTF-16LE outside Windows-1252") << Utf16Le("[s]\r\nk=Łódź \U0001F600\r\n") << QByteArray("s")
                                                   << QByteArray("k") << QByteArray("Łódź \U0001F600");
    QTest::newRow("UTF-16LE trailing Ctrl-Z")
        << Utf16Le("[s]\r\nk=v\x1A") << QByteArray("s") << QByteArray("k") << QByteArray("v");
    // The added bytes are 00 D8, a high surrogate with no partner, which becomes U+FFFD (EF BF
    // BD); 62 00, the letter b; and 63, half a unit, which is dropped. The length 5 is given
    // because the literal contains NULs.
    QTest::newRow("UTF-16LE unpaired surrogate, odd last byte") << Utf16Le("[s]\nk=a") + QByteArray(
                                                                                             "\x00\xD8"
                                                                                             "b\x00"
                                                                                             "c",
                                                                                             5)
                                                                << QByteArray("s") << QByteArray("k")
                                                                << QByteArray(
                                                                       "a\xEF\xBF\xBD"
                                                                       "b");
    QTest::newRow("UTF-16BE with its mark")
        << Utf16Be("[s]\nk=ação\n") << QByteArray("s") << QByteArray("k") << QByteArray("ação");
    // The mark must be removed before parsing, or the first line would not begin with its bracket.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF[ip]\r\ndatabase=lojação\r\n") << QByteArray("ip")
                                         << QByteArray("database") << QByteArray("lojação");
    // E7 opens a three-byte sequence that b does not continue. The bad byte alone is replaced by
    // U+FFFD, and b survives.
    QTest::newRow("UTF-8 mark, a byte that is no UTF-8") << QByteArray(
                                                                "\xEF\xBB\xBF[s]\nk=a\xE7"
                                                                "b\n")
                                                         << QByteArray("s") << QByteArray("k")
                                                         << QByteArray(
                                                                "a\xEF\xBF\xBD"
                                                                "b");
    // No guessing of encodings: without a mark, C3 and A7 are two Windows-1252 characters, each
    // encoded as two bytes of UTF-8, and not one ç.
    QTest::newRow("UTF-8 without a mark is Windows-1252")
        << QByteArray("[s]\nk=\xC3\xA7\n") << QByteArray("s") << QByteArray("k") << QByteArray("\xC3\x83\xC2\xA7");
    QTest::newRow("line without equals ignored")
        << QByteArray("[s]\nk\nk=v\n") << QByteArray("s") << QByteArray("k") << QByteArray("v");
    QTest::newRow("key before any section ignored")
        << QByteArray("k=v\n[s]\n") << QByteArray("s") << QByteArray("k") << QByteArray("<default>");
    // The first equals sign divides key from value; later ones belong to the value.
    QTest::newRow("equals inside the value")
        << QByteArray("[s]\nk = a=b\n") << QByteArray("s") << QByteArray("k") << QByteArray("a=b");
    QTest::newRow("key of another section")
        << QByteArray("[s]\n[t]\nk=v\n") << QByteArray("s") << QByteArray("k") << QByteArray("<default>");
    QTest::newRow("missing section") << QByteArray("[s]\nk=v\n") << QByteArray("t") << QByteArray("k")
                                     << QByteArray("<default>");
    // E7 and E3 keep their code points, but 80 and 9C do not: they are U+20AC and U+0153, which
    // Latin-1 decoding would get wrong.
    QTest::newRow("Windows-1252 decoded")
        << QByteArray("[s]\nk=Informa\xe7\xe3o \x80 \x9c\n") << QByteArray("s") << QByteArray("k")
        << QByteArray("Informa\xc3\xa7\xc3\xa3o \xe2\x82\xac \xc5\x93");
    // The five bytes with no character assigned become the control codes of the same number, 81
    // giving U+0081 (C2 81), so none is lost or replaced.
    QTest::newRow("undefined Windows-1252 bytes") << QByteArray(
                                                         "[s]\nk=a\x81"
                                                         "b\x8d\x8f\x90\x9d"
                                                         "c\n")
                                                  << QByteArray("s") << QByteArray("k")
                                                  << QByteArray(
                                                         "a\xc2\x81"
                                                         "b\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"
                                                         "c");
    // The lengths are explicit because the constructor would otherwise stop at the NUL. Nine bytes
    // reach up to the b.
    QTest::newRow("NUL byte kept") << QByteArray("[s]\nk=a\0b\n", 9) << QByteArray("s") << QByteArray("k")
                                   << QByteArray("a\0b", 3);
}

void TestIniFile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    const TIniFile ini(WriteFile(dir_, content));
    const std::string got = ini.ReadString(section.toStdString(), key.toStdString(), "<default>");
    QCOMPARE(Bytes(got), expected);
    // A key that is there gives its value whatever the default.
    const bool present = ini.ReadString(section.toStdString(), key.toStdString(), "<other>") == got;
    // An absent key gives back whichever default was passed, so the two reads differ; a present
    // one gives the same value twice. This tells a missing key from one whose value happens to
    // equal the default.
    QCOMPARE(present, expected != "<default>");
}

void TestIniFile::unreadableFileReadsAsEmpty_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << dir_.filePath("nao_existe.ini");
    // On Linux a directory can be opened for reading and fails at the read itself, a different
    // path from a missing file.
    QTest::newRow("directory") << dir_.path();
    QTest::newRow("missing directory") << dir_.filePath("nao/existe.ini");
}

// An empty value still counts as a value, and a section without keys as a section. Names match in
// any letter case, and senha is not found in a section that lacks it.
void TestIniFile::existence() {
    const TIniFile ini(WriteFile(dir_, "[Connection]\nSenha=\n[vazia]\n"));
    QVERIFY(ini.SectionExists("connection"));
    QVERIFY(ini.SectionExists("VAZIA"));
    QVERIFY(!ini.SectionExists("ip"));
    QVERIFY(ini.ValueExists("CONNECTION", "senha"));
    QVERIFY(!ini.ValueExists("connection", "usuario"));
    QVERIFY(!ini.ValueExists("vazia", "senha"));
}

void TestIniFile::unreadableFileReadsAsEmpty() {
    QFETCH(QString, path);
    // Construction must not throw when the file cannot be read; lookups then fall back to their
    // default.
    const TIniFile ini(path.toStdString());
    QCOMPARE(ini.ReadString("s", "k", "padrao"), std::string("padrao"));
}

void TestIniFile::fileWithoutPermission() {
    const std::string path = WriteFile(dir_, "[s]\nk=v\n", "fechado.ini");
    QVERIFY(chmod(path.c_str(), 0) == 0);
    // Root may read the file in spite of its mode, which would make the check below meaningless,
    // so the test is skipped after the chmod has shown no effect.
    if (access(path.c_str(), R_OK) == 0) QSKIP("running with the right to read any file (root)");
    QCOMPARE(TIniFile(path).ReadString("s", "k", "padrao"), std::string("padrao"));
}

// Random files biased towards the characters that structure an INI file:
// every read must give valid UTF-8 or the default, never crash.
void TestIniFile::arbitraryBytes() {
    static const char structure[] = "[]=;\"' \t\r\nsSkK";
    // A fixed seed makes the same files on each run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    // The byte FF occurs nowhere in valid UTF-8, so getting it back means the default was
    // returned.
    const std::string notUtf8 = "\xff";  // no decoded value can look like this
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes(random.bounded(1, 4096), '\0');
        // About half the bytes come from the structural set, so that sections and keys do form;
        // the rest are arbitrary. The - 1 leaves out the literal's closing NUL.
        for (char& c : bytes)
            c = random.bounded(2) ? structure[random.bounded(int(sizeof structure - 1))] : char(random.bounded(256));
        const TIniFile ini(WriteFile(dir_, bytes, "random.ini"));
        // The names are built from letters in the structural set, so some lookups can succeed, and
        // the empty names try the edges. That is 16 reads for each file.
        for (const char* section : {"s", "S", "", "k"}) {
            for (const char* key : {"k", "K", "", "s"}) {
                const std::string value = ini.ReadString(section, key, notUtf8);
                if (value != notUtf8) QVERIFY(QUtf8StringView(value).isValidUtf8());
            }
        }
    }
}

void TestIniFile::largeFile() {
    QByteArray bytes;
    // Room for the 10 MiB target plus the last block and the closing section, so the array does
    // not grow by copying.
    bytes.reserve(11 * 1024 * 1024);
    // Section names repeat every 1000 blocks while key numbers go on rising, so a key numbered
    // 1000 or more stands in a repeated section. The last section, added after the loop, shows
    // that the file is read to its end.
    for (int i = 0; bytes.size() < 10 * 1024 * 1024; ++i)
        bytes += "[secao" + QByteArray::number(i % 1000) + "]\r\nchave" + QByteArray::number(i) + " = valor \xe9 " +
                 QByteArray::number(i) + "\r\n; comentario\r\n";
    bytes += "[ultima]\nchave=fim\n";
    const TIniFile ini(WriteFile(dir_, bytes, "grande.ini"));
    QCOMPARE(ini.ReadString("ULTIMA", "chave", ""), std::string("fim"));
    // Block 7 is the first [secao7]. The file has no mark, so the byte E9 is read as Windows-1252
    // and becomes C3 A9.
    QCOMPARE(ini.ReadString("secao7", "chave7", ""), std::string("valor \xc3\xa9 7"));
    // 1007 % 1000 is 7, so this key was written under the second [secao7], which is skipped whole.
    QCOMPARE(ini.ReadString("secao7", "chave1007", "<ausente>"), std::string("<ausente>"));  // in a repeated section
}

// A core application is enough, as nothing here needs a display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
