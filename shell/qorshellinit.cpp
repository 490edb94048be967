#include "shell/qorshellinit.h"

#include "controls/qorcontrolsinit.h"
#include "core/qormessages.h"
#include "reports/language/qordalvo_init.h"
#include "platform/widgets/forms.h"
#include "shell/qoraccessdm.h"
#include "shell/qoraccessf.h"
#include "shell/qoraccessfr.h"
#include "shell/qoradm.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbasef.h"
#include "shell/qorbfr.h"
#include "shell/qorcalcf.h"
#include "shell/qorcbfr.h"
#include "shell/qorclnfr.h"
#include "shell/qorbrowf.h"
#include "shell/qorcarddm.h"
#include "shell/qorcardfr.h"
#include "shell/qorcbf.h"
#include "shell/qorcompdm.h"
#include "shell/qordatef.h"
#include "shell/qordbgbfr.h"
#include "shell/qordesignf.h"
#include "shell/qordm.h"
#include "shell/qorgbfr.h"
#include "shell/qorgridfr.h"
#include "shell/qorjobfr.h"
#include "shell/qorlcarddm.h"
#include "shell/qorlibreg.h"
#include "shell/qormaindm.h"
#include "shell/qormainf.h"
#include "shell/qormcarddm.h"
#include "shell/qormdm.h"
#include "shell/qorobjdm.h"
#include "shell/qoropf.h"
#include "shell/qorparamfr.h"
#include "shell/qorpassf.h"
#include "shell/qorregcarddm.h"
#include "shell/qorregcardfr.h"
#include "shell/qorrecgridfr.h"
#include "shell/qorresf.h"
#include "shell/qorrootf.h"
#include "shell/qorsearchf.h"
#include "shell/qorsearchselectf.h"
#include "shell/qorselectf.h"
#include "shell/qorstatf.h"
#include "shell/qorsysdesignf.h"
#include "shell/qortabfr.h"
#include "shell/qortoolfr.h"
#include "shell/qortreedm.h"
#include "shell/qorutilf.h"
#include "shell/qorwizcardf.h"
#include "shell/qorwizf.h"
#include "shell/qorwizlcardf.h"
#include "shell/qorwizmcardf.h"
#include "shell/qorwizrepdm.h"
#include "shell/qorwiztreef.h"
#include "shell/qortreefr.h"

