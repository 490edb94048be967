/*
 * Ties widgets to the fields of a dataset's current record. Record changes travel down through the
 * link's OnDataChange into a DataChange method that fills the widget. User input travels up: the
 * control calls Edit, then Modified, and UpdateData later writes the value to the field. That
 * order matters, because entering edit mode repaints the control from the field and clears the
 * link's modified flag. Lookup controls cache the keys and texts of a second dataset and write the
 * chosen key at once. The navigator works on the dataset itself, and InitDBCtrlsUnit must run
 * before its button pictures can be found.
 */
#include "platform/widgets/dbctrls.h"

#include <algorithm>
#include <cstdlib>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/messages.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
void TFieldDataLink::SetFieldName(const std::string& v) {
  // An unchanged name stops here. Going on would resolve the field again, and RecordChanged would
  // clear FModified, so pending input would no longer be written.
  if (FFieldName == v) return;
  FFieldName = v;
  UpdateField();
}

// The link, the presence of a field and the field itself must all agree. The null test stands
// before the call that needs it.
bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

// The result is the state after the attempt, not whether this call began the edit: a link already
// editing gives true, and a refusal returns FEditing as it stood.
bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return FEditing;
}

// Editing state is settled before the repaint, because CanModify depends on the new field and
// DataChange handlers ask for it. A null field is valid: CanModify then turns false, editing ends
// and the control is told to show nothing.
void TFieldDataLink::SetField(TField* v) {
  if (FField == v) return;
  FField = v;
  EditingChanged();
  RecordChanged(nullptr);
}

// Name changes, activation, layout changes and field list changes all come through here, so the
// cached FField is looked up again on each of them.
void TFieldDataLink::UpdateField() {
  // A closed dataset or a missing name leaves no field; an unknown name raises the dataset's
  // own "Field 'X' not found".
  TField* field = Active() && !FFieldName.empty() ? DataSet()->FieldByName(FFieldName) : nullptr;
  // The same field back after a layout change (a dataset reopened while its controls were off):
  // the control still shows the record again.
  if (field && field == FField) {
    // SetField returns early on an equal pointer, so its two notifications are repeated here.
    EditingChanged();
    RecordChanged(nullptr);
    return;
  }
  SetField(field);
}

// Both directions clear FModified before the event fires, so an edit begins with nothing to write.
// Controls must therefore call Modified after Edit, not before it.
void TFieldDataLink::SetEditing(bool v) {
  if (FEditing == v) return;
  FEditing = v;
  FModified = false;
  if (OnEditingChange.Assigned()) OnEditingChange(this);
}

// The field is resolved first, so an OnActiveChange handler already sees the new one.
void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange.Assigned()) OnActiveChange(this);
}

// A dataset in edit mode is not enough: a link whose field refuses changes stays out of editing,
// and its control stays read-only.
void TFieldDataLink::EditingChanged() { SetEditing(TDataLink::Editing() && CanModify()); }

// A request for another field is ignored. The cast also leaves out controls that are not windowed
// and so cannot hold the focus.
void TFieldDataLink::FocusControl(TField* Field) {
  if (!Field || Field != FField) return;
  if (auto* c = Cast<TWinControl>(FControl); c && c->CanFocus()) c->SetFocus();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

// A null Field means the whole record changed and concerns this link whatever its field is. A
// named field counts only if it is the one bound here.
void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field && Field != FField) return;
  if (OnDataChange.Assigned()) OnDataChange(this);
  // Cleared after the handler, because filling the widget can fire its Change method, which calls
  // Modified as if the user had typed.
  FModified = false;
}

// Writes pending input to the field through OnUpdateData. Handlers may use Field() without a null
// test, since they are called only when FField is set.
void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField && OnUpdateData.Assigned()) OnUpdateData(this);
  // Reached only if the handler did not throw. A refused value keeps FModified set and is tried
  // again at the next update.
  FModified = false;
}

void TFieldDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
  TDataLink::DataEvent(Event, Info);
  // Fields made again (or freed) leave no dangling field behind.
  if (Event == deFieldListChange) UpdateField();
}

// ---------------------------------------------------------------------------------------------
namespace {

// Only the first byte is judged. The unsigned cast matters for non-ASCII text: a byte such as 0xD0
// would be -48 as a signed char and fail the test against 0x20. Enter (13) and Escape (27) do not
// count as typed.
bool IsTyped(const std::string& key) {
  if (key.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  return c >= 0x20 || c == 8 || c == 0x16 || c == 0x18;  // Backspace, Ctrl+V, Ctrl+X edit too
}

// A typed key edits the record: a closed dataset, no field, or a field that refuses the character
// takes nothing (the key is cleared).
bool TypedKeyAccepted(TFieldDataLink* Link, std::string& Key) {
  // Other control keys pass through unchanged, so the inherited handler still receives them.
  if (!IsTyped(Key)) return true;
  TField* f = Link->Field();
  std::size_t p = 0;
  const char32_t ch = NextChar(Key, p);
  // Edit comes last because it has a side effect: a character the field refuses must not put the
  // dataset into edit mode. Codes below 0x20 skip IsValidChar, so Backspace works even where the
  // field accepts digits only.
  if (!f || (ch >= 0x20 && !f->IsValidChar(ch)) || !Link->Edit()) {
    Key.clear();
    return false;
  }
  return true;
}

// "Yes;Y" contains "y" (letter case ignored).
bool ValueIn(const std::string& list, const std::string& value) {
  // For "Yes;Y" the passes test "Yes" (p = 0, e = 3) and "Y" (p = 4, e = 5), then p = 6 ends the
  // loop. The bound is <= so that an empty last entry is tested too: an empty list, or one ending
  // in a semicolon, matches an empty value. Spaces are trimmed from the entries but not from the
  // value.
  std::size_t p = 0;
  while (p <= list.size()) {
    std::size_t e = list.find(';', p);
    if (e == std::string::npos) e = list.size();
    if (AnsiCompareText(Trim(list.substr(p, e - p)), value) == 0) return true;
    p = e + 1;
  }
  return false;
}

// The entry used for writing, while ValueIn accepts each entry when reading. "Yes;Y" gives "Yes";
// without a semicolon the whole list is the value.
std::string FirstValue(const std::string& list) { return Trim(list.substr(0, list.find(';'))); }

// Leaving a control writes its value back; a refused value keeps the focus there.
template <class C>
void ExitWriting(C* control, TFieldDataLink* link) {
  // The exception goes on to the caller after the focus is taken back, so the error still surfaces
  // and the rest of the caller's DoExit, including the inherited part, is skipped.
  try {
    link->UpdateRecord();
  } catch (...) {
    if (control->CanFocus()) control->SetFocus();
    throw;
  }
}

}  // namespace

// Expands to several statements, so it belongs directly in a constructor body. The class must
// supply DataChange(TObject*). The link has no owner; the destructor from QOR_DB_FIELD_COMMON or
// QOR_LOOKUP_COMMON deletes it.
#define QOR_DB_FIELD_CTOR(Class)                                           \
  FDataLink = new TFieldDataLink();                                         \
  FDataLink->SetControl(this);                                              \
  FDataLink->OnDataChange = BindNotify<&Class::DataChange>(this);

// FreeNotification asks the data source to announce its removal, and Notification then drops the
// pointer before it dangles. The destructor clears FDataLink and the handlers before deleting the
// link, so nothing the link does while dying can call back into a half-destroyed control; this is
// why handlers test FDataLink for null. FreeOwned releases what the class owns besides the link
// and runs after the link is gone.
#define QOR_DB_FIELD_COMMON(Class)                                              \
  void Class::SetDataSource(TDataSource* v) {                                   \
    if (v == FDataLink->DataSource()) return;                                  \
    FDataLink->SetDataSource(v);                                                \
    if (v) v->FreeNotification(this);                                           \
  }                                                                             \
  void Class::Notification(TComponent* AComponent, TOperation Operation) {      \
    inherited::Notification(AComponent, Operation);                             \
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) \
      FDataLink->SetDataSource(nullptr);                                        \
  }                                                                             \
  Class::~Class() {                                                             \
    TFieldDataLink* link = FDataLink;                                           \
    FDataLink = nullptr;                                                        \
    link->OnDataChange = {};                                                    \
    link->OnEditingChange = {};                                                 \
    link->OnUpdateData = {};                                                    \
    delete link;                                                                \
    FreeOwned();                                                                \
  }

