#pragma once
// The data dictionary: lists and properties, their row components, and the loader that builds
// them from the descriptor views of lists and list fields.

#include <cstdint>
#include <string>

#include "core/qorco.h"
#include "data/qorlistdesc.h"
#include "data/qordb.h"
#include "data/qormenus.h"
#include "data/qorusersetup.h"

namespace qor {

class TDataSet;
class TQORDescList;
class TListDesc;
class TPropDescList;
class TPropControl;
class TListControl;

// A list of the dictionary: its parameter text, its fields and the list object itself.
struct IListDesc : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6B0E3C52-8F1A-4D27-A5E9-2C71D04B9F63}");
  static constexpr const char* Name = "IListDesc";
  virtual std::string GetParams() = 0;
  virtual TPropDescList* GetProps() = 0;
  virtual TListDesc* GetListDesc() = 0;

 protected:
  ~IListDesc() = default;
};

// A property control as such. It has an identifier of its own: one shared with the connection
// control's interface would hand a caller of either the other's method table.
struct IPropControl : IrPropControl {
  static constexpr TGUID IID = TGUID::Parse("{A3F27D19-64C8-4B0E-9E15-7D2B8C40E6A1}");
  static constexpr const char* Name = "IPropControl";

 protected:
  ~IPropControl() = default;
};

// Arguments handed on unchanged to the list's handler.
struct TLoadMasterKeysEvent : TEvent<void(TObject*, TStrings*)> {
  using TEvent::TEvent;
};

class TPropDesc : public TDisplayedFieldDesc, public IrPropDesc {
  QOR_CLASS(TPropDesc, TDisplayedFieldDesc)
  explicit TPropDesc(TCollection* Collection) : TDisplayedFieldDesc(Collection) {}
  TClass ItemComponentClass() const override;

  bool Changed() const noexcept { return FChanged; }
  void SetChanged(bool Value) noexcept { FChanged = Value; }
  bool Marked() const noexcept { return FMarked; }
  void SetMarked(bool Value) noexcept { FMarked = Value; }
  bool CustomField() const noexcept { return FCustomField; }
  void SetCustomField(bool Value) noexcept { FCustomField = Value; }
  const std::string& EditFormat() const noexcept { return FEditFormat; }
  // ";;" empties the format and makes the field read-only; anything else makes it writable.
  void SetEditFormat(const std::string& Value);
  bool Required() const noexcept { return FRequired; }
  void SetRequired(bool Value) noexcept { FRequired = Value; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value) noexcept { FReadOnly = Value; }
  std::uint16_t Role() const noexcept { return FRole; }
  void SetRole(std::uint16_t Value) noexcept { FRole = Value; }
  // The list owning the field's collection.
  TListDesc* GetListDesc() const;
  // A title field: its name begins with "-".
  bool IsTitle() const { const std::string& n = TNamedCollectionItem::GetName(); return !n.empty() && n[0] == '-'; }
  // "-LISTID-" becomes its list's ListIDProp.
  void SetName(const std::string& NewName) override;

  // IrPropDesc (the link data: the link, the parent field, the looked-up field names).
  using TDisplayedFieldDesc::GetName;
  std::string GetName() override { return TDisplayedFieldDesc::GetName(); }
  std::string GetCaption() override { return TDisplayedFieldDesc::GetCaption(); }
  bool GetSearch() override { return TDisplayedFieldDesc::GetSearch(); }
  bool GetChanged() override { return FChanged; }
  bool GetMarked() override { return FMarked; }
  using TDisplayedFieldDesc::GetLinkDesc;
  IPtr<IrLinkDesc> GetLinkDesc() override { return TDisplayedFieldDesc::GetLinkDesc(); }
  std::string GetParentFieldName() override { return ParentFieldName(); }
  std::string GetLinkFieldName() override;
  QOR_IINTERFACE_FORWARD(TDisplayedFieldDesc)
  // The get-text handler of a calculated field made from the descriptor: its DefaultValue.
  void DefaultValueGetText(TField*, std::string& Text, bool) { Text = DefaultValue(); }

 private:
  bool FChanged = false, FMarked = false, FCustomField = true;
  std::string FEditFormat;
  bool FRequired = false, FReadOnly = false;
  std::uint16_t FRole = 0;
};

