#pragma once
// Steps tied to a dataset: the trigger that runs a step when a field of the dataset changes, and
// the link-tail step. The dataset actions (tyDS) and walks come with the data layer's list
// controls and guards; their action type is declared here.

#include <cstdint>
#include <string>

#include "script/qorty.h"

namespace qor {

class TDataSet;
class TField;

enum TDSActionType : std::uint8_t {
  nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
  nbCheckBrowseMode, nbDisableControls, nbEnableControls, nbOpen, nbClose, nbApplyChanges, nbExecSQL,
  nbStartTransaction, nbCommit, nbRollback, nbAppend, nbInsertCopy, nbAppendCopy, nbInsertCont, nbAppendCont,
  nbStartVerCtrl, nbStopVerCtrl
};

// Takes over the dataset's "OnFieldChange" event: the handler that was there runs first, then
// Event (or the owning step) with the changed field as its one argument. Freed, or given another
// dataset, it puts the saved handler back.
class tyOnFieldChange : public TY {
  QOR_CLASS(tyOnFieldChange, TY)
  explicit tyOnFieldChange(TComponent* AOwner) : TY(AOwner) {}
  void BeforeDestruction() override;

  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  TY* Event() const noexcept { return FEvent; }
  void SetEvent(TY* Value);
  // Nested in a dataset in a form text, the dataset is its DataSet.
  void SetParentComponent(TComponent* Value) override;
  void FieldChanged(TField* Field);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
  TY* FEvent = nullptr;
  TMethod FSaved;
};

// Posts the dataset's pending edit (CheckBrowseMode) when it accepts; LinkIDTail is kept for the
// stored forms and not used.
class tyLinkIDTail : public TY {
  QOR_CLASS(tyLinkIDTail, TY)
  explicit tyLinkIDTail(TComponent* AOwner) : TY(AOwner) {}
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  std::string LinkIDTail;
  std::int32_t AcceptIt(TYA* Args) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

void InitQorLib96Unit();

}  // namespace qor
