// "Excel.Application" on the desktop: it starts only where an .xlsx file can
// be shown, and Visible = True writes a new file and opens it with the
// program registered for the type. Every run has its own HOME and XDG
// folders, with a viewer of its own that records the path it is given.

#include <QtTest>

#include "tests/platform/automation/OleErrorOf.h"
#include "platform/automation/Automation.h"
#include "platform/automation/excel/Desktop.h"
#include "tests/platform/automation/XlsxReadBack.h"
#include "tests/support/DesktopSandbox.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestExcelDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void creationNeedsADisplay();
    void creationNeedsARegisteredViewer();
    void eachShowWritesANewFileAndOpensIt();
    void aNewFileNeverReplacesAnother();

private:
    QString Dir(const QString& name) const { return desktop_.Dir(name); }
    void RegisterViewer() { desktop_.RegisterXlsxViewer(); }
    QStringList OpenedPaths() const { return desktop_.OpenedPaths(); }
    // One export: a new application, a value in A1, Visible = True.
    void Export(const std::string& text);

    DesktopSandbox desktop_;
};

void TestExcelDesktop::initTestCase() {
    QCOMPARE(QDir::tempPath(), Dir("tmp"));
    RegisterStandardAutomationProviders();
}

void TestExcelDesktop::init() { desktop_.Reset(); }

void TestExcelDesktop::Export(const std::string& text) {
    const Variant app = CreateOleObject("Excel.Application");
    app.Call("Workbooks").Call("Add");
    app.Call("ActiveSheet").Get("Range", {"A1"}).Put("Value", text);
    app.Put("Visible", true);
    QVERIFY(app.Get("Visible").AsBoolean());
}

void TestExcelDesktop::creationNeedsADisplay() {
    RegisterViewer();
    qunsetenv("DISPLAY");
    const QString error = OleErrorOf([] { CreateOleObject("Excel.Application"); });
    QVERIFY2(error.contains("DISPLAY"), qPrintable(error));
    qputenv("WAYLAND_DISPLAY", "wayland-97");
    QCOMPARE(OleErrorOf([] { CreateOleObject("Excel.Application"); }), QString("no error"));
}

void TestExcelDesktop::creationNeedsARegisteredViewer() {
    const QString error = OleErrorOf([] { CreateOleObject("Excel.Application"); });
    QVERIFY2(error.contains(kXlsxMimeType), qPrintable(error));
    RegisterViewer();
    QCOMPARE(OleErrorOf([] { CreateOleObject("excel.application"); }), QString("no error"));
}

void TestExcelDesktop::eachShowWritesANewFileAndOpensIt() {
    RegisterViewer();
    Export("first");
    Export("second");
    QTRY_COMPARE_WITH_TIMEOUT(OpenedPaths().size(), 2, 30000);

    const QStringList files = QDir(Dir("tmp")).entryList({"*.xlsx"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    const QRegularExpression name(R"(^Planilha \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( \(\d+\))?\.xlsx$)");
    QStringList texts, opened = OpenedPaths();
    for (const QString& file : files) {
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        const QString path = QDir(Dir("tmp")).filePath(file);
        QVERIFY2(opened.contains(path), qPrintable(opened.join(", ")));
        texts << ReadXlsx(path).At("A1").Value.toString();
    }
    texts.sort();
    QCOMPARE(texts, (QStringList{"first", "second"}));
}

void TestExcelDesktop::aNewFileNeverReplacesAnother() {
    QVERIFY(QDir().mkpath(Dir("names")));
    const std::string dir = Dir("names").toStdString();
    const QString taken = Dir("names/Planilha taken.xlsx");
    QVERIFY(WriteFile(taken, "keep"));
    QCOMPARE(CreateNewFile(dir, "Planilha taken", "xlsx"), dir + "/Planilha taken (2).xlsx");
    QCOMPARE(CreateNewFile(dir, "Planilha taken", "xlsx"), dir + "/Planilha taken (3).xlsx");
    QCOMPARE(ReadFile(taken), QByteArray("keep"));
    QVERIFY_THROWS_EXCEPTION(EOleError, CreateNewFile(Dir("missing").toStdString(), "x", "xlsx"));
}

QTEST_GUILESS_MAIN(TestExcelDesktop)
#include "test_excel_desktop.moc"
