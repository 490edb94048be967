// TDataSet: states, the window of record buffers, navigation, editing and the order of events.
#include <algorithm>
#include <exception>

#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/db/filterexpr.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/rtl/sqlerror.h"
#include "platform/rtl/ustrings.h"

namespace qor {

// With a named component the text reads like "Orders: Dataset not in edit or insert mode". It
// throws on both paths, so callers need no return after it.
void DatabaseError(const std::string& message, TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

namespace {

// dsSetKey counts as writing, because search values are typed into the fields there.
bool IsWriteState(TDataSetState s) { return s == dsEdit || s == dsInsert || s == dsSetKey; }

// Splits "A;B; C" into trimmed names.
std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The start may equal the length, as after a trailing semicolon; the empty part found then is
  // dropped. Empty text gives an empty list.
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string part = Trim(names.substr(start, end - start));
    if (!part.empty()) out.push_back(std::move(part));
    start = end + 1;
  }
  return out;
}

// The key value of field i of a locate: the array element for several fields, the value itself
// for one.
const Variant& KeyValueAt(const Variant& values, std::size_t i, std::size_t count) {
  // One key field accepts a plain value as well as an array of one element. Several fields need an
  // array with exactly as many elements.
  if (count == 1 && !values.IsArray()) return values;
  if (!values.IsArray()) DatabaseError("Locate: several key fields need an array of values");
  const int low = VarArrayLowBound(values, 1);
  const int high = VarArrayHighBound(values, 1);
  if (high - low + 1 != int(count)) DatabaseError("Locate: the number of values does not match the key fields");
  // Counts from the array's own lower bound: with bounds 1 to 3, field 0 takes element 1.
  return values[low + int(i)];
}

}  // namespace

std::vector<std::string> SplitFieldNames(std::string_view names) { return SplitNames(names); }


// True when the field's value in the current state matches the key by the locate rules.
bool LocateMatches(TField* f, const Variant& key, TLocateOptions options) {
  // Turns the key into text and passes both on. A caller that tests many rows against one key can
  // prepare the text once and use the other overload.
  return LocateMatches(f, key, key.IsNull() || key.IsEmpty() ? std::string() : VarToStr(key), options);
}

bool LocateMatches(TField* f, const Variant& key, const std::string& k, TLocateOptions options) {
  // A null or empty key finds null fields. Further down a null field fails against a real key.
  if (key.IsNull() || key.IsEmpty()) return f->IsNull();
  const bool textual = key.IsString() || NativeKindOf(f->DataType()) == TNativeKind::Str;
  // Compared as text when the key is a string, even against a number field. A text field with a
  // non-string key comes here when an option asks for it; otherwise it is compared as a variant
  // below.
  if (textual && (options.Contains(loCaseInsensitive) || options.Contains(loPartialKey) || key.IsString())) {
    // A plain text field's value is its stored bytes: compared where they lie, not copied a row.
    std::string_view value;
    std::string copy;
    bool null = false;
    if (!Is<TStringField>(f) || !f->PeekText(value, null)) {
      if (f->IsNull()) return false;
      copy = f->AsString();
      value = copy;
    } else if (null) {
      return false;
    }
    // For a partial key the first k.size() bytes of the value are compared, so "Iva" finds
    // "Ivanov". A value shorter than the key cannot match.
    if (options.Contains(loPartialKey)) {
      if (value.size() < k.size()) return false;
      const std::string_view head(value.data(), k.size());
      return options.Contains(loCaseInsensitive) ? SameText(head, k) : head == k;
    }
    return options.Contains(loCaseInsensitive) ? SameText(value, k) : value == k;
  }
  if (f->IsNull()) return false;
  return VarCompareValue(f->GetAsVariant(), key) == vrEqual;
}

// ---------------------------------------------------------------------------------------------
// A stream over a blob field's value; a write stream stores its bytes when it is freed.
class TBlobStream : public TMemoryStream {
  // The bytes stay in memory while the stream is used. Flush stores them, called from
  // BeforeDestruction or, failing that, the destructor, so the field shows its old value until
  // then.
  QOR_CLASS(TBlobStream, TMemoryStream)
  TBlobStream(TField* Field, TBlobStreamMode Mode) : FField(Field), FMode(Mode) {
    // The existing value is loaded for reading and for modifying, and the position goes back to
    // the start. The base class Write is named explicitly, because the override here refuses read
    // mode and would mark the stream as changed.
    if (Mode != bmWrite) {
      std::string data;
      if (Field->GetData(&data)) TMemoryStream::Write(data.data(), std::int64_t(data.size()));
      TMemoryStream::Seek(0, soBeginning);
    }
    if (Mode == bmWrite) FModified = true;  // a write stream replaces the value even when left empty
  }
  ~TBlobStream() override {
    // Covers a stream that is deleted directly. After BeforeDestruction has flushed, FModified is
    // false and this does nothing. An error raised here is lost, while one in BeforeDestruction is
    // passed on.
    try {
      Flush();
    } catch (...) {
    }
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (FMode == bmRead) throw EStreamError("The blob stream is read-only");
    FModified = true;
    return TMemoryStream::Write(buffer, count);
  }
  void SetSize(std::int64_t size) override {
    if (FMode == bmRead) throw EStreamError("The blob stream is read-only");
    FModified = true;
    TMemoryStream::SetSize(size);
  }
  void BeforeDestruction() override {
    Flush();
    TMemoryStream::BeforeDestruction();
  }
  // Stores the bytes in the field now.
  void Flush() {
    if (!FModified || FMode == bmRead) return;
    // Reset before the store, so a SetData that fails is not tried again by the destructor.
    FModified = false;
    // The weak reference gives null when the field was freed before the stream; the bytes then
    // have nowhere to go and are dropped.
    auto* field = static_cast<TField*>(FFieldRef.Get());
    if (!field) return;
    std::string data(Memory(), Memory() + Size());
    field->SetData(&data);
  }
  void AfterConstruction() override {
    // FField serves to set up this reference and the initial load. Later access goes through the
    // reference, since the field may not outlive the stream.
    FFieldRef = TWeakRef(FField);
    TMemoryStream::AfterConstruction();
  }

 private:
  TField* FField;
  TWeakRef FFieldRef;
  TBlobStreamMode FMode;
  bool FModified = false;
};

// ---------------------------------------------------------------------------------------------
TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(std::make_unique<TFields>(this)), FFieldDefs(New<TFieldDefs>(this)) {
  FMasterLink = std::make_unique<TMasterParamsLink>(this);
}

