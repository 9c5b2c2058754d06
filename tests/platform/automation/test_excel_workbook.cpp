// The "Excel.Application" object model: what it writes into the .xlsx file,
// read back by openpyxl.

#include <QtTest>

#include "tests/support/OleErrorOf.h"
#include "platform/automation/Automation.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "platform/automation/excel/NumberText.h"
#include "tests/support/XlsxReadBack.h"

namespace {

// A one-dimensional array bounded 0..n-1, so five values give 0..4. A range takes it as a single
// row and repeats it for each of its rows, which a two-dimensional table of one row does not do.
Variant Row(std::initializer_list<Variant> values) {
    Variant row = VarArrayCreate({{0, int32_t(values.size()) - 1}});
    int32_t j = 0;
    for (const Variant& v : values) row.AsArray()(j++) = v;
    return row;
}

// An array of rows, with the given low bounds.
Variant Table(int32_t rowLow, int32_t columnLow, std::vector<std::vector<Variant>> rows) {
    // The first row sets the column count for the whole table, so rows must not be empty and no
    // later row may be shorter than the first.
    const int32_t columns = int32_t(rows.front().size());
    // High bounds are inclusive, hence the minus one: low bounds -3 and 10 with one row of two
    // values give -3..-3 and 10..11.
    Variant table = VarArrayCreate({{rowLow, rowLow + int32_t(rows.size()) - 1}, {columnLow, columnLow + columns - 1}});
    for (int32_t i = 0; i < int32_t(rows.size()); ++i)
        for (int32_t j = 0; j < columns; ++j) table.AsArray()(rowLow + i, columnLow + j) = rows[i][j];
    return table;
}

}  // namespace

// Each test puts formats and values through sheet_, then calls Show() once to write the file and
// read it back. Tests of addresses, conversions and errors stop before the file and look only at
// what the calls return or raise. dir_ lasts for the whole run, while path_, app_ and sheet_ are
// made anew before each test.
class TestExcelWorkbook : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, and again before each data row, so no test sees
    // the cells or formats of another.
    void init();
    void cellAddresses_data();
    void cellAddresses();
    void rangeAddresses_data();
    void rangeAddresses();
    void exportedSheet();
    void arrayBoundsStartAnywhere();
    void valueKinds();
    void numberInText_data();
    void numberInText();
    void textsThatReadAsNumbers();
    void formatsStayOnTheirCells();
    void autofitSizesColumnsToTheirText();
    void numberFormatsInThePortugueseLocale();
    void errorsNameWhatFailed();

private:
    // Visible = True on the application: the workbook goes to path_.
    XlsxSheet Show();

    QTemporaryDir dir_;
    QString path_;
    Variant app_;
    Variant sheet_;
};

void TestExcelWorkbook::init() {
    QVERIFY(dir_.isValid());
    // The running function's name keeps the files of different tests apart in the shared folder.
    // Rows of a data-driven test get the same path, which does no harm as those tests never show
    // their workbook.
    path_ = dir_.filePath(QString("%1.xlsx").arg(QTest::currentTestFunction()));
    app_ = CreateExcelApplicationSavingTo(path_.toStdString());
    // The workbook has to be added before the sheet is asked for: ActiveSheet on an application
    // without one raises an error, as errorsNameWhatFailed checks.
    app_.Call("Workbooks").Call("Add");
    sheet_ = app_.Call("ActiveSheet");
}

// Everything a test wants in the file must be put before this call, since the file is read
// straight after Visible is set. A read error is only logged here; it is left to the caller's
// comparisons to fail.
XlsxSheet TestExcelWorkbook::Show() {
    app_.Put("Visible", true);
    QString error;
    XlsxSheet sheet = ReadXlsx(path_, &error);
    if (!error.isEmpty()) qWarning() << error;
    return sheet;
}

