/*
 * Implements a value of varying type: its conversions, its calls on automation objects, and arrays
 * with chosen lower bounds. Conversions between types go through AsDouble and small text parsers,
 * and raise EConvertError when the held value has no counterpart. An array either holds its
 * elements or a row source that can produce them. MakeRows turns the second state into the first,
 * while TakeRows hands the rows out once and leaves the array spent. Copying, comparing or
 * indexing can therefore run the source, even on a const array.
 */
#include "platform/automation/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/automation/Automation.h"
#include "platform/automation/DispatchObject.h"

namespace {

const char* TypeName(TVarType type) {
    static const char* const names[] = {"Empty",  "Null", "Boolean", "Integer", "Double",
                                        "String", "Date", "Array",   "Dispatch"};
    return names[type];
}

[[noreturn]] void CannotConvert(TVarType from, TVarType to) {
    throw EConvertError(std::string("Could not convert variant of type (") + TypeName(from) + ") into type (" +
                        TypeName(to) + ")");
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A number written with "." as the decimal point, blanks around it allowed;
// the user's locale plays no part.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trimmed(text);
    // from_chars accepts a leading "-" but no "+", so one "+" is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at the "a" and gives no number. A value outside
    // the range of double fails through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the digits of a date or time field; false when a digit is missing.
bool ReadField(std::string_view& text, int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    // Digits beyond maxDigits stay in text for the caller, which then fails on its next separator
    // or on the leftover.
    while (digits < maxDigits && !text.empty() && text.front() >= '0' && text.front() <= '9') {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

bool Expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "dd/MM/yyyy" or "yyyy-MM-dd".
bool ReadDate(std::string_view& text, TDateParts& p) {
    int first = 0;
    const size_t before = text.size();
    if (!ReadField(text, 4, first)) return false;
    // The number of leading digits picks the form: exactly four are a year, as in "2024-03-05",
    // fewer are a day, as in "5/3/2024". The comma expression stores the year only once the rest
    // has matched.
    if (before - text.size() == 4)
        return Expect(text, '-') && ReadField(text, 2, p.Month) && Expect(text, '-') && ReadField(text, 2, p.Day) &&
               (p.Year = first, true);
    p.Day = first;
    return Expect(text, '/') && ReadField(text, 2, p.Month) && Expect(text, '/') && ReadField(text, 4, p.Year);
}

// "hh:nn" or "hh:nn:ss".
bool ReadTime(std::string_view& text, TDateParts& p) {
    if (!ReadField(text, 2, p.Hour) || !Expect(text, ':') || !ReadField(text, 2, p.Minute)) return false;
    // Seconds may be missing only if the text ends after the minutes; p.Second then keeps its
    // initial value.
    return text.empty() || (Expect(text, ':') && ReadField(text, 2, p.Second));
}

// A date, a time of day, or both separated by a blank.
std::optional<TDateTime> ParseDate(std::string_view text) {
    text = Trimmed(text);
    TDateParts p;
    std::string_view rest = text;
    const bool hasDate = ReadDate(rest, p);
    if (!hasDate) {
        // The failed attempt may have consumed text and set fields: "10:30" reads 10 as the day
        // before missing its "/". Both start afresh for the time.
        p = TDateParts{};
        rest = text;
    } else if (!rest.empty() && !Expect(rest, ' ')) return std::nullopt;
    if (!rest.empty() && !ReadTime(rest, p)) return std::nullopt;
    // Rejects leftovers, as in "10:30:15x", and blank text, which has neither date nor time.
    if (!rest.empty() || (!hasDate && text.empty())) return std::nullopt;
    // Fields that are well formed but refused by EncodeDateTime count as unreadable text, so
    // AsDate reports its usual conversion error.
    try {
        return EncodeDateTime(p);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

bool SameText(std::string_view a, std::string_view b) { return LowerCaseName(a) == LowerCaseName(b); }

// Rounds to the nearest integer, halves to the even neighbour.
int32_t RoundToInteger(double value, TVarType from) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    // The range test is negated so that NaN, which fails both comparisons, is refused too; casting
    // it would be undefined.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw EConvertError(std::string("Overflow while converting variant of type (") + TypeName(from) +
                            ") into type (Integer)");
    return static_cast<int32_t>(r);
}

std::string DoubleText(double value) {
    char buffer[32];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written "0.3". The longest
    // results, such as "-1.23456789012345e-308", fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string DateText(TDateTime value) {
    // The whole part counts days and the fraction is the time of day. 0.5 has no day part and
    // gives the time alone, whereas 0 is written as a date.
    const double days = std::trunc(value.Value);
    const bool hasTime = value.Value != days;
    if (days == 0 && hasTime) return FormatDateTime("hh:nn:ss", value);
    return FormatDateTime(hasTime ? "dd/MM/yyyy hh:nn:ss" : "dd/MM/yyyy", value);
}

}  // namespace

Variant::Variant(VarArray array) : v_(std::make_unique<VarArray>(std::move(array))) {}

Variant::Variant(std::shared_ptr<IDispatch> object) : v_(std::move(object)) {}

// Null is not Empty: AsBoolean, AsDouble, AsString and AsDate refuse it, while they read Empty as
// false, 0, empty text and day 0.
Variant Variant::Null() {
    Variant v;
    v.v_ = NullTag{};
    return v;
}

// Arrays are copied element by element, since their owning pointer cannot be copied. A copied
// object reference still points to the same object.
Variant::Variant(const Variant& other) {
    if (const auto* array = std::get_if<ArrayBox>(&other.v_)) {
        v_ = std::make_unique<VarArray>(**array);
        return;
    }
    std::visit(
        [this](const auto& value) {
            // The assignment would not compile for ArrayBox, hence if constexpr; arrays have
            // already returned above.
            if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, ArrayBox>) v_ = value;
        },
        other.v_);
}

Variant& Variant::operator=(const Variant& other) {
    // The copy is complete before this value changes, so a copy that throws leaves the old value
    // in place.
    if (this != &other) *this = Variant(other);
    return *this;
}

Variant::~Variant() = default;

// Relies on TVarType numbering its values in the order of the alternatives of v_; TypeName's table
// must follow the same order.
TVarType Variant::VarType() const { return static_cast<TVarType>(v_.index()); }

bool Variant::AsBoolean() const {
    switch (VarType()) {
    case varEmpty: return false;
    case varBoolean: return std::get<bool>(v_);
    case varInteger: return std::get<int32_t>(v_) != 0;
    case varDouble: return std::get<double>(v_) != 0;
    case varDate: return std::get<TDateTime>(v_).Value != 0;
    case varString: {
        // Text is true or false in any letter case, or else a number: "-1" is true and "0.0" is
        // false. Empty text raises.
        const std::string_view text = Trimmed(std::get<std::string>(v_));
        if (SameText(text, "true")) return true;
        if (SameText(text, "false")) return false;
        if (const auto number = ParseNumber(text)) return *number != 0;
        break;
    }
    default: break;
    }
    CannotConvert(VarType(), varBoolean);
}

int32_t Variant::AsInteger() const {
    if (const auto* value = std::get_if<int32_t>(&v_)) return *value;
    // Everything else takes the route through AsDouble, so the text "2.5" gives 2 and true gives
    // -1.
    return RoundToInteger(AsDouble(), VarType());
}

double Variant::AsDouble() const {
    switch (VarType()) {
    case varEmpty: return 0;
    // True is -1, as in COM automation, not 1.
    case varBoolean: return std::get<bool>(v_) ? -1 : 0;
    case varInteger: return std::get<int32_t>(v_);
    case varDouble: return std::get<double>(v_);
    case varDate: return std::get<TDateTime>(v_).Value;
    case varString:
        if (const auto number = ParseNumber(std::get<std::string>(v_))) return *number;
        CannotConvert(varString, varDouble);
    default: CannotConvert(VarType(), varDouble);
    }
}

std::string Variant::AsString() const {
    switch (VarType()) {
    case varEmpty: return {};
    case varBoolean: return std::get<bool>(v_) ? "True" : "False";
    case varInteger: return std::to_string(std::get<int32_t>(v_));
    case varDouble: return DoubleText(std::get<double>(v_));
    case varString: return std::get<std::string>(v_);
    case varDate: return DateText(std::get<TDateTime>(v_));
    default: CannotConvert(VarType(), varString);
    }
}

TDateTime Variant::AsDate() const {
    switch (VarType()) {
    case varDate: return std::get<TDateTime>(v_);
    // These are read as a count of days: 1.5 is noon of day 1.
    case varEmpty:
    case varBoolean:
    case varInteger:
    case varDouble: return TDateTime{AsDouble()};
    case varString:
        if (const auto date = ParseDate(std::get<std::string>(v_))) return *date;
        CannotConvert(varString, varDate);
    default: CannotConvert(VarType(), varDate);
    }
}

// Null for any other type. The pointer leads into this variant and is good only until the variant
// changes.
const std::string* Variant::StringIf() const { return std::get_if<std::string>(&v_); }

VarArray& Variant::AsArray() {
    if (auto* array = std::get_if<ArrayBox>(&v_)) return **array;
    throw EConvertError("Variant is not an array");
}

const VarArray& Variant::AsArray() const { return const_cast<Variant*>(this)->AsArray(); }

std::shared_ptr<IDispatch> Variant::AsDispatch() const {
    // A null object pointer raises like a wrong type, so Call, Get and Put have an object to
    // invoke. The returned shared_ptr keeps it alive during the call, even if the call overwrites
    // this variant.
    if (const auto* object = std::get_if<std::shared_ptr<IDispatch>>(&v_); object && *object) return *object;
    throw EOleError("Variant does not reference an automation object");
}

Variant Variant::Call(std::string_view member, std::vector<Variant> args) const {
    return AsDispatch()->Invoke(member, InvokeKind::Method, std::move(args));
}

Variant Variant::Get(std::string_view member, std::vector<Variant> args) const {
    return AsDispatch()->Invoke(member, InvokeKind::PropertyGet, std::move(args));
}

void Variant::Put(std::string_view member, Variant value) const {
    std::vector<Variant> args;
    args.push_back(std::move(value));  // an initializer list would copy an array
    AsDispatch()->Invoke(member, InvokeKind::PropertyPut, std::move(args));
}

bool operator==(const Variant& a, const Variant& b) {
    // Types are not converted: integer 1 and double 1 differ. Equal indexes are also what lets
    // std::get<T> below succeed.
    if (a.v_.index() != b.v_.index()) return false;
    return std::visit(
        [&b](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b.v_);
            if constexpr (std::is_same_v<T, std::monostate>) return true;
            else if constexpr (std::is_same_v<T, TDateTime>) return x.Value == y.Value;
            else if constexpr (std::is_same_v<T, Variant::ArrayBox>) return *x == *y;
            else return x == y;
        },
        a.v_);
}

VarArray::VarArray(std::vector<Bound> bounds) : bounds_(std::move(bounds)) {
    if (bounds_.empty()) throw EOleError("An array needs at least one dimension");
    size_t count = 1;
    for (const Bound& b : bounds_) {
        // High may be Low - 1, as in {0, -1}: an empty dimension, which makes the whole count 0.
        if (b.High < b.Low - 1) throw EOleError("Invalid array bounds");
        // Subtracting in 64 bits keeps bounds such as -2000000000 and 2000000000 from overflowing.
        count *= static_cast<size_t>(int64_t{b.High} - b.Low + 1);
    }
    elements_.resize(count);
}

VarArray VarArray::FromRows(Bound rows, Bound columns, RowSource source) {
    return FromSource({rows, columns}, std::move(source));
}

VarArray VarArray::FromRows(Bound rows, RowSource source) { return FromSource({rows}, std::move(source)); }

VarArray VarArray::FromSource(std::vector<Bound> bounds, RowSource source) {
    for (const Bound& b : bounds)
        if (b.High < b.Low - 1) throw EOleError("Invalid array bounds");
    // A placeholder with no elements. The real bounds replace it without allocating, and the
    // source stays pending until the rows are needed.
    VarArray array({{0, -1}});
    array.bounds_ = std::move(bounds);
    array.rows_ = std::make_unique<Rows>(Rows{std::move(source), false});
    return array;
}

VarArray::VarArray(const VarArray& other) : bounds_(other.bounds_) {
    // A spent array copies as a spent one instead of raising.
    if (other.Taken()) {
        rows_ = std::make_unique<Rows>(Rows{nullptr, true});
        return;
    }
    // Runs a pending source inside other, so both arrays end with ordinary elements and the source
    // is not run once for each.
    other.MakeRows();
    elements_ = other.elements_;
}

VarArray& VarArray::operator=(const VarArray& other) {
    if (this != &other) *this = VarArray(other);
    return *this;
}

// Computed from the bounds, because elements_ is still empty while a source is pending.
size_t VarArray::Count() const {
    size_t count = 1;
    for (const Bound& b : bounds_) count *= static_cast<size_t>(int64_t{b.High} - b.Low + 1);
    return count;
}

size_t VarArray::RowWidth() const {
    return DimCount() == 1 ? 1 : static_cast<size_t>(int64_t{bounds_[1].High} - bounds_[1].Low + 1);
}

void VarArray::MakeRows() const {
    if (Taken()) throw EOleError("The rows of this array have been read already");
    if (!rows_) return;
    // The source is taken out before it runs, so an access to this array from within it does not
    // start it again. If it throws, the rows not yet stored stay Empty.
    const RowSource source = std::move(rows_->Source);
    rows_.reset();
    const size_t columns = RowWidth();
    elements_.assign(Count(), Variant());
    for (int32_t i = bounds_[0].Low; i <= bounds_[0].High; ++i) {
        // Each row starts with Empty cells, so the source may leave some unset.
        std::vector<Variant> row(columns);
        source(i, row);
        // Rows lie one after another: with rows from 1 and three columns, row 3 starts at element
        // 6.
        const auto first = static_cast<std::ptrdiff_t>(int64_t{i} - bounds_[0].Low) *
                           static_cast<std::ptrdiff_t>(columns);
        std::move(row.begin(), row.end(), elements_.begin() + first);
    }
}

void VarArray::TakeRows(const RowReader& read) {
    if (Taken()) throw EOleError("The rows of this array have been read already");
    if (DimCount() > 2) throw EOleError("Only an array of one or two dimensions is read by rows");
    const size_t columns = RowWidth();
    const RowSource source = rows_ ? std::move(rows_->Source) : RowSource();
    // Marked as spent before the first row goes out, so indexing or copying the array from source
    // or read raises, and a failure midway cannot be resumed.
    rows_ = std::make_unique<Rows>(Rows{nullptr, true});
    std::vector<Variant> ordinary = std::move(elements_);
    elements_.clear();
    std::vector<Variant> row(columns);
    for (int32_t i = bounds_[0].Low; i <= bounds_[0].High; ++i) {
        const size_t first = static_cast<size_t>(int64_t{i} - bounds_[0].Low) * columns;
        // One buffer serves all rows, so its cells are reset for the source or refilled by moving
        // elements out. What read wants to keep it must take before returning.
        for (size_t j = 0; j < columns; ++j) row[j] = source ? Variant() : std::move(ordinary[first + j]);
        if (source) source(i, row);
        read(i, row);
    }
}

std::vector<Variant>& VarArray::Elements() {
    MakeRows();
    return elements_;
}

const std::vector<Variant>& VarArray::Elements() const {
    MakeRows();
    return elements_;
}

bool operator==(const VarArray& a, const VarArray& b) {
    // Elements() would raise on a spent array, so these are settled first: two spent arrays are
    // equal when their bounds are, whatever they held.
    if (a.Taken() || b.Taken()) return a.Taken() && b.Taken() && a.bounds_ == b.bounds_;
    // Comparing bounds first avoids running the sources of arrays with different shapes.
    return a.bounds_ == b.bounds_ && a.Elements() == b.Elements();
}

size_t VarArray::Offset(int32_t i, int32_t j) const {
    // Must precede the indexing in operator(), which uses elements_ directly.
    MakeRows();
    const auto index = [this](int dim, int32_t at) {
        const Bound& b = bounds_[dim];
        if (at < b.Low || at > b.High) throw EOleError("Variant or safe array index out of bounds");
        return static_cast<size_t>(int64_t{at} - b.Low);
    };
    if (DimCount() == 1) return index(0, i);
    // With bounds {1, 3} and {1, 2}, the element (2, 1) is at 1 * 2 + 0 = 2.
    return index(0, i) * static_cast<size_t>(int64_t{bounds_[1].High} - bounds_[1].Low + 1) + index(1, j);
}

namespace {
void RequireDims(const VarArray& array, int count) {
    // Offset looks at two dimensions at most, so the count must match exactly; larger arrays are
    // reached through Elements().
    if (array.DimCount() != count) throw EOleError("Wrong number of array indexes");
}
}  // namespace

Variant& VarArray::operator()(int32_t i) {
    RequireDims(*this, 1);
    return elements_[Offset(i, 0)];
}

Variant& VarArray::operator()(int32_t i, int32_t j) {
    RequireDims(*this, 2);
    return elements_[Offset(i, j)];
}

// Shares the lookup above; pending rows are produced here too, although the array is const.
const Variant& VarArray::operator()(int32_t i) const { return const_cast<VarArray&>(*this)(i); }

const Variant& VarArray::operator()(int32_t i, int32_t j) const { return const_cast<VarArray&>(*this)(i, j); }

bool operator==(const VarArray::Bound& a, const VarArray::Bound& b) { return a.Low == b.Low && a.High == b.High; }

Variant VarArrayCreate(std::vector<VarArray::Bound> bounds) { return Variant(VarArray(std::move(bounds))); }

// Returns a copy, so choosing an array copies its elements.
Variant EscolherValor(bool flag, const Variant& primeiro, const Variant& segundo) { return flag ? primeiro : segundo; }
