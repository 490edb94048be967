#pragma once
// TFieldType with the classic ordinals: field types are compared and passed around as numbers
// (scripts, stored setups, report definitions), so the order is part of the contract.

#include <cstdint>

namespace qor {

enum TFieldType : std::uint8_t {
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
  ftFMTBcd = 37,
  ftFixedWideChar = 38,
  ftWideMemo = 39,
};

constexpr int FieldTypeCount = 40;

// The basic kind a type is worked with as: ftString, ftInteger, ftBoolean, ftFloat, ftDateTime or
// ftVariant (the report engine's FieldTypeKinds table).
constexpr TFieldType FieldTypeKind(TFieldType t) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return ftInteger;
    case ftBoolean:
      return ftBoolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return ftFloat;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return ftDateTime;
    case ftVariant:
      return ftVariant;
    default:
      return ftString;
  }
}

// The classic names ("ftString"), for texts and scripts.
const char* FieldTypeName(TFieldType t);

}  // namespace qor
