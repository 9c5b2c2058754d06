/*
 * Stands in for an automation server by turning each call on its objects into a record entry and
 * an answer. The factory hands out the root object, and a call on it, or on an object it led to,
 * passes through ScriptedObject::Invoke, which renders the arguments, records the call in the
 * shared State and then picks the result. State also holds the scripted failures and answers, so
 * these must be set before the calls they concern. Objects and factory reach State through weak
 * pointers, and calling them after ScriptedAutomation is gone raises EOleError.
 */
#include "tests/support/ScriptedAutomation.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "platform/automation/DispatchObject.h"
#include "platform/automation/excel/CellAddress.h"

namespace {

struct Failure {
    std::string Message;
};

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

}  // namespace

// Shared by the ScriptedAutomation, which owns it, and by its objects and factory, which lock it
// for the length of one call. Member keys are stored in lower case, so lookups must lower theirs
// too.
struct ScriptedAutomation::State {
    std::string RootName;
    std::vector<ScriptedCall> Calls;
    std::map<size_t, Failure> FailuresAt;
    std::map<std::pair<std::string, int>, Failure> FailuresOn;  // (lower-case member, occurrence)
    std::map<std::string, Answerer> Answers;                    // lower-case member
    std::weak_ptr<IDispatch> Root;                              // owned by ScriptedAutomation

    // Records the call; raises when the script says it fails.
    const ScriptedCall& Record(ScriptedCall call) {
        // The index is the size before the call is added, so the first call gets 0.
        call.Index = Calls.size();
        const std::string member = LowerCaseName(call.Member);
        int occurrence = 0;
        // Counts the earlier calls of the same member on any object. With two "Cells" calls
        // recorded, occurrence is 2 and the new call is looked up below as the third.
        for (const ScriptedCall& c : Calls) occurrence += LowerCaseName(c.Member) == member;
        const Failure* failure = Find(FailuresAt, call.Index);
        // A failure set by index wins over one set by member.
        if (!failure) failure = Find(FailuresOn, std::pair(member, occurrence + 1));
        call.Failed = failure != nullptr;
        // Stored before the throw, so a failing call still appears in the record and still counts
        // as an occurrence. The reference returned below points into Calls and holds only until
        // the next call is recorded.
        Calls.push_back(std::move(call));
        if (failure) throw EOleError(failure->Message);
        return Calls.back();
    }

    template <class K>
    static const Failure* Find(const std::map<K, Failure>& failures, const K& key) {
        const auto found = failures.find(key);
        return found == failures.end() ? nullptr : &found->second;
    }
};

namespace {

// An object known by its path alone; it has no real members and accepts any name. origin_ keeps
// the arguments of the call that made it, so that a later call on it can tell, for example, which
// cell it stands for.
class ScriptedObject : public IDispatch {
public:
    ScriptedObject(std::weak_ptr<ScriptedAutomation::State> state, std::string path, std::vector<Variant> origin)
        : state_(std::move(state)), path_(std::move(path)), origin_(std::move(origin)) {}

    const std::string& Path() const { return path_; }

    Variant Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) override;

private:
    // Weak: the record holds objects passed as arguments, and these must not
    // keep the record alive.
    std::weak_ptr<ScriptedAutomation::State> state_;
    std::string path_;
    std::vector<Variant> origin_;
};

std::string DoubleText(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    // Marks a whole double apart from an integer: 3.0 prints as "3" and becomes "3.0", while 2.5
    // and 1e+20 already show what they are. Infinity and NaN stay as printed.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string Rendered(const Variant& value) {
    switch (value.VarType()) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varBoolean: return value.AsBoolean() ? "True" : "False";
    case varInteger: return std::to_string(value.AsInteger());
    case varDouble: return DoubleText(value.AsDouble());
    case varString: return "\"" + value.AsString() + "\"";
    case varDate: return "#" + FormatDateTime("yyyy-MM-dd hh:nn:ss", value.AsDate(), '-') + "#";
    case varArray: {
        const VarArray& array = value.AsArray();
        std::vector<std::string> bounds;
        // Dimensions count from 1. An array of 4 rows by 5 columns, both from 0, gives
        // "Array(0..3,0..4)"; its contents are left out of the text.
        for (int dim = 1; dim <= array.DimCount(); ++dim)
            bounds.push_back(std::to_string(array.LowBound(dim)) + ".." + std::to_string(array.HighBound(dim)));
        return "Array(" + Joined(bounds) + ")";
    }
    case varDispatch: {
        // A dispatch object of another class has no path to show and is rendered as plain
        // "Object".
        const auto* object = dynamic_cast<const ScriptedObject*>(value.AsDispatch().get());
        return object ? object->Path() : "Object";
    }
    }
    return "?";
}

ScriptedCallKind KindOf(InvokeKind kind) {
    switch (kind) {
    case InvokeKind::Method: return ScriptedCallKind::Method;
    case InvokeKind::PropertyGet: return ScriptedCallKind::Get;
    default: return ScriptedCallKind::Put;
    }
}

