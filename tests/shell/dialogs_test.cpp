// The utility dialogs without a server: the calculator from the main module's action and over a
// starting value, its display texts and its errors; the search-select pick list's search by
// typing and its marker; the search form's number picker and a dataset that refuses the filter.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/qorrefs.h"
#include "controls/qorsearchgrid.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "data/qordblists.h"
#include "data/qorfields.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/grids.h"
#include "tests/shell/grab.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "shell/qorbrowf.h"
#include "shell/qorcalcf.h"
#include "shell/qormdm.h"
#include "shell/qorsearchf.h"
#include "shell/qorsearchselectf.h"
#include "shell/qorshellinit.h"

namespace qor {
namespace {

using test::Grab;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    StartProgram();
    // The main window hooks the application's exceptions, as the program's does.
    Application->CreateForm(BrowForm);
    QORApp();
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
  }
  void TearDown() override {
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    SetMessageBoxHandler(SavedBox);
    SetNextRootArgs(nullptr);
    StopProgram();
    testing::ResetApplication();
  }
  // Enter in the calculator's formula box once the formula replaced its text.
  static void Evaluate(TCalculatorForm* Calc, const std::string& Formula) {
    Calc->CalcComboBox->SetText(Formula);
    testing::PressKey(Calc->CalcComboBox, VK_RETURN);
    testing::ProcessEvents();
  }
  std::vector<std::string> Boxes;
  TMessageBoxFunc SavedBox;
};

TEST(CalculatorTexts, EachKindOfResultShowsAsTheTableSays) {
  struct {
    Variant V;
    const char* Shown;
    const char* Value;  // the value text afterwards ("-" when left as it was)
  } cases[] = {
      {Variant(-7), "-7", "-7"},
      {Variant(14), "14", "14"},
      {Variant(std::int64_t(9000000000LL)), "9000000000", "9000000000"},
      {Variant(1234567.5), "1 234 567.500000", "1234567.5"},
      {Variant(2.5f), "2.500", "2.5"},
      {Variant::Currency(123456789), "12 345.68", "12345.6789"},
      {Variant::FromDateTime(EncodeDate(2024, 5, 1)), "01.05.2024", "-"},
      {Variant::FromDateTime(EncodeTime(13, 5, 9, 0)), "13:05:09", "-"},
      {Variant::FromDateTime(EncodeDate(2024, 5, 1) + EncodeTime(13, 5, 9, 0)), "01.05.2024 13:05:09", "-"},
      {Variant("abc"), "'abc'", "-"},
      {Variant(true), "Да!", "-"},
      {Variant(false), "Нет!", "-"},
      {Variant(), " ", "-"},
      {Null(), " ", "-"},
  };
  for (const auto& c : cases) {
    std::string value = "-";
    EXPECT_EQ(TCalculatorForm::DisplayText(c.V, value), c.Shown) << c.Shown;
    EXPECT_EQ(value, c.Value) << c.Shown;
  }
}

// Ctrl+Shift+C: no starting value, so OK stays disabled whatever the result; the samples head the
// history; text in quotes; ":VBScript" without a second colon does nothing; errors are told and
// leave no result.
TEST_F(Dialogs, TheMainWindowsCalculatorEvaluatesWithoutConfirming) {
  std::vector<std::string> shown;
  bool okEnabled = true;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* calc = Cast<TCalculatorForm>(f);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Caption(), "Калькулятор");
    EXPECT_EQ(calc->ClientHeight(), 135);
    EXPECT_EQ(calc->ResultValue->Caption(), "Результат вычислений");
    EXPECT_EQ(calc->CalcComboBox->Items()->Count(), 10);
    EXPECT_EQ(calc->CalcComboBox->Items()->Strings(0), "roundsum2(25,0.01)");
    EXPECT_EQ(calc->CalcComboBox->Items()->Strings(9), ":JScript: qorv.QORParams.Values('REG')");
    Evaluate(calc, "2*(3+4)");
    shown.push_back(calc->ResultValue->Caption());
    okEnabled = calc->OkBtn->Enabled();
    EXPECT_EQ(calc->CalcComboBox->Items()->Strings(10), "2*(3+4)");
    Grab(calc, "calculator-main.png");
    Evaluate(calc, "'ab' + 'c'");
    shown.push_back(calc->ResultValue->Caption());
    Evaluate(calc, ":VBScript");
    shown.push_back(calc->ResultValue->Caption());
    // Errors: told, and no result stands for them.
    Evaluate(calc, "2*(");
    Evaluate(calc, ":JScript: x");
    Evaluate(calc, std::string(30000, '(') + "1" + std::string(30000, ')'));
    shown.push_back(calc->ResultValue->Caption());
    EXPECT_EQ(calc->LastFormula(), "");
    calc->CancelBtn->Click();
  });
  MainDM->CalcAction->Execute();
  EXPECT_EQ(shown, (std::vector<std::string>{"14", "'abc'", "'abc'", "Ошибка"}));
  EXPECT_FALSE(okEnabled) << "no starting value: nothing to confirm";
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_NE(Boxes[1].find("ParseExpression"), std::string::npos) << Boxes[1];
  EXPECT_NE(Boxes[2].find("1000"), std::string::npos) << "the nesting limit: " << Boxes[2];
  EXPECT_EQ(NextRootArgs, nullptr);
  EXPECT_NE(CalculatorForm, nullptr) << "kept for the next use";
}

