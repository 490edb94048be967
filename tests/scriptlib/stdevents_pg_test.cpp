// On the test cluster: the demo's stored object script "Итоги заказов" brought to life through the
// global RunObjScript after the program's start-up, its events run by the standard event package;
// and what the application bindings do with the real lists, values and scripts of the demo.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "core/qorclasses.h"
#include "core/qorglobals.h"
#include "data/qordbintf.h"
#include "platform/db/db.h"
#include "platform/rtl/files.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcodeh.h"
#include "script/qorcodes.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "tests/controls/pgfixture.h"
#include "tests/scriptlib/scriptrun.h"

namespace qor::test {
namespace {

TCustomForm* FormCaptioned(const std::string& Caption) {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Caption() == Caption) return Screen->Forms(i);
  return nullptr;
}

// As the script's FormatFloat('0.00', ...) writes it.
std::string Money(double V) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", V);
  return buf;
}

class PgObjectScript : public PgListFixture {
 protected:
  void SetUp() override {
    PgListFixture::SetUp();
    if (IsSkipped()) return;
    Output = New<TStringList>();
    PrintOutputHook = Output;
    // Two orders of today beside the demo's of 2024: the window counts both.
    // And three large ones whose totals end in 01, 02 and 11 kopecks.
    Exec("INSERT INTO orders (id, clientid, num, orderdate, amount, note) VALUES "
         "(9068, 1, '9068', current_date, 1500.50, 'Тест'), (9069, 1, '9069', current_date, 23000, 'Тест'), "
         "(9070, 1, '9070', current_date, 3000000.01, 'Тест'), (9071, 1, '9071', current_date, 2000000.01, 'Тест'), "
         "(9072, 1, '9072', current_date, 1000000.09, 'Тест')");
  }
  void Cleanup() override { Exec("DELETE FROM orders WHERE id IN (9068, 9069, 9070, 9071, 9072)"); }
  void TearDown() override {
    PrintOutputHook = nullptr;
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    PgListFixture::TearDown();
    FreeAndNil(Output);
  }
  static std::string Caption(TCustomForm* Form, const char* Name) {
    auto* l = Cast<TLabel>(Form->FindComponent(Name));
    return l ? l->Caption() : "<no " + std::string(Name) + ">";
  }
  TStringList* Output = nullptr;
};

