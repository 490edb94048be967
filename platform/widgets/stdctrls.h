/*
 * Declares the standard controls, from labels and buttons to list boxes and scroll bars, as
 * classes that keep their properties in fields. A class that overrides WidgetKind stands for a
 * native widget: its setters change the fields, InitializePeer is the hook for a new widget, and
 * user input comes back through message methods such as CNCommand or through NativeTextChanged.
 * The label, panel, group box and list box override Paint and draw themselves. Memo lines, combo
 * entries and list box items are TStrings descendants tied to their control, so editing the list
 * is a way of editing the control.
 */
#pragma once
// The simplest controls the kernel needs to be shown and tested: a label, a push button, a
// one-line edit and a panel.

#include <string>
#include <vector>

#include "platform/classes/strings.h"
#include "platform/widgets/controls.h"

namespace qor {

// Text measured with the control's font (real glyph metrics once a backend measures text).
TSize MeasureText(const TFont* font, const std::string& text);
// The size of text broken into lines at blanks (and at line breaks) to fit width; a word longer
// than the width keeps a line of its own.
TSize MeasureWrappedText(const TFont* font, const std::string& text, int width);
// The lines MeasureWrappedText makes.
std::vector<std::string> WrapText(const TFont* font, const std::string& text, int width);

class TCustomLabel : public TGraphicControl {
  // Names the class and its direct base. Both must agree with the class head, so a change of base
  // has to be made in two places.
  QOR_CLASS(TCustomLabel, TGraphicControl)
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TTextLayout v);
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool v);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool v);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool v);
  bool ShowAccelChar() const noexcept { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  TWinControl* FocusControl() const noexcept { return FFocusControl; }
  void SetFocusControl(TWinControl* v);
  // A graphic control has no window of its own, so the label appears only as what this draws on
  // the parent's surface.
  void Paint() override;
  // Sizes the label to its text when AutoSize is on; a word-wrapping label keeps its width (or
  // Constraints.MaxWidth when that is narrower) and takes the height of its wrapped lines.
  void AdjustSize();

 protected:
  // The text and the font both decide the measured size, so a change of either can leave an
  // auto-sized label with outdated bounds.
  void TextChanged() override;
  void FontChanged() override;
  // While a form loads, properties arrive one after another, so a size worked out halfway could
  // rest on the wrong font or text. By this call they have all been read.
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  // On from the start, so bounds given to a new label last only until AdjustSize next runs. Turn
  // it off first when a fixed size is wanted.
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
  bool FShowAccelChar = true;
  // Points to a control the label does not own. It must be null again before that control is
  // destroyed, and Notification is where a component hears of such a removal.
  TWinControl* FFocusControl = nullptr;
};
// Adds no state or behaviour and inherits the constructor. A change made in TCustomLabel therefore
// reaches every TLabel, and the same split is used for the other TCustom classes here.
class TLabel : public TCustomLabel {
  QOR_CLASS(TLabel, TCustomLabel)
  using TCustomLabel::TCustomLabel;
};

// The common base of push buttons, check boxes and radio buttons. It adds nothing to TWinControl
// except a type by which code can recognise all three.
class TButtonControl : public TWinControl {
  QOR_CLASS(TButtonControl, TWinControl)
  explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
  QOR_CLASS(TButton, TButtonControl)
  explicit TButton(TComponent* AOwner);
  // Sets the form's ModalResult to the button's, then the classic click.
  void Click() override;
  bool Default() const noexcept { return FDefault; }
  // Stores the flag and does nothing more, so the new value counts from the next time somebody
  // reads Default. SetCancel and SetModalResult work the same way.
  void SetDefault(bool v) { FDefault = v; }
  bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  int ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(int v) { FModalResult = v; }
  // A question, not an action: it is const, and its answer says whether the control wants the key
  // for itself. The handling belongs in the key and message methods.
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::Button; }
  // A native control reports to its parent window, and the CN message is that report passed back
  // to the control, so the button can deal with its own click.
  void CNCommand(TMessage& m);
  // Dialog keys are also offered to controls without the focus. Default and Cancel depend on this,
  // because Enter and Escape are usually pressed while another control has the focus.
  void CMDialogKey(TMessage& m);
  void CMDialogChar(TMessage& m);

 public:
  // Static because handlers belong to the class and not to one button. A message method added to
  // this class needs an entry there as well as a declaration.
  static void RegisterHandlers();

 private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
};

