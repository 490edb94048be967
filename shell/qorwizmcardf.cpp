/*
 * Adds a deadlines list to the card and a calculation that follows Next. The list lives in the
 * slot FStateDates, which is taken from its grid on show, opened while its tab is active and
 * closed with the form. Next first runs the inherited step, then passes the BASEID of the current
 * deadlines row to the dataset behind SPCalcReglDS and executes it.
 */
#include "shell/qorwizmcardf.h"

#include "controls/qordbgrids.h"
#include "data/qordatasource.h"
#include "data/qordbparams.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"

namespace qor {

void TWizMCardForm::AfterConstruction() {
  TWizLCardForm::AfterConstruction();
  if (StateDatesDBGrid) {
    StateDatesDBGrid->NullIsFalse = false;
    StateDatesDBGrid->SetReadOnlyFields("STATENAME");
  }
}

void TWizMCardForm::BeforeDestruction() {
  // The card's own slot goes first; the inherited method then closes the links slot.
  CloseSlotForClient(FStateDates, this);
  TWizLCardForm::BeforeDestruction();
}

void TWizMCardForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWizLCardForm::Notification(AComponent, Operation);
  // Drops the pointer when the data source is removed, so a later Next skips the calculation
  // instead of reaching a dead object.
  if (Operation == opRemove && AComponent == SPCalcReglDS) SPCalcReglDS = nullptr;
}

// The form text names the deadlines as the active page; the card starts with none.
void TWizMCardForm::FormCreate(TObject* Sender) { TWizLCardForm::FormCreate(Sender); }

void TWizMCardForm::FormShow(TObject* Sender) {
  if (StateDatesPanel) StateDatesPanel->SetAlign(alClient);
  FStateDates.Clear();
  // Must precede the inherited show: on an expanded card that call already reaches this class's
  // OpenActivePageData, which needs the slot filled.
  TakeFromGrid(FStateDates, StateDatesDBGrid);
  TWeakRef self(this);
  TWizLCardForm::FormShow(Sender);
  // Showing may have freed the form, so nothing of it is read until this test passes.
  if (!self.Get()) return;
  EventsAfterScroll(EventsTable());
  if (Expanded()) OpenActivePageData();
}

void TWizMCardForm::FormClose(TObject* Sender, TCloseAction& Action) {
  TWizLCardForm::FormClose(Sender, Action);
  CloseSlotForClient(FStateDates, this);
}

void TWizMCardForm::OpenActivePageData() {
  TWizLCardForm::OpenActivePageData();
  if (CardPageControl && StateDatesTabSheet && CardPageControl->ActivePage() == StateDatesTabSheet)
    OpenSlotForClient(FStateDates, this);
}

void TWizMCardForm::ShowActivePagePanels() {
  TWizLCardForm::ShowActivePagePanels();
  if (StateDatesPanel)
    StateDatesPanel->SetVisible(CardPageControl && StateDatesTabSheet &&
                                CardPageControl->ActivePage() == StateDatesTabSheet);
}

void TWizMCardForm::CardPageControlChange(TObject* Sender) {
  TWizLCardForm::CardPageControlChange(Sender);
  // The inherited handler has already made this virtual call, so one page change asks for the
  // opening at least twice; what OpenActivePageData does must bear repetition.
  OpenActivePageData();
}

void TWizMCardForm::CardPageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWizLCardForm::CardPageControlMouseUp(Sender, Button, Shift, X, Y);
  if (Expanded()) OpenActivePageData();
}

void TWizMCardForm::WizNextMIClick(TObject* Sender) {
  // The inherited Next may end the walk and free this step, hence the check before the tables are
  // read.
  TWeakRef self(this);
  TWizLCardForm::WizNextMIClick(Sender);
  if (!self.Get()) return;
  TDataSet* dates = StateDatesTable();
  TDataSet* calc = SPCalcReglDS ? SPCalcReglDS->DataSet() : nullptr;
  // Without a deadlines table, its BASEID field or a calculation dataset, Next ends quietly with
  // only the inherited work done.
  if (!dates || !dates->FindField("BASEID") || !calc) return;
  // Set before execution, so the query runs for the current row: with BASEID 42 there, the
  // parameter is 42.
  SetQueryParamValue(calc, "BASEID", FieldAsInteger(dates->FieldByName("BASEID")), ftInteger);
  ExecQuerySQL(calc);
}

void InitQorWizMCardFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TWizMCardForm>()
      .Field("StateDatesTabSheet", &TWizMCardForm::StateDatesTabSheet)
      .Field("StateDatesPanel", &TWizMCardForm::StateDatesPanel)
      .Field("StateDatesDBGrid", &TWizMCardForm::StateDatesDBGrid)
      .Field("SPCalcReglDS", &TWizMCardForm::SPCalcReglDS)
      .Method("FormCreate", &TWizMCardForm::FormCreate);
  RegisterFormText(TWizMCardForm::StaticClass(), shellres::qorwizmcardf);
  RegisterRootClasses({TWizMCardForm::StaticClass()});
}

}  // namespace qor
