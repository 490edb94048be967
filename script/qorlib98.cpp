/*
 * Puts values on the argument list for later steps to use. Each step's DoAfterIt appends exactly
 * one record and returns 0: the constant steps take it from their published Value, the
 * stored-value steps fetch it anew on each run with their component name as the key.
 * InitQorLib98Unit publishes Value and registers the classes by name.
 */
#include "script/qorlib98.h"

#include "core/qorcls.h"
#include "core/qordbvalues.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"

namespace qor {

std::int32_t tyFloat::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrFloat>(Value));
  return 0;
}
// The double is wrapped in a date record, not a float record, so the record's type tells later
// steps how to read the number.
std::int32_t tyDateTime::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrDateTime>(Value));
  return 0;
}
std::int32_t tyInteger::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrInteger>(Value));
  return 0;
}
std::int32_t tyBoolean::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrBoolean>(Value));
  return 0;
}
std::int32_t tyChar::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrChar>(Value));
  return 0;
}
std::int32_t tyString::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrString>(Value));
  return 0;
}
// If no object was set, a record holding null is still appended, so the number of arguments stays
// the same.
std::int32_t tyObject::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrObject>(Value()));
  return 0;
}

// Name() is the key here and in the steps below: renaming such a step in a form makes it read
// another stored value. The steps differ only in the getter they call and the record type they
// append.
std::int32_t tyGetValueA::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrString>(GetDBValueA(Name())));
  return 0;
}
std::int32_t tyGetValueN::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrFloat>(GetDBValueN(Name())));
  return 0;
}
std::int32_t tyGetValueI::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrInteger>(GetDBValueI(Name())));
  return 0;
}
std::int32_t tyGetValueD::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrDateTime>(GetDBValueD(Name())));
  return 0;
}
// Appends the same record type as tyGetValueD; only the getter differs.
std::int32_t tyGetValueT::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrDateTime>(GetDBValueT(Name())));
  return 0;
}
std::int32_t tyGetValueL::DoAfterIt(TYA* Args) {
  Args->Add(New<tyrBoolean>(GetDBValueL(Name())));
  return 0;
}

// The static flag keeps the definitions to one run, while the loop at the end runs on each call.
void InitQorLib98Unit() {
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    DefineClass<tyFloat>().Prop("Value", &tyFloat::Value, &tyFloat::Value);
    // The member is a plain double, so the published type is named explicitly to have it treated
    // as a date and time.
    DefineClass<tyDateTime>().Prop("Value", &tyDateTime::Value, &tyDateTime::Value).Type("TDateTime");
    DefineClass<tyInteger>().Prop("Value", &tyInteger::Value, &tyInteger::Value).Default(0);
    DefineClass<tyBoolean>().Prop("Value", &tyBoolean::Value, &tyBoolean::Value).Default(0);
    DefineClass<tyChar>().Prop("Value", &tyChar::Value, &tyChar::Value);
    DefineClass<tyString>().Prop("Value", &tyString::Value, &tyString::Value);
    // Goes through SetValue, unlike the constants above, because the object is held by a weak
    // reference.
    DefineClass<tyObject>().Prop("Value", &tyObject::Value, &tyObject::SetValue);
    // No properties of their own: the inherited component name is their whole setting.
    DefineClass<tyGetValueA>();
    DefineClass<tyGetValueN>();
    DefineClass<tyGetValueI>();
    DefineClass<tyGetValueD>();
    DefineClass<tyGetValueT>();
    DefineClass<tyGetValueL>();
  }
  for (TClass c : {tyFloat::StaticClass(), tyDateTime::StaticClass(), tyInteger::StaticClass(),
                   tyBoolean::StaticClass(), tyChar::StaticClass(), tyString::StaticClass(), tyObject::StaticClass(),
                   tyGetValueA::StaticClass(), tyGetValueN::StaticClass(), tyGetValueI::StaticClass(),
                   tyGetValueD::StaticClass(), tyGetValueT::StaticClass(), tyGetValueL::StaticClass()}) {
    RegisterClassOnce(c);
    RegisterRootClass(c);
  }
}

}  // namespace qor
