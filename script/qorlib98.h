/*
 * Declares steps that share one shape: a TY descendant whose DoAfterIt appends a single record to
 * the argument list. The constant steps differ in the type of Value, and the stored-value steps
 * have no data of their own, so a macro declares them.
 */
#pragma once
// Constant steps (append a record of their Value) and stored-value steps (append the value stored
// under the step's own name).

#include <cstdint>
#include <string>

#include "script/qorty.h"

namespace qor {

class tyFloat : public TY {
  QOR_CLASS(tyFloat, TY)
  explicit tyFloat(TComponent* AOwner) : TY(AOwner) {}
  double Value = 0;
  std::int32_t DoAfterIt(TYA* Args) override;
};
class tyDateTime : public TY {
  QOR_CLASS(tyDateTime, TY)
  explicit tyDateTime(TComponent* AOwner) : TY(AOwner) {}
  // Held as a double; the unit's class definitions publish it as TDateTime.
  double Value = 0;
  std::int32_t DoAfterIt(TYA* Args) override;
};
class tyInteger : public TY {
  QOR_CLASS(tyInteger, TY)
  explicit tyInteger(TComponent* AOwner) : TY(AOwner) {}
  std::int32_t Value = 0;
  std::int32_t DoAfterIt(TYA* Args) override;
};
class tyBoolean : public TY {
  QOR_CLASS(tyBoolean, TY)
  explicit tyBoolean(TComponent* AOwner) : TY(AOwner) {}
  bool Value = false;
  std::int32_t DoAfterIt(TYA* Args) override;
};
class tyChar : public TY {
  QOR_CLASS(tyChar, TY)
  explicit tyChar(TComponent* AOwner) : TY(AOwner) {}
  char Value = 0;
  std::int32_t DoAfterIt(TYA* Args) override;
};
class tyString : public TY {
  QOR_CLASS(tyString, TY)
  explicit tyString(TComponent* AOwner) : TY(AOwner) {}
  std::string Value;
  std::int32_t DoAfterIt(TYA* Args) override;
};
// Hands an object of the program to the script. The step does not own it: the reference is weak,
// so setting it does not keep the object alive, and Value() has to be checked for null by its
// users.
class tyObject : public TY {
  QOR_CLASS(tyObject, TY)
  explicit tyObject(TComponent* AOwner) : TY(AOwner) {}
  TObject* Value() const { return static_cast<TObject*>(FValue.Get()); }
  void SetValue(TObject* V) { FValue = TWeakRef(V); }
  std::int32_t DoAfterIt(TYA* Args) override;

 private:
  TWeakRef FValue;
};

// Only the declaration is generated; each class still needs its own DoAfterIt in the source file
// and an entry in InitQorLib98Unit.
#define QOR_STORED_VALUE_STEP(Name)                         \
  class Name : public TY {                                  \
    QOR_CLASS(Name, TY)                                     \
    explicit Name(TComponent* AOwner) : TY(AOwner) {}       \
    std::int32_t DoAfterIt(TYA* Args) override;             \
  };
QOR_STORED_VALUE_STEP(tyGetValueA)
QOR_STORED_VALUE_STEP(tyGetValueN)
QOR_STORED_VALUE_STEP(tyGetValueI)
QOR_STORED_VALUE_STEP(tyGetValueD)
QOR_STORED_VALUE_STEP(tyGetValueT)
QOR_STORED_VALUE_STEP(tyGetValueL)
#undef QOR_STORED_VALUE_STEP

void InitQorLib98Unit();

}  // namespace qor