// Column letters count in base 26 without a zero digit, so the rows sit where a letter is carried:
// Z is 26 and AA 27, AZ is 26 + 26 = 52 and BA 2 * 26 + 1 = 53, ZZ is 702 and AAA 703. The last
// column, XFD, is 24 * 676 + 6 * 26 + 4 = 16384.
void TestExcelWorkbook::cellAddresses_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("address");
    QTest::newRow("A") << 1 << 1 << "$A$1";
    QTest::newRow("Z") << 2 << 26 << "$Z$2";
    QTest::newRow("AA") << 11 << 27 << "$AA$11";
    QTest::newRow("AZ") << 1 << 52 << "$AZ$1";
    QTest::newRow("BA") << 1 << 53 << "$BA$1";
    QTest::newRow("ZZ") << 100001 << 702 << "$ZZ$100001";
    QTest::newRow("AAA") << 1 << 703 << "$AAA$1";
    QTest::newRow("last cell") << 1048576 << 16384 << "$XFD$1048576";
}

void TestExcelWorkbook::cellAddresses() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, address);
    // Both directions are checked: numbers to letters through Cells, then the expected address
    // parsed by Range and written out again.
    const Variant cell = sheet_.Get("Cells", {int32_t(row), int32_t(column)});
    QCOMPARE(QString::fromStdString(cell.Call("AddressLocal").AsString()), address);
    QCOMPARE(QString::fromStdString(sheet_.Get("Range", {address.toStdString()}).Call("AddressLocal").AsString()),
             address);
}

// Accepted addresses come back absolute, in upper case and from the top left corner to the bottom
// right one, a single cell without a colon. The word "error" in the second column stands for a
// refusal.
void TestExcelWorkbook::rangeAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute column") << "$B$2:$B$11"
                                     << "$B$2:$B$11";
    QTest::newRow("mixed") << "A1:$E$4"
                           << "$A$1:$E$4";
    QTest::newRow("single cell") << "B3"
                                 << "$B$3";
    QTest::newRow("lower case") << "aa10:ab12"
                                << "$AA$10:$AB$12";
    QTest::newRow("corners reversed") << "C5:A1"
                                      << "$A$1:$C$5";
    QTest::newRow("empty") << ""
                           << "error";
    QTest::newRow("row 0") << "A0"
                           << "error";
    QTest::newRow("digits first") << "1A"
                                  << "error";
    QTest::newRow("open end") << "A1:"
                              << "error";
    // XFE would be column 16385, one past the last; the next row does the same for rows with
    // 1048577.
    QTest::newRow("column past XFD") << "XFE1"
                                     << "error";
    QTest::newRow("row past the sheet") << "A1048577"
                                        << "error";
    QTest::newRow("blank inside") << "A1 :B2"
                                  << "error";
}

void TestExcelWorkbook::rangeAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QString got;
    // Both calls are inside the lambda, so a refusal counts whether it comes from Range or from
    // AddressLocal. The wording of the message is not compared.
    const QString error = OleErrorOf([&] {
        got = QString::fromStdString(sheet_.Get("Range", {address.toStdString()}).Call("AddressLocal").AsString());
    });
    QCOMPARE(error == "no error" ? got : "error", expected);
}

