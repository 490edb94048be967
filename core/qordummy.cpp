#include "core/qordummy.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"

namespace qor {

bool ReadDelegatedProperty(TFiler* Filer, TPersistent* Target) {
  auto* reader = Cast<TReader>(Filer);
  if (!reader || !Target || reader->PropName().empty()) return false;
  const std::string name = reader->PropName();
  const TPropInfo* p = GetPropInfo(Target, name);
  if (!p) return false;
  reader->ReadPropValue(Target, p);
  // The value is read; a binary property of that name that does nothing tells the reader so.
  Filer->DefineBinaryProperty(name, EmptyReadProc, EmptyWriteProc, false);
  return true;
}

void InitQorDummyUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  // The builders work on the shims' records with the parent class's members: the self of each
  // accessor is checked against the parent, never cast to a shim no control really is.
  TClassInfo* win = TDummyWinControl::StaticClassInfo();
  const TTypeInfo* caption = FindTypeInfo("TCaption");
  // The property belongs to every windowed control, not only to the shim no control is.
  TPropInfo& text = win->AddProp("Text", caption ? caption : TypeInfo<std::string>(),
               std::make_shared<TFuncPropAccessor<std::string>>(
                   [](TObject* o) { return As<TWinControl>(o)->GetText(); },
                   [](TObject* o, const std::string& v) { As<TWinControl>(o)->SetText(v); }));
  text.Owner = TWinControl::StaticClass();
  TClassBuilder<TWinControl>(win)
      .Method("CreateHandle", &TWinControl::HandleNeeded)
      .Method("SelectNext", &TWinControl::SelectNext);
  // Not a declaration (which clang reads it as without the cast).
  (void)TClassBuilder<TGraphicControl>(TDummyGraphicControl::StaticClassInfo());
  TClassBuilder<TControl>(TDummyControl::StaticClassInfo())
      .Method("Click", &TControl::Click)
      .Method("SetParent", &TControl::SetParent);
}

}  // namespace qor
