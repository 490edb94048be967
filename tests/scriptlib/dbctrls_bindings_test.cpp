// Scripts build cards of data-aware controls over a dataset they are handed, edit through the
// controls and drive the navigator's buttons.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "controls/qordbnavigator.h"
#include "core/qorglobals.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/memds.h"
#include "platform/rtl/files.h"
#include "platform/widgets/dbctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/scriptlib/scriptfixture.h"

namespace qor {
namespace {

using namespace qor::testing;

// Runs scripts that create data-aware controls over a small in-memory dataset, then checks both
// what the scripts printed and what native code finds afterwards. SetUp fills two datasets and
// publishes their data sources under global names, which the scripts look up before binding
// controls to them. Script and test work on the same dataset, so edits, posts and cursor moves
// made through the controls stay visible to the checks after Run. Answers to modal questions must
// be queued before Run, because the script blocks on the dialog.
class ScriptCard : public test::ScriptFormTest {
 protected:
  void SetUp() override {
    ScriptFormTest::SetUp();
    Root = New<TComponent>(nullptr);
    Data = New<TMemDataSet>(Root);
    Data->FieldDefs()->Add("ID", ftInteger, 0, true);
    Data->FieldDefs()->Add("NAME", ftString, 30);
    Data->FieldDefs()->Add("ACTIVE", ftBoolean);
    Data->FieldDefs()->Add("GENDER", ftString, 1);
    Data->FieldDefs()->Add("KIND", ftInteger);
    Data->CreateDataSet();
    Data->AppendRowValues({Variant(1), Variant("Иванов"), Variant(true), Variant("M"), Variant(2)});
    Data->AppendRowValues({Variant(2), Variant("Петрова"), Variant(false), Variant("F"), Variant(1)});
    // The script never positions the dataset itself, so the cursor has to stand on record 1 here:
    // the first lines it prints are that record's values.
    Data->First();
    Source = New<TDataSource>(Root);
    Source->SetDataSet(Data);
    Kinds = New<TMemDataSet>(Root);
    Kinds->FieldDefs()->Add("KINDID", ftInteger);
    Kinds->FieldDefs()->Add("KINDNAME", ftString, 20);
    Kinds->CreateDataSet();
    // These keys join to KIND in Data: record 1 holds 2 and shows Поставщик, record 2 holds 1 and
    // shows Покупатель.
    Kinds->AppendRowValues({Variant(1), Variant("Покупатель")});
    Kinds->AppendRowValues({Variant(2), Variant("Поставщик")});
    Kinds->First();
    KindSource = New<TDataSource>(Root);
    KindSource->SetDataSet(Kinds);
    // The scripts fetch the sources by exactly these names, so a rename has to be made in both
    // places.
    TGlobalVariables::Instance()->SetObject("CardSource", Source, nullptr);
    TGlobalVariables::Instance()->SetObject("KindSource", KindSource, nullptr);
  }
  // Undoes SetUp in reverse: the base fixture goes first, and the datasets and sources are freed
  // after it, through their owner Root.
  void TearDown() override {
    ScriptFormTest::TearDown();
    Root->Free();
  }
  // Owner of the datasets and data sources below, which are plain pointers valid until TearDown
  // frees it.
  TComponent* Root = nullptr;
  TMemDataSet* Data = nullptr;
  TMemDataSet* Kinds = nullptr;
  TDataSource* Source = nullptr;
  TDataSource* KindSource = nullptr;
};

// The card: an edit, a check box, a radio group with its items and values, a lookup combo box and
// a navigator; the first record shown, then edited through the controls and posted. A VALUE
// written from code only shows the item, as the classic group does: a choice (ITEMINDEX) edits.
const char* const CardScript = R"(
var f: TForm; src, ks: TDataSource; ds: TDataSet; e: TDBEdit; ch: TDBCheckBox; rg: TDBRadioGroup;
    g: TCustomRadioGroup; lc: TDBLookupComboBox; nav: TDBNavigator;
begin
  src := GetGlobalObject('CardSource', nil);
  ks := GetGlobalObject('KindSource', nil);
  ds := src.DataSet;
  f := TForm.CreateNew(Application);
  f.Caption := 'Карточка клиента';
  f.ClientWidth := 380;
  f.ClientHeight := 200;
  nav := TDBNavigator.Create(f);
  nav.Parent := f;
  nav.DataSource := src;
  nav.SETBOUNDS(8, 8, 250, 25);
  nav.HINTS[nbPost] := 'Сохранить карточку';
  e := TDBEdit.Create(f);
  e.Parent := f;
  e.SetBounds(8, 44, 200, 24);
  e.DataSource := src;
  e.DataField := 'NAME';
  ch := TDBCheckBox.Create(f);
  ch.Parent := f;
  ch.SetBounds(8, 76, 200, 20);
  ch.Caption := 'Действующий';
  ch.DataSource := src;
  ch.DataField := 'ACTIVE';
  rg := TDBRadioGroup.Create(f);
  rg.Parent := f;
  rg.SetBounds(8, 104, 200, 80);
  rg.Caption := 'Пол';
  g := rg;
  g.Items.Add('м');
  g.Items.Add('ж');
  rg.ITEMS[0] := 'мужской';
  rg.ITEMS[1] := 'женский';
  rg.VALUES[1] := 'F';
  rg.VALUES[0] := 'M';
  rg.DataSource := src;
  rg.DataField := 'GENDER';
  lc := TDBLookupComboBox.Create(f);
  lc.Parent := f;
  lc.SetBounds(216, 44, 156, 24);
  lc.ListSource := ks;
  lc.KeyField := 'KINDID';
  lc.ListField := 'KINDNAME';
  lc.DataSource := src;
  lc.DataField := 'KIND';
  f.Show;
  Print([4, 'field ', e.FIELD.FieldName, ' ', e.Text]);
  Print([2, 'active ', IntToStr(ch.STATE)]);
  Print([4, 'gender ', rg.VALUE, ' ', IntToStr(rg.ITEMINDEX)]);
  Print([4, 'kind ', lc.TEXT, ' ', IntToStr(lc.KEYVALUE)]);
  Print([4, 'hint ', nav.HINTS[nbPost], ' ', rg.VALUES[1]]);
  rg.VALUE := 'F';
  Print([2, 'shown ', IntToStr(rg.ITEMINDEX)]);
  lc.KEYVALUE := 1;
  e.Text := 'Иванова';
  nav.BTNCLICK(nbPost);
  Print([6, 'posted ', ds.FieldValues['NAME'], ' ', ds.FieldValues['GENDER'], ' ', IntToStr(ds.FieldValues['KIND'])]);
  rg.ITEMINDEX := 1;
  Print([2, 'chosen ', rg.VALUE]);
  nav.BTNCLICK(nbPost);
  Print([2, 'posted ', ds.FieldValues['GENDER']]);
  nav.BTNCLICK(nbRefresh);
  nav.BTNCLICK(nbNext);
  Print([4, 'next ', e.Text, ' ', lc.TEXT]);
  nav.BTNCLICK(nbDelete);
  Print([2, 'records ', IntToStr(ds.RecordCount)]);
end.)";

// The script's steps depend on each other. Writing VALUE 'F' shows item 1 without editing, so the
// first post stores the new name and kind 1 but still gender M; setting ITEMINDEX to 1 does edit,
// and the second post stores F. Next then moves to Петрова, whose kind 1 reads Покупатель.
TEST_F(ScriptCard, AScriptBuildsACardOverADatasetEditsThroughItAndPostsWithTheNavigator) {
  // Meant for the confirmation that nbDelete raises at the end of the script; cancelling it keeps
  // both records.
  AnswerButton("Cancel");
  // Gender prints index 0 because item 0 carries the value M, although the script filled VALUES[1]
  // before VALUES[0]. Kind prints the looked-up name along with the key 2 that the record stores.
  EXPECT_EQ(Run(CardScript),
            "field NAME Иванов\n"
            "active 1\n"
            "gender M 0\n"
            "kind Поставщик 2\n"
            "hint Сохранить карточку F\n"
            "shown 1\n"
            "posted Иванова M 1\n"
            "chosen F\n"
            "posted F\n"
            "next Петрова Покупатель\n"
            "records 2\n");
  EXPECT_EQ(Data->RecordCount(), 2) << "the delete was not confirmed";
  // The script left the cursor on record 2 after nbNext, so the edited record has to be made
  // current again before its name is read.
  Data->First();
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Иванова");
  TCustomForm* f = FormCaptioned("Карточка клиента");
  ASSERT_NE(f, nullptr);
  TDBNavigator* nav = nullptr;
  // The script gives the navigator no name, so it is found by class among the components the form
  // owns.
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (auto* n = Cast<TDBNavigator>(f->Components(i))) nav = n;
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->Buttons(nbPost)->Hint(), "Сохранить карточку");
  EXPECT_EQ(nav->Hints()->Count(), nbPost + 1) << "the lines before it are empty: the buttons keep their hints";
  EXPECT_NE(nav->Buttons(nbFirst)->Hint(), "");
  // Lets pending events run before the form is drawn into the picture.
  ProcessEvents();
  EXPECT_TRUE(SaveFormImage(f, GetTempDir() + "qor-script-card.png"));
}

