/*
 * Converts between the program's Variants and UNO values, in both directions. ToAny serves general
 * arguments, and ToCellValue the narrower set that cells accept. Data arrays take two steps:
 * CheckedDataRow or CheckedDataRows validates without changing anything, then TakeDataRows
 * converts a span of rows and empties them. Text passes through ToUno and FromUno, with a fast
 * decoder tried first on the way in.
 */
#include "platform/automation/office/UnoValues.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <com/sun/star/uno/XInterface.hpp>

#include "platform/automation/office/UnoObjects.h"

using css::uno::Any;
using css::uno::Sequence;

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA7 & 0xC0 is 0x80, while the ASCII byte 0x41
// gives 0x40.
bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the eight bytes at p are all ASCII.
bool AsciiBlock(const unsigned char* p) {
    uint64_t block;
    // Copied rather than read through a cast pointer, since p may have any alignment. The mask
    // tests the top bit of every byte, so byte order does not matter.
    std::memcpy(&block, p, sizeof block);
    return (block & 0x8080808080808080u) == 0;
}

// Well-formed UTF-8 of the Basic Multilingual Plane straight into UTF-16;
// false on anything else (four-byte sequences, malformed bytes). The Office
// export turns every cell's text with this: rtl's general converter costs
// several times as much per character.
bool DecodeUtf8(const std::string& text, std::vector<sal_Unicode>& out) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough to write without
    // bounds checks. "ção" takes 5 bytes and ends as 3 units; the last resize cuts the rest.
    out.resize(text.size());
    sal_Unicode* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        // Runs of ASCII eight bytes at a time: most of a Portuguese text.
        while (end - p >= 8 && AsciiBlock(p)) {
            for (int k = 0; k < 8; ++k) o[k] = p[k];
            p += 8;
            o += 8;
        }
        // The inner loop may have consumed everything, as with a text of 16 ASCII bytes; reading
        // *p would then go past the text.
        if (p == end) break;
        // The lead byte picks the sequence length, and the remaining length is tested before any
        // following byte is read. 0xC0 and 0xC1 are left out because they could only start
        // overlong forms of ASCII.
        const unsigned char c = *p;
        if (c < 0x80) {
            *o++ = c;
            p += 1;
        } else if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && Continuation(p[1])) {
            *o++ = static_cast<sal_Unicode>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && end - p >= 3 && Continuation(p[1]) && Continuation(p[2])) {
            // For the bytes E2 82 AC this gives 0x2000 | 0x80 | 0x2C = 0x20AC, the euro sign.
            const auto u = static_cast<sal_Unicode>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            // Values under 0x800 are overlong here, and D800 to DFFF are surrogates, which UTF-8
            // may not encode.
            if (u < 0x800 || (u >= 0xD800 && u < 0xE000)) return false;
            *o++ = u;
            p += 3;
        } else {
            return false;
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return true;
}

}  // namespace

