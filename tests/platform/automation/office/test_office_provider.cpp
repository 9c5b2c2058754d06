// The provider "com.sun.star.ServiceManager" against a real headless
// LibreOffice with a profile of its own: the members the Office export
// uses, read back through the same connection.
#include <link.h>
#include <signal.h>
#include <sys/wait.h>

#include <map>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/OfficeEnd.h"
#include "platform/automation/Automation.h"
#include "platform/automation/office/OfficeProvider.h"

namespace {

const char* const ProgId = "com.sun.star.ServiceManager";

// Calc's cell content types.
enum CellType { Empty = 0, Value = 1, Text = 2, Formula = 3 };

QString Q(const std::string& text) { return QString::fromStdString(text); }

Variant Array(std::vector<Variant> elements, int32_t low = 0) {
    VarArray array({{low, low + static_cast<int32_t>(elements.size()) - 1}});
    array.Elements() = std::move(elements);
    return Variant(std::move(array));
}

Variant Property(const Variant& serviceManager, const std::string& name, Variant value) {
    Variant property = serviceManager.Call("Bridge_GetStruct", {"com.sun.star.beans.PropertyValue"});
    property.Put("Name", name);
    property.Put("Value", std::move(value));
    return property;
}

void Dispatch(const Variant& serviceManager, const Variant& document, const std::string& command, Variant arguments) {
    const Variant frame = document.Call("getCurrentController").Call("getFrame");
    const Variant helper = serviceManager.Call("createInstance", {"com.sun.star.frame.DispatchHelper"});
    helper.Call("executeDispatch", {frame, command, "", 0, std::move(arguments)});
}

// Longer than two blocks of setDataArray, and not a whole number of them.
const int LongRows = 2 * OfficeDataArrayBlockRows + 3;

// Row r: its number, and the number as text with leading zeros.
Variant LongRow(int r) { return Array({r, QString::number(r).rightJustified(7, '0').toStdString()}); }

Variant LongDataArray(int rows) {
    std::vector<Variant> elements;
    for (int r = 0; r < rows; ++r) elements.push_back(LongRow(r));
    return Array(std::move(elements), 1);
}

// More than two blocks, made as setDataArray reads them.
const int MadeRows = 12001;

// setDataArray with the array handed over: a copy would make every row.
void SetDataArray(const Variant& range, Variant rows) {
    std::vector<Variant> args;
    args.push_back(std::move(rows));
    range.Call("setDataArray", std::move(args));
}

// Rows 0 to rows - 1 made only when read, each by row (LongRow unless told);
// asked hears of each row asked for.
Variant MadeDataArray(int rows, QList<int>& asked, std::function<Variant(int)> row = LongRow) {
    return Variant(VarArray::FromRows({0, rows - 1}, [&asked, row](int32_t r, std::vector<Variant>& element) {
        asked << r;
        element[0] = row(r);
    }));
}

// The sheet's values at the given rows of a range of two columns, as LongRow
// made them.
void CheckLongRows(const Variant& sheet, int left, int top, std::initializer_list<int> rows) {
    for (int r : rows) {
        const Variant number = sheet.Call("getCellByPosition", {left, top + r});
        QCOMPARE(number.Call("getValue").AsDouble(), double(r));
        const Variant text = sheet.Call("getCellByPosition", {left + 1, top + r});
        QCOMPARE(Q(text.Call("getString").AsString()), QString::number(r).rightJustified(7, '0'));
    }
}

bool UnoLoaded() {
    auto visit = [](dl_phdr_info* info, size_t, void*) -> int {
        return QByteArray(info->dlpi_name).contains("libuno_cppu") ? 1 : 0;
    };
    return dl_iterate_phdr(visit, nullptr) != 0;
}

}  // namespace

class OfficeProviderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void unoLoadsOnlyOnFirstUse();
    void startFailures_data();
    void startFailures();
    void propertyValueKeepsNameAndValue();
    void exportBuildsSheet();
    void cellValues_data();
    void cellValues();
    void formatsSelectionAndWidth();
    void longDataArrayInBlocks();
    void longDataArrayRefusedWhole_data();
    void longDataArrayRefusedWhole();
    void madeDataArrayInBlocks();
    void madeDataArrayRefusedAtItsBlock_data();
    void madeDataArrayRefusedAtItsBlock();
    void badCallsRaiseAndConnectionStays_data();
    void badCallsRaiseAndConnectionStays();
    void exitReleasesHeldObjects();
    void shutdownReleasesAndReconnects();
    void officeEndingMidCallFailsTheCall_data();
    void officeEndingMidCallFailsTheCall();
    void officeGoneStartsAnew();

