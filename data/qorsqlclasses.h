#pragma once
// The query dataset bound to a list of the data dictionary: it owns the list control that carries
// the list's name, finds the connection, binds the parameters and fields to the list and hears
// the dataset's data events; and the same for a whole table, read-only.

#include <cstdint>
#include <string>

#include "data/qorzeos.h"
#include "data/qorzeosdb.h"

namespace qor {

class TStrings;

// The method called with the dataset, the event number and its info.
struct TQORListEventNotify : TEvent<void(TDataSet*, std::int32_t, std::intptr_t)> {
  using TEvent::TEvent;
};

// The method called with the sender and a field's name.
struct TQORListFieldEventNotify : TEvent<void(TObject*, const std::string&)> {
  using TEvent::TEvent;
};

class TQORZeosQLocation : public TInterfacedZQuery, public ILocationControl, public IrDataParams, public IrParamDataSet {
  QOR_CLASS(TQORZeosQLocation, TInterfacedZQuery)
  explicit TQORZeosQLocation(TComponent* AOwner);
  ~TQORZeosQLocation() override;

  TQORZeosControl* ListControl() const noexcept { return FListControl; }
  // Copies the given control's settings into the owned one.
  void SetListControl(TQORZeosControl* Value);
  std::string ListID() const;
  virtual void SetListID(const std::string& Value);
  bool LoadParams() const noexcept { return FLoadParams; }
  void SetLoadParams(bool Value) noexcept { FLoadParams = Value; }
  TFieldNotifyEvent OnFieldChange;
  TQORListEventNotify OnListEvent;

  virtual void DoListEvent(std::int32_t Event, std::intptr_t Info);
  // Bound to an alias description.
  virtual bool HasListDesc();
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // On Oracle, on the main list: an "EXEC name args" of a known list becomes "CALL table(args)";
  // blob and memo parameters go through the staging tables.
  void PrepareSQL() override;
  // Published properties of the list control written on the dataset are read into the control.
  void DefineProperties(TFiler* Filer) override;

  // ILocationControl.
  std::string GetListID() override { return ListID(); }
  // IrDataParams: the list control's.
  std::int32_t GetCount() override { return FListControl->GetCount(); }
  IPtr<IrDataItem> GetItem(std::int32_t Index) override { return FListControl->GetItem(Index); }
  IPtr<IrDataItem> FindItem(const std::string& Name) override { return FListControl->FindItem(Name); }
  IPtr<IrDataItem> ItemByName(const std::string& Name) override { return FListControl->ItemByName(Name); }
  void Clear() override { FListControl->Clear(); }
  void SetParamText(const std::string& Text, bool DoCreate) override { FListControl->SetParamText(Text, DoCreate); }
  TObject* GetDataControl() override { return FListControl; }
  // IrParamDataSet.
  IPtr<IrDataParams> GetParams() override;
  void RefreshParams() override { TZQuery::RefreshParams(); }
  void ParamsChanged() override {}
  using TZQuery::GetParams;
  QOR_IINTERFACE_FORWARD(TInterfacedZQuery)

 protected:
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoAfterClose() override;
  void FireFieldChange(TField* Field);
  // The statement as it was when the last open was prepared.
  const std::string& PreparedSQLText() const noexcept { return FSQLText; }

 private:
  void MakeListControl();
  TQORZeosControl* FListControl;
  bool FLoadParams = false;
  std::string FSQLText;
};

// A whole table: "SELECT * FROM" the alias's name of the table, ordered by IndexFieldNames.
class TQORZeosTLocation : public TQORZeosQLocation {
  QOR_CLASS(TQORZeosTLocation, TQORZeosQLocation)
  explicit TQORZeosTLocation(TComponent* AOwner);
  const std::string& TableName() const noexcept { return FTableName; }
  void SetTableName(const std::string& Value);
  bool GetReadOnly() const { return true; }
  void SetReadOnlyProp(bool) {}
  bool CanModify() const override { return false; }

 private:
  std::string FTableName;
};

// Assigns only a different text (an equal one neither closes nor unprepares the query); answers
// whether it changed.
bool SetSQLTextIfChanged(TStrings* Strings, const std::string& Text);
// Oracle: each blob or memo parameter, in order, is written into ImagesTemp or TextsTemp under its
// name read as a number, then set to Null. A staging query made here is freed at the end.
void StageBlobParams(TDataSet* DataSet, TQORZeosQLocation* StagingQuery);

void InitQorSQLClassesUnit();

}  // namespace qor