// ---------------------------------------------------------------------------------------------
TDBEdit::TDBEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  QOR_DB_FIELD_CTOR(TDBEdit)
  FDataLink->OnEditingChange = BindNotify<&TDBEdit::EditingChange>(this);
  FDataLink->OnUpdateData = BindNotify<&TDBEdit::UpdateData>(this);
  // The widget starts locked, and EditingChange unlocks it once the link is editing.
  TCustomEdit::SetReadOnly(true);
}
QOR_DB_FIELD_COMMON(TDBEdit)
void TDBEdit::FreeOwned() {}

// Chooses between two forms of the value. A focused edit on a modifiable field shows Text, the
// form that is typed and written back; otherwise DisplayText is shown, through SetEditText when a
// mask is in force. Without a field both mask and text are emptied.
void TDBEdit::DataChange(TObject*) {
  if (!FDataLink) return;
  if (TField* f = FDataLink->Field()) {
    if (EditMask() != f->EditMask()) SetEditMask(f->EditMask());
    // The field's size becomes the typing limit for string fields only, and only while no limit is
    // set, so a MaxLength already in place is kept.
    if ((f->DataType() == ftString || f->DataType() == ftWideString) && MaxLength() == 0) SetMaxLength(f->Size());
    // Setting the same text again would move the caret (Edit repaints the record).
    if (FFocused && FDataLink->CanModify()) {
      if (GetText() != f->Text()) SetMaskedText(f->Text());
    } else if (IsMasked()) {
      if (EditText() != f->DisplayText()) SetEditText(f->DisplayText());
    } else if (GetText() != f->DisplayText()) {
      SetMaskedText(f->DisplayText());
    }
  } else {
    if (!EditMask().empty()) SetEditMask("");
    SetMaskedText("");
  }
  // Filling the widget is not user input. This resets the widget's own flag; the link's flag is
  // cleared in RecordChanged.
  SetModified(false);
}

void TDBEdit::EditingChange(TObject*) {
  if (FDataLink) TCustomEdit::SetReadOnly(!FDataLink->Editing());
}

void TDBEdit::UpdateData(TObject*) {
  // Validation comes first, so if it throws, the field is untouched and the link still holds the
  // text as modified.
  ValidateEdit();
  FDataLink->Field()->SetText(GetText());
}

void TDBEdit::Change() {
  // This also runs when DataChange sets the text; RecordChanged clears the flag again afterwards.
  if (FDataLink) FDataLink->Modified();
  TCustomMaskEdit::Change();
}

void TDBEdit::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // These keys alter the text without a printable character, so they must open the record for
  // editing themselves. On refusal the key is zeroed and nothing is deleted or pasted.
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift)) || Key == VK_BACK) {
    if (!FDataLink->Edit()) {
      Key = 0;
      return;
    }
  } else if (Key == VK_ESCAPE && FDataLink->Field()) {
    // Escape drops the typed text and shows the field's value again. Key is zeroed so that it is
    // not handled a second time.
    FDataLink->Reset();
    SelectAll();
    Key = 0;
    return;
  } else if (Key == VK_RETURN && FDataLink->Field()) {
    // Enter writes the value without leaving the control. If the field refuses it, the exception
    // leaves from here and the text stays.
    FDataLink->UpdateRecord();
    Key = 0;
    return;
  }
  TCustomMaskEdit::KeyDown(Key, Shift);
}

void TDBEdit::KeyPress(std::string& Key) {
  if (!TypedKeyAccepted(FDataLink, Key)) return;
  TCustomMaskEdit::KeyPress(Key);
}

void TDBEdit::SetFocused(bool v) {
  if (FFocused == v) return;
  FFocused = v;
  // DataChange picks Text or DisplayText by FFocused, so the value is shown again after the flag
  // has changed.
  FDataLink->Reset();
}

void TDBEdit::DoEnter() {
  SetFocused(true);
  TCustomMaskEdit::DoEnter();
}

void TDBEdit::DoExit() {
  // The write must precede SetFocused(false): its Reset repaints from the field and would discard
  // the typed text. If the write throws, FFocused stays true, in keeping with the focus that
  // ExitWriting takes back.
  ExitWriting(this, FDataLink);
  SetFocused(false);
  // TCustomMaskEdit::DoExit is bypassed; the mask is checked by ValidateEdit in UpdateData, for
  // modified text only.
  TCustomEdit::DoExit();
}

// ---------------------------------------------------------------------------------------------
TDBText::TDBText(TComponent* AOwner) : TCustomLabel(AOwner) {
  QOR_DB_FIELD_CTOR(TDBText)
  SetAutoSize(false);
  // With accelerators on, an ampersand in the field's text would be taken as a shortcut mark
  // instead of being shown.
  SetShowAccelChar(false);
}
QOR_DB_FIELD_COMMON(TDBText)
void TDBText::FreeOwned() {}

void TDBText::DataChange(TObject*) {
  // This control only displays: it binds no OnUpdateData and does not call Edit.
  if (!FDataLink) return;
  SetText(FDataLink->Field() ? FDataLink->Field()->DisplayText() : std::string());
}

// ---------------------------------------------------------------------------------------------
TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner) {
  QOR_DB_FIELD_CTOR(TDBMemo)
  FDataLink->OnEditingChange = BindNotify<&TDBMemo::EditingChange>(this);
  FDataLink->OnUpdateData = BindNotify<&TDBMemo::UpdateData>(this);
  // Unlocked by EditingChange, which asks for a loaded memo as well as an editing link.
  TCustomEdit::SetReadOnly(true);
}
QOR_DB_FIELD_COMMON(TDBMemo)
void TDBMemo::FreeOwned() {}

// Turning this on loads the current record's text at once. Turning it off leaves text already
// loaded in place until the next DataChange.
void TDBMemo::SetAutoDisplay(bool v) {
  if (FAutoDisplay == v) return;
  FAutoDisplay = v;
  if (v) LoadMemo();
}

void TDBMemo::LoadMemo() {
  // Only a blob field can be waiting to be loaded; DataChange fills the memo from other fields
  // directly.
  if (FMemoLoaded || !FDataLink || !FDataLink->Field() || !FDataLink->Field()->IsBlob()) return;
  SetText(FDataLink->Field()->AsString());
  // Set after SetText on purpose: Change ignores text that arrives while the memo is not loaded,
  // so loading does not mark the link as modified.
  FMemoLoaded = true;
  SetModified(false);
  EditingChange(nullptr);  // a loaded memo may be typed into
}

// FMemoLoaded tells real content from a placeholder. It is false without a field and while a blob
// shows its bracketed label, and the key handlers, Change and EditingChange rely on it to keep the
// label from being edited or saved.
void TDBMemo::DataChange(TObject*) {
  if (!FDataLink) return;
  TField* f = FDataLink->Field();
  if (!f) {
    SetText("");
    FMemoLoaded = false;
  } else if (f->IsBlob()) {
    // The second condition keeps loaded text when a repaint comes during editing. Without it, with
    // AutoDisplay off, starting to edit would swap the text for the label.
    if (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded)) {
      FMemoLoaded = true;
      SetText(f->AsString());
    } else {
      // Until asked for, a blob shows its label in brackets.
      SetText("(" + f->DisplayLabel() + ")");
      FMemoLoaded = false;
    }
  } else {
    // As in the edit control, raw text is shown only where it can be typed into.
    SetText(Focused() && FDataLink->CanModify() ? f->Text() : f->DisplayText());
    FMemoLoaded = true;
  }
  SetModified(false);
}

