/*
 * Arithmetic steps that work on the last floats of an argument list. A step reads its operands
 * from the end of the list, replaces them with one new tyrFloat and returns 0; it returns 1 and
 * leaves the list alone when an operand is missing or is not a float. The two-operand steps share
 * BinaryStep and differ only in the function they pass. tyRound also keeps settings from one call
 * to the next.
 */
#include "script/qorlib95.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "script/qorcodeh.h"

namespace qor {

namespace {
// Null stands both for a missing list and for an argument of another type, so callers need a
// single test.
tyrFloat* FloatArg(TYA* Args, int Index) { return Args ? Cast<tyrFloat>(Args->GetArg(Index)) : nullptr; }
}  // namespace

namespace {
// The operands A (one before last) and B (last) must be floats; Op answers False to refuse.
template <class F>
std::int32_t BinaryStep(TYA* Args, F Op) {
  tyrFloat* a = FloatArg(Args, -2);
  tyrFloat* b = FloatArg(Args, -1);
  if (!a || !b) return 1;
  double r = 0;
  if (!Op(a->Value, b->Value, r)) return 1;
  // Replacing comes last, so a refusal leaves both operands in place. For tyDiv, 7 and 2 become
  // the single value 3.5.
  Args->ReplaceArgs(New<tyrFloat>(r), 2);
  return 0;
}
}  // namespace

std::int32_t tyDiv::DoAfterIt(TYA* Args) {
  return BinaryStep(Args, [](double A, double B, double& R) {
    // Refused before dividing, so no infinity arises from a zero divisor; negative zero compares
    // equal and is refused too.
    if (B == 0) return false;
    R = A / B;
    return true;
  });
}
// The comma operator stores the product and then yields true, so this step does not refuse any
// pair of floats.
std::int32_t tyMul::DoAfterIt(TYA* Args) {
  return BinaryStep(Args, [](double A, double B, double& R) { return R = A * B, true; });
}
std::int32_t tyAdd::DoAfterIt(TYA* Args) {
  return BinaryStep(Args, [](double A, double B, double& R) { return R = A + B, true; });
}
std::int32_t tySub::DoAfterIt(TYA* Args) {
  return BinaryStep(Args, [](double A, double B, double& R) { return R = A - B, true; });
}
std::int32_t tyMin::DoAfterIt(TYA* Args) {
  // Unordered operands (a NaN) keep the first.
  return BinaryStep(Args, [](double A, double B, double& R) { return R = B < A ? B : A, true; });
}
// Equal or unordered operands keep the first: a NaN followed by 3 stays NaN, while 3 followed by a
// NaN gives 3.
std::int32_t tyMax::DoAfterIt(TYA* Args) {
  return BinaryStep(Args, [](double A, double B, double& R) { return R = A < B ? B : A, true; });
}

std::int32_t tySign::DoAfterIt(TYA* Args) {
  tyrFloat* b = FloatArg(Args, -1);
  if (!b) return 1;
  // Zero is its own sign, so the argument stays as it is and the step still succeeds.
  if (b->Value == 0) return 0;
  Args->ReplaceArgs(New<tyrFloat>(b->Value > 0 ? 1.0 : -1.0), 1);
  return 0;
}

std::int32_t tyRound::DoAfterIt(TYA* Args) {
  tyrFloat* b = FloatArg(Args, -1);
  if (!b) return 1;
  IPtr<IDispatch> disp = RootEnv ? RootEnv->ClsRootVariant.AsDispatch() : nullptr;
  Variant args[3] = {Variant(b->Value), Variant(Limit), Variant(Mode)};
  Variant r = DispatchInvoke(disp.get(), "RoundSum", DISPATCH_METHOD, std::span<Variant>(args, 3));
  // Limit and Mode are read back from the argument array, so whatever the call leaves there
  // applies to the next rounding.
  Limit = args[1].AsDouble();
  Mode = args[2].AsInteger();
  Args->ReplaceArgs(New<tyrFloat>(r.AsDouble()), 1);
  return 0;
}

void InitQorLib95Unit() {
  // The flag keeps the definitions to a single run, while the registrations below are repeated on
  // each call.
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    DefineClass<tyRound>().Prop("Limit", &tyRound::Limit, &tyRound::Limit).Prop("Mode", &tyRound::Mode, &tyRound::Mode);
    DefineClass<tyDiv>();
    DefineClass<tyMul>();
    DefineClass<tyAdd>();
    DefineClass<tySub>();
    DefineClass<tyMin>();
    DefineClass<tyMax>();
    DefineClass<tySign>();
  }
  for (TClass c : {tyRound::StaticClass(), tyDiv::StaticClass(), tyMul::StaticClass(), tyAdd::StaticClass(),
                   tySub::StaticClass(), tyMin::StaticClass(), tyMax::StaticClass(), tySign::StaticClass()})
    RegisterClassOnce(c);
  RegisterRootClasses({tyRound::StaticClass(), tyDiv::StaticClass(), tyMul::StaticClass(), tyAdd::StaticClass(),
                       tySub::StaticClass(), tyMin::StaticClass(), tyMax::StaticClass(), tySign::StaticClass()});
}

}  // namespace qor
