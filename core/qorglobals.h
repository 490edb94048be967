#pragma once
// Global variables of scripts: named Variant values that live in a scope, either the global one or
// a component's (a form, a root object). A component's variables go with the component; a
// variable holding an object goes with the object. TGV makes its parent component known as a
// global variable.

#include <string>

#include "core/qorclasses.h"
#include "platform/rtl/variant.h"

namespace qor {

class TVariantCollection;

class TVariantCollectionItem : public TNamedCollectionItem {
  QOR_CLASS(TVariantCollectionItem, TNamedCollectionItem)
  explicit TVariantCollectionItem(TCollection* Collection) : TNamedCollectionItem(Collection) {}
  void BeforeDestruction() override;

  const Variant& Value() const noexcept { return FValue; }
  // A new value drops the link to the object held before: freeing that object no longer takes
  // the variable with it.
  void SetValue(const Variant& V);
  // The value as an object Variant, linked to the object for free notification.
  void SetObject(TObject* Obj);
  // The object the variable holds and is linked to; nil for a plain value.
  TObject* HeldObject() const;
  // The held object being freed deletes the item, and an emptied collection with it.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Unlink();
  Variant FValue;
  TComponent* FLinked = nullptr;  // the component standing for the held object
};

class TVariantCollection : public TNamedCollection {
  QOR_CLASS(TVariantCollection, TNamedCollection)
  explicit TVariantCollection(TClass ItemClass = TVariantCollectionItem::StaticClass()) : TNamedCollection(ItemClass) {}
  // A scope's collection, listed in ScopeList under ScopeName.
  TVariantCollection(TFastStringList* AScopeList, const std::string& AScopeName);
  // Leaves the scope index.
  void BeforeDestruction() override;
  // The scope component being freed frees the collection.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TVariantCollectionItem* FindVariable(std::string_view Name) const {
    return static_cast<TVariantCollectionItem*>(FindItem(Name));
  }

  TFastStringList* ScopeList = nullptr;
  std::string ScopeName;
  TComponent* ScopeComponent = nullptr;
};

class TGlobalVariables : public TObject {
  QOR_CLASS(TGlobalVariables, TObject)
  TGlobalVariables();
  ~TGlobalVariables() override;
  // Frees every scope collection, then the index.
  void BeforeDestruction() override;

  // The process-wide store, made on first use.
  static TGlobalVariables* Instance();

  TVariantCollectionItem* SetValue(const std::string& Name, const Variant& Value, TComponent* Scope);
  TVariantCollectionItem* SetObject(const std::string& Name, TObject* Obj, TComponent* Scope);
  // Null for a missing scope or variable; reading never creates either.
  Variant GetValue(const std::string& Name, TComponent* Scope);
  TObject* GetObject(const std::string& Name, TComponent* Scope);
  // The scope's collection; made (and linked to the scope component) with Create, else nil.
  TVariantCollection* GetScope(TComponent* Scope, bool Create);
  static std::string ScopeKey(TComponent* Scope);

  TFastStringList* Scopes;
};

extern TGlobalVariables* GlobalVariablesInstance;

// Publishes its parent component as a global variable named after the TGV (or the parent).
class TGV : public TComponent {
  QOR_CLASS(TGV, TComponent)
  explicit TGV(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  void SetParentComponent(TComponent* Value) override;
  void SetName(const std::string& NewName) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TComponent* GetScope() const;
  void SetScope(TComponent* Value);
  TVariantCollectionItem* Item() const noexcept { return FItem; }

 private:
  // Stores the held object again under Name in Scope; a different item replaces the old one.
  void Restore(const std::string& Name, TComponent* Scope);
  void SetItem(TVariantCollectionItem* Value);
  TVariantCollectionItem* FItem = nullptr;
};

// Unit start-up (registers the classes) and close (frees the store).
void InitQorGlobalsUnit();
void DoneQorGlobalsUnit();

}  // namespace qor
