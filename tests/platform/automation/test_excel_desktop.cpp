// "Excel.Application" on the desktop: it starts only where an .xlsx file can
// be shown, and Visible = True writes a new file into the user's documents
// and opens it with the program registered for the type. Every run has its
// own HOME and XDG folders, with a viewer of its own that records the path
// it is given.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QtTest>

#include "tests/support/OleErrorOf.h"
#include "platform/automation/Automation.h"
#include "platform/automation/excel/Desktop.h"
#include "tests/support/XlsxReadBack.h"
#include "tests/support/DesktopSandbox.h"
#include "tests/support/TestUtil.h"

using testutil::ReadFile;
using testutil::WriteFile;

class TestExcelDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void creationNeedsADisplay();
    void creationNeedsARegisteredViewer();
    void creationNeedsAViewerThatCanStart_data();
    void creationNeedsAViewerThatCanStart();
    void eachShowWritesANewFileAndOpensIt();
    void workbookFolder_data();
    void workbookFolder();
    void aFolderThatCannotBeWrittenFailsTheShow_data();
    void aFolderThatCannotBeWrittenFailsTheShow();
    void aLinkForTheFolderIsRefused_data();
    void aLinkForTheFolderIsRefused();
    void aFullDiskSaysSo();
    void aViewerFailingAtItsStartFailsTheShow();
    void aViewerStillRunningIsLeftRunning();
    void aNewFileNeverReplacesAnother();
    void nothingUnderAWorkbooksNameUntilComplete();

private:
    QString Dir(const QString& name) const { return desktop_.Dir(name); }
    void RegisterViewer(const QByteArray& then = {}) { desktop_.RegisterXlsxViewer(then); }
    QStringList OpenedPaths(int expected = 0) const { return desktop_.OpenedPaths(expected); }
    // One export: a new application, a value in A1, Visible = True.
    void Export(const std::string& text);

    DesktopSandbox desktop_;
};

void TestExcelDesktop::initTestCase() {
    QCOMPARE(QDir::tempPath(), Dir("tmp"));
    RegisterStandardAutomationProviders();
}

QString Folder(const QString& documents) { return documents + "/Apagar Mensagem na Venda"; }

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

// A desktop entry that cannot start is "no Excel": the Calc export runs.
void TestExcelDesktop::creationNeedsAViewerThatCanStart_data() {
    QTest::addColumn<QString>("file");      // under $XDG_DATA_HOME/applications; empty: none written
    QTest::addColumn<QByteArray>("entry");  // the lines after [Desktop Entry]
    QTest::addColumn<QString>("error");     // a part of the error; empty: it starts
    const QByteArray sh = "Exec=/bin/sh %f\n";
    QTest::newRow("entry gone") << QString() << QByteArray() << "libreoffice-calc.desktop, is not installed";
    QTest::newRow("program not on PATH") << "gone.desktop" << QByteArray("Exec=amv-no-such-viewer --calc %U\n")
                                         << "amv-no-such-viewer";
    QTest::newRow("path not there") << "gone.desktop" << QByteArray("Exec=/opt/amv-gone/bin/view %f\n")
                                    << "/opt/amv-gone/bin/view";
    QTest::newRow("a folder") << "gone.desktop" << QByteArray("Exec=/usr/share %f\n") << "/usr/share";
    QTest::newRow("TryExec not there") << "gone.desktop"
                                       << "TryExec=amv-no-such-viewer\n" + sh << "amv-no-such-viewer";
    QTest::newRow("no Exec") << "gone.desktop" << QByteArray("Name=x\n") << "no Exec line";
    QTest::newRow("Exec of another group")
        << "gone.desktop" << QByteArray("[Desktop Action x]\n") + sh << "no Exec line";
    QTest::newRow("on PATH") << "ok.desktop" << QByteArray("Exec=sh -c true %f\n") << QString();
    QTest::newRow("TryExec there") << "ok.desktop"
                                   << "TryExec=sh\n" + sh << QString();
    QTest::newRow("vendor folder") << "amv/ok.desktop" << sh << QString();
}

void TestExcelDesktop::creationNeedsAViewerThatCanStart() {
    QFETCH(QString, file);
    QFETCH(QByteArray, entry);
    QFETCH(QString, error);
    if (file.isEmpty()) {
        desktop_.RegisterXlsxEntry("libreoffice-calc.desktop", "[Desktop Entry]\nExec=sh\n");
        QVERIFY(QFile::remove(Dir("data/applications/libreoffice-calc.desktop")));  // the package was removed
    } else {
        desktop_.RegisterXlsxEntry(file, "[Desktop Entry]\nType=Application\nName=Viewer\n" + entry);
    }
    const QString got = OleErrorOf([] { CreateOleObject("Excel.Application"); });
    if (error.isEmpty()) QCOMPARE(got, QString("no error"));
    else QVERIFY2(got.contains(error), qPrintable(got));
}

