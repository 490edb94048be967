/*
 * Keeps the process-wide root pointer behind a get and a set hook, falling back to RootObject
 * where a hook is nil. Replace both hooks together, or reads and writes go to different places.
 */
#include "core/qorrootptr.h"

namespace qor {

TObject* RootObject = nullptr;
TGetRootObjectFunc GetRootObjectHook = nullptr;
TSetRootObjectProc SetRootObjectHook = nullptr;

TObject* DefaultGetRootObject() { return RootObject; }
void DefaultSetRootObject(TObject* Ref) { RootObject = Ref; }

TObject* GetRootObject() { return GetRootObjectHook ? GetRootObjectHook() : DefaultGetRootObject(); }

void SetRootObject(TObject* Ref) {
  if (SetRootObjectHook)
    SetRootObjectHook(Ref);
  else
    DefaultSetRootObject(Ref);
}

void InitQorRootPtrUnit() {
  if (!GetRootObjectHook) GetRootObjectHook = DefaultGetRootObject;
  if (!SetRootObjectHook) SetRootObjectHook = DefaultSetRootObject;
}

}  // namespace qor
