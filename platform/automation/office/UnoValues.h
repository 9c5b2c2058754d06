#pragma once
// Conversions between the program's values (UTF-8 text, Variants) and UNO's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include "platform/automation/Variant.h"

rtl::OUString ToUno(const std::string& text);
std::string FromUno(const rtl::OUString& text);

// A value as an option or property value takes it: integers as 32-bit
// integers, texts as strings, arrays as sequences, automation objects as
// the UNO object or structure they wrap; empty and null as the void value.
css::uno::Any ToAny(const Variant& value);

// A cell value for setDataArray, which takes only strings and numbers:
// empty and null become the empty string (a void value shows as #N/A),
// every number a double (a 64-bit integer makes Calc throw).
css::uno::Any ToCellValue(const Variant& value);

// A UNO value as a Variant: void becomes empty, every integer up to 32 bits
// an integer, wider ones a double, objects automation objects; values of
// other kinds (structures, sequences) come back empty.
Variant FromAny(const css::uno::Any& value);

// The elements of a one-dimensional array of any low bound, in order;
// EOleError when the value is no array or has more dimensions.
const std::vector<Variant>& ArrayElements(const Variant& value);

// The values of row number index of a data array for setDataArray, checked
// to be a one-dimensional array of texts and numbers; otherwise EOleError
// naming the row and what is wrong.
const std::vector<Variant>& CheckedDataRow(const Variant& row, int32_t index);

// The rows of a data array for setDataArray, every row checked as above, so
// that a wrong value anywhere raises before anything is written.
std::vector<Variant>& CheckedDataRows(Variant& rows);

// Rows first to end - 1 of checked rows, for setDataArray. Each row is
// emptied once it is turned, so that the list is not held twice in full.
css::uno::Sequence<css::uno::Sequence<css::uno::Any>> TakeDataRows(std::vector<Variant>& rows, size_t first,
                                                                   size_t end);
css::uno::Sequence<css::beans::PropertyValue> ToPropertyValues(const Variant& properties);