class TPropDescList : public TViewedFieldDescList {
  QOR_CLASS(TPropDescList, TViewedFieldDescList)
  TPropDescList(TDataSetDesc* AOwner, TClass ItemClass) : TViewedFieldDescList(AOwner, ItemClass) {}
  TPropDesc* Items(int Index) const { return Cast<TPropDesc>(TViewedFieldDescList::Items(Index)); }
  TPropDesc* Find(const std::string& Name) const { return Cast<TPropDesc>(TViewedFieldDescList::Find(Name)); }
  TPropDesc* FindOrAdd(const std::string& Name) { return Cast<TPropDesc>(TViewedFieldDescList::FindOrAdd(Name)); }
  // Nil out of range / when absent.
  TPropDesc* GetProp(int Index) const { return Index >= 0 && Index < Count() ? Items(Index) : nullptr; }
  TPropDesc* FindProp(const std::string& Name) const { return Find(Name); }
  TPropDesc* ListIDProp() const noexcept { return FListIDProp; }
  void SetListIDProp(TPropDesc* Value) noexcept { FListIDProp = Value; }
  // The fields' row components belong to the list's row component.
  TComponent* GetItemComponentOwner() const override;

 private:
  TPropDesc* FListIDProp = nullptr;
};

// Published data of movement (journal) lists, stored and returned as set; the loader does not
// fill it, scripts set it.
// The field groups of a list (not owned).
class TPropDescGroups : public TItemList {
  QOR_CLASS(TPropDescGroups, TItemList)
  TPropDescGroups() = default;
  TPropDescGroup* Items(int Index) const { return Cast<TPropDescGroup>(GetItem(Index)); }
};

class TMovesListDesc : public TViewedListDesc {
  QOR_CLASS(TMovesListDesc, TViewedListDesc)
  explicit TMovesListDesc(TCollection* Collection);
  ~TMovesListDesc() override;

  // Nil unless the descriptor sets it itself (nothing does yet).
  TDisplayedFieldDesc* PricePropDesc() const noexcept { return FPricePropDesc; }
  const std::string& PricePrefix() const noexcept { return FPricePrefix; }
  void SetPricePrefix(const std::string& Value) { FPricePrefix = Value; }
  const std::string& PriceSuffix() const noexcept { return FPriceSuffix; }
  void SetPriceSuffix(const std::string& Value) { FPriceSuffix = Value; }
  // The list of field groups is owned, the groups are not.
  TPropDescGroups* PropDescGroups() const noexcept { return FPropDescGroups; }
  TStringList* Strings() const noexcept { return FStrings; }
  const std::string& VCSDSTFieldNames() const noexcept { return FVCSDSTFieldNames; }
  void SetVCSDSTFieldNames(const std::string& Value) { FVCSDSTFieldNames = Value; }
  const std::string& VCSGRPFieldNames() const noexcept { return FVCSGRPFieldNames; }
  void SetVCSGRPFieldNames(const std::string& Value) { FVCSGRPFieldNames = Value; }
  const std::string& VCSSRCFieldNames() const noexcept { return FVCSSRCFieldNames; }
  void SetVCSSRCFieldNames(const std::string& Value) { FVCSSRCFieldNames = Value; }
  const std::string& VCSSUMFieldNames() const noexcept { return FVCSSUMFieldNames; }
  void SetVCSSUMFieldNames(const std::string& Value) { FVCSSUMFieldNames = Value; }

 private:
  TDisplayedFieldDesc* FPricePropDesc = nullptr;
  std::string FPricePrefix, FPriceSuffix;
  TPropDescGroups* FPropDescGroups;
  TStringList* FStrings;
  std::string FVCSDSTFieldNames, FVCSGRPFieldNames, FVCSSRCFieldNames, FVCSSUMFieldNames;
};

class TListDesc : public TMovesListDesc, public IrListDesc, public IListDesc {
  QOR_CLASS(TListDesc, TMovesListDesc)
  explicit TListDesc(TCollection* Collection);
  ~TListDesc() override;
  TClass ItemComponentClass() const override;