private:
    void WriteFakeOffice(const QString& script);
    // What a function needs before it, made when it is run alone: the
    // office this test started, and the sheet the export's calls built.
    void StartOffice();
    void BuildSheet();

    QTemporaryDir home_;
    QTemporaryDir fakeBin_;
    QByteArray path_;
    pid_t office_ = 0;
    Variant serviceManager_;
    Variant document_;
    Variant sheet_;
};

void OfficeProviderTest::initTestCase() {
    QVERIFY(home_.isValid() && fakeBin_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    path_ = qgetenv("PATH");
    RegisterOfficeProvider();
}

void OfficeProviderTest::cleanupTestCase() {
    document_ = sheet_ = serviceManager_ = Variant();
    ShutdownOfficeProvider();
    EndOffice(office_);
}

void OfficeProviderTest::unoLoadsOnlyOnFirstUse() { QVERIFY(!UnoLoaded()); }

void OfficeProviderTest::WriteFakeOffice(const QString& script) {
    QFile file(fakeBin_.filePath("soffice"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script.toUtf8() + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Before any office runs: soffice missing from PATH, or ending with an
// error at start, fails creation at once with the reason.
void OfficeProviderTest::startFailures_data() {
    QTest::addColumn<QString>("fakeOffice");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("arguments");
    const QStringList common = {"--norestore", "--nologo", "--nodefault", "--nolockcheck"};
    QTest::newRow("no soffice on PATH") << QString() << QByteArray() << "soffice not found on PATH" << QStringList();
    QTest::newRow("no display: headless")
        << "exit 3" << QByteArray() << "status 3" << common + QStringList{"--headless", "--invisible"};
    QTest::newRow("display: shown") << "exit 3" << QByteArray(":99") << "status 3" << common;
}

void OfficeProviderTest::startFailures() {
    QFETCH(QString, fakeOffice);
    QFETCH(QByteArray, display);
    QFETCH(QString, error);
    QFETCH(QStringList, arguments);
    const QString argumentsFile = fakeBin_.filePath("arguments");
    QFile::remove(argumentsFile);
    QFile::remove(fakeBin_.filePath("soffice"));
    if (!fakeOffice.isEmpty()) WriteFakeOffice("printf '%s\\n' \"$@\" > '" + argumentsFile + "'\n" + fakeOffice);
    qputenv("PATH", fakeBin_.path().toUtf8());
    if (!display.isEmpty()) qputenv("DISPLAY", display);
    QString message;
    try {
        CreateOleObject(ProgId);
    } catch (const Exception& e) {
        message = Q(e.Message);
    }
    qputenv("PATH", path_);
    qunsetenv("DISPLAY");
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(OfficeProcessId(), 0);
    if (arguments.isEmpty()) return;
    QFile recorded(argumentsFile);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QStringList passed = QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(passed.size(), arguments.size() + 1);
    QVERIFY2(QRegularExpression("^--accept=pipe,name=\\w+;urp;$").match(passed.takeAt(4)).hasMatch(),
             qPrintable(passed.join(' ')));
    QCOMPARE(passed, arguments);
}

void OfficeProviderTest::StartOffice() {
    if (office_ > 0) return;
    serviceManager_ = CreateOleObject(ProgId);
    office_ = OfficeProcessId();
    if (office_ > 0) EndOfficeWithTest(office_);
}

void OfficeProviderTest::propertyValueKeepsNameAndValue() {
    StartOffice();
    QVERIFY(office_ > 0);
    QVERIFY(UnoLoaded());
    const Variant property = Property(serviceManager_, "Hidden", true);
    QCOMPARE(Q(property.Get("name").AsString()), QString("Hidden"));
    QCOMPARE(property.Get("VALUE"), Variant(true));
}

// The calls of the Office export, in its order: a hidden document, one
// setDataArray, formats by dispatch, the selection back on A1, optimal
// widths, then shown.
void OfficeProviderTest::exportBuildsSheet() {
    BuildSheet();
    QVERIFY(sheet_.VarType() == varDispatch);
}

void OfficeProviderTest::BuildSheet() {
    if (sheet_.VarType() == varDispatch) return;
    StartOffice();
    const Variant desktop = serviceManager_.Call("createInstance", {"com.sun.star.frame.Desktop"});
    const Variant loadProperties = Array({Property(serviceManager_, "Hidden", true),
                                          Property(serviceManager_, "Overwrite", true),
                                          Property(serviceManager_, "OptimalWidth", true)});
    document_ = desktop.Call("LoadComponentFromURL", {"private:factory/scalc", "_blank", 0, loadProperties});
    sheet_ = document_.Call("Sheets").Call("getByIndex", {0});

    const Variant rows = Array(
        {Array({"Código", "Barras", "Descrição", "Mensagem", "Preço"}),
         Array({1, "0012345", "Dipirona sódica 500 mg, caixa com 10 comprimidos", Variant(), 12.345}),
         Array({2, "7891000100103", "Ácido acetilsalicílico", Variant::Null(), true}),
         Array({3, "000", "", "Não vender sem receita", TDateTime{45000.75}}, 1)},
        1);
    sheet_.Call("getCellRangeByPosition", {0, 0, 4, 3}).Call("setDataArray", {rows});

    Dispatch(serviceManager_, document_, ".uno:GoToCell", Array({Property(serviceManager_, "ToPoint", "$B$1:$B$4")}));
    Dispatch(serviceManager_, document_, ".uno:NumberFormatValue",
             Array({Property(serviceManager_, "NumberFormatValue", 100)}));
    Dispatch(serviceManager_, document_, ".uno:GoToCell", Array({Property(serviceManager_, "ToPoint", "$A$1")}));
    document_.Call("GetCurrentController").Call("GetActiveSheet").Call("GetColumns").Put("OptimalWidth", true);
    document_.Call("getCurrentController").Call("getFrame").Call("getContainerWindow").Call("setVisible", {true});
}

void OfficeProviderTest::cellValues_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("title") << 2 << 0 << int(Text) << "Descrição" << 0.0;
    QTest::newRow("integer") << 0 << 1 << int(Value) << "" << 1.0;
    QTest::newRow("double") << 4 << 1 << int(Value) << "" << 12.345;
    QTest::newRow("leading zeros stay text") << 1 << 1 << int(Text) << "0012345" << 0.0;
    QTest::newRow("digits stay text") << 1 << 2 << int(Text) << "7891000100103" << 0.0;
    QTest::newRow("empty element") << 3 << 1 << int(Empty) << "" << 0.0;
    QTest::newRow("null element") << 3 << 2 << int(Empty) << "" << 0.0;
    QTest::newRow("empty text") << 2 << 3 << int(Empty) << "" << 0.0;
    QTest::newRow("boolean as number") << 4 << 2 << int(Value) << "" << 1.0;
    QTest::newRow("date as day number") << 4 << 3 << int(Value) << "" << 45000.75;
}

void OfficeProviderTest::cellValues() {
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(double, value);
    BuildSheet();
    const Variant cell = sheet_.Call("getCellByPosition", {column, row});
    QCOMPARE(cell.Call("getType").AsInteger(), type);
    if (type == Value) QCOMPARE(cell.Call("getValue").AsDouble(), value);
    else QCOMPARE(Q(cell.Call("getString").AsString()), text);
}

void OfficeProviderTest::formatsSelectionAndWidth() {
    BuildSheet();
    const int textFormat = 100;
    for (int row = 0; row < 4; ++row)
        QCOMPARE(sheet_.Call("getCellByPosition", {1, row}).Get("NumberFormat").AsInteger(), textFormat);
    QVERIFY(sheet_.Call("getCellByPosition", {0, 1}).Get("NumberFormat").AsInteger() != textFormat);
    QVERIFY(sheet_.Call("getCellByPosition", {2, 1}).Get("NumberFormat").AsInteger() != textFormat);

    const Variant selection = document_.Call("getCurrentController").Call("getSelection");
    QCOMPARE(Q(selection.Get("AbsoluteName").AsString()), QString("$Sheet1.$A$1"));

    const Variant columns = sheet_.Call("GetColumns");
    const int narrow = columns.Call("getByIndex", {0}).Get("Width").AsInteger();
    const int wide = columns.Call("getByIndex", {2}).Get("Width").AsInteger();
    QVERIFY2(wide > 3 * narrow, qPrintable(QString("%1 vs %2").arg(wide).arg(narrow)));
}

// A data array of more rows than one block, into a range away from A1: every
// row lands on its own sheet row, across the blocks' boundaries, and nothing
// beyond the range.
void OfficeProviderTest::longDataArrayInBlocks() {
    BuildSheet();
    const int left = 7, top = 2;
    sheet_.Call("getCellRangeByPosition", {left, top, left + 1, top + LongRows - 1})
        .Call("setDataArray", {LongDataArray(LongRows)});
    const int block = OfficeDataArrayBlockRows;
    for (int r : {0, 1, block - 1, block, block + 1, 2 * block - 1, 2 * block, LongRows - 1}) {
        const Variant number = sheet_.Call("getCellByPosition", {left, top + r});
        QCOMPARE(number.Call("getType").AsInteger(), int(Value));
        QCOMPARE(number.Call("getValue").AsDouble(), double(r));
        const Variant text = sheet_.Call("getCellByPosition", {left + 1, top + r});
        QCOMPARE(text.Call("getType").AsInteger(), int(Text));
        QCOMPARE(Q(text.Call("getString").AsString()), QString::number(r).rightJustified(7, '0'));
    }
    for (const auto& [column, row] : {std::pair{left, top - 1},
                                      {left + 2, top},
                                      {left - 1, top + LongRows - 1},
                                      {left, top + LongRows},
                                      {left + 1, top + LongRows}})
        QCOMPARE(sheet_.Call("getCellByPosition", {column, row}).Call("getType").AsInteger(), int(Empty));
}

void OfficeProviderTest::longDataArrayRefusedWhole_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("badRow");
    QTest::addColumn<int>("rangeRows");
    QTest::addColumn<QString>("badRowValue");
    QTest::addColumn<bool>("untouched");
    QTest::newRow("an object in the last row") << 10 << LongRows - 1 << LongRows << "object" << true;
    QTest::newRow("an array as a value") << 12 << LongRows - 2 << LongRows << "array" << true;
    // The office itself stores the rows that fit, then refuses.
    QTest::newRow("a short row in the last block") << 14 << LongRows - 1 << LongRows << "short" << false;
    QTest::newRow("a long row in the first block") << 16 << 0 << LongRows << "long" << false;
    QTest::newRow("one row more than the range") << 18 << 0 << LongRows - 1 << "fine" << true;
}

// A wrong value or shape anywhere in a long data array raises, and nothing
// lands below the range; a wrong value raises before any block is written.
void OfficeProviderTest::longDataArrayRefusedWhole() {
    QFETCH(int, left);
    QFETCH(int, badRow);
    QFETCH(int, rangeRows);
    QFETCH(QString, badRowValue);
    QFETCH(bool, untouched);
    BuildSheet();
    const std::map<QString, Variant> values = {{"object", Array({1, Property(serviceManager_, "Name", 1)})},
                                               {"array", Array({1, Array({1})})},
                                               {"short", Array({1})},
                                               {"long", Array({1, "a", "b"})},
                                               {"fine", Array({1, "a"})}};
    Variant rows = LongDataArray(LongRows);
    rows.AsArray().Elements()[static_cast<size_t>(badRow)] = values.at(badRowValue);
    const Variant range = sheet_.Call("getCellRangeByPosition", {left, 0, left + 1, rangeRows - 1});
    QVERIFY_THROWS_EXCEPTION(EOleError, range.Call("setDataArray", {rows}));
    auto type = [&](int row) { return sheet_.Call("getCellByPosition", {left, row}).Call("getType").AsInteger(); };
    QCOMPARE(type(rangeRows), int(Empty));
    if (untouched)
        for (int r : {0, OfficeDataArrayBlockRows, LongRows - 2}) QCOMPARE(type(r), int(Empty));
}

// A data array whose rows are made as it is read lands whole and in order
// across the blocks' boundaries, each row asked for once, in order.
void OfficeProviderTest::madeDataArrayInBlocks() {
    BuildSheet();
    const int left = 20, top = 3, block = OfficeDataArrayBlockRows;
    QList<int> asked;
    SetDataArray(sheet_.Call("getCellRangeByPosition", {left, top, left + 1, top + MadeRows - 1}),
                 MadeDataArray(MadeRows, asked));
    QCOMPARE(asked.size(), MadeRows);
    for (int r = 0; r < MadeRows; ++r) QCOMPARE(asked[r], r);
    CheckLongRows(sheet_, left, top, {0, 1, block - 1, block, block + 1, 2 * block - 1, 2 * block, MadeRows - 1});
    QCOMPARE(sheet_.Call("getCellByPosition", {left, top + MadeRows}).Call("getType").AsInteger(), int(Empty));
}

void OfficeProviderTest::madeDataArrayRefusedAtItsBlock_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("rangeRows");
    QTest::addColumn<QString>("badRowValue");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("lastAsked");  // -1: none
    const int bad = 2 * OfficeDataArrayBlockRows + 500;
    QTest::newRow("an object in the third block")
        << 23 << MadeRows << "object" << QString("row %1: every value must be a text or a number").arg(bad) << bad;
    QTest::newRow("a short row in the third block")
        << 26 << MadeRows << "short" << QString("row %1 has 1 value for a range of 2 columns").arg(bad) << bad;
    QTest::newRow("one row more than the range")
        << 29 << MadeRows - 1 << "fine" << QString("12001 rows for a range of 12000 rows") << -1;
}

// A wrong row raises the error that names it once its block is made: the
// blocks before it are written, the row's own block and the rows after it
// neither made nor written. A wrong number of rows raises before any.
void OfficeProviderTest::madeDataArrayRefusedAtItsBlock() {
    QFETCH(int, left);
    QFETCH(int, rangeRows);
    QFETCH(QString, badRowValue);
    QFETCH(QString, error);
    QFETCH(int, lastAsked);
    BuildSheet();
    const Variant badValue = badRowValue == "object"  ? Array({1, Property(serviceManager_, "Name", 1)})
                             : badRowValue == "short" ? Array({1})
                                                      : LongRow(0);
    QList<int> asked;
    Variant rows = MadeDataArray(MadeRows, asked, [&](int r) { return r == lastAsked ? badValue : LongRow(r); });
    const Variant range = sheet_.Call("getCellRangeByPosition", {left, 0, left + 1, rangeRows - 1});
    QString message;
    try {
        SetDataArray(range, std::move(rows));
    } catch (const EOleError& e) {
        message = Q(e.Message);
    }
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(asked.isEmpty() ? -1 : asked.last(), lastAsked);
    const int block = OfficeDataArrayBlockRows;
    auto type = [&](int row) { return sheet_.Call("getCellByPosition", {left, row}).Call("getType").AsInteger(); };
    if (lastAsked < 0) QCOMPARE(type(0), int(Empty));
    else CheckLongRows(sheet_, left, 0, {0, block, 2 * block - 1});
    for (int r : {2 * block, lastAsked, MadeRows - 1}) QCOMPARE(type(std::max(r, 0)), int(Empty));
}

void OfficeProviderTest::badCallsRaiseAndConnectionStays_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("argumentCount");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown method") << "NoSuchMember" << int(InvokeKind::Method) << 0 << "NoSuchMember";
    QTest::newRow("unknown property put") << "NoSuchProperty" << int(InvokeKind::PropertyPut) << 1 << "NoSuchProperty";
    QTest::newRow("member of another object") << "setVisible" << int(InvokeKind::Method) << 1 << "setVisible";
    QTest::newRow("wrong argument count") << "getCellByPosition" << int(InvokeKind::Method) << 1 << "getCellByPosition";
    QTest::newRow("office's own error") << "getCellByPosition" << int(InvokeKind::Method) << 2 << "";
}

