// Dialog scripts without a display: nobody can answer, so every screen goes forward by itself with
// its test values (as with DIALOGSHOWING off), and the answers become variables.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "reports/dialogs/qordalvo_dlg.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_run.h"
#include "reports/model/qordalvo_data.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// The whole part of a TDateTime is the day and the fraction the time, so adding 0.5 gives noon.
// The date cases below depend on this day being today.
TDateTime Pinned() { return EncodeDate(2026, 6, 15) + 0.5; }

struct TDlgFixture : ::testing::Test {
  TRunFixture F;
  void SetUp() override { SetDateTimeSource(Pinned); }
  // The time source outlives the fixture, so it is cleared here to keep the pinned clock out of
  // later tests.
  void TearDown() override { SetDateTimeSource(nullptr); }
  // The engine left open by a script without SHOW, and its last field.
  TDlgRep* Rep() const { return F.RF->DlgRep; }
  // Needs an engine still open and at least one field: with no fields the index would be -1.
  TDlgCell* Last() const { return Rep()->Cells.Item(Rep()->Cells.Count() - 1); }
};

TEST_F(TDlgFixture, TwoScreensRunForwardWithTheirTestValues) {
  // ItemIndex counts from 0, so 1 picks item B. The radio group has no DefTest and takes its
  // answer from Def.
  F.Run("-Dialog Form Cap \"Отчёт\" Edit Cap Город Var CITY DefTest Минск "
        "Edit Cap Сумма Type Integer Var SUM DefTest \"-5\" Show "
        "-Dialog ComboBox Var KIND Item A Первый Item B Второй ItemIndex 1 "
        "RadioGroup Var R Item x Икс Item y Игрек Def y Show Last "
        "-Mes %CITY/%SUM/%KIND/%R");
  EXPECT_EQ(F.Var("CITY"), "Минск");
  EXPECT_EQ(F.Var("SUM"), "-5");
  EXPECT_EQ(F.Var("KIND"), "B");
  EXPECT_EQ(F.Var("R"), "y");
  EXPECT_NE(F.Log().find("Минск/-5/B/y"), std::string::npos) << F.Log();
  // The screen memories outlive the engines: both screens are still counted here after their SHOW
  // has run.
  ASSERT_NE(F.RF->DlgMems, nullptr);
  EXPECT_EQ(F.RF->DlgMems->Count(), 2);
  EXPECT_EQ(F.RF->DlgRep, nullptr);  // a modal screen's engine goes with its SHOW
  EXPECT_FALSE(F.RF->StopFlag);
}

TEST_F(TDlgFixture, DialogShowingOffRunsTheSameScriptAlike) {
  // The field gives no DefTest, so its Def value is what comes out as the answer.
  F.Run("-DialogShowing Off -Dialog Edit Var A Def one Show -Mes %A");
  EXPECT_FALSE(F.RF->DialogShowing);
  EXPECT_EQ(F.Var("A"), "one");
}

// Answers into variables: REPLACE, INVREPLACE, INVVAR of dates, RESULT formulas.
TEST_F(TDlgFixture, AnswersIntoVariables) {
  struct TCase {
    const char* Keys;
    const char* Answer;
    const char* Var;
    const char* Inv;
  } cases[] = {
      {"Var V Replace 1 Yes Replace 2 No", "2", "No", ""},
      {"Var V Replace 1 Yes Replace 2 No", "3", "3", ""},
      {"Var V InvVar I InvReplace 7 seven", "7", "7", "seven"},
      {"Var V InvVar I", "abc", "abc", ""},  // not a date type: nothing into INVVAR
      {"Var V InvVar I Type Date", "31.12.2020", "31.12.2020", "2020.12.31"},
      {"Var V InvVar I Type Date", "soon", "soon", "soon"},
      {"Var V Result result*2", "21", "42", ""},
      {"Result result*2", "21", "", ""},  // no variable: the formula writes nothing
  };
  for (const TCase& c : cases) {
    TRunFixture f;
    f.Run(std::string("-Def I, -Dialog Edit ") + c.Keys + " DefTest " + c.Answer + " Show");
    EXPECT_EQ(f.Var("V"), c.Var) << c.Keys << " / " << c.Answer;
    EXPECT_EQ(f.Var("I"), c.Inv) << c.Keys << " / " << c.Answer;
  }
}

