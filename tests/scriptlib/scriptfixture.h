#pragma once
// The fixture of the script tests: compiles a program text written like a stored script, runs its
// main block and answers what it printed through the output hook, with the error's message last.

#include <gtest/gtest.h>

#include <string>

#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/strings.h"
#include "platform/classes/streams.h"
#include "script/qorcodeh.h"
#include "script/qorlib95.h"
#include "scriptlib/h_system.h"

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
  std::string Run(const std::string& Text) {
    Output->Clear();
    auto* root = static_cast<TRootCls*>(RootCls);
    TAutoFree<TEntryItem> entry(New<TEntryItem>(root));
    entry->SetCls(root->ProgramCls());
    root->PutItem("Program", entry.get());
    std::string out;
    try {
      TStringStream stream(Text);
      TAutoFree<TClsCompiler> compiler(CompilerClass(&stream));
      compiler->CompileText(entry.get());
      Variant args[2], result;
      entry->Call(nullptr, args, 0, result);
    } catch (const Exception& e) {
      out = "error: " + e.Message();
    }
    std::string lines;
    for (int i = 0; i < Output->Count(); ++i) lines += Output->Strings(i) + "\n";
    return lines + out;
  }
  Variant Eval(const std::string& Expr) {
    Variant r;
    RootEnv->ClsRoot->Execute(nullptr, "Result := " + Expr + ";", r);
    return r;
  }
  TStringList* Output = nullptr;
};

}  // namespace qor::test