namespace qor {

namespace {
bool Started = false;
std::vector<std::string> Order;

void Run(const char* Name, void (*Init)()) {
  Init();
  Order.push_back(Name);
}
}  // namespace

void InitShellUnits() {
  if (Started) return;
  InitControlsUnits();
  // The report units before the shell's: "Dalvo", the formula functions and the report library's
  // classes are known before any stored script compiles.
  InitReportUnits();
  Order.clear();
  Run("qormaindm", InitQorMainDMUnit);
  Run("qorrootf", InitQorRootFUnit);
  Run("qorbasef", InitQorBaseFUnit);
  Run("qorutilf", InitQorUtilFUnit);
  Run("qorcalcf", InitQorCalcFUnit);
  Run("qordatef", InitQorDateFUnit);
  Run("qorsearchselectf", InitQorSearchSelectFUnit);
  Run("qorsearchf", InitQorSearchFUnit);
  Run("qordm", InitQorDMUnit);
  Run("qoradm", InitQorADMUnit);
  Run("qorobjdm", InitQorObjDMUnit);
  Run("qorcompdm", InitQorCompDMUnit);
  Run("qortreedm", InitQorTreeDMUnit);
  Run("qorresf", InitQorResFUnit);
  Run("qoropf", InitQorOpFUnit);
  Run("qormdm", InitQorMDMUnit);
  Run("qorpassf", InitQorPassFUnit);
  Run("qormainf", InitQorMainFUnit);
  Run("qorstatf", InitQorStatFUnit);
  Run("qorcbf", InitQorCBFUnit);
  Run("qorbrowf", InitQorBrowFUnit);
  // After the main window's units, before the dialogs, frames, wizards and cards.
  Run("qorlibreg", InitQorLibRegUnit);
  // The frames every stored form may place.
  Run("qorgbfr", InitQorGBFrUnit);
  Run("qordbgbfr", InitQorDBGBFrUnit);
  Run("qorgridfr", InitQorGridFrUnit);
  Run("qorparamfr", InitQorParamFrUnit);
  Run("qorrecgridfr", InitQorRecGridFrUnit);
  Run("qorbasedfr", InitQorBasedFrUnit);
  Run("qorjobfr", InitQorJobFrUnit);
  // The component access module and frame (in the table's order after the frames), then the
  // access-rights window the main data module creates by class name.
  Run("qoraccessdm", InitQorAccessDMUnit);
  Run("qoraccessfr", InitQorAccessFrUnit);
  Run("qoraccessf", InitQorAccessFUnit);
  // The browser frames, then the tab frame.
  Run("qortoolfr", InitQorToolFrUnit);
  Run("qorcbfr", InitQorCBFrUnit);
  Run("qorbfr", InitQorBFrUnit);
  Run("qorclnfr", InitQorClnFrUnit);
  Run("qortabfr", InitQorTabFrUnit);
  // The selection dialog places a grid frame.
  Run("qorselectf", InitQorSelectFUnit);
  // The wizards with their tree step and frame, then the card modules and frames that stand on
  // them; the report wizard's module last.
  Run("qorwizf", InitQorWizFUnit);
  Run("qortreefr", InitQorTreeFrUnit);
  Run("qorwiztreef", InitQorWizTreeFUnit);
  Run("qorcarddm", InitQorCardDMUnit);
  Run("qorlcarddm", InitQorLCardDMUnit);
  Run("qormcarddm", InitQorMCardDMUnit);
  Run("qorregcarddm", InitQorRegCardDMUnit);
  Run("qorcardfr", InitQorCardFrUnit);
  Run("qorregcardfr", InitQorRegCardFrUnit);
  Run("qorwizcardf", InitQorWizCardFUnit);
  Run("qorwizlcardf", InitQorWizLCardFUnit);
  Run("qorwizmcardf", InitQorWizMCardFUnit);
  Run("qorwizrepdm", InitQorWizRepDMUnit);
  // The inspector last: each of its two units fills the designer slot in turn.
  Run("qorsysdesignf", InitQorSysDesignFUnit);
  Run("qordesignf", InitQorDesignFUnit);
  Started = true;
}

void DoneShellUnits() {
  if (!Started) return;
  Started = false;
  DoneQorMainFUnit();
  DoneControlsUnits();
  // The report layer keeps nothing of its own to end: its flag goes, and the layers below it,
  // ended with the controls, stay ended.
  DoneReportUnits();
}

const std::vector<std::string>& ShellUnitsStarted() { return Order; }

void StartProgram(void (*Step)(const char* Name)) {
  InitShellUnits();
  Application->SetTitle("QOR");
  RequireDerivedFormResource = true;
  Application->Initialize();
  // First: the forms made later find their images as "QORMainDM.BrowserHotImages".
  Application->CreateForm(QORMainDM);
  if (Step) Step("QORMainDM");
  Application->CreateForm(MainDM);
  if (Step) Step("MainDM");
}

int StartMainWindow(TClass MainClass, void (*Step)(const char* Name)) {
  try {
    StartProgram(Step);
    Application->CreateForm(MainClass, [](TComponent* c) { BrowForm = Cast<TBrowForm>(c); });
    if (Step) Step("BrowForm");
    return 0;
  } catch (const Exception& e) {
    ShowExceptionWarning("", &e);
    return 1;
  }
}

void StopProgram() {
  Free(BrowForm);
  Free(OpForm);
  Free(MainDM);
  Free(QORMainDM);
  RequireDerivedFormResource = false;
}

}  // namespace qor
