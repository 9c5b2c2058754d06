// The provider registry and CreateOleObject; objects with a member table.

#include <QtTest>

#include "tests/support/OleErrorOf.h"
#include "platform/automation/Automation.h"
#include "platform/automation/DispatchObject.h"

namespace {

// An object with one read-only member, one property and a method taking two
// arguments.
class Counter : public DispatchObject {
public:
    // The member functions capture this, so they are good only while this object stays at its
    // address; CounterFactory builds it straight into a shared_ptr and never moves it.
    explicit Counter(int32_t id) : DispatchObject("Counter"), id_(id) {
        AddMember("Id", [this](Args&) { return Variant(id_); });
        // The second function is what makes a member writable. Id has none, so a Put on it must
        // raise an error, which memberErrorsNameTheMember relies on.
        AddMember(
            "Total", [this](Args&) { return Variant(total_); }, [this](Variant v) { total_ = v.AsInteger(); });
        AddMember("Add", [this](Args& a) {
            // Comes before the indexing below, so that a call with one argument ends in an error
            // naming Add instead of reading a[1].
            RequireArgs("Add", a, 2);
            total_ += a[0].AsInteger() + a[1].AsInteger();
            return Variant(total_);
        });
    }

private:
    int32_t id_;
    int32_t total_ = 0;
};

AutomationFactory CounterFactory(int32_t id) {
    // The id is captured by value because the factory is kept after this function returns. Each
    // call makes a new Counter, whose total starts at 0.
    return [id] { return Variant(std::shared_ptr<IDispatch>(std::make_shared<Counter>(id))); };
}

// Tells which factory answered: the id passed to CounterFactory comes back through the created
// object's Id member.
int32_t CreatedId(std::string_view progId) { return CreateOleObject(progId).Get("Id").AsInteger(); }

}  // namespace

class TestAutomation : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, even a failed one. Registrations outlast a test,
    // and an empty factory removes the entry, so the next test starts without one.
    void cleanup() { RegisterAutomationProvider("Test.Counter", {}); }
    void progIdsMatchWithoutRegardToCase();
    void unknownProgIdIsAnInvalidClassString();
    void registeringAgainReplacesAndEmptyRemoves();
    void scopedProviderRestoresThePreviousOne();
    void scopedProviderWithoutPreviousRemovesItself();
    void providerErrorsPassUnchanged();
    void membersMatchWithoutRegardToCase();
    void memberErrorsNameTheMember();
};

void TestAutomation::progIdsMatchWithoutRegardToCase() {
    RegisterAutomationProvider("Test.Counter", CounterFactory(1));
    QCOMPARE(CreatedId("Test.Counter"), 1);
    QCOMPARE(CreatedId("TEST.COUNTER"), 1);
    QCOMPARE(CreatedId("test.counter"), 1);
}

void TestAutomation::unknownProgIdIsAnInvalidClassString() {
    QCOMPARE(OleErrorOf([] { CreateOleObject("Test.Nothing"); }), QString("Invalid class string"));
    RegisterAutomationProvider("Test.Counter", CounterFactory(1));
    // A registered name that is only the beginning of the requested one must not match.
    QCOMPARE(OleErrorOf([] { CreateOleObject("Test.Counter2"); }), QString("Invalid class string"));
}

void TestAutomation::registeringAgainReplacesAndEmptyRemoves() {
    RegisterAutomationProvider("Test.Counter", CounterFactory(1));
    // The other spelling must reach the same entry. A second entry beside the first could still
    // answer with id 1.
    RegisterAutomationProvider("test.COUNTER", CounterFactory(2));
    QCOMPARE(CreatedId("Test.Counter"), 2);
    RegisterAutomationProvider("TEST.counter", {});
    QCOMPARE(OleErrorOf([] { CreateOleObject("Test.Counter"); }), QString("Invalid class string"));
}

void TestAutomation::scopedProviderRestoresThePreviousOne() {
    RegisterAutomationProvider("Test.Counter", CounterFactory(1));
    {
        ScopedAutomationProvider outer("TEST.Counter", CounterFactory(2));
        QCOMPARE(CreatedId("Test.Counter"), 2);
        {
            // Two scopes deep, each must put back what it found: ids go 1, 2, 3 on the way in and
            // 2, 1 on the way out.
            ScopedAutomationProvider inner("test.counter", CounterFactory(3));
            QCOMPARE(CreatedId("Test.Counter"), 3);
        }
        QCOMPARE(CreatedId("Test.Counter"), 2);
    }
    QCOMPARE(CreatedId("Test.Counter"), 1);
}

void TestAutomation::scopedProviderWithoutPreviousRemovesItself() {
    {
        ScopedAutomationProvider scoped("Test.Counter", CounterFactory(5));
        QCOMPARE(CreatedId("test.counter"), 5);
    }
    QCOMPARE(OleErrorOf([] { CreateOleObject("Test.Counter"); }), QString("Invalid class string"));
}

void TestAutomation::providerErrorsPassUnchanged() {
    // The factory itself throws, so the error arises inside CreateOleObject and must not turn into
    // the text for an unknown class.
    ScopedAutomationProvider failing("Test.Counter", []() -> Variant { throw EOleError("Server not started"); });
    QCOMPARE(OleErrorOf([] { CreateOleObject("Test.Counter"); }), QString("Server not started"));
}

void TestAutomation::membersMatchWithoutRegardToCase() {
    // Calls the factory directly, so the member tests need no registration.
    const Variant counter = CounterFactory(9)();
    QCOMPARE(counter.Call("ID").AsInteger(), 9);  // a method call reads like a get
    counter.Put("total", int32_t{10});
    // 10 was put into Total just before, so adding 1 and 2 returns 13, and the next line reads the
    // same stored sum.
    QCOMPARE(counter.Call("aDD", {int32_t{1}, int32_t{2}}).AsInteger(), 13);
    QCOMPARE(counter.Get("TOTAL").AsInteger(), 13);
}

void TestAutomation::memberErrorsNameTheMember() {
    const Variant counter = CounterFactory(9)();
    const QString unknown = OleErrorOf([&] { counter.Call("Frobnicate"); });
    // Only the names are checked, which leaves the wording of the message free; on failure the
    // whole text is printed.
    QVERIFY2(unknown.contains("Frobnicate") && unknown.contains("Counter"), qPrintable(unknown));
    const QString readOnly = OleErrorOf([&] { counter.Put("Id", int32_t{1}); });
    QVERIFY2(readOnly.contains("Id"), qPrintable(readOnly));
    const QString arguments = OleErrorOf([&] { counter.Call("Add", {int32_t{1}}); });
    QVERIFY2(arguments.contains("Add"), qPrintable(arguments));
}

QTEST_GUILESS_MAIN(TestAutomation)
#include "test_automation.moc"
