#pragma once
// The data-aware controls: standard controls bound to one field of a dataset through a field
// data link. The editing protocol: the first change calls Edit on the link (refused and reverted
// when the dataset cannot be modified); Enter, leaving the control and posting write the value
// back through UpdateRecord; Esc resets the control from the field; a change made elsewhere
// reaches every control bound to the field through deFieldChange and deRecordChange.

#include <array>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/mask.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// A link to one field: bound when the dataset opens or its fields change, cleared when it goes.
class TFieldDataLink : public TDataLink {
  QOR_CLASS(TFieldDataLink, TDataLink)
  TFieldDataLink() = default;

  const std::string& FieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& v);
  TField* Field() const noexcept { return FField; }
  TComponent* Control() const noexcept { return FControl; }
  void SetControl(TComponent* v) noexcept { FControl = v; }
  // Editing: the dataset edits and this field may be changed.
  bool Editing() const noexcept { return FEditing; }
  bool IsModified() const noexcept { return FModified; }
  // Marks the control's value as changed: UpdateRecord writes it back.
  void Modified() noexcept { FModified = true; }
  bool CanModify() const;
  // Puts the dataset in edit mode when the field may be changed; answers Editing.
  bool Edit();
  // Shows the field's value again, dropping the control's change.
  void Reset() { RecordChanged(nullptr); }

  TNotifyEvent OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField* Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;

 private:
  void UpdateField();
  void SetField(TField* v);
  void SetEditing(bool v);
  std::string FFieldName;
  TField* FField = nullptr;
  TComponent* FControl = nullptr;
  bool FEditing = false;
  bool FModified = false;
};

// The properties every field control shares, over its own link.
#define QOR_DB_FIELD_PROPS                                                                  \
  TDataSource* DataSource() const noexcept { return FDataLink->DataSource(); }            \
  void SetDataSource(TDataSource* v);                                                     \
  std::string DataField() const { return FDataLink->FieldName(); }                        \
  void SetDataField(const std::string& v) { FDataLink->SetFieldName(v); }                 \
  TField* Field() const noexcept { return FDataLink->Field(); }                           \
  TFieldDataLink* DataLink() const noexcept { return FDataLink; }               \
                                                                                          \
 private:                                                                                 \
  void FreeOwned();                                                                       \
                                                                                          \
 public:

// ---------------------------------------------------------------------------------------------
class TDBEdit : public TCustomMaskEdit {
  QOR_CLASS(TDBEdit, TCustomMaskEdit)
  explicit TDBEdit(TComponent* AOwner);
  ~TDBEdit() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;

 protected:
  void Change() override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  void EditingChange(TObject*);
  void UpdateData(TObject*);
  void SetFocused(bool v);
  TFieldDataLink* FDataLink;
  bool FFocused = false;
};

// The field's DisplayText as a label.
class TDBText : public TCustomLabel {
  QOR_CLASS(TDBText, TCustomLabel)
  explicit TDBText(TComponent* AOwner);
  ~TDBText() override;
  QOR_DB_FIELD_PROPS

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  TFieldDataLink* FDataLink;
};

// A memo over a text or blob text field; without AutoDisplay a blob shows its label until the
// memo is double-clicked or focused.
class TDBMemo : public TCustomMemo {
  QOR_CLASS(TDBMemo, TCustomMemo)
  explicit TDBMemo(TComponent* AOwner);
  ~TDBMemo() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  bool AutoDisplay() const noexcept { return FAutoDisplay; }
  void SetAutoDisplay(bool v);
  void LoadMemo();
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;
  void DblClick() override;

 protected:
  void Change() override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  void EditingChange(TObject*);
  void UpdateData(TObject*);
  TFieldDataLink* FDataLink;
  bool FAutoDisplay = true;
  bool FMemoLoaded = false;
};

class TDBCheckBox : public TCustomCheckBox {
  QOR_CLASS(TDBCheckBox, TCustomCheckBox)
  explicit TDBCheckBox(TComponent* AOwner);
  ~TDBCheckBox() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  // The texts a text field holds for checked and unchecked; ";" separates alternatives, the
  // first is the one written.
  const std::string& ValueChecked() const noexcept { return FValueCheck; }
  void SetValueChecked(const std::string& v);
  const std::string& ValueUnchecked() const noexcept { return FValueUncheck; }
  void SetValueUnchecked(const std::string& v);
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;