TDataSet::~TDataSet() {
  FreeBuffers();
  // Reached without Free (a plain delete): the definitions still go.
  if (FFieldDefs) {
    try {
      FreeAndNil(FFieldDefs);
    } catch (...) {
    }
  }
}

void TDataSet::BeforeDestruction() {
  Destroying();
  try {
    // Closing may fail, for example in InternalClose. Destruction goes on regardless, as links and
    // fields still have to be released.
    SetActive(false);
  } catch (...) {
  }
  FMasterLink->SetDataSource(nullptr);
  // The data sources forget this dataset while it is whole.
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  // Persistent fields owned elsewhere only leave the list; default fields go with the dataset.
  for (TField* f : std::vector<TField*>(FFields->List())) {
    // Fields owned by the dataset itself are left for the inherited step. The loop runs over a
    // copy because Remove changes the list.
    if (f->Owner() == this) continue;
    f->FDataSet = nullptr;
    FFields->Remove(f);
  }
  TComponent::BeforeDestruction();
  FreeAndNil(FFieldDefs);
}

void TDataSet::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (int i = 0; i < FFields->Count(); ++i) {
    TField* f = FFields->Fields(i);
    // Fields with another owner are not children of Root and so are not reported for storing.
    if (f->Owner() == Root) Proc(f);
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  // SetActive noted the wish to open while the component was being read. It is carried out here,
  // once loading is finished.
  if (FStreamedActive) {
    FStreamedActive = false;
    SetActive(true);
  }
}

// ---- states and checks ----------------------------------------------------------------------

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", const_cast<TDataSet*>(this));
}

void TDataSet::CheckBiDirectional() const {
  if (IsUniDirectional())
    DatabaseError("Operation not allowed on a unidirectional dataset", const_cast<TDataSet*>(this));
}

void TDataSet::SetReadOnly(bool v) {
  if (FReadOnly == v) return;
  FReadOnly = v;
  DataEvent(deUpdateState, 0);
}

// A new state starts unmodified. The flag is cleared before the event, so links that react to it
// already see the new state as a whole.
void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// Switches the state without an event and without touching FModified, and holds back notifications
// through FDisableCount. Every call needs a RestoreState with the returned value, on the error
// path too, or the dataset stays silent.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  const TDataSetState old = FState;
  FState = Value;
  ++FDisableCount;
  return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  --FDisableCount;
}

// ---- open and close -------------------------------------------------------------------------

void TDataSet::SetActive(bool Value) {
  // While properties are being read, a connection or the fields may not be complete, so the
  // request is kept for Loaded.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    FStreamedActive = Value;
    return;
  }
  if (Active() == Value) return;
  const bool destroying = ComponentState().Contains(csDestroying);
  if (Value) {
    DoBeforeOpen();
    // The cursor is opened and the window filled while the state is still inactive. Links become
    // active in SetState and find records to show at once.
    OpenCursor();
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    if (!destroying) DoBeforeClose();
    // The links hear of the closing while the buffers still exist, and stop reading before
    // CloseCursor frees them.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
  }
}

void TDataSet::OpenCursor() {
  // Unbound parameters take the master's current values first.
  if (TParams* params = GetParams()) {
    TDataSource* src = GetDataSource();
    TDataSet* master = src ? src->DataSet() : nullptr;
    if (master && master->Active()) {
      for (int i = 0; i < params->Count(); ++i) {
        TParam* p = params->Items(i);
        // A parameter the caller has bound keeps its value.
        if (p->Bound()) continue;
        if (TField* f = master->FindField(p->Name())) {
          p->AssignField(f);
          // Kept unbound, so that the next opening takes the master's value again instead of this
          // one.
          p->SetBound(false);
        }
      }
    }
  }
  // While this is false, UpdateBufferCount does nothing. Buffers are thus allocated after
  // InternalOpen has finished, when the record layout is known.
  FInternalOpenComplete = false;
  try {
    // Without fields of its own at this point, the dataset works with default fields made from the
    // definitions.
    FDefaultFields = FieldCount() == 0;
    InternalOpen();
    FInternalOpenComplete = true;
    UpdateCalcSlots();
    UpdateBufferCount();
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    // Set after the fetch, because the first record fetched clears both flags in ActivateBuffers.
    // An empty result is at its beginning and its end at once.
    FBOF = true;
    FEOF = FRecordCount == 0;
  } catch (...) {
    // Read before CloseCursor, which resets the flag. A second failure while cleaning up is
    // swallowed, so that the caller gets the first one.
    const bool opened = FInternalOpenComplete;
    try {
      CloseCursor();
    } catch (...) {
    }
    if (opened) InternalOpenAbandoned();
    throw;
  }
}

void TDataSet::CloseCursor() {
  FreeBuffers();
  FInternalOpenComplete = false;
  InternalClose();
  FBOF = FEOF = true;
}

void TDataSet::FreeBuffers() {
  for (TRecBuffer* b : FBuffers) delete b;
  FBuffers.clear();
  FBufferCount = 0;
  FRecordCount = 0;
  FActiveRecord = 0;
  // -1 means that the place of the underlying cursor is not known to match a buffer, so the next
  // SetCurrentRecord really moves it.
  FCurrentRecord = -1;
}

// ---- the buffer window ------------------------------------------------------------------------

void TDataSet::UpdateBufferCount() {
  // The window is as large as the largest link asks for, with one record as the minimum: links of
  // 1, 20 and 8 buffers give 20.
  if (!IsCursorOpen() || !FInternalOpenComplete) return;
  int count = 1;
  for (TDataSource* ds : FDataSources)
    for (TDataLink* link : ds->FDataLinks) count = std::max(count, link->BufferCount());
  SetBufferCount(count);
}

