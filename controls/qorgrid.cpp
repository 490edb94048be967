/*
 * Translates data grid options into the class library's, folds nested changes to the vectors into
 * one relayout, and keeps selected bookmarks in a sorted list. Two counters drive the relayout:
 * the update depth pairs begin and end calls, while the layout lock, raised by updates and by
 * window creation, makes LayoutChanged do nothing until it is back at zero. UpdateLayout, supplied
 * by derived grids, runs when the outermost update ends. The bookmark list looks entries up by
 * binary search behind a one-entry cache, which the string list's change event empties.
 */
#include "controls/qorgrid.h"

#include "platform/classes/classbuilder.h"
#include "platform/widgets/dbgrids.h"
#include "platform/widgets/graphics.h"

namespace qor {

TQORCustomGrid* TQORVector::Grid() const { return Cast<TQORCustomGrid>(TTextVector::Grid()); }

TQORCustomGrid* TQORGridVectors::Grid() const { return Cast<TQORCustomGrid>(TTextVectors::Grid()); }

// ---------------------------------------------------------------------------------------------
// TQORCustomGrid

TQORCustomGrid::TQORCustomGrid(TComponent* AOwner) : TSimpleGrid(AOwner) {}

void TQORCustomGrid::AfterConstruction() {
  inherited::AfterConstruction();
  // The default options stored as they are, and the class library's options they map to.
  FOptions = DefaultQORDBGridOptions;
  // Set on the base directly, because SetOptions returns at once when given the value FOptions
  // already holds.
  TSimpleGrid::SetOptions(
      TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing});
  SetParentColor(false);
}

TTextVectors* TQORCustomGrid::CreateVectors() { return New<TQORGridVectors>(TQORVector::StaticClass(), this); }

void TQORCustomGrid::SetOptions(TQORDBGridOptions Value) {
  if (Value == FOptions) return;
  TGridOptions go;
  if (Value.Contains(dgColLines)) go.Include(goFixedVertLine).Include(goVertLine);
  if (Value.Contains(dgRowLines)) go.Include(goFixedHorzLine).Include(goHorzLine);
  if (Value.Contains(dgColumnResize)) go.Include(goColSizing).Include(goColMoving);
  if (Value.Contains(dgTabs)) go.Include(goTabs);
  // Row selection rules out editing: both editor options leave Value before they are mapped and
  // stored, so Options() does not report them either.
  if (Value.Contains(dgRowSelect)) {
    go.Include(goRowSelect);
    Value.Exclude(dgEditing).Exclude(dgAlwaysShowEditor);
  }
  if (Value.Contains(dgEditing)) go.Include(goEditing);
  if (Value.Contains(dgAlwaysShowEditor)) go.Include(goAlwaysShowEditor);
  TSimpleGrid::SetOptions(go);
  const TQORDBGridOptions old = FOptions;
  if (old.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) ClearSelection();
  FOptions = Value;
  const TQORDBGridOptions relayout{dgEditing,  dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                   dgColLines, dgRowLines,         dgRowSelect, dgAlwaysShowSelection};
  // FOptions is already the new set, so the relayout works from it. A change of dgTabs alone,
  // which is not in the list above, lays nothing out.
  if (!((old * relayout) == (Value * relayout))) LayoutChanged();
}

void TQORCustomGrid::BeginVectorsUpdate() {
  ++FLayoutLock;
  if (FVectorsUpdateDepth == 0 && TTextGrid::Vectors()) TTextGrid::Vectors()->BeginUpdate();
  ++FVectorsUpdateDepth;
}

// UpdateLayout runs with both counters still raised, so a LayoutChanged from within it is ignored.
// At depth 2 the call only lowers the counters; the relayout waits for the outermost end.
void TQORCustomGrid::EndVectorsUpdate() {
  if (FVectorsUpdateDepth == 0) return;
  // The count and the lock drop only after the collection's EndUpdate: its change notification
  // asks for LayoutChanged, which then finds the lock raised and starts no second relayout.
  auto drop = [this] {
    --FVectorsUpdateDepth;
    if (FLayoutLock > 0) --FLayoutLock;
  };
  if (FVectorsUpdateDepth == 1) {
    try {
      UpdateLayout();
    } catch (...) {
      // The collection must leave its update state even after a failed layout. A second error is
      // swallowed here so that the caller gets the first.
      try {
        if (TTextGrid::Vectors()) TTextGrid::Vectors()->EndUpdate();
      } catch (...) {
      }
      drop();
      throw;
    }
    try {
      if (TTextGrid::Vectors()) TTextGrid::Vectors()->EndUpdate();
    } catch (...) {
      drop();
      throw;
    }
  }
  drop();
}

