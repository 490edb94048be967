#include "tests/script/fixtures.h"

#include "platform/classes/classbuilder.h"

namespace qor::test {

TCls* TestRoot() {
  if (!RootCls) {
    RootCls = New<TCls>(nullptr);
    RootCls->SetName("");
  }
  return RootCls;
}

TEntryCls* MakeRoutineCls(const std::string& Name, const std::vector<std::pair<std::string, std::uint8_t>>& Params,
                          const std::string& Result) {
  TEntryCls* c;
  if (Result.empty()) {
    c = New<TProcedureCls>(TestRoot());
  } else {
    auto* f = New<TFunctionCls>(TestRoot());
    f->SetResultClsName(Result);
    c = f;
  }
  c->SetName(Name);
  for (const auto& [n, flags] : Params) c->AddParam(n, flags);
  return c;
}

TVarItem* TRoutine::AddVar(const std::string& Name) {
  TComp* vars = Code->GetVars();
  auto* v = New<TVarItem>(vars);
  vars->PutItem(Name, v);
  return v;
}

TParamItem* TRoutine::Param(int Index) const { return Entry->EntryCls()->Params().at(std::size_t(Index)); }

TRoutine MakeRoutine(TComp* Scope, const std::string& Name, TEntryCls* Cls) {
  TRoutine r;
  r.Entry = New<TEntryItem>(Scope);
  r.Entry->SetCls(Cls);
  Scope->PutItem(Name, r.Entry);
  r.Code = New<TCodeItem>(r.Entry);
  r.Code->GetVars();
  return r;
}

std::string UniqueName(const std::string& Prefix) {
  static int n = 0;
  return Prefix + std::to_string(++n);
}

void InitScriptFixtures() {
  RegisterEnumType<TShade>("TShade", {"shLight", "shMedium", "shDark"});
  DefineClass<TScriptHost>()
      .Prop("Count", &TScriptHost::Count, &TScriptHost::Count)
      .Prop("Big", &TScriptHost::Big, &TScriptHost::Big)
      .Prop("Small", &TScriptHost::Small, &TScriptHost::Small)
      .Prop("Flag", &TScriptHost::Flag, &TScriptHost::Flag)
      .Prop("Shade", &TScriptHost::Shade, &TScriptHost::Shade)
      .Prop("Ratio", &TScriptHost::Ratio, &TScriptHost::Ratio)
      .Prop("Caption", &TScriptHost::Caption, &TScriptHost::Caption)
      .Type("AnsiString")
      .Prop("Data", &TScriptHost::Data, &TScriptHost::Data)
      .Prop("Link", &TScriptHost::Link, &TScriptHost::Link)
      .Prop("OnChange", &TScriptHost::OnChange, &TScriptHost::OnChange)
      .Prop("ReadOnly", &TScriptHost::GetReadOnly)
      .Field("Button1", &TScriptHost::Button1);
  // A write-only property: a run-time record without getter.
  TScriptHost::StaticClassInfo()->AddProp(
      "WriteOnly", FindTypeInfo("String"),
      std::make_shared<TFuncPropAccessor<std::string>>(
          nullptr, [](TObject* o, const std::string& v) { static_cast<TScriptHost*>(o)->SetWriteOnly(v); }));
  DefineClass<TScriptHostEx>().Prop("Extra", &TScriptHostEx::Extra, &TScriptHostEx::Extra);
}

}  // namespace qor::test
