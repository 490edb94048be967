// Statement parameters and the parser of ":NAME" references.
#include "platform/db/params.h"

#include <optional>
#include <unordered_map>

#include "platform/classes/lists.h"
#include "platform/db/nameindex.h"
#include "platform/classes/streams.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

// The field type a Variant's value gives an untyped parameter.
TFieldType FieldTypeOfVariant(const Variant& v) {
  // Null, Empty and types not named here give ftUnknown, so the parameter stays untyped and a
  // later SetValue chooses again. Word goes to ftInteger and LongWord to ftLargeint because their
  // upper halves do not fit the signed type of the same width.
  switch (v.VType() & varTypeMask) {
    case varSmallint: case varShortInt: case varByte: return ftSmallint;
    case varInteger: case varWord: return ftInteger;
    case varLongWord: case varInt64: case varQWord: return ftLargeint;
    case varSingle: case varDouble: return ftFloat;
    case varCurrency: return ftCurrency;
    case varDate: return ftDateTime;
    case varBoolean: return ftBoolean;
    case varString: case varOleStr: return ftString;
    default: return ftUnknown;
  }
}

// The value converted to what a parameter of the type holds.
Variant ConvertForType(const Variant& v, TFieldType t) {
  // Null and Empty pass through unchanged, so the conversions below only meet real values.
  if (v.IsNull() || v.IsEmpty()) return v;
  switch (NativeKindOf(t)) {
    case TNativeKind::Str: return v.IsString() ? v : Variant(VarToStr(v));
    case TNativeKind::I32: return Variant(v.AsInteger());
    case TNativeKind::I64: return Variant(v.AsInt64());
    case TNativeKind::Bool: return Variant(v.AsBoolean());
    case TNativeKind::Dbl:
      // Dates and plain floats share the Dbl kind, so the field type decides the Variant made: a
      // date stays a date Variant instead of turning into a bare number.
      if (t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp) return Variant::FromDateTime(v.AsDateTime());
      if (t == ftCurrency) return VarAsType(v, varCurrency);
      return Variant(v.AsDouble());
    case TNativeKind::Cur: return Variant::Currency(v.AsCurrency());
    default: return v;
  }
}

}  // namespace

void TParam::SetDataType(TFieldType v) {
  if (v == FDataType) return;
  FDataType = v;
  // A value already held follows the new type. One that cannot be converted becomes Null rather
  // than stopping the change of type, and ftUnknown leaves the value as it is.
  if (!IsNull() && v != ftUnknown) {
    try {
      FValue = ConvertForType(FValue, v);
    } catch (const Exception&) {
      FValue = Null();
    }
  }
}

void TParam::Clear() {
  // The type and FBound stay, so the next SetValue still converts to the type set before.
  FValue = Null();
}

void TParam::SetValue(const Variant& v) {
  // The first typed value fixes the type and later ones are converted to it: an untyped parameter
  // given the integer 5 becomes ftInteger, and the text "12" set afterwards is stored as the
  // integer 12. If the conversion raises, FValue and FBound keep their earlier state.
  if (FDataType == ftUnknown) {
    FDataType = FieldTypeOfVariant(v);
    FValue = v;
  } else {
    FValue = ConvertForType(v, FDataType);
  }
  FBound = true;
}

// These readers test for null first and answer an empty string, zero or false, so callers that
// must tell null from zero have to ask IsNull.
std::string TParam::AsString() const { return IsNull() ? std::string() : VarToStr(FValue); }
std::int32_t TParam::AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
std::int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : FValue.AsDouble(); }
std::int64_t TParam::AsCurrency() const { return IsNull() ? 0 : FValue.AsCurrency(); }
bool TParam::AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
double TParam::AsDateTime() const { return IsNull() ? 0.0 : FValue.AsDateTime(); }

// Unlike SetValue, a typed setter replaces the type whatever it was before and converts nothing.
// Make is an expression over v, the generated method's argument. Setters that store the same kind
// of Variant, such as the date, time and date-time ones, differ only in the FDataType they leave.
#define QOR_TYPED_SETTER(Name, CType, FType, Make) \
  void TParam::Name(CType v) {                     \
    FDataType = FType;                             \
    FValue = Make;                                 \
    FBound = true;                                 \
  }
