#pragma once
// The application's access entries as the grids ask them: entries by (name, operation), every
// question logged, installed behind RootAppIntf (the caller sets RootAppIntf to nil afterwards).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/qorcls.h"
#include "data/qoraccessobj.h"
#include "data/qorappintf.h"
#include "platform/classes/classbuilder.h"

namespace qor::test {

// Access entries by (name, operation); every question is logged.
class TFakeAccess : public TInterfacedObject, public IAccessObjects {
  QOR_CLASS(TFakeAccess, TInterfacedObject)
  ~TFakeAccess() override {
    for (auto& [k, e] : Entries) e->Free();
  }
  void Put(const std::string& Name, std::int32_t Op, bool Granted) {
    auto*& e = Entries[{Name, Op}];
    if (!e) e = New<TQORAccessObject>();
    e->Name = Name;
    e->Operation = Op;
    e->Granted = Granted;
  }
  TObject* FindAccess(TComponent*, const std::string& Ident, std::int32_t Op) override {
    Log.push_back("grid " + Ident + " " + std::to_string(Op));
    auto it = Entries.find({Ident, Op});
    return it == Entries.end() ? nullptr : it->second;
  }
  bool IsGranted(TComponent* C, const std::string& Ident, std::int32_t Op) override {
    auto* e = static_cast<TQORAccessObject*>(FindAccess(C, Ident, Op));
    return !e || e->Granted;
  }
  TObject* FindByKey(TObject*, const std::string& Ident, std::int32_t Op) override {
    Log.push_back("column " + Ident + " " + std::to_string(Op));
    auto it = Entries.find({Ident, Op});
    return it == Entries.end() ? nullptr : it->second;
  }
  bool IsGrantedInContainer(TComponent*, const std::string&, std::int32_t) override { return true; }
  bool IsGrantedByName(const std::string&, const std::string&, std::int32_t, std::int32_t) override { return true; }
  std::map<std::pair<std::string, std::int32_t>, TQORAccessObject*> Entries;
  std::vector<std::string> Log;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

class TFakeApp : public TInterfacedObject, public IRootApp {
  QOR_CLASS(TFakeApp, TInterfacedObject)
  IPtr<IAccessObjects> GetAccessObjects() override { return Access; }
  IPtr<IAccessObjects> Access;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// A fresh set of entries (none at first) behind a fresh application object.
inline TFakeAccess* InstallFakeAccess() {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TFakeAccess>().Implements<IAccessObjects>();
    DefineClass<TFakeApp>().Implements<IRootApp>();
  }
  auto* app = New<TFakeApp>();
  auto* access = New<TFakeAccess>();
  app->Access = IPtr<IAccessObjects>(access);
  RootAppIntf = IPtr<IRootApp>(app);
  return access;
}

}  // namespace qor::test
