// The events and event packages, the dispatch bridge and the engine root of the symbol model
// (declared in qorcodeh.h): how the system registers natives, compiles and runs scripts, and binds
// a form's event names to script routines.
#include "script/qorcodeh.h"

#include <algorithm>

#include "core/qorclasses.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "core/qorsys.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/ustrings.h"
#include "script/qorcodehintf.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Events and event packages

std::vector<TClass> EventPackages;
// Held in a variable, so the notice that BindEvents gives of unknown events can be sent elsewhere
// by assigning another callable.
TShowTextProc ShowPlainMessage = [](const std::string& Text) { ShowMessage(Text); };

TEventItem::TEventItem(TComponent* AOwner) : TEntryItem(AOwner), FParentComponent(AOwner) {}

// Works on a copy of the arguments, so what the callee writes into them is lost to the caller;
// InvokeInPlace is the form that lets it through. High is the index of the last argument, not a
// count: two arguments make a run of three elements with High 1, and no arguments give High -1.
void TEventPackage::Invoke(std::span<const Variant> Args, Variant& Result) {
  std::vector<Variant> copies(Args.begin(), Args.end());
  copies.emplace_back();  // the spare element of every argument run
  Call(ParentComponent(), copies.data(), std::int32_t(Args.size()) - 1, Result);
}

// The span must already end with the spare element, which is why High is the size less two: a span
// of three elements carries two arguments and High 1. The callee works directly on the caller's
// elements, so its writes to by-reference arguments are seen on return.
void TEventPackage::InvokeInPlace(std::span<Variant> Args, Variant& Result) {
  const std::int32_t high = std::int32_t(Args.size()) - 2;
  // Bound to a routine's entry call (as binding makes every package): the entry is called
  // straight, as its call method would call it.
  static const void* const entryCall = TEntryItem::StaticClassInfo()->FindMethod("CallOf");
  // Data is cast to TEntryItem without a check; only the match of Code with the address of CallOf,
  // a TEntryItem method, justifies that. A package with a Wrapper of its own takes the ordinary
  // Call below.
  if (OnCall.Code == entryCall && !Wrapper && OnCall.Data) {
    static_cast<TEntryItem*>(static_cast<TObject*>(OnCall.Data))->Call(ParentComponent(), Args.data(), high, Result);
    return;
  }
  Call(ParentComponent(), Args.data(), high, Result);
}

namespace {
// A ticket is a number, never an address: a property may carry it after its holder is gone, and
// it must never match a later holder. Odd numbers are no object's address.
std::uintptr_t LastTicket = 1;
}  // namespace

TMethodNameHolder::TMethodNameHolder(TObject* AInstance, std::string AMethodName)
    : MethodName(std::move(AMethodName)), FInstance(AInstance) {
  // The counter moves before it is used, so the first holder gets 3, the next 5, and so on. A
  // ticket is thus never null, which IsPlaceholder depends on.
  LastTicket += 2;
  FTicket = reinterpret_cast<void*>(LastTicket);
}

// A placeholder has data but no code. An unassigned event has neither and a bound one has code, so
// this test separates the three states; any other place that stores a method must not leave data
// beside null code.
bool TMethodNameHolder::IsPlaceholder(const TMethod& M) noexcept { return !M.Code && M.Data; }

// Looks in the package class for a method named like the routine class, with the first letter
// replaced by M: TNotifyEvent is served by MNotifyEvent. EventCode and EventClass are set together
// or not at all, since BindOne uses the one as the code of an event and the other to build the
// object behind it.
bool TryBindPackage(TEntryCls* RoutineCls, TClass PackageClass) {
  if (!RoutineCls || !PackageClass) return false;
  const std::string& n = RoutineCls->Name();
  if (n.empty()) return false;
  std::string handler = "M";
  handler.append(n, 1, std::string::npos);
  const TMethodCode* code = PackageClass->FindMethod(handler);
  if (!code) return false;
  RoutineCls->EventCode = code;
  RoutineCls->EventClass = PackageClass;
  return true;
}

namespace {
// Packages are tried in the order they were registered and the first that fits wins.
// InitScriptEngineRoot installs this as the hook for routine classes; RegisterEventPackage covers
// the opposite case, a package that arrives after the classes.
void BindAllPackages(TEntryCls* Cls) {
  for (TClass p : EventPackages)
    if (TryBindPackage(Cls, p)) return;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The dispatch bridge

TClsDsp::TClsDsp(TObject* AObj, TCls* ACls) : TClsIntf(AObj), FCls(ACls) {}

HRESULT TClsDsp::GetTypeInfoCount(std::int32_t& Count) {
  Count = 0;
  return E_NOTIMPL;
}

HRESULT TClsDsp::GetTypeInfo(std::int32_t, IPtr<IInterface>& Info) {
  Info = nullptr;
  return E_NOTIMPL;
}

// An id is the one-based position of the item in FNames, given out when the name is first asked
// for and repeated on later requests. Entries are not removed here, so the ids already handed out
// do not shift. Ids belong to this bridge alone and mean nothing to another one.
HRESULT TClsDsp::GetIDOfName(const std::string& Name, std::int32_t& DispID) {
  DispID = -1;
  TCls* cls = Cls();
  TCompItem* item = cls ? cls->ItemByNameDeep(Name) : nullptr;
  // Items of other kinds are reported as unknown names, so they never get an id that Invoke would
  // have to refuse.
  if (!item || !(Is<TEntryItem>(item) || Is<TConstItem>(item))) return DISP_E_UNKNOWNNAME;
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i].Get() == static_cast<TWeakTarget*>(item)) {
      DispID = std::int32_t(i) + 1;
      return S_OK;
    }
  FNames.emplace_back(item);
  DispID = std::int32_t(FNames.size());
  return S_OK;
}