QOR_TYPED_SETTER(SetAsString, const std::string&, ftString, Variant(v))
QOR_TYPED_SETTER(SetAsInteger, std::int32_t, ftInteger, Variant(v))
QOR_TYPED_SETTER(SetAsSmallInt, std::int32_t, ftSmallint, Variant(v))
QOR_TYPED_SETTER(SetAsWord, std::int32_t, ftWord, Variant(v))
QOR_TYPED_SETTER(SetAsLargeInt, std::int64_t, ftLargeint, Variant(v))
QOR_TYPED_SETTER(SetAsFloat, double, ftFloat, Variant(v))
QOR_TYPED_SETTER(SetAsCurrency, std::int64_t, ftCurrency, Variant::Currency(v))
QOR_TYPED_SETTER(SetAsBCD, std::int64_t, ftBCD, Variant::Currency(v))
QOR_TYPED_SETTER(SetAsBoolean, bool, ftBoolean, Variant(v))
QOR_TYPED_SETTER(SetAsDateTime, double, ftDateTime, Variant::FromDateTime(v))
QOR_TYPED_SETTER(SetAsDate, double, ftDate, Variant::FromDateTime(v))
QOR_TYPED_SETTER(SetAsTime, double, ftTime, Variant::FromDateTime(v))
QOR_TYPED_SETTER(SetAsMemo, const std::string&, ftMemo, Variant(v))
QOR_TYPED_SETTER(SetAsBlob, const std::string&, ftBlob, Variant(v))
#undef QOR_TYPED_SETTER

void TParam::LoadFromStream(TStream* Stream, TFieldType BlobType) {
  if (!Stream) DatabaseError("No stream to load from");
  // Reading starts at the beginning wherever the caller left the stream. The members are set only
  // after the read, so a read that raises leaves the parameter as it was.
  Stream->SetPosition(0);
  const std::string data = Stream->ReadString(Stream->Size());
  FDataType = BlobType;
  FValue = Variant(data);
  FBound = true;
}

void TParam::LoadFromFile(const std::string& FileName, TFieldType BlobType) {
  TFileStream* fs = New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  try {
    LoadFromStream(fs, BlobType);
  } catch (...) {
    // The stream is released by hand on both paths; without this branch a failed load would keep
    // the file open and locked against writers.
    fs->Free();
    throw;
  }
  fs->Free();
}

void TParam::AssignFieldValue(TField* Field, const Variant& Value) {
  if (!Field) return;
  // The type must be settled before the value is converted below. An auto-increment field gives a
  // plain integer parameter, and a field that is not a data field and has no type takes the type
  // of its value.
  FDataType = Field->DataType() == ftAutoInc ? ftInteger : Field->DataType();
  if (Field->FieldKind() != fkData && FDataType == ftUnknown) FDataType = FieldTypeOfVariant(Value);
  // Empty is turned into Null here, since ConvertForType would hand it back as Empty.
  FValue = (Value.IsNull() || Value.IsEmpty()) ? Null() : ConvertForType(Value, FDataType);
  FSize = Field->Size();
  FBound = true;
}

void TParam::AssignField(TField* Field) {
  if (!Field) return;
  // A name already given is kept; only a nameless parameter takes the field's.
  if (FName.empty()) FName = Field->FieldName();
  AssignFieldValue(Field, Field->GetAsVariant());
}

