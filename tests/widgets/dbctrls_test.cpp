// The data-aware controls over an in-memory dataset: the editing protocol (type, Enter, Esc,
// leaving the control, a change made elsewhere), the check box's values, the radio group's Values,
// the lookup combo's key, masked fields and the navigator.
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/classes/typinfo.h"
#include "platform/classes/streams.h"
#include "platform/db/memds.h"
#include "platform/rtl/editmask.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/dbgrids.h"
#include "tests/testing/errors.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// The dataset and its source belong to the form, so no test frees them. The three records are
// chosen for their differences: the first two hold opposite FLAG and ACTIVE values and different
// kinds, the third has Null in all three fields.
class DBCtrls : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Form = NewForm("Карточка", 400, 300);
    Data = New<TMemDataSet>(Form);
    Data->FieldDefs()->Add("ID", ftInteger, 0, true);
    // The size 10 is what the edit test expects as MaxLength of a bound edit.
    Data->FieldDefs()->Add("NAME", ftString, 10);
    Data->FieldDefs()->Add("FLAG", ftString, 5);
    Data->FieldDefs()->Add("ACTIVE", ftBoolean);
    Data->FieldDefs()->Add("KIND", ftInteger);
    Data->CreateDataSet();
    Data->AppendRowValues({Variant(1), Variant("Иванов"), Variant("Y"), Variant(true), Variant(2)});
    Data->AppendRowValues({Variant(2), Variant("Петров"), Variant("N"), Variant(false), Variant(1)});
    Data->AppendRowValues({Variant(3), Variant("Сидоров"), Null(), Null(), Null()});
    // Appending leaves the cursor elsewhere than the tests expect: they start from record 1,
    // "Иванов".
    Data->First();
    Source = New<TDataSource>(Form);
    Source->SetDataSet(Data);
    Form->Show();
  }
  // Places each control under the one before: the first at top 0, the second at the first one's
  // height plus 4. The control is bound to the shared source, so by the time it is returned it
  // already shows the current record.
  template <class C>
  C* Bound(const std::string& field, const std::string& name = {}) {
    C* c = Add<C>(Form, name);
    c->SetTop(Next);
    Next += c->Height() + 4;
    c->SetDataSource(Source);
    c->SetDataField(field);
    return c;
  }
  TForm* Form = nullptr;
  TMemDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  // Only Bound() advances this. Controls made with Add() take no room here and may need a position
  // of their own.
  int Next = 0;
};

TEST_F(DBCtrls, EditsFollowTheEditingProtocolAndEachOther) {
  auto* e1 = Bound<TDBEdit>("NAME", "E1");
  auto* e2 = Bound<TDBEdit>("NAME", "E2");
  auto* t = Bound<TDBText>("NAME", "T");
  e2->SetTop(40);
  EXPECT_EQ(e1->GetText(), "Иванов");
  EXPECT_EQ(t->GetText(), "Иванов");
  EXPECT_EQ(e1->MaxLength(), 10) << "the field's size is the limit";

  // The first typed character puts the dataset in edit mode.
  e1->SetFocus();
  // With the whole text selected the typing replaces it; otherwise the letters would be inserted
  // into "Иванов".
  e1->SelectAll();
  TypeText(e1, "Ан");
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(e1->GetText(), "Ан");
  // Until it is written, the new text lives in the control alone, and the link's modified flag is
  // what marks it as pending.
  EXPECT_TRUE(e1->DataLink()->IsModified());
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Иванов") << "nothing written before Enter";

  // Esc puts the field's value back.
  PressKey(e1, VK_ESCAPE);
  EXPECT_EQ(e1->GetText(), "Иванов");
  EXPECT_FALSE(e1->DataLink()->IsModified());

  // Enter writes it; the other controls on the field follow.
  e1->SelectAll();
  TypeText(e1, "Анна");
  PressKey(e1, VK_RETURN);
  // Enter brings the text as far as the field. The record itself is stored only by the Post()
  // further down.
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Анна");
  EXPECT_EQ(e2->GetText(), "Анна");
  EXPECT_EQ(t->GetText(), "Анна");

  // Leaving the control writes too; the post keeps it.
  e1->SelectAll();
  TypeText(e1, "Борис");
  // Moving the focus to e2 is what makes e1 lose it; no other call asks e1 to write.
  e2->SetFocus();
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Борис");
  e2->SelectAll();
  TypeText(e2, "Вера");
  Data->Post();  // posting writes the focused control's value first
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Вера");
  EXPECT_EQ(e1->GetText(), "Вера");

  // A change made elsewhere, and a scroll, reach every control.
  Data->Edit();
  // The value is set on the field directly, past the controls, so they can learn of it only
  // through the data source.
  Data->FieldByName("NAME")->SetAsStringValue("Глеб");
  EXPECT_EQ(e1->GetText(), "Глеб");
  EXPECT_EQ(t->GetText(), "Глеб");
  // Cancelling drops "Глеб" before the move, so the texts checked next come from record 2 alone.
  Data->Cancel();
  Data->Next();
  EXPECT_EQ(e1->GetText(), "Петров");
  EXPECT_EQ(e2->GetText(), "Петров");
}

