#pragma once
// The kinds of a database field that the exports write and format apart.

#include "platform/db/FieldType.h"

bool CampoTexto(TFieldType t);     // ftString, ftMemo, ftFixedChar, ftWideString
bool CampoDecimal(TFieldType t);   // ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool CampoDataHora(TFieldType t);  // ftDate, ftTime, ftDateTime, ftTimeStamp