// The object script of the node "Итоги заказов": the total of the orders, in figures and in words,
// counted again by its button; its key press, close query, scroll and step events are routines of
// its code.
TEST_F(PgObjectScript, TheOrdersTotalComesAliveThroughRunObjScriptAndRecountsOnItsButton) {
  Variant result;
  RunObjScript(nullptr, ".ИтогиЗаказов", "заказы", nullptr, result);
  TCustomForm* form = FormCaptioned("Итоги заказов");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  auto* orders = Cast<TDataSet>(form->FindComponent("Orders"));
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(orders->Active());
  // What the routine counted, counted again here.
  auto totalAtLeast = [&](double Limit, int& N) {
    double total = 0;
    N = 0;
    orders->First();
    while (!orders->Eof()) {
      double a = orders->FieldByName("AMOUNT")->AsFloat();
      if (a >= Limit) {
        total += a;
        ++N;
      }
      orders->Next();
    }
    orders->First();
    return total;
  };
  // The library's words leave two blanks for an empty group or unit ("девяносто  рублей"); the
  // window shows one. The kopecks follow in figures with their word (the library's words leave
  // them out; the word's forms are checked below): the caption starts with the result.
  auto inWords = [](double Total) {
    const std::string figures = Money(Total), kopecks = figures.substr(figures.size() - 2);
    std::string w = BuildCurrencyString(false, std::stod(figures.substr(0, figures.size() - 3)));
    for (std::size_t at = w.find("  "); at != std::string::npos; at = w.find("  ", at)) w.erase(at, 1);
    return "Прописью: " + w + " " + kopecks + " копе";
  };
  int n = 0;
  double all = totalAtLeast(0, n);
  // Every order, not only the last month's that the list's own search keeps: the demo's orders of
  // 2024 are counted (it once read "Заказов: 0" on the demo), and the period is theirs.
  EXPECT_EQ(std::to_string(n), Scalar("SELECT count(*) FROM orders"));
  EXPECT_NE(Scalar("SELECT count(*) FROM orders WHERE orderdate < date '2025-01-01'"), "0");
  EXPECT_EQ(Caption(form, "PeriodLabel"),
            Scalar("SELECT 'Заказы с ' || to_char(min(orderdate), 'DD.MM.YYYY') || ' по ' || "
                   "to_char(max(orderdate), 'DD.MM.YYYY') FROM orders"));
  EXPECT_EQ(Caption(form, "TotalLabel"), "Заказов: " + std::to_string(n) + ", на сумму " + Money(all));
  EXPECT_TRUE(Caption(form, "WordsLabel").starts_with(inWords(all))) << Caption(form, "WordsLabel");
  // The scroll ran AfterScroll.
  EXPECT_EQ(Caption(form, "CurrentLabel").rfind("Текущий заказ: № " + orders->FieldByName("NUM")->AsString(), 0), 0u)
      << Caption(form, "CurrentLabel");

  // Digits only: a Cyrillic letter reaches OnKeyPress and is refused.
  auto* edit = Cast<TEdit>(form->FindComponent("MinEdit"));
  ASSERT_NE(edit, nullptr);
  edit->SetText("");
  testing::TypeText(edit, "2я0000");
  EXPECT_EQ(edit->GetText(), "20000");
  EXPECT_EQ(Caption(form, "HintLabel"), "Не цифра: я");
  testing::Click(testing::FindControl(form, "RecalcButton"));
  double some = totalAtLeast(20000, n);
  EXPECT_EQ(Caption(form, "TotalLabel"), "Заказов: " + std::to_string(n) + ", на сумму " + Money(some));
  EXPECT_EQ(Caption(form, "PeriodLabel"),
            Scalar("SELECT 'Заказы с ' || to_char(min(orderdate), 'DD.MM.YYYY') || ' по ' || "
                   "to_char(max(orderdate), 'DD.MM.YYYY') FROM orders WHERE amount >= 20000"));
  EXPECT_EQ(Caption(form, "HintLabel"), "");
  // The orders from 100000 up: "... миллионов  ..." in the library's words.
  edit->SetText("100000");
  testing::Click(testing::FindControl(form, "RecalcButton"));
  EXPECT_TRUE(Caption(form, "WordsLabel").starts_with(inWords(totalAtLeast(100000, n)))) << Caption(form, "WordsLabel");
  EXPECT_EQ(Caption(form, "WordsLabel").find("  "), std::string::npos) << Caption(form, "WordsLabel");

  // The kopecks' word by their number (it once read "Прописью: Шестьсот восемьдесят тысяч рублей"
  // whatever the kopecks).
  for (const auto& [limit, words] : {std::pair{"3000000", "Прописью: Три миллиона рублей 01 копейка"},
                                     std::pair{"2000000", "Прописью: Пять миллионов рублей 02 копейки"},
                                     std::pair{"1000000", "Прописью: Шесть миллионов рублей 11 копеек"}}) {
    edit->SetText(limit);
    testing::Click(testing::FindControl(form, "RecalcButton"));
    EXPECT_EQ(Caption(form, "WordsLabel"), words) << limit;
  }
  edit->SetText("100000");
  testing::Click(testing::FindControl(form, "RecalcButton"));

  // The step answers the number counted last.
  auto* counter = Cast<TY>(form->FindComponent("Counter"));
  ASSERT_NE(counter, nullptr);
  TAutoFree<TYA> args(New<TYA>(nullptr));
  EXPECT_EQ(counter->RunIt(args.get()), n);

  // An empty amount keeps the window open.
  edit->SetText("");
  form->Close();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Caption(form, "HintLabel"), "Укажите сумму");
  edit->SetText("20000");
  testing::Click(testing::FindControl(form, "RecalcButton"));
  // Looked at: $TMP/qor-orders-total.png.
  EXPECT_TRUE(testing::SaveFormImage(form, GetTempDir() + "qor-orders-total.png"));

  // Its Close button frees the window from its own routine.
  TWeakRef ref(form);
  testing::Click(testing::FindControl(form, "CloseButton"));
  testing::ProcessEvents();
  EXPECT_EQ(ref.Get(), nullptr);
}

// What the offline tests of the application bindings cannot reach: a real list's parameters, the
// dictionary, the values table, stored scripts and the runner's rules.
class PgAppBindings : public PgObjectScript {
 protected:
  void SetUp() override {
    PgObjectScript::SetUp();
    if (IsSkipped()) return;
    Exec("INSERT INTO clients (id, name, code, kindid) VALUES (9068, 'Скрипт-68', 'СК-968', 1), "
         "(9069, 'Скрипт-69', 'СК-969', 3)");
  }
  void Cleanup() override {
    PgObjectScript::Cleanup();
    Exec("DELETE FROM clients WHERE id IN (9068, 9069)");
    Exec("DELETE FROM vallist WHERE \"ROOTID\" LIKE 'СКРИПТ68%'");
  }
  std::string Run(const std::string& Text) { return testing::RunProgram(Text, Output); }
};

