#pragma once
// The fixture of the script tests: compiles a program text written like a stored script, runs its
// main block and answers what it printed through the output hook, with the error's message last.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/scriptlib/scriptrun.h"

namespace qor::test {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Output = New<TStringList>();
    PrintOutputHook = Output;
  }
  void TearDown() override {
    PrintOutputHook = nullptr;
    PrintErrorHook = nullptr;
    Output->Free();
  }
  // Compiles the program text and runs its main block; the printed lines, or the error's message
  // after them.
  std::string Run(const std::string& Text) { return testing::RunProgram(Text, Output); }
  // Each body runs between "var Vars begin" and "end." and must end in an error whose message
  // holds every part given.
  struct TErrorCase {
    const char* Body;
    std::vector<const char*> Parts;
  };
  void ExpectErrors(const std::string& Vars, const std::vector<TErrorCase>& Cases) {
    for (const TErrorCase& c : Cases) {
      SCOPED_TRACE(c.Body);
      std::string out = Run("var " + Vars + "\nbegin\n  " + c.Body + "\nend.");
      EXPECT_THAT(out, ::testing::StartsWith("error: "));
      for (const char* part : c.Parts) EXPECT_THAT(out, ::testing::HasSubstr(part));
    }
  }
  Variant Eval(const std::string& Expr) {
    Variant r;
    RootEnv->ClsRoot->Execute(nullptr, "Result := " + Expr + ";", r);
    return r;
  }
  TStringList* Output = nullptr;
};

// Scripts that make forms and controls: what a test made is freed after it (the program's own
// objects stay), and every scripted answer must have been used.
class ScriptFormTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    for (int i = 0; i < Application->ComponentCount(); ++i) Before.push_back(Application->Components(i));
    for (int i = 0; i < Screen->FormCount(); ++i) Before.push_back(Screen->Forms(i));
  }
  void TearDown() override {
    for (const std::string& f : qor::testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(qor::testing::PendingAnswers(), 0) << "scripted answers left unused";
    auto made = [this](TObject* o) { return std::find(Before.begin(), Before.end(), o) == Before.end(); };
    for (int i = Screen->FormCount() - 1; i >= 0; --i)
      if (i < Screen->FormCount() && made(Screen->Forms(i))) Screen->Forms(i)->Free();
    for (int i = Application->ComponentCount() - 1; i >= 0; --i)
      if (i < Application->ComponentCount() && made(Application->Components(i))) Application->Components(i)->Free();
    qor::testing::ProcessEvents();
    ScriptTest::TearDown();
  }
  static TCustomForm* FormCaptioned(const std::string& Caption) {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->Caption() == Caption) return Screen->Forms(i);
    return nullptr;
  }
  std::vector<TObject*> Before;
};

}  // namespace qor::test
