/*
 * Ties a group-box frame to one dataset by passing the data source through to the group box, which
 * is its only store. Running the view action first lets the base place or toggle the frame and
 * then opens that dataset.
 */
#include "shell/qordbgbfr.h"

#include "controls/qorgroupbox.h"
#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "shell/formtexts.h"

namespace qor {

TDataSource* TDBGroupBoxFrame::DataSource() const { return GroupBox ? GroupBox->DataSource() : nullptr; }

// Without a group box the value is dropped, not remembered, so the source has to be set once the
// form text has made the box.
void TDBGroupBoxFrame::SetDataSource(TDataSource* Value) {
  if (GroupBox) GroupBox->SetDataSource(Value);
}

// Opened also with OpenDataSets False: the walk opens tree views only, this is the frame's own list.
void TDBGroupBoxFrame::ViewFrameActionExecute(TObject* Sender) {
  TGroupBoxFrame::ViewFrameActionExecute(Sender);
  if (TDataSource* source = DataSource(); source && source->DataSet()) source->DataSet()->Open();
}

void InitQorDBGBFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TDBGroupBoxFrame>().Prop("DataSource", &TDBGroupBoxFrame::DataSource,
                                       &TDBGroupBoxFrame::SetDataSourceProp);
  RegisterFormText(TDBGroupBoxFrame::StaticClass(), shellres::qordbgbfr);
  RegisterRootClasses({TDBGroupBoxFrame::StaticClass()});
}

}  // namespace qor
