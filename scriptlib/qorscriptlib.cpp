/*
 * Fills the script engine with its standard library: one call runs the binding procedures of the
 * bound libraries in a fixed sequence and ends with the program's own arguments, while a separate
 * call registers the panel classes. The two functions share no state and keep no record of having
 * run, so calling each of them once is left to the caller.
 */
#include "scriptlib/qorscriptlib.h"

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "controls/qorpanels.h"
#include "core/qorcls.h"
#include "core/qorparam.h"
#include "scriptlib/h_classes.h"
#include "scriptlib/h_controls.h"
#include "scriptlib/h_db.h"
#include "scriptlib/h_dbctrls.h"
#include "scriptlib/h_dialogs.h"
#include "scriptlib/h_extctrls.h"
#include "scriptlib/h_forms.h"
#include "scriptlib/h_math.h"
#include "scriptlib/h_roundsum.h"
#include "scriptlib/h_routines.h"
#include "scriptlib/h_stdctrls.h"
#include "scriptlib/h_system.h"
#include "scriptlib/h_sysutils.h"

namespace qor {

void RegisterScriptLibrary() {
  RegisterClassesBindings();
  RegisterControlsBindings();
  RegisterDBBindings();
  RegisterDBCtrlsBindings();
  RegisterDialogsBindings();
  RegisterExtCtrlsBindings();
  RegisterFormsBindings();
  RegisterMathBindings();
  RegisterStdCtrlsBindings();
  RegisterSystemBindings();
  RegisterSysUtilsBindings();
  RegisterRoundSumBindings();
  RegisterRoutineBindings();
  // The program's arguments for scripts (the calculator's formulas read "QORParams.Values[...]").
  RegisterQORParamsFunc();
}

// The list also carries TFDBGrid, a grid class, beside the four panel classes.
void RegisterPanelClasses() {
  RegisterRootClasses({TQORPanel::StaticClass(), TQORGroupBox::StaticClass(), TQORFilterGroupBox::StaticClass(),
                       TSplitterPanel::StaticClass(), TFDBGrid::StaticClass()});
}

}  // namespace qor
