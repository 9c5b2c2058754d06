#pragma once
// The type of a data set's field, as the data-access components number them,
// and the kinds of field that the exports write and format apart.

#include <cstdint>

// The data-set layer's field type list, 0 to 37, with its usual values.
enum TFieldType : uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
    ftFixedChar = 23,
    ftWideString = 24,
    ftLargeint = 25,
    ftADT = 26,
    ftArray = 27,
    ftReference = 28,
    ftDataSet = 29,
    ftOraBlob = 30,
    ftOraClob = 31,
    ftVariant = 32,
    ftInterface = 33,
    ftIDispatch = 34,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37
};

bool CampoTexto(TFieldType t);     // ftString, ftMemo, ftFixedChar, ftWideString
bool CampoDecimal(TFieldType t);   // ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool CampoDataHora(TFieldType t);  // ftDate, ftTime, ftDateTime, ftTimeStamp