void TDBMemo::EditingChange(TObject*) {
  // Editing alone does not unlock the memo, because typing into the placeholder would make the
  // label part of the field's content.
  if (FDataLink) TCustomEdit::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded));
}

// Needs no check for the placeholder: the link calls it only after Modified, which Change
// withholds while the memo is not loaded.
void TDBMemo::UpdateData(TObject*) { FDataLink->Field()->SetAsStringValue(GetText()); }

void TDBMemo::Change() {
  if (FDataLink && FMemoLoaded) FDataLink->Modified();
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // An unloaded memo refuses these keys outright, since they would cut into the placeholder.
  if (Key == VK_DELETE || Key == VK_BACK || (Key == VK_INSERT && Shift.Contains(ssShift))) {
    if (!FMemoLoaded || !FDataLink->Edit()) {
      Key = 0;
      return;
    }
  } else if (Key == VK_ESCAPE && FDataLink->Field()) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  TCustomMemo::KeyDown(Key, Shift);
}

void TDBMemo::KeyPress(std::string& Key) {
  // Enter is added to the typed keys because in a memo it inserts a line break and so changes the
  // value.
  if (IsTyped(Key) || Key == "\r" || Key == "\n") {
    if (!FMemoLoaded) {
      // The first key typed on a placeholder only loads the text and is then swallowed; the user
      // has not yet seen what it would be inserted into.
      LoadMemo();
      Key.clear();
      return;
    }
    if (!FDataLink->Field() || !FDataLink->Edit()) {
      Key.clear();
      return;
    }
  }
  TCustomMemo::KeyPress(Key);
}

void TDBMemo::DblClick() {
  if (!FMemoLoaded) LoadMemo();
  TCustomMemo::DblClick();
}

void TDBMemo::DoEnter() {
  if (!FMemoLoaded && FAutoDisplay) LoadMemo();
  TCustomMemo::DoEnter();
}

void TDBMemo::DoExit() {
  ExitWriting(this, FDataLink);
  TCustomMemo::DoExit();
}

// ---------------------------------------------------------------------------------------------
TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {
  QOR_DB_FIELD_CTOR(TDBCheckBox)
  FDataLink->OnUpdateData = BindNotify<&TDBCheckBox::UpdateData>(this);
  // An unbound box is unchecked, whereas a null value in a bound field is grayed.
  SetState(cbUnchecked);
}
QOR_DB_FIELD_COMMON(TDBCheckBox)
void TDBCheckBox::FreeOwned() {}

// Boolean fields map directly. Others compare their text with the two lists, the checked list
// first, so a value found in both counts as checked. Null, or text in neither list, gives the
// grayed state.
TCheckBoxState TDBCheckBox::FieldState() const {
  TField* f = FDataLink->Field();
  if (!f || f->IsNull()) return cbGrayed;
  if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
  const std::string text = f->Text();
  if (ValueIn(FValueCheck, text)) return cbChecked;
  if (ValueIn(FValueUncheck, text)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) {
  if (!FDataLink) return;
  SetState(FDataLink->Field() ? FieldState() : cbUnchecked);
}

// The reverse of FieldState, but not symmetric: with ValueChecked "Yes;Y" a field holding "Y"
// reads as checked, while checking the box writes "Yes". A grayed box sets the field to null.
void TDBCheckBox::UpdateData(TObject*) {
  TField* f = FDataLink->Field();
  if (State() == cbGrayed) {
    f->Clear();
  } else if (f->DataType() == ftBoolean) {
    f->SetAsBoolean(Checked());
  } else {
    f->SetText(FirstValue(Checked() ? FValueCheck : FValueUncheck));
  }
}

void TDBCheckBox::SetValueChecked(const std::string& v) {
  FValueCheck = v;
  // The same field text may mean another state under the new list, so the box is worked out again.
  if (FDataLink->Field()) DataChange(nullptr);
}

void TDBCheckBox::SetValueUnchecked(const std::string& v) {
  FValueUncheck = v;
  if (FDataLink->Field()) DataChange(nullptr);
}

void TDBCheckBox::Toggle() {
  // Edit goes first for two reasons: a refusal leaves the box as it was, and the repaint it causes
  // happens before the state is flipped. Modified comes last because entering edit mode clears the
  // flag.
  if (!FDataLink->Edit()) return;
  TCustomCheckBox::Toggle();
  FDataLink->Modified();
}

void TDBCheckBox::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FDataLink->Field()) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  TCustomCheckBox::KeyDown(Key, Shift);
}

void TDBCheckBox::DoExit() {
  ExitWriting(this, FDataLink);
  TCustomCheckBox::DoExit();
}

// ---------------------------------------------------------------------------------------------
TDBComboBox::TDBComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  QOR_DB_FIELD_CTOR(TDBComboBox)
  FDataLink->OnUpdateData = BindNotify<&TDBComboBox::UpdateData>(this);
}
QOR_DB_FIELD_COMMON(TDBComboBox)
void TDBComboBox::FreeOwned() {}

// Shows a value without it counting as input: FSetting makes Change return at once while the
// widget is being filled.
void TDBComboBox::SetComboText(const std::string& v) {
  FSetting = true;
  // An empty value skips the search and selects nothing, even if the list has an empty entry.
  const int i = v.empty() ? -1 : Items()->IndexOf(v);
  if (i >= 0) {
    SetItemIndex(i);
  } else {
    // A value outside the list is still shown. The selection is dropped before the text is set, so
    // that dropping it cannot disturb the text.
    SetItemIndex(-1);
    SetText(v);
  }
  FSetting = false;
}

void TDBComboBox::DataChange(TObject*) {
  // An open list is left alone, since a repaint would move the choice from under the user. The
  // text is brought up to date by a later DataChange.
  if (!FDataLink || DroppedDown()) return;
  SetComboText(FDataLink->Field() ? FDataLink->Field()->Text() : std::string());
}

void TDBComboBox::UpdateData(TObject*) { FDataLink->Field()->SetText(GetText()); }

void TDBComboBox::Change() {
  // While FSetting is up the inherited Change is skipped too, so filling the control from the
  // record goes no further than this.
  if (FSetting) return;
  // Typing into a closed or unmodifiable dataset is put back.
  if (!FDataLink->Edit()) {
    FDataLink->Reset();
    return;
  }
  FDataLink->Modified();
  TCustomComboBox::Change();
}

void TDBComboBox::Select() {
  // Edit repaints the record: the picked entry is put back after it.
  const int picked = ItemIndex();
  if (!FDataLink->Edit()) {
    FDataLink->Reset();
    return;
  }
  // The flag also covers the inherited Select, so a Change fired from inside it is not handled as
  // typing. Modified follows by hand.
  FSetting = true;
  if (ItemIndex() != picked) SetItemIndex(picked);  // the pick is one change, not a typed one
  TCustomComboBox::Select();
  FSetting = false;
  FDataLink->Modified();
}

void TDBComboBox::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  // While the list is open, Escape and Enter go to the inherited handler, since they then concern
  // the list and not the record.
  if (Key == VK_ESCAPE && FDataLink->Field() && !DroppedDown()) {
    FDataLink->Reset();
    SelectAll();
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && FDataLink->Field() && !DroppedDown()) {
    FDataLink->UpdateRecord();
    Key = 0;
    return;
  }
  TCustomComboBox::KeyDown(Key, Shift);
}

void TDBComboBox::KeyPress(std::string& Key) {
  if (!TypedKeyAccepted(FDataLink, Key)) return;
  TCustomComboBox::KeyPress(Key);
}

void TDBComboBox::DoExit() {
  ExitWriting(this, FDataLink);
  TCustomComboBox::DoExit();
}

