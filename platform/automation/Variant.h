#pragma once
// The automation value: empty, null, boolean, 32-bit integer, double, text,
// date, array (one or more dimensions with chosen bounds) or a late-bound
// automation object.
//
// Values have value semantics: copying a Variant that holds an array copies
// its elements; moving it is cheap. Copying one that holds an object copies
// the reference to the same object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sys/SysUtils.h"

class IDispatch;
class VarArray;

enum TVarType { varEmpty, varNull, varBoolean, varInteger, varDouble, varString, varDate, varArray, varDispatch };

// An automation call that failed: unknown member, wrong arguments, or the
// automation server's own error.
class EOleError : public Exception {
public:
    using Exception::Exception;
};

class Variant {
public:
    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int32_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(TDateTime v) : v_(v) {}
    Variant(VarArray array);
    Variant(std::shared_ptr<IDispatch> object);
    static Variant Null();

    Variant(const Variant& other);
    Variant(Variant&&) noexcept = default;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&&) noexcept = default;
    ~Variant();

    TVarType VarType() const;
    bool IsEmpty() const { return VarType() == varEmpty; }
    bool IsNull() const { return VarType() == varNull; }

    // Conversions as automation does them; EConvertError when impossible.
    bool AsBoolean() const;
    int32_t AsInteger() const;
    double AsDouble() const;
    std::string AsString() const;
    TDateTime AsDate() const;
    // The text held, read in place; nullptr when the value is no text.
    const std::string* StringIf() const;
    // The array held; EConvertError when the value is no array.
    VarArray& AsArray();
    const VarArray& AsArray() const;
    // The object held; EOleError when the value is no object.
    std::shared_ptr<IDispatch> AsDispatch() const;

    // Late-bound calls on the object held, by member name (any letter case).
    Variant Call(std::string_view member, std::vector<Variant> args = {}) const;  // method
    Variant Get(std::string_view member, std::vector<Variant> args = {}) const;   // property get
    void Put(std::string_view member, Variant value) const;                       // property put

    friend bool operator==(const Variant& a, const Variant& b);

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    using ArrayBox = std::unique_ptr<VarArray>;
    std::variant<std::monostate, NullTag, bool, int32_t, double, std::string, TDateTime, ArrayBox,
                 std::shared_ptr<IDispatch>>
        v_;
};

// An array of Variants with one or more dimensions, each with its own bounds.
// Elements are stored with the last index running fastest.
//
// A two-dimensional array can also be made from a source of rows
// (FromRows): its rows are made only when they are read. So can a
// one-dimensional one, each of whose elements is a row of one element (an
// array of row arrays, say). A reader that takes the rows one by one
// (TakeRows) never holds more than one; any other use (an element, the
// elements, a copy, a comparison) makes every row first, in order, and the
// array is then an ordinary one.
class VarArray {
public:
    struct Bound {
        int32_t Low;
        int32_t High;
    };
    // Fills the elements of one row, indexed from 0, all empty when called
    // (one element, the row's, in a one-dimensional array).
    using RowSource = std::function<void(int32_t row, std::vector<Variant>& cells)>;
    // Receives each row's elements in turn; it may move them away.
    using RowReader = std::function<void(int32_t row, std::vector<Variant>& cells)>;

    explicit VarArray(std::vector<Bound> bounds);  // every element empty
    // Rows and columns with these bounds; source is asked for each row once,
    // in increasing order, and must outlive the reading of the rows.
    static VarArray FromRows(Bound rows, Bound columns, RowSource source);
    // One dimension: the source fills each element, as the row it is.
    static VarArray FromRows(Bound rows, RowSource source);

    VarArray(const VarArray& other);
    VarArray(VarArray&&) noexcept = default;
    VarArray& operator=(const VarArray& other);
    VarArray& operator=(VarArray&&) noexcept = default;

    // True while the rows of a source have not been read.
    bool HasUnreadRows() const { return rows_ && rows_->Source; }
    // Hands each row to read, in increasing order, making each only then.
    // The array is left empty of elements: an element read afterwards is an
    // EOleError. An ordinary array hands over its own rows the same way.
    void TakeRows(const RowReader& read);

    int DimCount() const { return static_cast<int>(bounds_.size()); }
    int32_t LowBound(int dim) const { return bounds_.at(dim - 1).Low; }  // dim counts from 1
    int32_t HighBound(int dim) const { return bounds_.at(dim - 1).High; }
    size_t Count() const;

    // EOleError for an index out of bounds or the wrong number of indexes.
    Variant& operator()(int32_t i);
    Variant& operator()(int32_t i, int32_t j);
    const Variant& operator()(int32_t i) const;
    const Variant& operator()(int32_t i, int32_t j) const;

    std::vector<Variant>& Elements();
    const std::vector<Variant>& Elements() const;

    friend bool operator==(const VarArray& a, const VarArray& b);

private:
    size_t Offset(int32_t i, int32_t j) const;
    // The rows of the source made into the elements, when there is one.
    void MakeRows() const;
    std::vector<Bound> bounds_;
    mutable std::vector<Variant> elements_;
    bool Taken() const { return rows_ && rows_->Taken; }
    static VarArray FromSource(std::vector<Bound> bounds, RowSource source);
    // Elements in a row: the columns, or 1 with one dimension.
    size_t RowWidth() const;
    // Only an array made from a source has one: an ordinary array, one of
    // many rows of a data array, stays as small as it was.
    struct Rows {
        RowSource Source;
        bool Taken = false;
    };
    mutable std::unique_ptr<Rows> rows_;
};

bool operator==(const VarArray::Bound& a, const VarArray::Bound& b);

// A new array Variant with the given bounds, every element empty.
Variant VarArrayCreate(std::vector<VarArray::Bound> bounds);

// A copy of the first value when the flag is true, else of the second.
Variant EscolherValor(bool flag, const Variant& primeiro, const Variant& segundo);