TEST_F(TDlgFixture, CheckListItemsWriteTheirVariablesAndTheJoinedValue) {
  // An item reads as value when on, value when off, variable, starting state. The first item
  // starts on and writes 1 to A, so it stays out of V. The second starts with Y, its own on value,
  // and adds Y. The third is off with an empty off value and adds nothing, not even a separator.
  F.Run("-Dialog CheckListBox Var V Item 1;0;A;1 Первый Item Y;N;;Y Второй Item Z;;;0 Третий Show");
  EXPECT_EQ(F.Var("A"), "1");
  EXPECT_EQ(F.Var("V"), "Y");
  TRunFixture g;
  // DefTest turns items on by their on value or their variable: A switches on the first item and Z
  // the third. The second stays off and gives its off value N, so V joins to N;Z.
  g.Run("-Dialog CheckListBox Var V Item 1;0;A Первый Item Y;N Второй Item Z;W Третий DefTest Z;A Show");
  EXPECT_EQ(g.Var("A"), "1");
  EXPECT_EQ(g.Var("V"), "N;Z");
}

TEST_F(TDlgFixture, CheckListSetValueForms) {
  F.Run("-Dialog CheckListBox Item a;b;VA x Item c;d y Item e;f z");
  TDlgCell* c = Last();
  // Index -1 addresses the whole list, another index one item. A star turns everything on and an
  // empty value everything off; VA;e finds the first item by its variable and the third by its on
  // value. With Flags set, 010 is read as one digit per item. For a single item, 1 means on even
  // where its on value is a different text.
  struct TCase {
    const char* Value;
    int Index;
    bool Flags;
    const char* Expect;
  } cases[] = {
      {"*", -1, false, "111"},    {"", -1, false, "000"},     {"VA;e", -1, false, "101"},
      {"010", -1, true, "010"},   {"c", 1, false, "010"},     {"1", 0, false, "100"},
  };
  for (const TCase& k : cases) {
    c->SetValue(k.Value, -1, false, false, false);
    c->SetValue("", -1, false, false, false);  // all off first
    // All cases share one field, and a call for a single item leaves the others as they were,
    // hence the clearing call before this one.
    c->SetValue(k.Value, k.Index, k.Flags, false, false);
    EXPECT_EQ(FromDStr(c->CheckListValue(false)), k.Expect) << k.Value;
  }
}

TEST_F(TDlgFixture, RulesActInOrderAndWhenElseOnlyWhenNothingActed) {
  // With A at 5 both conditions hold and both act, as a rule that acted does not stop the next
  // one. The rules may name B and C although these fields come later in the script.
  F.Run("-Dialog Edit Var A DefTest 5 OnChange When \"%A>1\" SetVal B big When \"%A>2\" SetVal C bigger "
        "WhenElse SetVal B small Edit Var B Edit Var C Show");
  EXPECT_EQ(F.Var("B"), "big");
  EXPECT_EQ(F.Var("C"), "bigger");
  TRunFixture g;
  // With A at 0 the condition fails, nothing has acted, and WHENELSE sets B.
  g.Run("-Dialog Edit Var A DefTest 0 OnChange When \"%A>1\" SetVal B big WhenElse SetVal B small "
        "Edit Var B Show");
  EXPECT_EQ(g.Var("B"), "small");
}

TEST_F(TDlgFixture, RulesEnableAndDisable) {
  F.Run("-Dialog Edit Var A Def x OnChange When \"True\" SetEnable B no SetDisables R 2;3 "
        "Edit Var B RadioGroup Var R Item 1 a Item 2 b Item 3 c");
  TDlgRep* rep = Rep();
  // There is no SHOW in the script, so the rules are applied by hand. SetDisables names items by
  // value: 2 and 3 go off while item 1 stays enabled.
  rep->Cells.Item(0)->ApplyRules();
  EXPECT_FALSE(rep->Cells.Item(1)->Enabled);
  const std::vector<bool> expect{true, false, false};
  EXPECT_EQ(rep->Cells.Item(2)->ItemEnabled, expect);
}