// ---------------------------------------------------------------------------------------------
TDBListBox::TDBListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  QOR_DB_FIELD_CTOR(TDBListBox)
  FDataLink->OnUpdateData = BindNotify<&TDBListBox::UpdateData>(this);
}
QOR_DB_FIELD_COMMON(TDBListBox)
void TDBListBox::FreeOwned() {}

void TDBListBox::DataChange(TObject*) {
  if (!FDataLink) return;
  FSetting = true;
  // Text that is not among the items gives -1 and leaves nothing selected. FSetting keeps a Click
  // caused by the new index from being taken for a user's choice.
  SetItemIndex(FDataLink->Field() ? Items()->IndexOf(FDataLink->Field()->Text()) : -1);
  FSetting = false;
}

void TDBListBox::UpdateData(TObject*) {
  // With nothing selected, empty text is written.
  FDataLink->Field()->SetText(ItemIndex() >= 0 ? Items()->Get(ItemIndex()) : std::string());
}

void TDBListBox::Click() {
  if (FSetting) return;
  // Say the field holds item 0 and the user clicks item 2. Edit repaints and moves the selection
  // back to 0, so the remembered 2 is set again under FSetting and then marked as modified. If
  // Edit is refused, Reset shows the field's item again.
  const int picked = ItemIndex();
  if (!FDataLink->Edit()) {
    FDataLink->Reset();
    return;
  }
  if (ItemIndex() != picked) {
    FSetting = true;
    SetItemIndex(picked);
    FSetting = false;
  }
  TCustomListBox::Click();
  FDataLink->Modified();
}

void TDBListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Editing starts before the inherited handler moves the selection. On refusal the box only takes
  // the focus and the selection does not move.
  if (!FDataLink->Edit()) {
    if (CanFocus()) SetFocus();
    return;
  }
  TCustomListBox::MouseDown(Button, Shift, X, Y);
}

void TDBListBox::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  switch (Key) {
    // In a list box these keys move the selection, which changes the value, so they need edit mode
    // just as typing does.
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      if (!FDataLink->Edit()) Key = 0;
      break;
    case VK_ESCAPE:
      if (FDataLink->Field()) {
        FDataLink->Reset();
        Key = 0;
      }
      break;
    default:
      break;
  }
  // A zeroed key was refused or already handled and must not reach the inherited handler, which
  // would move the selection.
  if (Key) TCustomListBox::KeyDown(Key, Shift);
}

void TDBListBox::DoExit() {
  ExitWriting(this, FDataLink);
  TCustomListBox::DoExit();
}

// ---------------------------------------------------------------------------------------------
TDBRadioGroup::TDBRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner), FValues(new TStringList()) {
  QOR_DB_FIELD_CTOR(TDBRadioGroup)
  FDataLink->OnUpdateData = BindNotify<&TDBRadioGroup::UpdateData>(this);
}
QOR_DB_FIELD_COMMON(TDBRadioGroup)
void TDBRadioGroup::FreeOwned() { delete FValues; }

void TDBRadioGroup::SetValues(TStrings* v) {
  // The strings are assigned into FValues and the pointer is not kept, because this control owns
  // its list and deletes it in FreeOwned.
  FValues->Assign(v);
  if (FDataLink->Field()) DataChange(nullptr);
}

// A non-empty entry in Values wins, then the button's caption, then nothing. With items "Low",
// "High" and a single value "L", the buttons stand for "L" and "High". The index must not be
// negative; both callers here see to that.
std::string TDBRadioGroup::ButtonValue(int index) const {
  if (index < FValues->Count() && !FValues->Get(index).empty()) return FValues->Get(index);
  if (index < Items()->Count()) return Items()->Get(index);
  return {};
}

void TDBRadioGroup::SetValue(const std::string& v) {
  // An equal value is skipped only if a button is selected. With none selected the search runs
  // again, since the buttons may have been added after the value was set.
  if (FValue == v && ItemIndex() >= 0) return;
  // Setting the index can fire Click, which returns at once while this flag is up. Both ways out
  // of the block lower it, or later clicks would be ignored.
  FInSetValue = true;
  try {
    int index = -1;
    for (int i = 0; i < Items()->Count(); ++i)
      if (ButtonValue(i) == v) {
        index = i;
        break;
      }
    if (ItemIndex() != index) SetItemIndex(index);
  } catch (...) {
    FInSetValue = false;
    throw;
  }
  FInSetValue = false;
  // Kept even if no button stands for it, so an unknown field value is remembered rather than
  // replaced by an empty one.
  FValue = v;
  if (OnChange.Assigned()) OnChange(this);
}

void TDBRadioGroup::Click() {
  if (FInSetValue || !FDataLink) return;
  // A choice on a dataset that cannot be modified is put back; Edit repaints the record, so the
  // choice is made again after it.
  const int picked = ItemIndex();
  // Without a field the group works as an ordinary one: no edit is asked for and the choice
  // stands.
  if (FDataLink->Field() && !FDataLink->Edit()) {
    FDataLink->Reset();
    return;
  }
  if (ItemIndex() != picked) {
    FInSetValue = true;
    SetItemIndex(picked);
    FInSetValue = false;
  }
  TCustomRadioGroup::Click();
  if (ItemIndex() >= 0) {
    FValue = ButtonValue(ItemIndex());
    if (OnChange.Assigned()) OnChange(this);
  }
  // Comes after Edit and the restored choice. An unbound group is not editing, so nothing is
  // marked.
  if (FDataLink->Editing()) FDataLink->Modified();
}

void TDBRadioGroup::DataChange(TObject*) {
  if (!FDataLink) return;
  SetValue(FDataLink->Field() ? FDataLink->Field()->Text() : std::string());
}

// FValue is written rather than the selected button's value; Click has already brought it up to
// date.
void TDBRadioGroup::UpdateData(TObject*) { FDataLink->Field()->SetText(FValue); }

void TDBRadioGroup::DoExit() {
  ExitWriting(this, FDataLink);
  TCustomRadioGroup::DoExit();
}

// ---------------------------------------------------------------------------------------------
TDBImage::TDBImage(TComponent* AOwner) : TCustomControl(AOwner), FPicture(new TPicture()) {
  QOR_DB_FIELD_CTOR(TDBImage)
  FDataLink->OnUpdateData = BindNotify<&TDBImage::UpdateData>(this);
  // Both loading and assigning a picture report here; FLoading tells PictureChanged which of them
  // it is.
  FPicture->OnChange = BindNotify<&TDBImage::PictureChanged>(this);
  // Paint fills the whole client area, so nothing behind the control needs drawing first.
  FControlStyle.Include(csOpaque);
  SetBounds(0, 0, 105, 105);
}
QOR_DB_FIELD_COMMON(TDBImage)
void TDBImage::FreeOwned() { delete FPicture; }

void TDBImage::SetPicture(TPicture* v) {
  // Edit first: the record it repaints would drop the new picture.
  if (FDataLink->Field() && !FDataLink->Edit()) return;
  // The change arrives in PictureChanged, which marks the link as modified so that the picture is
  // written later. Without a field the picture is simply shown.
  FPicture->Assign(v);
}

void TDBImage::SetStretch(bool v) {
  if (FStretch == v) return;
  FStretch = v;
  Invalidate();
}

void TDBImage::SetAutoDisplay(bool v) {
  if (FAutoDisplay == v) return;
  FAutoDisplay = v;
  if (v) LoadPicture();
}