// ID is an integer field, so a text such as "7x" can be typed but not converted. The second half
// checks the states in which typing must not get in at all: a read-only dataset and a closed one.
TEST_F(DBCtrls, TypingIsKeptAndTheValueRefusedWhenWrittenWhereTheFieldCannotTakeIt) {
  auto* e = Bound<TDBEdit>("ID", "E");
  e->SetFocus();
  e->SelectAll();
  TypeText(e, "7x");
  // The letter is kept, and the whole value refused when it is written: none is lost unseen. The
  // platform says it in its own words; the box the user sees says it in Russian (the program's
  // exception hook, tested with the grid's refusal in the controls' tests).
  EXPECT_EQ(e->GetText(), "7x");
  // Post() makes the focused edit write its text first, and the failed conversion leaves Post() as
  // an exception. The text stays in the control for the user to correct.
  EXPECT_EQ(ErrorOf<EConvertError>([&] { Data->Post(); }), "'7x' is not a valid integer value");
  EXPECT_EQ(e->GetText(), "7x");
  // Esc comes first: it takes "7x" out of the control, which would otherwise still be waiting to
  // be written. Cancel() then ends the dataset's own edit.
  PressKey(e, VK_ESCAPE);
  Data->Cancel();

  Data->SetReadOnly(true);
  e->SelectAll();
  TypeText(e, "9");
  // Typing normally starts an edit; here the dataset refuses it, so neither its state nor the text
  // changes.
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(e->GetText(), "1") << "a read-only dataset takes no typing";

  Data->SetReadOnly(false);
  Data->Close();
  EXPECT_EQ(e->GetText(), "");
  e->SetFocus();
  TypeText(e, "5");
  EXPECT_EQ(e->GetText(), "") << "a closed dataset shows nothing and takes nothing";
}

TEST_F(DBCtrls, MaskedFieldsShowTheirMaskAndRefuseAnIncompleteValue) {
  TField* name = Data->FieldByName("NAME");
  // The mask has three parts: the pattern, a 0 meaning that the literal characters are not stored,
  // and the character shown for a blank. So the field holds "123456" while the dash appears only
  // in the displayed "123-456".
  name->SetEditMask("000-000;0;_");
  Data->Edit();
  name->SetAsStringValue("123456");
  Data->Post();
  EXPECT_EQ(name->DisplayText(), "123-456");
  EXPECT_EQ(name->Text(), "123456");
  auto* e = Bound<TDBEdit>("NAME", "E");
  EXPECT_EQ(e->EditMask(), "000-000;0;_");
  EXPECT_EQ(e->EditText(), "123-456");

  e->SetFocus();
  // Delete at position 0 blanks that place and shifts nothing: "123-456" becomes "_23-456", the
  // other digits keeping their places in the mask.
  e->SetSelStart(0);
  PressKey(e, VK_DELETE);
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(e->EditText(), "_23-456");
  // The check runs when the value is written, not while typing. The failed write stops the post,
  // so the dataset stays in edit with the old value in the field.
  EXPECT_EQ(ErrorOf<EDBEditError>([&] { Data->Post(); }),
            "Invalid input value at position 1. Use escape key to abandon changes");
  EXPECT_EQ(name->AsString(), "123456") << "the field keeps its value";
  EXPECT_EQ(Data->State(), dsEdit);
  PressKey(e, VK_ESCAPE);
  Data->Cancel();
  EXPECT_EQ(e->EditText(), "123-456");
}

