// Dialog screens on real widgets: the test types and clicks the user's answers, goes back and
// forward, and grabs every screen into grabs/.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "controls/panelgrad.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/checklst.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"
#include "reports/dialogs/qordalvo_dlg.h"
#include "reports/dialogs/qordalvo_dlgform.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_run.h"
#include "reports/model/qordalvo_data.h"
#include "tests/data/demosetup.h"
#include "tests/sql/pgenv.h"

namespace qor {
namespace {

using namespace qor::testing;

TDateTime Pinned() { return EncodeDate(2026, 6, 15) + 0.5; }

struct TDir {
  std::string Path;
  TDir() {
    std::string t = IncludeTrailingPathDelimiter(GetTempDir()) + "dlg-test-XXXXXX";
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    Path = t;
  }
  ~TDir() { DeleteTree(Path, "*", "*", true); }
  std::string operator/(const std::string& n) const { return Path + "/" + n; }
};

// A run form of its own with a table of cities, the settings store in a folder of its own.
struct TDlgRun {
  TDir Dir;
  TRF* RF;
  std::string OldConfig;
  bool HadConfig;
  TDlgRun() : RF(New<TRF>(nullptr)) {
    const char* c = getenv("XDG_CONFIG_HOME");
    HadConfig = c != nullptr;
    if (c) OldConfig = c;
    setenv("XDG_CONFIG_HOME", Dir.Path.c_str(), 1);
    RF->Pars = New<TDalvoPars>();
    CurrentRF = RF;
    TDalvoData* d = RF->OpenDatas->AddNamed("CITIES", rdtHandle);
    d->Fields->AddField("ID", ftInteger, 4);
    d->Fields->AddField("NAME", ftString, 20);
    for (const char* v : {"1,Минск", "2,Брест", "3,Гродно"}) d->AddRecordValues(ToDStr(v));
    SetDateTimeSource(Pinned);
  }
  ~TDlgRun() {
    RF->Free();
    CurrentRF = nullptr;
    SetDateTimeSource(nullptr);
    if (HadConfig) setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    ResetApplication();
  }
  // Runs the script as the file of that name (histories are kept per script file).
  void Run(const std::string& script, const std::string& fileName) {
    RF->StopFlag = false;
    RF->HeadlessHost()->Lines.clear();
    RF->ScriptText = ToDStr(script);
    RunReportScript(RF, ToDStr(fileName), true);
  }
  std::string Var(const char* n) const { return FromDStr(RF->Pars->Defs->GetValue(n)); }
  std::string Log() const { return RF->HeadlessHost()->Text(); }
};

TDlgRep* RepOf(TCustomForm* f) { return static_cast<TDlgForm*>(f)->Rep; }

TDlgCell* CellOf(TCustomForm* f, const char* var) {
  int item = -1;
  return RepOf(f)->Cells.FindCellByVar(var, item);
}

template <class T>
T* ControlOf(TCustomForm* f, const char* var) {
  TDlgCell* c = CellOf(f, var);
  return c ? dynamic_cast<T*>(c->Ctl.Control) : nullptr;
}

TButton* ButtonOf(TCustomForm* f, TButType kind) {
  TDlgButton* b = RepOf(f)->FindButton(kind);
  return b ? b->Control : nullptr;
}

void Retype(TCustomEdit* e, const std::string& text) {
  e->SetFocus();
  e->SelectAll();
  PressKey(e, VK_DELETE);
  TypeText(e, text);
}

const char* const TwoScreens =
    "-Dialog "
    "  Form Cap \"Параметры отчёта\" "
    "  Text Cap \"Укажите дату и сумму.~`Сумма меньше нуля помечается.\" "
    "  Edit Cap \"Дата\" Type Date Mask \"99.99.9999;1;_\" Var D DefHistory On Def 01.06.2026 "
    "  Separator Cap \"Сумма\" "
    "  Edit Cap \"Сумма\" Type Integer Var SUM Def 10 RestoreVal OnlyBack "
    "    OnChange When \"%SUM<0\" SetVal NOTE отрицательная WhenElse SetVal NOTE обычная "
    "  Edit Cap \"Заметка\" Var NOTE "
    "  Show "
    "-Dialog "
    "  ComboBox Cap \"Город\" Var CITY Table CITIES [*CITIES.ID] [*CITIES.NAME] ItemIndex 0 DefHistory On "
    "  CheckListBox Cap \"Разделы\" Var PARTS Item \"A;;;1\" \"Итоги\" Item \"B\" \"Детали\" Item \"C;;SHOWC\" \"Сноски\" "
    "  RadioGroup Cap \"Формат\" Var FMT Item txt Текст Item htm HTML ItemIndex 0 "
    "  Edit Cap \"Файл\" Var FILE OpenFile On OpenResult Name "
    "  Show Last "
    "-Mes \"Отчёт за %D: %SUM (%NOTE), %CITY, %PARTS+%SHOWC, %FMT, %FILE\" ";

TEST(DalvoDialogsOffscreen, TwoScreensBackAndForthThenHistories) {
  TDlgRun run;
  const std::string file = run.Dir / "params.dlv";
  std::vector<std::string> seen;
  // Screen 1: the date, a negative sum (red; a bad one holds Forward), the rule fills the note.
  AnswerModal([&](TCustomForm* f) {
    auto* date = ControlOf<TCustomEdit>(f, "D");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetText(), "01.06.2026");
    Retype(date, "14062026");
    TDlgCell* d = CellOf(f, "D");
    EXPECT_TRUE(d->Ctl.HintLabel->Visible());
    EXPECT_EQ(d->Ctl.HintLabel->Caption(), "14.06.2026 (июнь, воскресенье)");
    auto* sum = ControlOf<TCustomEdit>(f, "SUM");
    Retype(sum, "-5x");
    EXPECT_FALSE(CellOf(f, "SUM")->Valid);
    EXPECT_FALSE(ButtonOf(f, buttForward)->Enabled());
    PressKey(sum, VK_BACK);
    EXPECT_TRUE(CellOf(f, "SUM")->Valid);
    EXPECT_TRUE(CellOf(f, "SUM")->FontRed);
    EXPECT_EQ(sum->Font()->Color(), clRed);
    EXPECT_TRUE(ButtonOf(f, buttForward)->Enabled());
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "NOTE")->GetText(), "отрицательная");
    EXPECT_FALSE(ButtonOf(f, buttBack)->Enabled());  // the first screen
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_screen1.png"));
    seen.push_back("1");
    Click(ButtonOf(f, buttForward));
  });
  // Screen 2: a city from the table, a check item, a radio button, a file; then Back.
  AnswerModal([&](TCustomForm* f) {
    auto* cb = ControlOf<TComboBox>(f, "CITY");
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->Items()->Count(), 3);
    EXPECT_EQ(cb->ItemIndex(), 0);
    cb->SetFocus();
    PressKey(cb, VK_DOWN);
    EXPECT_EQ(cb->ItemIndex(), 1);
    auto* cl = ControlOf<TCheckListBox>(f, "PARTS");
    ASSERT_NE(cl, nullptr);
    EXPECT_TRUE(cl->Checked(0));
    EXPECT_FALSE(cl->Checked(1));
    const TRect box = TCheckListBox::CheckRect(cl->ItemRect(1));
    ClickAt(cl, Point((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
    EXPECT_TRUE(cl->Checked(1));
    auto* rg = ControlOf<TCustomRadioGroup>(f, "FMT");
    ClickAt(rg->Buttons(1), Point(8, rg->Buttons(1)->Height() / 2));
    EXPECT_EQ(rg->ItemIndex(), 1);
    AnswerFiles({run.Dir / "input data.txt"});
    Click(CellOf(f, "FILE")->Ctl.FileButton);
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "FILE")->GetText(), "input data");
    EXPECT_EQ(ButtonOf(f, buttForward)->Caption(), "Готово");
    EXPECT_TRUE(ButtonOf(f, buttBack)->Enabled());
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_screen2.png"));
    seen.push_back("2");
    Click(ButtonOf(f, buttBack));
  });
  // Screen 1 again, reached going back: what the user entered is there.
  AnswerModal([&](TCustomForm* f) {
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "D")->GetText(), "14.06.2026");
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "SUM")->GetText(), "-5");
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "NOTE")->GetText(), "отрицательная");
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_screen1_back.png"));
    seen.push_back("1 again");
    // Enter moves through the fields; Ctrl+Enter goes forward.
    PressKey(ControlOf<TCustomEdit>(f, "D"), VK_RETURN, TShiftState{ssCtrl});
  });
  // Screen 2 again, forward: its answers came back; "Готово" ends the dialogs.
  AnswerModal([&](TCustomForm* f) {
    EXPECT_EQ(ControlOf<TComboBox>(f, "CITY")->ItemIndex(), 1);
    EXPECT_TRUE(ControlOf<TCheckListBox>(f, "PARTS")->Checked(1));
    EXPECT_EQ(ControlOf<TCustomRadioGroup>(f, "FMT")->ItemIndex(), 1);
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "FILE")->GetText(), "input data");
    seen.push_back("2 again");
    Click(ButtonOf(f, buttForward));
  });
  run.Run(TwoScreens, file);
  EXPECT_EQ(PendingAnswers(), 0);
  EXPECT_EQ(TakeFailures(), std::vector<std::string>{});
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "1 again", "2 again"}));
  EXPECT_EQ(run.Var("D"), "14.06.2026");
  EXPECT_EQ(run.Var("SUM"), "-5");
  EXPECT_EQ(run.Var("CITY"), "2");
  EXPECT_EQ(run.Var("PARTS"), "A;B");
  EXPECT_EQ(run.Var("FMT"), "htm");
  EXPECT_NE(run.Log().find("Отчёт за 14.06.2026: -5 (отрицательная), 2, A;B+, htm, input data"), std::string::npos)
      << run.Log();

  // The second run of the file: the date and the city come back from their histories;
  // "Выход" ends the run before the report.
  AnswerModal([&](TCustomForm* f) {
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "D")->GetText(), "14.06.2026");
    EXPECT_EQ(ControlOf<TCustomEdit>(f, "SUM")->GetText(), "10");  // no history: its default
    Click(ButtonOf(f, buttForward));
  });
  AnswerModal([&](TCustomForm* f) {
    EXPECT_EQ(ControlOf<TComboBox>(f, "CITY")->ItemIndex(), 1);
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_screen2_history.png"));
    Click(ButtonOf(f, buttClose));
  });
  run.Run(TwoScreens, file);
  EXPECT_EQ(PendingAnswers(), 0);
  EXPECT_TRUE(run.RF->StopFlag);
  EXPECT_EQ(run.Log().find("Отчёт за"), std::string::npos) << run.Log();
}