// Takes an id from GetIDOfName of the same bridge. The kind of item and the flags decide together,
// in this order: a routine is called for a method call or a property read, a value is written, a
// constant is read. A combination that fits none of these is answered as member not found.
HRESULT TClsDsp::Invoke(std::int32_t DispID, std::uint16_t Flags, std::span<Variant> Args, Variant& Result) {
  if (DispID < 1 || std::size_t(DispID) > FNames.size()) return DISP_E_MEMBERNOTFOUND;
  TObject* item = static_cast<TObject*>(FNames[std::size_t(DispID) - 1].Get());
  TObject* obj = GetCls();
  if (auto* e = Cast<TEntryItem>(item); e && (Flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
    // The callee may write its by-reference arguments into the run; only those go back to the
    // caller (known before the call: the callee may not outlive it).
    std::vector<bool> byRef(Args.size(), false);
    if (TEntryCls* rc = e->EntryCls()) {
      std::vector<TParamItem*> params = rc->Params();
      // Parameters and arguments are paired by position. Arguments beyond the declared parameters
      // stay marked as by value and are not copied back.
      for (std::size_t i = 0; i < Args.size() && i < params.size(); ++i) byRef[i] = params[i]->Flags & pfVar;
    }
    std::vector<Variant> run(Args.begin(), Args.end());
    run.emplace_back();
    e->Call(obj, run.data(), std::int32_t(Args.size()) - 1, Result);
    for (std::size_t i = 0; i < Args.size(); ++i)
      if (byRef[i]) Args[i] = std::move(run[i]);
    return S_OK;
  }
  if (auto* v = Cast<TValueItem>(item); v && (Flags & DISPATCH_PROPERTYPUT) && !Args.empty()) {
    // The value to store is the last argument; any before it are not passed on.
    v->SetValue(obj, Args.back());
    return S_OK;
  }
  if (auto* c = Cast<TConstItem>(item); c && (Flags & DISPATCH_PROPERTYGET)) {
    c->GetValue(obj, Result);
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

// Resolves the name and calls it in one go, turning each failing result into an
// EScriptDispatchError: no script object, an unknown name, or a name that does not allow this kind
// of use. Exceptions raised by the routine itself pass through unchanged. By-reference elements of
// Args may differ on return.
Variant DispatchInvoke(IDispatch* Disp, const std::string& Name, std::uint16_t Flags, std::span<Variant> Args) {
  IPtr<IScriptDispatch> sd;
  if (!Disp || !Supports(static_cast<IInterface*>(Disp), sd))
    throw EScriptDispatchError("No script object to call " + Name + " on");
  std::int32_t id = 0;
  if (sd->GetIDOfName(Name, id) != S_OK) throw EScriptDispatchError("Unknown name: " + Name);
  Variant r;
  if (sd->Invoke(id, Flags, Args, r) != S_OK) throw EScriptDispatchError(Name + " cannot be called so");
  return r;
}

// ---------------------------------------------------------------------------------------------
// The engine root

TRootCls::TRootCls(TComponent* AOwner) : TCls(AOwner) {
  TCls::SetName("");
  // Makes this object the root that CallRootRoutine and others reach through the environment.
  // BeforeDestruction takes it back.
  if (RootEnv) RootEnv->SetClsRoot(static_cast<IClsRoot*>(this));
}

// Holders still pending belong to the list and go with it. FreePending is not used here because it
// erases from the vector this loop walks.
TRootCls::~TRootCls() {
  if (FPendingEvents)
    for (TMethodNameHolder* h : *FPendingEvents) h->Free();
}

void TRootCls::BeforeDestruction() {
  // Another root may have been set in the meantime, so the environment is cleared only if it still
  // points to this one.
  if (RootEnv && RootEnv->ClsRoot.get() == static_cast<IClsRoot*>(this)) RootEnv->SetClsRoot(nullptr);
  FDispatch = nullptr;
  TCls::BeforeDestruction();
}

HRESULT TRootCls::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IDispatch::IID || iid == IScriptDispatch::IID) {
    // The bridge is made on first demand and kept, because the ids it has given out live in its
    // own name list; a fresh bridge for each query would not know the ids obtained through an
    // earlier one.
    if (!FDispatch) {
      IPtr<IDispatch> d;
      GetDispatch(this, d);
      FDispatch = d;
    }
    return FDispatch->QueryInterface(iid, obj);
  }
  return TCls::QueryInterface(iid, obj);
}

void TRootCls::GetClassItem(TClass AClass, IPtr<IComp>& Cls) { Cls = AsIntf<IComp>(static_cast<TComp*>(GetClsForClass(AClass))); }

void TRootCls::AddConstCore(TComp* Owner, const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) {
  Item = nullptr;
  std::string member, type;
  SplitTypedName(Name, member, type);
  if (Owner && !Name.empty())
    if (auto* c = Cast<TConstItem>(Owner->FindComponent(member))) {
      Item = AsIntf<ICompItem>(static_cast<TCompItem*>(c));
      return;
    }
  auto* c = New<TReservedConstItem>(Owner);
  c->SetClsName(type);
  if (Owner) Owner->PutItem(member, c);
  c->SetValue(Value);
  Item = AsIntf<ICompItem>(static_cast<TCompItem*>(c));
}

void TRootCls::AddConst(const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) {
  AddConstCore(this, Name, Value, Item);
}

// Common ground of the four registration methods below, which differ only in the kind of routine
// class and in whether a plain function or an object's method is called. Natives of the same shape
// share one routine class, found by a name made from that shape. Returns null if no item could be
// made, which the callers turn into an empty pointer.
TEntryItem* TRootCls::AddRoutine(const std::string& Name, TClsProcEntry Wrapper, const TCallNotify* Handler,
                                 TClass Kind, std::span<const std::uint8_t> ArgCodes) {
  std::string type;
  auto* item = static_cast<TEntryItem*>(NewTypedItem(Name, TEntryItem::StaticClass(), type, true));
  if (!item) return nullptr;
  // Codes 0 and 1 on a procedure give TProcedureCls_01; the same codes on a function returning
  // Integer give TFunctionCls_01_Integer. The result type has to be in the name, since it is
  // stored in the shared class.
  std::string sig = Kind->ClassName() + "_";
  for (std::uint8_t c : ArgCodes) sig += std::to_string(c);
  const bool function = Kind->InheritsFrom(TFunctionCls::StaticClass());
  if (function) sig += "_" + type;
  item->Wrapper = Wrapper;
  if (Handler) item->OnCall = *Handler;
  // An item that already has a routine class keeps it with its parameters; only the code to call
  // has been replaced above.
  if (!item->Cls()) {
    if (TCls* found = FindCls(sig)) {
      item->SetCls(found);
    } else {
      auto* cls = static_cast<TEntryCls*>(Kind->Construct(FindCls(Kind->ClassName())));
      item->SetCls(cls);
      cls->SetName(sig);
      if (function) static_cast<TFunctionCls*>(cls)->SetResultClsName(type);
      // A first code of 2 leaves the class without declared parameters.
      if (ArgCodes.empty() || ArgCodes[0] != 2)
        for (std::size_t i = 0; i < ArgCodes.size(); ++i) {
          std::uint8_t flags;
          // Codes not listed declare no parameter, but the numbering in the names still follows
          // the position: a skipped middle code of three leaves _0 and _2.
          switch (ArgCodes[i]) {
            case 0: case 4: flags = 0; break;
            case 1: flags = pfVar; break;
            case 3: flags = pfArray; break;
            default: continue;
          }
          cls->AddParam("_" + std::to_string(i), flags);
        }
    }
  }
  return item;
}

void TRootCls::AddProc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
                       IPtr<IEntryItem>& Item) {
  Item = AsIntf<IEntryItem>(AddRoutine(Name, Wrapper, nullptr, TProcedureCls::StaticClass(), ArgCodes));
}
void TRootCls::AddFunc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
                       IPtr<IEntryItem>& Item) {
  Item = AsIntf<IEntryItem>(AddRoutine(Name, Wrapper, nullptr, TFunctionCls::StaticClass(), ArgCodes));
}
void TRootCls::AddObjProc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                          IPtr<IEntryItem>& Item) {
  Item = AsIntf<IEntryItem>(AddRoutine(Name, nullptr, &Handler, TProcedureCls::StaticClass(), ArgCodes));
}
void TRootCls::AddObjFunc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                          IPtr<IEntryItem>& Item) {
  Item = AsIntf<IEntryItem>(AddRoutine(Name, nullptr, &Handler, TFunctionCls::StaticClass(), ArgCodes));
}

