#pragma once
// The vector text grid. The flipped grid turns the class library's columns and rows into vectors
// (fields of the data) and records (data rows), so that the grids above address cells in data
// terms only; the text grid gives every grid seven cell formats, a collection of vectors with a
// title each, ten built-in glyphs and the primitives that paint data, title and fixed cells.

#include <memory>
#include <string>

#include "controls/qorfirstgrid.h"
#include "controls/qortextstyles.h"
#include "platform/widgets/images.h"

namespace qor {

struct TGridDataCoord {
  int VectorIndex = 0;
  int RecordIndex = 0;
};

// Every axis operation maps through Flipped here and nowhere else.
class TFlippedGrid : public TQORFirstGrid {
  QOR_CLASS(TFlippedGrid, TQORFirstGrid)
  explicit TFlippedGrid(TComponent* AOwner) : TQORFirstGrid(AOwner) {}

  bool Flipped() const noexcept { return FFlipped; }
  int FixedDataVecs() const noexcept { return FFixedDataVecs; }
  void SetFixedDataVecs(int v) { FFixedDataVecs = v; }

  int FixedRecordCount() const { return FFlipped ? FixedCols() : FixedRows(); }
  int FixedVectorCount() const { return FFlipped ? FixedRows() : FixedCols(); }
  int RecordLineCount() const { return FFlipped ? ColCount() : RowCount(); }
  int VectorLineCount() const { return FFlipped ? RowCount() : ColCount(); }
  int VisibleRecordLineCount() const { return FFlipped ? VisibleColCount() : VisibleRowCount(); }
  int RecordLine() const { return FFlipped ? Col() : Row(); }
  int VectorLine() const { return FFlipped ? Row() : Col(); }
  void SetRecordLine(int L);
  void SetVectorLine(int L);
  void SetTopRecordLine(int L);
  void InvalidateVectorLine(int L);
  // Never leaves the axis without a non-fixed line.
  void SetRecordLineCount(int N);
  void SetVectorLineCount(int N);
  void SetFixedRecordCount(int N);
  void SetFixedVectorCount(int N);
  void CellToLines(int ACol, int ARow, int& VectorLine, int& RecordLine) const;

  int RecordToLine(int I) const { return I + FixedRecordCount(); }
  int LineToRecord(int L) const { return L - FixedRecordCount(); }
  int VectorToLine(int I) const { return I + FixedVectorCount() - FFixedDataVecs; }
  int LineToVector(int L) const { return L - FixedVectorCount() + FFixedDataVecs; }
  int RecordIndex() const { return RecordLine() - FixedRecordCount(); }
  int RecordCount() const { return RecordLineCount() - FixedRecordCount(); }
  void SetRecordCount(int N) { SetRecordLineCount(N + FixedRecordCount()); }
  void SetTopRecord(int I) { SetTopRecordLine(I + FixedRecordCount()); }
  int VectorIndex() const { return VectorLine() - FixedVectorCount() + FFixedDataVecs; }
  int VectorCount() const { return VectorLineCount() - FixedVectorCount() + FFixedDataVecs; }
  void GoToVector(int I) { SetVectorLine(VectorToLine(I)); }
  void SetVectorCount(int N) { SetVectorLineCount(N + FixedVectorCount() - FFixedDataVecs); }
  void CellToDataCoord(int ACol, int ARow, int& AVectorIndex, int& ARecordIndex) const;
  TGridDataCoord MouseToDataCoord(int X, int Y) const;
  // The grid line of a cell along either axis: (vector line, record line) back to (col, row).
  void LinesToCell(int AVectorLine, int ARecordLine, int& ACol, int& ARow) const;

 protected:
  // Set once by a subclass's constructor.
  void SetFlipped(bool v) { FFlipped = v; }

 private:
  bool FFlipped = false;
  int FFixedDataVecs = 0;
};

class TTextGrid;
class TTextVector;
class TTextTitle;

enum TVectorValue : std::uint8_t { vvTitleCaption, vvTitleIndIndex, vvTitleIndOffset, vvWidth, vvReadOnly, vvImageDisplay };
using TVectorValues = TSet<TVectorValue>;

class TTextVectors : public TNamedCollection {
  QOR_CLASS(TTextVectors, TNamedCollection)
  TTextVectors(TClass ItemClass, TTextGrid* AGrid) : TNamedCollection(ItemClass), FGrid(AGrid) {}
  TTextGrid* Grid() const noexcept { return FGrid; }
  TPersistent* GetOwner() const override;
  TTextVector* GetItem(int Index) const;
  TTextVector* FindOrAdd(const std::string& Name);
  bool HasCustomVectors() const;
  virtual void CreateDefaultVectors() {}

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TTextGrid* FGrid;
};

class TTextVector : public TTextFormat {
  QOR_CLASS(TTextVector, TTextFormat)
  explicit TTextVector(TCollection* ACollection) : TTextFormat(ACollection), FCreatingIn(ACollection) {}
  // Creation is one vectors update of the grid: the format, the title, then the single relayout.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;

