/*
 * Extends the inspector's top-level nodes with the program's own objects and registers this class
 * as the designer form to open. The inherited roots are added first.
 */
#include "shell/qordesignf.h"

#include "controls/qortextstyles.h"
#include "data/qordb.h"
#include "platform/classes/classbuilder.h"
#include "script/qorcodeh.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qorrootf.h"

namespace qor {

void TQORDesignerForm::AddStandardRoots() {
  TQORSysDesignerForm::AddStandardRoots();
  // QORAppOrNil passes on whatever application object exists, so listing the roots does not create
  // one.
  AddNode(nullptr, "QORApp", QORAppOrNil());
  AddNode(nullptr, "TextStyles", TextStyles);
  AddNode(nullptr, "QORAliases", GetAliasList(nullptr), "Список алиасов QOR");
  AddNode(nullptr, "", RootCls);
}

void InitQorDesignFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORDesignerForm>();
  RegisterFormText(TQORDesignerForm::StaticClass(), shellres::qordesignf);
  DesignerFormClass = TQORDesignerForm::StaticClass();
}

}  // namespace qor
