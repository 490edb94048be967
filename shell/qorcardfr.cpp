/*
 * Shows or hides the card and opens or closes its two lists to match. One action does both
 * directions, taking the new state from whether the frame's parent is visible now. The order
 * matters: the resolutions depend on the current state row, so they close first and open last.
 * Notification clears the members whose components go, and the action tests them before use.
 */
#include "shell/qorcardfr.h"

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "data/qordatasource.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qortabfr.h"

namespace qor {

namespace {
// Null at either step, no grid or no source, gives null, so the caller needs a single test.
TDataSet* GridDataSet(TQORDBGrid* Grid) {
  TDataSource* ds = Grid ? Grid->DataSource() : nullptr;
  return ds ? ds->DataSet() : nullptr;
}
}  // namespace

// The new state is the opposite of the parent's visibility, not of the action's check mark, so it
// comes out right even if the parent was shown or hidden in another way.
void TCardFrame::ViewCardActionExecute(TObject*) {
  if (EventsDBGrid) EventsDBGrid->SetHiddenFields("SENDER_NAME");
  const bool shown = !GetParentVisible();
  SetParentVisible(shown);
  // A page of a tab frame that shows or hides itself lays the tab frame out.
  if (auto* sheet = Cast<TTabSheet>(Parent()))
    if (auto* tabs = Cast<TTabFrame>(sheet->Owner())) tabs->UpdateLayout();
  TDataSet* states = GridDataSet(StatesDBGrid);
  TDataSet* events = GridDataSet(EventsDBGrid);
  // Both lists are closed even when the card is about to be shown, so that opening them reads the
  // rows again.
  if (events) events->Close();
  if (states) states->Close();
  if (shown) {
    if (states) states->Open();
    if (events) events->Open();
  }
  // The frame signs on as a client of each source when shown and signs off when hidden, after the
  // lists are opened or closed. Sources of another class are passed over.
  for (TQORDBGrid* grid : {StatesDBGrid, EventsDBGrid})
    if (auto* source = Cast<TQORDataSource>(grid ? grid->DataSource() : nullptr)) source->SetClient(this, shown);
  if (ViewCardAction) ViewCardAction->SetChecked(shown);
}

// The grids and the action can go before the frame does; a member left set would be used by the
// next ViewCardActionExecute.
void TCardFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TGroupBoxFrame::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == StatesDBGrid) StatesDBGrid = nullptr;
  if (AComponent == EventsSplitter) EventsSplitter = nullptr;
  if (AComponent == OperPanel) OperPanel = nullptr;
  if (AComponent == EventsGroupBox) EventsGroupBox = nullptr;
  if (AComponent == EventsDBGrid) EventsDBGrid = nullptr;
  if (AComponent == ViewCardAction) ViewCardAction = nullptr;
}

void InitQorCardFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCardFrame>()
      .Field("StatesDBGrid", &TCardFrame::StatesDBGrid)
      .Field("EventsSplitter", &TCardFrame::EventsSplitter)
      .Field("OperPanel", &TCardFrame::OperPanel)
      .Field("EventsGroupBox", &TCardFrame::EventsGroupBox)
      .Field("EventsDBGrid", &TCardFrame::EventsDBGrid)
      .Field("ViewCardAction", &TCardFrame::ViewCardAction)
      .Method("ViewCardActionExecute", &TCardFrame::ViewCardActionExecute);
  // The form text binds to the names registered above, so it is registered along with them.
  RegisterFormText(TCardFrame::StaticClass(), shellres::qorcardfr);
  RegisterRootClasses({TCardFrame::StaticClass()});
}

}  // namespace qor
