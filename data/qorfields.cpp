/*
 * Converts between stored field values and the texts users see, and tells which field class serves
 * each field type. The two string classes share one macro body that leans on the template helpers:
 * writing goes from a text to a Boolean to the stored "True" or "False", and reading goes back
 * through TextIsTrue to the display text. TBoolDisplayTexts holds the pair of texts, and its
 * Active() decides whether that path or the framework's applies. Float and date-time fields only
 * override how texts are read or formatted. InitQorFieldsUnit defines the classes, while
 * RegisterFieldClasses announces them to scripts.
 */
#include "data/qorfields.h"

#include <cmath>
#include <limits>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"

namespace qor {

// Answers false for an unchanged text, so SetDisplayValues signals a property change only when
// there is one. Clearing the value leaves the old TrueText and FalseText in place, so they count
// only while Active() is true.
bool TBoolDisplayTexts::Set(const std::string& Value) {
  if (Value == DisplayValues) return false;
  DisplayValues = Value;
  if (!Value.empty()) {
    // Positions count characters; a text without ";" splits as if it stood at 256.
    const std::size_t semi = Value.find(';');
    // The search gives a byte offset, but Copy wants characters. For "Да;Нет" the ";" is at byte 4
    // in UTF-8, while the two characters before it make pos 3; the true text is then characters 1
    // to 2 and the false text starts at 4. Without ";" the false text is empty.
    const std::ptrdiff_t pos = semi == std::string::npos ? 256 : std::ptrdiff_t(Length(Value.substr(0, semi))) + 1;
    TrueText = Copy(Value, 1, pos - 1);
    FalseText = Copy(Value, pos + 1, 999);
  }
  return true;
}

namespace {

// The shared behaviour of the two string field classes; Field is the field, Framework* reach
// the framework's own operations past the overrides.
bool TextIsTrue(const std::string& s) {
  // Only the first character counts: "10" and "Yes" are true, while "0", " 1" and an empty text
  // are false. "True" and "False", as SetAsBoolean stores them, therefore read back correctly.
  if (s.empty()) return false;
  switch (s[0]) {
    case '+':
    case '1':
    case 'T':
    case 'Y':
    case 't':
    case 'y':
      return true;
    default:
      // These letters take more than one byte in UTF-8, so the switch on a single char cannot
      // match them.
      return s.starts_with("Д") || s.starts_with("д");
  }
}

// The selection of the grid that owns the dataset's master data source.
std::string SelectedIdsText(const TField* Field) {
  // Goes from the field to its dataset, to the master data source, to that source's owner, which
  // must offer IrMultiSelect. A break anywhere in this chain gives an empty text.
  TDataSource* src = GetDataSetDataSource(Field->DataSet());
  if (!src || !src->Owner()) return {};
  IPtr<IrMultiSelect> ms;
  if (!GetIntfEx(src->Owner(), ms)) return {};
  std::string text;
  ms->GetSelectedText(text);
  return text;
}

// Both conditions are needed: a stored column with the same name keeps its own value. The name is
// compared with exact letter case.
bool IsSelectedIdsField(const TField* Field) { return Field->Calculated() && Field->FieldName() == "SP_IDS"; }

// The longer text sets the width, counted in characters: "Yes;No" gives 3.
int BoolTextsWidth(const TBoolDisplayTexts& T) {
  return int(std::max(Length(T.TrueText), Length(T.FalseText)));
}

// Writing a text into a field with DisplayValues. True and false go through the field's Boolean
// setter; other texts through the framework's text setter.
template <class F, class WriteText>
void WriteBoolText(F* Field, const TBoolDisplayTexts& T, const std::string& v, WriteText Framework) {
  // The length is in characters, because it limits the Copy calls below that cut the display texts
  // to the typed length.
  const std::size_t L = Length(v);
  if (L == 0) {
    // An empty input means whichever display text is empty, with false tested first: "Yes;" makes
    // it false and ";No" makes it true. When both texts are filled, as in "Yes;No", it clears the
    // field.
    if (T.FalseText.empty())
      Field->SetAsBoolean(false);
    else if (T.TrueText.empty())
      Field->SetAsBoolean(true);
    else
      Field->Clear();
    return;
  }
  // A beginning of a display text is enough, in any letter case: with "Yes;No", "n" is false and
  // "ye" is true. False is tested first, so with "On;Off" a lone "o" means false. A longer input
  // such as "Nope" matches neither and goes to the framework as typed.
  if (SameText(v, Copy(T.FalseText, 1, std::ptrdiff_t(L))))
    Field->SetAsBoolean(false);
  else if (SameText(v, Copy(T.TrueText, 1, std::ptrdiff_t(L))))
    Field->SetAsBoolean(true);
  else
    Framework(v);
}

// The order of the tests matters: null is settled before any conversion. Without DisplayValues
// every other value is stored as its text, so 5 becomes "5". With them, strings go to
// SetFieldBoolText to be matched, while other types are reduced to a Boolean, so 5 is stored as
// "True".
template <class F>
void WriteVariant(F* Field, const TBoolDisplayTexts& T, const Variant& v) {
  // Null clears the field (an empty text would be a value).
  if (v.IsNull() || v.IsEmpty())
    Field->Clear();
  else if (!T.Active())
    Field->SetAsString(VarToStr(v));
  else if (v.IsString())
    SetFieldBoolText(Field, VarToStr(v));
  else
    Field->SetAsBoolean(v.AsBoolean());
}

template <class F>
void BoolText(const F* Field, const TBoolDisplayTexts& T, std::string& Text) {
  // Null is tested first because an empty text reads as false, and a null field would otherwise
  // show the false text.
  if (Field->IsNull())
    Text.clear();
  else
    Text = Field->GetAsBoolean() ? T.TrueText : T.FalseText;
}

}  // namespace

// Both string classes share one body; the macro keeps the two in step.
#define QOR_STRING_FIELD_BODY(C, Base)                                                               \
  void C::SetDisplayValues(const std::string& Value) {                                               \
    if (FTexts.Set(Value)) PropertyChanged(true);                                                    \
  }                                                                                                  \
  bool C::GetAsBoolean() const { return TextIsTrue(Base::GetAsString()); }                           \
  /* Past the text setter, so a true text that reads "True" cannot loop back here. */                \
  void C::SetAsBoolean(bool v) { Base::SetAsString(v ? "True" : "False"); }                          \
  double C::GetAsFloat() const { return IsNull() ? 0.0 : Base::GetAsFloat(); }                        \
  std::int32_t C::GetAsInteger() const { return IsNull() ? 0 : Base::GetAsInteger(); }                \
  std::string C::GetAsString() const {                                                               \
    return IsSelectedIdsField(this) ? SelectedIdsText(this) : Base::GetAsString();                   \
  }                                                                                                  \
  void C::SetAsString(const std::string& v) {                                                        \
    if (!FTexts.Active()) {                                                                          \
      Base::SetAsString(v);                                                                          \
      return;                                                                                        \
    }                                                                                                \
    WriteBoolText(this, FTexts, v, [this](const std::string& s) { Base::SetAsString(s); });          \
  }                                                                                                  \
  void C::SetAsVariant(const Variant& v) { WriteVariant(this, FTexts, v); }                          \
  int C::GetDefaultWidth() const { return FTexts.Active() ? BoolTextsWidth(FTexts) : Base::GetDefaultWidth(); } \
  void C::GetText(std::string& Text, bool DisplayText) const {                                       \
    if (FTexts.Active())                                                                             \
      BoolText(this, FTexts, Text);                                                                  \
    else                                                                                             \
      Base::GetText(Text, DisplayText);                                                              \
  }                                                                                                  \
  /* A lookup field writes through the framework's lookup, which raises for a text the lookup */    \
  /* dataset lacks, so the field keeps its value and the user sees why. */                           \
  void C::SetTextValue(const std::string& Text) {                                                    \
    if (FieldKind() == fkLookup)                                                                     \
      Base::SetAsString(Text);                                                                       \
    else                                                                                             \
      Base::SetTextValue(Text);                                                                      \
  }

// With "Yes;No", SetAsString("y") reaches SetAsBoolean(true), which stores "True"; GetText reads
// the "T" and shows "Yes", for display and editing alike. GetAsBoolean reads the framework's text
// directly, so it does not see the selection that GetAsString gives for SP_IDS. A change to the
// macro reaches both classes, so it must suit both bases.
QOR_STRING_FIELD_BODY(TQORStringField, TStringField)
QOR_STRING_FIELD_BODY(TQORWideStringField, TWideStringField)
#undef QOR_STRING_FIELD_BODY

void TQORFloatField::SetAsString(const std::string& v) {
  // The special texts are caught before the framework's conversion, which gets only what is left.
  // "+INF" is not among them and is passed on.
  if (SameText(v, "NaN"))
    SetAsFloat(std::numeric_limits<double>::quiet_NaN());
  else if (SameText(v, "INF"))
    SetAsFloat(std::numeric_limits<double>::infinity());
  else if (SameText(v, "-INF"))
    SetAsFloat(-std::numeric_limits<double>::infinity());
  else
    TFloatField::SetAsString(v);
}

void TQORFloatField::GetText(std::string& Text, bool DisplayText) const {
  Text.clear();
  if (IsNull()) return;
  const double v = GetAsFloat();
  // The edit format applies only to edit text and only when set; otherwise the display format
  // serves both.
  const std::string& fmt = DisplayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  // A format overrides the currency setting. Without one, a currency field shows the currency form
  // but edits as a plain fixed number: 1234.5 with two currency decimals is edited with two
  // decimals and no symbol. Other fields get the general form.
  if (!fmt.empty())
    Text = FormatFloat(fmt, v);
  else if (Currency())
    Text = FloatToStrF(v, DisplayText ? TFloatFormat::ffCurrency : TFloatFormat::ffFixed, Precision(),
                       FormatSettings.CurrencyDecimals);
  else
    Text = FloatToStrF(v, TFloatFormat::ffGeneral, Precision(), 8);
}

void TQORDateTimeField::GetText(std::string& Text, bool DisplayText) const {
  if (IsNull()) {
    Text.clear();
    return;
  }
  std::string fmt = DisplayFormat();
  // The short default applies only to the full date-time type: 5 March 2024 14:30 shows as
  // "05.03.2024". A display format set on the field takes precedence.
  if (fmt.empty() && DataType() == ftDateTime) fmt = "dd.mm.yyyy";
  // Reached with an empty format only when the data type is not ftDateTime; the framework then
  // picks the text.
  if (fmt.empty()) {
    TDateTimeField::GetText(Text, DisplayText);
    return;
  }
  Text = FormatDateTime(LocalizeDateTimeFormat(fmt), GetAsDateTime());
}

// Several types can share a class: ftFixedChar uses the string class, and ftFmtMemo the blob class
// rather than the memo class. Callers must test for null, the answer for every type not listed.
TClass FieldClassForType(TFieldType FieldType) {
  switch (FieldType) {
    case ftString:
    case ftFixedChar:
      return TQORStringField::StaticClass();
    case ftSmallint:
      return TQORSmallintField::StaticClass();
    case ftInteger:
      return TQORIntegerField::StaticClass();
    case ftWord:
      return TQORWordField::StaticClass();
    case ftBoolean:
      return TQORBooleanField::StaticClass();
    case ftFloat:
      return TQORFloatField::StaticClass();
    case ftCurrency:
      return TQORCurrencyField::StaticClass();
    case ftBCD:
      return TQORBCDField::StaticClass();
    case ftDate:
      return TQORDateField::StaticClass();
    case ftTime:
      return TQORTimeField::StaticClass();
    case ftDateTime:
      return TQORDateTimeField::StaticClass();
    case ftBytes:
      return TQORBytesField::StaticClass();
    case ftVarBytes:
      return TQORVarBytesField::StaticClass();
    case ftAutoInc:
      return TQORAutoIncField::StaticClass();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return TQORBlobField::StaticClass();
    case ftMemo:
      return TQORMemoField::StaticClass();
    case ftGraphic:
      return TQORGraphicField::StaticClass();
    case ftWideString:
      return TQORWideStringField::StaticClass();
    case ftLargeint:
      return TQORLargeIntField::StaticClass();
    default:
      return nullptr;
  }
}

void RegisterFieldClasses() {
  // The list holds the same classes that FieldClassForType can return and InitQorFieldsUnit
  // defines, so a new field class belongs in all three places.
  RegisterRootClasses({TQORStringField::StaticClass(), TQORSmallintField::StaticClass(),
                       TQORIntegerField::StaticClass(), TQORWordField::StaticClass(),
                       TQORBooleanField::StaticClass(), TQORFloatField::StaticClass(),
                       TQORCurrencyField::StaticClass(), TQORBCDField::StaticClass(), TQORDateField::StaticClass(),
                       TQORTimeField::StaticClass(), TQORDateTimeField::StaticClass(), TQORBytesField::StaticClass(),
                       TQORVarBytesField::StaticClass(), TQORAutoIncField::StaticClass(),
                       TQORBlobField::StaticClass(), TQORMemoField::StaticClass(), TQORGraphicField::StaticClass(),
                       TQORWideStringField::StaticClass(), TQORLargeIntField::StaticClass()});
  // Scripts receive the enumerator's number as a 32-bit integer, so the value follows any change
  // to the enumeration.
  RegisterScriptConst("ftCursor", Variant(std::int32_t(ftCursor)));
  RegisterScriptConst("ftFixedChar", Variant(std::int32_t(ftFixedChar)));
  RegisterScriptConst("ftWideString", Variant(std::int32_t(ftWideString)));
  RegisterScriptConst("ftLargeint", Variant(std::int32_t(ftLargeint)));
}

void InitQorFieldsUnit() {
  static bool done = false;
  if (done) return;
  // Set before the definitions, so a repeated call returns at once and no class is defined twice.
  done = true;
  // The property is written through SetDisplayValues, so a value set by name is also split into
  // its two texts and announced as a change.
  DefineClass<TQORStringField>().Prop("DisplayValues", &TQORStringField::DisplayValues,
                                      &TQORStringField::SetDisplayValues);
  DefineClass<TQORWideStringField>().Prop("DisplayValues", &TQORWideStringField::DisplayValues,
                                          &TQORWideStringField::SetDisplayValues);
  // The remaining classes add no properties of their own here; the call only makes the class
  // itself known.
  DefineClass<TQORIntegerField>();
  DefineClass<TQORLargeIntField>();
  DefineClass<TQORFloatField>();
  DefineClass<TQORDateTimeField>();
  DefineClass<TQORSmallintField>();
  DefineClass<TQORWordField>();
  DefineClass<TQORBooleanField>();
  DefineClass<TQORCurrencyField>();
  DefineClass<TQORBCDField>();
  DefineClass<TQORDateField>();
  DefineClass<TQORTimeField>();
  DefineClass<TQORBytesField>();
  DefineClass<TQORVarBytesField>();
  DefineClass<TQORAutoIncField>();
  DefineClass<TQORBlobField>();
  DefineClass<TQORMemoField>();
  DefineClass<TQORGraphicField>();
}

}  // namespace qor
