/*
 * Adds one more lazily opened list to the card form. Showing the form ties the slot FLinks to
 * LinksDBGrid; the slot is opened only when its tab is the active page, and closed when the form
 * closes or is destroyed. Page changes, mouse releases and the first show all lead to
 * OpenActivePageData, which is virtual, so a descendant's pages open by the same route.
 */
#include "shell/qorwizlcardf.h"

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "data/qordatasource.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"

namespace qor {

void TWizLCardForm::AfterConstruction() {
  TWizCardForm::AfterConstruction();
  if (LinksDBGrid) {
    LinksDBGrid->NullIsFalse = false;
    LinksDBGrid->SetReadOnlyFields("INCDATE;INDOCNAME");
  }
}

void TWizLCardForm::BeforeDestruction() {
  // Closed before the inherited teardown, while the card is still whole; this also covers a form
  // destroyed without FormClose.
  CloseSlotForClient(FLinks, this);
  TWizCardForm::BeforeDestruction();
}

void TWizLCardForm::FormShow(TObject* Sender) {
  if (LinksPanel) LinksPanel->SetAlign(alClient);
  // Emptied first, so a second show takes the grid as it stands now.
  FLinks.Clear();
  TakeFromGrid(FLinks, LinksDBGrid);
  // The inherited show may free the form; the weak reference then yields null and no member is
  // touched.
  TWeakRef self(this);
  TWizCardForm::FormShow(Sender);
  if (self.Get() && Expanded()) OpenActivePageData();
}

void TWizLCardForm::FormClose(TObject* Sender, TCloseAction& Action) {
  TWizCardForm::FormClose(Sender, Action);
  CloseSlotForClient(FLinks, this);
}

void TWizLCardForm::OpenActivePageData() {
  TWizCardForm::OpenActivePageData();
  if (CardPageControl && LinksTabSheet && CardPageControl->ActivePage() == LinksTabSheet) OpenSlotForClient(FLinks, this);
}

void TWizLCardForm::ShowActivePagePanels() {
  TWizCardForm::ShowActivePagePanels();
  if (LinksPanel) LinksPanel->SetVisible(CardPageControl && LinksTabSheet && CardPageControl->ActivePage() == LinksTabSheet);
}

void TWizLCardForm::CardPageControlChange(TObject* Sender) {
  TWizCardForm::CardPageControlChange(Sender);
  // Not held back by Expanded(), unlike the show and mouse handlers.
  OpenActivePageData();
}

void TWizLCardForm::CardPageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWizCardForm::CardPageControlMouseUp(Sender, Button, Shift, X, Y);
  if (Expanded()) OpenActivePageData();
}

void InitQorWizLCardFUnit() {
  static bool done = false;
  // Repeated calls return here, so the class is registered once.
  if (done) return;
  done = true;
  DefineClass<TWizLCardForm>()
      .Field("LinksTabSheet", &TWizLCardForm::LinksTabSheet)
      .Field("LinksPanel", &TWizLCardForm::LinksPanel)
      .Field("LinksGroupBox", &TWizLCardForm::LinksGroupBox)
      .Field("LinksDBGrid", &TWizLCardForm::LinksDBGrid);
  RegisterFormText(TWizLCardForm::StaticClass(), shellres::qorwizlcardf);
  RegisterRootClasses({TWizLCardForm::StaticClass()});
}

}  // namespace qor
