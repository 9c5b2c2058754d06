// Variant: conversions as automation makes them, value semantics of arrays,
// arrays with chosen bounds.

#include <QtTest>

#include "platform/automation/Automation.h"

// Checks how a Variant converts, copies, moves, compares and calls, and how VarArray handles
// bounds and rows made on demand. Conversions run from a table, with each result or refusal turned
// into text so that one comparison serves both; the metatype declaration lets the table hold
// Variant values. Ownership is tested by comparing addresses: the same element pointer after a
// move shows that nothing was copied. Arrays filled from a source are tested through a log that
// source and reader both write to, so the order of the entries shows when each row was made.
Q_DECLARE_METATYPE(Variant)

namespace {

// The converted value as text, or the error's class.
QString Converted(const Variant& value, TVarType target) {
    // Only EConvertError becomes text, so a table row can expect a refusal like any other result;
    // an exception of another type still escapes to the test.
    try {
        switch (target) {
        case varBoolean: return value.AsBoolean() ? "True" : "False";
        case varInteger: return QString::number(value.AsInteger());
        case varDouble: return QString::number(value.AsDouble(), 'g', 15);
        case varString: return QString::fromStdString(value.AsString());
        case varDate: return QString::number(value.AsDate().Value, 'g', 15);
        // No row expects "?", so a row with a target not handled above fails instead of passing
        // unnoticed.
        default: return "?";
        }
    } catch (const EConvertError&) {
        return "EConvertError";
    }
}

// Keeps the arguments of the last call it answers.
class Recorder : public IDispatch {
public:
    Variant Invoke(std::string_view, InvokeKind, std::vector<Variant> args) override {
        // Moving the vector keeps its Variants where they are, so an array inside keeps its
        // element buffer; putHandsTheArrayOverWithoutCopy depends on this.
        Args = std::move(args);
        return {};
    }
    std::vector<Variant> Args;
};

const TDateTime k18Dec2025{46009};  // 2025-12-18

}  // namespace

class TestVariant : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first, then runs conversions() once for each
    // row it added.
    void conversions_data();
    void conversions();
    void varTypes();
    void copyingAnArrayCopiesItsElements();
    void movingAnArrayKeepsItsElements();
    void putHandsTheArrayOverWithoutCopy();
    void copyingAnObjectSharesIt();
    void equality();
    void arrayBounds();
    void arrayIndexErrors();
    void rowsMadeWhenRead();
    void rowArraysMadeWhenRead();
    void callsNeedAnObject();
    void escolherValorCopiaOEscolhido();
};

