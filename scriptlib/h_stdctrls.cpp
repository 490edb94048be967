/*
 * Publishes the standard window controls to scripts through one constant table, which
 * RegisterStdCtrlsBindings passes to RegisterLines. Most lines bind a script name straight to a
 * member function of the control, so a script's read, write or call goes to the widget library
 * with no logic added here. The exceptions are the password character and the scroll bar's two
 * step sizes, whose types differ from what a script handles; small functions ahead of the table
 * convert them. Where a property is offered on a class but implemented by its ancestor, the table
 * uses On to name the class the script sees.
 */
#include "scriptlib/h_stdctrls.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/stdctrls.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// The password character travels as a text of one character; an empty text sets none.
std::string PasswordChar(TEdit* E) {
  // The character is copied to a local so that the one-character view has an address to point at,
  // and the local outlives the conversion. An asterisk comes back as a text of one byte, while the
  // black circle U+25CF takes three bytes in UTF-8, so the script must not take the byte length
  // for the number of characters. A zero character means that no masking is set and gives an empty
  // text.
  char16_t c = E->PasswordChar();
  return c ? Utf16ToUtf8(std::u16string_view(&c, 1)) : std::string();
}
void SetPasswordChar(TEdit* E, const std::string& V) {
  // The text is converted before it is looked at because the control holds a single UTF-16 unit.
  // One Cyrillic letter is two bytes in UTF-8 but one unit here, so a test on the bytes of V would
  // misjudge it.
  std::u16string w = Utf8ToUtf16(V);
  // A character beyond U+FFFF needs two units, and half of such a pair is no character. U+1F600,
  // for example, becomes 0xD83D 0xDE00; its first unit falls in the surrogate range and the call
  // raises. The empty text is tested first because w[0] is then not a character to judge. The
  // exception comes before the control is touched, so the old password character stays in force.
  if (!w.empty() && w[0] >= 0xD800 && w[0] <= 0xDFFF)
    throw EInvalidArgument("TEDIT.PASSWORDCHAR: the character of '" + V + "' does not fit a password character");
  // Only the first unit counts: "abc" sets the letter a, and whatever follows is ignored without
  // an error. The empty text sends zero, which PasswordChar reads back as an empty text, so the
  // pair is consistent in both directions.
  E->SetPasswordChar(w.empty() ? u'\0' : w[0]);
}

// The scroll bar's steps are 16-bit values.
int LargeChange(TScrollBar* S) { return S->LargeChange(); }
// The script's number is an int and is narrowed to the low 16 bits: 100 stays 100, but 65537
// arrives as 1. Values from -32768 to 32767 pass unchanged.
void SetLargeChange(TScrollBar* S, int V) { S->SetLargeChange(std::int16_t(V)); }
// Declared as int, like LargeChange, so that the getter and the setter present the same type to
// the script although the step is narrower.
int SmallChange(TScrollBar* S) { return S->SmallChange(); }
// The narrowing is the same as in SetLargeChange. MIN, MAX and POSITION have no such wrapper and
// go straight to the scroll bar's own setters.
void SetSmallChange(TScrollBar* S, int V) { S->SetSmallChange(std::int16_t(V)); }