void TestExcelDesktop::eachShowWritesANewFileAndOpensIt() {
    RegisterViewer();
    desktop_.SetDocumentsFolder(Dir("home/Documentos"));
    Export("first");
    Export("second");
    QTRY_COMPARE_WITH_TIMEOUT(OpenedPaths().size(), 2, 30000);

    const QString folder = Folder(Dir("home/Documentos"));
    const QStringList files = QDir(folder).entryList({"*.xlsx"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    QCOMPARE(desktop_.XlsxFiles().size(), 2);  // nowhere else
    const QRegularExpression name(R"(^Planilha \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( \(\d+\))?\.xlsx$)");
    QStringList texts, opened = OpenedPaths();
    for (const QString& file : files) {
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        const QString path = QDir(folder).filePath(file);
        QVERIFY2(opened.contains(path), qPrintable(opened.join(", ")));
        texts << ReadXlsx(path).At("A1").Value.toString();
    }
    texts.sort();
    QCOMPARE(texts, (QStringList{"first", "second"}));
}

void TestExcelDesktop::workbookFolder_data() {
    QTest::addColumn<QString>("named");     // in user-dirs.dirs, under the sandbox; empty: none
    QTest::addColumn<QString>("existing");  // a folder there before; empty: none
    QTest::addColumn<QString>("expected");  // the documents folder used
    QTest::newRow("named") << "home/Documentos" << QString() << "home/Documentos";
    QTest::newRow("named, outside home") << "shared/docs"
                                         << "shared/docs"
                                         << "shared/docs";
    QTest::newRow("none named") << QString() << QString() << "home";
    QTest::newRow("none named, ~/Documents there") << QString() << "home/Documents"
                                                   << "home/Documents";
}

void TestExcelDesktop::workbookFolder() {
    QFETCH(QString, named);
    QFETCH(QString, existing);
    QFETCH(QString, expected);
    if (!named.isEmpty()) desktop_.SetDocumentsFolder(Dir(named));
    if (!existing.isEmpty()) QVERIFY(QDir().mkpath(Dir(existing)));
    QCOMPARE(QString::fromStdString(WorkbookFolder()), Folder(Dir(expected)));
    QVERIFY(QFileInfo(Folder(Dir(expected))).isDir());
    QCOMPARE(QString::fromStdString(WorkbookFolder()), Folder(Dir(expected)));  // there already
}

// Root may write anywhere: a folder that cannot be made lies under a file.
void TestExcelDesktop::aFolderThatCannotBeWrittenFailsTheShow_data() {
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("file");  // a regular file made first
    QTest::newRow("documents under a file") << "home/notes.txt/Documentos"
                                            << "home/notes.txt";
    QTest::newRow("the folder is a file") << "home/Documentos"
                                          << "home/Documentos/Apagar Mensagem na Venda";
}

void TestExcelDesktop::aFolderThatCannotBeWrittenFailsTheShow() {
    QFETCH(QString, documents);
    QFETCH(QString, file);
    RegisterViewer();
    QVERIFY(QDir().mkpath(QFileInfo(Dir(file)).path()));
    WriteFile(Dir(file), "not a folder");
    desktop_.SetDocumentsFolder(Dir(documents));
    qputenv("TMPDIR", Dir("missing-tmp").toUtf8());  // no temporary folder to fall back on either
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", Dir("tmp").toUtf8()); });

    const QString error = OleErrorOf([&] { Export("kept nowhere"); });
    QVERIFY2(error.contains(Folder(Dir(documents))) && error.contains("não é uma pasta"), qPrintable(error));
    QCOMPARE(desktop_.XlsxFiles(), QStringList());
    QCOMPARE(OpenedPaths(), QStringList());
}

// A link where the workbooks' folder goes would send them wherever it
// points; a dangling one would create its target. Neither is followed.
void TestExcelDesktop::aLinkForTheFolderIsRefused_data() {
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to another folder") << false;
    QTest::newRow("dangling link") << true;
}

void TestExcelDesktop::aLinkForTheFolderIsRefused() {
    QFETCH(bool, dangling);
    RegisterViewer();
    const QString documents = Dir("home/Documentos");
    QVERIFY(QDir().mkpath(documents));
    const QString target = Dir(dangling ? "elsewhere/not-yet" : "elsewhere");
    if (!dangling) QVERIFY(QDir().mkpath(target));
    QCOMPARE(::symlink(target.toLocal8Bit().constData(), Folder(documents).toLocal8Bit().constData()), 0);
    desktop_.SetDocumentsFolder(documents);

    const QString error = OleErrorOf([&] { Export("sent through a link"); });
    QVERIFY2(error.contains(Folder(documents)) && error.contains("link simbólico"), qPrintable(error));
    QVERIFY(!QFileInfo::exists(Dir("elsewhere/not-yet")));
    QCOMPARE(QDir(Dir("elsewhere")).entryList(QDir::Files), QStringList());
    QCOMPARE(OpenedPaths(), QStringList());
}

// The workbook cannot be written to the end (here a limit on file sizes,
// which writes meet as a full disk does): the system's reason in
// Portuguese and what to do, not the zip library's code.
void TestExcelDesktop::aFullDiskSaysSo() {
    RegisterViewer();
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 2048;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error = OleErrorOf([&] { Export(std::string(100000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    QVERIFY2(error.startsWith("Não foi possível gravar a planilha ") && error.contains("Libere espaço no disco") &&
                 !error.contains("ZIP"),
             qPrintable(error));
    QCOMPARE(OpenedPaths(), QStringList());
}

void TestExcelDesktop::aViewerFailingAtItsStartFailsTheShow() {
    RegisterViewer("exit 1");
    const QString error = OleErrorOf([&] { Export("shown by nobody"); });
    QVERIFY2(error.contains("não conseguiu mostrar") && error.contains("código 4") &&
                 error.contains("gerenciador de arquivos"),
             qPrintable(error));
    QCOMPARE(OpenedPaths(1).size(), 1);
}

// A viewer normally runs as long as the user looks at the file: Visible =
// True does not wait for it to end (this test would time out) and leaves it.
void TestExcelDesktop::aViewerStillRunningIsLeftRunning() {
    RegisterViewer("echo $$ > '" + Dir("viewer.pid").toUtf8() + "'; exec sleep 600");
    Export("still open");
    QCOMPARE(OpenedPaths(1).size(), 1);
    bool read = false;
    const int pid = QString::fromUtf8(ReadFile(Dir("viewer.pid"))).trimmed().toInt(&read);
    QVERIFY(read && pid > 0);
    QCOMPARE(::kill(pid, 0), 0);  // still running
    ::kill(pid, SIGTERM);
}

void TestExcelDesktop::aNewFileNeverReplacesAnother() {
    QVERIFY(QDir().mkpath(Dir("names")));
    const std::string dir = Dir("names").toStdString();
    const QString taken = Dir("names/Planilha taken.xlsx");
    WriteFile(taken, "keep");
    QCOMPARE(CreateNewFile(dir, "Planilha taken", "xlsx"), dir + "/Planilha taken (2).xlsx");
    QCOMPARE(CreateNewFile(dir, "Planilha taken", "xlsx"), dir + "/Planilha taken (3).xlsx");
    QCOMPARE(ReadFile(taken), QByteArray("keep"));
    QVERIFY_THROWS_EXCEPTION(EOleError, CreateNewFile(Dir("missing").toStdString(), "x", "xlsx"));
}

// Rows that go to the file as they come: while they are written the
// workbook folder holds no file; then the one complete workbook.
void TestExcelDesktop::nothingUnderAWorkbooksNameUntilComplete() {
    RegisterViewer();
    desktop_.SetDocumentsFolder(Dir("home/Documentos"));
    const QString folder = Folder(Dir("home/Documentos"));
    QStringList whileWriting{"not looked"};
    const Variant app = CreateOleObject("Excel.Application");
    app.Call("Workbooks").Call("Add");
    const auto rows = [&](int32_t row, std::vector<Variant>& cells) {
        if (row == 50) whileWriting = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        cells[0] = "linha " + std::to_string(row);
    };
    app.Call("ActiveSheet").Get("Range", {"A1:A100"}).Put("Value", VarArray::FromRows({1, 100}, {1, 1}, rows));
    QCOMPARE(whileWriting, QStringList());
    app.Put("Visible", true);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QCOMPARE(ReadXlsx(QDir(folder).filePath(files[0])).At("A100").Value.toString(), QString("linha 100"));
}

QTEST_GUILESS_MAIN(TestExcelDesktop)
#include "test_excel_desktop.moc"