TEST_F(DBCtrls, CheckBoxesReadAndWriteTheirValues) {
  auto* text = Bound<TDBCheckBox>("FLAG", "C1");
  auto* boolean = Bound<TDBCheckBox>("ACTIVE", "C2");
  // The box toggles where its caption is.
  for (TDBCheckBox* c : {text, boolean}) {
    c->SetCaption("Флаг");
    c->SetWidth(50);
  }
  // Each list holds alternatives separated by semicolons. Any of them is recognized on reading, so
  // the "Y" of record 1 checks the box, but the first one is written, so unchecking stores "No"
  // and not "N".
  text->SetValueChecked("Yes;Y");
  text->SetValueUnchecked("No;N");
  // One record number with the state expected of each of the two boxes there.
  struct Case {
    int rec;
    TCheckBoxState text, boolean;
  };
  // Null, and a text matching neither list, show grayed.
  for (auto [rec, ts, bs] : std::vector<Case>{{1, cbChecked, cbChecked}, {2, cbUnchecked, cbUnchecked},
                                               {3, cbGrayed, cbGrayed}}) {
    Data->SetRecNo(rec);
    EXPECT_EQ(text->State(), ts) << "record " << rec;
    EXPECT_EQ(boolean->State(), bs) << "record " << rec;
  }
  Data->First();
  text->SetFocus();
  // FLAG is "Y" on record 1, so the box goes from checked to unchecked, and the click alone puts
  // the dataset in edit.
  Click(text);
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(text->State(), cbUnchecked);
  Click(boolean);
  // One post has to store the changes of both boxes.
  Data->Post();
  EXPECT_EQ(Data->FieldByName("FLAG")->AsString(), "No") << "the first alternative is written";
  EXPECT_FALSE(Data->FieldByName("ACTIVE")->AsBoolean());

  // With AllowGrayed the third state writes Null.
  boolean->SetAllowGrayed(true);
  // ACTIVE is False after the post above, so the box starts unchecked. Without AllowGrayed the
  // same click would check it.
  Click(boolean);  // unchecked to grayed
  Data->Post();
  EXPECT_TRUE(Data->FieldByName("ACTIVE")->IsNull());

  Data->SetReadOnly(true);
  // The dataset was posted before, so this click would have to start a new edit, and that is
  // refused.
  Click(text);
  EXPECT_EQ(text->State(), cbUnchecked) << "a read-only dataset keeps the box as it is";
}

// Runs three controls in turn over the same record, each starting from what the one before left
// there. Follow the values in order when changing a step.
TEST_F(DBCtrls, RadioGroupsComboAndListBoxesWriteTheirChoice) {
  auto* rg = Bound<TDBRadioGroup>("FLAG", "RG");
  // Items are the captions shown and Values the texts stored, matched by index: "Да" stands for
  // "Y" and "Нет" for "N".
  rg->Items()->SetText("Да\nНет");
  auto values = New<TStringList>();
  values->SetText("Y\nN");
  rg->SetValues(values);
  // The list is freed at once while the group goes on using its values, so SetValues() must copy
  // the strings and not keep the pointer.
  values->Free();
  EXPECT_EQ(rg->ItemIndex(), 0);
  EXPECT_EQ(rg->Value(), "Y");
  // Setting the index is enough here to change the field; the combo box below needs Select() after
  // it.
  rg->SetItemIndex(1);
  EXPECT_EQ(rg->Value(), "N");
  Data->Post();
  EXPECT_EQ(Data->FieldByName("FLAG")->AsString(), "N");
  Data->SetRecNo(3);
  EXPECT_EQ(rg->ItemIndex(), -1) << "a Null matches no value";

  auto* cb = Add<TDBComboBox>(Form, "CB");
  cb->Items()->SetText("Иванов\nПетров\nСидоров");
  cb->SetDataSource(Source);
  cb->SetDataField("NAME");
  // The dataset is still on record 3, whose name "Сидоров" is the item with index 2.
  EXPECT_EQ(cb->ItemIndex(), 2);
  cb->SetItemIndex(0);
  // The index and then Select() together stand for the user picking an item; Select() is the step
  // that tells the control of a choice.
  cb->Select();
  EXPECT_EQ(Data->State(), dsEdit);
  Data->Post();
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Иванов");

  auto* lb = Add<TDBListBox>(Form, "LB");
  lb->Items()->SetText("Анна\nИванов");
  lb->SetDataSource(Source);
  lb->SetDataField("NAME");
  // The combo box has just stored "Иванов" in record 3, which is item 1 of this list.
  EXPECT_EQ(lb->ItemIndex(), 1);
  Data->SetRecNo(2);
  EXPECT_EQ(lb->ItemIndex(), -1) << "a value not in the list selects nothing";
}