enum TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
  QOR_CLASS(TCustomEdit, TWinControl)
  explicit TCustomEdit(TComponent* AOwner);
  TEditCharCase CharCase() const noexcept { return FCharCase; }
  // Converts the text at once and everything typed later.
  void SetCharCase(TEditCharCase v);
  bool AutoSize() const noexcept { return FAutoSize; }
  // Keeps the height of one line of the font (with the frame).
  void SetAutoSize(bool v);
  // Replaces the selection (or inserts at the caret) and puts the caret after the new text.
  void SetSelText(const std::string& v);
  // Deletes by replacing the selection with nothing. With the text "abcd", SelStart 1 and
  // SelLength 2, it leaves "ad" and the caret at 1. With no selection it inserts an empty string,
  // so the text stays the same.
  void ClearSelection() { SetSelText(""); }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool v);
  int MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int v);
  // One character (UTF-16, as the classic Char), 0 for none.
  char16_t PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(char16_t v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  // Only the field changes here. Compare TCustomPanel and TCustomListBox, whose setters of the
  // same name are not inline.
  void SetBorderStyle(TBorderStyle v) { FBorderStyle = v; }
  bool AutoSelect() const noexcept { return FAutoSelect; }
  void SetAutoSelect(bool v) { FAutoSelect = v; }
  // Character positions (not bytes).
  int SelStart() const;
  void SetSelStart(int v);
  int SelLength() const;
  void SetSelLength(int v);
  std::string SelText() const;
  void SelectAll();
  // Empties the whole text whatever is selected, unlike ClearSelection, and goes through SetText
  // like any other assignment.
  void Clear() { SetText(""); }
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool v) { FModified = v; }
  TNotifyEvent OnChange;
  void NativeTextChanged(const std::string& text) override;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::Edit; }
  void InitializePeer() override;
  // This and NativeTextChanged are two separate entries: one is the hook for a change of the
  // control's text, the other receives text coming from the native widget. Code that must see
  // every change has to consider both.
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;
  virtual void Change();
  void AdjustHeight();
  // Returns a converted copy and leaves the control alone, so the caller must store the result for
  // it to have any effect.
  std::string ApplyCharCase(const std::string& s) const;

 private:
  TEditCharCase FCharCase = ecNormal;
  bool FAutoSize = true;
  bool FReadOnly = false;
  int FMaxLength = 0;
  char16_t FPasswordChar = 0;
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoSelect = true;
  bool FModified = false;
  // Counted in characters, while the text is a std::string counted in bytes. Convert before using
  // them as string offsets: behind one two-byte character, position 1 is byte 2.
  int FSelStart = 0, FSelLength = 0;
};
class TEdit : public TCustomEdit {
  QOR_CLASS(TEdit, TCustomEdit)
  using TCustomEdit::TCustomEdit;
};