void TParam::Assign(TPersistent* Source) {
  // The members are copied directly because the setters have side effects: SetValue would mark an
  // unbound parameter as bound, and SetDataType would convert the old value first.
  if (auto* p = Cast<TParam>(Source)) {
    FName = p->FName;
    FDataType = p->FDataType;
    FParamType = p->FParamType;
    FSize = p->FSize;
    FNumericScale = p->FNumericScale;
    FPrecision = p->FPrecision;
    FBound = p->FBound;
    FValue = p->FValue;
    return;
  }
  if (auto* f = Cast<TField>(Source)) {
    AssignField(f);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TParam::AssignTo(TPersistent* Dest) {
  if (auto* f = Cast<TField>(Dest)) {
    f->SetAsVariant(FValue);
    return;
  }
  TCollectionItem::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------------
TParam* TParams::CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType) {
  // No look-up for an existing name happens here, so a caller that wants one parameter per name
  // searches first, as ParseSQL does.
  TParam* p = AddParameter();
  p->SetName(ParamName);
  p->SetDataType(FldType);
  p->SetParamType(ParamType);
  return p;
}

TParam* TParams::FindParam(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(std::string_view name) const {
  TParam* p = FindParam(name);
  if (!p) DatabaseError(Format("Parameter '%s' not found", {std::string(name)}), Cast<TComponent>(GetOwner()));
  return p;
}

Variant TParams::ParamValues(std::string_view names) const {
  const std::vector<std::string> list = SplitFieldNames(names);
  // One name gives the bare value, several give a Variant array from 0 in the order of the names:
  // "A;B" answers an array with bounds 0 to 1.
  if (list.size() == 1) return ParamByName(list[0])->Value();
  Variant arr = VarArrayCreate({0, int(list.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < list.size(); ++i) arr.Put(int(i), ParamByName(list[i])->Value());
  return arr;
}

void TParams::SetParamValues(std::string_view names, const Variant& values) {
  const std::vector<std::string> list = SplitFieldNames(names);
  // A single name also accepts an array of one value, which takes the path below.
  if (list.size() == 1 && !values.IsArray()) {
    ParamByName(list[0])->SetValue(values);
    return;
  }
  if (!values.IsArray() || VarArrayHighBound(values, 1) - VarArrayLowBound(values, 1) + 1 != int(list.size()))
    DatabaseError("The number of values does not match the parameters");
  // The array need not start at 0: with bounds 1 to 3 the count is 3 - 1 + 1 = 3, and the first
  // name takes element 1.
  const int low = VarArrayLowBound(values, 1);
  for (std::size_t i = 0; i < list.size(); ++i) ParamByName(list[i])->SetValue(values[low + int(i)]);
}

namespace {

// A list's parameters by name, for a lookup of every name of a statement or list.
class TParamNames : public TNameIndex<TParam> {
 public:
  explicit TParamNames(const TParams& Params)
      : TNameIndex<TParam>([](const TParam& p) { return std::string_view(p.Name()); }) {
    // Adding in list order makes the first of equal names win, as in FindParam. The index holds
    // plain pointers, so the parameters must outlive it.
    for (int i = 0; i < Params.Count(); ++i) Add(Params.Items(i));
  }
};

}  // namespace

void TParams::AssignValues(TParams* Source) {
  if (!Source) return;
  const TParamNames names(*this);
  for (int i = 0; i < Source->Count(); ++i) {
    TParam* src = Source->Items(i);
    // Assign copies the type, the bound mark and the name's spelling along with the value. Names
    // found only in Source are skipped, and parameters that Source lacks keep what they had.
    if (TParam* p = names.Find(src->Name())) p->Assign(src);
  }
}

bool TParams::IsEqual(const TParams* other) const {
  if (!other || other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TParam* a = Items(i);
    const TParam* b = other->Items(i);
    // Parameters are compared by position, so the same names in another order are not equal.
    // Values are compared only when both are non-null; size, precision, scale and the bound mark
    // do not count.
    if (!SameText(a->Name(), b->Name()) || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
        a->IsNull() != b->IsNull() || (!a->IsNull() && !VarSameValue(a->Value(), b->Value())))
      return false;
  }
  return true;
}

void TParams::Assign(TPersistent* Source) {
  if (auto* src = Cast<TParams>(Source)) {
    BeginUpdate();
    try {
      Clear();
      for (int i = 0; i < src->Count(); ++i) AddParameter()->Assign(src->Items(i));
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TOwnedCollection::Assign(Source);
}

namespace {
bool IsNameByte(unsigned char c) {
  // Bytes from 0x80 up belong to names, which keeps UTF-8 letters whole. The argument is unsigned
  // because a signed char could never reach 0x80.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}
}  // namespace

// A single pass copies the text and puts "?" for each reference. Names receives every reference,
// repeats included, so its entries line up with the marks written, while the list gets one
// parameter per distinct name. "a=:X or b=:x" gives "a=? or b=?", the names X and x, and one new
// parameter X.
std::string TParams::ParseSQL(std::string_view SQL, bool DoCreate, std::vector<std::string>* Names) {
  std::string out;
  out.reserve(SQL.size());
  if (Names) Names->clear();
  std::optional<TParamNames> known;
  // The index starts with the parameters already in the list, so parsing again keeps their types
  // and values.
  if (DoCreate) known.emplace(*this);
  const std::size_t n = SQL.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = SQL[i];
    // Quoted texts and identifiers are copied as they are.
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && SQL[j] != c) ++j;
      // An unclosed quote runs to the end of the text. A doubled quote needs no special case:
      // 'it''s' is copied as two adjacent quoted pieces.
      j = std::min(n, j + 1);
      out.append(SQL.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '-' && i + 1 < n && SQL[i + 1] == '-') {
      std::size_t j = SQL.find('\n', i);
      j = j == std::string_view::npos ? n : j;
      out.append(SQL.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < n && SQL[i + 1] == '*') {
      std::size_t j = SQL.find("*/", i + 2);
      j = j == std::string_view::npos ? n : j + 2;
      out.append(SQL.substr(i, j - i));
      i = j;
      continue;
    }
    // PostgreSQL dollar quoting: $$...$$ or $tag$...$tag$.
    if (c == '$' && (i == 0 || !IsNameByte(static_cast<unsigned char>(SQL[i - 1])))) {
      std::size_t j = i + 1;
      while (j < n && IsNameByte(static_cast<unsigned char>(SQL[j])) && SQL[j] != '$') ++j;
      // Without a second dollar sign, as in "$1", this is no quote and the character is copied
      // like any other. Otherwise the tag includes both dollar signs, so "$fn$" is closed only by
      // the same four characters.
      if (j < n && SQL[j] == '$') {
        const std::string_view tag = SQL.substr(i, j - i + 1);
        const std::size_t end = SQL.find(tag, j + 1);
        const std::size_t stop = end == std::string_view::npos ? n : end + tag.size();
        out.append(SQL.substr(i, stop - i));
        i = stop;
        continue;
      }
    }
    if (c == ':') {
      // "::" is a cast and ":=" an assignment: neither names a parameter.
      if (i + 1 < n && (SQL[i + 1] == ':' || SQL[i + 1] == '=')) {
        // The whole run of colons is copied at once; otherwise the second colon of "::int" would
        // start a parameter named int.
        std::size_t j = i;
        while (j < n && SQL[j] == ':') ++j;
        out.append(SQL.substr(i, j - i));
        i = j;
        continue;
      }
      std::string name;
      std::size_t j = i + 1;
      if (j < n && SQL[j] == '"') {
        // A quoted name may hold any character but the quote itself. If the closing quote is
        // absent, the name stays empty and the colon is copied as plain text.
        const std::size_t close = SQL.find('"', j + 1);
        if (close != std::string_view::npos) {
          name = std::string(SQL.substr(j + 1, close - j - 1));
          j = close + 1;
        }
      } else {
        while (j < n && IsNameByte(static_cast<unsigned char>(SQL[j]))) ++j;
        name = std::string(SQL.substr(i + 1, j - i - 1));
      }
      if (name.empty()) {
        out.push_back(c);
        ++i;
        continue;
      }
      // The new parameter joins the index at once, so a later reference to the same name finds it.
      // It is created untyped, and its first value decides the type.
      if (known && !known->Find(name)) known->Add(CreateParam(ftUnknown, name, ptInput));
      if (Names) Names->push_back(name);
      out.push_back('?');
      i = j;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace qor

namespace qor {

int TParam::GetDataSize() const {
  switch (FDataType) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
    // Texts count one byte more than their length, binary values do not: "abc" takes 4 as ftString
    // and 3 as ftBlob, and a null takes 1 and 0. The fixed sizes below depend on the type alone,
    // null or not.
    case ftWideString: return IsNull() ? 1 : int(AsString().size()) + 1;
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes: return IsNull() ? 0 : int(AsString().size());
    case ftBoolean:
    case ftSmallint:
    case ftWord: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBCD:
    case ftFMTBcd: return 34;
    default: return 0;
  }
}

void TParams::AddParam(TParam* Value) {
  if (Value) Value->SetCollection(this);
}

void TParams::RemoveParam(TParam* Value) {
  // A parameter of another list is left alone. The removed one is detached and not freed here.
  if (Value && Value->Collection() == this) Value->SetCollection(nullptr);
}

void TParams::GetParamList(TList* List, std::string_view ParamNames) const {
  // The list receives pointers to the parameters themselves, in the order of the names, added to
  // what it already holds.
  for (const std::string& name : SplitFieldNames(ParamNames)) List->Add(ParamByName(name));
}

}  // namespace qor
