#include "scriptlib/h_dbctrls.h"

#include "platform/rtl/exceptions.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/dbgrids.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// The navigator performs a button's action as a click on it would: its own rules (the delete
// confirmation, a descendant's refusal) apply.
void BtnClick(TDBNavigator* N, int Button) {
  if (Button < nbFirst || Button > nbRefresh)
    throw EInvalidArgument("TDBNAVIGATOR.BTNCLICK: no navigator button has the ordinal " + std::to_string(Button));
  N->BtnClick(TNavigateBtn(Button));
}

// The lookup controls' key and text (the lookup side is a second base, not an object).
Variant ComboKeyValue(TDBLookupComboBox* C) { return C->KeyValue(); }
void SetComboKeyValue(TDBLookupComboBox* C, const Variant& V) { C->SetKeyValue(V); }
std::string ComboText(TDBLookupComboBox* C) { return C->GetText(); }
Variant ListKeyValue(TDBLookupListBox* C) { return C->KeyValue(); }
void SetListKeyValue(TDBLookupListBox* C, const Variant& V) { C->SetKeyValue(V); }

// The indexed string lists address the control's own list: an index outside it fails as the
// list fails. Values and hints are the exception on writing: they are the scripts' only way to
// these lists, and an empty line already means "the item's caption" or "the button's own hint",
// so a write that names an item of the group or a button of the navigator gets its line.
void WriteLine(TStrings* List, int Lines, int I, const std::string& V) {
  if (I >= 0 && I < Lines)
    while (List->Count() <= I) List->Add("");
  List->Put(I, V);
}
std::string ListBoxItem(TDBListBox* C, int I) { return C->Items()->Strings(I); }
void SetListBoxItem(TDBListBox* C, int I, const std::string& V) { C->Items()->Put(I, V); }
std::string ComboItem(TDBComboBox* C, int I) { return C->Items()->Strings(I); }
void SetComboItem(TDBComboBox* C, int I, const std::string& V) { C->Items()->Put(I, V); }
std::string GroupItem(TDBRadioGroup* C, int I) { return C->Items()->Strings(I); }
void SetGroupItem(TDBRadioGroup* C, int I, const std::string& V) { C->Items()->Put(I, V); }
std::string GroupValue(TDBRadioGroup* C, int I) { return C->Values()->Strings(I); }
void SetGroupValue(TDBRadioGroup* C, int I, const std::string& V) {
  WriteLine(C->Values(), C->Items()->Count(), I, V);
}
std::string NavHint(TDBNavigator* C, int I) { return C->Hints()->Strings(I); }
void SetNavHint(TDBNavigator* C, int I, const std::string& V) {
  WriteLine(C->Hints(), TDBNavigator::ButtonCount, I, V);
}

constexpr TBindLine Lines[] = {
    Classes<TDBEdit, TDBText, TDBCheckBox, TDBComboBox, TDBListBox, TDBRadioGroup, TDBMemo, TDBImage, TDBNavigator,
            TDBLookupListBox, TDBLookupComboBox, TDBGrid>(),
    Func("TDBEDIT.CREATE", "0", Constructor<TDBEdit>),
    Prop("TDBEDIT.FIELD:TField", Get<&TDBEdit::Field>),
    Func("TDBTEXT.CREATE", "0", Constructor<TDBText>),
    Prop("TDBTEXT.FIELD:TField", Get<&TDBText::Field>),
    Func("TDBCHECKBOX.CREATE", "0", Constructor<TDBCheckBox>),
    Prop("TDBCHECKBOX.CHECKED", On<TDBCheckBox, &TCustomCheckBox::Checked>,
         On<TDBCheckBox, &TCustomCheckBox::SetChecked>),
    Prop("TDBCHECKBOX.FIELD:TField", Get<&TDBCheckBox::Field>),
    Prop("TDBCHECKBOX.STATE", On<TDBCheckBox, &TCustomCheckBox::State>, On<TDBCheckBox, &TCustomCheckBox::SetState>),
    Func("TDBCOMBOBOX.CREATE", "0", Constructor<TDBComboBox>),
    Prop("TDBCOMBOBOX.FIELD:TField", Get<&TDBComboBox::Field>),
    Prop("TDBCOMBOBOX.TEXT", On<TDBComboBox, &TControl::GetText>, On<TDBComboBox, &TControl::SetText>),
    Func("TDBLISTBOX.CREATE", "0", Constructor<TDBListBox>),
    Prop("TDBLISTBOX.FIELD:TField", Get<&TDBListBox::Field>),
    Func("TDBRADIOGROUP.CREATE", "0", Constructor<TDBRadioGroup>),
    Prop("TDBRADIOGROUP.FIELD:TField", Get<&TDBRadioGroup::Field>),
    Prop("TDBRADIOGROUP.ITEMINDEX", On<TDBRadioGroup, &TCustomRadioGroup::ItemIndex>,
         On<TDBRadioGroup, &TCustomRadioGroup::SetItemIndex>),
    Prop("TDBRADIOGROUP.VALUE", Get<&TDBRadioGroup::Value>, Set<&TDBRadioGroup::SetValue>),
    Func("TDBIMAGE.CREATE", "0", Constructor<TDBImage>),
    Prop("TDBIMAGE.FIELD:TField", Get<&TDBImage::Field>),
    Prop("TDBIMAGE.PICTURE", Get<&TDBImage::Picture>, Set<&TDBImage::SetPicture>),
    Func("TDBNAVIGATOR.CREATE", "0", Constructor<TDBNavigator>),
    Proc("TDBNAVIGATOR.SETBOUNDS", "0 0 0 0", Method<&TDBNavigator::SetBounds>),
    Proc("TDBNAVIGATOR.BTNCLICK", "0", Method<&BtnClick>),
    Func("TDBLOOKUPLISTBOX.CREATE", "0", Constructor<TDBLookupListBox>),
    Prop("TDBLOOKUPLISTBOX.KEYVALUE", Get<&ListKeyValue>, Set<&SetListKeyValue>),
    Func("TDBLOOKUPCOMBOBOX.CREATE", "0", Constructor<TDBLookupComboBox>),
    Prop("TDBLOOKUPCOMBOBOX.KEYVALUE", Get<&ComboKeyValue>, Set<&SetComboKeyValue>),
    Prop("TDBLOOKUPCOMBOBOX.TEXT", Get<&ComboText>),
    IProp("TDBLISTBOX.ITEMS", Get<&ListBoxItem>, Set<&SetListBoxItem>),
    IProp("TDBCOMBOBOX.ITEMS", Get<&ComboItem>, Set<&SetComboItem>),
    IProp("TDBRADIOGROUP.ITEMS", Get<&GroupItem>, Set<&SetGroupItem>),
    IProp("TDBRADIOGROUP.VALUES", Get<&GroupValue>, Set<&SetGroupValue>),
    IProp("TDBNAVIGATOR.HINTS", Get<&NavHint>, Set<&SetNavHint>),
    Const("nbFirst", nbFirst),
    Const("nbPrior", nbPrior),
    Const("nbNext", nbNext),
    Const("nbLast", nbLast),
    Const("nbInsert", nbInsert),
    Const("nbDelete", nbDelete),
    Const("nbEdit", nbEdit),
    Const("nbPost", nbPost),
    Const("nbCancel", nbCancel),
    Const("nbRefresh", nbRefresh),
};

}  // namespace

void RegisterDBCtrlsBindings() { RegisterLines(Lines); }

}  // namespace qor