TEST_F(TDlgFixture, ChangedVarPointsAtTheVariableOfTheChangedField) {
  F.Run("-Dialog Edit Var A Def 1 Edit Var B");
  // Setting the field writes through to its variable at once, without SHOW, and marks that
  // variable as the changed one.
  Rep()->Cells.Item(0)->SetValue("7", -1, false, false, false);
  TDef* changed = F.RF->Pars->Defs->ChangedDef;
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(FromDStr(changed->DefName), "A");
  EXPECT_EQ(F.Var("A"), "7");
}

// Validation of edits by type, allowed and refused values.
TEST_F(TDlgFixture, EditValidation) {
  // Valid and Red are independent: -5 is a valid integer shown in red, while 5x is invalid but not
  // red. MAY admits a text that the type would refuse, and NOMAY refuses the texts of its list;
  // both ignore case. A well-formed date stays valid when it is out of the usual range and just
  // turns red: 01.01.2027 lies after the pinned day, and 01.01.1960 is red where the next day is
  // not.
  struct TCase {
    const char* Keys;
    const char* Text;
    bool Valid;
    bool Red;
  } cases[] = {
      {"Type Integer", "-5", true, true},      {"Type Integer", "5", true, false},
      {"Type Integer", "5x", false, false},    {"Type Float May N/A", "n/a", true, false},
      {"Type Float", "-0.5", true, true},      {"NoMay bad,worse", "WORSE", false, true},
      {"Type Date", "15.06.2026", true, false}, {"Type Date", "01.01.2027", true, true},
      {"Type Date", "01.01.1960", true, true},  {"Type Date", "02.01.1960", true, false},
      {"Type Date", "31.12.2020", true, false}, {"Type Date", "32.13.2020", false, false},
  };
  for (const TCase& c : cases) {
    TRunFixture f;
    f.Run(std::string("-Dialog Edit ") + c.Keys);
    TDlgCell* cell = f.RF->DlgRep->Cells.Item(0);
    // Text is assigned directly, past SetValue, so Validate has to be called for Valid and FontRed
    // to follow it.
    cell->Text = ToDStr(c.Text);
    cell->Validate();
    EXPECT_EQ(cell->Valid, c.Valid) << c.Keys << " " << c.Text;
    EXPECT_EQ(cell->FontRed, c.Red) << c.Keys << " " << c.Text;
  }
}

TEST_F(TDlgFixture, DateHintNamesTheDayInRussian) {
  F.Run("-Dialog Edit Type Date");
  TDlgCell* c = Last();
  c->Text = "15.06.2026";
  c->Validate();
  EXPECT_TRUE(c->HintShown);
  EXPECT_EQ(FromDStr(c->HintText), "15.06.2026 (июнь, понедельник)");
  // A text that is no date must take the hint away again, or the day of the earlier date would
  // stay on show.
  c->Text = "nonsense";
  c->Validate();
  EXPECT_FALSE(c->HintShown);
}

TEST_F(TDlgFixture, FieldKeysFillTheField) {
  F.Run("-Dialog Edit CapPlace \" top \" May a,b May c,d,e OpenFile On Option overwriteprompt Option nosuch "
        "OpenResult dirname Show Kind nosuch");
  // SHOW ran: the engine is gone, its screen remembers the kind.
  EXPECT_EQ(F.RF->DlgMems->Item(0)->ShowKind, skShowModal);
  TRunFixture g;
  g.Run("-Dialog Edit CapPlace \" top \" May a,b May c,d,e OpenFile On Option overwriteprompt Option nosuch "
        "OpenResult dirname Edit CapPlace Bottom Mode list");
  TDlgCell* c = g.RF->DlgRep->Cells.Item(0);
  // The word is matched without its surrounding spaces and in either case.
  EXPECT_EQ(c->CapPlace, plTop);
  // A second MAY replaces the first list instead of adding to it: a,b is gone and c,d,e remains.
  ASSERT_EQ(c->May.size(), 3u);
  EXPECT_EQ(FromDStr(c->May[2]), "e");
  EXPECT_TRUE(c->FileButtonShown);
  // The unknown option sets no bit and does not disturb the known one.
  EXPECT_EQ(c->Options, 1u << 1);  // ofOverwritePrompt only
  EXPECT_EQ(c->OpenResult, ofrDirName);
  EXPECT_EQ(g.RF->DlgRep->Cells.Item(1)->CapPlace, plBottom);
}

