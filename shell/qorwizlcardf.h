/*
 * Layers a links page over the inherited card by extending its virtual handlers, each of which
 * calls the inherited one first or wraps it with work on the FLinks slot.
 */
#pragma once
// The document card with the documents this one refers to ("Основания").

#include "shell/qorwizcardf.h"

namespace qor {

class TWizLCardForm : public TWizCardForm {
  QOR_CLASS(TWizLCardForm, TWizCardForm)
  using TWizCardForm::TWizCardForm;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // These start null and are tested before use, so a form lacking them still works.
  TTabSheet* LinksTabSheet = nullptr;
  TPanel* LinksPanel = nullptr;
  TQORFilterGroupBox* LinksGroupBox = nullptr;
  TQORDBGrid* LinksDBGrid = nullptr;

  TDataSet* LinksTable() const { return FLinks.Table(); }
  TQORDataSource* LinkDS() const { return FLinks.DS(); }

  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void CardPageControlChange(TObject* Sender) override;
  void CardPageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void EventsAfterScroll(TDataSet* DataSet) override { TWizCardForm::EventsAfterScroll(DataSet); }
  void OpenActivePageData() override;

 protected:
  void ShowActivePagePanels() override;

 private:
  // Refilled at each FormShow and closed in both FormClose and BeforeDestruction.
  TSlot FLinks;
};

void InitQorWizLCardFUnit();

}  // namespace qor
