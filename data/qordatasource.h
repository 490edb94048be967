#pragma once
// The data source that forms bind grids and edits to: three actions tell the grids whether the user
// may insert, edit and delete, and the dataset stays open while at least one client needs it. Also
// the list control whose parameters are a query's TParam objects.

#include <string>
#include <vector>

#include "data/qordbintf.h"
#include "data/qordblists.h"

namespace qor {

class TBasicAction;

class TQORDataSource : public TDataSource, public IDataActions {
  QOR_CLASS(TQORDataSource, TDataSource)
  explicit TQORDataSource(TComponent* AOwner) : TDataSource(AOwner) {}

  // Not owned; nil allows whatever the dataset allows.
  TBasicAction* DeleteAction() const noexcept { return FDeleteAction; }
  void SetDeleteAction(TBasicAction* Value) { SetAction(FDeleteAction, Value); }
  TBasicAction* EditAction() const noexcept { return FEditAction; }
  void SetEditAction(TBasicAction* Value) { SetAction(FEditAction, Value); }
  TBasicAction* InsertAction() const noexcept { return FInsertAction; }
  void SetInsertAction(TBasicAction* Value) { SetAction(FInsertAction, Value); }

  // IDataActions: the dataset allows it and the action, once updated, is enabled and visible.
  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;

  // The dataset is open exactly while the client list is not empty.
  void AddClient(TComponent* Client);
  void RemoveClient(TComponent* Client);
  void SetClient(TComponent* Client, bool Flag);
  static void OpenForClient(TDataSource* DataSource, TComponent* Client);
  static void CloseForClient(TDataSource* DataSource, TComponent* Client);
  int ClientCount() const;

  void Notification(TComponent* AComponent, TOperation Operation) override;
  QOR_IINTERFACE_FORWARD(TDataSource)

 private:
  void SetAction(TBasicAction*& Slot, TBasicAction* Value);
  TBasicAction* FDeleteAction = nullptr;
  TBasicAction* FEditAction = nullptr;
  TBasicAction* FInsertAction = nullptr;
  std::vector<TComponent*> FClients;
  bool FHasClients = false;  // the list was made (a data source that never had one closes)
};

// A list control whose data parameters are the TParam objects of its dataset's parameter list.
class TDBParamsControl : public TListControl {
  QOR_CLASS(TDBParamsControl, TListControl)
  explicit TDBParamsControl(TCollection* Collection) : TListControl(Collection) {}
  // The dataset's parameter list.
  TCollection* GetParams() override;
  TFieldType GetParamDataType(TCollectionItem* Param) override;
  std::string GetParamName(TCollectionItem* Param) override;
  // The slot of the parameter type answers the size.
  std::int32_t GetParamSize(TCollectionItem* Param) override;
  Variant GetParamValue(TCollectionItem* Param) override;
  void LoadParamFromStream(TCollectionItem* Param, TStream* Stream) override;
  void SetParamDataType(TCollectionItem* Param, TFieldType Value) override;
  void SetParamSize(TCollectionItem* Param, std::int32_t Value) override;
  void SetParamName(TCollectionItem* Param, const std::string& Value) override;
  void SetParamValue(TCollectionItem* Param, const Variant& Value) override;
};

void InitQorDataSourceUnit();

}  // namespace qor
