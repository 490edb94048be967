#pragma once
// Steps tied to a dataset: the trigger that runs a step when a field of the dataset changes, the
// link-tail step, the dataset actions guarded by the actions of the dataset's data source, the
// walks over a dataset and the default values of a list's fields.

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

class TDataSource;

// One dataset action by Action. Insert, append, edit and delete (and the copies) need the data
// source's action to be visible; a refused one warns and the accept phase returns 1. Commit and
// rollback are the environment's, with or without a dataset.
class tyDS : public TY {
  QOR_CLASS(tyDS, TY)
  explicit tyDS(TComponent* AOwner) : TY(AOwner) {}
  TDSActionType Action = nbFirst;
  TDataSet* DataSet() const noexcept { return FDataSet; }
  // Looks for the data source of the dataset among the components of the dataset's owner.
  void SetDataSet(TDataSet* Value);
  TDataSource* DataSource() const noexcept { return FDataSource; }
  std::int32_t AcceptIt(TYA* Args) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool Allowed(const char* ActionName);
  TDataSet* FDataSet = nullptr;
  TDataSource* FDataSource = nullptr;
};

// The nested steps run once per record, from the first to the last (tyDSBackward: the other way);
// the result is that of the last record. ControlsDisabled keeps the controls still meanwhile.
class tyDSForward : public TY {
  QOR_CLASS(tyDSForward, TY)
  explicit tyDSForward(TComponent* AOwner) : TY(AOwner) {}
  bool ControlsDisabled = false;
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  std::int32_t ScanIt(TYA* Args, std::int32_t Res) override;

 protected:
  virtual bool Backward() const { return false; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

class tyDSBackward : public tyDSForward {
  QOR_CLASS(tyDSBackward, tyDSForward)
  explicit tyDSBackward(TComponent* AOwner) : tyDSForward(AOwner) {}

 protected:
  bool Backward() const override { return true; }
};

// Edit, the list's default values for FieldNames, post; only for a non-empty dataset with a list.
class tyDSDefVal : public TY {
  QOR_CLASS(tyDSDefVal, TY)
  explicit tyDSDefVal(TComponent* AOwner) : TY(AOwner) {}
  std::string FieldNames;
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  std::int32_t AcceptIt(TYA* Args) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

void InitQorLib96Unit();

}  // namespace qor