// The combo works between two datasets: KIND of the current record is looked up in KINDID of the
// list, and KINDNAME of the row found is the text shown. A choice goes the other way, from the row
// to its key to the field.
TEST_F(DBCtrls, LookupComboShowsTheListAndWritesTheKey) {
  auto* kinds = New<TMemDataSet>(Form);
  kinds->FieldDefs()->Add("KINDID", ftInteger);
  kinds->FieldDefs()->Add("KINDNAME", ftString, 20);
  kinds->CreateDataSet();
  kinds->AppendRowValues({Variant(1), Variant("Покупатель")});
  kinds->AppendRowValues({Variant(2), Variant("Поставщик")});
  kinds->First();
  auto* ks = New<TDataSource>(Form);
  ks->SetDataSet(kinds);
  auto* lc = Bound<TDBLookupComboBox>("KIND", "LC");
  lc->SetListSource(ks);
  lc->SetKeyField("KINDID");
  lc->SetListField("KINDNAME");
  EXPECT_EQ(lc->Items()->Count(), 2);
  // Record 1 has KIND 2, and the list row with KINDID 2 is "Поставщик".
  EXPECT_EQ(lc->GetText(), "Поставщик");
  EXPECT_EQ(lc->KeyValue().AsInteger(), 2);
  lc->SetItemIndex(0);
  lc->Select();
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Data->FieldByName("KIND")->AsInteger(), 1) << "the key, not the text, is written";
  Data->Post();
  Data->Next();
  // This text comes from record 2, whose KIND was 1 from the start, and not from the choice just
  // posted.
  EXPECT_EQ(lc->GetText(), "Покупатель");
  // Setting the key from code writes the field at once, without Select(). The Cancel() below takes
  // KIND back to 1, and the text follows.
  lc->SetKeyValue(Variant(2));
  EXPECT_EQ(Data->FieldByName("KIND")->AsInteger(), 2);
  Data->Cancel();
  EXPECT_EQ(lc->GetText(), "Покупатель");
}

// The order of the presses matters: each expected string depends on where the one before left the
// dataset and on whether it is in edit.
TEST_F(DBCtrls, NavigatorEnablesItsButtonsByTheDatasetState) {
  auto* nav = Add<TDBNavigator>(Form, "Nav");
  // No data source: nothing enabled, a press does nothing.
  for (int b = 0; b < TDBNavigator::ButtonCount; ++b) {
    EXPECT_FALSE(nav->Buttons(TNavigateBtn(b))->Enabled());
    EXPECT_EQ(nav->Buttons(TNavigateBtn(b))->Glyph()->Width(), 11) << "the program's own glyph " << b;
  }
  nav->BtnClick(nbNext);
  nav->SetDataSource(Source);
  // Gives one character for each button in the order of TNavigateBtn, '1' when enabled. On record
  // 1 that is "0011111001": no way back from the start, nothing to post or cancel, and the rest
  // available.
  auto enabled = [&] {
    std::string s;
    for (int b = 0; b < TDBNavigator::ButtonCount; ++b) s += nav->Buttons(TNavigateBtn(b))->Enabled() ? '1' : '0';
    return s;
  };
  //                   F P N L I D E P C R
  EXPECT_EQ(enabled(), "0011111001");
  nav->BtnClick(nbNext);
  // Record 2 of three has neighbours on both sides, so all four moving buttons are enabled.
  EXPECT_EQ(enabled(), "1111111001");
  nav->BtnClick(nbLast);
  EXPECT_EQ(enabled(), "1100111001");
  nav->BtnClick(nbEdit);
  EXPECT_EQ(Data->State(), dsEdit);
  // Against the string before, only three places change: Edit goes off, Post and Cancel come on.
  EXPECT_EQ(enabled(), "1100110111") << "editing the last record keeps its end";
  nav->BtnClick(nbCancel);
  Data->SetReadOnly(true);
  // Taking the dataset off the source and putting it back makes the navigator look at it anew
  // after the change to read-only.
  Source->SetDataSet(nullptr);
  Source->SetDataSet(Data);
  // No move was made since nbLast, yet Next and Last are enabled again: the buttons do not follow
  // from the record number alone.
  EXPECT_EQ(enabled(), "1111000001") << "a read-only dataset cannot be changed";
  Data->SetReadOnly(false);

  // Even widths over the navigator's width.
  nav->SetVisibleButtons(TButtonSet{nbFirst, nbPrior, nbNext, nbLast});
  // 103 pixels over four buttons are 25 each with 3 left over, and the leftover goes one pixel at
  // a time to the first buttons. So the first is 26 wide and the last starts at 3 * 26 = 78.
  nav->SetBounds(0, 0, 103, 25);
  EXPECT_EQ(nav->Buttons(nbFirst)->Width(), 26);
  EXPECT_EQ(nav->Buttons(nbLast)->Left(), 78);
  EXPECT_FALSE(nav->Buttons(nbPost)->Visible());
  // Hints has one line for each button, in button order, so a single line changes the first button
  // only.
  nav->Hints()->SetText("К началу");
  EXPECT_EQ(nav->Buttons(nbFirst)->Hint(), "К началу");
}