// Holds Value + 1 buffers. The extra one lets a record be read at index FRecordCount without
// overwriting a row on show, and it joins the window by a move of pointers.
void TDataSet::SetBufferCount(int Value) {
  if (Value < 1) Value = 1;
  if (FBuffers.empty()) {
    FBuffers.reserve(std::size_t(Value) + 1);
    for (int i = 0; i <= Value; ++i) {
      FBuffers.push_back(AllocRecordBuffer());
      FBuffers.back()->Calc.resize(std::size_t(FCalcCount));
    }
    FBufferCount = Value;
    return;
  }
  if (Value == FBufferCount) return;
  if (Value < FBufferCount) {
    // Keep the current record inside the smaller window.
    const int drop = FActiveRecord - (Value - 1);
    // With the active record at 7 and a new size of 5 the drop is 3. Three rotations send the
    // first three rows to the end, and the active record becomes 4, the last slot of the smaller
    // window.
    for (int i = 0; i < drop; ++i) MoveBuffer(0, FBufferCount);
    if (drop > 0) {
      FActiveRecord -= drop;
      FRecordCount -= drop;
      // The rows have changed their indexes, so the remembered cursor index no longer fits.
      CursorPosChanged();
    }
    if (FRecordCount > Value) FRecordCount = Value;
    if (FCurrentRecord >= FRecordCount) CursorPosChanged();
    // The buffers past the new window (the fetch buffer included) become the spare ones.
    for (int i = Value + 1; i <= FBufferCount; ++i) delete FBuffers[std::size_t(i)];
    FBuffers.resize(std::size_t(Value) + 1);
    FBufferCount = Value;
    return;
  }
  for (int i = FBufferCount; i < Value; ++i) {
    FBuffers.push_back(AllocRecordBuffer());
    FBuffers.back()->Calc.resize(std::size_t(FCalcCount));
  }
  FBufferCount = Value;
  // The new slots are filled forwards and, if the data ends first, backwards. Not during an
  // insert, when the active row is not yet a record the cursor could be placed on.
  if (Active() && FRecordCount > 0 && FState != dsInsert) {
    GetNextRecords();
    GetPriorRecords();
  }
}

// Takes one buffer out and puts it in at NewIndex, shifting those between. Buffers a b c d become
// b c a d after (0, 2) and d a b c after (3, 0). Pointers move, the record contents stay where
// they are.
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  TRecBuffer* b = FBuffers[std::size_t(CurIndex)];
  if (CurIndex < NewIndex)
    std::move(FBuffers.begin() + CurIndex + 1, FBuffers.begin() + NewIndex + 1, FBuffers.begin() + CurIndex);
  else
    std::move_backward(FBuffers.begin() + NewIndex, FBuffers.begin() + CurIndex, FBuffers.begin() + CurIndex + 1);
  FBuffers[std::size_t(NewIndex)] = b;
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = FEOF = true;
}

// Used when the first record has arrived in slot 0. Callers that know they are at an end set FBOF
// or FEOF again afterwards.
void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = FEOF = false;
}

// Places the underlying cursor on the record shown in slot Index. The remembered index saves a
// move when it is there already, so code that moves the cursor by other means has to reset it.
// Slots flagged as beginning or end have no record to go to and use the matching end of the data.
void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index) return;
  TRecBuffer* b = FBuffers[std::size_t(Index)];
  switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(b);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

