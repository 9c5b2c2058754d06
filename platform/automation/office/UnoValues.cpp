#include "platform/automation/office/UnoValues.h"

#include <com/sun/star/uno/XInterface.hpp>

#include "platform/automation/office/UnoObjects.h"

using css::uno::Any;
using css::uno::Sequence;

rtl::OUString ToUno(const std::string& text) {
    return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string FromUno(const rtl::OUString& text) {
    const rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
}

const std::vector<Variant>& ArrayElements(const Variant& value) {
    if (value.VarType() != varArray) throw EOleError("Type mismatch: an array was expected");
    const VarArray& array = value.AsArray();
    if (array.DimCount() != 1) throw EOleError("Type mismatch: a one-dimensional array was expected");
    return array.Elements();
}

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
        if (auto* property = dynamic_cast<PropertyValueObject*>(value.AsDispatch().get()))
            return Any(property->Value());
        return Any(UnwrapObject(value));
    }
    return {};
}

Any ToCellValue(const Variant& value) {
    switch (value.VarType()) {
    case varEmpty:
    case varNull: return Any(rtl::OUString());
    case varBoolean: return Any(value.AsBoolean() ? 1.0 : 0.0);
    case varInteger:
    case varDouble:
    case varDate: return Any(value.AsDouble());
    case varString: return Any(ToUno(value.AsString()));
    case varArray:
    case varDispatch: break;
    }
    throw EOleError("Type mismatch in setDataArray: every value must be a text or a number");
}

Variant FromAny(const Any& value) {
    switch (value.getValueTypeClass()) {
    case css::uno::TypeClass_BOOLEAN: return value.get<bool>();
    case css::uno::TypeClass_BYTE:
    case css::uno::TypeClass_SHORT:
    case css::uno::TypeClass_UNSIGNED_SHORT:
    case css::uno::TypeClass_LONG: return value.get<sal_Int32>();
    case css::uno::TypeClass_ENUM: return *static_cast<const sal_Int32*>(value.getValue());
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

Sequence<Sequence<Any>> ToDataArray(const Variant& rows) {
    const std::vector<Variant>& rowValues = ArrayElements(rows);
    Sequence<Sequence<Any>> data(static_cast<sal_Int32>(rowValues.size()));
    Sequence<Any>* outRow = data.getArray();
    for (const Variant& rowValue : rowValues) {
        const std::vector<Variant>& cells = ArrayElements(rowValue);
        Sequence<Any> row(static_cast<sal_Int32>(cells.size()));
        Any* out = row.getArray();
        for (const Variant& cell : cells) *out++ = ToCellValue(cell);
        *outRow++ = row;
    }
    return data;
}

Sequence<css::beans::PropertyValue> ToPropertyValues(const Variant& properties) {
    if (properties.IsEmpty()) return {};
    const std::vector<Variant>& elements = ArrayElements(properties);
    Sequence<css::beans::PropertyValue> values(static_cast<sal_Int32>(elements.size()));
    css::beans::PropertyValue* out = values.getArray();
    for (const Variant& element : elements) {
        auto* property = element.VarType() == varDispatch
                             ? dynamic_cast<PropertyValueObject*>(element.AsDispatch().get())
                             : nullptr;
        if (!property) throw EOleError("Type mismatch: a com.sun.star.beans.PropertyValue was expected");
        *out++ = property->Value();
    }
    return values;
}