// Creates the item and gives it the type split off from Name. The callers cast the result to the
// class they passed as ItemClass, so the two must agree, and they must allow for null.
TCompItem* TRootCls::AddTypedItem(const std::string& Name, TClass ItemClass) {
  std::string type;
  TCompItem* item = NewTypedItem(Name, ItemClass, type, true);
  if (item) item->SetClsName(type);
  return item;
}

void TRootCls::AddProperty(const std::string& Name, TClsProcEntry Getter, TClsProcEntry Setter,
                           IPtr<ICompItem>& Item) {
  auto* p = static_cast<TPropItem*>(AddTypedItem(Name, TPropItem::StaticClass()));
  if (p) {
    p->GetterWrapper = Getter;
    p->SetterWrapper = Setter;
  }
  Item = AsIntf<ICompItem>(static_cast<TCompItem*>(p));
}

void TRootCls::AddArrayProperty(const std::string& Name, std::int32_t DimCount, TClsProcEntry Getter,
                                TClsProcEntry Setter, IPtr<ICompItem>& Item) {
  auto* p = static_cast<TArrayPropItem*>(AddTypedItem(Name, TArrayPropItem::StaticClass()));
  if (p) {
    p->DimCount = DimCount;
    p->GetterWrapper = Getter;
    p->SetterWrapper = Setter;
  }
  Item = AsIntf<ICompItem>(static_cast<TCompItem*>(static_cast<TDataItem*>(p)));
}

