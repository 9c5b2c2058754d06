#pragma once
// A field of a data set: one column, read at the current record.

#include <cstdint>
#include <string>

#include "platform/db/FieldType.h"
#include "platform/sys/SysUtils.h"

// A money amount: fixed point with four decimals (Value is the amount × 10000).
struct Currency {
    int64_t Value = 0;
    double ToDouble() const { return static_cast<double>(Value) / 10000.0; }
};

class TMyQuery;

// One column of a query, read at the query's current record.
class TField {
public:
    TField(TMyQuery& query, int index, std::string name, TFieldType type, int decimals);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }

    bool IsNull() const;
    // The value as the server sent it (UTF-8); empty for NULL.
    std::string AsString() const;
    // Conversions raise EConvertError when the value does not convert.
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // The text a grid shows: numbers and dates in the user's formats.
    std::string DisplayText() const;

private:
    friend class TMyQuery;
    TMyQuery& query_;
    int index_;
    std::string name_;
    TFieldType type_;
    int decimals_;
};