void TestVariant::conversions_data() {
    QTest::addColumn<Variant>("value");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    // The values streamed into a row must have the types of the columns, in their order, which is
    // why the target goes in as an int and is cast back in conversions().
    const auto row = [](const char* name, Variant v, TVarType t, const QString& e) {
        QTest::newRow(name) << v << int(t) << e;
    };
    // An empty value gives the target's zero (False, 0, no text, day 0), while Null is refused for
    // all five targets.
    row("empty->boolean", Variant(), varBoolean, "False");
    row("empty->integer", Variant(), varInteger, "0");
    row("empty->string", Variant(), varString, "");
    row("empty->date", Variant(), varDate, "0");
    row("null->boolean", Variant::Null(), varBoolean, "EConvertError");
    row("null->integer", Variant::Null(), varInteger, "EConvertError");
    row("null->double", Variant::Null(), varDouble, "EConvertError");
    row("null->string", Variant::Null(), varString, "EConvertError");
    row("null->date", Variant::Null(), varDate, "EConvertError");
    // True counts as -1 in numbers, as in automation's own booleans, but as text it is the word.
    row("true->integer", Variant(true), varInteger, "-1");
    row("true->double", Variant(true), varDouble, "-1");
    row("true->string", Variant(true), varString, "True");
    row("false->string", Variant(false), varString, "False");
    row("int->boolean", Variant(int32_t{7}), varBoolean, "True");
    row("zero->boolean", Variant(int32_t{0}), varBoolean, "False");
    row("int->double", Variant(int32_t{-42}), varDouble, "-42");
    row("int->string", Variant(int32_t{-42}), varString, "-42");
    row("int->date", Variant(int32_t{46009}), varDate, "46009");
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; 2.6 is no tie and goes to
    // the nearest, 3.
    row("2.5->integer (to even)", Variant(2.5), varInteger, "2");
    row("3.5->integer (to even)", Variant(3.5), varInteger, "4");
    row("-2.5->integer (to even)", Variant(-2.5), varInteger, "-2");
    row("2.6->integer", Variant(2.6), varInteger, "3");
    // 3e9 is above the int32 maximum of 2147483647 and must raise an error, not wrap round.
    row("double too large->integer", Variant(3e9), varInteger, "EConvertError");
    row("double->boolean", Variant(0.25), varBoolean, "True");
    row("double->string", Variant(1234.5), varString, "1234.5");
    // The sum is really 0.30000000000000004; fifteen significant digits round it to 0.3.
    row("double->string 15 digits", Variant(0.1 + 0.2), varString, "0.3");
    row("text->integer", Variant(" 12 "), varInteger, "12");
    // Leading zeros don't switch the text to octal, which would give 5349 here.
    row("text with zeros->integer", Variant("0012345"), varInteger, "12345");
    row("text->double", Variant("-12.75"), varDouble, "-12.75");
    row("text with comma->double", Variant("1,5"), varDouble, "EConvertError");
    row("letters->integer", Variant("abc"), varInteger, "EConvertError");
    row("empty text->integer", Variant(""), varInteger, "EConvertError");
    // Words are matched without regard to case or outer spaces, and numeric text goes by its
    // value; another word, such as "yes", is an error.
    row("text true->boolean", Variant("TRUE"), varBoolean, "True");
    row("text false->boolean", Variant(" false "), varBoolean, "False");
    row("text number->boolean", Variant("0"), varBoolean, "False");
    row("text yes->boolean", Variant("yes"), varBoolean, "EConvertError");
    row("text date->date", Variant("18/12/2025"), varDate, "46009");
    // The time is a fraction of a day: noon adds 0.5, and 18:00 without a date is 18/24 = 0.75 on
    // day 0.
    row("text iso date and time->date", Variant("2025-12-18 12:00"), varDate, "46009.5");
    row("text time->date", Variant("18:00:00"), varDate, "0.75");
    // A day the month doesn't have is refused rather than carried over into March.
    row("text 31 February->date", Variant("31/02/2025"), varDate, "EConvertError");
    row("text word->date", Variant("today"), varDate, "EConvertError");
    // A date with no fraction prints without a time; the next row's 0.75 adds 18:00:00.
    row("date->string", Variant(k18Dec2025), varString, "18/12/2025");
    row("date and time->string", Variant(TDateTime{46009.75}), varString, "18/12/2025 18:00:00");
    row("date->double", Variant(TDateTime{46009.75}), varDouble, "46009.75");
    row("date->integer (to even)", Variant(TDateTime{46009.5}), varInteger, "46010");
    row("array->string", VarArrayCreate({{0, 1}}), varString, "EConvertError");
    row("array->integer", VarArrayCreate({{0, 1}}), varInteger, "EConvertError");
    row("object->string", Variant(std::shared_ptr<IDispatch>(std::make_shared<Recorder>())), varString,
        "EConvertError");
}

void TestVariant::conversions() {
    QFETCH(Variant, value);
    QFETCH(int, target);
    QFETCH(QString, expected);
    QCOMPARE(Converted(value, TVarType(target)), expected);
}

void TestVariant::varTypes() {
    QCOMPARE(Variant().VarType(), varEmpty);
    QCOMPARE(Variant::Null().VarType(), varNull);
    QCOMPARE(Variant(true).VarType(), varBoolean);
    QCOMPARE(Variant(int32_t{1}).VarType(), varInteger);
    QCOMPARE(Variant(1.0).VarType(), varDouble);
    // A literal is a pointer, which C++ converts to bool more readily than to std::string, so this
    // guards against text turning into a boolean.
    QCOMPARE(Variant("a").VarType(), varString);
    QCOMPARE(Variant(std::string("a")).VarType(), varString);
    QCOMPARE(Variant(k18Dec2025).VarType(), varDate);
    QCOMPARE(VarArrayCreate({{0, 0}}).VarType(), varArray);
    QCOMPARE(Variant(std::shared_ptr<IDispatch>(std::make_shared<Recorder>())).VarType(), varDispatch);
}

