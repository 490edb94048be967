/*
 * Supplies objects whose answers are fixed and easy to observe: fields to publish, interfaces that
 * return a known number, and an engine root that logs what it is given as text. The hosted classes
 * form a ring: a host holds the collection, an item answers for its component class, and that
 * component gets back to the collection through its parent. With a TFakeRootScope alive, script
 * registrations land in the fake root's Calls, which a test compares as a whole. The test main
 * calls InitCoreFixtures once, after the core units are set up and before the tests run.
 */
#pragma once
// Small classes the core tests share, registered once by the test main: a component with
// published properties of each kind, an interface and its implementers, an item component that
// finds its collection through its parent, and a fake engine root that records registrations.

#include <string>
#include <vector>

#include "core/qorclasses.h"
#include "core/qorcls.h"

namespace qor::test {

// The two implementers return different numbers, 42 and 7, so Answer() tells a test whether a
// component or its description served the query.
struct ITestIntf : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6A1E3B52-8C0F-4E55-9D1A-2F7A4C3B9E01}");
  static constexpr const char* Name = "ITestIntf";
  virtual int Answer() = 0;

 protected:
  // Protected, so code that holds only an ITestIntf pointer cannot delete the object; it is freed
  // through its own class.
  ~ITestIntf() = default;
};

enum TColorKind : std::uint8_t { ckRed, ckGreen, ckBlue };

class TPropHost : public TComponent {
  QOR_CLASS(TPropHost, TComponent)
  explicit TPropHost(TComponent* AOwner) : TComponent(AOwner) {}
  std::int32_t Count = 0;
  std::int64_t Big = 0;
  // Small and Kind are neighbouring one-byte fields, so access by property has to respect the
  // width: a four-byte write to Small would also change Kind.
  std::uint8_t Small = 0;
  TColorKind Kind = ckRed;
  std::string Caption;
  // Not owned: nothing in this class frees the component it points to.
  TComponent* Link = nullptr;
  TNotifyEvent OnClick;
  // Has the shape of a notify event, so it can be fetched by name and packed as a TMethod.
  void Click(TObject*) {}
  // Takes an int, so it does not fit a notify event.
  void Other(int) {}
};

// A component that answers ITestIntf itself.
class TIntfComp : public TComponent, public ITestIntf {
  QOR_CLASS(TIntfComp, TComponent)
  explicit TIntfComp(TComponent* AOwner) : TComponent(AOwner) {}
  int Answer() override { return 42; }
  QOR_IINTERFACE_FORWARD(TComponent)
};

// A description answering ITestIntf.
class TIntfDesc : public TDisplayedObjectDesc, public ITestIntf {
  QOR_CLASS(TIntfDesc, TDisplayedObjectDesc)
  explicit TIntfDesc(TCollection* Collection) : TDisplayedObjectDesc(Collection) {}
  int Answer() override { return 7; }
  QOR_IINTERFACE_FORWARD(TDisplayedObjectDesc)
};

class TPlainObj : public TObject {
  QOR_CLASS(TPlainObj, TObject)
};

// Holds a TCoCollection whose item components it owns.
class TItemHost : public TComponent {
  QOR_CLASS(TItemHost, TComponent)
  explicit TItemHost(TComponent* AOwner);
  void BeforeDestruction() override;
  TCoCollection* Items = nullptr;
};

class THostedCollection : public TCoCollection {
  QOR_CLASS(THostedCollection, TCoCollection)
  THostedCollection(TComponent* AHost, TClass ItemClass) : TCoCollection(ItemClass), Host(AHost) {}
  TComponent* GetItemComponentOwner() const override { return Host; }
  // Borrowed and never cleared here, so GetItemComponentOwner is only good while the host lives.
  TComponent* Host;
};

class THostedItemComponent;
class THostedItem : public TCoCollectionItem {
  QOR_CLASS(THostedItem, TCoCollectionItem)
  explicit THostedItem(TCollection* Collection) : TCoCollectionItem(Collection) {}
  TClass ItemComponentClass() const override;
};

// Finds its collection in any TItemHost among its owner's components.
class THostedItemComponent : public TCoItemComponent {
  QOR_CLASS(THostedItemComponent, TCoItemComponent)
  explicit THostedItemComponent(TComponent* AOwner) : TCoItemComponent(AOwner) {}
  TCoCollection* GetParentCollection(TComponent* Parent) override;
};

// A fake engine root: records what the facade hands it.
class TFakeItem : public TComponent, public IEntryItem, public IComp {
  QOR_CLASS(TFakeItem, TComponent)
  explicit TFakeItem(TComponent* AOwner) : TComponent(AOwner) {}
  // False for every name, so the fake never reports a duplicate.
  bool ItemExists(const std::string&) override { return false; }
  // Going through IEntryItem settles which base subobject the ICompItem pointer refers to.
  ICompItem* AsItem() { return static_cast<IEntryItem*>(this); }
  std::string GetCaption() override { return FCaption; }
  void SetCaption(const std::string& v) override { FCaption = v; }
  void Call(TObject*, std::span<Variant>, Variant&) override {}
  QOR_IINTERFACE_FORWARD(TComponent)
  std::string FCaption;
  // Read back by the tests: after the constant qorDEBUG is registered with "Y",
  // FindItem("qorDEBUG")->Value holds "Y".
  Variant Value;
};