// The calls of the Excel export of the product list, names in mixed case.
void TestExcelWorkbook::exportedSheet() {
    // Data rows, without the titles: the titles are in sheet row 1 and the data in rows 2 to n +
    // 1, here 2 to 4.
    const int32_t n = 3;
    const auto address = [&](int32_t row, int32_t column) {
        return sheet_.Get("cells", {row, column}).Call("addresslocal").AsString();
    };
    // Builds the address from two cells, so column 2 gives "$B$2:$B$4" and the title cell stays
    // outside the formatted range.
    const auto dataRange = [&](int32_t column) {
        return sheet_.Get("RANGE", {address(2, column) + ":" + address(n + 1, column)});
    };
    // The text format must be on the cells before the values arrive. In a General cell "0012345"
    // would be turned into the number 12345 and the bar code would lose its zeros.
    dataRange(2).Put("NumberFormat", "@");
    dataRange(3).Put("numberformat", "#,##0.00");
    // -4152 is the value of right alignment, which is how the file reads back below.
    dataRange(4).Put("HorizontalAlignment", int32_t{-4152});
    Variant values = Table(0, 0,
                           {{"Produto ID", "Código de Barras", "Preço", "Validade", "Msg. Venda Qel"},
                            {"1", "0012345", 1234.5, "12/18/2026", "Não vender sem receita"},
                            {"2", "7891000", 0.1, "", "Promoção"},
                            {"3", "0000001", 99.99, "01/02/2027", ""}});
    // The address mixes a relative and an absolute corner, "A1:$E$4", and covers exactly the four
    // rows and five columns of the array.
    sheet_.Get("Range", {"A1:" + address(n + 1, 5)}).Put("value", std::move(values));
    // Fitted after the values are in, because the widths come from the text the columns hold at
    // this moment.
    sheet_.Call("Columns").Call("AutoFit");

    const XlsxSheet sheet = Show();
    QCOMPARE(sheet.Title, QString("Planilha1"));
    QCOMPARE(sheet.MaxRow, n + 1);
    QCOMPARE(sheet.MaxColumn, 5);
    QCOMPARE(sheet.At("B1").Value.toString(), QString("Código de Barras"));
    QCOMPARE(sheet.At("B1").NumberFormat, QString("General"));  // the title row keeps no format
    for (const char* cell : {"B2", "B3", "B4"}) {
        QCOMPARE(sheet.At(cell).Type, QString("s"));
        QCOMPARE(sheet.At(cell).NumberFormat, QString("@"));
    }
    QCOMPARE(sheet.At("B2").Value.toString(), QString("0012345"));
    QCOMPARE(sheet.At("B4").Value.toString(), QString("0000001"));
    QCOMPARE(sheet.At("C2").PythonType, QString("float"));
    QCOMPARE(sheet.At("C2").Value.toDouble(), 1234.5);
    QCOMPARE(sheet.At("C4").NumberFormat, QString("#,##0.00"));  // the last data row too
    QCOMPARE(sheet.At("D2").Alignment, QString("right"));
    QCOMPARE(sheet.At("D4").Alignment, QString("right"));
    QCOMPARE(sheet.At("D2").Value.toString(), QString("12/18/2026"));
    QCOMPARE(sheet.At("D3").Value, QVariant());  // the empty text leaves the cell empty
    QCOMPARE(sheet.At("E2").Value.toString(), QString("Não vender sem receita"));
    QCOMPARE(sheet.At("A2").Value.toString(), QString("1"));
    QCOMPARE(sheet.At("A1").Alignment, QString());
    // Widths are in characters, so the column must be at least as wide as the 22 characters of its
    // longest text.
    QVERIFY(sheet.ColumnWidths.value("E") >= QString("Não vender sem receita").size());
}

void TestExcelWorkbook::arrayBoundsStartAnywhere() {
    // Only the position counted from the low bounds matters: element (1, 1) goes to B2 here, and
    // element (-3, 10) to E5 in the next put.
    sheet_.Get("Range", {"B2:C3"}).Put("Value", Table(1, 1, {{"b2", "c2"}, {"b3", "c3"}}));
    // A two-dimensional array is not repeated: one row of two values in a range of two rows and
    // three columns leaves G5 and the whole of row 6 empty.
    sheet_.Get("Range", {"E5:G6"}).Put("Value", Table(-3, 10, {{"e5", "f5"}}));  // the range is larger
    sheet_.Get("Range", {"A8:B9"}).Put("Value", Row({int32_t{1}, int32_t{2}}));  // one row for every row
    const XlsxSheet sheet = Show();
    QCOMPARE(sheet.At("B2").Value.toString(), QString("b2"));
    QCOMPARE(sheet.At("C2").Value.toString(), QString("c2"));
    QCOMPARE(sheet.At("B3").Value.toString(), QString("b3"));
    QCOMPARE(sheet.At("C3").Value.toString(), QString("c3"));
    QCOMPARE(sheet.At("E5").Value.toString(), QString("e5"));
    QCOMPARE(sheet.At("F5").Value.toString(), QString("f5"));
    QCOMPARE(sheet.At("G5").Value, QVariant());
    QCOMPARE(sheet.At("E6").Value, QVariant());
    QCOMPARE(sheet.At("A9").Value.toInt(), 1);
    QCOMPARE(sheet.At("B9").Value.toInt(), 2);
}