void TRootCls::AddObjProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                              IPtr<ICompItem>& Item) {
  auto* p = static_cast<TPropItem*>(AddTypedItem(Name, TPropItem::StaticClass()));
  if (p) {
    p->OnGetValueCall = Getter;
    p->OnSetValueCall = Setter;
  }
  Item = AsIntf<ICompItem>(static_cast<TCompItem*>(p));
}

void TRootCls::AddObjArrayProperty(const std::string& Name, std::int32_t DimCount, const TCallNotify& Getter,
                                   const TCallNotify& Setter, IPtr<ICompItem>& Item) {
  auto* p = static_cast<TArrayPropItem*>(AddTypedItem(Name, TArrayPropItem::StaticClass()));
  if (p) {
    p->DimCount = DimCount;
    p->OnGetValueCall = Getter;
    p->OnSetValueCall = Setter;
  }
  Item = AsIntf<ICompItem>(static_cast<TCompItem*>(static_cast<TDataItem*>(p)));
}

void TRootCls::AddProcOverload(const std::string&, TClsProcEntry, IPtr<IEntryItem>& Item) {
  Item = nullptr;
  throw Exception("AddProc(...,TClsProcEntry");
}

void TRootCls::AddObjProcOverload(const std::string&, const TCallNotify&, IPtr<IEntryItem>& Item) {
  Item = nullptr;
  throw Exception("AddProc(...,TClsObjProcEntry");
}

// Compiles the text as the body of a temporary item named Program, which exists only until this
// method returns. A missing source or compiler is thrown, while an Exception raised by the
// compilation comes back as text in Msg; an empty Msg therefore means success.
void TRootCls::CompileProgram(TStream* Source, std::string& Msg) {
  Msg.clear();
  if (!Source) throw Exception("CompileProgram: no source");
  if (!CompilerClass) throw Exception("CompileProgram: no compiler");
  TAutoFree<TEntryItem> entry(New<TEntryItem>(this));
  TEntryItem* e = entry.get();
  e->SetCls(FProgramCls);
  PutItem("Program", e);
  // The caller may have just written the stream, as BindEvents does, and left it at its end.
  Source->SetPosition(0);
  TAutoFree<TClsCompiler> compiler(CompilerClass(Source));
  try {
    compiler->CompileText(e);
  } catch (const Exception& x) {
    Msg = x.Message();
  }
}

// Remembers a handler name until the components are complete. The list owns the holder;
// BindComponentEvents later recognises the event property by the holder's ticket, or FreePending
// withdraws it.
TObject* TRootCls::AddPendingEvent(TObject* Instance, const std::string& MethodName) {
  auto* h = New<TMethodNameHolder>(Instance, MethodName);
  // The native method is looked up now but used only if BindOne finds no script routine of that
  // name.
  h->Code = Instance ? Instance->MethodAddress(MethodName) : nullptr;
  if (!FPendingEvents) FPendingEvents = std::make_unique<std::vector<TMethodNameHolder*>>();
  FPendingEvents->push_back(h);
  return h;
}

TCls* FindInstanceCls(const TObject* Instance) { return Instance ? FindCls(InstanceClsName(Instance)) : nullptr; }

TEntryItem* FindInstanceEntry(const TObject* Instance, std::string_view Name) {
  TCls* cls = FindInstanceCls(Instance);
  return cls ? Cast<TEntryItem>(cls->FindItem(Name)) : nullptr;
}

void DeclareChildComponents(TCls* Cls, TComponent* Instance) {
  if (!Cls || !Instance) return;
  // The list is copied, so the loop does not depend on it staying unchanged while items are
  // created. Names already visible in the class are passed over, which makes a repeated call add
  // nothing.
  for (TComponent* c : std::vector<TComponent*>(Instance->ComponentList())) {
    if (Trim(c->Name()).empty() || Cls->ItemByNameDeep(c->Name())) continue;
    auto* f = New<TComponentFieldItem>(Cls);
    f->SetComponent(c);
    f->SetCls(GetClsForClass(c->ClassType()));
    Cls->PutItem(c->Name(), f);
  }
}

