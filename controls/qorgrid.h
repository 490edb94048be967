#pragma once
// The custom grid: the base of the search grid and the data-aware grids. Over the simple grid it
// maps the data grid options onto the class library's, and runs the vectors update protocol: any
// number of nested changes to the vectors ends in exactly one relayout, at the end of the
// outermost update and never while the window is being created. Also the vector class of these
// grids and the sorted bookmark list that keeps a grid's multi-record selection.

#include <string>

#include "controls/qorsimplegrid.h"
#include "platform/classes/strings.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/dbgridoptions.h"

namespace qor {

using TQORDBGridOption = TDBGridOption;
using TQORDBGridOptions = TDBGridOptions;

// dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete,
// dgCancelOnExit.
inline constexpr TQORDBGridOptions DefaultQORDBGridOptions{dgEditing,  dgTitles,        dgIndicator,   dgColumnResize,
                                                            dgColLines, dgRowLines,      dgConfirmDelete, dgCancelOnExit};

class TQORCustomGrid;

class TQORVector : public TGridVector {
  QOR_CLASS(TQORVector, TGridVector)
  explicit TQORVector(TCollection* ACollection) : TGridVector(ACollection) {}
  virtual int GetDataType() { return 0; }
  virtual bool IsNull() = 0;
  virtual Variant GetValue() = 0;
  TQORCustomGrid* Grid() const;
};

class TQORGridVectors : public TGridVectors {
  QOR_CLASS(TQORGridVectors, TGridVectors)
  TQORGridVectors(TClass ItemClass, TTextGrid* AGrid) : TGridVectors(ItemClass, AGrid) {}
  TQORCustomGrid* Grid() const;
  TQORVector* Items(int I) const { return Cast<TQORVector>(TTextVectors::GetItem(I)); }
};

class TQORCustomGrid : public TSimpleGrid {
  QOR_CLASS(TQORCustomGrid, TSimpleGrid)
  explicit TQORCustomGrid(TComponent* AOwner);
  void AfterConstruction() override;

  TQORDBGridOptions Options() const noexcept { return FOptions; }
  void SetOptions(TQORDBGridOptions Value);
  TGridOptions GridOptions() const { return TSimpleGrid::Options(); }
  bool TabOnReturn = false;
  std::uint8_t VectorsUpdateDepth() const noexcept { return FVectorsUpdateDepth; }
  std::uint8_t LayoutLock() const noexcept { return FLayoutLock; }

  virtual void ClearSelection() = 0;
  virtual void UpdateLayout() = 0;
  virtual void IncrementalSearch(const std::string&) {}
  virtual void PostData() {}
  virtual void EditData() {}

  void BeginVectorsUpdate() override;
  void EndVectorsUpdate() override;
  void LayoutChanged() override;
  bool CanShowEditorHook() override { return FLayoutLock == 0; }
  bool TryBeginVectorsUpdate();
  void CancelVectorsUpdate();

  TQORGridVectors* Vectors() const { return Cast<TQORGridVectors>(TTextGrid::Vectors()); }
  TQORVector* CurrentVector() { return Cast<TQORVector>(TSimpleGrid::CurrentVector()); }
  TTextVectors* CreateVectors() override;

 protected:
  void CreateWnd() override;

 private:
  std::uint8_t FVectorsUpdateDepth = 0;
  TQORDBGridOptions FOptions = DefaultQORDBGridOptions;
  std::uint8_t FLayoutLock = 0;
};

// The selected bookmarks in ascending order, with the last lookup cached.
class TQORBookmarkList : public TObject {
  QOR_CLASS(TQORBookmarkList, TObject)
  explicit TQORBookmarkList(TQORCustomGrid* AGrid);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual bool IsValidBookmark(const std::string& Bookmark) = 0;
  virtual void EndBatch() {}
  virtual void UpdateCursor() {}
  virtual void BeginBatch() {}
  virtual void CheckBrowseMode() {}
  virtual void DeleteAt(const std::string& Bookmark) = 0;
  virtual int Compare(const std::string& A, const std::string& B) = 0;
  // EFirstInvalidGridOperation while the link is not active.
  virtual std::string CurrentRow();

  int Count() const { return List->Count(); }
  void Clear();
  bool LinkActive() const noexcept { return FLinkActive; }
  void SetLinkActive(bool Value);
  bool Find(const std::string& Bookmark, int& Index);
  bool CurrentRowSelected();
  void SetCurrentRowSelected(bool Value);
  void DeleteAll();

  std::string Cache;
  bool CacheFound = false;
  int CacheIndex = 0;
  TQORCustomGrid* Grid;
  TStringList* List = nullptr;

 private:
  void StringsChanged(TObject* Sender);
  bool FLinkActive = false;
};

void InitQorGridUnit();

}  // namespace qor