void TDBImage::LoadPicture() {
  // FLoaded makes repeated calls cheap: a double click on a picture already shown does nothing
  // here.
  if (FLoaded || !FDataLink || !FDataLink->Field()) return;
  // Marks the coming change as the field's own, so PictureChanged does not report it as an edit.
  // It is lowered on failure too, or later user changes would go unnoticed.
  FLoading = true;
  try {
    const std::string data = FDataLink->Field()->IsNull() ? std::string() : FDataLink->Field()->AsString();
    // Null and empty data both mean no picture. The control still counts as loaded, so Paint
    // leaves the area blank instead of showing the label.
    if (data.empty()) {
      FPicture->Assign(nullptr);
    } else {
      TStringStream s(data);
      FPicture->LoadFromStream(&s);
    }
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
  // Set only after success, so data that fails to load leaves the label on display.
  FLoaded = true;
  Invalidate();
}

void TDBImage::DataChange(TObject*) {
  if (!FDataLink) return;
  // The old picture is dropped before anything is loaded, so a postponed or failed load cannot
  // leave the previous record's picture beside the new record. FLoading keeps the clearing from
  // counting as an edit.
  FLoading = true;
  FPicture->Assign(nullptr);
  FLoading = false;
  FLoaded = false;
  if (FAutoDisplay) LoadPicture();
  Invalidate();
}

void TDBImage::PictureChanged(TObject*) {
  if (FLoading || !FDataLink) return;
  // A picture put in while the record is edited is a change of the field.
  if (FDataLink->Editing()) FDataLink->Modified();
  // A picture supplied from outside is the current content: Paint must draw it instead of the
  // label, and LoadPicture must not replace it with the stored one.
  FLoaded = true;
  Invalidate();
}

void TDBImage::UpdateData(TObject*) {
  TField* f = FDataLink->Field();
  // No graphic becomes a null field rather than an empty stream.
  if (!FPicture->Graphic()) {
    f->Clear();
    return;
  }
  TStringStream s;
  FPicture->SaveToStream(&s);
  f->SetAsStringValue(s.DataString());
}

void TDBImage::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  // With AutoDisplay off, or after a failed load, the field's label stands in brackets, as in the
  // memo, until the picture is loaded.
  if (!FLoaded && FDataLink->Field()) {
    c->TextOut(4, 4, "(" + FDataLink->Field()->DisplayLabel() + ")");
    return;
  }
  if (TGraphic* g = FPicture->Graphic()) {
    if (FStretch)
      c->StretchDraw(ClientRect(), g);
    else
      c->Draw(0, 0, g);
  }
}

void TDBImage::DblClick() {
  LoadPicture();
  TCustomControl::DblClick();
}

void TDBImage::DoExit() {
  ExitWriting(this, FDataLink);
  TCustomControl::DoExit();
}

// ---------------------------------------------------------------------------------------------
void TLookupListLink::ActiveChanged() { FOwner->ListChanged(); }
// Opening, closing, data changes and layout changes all rebuild the list from scratch; there is no
// partial update.
void TLookupListLink::DataSetChanged() { FOwner->ListChanged(); }
void TLookupListLink::LayoutChanged() { FOwner->ListChanged(); }

// Rebuilds FTexts and FKeys, which run in parallel: entry i of both comes from the same row. The
// list shows first and the key second, because refilling the items loses the selection.
void TDBLookupControl::ListChanged() {
  // Reading the list moves its dataset: the events that reading fires are not a change.
  if (FListing) return;
  FListing = true;
  // Lowers FListing on each way out, including an exception from FieldByName or from the scan.
  // Left raised, it would make later list changes go unnoticed.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{FListing};
  // Emptied before the conditions are tested, so a closed source or a missing field name gives an
  // empty list rather than stale rows.
  FTexts.clear();
  FKeys.clear();
  TDataSet* ds = FListLink ? FListLink->DataSet() : nullptr;
  // The scan moves the list dataset's cursor, which must not happen in the middle of an edit or
  // insert, hence the demand for browse state.
  if (ds && FListLink->Active() && !FListField.empty() && !FKeyField.empty() && ds->State() == dsBrowse) {
    // Where ListField names several fields, only the first is shown.
    const std::vector<std::string> names = SplitFieldNames(FListField);
    TField* list = ds->FieldByName(names.empty() ? FListField : names.front());
    TField* key = ds->FieldByName(FKeyField);
    // The scan ends at the last row, so the place is remembered to put the cursor back. Controls
    // are disabled meanwhile, or others on the same dataset would follow it row by row.
    const TBookmark mark = ds->Bookmark();
    ds->DisableControls();
    try {
      for (ds->First(); !ds->Eof(); ds->Next()) {
        FTexts.push_back(list->DisplayText());
        FKeys.push_back(key->Value());
      }
      // The cursor returns before controls are enabled, so they wake on the record they showed. An
      // empty bookmark means there is no place to return to.
      if (!mark.empty()) ds->SetBookmark(mark);
    } catch (...) {
      // Each DisableControls needs its EnableControls, on failure too, or the other controls on
      // this dataset would stay frozen.
      ds->EnableControls();
      throw;
    }
    ds->EnableControls();
  }
  ShowList();
  ShowKey();
}

// A null or empty key matches nothing, not even a row whose key is null. With duplicate keys the
// first row wins, and -1 means not found.
int TDBLookupControl::IndexOfKey(const Variant& key) const {
  if (key.IsNull() || key.IsEmpty()) return -1;
  for (std::size_t i = 0; i < FKeys.size(); ++i)
    if (!FKeys[i].IsNull() && FKeys[i] == key) return int(i);
  return -1;
}

// Takes over a choice by its list position. False means nothing was taken: the index was outside
// the list, such as -1 for no selection, or the record could not be edited. Callers then restore
// the display with ShowKey.
bool TDBLookupControl::SelectIndex(TFieldDataLink* link, int index) {
  if (index < 0 || index >= int(FKeys.size())) return false;
  if (link->Field()) {
    if (!link->Edit()) {
      link->Reset();
      return false;
    }
    // The key goes to the field at once, as the classic lookup controls write it.
    link->Field()->SetValue(FKeys[std::size_t(index)]);
  }
  // Without a field the control still serves as a picker, and the choice lives in FKeyValue alone.
  FKeyValue = FKeys[std::size_t(index)];
  ShowKey();
  return true;
}

void TDBLookupControl::LookupDataChange(TFieldDataLink* link) {
  // No field gives a null key, which IndexOfKey turns into no selection.
  FKeyValue = link->Field() ? link->Field()->Value() : Null();
  ShowKey();
}

// Each list setter reads the list again, as source, text field and key field all shape it.
// SetKeyValue goes through SelectIndex, and so edits the record, only when a field is bound and
// the key is in the list; otherwise the key is held and shown but not written. DataChange needs
// both links, because the constructor binds it before FListLink exists.
#define QOR_LOOKUP_SETTERS(Class)                                       \
  void Class::SetListSource(TDataSource* v) {                           \
    if (v == FListLink->DataSource()) return;                           \
    FListLink->SetDataSource(v);                                        \
    if (v) v->FreeNotification(this);                                   \
    ListChanged();                                                      \
  }                                                                     \
  void Class::SetListField(const std::string& v) {                      \
    FListField = v;                                                     \
    ListChanged();                                                      \
  }                                                                     \
  void Class::SetKeyField(const std::string& v) {                       \
    FKeyField = v;                                                      \
    ListChanged();                                                      \
  }                                                                     \
  void Class::SetKeyValue(const Variant& v) {                           \
    const int i = IndexOfKey(v);                                        \
    if (i >= 0 && FDataLink->Field()) {                                 \
      SelectIndex(FDataLink, i);                                        \
      return;                                                           \
    }                                                                   \
    FKeyValue = v;                                                      \
    ShowKey();                                                          \
  }                                                                     \
  void Class::DataChange(TObject*) {                                    \
    if (FDataLink && FListLink) LookupDataChange(FDataLink);            \
  }