// The count of records shows whether each delete went through: 3 after the refused one, 2 after
// the confirmed one, 1 after the one made without asking.
TEST_F(DBCtrls, NavigatorAsksBeforeDeletingAndSubclassesMayRefuseAButton) {
  struct Guarded : TDBNavigator {
    using TDBNavigator::TDBNavigator;
    // BtnClick is virtual, so returning before the inherited call is enough to stop a button's
    // action.
    void BtnClick(TNavigateBtn b) override {
      if (b == nbInsert) return;
      TDBNavigator::BtnClick(b);
    }
  };
  // Form is passed as the owner, which will free the navigator; the parent, which shows it, is set
  // separately.
  auto* nav = new Guarded(Form);
  nav->SetParent(Form);
  nav->SetDataSource(Source);
  // The answer has to be set before the press, because the question is modal and BtnClick() does
  // not return until it is closed.
  AnswerButton("Отмена");
  nav->BtnClick(nbDelete);
  EXPECT_EQ(Data->RecordCount(), 3);
  AnswerModalResult(mrOk);
  nav->BtnClick(nbDelete);
  EXPECT_EQ(Data->RecordCount(), 2);
  // After the current record is deleted, the one that followed it becomes current.
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Петров");
  nav->BtnClick(nbInsert);
  EXPECT_EQ(Data->State(), dsBrowse) << "the subclass refused the insert";
  nav->SetConfirmDelete(false);
  // No answer is set for this delete, since none should be asked for.
  nav->BtnClick(nbDelete);
  EXPECT_EQ(Data->RecordCount(), 1);
}

TEST_F(DBCtrls, MemoAndControlsAreCreatedByNameFromAFormText) {
  auto* m = Bound<TDBMemo>("NAME", "M");
  EXPECT_EQ(m->GetText(), "Иванов");
  m->SetFocus();
  m->SelectAll();
  TypeText(m, "Ли");
  PressKey(m, VK_ESCAPE);
  // Esc gives back the control's text but does not end the edit: the dataset remains in dsEdit
  // until Cancel().
  EXPECT_EQ(m->GetText(), "Иванов");
  EXPECT_EQ(Data->State(), dsEdit);
  Data->Cancel();
  for (const char* name : {"TDBEdit", "TDBText", "TDBMemo", "TDBCheckBox", "TDBComboBox", "TDBListBox",
                           "TDBRadioGroup", "TDBImage", "TDBLookupListBox", "TDBLookupComboBox", "TDBNavigator"}) {
    // A form text knows a control only by its class name and sets only published properties, so
    // both lookups must succeed for the control to be usable there.
    TClass c = GetClass(name);
    ASSERT_TRUE(c) << name;
    EXPECT_TRUE(GetPropInfo(c, "DataSource")) << name << " publishes DataSource";
  }
}

TEST_F(DBCtrls, ImagesAndBlobMemosLoadFromTheirBlobFields) {
  auto* blobs = New<TMemDataSet>(Form);
  blobs->FieldDefs()->Add("PIC", ftBlob);
  blobs->FieldDefs()->Add("NOTE", ftMemo);
  blobs->CreateDataSet();
  auto* bmp = New<TBitmap>();
  bmp->SetSize(7, 5);
  // The picture is made in memory, and its bytes go into the blob field as a string.
  TStringStream png;
  bmp->SaveToStream(&png);
  bmp->Free();
  blobs->AppendRowValues({Variant(png.DataString()), Variant("первая строка\nвторая")});
  blobs->AppendRowValues({Null(), Null()});
  blobs->First();
  auto* bs = New<TDataSource>(Form);
  bs->SetDataSet(blobs);
  auto* img = Add<TDBImage>(Form, "I");
  img->SetDataSource(bs);
  img->SetDataField("PIC");
  EXPECT_EQ(img->Picture()->Width(), 7);
  auto* memo = Add<TDBMemo>(Form, "M");
  // Set before the field is bound, so the memo's first display is already the label and not the
  // text.
  memo->SetAutoDisplay(false);
  memo->SetDataSource(bs);
  memo->SetDataField("NOTE");
  EXPECT_EQ(memo->GetText(), "(NOTE)") << "without AutoDisplay a blob shows its label";
  // Loads the text on request; the label gives way to the two lines stored in NOTE.
  memo->LoadMemo();
  EXPECT_EQ(memo->Lines()->Count(), 2);
  blobs->Next();
  EXPECT_EQ(img->Picture()->Graphic(), nullptr) << "a Null blob shows no picture";

  // A picture put into the control is written back when the record is posted.
  auto* other = New<TBitmap>();
  other->SetSize(3, 4);
  auto* pic = New<TPicture>();
  pic->SetGraphic(other);
  // Both the picture and its bitmap are freed before the post, so the control has to hold its own
  // copy. Setting the picture also starts the edit, with no call to Edit().
  img->SetPicture(pic);
  pic->Free();
  other->Free();
  EXPECT_EQ(blobs->State(), dsEdit);
  blobs->Post();
  EXPECT_FALSE(blobs->FieldByName("PIC")->IsNull());
  // Moving away and back makes the control load the picture from the stored blob, so the height 4
  // is not just what was left in the control.
  blobs->First();
  blobs->Last();
  EXPECT_EQ(img->Picture()->Height(), 4);
}

