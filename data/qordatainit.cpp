#include "data/qordatainit.h"

#include "data/qoraccessobj.h"
#include "data/qorappintf.h"
#include "data/qorappserverintf.h"
#include "data/qordb.h"
#include "data/qordblistdesc.h"
#include "data/qorlinkdesc.h"
#include "data/qorlistdesc.h"
#include "data/qordblists.h"
#include "data/qordbdesc.h"
#include "data/qordbclasses.h"
#include "data/qordbintf.h"
#include "data/qordatasource.h"
#include "data/qordatasets.h"
#include "data/qordbparams.h"
#include "data/qordsproc.h"
#include "data/qorfields.h"
#include "data/qorgridsetup.h"
#include "data/qorlookup.h"
#include "data/qorsqlclasses.h"
#include "data/qormenus.h"
#include "data/qorprgs.h"
#include "data/qorzeos.h"
#include "data/qorzeosdb.h"
#include "data/qorusersetup.h"
#include "data/qorzeossetup.h"
#include "platform/sql/zdataset.h"
#include "script/qorscriptinit.h"

namespace qor {

namespace {
bool Started = false;
}  // namespace

void InitDataUnits() {
  if (Started) return;
  InitScriptUnits();
  // The database access platform, then the units: interfaces before the classes that answer
  // them; the progress stack last, since it registers script routines with the engine root.
  InitSqlUnit();
  InitQorDBIntfUnit();
  InitQorDBClassesUnit();
  InitQorDBDescUnit();
  InitQorDBUnit();
  InitQorDBListDescUnit();
  InitQorLinkDescUnit();
  InitQorListDescUnit();
  InitQorDBListsUnit();
  InitQorDataSourceUnit();
  InitQorZeosUnit();
  InitQorZeosDBUnit();
  InitQorSQLClassesUnit();
  InitQorDSProcUnit();
  InitQorLookupUnit();
  InitQorDBParamsUnit();
  InitQorDataSetsUnit();
  InitQorZeosSetupUnit();
  InitQorUserSetupUnit();
  InitQorGridSetupUnit();
  InitQorAppServerIntfUnit();
  InitQorAppIntfUnit();
  InitQorAccessObjUnit();
  InitQorFieldsUnit();
  InitQorMenusUnit();
  InitQorPrgsUnit();
  Started = true;
}

void DoneDataUnits() {
  if (Started) {
    Started = false;
    DoneQorPrgsUnit();
    DoneQorAppIntfUnit();
    DoneQorAppServerIntfUnit();
    // The connections and the alias list go before the connection descriptions they use.
    FreeDescList();
    DoneQorDBUnit();
    DoneQorDBDescUnit();
  }
  DoneScriptUnits();
}

}  // namespace qor