  const std::string& CustomFields() const noexcept { return FCustomFields; }
  void SetCustomFields(const std::string& Value) { FCustomFields = Value; }
  TQOREntryDesc* EntryDesc() const noexcept { return FEntryDesc; }
  std::int32_t ListTag() const noexcept { return FListTag; }
  void SetListTag(std::int32_t Value) noexcept { FListTag = Value; }
  bool IsTemplate() const noexcept { return FIsTemplate; }
  void SetIsTemplate(bool Value) noexcept { FIsTemplate = Value; }
  std::int32_t ParentID() const noexcept { return FParentID; }
  void SetParentID(std::int32_t Value) noexcept { FParentID = Value; }
  bool HasSumTitle() const noexcept { return FParentID == 777; }
  // Nothing in the program sets it; the grids leave out their setup handling when it is.
  bool HideSetupMenu() const noexcept { return FHideSetupMenu; }
  void SetHideSetupMenu(bool Value) noexcept { FHideSetupMenu = Value; }
  // The stored grid setups were read (cleared when they must be read again).
  bool SetupsLoaded() const noexcept { return FSetupsLoaded; }
  void SetSetupsLoaded(bool Value) noexcept { FSetupsLoaded = Value; }
  // Nothing in the data layer sets it.
  TPropDesc* RootPropDesc() const noexcept { return nullptr; }
  // For the list's flat grids: frozen leading columns (0: the grid's own setting) and titles
  // taken from companion fields. The dictionary rows carry neither; descriptors set them.
  std::int32_t FixedCols() const noexcept { return FFixedCols; }
  void SetFixedCols(std::int32_t Value) noexcept { FFixedCols = Value; }
  bool TitlesFromData() const noexcept { return FTitlesFromData; }
  void SetTitlesFromData(bool Value) noexcept { FTitlesFromData = Value; }
  TPropDescList* Props() const { return static_cast<TPropDescList*>(TViewedListDesc::Props()); }
  // The list's views are its grid setups: view 0 the dictionary's, the later ones users' own.
  TGridSetups* Views() const { return static_cast<TGridSetups*>(TViewedListDesc::Views()); }
  // Made with the list, freed with it; nothing in the data layer adds to it.
  TQORUserSetupObjects* UserSetupObjects() const noexcept { return FUserSetupObjects; }
  // State kept for the list's users; nothing in the data layer reads it. The objects are the
  // list's: it frees them.
  std::int32_t SetupIndex() const noexcept { return FSetupIndex; }
  void SetSetupIndex(std::int32_t Value) noexcept { FSetupIndex = Value; }
  TObject* SetupObject() const noexcept { return FSetupObject; }
  void SetSetupObject(TObject* Value);
  bool SetupFlag() const noexcept { return FSetupFlag; }
  void SetSetupFlag(bool Value) noexcept { FSetupFlag = Value; }
  const std::string& SetupText() const noexcept { return FSetupText; }
  void SetSetupText(const std::string& Value) { FSetupText = Value; }
  TObject* SetupData() const noexcept { return FSetupData; }
  void SetSetupData(TObject* Value);
  bool SetupDataFlag() const noexcept { return FSetupDataFlag; }
  void SetSetupDataFlag(bool Value) noexcept { FSetupDataFlag = Value; }
  // Pads the fields' display labels with line breaks so the cells of each title level have the
  // same number of lines.
  void EqualizeTitleLines();
  // The field descriptor behind AObject (a field, a property control) is marked, whichever
  // list it belongs to.
  void MarkField(TObject* AObject);

  // IrListDesc: a list is captioned by its Name.
  std::string GetKey() override;
  std::int32_t GetListTag() override { return FListTag; }
  std::int32_t GetPropCount() override;
  IPtr<IrPropDesc> GetProp(std::int32_t Index) override;
  using TViewedListDesc::GetName;
  std::string GetName() override { return TViewedListDesc::GetName(); }
  std::string GetCaption() override { return TViewedListDesc::GetName(); }
  bool HasCaption() override { return false; }
  // IListDesc.
  std::string GetParams() override { return Params(); }
  TPropDescList* GetProps() override { return Props(); }
  TListDesc* GetListDesc() override { return this; }
  QOR_IINTERFACE_FORWARD(TViewedListDesc)

 protected:
  TFieldDescList* CreateProps() override;
  TListDescViews* CreateViews() override;
  TObjectControls* CreateObjectControls() override;

