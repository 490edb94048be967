#pragma once
// The fixture of the script tests: compiles a program text written like a stored script, runs its
// main block and answers what it printed through the output hook, with the error's message last.

#include <gtest/gtest.h>

#include <string>

#include "core/qorcls.h"
#include "core/qorsys.h"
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
  Variant Eval(const std::string& Expr) {
    Variant r;
    RootEnv->ClsRoot->Execute(nullptr, "Result := " + Expr + ";", r);
    return r;
  }
  TStringList* Output = nullptr;
};

}  // namespace qor::test
