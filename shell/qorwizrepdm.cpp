/*
 * Supplies the report wizard with its two data sets and registers the wizard's classes and form
 * texts. The constructor looks for a data source under the application's last root, and
 * AfterConstruction passes it to the objects' list while the reports' list gets none. From then on
 * SetTag steers the objects' list through a parameter. FMaster is borrowed, so Notification clears
 * it when its owner removes it.
 */
#include "shell/qorwizrepdm.h"

#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

TWizReportDM::TWizReportDM(TComponent* AOwner) : TActionDM(AOwner) {
  TQORApp* app = QORAppOrNil();
  TComponent* last = app ? app->LastRoot() : nullptr;
  FMaster = Cast<TDataSource>(FindComponentByPath(last, "ObjDM.ObjDS"));
  // FMaster lives under another root and can go before this module. The link brings its removal to
  // Notification, without which the pointer would dangle.
  if (FMaster) FMaster->FreeNotification(this);
}

void TWizReportDM::AfterConstruction() {
  TActionDM::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  // The tag set on the result is the data set's own, so the module's SetTag does not run here. A
  // null result is passed over.
  if (TDataSet* t = CreateListDataSetFor(ObjDS, "ObjTable", "отчет_к", "NULL, :BASEID, :SPBASEID", "ID", FMaster))
    t->SetTag(-1);
  if (TDataSet* t = CreateListDataSetFor(RepDS, "RepTable", "фп_отчеты", "NULL, :BASEID, NULL, NULL, NULL", "ID", nullptr))
    t->SetTag(0);
}

TDataSet* TWizReportDM::ObjTable() const { return ObjDS ? ObjDS->DataSet() : nullptr; }
TDataSet* TWizReportDM::RepTable() const { return RepDS ? RepDS->DataSet() : nullptr; }

void TWizReportDM::SetTag(std::intptr_t Value) {
  TActionDM::SetTag(Value);
  // A list without the parameter keeps its parameters: the callers only choose a report.
  TDataSet* table = ObjTable();
  // For example, Tag 12 becomes SPBASEID = 12 as a 32-bit integer. The inherited SetTag has
  // already run, so the tag is kept even without a table.
  if (table && DataSetParamExists(table, "SPBASEID"))
    SetDataParamValue(table, "SPBASEID", Variant(std::int32_t(Value)), ftInteger);
}

void TWizReportDM::Notification(TComponent* AComponent, TOperation Operation) {
  TActionDM::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMaster) FMaster = nullptr;
}

void InitQorWizRepDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TWizReportDM>()
      .Field("ObjDS", &TWizReportDM::ObjDS)
      .Field("RepDS", &TWizReportDM::RepDS)
      .Prop("ObjTable", &TWizReportDM::ObjTable)
      .Prop("RepTable", &TWizReportDM::RepTable)
      .Prop("Tag", &TWizReportDM::Tag, &TWizReportDM::SetTag);
  DefineClass<TWizReportForm>();
  RegisterFormText(TWizReportDM::StaticClass(), shellres::qorwizrepdm);
  RegisterFormText(TWizReportForm::StaticClass(), shellres::qorwizrepf);
  RegisterRootClasses({TWizReportDM::StaticClass(), TWizReportForm::StaticClass()});
}

}  // namespace qor
