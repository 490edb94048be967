/*
 * Keeps a card list in step with the current record of a register list. Loaded hooks the register
 * dataset's AfterScroll; each scroll runs the saved handler and then sends WM_QOR_SYNCREGISTERS,
 * whose handler calls SyncRegisters. Toggling RegViewAction takes the same path, while
 * SetDataSource calls SyncRegisters directly. SyncRegisters derives both the visibility of the
 * register panel and the cards' REGID from the register dataset and the action's checked state.
 */
#include "shell/qorregcardfr.h"

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"

namespace qor {

void TRegCardFrame::AfterConstruction() {
  TGridFrame::AfterConstruction();
  if (RegDBGrid) RegDBGrid->OnEllipsisClick = TNotifyEvent(MethodOf(this, "DBGridEllipsisClick"));
}

TDataSet* TRegCardFrame::RegDataSet() const {
  TDataSource* source = RegDBGrid ? RegDBGrid->DataSource() : nullptr;
  return source ? source->DataSet() : nullptr;
}

void TRegCardFrame::Loaded() {
  TGridFrame::Loaded();
  // A second pass would save the frame's own handler as the old one, and RegAfterScroll would then
  // call itself without end.
  if (FHooked) return;
  TDataSet* registers = RegDataSet();
  if (!registers) return;
  FHooked = true;
  FOldAfterScroll = registers->AfterScroll;
  registers->AfterScroll = TDataSetNotifyEvent(MethodOf(this, "RegAfterScroll"));
  // An open dataset may not scroll again by itself, so the first synchronisation is made here.
  if (registers->Active()) RegAfterScroll(registers);
}

void TRegCardFrame::SetDataSource(TDataSource* Value) {
  TGridFrame::SetDataSource(Value);
  // Before the hook is in place Loaded has yet to run its part, and the synchronisation is left to
  // it.
  if (FHooked) SyncRegisters(RegDataSet());
}

void TRegCardFrame::RegAfterScroll(TDataSet* DataSet) {
  // The register list's former handler runs first, so its effects are in place when the cards are
  // brought in step.
  if (FOldAfterScroll.Assigned()) FOldAfterScroll(DataSet);
  PerformMessage(static_cast<TControl*>(this), WM_QOR_SYNCREGISTERS, 0, 0);
}

void TRegCardFrame::WMSyncRegisters(TMessage& Msg) {
  SyncRegisters(RegDataSet());
  Msg.Result = 0;
}

void TRegCardFrame::RegViewActionExecute(TObject*) {
  if (RegViewAction) RegViewAction->SetChecked(!RegViewAction->Checked());
  // Going through RegAfterScroll also runs the saved handler, as a real scroll would.
  RegAfterScroll(RegDataSet());
}

void TRegCardFrame::SyncRegisters(TDataSet* D) {
  const bool any = D && D->Active() && D->RecordCount() >= 1;
  // Must come before the next line, which reads Enabled back. Checked is not touched, so when the
  // registers become empty the grouping is suspended, and it returns once there are records again.
  if (RegViewAction) RegViewAction->SetEnabled(any);
  const bool grouped = RegViewAction && RegViewAction->Enabled() && RegViewAction->Checked();
  if (RegGroupBox) RegGroupBox->SetVisible(grouped);
  if (RegSplitter) {
    RegSplitter->SetVisible(grouped);
    // Placed at the panel's width so that it comes after the panel, not before it, when both are
    // shown again.
    if (RegGroupBox) RegSplitter->SetLeft(RegGroupBox->Width());
  }
  TField* id = D && grouped ? D->FieldByName("ID") : nullptr;
  const Variant v = id ? id->Value() : Null();
  // The type is read even when grouping is off, so that a NULL is still compared and stored with
  // the ID column's type in hand.
  const TFieldType type = D && D->FindField("ID") ? D->FindField("ID")->DataType() : ftUnknown;

  TDataSource* source = DBGrid ? DBGrid->DataSource() : nullptr;
  TDataSet* cards = source ? source->DataSet() : nullptr;
  IPtr<IrParamDataSet> params;
  if (!cards || !GetIntfEx(cards, params)) return;
  IPtr<IrDataItem> regid;
  if (!GetDataSetParam(cards, "REGID", regid)) return;
  // With REGID 5 and current register 7, v is 7, the parameter is rewritten and open cards are
  // refreshed. A further call for register 7 stops here, without a needless refresh. Switching
  // grouping off makes v NULL, which differs from 7 and refreshes once more.
  if (SameParamValue(regid.get(), v, type)) return;
  regid->SetDataType(VarTypeToFieldType(v, type));
  regid->SetValue(v);
  // Closed cards just keep the new value for their next opening.
  if (cards->Active()) params->RefreshParams();
}

void TRegCardFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TGridFrame::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == RegGroupBox) RegGroupBox = nullptr;
  if (AComponent == RegDBGrid) RegDBGrid = nullptr;
  if (AComponent == RegSplitter) RegSplitter = nullptr;
  if (AComponent == RegViewAction) RegViewAction = nullptr;
}

void TRegCardFrame::RegisterHandlers() {
  RegisterMessageHandler<TRegCardFrame>(WM_QOR_SYNCREGISTERS, &TRegCardFrame::WMSyncRegisters);
}

void InitQorRegCardFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRegCardFrame>()
      .Field("RegGroupBox", &TRegCardFrame::RegGroupBox)
      .Field("RegDBGrid", &TRegCardFrame::RegDBGrid)
      .Field("RegSplitter", &TRegCardFrame::RegSplitter)
      .Field("RegViewAction", &TRegCardFrame::RegViewAction)
      .Method("RegViewActionExecute", &TRegCardFrame::RegViewActionExecute)
      .Method("RegAfterScroll", &TRegCardFrame::RegAfterScroll);
  TRegCardFrame::RegisterHandlers();
  RegisterFormText(TRegCardFrame::StaticClass(), shellres::qorregcardfr);
  RegisterRootClasses({TRegCardFrame::StaticClass()});
}

}  // namespace qor