// Closes an update without calling UpdateLayout; the counters still drop only after the
// collection's EndUpdate.
void TQORCustomGrid::CancelVectorsUpdate() {
  if (FVectorsUpdateDepth == 0) return;
  if (FVectorsUpdateDepth == 1 && TTextGrid::Vectors()) {
    try {
      TTextGrid::Vectors()->EndUpdate();
    } catch (...) {
      --FVectorsUpdateDepth;
      if (FLayoutLock > 0) --FLayoutLock;
      throw;
    }
  }
  --FVectorsUpdateDepth;
  if (FLayoutLock > 0) --FLayoutLock;
}

bool TQORCustomGrid::TryBeginVectorsUpdate() {
  if (FLayoutLock != 0 || FVectorsUpdateDepth != 0) return false;
  BeginVectorsUpdate();
  return true;
}

void TQORCustomGrid::LayoutChanged() {
  if (TryBeginVectorsUpdate()) EndVectorsUpdate();
}

void TQORCustomGrid::CreateWnd() {
  ++FLayoutLock;
  try {
    inherited::CreateWnd();
  } catch (...) {
    if (FLayoutLock > 0) --FLayoutLock;
    throw;
  }
  if (FLayoutLock > 0) --FLayoutLock;
}

// ---------------------------------------------------------------------------------------------
// TQORBookmarkList

TQORBookmarkList::TQORBookmarkList(TQORCustomGrid* AGrid) : Grid(AGrid) {}

void TQORBookmarkList::AfterConstruction() {
  inherited::AfterConstruction();
  List = New<TStringList>();
  List->OnChange = BindNotify<&TQORBookmarkList::StringsChanged>(this);
}

void TQORBookmarkList::BeforeDestruction() {
  if (List) {
    try {
      Clear();
    } catch (...) {
    }
  }
  FreeAndNil(List);
  inherited::BeforeDestruction();
}

// The index -1 is what switches the cache off: an empty bookmark would otherwise match the emptied
// Cache text.
void TQORBookmarkList::StringsChanged(TObject*) {
  Cache.clear();
  CacheIndex = -1;
}

std::string TQORBookmarkList::CurrentRow() {
  if (!FLinkActive) throw EFirstInvalidGridOperation("No bookmark (data set closed)");
  return {};
}

void TQORBookmarkList::Clear() {
  if (List->Count() == 0) return;
  List->Clear();
  if (Grid) Grid->Invalidate();
}

void TQORBookmarkList::SetLinkActive(bool Value) {
  Clear();
  FLinkActive = Value;
}

// Index receives the match or, without one, the place where the bookmark would keep the order.
// Looking for D in A, C, E: C is less, so low becomes 2; E is greater, so high becomes 1, and
// Index is 2.
bool TQORBookmarkList::Find(const std::string& Bookmark, int& Index) {
  if (Bookmark == Cache && CacheIndex >= 0) {
    Index = CacheIndex;
    return CacheFound;
  }
  int low = 0, high = List->Count() - 1;
  bool found = false;
  while (low <= high) {
    int i = (low + high) / 2;
    int c = Compare(List->Strings(i), Bookmark);
    if (c < 0) {
      low = i + 1;
    } else {
      high = i - 1;
      if (c == 0) {
        found = true;
        low = i;
      }
    }
  }
  Index = low;
  Cache = Bookmark;
  CacheIndex = low;
  CacheFound = found;
  return found;
}

bool TQORBookmarkList::CurrentRowSelected() {
  int index = 0;
  return Find(CurrentRow(), index);
}

// An empty bookmark changes nothing. Otherwise the index from Find is the entry to delete or the
// insertion point that keeps the list sorted.
void TQORBookmarkList::SetCurrentRowSelected(bool Value) {
  std::string b = CurrentRow();
  int index = 0;
  if (b.empty() || Find(b, index) == Value) return;
  if (Value) List->Insert(index, b);
  else List->Delete(index);
  if (Grid) Grid->InvalidateCurrentVector();
}

void TQORBookmarkList::DeleteAll() {
  BeginBatch();
  try {
    // Backwards, so that a removal does not shift the entries still to visit. If DeleteAt throws,
    // that bookmark and those before it stay in the list.
    for (int i = List->Count() - 1; i >= 0; --i) {
      DeleteAt(List->Strings(i));
      List->Delete(i);
    }
  } catch (...) {
    EndBatch();
    throw;
  }
  EndBatch();
}

void InitQorGridUnit() {
  // The option set is the class library's (its unit registers every name, dgTabOnReturn included).
  InitDBGridsUnit();
  DefineClass<TQORVector>();
  DefineClass<TQORGridVectors>();
  DefineClass<TQORCustomGrid>();
}

}  // namespace qor