 private:
  std::string FCustomFields;
  TQOREntryDesc* FEntryDesc;
  TQORUserSetupObjects* FUserSetupObjects;
  std::int32_t FSetupIndex = -1;
  TObject* FSetupObject = nullptr;
  bool FSetupFlag = false;
  std::string FSetupText;
  TObject* FSetupData = nullptr;
  bool FSetupDataFlag = false;
  std::int32_t FListTag = 0;
  bool FIsTemplate = false;
  std::int32_t FParentID = 0;
  bool FHideSetupMenu = false, FSetupsLoaded = false;
  std::int32_t FFixedCols = 0;
  bool FTitlesFromData = false;
};

class TDescList : public TLinkedDescList {
  QOR_CLASS(TDescList, TLinkedDescList)
  explicit TDescList(TQORDescList* AOwner = nullptr) : TLinkedDescList(TListDesc::StaticClass()), FOwner(AOwner) {}
  TListDesc* Items(int Index) const { return Cast<TListDesc>(TLinkedDescList::Items(Index)); }
  TListDesc* Find(const std::string& Name) const { return Cast<TListDesc>(TLinkedDescList::Find(Name)); }
  TComponent* GetItemComponentOwner() const override;
  TPersistent* GetOwner() const override;

 private:
  TQORDescList* FOwner;
};

// The row component of a list. Its owner is always a dictionary: the process-wide one when the
// caller gives another owner (a list read from a stored form joins the dictionary).
class TQORDataListDesc : public TCoItemComponent {
  QOR_CLASS(TQORDataListDesc, TCoItemComponent)
  explicit TQORDataListDesc(TComponent* AOwner);
  TListDesc* ListDesc() const { return Cast<TListDesc>(Item()); }
  TCoCollection* GetParentCollection(TComponent* Parent) override;
  // An owned row component attaches to its owner only: another component's insertion is not
  // passed on (thousands of sibling rows would each hear every new one).
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The field of that name, or a new one (with its row component under this one).
  TPropDesc* FindOrAddProp(const std::string& Name);
  // When a dataset of the list calculates its fields.
  virtual void DoCalcFields(TDataSet* DataSet);
  // After a data field's value changed: the counter copy (an "INC" field of a record being
  // copied counts one up), the document path, the dependent fields; then OnFieldChange.
  virtual void DoFieldChange(TField* Field);
  virtual void DoLoadMasterKeys(TObject* Sender, TStrings* Keys);

  TDataSetNotifyEvent OnCalcFields;
  TFieldNotifyEvent OnFieldChange;
  TLoadMasterKeysEvent OnLoadMasterKeys;

  // Streamed: the fields' row components are its children, in field order; a finished load
  // makes the links be resolved again.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Loaded() override;
};

class TQORDBListDesc : public TQORDataListDesc {
  QOR_CLASS(TQORDBListDesc, TQORDataListDesc)
  explicit TQORDBListDesc(TComponent* AOwner) : TQORDataListDesc(AOwner) {}
};

class TQORListDesc : public TQORDBListDesc {
  QOR_CLASS(TQORListDesc, TQORDBListDesc)
  explicit TQORListDesc(TComponent* AOwner) : TQORDBListDesc(AOwner) {}
  // A property the component lacks is the list's, else its entry descriptor's.
  void DefineProperties(TFiler* Filer) override;
  // The list's identifier (the key of FindListDesc) in a stored form: Name is the component's
  // own. A list read without one is known by the component's name.
  std::string ListName() const;
  void SetListName(const std::string& Value);
  void Loaded() override;
};

