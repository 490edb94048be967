#pragma once
// The inspector the program opens: the application and, after it, the script application object,
// the text styles, the database aliases and the script engine's root.

#include "shell/qorsysdesignf.h"

namespace qor {

class TQORDesignerForm : public TQORSysDesignerForm {
  QOR_CLASS(TQORDesignerForm, TQORSysDesignerForm)
  using TQORSysDesignerForm::TQORSysDesignerForm;

 protected:
  void AddStandardRoots() override;
};

void InitQorDesignFUnit();

}  // namespace qor