class TCustomPanel : public TCustomControl {
  QOR_CLASS(TCustomPanel, TCustomControl)
  explicit TCustomPanel(TComponent* AOwner);
  TGraphicsBevelCut BevelInner() const noexcept { return FBevelInner; }
  void SetBevelInner(TGraphicsBevelCut v);
  TGraphicsBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TGraphicsBevelCut v);
  int BevelWidth() const noexcept { return FBevelWidth; }
  void SetBevelWidth(int v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  void Paint() override;

 protected:
  // Rect is both input and output: it arrives as the area so far and is changed in place, so that
  // child controls are laid out inside what remains.
  void AdjustClientRect(TRect& Rect) override;

 private:
  TGraphicsBevelCut FBevelInner = bvNone;
  TGraphicsBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
  TAlignment FAlignment = taCenter;
};
class TPanel : public TCustomPanel {
  QOR_CLASS(TPanel, TCustomPanel)
  using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------------------------
// The lines of a memo: a live view of its text.
class TCustomMemo;
// Holds no lines of its own, only the memo, so lines are cut from the memo's text when asked for.
// A long loop over Get may repeat that work for each line; copying the lines out first avoids it.
class TMemoStrings : public TStrings {
  QOR_CLASS(TMemoStrings, TStrings)
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  int GetCount() const override;
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  std::string GetText() const override;
  void SetText(std::string_view text) override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  std::vector<std::string> Split() const;
  // Takes the complete list and not a single change, so a caller must pass the untouched lines
  // along with the edited one.
  void Join(const std::vector<std::string>& lines);
  // Not owned. The memo must outlive this object, since nothing here keeps it alive.
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
  QOR_CLASS(TCustomMemo, TCustomEdit)
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  // The memo keeps ownership. Callers may edit through the pointer but must not delete it or use
  // it after the memo is gone.
  TStrings* Lines() const noexcept { return FLines; }
  // Copies the contents of v into the memo's own list. The FLines object stays the same, so
  // pointers got from Lines remain good and v still belongs to the caller.
  void SetLines(TStrings* v) { FLines->Assign(v); }
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  bool WantReturns() const noexcept { return FWantReturns; }
  void SetWantReturns(bool v) { FWantReturns = v; }
  bool WantTabs() const noexcept { return FWantTabs; }
  void SetWantTabs(bool v) { FWantTabs = v; }
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;
  void NativeTextChanged(const std::string& text) override;

 protected:
  // Lets the line view reach the memo's private and protected members, such as FLinesUpdating,
  // without making them public.
  friend class TMemoStrings;
  TWidgetKind WidgetKind() const override { return TWidgetKind::Memo; }
  // Replaces the version in TCustomEdit, so the settings handled there reach a memo's widget only
  // when that version is called too.
  void InitializePeer() override;
  void PushScrollBars();

 private:
  // Has no initial value here, so the constructor must set it before SetLines can run, as that
  // dereferences it without a test.
  TMemoStrings* FLines;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  int FLinesUpdating = 0;
};
class TMemo : public TCustomMemo {
  QOR_CLASS(TMemo, TCustomMemo)
  using TCustomMemo::TCustomMemo;
};

// ---------------------------------------------------------------------------------------------
enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
  QOR_CLASS(TCustomCheckBox, TButtonControl)
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState State() const noexcept { return FState; }
  // Fires OnClick when the state changes (not while loading).
  void SetState(TCheckBoxState v);
  // A grayed box also answers false. Use State where unchecked and grayed must be told apart.
  bool Checked() const noexcept { return FState == cbChecked; }
  // Can never produce cbGrayed. Writing Checked back is therefore not neutral: a grayed box reads
  // false, and SetChecked(false) turns it into cbUnchecked.
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const noexcept { return FAllowGrayed; }
  // Changes only what is allowed from now on. A box that is already grayed keeps that state when
  // this is turned off.
  void SetAllowGrayed(bool v) { FAllowGrayed = v; }
  // Where the caption stands: taRightJustify (the default) puts it right of the box.
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v) { FAlignment = v; }
  // The user's click: unchecked, checked, grayed (when allowed), unchecked.
  virtual void Toggle();

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::CheckBox; }
  void InitializePeer() override;
  void CNCommand(TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
};
class TCheckBox : public TCustomCheckBox {
  QOR_CLASS(TCheckBox, TCustomCheckBox)
  using TCustomCheckBox::TCustomCheckBox;
};