// Searches from the instance outwards through its owners, so the nearest match wins. At each step
// the script class of that very instance is preferred to the one shared by its native class. The
// component returned is the one where the search succeeded, not necessarily Instance; both outputs
// are null on failure.
TComponent* FindInstanceItem(TComponent* Instance, const std::string& Name, TCompItem*& Item) {
  for (TComponent* c = Instance; c; c = c->Owner()) {
    TCls* cls = FindInstanceCls(c);
    if (!cls) cls = GetClsForClass(c->ClassType());
    if (cls && cls->FindItemDeep(Name, Item)) return c;
  }
  Item = nullptr;
  return nullptr;
}

// Compiles the form's script into a class belonging to this one instance, then, if asked, replaces
// the event placeholders in its component tree. Without Code the existing class, which may be
// null, is used. A compilation error is only reported in Msg, and binding goes ahead regardless.
void TRootCls::BindEvents(TStrings* Code, TComponent* Instance, bool BindNow, const std::string& CodeTag,
                          std::string& Msg) {
  Msg.clear();
  if (!Instance) throw Exception("BindEvents: no instance");
  const std::string name = InstanceClsName(Instance);
  TCls* cls = FindCls(name);
  if (Code) {
    if (!cls) {
      auto* c = New<TSiteInstanceCls>(nullptr);
      c->SetClsParent(GetClsForClass(Instance->ClassType()));
      c->SetName(name);
      cls = c;
    } else if (cls->Owner() == Instance) {
      // Taken out of the instance before its children are declared; otherwise the class would meet
      // itself in the component list and be declared as a field of its own. It is inserted again
      // below.
      Instance->RemoveComponent(cls);
    }
  }
  try {
    if (Code) {
      // The class is called T only for the time of compiling and binding. The registered name is
      // put back on both ways out, because FindInstanceCls finds the class by it.
      cls->SetName("T");
      DeclareChildComponents(cls, Instance);
      if (!cls->Owner()) Instance->InsertComponent(cls);
      if (Code->Count() > 0 && CompilerClass && (CodeTag.empty() || CodeTag[0] == ':')) {
        TMemoryStream stream;
        Code->SaveToStream(&stream);
        CompileProgram(&stream, Msg);
      }
    }
    if (BindNow) BindComponentEvents(cls, Instance, Instance);
  } catch (...) {
    if (cls) cls->SetName(name);
    throw;
  }
  if (cls) cls->SetName(name);
  if (BindNow && FPendingEvents && !FPendingEvents->empty()) {
    // What the walk over the components did not claim is taken out of the list before the message
    // is shown, so code running during the message finds no holders that are about to be freed.
    std::vector<TMethodNameHolder*> left = std::move(*FPendingEvents);
    FPendingEvents->clear();
    std::string names;
    for (TMethodNameHolder* h : left) {
      if (!names.empty()) names += ", ";
      names += h->MethodName;
      h->Free();
    }
    ShowPlainMessage(Instance->Name() + ": " + Instance->ClassName() + " has " + std::to_string(left.size()) +
                " unknown event(s)" + ": " + names);
  }
}

// The holder leaves the list first; left in it, it would be freed a second time by the destructor
// or by BindEvents.
void TRootCls::FreePending(TMethodNameHolder* H) {
  if (FPendingEvents) std::erase(*FPendingEvents, H);
  H->Free();
}

// Visits the component and then everything it owns, and stops descending once nothing is pending.
// Only method properties carrying a ticket that matches a pending holder are touched, so handlers
// already set are kept.
void TRootCls::BindComponentEvents(TCls* Cls, TComponent* Root, TComponent* Comp) {
  if (!FPendingEvents || FPendingEvents->empty() || !Comp) return;
  for (const TPropInfo* p : GetPropList(Comp)) {
    if (p->Kind() != tkMethod || !p->CanRead()) continue;
    TMethod m = GetMethodProp(Comp, *p);
    if (!TMethodNameHolder::IsPlaceholder(m)) continue;
    auto it = std::find_if(FPendingEvents->begin(), FPendingEvents->end(),
                           [&](TMethodNameHolder* h) { return h->Placeholder().Data == m.Data; });
    if (it == FPendingEvents->end()) continue;
    TMethodNameHolder* h = *it;
    // From here on this function alone owns the holder, and it is freed even if binding throws.
    FPendingEvents->erase(it);
    TAutoFree<TMethodNameHolder> holder(h);
    BindOne(Cls, Root, Comp, *p, h);
  }
  // Binding creates packages owned by components, which lengthens the very list being walked,
  // hence the copy. Script items among the children have no events to bind.
  for (TComponent* c : std::vector<TComponent*>(Comp->ComponentList()))
    if (!Is<TCompItem>(c)) BindComponentEvents(Cls, Root, c);
}