TEST(DalvoDialogsOffscreen, DialogShowingOffRunsWithoutAnyAnswer) {
  TDlgRun run;
  run.Run(std::string("-DialogShowing Off ") + TwoScreens, run.Dir / "off.dlv");
  EXPECT_EQ(TakeFailures(), std::vector<std::string>{});
  EXPECT_EQ(run.Var("CITY"), "1");
  EXPECT_EQ(run.Var("NOTE"), "обычная");
  EXPECT_NE(run.Log().find("Отчёт за 01.06.2026: 10 (обычная), 1, A+, txt, "), std::string::npos) << run.Log();
}

// Keyboard moves: Down wraps past the last input field; Enter on the last one focuses Forward; a
// screen whose only field is a radio group goes forward on Enter.
TEST(DalvoDialogsOffscreen, KeyboardMoves) {
  TDlgRun run;
  AnswerModal([&](TCustomForm* f) {
    auto* a = ControlOf<TCustomEdit>(f, "A");
    auto* b = ControlOf<TCustomEdit>(f, "B");
    EXPECT_TRUE(a->Focused());
    PressKey(a, VK_DOWN);
    EXPECT_TRUE(b->Focused());
    PressKey(b, VK_DOWN);
    EXPECT_TRUE(a->Focused());
    PressKey(a, VK_UP);
    EXPECT_TRUE(b->Focused());
    PressKey(b, VK_RETURN);
    EXPECT_TRUE(ButtonOf(f, buttForward)->Focused());
    Click(ButtonOf(f, buttForward));
  });
  AnswerModal([&](TCustomForm* f) {
    auto* rg = ControlOf<TCustomRadioGroup>(f, "R");
    ASSERT_NE(rg, nullptr);
    EXPECT_EQ(rg->ItemIndex(), 0);  // focusing it chose its first item
    PressKey(rg->Buttons(0), VK_RETURN);
  });
  run.Run("-Dialog Edit Var A Edit Var B Show -Dialog RadioGroup Var R Item 1 a Item 2 b Show -Mes done",
          run.Dir / "keys.dlv");
  EXPECT_EQ(PendingAnswers(), 0);
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_NE(run.Log().find("done"), std::string::npos);
}

