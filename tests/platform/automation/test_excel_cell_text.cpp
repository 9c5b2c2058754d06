// Texts a cell cannot take as they are: characters the file's XML cannot
// carry, a text that spells the file's own escape, bytes that are not
// UTF-8, a text longer than a cell holds. Each costs its own cell only:
// the workbook is read back whole by openpyxl and by LibreOffice.

#include <QtTest>

#include "platform/automation/excel/CellText.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "tests/support/XlsxReadBack.h"

namespace {

// The size is passed along so that a NUL inside the text does not end it; fromUtf8 puts U+FFFD in
// place of bytes it cannot decode.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The messages of the read-back test, one a row, with what a reader that
// decodes the file's escapes (openpyxl's unescape, Excel) finds in the cell,
// and Calc where it differs: Calc keeps a line break as LF alone.
struct Message {
    const char* Name;
    // A std::string, because one message holds a NUL; its literal needs the s suffix, or the text
    // would end there.
    std::string Text;
    QString Read;
    // Takes the value of Read when a message gives no fourth entry. Members are initialised in the
    // order declared, so this one must stay after Read.
    QString ReadByCalc = Read;
};

using namespace std::string_literals;

std::vector<Message> Messages() {
    // The phrase has 24 characters, so 1667 copies make 40008, cut to 39999. The cut is made on
    // the QString, before the conversion, so it cannot split the two bytes of "ã".
    const std::string longText = QString("Não vender sem receita. ").repeated(1667).left(39999).toStdString();
    return {
        {"plain", "Oferecer o xarope infantil.", "Oferecer o xarope infantil."},
        {"over the cell's limit", longText, Utf8(longText).left(int(kMaxCellCharacters))},
        {"U+FFFE", "antes \xEF\xBF\xBE depois", QString("antes ") + QChar(0xFFFE) + " depois"},
        {"U+FFFF", "\xEF\xBF\xBF", QString(QChar(0xFFFF))},
        {"C0 control", "bip\x07 fim", "bip\x07 fim"},
        {"NUL, tab, CR LF, U+001F", "antes\0depois\tcom tab\r\nlinha\x1f fim"s,
         Utf8("antes\0depois\tcom tab\r\nlinha\x1f fim"s), Utf8("antes\0depois\tcom tab\nlinha\x1f fim"s)},
        {"spells an escape", "_x0041_ e _x00e9_", "_x0041_ e _x00e9_"},
        {"not UTF-8", "caf\xE9", QString("caf") + QChar(0xFFFD)},
        {"plain after them", "Desconto PBM de 15% no cartão.", "Desconto PBM de 15% no cartão."},
    };
}

}  // namespace

class TestExcelCellText : public QObject {
    Q_OBJECT

private slots:
    void cellText_data();
    void cellText();
    void textThatFitsIsNotCopied();
    void awkwardMessagesReadBack();
};

void TestExcelCellText::cellText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    // The literals are split before "b" because it is a hex digit and would otherwise be read as
    // part of the \x escape.
    QTest::newRow("U+FFFE, U+FFFF") << QByteArray(
                                           "a\xEF\xBF\xBE"
                                           "b\xEF\xBF\xBF")
                                    << QByteArray("a_xFFFE_b_xFFFF_");
    // The length is given because QByteArray would otherwise stop at the first NUL.
    QTest::newRow("NUL") << QByteArray("a\0b\0", 4) << QByteArray("a_x0000_b_x0000_");
    QTest::newRow("NUL in a plain word") << QByteArray("abcd\0efghijk", 12) << QByteArray("abcd_x0000_efghijk");
    QTest::newRow("U+FFFD stays") << QByteArray("\xEF\xBF\xBD") << QByteArray("\xEF\xBF\xBD");
    // Only the leading underscore is escaped. A reader turns _x005F_ back into "_", and with the
    // x0041_ that follows the cell shows the seven characters typed, not "A".
    QTest::newRow("an escape spelled") << QByteArray("_x0041_") << QByteArray("_x005F_x0041_");
    // The first underscore starts no escape, as another underscore follows it, and stays; the
    // second one does and is replaced.
    QTest::newRow("lower-case hex") << QByteArray("__x00ff_") << QByteArray("__x005F_x00ff_");
    QTest::newRow("no escape: 3 digits") << QByteArray("_x041_") << QByteArray("_x041_");
    QTest::newRow("no escape: not hex") << QByteArray("_x00G1_") << QByteArray("_x00G1_");
    // Without the closing underscore this is no escape, and the check must not look past the end
    // of the text.
    QTest::newRow("no escape: at the end") << QByteArray("ab_x0041") << QByteArray("ab_x0041");
    QTest::newRow("a stray byte") << QByteArray("caf\xE9!") << QByteArray("caf\xEF\xBF\xBD!");
    // The two bytes begin a three-byte sequence that never ends; each becomes its own U+FFFD, not
    // one for the pair.
    QTest::newRow("a sequence cut short") << QByteArray("x\xE2\x82") << QByteArray("x\xEF\xBF\xBD\xEF\xBF\xBD");
    QTest::newRow("an overlong slash") << QByteArray("\xC0\xAF") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << QByteArray(Repeat("\xEF\xBF\xBD", 3).c_str());
    // These bytes would decode to U+110000, one past the last code point, so all four are replaced
    // one by one.
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray(Repeat("\xEF\xBF\xBD", 4).c_str());
    QTest::newRow("four bytes kept") << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\xF0\x9F\x98\x80");
    const std::string a = Repeat("a", kMaxCellCharacters);
    QTest::newRow("one character over") << QByteArray((a + "b").c_str()) << QByteArray(a.c_str());
    // Excel counts UTF-16 units: a character outside the BMP takes two.
    const std::string smile = Repeat("\xF0\x9F\x98\x80", kMaxCellCharacters / 2);
    // The division rounds down: with an odd limit one unit stays free, and the extra character
    // must be dropped whole, not written as half a surrogate pair.
    QTest::newRow("two units each") << QByteArray((smile + "\xF0\x9F\x98\x80").c_str()) << QByteArray(smile.c_str());
    // An escape counts as one character of the cell and seven of what is written.
    const std::string cut = Repeat("b", kMaxCellCharacters - 7) + "_xFFFE_";
    // Counted as cell characters the input is five under the limit, but the escape takes seven
    // places as written: limit - 7 + 7 fills the cell, so the "c" is dropped.
    QTest::newRow("escapes count as written") << QByteArray((Repeat("b", kMaxCellCharacters - 7) + "\xEF\xBF\xBE"
                                                                                                   "c")
                                                                .c_str())
                                              << QByteArray(cut.c_str());
}