// Chooses the handler in a fixed order: a script routine found from the holder's instance
// outwards, one in Cls, the native method, and finally a routine named by a path. A script routine
// thus overrides a native method of the same name. When nothing fits, the event is cleared with a
// warning.
void TRootCls::BindOne(TCls* Cls, TComponent* Root, TComponent* Comp, const TPropInfo& Prop, TMethodNameHolder* H) {
  TObject* instance = H->Instance();
  auto* evCls = Cast<TEntryCls>(FindCls(Prop.PropType ? Prop.PropType->Name : std::string()));
  // Without a package for this event type no script routine can be attached, so only the native
  // method is considered. Data is dropped when there is no code, because null code beside data
  // would again read as a placeholder.
  if (!evCls || !evCls->EventClass || !evCls->EventClass->InheritsFrom(TEntryItem::StaticClass())) {
    SetMethodProp(Comp, Prop, TMethod{const_cast<void*>(H->Code), H->Code ? instance : nullptr});
    return;
  }
  // Builds the object that stands between the native event and the script routine. The event calls
  // the package class's handler on it, and its OnCall leads to the item's CallOf, the case
  // InvokeInPlace shortens. Owner frees the package and is the component the routine is run for.
  auto bindScript = [&](TComponent* Owner, TEntryItem* Item) {
    auto* pkg = static_cast<TEventPackage*>(evCls->EventClass->Construct(Owner));
    pkg->SetCls(Item->Cls());
    pkg->OnCall = TCallNotify(MethodOf(Item, "CallOf"));
    // A package the form's root owns lives as long as the form's events; one another component
    // owns (a handler named by path) may go first, so its event carries the package's tag.
    SetMethodProp(Comp, Prop, TMethod{const_cast<void*>(evCls->EventCode), pkg, Owner == Root ? 0 : ObjectTag(pkg)});
  };
  TCompItem* item = nullptr;
  auto* instComp = Cast<TComponent>(instance);
  TComponent* owner = instComp ? FindInstanceItem(instComp, H->MethodName, item) : nullptr;
  if (!owner && Cls && Cls->FindItemDeep(H->MethodName, item)) owner = Root;
  if (owner && Is<TEntryItem>(item)) {
    bindScript(owner, static_cast<TEntryItem*>(item));
    return;
  }
  if (H->Code) {
    SetMethodProp(Comp, Prop, TMethod{const_cast<void*>(H->Code), instance});
    return;
  }
  // A path of component names and the routine name, from the root's owner.
  const std::string& path = H->MethodName;
  std::size_t last = path.rfind('.');
  if (last != std::string::npos && Root) {
    TComponent* c = Root->Owner();
    std::size_t from = 0;
    // For Main.Panel.DoClick the last dot is at 10: the first round takes Main and moves to 5, the
    // second takes Panel and moves to 11, which ends the loop. A dot is found each time because
    // the search starts before the last one. A missing component ends the walk with null.
    while (c && from < last) {
      std::size_t dot = path.find('.', from);
      c = c->FindComponent(path.substr(from, dot - from));
      from = dot + 1;
    }
    if (c) {
      item = nullptr;
      if (FindInstanceItem(c, path.substr(last + 1), item) && Is<TEntryItem>(item)) {
        // The package belongs to the component the path names, even if the routine was found
        // further out among its owners.
        bindScript(c, static_cast<TEntryItem*>(item));
        return;
      }
    }
  }
  ShowWarning("Загрузка: Метод \"" + (instance ? instance->ClassName() : std::string()) + "." + H->MethodName +
              "\" не найден");
  SetMethodProp(Comp, Prop, TMethod{});
}

// Declares the children in the script class of the native class, which all its instances share.
// For that reason the items hold no particular component, unlike those made by
// DeclareChildComponents.
void TRootCls::DeclareComponents(TComponent* Instance) {
  if (!Instance) return;
  TCls* cls = GetClsForClass(Instance->ClassType());
  for (TComponent* c : std::vector<TComponent*>(Instance->ComponentList())) {
    if (c->Name().empty() || Is<TCompItem>(c) || cls->ItemByNameDeep(c->Name())) continue;
    const TFieldInfo* f = Instance->FieldInfo(c->Name());
    TCompItem* item;
    if (!f) {
      item = New<TComponentFieldItem>(cls);
      cls->PutItem(c->Name(), item);
    } else {
      // Declared in the script class of the native class that publishes the field, so that every
      // class derived from it sees it.
      TCls* owner = f->Owner ? GetClsForClass(f->Owner) : cls;
      item = New<TSysFieldItem>(owner);
      owner->PutItem(c->Name(), item);
    }
    item->SetCls(GetClsForClass(c->ClassType()));
  }
}

void TRootCls::FindClass(const std::string& Name, IPtr<IComp>& Cls) {
  Cls = AsIntf<IComp>(static_cast<TComp*>(FindCls(Name)));
}

void TRootCls::DeclareClass(IComp* Parent, const std::string& Name, IPtr<IComp>& Cls) {
  TCls* parent = nullptr;
  if (Parent) parent = Cast<TCls>(dynamic_cast<TComponent*>(static_cast<IInterface*>(Parent)));
  // No parent, or one that is not a class, puts the new class directly under the root.
  if (!parent) parent = this;
  Cls = AsIntf<IComp>(static_cast<TComp*>(DeclareCls(parent, Name)));
}

