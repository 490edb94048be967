/*
 * Runs the stored scripts and keeps the roots they build. A single TQORApp finds a script's text
 * in its script datasets or in files beside the program, and TQORScript adapts and reads the
 * lines. Each object script gets a TQORRoot, which takes its arguments from the list set just
 * before its construction and collects members and forms. The order of the app's Roots list is
 * shared state: the last one is the current root, against which global names are resolved. Roots
 * are freed later from the event loop, never inside the notification that dooms them.
 */
#include "script/qorlib99.h"

#include <algorithm>

#include "core/qorclasses.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/lists.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"
#include "script/qorcodeh.h"
#include "script/qorroutines.h"

namespace qor {

namespace {

// Set by QORApp on first use and cleared when that object is destroyed; QORAppOrNil reads it
// without creating anything.
TQORApp* AppInstance = nullptr;
// Negative while the global name resolver is not registered. The first root inserted into the app
// registers it, and DoneQorLib99Unit takes it back.
int ResolverHandle = -1;

// The form lists hold the components' own pointers (TComponent* to void*).
TCustomForm* AsForm(void* p) { return static_cast<TCustomForm*>(static_cast<TComponent*>(p)); }

// Posted by DoomRoot and bound to CMFreeRoots in InitQorLib99Unit; it must be the same number in
// both.
constexpr std::uint32_t CM_FREEROOTS = WM_USER + 0x7A1;

// Frees the roots that lost their last client form, from the event loop: the notification that
// dooms a root may come from code of one of its components that is still running.
class TRootReaper : public TControl {
  QOR_CLASS(TRootReaper, TControl)
  explicit TRootReaper(TComponent* AOwner) : TControl(AOwner) {}
  void CMFreeRoots(TMessage&) {
    if (auto* app = Cast<TQORApp>(Owner())) app->FreeDoomedRoots();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQORPack

void TQORPack::BeforeDestruction() {
  // The forms are not freed here, only the list. The notifications are withdrawn first, so a form
  // that outlives the pack does not report to it.
  if (Forms) {
    for (int i = 0; i < Forms->Count(); ++i) AsForm(Forms->Items(i))->RemoveFreeNotification(this);
    FreeAndNil(Forms);
  }
  TY::BeforeDestruction();
}

void TQORPack::DoFinal() {
  if (OnFinal.Assigned()) OnFinal(this);
}

void TQORPack::DoStart() {
  if (OnStart.Assigned()) OnStart(this);
}

TCustomForm* TQORPack::FirstForm() const { return FormCount() ? GetForm(0) : nullptr; }
TCustomForm* TQORPack::LastForm() const { return FormCount() ? GetForm(FormCount() - 1) : nullptr; }
std::int32_t TQORPack::FormCount() const { return Forms ? Forms->Count() : 0; }
// Any index outside the list gives null, and the methods below rely on it: NextForm asks for i + 1
// even for the last form, and CurrentForm passes FormIndex unchecked.
TCustomForm* TQORPack::GetForm(std::int32_t Index) const {
  if (!Forms || Index < 0 || Index >= Forms->Count()) return nullptr;
  return AsForm(Forms->Items(Index));
}
std::int32_t TQORPack::IndexOfForm(TCustomForm* Form) const { return Forms ? Forms->IndexOf(Form) : -1; }
TCustomForm* TQORPack::CurrentForm() const { return GetForm(FormIndex); }
TCustomForm* TQORPack::NextForm(TCustomForm* Form) const {
  std::int32_t i = IndexOfForm(Form);
  return i < 0 ? nullptr : GetForm(i + 1);
}
TCustomForm* TQORPack::PriorForm(TCustomForm* Form) const {
  std::int32_t i = IndexOfForm(Form);
  // Covers two cases at once: -1 for a form that is not in the list and 0 for the first form,
  // which has none before it.
  return i <= 0 ? nullptr : GetForm(i - 1);
}

// Packs of the same name within one root share one form list: the one held by the first member of
// that name. A root, a nameless pack, and a pack outside any root or without such a member keep
// their own.
TQORPack* TQORPack::SharedPack() {
  if (Is<TQORRoot>(this) || Name().empty()) return this;
  TQORApp* app = QORAppOrNil();
  TQORRoot* root = app ? app->FindQORRoot(this) : nullptr;
  if (!root) return this;
  if (auto* p = Cast<TQORPack>(root->FindMemberFirst(Name()))) return p;
  return this;
}

void TQORPack::Notification(TComponent* AComponent, TOperation Operation) {
  TY::Notification(AComponent, Operation);
  if (!Is<TCustomForm>(AComponent)) return;
  // An insert is reported for components of other owners too; only forms this pack owns directly
  // are listed.
  if (Operation == opInsert && AComponent->Owner() != this) return;
  TQORPack* shared = Operation == opInsert ? SharedPack() : this;
  if (Operation == opInsert) {
    if (!shared->Forms) shared->Forms = New<TList>();
    if (shared->Forms->IndexOf(AComponent) < 0) shared->Forms->Add(AComponent);
    // The shared pack does not own the form, so it would not hear of its removal without this
    // request.
    if (shared != this) AComponent->FreeNotification(shared);
  } else if (Forms) {
    // Removal works on this pack's own list only; a shared pack receives its own notification for
    // the same form.
    Forms->Remove(AComponent);
  }
}

// ---------------------------------------------------------------------------------------------
// TQORRoot

TQORRoot::TQORRoot(TComponent*) : TQORPack(nullptr) {
  // Created before anything that may add members. The owner passed in is not used: the root joins
  // the app in AfterConstruction.
  Members = New<TItemList>();
  // Takes the pending arguments and clears the slot in one step, so the next root cannot receive
  // them as well. Without pending arguments an empty list is made.
  Args = std::exchange(NextRootArgs, nullptr);
  if (!Args) Args = New<TYA>(nullptr);
  // Must follow the setting of Args, which MasterInfo reads. Records 5 and 6 are the list chain
  // and the script chain, as placed by TQORApp::RunObjScript.
  FMasterLists = SplitToStringList(MasterInfo(5), ';');
  FMasterScripts = SplitToStringList(MasterInfo(6), ';');
}

void TQORRoot::AfterConstruction() {
  TQORPack::AfterConstruction();
  TQORApp* app = QORApp();
  // A root opened from a component of another root takes over that root's values dataset, so both
  // work on the same one.
  if (auto* sender = Cast<TComponent>(MasterSender()))
    if (TQORRoot* r = app->FindQORRoot(sender); r && r != this) SetValuesDataSet(r->ValuesDataSet());
  // Raises the app's Notification, which appends this root to Roots; being last there makes it the
  // current root.
  app->InsertComponent(this);
}

// The pointers are set to null as they are freed, because notifications can still arrive during
// the base teardown; Notification and the finders check Members for that reason.
void TQORRoot::BeforeDestruction() {
  FreeAndNil(Members);
  FreeAndNil(Args);
  FreeAndNil(FMasterLists);
  FreeAndNil(FMasterScripts);
  TQORPack::BeforeDestruction();
}

TObject* TQORRoot::MasterSender() const {
  auto* r = Cast<tyrObject>(Args ? Args->GetArg(0) : nullptr);
  return r ? r->Value() : nullptr;
}

TPersistent* TQORRoot::MasterField() const {
  auto* r = Cast<tyrObject>(Args ? Args->GetArg(1) : nullptr);
  return r ? Cast<TPersistent>(r->Value()) : nullptr;
}

// Reads an argument as text. A missing record or a value that cannot be turned into text gives an
// empty string, so callers never see an exception from the conversion.
std::string TQORRoot::MasterInfo(std::int32_t Index) const {
  TYR* r = Args ? Args->GetArg(Index) : nullptr;
  if (!r) return {};
  if (auto* s = Cast<tyrString>(r)) return s->Value;
  try {
    return r->GetAsVariant().AsString();
  } catch (const Exception&) {
    return {};
  }
}

// Overwrites only a text record that already exists; an index past the end or a record of another
// type is ignored, and nothing is appended.
void TQORRoot::SetMasterInfo(std::int32_t Index, const std::string& V) {
  if (!Args || Index >= Args->Count()) return;
  if (auto* s = Cast<tyrString>(Args->GetArg(Index))) s->Value = V;
}

// The component the script was opened from: the owner of the master field's dataset or, without
// such a field, the application's main form. It may be null.
TComponent* TQORRoot::Master() const {
  if (auto* f = Cast<TField>(MasterField()); f && f->DataSet()) return f->DataSet()->Owner();
  return Application ? Application->MainForm() : nullptr;
}

TField* TQORRoot::GetMasterField() { return Cast<TField>(MasterField()); }

void TQORRoot::SetValuesDataSet(TDataSet* Value) {
  if (FValuesDataSet == Value) return;
  if (FValuesDataSet) FValuesDataSet->RemoveFreeNotification(this);
  FValuesDataSet = Value;
  if (Value) Value->FreeNotification(this);
}

// Turning the flag on drops a locked control, turning it off unlocks it through UnlockControl.
void TQORRoot::SetNowChangeNode(bool Value) {
  FNowChangeNode = Value;
  if (Value) {
    // Forgotten without resuming: the node change redraws anyway.
    if (FLockedControl) FLockedControl->RemoveFreeNotification(this);
    FLockedControl = nullptr;
  } else if (FLockedControl) {
    UnlockControl(FLockedControl);
  }
}

// One control at a time: while A is locked, a request for B is ignored, and so is the later
// UnlockControl(B), since it does not match. Only UnlockControl(A) ends the lock.
void TQORRoot::LockControl(TControl* Control) {
  if (FLockedControl || !Control) return;
  FLockedControl = Control;
  Control->FreeNotification(this);
  // The platform draws through its own backend; there is no redraw to suspend.
}

void TQORRoot::UnlockControl(TControl* Control) {
  if (!Control || Control != FLockedControl) return;
  FLockedControl->RemoveFreeNotification(this);
  FLockedControl = nullptr;
}

void TQORRoot::Notification(TComponent* AComponent, TOperation Operation) {
  TQORPack::Notification(AComponent, Operation);
  if (Operation == opInsert) {
    // The app does not own the root's components, so it is asked to be told of their removal;
    // TQORApp::Notification needs that to decide when a root is to be doomed.
    if (AComponent->Owner() == this) {
      if (TQORApp* app = QORAppOrNil()) AComponent->FreeNotification(app);
    }
    return;
  }
  if (Operation != opRemove) return;
  if (AComponent == FValuesDataSet) FValuesDataSet = nullptr;
  // Removal clears every place that may hold the component, since one component can be a member
  // and the locked control at once.
  if (Members) Members->Remove(AComponent);
  if (AComponent == FLockedControl) FLockedControl = nullptr;
}

// Offers the script to each member that can run one, in the order they were added, and stops at
// the first that gives a non-empty Result. If none does, Result stays empty.
void TQORRoot::RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain,
                            TObject* MasterObject, Variant& Result) {
  Result = Variant();
  if (!Members) return;
  // A snapshot with weak references: a script may add, remove or free members while it runs, which
  // would upset a walk over Members itself. Members freed meanwhile come back as null and are
  // skipped.
  std::vector<TWeakRef> members;
  for (int i = 0; i < Members->Count(); ++i) members.emplace_back(Members->GetItem(i));
  for (TWeakRef& w : members) {
    auto* m = static_cast<TObject*>(w.Get());
    IPtr<IrRunner> runner;
    if (!m || !GetIntf(m, runner)) continue;
    runner->RunObjScript(Sender, ScriptID, ListChain, MasterObject, Result);
    if (!Result.IsEmpty()) return;
  }
}

// A component is listed once, however often it is added. The order of adding is kept, and the
// finders depend on it.
void TQORRoot::AddMember(TComponent* Component) {
  if (!Component || !Members || Members->IndexOf(Component) >= 0) return;
  Members->Add(Component);
  Component->FreeNotification(this);
}

void TQORRoot::RemoveMember(TComponent* Component) {
  if (Members) Members->Remove(Component);
}

// Searches from the end, so among several members of the class the one added last wins.
TComponent* TQORRoot::FindMemberOfClass(TClass Cls) const {
  if (!Cls || !Members) return nullptr;
  for (int i = Members->Count() - 1; i >= 0; --i)
    if (auto* c = Cast<TComponent>(Members->GetItem(i)); c && c->InheritsFrom(Cls)) return c;
  return nullptr;
}

// The last added member wins and letter case is ignored. With members Q1, P, q1 added in that
// order, this finds the third and FindMemberFirst the first.
TComponent* TQORRoot::FindMember(const std::string& Name) const {
  if (!Members) return nullptr;
  for (int i = Members->Count() - 1; i >= 0; --i)
    if (auto* c = Cast<TComponent>(Members->GetItem(i)); c && SameText(c->Name(), Name)) return c;
  return nullptr;
}

TComponent* TQORRoot::FindMemberFirst(const std::string& Name) const {
  if (!Members) return nullptr;
  for (int i = 0; i < Members->Count(); ++i)
    if (auto* c = Cast<TComponent>(Members->GetItem(i)); c && SameText(c->Name(), Name)) return c;
  return nullptr;
}

// The class is tried first, among the members; only then is the name looked up, and among the
// root's own components.
TComponent* TQORRoot::FindMemberOrComponent(TClass Cls, const std::string& Name) const {
  if (TComponent* m = FindMemberOfClass(Cls)) return m;
  return FindComponent(Name);
}

// The name also stands for a class: "Query" looks for a member of class "TQuery" first and then
// for a component named "Query".
TComponent* TQORRoot::FindMemberOfClassName(const std::string& Name) const {
  return FindMemberOrComponent(GetRootNativeClass("T" + Name), Name);
}

// ---------------------------------------------------------------------------------------------
// TQORApp

TQORApp::TQORApp(TComponent* AOwner) : TQORCustomApp(AOwner) { CallStack = New<TStringList>(); }

IPtr<IAccessObjects> TQORApp::GetAccessObjects() {
  // Made by the factory on first request and kept until the app is destroyed.
  if (!FAccessObjects && AccessObjectsFactory) FAccessObjects = AccessObjectsFactory();
  IPtr<IAccessObjects> list;
  GetIntf(FAccessObjects, list);
  return list;
}

void TQORApp::BeforeDestruction() {
  FreeAndNil(FAccessObjects);
  FDoomed.clear();
  FreeAndNil(Roots);
  FreeAndNil(ScriptSources);
  FreeAndNil(CallStack);
  // The global pointers are cleared only if they still refer to this object, so destroying another
  // instance leaves the active one registered.
  if (AppInstance == this) {
    AppInstance = nullptr;
    if (RootAppIntf == static_cast<IRootApp*>(this)) RootAppIntf = nullptr;
    if (RootEnv && RootEnv->App.get() == static_cast<IrApp*>(this)) RootEnv->App = nullptr;
  }
  TQORCustomApp::BeforeDestruction();
}

TQORRoot* TQORApp::LastRoot() const {
  if (!Roots || Roots->Count() == 0) return nullptr;
  return static_cast<TQORRoot*>(Roots->GetItem(-1));
}

// Makes a root current by moving it to the end of Roots. The others keep their order, so when the
// current root goes, the one used before it is last again.
void TQORApp::SetLastRoot(TQORRoot* Root) {
  if (!Root || !Roots || Root == LastRoot()) return;
  int i = Roots->IndexOf(Root);
  if (i < 0) return;
  Roots->Move(i, Roots->Count() - 1);
}

std::int32_t TQORApp::RootCount() const { return Roots ? Roots->Count() : 0; }

TQORRoot* TQORApp::GetRoot(std::int32_t Index) const {
  if (!Roots || Index < 0 || Index >= Roots->Count()) return nullptr;
  return static_cast<TQORRoot*>(Roots->GetItem(Index));
}

// Climbs the owners, starting with the component itself, up to the first root; null stands for the
// current root. It is more than a lookup: the root found becomes the current one, and names
// resolved afterwards are searched in it.
TQORRoot* TQORApp::RootFor(TComponent* Component) {
  TQORRoot* r = nullptr;
  if (!Component) r = LastRoot();
  for (TComponent* c = Component; c && !r; c = c->Owner()) r = Cast<TQORRoot>(c);
  if (r) SetLastRoot(r);
  return r;
}

TQORRoot* TQORApp::GetQORRoot(TComponent* Component) {
  TQORRoot* r = RootFor(Component);
  // For callers that cannot go on without a root; RootFor gives null in the same case.
  if (!r) throw TQORError("GetQORRoot = nil" + FormatErrorArgs({TVarRec(static_cast<TObject*>(Component))}));
  return r;
}

IPtr<IrAppRoot> TQORApp::GetLastRoot() { return IPtr<IrAppRoot>(LastRoot()); }

IPtr<IrAppRoot> TQORApp::GetRootFor(TComponent* Component) { return IPtr<IrAppRoot>(RootFor(Component)); }

TStrings* TQORApp::GetCallStack() { return CallStack; }

void TQORApp::AddScriptDataSet(TDataSet* DataSet) {
  if (!ScriptSources) ScriptSources = New<TObjList>();
  auto* s = New<TScriptDataSet>();
  s->SetDataSet(DataSet);
  ScriptSources->Add(s);
}

// Supplies the text of an include or of another named script. The name goes on the call stack and
// stays there; the enclosing DoRunScript removes it after a run without errors. Only the first
// script source is asked, and in server mode the text is always empty.
std::string TQORApp::GetScriptText(const std::string& AName) {
  std::string name = Trim(AName);
  bool server = NonLocalAppServerMode();
  if ((ScriptSources && ScriptSources->Count() > 0) || server) {
    CallStack->Add(name);
    ScriptErrorFlag = false;
  }
  if (server || !ScriptSources || ScriptSources->Count() == 0) return {};
  std::string text;
  static_cast<TScriptDataSet*>(ScriptSources->GetItem(0))->GetScriptText(name, text);
  return text;
}

TComponent* TQORApp::RunScript(TComponent* Component, const std::string& Name) {
  FindComponentRoot(Component);
  return DoRunScript(Component, Name);
}

// Runs a script by name with Component as its base and returns that component. The sources are
// searched from the last added to the first, then the files beside the program. With no source and
// outside server mode nothing runs, not even a file.
TComponent* TQORApp::DoRunScript(TComponent* Component, const std::string& AName) {
  std::string name = Trim(AName);
  bool server = NonLocalAppServerMode();
  if ((!ScriptSources || ScriptSources->Count() == 0) && !server) return Component;
  // A top-level run starts with an empty stack: names an earlier failed run left go now.
  if (FRunDepth == 0) CallStack->Clear();
  // Remembered so that finish can cut the stack back. If a nested run starts with two names, its
  // own name and those of its includes are entries three and up, and only these are removed.
  const int depth = CallStack->Count();
  CallStack->Add(name);
  ScriptErrorFlag = false;
  ++FRunDepth;
  // Called on both the normal and the exception path. If FRunDepth were not lowered after an
  // exception, later runs would no longer count as top-level and the stack would never be emptied.
  auto finish = [&] {
    --FRunDepth;
    LastResult = ScriptErrorLine;
    // A clean run leaves the stack as it found it, includes' names too; after an error the names
    // stay to tell where it happened.
    if (!ScriptErrorFlag)
      while (CallStack->Count() > depth) CallStack->Delete(CallStack->Count() - 1);
  };
  try {
    // These two names run in every source that has them; any other name stops at the first source
    // found.
    const bool every = name == "!" || name == ".";
    bool stopped = false;
    if (ScriptSources)
      for (int i = ScriptSources->Count() - 1; i >= 0 && !stopped; --i) {
        auto* src = static_cast<TScriptDataSet*>(ScriptSources->GetItem(i));
        TStrings* lines = src->FindScript(name);
        if (!lines) continue;
        RunScriptObject(lines, Component);
        if (!every) stopped = true;
      }
    // Reached when no source had the name, and also after the names that run everywhere, which can
    // thus have a file part as well.
    if (!stopped) {
      std::string text = ComposeScriptFromFiles(name);
      if (!text.empty()) {
        TAutoFree<TStringList> lines(New<TStringList>());
        lines->SetText(text);
        RunScriptObject(lines.get(), Component);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return Component;
}

// Works out the list and script keys, creates a new root that carries them as arguments and runs
// the script in it. If both first items are empty, nothing is opened.
void TQORApp::RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain,
                           TObject* MasterObject, Variant& Result) {
  Result = Variant();
  std::string listID = GetSemicolonItem(ListChain, 0);
  std::string scriptKey = GetSemicolonItem(ScriptID, 0);
  if (listID.empty() && scriptKey.empty()) return;
  std::string chain = ListChain;
  // Without a script id the second item of the chain is used: for the chain "A;B" the list is "A"
  // and the script key "B". A chain of one item has no second and goes on to the list's
  // description.
  if (scriptKey.empty() && listID != ListChain) scriptKey = GetSemicolonItem(ListChain, 1);
  std::string scriptChain = ScriptID;
  if (scriptKey.empty()) {
    // Last resort: the list's own key names the script. With list "A" and key "K;L", the script
    // chain becomes "K;L", the list chain "A;K;L" and the script key "K". An unknown list ends the
    // call before a root is made.
    IPtr<IrListDesc> desc;
    if (RootEnv && RootEnv->Lists) desc = RootEnv->Lists->GetList(listID);
    if (!desc) return;
    std::string key = desc->GetKey();
    scriptChain = key;
    chain = JoinBySemicolon(listID, key);
    scriptKey = GetSemicolonItem(key, 0);
  }
  const std::string objTable = "ObjTable";
  // Must stay directly before the root's creation, since the next root constructed takes these
  // arguments. The positions are fixed: 0 the sender, 1 the master object, 2 the list id, 4 the
  // script key, 5 and 6 the chains. TQORRoot reads them by index.
  SetNextRootArgs(New<TYA>(nullptr, std::initializer_list<TVarRec>{Sender, MasterObject, listID, objTable, scriptKey,
                                                                    chain, scriptChain}));
  auto* root = New<TQORRoot>(nullptr);
  // A counter that never repeats: a root opened after another was closed never meets a live
  // root's name.
  root->SetName("QORRoot_" + std::to_string(++FRootSerial));
  RunScript(root, scriptKey);
}

// Joins the texts of all sources into one program and compiles it. The Compiling flag turns away a
// call made while a compilation is already running.
void TQORApp::CompileScripts() {
  if (Compiling || !ScriptSources || ScriptSources->Count() == 0) return;
  TMemoryStream stream;
  for (int i = 0; i < ScriptSources->Count(); ++i) {
    auto* src = static_cast<TScriptDataSet*>(ScriptSources->GetItem(i));
    src->Load();
    if (!src->Texts) continue;
    for (int k = 0; k < src->Texts->Count(); ++k) {
      // True only when the name does not begin with a colon; such entries are left out of the
      // program.
      if (src->Texts->Strings(k).rfind(':', 0) != 0) continue;
      auto* lines = Cast<TStrings>(src->Texts->Objects(k));
      if (!lines) continue;
      std::string text = lines->Text();
      stream.Write(text.data(), std::int64_t(text.size()));
    }
  }
  const std::string tail = " end.";
  stream.Write(tail.data(), std::int64_t(tail.size()));
  // Writing left the position at the end, and the compiler would find nothing to read there.
  stream.SetPosition(0);
  CompileText(&stream);
}

// Compiling is reset on both paths, since a flag left on after an exception would block every
// later CompileScripts. A message from the compiler sets the error flag and is shown; it does not
// throw.
void TQORApp::CompileText(TStream* Source) {
  Compiling = true;
  try {
    std::string msg;
    if (RootEnv && RootEnv->ClsRoot) RootEnv->ClsRoot->CompileProgram(Source, msg);
    if (!msg.empty()) {
      ScriptErrorFlag = true;
      ShowWarning("Компиляция: " + msg);
    }
  } catch (...) {
    Compiling = false;
    throw;
  }
  Compiling = false;
}

namespace {
// The list id a dataset's owner publishes, "" when none.
std::string OwnerListID(TDataSet* DS) {
  if (!DS || !DS->Owner()) return {};
  return GetStrPropByName("ListID", DS->Owner());
}
}  // namespace

// Closes the datasets the scripts come from. "0" or an empty id closes all of them; any other id
// closes only those whose owner publishes that ListID.
void TQORApp::RefreshDataSets(const std::string& ListID) {
  if (!ScriptSources) return;
  for (int i = 0; i < ScriptSources->Count(); ++i) {
    auto* src = static_cast<TScriptDataSet*>(ScriptSources->GetItem(i));
    TDataSet* ds = src->DataSet();
    if (!ds) continue;
    if (ListID == "0" || ListID.empty() || SameText(OwnerListID(ds), ListID)) ds->Close();
  }
}

// Looks for the source whose dataset owner has this list id, last added first. The first match
// decides, even if its text is empty; the files are tried only when no source matches.
std::string TQORApp::FindStoredScriptText(const std::string& ObjectID) {
  if (ScriptSources)
    for (int i = ScriptSources->Count() - 1; i >= 0; --i) {
      auto* src = static_cast<TScriptDataSet*>(ScriptSources->GetItem(i));
      if (!SameText(OwnerListID(src->DataSet()), ObjectID)) continue;
      std::string text;
      src->GetScriptText(ObjectID, text);
      return text;
    }
  return ComposeScriptFromFiles(ObjectID);
}

void TQORApp::DoomRoot(TQORRoot* Root) {
  // A root can be doomed by several notifications before the message arrives; it is queued once.
  for (TWeakRef& w : FDoomed)
    if (w.Get() == static_cast<TWeakTarget*>(Root)) return;
  FDoomed.emplace_back(Root);
  // Without an application there is no event loop to post to; the root then simply stays in the
  // queue.
  if (!Application) return;
  if (!FReaper) FReaper = New<TRootReaper>(this);
  // One pending message is enough, because FreeDoomedRoots empties the whole queue.
  if (!Application->IsMessagePosted(FReaper, CM_FREEROOTS)) Application->PostMessage(FReaper, CM_FREEROOTS);
}

void TQORApp::FreeDoomedRoots() {
  // The queue is moved to a local first: freeing a root raises notifications that may doom
  // another, and adding to the vector during the loop would invalidate it. The weak references
  // skip roots already freed elsewhere.
  std::vector<TWeakRef> doomed = std::move(FDoomed);
  FDoomed.clear();
  for (TWeakRef& w : doomed)
    if (auto* r = static_cast<TQORRoot*>(static_cast<TObject*>(w.Get()))) r->Free();
}

// Handles two kinds of component: roots entering or leaving the app, and components of a root,
// whose removals arrive here because TQORRoot::Notification asked for them.
void TQORApp::Notification(TComponent* AComponent, TOperation Operation) {
  TQORCustomApp::Notification(AComponent, Operation);
  if (auto* root = Cast<TQORRoot>(AComponent)) {
    if (Operation == opInsert && root->Owner() == this) {
      if (!Roots) Roots = New<TObjList>();
      if (Roots->IndexOf(root) < 0) Roots->Add(root);
      // Registered with the first root and not earlier, as names cannot be resolved without one;
      // the handle check prevents a second registration.
      if (ResolverHandle < 0) ResolverHandle = RegisterFindGlobalComponentProc(ResolveGlobalName);
    } else if (Operation == opRemove && Roots) {
      Roots->Remove(root);
    }
    return;
  }
  if (Operation != opRemove || !AComponent) return;
  auto* root = Cast<TQORRoot>(AComponent->Owner());
  // A root being destroyed removes its components one by one; dooming it at that point would queue
  // a root that is already going.
  if (!root || root->ComponentState().Contains(csDestroying)) return;
  int clientForms = 0;
  for (int i = 0; i < root->ComponentCount(); ++i)
    if (root->Components(i)->ClassName() == "TClientForm") ++clientForms;
  if (clientForms > 1) return;
  root->RemoveComponent(AComponent);
  DoomRoot(root);
}

TQORApp* QORAppOrNil() { return AppInstance; }

// Creates the application object on first use and links it into the environment. A caller that
// must not create it uses QORAppOrNil.
TQORApp* QORApp() {
  if (AppInstance) return AppInstance;
  auto* app = New<TQORApp>(nullptr);
  // Set before the rest of the setup, so that code reached from it which calls QORApp gets this
  // object and does not create a second one.
  AppInstance = app;
  app->SetName("QORApp");
  RootAppIntf = app;
  if (RootEnv) {
    RootEnv->App = IPtr<IrApp>(static_cast<IrApp*>(app));
    if (RootEnv->Lists) {
      IPtr<IInterfaceComponentReference> ref;
      // The component behind the environment's lists becomes the owner, so the app is freed with
      // it unless FreeQORApp comes first.
      if (QueryIntf(RootEnv->Lists.get(), ref) && ref->GetComponent()) ref->GetComponent()->InsertComponent(app);
    }
  }
  return app;
}

void FreeQORApp() {
  if (TQORApp* app = AppInstance) app->Free();
  AppInstance = nullptr;
  RootAppIntf = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Global names and composed scripts

TComponent* (*TextStylesHook)() = nullptr;

// Resolves a name against the current root; with no root nothing is found, not even the fixed
// names. The fixed names come first, then a member of class "T" plus the name, a member of that
// name, a component of the class, and last a component of the name.
TComponent* ResolveGlobalName(const std::string& Name) {
  TQORApp* app = QORAppOrNil();
  TQORRoot* last = app ? app->LastRoot() : nullptr;
  if (!last) return nullptr;
  std::string up = AnsiUpperCase(Name);
  if (up == "APPLICATION") return Application;
  if (up == "QORAPP") return app;
  if (up == "TEXTSTYLES") return TextStylesHook ? TextStylesHook() : nullptr;
  if (up == "MASTER") return last->Master();
  TClass cls = GetRootNativeClass("T" + Name);
  if (TComponent* m = last->FindMemberOfClass(cls)) return m;
  if (TComponent* m = last->FindMember(Name)) return m;
  if (cls)
    for (int i = last->ComponentCount() - 1; i >= 0; --i) {
      TComponent* c = last->Components(i);
      // Components still being loaded are passed over, as their properties are not complete yet.
      if (c->InheritsFrom(cls) && !c->ComponentState().Contains(csLoading)) return c;
    }
  return last->FindComponent(Name);
}

// Builds script text from a form file and a unit file of the given name. Either one is enough;
// with neither the result is empty, which callers take as not found.
std::string ComposeScriptFromFiles(const std::string& Name) {
  // A stored name never reaches a file outside the current or the program's folder.
  if (Name.empty() || Name.find('/') != std::string::npos) return {};
  std::string dfm = FileBesideProgram(Name + ".DFM");
  std::string pas = FileBesideProgram(Name + ".PAS");
  const bool hasForm = FileExists(dfm), hasUnit = FileExists(pas);
  if (!hasForm && !hasUnit) return {};
  TAutoFree<TStringList> out(New<TStringList>());
  if (hasForm) {
    TAutoFree<TFileStream> in(New<TFileStream>(dfm, fmOpenRead | fmShareDenyWrite));
    TAutoFree<TStringStream> text(New<TStringStream>(std::string()));
    ObjectResourceToText(in.get(), text.get());
    out->SetText(text->DataString());
    if (out->Count() > 0) {
      // The form's header line gives way to the script's opening marker. The last line is emptied,
      // and the unit part below reuses it for its own marker.
      out->Put(0, ".:");
      out->Put(out->Count() - 1, "");
    }
  }
  if (hasUnit) {
    TAutoFree<TStringList> unit(New<TStringList>());
    unit->LoadFromFile(pas);
    int i = 0;
    while (i < unit->Count() && !SameText(Trim(unit->Strings(i)), "implementation")) ++i;
    if (i < unit->Count()) {
      if (out->Count() > 0) {
        out->Put(out->Count() - 1, "::::");
      } else {
        // With no form text there is no line to reuse, so both markers are added before the code.
        out->Add(".:");
        out->Add("::::");
      }
      for (++i; i < unit->Count(); ++i) {
        std::string t = Trim(unit->Strings(i));
        if (SameText(t, "initialization") || SameText(t, "finalization") || SameText(t, "end.")) {
          out->Put(out->Count() - 1, "::::");
          break;
        }
        out->Add(unit->Strings(i));
      }
    }
  }
  return out->Text();
}

// ---------------------------------------------------------------------------------------------
// TQORScript

namespace {
// Replaces every occurrence of What in S by By, letter case ignored.
void ReplaceText(std::string& S, const std::string& What, const std::string& By) {
  // The search runs on upper-cased copies, but the pieces are cut from S itself, so the rest of
  // the text keeps its case: "x tadoquery y" with "TADOQuery" and "TZQuery" gives "x TZQuery y".
  // This relies on upper-casing not changing the length of the text.
  std::string up = AnsiUpperCase(S), what = AnsiUpperCase(What);
  std::string out;
  std::size_t from = 0;
  for (std::size_t p = up.find(what); p != std::string::npos; p = up.find(what, from)) {
    out.append(S, from, p - from);
    out += By;
    from = p + What.size();
  }
  // No match was found, because any match moves from past the end of What; S stays untouched.
  if (from == 0) return;
  out.append(S, from, std::string::npos);
  S = std::move(out);
}

// "Cls.Item" asks whether the registered class Cls has Item; a symbol without a dot is looked up
// in the root class.
bool ConditionDefined(const std::string& Symbol) {
  IPtr<IComp> cls;
  std::string member = Symbol;
  if (std::size_t dot = Symbol.find('.'); dot != std::string::npos) {
    cls = FindRootClass(Symbol.substr(0, dot));
    member = Symbol.substr(dot + 1);
    // An unregistered class has no member to find: the block counts as not defined.
    if (!cls) return false;
  }
  auto* c = cls ? Cast<TCls>(static_cast<TObject*>(dynamic_cast<TCls*>(cls.get()))) : Cast<TCls>(RootCls);
  return c && c->FindItem(member) != nullptr;
}
}  // namespace

// Feeds the script to ReadLine line by line, after replacing some names, commenting out
// conditional blocks that do not apply and expanding includes. Lines grows during the loop, so its
// count is read anew on every pass.
void TQORScript::AdaptText(TStrings* Lines) {
  // The names of the includes each line came from, to refuse an include of itself.
  std::vector<std::vector<std::string>> from(std::size_t(Lines->Count()));
  for (int i = 0; i < Lines->Count(); ++i) {
    std::string s = Trim(Lines->Strings(i));
    ReplaceText(s, "TQORADOSPList", "TQORZeosSPList");
    ReplaceText(s, "TADOQuery", "TZQuery");
    ReplaceText(s, "Value = null", "//Value = null");
    if (std::size_t p = s.find("{$IFDEF "); p != std::string::npos && s.size() > p + 8) {
      // Takes what stands between the eight characters of "{$IFDEF " and the line's last
      // character, the closing brace: "{$IFDEF ABC}" has 12 characters, so 3 are taken from
      // position 8, "ABC".
      std::string symbol = s.substr(p + 8, s.size() - 1 - (p + 8));
      bool defined = ConditionDefined(Trim(symbol));
      // Runs ahead of the reading loop and turns the lines of the inactive branch into comments
      // before they are read. When the symbol is defined, {$ELSE} flips the flag so that the
      // second branch is commented out; when it is not, {$ELSE} ends the work. The first {$ENDIF}
      // closes the block.
      for (int j = i + 1; j < Lines->Count(); ++j) {
        std::string line = Lines->Strings(j);
        if (line.find("{$ELSE}") != std::string::npos) {
          if (!defined) break;
          defined = false;
          continue;
        }
        if (line.find("{$ENDIF}") != std::string::npos) break;
        if (!defined) Lines->Put(j, "// " + line);
      }
    }
    // A line starting with ".." is an include, except in mode 2, where every line is read as it
    // is.
    if (Mode == 2 || s.rfind("..", 0) != 0) {
      // Set before the line is read, so the current position is already known while ReadLine works
      // on it.
      ScriptLineIndex = i;
      if (s.find("Attributes = [paNullable]") == std::string::npos) ReadLine(s);
      continue;
    }
    std::string name = s.substr(2, 999);
    const std::vector<std::string>& chain = from[std::size_t(i)];
    // Only the chain of includes that led to this line is checked. The same script may be included
    // twice side by side, but not from within itself, which would never end.
    bool again = std::any_of(chain.begin(), chain.end(), [&](const std::string& n) { return SameText(n, name); });
    if (again) {
      ScriptErrorFlag = true;
      ScriptErrorLine = i;
      ShowWarning("Ошибка загрузки: включение \"" + name + "\" включает само себя");
      continue;
    }
    std::string text = RootEnv && RootEnv->App ? RootEnv->App->GetScriptText(name) : std::string();
    if (text.empty()) continue;
    TAutoFree<TStringList> inc(New<TStringList>());
    inc->SetText(text);
    // A copy, because the inserts into from below can move its elements and leave the chain
    // reference invalid.
    std::vector<std::string> sub = chain;
    sub.push_back(name);
    // The included lines go right after the include line, so the loop reads them next and expands
    // their own includes too. from gets an entry at the same place for each, which keeps it in
    // step with Lines.
    for (int k = 0; k < inc->Count(); ++k) {
      Lines->Insert(i + 1 + k, inc->Strings(k));
      from.insert(from.begin() + i + 1 + k, sub);
    }
  }
}

// Finds the component a script name refers to. The three global objects are matched by class or by
// name before anything else; then come the components of Default and last the members of the
// current root.
TComponent* TQORScript::ResolveName(const std::string& Name, TClass AClass, TComponent* Default) {
  if ((AClass && AClass->InheritsFrom(TApplication::StaticClass())) || SameText(Name, "Application"))
    return Application;
  if ((AClass && AClass->InheritsFrom(TQORApp::StaticClass())) || SameText(Name, "QORApp")) return QORApp();
  if ((AClass && AClass->InheritsFrom(TQORRoot::StaticClass())) || SameText(Name, "QORRoot"))
    return QORApp()->LastRoot();
  // A class without a name asks for a new object, so no existing one is offered; with neither, the
  // default itself is meant.
  if (Name.empty()) return AClass ? nullptr : Default;
  if (Default)
    if (TComponent* c = Default->FindComponent(Name)) return c;
  TQORApp* app = QORAppOrNil();
  TQORRoot* last = app ? app->LastRoot() : nullptr;
  TComponent* m = last ? last->FindMember(Name) : nullptr;
  // A pack found among the members is not returned; the name then counts as not found.
  return Is<TQORPack>(m) ? nullptr : m;
}

void RunScriptObject(TStrings* Lines, TComponent* Component) {
  TAutoFree<TQORScript> script(New<TQORScript>(QORApp(), Lines));
  script->CreateComponents(Component, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Module routines

void AttachToRoot(TComponent* Component) {
  // Without a root nothing happens, so components used outside a root can call this as well.
  if (TQORRoot* r = FindQORRoot(Component)) r->AddMember(Component);
}

void DetachFromRoot(TComponent* Component) {
  if (TQORRoot* r = FindQORRoot(Component)) r->RemoveMember(Component);
}

TQORRoot* FindQORRoot(TComponent* Component) { return QORApp()->FindQORRoot(Component); }
TQORRoot* GetQORRoot(TComponent* Component) { return QORApp()->GetQORRoot(Component); }
// This and the helpers below go through GetQORRoot and throw when the component has no root.
TQORRoot* GetQORRootOf(TComponent* Component) { return GetQORRoot(Component); }
TPersistent* RootMasterField(TComponent* Component) { return GetQORRoot(Component)->MasterField(); }
std::string RootMasterListID(TComponent* Component) { return GetQORRoot(Component)->MasterListID(); }
TObject* RootMasterSender(TComponent* Component) { return GetQORRoot(Component)->MasterSender(); }
TField* RootMasterDataField(TComponent* Component) { return Cast<TField>(RootMasterField(Component)); }

void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain, TObject* MasterObject,
                  Variant& Result) {
  Result = Variant();
  if (ListChain.empty()) return;
  TQORApp* app = QORApp();
  // The last character of the script id selects the way to run: "!" brings back an open root, a
  // space runs within the sender's root, and anything else opens a new root.
  const char last = ScriptID.empty() ? '\0' : ScriptID.back();
  if (last == '!') {
    for (int i = 0; i < app->RootCount(); ++i) {
      TQORRoot* r = app->GetRoot(i);
      // The whole id is compared, the mark included. For the first root that matches, its first
      // MDI child is brought to front and the call ends, even if it has none; a new root is opened
      // only when none matches.
      if (r->MasterScriptID() != ScriptID) continue;
      for (int k = 0; k < r->FormCount(); ++k)
        if (TCustomForm* f = r->GetForm(k); f && f->FormStyle() == fsMDIChild) {
          f->BringToFront();
          f->SetWindowState(wsMaximized);
          break;
        }
      return;
    }
    app->RunObjScript(Sender, ScriptID, ListChain, MasterObject, Result);
    return;
  }
  if (last == ' ') {
    // A sender without a root leaves Result empty; no new root is opened for it.
    if (TQORRoot* r = app->FindQORRoot(Cast<TComponent>(Sender)))
      r->RunObjScript(Sender, ScriptID, ListChain, MasterObject, Result);
    return;
  }
  app->RunObjScript(Sender, ScriptID, ListChain, MasterObject, Result);
}

void AddComponentToList(TList* List, TComponent* Component) { QORApp()->AddCreated(List, Component); }

// Climbs the owners to the nearest component of the class or the nearest root, which then searches
// its members and components. A chain that ends without either falls back to the current root, and
// without one to the global names.
TComponent* FindNamedFromOwners(TComponent* Component, const std::string& Name, TClass Cls) {
  for (TComponent* c = Component; c; c = c->Owner()) {
    // The root is tested before the class, so the search always continues inside it, even if the
    // root itself is of class Cls.
    if (auto* r = Cast<TQORRoot>(c)) return r->FindMemberOrComponent(Cls, Name);
    if (Cls && c->InheritsFrom(Cls)) return c;
  }
  if (TQORRoot* last = QORApp()->LastRoot()) return last->FindMemberOrComponent(Cls, Name);
  return ResolveGlobalName(Name);
}

TComponent* FindNamedFromOwnersT(TComponent* Component, const std::string& Name) {
  return FindNamedFromOwners(Component, Name, GetRootNativeClass("T" + Name));
}

TComponent* FindRootMemberOfClass(TComponent* Component, TClass Cls) {
  for (TComponent* c = Component; c; c = c->Owner()) {
    // Here the class is tested first, so a root that is itself of class Cls is returned, unlike in
    // FindNamedFromOwners.
    if (Cls && c->InheritsFrom(Cls)) return c;
    if (auto* r = Cast<TQORRoot>(c)) return r->FindMemberOfClass(Cls);
  }
  TQORRoot* last = QORApp()->LastRoot();
  return last ? last->FindMemberOfClass(Cls) : nullptr;
}

// ---------------------------------------------------------------------------------------------

void InitQorLib99Unit() {
  // Repeated calls define the classes once but repeat the registrations at the end.
  static bool classesDefined = false;
  if (!classesDefined) {
    classesDefined = true;
    DefineClass<TQORPack>()
        .Prop("AfterBack", &TQORPack::AfterBack, &TQORPack::AfterBack)
        .Prop("AfterNext", &TQORPack::AfterNext, &TQORPack::AfterNext)
        .Prop("BeforeBack", &TQORPack::BeforeBack, &TQORPack::BeforeBack)
        .Prop("BeforeNext", &TQORPack::BeforeNext, &TQORPack::BeforeNext)
        .Prop("OnFinal", &TQORPack::OnFinal, &TQORPack::OnFinal)
        .Prop("OnStart", &TQORPack::OnStart, &TQORPack::OnStart);
    DefineClass<TQORRoot>()
        .Prop("AfterReadComponent", &TQORRoot::AfterReadComponent, &TQORRoot::AfterReadComponent)
        .Prop("MasterListActive", &TQORRoot::MasterListActive, &TQORRoot::MasterListActive)
        .Prop("MasterLists", &TQORRoot::MasterLists)
        .Prop("MasterScripts", &TQORRoot::MasterScripts)
        .Prop("ValuesDataSet", &TQORRoot::ValuesDataSet, &TQORRoot::SetValuesDataSet)
        .Prop("NowChangeNode", &TQORRoot::NowChangeNode, &TQORRoot::SetNowChangeNode)
        .Prop("MasterSender", &TQORRoot::MasterSender)
        .Prop("MasterField", &TQORRoot::MasterField)
        .Prop("MasterListID", &TQORRoot::MasterListID, &TQORRoot::SetMasterListID)
        .Prop("MasterListName", &TQORRoot::MasterListName, &TQORRoot::SetMasterListName)
        .Prop("MasterScriptID", &TQORRoot::MasterScriptID)
        .Prop("MasterListChain", &TQORRoot::MasterListChain)
        .Prop("MasterScriptChain", &TQORRoot::MasterScriptChain)
        .Prop("Master", &TQORRoot::Master)
        .Implements<IrRunner>()
        .Implements<IrAppRoot>();
    DefineClass<TQORApp>()
        .Prop("LastRoot", &TQORApp::LastRoot, &TQORApp::SetLastRoot)
        .Prop("RootCount", &TQORApp::RootCount)
        .Implements<IrRunner>()
        .Implements<IrApp>()
        .Implements<IRootApp>();
    DefineClass<TQORScript>();
    DefineClass<TRootReaper>();
    // Without this binding the message posted by DoomRoot would reach no handler and doomed roots
    // would stay alive.
    RegisterMessageHandler<TRootReaper>(CM_FREEROOTS, &TRootReaper::CMFreeRoots);
  }
  RegisterClassOnce(TQORPack::StaticClass());
  RegisterClassOnce(TQORRoot::StaticClass());
  RegisterRootClasses({TQORPack::StaticClass(), TQORRoot::StaticClass(), TQORApp::StaticClass()});
}

void DoneQorLib99Unit() {
  // The resolver goes before the app, so no name lookup can reach it while the app is being taken
  // down; the handle is reset so that a later start can register again.
  if (ResolverHandle >= 0) {
    UnregisterFindGlobalComponentProc(ResolverHandle);
    ResolverHandle = -1;
  }
  FreeQORApp();
}

}  // namespace qor
