#pragma once
// What the object modules' tests share: a root opened for a node, and a test form with a client
// panel that handles the update-clients message as the main window does.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/qorco.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/db/memds.h"
#include "platform/widgets/forms.h"
#include "script/qorlib99.h"
#include "script/qorty.h"
#include "shell/qorobjdm.h"

namespace qor::test {

// A root with the master values of an opened object (list "дерево_элемент", dataset "ObjTable").
inline TQORRoot* NewObjectRoot() {
  TObject* none = nullptr;
  SetNextRootArgs(New<TYA>(nullptr, std::initializer_list<TVarRec>{none, none, std::string("дерево_элемент"),
                                                                   std::string("ObjTable"), std::string(".Дерево"),
                                                                   std::string("дерево_элемент"), std::string()}));
  return New<TQORRoot>(nullptr);
}

// Records the update-clients messages and updates the view, only for a module and a dataset that
// still live.
class TClientTestForm : public TForm {
  QOR_CLASS(TClientTestForm, TForm)
  explicit TClientTestForm(TComponent* AOwner) : TForm(AOwner, 0) {}
  int Received = 0;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_QOR_UPDATECLIENTS) {
      ++Received;
      auto* dm = Cast<TObjDM>(TrackedObjectOrNil(reinterpret_cast<TObject*>(Message.WParam)));
      auto* ds = Cast<TDataSet>(TrackedObjectOrNil(reinterpret_cast<TObject*>(Message.LParam)));
      if (dm && ds) dm->UpdateClients(ds, true);
      return;
    }
    TForm::WndProc(Message);
  }
};

// Stored scripts (ROOTID, SCRIPT) that fill the dataset as the script source opens it.
class TScriptRows : public TMemDataSet {
  QOR_CLASS(TScriptRows, TMemDataSet)
  explicit TScriptRows(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::vector<std::pair<std::string, std::string>> Rows;

 protected:
  void DoAfterOpen() override {
    for (const auto& [key, text] : Rows) AppendRowValues({Variant(key), Variant(text)});
    First();
    TMemDataSet::DoAfterOpen();
  }
};

inline void DefineScriptRows() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TScriptRows>();
}

// Script rows with the two fields of the stored scripts' table.
inline TScriptRows* NewScriptRows() {
  auto* rows = New<TScriptRows>(nullptr);
  rows->FieldDefs()->Add("ROOTID", ftString, 60);
  rows->FieldDefs()->Add("SCRIPT", ftMemo);
  return rows;
}

inline void DefineClientTestForm() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TClientTestForm>();
}

}  // namespace qor::test