// The classes come first, ahead of the members that belong to them, and the constants last.
// On<TLabel, ...> is needed because a pointer to an inherited member carries the type of the class
// that declares it; without it TLABEL.ALIGNMENT would be tied to the ancestor instead of TLabel.
// Get, Set and Method serve where the class named in the pointer is the one in the script name. A
// class after a colon, as in ITEMS:TStrings, is the type of the object the property yields.
// Constants take their values from the library's enumerations, so they cannot drift from them.
constexpr TBindLine Lines[] = {
    Classes<TMemo, TEdit, TLabel, TButton, TComboBox, TScrollBar, TListBox, TCustomListBox, TRadioButton,
            TCheckBox, TCustomComboBox, TButton, TCustomEdit, TGroupBox, TCustomLabel>(),
    Func("TGROUPBOX.CREATE", "0", Constructor<TGroupBox>),
    Func("TCUSTOMLABEL.CREATE", "0", Constructor<TCustomLabel>),
    Prop("TLABEL.ALIGNMENT", On<TLabel, &TCustomLabel::Alignment>, On<TLabel, &TCustomLabel::SetAlignment>),
    Prop("TLABEL.AUTOSIZE", On<TLabel, &TCustomLabel::AutoSize>, On<TLabel, &TCustomLabel::SetAutoSize>),
    Prop("TLABEL.FOCUSCONTROL:TWinControl", On<TLabel, &TCustomLabel::FocusControl>,
         On<TLabel, &TCustomLabel::SetFocusControl>),
    Prop("TLABEL.SHOWACCELCHAR", On<TLabel, &TCustomLabel::ShowAccelChar>,
         On<TLabel, &TCustomLabel::SetShowAccelChar>),
    Prop("TLABEL.TRANSPARENT", On<TLabel, &TCustomLabel::Transparent>, On<TLabel, &TCustomLabel::SetTransparent>),
    Prop("TLABEL.WORDWRAP", On<TLabel, &TCustomLabel::WordWrap>, On<TLabel, &TCustomLabel::SetWordWrap>),
    Func("TCUSTOMEDIT.CREATE", "0", Constructor<TCustomEdit>),
    Proc("TCUSTOMEDIT.CLEAR", "2", Method<&TCustomEdit::Clear>),
    Proc("TCUSTOMEDIT.CLEARSELECTION", "2", Method<&TCustomEdit::ClearSelection>),
    Proc("TCUSTOMEDIT.COPYTOCLIPBOARD", "2", Method<&TCustomEdit::CopyToClipboard>),
    Proc("TCUSTOMEDIT.CUTTOCLIPBOARD", "2", Method<&TCustomEdit::CutToClipboard>),
    Proc("TCUSTOMEDIT.PASTEFROMCLIPBOARD", "2", Method<&TCustomEdit::PasteFromClipboard>),
    Proc("TCUSTOMEDIT.SELECTALL", "2", Method<&TCustomEdit::SelectAll>),
    Prop("TCUSTOMEDIT.MODIFIED", Get<&TCustomEdit::Modified>, Set<&TCustomEdit::SetModified>),
    Prop("TCUSTOMEDIT.SELLENGTH", Get<&TCustomEdit::SelLength>, Set<&TCustomEdit::SetSelLength>),
    Prop("TCUSTOMEDIT.SELSTART", Get<&TCustomEdit::SelStart>, Set<&TCustomEdit::SetSelStart>),
    Prop("TCUSTOMEDIT.SELTEXT", Get<&TCustomEdit::SelText>, Set<&TCustomEdit::SetSelText>),
    Prop("TEDIT.AUTOSELECT", On<TEdit, &TCustomEdit::AutoSelect>, On<TEdit, &TCustomEdit::SetAutoSelect>),
    Prop("TEDIT.AUTOSIZE", On<TEdit, &TCustomEdit::AutoSize>, On<TEdit, &TCustomEdit::SetAutoSize>),
    Prop("TEDIT.BORDERSTYLE", On<TEdit, &TCustomEdit::BorderStyle>, On<TEdit, &TCustomEdit::SetBorderStyle>),
    Prop("TEDIT.CHARCASE", On<TEdit, &TCustomEdit::CharCase>, On<TEdit, &TCustomEdit::SetCharCase>),
    Prop("TEDIT.MAXLENGTH", On<TEdit, &TCustomEdit::MaxLength>, On<TEdit, &TCustomEdit::SetMaxLength>),
    Prop("TEDIT.PASSWORDCHAR", Get<&PasswordChar>, Set<&SetPasswordChar>),
    Prop("TEDIT.READONLY", On<TEdit, &TCustomEdit::ReadOnly>, On<TEdit, &TCustomEdit::SetReadOnly>),
    Func("TCUSTOMMEMO.CREATE", "0", Constructor<TCustomMemo>),
    Prop("TCUSTOMMEMO.LINES:TStrings", Get<&TCustomMemo::Lines>, Set<&TCustomMemo::SetLines>),
    Prop("TMEMO.ALIGNMENT", On<TMemo, &TCustomMemo::Alignment>, On<TMemo, &TCustomMemo::SetAlignment>),
    Prop("TMEMO.SCROLLBARS", On<TMemo, &TCustomMemo::ScrollBars>, On<TMemo, &TCustomMemo::SetScrollBars>),
    Prop("TMEMO.WANTRETURNS", On<TMemo, &TCustomMemo::WantReturns>, On<TMemo, &TCustomMemo::SetWantReturns>),
    Prop("TMEMO.WANTTABS", On<TMemo, &TCustomMemo::WantTabs>, On<TMemo, &TCustomMemo::SetWantTabs>),
    Prop("TMEMO.WORDWRAP", On<TMemo, &TCustomMemo::WordWrap>, On<TMemo, &TCustomMemo::SetWordWrap>),
    Proc("TCUSTOMCOMBOBOX.SELECTALL", "2", Method<&TCustomComboBox::SelectAll>),
    Prop("TCUSTOMCOMBOBOX.DROPPEDDOWN", Get<&TCustomComboBox::DroppedDown>, Set<&TCustomComboBox::SetDroppedDown>),
    Prop("TCUSTOMCOMBOBOX.ITEMS:TStrings", Get<&TCustomComboBox::Items>, Set<&TCustomComboBox::SetItems>),
    Prop("TCUSTOMCOMBOBOX.ITEMINDEX", Get<&TCustomComboBox::ItemIndex>, Set<&TCustomComboBox::SetItemIndex>),
    Prop("TCUSTOMCOMBOBOX.SELLENGTH", Get<&TCustomComboBox::SelLength>, Set<&TCustomComboBox::SetSelLength>),
    Prop("TCUSTOMCOMBOBOX.SELSTART", Get<&TCustomComboBox::SelStart>, Set<&TCustomComboBox::SetSelStart>),
    Prop("TCUSTOMCOMBOBOX.SELTEXT", Get<&TCustomComboBox::SelText>, Set<&TCustomComboBox::SetSelText>),
    Prop("TCOMBOBOX.STYLE", On<TComboBox, &TCustomComboBox::Style>, On<TComboBox, &TCustomComboBox::SetStyle>),
    Prop("TCOMBOBOX.ITEMHEIGHT", On<TComboBox, &TCustomComboBox::ItemHeight>,
         On<TComboBox, &TCustomComboBox::SetItemHeight>),
    Prop("TCOMBOBOX.MAXLENGTH", On<TComboBox, &TCustomComboBox::MaxLength>,
         On<TComboBox, &TCustomComboBox::SetMaxLength>),
    Prop("TCOMBOBOX.SORTED", On<TComboBox, &TCustomComboBox::Sorted>, On<TComboBox, &TCustomComboBox::SetSorted>),
    Func("TBUTTON.CREATE", "0", Constructor<TButton>),
    Proc("TBUTTON.CLICK", "2", Method<&TButton::Click>),
    Prop("TBUTTON.CANCEL", Get<&TButton::Cancel>, Set<&TButton::SetCancel>),
    Prop("TBUTTON.DEFAULT", Get<&TButton::Default>, Set<&TButton::SetDefault>),
    Prop("TBUTTON.MODALRESULT", Get<&TButton::ModalResult>, Set<&TButton::SetModalResult>),
    Prop("TCHECKBOX.ALIGNMENT", On<TCheckBox, &TCustomCheckBox::Alignment>,
         On<TCheckBox, &TCustomCheckBox::SetAlignment>),
    Prop("TCHECKBOX.ALLOWGRAYED", On<TCheckBox, &TCustomCheckBox::AllowGrayed>,
         On<TCheckBox, &TCustomCheckBox::SetAllowGrayed>),
    Prop("TCHECKBOX.CHECKED", On<TCheckBox, &TCustomCheckBox::Checked>, On<TCheckBox, &TCustomCheckBox::SetChecked>),
    Prop("TCHECKBOX.STATE", On<TCheckBox, &TCustomCheckBox::State>, On<TCheckBox, &TCustomCheckBox::SetState>),
    Func("TRADIOBUTTON.CREATE", "0", Constructor<TRadioButton>),
    Prop("TRADIOBUTTON.ALIGNMENT", Get<&TRadioButton::Alignment>, Set<&TRadioButton::SetAlignment>),
    Func("TCUSTOMLISTBOX.CREATE", "0", Constructor<TCustomListBox>),
    Proc("TCUSTOMLISTBOX.CLEAR", "2", Method<&TCustomListBox::Clear>),
    Prop("TCUSTOMLISTBOX.ITEMS:TStrings", Get<&TCustomListBox::Items>, Set<&TCustomListBox::SetItems>),
    Prop("TCUSTOMLISTBOX.ITEMINDEX", Get<&TCustomListBox::ItemIndex>, Set<&TCustomListBox::SetItemIndex>),
    Prop("TCUSTOMLISTBOX.TOPINDEX", Get<&TCustomListBox::TopIndex>, Set<&TCustomListBox::SetTopIndex>),
    Prop("TLISTBOX.COLUMNS", On<TListBox, &TCustomListBox::Columns>, On<TListBox, &TCustomListBox::SetColumns>),
    Prop("TLISTBOX.EXTENDEDSELECT", On<TListBox, &TCustomListBox::ExtendedSelect>,
         On<TListBox, &TCustomListBox::SetExtendedSelect>),
    Prop("TLISTBOX.INTEGRALHEIGHT", On<TListBox, &TCustomListBox::IntegralHeight>,
         On<TListBox, &TCustomListBox::SetIntegralHeight>),
    Prop("TLISTBOX.ITEMHEIGHT", On<TListBox, &TCustomListBox::ItemHeight>,
         On<TListBox, &TCustomListBox::SetItemHeight>),
    Prop("TLISTBOX.MULTISELECT", On<TListBox, &TCustomListBox::MultiSelect>,
         On<TListBox, &TCustomListBox::SetMultiSelect>),
    Prop("TLISTBOX.SORTED", On<TListBox, &TCustomListBox::Sorted>, On<TListBox, &TCustomListBox::SetSorted>),
    Prop("TLISTBOX.STYLE", On<TListBox, &TCustomListBox::Style>, On<TListBox, &TCustomListBox::SetStyle>),
    Func("TSCROLLBAR.CREATE", "0", Constructor<TScrollBar>),
    Prop("TSCROLLBAR.KIND", Get<&TScrollBar::Kind>, Set<&TScrollBar::SetKind>),
    Prop("TSCROLLBAR.LARGECHANGE", Get<&LargeChange>, Set<&SetLargeChange>),
    Prop("TSCROLLBAR.MAX", Get<&TScrollBar::Max>, Set<&TScrollBar::SetMax>),
    Prop("TSCROLLBAR.MIN", Get<&TScrollBar::Min>, Set<&TScrollBar::SetMin>),
    Prop("TSCROLLBAR.POSITION", Get<&TScrollBar::Position>, Set<&TScrollBar::SetPosition>),
    Prop("TSCROLLBAR.SMALLCHANGE", Get<&SmallChange>, Set<&SetSmallChange>),
    Const("taLeftJustify", taLeftJustify),
    Const("taCenter", taCenter),
    Const("taRightJustify", taRightJustify),
    Const("ecUpperCase", ecUpperCase),
    Const("ecLowerCase", ecLowerCase),
    Const("ecNormal", ecNormal),
    Const("ssNone", ssNone),
    Const("ssHorizontal", ssHorizontal),
    Const("ssVertical", ssVertical),
    Const("ssBoth", ssBoth),
    Const("csDropDown", csDropDown),
    Const("csSimple", csSimple),
    Const("csDropDownList", csDropDownList),
    Const("csOwnerDrawFixed", csOwnerDrawFixed),
    Const("csOwnerDrawVariable", csOwnerDrawVariable),
    Const("cbUnchecked", cbUnchecked),
    Const("cbChecked", cbChecked),
    Const("cbGrayed", cbGrayed),
    Const("lbStandard", lbStandard),
    Const("lbOwnerDrawFixed", lbOwnerDrawFixed),
    Const("lbOwnerDrawVariable", lbOwnerDrawVariable),
};

}  // namespace

// A new control property needs only a line in the table, or a converting function as well when its
// type does not suit scripts; this call stays as it is.
void RegisterStdCtrlsBindings() { RegisterLines(Lines); }

}  // namespace qor