// Every bad call raises EOleError; the connection is still usable after.
void OfficeProviderTest::badCallsRaiseAndConnectionStays() {
    QFETCH(QString, member);
    QFETCH(int, kind);
    QFETCH(int, argumentCount);
    QFETCH(QString, error);
    BuildSheet();
    const std::vector<Variant> args(argumentCount, Variant(-1));
    QVERIFY_THROWS_EXCEPTION(EOleError, sheet_.AsDispatch()->Invoke(member.toStdString(), InvokeKind(kind), args));
    try {
        sheet_.AsDispatch()->Invoke(member.toStdString(), InvokeKind(kind), args);
    } catch (const EOleError& e) {
        QVERIFY2(Q(e.Message).contains(error), qPrintable(Q(e.Message)));
    }
    QCOMPARE(Q(sheet_.Call("getCellByPosition", {2, 0}).Call("getString").AsString()), QString("Descrição"));
}

// Another program reaches the running office, keeps a document in a static
// and exits: what it holds is released before UNO is finalised.
void OfficeProviderTest::exitReleasesHeldObjects() {
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(OFFICE_EXIT_PROBE);
    QVERIFY(probe.waitForFinished(60000));
    // Normally it hands over to the office running here; one it started
    // itself is ended here.
    EndOffice(probe.readAllStandardOutput().trimmed().toInt());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
}