// Compiles Text as the body of an unnamed function owned by its scope. The scope is the root
// without an instance, the instance itself if it is a class, the script class a component owns for
// itself, or else the class of its native type.
TEntryItem* TRootCls::CompileFormulaEntry(TObject* Instance, const std::string& Text, TEntryItem*& Made) {
  Made = nullptr;
  if (!CompilerClass) throw Exception("CompileEntry: no compiler");
  TComp* scope;
  if (!Instance) scope = this;
  else if (auto* c = Cast<TCls>(Instance)) scope = c;
  else if (TCls* own = Cast<TComponent>(Instance) ? Cast<TCls>(static_cast<TComponent*>(Instance)->FindComponent(
                                                         InstanceClsName(Instance)))
                                                   : nullptr)
    scope = own;
  else scope = GetClsForClass(Instance->ClassType());
  auto* entry = New<TEntryItem>(scope);
  // Handed out before compiling, so that a caller can still free the entry when the compiler
  // throws.
  Made = entry;
  // A routine class of its own, of the shape of TGetValueNotify, whose master is the scope: the
  // text's names are looked up there. It owns its parameter Slf, so that the parameter frame of a
  // call (owned by the entry's class) is the one Slf is read in.
  auto* rc = New<TFunctionCls>(entry);
  rc->SetClsParent(FindCls("TGetValueNotify"));
  rc->AddParam("Slf", 0)->SetClsName("TObject");
  rc->SetResultClsName("Variant");
  entry->SetCls(rc);
  // Both unnamed (as the entry of a formula is): an error's places name no address, and no
  // lookup in the scope finds them.
  scope->AdoptItem(entry);
  scope->AdoptItem(rc);
  TStringStream stream(Text);
  TAutoFree<TClsCompiler> compiler(CompilerClass(&stream));
  compiler->CompileBody(entry);
  return entry;
}

// Unlike Execute, this leaves the entry in its scope, so it can be called again later.
void TRootCls::CompileEntry(TObject* Instance, const std::string& Text, IPtr<IEntryItem>& Entry) {
  Entry = nullptr;
  TEntryItem* made = nullptr;
  Entry = AsIntf<IEntryItem>(CompileFormulaEntry(Instance, Text, made));
}

void TRootCls::Execute(TObject* Instance, const std::string& Text, Variant& Result) {
  TEntryItem* made = nullptr;
  // The text may free its instance, and the entry with it (it lives in the instance's class).
  TWeakRef alive;
  // Tells the two failures apart. If compiling failed, alive is still empty though the entry
  // exists and has to be freed; once the call has begun, only the weak reference can tell whether
  // it still exists.
  bool ran = false;
  try {
    TEntryItem* e = CompileFormulaEntry(Instance, Text, made);
    alive = TWeakRef(made);
    ran = true;
    // One element for the declared parameter Slf, left empty, and the spare one behind it; High is
    // therefore 0.
    Variant args[2];
    e->Call(Instance, args, 0, Result);
  } catch (...) {
    if (made && (!ran || alive.Get())) made->Free();
    throw;
  }
  if (alive.Get()) made->Free();
}

void TRootCls::Evaluate(const std::string& Expr, Variant& Result) {
  try {
    Execute(this, "Result := " + Expr + ";", Result);
  } catch (const Exception&) {
    // A decimal comma and arguments split by semicolons: the second reading.
    std::string alt = Expr;
    // Max(1,5;2) becomes Max(1.5,2). Both replacements happen in one pass, since a second pass
    // would turn the new commas into points as well. If nothing changed there is no second
    // reading, and the first error is passed on.
    for (char& c : alt) {
      if (c == ',') c = '.';
      else if (c == ';') c = ',';
    }
    if (alt == Expr) throw;
    Execute(this, "Result := " + alt + ";", Result);
  }
}

// Makes a new bridge on each call, so ids are not shared between two results for the same object.
// The script class of the instance itself, if there is one, goes before the class of its native
// type.
void TRootCls::GetDispatch(TObject* Obj, IPtr<IDispatch>& Disp) {
  Disp = nullptr;
  TCls* cls = Obj == this ? this : GetClsForClass(Obj ? Obj->ClassType() : nullptr);
  if (TCls* own = FindInstanceCls(Obj)) cls = own;
  auto* d = New<TClsDsp>(Obj, cls);
  Disp = IPtr<IDispatch>(static_cast<IScriptDispatch*>(d));
}

void TRootCls::RegisterEventPackage(TClass PackageClass) {
  if (!PackageClass) return;
  if (std::find(EventPackages.begin(), EventPackages.end(), PackageClass) == EventPackages.end())
    EventPackages.push_back(PackageClass);
  // Routine classes that already exist are offered the package now, but those bound earlier keep
  // their package. Registering the same package again adds no second entry.
  if (!ScriptClasses) return;
  for (int i = 0; i < ScriptClasses->Count(); ++i)
    if (auto* c = Cast<TEntryCls>(static_cast<TObject*>(ScriptClasses->Objects(i))); c && !c->EventCode)
      TryBindPackage(c, PackageClass);
}

