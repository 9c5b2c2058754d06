// The scripted provider that export tests use: what it records, what it
// answers, where it fails.

#include <QtTest>

#include "tests/support/OleErrorOf.h"
#include "tests/support/ScriptedAutomation.h"

namespace {

// The first steps of the Excel export, through the registry.
void StartExcel() {
    // Makes eleven recorded calls, the creation being number 0 and Visible number 10. The tests
    // below rely on these positions and on the second Range being the one for the values, so a
    // call added or moved here changes what they expect.
    const Variant app = CreateOleObject("Excel.Application");
    app.Call("Workbooks").Call("Add");
    const Variant sheet = app.Call("ActiveSheet");
    // Needs an answer that is a text, which is why the tests call AnswerCellAddresses first:
    // Cells(2,1) then gives "$A$2" and the range becomes "$A$2:$A$11".
    const std::string address = sheet.Get("Cells", {int32_t{2}, int32_t{1}}).Call("AddressLocal").AsString();
    sheet.Get("Range", {address + ":$A$11"}).Put("NumberFormat", "@");
    Variant values = VarArrayCreate({{0, 10}, {0, 4}});
    values.AsArray()(0, 0) = 1.5;
    sheet.Get("Range", {"A1:$E$11"}).Put("value", std::move(values));
    app.Put("Visible", true);
}

}  // namespace

// A test sets up the answers and failures first, then registers the script under
// "Excel.Application", so that StartExcel reaches it through CreateOleObject. Tests that need no
// registry call the factory themselves and work on the root object.
class TestScriptedAutomation : public QObject {
    Q_OBJECT

private slots:
    void recordsEveryCallInOrder();
    void keepsTheArgumentsThemselves();
    void failsAtACallIndex();
    void failsOnAnOccurrenceOfAMember();
    void failsTheCreation();
    void answersChosenValues();
};

void TestScriptedAutomation::recordsEveryCallInOrder() {
    ScriptedAutomation excel;
    excel.AnswerCellAddresses();
    // A named local, so the registration lasts until the test returns and covers the whole of
    // StartExcel.
    ScopedAutomationProvider use("Excel.Application", excel.Factory());
    StartExcel();
    // Members are written in the caller's spelling, texts in quotes, and arrays by their bounds
    // alone. An object is written as the path of calls that led to it.
    QCOMPARE(excel.CallTexts(),
             (QStringList{"create Application", "call Application.Workbooks()", "call Application.Workbooks.Add()",
                          "call Application.ActiveSheet()", "get Application.ActiveSheet.Cells(2,1)",
                          "call Application.ActiveSheet.Cells(2,1).AddressLocal()",
                          "get Application.ActiveSheet.Range(\"$A$2:$A$11\")",
                          "put Application.ActiveSheet.Range(\"$A$2:$A$11\").NumberFormat = \"@\"",
                          "get Application.ActiveSheet.Range(\"A1:$E$11\")",
                          "put Application.ActiveSheet.Range(\"A1:$E$11\").value = Array(0..10,0..4)",
                          "put Application.Visible = True"}));
    for (size_t i = 0; i < excel.Calls().size(); ++i) QCOMPARE(excel.Calls()[i].Index, i);
    // Cells with arguments is still a property read, while AddressLocal without any is a method
    // call: the kind follows how the caller asked, not the arguments.
    QCOMPARE(excel.Calls()[4].Kind, ScriptedCallKind::Get);
    QCOMPARE(excel.Calls()[5].Kind, ScriptedCallKind::Method);
    QCOMPARE(excel.Calls()[5].Object, std::string("Application.ActiveSheet.Cells(2,1)"));
}

void TestScriptedAutomation::keepsTheArgumentsThemselves() {
    ScriptedAutomation excel;
    excel.AnswerCellAddresses();
    ScopedAutomationProvider use("Excel.Application", excel.Factory());
    StartExcel();
    // Members are found whatever their case: "CELLS" finds Cells, and "Value" below finds the put
    // spelled "value".
    const std::vector<ScriptedCall> cells = excel.CallsOf("CELLS");
    QCOMPARE(cells.size(), size_t{1});
    QCOMPARE(cells[0].Values[0].VarType(), varInteger);  // row and column are 32-bit integers
    const std::vector<ScriptedCall> puts = excel.CallsOf("Value");
    QCOMPARE(puts.size(), size_t{1});
    // The recorded call keeps the array's elements, which its text does not show.
    QCOMPARE(puts[0].Values[0].AsArray()(0, 0).AsDouble(), 1.5);
    ScriptedAutomation other;
    const Variant root = other.Factory()();
    // One argument of each kind, to fix how it is written: 3.0 and 3 must stay distinct, and the
    // half day in 46009.5 shows as 12:00:00.
    root.Call("M", {3.0, int32_t{3}, Variant(), Variant::Null(), TDateTime{46009.5}, false});
    QCOMPARE(other.CallTexts().last(), QString("call Application.M(3.0,3,Empty,Null,#2025-12-18 12:00:00#,False)"));
}

