/*
 * Turns the inherited component module into one for registration cards. At run time
 * AfterConstruction rebinds the inherited object table to the card list, creates the register list
 * on RegDS as a detail of Master(), and adds a document file query. The registers refill their
 * parameters from the master before each opening, while moving through the cards re-enables the
 * file actions. Notification clears the pointers to components that are freed early.
 */
#include "shell/qorregcarddm.h"

#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"

namespace qor {

// The text names the module by its current name and marks both objects as inherited, the form-text
// way of changing components that exist already instead of creating new ones.
std::string TRegCardDM::CardsBindingText(const std::string& Name) {
  // The character codes spell the list "фп_карточки".
  return "inherited " + Name + ": TComponent" + "  inherited ObjTable: TDataSet" +
         "  ListID = #1092#1087'_'#1082#1072#1088#1090#1086#1095#1082#1080" + "  end end";
}

void TRegCardDM::AfterConstruction() {
  TCompDM::AfterConstruction();
  // In the designer the module stops here, so the list bindings and the extra datasets are not
  // made there.
  if (ComponentState().Contains(csDesigning)) return;
  if (TDataSet* table = ObjTable()) {
    SetDataSetListID(table, "фп_карточки");
    SetProcParams(table, ":ID, :REGID, :FILTER, :ORDER");
    TextToComponent(CardsBindingText(Name()), this);
    // The handler is looked up by its text name, so the string must match the one given to Method
    // in InitQorRegCardDMUnit. It replaces the handler the table had, which is why
    // ObjTableAfterScroll calls the inherited one itself.
    table->AfterScroll = TDataSetNotifyEvent(MethodOf(this, "ObjTableAfterScroll"));
  }
  if (TDataSet* registers =
          CreateListDataSetFor(RegDS, "RegTable", "фп_реестры", ":ID, NULL, :FILTER, :ORDER", "ID", Master()))
    registers->BeforeOpen = BindDataSetNotify<&TRegCardDM::RegTableBeforeOpen>(this);
  // Made without a master source, unlike the registers: nothing in this module fills :ID and
  // :DOCTYPEID, so whoever opens the query has to set them.
  FDocFileQuery = CreateListDataSet(this, "DocFileQuery", "фп_документфайл", ":ID, :DOCTYPEID", "", nullptr);
}

void TRegCardDM::RegTableBeforeOpen(TDataSet* DataSet) { FillParamsFromMasterFields(DataSet); }

TDataSet* TRegCardDM::RegTable() const { return GetSourceDataSet(RegDS); }

void TRegCardDM::ObjTableAfterScroll(TDataSet* DataSet) {
  TCompDM::ObjTableAfterScroll(DataSet);
  // Done after the inherited handler, so both actions end up enabled whatever state that call left
  // them in.
  if (FileOpenAction) FileOpenAction->SetEnabled(true);
  if (SelectFileAction) SelectFileAction->SetEnabled(true);
}

void TRegCardDM::ViewClientActionExecute(TObject* Sender) {
  // Copied before the inherited handler runs, so it is the state at the time of the click that
  // counts, not one the handler may set.
  if (SelectFileAction && ViewClientAction) SelectFileAction->SetAutoCheck(ViewClientAction->Checked());
  TCompDM::ViewClientActionExecute(Sender);
}

void TRegCardDM::Notification(TComponent* AComponent, TOperation Operation) {
  TCompDM::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Once RegDS is cleared, RegTable has no source to read its dataset from.
  if (AComponent == RegDS) RegDS = nullptr;
  if (AComponent == FileOpenAction) FileOpenAction = nullptr;
  if (AComponent == SelectFileAction) SelectFileAction = nullptr;
  if (AComponent == FDocFileQuery) FDocFileQuery = nullptr;
}

void InitQorRegCardDMUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRegCardDM>()
      .Field("RegDS", &TRegCardDM::RegDS)
      .Field("FileOpenAction", &TRegCardDM::FileOpenAction)
      .Field("SelectFileAction", &TRegCardDM::SelectFileAction)
      .Prop("RegTable", &TRegCardDM::RegTable)
      .Prop("DocFileQuery", &TRegCardDM::DocFileQuery)
      .Method("ObjTableAfterScroll", &TRegCardDM::ObjTableAfterScroll)
      .Method("ViewClientActionExecute", &TRegCardDM::ViewClientActionExecute)
      .Method("FileOpenActionExecute", &TRegCardDM::FileOpenActionExecute)
      .Method("SelectFileActionExecute", &TRegCardDM::SelectFileActionExecute);
  RegisterFormText(TRegCardDM::StaticClass(), shellres::qorregcarddm);
  RegisterRootClasses({TRegCardDM::StaticClass()});
}

}  // namespace qor
