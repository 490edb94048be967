/*
 * Creates the parameter list dataset on ParamDS, with the source found at TreeDataSourcePath as
 * its master, and hands it to the last script root as its values dataset. The wiring is done in
 * AfterConstruction; ParamTable later reads the dataset back through ParamDS, so the frame keeps
 * no second pointer to it. ViewParamActionExecute opens that dataset and switches the inherited
 * grid over to it.
 */
#include "shell/qorparamfr.h"

#include "controls/qordbgrids.h"
#include "controls/qorrefs.h"
#include "core/qorcls.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

void TParamFrame::AfterConstruction() {
  auto* master = Cast<TDataSource>(FindFromLastRoot(TreeDataSourcePath));
  TGridFrame::AfterConstruction();
  if (DBGrid) DBGrid->SetReadOnlyFields("*;VSTRING;VINTEGER;VDATE;REF_NAME");
  TDataSet* table = CreateListDataSetFor(ParamDS, "ParamTable", "дерево_параметры", ":ID, NULL, :FILTER, :ORDER", "BASEID",
                                         master);
  if (table) {
    table->SetTag(-1);
    // Bound before the table is handed to the script root below, so an opening started from there
    // already runs this handler.
    table->BeforeOpen = BindDataSetNotify<&TParamFrame::MasterListBeforeOpen>(this);
  }
  if (QORAppOrNil() && RootEnv && RootEnv->App)
    if (IPtr<IrAppRoot> root = RootEnv->App->GetLastRoot()) {
      // Each step may come back empty: no component reference on the root, or a component that is
      // not a TQORRoot. The root is then left as it was.
      IPtr<IInterfaceComponentReference> ref;
      if (QueryIntf(root.get(), ref))
        if (auto* last = Cast<TQORRoot>(ref->GetComponent())) last->SetValuesDataSet(table);
    }
  // Without a reference form the action keeps the state it already had; with one, IsAdmin decides.
  if (ViewParamAction && Refs() && Refs()->Form()) ViewParamAction->SetEnabled(IsAdmin);
}

TDataSet* TParamFrame::ParamTable() const { return GetSourceDataSet(ParamDS); }

void TParamFrame::ViewParamActionExecute(TObject* Sender) {
  if (TDataSet* table = ParamTable()) table->Open();
  if (DBGrid) DBGrid->SetDataSource(ParamDS);
  if (ViewFrameAction) ViewFrameAction->Execute();
  (void)Sender;
  // Read after Execute, since that call may change the very state that is copied here.
  if (ViewParamAction && ViewFrameAction) ViewParamAction->SetChecked(ViewFrameAction->Checked());
}

void InitQorParamFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TParamFrame>()
      .Field("ParamDS", &TParamFrame::ParamDS)
      .Field("ParamDA", &TParamFrame::ParamDA)
      .Field("ParamEA", &TParamFrame::ParamEA)
      .Field("ParamIA", &TParamFrame::ParamIA)
      .Field("ViewParamAction", &TParamFrame::ViewParamAction)
      .Prop("ParamTable", &TParamFrame::ParamTable)
      .Method("ViewParamActionExecute", &TParamFrame::ViewParamActionExecute)
      .Method("ParamDAExecute", &TParamFrame::ParamDAExecute)
      .Method("ParamEAExecute", &TParamFrame::ParamEAExecute)
      .Method("ParamIAExecute", &TParamFrame::ParamIAExecute);
  RegisterFormText(TParamFrame::StaticClass(), shellres::qorparamfr);
  RegisterRootClasses({TParamFrame::StaticClass()});
}

}  // namespace qor
