/*
 * Starts the data layer and then the control units in one fixed sequence, and finalises them
 * again. The Started flag ties the two routines together: each does nothing unless the other state
 * holds, so start and stop can be repeated in pairs.
 */
#include "controls/qorcontrolsinit.h"

#include "controls/qordbgrid.h"
#include "controls/qorflatdbgrid.h"
#include "controls/qordbrecgrid.h"
#include "controls/qordbgrids.h"
#include "controls/qorfirstgrid.h"
#include "controls/qorgrid.h"
#include "controls/qorsimplegrid.h"
#include "controls/qorsearchgrid.h"
#include "controls/panelgrad.h"
#include "controls/qorutilslib.h"
#include "controls/radiogroupex.h"
#include "controls/selectbox.h"
#include "controls/qortextgrid.h"
#include "controls/qortextstyles.h"
#include "controls/qoraccessctrls.h"
#include "controls/qorrefs.h"
#include "controls/qordbmemo.h"
#include "controls/qordbnavigator.h"
#include "controls/qordbtreeview.h"
#include "data/qordatainit.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitControlsUnits() {
  if (Started) return;
  InitDataUnits();
  InitQorTextStylesUnit();
  InitQorFirstGridUnit();
  // Draws the glyphs: needs the graphics backend.
  InitQorTextGridUnit();
  InitQorSimpleGridUnit();
  InitQorGridUnit();
  InitQorDBGridUnit();
  InitQorFlatDBGridUnit();
  InitQorDBRecGridUnit();
  InitQorDBGridsUnit();
  InitQorSearchGridUnit();
  InitQorUtilsLibUnit();
  InitPanelGradUnit();
  InitSelectBoxUnit();
  InitRadioGroupExUnit();
  InitQorPanelsUnit();
  InitQorGroupBoxUnit();
  InitQorAccessCtrlsUnit();
  InitQorRefsUnit();
  InitQorDBTreeViewUnit();
  InitQorDBNavigatorUnit();
  InitQorDBMemoUnit();
  // Set only after every unit has started, so if one of them throws, the next call goes through
  // the whole sequence again.
  Started = true;
}

void DoneControlsUnits() {
  if (!Started) return;
  // Cleared before the finalisers run, so a nested or second call returns at once.
  Started = false;
  DoneQorDBRecGridUnit();
  DoneQorTextGridUnit();
  DoneQorTextStylesUnit();
  DoneDataUnits();
}

}  // namespace qor
