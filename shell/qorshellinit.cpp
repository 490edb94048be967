#include "shell/qorshellinit.h"

#include "controls/qorcontrolsinit.h"
#include "platform/widgets/forms.h"
#include "shell/qorbasedfr.h"
#include "shell/qorbasef.h"
#include "shell/qordbgbfr.h"
#include "shell/qorgbfr.h"
#include "shell/qorgridfr.h"
#include "shell/qorlibreg.h"
#include "shell/qormaindm.h"
#include "shell/qormainf.h"
#include "shell/qormdm.h"
#include "shell/qoropf.h"
#include "shell/qorparamfr.h"
#include "shell/qorrecgridfr.h"
#include "shell/qorresf.h"
#include "shell/qorrootf.h"
#include "shell/qorutilf.h"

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
  Order.clear();
  Run("qormaindm", InitQorMainDMUnit);
  Run("qorrootf", InitQorRootFUnit);
  Run("qorbasef", InitQorBaseFUnit);
  Run("qorutilf", InitQorUtilFUnit);
  Run("qorresf", InitQorResFUnit);
  Run("qoropf", InitQorOpFUnit);
  Run("qormdm", InitQorMDMUnit);
  Run("qormainf", InitQorMainFUnit);
  // After the main window's units, before the dialogs, frames, wizards and cards.
  Run("qorlibreg", InitQorLibRegUnit);
  // The frames every stored form may place.
  Run("qorgbfr", InitQorGBFrUnit);
  Run("qordbgbfr", InitQorDBGBFrUnit);
  Run("qorgridfr", InitQorGridFrUnit);
  Run("qorparamfr", InitQorParamFrUnit);
  Run("qorrecgridfr", InitQorRecGridFrUnit);
  Run("qorbasedfr", InitQorBasedFrUnit);
  Started = true;
}

void DoneShellUnits() {
  if (!Started) return;
  Started = false;
  DoneQorMainFUnit();
  DoneControlsUnits();
}

const std::vector<std::string>& ShellUnitsStarted() { return Order; }

void StartProgram() {
  InitShellUnits();
  Application->SetTitle("QOR");
  RequireDerivedFormResource = true;
  Application->Initialize();
  // First: the forms made later find their images as "QORMainDM.BrowserHotImages".
  Application->CreateForm(QORMainDM);
  Application->CreateForm(MainDM);
}

void StopProgram() {
  Free(MainDM);
  Free(QORMainDM);
  RequireDerivedFormResource = false;
}

}  // namespace qor
