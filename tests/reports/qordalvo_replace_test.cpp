// REPLACE with a value its column cannot read: the run says so in its log and goes on.

#include <gtest/gtest.h>

#include <string>

#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_run.h"
#include "reports/model/qordalvo_data.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

// An integer and a Boolean column given a value of another kind (and a good one beside it): a
// warning naming the key and the column, the run's result true, no pause, the good replacement
// made and the values the bad one named shown as they are.
TEST(ReportReplace, AValueTheColumnCannotReadIsAWarningAndTheRunGoesOn) {
  const struct {
    const char* replace;
    const char* warning;
    const char* out;
  } cases[] = {
      {"-Replace A.N 4x z -Replace A.N 5 пять", "Предупреждение: -Replace A.N: значение \"4x\" не является значением типа столбца",
       "    4 True \n пять False\n"},
      {"-Replace A.B yes Да -Replace A.B false нет", "Предупреждение: -Replace A.B: значение \"yes\" не является значением типа столбца",
       "    4 True \n    5 нет  \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replace);
    test::TTempDir dir;
    THeadlessRunHost host;
    TReports* reports = nullptr;
    const bool ok = RunDalvoScriptText(
        ToDStr("-RepFormat Text -File " + (dir / "out.txt") +
               " -RepQ \"\" Fields \"N I,B B\" Vals \"4,TRUE\" Vals \"5,FALSE\" -Width A.N 5 -Width A.B 5 -NoTotal A.N " +
               c.replace + " -RepBuild"),
        reports, {}, &host);
    if (reports) reports->Free();
    EXPECT_TRUE(ok);
    const std::string log = host.Text();
    EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    EXPECT_EQ(log.find("ПАУЗА"), std::string::npos) << log;
    EXPECT_EQ(log.find("Ошибка"), std::string::npos) << log;
    std::string out;
    ASSERT_TRUE(ReadFileToStr(out, dir / "out.txt"));
    EXPECT_EQ(FromDStr(DStr(out.data(), out.size())), c.out);
  }
}

}  // namespace
}  // namespace qor