// The two removal tests are independent because one data source may serve as both data and list
// source. The destructor clears FListLink before deleting it: ListChanged, ShowList and ShowKey
// test that pointer, so late events find nothing to do. Since choices are written at once, there
// is no OnUpdateData to detach.
#define QOR_LOOKUP_COMMON(Class)                                                 \
  void Class::SetDataSource(TDataSource* v) {                                    \
    if (v == FDataLink->DataSource()) return;                                   \
    FDataLink->SetDataSource(v);                                                 \
    if (v) v->FreeNotification(this);                                            \
  }                                                                              \
  void Class::Notification(TComponent* AComponent, TOperation Operation) {       \
    inherited::Notification(AComponent, Operation);                              \
    if (Operation != opRemove) return;                                           \
    if (FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr); \
    if (FListLink && AComponent == FListLink->DataSource()) FListLink->SetDataSource(nullptr); \
  }                                                                              \
  Class::~Class() {                                                              \
    TFieldDataLink* link = FDataLink;                                            \
    FDataLink = nullptr;                                                         \
    link->OnDataChange = {};                                                     \
    delete link;                                                                 \
    TLookupListLink* list = FListLink;                                           \
    FListLink = nullptr;                                                         \
    delete list;                                                                 \
  }

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  QOR_DB_FIELD_CTOR(TDBLookupComboBox)
  FListLink = new TLookupListLink(this);
  // With this style the text cannot be typed, so a choice is a position in the list and therefore
  // an index into FKeys.
  SetStyle(csDropDownList);
}
QOR_LOOKUP_COMMON(TDBLookupComboBox)
QOR_LOOKUP_SETTERS(TDBLookupComboBox)

void TDBLookupComboBox::ShowList() {
  if (!FListLink) return;
  Items()->BeginUpdate();
  Items()->Clear();
  // Items must stay in the order of FTexts, because Select passes ItemIndex straight to
  // SelectIndex as an index into FKeys.
  for (const std::string& t : FTexts) Items()->Add(t);
  Items()->EndUpdate();
}

void TDBLookupComboBox::ShowKey() {
  if (!FListLink) return;
  // A key that is not in the list clears the selection, but FKeyValue keeps it, so it is selected
  // as soon as a rebuilt list contains it.
  SetItemIndex(IndexOfKey(FKeyValue));
}

void TDBLookupComboBox::Select() {
  // On refusal the widget already shows the new pick, so ShowKey returns it to the key still in
  // force.
  if (!SelectIndex(FDataLink, ItemIndex())) {
    ShowKey();
    return;
  }
  // Runs after the key has been stored, so inherited handling already sees the new value.
  TCustomComboBox::Select();
}

void TDBLookupComboBox::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FDataLink->Field() && !DroppedDown()) {
    FDataLink->Reset();
    Key = 0;
    return;
  }
  TCustomComboBox::KeyDown(Key, Shift);
}

TDBLookupListBox::TDBLookupListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  QOR_DB_FIELD_CTOR(TDBLookupListBox)
  FListLink = new TLookupListLink(this);
}
QOR_LOOKUP_COMMON(TDBLookupListBox)
QOR_LOOKUP_SETTERS(TDBLookupListBox)

void TDBLookupListBox::SetRowCount(int v) {
  // Row count and item height are both held to at least 1, so the height stays positive. Seven
  // rows of height 16 give 7 * 16 + 4 = 116; a count of 0 is stored as 1.
  FRowCount = std::max(1, v);
  SetHeight(FRowCount * std::max(1, ItemHeight()) + 4);
}

void TDBLookupListBox::ShowList() {
  if (!FListLink) return;
  // Refilling can disturb the selection; the flag keeps a Click that results from being taken as a
  // choice and written to the field.
  FSetting = true;
  Items()->BeginUpdate();
  Items()->Clear();
  for (const std::string& t : FTexts) Items()->Add(t);
  Items()->EndUpdate();
  FSetting = false;
}

void TDBLookupListBox::ShowKey() {
  if (!FListLink) return;
  FSetting = true;
  SetItemIndex(IndexOfKey(FKeyValue));
  FSetting = false;
}

void TDBLookupListBox::Click() {
  if (FSetting) return;
  // The same path as the combo box: an accepted choice is already in the field when the inherited
  // Click runs, and a refused one is shown as it was before.
  if (!SelectIndex(FDataLink, ItemIndex())) {
    ShowKey();
    return;
  }
  TCustomListBox::Click();
}

// ---------------------------------------------------------------------------------------------
void TNavDataLink::EditingChanged() {
  // Edit state refreshes the editing buttons, data changes refresh the movement and delete
  // buttons, and activation refreshes both groups.
  if (FNavigator) FNavigator->EditingChanged();
}
void TNavDataLink::DataSetChanged() {
  if (FNavigator) FNavigator->DataChanged();
}
void TNavDataLink::ActiveChanged() {
  if (FNavigator) FNavigator->ActiveChanged();
}

namespace {
// Indexed by TNavigateBtn, so the order here, in kNavResources and in the enumeration must stay
// the same. HintsChanged falls back to these texts.
const char* const kNavHints[TDBNavigator::ButtonCount] = {
    "Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись", "Вставить запись",
    "Удалить запись", "Изменить запись", "Сохранить изменения", "Отменить изменения", "Обновить данные"};
// InitDBCtrlsUnit registers the pictures under these names and the navigator's constructor looks
// them up by the same index.
const char* const kNavResources[TDBNavigator::ButtonCount] = {
    "DBN_FIRST", "DBN_PRIOR", "DBN_NEXT", "DBN_LAST", "DBN_INSERT",
    "DBN_DELETE", "DBN_EDIT", "DBN_POST", "DBN_CANCEL", "DBN_REFRESH"};

// The navigator's glyphs: 11 by 11 pictures drawn here and kept as program resources (BMP), on a
// magenta ground the buttons leave transparent.
std::string NavGlyph(int kind) {
  constexpr int N = 11;
  bool px[N][N] = {};
  // Points outside the grid are dropped, so a shape may be drawn without checking its edges.
  auto set = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < N && y < N) px[y][x] = true;
  };
  auto triangle = [&](int x0, bool left) {  // 5 wide, 9 high
    for (int y = 1; y <= 9; ++y) {
      // Row widths run 1, 2, 3, 4, 5, 4, 3, 2, 1 for y = 1 to 9. Pointing left, each row is filled
      // from column x0 + 4 backwards, which puts the straight edge on the right.
      const int w = 5 - std::abs(y - 5);
      for (int i = 0; i < w; ++i) set(left ? x0 + 4 - i : x0 + i, y);
    }
  };
  switch (kind) {
    case nbFirst: for (int y = 1; y <= 9; ++y) set(2, y); triangle(4, true); break;
    case nbPrior: triangle(3, true); break;
    case nbNext: triangle(3, false); break;
    case nbLast: triangle(2, false); for (int y = 1; y <= 9; ++y) set(8, y); break;
    case nbInsert: for (int i = 1; i <= 9; ++i) { set(i, 5); set(5, i); set(i, 4); set(4, i); } break;
    case nbDelete: for (int i = 1; i <= 9; ++i) { set(i, 5); set(i, 4); } break;
    case nbEdit: for (int y = 3; y <= 7; ++y) for (int x = 5 - (y - 3); x <= 5 + (y - 3); ++x) set(x, y); break;
    // A tick two pixels thick: a short stroke down from (1,5) to (3,7), then a long one up from
    // (4,7) to (9,2).
    case nbPost: for (int i = 0; i < 3; ++i) { set(1 + i, 5 + i); set(1 + i, 6 + i); }
                 for (int i = 0; i < 6; ++i) { set(4 + i, 7 - i); set(4 + i, 8 - i); } break;
    case nbCancel: for (int i = 1; i <= 9; ++i) { set(i, i); set(i + 1, i); set(10 - i, i); set(11 - i, i); } break;
    case nbRefresh:
      for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
          // Squared distance from the centre (5,5), which gives a ring without square roots: (5,1)
          // has d = 16 and is drawn, (5,2) has 9 and (5,0) has 25 and are not. The upper right
          // quarter stays open for the arrow head drawn next.
          const int d = (x - 5) * (x - 5) + (y - 5) * (y - 5);
          if (d >= 12 && d <= 22 && !(x > 5 && y < 5)) set(x, y);
        }
      for (int i = 0; i < 4; ++i) set(6 + i, 1), set(9, 1 + i);
      break;
    default: break;
  }
  // A 24-bit BMP: rows bottom-up, each padded to four bytes.
  const int row = (N * 3 + 3) & ~3;
  const std::uint32_t size = 54 + std::uint32_t(row * N);
  std::string b(size, '\0');
  // Numbers are written low byte first, one byte at a time, as BMP requires, whatever the byte
  // order of the machine.
  auto put16 = [&](std::size_t at, std::uint32_t v) { b[at] = char(v & 0xFF); b[at + 1] = char((v >> 8) & 0xFF); };
  auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  // Pixels begin at byte 54, after the 14-byte file header and the 40-byte info header. Fields not
  // written here keep the zeros the string was filled with, including the one that says the data
  // is uncompressed.
  put32(10, 54);
  put32(14, 40);
  put32(18, N);
  put32(22, N);
  put16(26, 1);
  put16(28, 24);
  put32(34, std::uint32_t(row * N));
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // The positive height means bottom-up rows: y = 0 lands at 54 + 10 * 36 = 414 and y = 10 at
      // 54.
      const std::size_t at = 54 + std::size_t((N - 1 - y) * row + x * 3);
      const bool ink = px[y][x];
      b[at] = char(ink ? 0 : 255);      // blue
      // Green is 0 in both cases: ink is black (0, 0, 0) and the ground is magenta (255, 0, 255).
      b[at + 1] = char(ink ? 0 : 0);    // green
      b[at + 2] = char(ink ? 0 : 255);  // red
    }
  return b;
}

}  // namespace

