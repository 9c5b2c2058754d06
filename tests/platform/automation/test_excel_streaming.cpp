// A value array made row by row as the workbook reads it: each row goes to
// the file as it comes, the file reads back as one written from an ordinary
// array, cells put around those rows are kept, and the file stands under
// its name only once complete.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QtTest>

#include "platform/automation/Automation.h"
#include "platform/automation/excel/ExcelApplication.h"
#include "tests/support/OleErrorOf.h"
#include "tests/support/XlsxReadBack.h"

namespace {

using Rows = std::vector<std::vector<Variant>>;

// The rows of the exported sheet: titles, then texts, numbers, dates as
// text, a text that reads as a number, one longer than a cell holds, one
// spelling the file's escape, empty cells.
Rows ExportedRows() {
    return {{"Produto ID", "Código de Barras", "Preço", "Validade", "Msg. Venda Qel"},
            {"1", "0012345", 1234.5, "12/18/2026", "Não vender sem receita"},
            {"2", "7891000", 0.1, "", std::string(40000, 'x')},
            {"3", "0000001", 99.99, "01/02/2027", "_x0041_ fica como está"},
            {"4", "12.5", Variant(), TDateTime{46009}, Variant::Null()}};
}

// rows as an array whose rows are made when read, counting the rows made.
Variant MadeByRows(const Rows& rows, std::vector<int32_t>* made = nullptr, std::function<void(int32_t)> onRow = {}) {
    const int32_t columns = int32_t(rows.front().size());
    return VarArray::FromRows({0, int32_t(rows.size()) - 1}, {0, columns - 1},
                              [rows, made, onRow](int32_t row, std::vector<Variant>& cells) {
                                  if (made) made->push_back(row);
                                  if (onRow) onRow(row);
                                  for (size_t j = 0; j < cells.size(); ++j) cells[j] = rows[size_t(row)][j];
                              });
}

Variant Ordinary(const Rows& rows) {
    Variant table = VarArrayCreate({{0, int32_t(rows.size()) - 1}, {0, int32_t(rows.front().size()) - 1}});
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j) table.AsArray()(int32_t(i), int32_t(j)) = rows[i][j];
    return table;
}

// The export's calls, with the given value array, into a workbook at path.
void WriteExportedSheet(const QString& path, Variant values) {
    const Variant app = CreateExcelApplicationSavingTo(path.toStdString());
    app.Call("Workbooks").Call("Add");
    const Variant sheet = app.Call("ActiveSheet");
    sheet.Get("Range", {"B2:B5"}).Put("NumberFormat", "@");
    sheet.Get("Range", {"C2:C5"}).Put("NumberFormat", "#,##0.00");
    sheet.Get("Range", {"D2:D5"}).Put("HorizontalAlignment", int32_t{-4152});
    sheet.Get("Range", {"A1:$E$5"}).Put("value", std::move(values));
    sheet.Call("Columns").Call("Autofit");
    app.Put("Visible", true);
}