// A box belongs to the window it was opened from (the window manager keeps it above that one);
// one without an owner was seen behind the main window.
TEST_F(Dialogs, AMessageBoxBelongsToTheWindowItWasOpenedFrom) {
  BrowForm->Show();
  testing::ProcessEvents();
  QWindow* owner = nullptr;
  QWindow* main = static_cast<QWidget*>(BrowForm->Peer()->NativeWidget())->windowHandle();
  testing::AnswerModal([&](TCustomForm* f) {
    if (QWindow* w = static_cast<QWidget*>(f->Peer()->NativeWidget())->windowHandle()) owner = w->transientParent();
    f->SetModalResult(mrOk);
  });
  ApplicationMessageBox("Сервер базы данных недоступен", "Внимание!", MB_OK | MB_ICONEXCLAMATION);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(owner, main);
}

// The calculator tells a failed formula in Russian and shows no result for it: not the previous
// one, and not the dividend the scripts' lenient division would give for a quotient by zero.
TEST_F(Dialogs, TheCalculatorSaysWhatIsWrongWithAFormulaInRussian) {
  struct Case {
    const char* Formula;
    const char* Told;
  } cases[] = {
      {"1/0", "Ошибка вычисления: деление на ноль"},
      {"7 div 0", "Ошибка вычисления: деление на ноль"},
      {"2*(3+4", "Ошибка в записи формулы: не хватает закрывающей скобки «)»"},
      {"2 + NoSuchName", "Ошибка в записи формулы"},
      {"'abc", "Ошибка в записи формулы: не закрыта кавычка строки"},
  };
  std::vector<std::string> results;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* calc = Cast<TCalculatorForm>(f);
    ASSERT_NE(calc, nullptr);
    for (const Case& c : cases) {
      Evaluate(calc, "6*7");
      Evaluate(calc, c.Formula);
      results.push_back(calc->ResultValue->Caption());
      EXPECT_TRUE(calc->Result().IsEmpty()) << c.Formula;
    }
    Grab(calc, "calculator-error.png");
    Evaluate(calc, "10/4");
    results.push_back(calc->ResultValue->Caption());
    calc->CancelBtn->Click();
  });
  MainDM->CalcAction->Execute();
  ASSERT_EQ(Boxes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Boxes[i], cases[i].Told) << cases[i].Formula;
    EXPECT_EQ(results[i], "Ошибка") << cases[i].Formula;
  }
  EXPECT_EQ(results.back(), "2.500000") << "a division that can be done";
}

