#pragma once
// The process-wide root pointer. The program's units may run inside a host that already has a
// root environment; replacing the two hooks lets them share the host's instead of making their own.

namespace qor {

class TObject;

using TGetRootObjectFunc = TObject* (*)();
using TSetRootObjectProc = void (*)(TObject* Ref);

// The reference the default hooks read and write; nil until an environment stores itself.
extern TObject* RootObject;
extern TGetRootObjectFunc GetRootObjectHook;
extern TSetRootObjectProc SetRootObjectHook;

TObject* DefaultGetRootObject();
void DefaultSetRootObject(TObject* Ref);

// Through the hooks, or the defaults when a hook is nil.
TObject* GetRootObject();
void SetRootObject(TObject* Ref);

// Unit start-up: installs the default hooks unless a host installed its own.
void InitQorRootPtrUnit();

}  // namespace qor