void TestExcelWorkbook::valueKinds() {
    // Dates are days since 30 December 1899, with the time as a fraction: 46009 is 18 December
    // 2025 and .75 of a day is 18:00. Empty and Null both leave the cell empty, and "12 caixas"
    // stays text because the whole text has to be a number.
    sheet_.Get("Range", {"A1:H1"})
        .Put("Value", Row({int32_t{42}, 2.5, true, TDateTime{46009}, TDateTime{46009.75}, Variant(), Variant::Null(),
                           "12 caixas"}));
    const XlsxSheet sheet = Show();
    QCOMPARE(sheet.At("A1").PythonType, QString("int"));
    QCOMPARE(sheet.At("A1").Value.toInt(), 42);
    QCOMPARE(sheet.At("B1").PythonType, QString("float"));
    QCOMPARE(sheet.At("C1").PythonType, QString("bool"));
    QCOMPARE(sheet.At("C1").Value.toBool(), true);
    QCOMPARE(sheet.At("D1").PythonType, QString("datetime"));
    QCOMPARE(sheet.At("D1").Value.toString(), QString("2025-12-18T00:00:00"));
    QCOMPARE(sheet.At("E1").Value.toString(), QString("2025-12-18T18:00:00"));
    QCOMPARE(sheet.At("F1").Value, QVariant());
    QCOMPARE(sheet.At("G1").Value, QVariant());
    QCOMPARE(sheet.At("H1").PythonType, QString("str"));
}

void TestExcelWorkbook::numberInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number");  // none: the text stays text
    // An invalid QVariant, the same value the test makes from an empty optional, so "not a number"
    // and 0 cannot be confused.
    const QVariant none;
    QTest::newRow("integer") << "10" << QVariant(10.0);
    QTest::newRow("leading zeros") << "0012345" << QVariant(12345.0);
    QTest::newRow("signs") << "-7" << QVariant(-7.0);
    QTest::newRow("plus") << "+7" << QVariant(7.0);
    QTest::newRow("decimals") << "2.125" << QVariant(2.125);
    QTest::newRow("point first") << ".5" << QVariant(0.5);
    QTest::newRow("point last") << "5." << QVariant(5.0);
    QTest::newRow("exponent") << "-1.5E3" << QVariant(-1500.0);
    QTest::newRow("13-digit bar code") << "7891058001155" << QVariant(7891058001155.0);
    // Up to 2^53 a double holds every integer exactly. Beyond it doubles are 2 apart, so
    // 9007199254740993 would become ...992; such a long id has to stay text to keep its last
    // digit.
    QTest::newRow("2^53") << "9007199254740992" << QVariant(9007199254740992.0);
    // Zeros in front do not count towards the size, so a text with more digits than 2^53 can still
    // be a number.
    QTest::newRow("-2^53, zeros before") << "-0009007199254740992" << QVariant(-9007199254740992.0);
    QTest::newRow("2^53 + 1: a double would round it") << "9007199254740993" << none;
    QTest::newRow("largest 64-bit id") << "9223372036854775807" << none;
    // The limit is for texts written as whole numbers; with a decimal point the rounding to ...992
    // is accepted.
    QTest::newRow("past 2^53 with a point") << "9007199254740993.0" << QVariant(9007199254740992.0);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign alone") << "-" << none;
    QTest::newRow("point alone") << "." << none;
    QTest::newRow("two signs") << "+-1" << none;
    QTest::newRow("decimal comma") << "1,5" << none;
    QTest::newRow("grouped") << "1.234,50" << none;
    QTest::newRow("blank before") << " 12" << none;
    QTest::newRow("blank after") << "12 " << none;
    QTest::newRow("exponent without digits") << "1e" << none;
    // Well formed, but beyond the largest double, about 1.8e308, so it stays text instead of
    // becoming infinity.
    QTest::newRow("too large") << "1e999" << none;
    QTest::newRow("inf") << "inf" << none;
    QTest::newRow("nan") << "nan" << none;
    QTest::newRow("hex") << "0x1A" << none;
    QTest::newRow("date") << "12/18/2026" << none;
    QTest::newRow("words") << "10 comprimidos" << none;
}

void TestExcelWorkbook::numberInText() {
    QFETCH(QString, text);
    QFETCH(QVariant, number);
    // Calls the conversion directly, without a sheet, so no cell format plays a part here.
    const std::optional<double> got = NumberInText(text.toStdString());
    QCOMPARE(got ? QVariant(*got) : QVariant(), number);
}