void TestScriptedAutomation::failsAtACallIndex() {
    ScriptedAutomation excel;
    excel.AnswerCellAddresses();
    // Calls count from 0, with the creation first: 0 is the creation, 1 Workbooks, 2 Add and 3
    // ActiveSheet.
    excel.FailAt(3, "No sheet");  // call Application.ActiveSheet()
    ScopedAutomationProvider use("Excel.Application", excel.Factory());
    QCOMPARE(OleErrorOf(StartExcel), QString("No sheet"));
    // The failing call is recorded too, marked as failed, and nothing follows it because the error
    // leaves StartExcel.
    QCOMPARE(excel.Calls().size(), size_t{4});
    QVERIFY(excel.Calls().back().Failed);
    QCOMPARE(excel.Calls().back().Member, std::string("ActiveSheet"));
    QVERIFY(!excel.Calls()[2].Failed);
}

void TestScriptedAutomation::failsOnAnOccurrenceOfAMember() {
    ScriptedAutomation excel;
    excel.AnswerCellAddresses();
    // Occurrences count from 1, unlike call indexes, and the member's case does not matter.
    excel.FailOn("range", 2, "Range failed");  // the value range, not the format range
    ScopedAutomationProvider use("Excel.Application", excel.Factory());
    QCOMPARE(OleErrorOf(StartExcel), QString("Range failed"));
    QCOMPARE(excel.CallTexts().last(), QString("get Application.ActiveSheet.Range(\"A1:$E$11\")"));
    QCOMPARE(excel.CallsOf("NumberFormat").size(), size_t{1});
}

void TestScriptedAutomation::failsTheCreation() {
    ScriptedAutomation excel;
    // The creation is counted under this name, though its recorded text is "create Application".
    excel.FailOn("CreateOleObject", 1, "Excel is not installed");
    ScopedAutomationProvider use("Excel.Application", excel.Factory());
    QCOMPARE(OleErrorOf([] { CreateOleObject("Excel.Application"); }), QString("Excel is not installed"));
    QCOMPARE(OleErrorOf([] { CreateOleObject("Excel.Application"); }), QString("no error"));  // only the first
    QCOMPARE(excel.CallTexts(), (QStringList{"create Application", "create Application"}));
}

void TestScriptedAutomation::answersChosenValues() {
    // The argument names the root object, and so begins every path in the call texts; without it
    // the root is "Application".
    ScriptedAutomation office("ServiceManager");
    office.Answer("getByIndex", int32_t{7});
    // An answer can be worked out from the call. Object is the path of the object asked, without
    // the member itself, hence "ServiceManager.Cells!" below.
    office.Answer("AddressLocal", [](const ScriptedCall& call) { return Variant(call.Object + "!"); });
    const Variant root = office.Factory()();
    QCOMPARE(root.Call("GETBYINDEX", {int32_t{0}}).AsInteger(), 7);
    QCOMPARE(root.Call("Cells").Call("addresslocal").AsString(), std::string("ServiceManager.Cells!"));
    // Neither Sheets nor Item has an answer set, so each gives a new object that can be called in
    // turn, with its arguments kept in the path.
    const Variant child = root.Get("Sheets").Call("Item", {"Planilha1"});
    QCOMPARE(office.CallTexts().last(), QString("call ServiceManager.Sheets.Item(\"Planilha1\")"));
    // An object passed as an argument is written by its own path, here the root's name.
    child.Call("Use", {root});
    QCOMPARE(office.CallTexts().last(), QString("call ServiceManager.Sheets.Item(\"Planilha1\").Use(ServiceManager)"));
}

QTEST_GUILESS_MAIN(TestScriptedAutomation)
#include "test_scripted_automation.moc"