// Layout measures: related fields line up on their right base edges; the buttons widen a narrow
// window before WIDTH forces it back; a lone button is centred.
TEST(DalvoDialogsOffscreen, LayoutMeasures) {
  TDlgRun run;
  AnswerModal([&](TCustomForm* f) {
    TDlgRep* rep = RepOf(f);
    int right = -1;
    for (int i = 0; i < rep->Cells.Count(); ++i) {
      TDlgCell* c = rep->Cells.Item(i);
      const int r = c->PanelLeft + c->RightEdge;
      if (right < 0) right = r;
      EXPECT_EQ(r, right) << i;
    }
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_related_right.png"));
    Click(ButtonOf(f, buttForward));
  });
  AnswerModal([&](TCustomForm* f) {
    EXPECT_EQ(f->ClientWidth(), 100);
    Click(ButtonOf(f, buttForward));
  });
  AnswerModal([&](TCustomForm* f) {
    TButton* b = ButtonOf(f, buttClose);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(RepOf(f)->Buttons.size(), 1u);
    EXPECT_EQ(b->Caption(), "Ok");
    const int panelW = RepOf(f)->ButtonPanel->ClientWidth();
    EXPECT_EQ(b->Left(), (panelW - b->Width()) / 2);
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_ok_exit.png"));
    Click(b);
  });
  run.Run("-Dialog Edit Cap Короткая Align Right Edit Cap \"Длинная подпись поля\" Width 120 Align Right "
          "Edit Cap X Width 300 Align Right Show "
          "-Dialog Form Width 100 Edit Var W Show "
          "-Dialog Edit Var E Show Kind OkAndExit",
          run.Dir / "layout.dlv");
  EXPECT_EQ(PendingAnswers(), 0);
  EXPECT_TRUE(run.RF->StopFlag);
}

