#pragma once
// Horizontal pages: a table wider than the page is cut across its width. Every column belongs to
// one page (THROUGH columns repeat on every page, TOGETHER ranges stay whole), every page keeps
// its own output lines and width; stretching widens the ADDWIDTH columns as far as the pages
// allow. Joining the pages into the first (MergeIntoFirstPage) is the document writer's.

#include <memory>
#include <utility>
#include <vector>

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TRF;
class TCol;
class TCols;
struct TCellProp;

// A mask column of the sheet that report frames declare (Excel-flavoured HTML and flat ODS).
struct TSheetMaskCol {
  std::int32_t Width = 0;
  bool Visible = true;
};

struct TRepLine {
  DStr Text;
  bool Flag = false;
};

// Output lines whose items are reused below the used count.
class TRepLines {
 public:
  void Put(DView text, bool flag);
  void Add(DView text, bool flag);
  void Reset();
  void ClearLastFlag();
  int Count() const { return FUsed; }
  const TRepLine& Item(int i) const { return FItems[static_cast<std::size_t>(i)]; }

 private:
  std::vector<TRepLine> FItems;
  int FUsed = 0;
};

class THDalvoPage {
 public:
  TRepLines Lines;
  bool TableOpen = false;
  bool MarkedOpen = false;
  bool SuppressOnce = false;  // every page but the first: its first table opening only marks it
  std::int32_t RowCount = 0;
  std::int32_t Width = 0;
};

class THDalvoPages {
 public:
  explicit THDalvoPages(TRF* form);
  ~THDalvoPages();
  THDalvoPages(const THDalvoPages&) = delete;
  THDalvoPages& operator=(const THDalvoPages&) = delete;

  int Count() const { return static_cast<int>(FPages.size()); }
  THDalvoPage* GetItem(int i) const { return FPages[static_cast<std::size_t>(i)].get(); }
  // A new page: registered with every report part of the run form.
  THDalvoPage* AddPage();
  // Destroys every page after the first (the last first).
  void DeleteAllButFirst();

  // The repeat flags from THROUGH, the together marks from TOGETHER and the empty values of EMPTY
  // (the latest setting naming a column; values split at commas, as the column's type).
  void PreparePageColumns(TCols* cols);
  // The layout of the current part's columns before its output: the totals legends of its levels,
  // mask rounding (to RoundingMaskWidth), the split, the stretch and one page start per page for
  // every column (the first mask column, set when the page's rows are built).
  void LayoutColumns(TCols* cols);
  // The width mask rounding rounds to: the first sheet mask column's, else the current part's
  // first fixed mask width (MASKWIDTHES); 0 when there is neither.
  int RoundingMaskWidth() const;
  // A frame text that declares the sheet's mask columns: after leading blanks and control
  // characters "W:" (either case) and decimal widths in the sheet's width unit separated by
  // commas (an empty entry: a hidden column of width 0), up to a blank or control character.
  // False for a text without such a list; end: where the list ends.
  static bool ReadFrameMaskWidths(DView text, std::vector<TSheetMaskCol>& cols, std::size_t& end);
  // A frame's mask columns over the sheet's: the widths it declares replace those before them,
  // its further columns are added.
  void MergeSheetMaskCols(const std::vector<TSheetMaskCol>& cols);
  // Columns with mask rounding: their width plus borders to whole mask columns of width maskWidth.
  void RoundWidthsToMaskCols(TCols* cols, int maskWidth);
  void SplitColumnsIntoPages(TCols* cols);
  void StretchColumns(TCols* cols);
  // The widths of c mask columns from index i of a column whose width with borders is total;
  // fixed holds the fixed mask widths by index (below 0: none).
  static std::vector<int> MaskColWidths(int total, int count, int from, const std::vector<int>& fixed);
  // The maximum total width in force (MAXWIDTH, or the page width when not given).
  int EffectiveMaxWidth() const { return MaxWidth == -2 ? PageWidth : MaxWidth; }

  // The page keys' settings to their reset values (a report that continues the file keeps them).
  void ResetSettings();

  TRF* Form;
  // Paper and page (PAGE): lengths in twips, -1 until set.
  std::int32_t PaperWidth = -1, PaperHeight = -1, PaperCode = 0;
  bool Landscape = false;
  TMargs PageMargins = UnsetMargins;
  DStr HeaderText, FooterText;  // converted by the writers that show them
  std::int32_t HeaderSpace = -1, FooterSpace = -1;
  std::int32_t PageWidth = MaxPageWidth;  // in the report's width unit; MaxPageWidth until set
  std::int32_t MaxWidth = -2;  // -2 not given; below 1 no stretching
  std::int32_t MaxCols = -1, MaxMaskCols = -1;
  std::vector<DStr> Through;                      // column references
  std::vector<std::pair<DStr, DStr>> Together;    // first and last column references
  std::vector<std::pair<DStr, DStr>> Empty;       // column list and comma-separated values
  // The sheet's mask columns that report frames declare (a file's setting, as the pages are).
  std::vector<TSheetMaskCol> SheetMaskCols;

  static constexpr std::int32_t MaxPageWidth = 0x7FFFFFFF;

 private:
  bool TrialSplit(TCols* cols, const std::vector<int>& widths, std::vector<int>& pages) const;
  bool TextColumns() const;  // separators of plain text stand between the columns
  std::vector<std::unique_ptr<THDalvoPage>> FPages;
};

// The width of a column with its left and right borders: in plain text its separators, else its
// drawn body borders.
int ColWidthWithBorders(const TCol* col, bool text = false);
void ColBorderWidths(const TCol* col, int& left, int& right, bool text = false);

// The totals legend's first and last columns of a grouping level of the current part (none when
// the level writes no totals row or the columns are too few).
void FindLegendCols(TRF* rf, int level);
// The column-numbers style over the column's style, centred, with top and bottom borders of 10
// where the column leaves them unset (top 0 with noTopBorder).
void MakeColNumStyle(TRF* rf, TCellProp& result, const TCellProp& colNumStyle, const TCellProp& colStyle,
                     bool noTopBorder);

// The run form's page entries of its parts (one per page).
void AddPageToParts(TRF* rf);
void DeletePageFromParts(TRF* rf, int page);
void InitPageEntries(TRF* rf, int pageCount);
void ClearPageEntries(TRF* rf);

}  // namespace qor
