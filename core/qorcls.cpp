/*
 * Keeps the process-wide root environment and the services around it: a tree of environments
 * sharing one root, the packing of objects and methods into Variants, counted open arrays, the
 * database kind, and forwarders to the script engine root. InitQorClsUnit must run before the
 * registrations, because they reach the engine through RootEnv and raise until SetClsRoot has
 * filled its ClsRoot slot. Packing goes through replaceable hooks and falls back to the defaults
 * when a hook is nil. The state is held in plain globals without locking, and DoneQorClsUnit frees
 * the environment only when this unit created it.
 */
#include "core/qorcls.h"

#include <memory>
#include <vector>

#include "core/qorrootptr.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/lists.h"
#include "platform/rtl/ustrings.h"

namespace qor {

TRootEnv* RootEnv = nullptr;
// True only while RootEnv points at an environment made by InitQorClsUnit; it decides whether
// DoneQorClsUnit frees anything.
bool OwnsRootEnv = false;
IPtr<IRootApp> RootAppIntf;
TAccessObjectsFactory AccessObjectsFactory = nullptr;

TObjectToVariantProc ObjectToVariantHook = nullptr;
TVariantToObjectFunc VariantToObjectHook = nullptr;
TMethodToVariantProc MethodToVariantHook = nullptr;
TVariantToMethodProc VariantToMethodHook = nullptr;

TDBConnInfo DBConnInfo;
bool IsAdmin = false;
bool IsBuiltInUser = false;

// ---------------------------------------------------------------------------------------------

TRootEnv::TRootEnv() : Root(this), Envs(new TList) {}

namespace {

// An environment and everything attached below it share one root.
void SetRootBelow(TRootEnv* Env, TRootEnv* Root) {
  // The recursion ends only because the tree has no cycles, which Attach ensures before it links
  // anything.
  Env->Root = Root;
  for (std::int32_t i = 0; i < Env->EnvCount(); ++i) SetRootBelow(Env->GetEnv(i), Root);
}

}  // namespace

TRootEnv::~TRootEnv() {
  // Neither the master nor the attached environments keep a link to a freed one; what was attached
  // below becomes its own root.
  if (Master && Master->Envs) Master->Envs->Remove(this);
  Master = nullptr;
  // The attached environments are not owned, so they are unlinked here and live on; only the list
  // itself is freed.
  if (Envs) {
    for (std::int32_t i = 0; i < Envs->Count(); ++i) {
      auto* env = static_cast<TRootEnv*>(Envs->Items(i));
      env->Master = nullptr;
      // With A over B over C, freeing A makes B its own root and gives C the root B, while C stays
      // attached to B.
      SetRootBelow(env, env);
    }
  }
  FreeAndNil(Envs);
}

void TRootEnv::Attach(TRootEnv* Env) {
  // Nil, the environment itself and one that already has a master are ignored without an error. To
  // move an environment elsewhere its present link has to be gone first.
  if (!Env || Env == this || Env->Master) return;
  // Only the chain upwards needs checking. If A holds B, then B.Attach(A) passes the first test
  // because A has no master, but the walk from B reaches A and raises. Without this, SetRootBelow
  // would recurse endlessly.
  for (TRootEnv* up = Master; up; up = up->Master)
    if (up == Env) throw EInvalidOperation("TRootEnv.Attach: the environment is a master of this one (a cycle)");
  if (!Envs) Envs = new TList;
  Envs->Add(Env);
  Env->Master = this;
  // Passes this environment's Root rather than the environment itself, so attaching below B, which
  // is under A, gives the whole new subtree the root A.
  SetRootBelow(Env, Root);
}

TRootEnv* TRootEnv::GetEnv(std::int32_t Index) const {
  if (!Envs || Index < 0 || Index >= Envs->Count()) return nullptr;
  return static_cast<TRootEnv*>(Envs->Items(Index));
}

std::int32_t TRootEnv::EnvCount() const { return Envs ? Envs->Count() : 0; }

// ClsRoot, its dispatch and the Variant holding that dispatch are set and cleared together, so
// they describe the same engine root.
void TRootEnv::SetClsRoot(IClsRoot* AClsRoot) {
  if (!AClsRoot) {
    ClsRoot = nullptr;
    ClsRootDispatch = nullptr;
    ClsRootVariant.Clear();
    return;
  }
  // A second root is ignored while one is installed, even a different one; pass nil first to
  // replace it.
  if (ClsRoot) return;
  ClsRoot = AClsRoot;
  IPtr<IDispatch> disp;
  // An engine root without IDispatch is still accepted: disp stays nil and the Variant is left
  // cleared.
  Supports(static_cast<IInterface*>(AClsRoot), disp);
  ClsRootDispatch = disp;
  if (disp)
    ClsRootVariant = Variant(disp.get());
  else
    ClsRootVariant.Clear();
}

void TRootEnv::SetDataSets(IrDataSets* ADataSets) {
  if (DataSets.get() != ADataSets) DataSets = ADataSets;
}

IrStatusPanel* StatusTextReceiver = nullptr;

std::string GetStatusText() { return " "; }
void SetStatusText(const std::string& Text) {
  if (StatusTextReceiver) StatusTextReceiver->SetText(Text);
}
// The qor:: prefix selects the free function; unqualified, the name would find this member and
// call itself without end.
void TRootEnv::SetStatusText(const std::string& Text) { qor::SetStatusText(Text); }

// ---------------------------------------------------------------------------------------------
// Packing. The payload is pointer-sized and weak: the Variant reads nil once the object is gone.

void DefaultObjectToVariant(TObject* Obj, Variant& V) {
  V.Clear();
  V = Variant::FromObject(Obj);
}

TObject* DefaultVariantToObject(const Variant& V) { return VarToObject(V); }

void DefaultMethodToVariant(const TMethod& M, Variant& V) {
  V.Clear();
  V = VarFromMethod(M);
}

void DefaultVariantToMethod(const Variant& V, TMethod& M) { M = VarToMethod(V); }

// The fallback lets packing work even before InitQorClsUnit has installed the hooks.
void ObjectToVariant(TObject* Obj, Variant& V) {
  (ObjectToVariantHook ? ObjectToVariantHook : DefaultObjectToVariant)(Obj, V);
}
void PointerToVariant(TObject* P, Variant& V) { ObjectToVariant(P, V); }
TObject* VariantToObject(const Variant& V) {
  // The installed default is called directly: no indirect call for every object a script reads.
  if (VariantToObjectHook == DefaultVariantToObject || !VariantToObjectHook) return VarToObject(V);
  return VariantToObjectHook(V);
}
void MethodToVariant(const TMethod& M, Variant& V) {
  (MethodToVariantHook ? MethodToVariantHook : DefaultMethodToVariant)(M, V);
}
void VariantToMethod(const Variant& V, TMethod& M) {
  (VariantToMethodHook ? VariantToMethodHook : DefaultVariantToMethod)(V, M);
}

// ---------------------------------------------------------------------------------------------
// Open arrays.

std::int32_t CountOfOpenArray(const Variant& V, const char* Routine, std::size_t Capacity) {
  const std::string routine = Routine ? Routine : "";
  if (!V.IsArray() || VarArrayDimCount(V) != 1)
    throw EInvalidArgument(routine + ": the value is not an open array");
  const std::int32_t low = VarArrayLowBound(V, 1);
  // The first element holds the count, so it is not included: bounds 0..3 leave room for 3 values.
  // An empty array with bounds 0..-1 gives -1 and is refused before V[low] is read.
  const std::int32_t available = VarArrayHighBound(V, 1) - low;
  if (available < 0) throw EInvalidArgument(routine + ": the open array holds no count");
  const std::int32_t n = V[low].AsInteger();
  if (n < 0) throw EInvalidArgument(routine + ": the open array claims a negative count (" + std::to_string(n) + ")");
  // The count comes from the script's own data, so it is checked against the real bounds; a claim
  // of 5 in an array with bounds 0..3 raises instead of reading past the end.
  if (n > available)
    throw EInvalidArgument(routine + ": the open array claims " + std::to_string(n) + " values but holds " +
                           std::to_string(available));
  // The cast is sound because negative counts were refused above. The default Capacity is the
  // largest size_t, which amounts to no limit.
  if (std::size_t(n) > Capacity)
    throw EInvalidArgument(routine + ": " + std::to_string(n) + " values do not fit an argument list of " +
                           std::to_string(Capacity));
  return n;
}

namespace {

std::int32_t OpenArrayCount(const Variant& V, std::size_t capacity, const char* routine) {
  return CountOfOpenArray(V, routine, capacity);
}

}  // namespace

void VariantToConstArray(const Variant& V, std::span<TVarRec> Args, std::int32_t& Count) {
  // Zeroed before anything can raise, so a caller that cleans up with FreeConstArray after an
  // exception releases nothing.
  Count = 0;
  std::int32_t n = OpenArrayCount(V, Args.size(), "VariantToConstArray");
  std::int32_t low = VarArrayLowBound(V, 1);
  // All copies are made before Args is touched. If one of them raises, the unique_ptrs free those
  // already made and Args stays as it was.
  std::vector<std::unique_ptr<Variant>> copies;
  copies.reserve(std::size_t(n));
  for (std::int32_t i = 1; i <= n; ++i) copies.push_back(std::make_unique<Variant>(V[low + i]));
  // From here the copy belongs to the Args entry, and FreeConstArray must be called to delete it.
  for (std::int32_t i = 0; i < n; ++i) Args[std::size_t(i)] = TVarRec(*copies[std::size_t(i)].release());
  Count = n;
}

void FreeConstArray(std::span<TVarRec> Args, std::int32_t Count) {
  // A Count larger than the span is cut to its size; a zero or negative one skips the loop.
  if (Count > std::int32_t(Args.size())) Count = std::int32_t(Args.size());
  for (std::int32_t i = 0; i < Count; ++i) {
    TVarRec& r = Args[std::size_t(i)];
    if (r.VType == vtVariant) {
      delete r.VVariant;
      // Overwrites the entry so that the freed pointer does not stay behind in the array.
      r = TVarRec();
    }
  }
}

void VariantToStringArray(const Variant& V, std::span<std::string> Strs, std::int32_t& Count) {
  Count = 0;
  std::int32_t n = OpenArrayCount(V, Strs.size(), "VariantToStringArray");
  std::int32_t low = VarArrayLowBound(V, 1);
  // The texts are gathered first, so a value that fails to convert leaves Strs unchanged and Count
  // at 0.
  std::vector<std::string> texts;
  texts.reserve(std::size_t(n));
  // Values start one past the low bound: with low 0 and a count of 2, elements 1 and 2 go to
  // Strs[0] and Strs[1].
  for (std::int32_t i = 1; i <= n; ++i) texts.push_back(VarToStr(V[low + i]));
  for (std::int32_t i = 0; i < n; ++i) Strs[std::size_t(i)] = std::move(texts[std::size_t(i)]);
  Count = n;
}

// ---------------------------------------------------------------------------------------------

bool DetectDBKind(const std::string& ConnStr) {
  // This is the answer for an empty text: the kind already known decides, and no field is changed.
  bool result = DBConnInfo.Kind == dbkORA;
  if (ConnStr.empty()) return result;
  std::string s = UpperCase(ConnStr);
  // The search ignores case and the first match wins, so a text naming both ORACLE and POSTGRES
  // counts as Oracle.
  if (s.find("ORACLE") != std::string::npos) {
    DBConnInfo.Kind = dbkORA;
    result = true;
  } else if (s.find("POSTGRES") != std::string::npos) {
    DBConnInfo.Kind = dbkPGS;
    result = false;
  } else {
    // Any other non-empty text is taken as dbkMSS; dbkUnknown is never set here.
    DBConnInfo.Kind = dbkMSS;
    result = false;
  }
  // The provider flags are independent of the kind: a text with both MSDASQL and Oracle gives
  // dbkORA with IsODBC true. Both flags are rewritten, so nothing remains from an earlier
  // connection.
  DBConnInfo.IsODBC = s.find("MSDASQL") != std::string::npos;
  DBConnInfo.IsOLEDB = s.find("SQLOLEDB") != std::string::npos;
  return result;
}

bool IsOracle() { return DBConnInfo.Kind == dbkORA; }

TAppServerModeFunc NonLocalAppServerModeHook = nullptr;

bool NonLocalAppServerMode() { return NonLocalAppServerModeHook && NonLocalAppServerModeHook(); }

// ---------------------------------------------------------------------------------------------
// Facade.

namespace {

// Returns a borrowed pointer; the reference stays with RootEnv's ClsRoot slot, so callers use it
// at once and do not store it.
IClsRoot* EngineRoot() { return RootEnv ? RootEnv->ClsRoot.get() : nullptr; }

// A registration made before the engine root exists would vanish and show up far away as an
// unknown name: it fails here, naming what was registered.
IClsRoot* RequireEngineRoot(const char* Routine, const std::string& Name) {
  IClsRoot* root = EngineRoot();
  if (!root)
    throw EInvalidOperation(std::string(Routine) + "('" + Name + "'): no script engine root is installed");
  return root;
}

// The span only points into the list's storage. For a braced list written in a call, that storage
// ends with the call's full expression, so the result must not be kept.
std::span<const std::uint8_t> Codes(std::initializer_list<std::uint8_t> codes) {
  return std::span<const std::uint8_t>(codes.begin(), codes.size());
}

}  // namespace

IPtr<IComp> RegisterRootClass(TClass Cls) {
  IPtr<IComp> r;
  if (IClsRoot* root = EngineRoot()) root->GetClassItem(Cls, r);
  return r;
}

void RegisterRootClasses(std::span<const TClass> Classes) {
  // The loop runs over its own copy, so it does not depend on the caller's storage staying
  // unchanged while classes are being registered.
  std::vector<TClass> copy(Classes.begin(), Classes.end());
  for (TClass c : copy) RegisterRootClass(c);
}

void RegisterRootClasses(std::initializer_list<TClass> Classes) {
  RegisterRootClasses(std::span<const TClass>(Classes.begin(), Classes.size()));
}

IPtr<ICompItem> RegisterScriptConst(const std::string& Name, Variant Value) {
  IPtr<ICompItem> r;
  RequireEngineRoot("RegisterScriptConst", Name)->AddConst(Name, Value, r);
  return r;
}

IPtr<IEntryItem> RegisterScriptProc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::initializer_list<std::uint8_t> ArgCodes) {
  // Converting to a span selects the overload that does the work; passing ArgCodes on directly
  // would call this same function again.
  return RegisterScriptProc(Name, Wrapper, Codes(ArgCodes));
}