TEST_F(PgAppBindings, AListsParametersByNameAndPositionAndItsDictionary) {
  TDataSet* ds = OpenClients("AppBindingsClients", "id = 9068");
  ASSERT_NE(ds, nullptr);
  TGlobalVariables::Instance()->SetObject("DS", ds, nullptr);
  // The dictionary gives list fields no parameter values: the code's description (the
  // dictionary's own, shared by every list of "клиенты") carries one for this test only.
  IPtr<IrDisplayedFieldDesc> code;
  ASSERT_TRUE(GetIntfEx(ds->FieldByName("CODE"), code));
  TStrings* values = code->GetParamValues();
  ASSERT_NE(values, nullptr);
  values->SetValue("ОТЧЁТ", "Итог");
  struct TDropValue {
    TStrings* V;
    ~TDropValue() { V->SetValue("ОТЧЁТ", ""); }
  } drop{values};
  EXPECT_EQ(Run(R"(
var ds: TDataSet; f: TField;
begin
  ds := GetGlobalObject('DS', nil);
  Print([1, ds.GetParVal('FILTER')]);
  ds.SetParVal(1, 'NAME DESC');
  Print([3, ds.GetParVal('ORDER'), ' ', ds.GetParam(1, 0)]);
  ds.SetParam('FILTER', 'id in (9068, 9069)', False);
  Print([1, IntToStr(ds.RecordCount)]);
  ds.SetParam('FILTER', 'id in (9068, 9069)', True);
  Print([3, IntToStr(ds.RecordCount), ' ', ds.FieldByName('NAME').AsString]);
  ds.Close;
  ds.SetParam('FILTER', 'id = 9069', True);
  Print([1, VarToStr(ds.Active)]);
  ds.SetParVals('FILTER;ORDER', ['id = 9069', 'ID']);
  Print([3, ds.GetParVal(0), ' ', ds.GetParVal(1)]);
  Print([1, VarToStr(FindListDesc('клиенты') <> nil)]);
  Print([1, VarToStr(FindListDesc('нет такого списка') = nil)]);
  ds.Open;
  f := ds.FieldByName('KINDID');
  Print([1, VarToStr(f.PropDesc <> nil)]);
  Print([1, VarToStr(f.PropDescOwner <> nil)]);
  Print([1, VarToStr(ds.FindFieldByParam('НЕТ_ТАКОГО', 'X') = nil)]);
  Print([1, ds.FindFieldByParam('ОТЧЁТ', 'итог').FieldName]);
  Print([1, VarToStr(ds.FindFieldByParam('ОТЧЁТ', 'Сумма') = nil)]);
end.)"),
            "id = 9068\nNAME DESC NAME DESC\n1\n2 Скрипт-69\nFalse\nid = 9069 ID\nTrue\nTrue\nTrue\nTrue\nTrue\nCODE\nTrue\n");
}

TEST_F(PgAppBindings, ValuesScriptsAndTheRunnersRules) {
  EXPECT_EQ(Run(R"(
var d: TDateTime;
begin
  Application.SetValueA('СКРИПТ68_A', 'текст');
  d := EncodeDate(2024, 2, 29);
  Application.SetValueD('СКРИПТ68_D', d);
  Print([1, Application.GetValueA('СКРИПТ68_A')]);
  Print([1, VarToStr(Application.GetValueD('СКРИПТ68_D') = d)]);
  Print([1, VarToStr(Pos('!OrdersTotal:TForm', QORApp.GetScriptText('.ИтогиЗаказов')) = 1)]);
  RunObjScript(nil, '.ИтогиЗаказов', '', nil);
end.)"),
            "текст\nTrue\nTrue\n");
  EXPECT_EQ(Scalar("SELECT \"VSTRING\" FROM vallist WHERE \"ROOTID\" = 'СКРИПТ68_A'"), "текст");
  // An empty text opened nothing.
  EXPECT_EQ(FormCaptioned("Итоги заказов"), nullptr);
  // A plain key opens the object script in a root of its own.
  Run("begin RunObjScript(nil, '.ИтогиЗаказов', 'заказы', nil); end.");
  TCustomForm* first = FormCaptioned("Итоги заказов");
  ASSERT_NE(first, nullptr);
  const int forms = Screen->FormCount();
  // A key ending in a blank goes to the component's root, not to the application: the root of
  // the window (which has no runner of its own) opens nothing.
  TGlobalVariables::Instance()->SetObject("First", first, nullptr);
  Run("begin RunObjScript(GetGlobalObject('First', nil), '.ИтогиЗаказов ', 'заказы', nil); end.");
  EXPECT_EQ(Screen->FormCount(), forms);
  // The dataset framework's own GetParam refuses another object.
  TCls* z = FindCls("TZAbstractRODataset");
  ASSERT_NE(z, nullptr);
  auto* getParam = Cast<TEntryItem>(z->FindItem("GetParam"));
  ASSERT_NE(getParam, nullptr);
  Variant args[3] = {Variant("X"), Variant(0), Variant()}, r;
  try {
    getParam->Call(Application, args, 1, r);
    ADD_FAILURE() << "GetParam ran on the application object";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::HasSubstr("CheckClass"));
    EXPECT_THAT(e.Message(), ::testing::HasSubstr("TZAbstractRODataset"));
  }
}

