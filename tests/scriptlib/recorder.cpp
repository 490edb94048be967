/*
 * Logs what is registered with the script engine by standing in front of the engine root for a
 * stretch of start-up. StartRecording wraps the installed root in a TRecordingRoot and puts the
 * wrapper into RootEnv. A recorded call goes to the real root first and, once that returns, Add
 * appends a record with the item it gave back. StopRecording reinstalls the real root and deletes
 * the wrapper, while the records stay in Records, to be read through Registrations until
 * ClearRecordings empties them.
 */
#include "tests/scriptlib/recorder.h"

namespace qor::testing {

namespace {

// Filled only by TRecordingRoot::Add. A push_back may move the elements, so pointers into this
// vector hold only after recording has stopped and until ClearRecordings.
std::vector<TRegistration> Records;

// Writes each code as one character with spaces between, so {0, 0, 3} gives "0 0 3" and an empty
// span gives an empty string. Only codes 0 to 9 come out as digits.
std::string CodesText(std::span<const std::uint8_t> Codes) {
  std::string s;
  for (std::uint8_t c : Codes) {
    if (!s.empty()) s += ' ';
    s += char('0' + c);
  }
  return s;
}

class TRecordingRoot final : public IClsRoot {
 public:
  explicit TRecordingRoot(IClsRoot* Real) : R(Real) {}
  IPtr<IClsRoot> R;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    // The recorder answers for the root interface itself, so the caller keeps going through it.
    // Another interface comes from the real root, and calls made on that one are not recorded.
    if (iid == IClsRoot::IID || iid == IInterface::IID) {
      *obj = static_cast<IClsRoot*>(this);
      return S_OK;
    }
    return R->QueryInterface(iid, obj);
  }
  // Nothing is counted and nothing is freed here: StartRecording creates the object and
  // StopRecording deletes it, so taking it out of RootEnv cannot destroy it early.
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }

  // Must run after the forwarded call, because Item is an output that the real root fills in.
  void Add(std::string Kind, std::string Name, std::string Codes, bool ReadOnly, Variant Value, ICompItem* Item) {
    TRegistration r;
    r.Kind = std::move(Kind);
    r.Name = std::move(Name);
    r.Codes = std::move(Codes);
    r.ReadOnly = ReadOnly;
    r.Value = std::move(Value);
    r.Item = Item;
    // Kept as a flag of its own because RegisterEventPackage has no item to show for success and
    // sets it by hand.
    r.GotItem = Item != nullptr;
    Records.push_back(std::move(r));
  }

