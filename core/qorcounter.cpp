#include "core/qorcounter.h"

#include <string>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"

namespace qor {

namespace {

constexpr int CounterDigits = 10;

// The types that hold every 32-bit number whole: text (plain, wide or fixed), 32- and 64-bit
// integers, and the float and decimal kinds. 16-bit integers are left out: a counter outgrows them.
bool IsStringType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; }
bool IsIntegerType(TFieldType t) { return t == ftInteger || t == ftLargeint; }
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }

// The number in digits, zeros inserted after the sign up to Width characters.
std::string PaddedNumber(std::int32_t N, int Width) {
  std::string s = std::to_string(N);
  if (int(s.size()) < Width) s.insert(N < 0 ? 1 : 0, std::size_t(Width - int(s.size())), '0');
  return s;
}

}  // namespace

bool TQORCounter::SetFieldValue(std::int32_t ID, TField* Field) {
  if (!Field || !Field->IsNull()) return false;
  TFieldType t = Field->DataType();
  if (IsStringType(t)) {
    // Size 0 is unbounded text (how the SQL layer reads text and varchar columns).
    const bool unbounded = Field->Size() <= 0;
    int width = unbounded ? CounterDigits : IntMin(Field->Size(), CounterDigits);
    std::string digits = PaddedNumber(GetNextValue(ID), width);
    // Cutting the number to the field would hand out a number that is not the counter's.
    if (!unbounded && int(digits.size()) > Field->Size())
      DatabaseError(Format("Номер %s не помещается в поле %s (размер %d)", {digits, Field->FieldName(), Field->Size()}));
    Field->SetAsString(digits);
  } else if (IsIntegerType(t)) {
    Field->SetAsInteger(GetNextValue(ID));
  } else if (IsFloatType(t)) {
    Field->SetAsFloat(GetNextValue(ID));
  } else {
    return false;
  }
  ValueUsed(ID);
  return true;
}

bool TQORCounter::SetParamValue(std::int32_t ID, TParam* Param) {
  if (!Param) return false;
  TFieldType t = Param->DataType();
  if (IsStringType(t))
    Param->SetAsString(PaddedNumber(GetNextValue(ID), CounterDigits));
  else if (IsIntegerType(t))
    Param->SetAsInteger(GetNextValue(ID));
  else
    return false;
  ValueUsed(ID);
  return true;
}

std::int32_t TQORCounter::GetNextValue(std::int32_t) { throw Exception("Счетчик не определен"); }

void TQORCounter::ValueUsed(std::int32_t) {}

void InitQorCounterUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TQORCounter>();
  RegisterClassOnce(TQORCounter::StaticClass());
}

}  // namespace qor