// A key ending in "!" opens its object once: called again while the object's root is open, it
// brings the root's MDI child back, maximized, and opens nothing more.
TEST_F(PgAppBindings, AKeyEndingInABangReusesTheOpenRootOfThatScript) {
  TQORApp* app = QORApp();
  // A script source of the test's own beside the demo's (the last source is asked first): the
  // demo stores no key ending in "!".
  auto* source = New<TScriptDataSet>();
  source->Texts = New<TObjectStringList>(true);
  auto* lines = New<TStringList>();
  lines->SetText("!OrdersWindow:TForm\nCaption = 'Окно заказов'\nFormStyle = fsMDIChild\nVisible = True\n");
  source->Texts->AddObject("ОкноЗаказов!", lines);
  app->ScriptSources->Add(source);
  struct TDropSource {
    TScriptDataSet* S;
    ~TDropSource() { QORApp()->ScriptSources->FreeItem(S); }
  } drop{source};
  const int roots = app->RootCount();
  const std::string open = "begin RunObjScript(nil, 'ОкноЗаказов!', 'заказы', nil); end.";
  Run(open);
  ASSERT_EQ(app->RootCount(), roots + 1);
  TQORRoot* root = app->LastRoot();
  EXPECT_EQ(root->MasterScriptID(), "ОкноЗаказов!");
  EXPECT_EQ(root->MasterListID(), "заказы");
  TCustomForm* form = FormCaptioned("Окно заказов");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Owner(), root);
  form->SetWindowState(wsMinimized);
  const int forms = Screen->FormCount();
  Run(open);
  EXPECT_EQ(app->RootCount(), roots + 1);
  EXPECT_EQ(Screen->FormCount(), forms);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  // Closed, the object opens again in a root of its own.
  form->Free();
  testing::ProcessEvents();
  EXPECT_EQ(app->RootCount(), roots);
  Run(open);
  EXPECT_EQ(app->RootCount(), roots + 1);
  form = FormCaptioned("Окно заказов");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->WindowState(), wsNormal);
}

// A location dataset's list event and a step that resolves the dictionary's links, bound to
// routines of a stored text's code.
TEST_F(PgAppBindings, AListEventAndAnUpdateLinksStepRunRoutinesOfTheCode) {
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  TAutoFree<TStringList> lines(New<TStringList>());
  lines->SetText(R"(.Host:TForm
object L: TQORZeosQLocation
  OnListEvent = LListEvent
end
object U: tyUpdateLinks
  AfterIt = UAfter
end
:
procedure THost.LListEvent(Sender: TDataSet; Event: Integer; Info: Integer);
begin Print([4, 'event ', IntToStr(Event), ' of ', Sender.Name]) end;
function THost.UAfter(Sender: TY; Args: TYA; Res: Integer): Integer;
begin Result := Res + 5 end;
begin end.
:
)");
  {
    TAutoFree<TQORScript> s(New<TQORScript>(QORApp(), lines.get()));
    s->CreateComponents(owner.get(), nullptr);
  }
  TComponent* host = owner->FindComponent("Host");
  ASSERT_NE(host, nullptr);
  auto* list = Cast<TDataSet>(host->FindComponent("L"));
  ASSERT_NE(list, nullptr);
  SetDataSetListID(list, "клиенты");
  ASSERT_EQ(Output->Count(), 1);
  EXPECT_EQ(Output->Strings(0), "event " + std::to_string(int(dePropertyChange)) + " of L");
  auto* step = Cast<TY>(host->FindComponent("U"));
  ASSERT_NE(step, nullptr);
  TAutoFree<TYA> args(New<TYA>(nullptr));
  GetDescList()->SetLinksUpdated(false);
  EXPECT_EQ(step->RunIt(args.get()), 5);
  EXPECT_TRUE(GetDescList()->LinksUpdated());
}

}  // namespace
}  // namespace qor::test
