#pragma once
// What the object modules' tests share: a root opened for a node, and a test form with a client
// panel that handles the update-clients message as the main window does.

#include <initializer_list>
#include <string>

#include "core/qorco.h"
#include "platform/db/db.h"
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

inline void DefineClientTestForm() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TClientTestForm>();
}

}  // namespace qor::test