// Reads the record after the last row into the spare buffer. If the window has room, raising the
// count takes the buffer in. If it is full, slot 0 moves to the spare place: with 5 rows, (0, 5)
// makes the new record row 4 and the former first row the next spare. FActiveRecord is left to the
// caller.
bool TDataSet::GetNextRecord() {
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  TRecBuffer* b = FBuffers[std::size_t(FRecordCount)];
  if (GetRecord(b, gmNext, true) != grOK) {
    // The failed read may have moved the cursor past the data, so its place is forgotten.
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

// The mirror of GetNextRecord: the new record moves from the spare place to slot 0. In a full
// window the former last row becomes the spare.
bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (FRecordCount > 0) SetCurrentRecord(0);
  TRecBuffer* b = FBuffers[std::size_t(FRecordCount)];
  if (GetRecord(b, gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      // The rows moved down by one, so the index follows its record. In a full window it stays,
      // and then denotes the record before.
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  if (IsUniDirectional()) return 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

// Rebuilds the window around the underlying cursor. With rmExact the current record must exist.
// Otherwise the next and then the prior one may take its place, which is how a delete finds its
// new row; if none is left, the window is empty.
void TDataSet::Resync(TResyncMode Mode) {
  TRecBuffer* scratch = FBuffers[std::size_t(FRecordCount)];
  if (Mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(scratch, gmCurrent, true) != grOK) DatabaseError("Record not found", this);
  } else if (GetRecord(scratch, gmCurrent, false) != grOK && GetRecord(scratch, gmNext, false) != grOK &&
             GetRecord(scratch, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of rows wanted above the current one: as many as before, or half the window for
  // rmCenter, which is 2 for a window of 5.
  int count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  try {
    while (count > 0 && !IsUniDirectional() && GetPriorRecord()) --count;
    // The rows below come next. If the data ends before the window is full, more rows are taken
    // from above.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    // The window has already been changed, so the links are told even when the refill failed.
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

// ---- navigation -----------------------------------------------------------------------------

void TDataSet::First() {
  // A pending edit is posted or cancelled first; if that fails, the position stays as it was.
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Set last, because fetching the first record clears it.
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    // Starts behind the last record and fills the window upwards, so the last record ends up as
    // the active one.
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Moves inside the window as far as it reaches and fetches beyond it. The result is the signed
// number of records really moved, 0 at an end. In a full window of 5 with active row 3, a distance
// of 3 takes one step inside and two fetches, leaving row 4 active and a scroll count of -2.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int result = 0;
  DoBeforeScroll();
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = FEOF = false;
    const int oldRecordCount = FRecordCount;
    int scrollCount = 0;
    try {
      while (Distance > 0) {
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else {
          // Noted before the fetch. The rows shift when the window was full; otherwise the new one
          // is just added below.
          const bool full = FRecordCount == FBufferCount;
          if (!GetNextRecord()) {
            FEOF = true;
            break;
          }
          if (full) --scrollCount;
          FActiveRecord = FRecordCount - 1;
        }
        --Distance;
        ++result;
      }
      while (Distance < 0) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else {
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          // A record from above shifts the rows by one, whether the window was full or not.
          ++scrollCount;
          FActiveRecord = 0;
        }
        ++Distance;
        --result;
      }
    } catch (...) {
      DataEvent(deDataSetChange, 0);
      throw;
    }
    // A changed number of rows needs a full redraw. With the same number the links get the shift
    // and can move what they show.
    if (FRecordCount != oldRecordCount)
      DataEvent(deDataSetChange, 0);
    else
      DataEvent(deDataSetScroll, scrollCount);
    DoAfterScroll();
  }
  return result;
}

void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  // The cursor is put on the active record before the data is read again, so that Resync finds its
  // way back to it. Resync also follows a failure, to bring the window in line with the cursor.
  UpdateCursorPos();
  try {
    InternalRefresh();
  } catch (...) {
    Resync({});
    throw;
  }
  Resync({});
  DoAfterRefresh();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Links pass this on to detail datasets, which finish their edits before the master does.
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // Asks the controls for their text before FModified is tested, because storing that text is
      // what may set it. A row without changes is cancelled and not written.
      UpdateRecord();
      if (PostsHeld()) Abort();  // a held row is not left, changed or not
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (!IsWriteState(FState)) DatabaseError("Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord, 0);
}

// ---- editing ----------------------------------------------------------------------------------

namespace {
// Runs a dataset's own step and, when it fails, asks the error handler whether to fail, abort or
// try again. Own, when given, receives the step's failure that the handler let through; a failure
// the handler raised itself is the handler's and is never put there.
template <class Step>
void AskOnFailure(TDataSet* DataSet, Step step, TDataSetErrorEvent& ErrorEvent, std::exception_ptr* Own) {
  // Runs until the step succeeds or an exception leaves. After the handler, daFail passes the
  // failure on, daAbort replaces it with a silent abort, and another action repeats the step.
  for (;;) {
    try {
      step();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (ErrorEvent.Assigned()) ErrorEvent(DataSet, e, action);
      if (action == daFail) {
        // Reached after the handler has returned. One that throws leaves before this line, so what
        // is kept here is the step's own failure.
        if (Own) *Own = std::current_exception();
        throw;
      }
      if (action == daAbort) Abort();
    }
  }
}
}  // namespace

// The cursor is placed inside the repeated step, as a handler may have moved it before asking for
// a retry.
void TDataSet::CheckOperation(void (TDataSet::*Operation)(), TDataSetErrorEvent& ErrorEvent) {
  AskOnFailure(
      this,
      [&] {
        UpdateCursorPos();
        (this->*Operation)();
      },
      ErrorEvent, nullptr);
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // An empty dataset has no record to change, so editing it means inserting one.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // Done before the state changes: a refused edit leaves the dataset browsing. Calculated fields
  // follow, since InternalEdit may have read the record again.
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

// The order matters: a pending edit is finished first, and a read-only dataset is refused before
// an event handler runs.
void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  // The state is dsInsert before OnNewRecord runs, as fields can be assigned in a write state. If
  // the handler fails, the new row is taken back and the window rebuilt.
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    InternalCancel();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new row the
  // user left untouched.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::InitRecord(TRecBuffer* Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the buffers move, while the active slot still holds the current record.
  const TBookmark oldCurrent = GetBookmark();
  // The spare buffer becomes the active slot, and the current record and those below it move down.
  // In a full window the last row drops into the spare place.
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecBuffer* b = FBuffers[std::size_t(FActiveRecord)];
  InitRecord(b);
  // The new row carries the bookmark of the record it was inserted before, which tells where it
  // belongs. In an empty dataset it is flagged as the beginning instead.
  if (FRecordCount == 0)
    SetBookmarkFlag(b, bfBOF);
  else
    SetBookmarkData(b, oldCurrent);
  if (FRecordCount < FBufferCount) ++FRecordCount;
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecBuffer* b = FBuffers[0];
  InitRecord(b);
  // This flag makes SetCurrentRecord go to the end of the data. GetPriorRecords then reads the
  // last records in above the new row, and FActiveRecord moves down with it.
  SetBookmarkFlag(b, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

// Checks the required data fields; read-only ones are left out, as the user could not fill them.
// The focus goes to the first empty one before the throw.
void TDataSet::InternalPost() {
  for (TField* f : FFields->List()) {
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
      f->FocusControl();
      DatabaseError(Format("Field '%s' must have a value", {f->DisplayName()}), this);
    }
  }
}

namespace {
// The values a row held, as its fields show them: what a refusal that gives the row up names.
std::string RowValuesText(TDataSet* DataSet) {
  std::string out;
  for (TField* f : DataSet->Fields()->List()) {
    // Hidden, computed and empty fields are left out. The result reads like "Name: Bolt; Quantity:
    // 4".
    if (f->FieldKind() != fkData || !f->Visible()) continue;
    const std::string text = f->DisplayText();
    if (text.empty()) continue;
    // A list's title of several lines (and the padding that evens titles out) holds line
    // breaks: named in one line, its lines joined by a blank.
    std::string name;
    for (const char ch : f->DisplayName()) {
      if (ch != '\r' && ch != '\n') name += ch;
      else if (!name.empty() && name.back() != ' ') name += ' ';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    out += (out.empty() ? "" : "; ") + name + ": " + text;
  }
  return out;
}
}  // namespace

// Sets the hold count to zero for a single Post and puts it back afterwards, whether Post succeeds
// or throws.
void TDataSet::PostAsked() {
  const int holds = FPostHolds;
  FPostHolds = 0;
  try {
    Post();
  } catch (...) {
    FPostHolds = holds;
    throw;
  }
  FPostHolds = holds;
}

void TDataSet::Post() {
  // Lets the controls store their text first and refuses a dataset that is not being edited. In
  // dsSetKey nothing more happens here.
  UpdateRecord();
  if (FState == dsEdit || FState == dsInsert) {
    if (PostsHeld()) Abort();
    DataEvent(deCheckBrowseMode, 0);
    // Only the row's own write refused for rights gives the row up. A handler's failure, before the
    // write or after it failed, its own query refused for rights included, is the handler's: the
    // row stays as the user typed it.
    std::exception_ptr writeFailure;
    try {
      DoBeforePost();
      AskOnFailure(
          this,
          [this] {
            // Inside the repeated step, so a retry asked for by OnPostError starts from the right
            // record again.
            UpdateCursorPos();
            InternalPost();
          },
          OnPostError, &writeFailure);
    } catch (ESqlError& E) {
      // Two exception pointers are equal when they refer to the same exception object. This tells
      // the failure of the write itself from one with the same code that a handler raised.
      if (E.SqlState() != "42501" || std::current_exception() != writeFailure) throw;
      // Collected before Cancel, which discards the row.
      const std::string values = RowValuesText(this);
      // The refusal is what the user must read: a cancel that fails too (a handler, a lost line
      // while a list re-reads) is told after it, never instead of it.
      std::string failed;
      try {
        Cancel();
      } catch (const std::exception& C) {
        failed = C.what();
        if (failed.empty()) failed = "ошибка без текста";
      }
      // The state decides and not whether Cancel threw: a handler may fail after the row has
      // already been given up, and then the text must still say so.
      const bool givenUp = FState != dsEdit && FState != dsInsert;
      std::string text = E.Message();
      if (!givenUp) text += "\nЗапись не отменена";
      else if (!values.empty() || !failed.empty()) text += "\nЗапись отменена";
      if (!values.empty()) text += ", её значения: " + values;
      if (!failed.empty()) text += "\n" + std::string(givenUp ? "После отмены: " : "Отмена не удалась: ") + failed;
      // The exception is caught by reference, so the rethrow carries the longer text.
      E.SetMessage(text);
      throw;
    }
    // The state changes after a successful write; a failed one leaves the row in edit with its
    // values. Resync then reads the row back as it was stored.
    SetState(dsBrowse);
    Resync({});
    DoAfterPost();
  }
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Remembered here because the state is dsBrowse by the end. Giving up a new row makes another
  // record current, which cancelling an edit does not.
  const bool scrollEvents = FState == dsInsert;
  if (scrollEvents) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
  if (scrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A row that was not stored yet has nothing to delete, so it is cancelled.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  // Deleting is allowed while editing as well, and the typed values are dropped with the row.
  // Resync moves to the next record, or to the prior one when the last was deleted.
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

// Values go to the fields by position. An empty variant leaves its field alone and Null clears it,
// so (1, Empty, Null) sets the first field, skips the second and clears the third.
void TDataSet::SetFields(std::span<const Variant> Values) {
  if (int(Values.size()) > FieldCount()) DatabaseError("More values than fields", this);
  int i = 0;
  for (const Variant& v : Values) {
    TField* f = FFields->Fields(i++);
    if (v.IsEmpty()) continue;
    if (v.IsNull())
      f->Clear();
    else
      f->SetAsVariant(v);
  }
}

void TDataSet::AppendRecord(std::span<const Variant> Values) {
  // Too many values are refused before the dataset changes state.
  if (int(Values.size()) > FieldCount()) DatabaseError("More values than fields", this);
  Append();
  try {
    SetFields(Values);
    Post();
  } catch (...) {
    // A failed append must not leave a half-filled row open. The state is tested because Post may
    // have given the row up already.
    if (FState == dsInsert) Cancel();
    throw;
  }
}

void TDataSet::InsertRecord(std::span<const Variant> Values) {
  if (int(Values.size()) > FieldCount()) DatabaseError("More values than fields", this);
  // Same course as AppendRecord, but the row goes before the current record.
  Insert();
  try {
    SetFields(Values);
    Post();
  } catch (...) {
    if (FState == dsInsert) Cancel();
    throw;
  }
}

// Computed fields hold no stored value and read-only ones refuse a change, so both are passed
// over.
void TDataSet::ClearFields() {
  if (!IsWriteState(FState)) DatabaseError("Dataset not in edit or insert mode", this);
  for (TField* f : FFields->List())
    if (f->FieldKind() == fkData && !f->ReadOnly()) f->Clear();
}

// ---- bookmarks --------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
  // A new row has no place in the data yet and gives an empty bookmark, which GotoBookmark
  // ignores. Callers can thus save and restore a position without testing for an empty dataset.
  if ((FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
      GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
    return GetBookmarkData(ActiveBuffer());
  return {};
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark);
  // The record must still exist: rmExact throws "Record not found" rather than settling on a
  // neighbour.
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark&) const { return false; }

// Compares the raw bytes, with an empty bookmark before others and two empty ones equal. This
// gives a consistent order, though not necessarily that of the rows.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// ---- searching --------------------------------------------------------------------------------

bool TDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  // Tries the records one by one from the first, comparing each key field. A match leaves the
  // dataset on that record; without one it returns to where it was.
  CheckBrowseMode();
  // Resolved before the dataset moves, so an unknown field name throws with the position
  // unchanged.
  const std::vector<TField*> fields = GetFieldList(KeyFields);
  if (IsEmpty()) return false;
  bool found = false;
  // Keeps the links from following each step. Both ways out must call EnableControls, or the
  // controls stay frozen.
  DisableControls();
  try {
    const TBookmark start = GetBookmark();
    First();
    // Next on the last record fails to move and sets FEOF, which ends the loop.
    while (!FEOF) {
      bool match = true;
      for (std::size_t i = 0; i < fields.size() && match; ++i)
        match = LocateMatches(fields[i], KeyValueAt(KeyValues, i, fields.size()), Options);
      if (match) {
        found = true;
        break;
      }
      Next();
    }
    if (!found) GotoBookmark(start);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return found;
}

// Searches like Locate without options, but returns to the starting record in either case. The
// result is Null when no record matches, and an array when several result fields are named.
Variant TDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(KeyFields);
  GetFieldList(ResultFields);  // every result field must exist
  Variant result = Null();
  if (IsEmpty()) return result;
  DisableControls();
  try {
    const TBookmark start = GetBookmark();
    First();
    while (!FEOF) {
      bool match = true;
      for (std::size_t i = 0; i < fields.size() && match; ++i)
        match = LocateMatches(fields[i], KeyValueAt(KeyValues, i, fields.size()), {});
      if (match) {
        result = FieldValues(ResultFields);
        break;
      }
      Next();
    }
    GotoBookmark(start);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return result;
}

// ---- fields -----------------------------------------------------------------------------------

std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> out;
  for (const std::string& n : SplitNames(names)) out.push_back(FieldByName(n));
  return out;
}

Variant TDataSet::FieldValues(std::string_view names) const {
  const std::vector<TField*> fields = GetFieldList(names);
  if (fields.size() == 1) return fields[0]->GetAsVariant();
  // Several names give an array counted from 0: for "A;B" element 0 is A and element 1 is B. One
  // name gives the bare value.
  Variant arr = VarArrayCreate({0, int(fields.size()) - 1}, varVariant);
  for (std::size_t i = 0; i < fields.size(); ++i) arr.Put(int(i), fields[i]->GetAsVariant());
  return arr;
}

void TDataSet::SetFieldValues(std::string_view names, const Variant& values) {
  const std::vector<TField*> fields = GetFieldList(names);
  // The counterpart of FieldValues: what it returns for the same names can be passed back here.
  if (fields.size() == 1 && !values.IsArray()) {
    fields[0]->SetAsVariant(values);
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(KeyValueAt(values, i, fields.size()));
}

TClass TDataSet::GetFieldClass(TFieldType FieldType) const { return DefaultFieldClass(FieldType); }

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs->Count(); ++i) FFieldDefs->Items(i)->CreateField(this);
}

void TDataSet::DestroyFields() {
  // Goes on until the list is empty, so it depends on Free taking the field out. Working from the
  // back avoids shifting the rest.
  while (FFields->Count() > 0) {
    TField* f = FFields->List().back();
    f->Free();  // leaves the list in its BeforeDestruction
  }
}

namespace {
// The families of types a field may bind across (a date field on a timestamp column, an integer
// field on an autoincrement one); a date field never binds to a number column.
int TypeFamily(TFieldType t) {
  switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftGuid: return 1;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return 2;
    case ftFloat: case ftCurrency: case ftFMTBcd: return 3;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return 4;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftWideMemo: case ftOraBlob: case ftOraClob:
    case ftTypedBinary: case ftParadoxOle: case ftDBaseOle: return 5;
    case ftBytes: case ftVarBytes: return 6;
    // Types without a family get a number above 100 of their own, clear of the families 1 to 6,
    // and so match no type but themselves.
    default: return 100 + int(t);
  }
}
bool TypesCompatible(TFieldType field, TFieldType def) { return field == def || TypeFamily(field) == TypeFamily(def); }
}  // namespace

// Links data fields to the definitions by name. FFieldNo is the definition's index plus one, so
// the second definition gives 2; 0 means not bound and -1 a computed field. Field access later
// requires a number above 0.
void TDataSet::BindFields(bool Binding) {
  for (TField* f : FFields->List()) {
    if (f->FieldKind() != fkData) {
      f->FFieldNo = -1;
      continue;
    }
    if (!Binding) {
      f->FFieldNo = 0;
      continue;
    }
    const int idx = FFieldDefs->IndexOf(f->FieldName());
    if (idx < 0) DatabaseError(Format("Field '%s' not found", {f->DisplayName()}), this);
    TFieldDef* def = FFieldDefs->Items(idx);
    if (!TypesCompatible(f->DataType(), def->DataType()))
      DatabaseError(Format("Type mismatch for field '%s', expecting: %s actual: %s",
                           {f->DisplayName(), FieldTypeName(f->DataType()), FieldTypeName(def->DataType())}),
                    this);
    f->FFieldNo = idx + 1;
  }
}

// Computed fields are numbered from 0 in list order, data fields get -1. The list data, lookup,
// data, calculated gives -1, 0, -1, 1 and two slots in each buffer.
void TDataSet::UpdateCalcSlots() {
  int n = 0;
  for (TField* f : FFields->List()) f->FCalcIndex = f->FieldKind() == fkData ? -1 : n++;
  FCalcCount = n;
  for (TRecBuffer* b : FBuffers) b->Calc.resize(std::size_t(n));
}

void TDataSet::FieldListChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  if (Active()) {
    UpdateCalcSlots();
    // The slots may have been renumbered, so the computed values of the rows already fetched are
    // worked out again.
    for (int i = 0; i < FRecordCount; ++i) GetCalcFields(FBuffers[std::size_t(i)]);
  }
  DataEvent(deFieldListChange, 0);
}

void TDataSet::ClearCalcFields(TRecBuffer* Buffer) {
  for (Variant& v : Buffer->Calc) v = Null();
}

void TDataSet::GetCalcFields(TRecBuffer* Buffer) {
  if (FCalcCount == 0 || !Buffer) return;
  // In this state field access goes to FCalcBuffer and computed fields may be written, while
  // notifications are held back. State and buffer are saved because calls nest: AcceptRecord comes
  // here from the filter state.
  const TDataSetState old = SetTempState(dsCalcFields);
  TRecBuffer* oldCalc = FCalcBuffer;
  FCalcBuffer = Buffer;
  try {
    CalculateFields(Buffer);
  } catch (...) {
    FCalcBuffer = oldCalc;
    RestoreState(old);
    throw;
  }
  FCalcBuffer = oldCalc;
  RestoreState(old);
}

void TDataSet::CalculateFields(TRecBuffer* Buffer) {
  // Starts from Null, so a lookup without a match leaves nothing of the record the buffer held
  // before. Lookup fields are filled before OnCalcFields, whose handler can then use them.
  ClearCalcFields(Buffer);
  for (TField* f : FFields->List()) {
    if (f->FieldKind() != fkLookup) continue;
    TDataSet* lds = f->LookupDataSet();
    // A lookup field that is not fully set up, or whose dataset is closed, stays Null.
    if (!lds || !lds->Active() || f->KeyFields().empty() || f->LookupKeyFields().empty() ||
        f->LookupResultField().empty())
      continue;
    const Variant keys = FieldValues(f->KeyFields());
    bool anyNull = false;
    if (keys.IsArray()) {
      for (int i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i)
        anyNull = anyNull || keys[i].IsNull() || keys[i].IsEmpty();
    } else {
      anyNull = keys.IsNull() || keys.IsEmpty();
    }
    // With part of the key missing the lookup is not tried, as a null key would match null fields.
    if (anyNull) continue;
    Buffer->Calc[std::size_t(f->FCalcIndex)] = lds->Lookup(f->LookupKeyFields(), keys, f->LookupResultField());
  }
  DoOnCalcFields();
}

bool TDataSet::RecordFilter(TRecBuffer* Buffer) { return AcceptRecord(Buffer, FFiltered ? FFilterExpr.get() : nullptr); }

bool TDataSet::AcceptRecord(TRecBuffer* Buffer, const TFilterExpr* Expr) {
  // Without an expression and a handler every record passes, and the switch of state is saved.
  if (!Expr && !OnFilterRecord.Assigned()) return true;
  bool accept = true;
  const TDataSetState old = SetTempState(dsFilter);
  TRecBuffer* oldFilter = FFilterBuffer;
  // Field reads in the filter state use this buffer, so the record under test need not be the
  // active one.
  FFilterBuffer = Buffer;
  try {
    // Computed first, so expression and handler can use calculated fields. The handler is asked
    // about records the expression accepted and has the last word.
    GetCalcFields(Buffer);
    if (Expr) accept = Expr->Accepts(this);
    if (accept && OnFilterRecord.Assigned()) OnFilterRecord(this, accept);
  } catch (...) {
    FFilterBuffer = oldFilter;
    RestoreState(old);
    throw;
  }
  FFilterBuffer = oldFilter;
  RestoreState(old);
  return accept;
}

void TDataSet::SetFilter(const std::string& v) {
  if (FFilter == v) return;
  // Read first: a text nothing can read never becomes a filter that lets every record through.
  std::shared_ptr<const TFilterExpr> expr = FFiltered && !v.empty() ? TFilterExpr::Parse(v, this) : nullptr;
  FFilter = v;
  // While filtering is off the text is just kept; SetFiltered reads it when it is switched on.
  if (!FFiltered) return;
  FFilterExpr = std::move(expr);
  if (Active()) {
    CheckBrowseMode();
    FilterChanged();
  }
}

void TDataSet::SetFiltered(bool v) {
  if (FFiltered == v) return;
  // Parsed before FFiltered changes, so a faulty text throws and leaves filtering off.
  if (v && !FFilter.empty()) FFilterExpr = TFilterExpr::Parse(FFilter, this);
  if (!v) FFilterExpr.reset();
  FFiltered = v;
  if (Active()) {
    CheckBrowseMode();
    FilterChanged();
  }
}

// Searches by the filter without needing Filtered to be on. The current record is left out unless
// Restart is set, and a search that finds nothing goes back to the start.
bool TDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  FFound = false;
  std::shared_ptr<const TFilterExpr> expr = FFilterExpr;
  // With filtering off there is no parsed expression at hand, so the text is parsed for this
  // search alone.
  if (!expr && !FFilter.empty()) expr = TFilterExpr::Parse(FFilter, this);
  if (!Active() || IsEmpty()) return false;
  const int step = GoForward ? 1 : -1;
  const TBookmark start = GetBookmark();
  DisableControls();
  try {
    bool more = true;
    if (Restart) {
      if (GoForward) First();
      else Last();
    } else {
      // A result of 0 from MoveBy means the end of the data was reached, which also ends the loop
      // below.
      more = MoveBy(step) != 0;
    }
    while (more && !IsEmpty()) {
      if (AcceptRecord(ActiveBuffer(), expr.get())) {
        FFound = true;
        break;
      }
      more = MoveBy(step) != 0;
    }
    if (!FFound && !start.empty()) GotoBookmark(start);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return FFound;
}

void TDataSet::GetFieldNames(TStrings* List) const {
  List->BeginUpdate();
  try {
    List->Clear();
    for (TField* f : FFields->List()) List->Add(f->FieldName());
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

void TDataSet::FilterChanged() {
  if (!Active()) return;
  // The rows on show may no longer pass the filter, so the window is read again from the first
  // record.
  First();
}

// Chooses the buffer that field reads and writes refer to, by the current state. This is how the
// same field objects serve the active row, a row being calculated and one being filtered. Other
// states, a closed dataset among them, have no buffer, and fields read as null.
TRecBuffer* TDataSet::GetActiveRecBuf() const {
  switch (FState) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue:
    case dsCurValue:
    case dsBlockRead:
    case dsSetKey:
      return ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
      return FCalcBuffer;
    case dsFilter:
      return FFilterBuffer;
    default:
      return nullptr;
  }
}

namespace {
// Returns false for a missing value and leaves the output untouched. With a null output it is just
// a test for null. The pointer must refer to the C++ type that belongs to the kind, as the casts
// are unchecked.
bool VariantToNative(TNativeKind kind, const Variant& v, void* out) {
  if (v.IsNull() || v.IsEmpty()) return false;
  if (!out) return true;  // a null test only
  switch (kind) {
    case TNativeKind::Str:
      *static_cast<std::string*>(out) = VarToStr(v);
      return true;
    case TNativeKind::I32:
      *static_cast<std::int32_t*>(out) = v.AsInteger();
      return true;
    case TNativeKind::I64:
      *static_cast<std::int64_t*>(out) = v.AsInt64();
      return true;
    case TNativeKind::Bool:
      *static_cast<bool*>(out) = v.AsBoolean();
      return true;
    // A date is taken as its day number, so date fields and plain doubles share one native form.
    case TNativeKind::Dbl:
      *static_cast<double*>(out) = v.VType() == varDate ? v.AsDateTime() : v.AsDouble();
      return true;
    case TNativeKind::Cur:
      *static_cast<std::int64_t*>(out) = v.AsCurrency();
      return true;
    case TNativeKind::Var:
      *static_cast<Variant*>(out) = v;
      return true;
    case TNativeKind::None:
      break;
  }
  return false;
}
}  // namespace

// The reverse of VariantToNative; a null pointer stands for Null. Date types share the native
// double with plain numbers, so the field type decides which variant is made. Currency comes as a
// scaled integer.
Variant NativeToVariant(TFieldType type, const void* data) {
  if (!data) return Null();
  switch (NativeKindOf(type)) {
    case TNativeKind::Str:
      return Variant(*static_cast<const std::string*>(data));
    case TNativeKind::I32:
      return Variant(*static_cast<const std::int32_t*>(data));
    case TNativeKind::I64:
      return Variant(*static_cast<const std::int64_t*>(data));
    case TNativeKind::Bool:
      return Variant(*static_cast<const bool*>(data));
    case TNativeKind::Dbl:
      if (type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp)
        return Variant::FromDateTime(*static_cast<const double*>(data));
      return Variant(*static_cast<const double*>(data));
    case TNativeKind::Cur:
      return Variant::Currency(*static_cast<const std::int64_t*>(data));
    case TNativeKind::Var:
      return *static_cast<const Variant*>(data);
    case TNativeKind::None:
      break;
  }
  return Null();
}

bool TDataSet::GetFieldData(TField* Field, void* Buffer) const {
  TRecBuffer* b = GetActiveRecBuf();
  if (!b) return false;
  if (Field->FieldKind() != fkData) {
    const int idx = Field->FCalcIndex;
    // A field that has no slot in this buffer reads as null instead of reaching past the end.
    if (idx < 0 || std::size_t(idx) >= b->Calc.size()) return false;
    return VariantToNative(NativeKindOf(Field->DataType()), b->Calc[std::size_t(idx)], Buffer);
  }
  // An unbound field has no column to read and counts as null.
  if (Field->FieldNo() <= 0) return false;
  return GetRecordData(b, Field, Buffer);
}

void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
  if (Field->FieldKind() != fkData) {
    // Computed fields accept values just while they are being calculated or filtered; otherwise
    // the next calculation would overwrite them.
    if (FState != dsCalcFields && FState != dsInternalCalc && FState != dsFilter)
      DatabaseError(Format("Field '%s' cannot be modified", {Field->DisplayName()}), this);
    TRecBuffer* b = GetActiveRecBuf();
    const int idx = Field->FCalcIndex;
    if (!b || idx < 0 || std::size_t(idx) >= b->Calc.size()) return;
    // Validation comes before the store, so a rejected value leaves the old one in place. The same
    // order is kept for data fields below.
    Field->Validate(Buffer);
    b->Calc[std::size_t(idx)] = NativeToVariant(Field->DataType(), Buffer);
    return;
  }
  if (!IsWriteState(FState)) DatabaseError("Dataset not in edit or insert mode", this);
  // A read-only field can still take a value in dsSetKey, where it serves as a search key and is
  // not written as data.
  if (Field->ReadOnly() && FState != dsSetKey)
    DatabaseError(Format("Field '%s' cannot be modified", {Field->DisplayName()}), this);
  if (Field->FieldNo() <= 0) DatabaseError(Format("Field '%s' is not bound", {Field->DisplayName()}), this);
  TRecBuffer* b = GetActiveRecBuf();
  if (!b) DatabaseError("Dataset not in edit or insert mode", this);
  Field->Validate(Buffer);
  SetRecordData(b, Field, Buffer);
  // Marks the row as modified, recalculates dependent fields where needed and then informs the
  // links.
  DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

TStream* TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (!Field || Field->DataSet() != this) DatabaseError("The field does not belong to this dataset", this);
  // A stream that may write is refused outside the write states, since its bytes go into the field
  // when it is flushed.
  if (Mode != bmRead && !IsWriteState(FState)) DatabaseError("Dataset not in edit or insert mode", this);
  return New<TBlobStream>(Field, Mode);
}

void TDataSet::InternalHandleException() {}

// ---- master link ------------------------------------------------------------------------------

TDataSource* TDataSet::GetDataSource() const { return FMasterLink->DataSource(); }

void TDataSet::SetDataSource(TDataSource* Value) {
  if (Value == FMasterLink->DataSource()) return;
  // A chain of masters that comes back here would refresh itself forever.
  int guard = 0;
  for (TDataSource* src = Value; src && guard < 1000; ++guard) {
    TDataSet* d = src->DataSet();
    if (d == this) DatabaseError("Circular datalinks are not allowed", this);
    src = d ? d->GetDataSource() : nullptr;
  }
  // The free notifications move with the link, so that Notification can let go of a source that is
  // destroyed first.
  if (TDataSource* old = FMasterLink->DataSource()) old->RemoveFreeNotification(this);
  FMasterLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TDataSet::RefreshParams() {
  DisableControls();
  try {
    TDataSource* src = GetDataSource();
    TDataSet* master = src ? src->DataSet() : nullptr;
    // Reopening makes OpenCursor read the master's current values into the parameters. A master in
    // dsSetKey is skipped, as its fields hold search values and not a record.
    if (master && master->Active() && master->State() != dsSetKey) {
      Close();
      Open();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// True when this dataset supplies ds, directly or as a master further up the chain.
bool TDataSet::IsLinkedTo(TDataSource* ds) const {
  int guard = 0;
  for (TDataSource* src = ds; src && guard < 1000; ++guard) {
    TDataSet* d = src->DataSet();
    if (!d) break;
    if (d == this) return true;
    src = d->GetDataSource();
  }
  return false;
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The source is about to go, so the pointer to it is dropped. The first test covers a
  // notification that arrives while the link does not exist yet.
  if (Operation == opRemove && FMasterLink && AComponent == FMasterLink->DataSource())
    FMasterLink->SetDataSource(nullptr);
}

// ---- events -----------------------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls nest, and the outermost one remembers the state, so EnableControls can tell whether it
  // changed in between.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

// The outermost call makes up for what was held back: a state event if the state differs, then a
// single event for the data. The second is left out when the dataset was or is closed. A surplus
// call does nothing.
void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
  }
}

void TDataSet::AddDataSource(TDataSource* ds) {
  FDataSources.push_back(ds);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* ds) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), ds), FDataSources.end());
  // The window may shrink once the links of this source are gone. A dataset being destroyed does
  // not resize.
  if (!ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

void TDataSet::NotifyDataSources(TDataEvent Event, std::intptr_t Info) {
  if (FDataSources.empty()) return;
  // A copy, since a handler may attach or detach sources. One that is gone by the time its turn
  // comes is skipped.
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* ds : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) != FDataSources.end()) ds->DataEvent(Event, Info);
}

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
  switch (Event) {
    case deFieldChange: {
      auto* field = reinterpret_cast<TField*>(Info);
      // A change to a stored or internally calculated field makes the row count as modified, which
      // CheckBrowseMode uses to choose between Post and Cancel. Ordinary calculated fields do not
      // count.
      if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) FModified = true;
      if (FState != dsSetKey) {
        // Calculated fields follow before the field's own Change runs, so its handlers see
        // consistent values. In dsSetKey neither happens.
        if (field && field->FieldKind() == fkData && FAutoCalcFields && FCalcCount > 0)
          GetCalcFields(ActiveBuffer());
        if (field) field->Change();
      }
      break;
    }
    case dePropertyChange:
      FFieldDefs->SetUpdated(false);
      break;
    default:
      break;
  }
  // Sent on at once, unless controls are disabled or a block is being read. Otherwise it is only
  // noted which event EnableControls shall send: a closing or a layout change asks for
  // deLayoutChange, and later, smaller events do not lower that again.
  if (FDisableCount == 0 && FState != dsBlockRead) {
    NotifyDataSources(Event, Info);
  } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
    FEnableEvent = deLayoutChange;
  } else if (FEnableEvent != deLayoutChange) {
    FEnableEvent = deDataSetChange;
  }
}

