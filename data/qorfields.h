#pragma once
// The system's own field classes, one per field type: string fields that show and take a pair of
// texts for true and false (DisplayValues), numbers read and written as Booleans, empty texts
// read as zero, floats that take "NaN", "INF" and "-INF", date-times shown as dd.mm.yyyy, and the
// calculated SP_IDS field that shows the master grid's selection.

#include <string>

#include "platform/db/db.h"

namespace qor {

// The Boolean texts of a string field (its DisplayValues split at the first ";").
struct TBoolDisplayTexts {
  std::string DisplayValues;
  std::string TrueText;
  std::string FalseText;
  // Answers whether the text changed.
  bool Set(const std::string& Value);
  bool Active() const noexcept { return !DisplayValues.empty(); }
};

class TQORStringField : public TStringField {
  QOR_CLASS(TQORStringField, TStringField)
  explicit TQORStringField(TComponent* AOwner) : TStringField(AOwner) {}
  const std::string& DisplayValues() const noexcept { return FTexts.DisplayValues; }
  void SetDisplayValues(const std::string& Value);
  const std::string& TrueText() const noexcept { return FTexts.TrueText; }
  const std::string& FalseText() const noexcept { return FTexts.FalseText; }

  bool GetAsBoolean() const override;
  void SetAsBoolean(bool v) override;
  double GetAsFloat() const override;
  std::int32_t GetAsInteger() const override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  void SetAsVariant(const Variant& v) override;

 protected:
  int GetDefaultWidth() const override;
  void GetText(std::string& Text, bool DisplayText) const override;
  void SetTextValue(const std::string& Text) override;

 private:
  TBoolDisplayTexts FTexts;
};

class TQORWideStringField : public TWideStringField {
  QOR_CLASS(TQORWideStringField, TWideStringField)
  explicit TQORWideStringField(TComponent* AOwner) : TWideStringField(AOwner) {}
  const std::string& DisplayValues() const noexcept { return FTexts.DisplayValues; }
  void SetDisplayValues(const std::string& Value);
  const std::string& TrueText() const noexcept { return FTexts.TrueText; }
  const std::string& FalseText() const noexcept { return FTexts.FalseText; }

  bool GetAsBoolean() const override;
  void SetAsBoolean(bool v) override;
  double GetAsFloat() const override;
  std::int32_t GetAsInteger() const override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& v) override;
  void SetAsVariant(const Variant& v) override;

 protected:
  int GetDefaultWidth() const override;
  void GetText(std::string& Text, bool DisplayText) const override;
  void SetTextValue(const std::string& Text) override;

 private:
  TBoolDisplayTexts FTexts;
};

class TQORIntegerField : public TIntegerField {
  QOR_CLASS(TQORIntegerField, TIntegerField)
  explicit TQORIntegerField(TComponent* AOwner) : TIntegerField(AOwner) {}
  bool GetAsBoolean() const override { return GetAsInteger() != 0; }
  void SetAsBoolean(bool v) override { SetAsFloat(v ? 1 : 0); }
};

class TQORLargeIntField : public TLargeintField {
  QOR_CLASS(TQORLargeIntField, TLargeintField)
  explicit TQORLargeIntField(TComponent* AOwner) : TLargeintField(AOwner) {}
  bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
  void SetAsBoolean(bool v) override { SetAsFloat(v ? 1 : 0); }
};

class TQORFloatField : public TFloatField {
  QOR_CLASS(TQORFloatField, TFloatField)
  explicit TQORFloatField(TComponent* AOwner) : TFloatField(AOwner) {}
  bool GetAsBoolean() const override { return GetAsFloat() != 0; }
  void SetAsBoolean(bool v) override { SetAsFloat(v ? 1 : 0); }
  // "NaN", "INF" and "-INF" (any letter case) besides numbers.
  void SetAsString(const std::string& v) override;

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
};

// Shows the date alone unless a display format says otherwise.
class TQORDateTimeField : public TDateTimeField {
  QOR_CLASS(TQORDateTimeField, TDateTimeField)
  explicit TQORDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner) {}

 protected:
  void GetText(std::string& Text, bool DisplayText) const override;
};

// The remaining types keep the framework's behaviour under the system's names.
#define QOR_PLAIN_FIELD(Name, Base)                     \
  class Name : public Base {                            \
    QOR_CLASS(Name, Base)                               \
    explicit Name(TComponent* AOwner) : Base(AOwner) {} \
  };
QOR_PLAIN_FIELD(TQORSmallintField, TSmallintField)
QOR_PLAIN_FIELD(TQORWordField, TWordField)
QOR_PLAIN_FIELD(TQORBooleanField, TBooleanField)
QOR_PLAIN_FIELD(TQORCurrencyField, TCurrencyField)
QOR_PLAIN_FIELD(TQORBCDField, TBCDField)
QOR_PLAIN_FIELD(TQORDateField, TDateField)
QOR_PLAIN_FIELD(TQORTimeField, TTimeField)
QOR_PLAIN_FIELD(TQORBytesField, TBytesField)
QOR_PLAIN_FIELD(TQORVarBytesField, TVarBytesField)
QOR_PLAIN_FIELD(TQORAutoIncField, TAutoIncField)
QOR_PLAIN_FIELD(TQORBlobField, TBlobField)
QOR_PLAIN_FIELD(TQORMemoField, TMemoField)
QOR_PLAIN_FIELD(TQORGraphicField, TGraphicField)
#undef QOR_PLAIN_FIELD

// The system's class for types 0 to 25; nil for the others (and for ftUnknown and ftCursor).
TClass FieldClassForType(TFieldType FieldType);
// Makes the classes and the constants ftCursor, ftFixedChar, ftWideString and ftLargeint known to
// scripts.
void RegisterFieldClasses();

// Unit start-up: registers the classes for streaming.
void InitQorFieldsUnit();

}  // namespace qor