IPtr<IEntryItem> RegisterScriptFunc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::initializer_list<std::uint8_t> ArgCodes) {
  return RegisterScriptFunc(Name, Wrapper, Codes(ArgCodes));
}

IPtr<IEntryItem> RegisterScriptProc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::span<const std::uint8_t> ArgCodes) {
  IPtr<IEntryItem> r;
  RequireEngineRoot("RegisterScriptProc", Name)->AddProc(Name, Wrapper, ArgCodes, r);
  return r;
}

IPtr<IEntryItem> RegisterScriptFunc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::span<const std::uint8_t> ArgCodes) {
  IPtr<IEntryItem> r;
  RequireEngineRoot("RegisterScriptFunc", Name)->AddFunc(Name, Wrapper, ArgCodes, r);
  return r;
}

IPtr<ICompItem> RegisterScriptProperty(const std::string& Name, TClsProcEntry Getter, TClsProcEntry Setter) {
  IPtr<ICompItem> r;
  RequireEngineRoot("RegisterScriptProperty", Name)->AddProperty(Name, Getter, Setter, r);
  return r;
}

IPtr<ICompItem> RegisterScriptArrayProperty(const std::string& Name, std::int32_t IndexCount, TClsProcEntry Getter,
                                            TClsProcEntry Setter) {
  IPtr<ICompItem> r;
  RequireEngineRoot("RegisterScriptArrayProperty", Name)->AddArrayProperty(Name, IndexCount, Getter, Setter, r);
  return r;
}