  TTextGrid* Grid() const;
  TTextTitle* Title() const noexcept { return FTitle; }
  void SetTitle(TTextTitle* Value);
  TVectorValues VectorValues() const noexcept { return FVectorValues; }
  void IncludeValue(TVectorValue v) { FVectorValues.Include(v); }
  void ExcludeValue(TVectorValue v) { FVectorValues.Exclude(v); }
  bool ImageDisplay() const;
  bool ReadOnly() const { return GetReadOnly(); }
  int Width() const;
  // The width as stored: the assigned one or the default, also while hidden.
  int StoredWidth() const;
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value);
  bool IsImageDisplayStored() const;
  bool IsReadOnlyStored() const;
  bool IsWidthStored() const;

  virtual TTextTitle* CreateTitle(TCollection* ACollection);
  virtual std::string GetDefaultCaption() const { return {}; }
  virtual bool GetDefaultImageDisplay() const { return false; }
  virtual int GetDefaultIndIndex() const { return -1; }
  virtual int GetDefaultIndOffset() const { return -1; }
  virtual bool GetReadOnly() const;
  virtual void AssignVector(TTextVector* Source);
  virtual void SetImageDisplay(bool Value);
  virtual void SetReadOnly(bool Value);
  virtual void SetWidth(int Value);
  virtual bool GetDefaultReadOnly() const;
  virtual int GetDefaultWidth() const;

  TTextFormat* GetFontSource() override;
  void RestoreDefaults() override;
  // Tells the collection that this vector (false) or all vectors (true) changed.
  void VectorChanged(bool AllItems) { Changed(AllItems); }

 private:
  TCollection* FCreatingIn = nullptr;
  TVectorValues FVectorValues;
  bool FImageDisplay = false;
  bool FReadOnly = false;
  TTextTitle* FTitle = nullptr;
  int FWidth = 0;
  bool FVisible = false;
};

class TTextTitle : public TTextFormat {
  QOR_CLASS(TTextTitle, TTextFormat)
  explicit TTextTitle(TCollection* ACollection) : TTextFormat(ACollection) {}
  TTextTitle(TCollection* ACollection, TTextVector* AVector) : TTextFormat(ACollection, AVector) {}
  void Assign(TPersistent* Source) override;

  TTextVector* Vector() const;
  std::string Caption() const;
  int IndIndex() const;
  int IndOffset() const;
  bool IsCaptionStored() const;
  bool IsIndIndexStored() const;
  bool IsIndOffsetStored() const;

  virtual void SetCaption(const std::string& Value);
  virtual void SetIndIndex(int Value);
  virtual void SetIndOffset(int Value);
  TAlignment GetDefaultAlignment() const override { return taCenter; }
  TTextFormat* GetFontSource() override;
  void RestoreDefaults() override;

 private:
  bool Has(TVectorValue v) const;
  std::string FCaption;
  int FIndIndex = -1;
  int FIndOffset = -1;
};

// Marks the title of a vector the data-aware grid made by itself from the dataset's fields.
class TPassthroughVectorTitle : public TTextTitle {
  QOR_CLASS(TPassthroughVectorTitle, TTextTitle)
  using TTextTitle::TTextTitle;
};

// Indexes of the seven grid formats.
enum : int { tfFormat, tfFixed, tfGroup, tfGroupFixed, tfSunk, tfSunkFixed, tfHighlight };
// The glyphs of the built-in list.
enum : int {
  gGlyphPlus, gGlyphMinus, gGlyphArrow, gGlyphEdit, gGlyphInsert, gGlyphMultiDot, gGlyphMultiArrow, gGlyphUnsorted,
  gGlyphSortedAZ, gGlyphSortedZA
};
extern const char* const GlyphResourceNames[10];