void OfficeProviderTest::shutdownReleasesAndReconnects() {
    BuildSheet();
    ShutdownOfficeProvider();
    QVERIFY_THROWS_EXCEPTION(EOleError, sheet_.Call("GetColumns"));
    // The office keeps running; the next creation reaches it through a new
    // soffice, which hands over to it and ends.
    const Variant serviceManager = CreateOleObject(ProgId);
    QVERIFY(serviceManager.Call("createInstance", {"com.sun.star.frame.Desktop"}).VarType() == varDispatch);
    QCOMPARE(OfficeProcessId(), 0);
    QCOMPARE(kill(office_, 0), 0);
}

// The office ends (killed, crashed) while a long setDataArray is on its way:
// the call fails, and the program goes on. When the bridge writes into the
// pipe before it has seen the office go, the write raises SIGPIPE, which
// ends the process unless ignored (this test's process was once ended so).
//
// The office ends at different moments of the blocks' way: while the next
// block is made (the one before still on its way, or stored already), or
// right before the next leaves, when a call of the program and the call on
// its way would meet the dying bridge together.
void OfficeProviderTest::officeEndingMidCallFailsTheCall_data() {
    QTest::addColumn<int>("endingAtRow");
    const int block = OfficeDataArrayBlockRows;
    QTest::newRow("the second block being made") << block + 1;
    QTest::newRow("the second block about to leave") << 2 * block - 1;
    QTest::newRow("the third block being made") << 2 * block + 1;
}