class TRadioButton : public TButtonControl {
  QOR_CLASS(TRadioButton, TButtonControl)
  explicit TRadioButton(TComponent* AOwner);
  // The parent defines the group, so two independent sets of radio buttons need two parents, for
  // example two group boxes.
  bool Checked() const noexcept { return FChecked; }
  // Checking unchecks the radio buttons beside it (same parent) and fires OnClick.
  void SetChecked(bool v);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v) { FAlignment = v; }

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::RadioButton; }
  void InitializePeer() override;
  void CNCommand(TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
};

// A frame with a caption around controls; the client area lies inside the frame.
class TCustomGroupBox : public TCustomControl {
  QOR_CLASS(TCustomGroupBox, TCustomControl)
  explicit TCustomGroupBox(TComponent* AOwner);
  void Paint() override;

 protected:
  // Narrows the area offered to children. It depends on the caption's font as well as the frame,
  // so a font change can move the controls inside.
  void AdjustClientRect(TRect& Rect) override;
  void TextChanged() override;
  void FontChanged() override;
};
class TGroupBox : public TCustomGroupBox {
  QOR_CLASS(TGroupBox, TCustomGroupBox)
  using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------------------------------------
// Items of a combo box or list box: lines with objects; sorted lists insert in order.
class TItemStrings : public TStrings {
  QOR_CLASS(TItemStrings, TStrings)
  explicit TItemStrings(TWinControl* Owner) : FControl(Owner) {}
  int GetCount() const override { return int(FItems.size()); }
  std::string Get(int index) const override;
  TObjectSlot GetSlot(int index) const override;
  void Put(int index, const std::string& s) override;
  void PutSlot(int index, const TObjectSlot& slot) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  // Returns the index where the item landed, which in a sorted list need not be the end. Adding
  // "b" to "a", "c" gives 1 and not 2, so use the result rather than Count - 1.
  int Add(const std::string& s) override;
  void Exchange(int a, int b) override;
  bool Sorted() const noexcept { return FSorted; }
  void SetSorted(bool v);
  // Called after every change (index: the item, -1 for many).
  std::function<void(int index, bool inserted, bool deleted)> OnChanged;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  void Notify(int index, bool inserted, bool deleted);
  struct TItem {
    std::string S;
    TObjectSlot Obj;
  };
  // A plain pointer to the control that the items belong to; the list does not own it.
  TWinControl* FControl;
  // Text and object share one record, so moving a record when sorting or exchanging keeps them
  // together.
  std::vector<TItem> FItems;
  bool FSorted = false;
  bool FPending = false;
};

// Used as members of TOwnerDrawState, a set, so several can hold at once, such as odSelected with
// odFocused.
enum TOwnerDrawStateFlag : std::uint8_t {
  odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
  odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;
struct TDrawItemEvent : TEvent<void(TWinControl*, int, TRect, TOwnerDrawState)> {
  using TEvent::TEvent;
};
// The last argument is a reference through which the handler gives its answer. Set it to a
// sensible height before the call, because a handler that does not touch it leaves that value
// standing.
struct TMeasureItemEvent : TEvent<void(TWinControl*, int, int&)> {
  using TEvent::TEvent;
};

enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
  QOR_CLASS(TCustomComboBox, TWinControl)
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items() const noexcept { return FItems; }
  void SetItems(TStrings* v) { FItems->Assign(v); }
  int ItemIndex() const noexcept { return FItemIndex; }
  // Selects the entry (its text becomes Text); fires nothing.
  void SetItemIndex(int v);
  TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TComboBoxStyle v);
  bool DroppedDown() const;
  void SetDroppedDown(bool v);
  // The flag lives in the item list and not in the control, so there is no second copy to keep in
  // step.
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool v) { FItems->SetSorted(v); }
  int MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int v);
  int ItemHeight() const noexcept { return FItemHeight; }
  // Zero and negative heights are ignored and the old one stays: on a new combo box,
  // SetItemHeight(0) leaves 16.
  void SetItemHeight(int v) { FItemHeight = v > 0 ? v : FItemHeight; }
  int DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(int v) { FDropDownCount = v; }
  bool AutoComplete() const noexcept { return FAutoComplete; }
  void SetAutoComplete(bool v) { FAutoComplete = v; }
  TEditCharCase CharCase() const noexcept { return FCharCase; }
  void SetCharCase(TEditCharCase v) { FCharCase = v; }
  int SelStart() const;
  void SetSelStart(int v);
  int SelLength() const;
  void SetSelLength(int v);
  std::string SelText() const;
  void SetSelText(const std::string& v);
  void SelectAll();
  void Clear();
  // A picked entry: Text, then OnClick, then OnSelect (OnChange when there is no OnSelect).
  virtual void Select();
  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  void NativeTextChanged(const std::string& text) override;
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::ComboBox; }
  void InitializePeer() override;
  void Loaded() override;
  void CNCommand(TMessage& m);
  virtual void Change();
  virtual void DropDown();
  virtual void CloseUp();
  // Has the argument list of TItemStrings::OnChanged, so a change of the entries can be passed on
  // as it is. Change both signatures together.
  void ItemsChanged(int index, bool inserted, bool deleted);

 public:
  static void RegisterHandlers();

 private:
  TItemStrings* FItems;
  // -1 means that no entry is selected. Text may still be present then, since an editable combo
  // box accepts words that are not in the list.
  int FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  int FMaxLength = 0;
  int FItemHeight = 16;
  int FDropDownCount = 8;
  bool FAutoComplete = true;
  TEditCharCase FCharCase = ecNormal;
  bool FDropped = false;
  int FSelStart = 0, FSelLength = 0;
};
class TComboBox : public TCustomComboBox {
  QOR_CLASS(TComboBox, TCustomComboBox)
  using TCustomComboBox::TCustomComboBox;
};

