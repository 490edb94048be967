#pragma once
// Parameters of a detail dataset filled from its masters by their names: "+NAME" (or "NAME" in a
// field rule) a field of the master, each leading "." one master further up, a leading digit the
// master field with that Tag, "_KEY" a value stored under the key or else the script expression
// KEY. Also the field-position helper.

#include <cstdint>
#include <string>

#include "data/qordbintf.h"

namespace qor {

class TDataSet;
class TField;
class TParam;
class TQORAliasList;  // the alias list (its own unit)

struct IAliasListRef : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{14AE3610-C1EA-4B4D-A1B9-8E2ACBE503FD}");
  static constexpr const char* Name = "IAliasListRef";
  virtual TQORAliasList* GetAliasList() = 0;

 protected:
  ~IAliasListRef() = default;
};

// The field of that name Depth masters up (1 or less: the dataset's master); nil when a level has
// no master or the field is absent.
TField* FindFieldInMasters(TDataSet* DataSet, const std::string& FieldName, std::int32_t Depth);
// The master field a parameter name denotes; nil when none.
TField* FindMasterField(TDataSet* DataSet, const std::string& Name);
// The field's type (fixed texts ftFixedChar, memos longer than 255 ftString) and size, and Value.
void AssignFieldToParam(TParam* Param, TField* Field, const Variant& Value);
// The same with the field's own value; a blob goes through a blob stream (empty: Null, ftBlob).
void AssignFieldValueToParam(TParam* Param, TField* Field);
// Fills the parameter by its name; true when the name follows a rule (and a field rule's field
// was found); otherwise the parameter is left alone.
bool FillParamFromMaster(TDataSet* DataSet, TParam* Param);
// Moves the field to Index (at or past the end: last); a negative index leaves it.
void SetFieldIndex(TField* Field, std::int32_t Index);

}  // namespace qor