IPtr<IEntryItem> RegisterScriptObjProc(const std::string& Name, const TCallNotify& Handler,
                                       std::initializer_list<std::uint8_t> ArgCodes) {
  IPtr<IEntryItem> r;
  RequireEngineRoot("RegisterScriptObjProc", Name)->AddObjProc(Name, Handler, Codes(ArgCodes), r);
  return r;
}

IPtr<IEntryItem> RegisterScriptObjFunc(const std::string& Name, const TCallNotify& Handler,
                                       std::initializer_list<std::uint8_t> ArgCodes) {
  IPtr<IEntryItem> r;
  RequireEngineRoot("RegisterScriptObjFunc", Name)->AddObjFunc(Name, Handler, Codes(ArgCodes), r);
  return r;
}

IPtr<ICompItem> RegisterScriptObjProperty(const std::string& Name, const TCallNotify& Getter,
                                          const TCallNotify& Setter) {
  IPtr<ICompItem> r;
  RequireEngineRoot("RegisterScriptObjProperty", Name)->AddObjProperty(Name, Getter, Setter, r);
  return r;
}

IPtr<ICompItem> RegisterScriptObjArrayProperty(const std::string& Name, std::int32_t IndexCount,
                                               const TCallNotify& Getter, const TCallNotify& Setter) {
  IPtr<ICompItem> r;
  RequireEngineRoot("RegisterScriptObjArrayProperty", Name)->AddObjArrayProperty(Name, IndexCount, Getter, Setter, r);
  return r;
}

