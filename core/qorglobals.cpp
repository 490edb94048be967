/*
 * Stores named Variants in one collection per scope and finds the collections through a string
 * index, keyed by the scope component's text or "0" for the global scope. TGlobalVariables finds
 * or makes the collection and then the item, which keeps the value. Free notifications tie the
 * lifetimes together: an item goes with the object it holds, and a collection with its scope
 * component. TGV points at one item and moves its object to another item when the name or scope
 * changes. Links are cleared before the objects behind them are freed, so no notification acts on
 * a stale pointer.
 */
#include "core/qorglobals.h"

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"

namespace qor {

TGlobalVariables* GlobalVariablesInstance = nullptr;

// ---------------------------------------------------------------------------------------------

void TVariantCollectionItem::BeforeDestruction() {
  Unlink();
  TNamedCollectionItem::BeforeDestruction();
}

void TVariantCollectionItem::Unlink() {
  // FLinked is emptied before the notification is removed, so a repeated call does nothing.
  if (TComponent* linked = std::exchange(FLinked, nullptr))
    if (TComponent* mine = ItemComponent()) mine->RemoveFreeNotification(linked);
}

void TVariantCollectionItem::SetValue(const Variant& V) {
  Unlink();
  FValue = V;
}

void TVariantCollectionItem::SetObject(TObject* Obj) {
  Variant v;
  ObjectToVariant(Obj, v);
  SetValue(v);
  // Linking has to follow SetValue, whose Unlink would drop the new link. A nil object is stored
  // without one.
  if (Obj && FreeNotifyObjects(this, Obj)) FLinked = ComponentOfObject(Obj);
}

TObject* TVariantCollectionItem::HeldObject() const { return VariantToObject(FValue); }

void TVariantCollectionItem::Notification(TComponent* AComponent, TOperation Operation) {
  TNamedCollectionItem::Notification(AComponent, Operation);
  // Once SetValue has replaced the object, FLinked is nil or names another component, so the old
  // object's removal no longer deletes the variable.
  if (Operation != opRemove || !AComponent || AComponent != FLinked) return;
  // Cleared before Free, whose BeforeDestruction calls Unlink and would otherwise turn to the
  // component now being destroyed.
  FLinked = nullptr;
  // Read before Free, because the item cannot be asked for its collection afterwards.
  auto* coll = Cast<TVariantCollection>(Collection());
  Free();
  if (coll && coll->Count() == 0) coll->Free();
}

// ---------------------------------------------------------------------------------------------

TVariantCollection::TVariantCollection(TFastStringList* AScopeList, const std::string& AScopeName)
    : TNamedCollection(TVariantCollectionItem::StaticClass()), ScopeList(AScopeList), ScopeName(AScopeName) {}

void TVariantCollection::BeforeDestruction() {
  if (TFastStringList* list = std::exchange(ScopeList, nullptr)) {
    int i = list->IndexOf(ScopeName);
    // The entry is deleted only if it holds this very collection; another one listed under the
    // same name stays.
    if (i >= 0 && list->Objects(i) == this) list->Delete(i);
  }
  ScopeComponent = nullptr;
  TNamedCollection::BeforeDestruction();
}

void TVariantCollection::Notification(TComponent* AComponent, TOperation Operation) {
  TNamedCollection::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == ScopeComponent) {
    // Cleared first, so the collection does not keep a pointer to the dying component while it is
    // freed.
    ScopeComponent = nullptr;
    Free();
  }
}

// ---------------------------------------------------------------------------------------------

TGlobalVariables::TGlobalVariables() : Scopes(New<TFastStringList>()) {}

TGlobalVariables::~TGlobalVariables() {
  if (Scopes) delete Scopes;  // only when BeforeDestruction never ran
}

void TGlobalVariables::BeforeDestruction() {
  while (Scopes && Scopes->Count() > 0) {
    int last = Scopes->Count() - 1;
    TObject* scope = Scopes->Objects(last);
    // Freeing a collection runs its BeforeDestruction, which deletes its index entry. With 3
    // entries, last is 2 and the count drops to 2, so the Delete below is skipped; an entry
    // without an object leaves the count at 3 and is deleted there.
    if (scope) scope->Free();
    // A collection leaves the index itself; anything else is taken out here.
    if (Scopes->Count() > last) Scopes->Delete(last);
  }
  FreeAndNil(Scopes);
  // With the pointer cleared, a later Instance call makes a new store instead of returning this
  // one.
  if (GlobalVariablesInstance == this) GlobalVariablesInstance = nullptr;
  TObject::BeforeDestruction();
}

TGlobalVariables* TGlobalVariables::Instance() {
  if (!GlobalVariablesInstance) GlobalVariablesInstance = New<TGlobalVariables>();
  return GlobalVariablesInstance;
}

std::string TGlobalVariables::ScopeKey(TComponent* Scope) { return Scope ? ObjToStr(Scope) : "0"; }

TVariantCollection* TGlobalVariables::GetScope(TComponent* Scope, bool Create) {
  std::string key = ScopeKey(Scope);
  if (TObject* found = Scopes->FindObject(key)) return static_cast<TVariantCollection*>(found);
  if (!Create) return nullptr;
  auto* coll = New<TVariantCollection>(Scopes, key);
  if (Scope) {
    // TVariantCollection::Notification compares against this pointer. The global scope leaves it
    // nil, so no component's removal frees that collection as a scope.
    coll->ScopeComponent = Scope;
    FreeNotifyObjects(coll, Scope);
  }
  Scopes->AddObject(key, coll);
  return coll;
}

