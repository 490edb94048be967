#pragma once
// Links between lists: every field descriptor owns a link naming the list it points at; a link
// that points at a list lies in that list's Links. Lists also give the script engine a class each,
// with a Variant property per field read and written through the dataset's field of that name.

#include <cstdint>
#include <span>
#include <string>

#include "core/qorcls.h"
#include "data/qordblistdesc.h"

namespace qor {

class TDataSet;
class TQORLookupList;

class TStringList;
class TLinkList;
class TLinkedListDesc;
class TLinkedPropDesc;

class TLinkDesc : public TCoCollectionItem, public IrLinkDesc {
  QOR_CLASS(TLinkDesc, TCoCollectionItem)
  explicit TLinkDesc(TCollection* Collection);
  ~TLinkDesc() override;
  // A link cleared out of a list while its field lives gives the field a fresh one.
  void BeforeDestruction() override;

  TStringList* KeyFieldList() const noexcept { return FKeyFieldList; }
  const std::string& KeyParam() const noexcept { return FKeyParam; }
  const std::string& KeyField() const noexcept { return FKeyField; }
  // The stored names (or the prior field's), joined with the source field's Name.
  std::string KeyFields() const;
  void SetKeyFields(const std::string& Value);
  const std::string& LinkID() const noexcept { return FLinkID; }
  void SetLinkID(const std::string& Value) { FLinkID = Value; }
  bool IsLinkIDStored() const;
  const std::string& LinkIDChain() const noexcept { return FLinkIDChain; }
  void SetLinkIDChain(const std::string& Value) { FLinkIDChain = Value; }
  TStringList* ListFields() const noexcept { return FListFields; }
  const std::string& ListIDChain() const noexcept { return FListIDChain; }
  const std::string& ListIDFieldName() const noexcept { return FListIDFieldName; }
  void SetListIDFieldName(const std::string& Value);
  const std::string& LookupKeyParam() const noexcept { return FLookupKeyParam; }
  const std::string& LookupKeyField() const noexcept { return FLookupKeyField; }
  const std::string& LookupKeyFields() const noexcept { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& Value);
  bool IsLookupKeyFieldsStored() const { return FLookupKeyFields != "ROOTID"; }
  const std::string& NextFieldName() const noexcept { return FNextFieldName; }
  void SetNextFieldName(const std::string& Value) { FNextFieldName = Value; }
  TLinkedPropDesc* NextPropDesc() const noexcept { return FNextPropDesc; }
  const std::string& PriorFieldName() const noexcept { return FPriorFieldName; }
  TLinkedPropDesc* PriorPropDesc() const noexcept { return FPriorPropDesc; }
  TLinkedPropDesc* SourcePropDesc() const noexcept { return FSourcePropDesc; }
  const std::string& DisplayFieldNames() const noexcept { return FDisplayFieldNames; }

  // The Name of the target list; setting files the link under the chain's first list.
  std::string ListID() const;
  void SetListID(const std::string& Value);
  TLinkList* LinkList() const;
  TLinkedListDesc* ListDesc() const;
  // The target list's shared lookup dataset; nil outside a list.
  TDataSet* LookupDataSet() const;
  std::string SourceFieldName() const;
  TLinkedListDesc* SourceListDesc() const;

  void SetLink(const std::string& AListID, const std::string& ALookupKeyFields, const std::string& AKeyFields,
               const std::string& AListIDFieldName, const std::string& ANextFieldName, const std::string& ALinkID);
  void SetLookupKeyFieldsChecked(const std::string& Value);
  void SetNextPropDesc(TLinkedPropDesc* Field);
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override;

  std::string GetDisplayFieldNames() override;
  std::string GetListID() override { return ListID(); }
  QOR_IINTERFACE_FORWARD(TCoCollectionItem)

 private:
  friend class TLinkedPropDesc;
  std::string KeyFieldsFrom(int Depth) const;
  TStringList* FKeyFieldList;
  std::string FKeyParam, FKeyField, FKeyFields;
  std::string FLinkID, FLinkIDChain;
  TStringList* FListFields;
  std::string FListIDChain, FListIDFieldName;
  std::string FLookupKeyParam, FLookupKeyField, FLookupKeyFields;
  std::string FNextFieldName, FPriorFieldName;
  TLinkedPropDesc* FNextPropDesc = nullptr;
  TLinkedPropDesc* FPriorPropDesc = nullptr;
  TLinkedPropDesc* FSourcePropDesc = nullptr;
  std::string FDisplayFieldNames;
};

class TLinkList : public TCoCollection {
  QOR_CLASS(TLinkList, TCoCollection)
  explicit TLinkList(TLinkedListDesc* AListDesc);
  TLinkedListDesc* ListDesc() const noexcept { return FListDesc; }
  TPersistent* GetOwner() const override;
  TLinkDesc* Items(int Index) const { return static_cast<TLinkDesc*>(TCoCollection::Items(Index)); }
  const std::string& DisplayFieldNames() const noexcept { return FDisplayFieldNames; }
  void SetDisplayFieldNames(const std::string& Value) { FDisplayFieldNames = Value; }
  // The source field of the N-th link (from 0) whose LinkIDChain begins with Chain ("*": any).
  TLinkedPropDesc* FindLinkSource(const std::string& Chain, std::int32_t N) const;
  std::int32_t CountLinks(const std::string& Chain) const;
  // The target list's shared lookup dataset, made on first use by the root environment's
  // dataset factory (kind 5) with the list's companion component as owner; nil without a factory.
  TDataSet* LookupDataSet();
  bool HasLookupDataSet() const noexcept { return FLookupDataSet != nullptr; }
  void BeforeDestruction() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TLinkedListDesc* FListDesc;
  TDataSet* FLookupDataSet = nullptr;
  std::string FDisplayFieldNames;
};

class TLinkedPropDesc : public TDBPropDesc {
  QOR_CLASS(TLinkedPropDesc, TDBPropDesc)
  explicit TLinkedPropDesc(TCollection* Collection);
  ~TLinkedPropDesc() override;

  TLinkDesc* LinkDesc() const noexcept { return FLinkDesc; }
  IPtr<IrLinkDesc> GetLinkDesc() const;
  const IPtr<ICompItem>& NameItem() const noexcept { return FNameItem; }
  const IPtr<ICompItem>& PropertyItem() const noexcept { return FPropertyItem; }
  std::int32_t ParentFieldLevel() const noexcept { return FParentFieldLevel; }
  const std::string& ParentFieldName() const noexcept { return FParentFieldName; }
  // Each leading "." raises the level by one.
  void SetParentFieldName(const std::string& Value);
  const std::string& PropertyName() const noexcept { return FPropertyName; }
  void SetPropertyName(const std::string& Value);
  bool IsPropertyNameStored() const { return FPropertyName != TNamedCollectionItem::GetName(); }
  const std::string& SelfFieldName() const noexcept { return FSelfFieldName; }
  void SetSelfFieldName(const std::string& Value) { FSelfFieldName = Value; }
  TLinkedListDesc* ListDesc() const;

  // The field's final name: the companion, the script property, PropertyName and LinkID follow.
  void Rename(const std::string& NewName);
  // A Variant property PropName of the list's class (once).
  void DeclareScriptProperty(const std::string& PropName, IPtr<ICompItem>& Item);

  // The script property's getter and setter (Instance: a dataset or one of its fields).
  Variant ScriptGet(TObject* Instance, std::span<Variant> Args);
  Variant ScriptSet(TObject* Instance, std::span<Variant> Args);

 private:
  friend class TLinkDesc;
  TLinkDesc* NewLink();
  TField* FieldOf(TObject* Instance) const;
  TLinkDesc* FLinkDesc = nullptr;
  bool FDestroying = false;
  IPtr<ICompItem> FNameItem, FPropertyItem;
  std::int32_t FParentFieldLevel = 1;
  std::string FParentFieldName, FPropertyName, FSelfFieldName;
};

class TLinkedPropDescList : public TDBPropDescList {
  QOR_CLASS(TLinkedPropDescList, TDBPropDescList)
  TLinkedPropDescList(TDataSetDesc* AOwner, TClass ItemClass) : TDBPropDescList(AOwner, ItemClass) {}
  TLinkedPropDesc* Items(int Index) const { return Cast<TLinkedPropDesc>(TDBPropDescList::Items(Index)); }
  TLinkedPropDesc* FindOrAdd(const std::string& Name) { return Cast<TLinkedPropDesc>(TDBPropDescList::FindOrAdd(Name)); }
  TLinkedPropDesc* Find(const std::string& Name) const { return Cast<TLinkedPropDesc>(TDBPropDescList::Find(Name)); }
  TLinkedListDesc* ListDesc() const;
};

class TLinkedListDesc : public TDBListDesc {
  QOR_CLASS(TLinkedListDesc, TDBListDesc)
  explicit TLinkedListDesc(TCollection* Collection);
  void BeforeDestruction() override;

  const IPtr<IComp>& Cls() const noexcept { return FCls; }
  const std::string& ClsName() const noexcept { return FClsName; }
  void SetClsName(const std::string& Value) { FClsName = Value; }
  const std::string& ClsParentName() const noexcept { return FClsParentName; }
  void SetClsParentName(const std::string& Value) { FClsParentName = Value; }
  TLinkList* Links() const noexcept { return FLinks; }
  TLinkedPropDescList* Props() const { return static_cast<TLinkedPropDescList*>(TDBListDesc::Props()); }

  // The script class Name under ParentName (declared at the root when missing).
  void DeclareCls(const std::string& ParentName, const std::string& Name);
  // The first field whose link has a target and whose LinkIDChain begins with Chain ("*": any).
  TLinkedPropDesc* FindLinkedProp(const std::string& Chain) const;
  bool UsesLookupCache() const noexcept { return false; }
  // The owned lookup list, made with KeyFields as its key on the first request.
  TQORLookupList* GetLookupList(const std::string& KeyFields);
  TQORLookupList* LookupList() const noexcept { return FLookupList; }

 protected:
  TFieldDescList* CreateProps() override;

 private:
  TQORLookupList* FLookupList = nullptr;
  IPtr<IComp> FCls;
  std::string FClsName, FClsParentName;
  TLinkList* FLinks = nullptr;
};

class TLinkedDescList : public TDBDescList {
  QOR_CLASS(TLinkedDescList, TDBDescList)
  explicit TLinkedDescList(TClass ItemClass = TLinkedListDesc::StaticClass()) : TDBDescList(ItemClass) {}
  TLinkedListDesc* Items(int Index) const { return Cast<TLinkedListDesc>(TDBDescList::Items(Index)); }
  TLinkedListDesc* FindOrAdd(const std::string& Name) { return Cast<TLinkedListDesc>(TDBDescList::FindOrAdd(Name)); }
  TLinkedListDesc* Find(const std::string& Name) const { return Cast<TLinkedListDesc>(TDBDescList::Find(Name)); }
  // The process-wide default list, where link targets are looked up.
  static TLinkedDescList* Default() { return Cast<TLinkedDescList>(DefaultDBDescList()); }
};

void InitQorLinkDescUnit();

}  // namespace qor