// As in Excel: a text that reads as a number becomes the number in a cell
// not formatted as text when it is put there; under "@" it stays text.
void TestExcelWorkbook::textsThatReadAsNumbers() {
    sheet_.Get("Range", {"B1:B3"}).Put("NumberFormat", "@");
    sheet_.Get("Range", {"C1:C3"}).Put("NumberFormat", "#,##0.00");
    // The same kinds of text go into a General, a text and a numeric column: "10" becomes a number
    // in A1 but stays text in B2, and "1,5" stays text even in C2 because of its decimal comma.
    sheet_.Get("Range", {"A1:C3"})
        .Put("Value", Table(0, 0, {{"10", "0012345", "2.5"}, {"0012345", "10", "1,5"}, {"Produto ID", "abc", "-3"}}));
    sheet_.Get("Range", {"D1:D2"}).Put("Value", "42");     // one value for every cell
    sheet_.Get("Range", {"D2"}).Put("NumberFormat", "@");  // after it: the number stays
    sheet_.Get("Range", {"E1:E2"}).Put("NumberFormat", "@");
    sheet_.Get("Range", {"E2"}).Put("NumberFormat", "General");
    // The choice is made for each cell, not once for the range: the same "7" stays text in E1
    // under "@" and becomes a number in E2, whose format went back to General.
    sheet_.Get("Range", {"E1:E2"}).Put("Value", Row({"7"}));  // one row for every row, formats differ
    // Read before the workbook is shown: the conversion belongs to the put, not to the writing of
    // the file.
    QCOMPARE(sheet_.Get("Range", {"A1"}).Get("Value").VarType(), varDouble);
    QCOMPARE(sheet_.Get("Range", {"B1"}).Get("Value").VarType(), varString);

    const XlsxSheet sheet = Show();
    // The type is compared as well as the value, "n" for a number and "s" for a text. A failed
    // check returns from the lambda alone, so the remaining cells are still checked.
    const auto check = [&](const char* cell, const char* type, const QVariant& value) {
        QVERIFY2(sheet.At(cell).Type == type, cell);
        QVERIFY2(sheet.At(cell).Value == value, cell);
    };
    check("A1", "n", 10);
    check("A2", "n", 12345);
    check("A3", "s", "Produto ID");
    check("B1", "s", "0012345");
    check("B2", "s", "10");
    check("C1", "n", 2.5);
    check("C2", "s", "1,5");
    check("C3", "n", -3);
    check("D1", "n", 42);
    check("D2", "n", 42);
    check("E1", "s", "7");
    check("E2", "n", 7);
}

void TestExcelWorkbook::formatsStayOnTheirCells() {
    sheet_.Get("Range", {"A1:A3"}).Put("Value", Table(0, 0, {{1.5}, {2.25}, {3.0}}));
    sheet_.Get("Range", {"A2:A3"}).Put("NumberFormat", "0.000");             // after the values
    // A3 now has a number format and an alignment from separate puts; setting one must not drop
    // the other, and the value put there later must keep both.
    sheet_.Get("Range", {"A3"}).Put("HorizontalAlignment", int32_t{-4108});  // one cell of them
    sheet_.Get("Range", {"B1:B2"}).Put("HorizontalAlignment", int32_t{-4131});
    sheet_.Get("Range", {"B1:B2"}).Put("Value", Table(0, 0, {{"x"}, {"y"}}));  // before the values
    sheet_.Get("Range", {"A3"}).Put("Value", int32_t{7});                      // a later value wins
    QCOMPARE(QString::fromStdString(sheet_.Get("Range", {"A2"}).Get("NumberFormat").AsString()), QString("0.000"));
    QCOMPARE(sheet_.Get("Range", {"A3"}).Get("Value").AsInteger(), 7);
    QCOMPARE(sheet_.Get("Range", {"B2"}).Get("HorizontalAlignment").AsInteger(), -4131);

    const XlsxSheet sheet = Show();
    QCOMPARE(sheet.At("A1").NumberFormat, QString("General"));
    QCOMPARE(sheet.At("A2").NumberFormat, QString("0.000"));
    QCOMPARE(sheet.At("A3").NumberFormat, QString("0.000"));
    QCOMPARE(sheet.At("A3").Alignment, QString("center"));
    QCOMPARE(sheet.At("A3").Value.toInt(), 7);
    QCOMPARE(sheet.At("B1").Alignment, QString("left"));
    QCOMPARE(sheet.At("B2").Alignment, QString("left"));
}

