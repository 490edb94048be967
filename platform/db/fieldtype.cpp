/*
 * Gives a TFieldType its identifier as text by using the type's numeric value as an index into a
 * constant table.
 */
#include "platform/db/fieldtype.h"

namespace qor {

const char* FieldTypeName(TFieldType t) {
  // The order must follow the values of TFieldType: a missing name at the end would leave a null
  // pointer, and one too many would not compile.
  static constexpr const char* names[FieldTypeCount] = {
      "ftUnknown",   "ftString",     "ftSmallint",    "ftInteger",     "ftWord",      "ftBoolean",
      "ftFloat",     "ftCurrency",   "ftBCD",         "ftDate",        "ftTime",      "ftDateTime",
      "ftBytes",     "ftVarBytes",   "ftAutoInc",     "ftBlob",        "ftMemo",      "ftGraphic",
      "ftFmtMemo",   "ftParadoxOle", "ftDBaseOle",    "ftTypedBinary", "ftCursor",    "ftFixedChar",
      "ftWideString", "ftLargeint",  "ftADT",         "ftArray",       "ftReference", "ftDataSet",
      "ftOraBlob",   "ftOraClob",    "ftVariant",     "ftInterface",   "ftIDispatch", "ftGuid",
      "ftTimeStamp", "ftFMTBcd",     "ftFixedWideChar", "ftWideMemo"};
  return t < FieldTypeCount ? names[t] : "ftUnknown";
}

}  // namespace qor
