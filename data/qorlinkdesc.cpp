/*
 * Ties field descriptors to the lists they refer to. A link stores no pointer to its target:
 * SetListID moves it into the target's Links collection, and ListDesc, ListID and LookupDataSet
 * all work back from the collection it lies in. Field and link point at each other, so
 * BeforeDestruction and the FDestroying flag settle which side clears the reference. Prior and
 * next pointers chain fields together, and KeyFields follows them to build compound keys. For
 * scripts, DeclareCls must give the list its class before fields can declare properties on it;
 * ScriptGet and ScriptSet then serve those properties.
 */
#include "data/qorlinkdesc.h"

#include <utility>

#include "core/qorsys.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/ustrings.h"
#include "script/qorroutines.h"

namespace qor {

namespace {

// The ";"-parts of Value in the case given; empty parts are skipped.
void SplitParts(const std::string& Value, TStringList* Parts) {
  // The list is emptied first, so it can be reused. "A;;B" gives A and B; for "A;" the last round
  // starts at the end of the text, finds an empty part and stops.
  Parts->Clear();
  std::size_t start = 0;
  while (start <= Value.size()) {
    auto semi = Value.find(';', start);
    std::string part = Value.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (!part.empty()) Parts->Add(part);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
}

// Joining the split parts gives a tidied text: ";A;;B" comes back as "A;B".
std::string JoinParts(TStringList* Parts) {
  std::string r;
  for (int i = 0; i < Parts->Count(); ++i) r += (i ? ";" : "") + Parts->Strings(i);
  return r;
}

// A plain text prefix test that knows no separators: "LIST1" also matches "LIST10", and an empty
// Chain matches every link.
bool ChainMatches(const std::string& LinkChain, const std::string& Chain) {
  return Chain == "*" || LinkChain.rfind(Chain, 0) == 0;
}

// A chain of prior fields longer than this is a loop.
constexpr int MaxChainDepth = 64;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TLinkDesc

TLinkDesc::TLinkDesc(TCollection* Collection)
    : TCoCollectionItem(Collection), FKeyFieldList(New<TStringList>()), FListFields(New<TStringList>()) {}

TLinkDesc::~TLinkDesc() {
  FreeAndNil(FKeyFieldList);
  FreeAndNil(FListFields);
}

// Runs when a target list clears its Links as well as when the field dies. In the first case the
// field gets a new link, so its LinkDesc stays usable; in the second FDestroying stops a new one
// from being made. The back pointer is cleared first, so the link no longer refers to the field.
void TLinkDesc::BeforeDestruction() {
  if (TLinkedPropDesc* src = FSourcePropDesc; src && src->FLinkDesc == this) {
    FSourcePropDesc = nullptr;
    src->FLinkDesc = src->FDestroying ? nullptr : src->NewLink();
  }
  TCoCollectionItem::BeforeDestruction();
}

// Own keys win; otherwise the prior field's complete keys are taken, and this field's name is
// added last. If the prior field FIRMID has keys "A", its result is "A;FIRMID", and DEPTID after
// it gives "A;FIRMID;DEPTID". Depth ends the recursion when prior fields form a circle.
std::string TLinkDesc::KeyFieldsFrom(int Depth) const {
  std::string keys = FKeyFields;
  if (keys.empty() && FPriorPropDesc && Depth < MaxChainDepth && FPriorPropDesc->LinkDesc())
    keys = FPriorPropDesc->LinkDesc()->KeyFieldsFrom(Depth + 1);
  return JoinBySemicolon(keys, SourceFieldName());
}

std::string TLinkDesc::KeyFields() const { return KeyFieldsFrom(0); }

// Only FKeyFields is uppercased; the list, the key field and the parameter keep the case given.
// "RootId;Id" yields "ROOTID;ID" as fields, "Id" (the last part) as key field and "RootId;Id" as
// parameter.
void TLinkDesc::SetKeyFields(const std::string& Value) {
  FKeyFields = UpperCase(Value);
  SplitParts(Value, FKeyFieldList);
  if (FKeyFieldList->Count() > 0) {
    FKeyField = FKeyFieldList->Strings(FKeyFieldList->Count() - 1);
    FKeyParam = JoinParts(FKeyFieldList);
  } else {
    FKeyField.clear();
  }
}

// Works like SetKeyFields for the target side, the last part being the lookup key. An empty
// FLookupKeyField afterwards means that no name was given, which SetLink tests.
void TLinkDesc::SetLookupKeyFields(const std::string& Value) {
  FLookupKeyFields = UpperCase(Value);
  SplitParts(Value, FListFields);
  if (FListFields->Count() > 0) {
    FLookupKeyField = FListFields->Strings(FListFields->Count() - 1);
    FLookupKeyParam = JoinParts(FListFields);
  } else {
    FLookupKeyField.clear();
  }
}

// A LinkID equal to the source field's name is the default and need not be stored.
bool TLinkDesc::IsLinkIDStored() const { return FLinkID != SourceFieldName(); }

// An empty value derives the name from the source field: FIRMID ends in ID and gives FIRMLISTID,
// while NAME gives NAMELISTID. The source field must therefore be set before this is called with
// an empty value.
void TLinkDesc::SetListIDFieldName(const std::string& Value) {
  if (Value.empty()) {
    std::string s = SourceFieldName();
    auto id = s.find("ID");
    FListIDFieldName = id != std::string::npos && id + 2 == s.size() ? s.substr(0, id) + "LISTID" : s + "LISTID";
    return;
  }
  // Text after the first dot, less its last character, names the display fields: "T.NAME)" gives
  // "NAME". The whole value is still kept as the field name below.
  if (auto dot = Value.find('.'); dot != std::string::npos) {
    std::string rest = Value.substr(dot + 1);
    if (!rest.empty()) rest.pop_back();
    FDisplayFieldNames = rest;
  }
  FListIDFieldName = Value;
}

TLinkList* TLinkDesc::LinkList() const { return Cast<TLinkList>(Collection()); }

// Goes through the collection, so links to the same list share one dataset, and a link outside a
// list has none.
TDataSet* TLinkDesc::LookupDataSet() const {
  auto* links = Cast<TLinkList>(Collection());
  return links ? links->LookupDataSet() : nullptr;
}

TLinkedListDesc* TLinkDesc::ListDesc() const {
  TLinkList* l = LinkList();
  return l ? l->ListDesc() : nullptr;
}

std::string TLinkDesc::ListID() const {
  TLinkedListDesc* d = ListDesc();
  return d ? d->GetName() : std::string();
}

// The chain is kept whole, but only its first name decides the target: "FIRMS;DEPTS" files the
// link under FIRMS. An empty value, or no default list, takes the link out of its collection.
void TLinkDesc::SetListID(const std::string& Value) {
  FListIDChain = Value;
  TLinkedDescList* lists = Value.empty() ? nullptr : TLinkedDescList::Default();
  if (!lists) {
    SetCollection(nullptr);
    return;
  }
  // FindOrAdd creates a descriptor for a name not yet known, so a link can be set before its
  // target is described.
  TLinkedListDesc* target = lists->FindOrAdd(Value.substr(0, Value.find(';')));
  SetCollection(target ? target->Links() : nullptr);
}

std::string TLinkDesc::SourceFieldName() const { return FSourcePropDesc ? FSourcePropDesc->GetName() : std::string(); }

TLinkedListDesc* TLinkDesc::SourceListDesc() const { return FSourcePropDesc ? FSourcePropDesc->ListDesc() : nullptr; }

void TLinkDesc::SetLink(const std::string& AListID, const std::string& ALookupKeyFields, const std::string& AKeyFields,
                        const std::string& AListIDFieldName, const std::string& ANextFieldName,
                        const std::string& ALinkID) {
  // Must come first: the settings below apply only if the link ended up in a list. Without a
  // target just the LinkID is set.
  SetListID(AListID);
  if (Collection()) {
    SetLookupKeyFields(ALookupKeyFields);
    SetKeyFields(AKeyFields);
    // A link with a target needs a lookup key, so ROOTID fills in when none was given.
    if (FLookupKeyField.empty()) SetLookupKeyFields("ROOTID");
    SetListIDFieldName(AListIDFieldName);
    FNextFieldName = ANextFieldName;
  }
  FLinkID = ALinkID;
}

// A name the target doesn't have is replaced by the target's primary fields, if it has them. While
// the target has no fields described there is nothing to check against, and Value is taken as
// given.
void TLinkDesc::SetLookupKeyFieldsChecked(const std::string& Value) {
  TLinkedListDesc* target = ListDesc();
  if (target && target->Props()->Count() > 0 && !target->Props()->Find(Value))
    SetLookupKeyFields(target->PrimaryFields().empty() ? Value : target->PrimaryFields());
  else
    SetLookupKeyFields(Value);
}

// Also sets the way back, which KeyFieldsFrom follows. If Field is already this link's prior
// field, its back pointer is left alone; otherwise the two would name each other as prior. Nil
// just clears the next field.
void TLinkDesc::SetNextPropDesc(TLinkedPropDesc* Field) {
  if (Field && Field != FPriorPropDesc && Field->LinkDesc()) {
    Field->LinkDesc()->FPriorPropDesc = FSourcePropDesc;
    Field->LinkDesc()->FPriorFieldName = SourceFieldName();
  }
  FNextPropDesc = Field;
}

// Goes through the setters so that the split lists and derived names are rebuilt. The source
// field, its prior and next fields and the key fields stay this link's own. An empty
// ListIDFieldName is derived from this link's source field, not from the other's.
void TLinkDesc::Assign(TPersistent* Source) {
  auto* src = Cast<TLinkDesc>(Source);
  if (!src) return TCoCollectionItem::Assign(Source);
  SetListID(src->ListID());
  FLinkID = src->FLinkID;
  FLinkIDChain = src->FLinkIDChain;
  SetLookupKeyFields(src->FLookupKeyFields);
  FNextFieldName = src->FNextFieldName;
  SetListIDFieldName(src->FListIDFieldName);
}

std::string TLinkDesc::GetDisplayName() const {
  std::string src = SourceFieldName();
  return FLinkID + ":" + FLinkIDChain + ". " + src + " -> " + ListID();
}

// Names given for this link take precedence over those set for the whole target list.
std::string TLinkDesc::GetDisplayFieldNames() {
  if (!FDisplayFieldNames.empty()) return FDisplayFieldNames;
  TLinkList* l = LinkList();
  return l ? l->DisplayFieldNames() : std::string();
}

// ---------------------------------------------------------------------------------------------
// TLinkList

TLinkList::TLinkList(TLinkedListDesc* AListDesc) : TCoCollection(TLinkDesc::StaticClass()), FListDesc(AListDesc) {}

TPersistent* TLinkList::GetOwner() const { return FListDesc; }

// A failure is not remembered: without an environment or a created dataset it returns nil, and the
// next call tries again.
TDataSet* TLinkList::LookupDataSet() {
  if (FLookupDataSet || !FListDesc || !RootEnv || !RootEnv->DataSets) return FLookupDataSet;
  TDataSet* ds = RootEnv->DataSets->CreateDataSet(5, FListDesc->GetComponent());
  if (!ds) return nullptr;
  FLookupDataSet = ds;
  // Freed elsewhere (its owner goes first): the reference is cleared.
  FreeNotifyObjects(this, ds);
  return ds;
}

// The other half of FreeNotifyObjects: without it, a dataset freed by its owner would leave
// FLookupDataSet dangling.
void TLinkList::Notification(TComponent* AComponent, TOperation Operation) {
  TCoCollection::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

void TLinkList::BeforeDestruction() {
  // The reference is cleared before the dataset is freed, so the removal notice this causes finds
  // nothing left to reset.
  if (TDataSet* ds = std::exchange(FLookupDataSet, nullptr)) {
    ds->Close();
    ds->Free();
  }
  TCoCollection::BeforeDestruction();
}

// N is counted down only on a match, since && skips the second test otherwise. With chains "A",
// "B", "AB", Chain "A" and N = 1, the first link lowers N to 0, the second is passed over and the
// third is returned. CountLinks with the same Chain gives the number of valid positions.
TLinkedPropDesc* TLinkList::FindLinkSource(const std::string& Chain, std::int32_t N) const {
  for (int i = 0; i < Count(); ++i)
    if (ChainMatches(Items(i)->LinkIDChain(), Chain) && N-- == 0) return Items(i)->SourcePropDesc();
  return nullptr;
}

std::int32_t TLinkList::CountLinks(const std::string& Chain) const {
  std::int32_t n = 0;
  for (int i = 0; i < Count(); ++i)
    if (ChainMatches(Items(i)->LinkIDChain(), Chain)) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// TLinkedPropDesc

TLinkedPropDesc::TLinkedPropDesc(TCollection* Collection) : TDBPropDesc(Collection) { FLinkDesc = NewLink(); }

TLinkedPropDesc::~TLinkedPropDesc() {
  // Must be set before the link is freed, because the link's BeforeDestruction reads it to decide
  // whether to make a replacement.
  FDestroying = true;
  if (FLinkDesc) qor::Free(FLinkDesc);
}

// The link starts outside any list, with ROOTID as lookup key, the value IsLookupKeyFieldsStored
// treats as the default.
TLinkDesc* TLinkedPropDesc::NewLink() {
  auto* link = New<TLinkDesc>(static_cast<TCollection*>(nullptr));
  link->FSourcePropDesc = this;
  link->SetLookupKeyFields("ROOTID");
  return link;
}

IPtr<IrLinkDesc> TLinkedPropDesc::GetLinkDesc() const { return IPtr<IrLinkDesc>(static_cast<IrLinkDesc*>(FLinkDesc)); }

TLinkedListDesc* TLinkedPropDesc::ListDesc() const { return Cast<TLinkedListDesc>(GetListDesc()); }

// "..firmid" has two dots, giving level 3 and the name FIRMID; a name without dots gives level 1.
void TLinkedPropDesc::SetParentFieldName(const std::string& Value) {
  std::size_t dots = 0;
  while (dots < Value.size() && Value[dots] == '.') ++dots;
  FParentFieldLevel = std::int32_t(1 + dots);
  FParentFieldName = UpperCase(Value.substr(dots));
}

void TLinkedPropDesc::SetPropertyName(const std::string& Value) {
  if (Value == FPropertyName) return;
  FPropertyName = Value;
  // A name equal to the field's own needs no second property, as NameItem already covers it, so
  // the extra item is removed.
  if (FPropertyName != GetName()) {
    DeclareScriptProperty(FPropertyName, FPropertyItem);
  } else if (FPropertyItem) {
    // The local reference keeps the item alive while the member is cleared, so the member never
    // points at an item being freed.
    IPtr<IInterface> item(FPropertyItem.get());
    FPropertyItem = nullptr;
    FreeIntfComponent(item);
  }
}

// The old name is taken before SetName because PropertyName and LinkID follow only if they still
// equal it; names set apart from the field name are kept. PropertyName is assigned directly, since
// NameItem already stands for the new name.
void TLinkedPropDesc::Rename(const std::string& NewName) {
  std::string old = GetName();
  SetName(NewName);
  if (ItemComponent()) ItemComponent()->ChangeName(NewName);
  DeclareScriptProperty(GetName(), FNameItem);
  if (FPropertyName == old) FPropertyName = NewName;
  if (FLinkDesc && FLinkDesc->LinkID() == old) FLinkDesc->SetLinkID(NewName);
}

void TLinkedPropDesc::DeclareScriptProperty(const std::string& PropName, IPtr<ICompItem>& Item) {
  TLinkedListDesc* list = ListDesc();
  // Does nothing until the list has its class, so DeclareCls has to run before names are given. A
  // filled Item means that the property is already declared.
  if (PropName.empty() || !list || !list->Cls() || Item) return;
  IPtr<ICls> cls;
  if (!Supports(list->Cls().get(), cls) || cls->ItemExists(PropName)) return;
  // The handlers are looked up by name, so these strings must match the Method registrations in
  // InitQorLinkDescUnit.
  cls->AddCallProperty(PropName + ":Variant", TCallNotify(MethodOf(this, "ScriptGet")),
                       TCallNotify(MethodOf(this, "ScriptSet")), Item);
}

// Given a field, it moves to that field's dataset and finds this descriptor's field there, so one
// field can lead to its neighbours. Anything else, or a dataset without the field, gives nil.
TField* TLinkedPropDesc::FieldOf(TObject* Instance) const {
  if (auto* f = Cast<TField>(Instance)) Instance = f->DataSet();
  auto* ds = Cast<TDataSet>(Instance);
  return ds ? FindDataSetField(ds, TNamedCollectionItem::GetName()) : nullptr;
}

// The field's class picks the Variant type the script sees, and classes not listed return their
// raw Value. A missing field gives an empty Variant.
Variant TLinkedPropDesc::ScriptGet(TObject* Instance, std::span<Variant>) {
  TField* f = FieldOf(Instance);
  if (!f) return Variant();
  if (Cast<TStringField>(f)) return Variant(f->AsString());
  if (Cast<TIntegerField>(f)) return Variant(f->AsInteger());
  if (Cast<TFloatField>(f)) return Variant(f->AsFloat());
  if (Cast<TBooleanField>(f)) return Variant(f->AsBoolean());
  if (Cast<TDateTimeField>(f)) return Variant::FromDateTime(f->AsDateTime());
  if (Cast<TBCDField>(f)) return Variant::Currency(f->AsCurrency());
  if (Cast<TLargeintField>(f)) return Variant(f->AsLargeInt());
  return f->Value();
}

Variant TLinkedPropDesc::ScriptSet(TObject* Instance, std::span<Variant> Args) {
  TField* f = FieldOf(Instance);
  if (!f || Args.empty()) return Variant();
  // The new value is the last argument; any before it are ignored.
  const Variant& v = Args[Args.size() - 1];
  // Identifiers above 2^53 would lose digits through a double.
  if (Cast<TLargeintField>(f) && VarIsOrdinal(v)) {
    // Writes only a real change. The null test lets 0 be stored in a field that is still null. As
    // an integer 9007199254740993 stays exact; a double would turn it into 9007199254740992.
    if (f->IsNull() || f->AsLargeInt() != v.AsInt64()) f->SetAsLargeInt(v.AsInt64());
  } else if (Cast<TNumericField>(f)) {
    SetFieldFloat(f, v.AsDouble());
  } else {
    f->SetValue(v);
  }
  return Variant();
}

TLinkedListDesc* TLinkedPropDescList::ListDesc() const { return Cast<TLinkedListDesc>(Owner()); }

// ---------------------------------------------------------------------------------------------
// TLinkedListDesc

TLinkedListDesc::TLinkedListDesc(TCollection* Collection) : TDBListDesc(Collection) {
  FLinks = New<TLinkList>(this);
}

// KeyFields counts only when the list is made; later calls get that same list whatever key they
// pass.
TQORLookupList* TLinkedListDesc::GetLookupList(const std::string& KeyFields) {
  if (!FLookupList) FLookupList = New<TQORLookupList>(KeyFields);
  return FLookupList;
}

void TLinkedListDesc::BeforeDestruction() {
  FreeAndNil(FLookupList);
  // The links go before the inherited teardown, while this list's own fields still exist: a field
  // whose link pointed back at this list is given a new one here.
  FreeAndNil(FLinks);
  TDBListDesc::BeforeDestruction();
}

// Props() casts the result statically to TLinkedPropDescList, so this must go on returning that
// type.
TFieldDescList* TLinkedListDesc::CreateProps() {
  return New<TLinkedPropDescList>(this, TLinkedPropDesc::StaticClass());
}

// An empty Name declares nothing, leaving Cls unset and the fields without script properties. A
// missing parent is declared without a parent of its own.
void TLinkedListDesc::DeclareCls(const std::string& ParentName, const std::string& Name) {
  if (Name.empty()) return;
  IPtr<IComp> parent = FindRootClass(ParentName);
  if (!parent) parent = DeclareRootClass(nullptr, ParentName);
  FCls = DeclareRootClass(parent.get(), Name);
}

TLinkedPropDesc* TLinkedListDesc::FindLinkedProp(const std::string& Chain) const {
  TLinkedPropDescList* props = Props();
  for (int i = 0; i < props->Count(); ++i) {
    TLinkedPropDesc* p = props->Items(i);
    // Fields whose link has no target are passed over, so "*" finds the first field that really
    // points at a list.
    if (p && p->LinkDesc() && p->LinkDesc()->ListDesc() && ChainMatches(p->LinkDesc()->LinkIDChain(), Chain)) return p;
  }
  return nullptr;
}

void InitQorLinkDescUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // The base unit goes first, as the classes registered below derive from its classes.
  InitQorDBListDescUnit();
  DefineClass<TLinkDesc>()
      .Prop("KeyFields", &TLinkDesc::KeyFields, &TLinkDesc::SetKeyFields)
      .Prop("LinkID", &TLinkDesc::LinkID, &TLinkDesc::SetLinkID)
      .Prop("LinkIDChain", &TLinkDesc::LinkIDChain, &TLinkDesc::SetLinkIDChain)
      .Prop("ListID", &TLinkDesc::ListID, &TLinkDesc::SetListID)
      .Prop("ListIDFieldName", &TLinkDesc::ListIDFieldName, &TLinkDesc::SetListIDFieldName)
      .Prop("LookupKeyFields", &TLinkDesc::LookupKeyFields, &TLinkDesc::SetLookupKeyFields)
      .Prop("NextFieldName", &TLinkDesc::NextFieldName, &TLinkDesc::SetNextFieldName)
      .Implements<IrLinkDesc>();
  DefineClass<TLinkList>();
  // ParentFieldLevel has no setter because SetParentFieldName works it out from the leading dots.
  DefineClass<TLinkedPropDesc>()
      .Prop("ParentFieldLevel", &TLinkedPropDesc::ParentFieldLevel)
      .Prop("ParentFieldName", &TLinkedPropDesc::ParentFieldName, &TLinkedPropDesc::SetParentFieldName)
      .Prop("PropertyName", &TLinkedPropDesc::PropertyName, &TLinkedPropDesc::SetPropertyName)
      .Prop("SelfFieldName", &TLinkedPropDesc::SelfFieldName, &TLinkedPropDesc::SetSelfFieldName)
      .Method("ScriptGet", &TLinkedPropDesc::ScriptGet)
      .Method("ScriptSet", &TLinkedPropDesc::ScriptSet);
  DefineClass<TLinkedPropDescList>();
  DefineClass<TLinkedListDesc>()
      .Prop("ClsName", &TLinkedListDesc::ClsName, &TLinkedListDesc::SetClsName)
      .Prop("ClsParentName", &TLinkedListDesc::ClsParentName, &TLinkedListDesc::SetClsParentName)
      .Prop("Links", &TLinkedListDesc::Links);
  DefineClass<TLinkedDescList>();
}

}  // namespace qor
