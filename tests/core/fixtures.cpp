/*
 * Supplies the core tests with small classes to stream, host and register. TFakeClsRoot answers
 * the class registration calls by noting each as a line of text in Calls and, for most of them,
 * making a TFakeItem that it owns and hands back, so a test can read what was registered and in
 * which order. TFakeRootScope installs such a root in RootEnv for its own lifetime.
 * InitCoreFixtures describes the classes, their properties and their interfaces to the class
 * system.
 */
#include "tests/core/fixtures.h"

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"

namespace qor::test {

TItemHost::TItemHost(TComponent* AOwner) : TComponent(AOwner) {
  Items = New<THostedCollection>(this, THostedItem::StaticClass());
}

void TItemHost::BeforeDestruction() {
  // The items go before the owned item components.
  FreeAndNil(Items);
  TComponent::BeforeDestruction();
}

TClass THostedItem::ItemComponentClass() const { return THostedItemComponent::StaticClass(); }

// A Parent that is itself a host wins; otherwise the first host among its direct components is
// used, without looking deeper. No host gives null.
TCoCollection* THostedItemComponent::GetParentCollection(TComponent* Parent) {
  if (auto* host = Cast<TItemHost>(Parent)) return host->Items;
  if (!Parent) return nullptr;
  for (TComponent* c : Parent->ComponentList())
    if (auto* host = Cast<TItemHost>(c)) return host->Items;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

TFakeItem* TFakeClsRoot::NewItem(const std::string& call, const Variant& v) {
  Calls.push_back(call);
  auto* item = New<TFakeItem>(this);
  // The item is named by what follows the first colon, so "const:Max" makes an item Max. Without a
  // colon, npos + 1 wraps to 0 and the whole text becomes the name.
  item->ChangeName(call.substr(call.find(':') + 1));
  item->Value = v;
  return item;
}

TFakeItem* TFakeClsRoot::FindItem(const std::string& name) const {
  for (TComponent* c : ComponentList())
    if (c->Name() == name) return Cast<TFakeItem>(c);
  return nullptr;
}

namespace {
std::string CodesText(std::span<const std::uint8_t> codes) {
  std::string s;
  // The codes are written as numbers with nothing between them, so {1, 2} reads "12".
  for (auto c : codes) s += std::to_string(int(c));
  return s;
}
}  // namespace

void TFakeClsRoot::GetClassItem(TClass AClass, IPtr<IComp>& Cls) {
  Cls = static_cast<IComp*>(NewItem("class:" + AClass->ClassName()));
}
void TFakeClsRoot::AddConstCore(TComp*, const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) {
  Item = NewItem("constcore:" + Name, Value)->AsItem();
}
void TFakeClsRoot::AddConst(const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) {
  Item = NewItem("const:" + Name, Value)->AsItem();
}
void TFakeClsRoot::AddProc(const std::string& Name, TClsProcEntry, std::span<const std::uint8_t> Codes,
                           IPtr<IEntryItem>& Item) {
  // With codes {1, 2} and the name Run the log gets "proc12:Run", and the item is still named Run.
  Item = static_cast<IEntryItem*>(NewItem("proc" + CodesText(Codes) + ":" + Name));
}
void TFakeClsRoot::AddFunc(const std::string& Name, TClsProcEntry, std::span<const std::uint8_t> Codes,
                           IPtr<IEntryItem>& Item) {
  Item = static_cast<IEntryItem*>(NewItem("func" + CodesText(Codes) + ":" + Name));
}
void TFakeClsRoot::AddProperty(const std::string& Name, TClsProcEntry, TClsProcEntry, IPtr<ICompItem>& Item) {
  Item = NewItem("prop:" + Name)->AsItem();
}
void TFakeClsRoot::AddArrayProperty(const std::string& Name, std::int32_t n, TClsProcEntry, TClsProcEntry,
                                    IPtr<ICompItem>& Item) {
  // The number is part of the logged text, as in "arrayprop2:Cells".
  Item = NewItem("arrayprop" + std::to_string(n) + ":" + Name)->AsItem();
}
// Unlike AddProc, the object variants leave the codes out of the log, and AddObjArrayProperty
// leaves out its number.
void TFakeClsRoot::AddObjProc(const std::string& Name, const TCallNotify&, std::span<const std::uint8_t>,
                              IPtr<IEntryItem>& Item) {
  Item = static_cast<IEntryItem*>(NewItem("objproc:" + Name));
}
void TFakeClsRoot::AddObjFunc(const std::string& Name, const TCallNotify&, std::span<const std::uint8_t>,
                              IPtr<IEntryItem>& Item) {
  Item = static_cast<IEntryItem*>(NewItem("objfunc:" + Name));
}
void TFakeClsRoot::AddObjProperty(const std::string& Name, const TCallNotify&, const TCallNotify&,
                                  IPtr<ICompItem>& Item) {
  Item = NewItem("objprop:" + Name)->AsItem();
}
void TFakeClsRoot::AddObjArrayProperty(const std::string& Name, std::int32_t, const TCallNotify&, const TCallNotify&,
                                       IPtr<ICompItem>& Item) {
  Item = NewItem("objarrayprop:" + Name)->AsItem();
}
void TFakeClsRoot::FindClass(const std::string& Name, IPtr<IComp>& Cls) {
  Calls.push_back("find:" + Name);
  // Searches all items by name whatever call made them, so a constant of that name is found too. A
  // miss is logged as well and sets Cls to null.
  TFakeItem* item = FindItem(Name);
  Cls = item ? static_cast<IComp*>(item) : nullptr;
}
void TFakeClsRoot::DeclareClass(IComp*, const std::string& Name, IPtr<IComp>& Cls) {
  Cls = static_cast<IComp*>(NewItem("declare:" + Name));
}
void TFakeClsRoot::RegisterEventPackage(TClass PackageClass) { Calls.push_back("package:" + PackageClass->ClassName()); }
TClass TFakeClsRoot::GetNativeClass(const std::string& Name) {
  Calls.push_back("native:" + Name);
  // TPropHost is the one native class this root knows; other names give null.
  return Name == "TPropHost" ? TPropHost::StaticClass() : nullptr;
}

// The root has no owner, so the destructor has to free it.
TFakeRootScope::TFakeRootScope() : Root(New<TFakeClsRoot>(nullptr)) { RootEnv->SetClsRoot(Root); }

TFakeRootScope::~TFakeRootScope() {
  // RootEnv lets go of the root before it is freed, so it is not left pointing at a dead object.
  // It is set to null, not to an earlier root, so scopes should not be nested.
  RootEnv->SetClsRoot(nullptr);
  Root->Free();
}

void TOuterComp::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // The last argument decides whether Inner is written at all: with Width 0 and an empty Title it
  // is left out.
  Filer->DefineProperty(
      "Inner",
      // As a collection of one item, the form a list of named values takes in the stream.
      [this](TReader* r) {
        // Must mirror the writer below step for step, or the stream is left in the wrong place for
        // what follows.
        r->CheckValue(vaCollection);
        r->ReadListBegin();
        while (!r->EndOfList()) FilerProcessProperties(r, Inner);
        // The first end closes the item, the second the collection.
        r->ReadListEnd();
        r->ReadListEnd();
      },
      [this](TWriter* w) {
        // The vaCollection mark itself opens the outer list, which is why one WriteListBegin is
        // matched by two ends.
        w->WriteValue(vaCollection);
        w->WriteListBegin();
        FilerProcessProperties(w, Inner);
        w->WriteListEnd();
        w->WriteListEnd();
      },
      Inner->Width != 0 || !Inner->Title.empty());
}

void InitCoreFixtures() {
  // The default of 0 for Width agrees with the Width != 0 test in TOuterComp::DefineProperties.
  DefineClass<TInnerOpts>()
      .Prop("Width", &TInnerOpts::Width, &TInnerOpts::Width).Default(0)
      .Prop("Title", &TInnerOpts::Title, &TInnerOpts::Title);
  DefineClass<TOuterComp>().Prop("Count", &TOuterComp::Count, &TOuterComp::Count).Default(0);
  RegisterEnumType<TColorKind>("TColorKind", {"ckRed", "ckGreen", "ckBlue"});
  DefineClass<TPropHost>()
      .Prop("Count", &TPropHost::Count, &TPropHost::Count)
      .Prop("Big", &TPropHost::Big, &TPropHost::Big)
      .Prop("Small", &TPropHost::Small, &TPropHost::Small)
      .Prop("Kind", &TPropHost::Kind, &TPropHost::Kind)
      .Prop("Caption", &TPropHost::Caption, &TPropHost::Caption)
      .Prop("Link", &TPropHost::Link, &TPropHost::Link)
      .Prop("OnClick", &TPropHost::OnClick, &TPropHost::OnClick)
      .Method("Click", &TPropHost::Click)
      .Method("Other", &TPropHost::Other);
  // Two classes offer the same interface, so tests can reach it through either.
  DefineClass<TIntfComp>().Implements<ITestIntf>();
  DefineClass<TIntfDesc>().Implements<ITestIntf>();
  DefineClass<TPlainObj>();
  DefineClass<TItemHost>();
  DefineClass<THostedItem>();
  DefineClass<THostedItemComponent>();
  DefineClass<TFakeItem>().Implements<IEntryItem>().Implements<IComp>();
  DefineClass<TFakeClsRoot>().Implements<IClsRoot>().Implements<IDispatch>();
}

}  // namespace qor::test