// Field measures and the keys of the edits: bold edits, plain combo boxes, a long check list held
// at 300, a caption placed below means above, the text field's measured height; the float edit's
// comma keys and the date rewritten on leaving.
TEST(DalvoDialogsOffscreen, FieldMeasuresAndEditKeys) {
  TDlgRun run;
  std::string items;
  for (int i = 1; i <= 40; ++i) items += " Item " + std::to_string(i) + " п" + std::to_string(i);
  AnswerModal([&](TCustomForm* f) {
    TDlgRep* rep = RepOf(f);
    auto* e = ControlOf<TCustomEdit>(f, "E");
    EXPECT_TRUE(e->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(ControlOf<TComboBox>(f, "C")->Font()->Style().Contains(fsBold));
    EXPECT_EQ(CellOf(f, "L")->CtlHeight, 300);
    TDlgCell* b = CellOf(f, "B");
    EXPECT_EQ(b->LCapWidth, 0);
    EXPECT_GT(b->TCapHeight, 0);
    EXPECT_LT(b->Ctl.CapLabel->Top(), b->Ctl.Control->Top());
    TDlgCell* text = rep->Cells.Item(rep->Cells.Count() - 1);
    ASSERT_EQ(text->Type, dctText);
    TFont bold;
    bold.Assign(text->Ctl.Control->Font());
    bold.SetStyle(TFontStyles{fsBold});
    const int line = MeasureText(&bold, "A").cy;
    EXPECT_EQ(text->CtlHeight, 3 * (line + 2) + 10);
    auto* fl = ControlOf<TCustomEdit>(f, "F");
    fl->SetFocus();
    TypeText(fl, "1б5");
    EXPECT_EQ(fl->GetText(), "1.5");
    Retype(fl, "2Ю7");
    EXPECT_EQ(fl->GetText(), "2.7");
    Retype(fl, "3,5");
    EXPECT_EQ(fl->GetText(), "3.5");
    auto* d = ControlOf<TCustomEdit>(f, "D");
    Retype(d, "1.2.2026");
    e->SetFocus();
    EXPECT_EQ(d->GetText(), "01.02.2026");
    EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_measures.png"));
    Click(ButtonOf(f, buttForward));
  });
  run.Run("-Dialog Edit Var E Edit Var F Type Float Edit Var D Type Date NoDateHint ComboBox Var C Item 1 a "
          "CheckListBox Var L" + items + " Edit Var B CapPlace Bottom Cap Подпись Text Cap \"a~`b~`c\" Show",
          run.Dir / "measures.dlv");
  EXPECT_EQ(PendingAnswers(), 0);
  EXPECT_EQ(run.Var("F"), "3.5");
  EXPECT_EQ(run.Var("D"), "01.02.2026");
}

// The demo's job "Заказы за период" on the test cluster, as a demo user: its dialog lists the
// kinds of the database, the user picks a quarter, a kind and RTF, and the report is written in RTF
// with the orders that answer.
std::string ReadFileToString(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DalvoDialogsOffscreen, TheDemosOrdersOfAPeriodAnsweredByTheUser) {
  TSqlConnectParams params;
  QOR_REQUIRE_PG(params);
  TDBKind saved = dbkUnknown;
  test::TAliasListOwner* owner = test::LoadDemoSetup(params, saved, {}, "petrov");
  {
    TDlgRun run;
    const std::string script = ReadFileToString(std::string(QOR_SOURCE_DIR) + "/demo/reports/orders_period.rep");
    const std::string out = run.Dir / "orders.rtf";
    AnswerModal([&](TCustomForm* f) {
      ASSERT_NE(RepOf(f)->TitleLabel, nullptr);
      EXPECT_EQ(RepOf(f)->TitleLabel->Caption(), "Заказы за период");
      auto* period = ControlOf<TComboBox>(f, "PERIOD");
      auto* kind = ControlOf<TComboBox>(f, "KIND");
      auto* fmt = ControlOf<TCustomRadioGroup>(f, "FMT");
      ASSERT_TRUE(period && kind && fmt);
      EXPECT_EQ(period->Items()->Strings(period->ItemIndex()), "Все заказы");
      // "Все виды", then the kinds of the database by name.
      ASSERT_EQ(kind->Items()->Count(), 5);
      EXPECT_EQ(kind->Items()->Strings(0), "Все виды");
      EXPECT_EQ(kind->Items()->Strings(3), "Поставщик");
      EXPECT_EQ(fmt->Items()->Count(), 5);
      EXPECT_EQ(fmt->Items()->Strings(fmt->ItemIndex()), "HTML");
      period->SetFocus();
      PressKey(period, VK_DOWN);
      PressKey(period, VK_DOWN);
      EXPECT_EQ(period->Items()->Strings(period->ItemIndex()), "II квартал 2024");
      kind->SetFocus();
      for (int i = 0; i < 3; ++i) PressKey(kind, VK_DOWN);
      EXPECT_EQ(kind->Items()->Strings(kind->ItemIndex()), "Поставщик");
      ClickAt(fmt->Buttons(2), Point(8, fmt->Buttons(2)->Height() / 2));
      EXPECT_EQ(fmt->ItemIndex(), 2);
      EXPECT_EQ(ButtonOf(f, buttForward)->Caption(), "Готово");
      EXPECT_TRUE(SaveFormImage(f, "grabs/dlg_orders_period.png"));
      Click(ButtonOf(f, buttForward));
    });
    run.Run("-File " + out + "\n" + script, run.Dir / "orders_period.rep");
    EXPECT_EQ(PendingAnswers(), 0);
    EXPECT_EQ(TakeFailures(), std::vector<std::string>{});
    EXPECT_FALSE(run.RF->StopFlag);
    EXPECT_EQ(run.Var("PERIOD"), "2");
    EXPECT_EQ(run.Var("KIND"), "2");
    EXPECT_EQ(run.Var("FMT"), "RTF");
    const std::string rtf = ReadFileToString(out);
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf.substr(0, 200);
    // The one order of a supplier in the second quarter.
    EXPECT_NE(rtf.find("12.05.2024"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("02.04.2024"), std::string::npos) << "an order of a buyer";
  }
  ResetApplication();
  test::UnloadDemoSetup(owner, saved);
}

}  // namespace
}  // namespace qor