// One object serves as both interfaces because TRootEnv::SetClsRoot fills its engine slot and its
// dispatch slot from the same root.
class TFakeClsRoot : public TComponent, public IClsRoot, public IDispatch {
  QOR_CLASS(TFakeClsRoot, TComponent)
  explicit TFakeClsRoot(TComponent* AOwner) : TComponent(AOwner) {}
  QOR_IINTERFACE_FORWARD(TComponent)
  std::vector<std::string> Calls;  // "op:name"
  TFakeItem* NewItem(const std::string& call, const Variant& v = Variant());
  TFakeItem* FindItem(const std::string& name) const;

  void GetClassItem(TClass AClass, IPtr<IComp>& Cls) override;
  void AddConstCore(TComp*, const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) override;
  void AddConst(const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) override;
  // The codes end up in the log: P registered with {0, 3, 1} gives "proc031:P".
  void AddProc(const std::string& Name, TClsProcEntry, std::span<const std::uint8_t> Codes, IPtr<IEntryItem>& Item) override;
  void AddFunc(const std::string& Name, TClsProcEntry, std::span<const std::uint8_t> Codes, IPtr<IEntryItem>& Item) override;
  void AddProperty(const std::string& Name, TClsProcEntry, TClsProcEntry, IPtr<ICompItem>& Item) override;
  // The number is logged after the operation, as in "arrayprop2:Arr".
  void AddArrayProperty(const std::string& Name, std::int32_t, TClsProcEntry, TClsProcEntry, IPtr<ICompItem>& Item) override;
  // Unlike AddProc, the codes stay out of the log: {0} gives plain "objproc:OP".
  void AddObjProc(const std::string& Name, const TCallNotify&, std::span<const std::uint8_t>, IPtr<IEntryItem>& Item) override;
  void AddObjFunc(const std::string& Name, const TCallNotify&, std::span<const std::uint8_t>, IPtr<IEntryItem>& Item) override;
  void AddObjProperty(const std::string& Name, const TCallNotify&, const TCallNotify&, IPtr<ICompItem>& Item) override;
  void AddObjArrayProperty(const std::string& Name, std::int32_t, const TCallNotify&, const TCallNotify&,
                           IPtr<ICompItem>& Item) override;
  // The stream is not read; Msg comes back empty whatever it holds.
  void CompileProgram(TStream*, std::string& Msg) override { Msg.clear(); }
  TObject* AddPendingEvent(TObject*, const std::string&) override { return nullptr; }
  void BindEvents(TStrings*, TComponent*, bool, const std::string&, std::string& Msg) override { Msg.clear(); }
  void DeclareComponents(TComponent*) override {}
  // Lookups are logged like registrations ("find:Float"), so an added lookup in a test changes the
  // expected list.
  void FindClass(const std::string& Name, IPtr<IComp>& Cls) override;
  void DeclareClass(IComp*, const std::string& Name, IPtr<IComp>& Cls) override;
  // Setting Entry to null also drops whatever the caller's pointer held before.
  void CompileEntry(TObject*, const std::string&, IPtr<IEntryItem>& Entry) override { Entry = nullptr; }
  void Execute(TObject*, const std::string&, Variant&) override {}
  void Evaluate(const std::string&, Variant&) override {}
  void GetDispatch(TObject*, IPtr<IDispatch>& Disp) override { Disp = nullptr; }
  void Reserved1() override {}
  void Reserved2() override {}
  // Logs nothing, so overload registrations cannot be checked through Calls.
  void AddProcOverload(const std::string&, TClsProcEntry, IPtr<IEntryItem>& Item) override { Item = nullptr; }
  void AddObjProcOverload(const std::string&, const TCallNotify&, IPtr<IEntryItem>& Item) override { Item = nullptr; }
  void RegisterEventPackage(TClass PackageClass) override;
  TClass GetNativeClass(const std::string& Name) override;
};

// Options an outer component keeps in its own stream.
class TInnerOpts : public TPersistent {
  QOR_CLASS(TInnerOpts, TPersistent)
  std::int32_t Width = 0;
  std::string Title;
};

// Stores its inner options under "Inner" as a list of properties, through the filer helpers.
class TOuterComp : public TComponent {
  QOR_CLASS(TOuterComp, TComponent)
  explicit TOuterComp(TComponent* AOwner) : TComponent(AOwner) {}
  // Inner is made by its member initialiser, one for each instance, and released here; code that
  // replaces it must free the old one.
  ~TOuterComp() override { Inner->Free(); }
  void DefineProperties(TFiler* Filer) override;
  std::int32_t Count = 0;
  TInnerOpts* Inner = New<TInnerOpts>();
};

// Installs a fresh fake engine root in RootEnv for one test and takes it out again.
class TFakeRootScope {
 public:
  // Keep the scope a local variable: another test asserts that RootEnv has no engine root and
  // fails if one is left behind.
  TFakeRootScope();
  ~TFakeRootScope();
  TFakeClsRoot* Root;
};

void InitCoreFixtures();

}  // namespace qor::test