// A data source that refuses deletes.
class TNoDeleteSource : public TDataSource, public IDataActions {
  QOR_CLASS(TNoDeleteSource, TDataSource)
  explicit TNoDeleteSource(TComponent* AOwner) : TDataSource(AOwner) {}
  // The one refusal among the three answers, so the test below can tell a blocked delete from a
  // navigator that does nothing at all.
  bool CanDelete() override { return false; }
  bool CanEdit() override { return true; }
  bool CanInsert() override { return true; }
  QOR_IINTERFACE_FORWARD(TDataSource)
};

// The cursor starts on record 1; nbLast moves it to record 2, then nbDelete is refused before any
// question is asked. Hence two records remain and RecNo is 2. The script holds a TQORDBNavigator
// in a TDBNavigator variable, so the call goes through the ancestor's member.
TEST_F(ScriptCard, ANavigatorThatRefusesAButtonRefusesItToScriptsToo) {
  // The class is described once per process, even if the test runs repeatedly in it.
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TNoDeleteSource>().Implements<IDataActions>();
  }
  // A second source over the same dataset, owned by Root so that TearDown frees it with the
  // others.
  auto* guarded = New<TNoDeleteSource>(Root);
  guarded->SetDataSet(Data);
  TGlobalVariables::Instance()->SetObject("Guarded", guarded, nullptr);
  // No answer is queued: a confirmation asked would fail the test.
  EXPECT_EQ(Run(R"(
var f: TForm; nav: TDBNavigator;
begin
  f := TForm.CreateNew(Application);
  nav := TQORDBNavigator.Create(f);
  nav.Parent := f;
  nav.DataSource := GetGlobalObject('Guarded', nil);
  nav.BTNCLICK(nbLast);
  nav.BTNCLICK(nbDelete);
  Print([2, nav.ClassName, ' kept']);
end.)"),
            "TQORDBNavigator kept\n");
  EXPECT_EQ(Data->RecordCount(), 2);
  EXPECT_EQ(Data->RecNo(), 2) << "the other buttons act";
}