namespace {
TVariantCollectionItem* FindOrAddVariable(TVariantCollection* Coll, const std::string& Name) {
  // Reusing the item keeps a name single within its scope: storing 1 and then 2 under one name
  // leaves one item holding 2.
  if (TVariantCollectionItem* item = Coll->FindVariable(Name)) return item;
  auto* item = static_cast<TVariantCollectionItem*>(Coll->Add());
  item->SetName(Name);
  return item;
}
}  // namespace

TVariantCollectionItem* TGlobalVariables::SetValue(const std::string& Name, const Variant& Value, TComponent* Scope) {
  TVariantCollectionItem* item = FindOrAddVariable(GetScope(Scope, true), Name);
  item->SetValue(Value);
  return item;
}

TVariantCollectionItem* TGlobalVariables::SetObject(const std::string& Name, TObject* Obj, TComponent* Scope) {
  TVariantCollectionItem* item = FindOrAddVariable(GetScope(Scope, true), Name);
  item->SetObject(Obj);
  return item;
}

Variant TGlobalVariables::GetValue(const std::string& Name, TComponent* Scope) {
  TVariantCollection* coll = GetScope(Scope, false);
  TVariantCollectionItem* item = coll ? coll->FindVariable(Name) : nullptr;
  return item ? item->Value() : Null();
}

TObject* TGlobalVariables::GetObject(const std::string& Name, TComponent* Scope) {
  return VariantToObject(GetValue(Name, Scope));
}

// ---------------------------------------------------------------------------------------------

void TGV::BeforeDestruction() {
  // Only the pointer and its notification are dropped; the variable itself stays in the store
  // after the TGV is gone.
  SetItem(nullptr);
  TComponent::BeforeDestruction();
}

void TGV::SetItem(TVariantCollectionItem* Value) {
  if (FItem == Value) return;
  if (FItem)
    if (TComponent* ic = FItem->ItemComponent()) RemoveFreeNotification(ic);
  FItem = Value;
  if (FItem) FreeNotifyObjects(this, FItem);
}

void TGV::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The item is going away, so the pointer is dropped without calling SetItem, which would still
  // query the item.
  if (Operation == opRemove && FItem && AComponent && AComponent == FItem->ItemComponent()) FItem = nullptr;
}

void TGV::SetParentComponent(TComponent* Value) {
  TComponent::SetParentComponent(Value);
  // Losing the parent leaves the published variable as it was.
  if (!Value) return;
  SetItem(TGlobalVariables::Instance()->SetObject(Name().empty() ? Value->Name() : Name(), Value, nullptr));
}

void TGV::Restore(const std::string& Name, TComponent* Scope) {
  TVariantCollectionItem* old = FItem;
  // Callers must make sure that FItem is set, as SetName and SetScope do.
  TObject* obj = old->HeldObject();
  std::string name = Name;
  if (name.empty()) {
    auto* comp = Cast<TComponent>(obj);
    name = comp ? comp->Name() : std::string();
  }
  TVariantCollectionItem* item = TGlobalVariables::Instance()->SetObject(name, obj, Scope);
  // The name and scope led back to the same item, which already holds the object; going on would
  // free the variable in use.
  if (item == old) return;
  // The switch comes before Free, so the old item's removal no longer matches FItem and the new
  // pointer survives.
  SetItem(item);
  old->Free();
}

void TGV::SetName(const std::string& NewName) {
  if (FItem) {
    auto* coll = Cast<TVariantCollection>(FItem->Collection());
    TComponent* scope = coll && coll->ScopeName != "0" ? static_cast<TComponent*>(StrToObj(coll->ScopeName)) : nullptr;
    // NewName is passed in because Name() still returns the old name until the base SetName below
    // has run.
    Restore(NewName, scope);
  }
  TComponent::SetName(NewName);
}

TComponent* TGV::GetScope() const {
  auto* coll = FItem ? Cast<TVariantCollection>(FItem->Collection()) : nullptr;
  if (!coll || coll->ScopeName == "0") return nullptr;
  return static_cast<TComponent*>(StrToObj(coll->ScopeName));
}

void TGV::SetScope(TComponent* Value) {
  if (!FItem) return;
  auto* coll = Cast<TVariantCollection>(FItem->Collection());
  // Comparing keys covers the global scope as well, since a nil Value gives "0".
  if (coll && coll->ScopeName == TGlobalVariables::ScopeKey(Value)) return;
  Restore(Name(), Value);
}

// ---------------------------------------------------------------------------------------------

void InitQorGlobalsUnit() {
  static bool classesDefined = false;
  if (classesDefined) return;
  classesDefined = true;
  DefineClass<TVariantCollectionItem>();
  DefineClass<TVariantCollection>();
  DefineClass<TGlobalVariables>();
  DefineClass<TGV>().Prop("Scope", &TGV::GetScope, &TGV::SetScope);
  RegisterClassOnce(TGV::StaticClass());
}

void DoneQorGlobalsUnit() {
  // Free runs the store's BeforeDestruction, which frees the scope collections and their
  // variables.
  if (GlobalVariablesInstance) GlobalVariablesInstance->Free();
  GlobalVariablesInstance = nullptr;
}

}  // namespace qor