void OfficeProviderTest::officeEndingMidCallFailsTheCall() {
    QFETCH(int, endingAtRow);
    StartOffice();
    // A sheet of the connection in use (the one before may have been shut down).
    document_ = sheet_ = Variant();
    serviceManager_ = CreateOleObject(ProgId);
    struct sigaction brokenPipe {};
    sigaction(SIGPIPE, nullptr, &brokenPipe);
    QVERIFY(brokenPipe.sa_handler == SIG_IGN);
    BuildSheet();
    const pid_t office = office_;
    QList<int> asked;
    Variant rows = MadeDataArray(MadeRows, asked, [office, endingAtRow](int r) {
        if (r == endingAtRow) {
            kill(-office, SIGKILL);
            waitpid(office, nullptr, 0);
        }
        return LongRow(r);
    });
    const Variant range = sheet_.Call("getCellRangeByPosition", {40, 0, 41, MadeRows - 1});
    QVERIFY_THROWS_EXCEPTION(EOleError, SetDataArray(range, std::move(rows)));
    QVERIFY(asked.size() > endingAtRow);
    document_ = sheet_ = serviceManager_ = Variant();
    office_ = 0;
}

// The user closed the office: the next creation starts another one.
void OfficeProviderTest::officeGoneStartsAnew() {
    StartOffice();
    const Variant before = CreateOleObject(ProgId);
    EndOffice(office_);
    office_ = 0;
    QVERIFY_THROWS_EXCEPTION(EOleError, before.Call("createInstance", {"com.sun.star.frame.Desktop"}));
    const Variant serviceManager = CreateOleObject(ProgId);
    office_ = OfficeProcessId();
    QVERIFY(office_ > 0);
    EndOfficeWithTest(office_);
    QVERIFY(serviceManager.Call("createInstance", {"com.sun.star.frame.Desktop"}).VarType() == varDispatch);
}

QTEST_GUILESS_MAIN(OfficeProviderTest)
#include "test_office_provider.moc"