rtl::OUString ToUno(const std::string& text) {
    // Keeps its capacity from call to call, so converting many cells does not allocate a buffer
    // for each; one per thread, so no lock is needed.
    thread_local std::vector<sal_Unicode> utf16;
    if (DecodeUtf8(text, utf16)) return rtl::OUString(utf16.data(), static_cast<sal_Int32>(utf16.size()));
    // Starts again from the whole text, dropping what was decoded. Four-byte sequences become
    // surrogate pairs here.
    return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string FromUno(const rtl::OUString& text) {
    // The length is passed on explicitly, so a zero character inside the text does not cut it
    // short.
    const rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
}

// The result refers into the array held by the Variant, so it must not outlive that array.
const std::vector<Variant>& ArrayElements(const Variant& value) {
    if (value.VarType() != varArray) throw EOleError("Type mismatch: an array was expected");
    const VarArray& array = value.AsArray();
    if (array.DimCount() != 1) throw EOleError("Type mismatch: a one-dimensional array was expected");
    return array.Elements();
}

// Empty and null become an Any without a value. Arrays convert recursively, and each nested array
// must be one-dimensional as well.
Any ToAny(const Variant& value) {
    switch (value.VarType()) {
    case varEmpty:
    case varNull: return {};
    case varBoolean: return Any(value.AsBoolean());
    case varInteger: return Any(value.AsInteger());
    case varDouble: return Any(value.AsDouble());
    case varString: return Any(ToUno(value.AsString()));
    case varDate: return Any(value.AsDate().Value);
    case varArray: {
        const std::vector<Variant>& elements = ArrayElements(value);
        Sequence<Any> sequence(static_cast<sal_Int32>(elements.size()));
        Any* out = sequence.getArray();
        for (const Variant& element : elements) *out++ = ToAny(element);
        return Any(sequence);
    }
    case varDispatch:
        // Tested before UnwrapObject, which accepts only a UnoObject and would raise for a
        // property value.
        if (auto* property = dynamic_cast<PropertyValueObject*>(value.AsDispatch().get()))
            return Any(property->Value());
        return Any(UnwrapObject(value));
    }
    return {};
}

namespace {

// setDataArray takes only strings and numbers.
bool IsCellValue(const Variant& value) { return value.VarType() != varArray && value.VarType() != varDispatch; }

[[noreturn]] void NotACellValue() {
    throw EOleError("Type mismatch in setDataArray: every value must be a text or a number");
}

}  // namespace

// Differs from ToAny where setDataArray is stricter: empty and null become an empty text, and
// everything numeric becomes a double, so the integer 42 goes as 42.0 and True as 1.0.
Any ToCellValue(const Variant& value) {
    switch (value.VarType()) {
    case varEmpty:
    case varNull: return Any(rtl::OUString());
    case varBoolean: return Any(value.AsBoolean() ? 1.0 : 0.0);
    case varInteger:
    case varDouble:
    case varDate: return Any(value.AsDouble());
    case varString: return Any(ToUno(*value.StringIf()));
    case varArray:
    case varDispatch: break;
    }
    NotACellValue();
}

// Types without a case, such as sequences, structures and void, give the empty Variant.
Variant FromAny(const Any& value) {
    switch (value.getValueTypeClass()) {
    case css::uno::TypeClass_BOOLEAN: return value.get<bool>();
    case css::uno::TypeClass_BYTE:
    case css::uno::TypeClass_SHORT:
    case css::uno::TypeClass_UNSIGNED_SHORT:
    // UNO's extraction widens the smaller integer types to 32 bits.
    case css::uno::TypeClass_LONG: return value.get<sal_Int32>();
    // An enum does not extract as an integer, so its stored 32-bit value is read directly.
    case css::uno::TypeClass_ENUM: return *static_cast<const sal_Int32*>(value.getValue());
    // As a double because the upper half of the range, such as 4294967295, does not fit in
    // int32_t. The 64-bit types below do the same, exact only up to 2^53.
    case css::uno::TypeClass_UNSIGNED_LONG: return static_cast<double>(value.get<sal_uInt32>());
    case css::uno::TypeClass_HYPER: return static_cast<double>(value.get<sal_Int64>());
    case css::uno::TypeClass_UNSIGNED_HYPER: return static_cast<double>(value.get<sal_uInt64>());
    case css::uno::TypeClass_FLOAT:
    case css::uno::TypeClass_DOUBLE: return value.get<double>();
    case css::uno::TypeClass_CHAR: return FromUno(rtl::OUString(*static_cast<const sal_Unicode*>(value.getValue())));
    case css::uno::TypeClass_STRING: return FromUno(value.get<rtl::OUString>());
    case css::uno::TypeClass_INTERFACE: return Wrap(value.get<css::uno::Reference<css::uno::XInterface>>());
    default: return {};
    }
}

// The index serves only the error messages; the caller gives it in the numbering of its own array.
const std::vector<Variant>& CheckedDataRow(const Variant& row, int32_t index) {
    const auto mismatch = [index](const char* what) {
        throw EOleError("Type mismatch in setDataArray, row " + std::to_string(index) + ": " + what);
    };
    // The type is tested first, so AsArray is reached only for an array.
    if (row.VarType() != varArray || row.AsArray().DimCount() != 1)
        mismatch("each row must be a one-dimensional array");
    const std::vector<Variant>& cells = row.AsArray().Elements();
    for (const Variant& cell : cells)
        if (!IsCellValue(cell)) mismatch("every value must be a text or a number");
    return cells;
}

std::vector<Variant>& CheckedDataRows(Variant& rows) {
    ArrayElements(rows);  // the checks
    VarArray& array = rows.AsArray();
    std::vector<Variant>& rowValues = array.Elements();
    // Counted from the array's lower bound: with a bound of 1, a bad first row is reported as row
    // 1.
    for (size_t r = 0; r < rowValues.size(); ++r)
        CheckedDataRow(rowValues[r], array.LowBound(1) + static_cast<int32_t>(r));
    return rowValues;
}

// Takes the rows from first up to but not including end: 2 and 5 give three rows. They must have
// passed CheckedDataRow, since an error here would leave the earlier rows already emptied.
Sequence<Sequence<Any>> TakeDataRows(std::vector<Variant>& rows, size_t first, size_t end) {
    Sequence<Sequence<Any>> data(static_cast<sal_Int32>(end - first));
    Sequence<Any>* outRow = data.getArray();
    for (size_t r = first; r < end; ++r) {
        const std::vector<Variant>& cells = rows[r].AsArray().Elements();
        Sequence<Any> row(static_cast<sal_Int32>(cells.size()));
        Any* out = row.getArray();
        for (const Variant& cell : cells) *out++ = ToCellValue(cell);
        *outRow++ = std::move(row);
        // Let go row by row, so the block's texts are not all held in both forms at once.
        rows[r] = Variant();
    }
    return data;
}

// Only the empty Variant stands for no properties; a null one raises in ArrayElements.
Sequence<css::beans::PropertyValue> ToPropertyValues(const Variant& properties) {
    if (properties.IsEmpty()) return {};
    const std::vector<Variant>& elements = ArrayElements(properties);
    Sequence<css::beans::PropertyValue> values(static_cast<sal_Int32>(elements.size()));
    css::beans::PropertyValue* out = values.getArray();
    for (const Variant& element : elements) {
        auto* property = element.VarType() == varDispatch
                             ? dynamic_cast<PropertyValueObject*>(element.AsDispatch().get())
                             : nullptr;
        // Also reached for elements that are not objects, and for a UnoObject.
        if (!property) throw EOleError("Type mismatch: a com.sun.star.beans.PropertyValue was expected");
        *out++ = property->Value();
    }
    return values;
}