Variant ScriptedObject::Invoke(std::string_view member, InvokeKind kind, std::vector<Variant> args) {
    const auto state = state_.lock();
    if (!state) throw EOleError("The scripted automation provider is gone");
    ScriptedCall call;
    call.Object = path_;
    call.Member = std::string(member);
    call.Kind = KindOf(kind);
    for (Variant& arg : args) {
        // An array made row by row is read during the call, as a server reads it.
        if (arg.VarType() == varArray) arg.AsArray().Elements();
        call.Args.push_back(Rendered(arg));
    }
    // Moved only after the loop has rendered them. The record then keeps the values themselves
    // beside their text, for answerers that need to compute with them.
    call.Values = std::move(args);
    call.ObjectArgs = origin_;
    const ScriptedCall& recorded = state->Record(std::move(call));
    // A put returns Empty before the answers are looked up, so a scripted answer has no effect on
    // it.
    if (kind == InvokeKind::PropertyPut) return {};
    const auto answer = state->Answers.find(LowerCaseName(member));
    if (answer != state->Answers.end()) return answer->second(recorded);
    // With no answer set, the result is a new object. Cells(2,1) on "Application.ActiveSheet"
    // gives the path "Application.ActiveSheet.Cells(2,1)" and the origin values 2 and 1; without
    // arguments the name is the bare member.
    const std::string name = recorded.Args.empty() ? recorded.Member
                                                   : recorded.Member + "(" + Joined(recorded.Args) + ")";
    return Variant(
        std::shared_ptr<IDispatch>(std::make_shared<ScriptedObject>(state_, path_ + "." + name, recorded.Values)));
}

}  // namespace

std::string ScriptedCall::Text() const {
    switch (Kind) {
    case ScriptedCallKind::Create: return "create " + Joined(Args);
    case ScriptedCallKind::Method: return "call " + Object + "." + Member + "(" + Joined(Args) + ")";
    case ScriptedCallKind::Get: return "get " + Object + "." + Member + (Args.empty() ? "" : "(" + Joined(Args) + ")");
    case ScriptedCallKind::Put: return "put " + Object + "." + Member + " = " + Joined(Args);
    }
    return {};
}

ScriptedAutomation::ScriptedAutomation(std::string rootName) : state_(std::make_shared<State>()) {
    state_->RootName = std::move(rootName);
    root_ = std::make_shared<ScriptedObject>(state_, state_->RootName, std::vector<Variant>{});
    // The state must exist before the root, which points back to it; the root is then made known
    // to the state for the factory to find.
    state_->Root = root_;
}

AutomationFactory ScriptedAutomation::Factory() {
    // The factory may outlive this object in the registry: it holds the
    // state weakly.
    return [weak = std::weak_ptr<State>(state_)]() {
        const auto state = weak.lock();
        const auto root = state ? state->Root.lock() : nullptr;
        if (!root) throw EOleError("The scripted automation provider is gone");
        ScriptedCall call;
        call.Member = "CreateOleObject";
        call.Kind = ScriptedCallKind::Create;
        call.Args = {state->RootName};
        // Recorded before the root is returned, so a failure scripted for the creation raises here
        // and the caller gets no object.
        state->Record(std::move(call));
        return Variant(root);
    };
}

const std::vector<ScriptedCall>& ScriptedAutomation::Calls() const { return state_->Calls; }

QStringList ScriptedAutomation::CallTexts() const {
    QStringList texts;
    for (const ScriptedCall& call : state_->Calls) texts << QString::fromStdString(call.Text());
    return texts;
}

std::vector<ScriptedCall> ScriptedAutomation::CallsOf(std::string_view member) const {
    std::vector<ScriptedCall> calls;
    for (const ScriptedCall& call : state_->Calls)
        if (LowerCaseName(call.Member) == LowerCaseName(member)) calls.push_back(call);
    return calls;
}

void ScriptedAutomation::FailAt(size_t index, std::string message) { state_->FailuresAt[index] = {std::move(message)}; }

void ScriptedAutomation::FailOn(std::string member, int occurrence, std::string message) {
    // Setting the same member and occurrence again replaces the earlier message.
    state_->FailuresOn[{LowerCaseName(member), occurrence}] = {std::move(message)};
}

void ScriptedAutomation::Answer(std::string member, Variant value) {
    // Wraps the fixed value in an answerer, so Invoke has a single kind of answer to deal with.
    Answer(std::move(member), [value = std::move(value)](const ScriptedCall&) { return value; });
}

void ScriptedAutomation::Answer(std::string member, Answerer answer) {
    state_->Answers[LowerCaseName(member)] = std::move(answer);
}

void ScriptedAutomation::AnswerCellAddresses() {
    const Answerer address = [](const ScriptedCall& call) {
        // ObjectArgs holds the row and column given to Cells. For Cells(2,1) they are 2 and 1,
        // which give "$A$2"; an object made with any other number of arguments has no cell address
        // to answer.
        if (call.ObjectArgs.size() != 2) throw EOleError("Address asked of an object not made by Cells(row, column)");
        return Variant(AbsoluteAddress(call.ObjectArgs[0].AsInteger(), call.ObjectArgs[1].AsInteger()));
    };
    Answer("Address", address);
    Answer("AddressLocal", address);
}