IPtr<IComp> FindRootClass(const std::string& Name) {
  IPtr<IComp> r;
  // A lookup has nothing to lose without an engine root, so it answers nil where the registrations
  // raise.
  if (IClsRoot* root = EngineRoot()) root->FindClass(Name, r);
  return r;
}

IPtr<IComp> DeclareRootClass(IComp* Parent, const std::string& Name) {
  IPtr<IComp> r;
  RequireEngineRoot("DeclareRootClass", Name)->DeclareClass(Parent, Name, r);
  return r;
}

void SetItemCaption(ICompItem* Item, const std::string& Caption) {
  if (Item) Item->SetCaption(Caption);
}

void RegisterEventPackage(TClass PackageClass) {
  // A nil class is reported under an empty name, so building the error text does not dereference
  // it.
  RequireEngineRoot("RegisterEventPackage", PackageClass ? PackageClass->ClassName() : std::string())
      ->RegisterEventPackage(PackageClass);
}

TClass GetRootNativeClass(const std::string& Name) {
  IClsRoot* root = EngineRoot();
  return root ? root->GetNativeClass(Name) : nullptr;
}

// ---------------------------------------------------------------------------------------------

void InitQorClsUnit() {
  // These assignments run on every call, before the test for an existing environment, so calling
  // this again puts the default hooks back over any custom ones.
  NullStrictConvert = false;
  ObjectToVariantHook = DefaultObjectToVariant;
  VariantToObjectHook = DefaultVariantToObject;
  MethodToVariantHook = DefaultMethodToVariant;
  VariantToMethodHook = DefaultVariantToMethod;
  DefineClass<TRootEnv>();
  if (RootEnv) return;  // idempotent
  TObject* hostRoot = GetRootObject();
  // Checked before the static_cast below, which would accept an object of another class without
  // complaint.
  if (hostRoot && !hostRoot->InheritsFrom(TRootEnv::StaticClass()))
    throw EInvalidCast("The host's root object is a " + hostRoot->ClassName() + ", not a TRootEnv");
  RootEnv = static_cast<TRootEnv*>(hostRoot);
  // No host object means the cast gave nil, so this unit makes the environment and owns it; a
  // host's environment is used but not owned.
  OwnsRootEnv = RootEnv == nullptr;
  if (OwnsRootEnv) {
    RootEnv = new TRootEnv;
    // Publishes the new environment as the root object, where GetRootObject can find it.
    SetRootObject(RootEnv);
  }
}

void DoneQorClsUnit() {
  if (OwnsRootEnv) {
    // The layers above have finished (their finalisations run first), so nothing reads the
    // environment's slots any more.
    TRootEnv* env = RootEnv;
    // The globals and the root object are cleared before Free, so code that runs during the
    // destructor finds nil rather than a half-destroyed environment.
    RootEnv = nullptr;
    OwnsRootEnv = false;
    SetRootObject(nullptr);
    env->Free();
  }
}

}  // namespace qor