TClass TRootCls::GetNativeClass(const std::string& Name) {
  TCls* c = FindCls(Name);
  return c ? c->NativeClass() : nullptr;
}

// With no root set the pointer stays empty, and DispatchInvoke reports that as an
// EScriptDispatchError.
Variant CallRootRoutine(const std::string& Name, std::span<Variant> Args) {
  IPtr<IDispatch> d;
  if (RootEnv && RootEnv->ClsRoot) Supports(static_cast<IInterface*>(RootEnv->ClsRoot.get()), d);
  return DispatchInvoke(d.get(), Name, DISPATCH_METHOD, Args);
}

// ---------------------------------------------------------------------------------------------
// Start-up

namespace {

// High is the index of the last argument and is negative when there is none; the text is then
// empty.
std::string ArgText(Variant* Args, std::int32_t High) { return High >= 0 ? Args[0].AsString() : std::string(); }

void CompileFormulaFunc(TObject* Slf, Variant* Args, std::int32_t High, Variant& Result) {
  IPtr<IEntryItem> e;
  static_cast<TRootCls*>(RootCls)->CompileEntry(Slf, ArgText(Args, High), e);
  Result = Variant(IPtr<IInterface>(static_cast<IInterface*>(e.get())));
}

void RunFormulaFunc(TObject* Slf, Variant* Args, std::int32_t High, Variant& Result) {
  static_cast<TRootCls*>(RootCls)->Execute(Slf, ArgText(Args, High), Result);
}

// Ignores the calling object: the expression is evaluated in the scope of the root, while
// RunFormula runs its text in the scope of the caller.
void CalcFormulaFunc(TObject*, Variant* Args, std::int32_t High, Variant& Result) {
  static_cast<TRootCls*>(RootCls)->Evaluate(ArgText(Args, High), Result);
}

// The checks build on one another, each needing RaiseSysError not to return: the name must be
// known, have a native class, and that class must be a component. The new component has no owner.
void CreateComponentFunc(TObject*, Variant* Args, std::int32_t High, Variant& Result) {
  std::string name = ArgText(Args, High);
  TCls* c = FindCls(name);
  if (!c) RaiseSysError({"CreateComponent", name, "not found"});
  TClass n = c->NativeClass();
  if (!n) RaiseSysError({"CreateComponent", name, "is not class"});
  if (!n->InheritsFrom(TComponent::StaticClass())) RaiseSysError({"CreateComponent", name, "is not component class"});
  ObjectToVariant(n->Construct(nullptr), Result);
}

}  // namespace

void InitScriptEngineRoot() {
  auto* root = New<TRootCls>(nullptr);
  // The root is published first, since the formula functions registered below reach it through
  // RootCls.
  RootCls = root;
  BindEventPackagesHook = &BindAllPackages;
  for (const char* n : {"String", "Integer", "Pointer"}) DeclareRootClass(nullptr, n);
  IPtr<IComp> flt = DeclareRootClass(nullptr, "Float");
  for (const char* n : {"Real", "Single", "Double", "Extended", "Comp", "Currency"}) DeclareRootClass(flt.get(), n);
  RegisterRootClass(TCls::StaticClass());
  RegisterRootClasses({TEntryCls::StaticClass(), TProcedureCls::StaticClass(), TFunctionCls::StaticClass(),
                       TSafeProcedureCls::StaticClass(), TSafeFunctionCls::StaticClass()});
  RegisterRootClasses({TEntryItem::StaticClass(), TUnitCls::StaticClass(), TProgramCls::StaticClass()});
  // Finds the mirror registered just above, so the registrations have to come before this line.
  TCls* entryCls = FindCls("TEntryCls");
  auto* unitCls = New<TUnitCls>(entryCls);
  auto* programCls = New<TProgramCls>(entryCls);
  // Named into the registry, which keeps the mirror classes under these names: a lookup by name
  // still answers the mirrors, and no scope lists these two.
  unitCls->SetName("TUnitCls");
  programCls->SetName("TProgramCls");
  root->SetRoutineKinds(programCls, unitCls);
  SetItemCaption(RegisterScriptFunc("CompileFormula", &CompileFormulaFunc, {0}), "Компилирует формулу, заданную строкой");
  SetItemCaption(RegisterScriptFunc("RunFormula", &RunFormulaFunc, {0}), "Выполняет формулу, заданную строкой");
  SetItemCaption(RegisterScriptFunc("CalcFormula", &CalcFormulaFunc, {0}), "Вычиляет формулу, заданную строкой");
  SetItemCaption(RegisterScriptFunc("CreateComponent", &CreateComponentFunc, {0}), "Создает компоненту указанного класса");
  RegisterRootClasses({TValueItem::StaticClass()});
  if (RootEnv) RootEnv->Params = IPtr<IrParams>(static_cast<IrParams*>(New<TrParams>()));
}

}  // namespace qor