QString Describe(const XlsxCell& c) {
    return c.Value.toString().left(40) + "|" + c.Type + "|" + c.PythonType + "|" + c.NumberFormat + "|" + c.Alignment;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestExcelStreaming : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // The same calls with an ordinary array and with one made row by row:
    // openpyxl and LibreOffice read the two files alike, cell by cell, with
    // formats, alignment and widths; each row was made once, in order.
    void sameWorkbookEitherWay() {
        const QString ordinary = dir_.filePath("ordinary.xlsx"), streamed = dir_.filePath("streamed.xlsx");
        WriteExportedSheet(ordinary, Ordinary(ExportedRows()));
        std::vector<int32_t> made;
        WriteExportedSheet(streamed, MadeByRows(ExportedRows(), &made));
        QCOMPARE(made, (std::vector<int32_t>{0, 1, 2, 3, 4}));

        QString error;
        const XlsxSheet a = ReadXlsx(ordinary, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const XlsxSheet b = ReadXlsx(streamed, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(b.Cells.keys(), a.Cells.keys());
        for (const QString& cell : a.Cells.keys()) QCOMPARE(Describe(b.At(cell)), Describe(a.At(cell)));
        QCOMPARE(b.At("B2").Value.toString(), QString("0012345"));
        QCOMPARE(b.At("A5").PythonType, QString("int"));  // a text that reads as a number, in a General cell
        QCOMPARE(b.At("E3").Value.toString().size(), 32767);
        QCOMPARE(b.ColumnWidths, a.ColumnWidths);
        QVERIFY(b.ColumnWidths.value("E") > 0);
        QCOMPARE(b.MaxRow, 5);

        const QList<QStringList> calcA = ReadXlsxWithLibreOffice(ordinary, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<QStringList> calcB = ReadXlsxWithLibreOffice(streamed, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(calcB, calcA);
        QCOMPARE(calcB.value(1).value(1), QString("0012345"));
        // openpyxl leaves the file's escapes in inline texts as they stand; Calc reads them.
        QCOMPARE(calcB.value(3).value(4), QString("_x0041_ fica como está"));
    }

    // Cells put before the rows (above them, beside them, below them) and
    // after them (below) are all in the file; a put on a row already in the
    // file is refused, naming why, and so is reading one.
    void cellsAroundTheRowsAreKept() {
        const QString path = dir_.filePath("around.xlsx");
        const Variant app = CreateExcelApplicationSavingTo(path.toStdString());
        app.Call("Workbooks").Call("Add");
        const Variant sheet = app.Call("ActiveSheet");
        sheet.Get("Range", {"C9"}).Put("Value", "below, before");
        sheet.Get("Range", {"E3"}).Put("Value", "beside, before");
        sheet.Get("Range", {"A1"}).Put("Value", "above");
        sheet.Get("Range", {"B2:B5"}).Put("NumberFormat", "@");
        sheet.Get("Range", {"A2:B5"}).Put("Value", MadeByRows({{"a2", "007"}, {"a3", "008"}, {"a4", "009"}}));
        sheet.Get("Range", {"A7"}).Put("Value", "below, after");

        const QString late = OleErrorOf([&] { sheet.Get("Range", {"B3:C3"}).Put("Value", "late"); });
        QVERIFY2(late.contains("$B$3") && late.contains("in the file already"), qPrintable(late));
        QVERIFY(OleErrorOf([&] { sheet.Get("Range", {"A3"}).Put("NumberFormat", "0.00"); }) != "no error");
        QVERIFY(OleErrorOf([&] { sheet.Get("Range", {"A3"}).Get("Value"); }).contains("in the file already"));
        app.Put("Visible", true);

        QString error;
        const XlsxSheet read = ReadXlsx(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(read.At("A1").Value.toString(), QString("above"));
        QCOMPARE(read.At("A2").Value.toString(), QString("a2"));
        QCOMPARE(read.At("B4").Value.toString(), QString("009"));
        QCOMPARE(read.At("B4").NumberFormat, QString("@"));
        QCOMPARE(read.At("A5").Value, QVariant());  // the range's row beyond the array is empty
        QCOMPARE(read.At("B5").NumberFormat, QString("@"));
        QCOMPARE(read.At("E3").Value.toString(), QString("beside, before"));
        QCOMPARE(read.At("A7").Value.toString(), QString("below, after"));
        QCOMPARE(read.At("C9").Value.toString(), QString("below, before"));
        QCOMPARE(read.At("C3").Value, QVariant());
    }

    // While the rows are written nothing stands in the folder; when the
    // workbook is shown, its file alone, under its name.
    void theNameOnlyOnceComplete() {
        QTemporaryDir folder;
        const QString path = folder.filePath("Planilha.xlsx");
        QStringList whileWriting;
        const Variant app = CreateExcelApplicationSavingTo(path.toStdString());
        app.Call("Workbooks").Call("Add");
        app.Call("ActiveSheet")
            .Get("Range", {"A1:E5"})
            .Put("Value", MadeByRows(ExportedRows(), nullptr, [&](int32_t row) {
                     if (row == 3) whileWriting = FilesIn(folder.path());
                 }));
        QCOMPARE(whileWriting, QStringList());
        QCOMPARE(FilesIn(folder.path()), QStringList());
        app.Put("Visible", true);
        QCOMPARE(FilesIn(folder.path()), QStringList{"Planilha.xlsx"});
    }

    // A workbook that fails while its rows are written, or is dropped before
    // it is shown, leaves no file of any name; an older file under its name
    // is left as it was.
    void nothingLeftAfterAFailure_data() {
        QTest::addColumn<bool>("rowFails");
        QTest::newRow("a row fails") << true;
        QTest::newRow("never shown") << false;
    }
    void nothingLeftAfterAFailure() {
        QFETCH(bool, rowFails);
        QTemporaryDir folder;
        const QString path = folder.filePath("Planilha.xlsx");
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
        older.close();
        {
            const Variant app = CreateExcelApplicationSavingTo(path.toStdString());
            app.Call("Workbooks").Call("Add");
            const Variant range = app.Call("ActiveSheet").Get("Range", {"A1:E5"});
            Variant rows = MadeByRows(ExportedRows(), nullptr, [&](int32_t row) {
                if (rowFails && row == 2) throw EOleError("the list went away");
            });
            const QString error = OleErrorOf([&] { range.Put("Value", std::move(rows)); });
            QCOMPARE(error, rowFails ? QString("the list went away") : QString("no error"));
        }
        QCOMPARE(FilesIn(folder.path()), QStringList{"Planilha.xlsx"});
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    }

    // A program killed while it writes the rows leaves no workbook behind,
    // neither under its name nor under a temporary one.
    void killedWhileWriting() {
        QTemporaryDir folder;
        const std::string path = folder.filePath("Planilha.xlsx").toStdString();
        const pid_t child = ::fork();
        if (child == 0) {
            const Variant app = CreateExcelApplicationSavingTo(path);
            app.Call("Workbooks").Call("Add");
            const Rows rows(2000, std::vector<Variant>{"texto", 1.5, "0012345"});
            app.Call("ActiveSheet").Get("Range", {"A1:C2000"}).Put("Value", MadeByRows(rows, nullptr, [](int32_t row) {
                                                                       if (row == 1500) ::kill(::getpid(), SIGKILL);
                                                                   }));
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(FilesIn(folder.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestExcelStreaming)
#include "test_excel_streaming.moc"