// The row component of a field; its Tag numbers the procedure parameters.
class TQORPropDesc : public TCoItemComponent {
  QOR_CLASS(TQORPropDesc, TCoItemComponent)
  explicit TQORPropDesc(TComponent* AOwner) : TCoItemComponent(AOwner) {}
  TPropDesc* ObjectDesc() const { return Cast<TPropDesc>(Item()); }
  TCoCollection* GetParentCollection(TComponent* Parent) override;
  // An owned row component attaches to its owner only: another component's insertion is not
  // passed on (thousands of sibling rows would each hear every new one).
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Streaming. The descriptor takes the component's name; a list row component read as parent
  // takes the field in (a field named in the list's CustomFields becomes custom); a field without
  // a place goes last. A property the component lacks is the descriptor's, else its link's, else
  // its default view's.
  void SetName(const std::string& NewName) override;
  void SetParentComponent(TComponent* Value) override;
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  TLinkDesc* Link() const;
  void SetLink(TLinkDesc* Value);
  // Written through to the descriptor (nothing without one); never stored themselves.
  std::int32_t DisplayWidth() const;
  void SetDisplayWidth(std::int32_t Value);
  bool Visible() const;
  void SetVisible(bool Value);
  bool PropertyVisible() const;
  void SetPropertyVisible(bool Value);
  std::string FieldCaption() const;
  void SetFieldCaption(const std::string& Value);
  std::string DisplayLabel() const;
  void SetDisplayLabel(const std::string& Value);
  std::string DisplayFormat() const;
  void SetDisplayFormat(const std::string& Value);
  std::string EditFormat() const;
  void SetEditFormat(const std::string& Value);
  bool CustomField() const;
  void SetCustomField(bool Value);
  std::string SelfFieldName() const;
  void SetSelfFieldName(const std::string& Value);

 private:
  void PlaceLast();
  bool FParentGiven = false;
};

// Hands out a dictionary: the process-wide one, or one a component keeps for its own datasets.
struct IDescListRef : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{E16FA8D2-17E3-490D-BC78-B9F4CD0A97FC}");
  static constexpr const char* Name = "IDescListRef";
  virtual TQORDescList* GetDescList() = 0;

 protected:
  ~IDescListRef() = default;
};

// The dictionary: a component named "Lists" holding every list descriptor.
class TQORDescList : public TComponent, public IrLists, public IDescListRef {
  QOR_CLASS(TQORDescList, TComponent)
  explicit TQORDescList(TComponent* AOwner);
  ~TQORDescList() override;
  void BeforeDestruction() override;

  TDescList* Lists() const noexcept { return FLists; }
  bool LinksUpdated() const noexcept { return FLinksUpdated; }
  void SetLinksUpdated(bool Value) noexcept { FLinksUpdated = Value; }
  bool HasGridSetups() const noexcept { return FHasGridSetups; }

  TListDesc* AddListDesc(const std::string& Name);
  TListDesc* FindListDesc(const std::string& Name) const;
  // Every row of the view of lists; the required columns are checked before anything is read.
  void LoadListsFrom(TDataSet* DataSet);
  // Every row of the view of list fields (rows of unknown lists are skipped).
  void LoadPropsFrom(TDataSet* DataSet);
  // Once: the order pass over each list's fields, then the link chains.
  void UpdateLinks();
  // The list's row component name, classes, caption, key, alias and procedure texts.
  void InitList(TListDesc* List, const std::string& ComponentName, const std::string& ClsName,
                const std::string& ClsParentName, const std::string& Caption, const std::string& Key,
                const std::string& CustomFields, std::int32_t ParentID, const std::string& AliasID,
                const std::string& TableText, const std::string& Options, const std::string& PrimaryFields,
                const std::string& InsertSQL, const std::string& ModifySQL, const std::string& DeleteSQL);
  // One row of the view of list fields into Prop.
  void ReadPropRow(TListDesc* List, TPropDesc* Prop, TDataSet* DataSet);
  TQORDescList* GetDescList() override { return this; }
  // FindListDesc as IrListDesc.
  IPtr<IrListDesc> GetList(const std::string& Name) override;
  void ListsChanged() override {}
  QOR_IINTERFACE_FORWARD(TComponent)

 private:
  TDescList* FLists;
  bool FLinksUpdated = false;
  bool FHasGridSetups = false;
};