TDBNavigator::TDBNavigator(TComponent* AOwner)
    : TCustomPanel(AOwner), FDataLink(new TNavDataLink(this)), FHints(new TStringList()) {
  FControlStyle.Exclude(csAcceptsControls);
  FControlStyle.Exclude(csSetCaption);
  SetBevelOuter(bvNone);
  SetCaption("");
  for (int i = 0; i < ButtonCount; ++i) {
    auto* b = new TSpeedButton(this);
    // A picture that is not registered leaves the button without a glyph and is no error.
    if (const std::string* glyph = FindResourceData(kNavResources[i])) {
      TStringStream data(*glyph);
      b->Glyph()->LoadFromStream(&data);
    }
    b->SetHint(kNavHints[i]);
    b->SetShowHint(true);
    // Buttons stay disabled until ActiveChanged finds an active dataset.
    b->SetEnabled(false);
    // The tag carries the TNavigateBtn value that ButtonClicked reads back, so it must not be used
    // for anything else.
    b->SetTag(i);
    b->OnClick = BindNotify<&TDBNavigator::ButtonClicked>(this);
    b->SetParent(this);
    FButtons[std::size_t(i)] = b;
    FVisibleButtons.Include(TNavigateBtn(i));
  }
  FHints->OnChange = BindNotify<&TDBNavigator::HintsChanged>(this);
  // The qualified call sets the size without the override, and the buttons are laid out once, just
  // below.
  TCustomPanel::SetBounds(0, 0, 241, 25);
  ArrangeButtons();
}

TDBNavigator::~TDBNavigator() {
  TNavDataLink* link = FDataLink;
  // Cleared before the link is deleted, so that its last events find a null pointer and return.
  // The buttons are not deleted here: they were created with this component as owner.
  FDataLink = nullptr;
  delete link;
  delete FHints;
}

void TDBNavigator::SetDataSource(TDataSource* v) {
  if (v == FDataLink->DataSource()) return;
  FDataLink->SetDataSource(v);
  if (v) v->FreeNotification(this);
  // Called directly, so the buttons match the new source, or its absence, without waiting for an
  // event from the link.
  ActiveChanged();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) {
    FDataLink->SetDataSource(nullptr);
    ActiveChanged();
  }
}

void TDBNavigator::SetVisibleButtons(TButtonSet v) {
  FVisibleButtons = v;
  // Hidden buttons continue to exist, so FButtons can still be indexed by TNavigateBtn and enabled
  // as usual.
  for (int i = 0; i < ButtonCount; ++i) FButtons[std::size_t(i)]->SetVisible(v.Contains(TNavigateBtn(i)));
  ArrangeButtons();
}

void TDBNavigator::SetHints(TStrings* v) { FHints->Assign(v); }

// Lines match buttons by position. A missing or empty line restores the default, so a single line
// changes the hint of the first button only.
void TDBNavigator::HintsChanged(TObject*) {
  for (int i = 0; i < ButtonCount; ++i) {
    const std::string h = i < FHints->Count() ? FHints->Get(i) : std::string();
    FButtons[std::size_t(i)]->SetHint(h.empty() ? kNavHints[i] : h);
  }
}

void TDBNavigator::SetFlat(bool v) {
  FFlat = v;
  for (TSpeedButton* b : FButtons) b->SetFlat(v);
}

void TDBNavigator::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  ArrangeButtons();
}

void TDBNavigator::ArrangeButtons() {
  // A resize that comes before the buttons are built has nothing to arrange.
  if (FButtons[0] == nullptr) return;
  int n = 0;
  for (int i = 0; i < ButtonCount; ++i) n += FVisibleButtons.Contains(TNavigateBtn(i)) ? 1 : 0;
  // With no visible button the width would be divided by zero below.
  if (n == 0) return;
  // Even widths; the pixels left over widen the first buttons by one each.
  const int w = Width() / n, extra = Width() % n;
  int x = 0, k = 0;
  for (int i = 0; i < ButtonCount; ++i) {
    if (!FVisibleButtons.Contains(TNavigateBtn(i))) continue;
    // The constructor's width of 241 with ten buttons gives w = 24 and extra = 1: one button of 25
    // and nine of 24 fill it exactly. k counts visible buttons only, so hidden ones use up none of
    // the extra pixels.
    const int bw = w + (k++ < extra ? 1 : 0);
    FButtons[std::size_t(i)]->SetBounds(x, 0, bw, Height());
    x += bw;
  }
}

void TDBNavigator::Loaded() {
  TCustomPanel::Loaded();
  ArrangeButtons();
  ActiveChanged();
}

void TDBNavigator::EnabledChanged() {
  TCustomPanel::EnabledChanged();
  ActiveChanged();
}

// Brings all the buttons up to date. A disabled navigator or a closed dataset switches everything
// off; otherwise the two partial refreshes cover the ten buttons between them.
void TDBNavigator::ActiveChanged() {
  if (!FDataLink) return;
  if (!(Enabled() && FDataLink->Active())) {
    for (TSpeedButton* b : FButtons) b->SetEnabled(false);
    return;
  }
  DataChanged();
  EditingChanged();
}

void TDBNavigator::DataChanged() {
  if (!FDataLink) return;
  const bool active = Enabled() && FDataLink->Active();
  TDataSet* ds = FDataLink->DataSet();
  // The dataset is touched only after active has been tested, since there may be none otherwise.
  const bool up = active && !ds->Bof();
  const bool down = active && !ds->Eof();
  FButtons[nbFirst]->SetEnabled(up);
  FButtons[nbPrior]->SetEnabled(up);
  FButtons[nbNext]->SetEnabled(down);
  FButtons[nbLast]->SetEnabled(down);
  // Bof and Eof together mean an empty dataset, where there is nothing to delete.
  FButtons[nbDelete]->SetEnabled(active && ds->CanModify() && !(ds->Bof() && ds->Eof()));
}

void TDBNavigator::EditingChanged() {
  if (!FDataLink) return;
  const bool active = Enabled() && FDataLink->Active();
  const bool canModify = active && FDataLink->DataSet()->CanModify();
  // Insert stays available during an edit, whereas Edit gives way to Post and Cancel. Refresh
  // needs only an open dataset, even one that cannot be modified.
  FButtons[nbInsert]->SetEnabled(canModify);
  FButtons[nbEdit]->SetEnabled(canModify && !FDataLink->Editing());
  FButtons[nbPost]->SetEnabled(canModify && FDataLink->Editing());
  FButtons[nbCancel]->SetEnabled(canModify && FDataLink->Editing());
  FButtons[nbRefresh]->SetEnabled(active);
}