// A starting value (as a grid's number column passes it): shown with six decimals and grouped,
// its plain form the formula; a typed character disables OK until Enter; OK leaves the result as
// the last entry of a new list of the calculator's own.
TEST_F(Dialogs, TheCalculatorConfirmsANumericResultForItsCaller) {
  TAutoFree<TComponent> caller(New<TComponent>(nullptr));
  SetNextRootArgs(New<TYA>(caller.get(), std::initializer_list<TVarRec>{static_cast<TObject*>(caller.get()),
                                                                         static_cast<TObject*>(caller.get()),
                                                                         Variant(1234567.5)}));
  std::vector<bool> ok;
  testing::AnswerModal([&](TCustomForm* f) {
    auto* calc = Cast<TCalculatorForm>(f);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->ResultValue->Caption(), "1 234 567.500000");
    EXPECT_EQ(calc->CalcComboBox->GetText(), "1234567.5");
    ok.push_back(calc->OkBtn->Enabled());
    testing::TypeText(calc->CalcComboBox, "+1");
    ok.push_back(calc->OkBtn->Enabled());
    testing::PressKey(calc->CalcComboBox, VK_RETURN);
    testing::ProcessEvents();
    EXPECT_EQ(calc->ResultValue->Caption(), "1 234 568.500000");
    ok.push_back(calc->OkBtn->Enabled());
    Grab(calc, "calculator-value.png");
    // A text result cannot be confirmed (typed: with OK enabled Enter would confirm).
    calc->CalcComboBox->SetText("");
    testing::TypeText(calc->CalcComboBox, "'x'");
    testing::PressKey(calc->CalcComboBox, VK_RETURN);
    testing::ProcessEvents();
    ok.push_back(calc->OkBtn->Enabled());
    Evaluate(calc, "1234567.5+1");
    testing::Click(calc->OkBtn);
  });
  EXPECT_EQ(RunModalForm(CalcFormClass, *CalcFormRef), mrOk);
  EXPECT_EQ(ok, (std::vector<bool>{true, false, true, false}));
  ASSERT_NE(NextRootArgs, nullptr);
  EXPECT_EQ(NextRootArgs->ListOwner(), CalculatorForm) << "not the caller's list: something was chosen";
  ASSERT_EQ(NextRootArgs->Count(), 3);
  EXPECT_EQ(NextRootArgs->LastArg()->GetAsFloat(), 1234568.5);
  EXPECT_TRUE(Boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// The pick list.

class PickList : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    Pick = New<TSearchSelectForm>(Application);
    TAutoFree<TStringList> values(New<TStringList>());
    values->SetText("Наименование\nАбрикос\nБанан\nиволга\nИван\nИвы\nКиви\nЯблоко\n");
    for (int i = 0; i < 60; ++i) values->Add("Я" + std::to_string(100 + i));
    Pick->SetValues(values.get());
    Pick->Show();
    Pick->SearchGrid->SetFocus();
    testing::ProcessEvents();
  }
  void Type(const std::string& Text) {
    testing::TypeText(Pick->SearchGrid, Text);
    testing::ProcessEvents();
  }
  TSearchSelectForm* Pick = nullptr;
};

TEST_F(PickList, TypingSelectsTheFirstValueBeginningWithTheText) {
  EXPECT_EQ(Pick->Caption(), "Выбор значения");
  EXPECT_EQ(Pick->SearchGrid->ColWidths(0), 11);
  EXPECT_EQ(Pick->SearchGrid->ColWidths(1), 284);
  EXPECT_EQ(Pick->SearchGrid->Cells(1, 0), "Наименование");
  Type("ив");
  EXPECT_EQ(Pick->SearchGrid->Row(), 3) << "\"иволга\" is the first from row 1 beginning with \"ив\"";
  EXPECT_EQ(Pick->GetSelectedValue(), "иволга");
  Type("а");
  EXPECT_EQ(Pick->GetSelectedValue(), "Иван") << "\"ива\" goes on from the row found";
  // A pause of over two seconds: a new search from row 1.
  testing::TestClock().Advance(2001);
  Type("б");
  EXPECT_EQ(Pick->GetSelectedValue(), "Банан");
  EXPECT_EQ(Pick->SearchText(), "б");
  // Backspace and Escape clear the search and start again at row 1.
  testing::PressKey(Pick->SearchGrid, VK_BACK);
  EXPECT_EQ(Pick->SearchText(), "");
  EXPECT_EQ(Pick->StartRow(), 1);
  Type("я1");
  EXPECT_EQ(Pick->GetSelectedValue(), "Я100");
  EXPECT_GE(Pick->SearchGrid->TopRow(), 1);
  EXPECT_LE(Pick->SearchGrid->TopRow(), Pick->SearchGrid->RowCount() - Pick->SearchGrid->VisibleRowCount());
  testing::PressKey(Pick->SearchGrid, VK_BACK);
  // Escape clears too (straight to the handler: in a shown dialog Escape is also Cancel's key).
  Type("я");
  std::string escape = "\x1b";
  Pick->SearchGridKeyPress(Pick->SearchGrid, escape);
  EXPECT_EQ(Pick->SearchText(), "");
  EXPECT_EQ(escape, "") << "consumed";
  // 32 characters at most, counted as characters: the 33rd is ignored.
  Type(std::string("я") + std::string(31, '9'));
  EXPECT_EQ(Length(Pick->SearchText()), 32u);
  Type("0");
  EXPECT_EQ(Length(Pick->SearchText()), 32u);
  // The exact choice of a value.
  Pick->SelectValue("Киви");
  EXPECT_EQ(Pick->GetSelectedValue(), "Киви");
  Pick->SelectValue("");
  EXPECT_EQ(Pick->GetSelectedValue(), "Киви");
}