// The process-wide dictionary, made on first use with the alias lists and the procedure lists.
TQORDescList* GetDescList();
// Frees the process-wide dictionary (its owner, the application object, lets it go).
void FreeDescList();
// The IDescListRef AObject offers (or its com-object partner), else the process-wide dictionary's.
IPtr<IDescListRef> GetDescListRef(TObject* AObject);
// The property control behind AObject (a dataset field, the control itself), else nil.
TPropControl* GetPropControl(TObject* AObject);
// That control's field descriptor, else nil.
TPropDesc* GetControlPropDesc(TObject* AObject);
// The list behind AObject (a list, a list control or its dataset), else nil.
TListDesc* GetListDescOf(TObject* AObject);
// The list control of a dataset (through its controls), else nil.
TListControl* ListControlOf(TObject* AObject);
// The field's name as a row gives it: upper case; off Oracle a single trailing "_" cut off.
std::string DictionaryFieldName(const std::string& FieldName, bool Oracle);
// In application-server mode the dataset's statement becomes a select of its procedure (Oracle:
// "SELECT * FROM TABLE(name(args))", name the TableName of the list its procedure names) or an
// "EXEC" of its procedure text; nothing otherwise.
void SetProcQueryText(TDataSet* DataSet);
// SELFFIELDNAME "-N rest" relative to the field's name.
std::string ResolveSelfFieldName(const std::string& Value, const std::string& FieldName);

void InitQorDBListsUnit();

}  // namespace qor

namespace qor {

// A field control bound to a dataset field and, when there is one, to the field's descriptor.
// Source and target controls are held with free notification; Dependents owns the list only.
class TPropControl : public TFieldControl, public IPropControl {
  QOR_CLASS(TPropControl, TFieldControl)
  explicit TPropControl(TCollection* Collection) : TFieldControl(Collection) {}
  void BeforeDestruction() override;

  TPropDesc* PropDesc() const { return Cast<TPropDesc>(ObjectDesc()); }
  TPropControl* SourceControl() const noexcept { return FSourceControl; }
  TPropControl* TargetControl() const noexcept { return FTargetControl; }
  // The controls that receive this field's value when it changes (made on first use).
  TItemList* Dependents();
  bool HasDependents() const noexcept { return FDependents && FDependents->Count() > 0; }
  void SetSourceControl(TPropControl* C);
  // Also adds this control to C's Dependents.
  void SetTargetControl(TPropControl* C);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // AView: a view of the list, nil for the default one.
  std::int32_t DisplayWidth(TGridSetup* AView);
  bool Visible(TGridSetup* AView);
  bool FieldReadOnly(TGridSetup* AView);

  // IrPropControl (the interface names no view: the default view).
  TField* GetField() override { return TFieldControl::GetField(); }
  TDataSet* GetDataSet() override { return TFieldControl::GetDataSet(); }
  std::string GetFieldName() override { return TFieldControl::GetFieldName(); }
  bool IsBound() override { return TFieldControl::IsBound(); }
  bool IsAvailable() override { return TFieldControl::IsAvailable(); }
  std::string GetCaption() override;
  std::string GetParentFieldName() override;
  IPtr<IrPropDesc> GetPropDesc() override;
  bool GetSearch() override;
  IPtr<IrFieldDesc> GetFieldDesc() override;
  bool HasStoredDesc() override;
  std::int32_t GetDisplayWidth(const std::string&) override { return DisplayWidth(nullptr); }
  TObject* GetPropControl() override { return this; }
  TObject* GetPropDescObject() override { return PropDesc(); }
  bool GetVisible() override { return Visible(nullptr); }
  bool GetReadOnly() override { return FieldReadOnly(nullptr); }
  QOR_IINTERFACE_FORWARD(TFieldControl)

 private:
  TPropDesc* StoredDesc() const;
  TPropControl* FSourceControl = nullptr;
  TPropControl* FTargetControl = nullptr;
  TItemList* FDependents = nullptr;
};

// A dataset bound to one list of the dictionary: the dataset fields get their order, labels and
// visibility from it, and new records its defaults and macros.
class TClsListControl : public TQORLocationControl, public IDescListRef {
  QOR_CLASS(TClsListControl, TQORLocationControl)
  explicit TClsListControl(TCollection* Collection) : TQORLocationControl(Collection) {}
  static TClsListControl* Create(TDataSet* DataSet) { return CreateFor<TClsListControl>(DataSet); }

  bool AssignTitles() const noexcept { return FAssignTitles; }
  void SetAssignTitles(bool Value) noexcept { FAssignTitles = Value; }
  bool SubList() const noexcept { return FSubList; }
  void SetSubList(bool Value) noexcept { FSubList = Value; }
  virtual TField* GetSubListField() const { return FSubListField; }
  TListDesc* ListDesc() const { return Cast<TListDesc>(ObjectDesc()); }
  // The dictionary the control looks lists up in: the one set, else its dataset owner's
  // (IDescListRef), else the process-wide one.
  TQORDescList* DescList() const;
  TQORDescList* GetDescList() override { return DescList(); }
  void SetDescList(TQORDescList* Value) noexcept { FDescList = Value; }
  // The list's Name, or " " while unbound.
  std::string ListID() const;
  std::int32_t ListKey() const;
  std::string ListName() const;