void TDBNavigator::ButtonClicked(TObject* Sender) {
  // The cast is unchecked, so this handler may be bound only to the navigator's own buttons.
  auto* b = static_cast<TSpeedButton*>(Sender);
  BtnClick(TNavigateBtn(b->Tag()));
}

// Runs BeforeAction, the dataset call and OnClick, in that order. An exception from either of the
// first two skips what follows, so OnClick reports only actions that went through. It can also be
// called from code; an inactive dataset makes it do nothing.
void TDBNavigator::BtnClick(TNavigateBtn Index) {
  if (!FDataLink || !FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  if (BeforeAction.Assigned()) BeforeAction(this, Index);
  switch (Index) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbEdit: ds->Edit(); break;
    case nbCancel: ds->Cancel(); break;
    case nbPost: ds->Post(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbDelete:
      // Declining leaves without OnClick, although BeforeAction has already been called.
      if (FConfirmDelete && MessageDlg("Удалить запись?", mtConfirmation, mbOKCancel) != mrOk) return;
      ds->Delete();
      break;
  }
  if (OnClick.Assigned()) OnClick(this, Index);
}

// ---------------------------------------------------------------------------------------------
namespace {

// Adds the properties shared by the editing controls and returns the same builder, so that each
// class can go on chaining its own.
template <class C>
TClassBuilder<C>& FieldProps(TClassBuilder<C>& b) {
  return b.Prop("DataSource", &C::DataSource, &C::SetDataSource)
      .Prop("DataField", &C::DataField, &C::SetDataField)
      .Prop("Field", &C::Field)
      .Prop("ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(0);
}

}  // namespace

void InitDBCtrlsUnit() {
  static bool done = false;
  if (done) return;
  // Set before the work begins, so a call that comes back here during registration returns at
  // once.
  done = true;
  InitDBUnit();
  // Must happen before the first navigator is created, because its constructor looks the pictures
  // up only once.
  for (int i = 0; i < TDBNavigator::ButtonCount; ++i) RegisterResource(kNavResources[i], NavGlyph(i));
  // Names are listed in the order of the enumeration, as their position gives the value.
  RegisterEnumType<TNavigateBtn>("TNavigateBtn", {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete",
                                                  "nbEdit", "nbPost", "nbCancel", "nbRefresh"});
  RegisterSetType<TButtonSet>("TButtonSet");
  RegisterMethodType<TNavClick>("ENavClick", mkProcedure,
                                {{0, "Sender", "TObject"}, {0, "Button", "TNavigateBtn"}});
  {
    auto b = DefineClass<TDBEdit>();
    // Text mirrors the current record, so it is not stored with the form.
    FieldProps(b).Prop("Text", &TDBEdit::GetText, &TDBEdit::SetMaskedText).Type("TCaption").Stored(false);
  }
  {
    auto b = DefineClass<TDBText>();
    // Spelled out instead of using FieldProps, because a control that only displays publishes no
    // ReadOnly. The AutoSize default of 0 agrees with the constructor; the two must change
    // together, since a value equal to its default is left out when a form is saved.
    b.Prop("DataSource", &TDBText::DataSource, &TDBText::SetDataSource)
        .Prop("DataField", &TDBText::DataField, &TDBText::SetDataField)
        .Prop("Field", &TDBText::Field)
        .Prop("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize).Default(0);
  }
  {
    auto b = DefineClass<TDBMemo>();
    FieldProps(b).Prop("AutoDisplay", &TDBMemo::AutoDisplay, &TDBMemo::SetAutoDisplay).Default(1)
        .Method("LoadMemo", &TDBMemo::LoadMemo);
  }
  {
    auto b = DefineClass<TDBCheckBox>();
    FieldProps(b)
        .Prop("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked)
        .Prop("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked);
  }
  {
    auto b = DefineClass<TDBComboBox>();
    FieldProps(b);
  }
  {
    auto b = DefineClass<TDBListBox>();
    FieldProps(b);
  }
  {
    auto b = DefineClass<TDBRadioGroup>();
    // Value comes from the record and is not stored, while Values is part of the design and is.
    FieldProps(b)
        .Prop("Values", &TDBRadioGroup::Values, &TDBRadioGroup::SetValues)
        .Prop("Value", &TDBRadioGroup::Value, &TDBRadioGroup::SetValue).Stored(false)
        .Prop("OnChange", &TDBRadioGroup::OnChange, &TDBRadioGroup::OnChange);
  }
  {
    auto b = DefineClass<TDBImage>();
    FieldProps(b)
        .Prop("Picture", &TDBImage::Picture, &TDBImage::SetPicture).Stored(false)
        .Prop("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch).Default(0)
        .Prop("AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::SetAutoDisplay).Default(1)
        .Method("LoadPicture", &TDBImage::LoadPicture);
  }
  {
    auto b = DefineClass<TDBLookupComboBox>();
    // KeyValue follows the record and is not stored; the list source and its two field names are
    // what a form must keep.
    FieldProps(b)
        .Prop("ListSource", &TDBLookupComboBox::ListSource, &TDBLookupComboBox::SetListSource)
        .Prop("ListField", &TDBLookupComboBox::ListField, &TDBLookupComboBox::SetListField)
        .Prop("KeyField", &TDBLookupComboBox::KeyField, &TDBLookupComboBox::SetKeyField)
        .Prop("KeyValue", &TDBLookupComboBox::KeyValue, &TDBLookupComboBox::SetKeyValue).Stored(false)
        .Prop("DropDownRows", &TDBLookupComboBox::DropDownRows, &TDBLookupComboBox::SetDropDownRows).Default(8);
  }
  {
    auto b = DefineClass<TDBLookupListBox>();
    FieldProps(b)
        .Prop("ListSource", &TDBLookupListBox::ListSource, &TDBLookupListBox::SetListSource)
        .Prop("ListField", &TDBLookupListBox::ListField, &TDBLookupListBox::SetListField)
        .Prop("KeyField", &TDBLookupListBox::KeyField, &TDBLookupListBox::SetKeyField)
        .Prop("KeyValue", &TDBLookupListBox::KeyValue, &TDBLookupListBox::SetKeyValue).Stored(false)
        .Prop("RowCount", &TDBLookupListBox::RowCount, &TDBLookupListBox::SetRowCount).Default(7);
  }
  DefineClass<TDBNavigator>()
      .Prop("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource)
      .Prop("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
      .Prop("Hints", &TDBNavigator::Hints, &TDBNavigator::SetHints)
      .Prop("Flat", &TDBNavigator::Flat, &TDBNavigator::SetFlat).Default(0)
      .Prop("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(1)
      .Prop("BeforeAction", &TDBNavigator::BeforeAction, &TDBNavigator::BeforeAction)
      .Prop("OnClick", &TDBNavigator::OnClick, &TDBNavigator::OnClick)
      .Method("BtnClick", &TDBNavigator::BtnClick);
  // Makes the classes known by name, which loading a form needs in order to create them.
  RegisterClasses({TDBEdit::StaticClass(), TDBText::StaticClass(), TDBMemo::StaticClass(),
                   TDBCheckBox::StaticClass(), TDBComboBox::StaticClass(), TDBListBox::StaticClass(),
                   TDBRadioGroup::StaticClass(), TDBImage::StaticClass(), TDBLookupListBox::StaticClass(),
                   TDBLookupComboBox::StaticClass(), TDBNavigator::StaticClass()});
}

}  // namespace qor

// This unit's macros end with it (units compile together in batches).
#undef QOR_DB_FIELD_COMMON
#undef QOR_DB_FIELD_CTOR
#undef QOR_LOOKUP_COMMON
#undef QOR_LOOKUP_SETTERS
