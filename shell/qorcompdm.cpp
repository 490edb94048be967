/*
 * Sets up a data module whose table follows the object held by another module. The constructor
 * finds that module's data source; AfterConstruction links the table to it, attaches the handlers
 * and finally reads a short form text. Handlers are looked up by name, so InitQorCompDMUnit has to
 * register them before a module is made.
 */
#include "shell/qorcompdm.h"

#include "core/qorsys.h"
#include "data/qordbparams.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

namespace {
TDataSetNotifyEvent Handler(TObject* Self, const char* Name) { return TDataSetNotifyEvent(MethodOf(Self, Name)); }
}  // namespace

TDataSource* FindObjectDataSource() {
  TQORApp* app = QORAppOrNil();
  TComponent* last = app ? app->LastRoot() : nullptr;
  return Cast<TDataSource>(FindComponentByPath(last, "ObjDM.ObjDS"));
}

// The master is looked up before the module's own components exist.
TCompDM::TCompDM(TComponent* AOwner) : TObjDM(AOwner), FMaster(FindObjectDataSource()) {
  // Asks to be told when the data source is destroyed; Notification then clears the pointer, which
  // would otherwise dangle.
  if (FMaster) FMaster->FreeNotification(this);
}

// The pieces join without line breaks, so the spaces inside the literals separate the tokens:
// without those before ListID it would fuse with TDataSet. "Inherited" makes the text address the
// existing ObjTable instead of creating one.
std::string TCompDM::ListBindingText(const std::string& Name) {
  // The character codes spell the list "фп_элементы".
  return "inherited " + Name + ": TComponent" + "  inherited ObjTable: TDataSet" +
         "  ListID = #1092#1087'_'#1101#1083#1077#1084#1077#1085#1090#1099" + "  end end";
}

void TCompDM::AfterConstruction() {
  TObjDM::AfterConstruction();
  TDataSet* table = ObjTable();
  if (!table) return;
  // Not the root's master dataset, though named like it: the form text's list must not be
  // replaced by the root's master list while it is read.
  table->SetTag(-1);
  SetMasterSource(table, FMaster, false);
  table->AfterOpen = Handler(this, "CompTableAfterOpen");
  table->AfterPost = Handler(this, "ObjTableAfterPost");
  table->AfterDelete = Handler(this, "ObjTableAfterDelete");
  table->AfterScroll = Handler(this, "ObjTableAfterScroll");
  table->BeforeInsert = Handler(this, "ObjTableBeforeInsert");
  table->BeforeOpen = Handler(this, "ObjTableBeforeOpen");
  table->BeforeScroll = Handler(this, "ObjTableBeforeScroll");
  SetDataSetListID(table, "фп_компоненты");
  SetProcParams(table, ":ID, NULL, :FILTER, :ORDER");
  SetStrPropByName("UniqueKeyFields", table, "ID");
  // Read after the setters, so the ListID in the text is applied later than the list name given
  // above. The instance's own name goes into the text's header.
  TextToComponent(ListBindingText(Name()), this);
}

void TCompDM::ObjTableBeforeInsert(TDataSet* DataSet) {
  TDataSource* master = DataSet ? DataSet->DataSource() : nullptr;
  TDataSet* m = master ? master->DataSet() : nullptr;
  // A master still being inserted is posted first, so the new row has a stored record to belong
  // to. A master merely being edited is left alone, and an exception from Post passes on to the
  // caller.
  if (m && m->State() == dsInsert) m->Post();
}

void TCompDM::Notification(TComponent* AComponent, TOperation Operation) {
  TObjDM::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMaster) FMaster = nullptr;
}

void InitQorCompDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCompDM>()
      .Method("CompTableAfterOpen", &TCompDM::CompTableAfterOpen)
      .Method("ObjTableAfterPost", &TCompDM::ObjTableAfterPost)
      .Method("ObjTableAfterDelete", &TCompDM::ObjTableAfterDelete)
      .Method("ObjTableAfterScroll", &TCompDM::ObjTableAfterScroll)
      .Method("ObjTableBeforeInsert", &TCompDM::ObjTableBeforeInsert)
      .Method("ObjTableBeforeOpen", &TCompDM::ObjTableBeforeOpen)
      .Method("ObjTableBeforeScroll", &TCompDM::ObjTableBeforeScroll);
  RegisterFormText(TCompDM::StaticClass(), shellres::qorcompdm);
  RegisterRootClasses({TCompDM::StaticClass()});
}

}  // namespace qor