  void SetObjectDescID(std::int32_t ID) override;
  void SetObjectDescName(const std::string& Name) override;
  void SetObjectDescSource(TObject* Source) override;
  // While the dataset makes its fields: Required from the descriptors, and a calculated field
  // for each typed descriptor the dataset lacks. Answers the number of fields added; a hidden
  // dataset (IHidenDataSet) gets none.
  int CreateDescFields();
  // 8: field order and settings from the list; 9: the property controls, the "-LISTID-" field
  // and the links between the fields' controls.
  void ListEvent(std::int32_t Event, std::intptr_t Info) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The property controls the control made go with it.
  void BeforeDestruction() override;
  // The field's property control, made when missing, bound to the list's field of its name
  // (unbound when the list has none).
  TPropControl* BindPropControl(TField* Field);
  QOR_IINTERFACE_FORWARD(TQORLocationControl)

 protected:
  void ApplyFieldSettings();
  void LinkPropControls();

 private:
  bool FAssignTitles = true;
  bool FSubList = false;
  bool FInEvent = false;
  TField* FSubListField = nullptr;
  TQORDescList* FDescList = nullptr;
};

enum TQORLinkBase : std::uint8_t { lbNone, lbCustom, lbField, lbSource, lbMaster, lbLinkID, lbLink };

class TDBListControl : public TClsListControl {
  QOR_CLASS(TDBListControl, TClsListControl)
  explicit TDBListControl(TCollection* Collection) : TClsListControl(Collection) {}
  static TDBListControl* Create(TDataSet* DataSet) { return CreateFor<TDBListControl>(DataSet); }
  // OnGetLinkBase is asked first, and may set it.
  TQORLinkBase LinkBase();
  void SetLinkBase(TQORLinkBase Value) noexcept { FLinkBase = Value; }
  TNotifyEvent OnGetLinkBase;
  const std::string& LinkID() const noexcept { return FLinkID; }
  // A changed value makes the control look for its list again (event 8 with the control).
  void SetLinkID(const std::string& Value);
  const std::string& LinkIDTail() const noexcept { return FLinkIDTail; }
  void SetLinkIDTail(const std::string& Value);
  TListDesc* MasterList() const noexcept { return FMasterList; }
  TObject* EventInfo() const noexcept { return FEventInfo; }
  // The list at the master end of the link (lbLink: the master dataset's; lbLinkID: named by
  // the record); nil for the other link bases.
  TListDesc* FindMasterList();
  // The source field of the first link into the master list under LinkID (and Tail).
  TPropDesc* FindLink(const std::string& Tail);
  // The link of the list: only for lbLinkID and lbLink; an unmatched LinkIDTail is dropped.
  TPropDesc* ListLink();
  // Follows "-LISTID-" or the link chain of the record; true when the bound list changed.
  bool ReevaluateList();
  void ListEvent(std::int32_t Event, std::intptr_t Info) override;
  // "*": the NULL fields; else the named fields (";"-separated) whatever they hold.
  void SetDefaults(const std::string& FieldNames) override;
  virtual void ApplyDefault(TField* Field, TPropDesc* PropDesc);
  virtual void ApplyMacro(TField* Field, const std::string& Macro);
  void Assign(TPersistent* Source) override;

