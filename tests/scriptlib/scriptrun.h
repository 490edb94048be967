#pragma once
// Runs a program text as the engine runs a stored script, with what it prints collected.

#include <gtest/gtest.h>

#include <string>

#include "core/qorcls.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "script/qorcodeh.h"
#include "script/qorlib95.h"
#include "scriptlib/h_system.h"

namespace qor::testing {

// Compiles the program text and runs its main block: the lines it printed into Output, then
// "error: " and the message of an error that ended it.
inline std::string RunProgram(const std::string& Text, TStringList* Output) {
  Output->Clear();
  TStrings* saved = PrintOutputHook;
  PrintOutputHook = Output;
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
  PrintOutputHook = saved;
  std::string lines;
  for (int i = 0; i < Output->Count(); ++i) lines += Output->Strings(i) + "\n";
  return lines + out;
}

class ScriptRun : public ::testing::Test {
 protected:
  void SetUp() override { Output = New<TStringList>(); }
  void TearDown() override { Output->Free(); }
  std::string Run(const std::string& Text) { return RunProgram(Text, Output); }
  TStringList* Output = nullptr;
};

}  // namespace qor::testing