void TestVariant::copyingAnArrayCopiesItsElements() {
    Variant original = VarArrayCreate({{0, 1}, {0, 1}});
    original.AsArray()(0, 0) = VarArrayCreate({{1, 2}});  // an array inside an array
    original.AsArray()(0, 0).AsArray()(1) = "inner";
    original.AsArray()(1, 1) = "outer";

    // The copy must reach the nested array too: both levels are changed in the copy below, and the
    // original has to keep "outer" and "inner".
    Variant copy = original;
    copy.AsArray()(1, 1) = "changed";
    copy.AsArray()(0, 0).AsArray()(1) = "changed";
    QCOMPARE(original.AsArray()(1, 1).AsString(), std::string("outer"));
    QCOMPARE(original.AsArray()(0, 0).AsArray()(1).AsString(), std::string("inner"));

    // Assignment is a separate path from copy construction. Equal contents at different addresses
    // show that the target got an array of its own.
    Variant assigned;
    assigned = original;
    QVERIFY(assigned == original);
    QVERIFY(&assigned.AsArray() != &original.AsArray());
}

void TestVariant::movingAnArrayKeepsItsElements() {
    Variant original = VarArrayCreate({{0, 1000}, {0, 4}});
    // This pointer is only compared, never read through; finding it again after each move proves
    // that the 1001 * 5 = 5005 elements stayed in place.
    const Variant* elements = original.AsArray().Elements().data();
    Variant moved = std::move(original);
    QCOMPARE(moved.AsArray().Elements().data(), elements);
    Variant assigned;
    assigned = std::move(moved);
    QCOMPARE(assigned.AsArray().Elements().data(), elements);
}

void TestVariant::putHandsTheArrayOverWithoutCopy() {
    auto recorder = std::make_shared<Recorder>();
    const Variant object{std::shared_ptr<IDispatch>(recorder)};
    Variant values = VarArrayCreate({{0, 100}, {0, 4}});
    const Variant* elements = values.AsArray().Elements().data();
    // The array passes from values through Put into Invoke's arguments and on into Args; a copy at
    // any step would change the element address checked below.
    object.Put("Value", std::move(values));
    QCOMPARE(recorder->Args.size(), size_t{1});
    QCOMPARE(recorder->Args[0].AsArray().Elements().data(), elements);
}

void TestVariant::copyingAnObjectSharesIt() {
    auto recorder = std::make_shared<Recorder>();
    const Variant a{std::shared_ptr<IDispatch>(recorder)};
    const Variant b = a;
    QCOMPARE(b.AsDispatch().get(), recorder.get());
    QVERIFY(a == b);
    // Objects are equal by identity: a second Recorder in the same state is still a different
    // value.
    QVERIFY(!(a == Variant(std::shared_ptr<IDispatch>(std::make_shared<Recorder>()))));
}

// The chooser between two values: a copy of the chosen one, both left as they were.
void TestVariant::escolherValorCopiaOEscolhido() {
    // The two values differ in type, so picking the wrong one would fail on the conversion or the
    // comparison.
    Variant primeiro(std::string("um")), segundo(int32_t(2));
    QCOMPARE(EscolherValor(true, primeiro, segundo).AsString(), std::string("um"));
    QCOMPARE(EscolherValor(false, primeiro, segundo).AsInteger(), 2);
    QCOMPARE(primeiro.AsString(), std::string("um"));
    QCOMPARE(segundo.AsInteger(), 2);
}

void TestVariant::equality() {
    QVERIFY(Variant(int32_t{1}) == Variant(int32_t{1}));
    QVERIFY(!(Variant(int32_t{1}) == Variant(1.0)));  // same number, other type
    // Empty and Null are different values, yet Null equals Null, unlike in SQL.
    QVERIFY(!(Variant() == Variant::Null()));
    QVERIFY(Variant::Null() == Variant::Null());
    QVERIFY(Variant(k18Dec2025) == Variant(TDateTime{46009}));
    Variant a = VarArrayCreate({{0, 1}});
    Variant b = VarArrayCreate({{0, 1}});
    QVERIFY(a == b);
    b.AsArray()(1) = "x";
    QVERIFY(!(a == b));
    QVERIFY(!(VarArrayCreate({{0, 1}}) == VarArrayCreate({{1, 2}})));  // same size, other bounds
}

