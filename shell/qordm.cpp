#include "shell/qordm.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

void TQORDataModule::AfterConstruction() {
  TDataModule::AfterConstruction();
  AttachToRoot(this);
}

void TQORDataModule::BeforeDestruction() {
  // Without the application object there is no root to leave (and none is made while the
  // program ends).
  if (TQORApp* app = QORAppOrNil())
    if (TQORRoot* root = app->FindQORRoot(this)) root->RemoveMember(this);
  TDataModule::BeforeDestruction();
}

std::string TQORDataModule::StatusText() const { return RootEnv ? RootEnv->GetStatusText() : std::string(); }

void TQORDataModule::SetStatusText(const std::string& Value) {
  if (RootEnv) RootEnv->SetStatusText(Value);
}

void InitQorDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // Not stored: the root environment holds the text.
  DefineClass<TQORDataModule>()
      .Prop("StatusText", &TQORDataModule::StatusText, &TQORDataModule::SetStatusText)
      .Stored(false);
  RegisterFormText(TQORDataModule::StaticClass(), shellres::qordm);
  RegisterRootClass(TQORDataModule::StaticClass());
}

}  // namespace qor