void TestExcelCellText::cellText() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    // Must outlive the call, since CellText returns a reference that may refer to it.
    std::string scratch;
    QCOMPARE(QByteArray::fromStdString(CellText(text.toStdString(), scratch)), written);
}

void TestExcelCellText::textThatFitsIsNotCopied() {
    std::string scratch;
    // The cases sit at the edges of needing a change: a last underscore that starts no escape, a
    // text of exactly the limit in characters though twice that in bytes, a control character that
    // is kept, and an empty text.
    for (const std::string& text : {std::string("Não vender sem receita_"), Repeat("é", kMaxCellCharacters),
                                    std::string("bip\x07"), std::string()}) {
        // Compares addresses, not contents: an equal copy in scratch would fail here.
        QCOMPARE(&CellText(text, scratch), &text);
    }
}

void TestExcelCellText::awkwardMessagesReadBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath("mensagens.xlsx");
    const Variant app = CreateExcelApplicationSavingTo(path.toStdString());
    app.Call("Workbooks").Call("Add");
    const std::vector<Message> messages = Messages();
    const int32_t n = int32_t(messages.size());
    // Both bounds are inclusive, so this is n rows by two columns; index i lands in sheet row i +
    // 1, with the name in A and the text in B.
    Variant values = VarArrayCreate({{0, n - 1}, {0, 1}});
    for (int32_t i = 0; i < n; ++i) {
        values.AsArray()(i, 0) = std::string(messages[i].Name);
        values.AsArray()(i, 1) = messages[i].Text;
    }
    app.Call("ActiveSheet").Get("Range", {"A1:B" + std::to_string(n)}).Put("Value", std::move(values));
    // Setting Visible writes the workbook to path, so the values must be in place before it and
    // the reading can only come after it.
    app.Put("Visible", true);

    QString error;
    const XlsxSheet sheet = ReadXlsx(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Checked before the cells, as one bad text could cost the rows after it.
    QCOMPARE(sheet.MaxRow, n);
    const QList<QStringList> rows = ReadXlsxWithLibreOffice(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), n);
    for (int32_t i = 0; i < n; ++i) {
        const Message& m = messages[i];
        const QString cell = QString("B%1").arg(i + 1);
        QCOMPARE(sheet.At(QString("A%1").arg(i + 1)).Value.toString(), QString(m.Name));  // every row is there
        QCOMPARE(rows[i].value(0), QString(m.Name));
        // Passes the message's name, so a failure tells which text was read back wrongly.
        QVERIFY2(rows[i].value(1) == m.ReadByCalc, m.Name);
        QVERIFY2(sheet.At(cell).Text == m.Read, m.Name);
    }
    // B2 is the over-long message, second in Messages(); a message inserted before it would move
    // this check to another text.
    QCOMPARE(sheet.At("B2").Value.toString().size(), qsizetype(kMaxCellCharacters));
}

QTEST_GUILESS_MAIN(TestExcelCellText)
#include "test_excel_cell_text.moc"
