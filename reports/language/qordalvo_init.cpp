/*
 * Brings up the report layer in one fixed sequence: the data units, then each report unit, then
 * the report builder and the script functions. A file-level flag keeps a repeated start from
 * running the sequence twice, and shutdown clears it so that the pair can be run again.
 */
#include "reports/language/qordalvo_init.h"

#include "data/qordatainit.h"
#include "reports/dialogs/qordalvo_dlgform.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_funcs.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_rfform.h"
#include "reports/language/qordalvo_run.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_tildefields.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_build.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_progress.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitReportUnits() {
  if (Started) return;
  InitDataUnits();
  InitDalvoLib();
  InitDalvoKeysUnit();
  InitDalvoOutClassesUnit();
  InitDalvoMainUnit();
  InitDalvoRepClassesUnit();
  InitDalvoHorsUnit();
  InitDalvoSpecFieldsUnit();
  InitDalvoUnionsUnit();
  InitDalvoColsUnit();
  InitDalvoDataUnit();
  InitDalvoGroupsUnit();
  InitDalvoStylesUnit();
  InitDalvoVirRowUnit();
  InitDalvoFormatUnit();
  InitDalvoDlgUnit();
  InitDalvoRFFormUnit();
  InitDalvoProgressUnit();
  SetReportBuilder(DalvoBuilder());
  RegisterDalvoScriptFunc();
  RegisterDalvoFuncs();
  // Set last, so a start-up call that throws leaves the flag false and the next call runs the
  // whole sequence again.
  Started = true;
}

// Only the data units have a shutdown call here; a later InitReportUnits runs the start-up calls
// of all the units again.
void DoneReportUnits() {
  Started = false;
  DoneDataUnits();
}

}  // namespace qor
