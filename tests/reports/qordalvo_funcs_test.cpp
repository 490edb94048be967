// The report functions of formulas: the counters of the grouping levels and LeadZero, as
// formulas call them, and their registrations.
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "reports/language/qordalvo_funcs.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_groups.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

using test::TRunFixture;

TEST(DalvoFuncs, CountersReadTheLevelOfTheRunningPart) {
  TRunFixture f;
  TGroupBys* levels = f.RF->CurPart->GroupBys;
  while (levels->Count() < 3) levels->Add();
  TGroupBy* g1 = levels->GetItem(1);
  g1->PP = 7, g1->GP = 2, g1->ExistPP = 5, g1->ExistGP = 3, g1->VisiblePP = 4, g1->VisibleGP = 1;
  levels->GetItem(2)->ExistPP = 9;
  struct Case {
    const char* Formula;
    Variant Want;
  };
  const Case cases[] = {
      {"PP(1)", Variant(7)},
      {"GP(1)", Variant(2)},
      {"ExistPP(1)", Variant(5)},
      {"ExistGP(1)", Variant(3)},
      {"VisiblePP(1)", Variant(4)},
      {"VisibleGP(1)", Variant(1)},
      {"ExistPP(2)", Variant(9)},
      // a level the part does not have reads 0, never another level's counter
      {"ExistPP(3)", Variant(0)},
      {"PP(-1)", Variant(0)},
      {"LeadZero(5,42)", Variant(std::string("00042"))},
      {"LeadZero(1,42)", Variant(std::string("42"))},
      {"LeadZero(3,ExistPP(1))", Variant(std::string("005"))},
      {"LeadZero(4,-7)", Variant(std::string("-0007"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Formula);
    const Variant got = EvalExpression(f.RF, ToDStr(c.Formula));
    EXPECT_EQ(got.AsString(), c.Want.AsString());
  }
}

TEST(DalvoFuncs, WithoutARunningReportTheCountersAreZero) {
  TRunFixture f;
  CurrentRF = nullptr;
  EXPECT_EQ(EvalExpression(f.RF, "ExistPP(0)").AsInteger(), 0);
  CurrentRF = f.RF;
}

TEST(DalvoFuncs, LeadZeroWidths) {
  EXPECT_EQ(LeadZeroText(5, 42), "00042");
  EXPECT_EQ(LeadZeroText(0, 42), "42");
  EXPECT_EQ(LeadZeroText(-3, 42), "42");
  EXPECT_EQ(LeadZeroText(2, 0), "00");
  EXPECT_EQ(LeadZeroText(3, INT64_MIN), "-9223372036854775808");
  // a huge width is no allocation
  EXPECT_EQ(LeadZeroText(INT64_MAX, 1).size(), 64u);
}

TEST(DalvoFuncs, RegistrationsMatchTheTable) {
  struct Want {
    const char* Name;
    std::vector<std::uint8_t> Codes;
    const char* HelpStart;
  };
  const Want want[] = {
      {"PP", {0}, "Dalvo. (<номер группировки>). Значение пункта по порядку"},
      {"GP", {0}, "Dalvo. (<номер группировки>). Тоже, что PP, но функция возвращает не номер строки"},
      {"ExistPP", {0}, "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие"},
      {"ExistGP", {0}, "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие"},
      {"VisiblePP", {0}, "Dalvo. (<номер группировки>). Тоже, что PP, но в нумерацию попадают только существущие и"},
      {"VisibleGP", {0}, "Dalvo. (<номер группировки>). Тоже, что GP, но в нумерацию попадают только существущие и"},
      {"LeadZero", {0, 0}, "Dalvo. (<кол-во знаков>,<число>). Возвращает строку, содержащую число с лидирующими"},
  };
  const auto& infos = DalvoFuncInfos();
  ASSERT_EQ(infos.size(), std::size(want));
  for (std::size_t i = 0; i < infos.size(); ++i) {
    SCOPED_TRACE(want[i].Name);
    EXPECT_EQ(infos[i].Name, want[i].Name);
    EXPECT_EQ(infos[i].ArgCodes, want[i].Codes);
    EXPECT_EQ(infos[i].Help.rfind(want[i].HelpStart, 0), 0u);
  }
}

}  // namespace
}  // namespace qor