// A memo or an edit takes the keys as soon as it has the focus: before the record is in edit its
// text is read-only, yet the keys move the caret, so the first letter typed lands where they put
// it; a memo read-only for good moves its caret as well (to select and copy) and types nothing.
TEST_F(DBCtrls, TheKeysMoveTheCaretBeforeAndWithoutEditing) {
  auto* notes = New<TMemDataSet>(Form);
  notes->FieldDefs()->Add("NOTE", ftMemo);
  notes->CreateDataSet();
  notes->AppendRowValues({Variant("первая\nвторая\nтретья")});
  notes->First();
  auto* ns = New<TDataSource>(Form);
  ns->SetDataSet(notes);
  auto* memo = Add<TDBMemo>(Form, "M");
  memo->SetDataSource(ns);
  memo->SetDataField("NOTE");
  auto* fixed = Add<TMemo>(Form, "R");
  fixed->SetTop(120);
  fixed->SetText("один\nдва");
  fixed->SetReadOnly(true);
  // Taken before any typing, to check at the end that exactly one character was added.
  const int length = int(Length(memo->GetText()));
  for (TCustomMemo* m : {static_cast<TCustomMemo*>(memo), static_cast<TCustomMemo*>(fixed)}) {
    SCOPED_TRACE(m->Name());
    m->SetFocus();
    m->SetSelStart(0);
    PressKey(m, VK_END, {ssCtrl});
    EXPECT_EQ(m->SelStart(), int(Length(m->GetText()))) << "Ctrl+End";
    PressKey(m, VK_HOME, {ssCtrl});
    EXPECT_EQ(m->SelStart(), 0) << "Ctrl+Home";
    PressKey(m, VK_DOWN);
    // Positions count characters, the two of the line end included: "первая" is 6 + 2 = 8 and
    // "один" is 4 + 2 = 6.
    EXPECT_EQ(m->SelStart(), m == memo ? 8 : 6) << "Down (a line ends in CR LF)";
    PressKey(m, VK_END, {ssShift});
    EXPECT_EQ(m->SelLength(), m == memo ? 6 : 3) << "Shift+End selects";
    // Drops the selection and leaves the caret at the start of the second line, which is where the
    // letter typed below has to land.
    PressKey(m, VK_HOME);
  }
  EXPECT_EQ(notes->State(), dsBrowse) << "moving the caret is no edit";
  TypeText(memo, "Х");
  EXPECT_EQ(memo->GetText(), "первая\r\nХвторая\r\nтретья") << "the letter lands where the keys put the caret";
  EXPECT_EQ(notes->State(), dsEdit);
  EXPECT_EQ(int(Length(memo->GetText())), length + 1);
  TypeText(fixed, "Х");
  EXPECT_EQ(fixed->GetText(), "один\r\nдва") << "a read-only memo types nothing";
  notes->Cancel();

  // The same for an edit, read-only until its record is in edit.
  auto* edit = Bound<TDBEdit>("NAME", "E");
  edit->SetFocus();
  edit->SetSelStart(0);
  PressKey(edit, VK_END);
  PressKey(edit, VK_LEFT);
  // "Иванов" has six letters: End goes to 6 and Left back to 5, so the letter typed next falls
  // between "о" and "в".
  EXPECT_EQ(edit->SelStart(), 5);
  EXPECT_EQ(Data->State(), dsBrowse);
  TypeText(edit, "Х");
  EXPECT_EQ(edit->GetText(), "ИваноХв");
  Data->Cancel();
}

