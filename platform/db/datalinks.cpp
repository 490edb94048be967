// Data sources and data links: how controls and detail datasets hear a dataset's events, and the
// record window they read through.
#include <algorithm>

#include "platform/db/db.h"

namespace qor {

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Clears the back pointers without notifying anyone. After BeforeDestruction the list is already
// empty, so this serves a source deleted directly.
TDataSource::~TDataSource() {
  for (TDataLink* link : FDataLinks) link->FDataSource = nullptr;
}

// Destroying comes first, as SetState then keeps the event handlers silent. SetDataSource takes
// the link out of the list, which is what ends the loop.
void TDataSource::BeforeDestruction() {
  Destroying();
  // Links let go first so they hear the data going away while this source is whole.
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
  TComponent::BeforeDestruction();
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  int guard = 0;
  // Follows the masters upwards from the new dataset; meeting this source again means a circle.
  // The check runs before anything changes, so a refused call keeps the old dataset. The guard
  // ends a walk caught in a circle that does not include this source.
  for (TDataSet* d = Value; d && guard < 1000; ++guard) {
    TDataSource* src = d->GetDataSource();
    if (src == this) DatabaseError("Circular datalinks are not allowed", this);
    d = src ? src->DataSet() : nullptr;
  }
  if (FDataSet) {
    TDataSet* old = FDataSet;
    // Cleared before the old dataset is told, so that nothing called from there reaches it through
    // this source.
    FDataSet = nullptr;
    old->RemoveDataSource(this);
    old->RemoveFreeNotification(this);
  }
  FDataSet = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::SetEnabled(bool v) {
  FEnabled = v;
  UpdateState();
}

// A disabled source reports dsInactive, and its links then behave as if the dataset were closed.
void TDataSource::UpdateState() {
  SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

// FState is set before the links hear of it, because they read State() in their own UpdateState.
// Leaving dsInactive also fires OnDataChange, as a first record may now be there.
void TDataSource::SetState(TDataSetState Value) {
  if (FState == Value) return;
  const TDataSetState prior = FState;
  FState = Value;
  NotifyDataLinks(deUpdateState, 0);
  if (!ComponentState().Contains(csDestroying)) {
    if (OnStateChange.Assigned()) OnStateChange(this);
    if (prior == dsInactive && OnDataChange.Assigned()) OnDataChange(this, nullptr);
  }
}

void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

// True when ds is the dataset of this source or one of the masters above it.
bool TDataSource::IsLinkedTo(TDataSet* ds) const {
  int guard = 0;
  for (const TDataSource* src = this; src && guard < 1000; ++guard) {
    TDataSet* d = src->DataSet();
    if (!d) break;
    if (d == ds) return true;
    src = d->GetDataSource();
  }
  return false;
}

void TDataSource::NotifyDataLinks(TDataEvent Event, std::intptr_t Info) {
  if (FDataLinks.empty()) return;
  // Grids (windows of several records) first, as their range decides what the others see.
  const std::vector<TDataLink*> links = FDataLinks;
  // The first pass serves links with more than one buffer, the second the others. The list was
  // copied because a handler may add or remove links, and one removed meanwhile is skipped by the
  // search below.
  for (int pass = 0; pass < 2; ++pass)
    for (TDataLink* link : links) {
      if ((link->BufferCount() > 1) != (pass == 0)) continue;
      if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) link->DataEvent(Event, Info);
    }
}

// A state event is handled before the inactive test, since it is what makes the source active. For
// other events the links come before the handlers; a null field in OnDataChange stands for the
// whole record.
void TDataSource::DataEvent(TDataEvent Event, std::intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyDataLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
      if (OnDataChange.Assigned()) OnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange.Assigned()) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData.Assigned()) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// ---------------------------------------------------------------------------------------------
TDataLink::~TDataLink() {
  // Still attached when BeforeDestruction did not run. An exception must not leave the destructor.
  if (FDataSource) {
    try {
      SetDataSource(nullptr);
    } catch (...) {
    }
  }
}

void TDataLink::BeforeDestruction() {
  // Unlocked first, or SetDataSource would refuse to let go.
  FDataSourceFixed = false;
  SetDataSource(nullptr);
  TPersistent::BeforeDestruction();
}

TDataSet* TDataLink::DataSet() const noexcept { return FDataSource ? FDataSource->DataSet() : nullptr; }

// Leaves the old source completely before joining the new one, and updates the state last, so
// ActiveChanged sees the final source.
void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSourceFixed) DatabaseError("The data source of this link cannot be changed");
  TDataSource* old = FDataSource;
  if (old) {
    old->FDataLinks.erase(std::remove(old->FDataLinks.begin(), old->FDataLinks.end(), this), old->FDataLinks.end());
    FDataSource = nullptr;
    if (TDataSet* ds = old->DataSet(); ds && !ds->ComponentState().Contains(csDestroying)) ds->UpdateBufferCount();
  }
  if (Value) {
    // Listed before UpdateBufferCount, which takes the largest BufferCount among the listed links.
    Value->FDataLinks.push_back(this);
    FDataSource = Value;
    if (TDataSet* ds = Value->DataSet()) ds->UpdateBufferCount();
  }
  UpdateState();
}