 protected:
  void Toggle() override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TCheckBoxState FieldState() const;
  void DataChange(TObject*);
  void UpdateData(TObject*);
  TFieldDataLink* FDataLink;
  std::string FValueCheck = "True";
  std::string FValueUncheck = "False";
};

class TDBComboBox : public TCustomComboBox {
  QOR_CLASS(TDBComboBox, TCustomComboBox)
  explicit TDBComboBox(TComponent* AOwner);
  ~TDBComboBox() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyPress(std::string& Key) override;
  void Select() override;

 protected:
  void Change() override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  void UpdateData(TObject*);
  void SetComboText(const std::string& v);
  TFieldDataLink* FDataLink;
  bool FSetting = false;
};

class TDBListBox : public TCustomListBox {
  QOR_CLASS(TDBListBox, TCustomListBox)
  explicit TDBListBox(TComponent* AOwner);
  ~TDBListBox() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  void Click() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  void UpdateData(TObject*);
  TFieldDataLink* FDataLink;
  bool FSetting = false;
};

// Items are the captions; Values (when given) the texts written, one per item.
class TDBRadioGroup : public TCustomRadioGroup {
  QOR_CLASS(TDBRadioGroup, TCustomRadioGroup)
  explicit TDBRadioGroup(TComponent* AOwner);
  ~TDBRadioGroup() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  TStrings* Values() const noexcept { return FValues; }
  void SetValues(TStrings* v);
  const std::string& Value() const noexcept { return FValue; }
  // Checks the item of the value (none when no item has it).
  void SetValue(const std::string& v);
  void Click() override;
  TNotifyEvent OnChange;

 protected:
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::string ButtonValue(int index) const;
  void DataChange(TObject*);
  void UpdateData(TObject*);
  TFieldDataLink* FDataLink;
  TStringList* FValues;
  std::string FValue;
  bool FInSetValue = false;
};

// A picture from a blob field (any format TPicture reads).
class TDBImage : public TCustomControl {
  QOR_CLASS(TDBImage, TCustomControl)
  explicit TDBImage(TComponent* AOwner);
  ~TDBImage() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  TPicture* Picture() const noexcept { return FPicture; }
  // Copies the picture into the control and marks the field changed.
  void SetPicture(TPicture* v);
  bool Stretch() const noexcept { return FStretch; }
  void SetStretch(bool v);
  bool AutoDisplay() const noexcept { return FAutoDisplay; }
  void SetAutoDisplay(bool v);
  void LoadPicture();
  void Paint() override;
  void DblClick() override;

 protected:
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  void UpdateData(TObject*);
  void PictureChanged(TObject*);
  TFieldDataLink* FDataLink;
  TPicture* FPicture;
  bool FStretch = false;
  bool FAutoDisplay = true;
  bool FLoaded = false;
  bool FLoading = false;
};

// ---------------------------------------------------------------------------------------------
// The lookup controls: the list dataset's ListField values shown, the KeyField value written.
class TDBLookupControl;
class TLookupListLink : public TDataLink {
  QOR_CLASS(TLookupListLink, TDataLink)
  explicit TLookupListLink(TDBLookupControl* Owner) : FOwner(Owner) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int) override {}
  void LayoutChanged() override;

 private:
  TDBLookupControl* FOwner;
};

// What both lookup controls share; the control side is a combo box or a list box.
class TDBLookupControl {
 public:
  virtual ~TDBLookupControl() = default;
  TDataSource* ListSource() const noexcept { return FListLink->DataSource(); }
  const std::string& ListField() const noexcept { return FListField; }
  const std::string& KeyField() const noexcept { return FKeyField; }
  const Variant& KeyValue() const noexcept { return FKeyValue; }
  // The list's entries (ListField texts) and their keys.
  const std::vector<std::string>& ListTexts() const noexcept { return FTexts; }
  const std::vector<Variant>& ListKeys() const noexcept { return FKeys; }
  // Reads the list dataset again.
  void ListChanged();

 protected:
  friend class TLookupListLink;
  virtual void ShowList() = 0;
  virtual void ShowKey() = 0;
  int IndexOfKey(const Variant& key) const;
  // Writes the key of entry i to the field (through Edit); false when the dataset refuses.
  bool SelectIndex(TFieldDataLink* link, int index);
  void LookupDataChange(TFieldDataLink* link);
  TLookupListLink* FListLink = nullptr;
  std::string FListField, FKeyField;
  Variant FKeyValue;
  std::vector<std::string> FTexts;
  std::vector<Variant> FKeys;
  bool FListing = false;
};