// The list box does the same lookup as the combo box, with Click() in place of Select() as the
// step that reports the choice.
TEST_F(DBCtrls, LookupListBoxWritesTheKeyOfTheClickedRow) {
  auto* kinds = New<TMemDataSet>(Form);
  kinds->FieldDefs()->Add("KINDID", ftInteger);
  kinds->FieldDefs()->Add("KINDNAME", ftString, 20);
  kinds->CreateDataSet();
  kinds->AppendRowValues({Variant(1), Variant("Покупатель")});
  kinds->AppendRowValues({Variant(2), Variant("Поставщик")});
  auto* ks = New<TDataSource>(Form);
  ks->SetDataSet(kinds);
  auto* lb = Bound<TDBLookupListBox>("KIND", "LL");
  lb->SetListSource(ks);
  lb->SetKeyField("KINDID");
  lb->SetListField("KINDNAME");
  // KIND is 2 on record 1, and that key is in the second row of the list.
  EXPECT_EQ(lb->ItemIndex(), 1);
  lb->SetItemIndex(0);
  lb->Click();
  EXPECT_EQ(Data->FieldByName("KIND")->AsInteger(), 1);
  Data->Cancel();
  Data->SetReadOnly(true);
  lb->SetItemIndex(0);
  lb->Click();
  // The cancel above restored KIND to 2, so putting the refused choice back means row 1 again.
  EXPECT_EQ(lb->ItemIndex(), 1) << "a read-only dataset puts the choice back";
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

using namespace qor::testing;

// Takes over the fixture with its three records and Bound(), so a grid can be tested beside other
// controls on the same source.
class DBGrids : public DBCtrls {};

// One long session over a single grid: each step relies on the current record, the posted name and
// the record count left by the steps before it.
TEST_F(DBGrids, GridBrowsesTheRecordWindowAndEditsWithTheOtherControls) {
  auto* g = Add<TDBGrid>(Form, "G");
  g->SetBounds(0, 80, 380, 200);
  g->SetDataSource(Source);
  auto* e = Bound<TDBEdit>("NAME", "E");
  ASSERT_EQ(g->FieldCount(), 5) << "default columns from the fields";
  EXPECT_EQ(g->Columns()->Items(1)->Title()->Caption(), "NAME");
  EXPECT_EQ(g->ColCount(), 6) << "the indicator and five columns";
  EXPECT_EQ(g->RowCount(), 4) << "titles and the three records";
  // Row 0 holds the titles, so while all records fit, a record's grid row equals its number.
  EXPECT_EQ(g->Row(), 1);

  // Moving down moves the dataset; the edit follows.
  g->SetFocus();
  PressKey(g, VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(e->GetText(), "Петров");
  g->SetRow(3);
  EXPECT_EQ(Data->RecNo(), 3);

  // Typing in a cell edits; Enter writes; the edit shows it.
  g->SetSelectedField(Data->FieldByName("NAME"));
  EXPECT_EQ(g->SelectedIndex(), 1);
  TypeText(g, "Ж");  // the first key opens the cell's editor, which takes the rest
  TypeText(g->InplaceEditor(), "уков");
  EXPECT_EQ(Data->State(), dsEdit);
  // Enter in the cell's editor writes the field, which is why the edit shows "Жуков" before
  // anything is posted.
  PressKey(g->InplaceEditor(), VK_RETURN);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Жуков");
  EXPECT_EQ(e->GetText(), "Жуков");
  Data->Post();

  // A change made in the edit appears in the grid's editor.
  g->ShowEditor();
  Data->Edit();
  Data->FieldByName("NAME")->SetAsStringValue("Зуев");
  EXPECT_EQ(g->InplaceEditor()->GetText(), "Зуев");
  // Esc is sent to the grid and not to the cell's editor, and it cancels the whole record: the
  // name returns to the "Жуков" posted earlier.
  PressKey(g, VK_ESCAPE);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Жуков") << "Esc cancels";

  // Down past the end appends; Up leaves the untouched row.
  g->SetFocus();
  // Record 3 is current and last, so there is nowhere further to go and a new record is begun. The
  // grid then has 5 rows: the titles, three records and the new one.
  PressKey(g, VK_DOWN);
  EXPECT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(g->RowCount(), 5);
  // Nothing was typed into the new record, so leaving it drops it and the count stays at 3.
  PressKey(g, VK_UP);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->RecordCount(), 3);
  PressKey(g, VK_INSERT);
  EXPECT_EQ(Data->State(), dsInsert);
  PressKey(g, VK_ESCAPE);

  // Ctrl+Delete asks first.
  AnswerButton("Отмена");
  PressKey(g, VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 3);
  AnswerModalResult(mrOk);
  PressKey(g, VK_DELETE, TShiftState{ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 2);

  // Only the rows that fit are read: a small grid's window is its visible rows.
  g->SetHeight(3 * (g->DefaultRowHeight() + 1) + 4);
  // The height leaves room for three rows, one of them the titles, so the data link may hold two
  // records at most.
  EXPECT_LE(g->DataLink()->BufferCount(), 2);
  EXPECT_EQ(g->RowCount(), 1 + g->DataLink()->RecordCount());

  // Columns of its own, and a read-only one refuses editing.
  TColumn* c = g->Columns()->Add();
  c->SetFieldName("NAME");
  c->Title()->SetCaption("Имя");
  c->SetReadOnly(true);
  // The first column added by hand replaces the five default ones, so the grid now shows a single
  // field.
  EXPECT_EQ(g->FieldCount(), 1);
  EXPECT_EQ(g->Columns()->Items(0)->Title()->Caption(), "Имя");
  g->SetSelectedIndex(0);
  EXPECT_FALSE(g->CanEditModify());
  SaveFormImage(Form, "/tmp/wt25_dbgrid.png");
}


// The grid comes from the text with columns of its own and too low for three records, so that the
// scroll bar has something to do.
TEST_F(DBGrids, TheVerticalBarFollowsTheDatasetAndAFormTextSetsColumnsAndOptions) {
  ReadComponentFromText(R"(object Card: TForm
  object G: TDBGrid
    Left = 0
    Top = 0
    Width = 300
    Height = 60
    Options = [dgEditing, dgTitles, dgColLines, dgRowLines]
    Columns = <
      item
        FieldName = 'NAME'
        Title.Caption = 'Клиент'
        Width = 120
      end
      item
        FieldName = 'ID'
        Alignment = taRightJustify
      end>
  end
end
)", Form);
  auto* g = Cast<TDBGrid>(Form->FindComponent("G"));
  ASSERT_TRUE(g);
  g->SetDataSource(Source);
  EXPECT_EQ(g->FieldCount(), 2);
  EXPECT_EQ(g->Fields(0)->FieldName(), "NAME");
  // Options in the text lists no dgIndicator, so the columns are just the two described there.
  EXPECT_EQ(g->ColCount(), 2) << "no indicator column";
  EXPECT_EQ(g->ColWidths(0), 120);
  EXPECT_EQ(g->Columns()->Items(0)->Title()->Caption(), "Клиент");
  EXPECT_EQ(g->Columns()->Items(1)->Alignment(), taRightJustify);
  // The bar's checks below make sense only when the three records do not all fit.
  ASSERT_LT(g->DataLink()->BufferCount(), 3);
  EXPECT_TRUE(g->NativeScrollBar(1).Visible);
  // Positions count from 0, so three records give 0 to 2, and record 3 stands at position 2.
  EXPECT_EQ(g->NativeScrollBar(1).Max, 2);
  ScrollBarAction(g, 1, SB_BOTTOM);
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_EQ(g->NativeScrollBar(1).Position, 2);
  ScrollBarAction(g, 1, SB_LINEUP);
  EXPECT_EQ(Data->RecNo(), 2);
  // ActiveRecord counts from 0 within the records the grid holds, and the titles take row 0. In a
  // window smaller than the dataset the row is not the record number.
  EXPECT_EQ(g->Row(), 1 + g->DataLink()->ActiveRecord());
}


TEST_F(DBGrids, MultiSelectKeepsBookmarksOfTheChosenRows) {
  auto* g = Add<TDBGrid>(Form, "G");
  g->SetBounds(0, 0, 300, 200);
  g->SetDataSource(Source);
  // This is a local copy of the options, so the change takes effect only when it is set back.
  TDBGridOptions o = g->DBOptions();
  o.Include(dgMultiSelect);
  g->SetDBOptions(o);
  g->SetFocus();
  PressKey(g, VK_SPACE, TShiftState{ssCtrl});
  EXPECT_EQ(g->SelectedRows().size(), 1u);
  EXPECT_TRUE(g->RowSelected());
  PressKey(g, VK_DOWN, TShiftState{ssShift});  // chooses the row it leaves
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_FALSE(g->RowSelected());
  // Choosing works as a toggle: Ctrl+Space chose record 1, and Shift+Down, acting on the row it
  // leaves, took it out again.
  EXPECT_EQ(g->SelectedRows().size(), 0u) << "the first row was chosen twice";
  // Chooses record 2. RowSelected() speaks of the current record, so it is false after First() and
  // true again on coming back.
  PressKey(g, VK_SPACE, TShiftState{ssCtrl});
  Data->First();
  EXPECT_FALSE(g->RowSelected());
  Data->Next();
  EXPECT_TRUE(g->RowSelected());
  EXPECT_TRUE(GetPropInfo(TDBGrid::StaticClass(), "OnDrawColumnCell"));
}

}  // namespace
}  // namespace qor::test