class TTextGrid : public TFlippedGrid {
  QOR_CLASS(TTextGrid, TFlippedGrid)
  explicit TTextGrid(TComponent* AOwner);
  ~TTextGrid() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TTextFormats* Formats() const noexcept { return FFormats; }
  TTextFormat* GridFormat(int Index) const { return FFormats ? FFormats->GetItem(Index) : nullptr; }
  void SetGridFormat(int Index, TTextFormat* Value);
  TTextFormat* Format() const { return GridFormat(tfFormat); }
  TTextFormat* FixedFormat() const { return GridFormat(tfFixed); }
  TTextFormat* GroupFormat() const { return GridFormat(tfGroup); }
  TTextFormat* GroupFixedFormat() const { return GridFormat(tfGroupFixed); }
  TTextFormat* SunkFormat() const { return GridFormat(tfSunk); }
  TTextFormat* SunkFixedFormat() const { return GridFormat(tfSunkFixed); }
  TTextFormat* HighlightFormat() const { return GridFormat(tfHighlight); }
  bool IsFormatStored(int Index) const;
  TColor FixedColor() const;
  void SetFixedColor(TColor v);
  TFont* TitleFont() const;
  void SetTitleFont(TFont* v);
  TImageList* Images() const noexcept { return FImages; }
  void SetImages(TImageList* v);
  TImageList* Glyphs() const noexcept { return FGlyphs; }
  TTextVectors* Vectors() const noexcept { return FVectors; }
  TNamedCollection* Titles() const noexcept { return FTitles; }
  bool CustomVisibleUpdate() const noexcept { return FCustomVisibleUpdate; }
  void SetCustomVisibleUpdate(bool v) { FCustomVisibleUpdate = v; }
  void SetColor(TColor v) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  virtual int GetRecordState() = 0;
  virtual void BeginVectorsUpdate() {}
  virtual TTextVectors* CreateVectors();
  virtual void DrawCellImage(TRect& Rect, TTextFormat* AFormat, int ImageIndex, int Level, TCustomImageList* ImageList,
                             int& MeasureWidth, int ExtraAfter, int OffsetBefore);
  virtual void EndVectorsUpdate() {}
  virtual void FormatChanged(TObject* Sender);
  virtual bool GetReadOnly() const;
  virtual void LayoutChanged() {}
  virtual void SetReadOnly(bool Value) { FReadOnly = Value; }
  virtual void InvalidateVector(TTextVector* Vector);

  int FormatLineHeight(TTextFormat* AFormat);
  // The canvas to measure on: the grid's while it has a window, else a shared measuring one.
  TCanvas* MeasuringCanvas();

  // Painting primitives; each does nothing unless the grid may paint.
  void DrawBorders(TRect& Rect, TTextFormat* AFormat);
  void DrawFixedCell(TRect Rect, TTextFormat* AFormat, const std::string& Text, int GlyphIndex, int Level);
  void SetCanvasColors(TTextFormat* AFormat, TColor FontColor);
  void DrawCenteredText(TRect Rect, TTextFormat* AFormat, TAlignment Alignment, const std::string& Text);
  // Cuts Text to Width (in UTF-8 characters) with "..." at the end.
  void FitText(const std::string& Text, int Width, std::string& Result, bool& Truncated, int& Gap, int Extra);
  void DrawDataCell(TRect Rect, TTextFormat* AFormat, TAlignment Alignment, TColor FontColor, int Level, int GlyphIndex,
                    const std::string& Text, TTextFormat* Vector);
  void DrawTitleCell(TRect Rect, TTextFormat* AFormat, TAlignment Alignment, TColor FontColor, int GlyphIndex,
                     const std::string& Text);

  // Stored functions of the format properties, one per index.
  bool IsFormat0Stored() const { return IsFormatStored(0); }
  bool IsFormat2Stored() const { return IsFormatStored(2); }
  bool IsFormat3Stored() const { return IsFormatStored(3); }
  bool IsFormat4Stored() const { return IsFormatStored(4); }
  bool IsFormat5Stored() const { return IsFormatStored(5); }
  bool IsFormat6Stored() const { return IsFormatStored(6); }

 protected:
  // Vectors exist before the text grid's own construction steps run.
  void CreateColumns() override;
  void AddGlyph(const char* ResourceName);

 private:
  // FitText's cut, as Text itself or as the cut text kept for the next paint.
  const std::string& FittedText(const std::string& Text, int Width, bool& Truncated, int& Gap, int Extra);
  struct TFittedTexts;
  std::unique_ptr<TFittedTexts> FFitted;
  void MakeFormat(TTextStyle* Style);
  TTextFormats* FFormats = nullptr;
  TImageList* FImages = nullptr;
  TImageList* FGlyphs = nullptr;
  bool FReadOnly = false;
  TTextVectors* FVectors = nullptr;
  bool FCustomVisibleUpdate = false;
  TNamedCollection* FTitles = nullptr;
  bool FBitmapAcquired = false;
};

// Registers the classes; draws the ten glyphs and registers them as named resources.
void InitQorTextGridUnit();
void DoneQorTextGridUnit();

}  // namespace qor
