#pragma once
// Parameter helpers of forms, cards, grids and scripts: a parameter set in the type the server's
// dialect wants, one dataset made the detail of another, the unique key of the current record,
// and the hint that explains a parameter mark of a list's procedure statement.

#include <cstdint>
#include <string>

#include "platform/db/fieldtype.h"
#include "platform/rtl/variant.h"

namespace qor {

class TDataSet;
class TDataSource;
class TField;
class TParam;

// The dataset's own parameter Name (the framework's error when it has none), after
// ConvertParamValue, through SetParamValueTyped.
void SetQueryParamValue(TDataSet* DataSet, const std::string& Name, const Variant& Value, TFieldType FieldType);
// Oracle only: a Boolean becomes 1 or 0, a non-empty text for ftDateTime a date-time.
Variant ConvertParamValue(const Variant& Value, TFieldType FieldType);
// The type derived from the value (FieldType when known) when it differs, then the value.
void SetParamValueTyped(TParam* Param, const Variant& Value, TFieldType FieldType);
// DataSource into the dataset's published DataSource, else MasterSource; MasterFields emptied
// first when asked.
void SetMasterSource(TDataSet* DataSet, TDataSource* DataSource, bool ClearMasterFields);
// The key values and fields of the current record (IPrimaryKeyControl); Null and empty without it.
Variant GetPrimaryKeyValues(TDataSet* DataSet);
std::string GetPrimaryKeyFields(TDataSet* DataSet);
void RefreshTempLists();
// ":tag   FIELD, параметр № tag - PARAM" from the list "поле_по_тэгу"; empty when it returns no
// row.
std::string ParamHintByTag(TField* CallField, const std::string& ListID, std::int32_t Tag, std::int32_t Number);

void InitQorDBParamsUnit();

}  // namespace qor