// Generates a method for each event that calls the handler if one is assigned. An exception from a
// handler passes through, which lets a "before" event stop the operation.
#define QOR_FIRE(Name, Event) \
  void TDataSet::Name() {     \
    if (Event.Assigned()) Event(this); \
  }
QOR_FIRE(DoBeforeOpen, BeforeOpen)
QOR_FIRE(DoAfterOpen, AfterOpen)
QOR_FIRE(DoBeforeClose, BeforeClose)
QOR_FIRE(DoAfterClose, AfterClose)
QOR_FIRE(DoBeforeInsert, BeforeInsert)
QOR_FIRE(DoAfterInsert, AfterInsert)
QOR_FIRE(DoBeforeEdit, BeforeEdit)
QOR_FIRE(DoAfterEdit, AfterEdit)
QOR_FIRE(DoBeforePost, BeforePost)
QOR_FIRE(DoAfterPost, AfterPost)
QOR_FIRE(DoBeforeCancel, BeforeCancel)
QOR_FIRE(DoAfterCancel, AfterCancel)
QOR_FIRE(DoBeforeDelete, BeforeDelete)
QOR_FIRE(DoAfterDelete, AfterDelete)
QOR_FIRE(DoBeforeScroll, BeforeScroll)
QOR_FIRE(DoAfterScroll, AfterScroll)
QOR_FIRE(DoBeforeRefresh, BeforeRefresh)
QOR_FIRE(DoAfterRefresh, AfterRefresh)
QOR_FIRE(DoOnNewRecord, OnNewRecord)
QOR_FIRE(DoOnCalcFields, OnCalcFields)
#undef QOR_FIRE

}  // namespace qor
