#include "scriptlib/h_qorprgs.h"

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qorprgs.h"

namespace qor {

namespace {

// (caption, maximum): a new item of the process-wide stack, started at 0 with a step of one.
void NewProgressFunc(TObject*, Variant* Args, std::int32_t, Variant& Result) {
  ObjectToVariant(NewProgress(VarToStr(Args[0]), Args[1].AsInteger()), Result);
}

void IncProgressProc(TObject* Slf, Variant*, std::int32_t, Variant&) {
  static_cast<TProgressItem*>(CheckClass(Slf, TProgressItem::StaticClass()))->IncProgress();
}

// Switches the progress display off; the item itself is left as it is.
void BreakProgressProc(TObject* Slf, Variant*, std::int32_t, Variant&) {
  static_cast<TProgressItem*>(CheckClass(Slf, TProgressItem::StaticClass()))->breakProgress();
}

void FreeProgressProc(TObject*, Variant*, std::int32_t, Variant&) { FreeProgress(); }

}  // namespace

void RegisterProgressBindings() {
  RegisterRootClasses({TProgressItem::StaticClass(), TObjList::StaticClass()});
  RegisterScriptFunc("NewProgress:TProgressItem", &NewProgressFunc, {0, 0});
  RegisterScriptProc("TProgressItem.IncProgress", &IncProgressProc, {2});
  RegisterScriptProc("TProgressItem.breakProgress", &BreakProgressProc, {2});
  RegisterScriptProc("FreeProgress", &FreeProgressProc, {2});
}

}  // namespace qor