// ---------------------------------------------------------------------------------------------
enum TListBoxStyle : std::uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

// Painted through its canvas (so owner drawing gets our canvas), scrolled with a native bar.
class TCustomListBox : public TCustomControl {
  QOR_CLASS(TCustomListBox, TCustomControl)
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items() const noexcept { return FItems; }
  void SetItems(TStrings* v) { FItems->Assign(v); }
  int Count() const { return FItems->Count(); }
  int ItemIndex() const noexcept { return FItemIndex; }
  // Selects the item (and only it); fires nothing.
  void SetItemIndex(int v);
  int TopIndex() const noexcept { return FTopIndex; }
  void SetTopIndex(int v);
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool v);
  bool ExtendedSelect() const noexcept { return FExtendedSelect; }
  void SetExtendedSelect(bool v) { FExtendedSelect = v; }
  // Asks about one item, while ItemIndex gives a single position. With MultiSelect on, the two can
  // differ, so loop over Selected to collect the whole selection.
  bool Selected(int index) const;
  void SetSelected(int index, bool v);
  int SelCount() const;
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool v) { FItems->SetSorted(v); }
  int Columns() const noexcept { return FColumns; }
  void SetColumns(int v);
  bool IntegralHeight() const noexcept { return FIntegralHeight; }
  void SetIntegralHeight(bool v) { FIntegralHeight = v; }
  TListBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TListBoxStyle v);
  int ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(int v);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  // The item's rectangle in client coordinates (empty when it is scrolled out of a column).
  TRect ItemRect(int Index) const;
  // The item at a client point; -1 when none (Existing false: one past the end below the items).
  int ItemAtPos(TPoint Pos, bool Existing) const;
  void Clear();
  void SelectAll();
  void ClearSelection();
  // Height of item Index: OnMeasureItem for lbOwnerDrawVariable, else ItemHeight.
  int MeasuredHeight(int Index) const;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TNotifyEvent OnSelectionChange;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Key is passed by reference, so a handler can change it for the code that runs afterwards.
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  bool WantsKey(std::uint16_t Key, TShiftState Shift) const override;

 protected:
  // Draws one item: OnDrawItem for owner-drawn styles, else the text on the selection colour.
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  // Virtual, unlike the combo box's method, so a descendant with data of its own for each item can
  // follow insertions and deletions. An override should call this version too, or the base class
  // misses the change.
  virtual void ItemsChanged(int index, bool inserted, bool deleted);
  // The left part of an item kept for a check box (check list boxes).
  virtual int ItemIndent() const { return 0; }
  void AdjustClientRect(TRect& Rect) override;
  void BoundsChanged() override;
  void Loaded() override;
  void WMVScroll(TMessage& m);
  void WMHScroll(TMessage& m);
  void UpdateScrollBar();
  int VisibleRows() const;
  int RowsPerColumn() const;
  TRect Inner() const;
  // Selection by the user: ItemIndex, then OnClick.
  void UserSelect(int index, TShiftState Shift);

 public:
  static void RegisterHandlers();

 protected:
  TItemStrings* FItems;
  // Flags matched to items by index, so they must move with the items. If item 1 is selected and a
  // line is inserted at 0, the flag has to move to 2.
  std::vector<bool> FSelected;
  int FItemIndex = -1;
  int FTopIndex = 0;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  int FColumns = 0;
  bool FIntegralHeight = false;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  TBorderStyle FBorderStyle = bsSingle;
  int FAnchor = -1;
  int FPendingIndex = -1;
};
class TListBox : public TCustomListBox {
  QOR_CLASS(TListBox, TCustomListBox)
  using TCustomListBox::TCustomListBox;
};

