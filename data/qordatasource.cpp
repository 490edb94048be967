/*
 * Keeps a dataset open while registered clients need it and combines the dataset's own permissions
 * with those of three optional actions. AddClient and RemoveClient both finish by setting the
 * dataset's active state from the client list. Actions and clients are not owned, so free
 * notifications keep the stored pointers from outliving their objects. TDBParamsControl separately
 * passes parameter access on to TParam objects.
 */
#include "data/qordatasource.h"

#include <algorithm>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/params.h"
#include "platform/widgets/actions.h"
#include "script/qorroutines.h"

namespace qor {

// Registers for the new action's destruction, so that Notification can clear the slot before the
// pointer dangles.
void TQORDataSource::SetAction(TBasicAction*& Slot, TBasicAction* Value) {
  if (Slot == Value) return;
  if (Slot) Slot->RemoveFreeNotification(this);
  Slot = Value;
  if (Slot) Slot->FreeNotification(this);
}

bool TQORDataSource::CanDelete() { return DataSetCanDelete(DataSet()) && IsActionEnabled(FDeleteAction); }
bool TQORDataSource::CanEdit() { return DataSetCanEdit(DataSet()) && IsActionEnabled(FEditAction); }
bool TQORDataSource::CanInsert() { return DataSetCanInsert(DataSet()) && IsActionEnabled(FInsertAction); }

// A client is stored once however often it is added, so a single RemoveClient undoes repeated
// adds. A null client adds nothing, yet still marks the list as used and reapplies the active
// state.
void TQORDataSource::AddClient(TComponent* Client) {
  FHasClients = true;
  if (Client && std::find(FClients.begin(), FClients.end(), Client) == FClients.end()) {
    FClients.push_back(Client);
    Client->FreeNotification(this);
  }
  if (TDataSet* ds = DataSet()) ds->SetActive(!FClients.empty());
}

void TQORDataSource::RemoveClient(TComponent* Client) {
  // With no AddClient call so far there is no list to consult, and the dataset is simply closed.
  if (!FHasClients) {
    if (TDataSet* ds = DataSet()) ds->Close();
    return;
  }
  if (Client) {
    auto it = std::find(FClients.begin(), FClients.end(), Client);
    if (it != FClients.end()) {
      FClients.erase(it);
      Client->RemoveFreeNotification(this);
    }
  }
  // Removing an unknown client leaves the list as it was: with A and B registered, removing C
  // keeps the dataset open, and it closes only once A and B have both gone.
  if (TDataSet* ds = DataSet()) ds->SetActive(!FClients.empty());
}

void TQORDataSource::SetClient(TComponent* Client, bool Flag) {
  if (Flag)
    AddClient(Client);
  else
    RemoveClient(Client);
}

// A plain TDataSource or null is ignored, so callers can pass whatever source a control is bound
// to.
void TQORDataSource::OpenForClient(TDataSource* DataSource, TComponent* Client) {
  if (auto* ds = Cast<TQORDataSource>(DataSource)) ds->AddClient(Client);
}

void TQORDataSource::CloseForClient(TDataSource* DataSource, TComponent* Client) {
  if (auto* ds = Cast<TQORDataSource>(DataSource)) ds->RemoveClient(Client);
}

int TQORDataSource::ClientCount() const { return int(FClients.size()); }

// One component may fill several roles, so every slot and the client list are checked rather than
// stopping at the first hit.
void TQORDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSource::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  if (AComponent == FDeleteAction) FDeleteAction = nullptr;
  if (AComponent == FEditAction) FEditAction = nullptr;
  if (AComponent == FInsertAction) FInsertAction = nullptr;
  // A freed client leaves the list; the dataset keeps its state until the next add or remove.
  FClients.erase(std::remove(FClients.begin(), FClients.end(), AComponent), FClients.end());
}

// ---------------------------------------------------------------------------------------------

namespace {
// The cast is unchecked: items given to the accessors below must be TParam objects, such as those
// in the collection GetParams returns.
TParam* P(TCollectionItem* Item) { return static_cast<TParam*>(Item); }
}  // namespace

// Null without a dataset, so callers must test the result before walking it.
TCollection* TDBParamsControl::GetParams() {
  TDataSet* ds = GetDataSet();
  return ds ? ds->GetParams() : nullptr;
}

TFieldType TDBParamsControl::GetParamDataType(TCollectionItem* Param) { return P(Param)->DataType(); }
std::string TDBParamsControl::GetParamName(TCollectionItem* Param) { return P(Param)->Name(); }
std::int32_t TDBParamsControl::GetParamSize(TCollectionItem* Param) { return P(Param)->Size(); }
Variant TDBParamsControl::GetParamValue(TCollectionItem* Param) { return P(Param)->Value(); }
void TDBParamsControl::LoadParamFromStream(TCollectionItem* Param, TStream* Stream) {
  // The stream is loaded as ftBlob whatever data type the parameter had before.
  P(Param)->LoadFromStream(Stream, ftBlob);
}
void TDBParamsControl::SetParamDataType(TCollectionItem* Param, TFieldType Value) { P(Param)->SetDataType(Value); }
void TDBParamsControl::SetParamSize(TCollectionItem* Param, std::int32_t Value) { P(Param)->SetSize(Value); }
void TDBParamsControl::SetParamName(TCollectionItem* Param, const std::string& Value) { P(Param)->SetName(Value); }
void TDBParamsControl::SetParamValue(TCollectionItem* Param, const Variant& Value) { P(Param)->SetValue(Value); }

void InitQorDataSourceUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORDataSource>()
      .Implements<IDataActions>()
      .Prop("DeleteAction", &TQORDataSource::DeleteAction, &TQORDataSource::SetDeleteAction)
      .Prop("EditAction", &TQORDataSource::EditAction, &TQORDataSource::SetEditAction)
      .Prop("InsertAction", &TQORDataSource::InsertAction, &TQORDataSource::SetInsertAction);
  DefineClass<TDBParamsControl>();
  RegisterRootClasses({TQORDataSource::StaticClass()});
}

}  // namespace qor
