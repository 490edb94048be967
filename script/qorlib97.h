#pragma once
// Field steps: tests of the field a change trigger hands over, and reading and writing the field
// a step names.

#include <cstdint>
#include <string>

#include "script/qorty.h"

namespace qor {

class TDataSet;
class TField;

// Accepts when argument 0 holds a field whose name is in FieldNames (";"-separated, letter case
// ignored).
class tyFieldNames : public TY {
  QOR_CLASS(tyFieldNames, TY)
  explicit tyFieldNames(TComponent* AOwner) : TY(AOwner) {}
  std::string FieldNames;
  std::int32_t AcceptIt(TYA* Args) override;
};

// A field named by its dataset and name; Field is computed from them.
class tyField : public TY {
  QOR_CLASS(tyField, TY)
  explicit tyField(TComponent* AOwner) : TY(AOwner) {}
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  // DataSet.FindField(FieldName); nil without a dataset.
  TField* Field() const;
  // Sets DataSet and FieldName from the field; nil clears both.
  void SetField(TField* Value);
  std::string FieldName;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

// Appends a record holding Field.
class tyGetField : public tyField {
  QOR_CLASS(tyGetField, tyField)
  explicit tyGetField(TComponent* AOwner) : tyField(AOwner) {}
  std::int32_t DoAfterIt(TYA* Args) override;
};

// Accepts when argument 0 holds this step's Field.
class tyCheckField : public tyField {
  QOR_CLASS(tyCheckField, tyField)
  explicit tyCheckField(TComponent* AOwner) : tyField(AOwner) {}
  std::int32_t AcceptIt(TYA* Args) override;
};

// Assigns the last argument to Field and drops that argument; 1 without a field.
class tyAssignField : public tyField {
  QOR_CLASS(tyAssignField, tyField)
  explicit tyAssignField(TComponent* AOwner) : tyField(AOwner) {}
  std::int32_t DoAfterIt(TYA* Args) override;
};

// Appends Field's value as a float; 1 without a field.
class tyFieldAsFloat : public tyField {
  QOR_CLASS(tyFieldAsFloat, tyField)
  explicit tyFieldAsFloat(TComponent* AOwner) : tyField(AOwner) {}
  std::int32_t DoAfterIt(TYA* Args) override;
};

void InitQorLib97Unit();

}  // namespace qor