 private:
  bool Acceptable(TPropDesc* R);
  TQORLinkBase FLinkBase = lbNone;
  std::string FLinkID, FLinkIDTail;
  TListDesc* FMasterList = nullptr;
  TObject* FEventInfo = nullptr;
  bool FEvaluating = false;
};

// The list control of a dataset: the whole list-control table for grids, forms and scripts,
// the search filter text, and the list's switching and copying.
class TListControl : public TDBListControl, public IListControl, public ISearchDataSet, public IrRunner {
  QOR_CLASS(TListControl, TDBListControl)
  explicit TListControl(TCollection* Collection) : TDBListControl(Collection) {}
  ~TListControl() override { FreeRecordCopy(FCopyList); }
  static TListControl* Create(TDataSet* DataSet) { return CreateFor<TListControl>(DataSet); }
  static TListControl* Create(TDataSet* DataSet, const std::string& NameSuffix) {
    TListControl* c = CreateFor<TListControl>(DataSet);
    c->FNameSuffix = NameSuffix;
    return c;
  }
  // Cut from the end of the dataset's name before it is looked up in the root's master lists.
  const std::string& NameSuffix() const noexcept { return FNameSuffix; }
  // The bound list; an unbound control first binds itself by the name the opened object's root
  // gives its dataset (the dataset is bound, not opened).
  TListDesc* ListDescObject();
  // 8 with the control itself: bound to the list that owns the link's source field.
  void ListEvent(std::int32_t Event, std::intptr_t Info) override;
  // The name passes the replacements first: the list of the link, else (while the dataset is
  // read from a stream) the master lists of the opened object's root; an inactive master list
  // closes the dataset instead.
  bool OpenList(const std::string& Name) override;
  // The readable description of the search in force (what the filter group box shows); never
  // sent to the server.
  const std::string& FilterText() const noexcept { return FFilterText; }
  void SetFilterText(const std::string& Value) override { FFilterText = Value; }
  TComponent* LinkedComponent() const noexcept { return FLinkedComponent; }
  // When the list keeps a saved search in force (a default one, or the user fixed it), its
  // description becomes FilterText and its condition text is returned for the list's "FILTER";
  // otherwise an empty text, and FilterText stays.
  std::string ApplyCurrentSearch();
  // PrimaryFields, else the longest lookup key of the links into the list, else Name (or the
  // first field of an open dataset that lacks it).
  std::string GetKeyFieldNames(const std::string& Name);
  // A field's value changed: the field becomes the linked component and its descriptor is
  // marked.
  void FieldChanged(TField* Field);
  // Calculated fields with a descriptor show its DefaultValue.
  void CalcFields();
  // The lookup cache of the list, when it has one.
  void ClearLookupCache();
  bool GetCopyDataInProgress() const override { return FCopying || TDBListControl::GetCopyDataInProgress(); }
  // Not a null field, nor one whose descriptor is a custom field.
  bool IsCopyableField(TField* Field) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // IListControl. FieldByName raises "Поле/свойство '%s' не найдено".
  TField* FieldByName(const std::string& Name) override;
  TField* FindField(const std::string& Name) override;
  IPtr<IrListDesc> GetListDesc() override;
  TObject* GetEventInfo() override { return EventInfo(); }
  void SetLinkedComponent(TComponent* Component) override;
  void SetDefaults(const std::string& FieldNames) override;
  bool HasListDesc() override;
  // A copy of the current record appended / inserted: its copyable fields are saved, the dataset
  // appends / inserts (its new-record step runs as usual), the saved values fill the new record.
  void AppendCopy() override { CopyBracket(true); }
  void InsertCopy() override { CopyBracket(false); }
  TObject* GetEventInfo2() override { return EventInfo(); }
  TObject* GetListControl() override { return this; }
  TObject* GetListDescObject() override { return ListDescObject(); }
  // ISearchDataSet.
  std::string GetFilterText() override { return FFilterText; }
  // IrRunner: a list control runs no scripts.
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant& Result) override {
    Result = Variant();
  }
  QOR_IINTERFACE_FORWARD(TDBListControl)

 private:
  // The replacement name of the dataset's list (the link of the list, the root's master lists);
  // empty when none applies.
  std::string ReplacementName(IPtr<IrAppRoot>& Root);
  void CopyBracket(bool Append);
  std::string FNameSuffix;
  std::vector<TQORRegularFieldData> FCopyList;
  bool FCopying = false;
  std::string FFilterText;
  TComponent* FLinkedComponent = nullptr;
};

// The list controls of a list.
class TListControls : public TObjectControls {
  QOR_CLASS(TListControls, TObjectControls)
  TListControls(TObjectDesc* AObjectDesc, TClass ControlClass) : TObjectControls(AObjectDesc, ControlClass) {}
  TListControl* Items(int Index) const { return Cast<TListControl>(TObjectControls::Items(Index)); }
};

}  // namespace qor