  void GetClassItem(TClass AClass, IPtr<IComp>& Cls) override {
    R->GetClassItem(AClass, Cls);
    Add("Class", AClass ? AClass->ClassName() : std::string(), "", false, Variant(), Cls.get());
  }
  // Forwarded without a record, as are AddProcOverload and AddObjProcOverload below, so what is
  // registered through these calls leaves no trace in Records.
  void AddConstCore(TComp* Owner, const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) override {
    R->AddConstCore(Owner, Name, Value, Item);
  }
  void AddConst(const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) override {
    R->AddConst(Name, Value, Item);
    Add("Const", Name, "", true, Value, Item.get());
  }
  void AddProc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
               IPtr<IEntryItem>& Item) override {
    R->AddProc(Name, Wrapper, ArgCodes, Item);
    Add("Proc", Name, CodesText(ArgCodes), false, Variant(), Item.get());
  }
  void AddFunc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
               IPtr<IEntryItem>& Item) override {
    R->AddFunc(Name, Wrapper, ArgCodes, Item);
    Add("Func", Name, CodesText(ArgCodes), false, Variant(), Item.get());
  }
  void AddProperty(const std::string& Name, TClsProcEntry Getter, TClsProcEntry Setter,
                   IPtr<ICompItem>& Item) override {
    R->AddProperty(Name, Getter, Setter, Item);
    // A null setter is what marks the property read-only; the object variants ask
    // Setter.Assigned() instead.
    Add("Prop", Name, "", Setter == nullptr, Variant(), Item.get());
  }
  void AddArrayProperty(const std::string& Name, std::int32_t DimCount, TClsProcEntry Getter, TClsProcEntry Setter,
                        IPtr<ICompItem>& Item) override {
    R->AddArrayProperty(Name, DimCount, Getter, Setter, Item);
    // For an indexed property Codes holds the number of dimensions, not argument codes.
    Add("IProp", Name, std::to_string(DimCount), Setter == nullptr, Variant(), Item.get());
  }
  void AddObjProc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                  IPtr<IEntryItem>& Item) override {
    R->AddObjProc(Name, Handler, ArgCodes, Item);
    Add("ObjProc", Name, CodesText(ArgCodes), false, Variant(), Item.get());
  }
  void AddObjFunc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                  IPtr<IEntryItem>& Item) override {
    R->AddObjFunc(Name, Handler, ArgCodes, Item);
    Add("ObjFunc", Name, CodesText(ArgCodes), false, Variant(), Item.get());
  }
  void AddObjProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                      IPtr<ICompItem>& Item) override {
    R->AddObjProperty(Name, Getter, Setter, Item);
    Add("ObjProp", Name, "", !Setter.Assigned(), Variant(), Item.get());
  }
  void AddObjArrayProperty(const std::string& Name, std::int32_t DimCount, const TCallNotify& Getter,
                           const TCallNotify& Setter, IPtr<ICompItem>& Item) override {
    R->AddObjArrayProperty(Name, DimCount, Getter, Setter, Item);
    Add("ObjIProp", Name, std::to_string(DimCount), !Setter.Assigned(), Variant(), Item.get());
  }
  void CompileProgram(TStream* Source, std::string& Msg) override { R->CompileProgram(Source, Msg); }
  TObject* AddPendingEvent(TObject* Instance, const std::string& MethodName) override {
    return R->AddPendingEvent(Instance, MethodName);
  }
  void BindEvents(TStrings* Code, TComponent* Instance, bool BindNow, const std::string& CodeTag,
                  std::string& Msg) override {
    R->BindEvents(Code, Instance, BindNow, CodeTag, Msg);
  }
  void DeclareComponents(TComponent* Instance) override { R->DeclareComponents(Instance); }
  void FindClass(const std::string& Name, IPtr<IComp>& Cls) override { R->FindClass(Name, Cls); }
  void DeclareClass(IComp* Parent, const std::string& Name, IPtr<IComp>& Cls) override {
    R->DeclareClass(Parent, Name, Cls);
  }
  void CompileEntry(TObject* Instance, const std::string& Text, IPtr<IEntryItem>& Entry) override {
    R->CompileEntry(Instance, Text, Entry);
  }
  void Execute(TObject* Instance, const std::string& Text, Variant& Result) override {
    R->Execute(Instance, Text, Result);
  }
  void Evaluate(const std::string& Expr, Variant& Result) override { R->Evaluate(Expr, Result); }
  void GetDispatch(TObject* Obj, IPtr<IDispatch>& Disp) override { R->GetDispatch(Obj, Disp); }
  void Reserved1() override { R->Reserved1(); }
  void Reserved2() override { R->Reserved2(); }
  void AddProcOverload(const std::string& Name, TClsProcEntry Wrapper, IPtr<IEntryItem>& Item) override {
    R->AddProcOverload(Name, Wrapper, Item);
  }
  void AddObjProcOverload(const std::string& Name, const TCallNotify& Handler, IPtr<IEntryItem>& Item) override {
    R->AddObjProcOverload(Name, Handler, Item);
  }
  void RegisterEventPackage(TClass PackageClass) override {
    R->RegisterEventPackage(PackageClass);
    Add("Package", PackageClass ? PackageClass->ClassName() : std::string(), "", false, Variant(), nullptr);
    Records.back().GotItem = true;  // a package returns nothing
  }
  TClass GetNativeClass(const std::string& Name) override { return R->GetNativeClass(Name); }
};

TRecordingRoot* Recorder = nullptr;

// Empties the slot before filling it, so no root is installed between the two calls. The caller
// must hold its own pointer to the real root across them.
void Install(IClsRoot* Root) {
  RootEnv->SetClsRoot(nullptr);
  RootEnv->SetClsRoot(Root);
}

}  // namespace

const std::vector<TRegistration>& Registrations() { return Records; }

void ClearRecordings() { Records.clear(); }

void StartRecording() {
  // Without the first test a second start would wrap the recorder in another one and log each
  // registration twice.
  if (Recorder || !RootEnv || !RootEnv->ClsRoot) return;
  // The recorder takes its pointer to the real root here, before Install empties the slot.
  Recorder = new TRecordingRoot(RootEnv->ClsRoot.get());
  Install(Recorder);
}

void StopRecording() {
  if (!Recorder) return;
  // Copied out first, because the recorder that holds this pointer is deleted below.
  IPtr<IClsRoot> real = Recorder->R;
  Install(real.get());
  // The records keep the items; the recorder itself is no longer reachable.
  delete Recorder;
  Recorder = nullptr;
}

}  // namespace qor::testing