TEST_F(TDlgFixture, TableWithAnUnknownAliasLeavesTheItemsAndGoesOn) {
  // The two bracketed arguments are still consumed when the alias is unknown, so the ITEM after
  // them is read as a key and added.
  F.Run("-Dialog ComboBox Item 1 one Table NOSUCH [x] [y] Item 2 two");
  ASSERT_EQ(Last()->Items.size(), 2u);
  EXPECT_EQ(FromDStr(Last()->Items[1].Name), "two");
}

TEST_F(TDlgFixture, ItemIndexPastTheItemsTakesTheLast) {
  F.Run("-Dialog ComboBox Var V Item A a Item B b Item C c ItemIndex 5 Show");
  EXPECT_EQ(F.Var("V"), "C");
}

TEST_F(TDlgFixture, ASecondDialogBeforeShowAddsToTheSameScreen) {
  F.Run("-Dialog Edit Var A -Dialog Edit Var B");
  // Without a SHOW between them, the second DIALOG opens neither a new engine nor a new screen
  // memory.
  EXPECT_EQ(Rep()->Cells.Count(), 2);
  EXPECT_EQ(F.RF->DlgMems->Count(), 1);
}

TEST_F(TDlgFixture, KeysOutsideADialogEndTheRunWithTheirMessage) {
  // Both CLOSE and SHOW end the dialog, so the next dialog key, even a second SHOW, has no dialog
  // to belong to.
  struct TCase {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"-Dialog Close Edit", "Ошибка: ключ \"EDIT\" задан вне открытого диалога (-Dialog)"},
      {"-Dialog Show Form Cap x", "Ошибка: ключ \"FORM\" задан вне открытого диалога (-Dialog)"},
      {"-Dialog Edit Close Show", "Ошибка: ключ \"SHOW\" задан вне открытого диалога (-Dialog)"},
  };
  for (const TCase& c : cases) {
    TRunFixture f;
    // The trailing DEF is a probe: After would get 1 if the run went on past the error.
    f.Run(std::string(c.Script) + " -Def After,1");
    // Stops the test here when there is no error, since the next check reads the first one.
    ASSERT_FALSE(f.Errors().empty()) << c.Script;
    EXPECT_EQ(f.Errors()[0], c.Message) << c.Script;
    EXPECT_EQ(f.Var("After"), "") << c.Script;  // the run ended
  }
}

// ---- the screen stack and move permissions

TEST_F(TDlgFixture, ScreenStackRevisitsAndCutsOffLaterScreens) {
  TDlgMems m;
  m.Next(10);
  m.Next(20);
  m.Next(30);
  // Steps back to the first screen by hand. The next call then looks at the second place, finds
  // position 20 there again and reports a revisit without adding a screen.
  m.CurIndex = 0;
  m.Next(20);
  EXPECT_TRUE(m.Revisit);
  EXPECT_EQ(m.Count(), 3);
  m.Next(99);  // another DIALOG at the third place: what follows it goes
  EXPECT_FALSE(m.Revisit);
  EXPECT_EQ(m.Count(), 3);
  // A screen is known by the position of its DIALOG in the script: 99 differs from the 30 stored
  // at this place, so 99 takes it over and the count stays at 3.
  EXPECT_EQ(m.Item(2)->KeyPos, 99);
}

TEST_F(TDlgFixture, GoingBackSkipsScreensShownAndGone) {
  F.Run("");
  TDlgMems* m = F.RF->DlgMems = new TDlgMems();
  for (int pos : {1, 2, 3}) m->Next(pos)->Shown = true;
  // The current screen is the third. With the second shown and gone, going back must pass over it
  // and land on the first.
  m->Item(1)->ShowKind = skShowAndGo;
  EXPECT_TRUE(m->GoBack(F.RF));
  EXPECT_EQ(F.RF->Pars->Pos, 1);
  // The index is left one before the target, because the script resumes at the DIALOG of the first
  // screen and its Next call moves the index on to 0.
  EXPECT_EQ(m->CurIndex, -1);
  EXPECT_FALSE(m->Forward);
  // Nothing lies before index -1, so a further step back is refused.
  EXPECT_FALSE(m->GoBack(F.RF));
}

