#include "scriptlib/h_qorglobals.h"

#include "core/qorcls.h"
#include "core/qorglobals.h"
#include "core/qorsys.h"

namespace qor {

namespace {

// The scope argument: an object reference; nil is the global scope, and only a component has
// variables of its own.
TComponent* ScopeArg(const Variant& V) {
  return static_cast<TComponent*>(CheckClassOrNil(VariantToObject(V), TComponent::StaticClass()));
}

// (name, scope): unassigned when the scope has no such variable.
void GetGlobalFunc(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  TComponent* scope = ScopeArg(Args[1]);
  TVariantCollection* vars = TGlobalVariables::Instance()->GetScope(scope, false);
  TVariantCollectionItem* item = vars ? vars->FindVariable(VarToStr(Args[0])) : nullptr;
  Result = item ? item->Value() : Unassigned();
}

// (name, value, scope)
void SetGlobalProc(TObject*, Variant* Args, std::int32_t, Variant&) {
  TGlobalVariables::Instance()->SetValue(VarToStr(Args[0]), Args[1], ScopeArg(Args[2]));
}

// (name, scope): nil when absent.
void GetGlobalObjectFunc(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  ObjectToVariant(TGlobalVariables::Instance()->GetObject(VarToStr(Args[0]), ScopeArg(Args[1])), Result);
}

// (name, object, scope): the variable goes when the object is freed.
void SetGlobalObjectProc(TObject*, Variant* Args, std::int32_t, Variant&) {
  TGlobalVariables::Instance()->SetObject(VarToStr(Args[0]), VariantToObject(Args[1]), ScopeArg(Args[2]));
}

TGV* GVOf(TObject* Slf) { return static_cast<TGV*>(CheckClass(Slf, TGV::StaticClass())); }

void GVNameGet(TObject* Slf, Variant*, std::int32_t, Variant& Result) { Result = Variant(GVOf(Slf)->Name()); }
void GVNameSet(TObject* Slf, Variant* Args, std::int32_t, Variant&) { GVOf(Slf)->SetName(VarToStr(Args[0])); }

void GVScopeGet(TObject* Slf, Variant*, std::int32_t, Variant& Result) { ObjectToVariant(GVOf(Slf)->GetScope(), Result); }
void GVScopeSet(TObject* Slf, Variant* Args, std::int32_t, Variant&) { GVOf(Slf)->SetScope(ScopeArg(Args[0])); }

}  // namespace

void RegisterGlobalsBindings() {
  RegisterScriptFunc("GetGlobal", &GetGlobalFunc, {0, 0});
  RegisterScriptProc("SetGlobal", &SetGlobalProc, {0, 0, 0});
  RegisterScriptFunc("GetGlobalObject", &GetGlobalObjectFunc, {0, 0});
  RegisterScriptProc("SetGlobalObject", &SetGlobalObjectProc, {0, 0, 0});
  RegisterRootClasses({TGV::StaticClass()});
  RegisterScriptProperty("TGV.NAME", &GVNameGet, &GVNameSet);
  RegisterScriptProperty("TGV.SCOPE", &GVScopeGet, &GVScopeSet);
}

}  // namespace qor
