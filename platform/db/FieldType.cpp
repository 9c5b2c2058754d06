/*
 * Sorts field types into text, decimal and date or time families; integer and binary types belong
 * to none.
 */
#include "platform/db/FieldType.h"

bool CampoTexto(TFieldType t) { return t == ftString || t == ftMemo || t == ftFixedChar || t == ftWideString; }

bool CampoDecimal(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }

bool CampoDataHora(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }
