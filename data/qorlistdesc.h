#pragma once
// Views and displayed fields: each field has a record per view of its list (place, visibility,
// width); a view keeps its records ordered by (index, field name). Fields named "-..." are titles
// over the fields before them (multi-level column titles).

#include <cstdint>
#include <string>
#include <vector>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "data/qorlinkdesc.h"

namespace qor {

class TViewedFieldDesc;
class TViewedListDesc;
class TViewFields;
class TListDescView;

class TFieldView : public TCoPersistent {
  QOR_CLASS(TFieldView, TCoPersistent)
  // Joins the field's records and, when its list has the view, that view's records.
  explicit TFieldView(TViewedFieldDesc* AFieldDesc);
  ~TFieldView() override;

  TViewedFieldDesc* FieldDesc() const noexcept { return FFieldDesc; }
  bool Indexed() const noexcept { return FIndexed; }
  // The stored position key.
  std::int32_t IndexKey() const noexcept { return FIndex; }
  TViewFields* ViewFields() const noexcept { return FViewFields; }
  bool Visible() const noexcept { return FVisible; }
  virtual void SetVisible(bool Value) { FVisible = Value; }
  bool PropertyVisible() const noexcept { return FPropertyVisible; }
  virtual void SetPropertyVisible(bool Value) { FPropertyVisible = Value; }
  std::int32_t DisplayWidth() const noexcept { return FDisplayWidth; }
  virtual void SetDisplayWidth(std::int32_t Value) { FDisplayWidth = Value; }

  // The position in the view's records; -1 outside a view.
  virtual std::int32_t GetIndex() const;
  virtual void Changed() {}
  // Moves the record within its view's records.
  virtual void SetIndex(std::int32_t Value);
  void CopyFrom(TFieldView* Source);

 protected:
  friend class TViewFields;
  friend class TFieldViews;
  TViewedFieldDesc* FFieldDesc;
  bool FIndexed = false;
  std::int32_t FIndex = 0;
  TViewFields* FViewFields = nullptr;
  bool FVisible = true, FPropertyVisible = true;
  std::int32_t FDisplayWidth = 0;
};

// The record the dictionary row fills (view 0).
class TDefaultFieldView : public TFieldView {
  QOR_CLASS(TDefaultFieldView, TFieldView)
  explicit TDefaultFieldView(TViewedFieldDesc* AFieldDesc) : TFieldView(AFieldDesc) {}
  void SetVisible(bool Value) override;
  void SetPropertyVisible(bool Value) override;
  void SetDisplayWidth(std::int32_t Value) override;
  std::int32_t GetIndex() const override;
  // Keeps the view ordered by (Index, field name).
  void SetIndex(std::int32_t Value) override;
};

class TFieldViewList {
 public:
  virtual ~TFieldViewList() = default;
  std::int32_t Add(TFieldView* View);
  // A negative index counts from the end.
  TFieldView* GetView(std::int32_t Index) const;
  std::int32_t IndexOf(const TFieldView* View) const;
  // The former position; -1 when absent.
  std::int32_t Remove(const TFieldView* View);
  std::int32_t Count() const noexcept { return std::int32_t(FItems.size()); }
  void Insert(std::int32_t Index, TFieldView* View) { FItems.insert(FItems.begin() + Index, View); }
  void Move(std::int32_t From, std::int32_t To);

 protected:
  std::vector<TFieldView*> FItems;
};

// The records of one field; record n is view n's.
class TFieldViews : public TFieldViewList {
 public:
  ~TFieldViews() override { Clear(); }
  void Clear();
};

// The records placed in one view, ordered.
class TViewFields : public TFieldViewList {
 public:
  ~TViewFields() override { Clear(); }
  void Clear();
  std::int32_t IndexedCount = 0;
};

class TListDescView : public TIndexedCollectionItem {
  QOR_CLASS(TListDescView, TIndexedCollectionItem)
  explicit TListDescView(TCollection* Collection) : TIndexedCollectionItem(Collection) {}
  ~TListDescView() override;
  TViewFields* ViewFields() const noexcept { return FViewFields; }
  TViewedListDesc* GetListDesc() const;
  // The record for this view of the list's field Name; nil when the list has no such field.
  TFieldView* GetPropView(const std::string& Name) const;
  void DuplicateFieldViews();

 private:
  TViewFields* FViewFields = new TViewFields;
};

class TListDescViews : public TCollection {
  QOR_CLASS(TListDescViews, TCollection)
  TListDescViews(TViewedListDesc* AListDesc, TClass ItemClass) : TCollection(ItemClass), FListDesc(AListDesc) {}
  TViewedListDesc* ListDesc() const noexcept { return FListDesc; }
  TPersistent* GetOwner() const override;
  // Adds empty views until Index exists.
  TListDescView* GetView(std::int32_t Index);
  TListDescView* Items(int Index) const { return static_cast<TListDescView*>(TCollection::Items(Index)); }

 private:
  TViewedListDesc* FListDesc;
};

// A group of field descriptors (not owned).
class TPropDescGroup : public TItemList {
  QOR_CLASS(TPropDescGroup, TItemList)
  TPropDescGroup() = default;
};

// The members of a title field's group (not owned).
class TTitleGroup {
 public:
  explicit TTitleGroup(TViewedFieldDesc* AOwner) : FOwner(AOwner) {}
  ~TTitleGroup() { Clear(); }
  void Add(TViewedFieldDesc* Field);
  void Clear();
  void Remove(TViewedFieldDesc* Field);
  TViewedFieldDesc* Owner() const noexcept { return FOwner; }
  const std::vector<TViewedFieldDesc*>& Items() const noexcept { return FItems; }

 private:
  TViewedFieldDesc* FOwner;
  std::vector<TViewedFieldDesc*> FItems;
};

// Title font styles, as bits.
enum : std::uint8_t { tfsBold = 1, tfsItalic = 2, tfsUnderline = 4, tfsStrikeOut = 8 };

class TViewedFieldDesc : public TLinkedPropDesc {
  QOR_CLASS(TViewedFieldDesc, TLinkedPropDesc)
  explicit TViewedFieldDesc(TCollection* Collection) : TLinkedPropDesc(Collection) {}
  ~TViewedFieldDesc() override;
  void BeforeDestruction() override;

  TAlignment Alignment() const noexcept { return FAlignment; }
  std::uint8_t FontStyle() const noexcept { return FFontStyle; }
  std::int32_t FontSize() const noexcept { return FFontSize; }
  TViewedFieldDesc* GroupField() const noexcept { return FGroupField; }
  TTitleGroup* TitleGroup() const noexcept { return FTitleGroup; }
  TFieldViews* FieldViews() const noexcept { return FFieldViews; }
  TViewedListDesc* ViewedList() const;

  // Record 0 (made on first use).
  TFieldView* GetField();
  TDefaultFieldView* DefaultView() { return static_cast<TDefaultFieldView*>(GetField()); }
  // The record of AView, made (a copy of record 0) with every missing record before it.
  TFieldView* GetFieldView(TListDescView* AView);
  std::string GroupFieldNames() const;
  void SetName(const std::string& NewName) override;

 private:
  friend class TTitleGroup;
  TAlignment FAlignment = taLeftJustify;
  std::uint8_t FFontStyle = 0;
  std::int32_t FFontSize = 0;
  TViewedFieldDesc* FGroupField = nullptr;
  TTitleGroup* FTitleGroup = nullptr;
  TFieldViews* FFieldViews = new TFieldViews;
};

class TViewedFieldDescList : public TLinkedPropDescList {
  QOR_CLASS(TViewedFieldDescList, TLinkedPropDescList)
  TViewedFieldDescList(TDataSetDesc* AOwner, TClass ItemClass) : TLinkedPropDescList(AOwner, ItemClass) {}
  TViewedFieldDesc* Items(int Index) const { return Cast<TViewedFieldDesc>(TLinkedPropDescList::Items(Index)); }
  TViewedFieldDesc* Find(const std::string& Name) const { return Cast<TViewedFieldDesc>(TLinkedPropDescList::Find(Name)); }
};

class TViewedListDesc : public TLinkedListDesc {
  QOR_CLASS(TViewedListDesc, TLinkedListDesc)
  explicit TViewedListDesc(TCollection* Collection) : TLinkedListDesc(Collection) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TListDescViews* Views() const noexcept { return FViews; }
  TViewedFieldDescList* Props() const { return static_cast<TViewedFieldDescList*>(TLinkedListDesc::Props()); }

 protected:
  TFieldDescList* CreateProps() override;
  virtual TListDescViews* CreateViews();

 private:
  TListDescViews* FViews = nullptr;
};

// Which grid reads a cell description: word 1, 2 or 3 of a style name.
enum TCellKind : std::uint8_t { ckFlipped = 1, ckStandard = 2, ckSearch = 3 };

class TDisplayedFieldDesc;

// A field's cell as one grid reads it (the flipped, the ordinary or the search grid): the three
// interfaces name the same methods with different answers, so each has an object of its own,
// living in the field descriptor. Other interfaces are the descriptor's.
class TFieldCellDesc final : public IrFlippedCellDesc, public IrSearchCellDesc {
 public:
  TFieldCellDesc(TDisplayedFieldDesc* AOwner, TCellKind AKind) : FOwner(AOwner), FKind(AKind) {}
  // The interface of its kind.
  IrCellDesc* AsCellDesc();
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  std::string GetName() override;
  std::string GetCaption() override;
  std::string GetTitle() override { return GetCaption(); }
  std::string GetCellStyle(std::int32_t StyleIndex) override;

 private:
  TDisplayedFieldDesc* FOwner;
  TCellKind FKind;
};

class TDisplayedFieldDesc : public TViewedFieldDesc, public IrDisplayedFieldDesc {
  QOR_CLASS(TDisplayedFieldDesc, TViewedFieldDesc)
  explicit TDisplayedFieldDesc(TCollection* Collection) : TViewedFieldDesc(Collection) {}

  std::int32_t Color() const noexcept { return FColor; }
  void SetColor(std::int32_t Value) noexcept { FColor = Value; }
  const std::string& DisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }
  // The stored label, else the Caption.
  std::string DisplayLabel() const;
  // An empty text changes nothing.
  void SetDisplayLabel(const std::string& Value);
  bool IsDisplayLabelStored() const;
  std::string FieldHint() const;
  const std::string& StoredHint() const noexcept { return FFieldHint; }
  void SetFieldHint(const std::string& Value);
  bool IsFieldHintStored() const;
  bool ImageDisplay() const noexcept { return FImageDisplay; }
  void SetImageDisplay(bool Value) noexcept { FImageDisplay = Value; }
  // 0 title, 1 standard, 2 selected row, 3 selected cell.
  const std::string& StyleName(int Index) const { return FStyleNames[Index & 3]; }
  void SetStyleName(int Index, const std::string& Value) { FStyleNames[Index & 3] = Value; }
  std::int32_t TitleColor() const noexcept { return FTitleColor; }
  void SetTitleColor(std::int32_t Value) noexcept { FTitleColor = Value; }

  void SetCaptions(const std::string& ACaption, const std::string& ADisplayLabel, const std::string& AHint);
  void CopyCaptions(TDisplayedFieldDesc* Source);
  void SetDisplayName(const std::string& Value) override;
  // The cell description's answers for each grid.
  std::string CellCaption(TCellKind Kind) const { return Kind == ckStandard ? DisplayLabel() : GetDisplayName(); }
  std::string CellStyle(TCellKind Kind, std::int32_t StyleIndex) const;
  IrCellDesc* CellDesc(TCellKind Kind) { return FCells[Kind - 1].AsCellDesc(); }

  // IrDisplayedFieldDesc.
  using TViewedFieldDesc::GetName;
  std::string GetName() override { return TViewedFieldDesc::GetName(); }
  std::string GetCaption() override { return GetDisplayName(); }
  IPtr<IrCellDesc> GetCellDesc(bool Flipped) override { return IPtr<IrCellDesc>(CellDesc(Flipped ? ckFlipped : ckStandard)); }
  std::string GetFieldHint() override { return FieldHint(); }
  std::int32_t GetImageDisplay() override { return FImageDisplay ? 1 : 0; }
  TStrings* GetParamValues() override { return ParamValues(); }
  QOR_IINTERFACE_FORWARD(TViewedFieldDesc)

 private:
  TFieldCellDesc FCells[3] = {{this, ckFlipped}, {this, ckStandard}, {this, ckSearch}};
  std::int32_t FColor = 0;
  std::string FDisplayFormat, FDisplayLabel, FFieldHint;
  bool FImageDisplay = false;
  std::string FStyleNames[4];
  std::int32_t FTitleColor = 0;
};

void InitQorListDescUnit();

}  // namespace qor
