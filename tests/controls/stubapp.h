#pragma once
// The application object as the selection scripts see it: each selection script answers the next
// value of a queue (an empty entry chooses nothing), leaving it last in the next root's arguments
// as a selection window does, and what it was asked is recorded.

#include <string>
#include <vector>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "script/qorty.h"

namespace qor::test {

class TStubApp : public TInterfacedObject, public IrApp {
  QOR_CLASS(TStubApp, TInterfacedObject)
  void RunObjScript(TObject*, const std::string& ScriptID, const std::string& ListChain, TObject* Master,
                    Variant& Result) override {
    Calls.push_back(ScriptID + " " + ListChain);
    Masters.push_back(Master);
    Result = Variant();
    if (Answers.empty()) return;
    std::string v = Answers.front();
    Answers.erase(Answers.begin());
    if (v.empty()) return;
    auto* args = New<TYA>();
    args->AddVariant(Variant(std::string("ignored")));
    args->AddVariant(Variant(v));
    SetNextRootArgs(args);
  }
  std::string GetScriptText(const std::string&) override { return ""; }
  TStrings* GetCallStack() override { return nullptr; }
  std::int32_t GetLastResult() override { return 0; }
  IPtr<IrAppRoot> GetLastRoot() override { return nullptr; }
  IPtr<IrAppRoot> GetRootFor(TComponent*) override { return nullptr; }
  TComponent* RunScript(TComponent*, const std::string&) override { return nullptr; }
  std::vector<std::string> Answers, Calls;
  std::vector<TObject*> Masters;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

inline void DefineStubApp() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TStubApp>().Implements<IrApp>().Implements<IrRunner>();
}

}  // namespace qor::test