TEST_F(TDlgFixture, MovePermissions) {
  // The first three fields are the state of the screen before and the BackMove of the current one.
  // With dlgbAuto the way back is closed if the earlier screen is finished or was of the kind
  // skShowAndGo. dlgbMove opens it in spite of a finished screen, and dlgbNoMove closes it even
  // when the earlier screen would allow it.
  struct TCase {
    bool PrevFinished;
    TDlgShowKind PrevKind;
    TDlgMoves Back;
    bool CanBack;
  } cases[] = {
      {false, skShowModal, dlgbAuto, true},    {true, skShowModal, dlgbAuto, false},
      {true, skShowModal, dlgbMove, true},     {false, skShowModal, dlgbNoMove, false},
      {false, skShowAndGo, dlgbAuto, false},
  };
  for (const TCase& c : cases) {
    TRunFixture f;
    f.Run("-Dialog");
    TDlgMem* first = f.RF->DlgMems->Item(0);
    first->Finished = c.PrevFinished;
    first->ShowKind = c.PrevKind;
    // Made directly with another key position, so it becomes the second screen and the one opened
    // by the script is its predecessor.
    auto* second = new TDlgRep(f.RF, 5);
    second->Mem->BackMove = c.Back;
    EXPECT_EQ(second->CanMove(false), c.CanBack) << c.PrevFinished << " " << int(c.PrevKind) << " " << int(c.Back);
    EXPECT_TRUE(second->CanMove(true));
    // ForwardMove is separate from BackMove: forward was open in every case until this line closes
    // it.
    second->Mem->ForwardMove = dlgbNoMove;
    EXPECT_FALSE(second->CanMove(true));
    delete second;
  }
}

TEST_F(TDlgFixture, ButtonsByShowKind) {
  // Finished changes the caption of the forward button and leaves the other two alone. The back
  // button is made even on the first screen, and skShowAndGo gets no buttons at all.
  struct TCase {
    TDlgShowKind Kind;
    bool Finished;
    std::vector<std::string> Captions;
  } cases[] = {
      {skShowModal, false, {"<< Назад", "Далее >>", "Выход"}},
      {skShowModal, true, {"<< Назад", "Готово", "Выход"}},
      {skShowAndGo, false, {}},
      {skOkAndForward, false, {"Ok"}},
      {skOkAndExit, false, {"Ok"}},
  };
  for (const TCase& c : cases) {
    TRunFixture f;
    f.Run("-Dialog");
    TDlgRep* rep = f.RF->DlgRep;
    // Kind and Finished must be set before CreateButtons, which takes them from the screen memory.
    rep->Mem->ShowKind = c.Kind;
    rep->Mem->Finished = c.Finished;
    rep->CreateButtons();
    std::vector<std::string> got;
    for (const TDlgButton& b : rep->Buttons) got.push_back(b.Caption);
    EXPECT_EQ(got, c.Captions) << int(c.Kind);
  }
}

TEST_F(TDlgFixture, LaterScreensStartWithTheSettingsOfTheScreenBefore) {
  // The second DIALOG has no FORM of its own, so its border, margin and caption can come just from
  // the screen before.
  F.Run("-Dialog Form Style Default MargLeft 7 Cap Первый Edit Var A Show -Dialog Edit Var B");
  const TAStyle& s = Rep()->Mem->Style;
  EXPECT_EQ(s.BorderStyle, dbDialog);
  EXPECT_EQ(s.MargLeft, 7);
  EXPECT_EQ(FromDStr(s.Caption), "Первый");
}