// ---------------------------------------------------------------------------------------------
enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
enum TScrollCode : std::uint8_t {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};
struct TScrollEvent : TEvent<void(TObject*, TScrollCode, int&)> {
  using TEvent::TEvent;
};

class TScrollBar : public TWinControl {
  QOR_CLASS(TScrollBar, TWinControl)
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind Kind() const noexcept { return FKind; }
  void SetKind(TScrollBarKind v);
  int Min() const noexcept { return FMin; }
  // Passes the other two values on unchanged, so all range changes meet in SetParams. To move a
  // bar from 0..100 to 200..300, call SetParams once: SetMin(200) alone would pass a minimum of
  // 200 with a maximum of 100.
  void SetMin(int v) { SetParams(FPosition, v, FMax); }
  int Max() const noexcept { return FMax; }
  void SetMax(int v) { SetParams(FPosition, FMin, v); }
  int Position() const noexcept { return FPosition; }
  // A change of position fires OnChange (from code too).
  void SetPosition(int v) { SetParams(v, FMin, FMax); }
  int PageSize() const noexcept { return FPageSize; }
  void SetPageSize(int v);
  int SmallChange() const noexcept { return FSmallChange; }
  // Push takes no arguments and so works from the fields, which is why the assignment must come
  // first.
  void SetSmallChange(int v) { FSmallChange = v; Push(); }
  int LargeChange() const noexcept { return FLargeChange; }
  void SetLargeChange(int v) { FLargeChange = v; Push(); }
  void SetParams(int APosition, int AMin, int AMax);
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::ScrollBar; }
  void InitializePeer() override;
  void Loaded() override;
  virtual void Change();
  // ScrollPos is a reference, so an override or a handler can replace the proposed position before
  // it is used.
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);
  void CNScroll(TMessage& m);
  void Push();

 public:
  static void RegisterHandlers();

 private:
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0, FSmallChange = 1, FLargeChange = 1;
};

// An explicit call lets the program choose when this set-up runs; C++ leaves the order of static
// initialisers in different source files open.
void InitStdCtrlsUnit();

}  // namespace qor