TEST_F(PickList, TheMarkerFollowsTheCurrentRow) {
  Pick->SelectValue("Банан");
  testing::ProcessEvents();
  Pick->SearchGrid->SetRow(4);
  EXPECT_TRUE(Application->IsMessagePosted(Pick, WM_SEARCHSELECT_ROWMOVED)) << "message 11104 moves the marker";
  testing::ProcessEvents();
  ASSERT_TRUE(Grab(Pick, "searchselect.png"));
  const QImage img = testing::GrabForm(Pick);
  auto darkIn = [&](int Row) {
    const TRect cell = Pick->SearchGrid->CellRect(0, Row);
    const TPoint at = Pick->SearchGrid->ClientToScreen(Point(0, 0));
    const TPoint form = Pick->ClientToScreen(Point(0, 0));
    int dark = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right; ++x) {
        const QColor c = img.pixelColor(x + at.X - form.X, y + at.Y - form.Y);
        if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++dark;
      }
    return dark;
  };
  EXPECT_GT(darkIn(4), 8) << "the arrow on the current row";
  EXPECT_LT(darkIn(2), 4) << "none on the row it left";
}

// ---------------------------------------------------------------------------------------------
// The pick list's values: sorted without regard to case, the first of equal texts kept; the
// dataset left on its last record when it has no key fields.
TEST(SearchFormValues, OneEntryForTextsEqualButForCaseTheFirstMet) {
  TAutoFree<TMemDataSet> ds(New<TMemDataSet>(nullptr));
  auto* f = static_cast<TField*>(FieldClassForType(ftString)->Construct(ds.get()));
  f->SetFieldName("NAME");
  f->SetSize(20);
  f->SetDataSet(ds.get());
  ds->CreateDataSet();
  for (const char* v : {"b", "A", "a", "ё", "Е", "b"}) {
    ds->Append();
    f->SetAsString(v);
    ds->Post();
  }
  ds->First();
  ds->Next();
  std::vector<std::string> values;
  CollectFieldValues(f, values);
  EXPECT_EQ(values, (std::vector<std::string>{"A", "b", "Е", "ё"}));
  EXPECT_TRUE(ds->Eof() || ds->RecNo() == ds->RecordCount()) << "no key fields: the last record";
  EXPECT_FALSE(ds->ControlsDisabled());
}

// ---------------------------------------------------------------------------------------------
// The search form over a dataset of its own records (no "FILTER" parameter): a condition its
// filter cannot read is shown as a wrong condition is, and the form stays open.

// An in-memory dataset described by a list descriptor, as a list's dataset is.
class TDescribedMemDS : public TMemDataSet {
  QOR_CLASS(TDescribedMemDS, TMemDataSet)
  explicit TDescribedMemDS(TComponent* AOwner) : TMemDataSet(AOwner) {}
  void Describe() {
    List = New<TListDesc>(nullptr);
    SetVCLComObject(static_cast<IListDesc*>(List));
  }
  void BeforeDestruction() override {
    SetVCLComObject(nullptr);
    FreeAndNil(List);
    TMemDataSet::BeforeDestruction();
  }
  TListDesc* List = nullptr;
};

TEST_F(Dialogs, AFilterTheDatasetRefusesKeepsTheSearchFormOpen) {
  static const bool defined = [] {
    DefineClass<TDescribedMemDS>();
    return true;
  }();
  (void)defined;
  IsAdmin = true;  // a raw condition: passed to the dataset as it stands
  TAutoFree<TDescribedMemDS> ds(New<TDescribedMemDS>(nullptr));
  auto* f = static_cast<TField*>(FieldClassForType(ftString)->Construct(ds.get()));
  f->SetFieldName("NAME");
  f->SetSize(20);
  f->SetDataSet(ds.get());
  ds->CreateDataSet();
  ds->Describe();
  TPropDesc* p = ds->List->Props()->FindOrAdd("NAME");
  p->SetSearch(true);
  p->SetDisplayName("Наименование");
  bool open = false, editing = false;
  testing::AnswerModal([&](TCustomForm* Form) {
    auto* form = Cast<TSearchForm>(Form);
    ASSERT_NE(form, nullptr) << testing::DescribeForm(Form);
    form->SearchGrid->SetDataSet(ds.get());
    ASSERT_EQ(form->SearchGrid->RowsCount(), 1);
    form->SearchGrid->SetCellText(0, 0, "\\ = upper('x')");
    testing::Click(form->OkBtn);
    testing::ProcessEvents();
    open = form->ModalResult() == mrNone;
    editing = form->SearchGrid->InplaceEditor() && form->SearchGrid->InplaceEditor()->Visible();
    testing::Click(form->CancelBtn);
  });
  RunModalFormOnce(SearchFormClass, *SearchFormRef);
  IsAdmin = false;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Условие отбора \"( NAME  = upper('x'))\" не удаётся разобрать."), std::string::npos) << Boxes[0];
  EXPECT_TRUE(open);
  EXPECT_TRUE(editing);
  EXPECT_FALSE(ds->Filtered());
  EXPECT_EQ(SearchForm, nullptr);
}

}  // namespace
}  // namespace qor
