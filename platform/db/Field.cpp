/*
 * Reads one column's value at the query's current record. The cell's text is the one source:
 * AsString fetches it and the other conversions parse that text. NULL gives zero, false or an
 * empty result rather than an error.
 */
#include "platform/db/FieldValues.h"
#include "platform/db/MyQuery.h"

TField::TField(TMyQuery& query, int index, std::string name, TFieldType type, int decimals)
    : query_(query), index_(index), name_(std::move(name)), type_(type), decimals_(decimals) {}

// Record number 0 means there is no current record, and the field then reads as NULL.
bool TField::IsNull() const { return query_.RecNo() == 0 || query_.CellIsNull(query_.RecNo(), index_); }

std::string TField::AsString() const { return IsNull() ? std::string() : query_.CellText(query_.RecNo(), index_); }

int64_t TField::AsLargeInt() const { return IsNull() ? 0 : ParseLargeInt(AsString()); }

int32_t TField::AsInteger() const {
    const int64_t v = AsLargeInt();
    // 2147483648 raises here instead of wrapping to a negative number.
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("\"" + AsString() + "\" não é um número inteiro de 32 bits");
    return static_cast<int32_t>(v);
}

double TField::AsFloat() const { return IsNull() ? 0.0 : ParseFloat(AsString()); }

Currency TField::AsCurrency() const { return IsNull() ? Currency{} : ParseCurrency(AsString()); }

TDateTime TField::AsDateTime() const { return IsNull() ? TDateTime{} : ParseDateTime(AsString()); }

bool TField::AsBoolean() const { return !IsNull() && AsLargeInt() != 0; }

std::string TField::DisplayText() const { return IsNull() ? std::string() : DisplayTextOf(type_, AsString()); }