class TDBLookupComboBox : public TCustomComboBox, public TDBLookupControl {
  QOR_CLASS(TDBLookupComboBox, TCustomComboBox)
  explicit TDBLookupComboBox(TComponent* AOwner);
  ~TDBLookupComboBox() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  void SetListSource(TDataSource* v);
  void SetListField(const std::string& v);
  void SetKeyField(const std::string& v);
  // Selects the entry of the key; with a field, the key is written to it.
  void SetKeyValue(const Variant& v);
  int DropDownRows() const noexcept { return DropDownCount(); }
  void SetDropDownRows(int v) { SetDropDownCount(v); }
  void Select() override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;

 protected:
  void ShowList() override;
  void ShowKey() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  TFieldDataLink* FDataLink;
};

class TDBLookupListBox : public TCustomListBox, public TDBLookupControl {
  QOR_CLASS(TDBLookupListBox, TCustomListBox)
  explicit TDBLookupListBox(TComponent* AOwner);
  ~TDBLookupListBox() override;
  QOR_DB_FIELD_PROPS
  bool ReadOnly() const noexcept { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool v) { FDataLink->SetReadOnly(v); }
  void SetListSource(TDataSource* v);
  void SetListField(const std::string& v);
  void SetKeyField(const std::string& v);
  void SetKeyValue(const Variant& v);
  int RowCount() const noexcept { return FRowCount; }
  void SetRowCount(int v);
  void Click() override;

 protected:
  void ShowList() override;
  void ShowKey() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DataChange(TObject*);
  TFieldDataLink* FDataLink;
  int FRowCount = 7;
  bool FSetting = false;
};

// ---------------------------------------------------------------------------------------------
enum TNavigateBtn : std::uint8_t {
  nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh
};
using TDBNavButtonType = TNavigateBtn;
using TButtonSet = TSet<TNavigateBtn>;
struct TNavClick : TEvent<void(TObject*, TNavigateBtn)> {
  using TEvent::TEvent;
};

class TDBNavigator;
class TNavDataLink : public TDataLink {
  QOR_CLASS(TNavDataLink, TDataLink)
  explicit TNavDataLink(TDBNavigator* Nav) : FNavigator(Nav) {}

 protected:
  void EditingChanged() override;
  void DataSetChanged() override;
  void ActiveChanged() override;

 private:
  TDBNavigator* FNavigator;
};

class TDBNavigator : public TCustomPanel {
  QOR_CLASS(TDBNavigator, TCustomPanel)
  static constexpr int ButtonCount = 10;
  explicit TDBNavigator(TComponent* AOwner);
  ~TDBNavigator() override;
  TDataSource* DataSource() const noexcept { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* v);
  TButtonSet VisibleButtons() const noexcept { return FVisibleButtons; }
  void SetVisibleButtons(TButtonSet v);
  // One line per button, in the buttons' order; an empty line keeps the button's own hint.
  TStrings* Hints() const noexcept { return FHints; }
  void SetHints(TStrings* v);
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool v);
  bool ConfirmDelete() const noexcept { return FConfirmDelete; }
  void SetConfirmDelete(bool v) { FConfirmDelete = v; }
  TSpeedButton* Buttons(TNavigateBtn b) const noexcept { return FButtons[b]; }
  // Lays the visible buttons out evenly over the width.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Performs the button's dataset operation (nothing on an inactive data source).
  virtual void BtnClick(TNavigateBtn Index);
  TNavClick BeforeAction, OnClick;

 protected:
  friend class TNavDataLink;
  void EnabledChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void ActiveChanged();
  void DataChanged();
  void EditingChanged();
  void ArrangeButtons();
  void HintsChanged(TObject*);
  void ButtonClicked(TObject* Sender);

 private:
  TNavDataLink* FDataLink;
  std::array<TSpeedButton*, ButtonCount> FButtons{};
  TStringList* FHints;
  TButtonSet FVisibleButtons;
  bool FFlat = false;
  bool FConfirmDelete = true;
};

void InitDBCtrlsUnit();

}  // namespace qor