// Reading CANVAS gives the empty image a bitmap of the control's size, so SetBounds must come
// first: that is where 40 by 30 comes from. The source image is freed before PICTURE is read back,
// so a shared picture could not pass.
TEST_F(ScriptCard, APictureWrittenToADataAwareImageIsCopiedIntoItsOwn) {
  EXPECT_EQ(Run(R"(
var f: TForm; img: TImage; db: TDBImage; c: TObject;
begin
  f := TForm.CreateNew(Application);
  f.Caption := 'Снимок';
  img := TImage.Create(f);
  img.Parent := f;
  img.SetBounds(0, 0, 40, 30);
  c := img.CANVAS;
  db := TDBImage.Create(f);
  db.Parent := f;
  db.PICTURE := img.Picture;
  img.Free;
  c := db.PICTURE;
  Print([1, c.ClassName]);
end.)"),
            "TPicture\n");
  TCustomForm* f = FormCaptioned("Снимок");
  ASSERT_NE(f, nullptr);
  TDBImage* db = nullptr;
  // The plain image is already freed; the search by class finds the data-aware one, which the
  // script left unnamed.
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (auto* d = Cast<TDBImage>(f->Components(i))) db = d;
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->Picture()->Width(), 40) << "the control keeps its own copy";
  EXPECT_EQ(db->Picture()->Height(), 30);
}

// Pairs short script bodies with the texts their errors must contain; the first argument declares
// the variables they share.
TEST_F(ScriptCard, TheDataAwareMembersCarryTheirErrors) {
  // VALUES is bounded by the group's items: index 0 fails on a group without items, while the card
  // above adds two items first and may then write index 1 before 0. HINTS differs between reading
  // and writing: reading 0 fails while the list is empty, whereas a write at nbPost extends it and
  // a write at 10 is refused. The nil cases name the class whose member was reached.
  ExpectErrors("lb: TDBListBox; rg: TDBRadioGroup; nav: TDBNavigator; img: TDBImage;",
               {
                   {"lb := TDBListBox.Create(Application); lb.ITEMS[5] := 'x';", {"List index out of bounds (5)"}},
                   {"rg := TDBRadioGroup.Create(Application); Print([1, rg.VALUES[0]]);",
                    {"List index out of bounds (0)"}},
                   {"nav := TDBNavigator.Create(Application); nav.HINTS[10] := 'x';",
                    {"List index out of bounds (10)"}},
                   {"nav := TDBNavigator.Create(Application); Print([1, nav.HINTS[0]]);",
                    {"List index out of bounds (0)"}},
                   {"rg := TDBRadioGroup.Create(Application); rg.VALUES[0] := 'x';", {"List index out of bounds (0)"}},
                   {"nav := TDBNavigator.Create(Application); nav.BTNCLICK(12);",
                    {"TDBNAVIGATOR.BTNCLICK: no navigator button has the ordinal 12"}},
                   {"nav := nil; nav.BTNCLICK(nbPost);", {"CheckClass", "Slf = nil", "TDBNavigator"}},
                   {"lb := nil; Print([1, lb.ITEMS[0]]);", {"CheckClass", "Slf = nil", "TDBListBox"}},
                   {"rg := nil; rg.VALUE := 'M';", {"CheckClass", "Slf = nil", "TDBRadioGroup"}},
                   {"img := nil; Print([1, img.FIELD.FieldName]);", {"CheckClass", "Slf = nil", "TDBImage"}},
               });
}

}  // namespace
}  // namespace qor