void TDataLink::SetReadOnly(bool v) {
  if (FReadOnly == v) return;
  FReadOnly = v;
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  if (Value < 1) Value = 1;
  if (FBufferCount == Value) return;
  FBufferCount = Value;
  if (FActive) {
    // The range is computed twice: resizing the dataset's window may shift its buffers or fetch
    // more, which changes the indexes the first result was based on.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

// With 10 records in the dataset's window, a first record of 4 and 5 buffers, 6 remain and the
// result is 5.
int TDataLink::RecordCount() const noexcept {
  if (!FActive) return 0;
  const int n = DataSet()->FRecordCount - FFirstRecord;
  return std::clamp(n, 0, FBufferCount);
}

int TDataLink::ActiveRecord() const noexcept {
  if (!FActive) return 0;
  return DataSet()->FActiveRecord - FFirstRecord;
}

// Moves the dataset's own active record, which other links share, without fetching. A caller that
// just reads another row has to set the old one again. Slot 0 is accepted on an empty dataset.
void TDataLink::SetActiveRecord(int Value) {
  if (!FActive) return;
  TDataSet* ds = DataSet();
  const int rec = Value + FFirstRecord;
  // A slot outside the filled part has no record: reading it would show stale data.
  if (Value < 0 || Value >= FBufferCount || rec >= std::max(ds->FRecordCount, 1))
    throw ERangeError("Record window index out of range");
  ds->FActiveRecord = rec;
}

// FEditing is updated through the state event that the dataset sends while it enters edit mode, so
// it can be returned directly.
bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While set, DataEvent ignores field and record changes, which this link's own UpdateData
  // causes.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::UpdateState() {
  const bool active = FDataSource && FDataSource->State() != dsInactive && FDataSource->DataSet() &&
                      FDataSource->DataSet()->Active();
  SetActive(active);
  const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
  SetEditing(active && !FReadOnly && (s == dsEdit || s == dsInsert || s == dsSetKey));
}

// The range is ready before ActiveChanged runs, so an override can read the window.
void TDataLink::SetActive(bool v) {
  if (FActive == v) return;
  FActive = v;
  if (v)
    UpdateRange();
  else
    FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool v) {
  if (FEditing == v) return;
  FEditing = v;
  EditingChanged();
}

// Keeps the active record in view. With 5 buffers and active record 7 the first record must lie
// between 3 and 7; if the dataset holds 10 records, a start of 7 is pulled back to 5 so that the
// window stays full.
void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  const int active = ds->FActiveRecord;
  const int lo = std::max(0, active - FBufferCount + 1);
  const int hi = active;
  FFirstRecord = std::clamp(FFirstRecord, lo, std::max(lo, hi));
  // Keep the window full while the dataset holds records past its end.
  const int fillFirst = std::max(0, ds->FRecordCount - FBufferCount);
  if (FFirstRecord > fillFirst) FFirstRecord = std::max(lo, fillFirst);
}

void TDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // A scroll moved the buffers by Info records; follow them, then keep the current record
      // inside the window.
      const int shifted = FFirstRecord + (Event == deDataSetScroll ? int(Info) : 0);
      // May be out of range for a moment: a start of 0 and Info -1 give -1. UpdateRange corrects
      // that to 0, and DataSetScrolled receives the difference, 1, as the distance the shown rows
      // moved.
      FFirstRecord = shifted;
      UpdateRange();
      if (Event == deDataSetChange)
        DataSetChanged();
      else if (Event == deDataSetScroll)
        DataSetScrolled(FFirstRecord - shifted);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(Info));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
void TMasterParamsLink::ActiveChanged() {
  // Reopens the detail when the master link becomes active or inactive, unless the detail is being
  // destroyed.
  if (FDetail->Active() && !FDetail->ComponentState().Contains(csDestroying)) FDetail->RefreshParams();
}

void TMasterParamsLink::RecordChanged(TField* Field) {
  // A null field means the record as a whole changed. An edit of a single master field does not
  // reopen the detail.
  if (!Field && FDetail->Active()) FDetail->RefreshParams();
}

void TMasterParamsLink::CheckBrowseMode() {
  // Passes the request on, so a pending detail edit is finished before the master leaves its row.
  if (FDetail->Active()) FDetail->CheckBrowseMode();
}

}  // namespace qor