// Remembered values on a revisit by restore mode and direction.
TEST_F(TDlgFixture, RestoreModesOnRevisit) {
  // Restored tells whether the kept answer replaces the value made by DEF. OnlyBack and
  // OnlyForward depend on the direction of the move; Always and No ignore it.
  struct TCase {
    const char* Mode;
    bool Forward;
    bool Restored;
  } cases[] = {
      {"Always", true, true},       {"Always", false, true},       {"OnlyBack", true, false},
      {"OnlyBack", false, true},    {"OnlyForward", true, true},   {"OnlyForward", false, false},
      {"No", true, false},          {"No", false, false},
  };
  for (const TCase& c : cases) {
    TRunFixture f;
    f.Run(std::string("-Dialog Edit Var A Def made RestoreVal ") + c.Mode);
    TDlgRep* rep = f.RF->DlgRep;
    TDlgCell* cell = rep->Cells.Item(0);
    // The answer is stored under the field's and the screen's own key positions and its variable,
    // so that LoadValues can find it for this field.
    rep->Mem->ResVals.SetValue("kept", cell->KeyPos, rep->Mem->KeyPos, false, "", "A", "");
    // Revisit and Forward are set by hand to imitate a return to the screen from either direction.
    f.RF->DlgMems->Revisit = true;
    f.RF->DlgMems->Forward = c.Forward;
    rep->Loading = true;
    rep->Mem->LoadValues(rep);
    rep->Loading = false;
    EXPECT_EQ(FromDStr(cell->Text), c.Restored ? "kept" : "made") << c.Mode << " " << c.Forward;
    // The flag ends up set whether or not the value was restored.
    EXPECT_TRUE(rep->Mem->NotRestoring);
  }
}

