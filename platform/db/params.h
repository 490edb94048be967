#pragma once
// Statement parameters: TParam values with their types and directions, TParams with lookup by
// name and the parser that turns ":NAME" references of a statement into parameters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/db.h"

namespace qor {

class TList;

enum TParamType : std::uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TCollectionItem {
  QOR_CLASS(TParam, TCollectionItem)
  explicit TParam(TCollection* Collection) : TCollectionItem(Collection) {}

  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& v) { FName = v; }
  TFieldType DataType() const noexcept { return FDataType; }
  // A new type converts the value held (Null when it does not convert).
  void SetDataType(TFieldType v);
  TParamType ParamType() const noexcept { return FParamType; }
  void SetParamType(TParamType v) { FParamType = v; }
  int Size() const noexcept { return FSize; }
  void SetSize(int v) { FSize = v; }
  int NumericScale() const noexcept { return FNumericScale; }
  void SetNumericScale(int v) { FNumericScale = v; }
  int Precision() const noexcept { return FPrecision; }
  void SetPrecision(int v) { FPrecision = v; }
  // True once a value was assigned (the master link leaves bound parameters alone).
  bool Bound() const noexcept { return FBound; }
  void SetBound(bool v) { FBound = v; }
  bool IsNull() const noexcept { return FValue.IsNull() || FValue.IsEmpty(); }
  // Null, the type kept.
  void Clear();
  // The bytes the value takes in the classic native buffer of its type (a text: its length + 1).
  int GetDataSize() const;

  const Variant& Value() const noexcept { return FValue; }
  // An untyped parameter takes the type of the value; a typed one converts the value to its type.
  void SetValue(const Variant& v);
  // Typed writes set the type; reads convert (Null reads 0, "" or False).
  std::string AsString() const;
  void SetAsString(const std::string& v);
  std::string Text() const { return AsString(); }
  void SetText(const std::string& v) { SetAsString(v); }
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t v);
  std::int32_t AsSmallInt() const { return AsInteger(); }
  void SetAsSmallInt(std::int32_t v);
  std::int32_t AsWord() const { return AsInteger(); }
  void SetAsWord(std::int32_t v);
  std::int64_t AsLargeInt() const;
  void SetAsLargeInt(std::int64_t v);
  double AsFloat() const;
  void SetAsFloat(double v);
  std::int64_t AsCurrency() const;  // scaled by 10,000
  void SetAsCurrency(std::int64_t scaled);
  std::int64_t AsBCD() const { return AsCurrency(); }
  void SetAsBCD(std::int64_t scaled);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);
  double AsDateTime() const;
  void SetAsDateTime(double v);
  void SetAsDate(double v);
  void SetAsTime(double v);
  std::string AsMemo() const { return AsString(); }
  void SetAsMemo(const std::string& v);
  std::string AsBlob() const { return AsString(); }
  void SetAsBlob(const std::string& v);

  // The whole stream from its start, as a blob (or memo) value.
  void LoadFromStream(TStream* Stream, TFieldType BlobType);
  void LoadFromFile(const std::string& FileName, TFieldType BlobType);
  // The field's type and value (Null for a nil field keeps the type).
  void AssignField(TField* Field);
  void AssignFieldValue(TField* Field, const Variant& Value);
  // Parameters and fields.
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  std::string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  int FSize = 0;
  int FNumericScale = 0;
  int FPrecision = 0;
  bool FBound = false;
  Variant FValue;
};

class TParams : public TOwnedCollection {
  QOR_CLASS(TParams, TOwnedCollection)
  explicit TParams(TPersistent* AOwner = nullptr) : TOwnedCollection(AOwner, TParam::StaticClass()) {}
  TParam* Items(int index) const { return static_cast<TParam*>(TOwnedCollection::Items(index)); }
  TParam* operator[](int index) const { return Items(index); }
  TParam* AddParameter() { return static_cast<TParam*>(TOwnedCollection::Add()); }
  TParam* CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType);
  // Moves the parameter into this collection (out of the one that held it) / out of this one;
  // the parameter stays alive.
  void AddParam(TParam* Value);
  void RemoveParam(TParam* Value);
  // The parameters named "A;B" (each must exist) added to List in order.
  void GetParamList(TList* List, std::string_view ParamNames) const;
  TParam* FindParam(std::string_view name) const;  // letter case ignored; nil when absent
  // Raises EDatabaseError "Parameter '%s' not found".
  TParam* ParamByName(std::string_view name) const;
  // One value, or a Variant array for "A;B".
  Variant ParamValues(std::string_view names) const;
  void SetParamValues(std::string_view names, const Variant& values);
  // Copies the values (and types) of the same-named parameters of Source.
  void AssignValues(TParams* Source);
  bool IsEqual(const TParams* other) const;
  void Assign(TPersistent* Source) override;

  // Replaces every ":NAME" (or :"quoted name") of the statement by "?" and, with DoCreate,
  // creates one parameter per distinct name (letter case ignored) that is not there yet. Quoted
  // texts ('...', "..."), comments (-- and /* */), PostgreSQL dollar-quoted texts, "::" casts and
  // ":=" are left alone. Names: the order of the markers, one entry per marker.
  std::string ParseSQL(std::string_view SQL, bool DoCreate, std::vector<std::string>* Names = nullptr);
};

}  // namespace qor