void TestVariant::arrayBounds() {
    // Dimensions are numbered from 1 in LowBound and HighBound. Rows 1 to 3 and columns 0 to 4
    // give 3 * 5 = 15 elements.
    VarArray array({{1, 3}, {0, 4}});
    QCOMPARE(array.DimCount(), 2);
    QCOMPARE(array.LowBound(1), 1);
    QCOMPARE(array.HighBound(1), 3);
    QCOMPARE(array.LowBound(2), 0);
    QCOMPARE(array.HighBound(2), 4);
    QCOMPARE(array.Count(), size_t{15});
    for (const Variant& element : array.Elements()) QVERIFY(element.IsEmpty());
    array(2, 3) = int32_t{23};
    // Element (2, 3) lies at (2 - 1) * 5 + (3 - 0) = 8, since each index counts from its own low
    // bound.
    QCOMPARE(array.Elements()[1 * 5 + 3].AsInteger(), 23);  // the last index runs fastest
    // A high bound exactly one below the low one is valid and means no elements;
    // arrayIndexErrors() shows that {3, 1} is refused.
    QCOMPARE(VarArray({{5, 4}}).Count(), size_t{0});        // an empty dimension
    VarArray negative({{-2, 2}});
    negative(-2) = "first";
    QCOMPARE(negative.Elements().front().AsString(), std::string("first"));
}

// An array from a source of rows makes none until read; a copy (or an
// element) makes them all, once, in order; a reader by rows gets each row
// made just before it, and the array holds nothing after.
void TestVariant::rowsMadeWhenRead() {
    QStringList log;
    const auto source = [&log](int32_t row, std::vector<Variant>& cells) {
        log << QString("make %1").arg(row);
        // The vector arrives already sized to the columns, so the source only fills it; row 2
        // gives 20 and 21.
        for (size_t j = 0; j < cells.size(); ++j) cells[j] = int32_t(row * 10 + int32_t(j));
    };
    Variant lazy(VarArray::FromRows({1, 3}, {0, 1}, source));
    // The count comes from the bounds alone, 3 * 2, and must not make any row.
    QCOMPARE(lazy.AsArray().Count(), size_t(6));
    QVERIFY(lazy.AsArray().HasUnreadRows());
    QVERIFY(log.isEmpty());

    // Copying fills the original as well: three log entries, not six, show that both ended up with
    // rows made only once.
    const Variant copy = lazy;
    QCOMPARE(log, (QStringList{"make 1", "make 2", "make 3"}));
    QVERIFY(!lazy.AsArray().HasUnreadRows());
    Variant expected = VarArrayCreate({{1, 3}, {0, 1}});
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 0; j <= 1; ++j) expected.AsArray()(i, j) = int32_t(i * 10 + j);
    QVERIFY(copy == expected && lazy == expected);

    log.clear();
    VarArray byRows = VarArray::FromRows({1, 3}, {0, 1}, source);
    byRows.TakeRows([&](int32_t row, std::vector<Variant>& cells) {
        log << QString("read %1: %2").arg(row).arg(cells[1].AsInteger());
    });
    // The alternating entries prove that a row is read before the next is made, so the rows are
    // never all made ahead of the reading.
    QCOMPARE(log, (QStringList{"make 1", "read 1: 11", "make 2", "read 2: 21", "make 3", "read 3: 31"}));
    // Once its rows are taken the array is spent: reading an element or taking the rows again
    // raises an error instead of giving empty values.
    QVERIFY_THROWS_EXCEPTION(EOleError, byRows(1, 0));
    QVERIFY_THROWS_EXCEPTION(EOleError, byRows.TakeRows([](int32_t, std::vector<Variant>&) {}));
    QVERIFY_THROWS_EXCEPTION(EOleError, VarArray::FromRows({1, -5}, {0, 1}, source));
}

