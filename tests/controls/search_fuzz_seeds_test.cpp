// The seed corpus of the search grid's cell-grammar fuzz target, replayed through its body.
#include <gtest/gtest.h>

#include "fuzz/search_targets.h"
#include "tests/testing/seeds.h"

namespace qor::test {
namespace {

TEST(SearchFuzzSeeds, CellGrammar) {
  const TDBKind savedKind = DBConnInfo.Kind;
  const std::string savedLog = LogFileName;
  TMessageBoxFunc savedBox = SetMessageBoxHandler(nullptr);
  fuzz::InitSearchFuzzing();
  SetMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
  LogFileName.clear();
  EXPECT_GE(ReplaySeeds("search", fuzz::FuzzSearchCell), 9);
  // The checker itself: a filter that leaves its literal is caught.
  EXPECT_TRUE(fuzz::OnlyGrammar("( FIELD_1  like 'a''b' or FIELD_1 IN ('x',-1.5e3))", "FIELD_1"));
  for (const char* s : {"( FIELD_1 = 'a' or 1=1 --')", "( FIELD_1 = 'open", "( FIELD_1 = 1; drop table t)",
                        "( FIELD_1 = 1 /* x */)"})
    EXPECT_FALSE(fuzz::OnlyGrammar(s, "FIELD_1")) << s;
  SetMessageBoxHandler(savedBox);
  LogFileName = savedLog;
  DBConnInfo.Kind = savedKind;
}

}  // namespace
}  // namespace qor::test