// DEFHISTORYCLEAR: CELL the field's history, FORM the screen's, ALL the script file's.
TEST_F(TDlgFixture, DefHistoryClearDeletesTheFieldScreenOrFile) {
  TTempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied before setenv, which may invalidate the text behind the pointer.
  // Afterwards the pointer serves just to tell whether the variable existed.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.Path.c_str(), 1);
  // City, Kind and Other tell which of the three entries must still load after the script has run.
  // An unknown word deletes nothing.
  struct TCase {
    const char* Word;
    bool City, Kind, Other;
  } cases[] = {
      {"Cell", false, true, true},
      {"Form", false, false, true},
      {"All", false, false, false},
      {"Nothing", true, true, true},
  };
  for (const TCase& c : cases) {
    // Saved anew for each word, because the case before may have deleted them. CITY and KIND
    // belong to the screen at position 0, where the script's DIALOG stands; OTHER belongs to
    // position 7, so FORM must spare it.
    SaveHistoryValue(0, ToDStr("Минск"), "/r/x.dlv", "CITY", "");
    SaveHistoryValue(0, "Q", "/r/x.dlv", "KIND", "");
    SaveHistoryValue(7, "Z", "/r/x.dlv", "OTHER", "");
    TRunFixture f;
    // DEFHISTORYCLEAR follows the CITY field, which makes CITY the one that CELL clears.
    f.RF->ScriptText = ToDStr(std::string("-Dialog Edit Var KIND Edit Var CITY DefHistoryClear ") + c.Word);
    // Run under the file name used for saving, as histories are kept per script file.
    RunReportScript(f.RF, "/r/x.dlv", true);
    DStr v;
    EXPECT_EQ(LoadHistoryValue(v, 0, "/r/x.dlv", "CITY", ""), c.City) << c.Word;
    EXPECT_EQ(LoadHistoryValue(v, 0, "/r/x.dlv", "KIND", ""), c.Kind) << c.Word;
    EXPECT_EQ(LoadHistoryValue(v, 7, "/r/x.dlv", "OTHER", ""), c.Other) << c.Word;
  }
  // A variable that did not exist before is removed, not set to an empty text.
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(TDlgFixture, TableFillsItemsFromAReportTable) {
  // The table is filled before the script runs, since TABLE reads its rows while the dialog is
  // being built.
  TDalvoData* d = F.RF->OpenDatas->AddNamed("CITIES", rdtHandle);
  d->Fields->AddField("ID", ftInteger, 4);
  d->Fields->AddField("NAME", ftString, 20);
  for (const char* v : {"1,Минск", "2,Брест", "3,Гродно"}) d->AddRecordValues(ToDStr(v));
  // The table's rows follow the item given before them, so index 0 is that item and index 3 is the
  // third row, whose ID is 3.
  F.Run("-Dialog ComboBox Var C Item 0 никакой Table CITIES [*CITIES.ID] [*CITIES.NAME] ItemIndex 3 Show");
  EXPECT_EQ(F.Var("C"), "3");
}

// ---- histories and file results

TEST_F(TDlgFixture, HistoryKeyPaths) {
  // Just the file name enters the key, not its directory: scripts of the same name in different
  // directories share one history.
  EXPECT_EQ(HistoryRootKey("/data/rep/Отчёт.dlv"), "Software\\Velmark\\QORDalvo\\DefHistory\\Отчёт.dlv\\");
  EXPECT_EQ(HistoryFormKey(12, "/a/x.txt"), "Software\\Velmark\\QORDalvo\\DefHistory\\x.txt\\12\\");
  // Without a variable the name of the INVVAR variable identifies the field. With neither name, or
  // with no file, the key is empty.
  EXPECT_EQ(HistoryCellKey(12, "/a/x.txt", "", "INV"), "Software\\Velmark\\QORDalvo\\DefHistory\\x.txt\\12\\INV");
  EXPECT_EQ(HistoryCellKey(12, "", "CITY", ""), "");
  EXPECT_EQ(HistoryCellKey(12, "/a/x.txt", "", ""), "");
  // At most 100 characters of the name, never a character cut in half.
  std::string longName;
  // Each of these letters takes two bytes in UTF-8, so a limit counted in bytes would keep 50 of
  // them instead of 100.
  for (int i = 0; i < 120; ++i) longName += "Ж";
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "Ж";
  EXPECT_EQ(HistoryRootKey("/a/" + longName), "Software\\Velmark\\QORDalvo\\DefHistory\\" + hundred + "\\");
}

TEST_F(TDlgFixture, HistoryValuesComeBackAsInitialValues) {
  TTempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.Path.c_str(), 1);
  SaveHistoryValue(3, ToDStr("Минск"), "/r/a.dlv", "CITY", "");
  SaveHistoryValue(3, "Q", "/r/a.dlv", "KIND", "");
  DStr v;
  EXPECT_TRUE(LoadHistoryValue(v, 3, "/r/a.dlv", "CITY", ""));
  EXPECT_EQ(FromDStr(v), "Минск");
  // The same variable at another screen position has no history.
  EXPECT_FALSE(LoadHistoryValue(v, 4, "/r/a.dlv", "CITY", ""));
  F.Run("-Dialog Edit Var CITY DefHistory On Def Брест ComboBox Var KIND DefHistory On Item A a Item B b "
        "ItemIndex 1");
  TDlgCell* edit = Rep()->Cells.Item(0);
  TDlgCell* combo = Rep()->Cells.Item(1);
  // InitialValue writes this flag on both outcomes: it turns true for the stored value and false
  // again when the call without a file falls back to DEF.
  bool fromHistory = false;
  EXPECT_EQ(FromDStr(edit->InitialValue(3, "/r/a.dlv", fromHistory)), "Минск");
  EXPECT_TRUE(fromHistory);
  EXPECT_EQ(FromDStr(edit->InitialValue(3, "", fromHistory)), "Брест");  // no file, no history
  EXPECT_FALSE(fromHistory);
  // A remembered value is used for a combo box just if one of its items has it; otherwise
  // ItemIndex decides, here 1 for B.
  EXPECT_EQ(FromDStr(combo->InitialValue(3, "/r/a.dlv", fromHistory)), "B");  // Q is no item
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST(DalvoDialogFiles, OpenFileResultParts) {
  // The directory comes without a closing slash, and the forms without an extension drop its dot
  // as well.
  EXPECT_EQ(OpenFileResultText(ofrName, "/data/in/report.txt"), "report");
  EXPECT_EQ(OpenFileResultText(ofrNameExt, "/data/in/report.txt"), "report.txt");
  EXPECT_EQ(OpenFileResultText(ofrDir, "/data/in/report.txt"), "/data/in");
  EXPECT_EQ(OpenFileResultText(ofrDirName, "/data/in/report.txt"), "/data/in/report");
  EXPECT_EQ(OpenFileResultText(ofrDirNameExt, "/data/in/report.txt"), "/data/in/report.txt");
  // A file that cannot be read gives an empty text, not an error.
  EXPECT_EQ(OpenFileResultText(ofrFileText, "/no/such/file"), "");
  TTempDir dir;
  WriteOwnStrToFile(dir / "t.txt", "строка");
  EXPECT_EQ(OpenFileResultText(ofrFileText, dir / "t.txt"), "строка");
}

}  // namespace
}  // namespace qor::test