void TestExcelWorkbook::autofitSizesColumnsToTheirText() {
    sheet_.Get("Range", {"A1:C2"})
        .Put("Value",
             Table(0, 0, {{"Id", "Descrição do Produto", 1234567.5}, {"1", "Dipirona 500mg com 20 comprimidos", 2.0}}));
    // Set before the fit, so that column C is measured as shown: "1,234,567.50" takes 12
    // characters, the bare 1234567.5 only 9.
    sheet_.Get("Range", {"C1:C2"}).Put("NumberFormat", "#,##0.00");
    sheet_.Get("Range", {"E1"}).Put("Value", "not fitted");
    // Fits the columns as they are now. E is measured with its first text, so the longer one put
    // next does not widen it, and F, still empty, gets no width at all.
    sheet_.Call("Columns").Call("Autofit");
    sheet_.Get("Range", {"E1"}).Put("Value", "written after the fit, so not fitted");
    sheet_.Get("Range", {"F1"}).Put("Value", "neither");

    const XlsxSheet sheet = Show();
    const double a = sheet.ColumnWidths.value("A"), b = sheet.ColumnWidths.value("B"),
                 c = sheet.ColumnWidths.value("C");
    QVERIFY2(a > 0 && a < b, qPrintable(QString("A %1, B %2").arg(a).arg(b)));
    QVERIFY(b >= QString("Dipirona 500mg com 20 comprimidos").size());
    QVERIFY2(c >= QString("1,234,567.50").size(), qPrintable(QString::number(c)));
    QVERIFY(sheet.ColumnWidths.value("E") < QString("written after the fit, so not fitted").size());
    QVERIFY(!sheet.ColumnWidths.contains("F"));
}

// NumberFormat takes the file's syntax, whatever the user's locale.
void TestExcelWorkbook::numberFormatsInThePortugueseLocale() {
    const QLocale before;
    // In this locale the comma is the decimal sign and the point groups thousands, the reverse of
    // what "#,##0.00" means in the file.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The default locale belongs to the whole process. The guard puts it back even when a
    // comparison fails and returns early, so later tests do not run in Portuguese.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const Variant range = sheet_.Get("Range", {"A1:A2"});
    range.Put("NumberFormat", "#,##0.00");
    range.Put("Value", Table(0, 0, {{1234.5}, {"texto"}}));
    QCOMPARE(QString::fromStdString(range.Get("NumberFormat").AsString()), QString("#,##0.00"));
    QCOMPARE(Show().At("A1").NumberFormat, QString("#,##0.00"));
}

void TestExcelWorkbook::errorsNameWhatFailed() {
    const Variant range = sheet_.Get("Range", {"A1:B2"});
    // The message must name both the member and the object it was asked of, so that a failing
    // export can be traced to its call.
    const QString unknown = OleErrorOf([&] { range.Put("Frobnicate", int32_t{1}); });
    QVERIFY2(unknown.contains("Frobnicate") && unknown.contains("Range"), qPrintable(unknown));
    QVERIFY2(OleErrorOf([&] { sheet_.Call("Rows"); }).contains("Rows"), "unknown sheet member");
    QVERIFY(OleErrorOf([&] { range.Put("HorizontalAlignment", int32_t{42}); }).contains("42"));
    // A cell has no way to hold an object, so an array with one among its elements is refused.
    Variant withObject = VarArrayCreate({{0, 0}, {0, 0}});
    withObject.AsArray()(0, 0) = app_;
    QVERIFY(OleErrorOf([&] { range.Put("Value", std::move(withObject)); }) != "no error");
    // Rows and columns count from 1, so row 0 is refused; the next line leaves out the column,
    // which Cells needs as well.
    QVERIFY(OleErrorOf([&] { sheet_.Get("Cells", {int32_t{0}, int32_t{1}}); }) != "no error");
    QVERIFY(OleErrorOf([&] { sheet_.Get("Cells", {int32_t{1}}); }).contains("Cells"));
    // No workbook is added here, so there is no active sheet to give.
    const Variant empty = CreateExcelApplicationSavingTo(dir_.filePath("never.xlsx").toStdString());
    QVERIFY(OleErrorOf([&] { empty.Call("ActiveSheet"); }) != "no error");
}

QTEST_GUILESS_MAIN(TestExcelWorkbook)
#include "test_excel_workbook.moc"
