#pragma once
// A scripted automation provider for tests: it records every call made on
// its objects, in order, answers with scripted objects or chosen values, and
// fails at a chosen call.
//
//   ScriptedAutomation excel;                       // root object "Application"
//   excel.AnswerCellAddresses();                    // Cells(2,1).AddressLocal -> "$A$2"
//   excel.FailOn("ActiveSheet");                    // or FailAt(3), by index
//   ScopedAutomationProvider use("Excel.Application", excel.Factory());
//   ... run the code under test ...
//   QCOMPARE(excel.CallTexts(), (QStringList{...}));
//
// Each call is recorded as text:
//   create Application                                  the creation (index 0)
//   call Application.Workbooks()                        a method
//   get Application.ActiveSheet.Cells(2,1)              a property get
//   put Application.ActiveSheet.Range("A1:$E$4").value = Array(0..3,0..4)
// Arguments are rendered as: 2 (integer), 2.5 or 3.0 (double), "text",
// True/False, Empty, Null, #2026-12-18 14:03:07# (date), Array(low..high,...)
// and, for a scripted object, its path.
//
// By default a method or a get returns a new scripted object named after the
// member and its arguments ("Workbooks", "Cells(2,1)", "Range(\"$B$2:$B$11\")"),
// whose path is its parent's path, a ".", and that name.
//
// The ScriptedAutomation must outlive the calls: once it is gone its objects
// raise EOleError.

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"

enum class ScriptedCallKind { Create, Method, Get, Put };

struct ScriptedCall {
    size_t Index = 0;    // position in the record, from 0
    std::string Object;  // path of the object called on; empty for the creation
    std::string Member;  // as the caller spelled it; "CreateOleObject" for the creation
    ScriptedCallKind Kind = ScriptedCallKind::Method;
    std::vector<std::string> Args;    // the arguments rendered as text (a put: its value)
    std::vector<Variant> Values;      // the arguments themselves
    std::vector<Variant> ObjectArgs;  // the arguments of the call that made the object called on
    bool Failed = false;              // it raised the scripted error
    std::string Text() const;
};

class ScriptedAutomation {
public:
    using Answerer = std::function<Variant(const ScriptedCall&)>;

    explicit ScriptedAutomation(std::string rootName = "Application");

    // The provider to register: every creation is recorded and returns the
    // root object (the same one each time).
    AutomationFactory Factory();

    const std::vector<ScriptedCall>& Calls() const;
    QStringList CallTexts() const;
    // The calls of one member (any letter case), in order.
    std::vector<ScriptedCall> CallsOf(std::string_view member) const;

    // The call with this index (see ScriptedCall::Index) raises
    // EOleError(message); it is still recorded, with Failed set.
    void FailAt(size_t index, std::string message = "Scripted failure");
    // The occurrence-th call (from 1) of member, in any letter case, raises
    // EOleError(message). "CreateOleObject" is the creation.
    void FailOn(std::string member, int occurrence = 1, std::string message = "Scripted failure");

    // Every method or get of member (any letter case, on any object)
    // answers value, or what answer returns for the call, instead of a new
    // scripted object.
    void Answer(std::string member, Variant value);
    void Answer(std::string member, Answerer answer);
    // "Address" and "AddressLocal" on an object made by Cells(row, column)
    // answer the cell's absolute address, "$A$2" for Cells(2,1).
    void AnswerCellAddresses();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<IDispatch> root_;  // the state holds it weakly
};