// A one-dimensional array from a source: each element is a row of its own
// (here a row array, as setDataArray takes them), made once, in order, only
// when read; an element read makes every row first, as for two dimensions.
void TestVariant::rowArraysMadeWhenRead() {
    QStringList log;
    const auto source = [&log](int32_t row, std::vector<Variant>& element) {
        // The log marks an element that doesn't arrive as one empty Variant, so anything left over
        // from the previous row would break the expected entries.
        log << QString("make %1%2").arg(row).arg(element.size() == 1 && element[0].IsEmpty() ? "" : " (not empty)");
        VarArray cells({{0, 1}});
        cells(0) = int32_t(row * 10);
        cells(1) = std::to_string(row);
        element[0] = std::move(cells);
    };
    Variant expected = VarArrayCreate({{0, 2}});
    for (int32_t r = 0; r <= 2; ++r) {
        VarArray cells({{0, 1}});
        cells(0) = int32_t(r * 10);
        cells(1) = std::to_string(r);
        expected.AsArray()(r) = std::move(cells);
    }

    VarArray byRows = VarArray::FromRows({0, 2}, source);
    QCOMPARE(byRows.DimCount(), 1);
    QCOMPARE(byRows.Count(), size_t(3));
    QVERIFY(byRows.HasUnreadRows() && log.isEmpty());
    byRows.TakeRows([&](int32_t row, std::vector<Variant>& element) {
        // A failed QCOMPARE returns from this lambda only, not from the test; the missing "read"
        // entry then shows up in the log comparison too.
        QCOMPARE(element.size(), size_t(1));
        log << QString("read %1: %2").arg(row).arg(QString::fromStdString(element[0].AsArray()(1).AsString()));
    });
    QCOMPARE(log, (QStringList{"make 0", "read 0: 0", "make 1", "read 1: 1", "make 2", "read 2: 2"}));
    QVERIFY_THROWS_EXCEPTION(EOleError, byRows(0));

    log.clear();
    Variant lazy(VarArray::FromRows({0, 2}, source));
    // Reading only the last element still makes rows 0 and 1 before it; row 2 holds 2 * 10 = 20.
    QCOMPARE(lazy.AsArray()(2).AsArray()(0).AsInteger(), 20);
    QCOMPARE(log, (QStringList{"make 0", "make 1", "make 2"}));
    QVERIFY(!lazy.AsArray().HasUnreadRows());
    // The second comparison starts from an unread array, so equality has to make the rows itself.
    // It adds to the log, which is why the log is checked before it.
    QVERIFY(lazy == expected && Variant(VarArray::FromRows({0, 2}, source)) == expected);
    QVERIFY_THROWS_EXCEPTION(EOleError, VarArray::FromRows({3, 1}, source));
}

void TestVariant::arrayIndexErrors() {
    VarArray array({{1, 3}, {0, 4}});
    // One index at a time leaves its range: the row below 1, the row above 3, then the column
    // above 4.
    QVERIFY_THROWS_EXCEPTION(EOleError, array(0, 0));
    QVERIFY_THROWS_EXCEPTION(EOleError, array(4, 0));
    QVERIFY_THROWS_EXCEPTION(EOleError, array(1, 5));
    QVERIFY_THROWS_EXCEPTION(EOleError, array(1));  // two dimensions, one index
    QVERIFY_THROWS_EXCEPTION(EOleError, VarArray({{1, 3}})(1, 1));
    QVERIFY_THROWS_EXCEPTION(EOleError, VarArray({{3, 1}}));
    QVERIFY_THROWS_EXCEPTION(EOleError, VarArray({}));
    // Asking a non-array for its array is a failed conversion, hence EConvertError and not the
    // EOleError of a bad index.
    QVERIFY_THROWS_EXCEPTION(EConvertError, Variant(int32_t{1}).AsArray());
}

void TestVariant::callsNeedAnObject() {
    QVERIFY_THROWS_EXCEPTION(EOleError, Variant("text").Call("Anything"));
    QVERIFY_THROWS_EXCEPTION(EOleError, Variant().Get("Anything"));
    // A Variant that holds a null object pointer must raise the same error as one that holds no
    // object.
    QVERIFY_THROWS_EXCEPTION(EOleError, Variant(std::shared_ptr<IDispatch>()).Put("Anything", true));
}

QTEST_GUILESS_MAIN(TestVariant)
#include "test_variant.moc"
