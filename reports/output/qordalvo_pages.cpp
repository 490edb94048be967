/*
 * Cuts a report table into horizontal pages and settles the final column widths before output. The
 * page keys fill the settings of THDalvoPages; PreparePageColumns turns them into marks on the
 * columns, and LayoutColumns then rounds, splits and stretches, so the marks must be set first.
 * Splitting writes each column's HPage and each page's Width, and stretching replays the same
 * split on trial widths. The pages are mirrored by one entry per page in every report part of the
 * run form, so adding or removing a page must go through the helpers that keep both lists in step.
 */
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_rowspans.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <vector>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_tildefields.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_layout.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

// ---- lines

void TRepLines::Put(DView text, bool flag) {
  if (static_cast<std::size_t>(FUsed) < FItems.size())
    FItems[static_cast<std::size_t>(FUsed)] = {DStr(text), flag};
  else
    FItems.push_back({DStr(text), flag});
  ++FUsed;
}

void TRepLines::Add(DView text, bool flag) {
  // Trimming to the used count first makes the new line land at index FUsed.
  FItems.resize(static_cast<std::size_t>(FUsed));
  FItems.push_back({DStr(text), flag});
  ++FUsed;
}

void TRepLines::Reset() {
  FItems.clear();
  FUsed = 0;
}

void TRepLines::ClearLastFlag() {
  if (FUsed > 0) FItems[static_cast<std::size_t>(FUsed - 1)].Flag = false;
}

// ---- columns

void ColBorderWidths(const TCol* col, int& left, int& right, bool text) {
  // An unset width is negative and counts as 0, here as in the border branch below.
  if (text) {
    left = std::max(0, col->SepLeftWidth);
    right = std::max(0, col->SepRightWidth);
    return;
  }
  const TBorders& b = col->BodyProp.Borders;
  // Index 0 is the left side and 2 the right. A border takes room only if it has both a line style
  // and a positive width.
  left = b.Styles[0] != lsNone && b.Widths.Left > 0 ? b.Widths.Left : 0;
  right = b.Styles[2] != lsNone && b.Widths.Right > 0 ? b.Widths.Right : 0;
}

int ColWidthWithBorders(const TCol* col, bool text) {
  int l = 0, r = 0;
  ColBorderWidths(col, l, r, text);
  return std::max(0, col->Width) + l + r;
}

// ---- pages

THDalvoPages::THDalvoPages(TRF* form) : Form(form) {}

bool THDalvoPages::TextColumns() const {
  // Without a form the columns are measured as plain text, by their separators.
  const TRepType t = Form ? Form->RepType : rtText;
  return t != rtExcel && t != rtHTML && t != rtRTF && t != rtHExcel && t != rtFlatODS;
}
THDalvoPages::~THDalvoPages() {
  while (Count() > 0) {
    // After the pop, Count() equals the index of the page just removed, which is the entry to
    // erase in the parts: with 3 pages the pop leaves 2, and entry 2 goes.
    FPages.pop_back();
    if (Form) DeletePageFromParts(Form, Count());
  }
}

void THDalvoPages::ResetSettings() {
  PaperWidth = PaperHeight = -1;
  PaperCode = 0;
  Landscape = false;
  PageMargins = UnsetMargins;
  HeaderText.clear();
  FooterText.clear();
  HeaderSpace = FooterSpace = -1;
  // With MaxWidth at -2 the effective limit is PageWidth, here the largest int, so by default
  // width alone does not cut the table.
  PageWidth = MaxPageWidth;
  MaxWidth = -2;
  MaxCols = MaxMaskCols = -1;
  Through.clear();
  Together.clear();
  Empty.clear();
  SheetMaskCols.clear();
}

int THDalvoPages::RoundingMaskWidth() const {
  // Declared sheet columns win even if the first is a hidden one of width 0; the result is then 0
  // and RoundWidthsToMaskCols leaves the columns alone.
  if (!SheetMaskCols.empty()) return SheetMaskCols.front().Width;
  const TReportPart* part = Form ? Form->CurPart : nullptr;
  return part && !part->MaskWidthes.empty() ? part->MaskWidthes.front() : 0;
}

bool THDalvoPages::ReadFrameMaskWidths(DView text, std::vector<TSheetMaskCol>& cols, std::size_t& end) {
  cols.clear();
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  if (i + 1 >= text.size() || (text[i] != 'W' && text[i] != 'w') || text[i + 1] != ':') return false;
  i += 2;
  for (;;) {
    const std::size_t from = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    // No digits were read. "W:10,,20" gives a hidden column between two visible ones, while the
    // trailing comma of "W:10," adds nothing. A bare "W:" is still a list, with no columns.
    if (i == from) {
      // Only an entry a comma ends is an empty one.
      if (i >= text.size() || text[i] != ',') break;
      cols.push_back({0, false});
    } else {
      // Widths in the sheet's unit (a 256th of a character, as its column elements write them).
      double v = 0;
      // If the conversion fails, as for a lone ".", v stays 0 and the column is visible with width
      // 0. The cap at 1e9 below keeps the rounded value within 32 bits.
      std::from_chars(text.data() + from, text.data() + i, v);
      v /= 2.437587;
      cols.push_back({static_cast<std::int32_t>(std::lround(std::min(v, 1e9))), true});
    }
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
  // A list ends at a blank or control character; what else follows a width ends it too.
  end = i;
  return true;
}

void THDalvoPages::MergeSheetMaskCols(const std::vector<TSheetMaskCol>& cols) {
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // A hidden entry holds its position without overwriting a width already there: 10, 20 merged
    // with hidden, 30, 40 gives 10, 30, 40. Past the end of the list it is added as hidden.
    if (i >= SheetMaskCols.size()) SheetMaskCols.push_back(cols[i]);
    else if (cols[i].Visible) SheetMaskCols[i] = cols[i];
  }
}

THDalvoPage* THDalvoPages::AddPage() {
  FPages.push_back(std::make_unique<THDalvoPage>());
  THDalvoPage* p = FPages.back().get();
  // Count() already includes the new page, so this is false for the first page only.
  p->SuppressOnce = Count() > 1;
  if (Form) AddPageToParts(Form);
  return p;
}

void THDalvoPages::DeleteAllButFirst() {
  while (Count() > 1) {
    FPages.pop_back();
    if (Form) DeletePageFromParts(Form, Count());
  }
}

void THDalvoPages::PreparePageColumns(TCols* cols) {
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    // The marks are cleared first because the same columns may be prepared again under other
    // settings.
    c->OnAllPages = false;
    c->Together = 0;
    for (const DStr& ref : Through)
      if (c->MatchesRef(ref)) c->OnAllPages = true;
  }
  for (const auto& [first, last] : Together) {
    const int a = cols->IndexOfRef(first, 0), b = cols->IndexOfRef(last, 0);
    // An unknown reference, a reversed range or a range of one column marks nothing.
    if (a < 0 || b <= a) continue;
    // 1 marks the head of a range and 2 its followers; the split tests the room for the whole
    // range at the head.
    cols->GetItem(a)->Together = 1;
    for (int i = a + 1; i <= b; ++i) cols->GetItem(i)->Together = 2;
  }
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    c->EmptyValues.clear();
    const DStr source(1, c->Alias);
    const DStr field = UpperStr(c->FieldName);
    // The search runs from the latest setting back and stops at the first that names the column.
    // If that one excludes the column, it ends up with no empty values, whatever earlier settings
    // say.
    for (auto it = Empty.rbegin(); it != Empty.rend(); ++it) {
      bool include = false;
      if (FindInColRefList(0, c->ColNumber, source, include, it->first, field) < 0) continue;
      if (include) {
        DView rest = it->second;
        // Every piece between commas is a value, also an empty one: "0,,1" gives three. A text
        // without commas gives one.
        for (;;) {
          const std::size_t comma = rest.find(',');
          c->EmptyValues.push_back(TextToTypedVariant(rest.substr(0, comma), c->FieldKind, true));
          if (comma == DView::npos) break;
          rest.remove_prefix(comma + 1);
        }
      }
      break;
    }
  }
}

void THDalvoPages::LayoutColumns(TCols* cols) {
  // Form must not be null from here on, although the constructor accepts that.
  if (TReportPart* part = Form->CurPart; part && part->HasSpecFields) ApplySpecFields(Form, part, true);
  // Unions by name once, at the part's first layout (an end not found spans the first column);
  // by number at every layout: the n-th column of the order laid out now.
  ResolveUnions(Form);
  if (TReportPart* part = Form->CurPart)
    for (int level = 0; level < part->GroupBys->Count(); ++level) FindLegendCols(Form, level);
  bool rounds = false;
  for (int i = 0; i < cols->Count(); ++i) rounds = rounds || cols->GetItem(i)->RoundToMask;
  // Rounding changes both Width and CellCount, which the split checks against its limits, so it
  // has to come first.
  if (rounds) RoundWidthsToMaskCols(cols, RoundingMaskWidth());
  SplitColumnsIntoPages(cols);
  StretchColumns(cols);
  // Slots and page starts are sized by the number of pages, which is final only after the split;
  // stretching adds no page. -1 means that no start is set yet.
  if (TReportPart* part = Form->CurPart) MakeRowSpanCellSlots(part, Count());
  for (int i = 0; i < cols->Count(); ++i) cols->GetItem(i)->PageStartCells.assign(static_cast<std::size_t>(Count()), -1);
}

void THDalvoPages::RoundWidthsToMaskCols(TCols* cols, int maskWidth) {
  if (maskWidth <= 0) return;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->RoundToMask) continue;
    int l = 0, r = 0;
    ColBorderWidths(c, l, r);
    // Borders count towards the mask cells. Width 95 with borders 1 and 1 and a mask of 20 gives t
    // = 97, 5 cells and a new width of 100 - 2 = 98. A column of width 0 still gets one cell.
    const std::int64_t t = std::int64_t{std::max(0, c->Width)} + l + r;
    c->CellCount = static_cast<std::int32_t>(std::clamp<std::int64_t>((t + maskWidth - 1) / maskWidth, 1, TCol::MaxCellCount));
    // Held to what a width can hold: a huge mask width times the cells does not overflow.
    c->Width = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{maskWidth} * c->CellCount - l - r, 0, std::int64_t{1} << 30));
  }
}

namespace {

// The width of one page's columns: side by side, but a composite layout stacks its columns in
// sub-rows, and its block is as wide as its widest sub-row.
class TPageWidth {
 public:
  // At least one row is kept, since Width() dereferences the largest element. Example with two
  // sub-rows: a column of 100 across both, one of 50 in the first and one of 80 in the second give
  // 150 and 180, so the page is 180 wide.
  explicit TPageWidth(int subRows) : Rows(static_cast<std::size_t>(std::max(subRows, 1)), 0) {}
  void Add(const TCol* c, int w) {
    if (Rows.size() == 1) {
      Rows[0] += w;
      return;
    }
    // A column the composite layout does not place takes no room.
    if (c->LayoutRow < 0) return;
    // SplitSubRows counts rows by where columns start, so a column may reach below the last
    // counted row; its end is held to the rows there are.
    const int last = std::min<std::int64_t>(c->LayoutRowTo, static_cast<std::int64_t>(Rows.size()) - 1);
    for (int r = c->LayoutRow; r <= last; ++r) Rows[static_cast<std::size_t>(r)] += w;
  }
  int Width() const { return *std::max_element(Rows.begin(), Rows.end()); }

 private:
  std::vector<int> Rows;
};

// The sub-rows a page's width is measured over: those of the part's composite layout, laid out now
// for the split; one for a simple layout.
int SplitSubRows(TRF* form, TCols* cols) {
  TReportPart* part = form ? form->CurPart : nullptr;
  if (!part || part->Cols != cols || !UsesCompositeLayout(part)) return 1;
  // This sets the LayoutRow values that TPageWidth::Add reads, so a TPageWidth must be built from
  // this result before columns are added to it.
  ComputeCompositeLayout(part);
  int rows = 1;
  for (int i = 0; i < cols->Count(); ++i) rows = std::max(rows, cols->GetItem(i)->LayoutRow + 1);
  return rows;
}

}  // namespace

void THDalvoPages::SplitColumnsIntoPages(TCols* cols) {
  // S, R and W are the mask cells, number and width of the repeating columns. Every page starts
  // from them, so they use up part of each limit.
  int S = 0, R = 0;
  TPageWidth W(SplitSubRows(Form, cols));
  for (int i = 0; i < cols->Count(); ++i)
    if (const TCol* c = cols->GetItem(i); c->OnAllPages && c->Exists) {
      S += c->CellCount;
      ++R;
      W.Add(c, ColWidthWithBorders(c, TextColumns()));
    }
  if (Count() == 0) AddPage();
  // A repeated layout starts again from one page; the first page object is kept.
  DeleteAllButFirst();
  GetItem(0)->Width = W.Width();
  TPageWidth pageWidth = W;
  int b = S, n = R, visible = 0;
  const int maxWidth = EffectiveMaxWidth();
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->Exists) continue;
    // Numbers run from 1 over all existing columns, including the repeating ones, which is why
    // this comes before they are skipped.
    c->VisibleNumber = ++visible;
    if (c->OnAllPages) continue;
    const int w = ColWidthWithBorders(c, TextColumns());
    int M = 0, K = 0;
    TPageWidth trial = pageWidth;
    trial.Add(c, w);
    // The head of a range reserves room for its followers. They are tested again one by one, so a
    // range too large for a page is still cut.
    if (c->Together == 1)
      for (int j = i + 1; j < cols->Count() && cols->GetItem(j)->Together == 2; ++j) {
        trial.Add(cols->GetItem(j), ColWidthWithBorders(cols->GetItem(j), TextColumns()));
        M += cols->GetItem(j)->CellCount;
        ++K;
      }
    THDalvoPage* last = GetItem(Count() - 1);
    b += c->CellCount;
    // A limit of 0 or less is off. b already includes this column, n does not yet, hence the + 1.
    // With MaxCols 3, one repeating column and four others, the pages get the others as 2 and 2.
    const bool fits = !(maxWidth > 0 && maxWidth < trial.Width()) && !(MaxCols > 0 && MaxCols < n + K + 1) &&
                      !(MaxMaskCols > 0 && MaxMaskCols < b + M);
    if (!fits) {
      last = AddPage();
      pageWidth = W;
      // The counts restart at the repeating columns plus the column that opened the page.
      b = S + c->CellCount;
      n = R + 1;
    } else {
      ++n;
    }
    c->HPage = Count() - 1;
    pageWidth.Add(c, w);
    last->Width = pageWidth.Width();
  }
}

// The split of SplitColumnsIntoPages on trial widths, without new pages: false when a column
// would need one.
bool THDalvoPages::TrialSplit(TCols* cols, const std::vector<int>& widths, std::vector<int>& pages) const {
  // The fitting rules must stay the same as in SplitColumnsIntoPages, or stretching would accept
  // widths that the real split would not. On false, pages is partly overwritten, so the caller
  // keeps its last good copy.
  int S = 0, R = 0;
  TPageWidth W(SplitSubRows(Form, cols));
  for (int i = 0; i < cols->Count(); ++i)
    if (const TCol* c = cols->GetItem(i); c->OnAllPages && c->Exists) {
      S += c->CellCount;
      ++R;
      W.Add(c, widths[static_cast<std::size_t>(i)]);
    }
  TPageWidth pageWidth = W;
  int page = 0, b = S, n = R;
  const int maxWidth = EffectiveMaxWidth();
  for (int i = 0; i < cols->Count(); ++i) {
    const TCol* c = cols->GetItem(i);
    if (!c->Exists || c->OnAllPages) continue;
    const int w = widths[static_cast<std::size_t>(i)];
    int M = 0, K = 0;
    TPageWidth trial = pageWidth;
    trial.Add(c, w);
    if (c->Together == 1)
      for (int j = i + 1; j < cols->Count() && cols->GetItem(j)->Together == 2; ++j) {
        trial.Add(cols->GetItem(j), widths[static_cast<std::size_t>(j)]);
        M += cols->GetItem(j)->CellCount;
        ++K;
      }
    b += c->CellCount;
    const bool fits = !(maxWidth > 0 && maxWidth < trial.Width()) && !(MaxCols > 0 && MaxCols < n + K + 1) &&
                      !(MaxMaskCols > 0 && MaxMaskCols < b + M);
    if (!fits) {
      if (++page >= Count()) return false;
      pageWidth = W;
      b = S + c->CellCount;
      n = R + 1;
    } else {
      ++n;
    }
    pages[static_cast<std::size_t>(i)] = page;
    pageWidth.Add(c, w);
  }
  return true;
}

void THDalvoPages::StretchColumns(TCols* cols) {
  if (EffectiveMaxWidth() <= 0) return;
  // The largest AddWidth bounds the search, as further steps would widen nothing.
  int most = 0;
  for (int i = 0; i < cols->Count(); ++i)
    if (const TCol* c = cols->GetItem(i); c->Exists) most = std::max(most, c->AddWidth);
  if (most <= 0) return;
  const std::size_t n = static_cast<std::size_t>(cols->Count());
  auto trialWidths = [&](int step) {
    std::vector<int> w(n);
    for (std::size_t i = 0; i < n; ++i) {
      const TCol* c = cols->GetItem(static_cast<int>(i));
      int width = std::max(0, c->Width);
      if (c->Exists && c->AddWidth > 0) {
        // Each column grows by the step up to its own AddWidth and MaxWidth: width 50, AddWidth 30
        // and MaxWidth 70 at step 25 give 70.
        width += std::min(c->AddWidth, step);
        if (c->MaxWidth > 0) width = std::min(width, c->MaxWidth);
      }
      int l = 0, r = 0;
      ColBorderWidths(c, l, r, TextColumns());
      w[i] = width + l + r;
    }
    return w;
  };
  std::vector<int> pages(n, 0), last(n, 0);
  for (std::size_t i = 0; i < n; ++i) last[i] = cols->GetItem(static_cast<int>(i))->HPage;
  int applied = most;
  // All columns grow together, one unit per step, and the search stops at the first step that
  // would need another page.
  for (int s = 1; s <= most; ++s) {
    if (!TrialSplit(cols, trialWidths(s), pages)) {
      applied = s - 1;
      break;
    }
    last = pages;
  }
  if (applied >= 1)
    for (std::size_t i = 0; i < n; ++i) {
      TCol* c = cols->GetItem(static_cast<int>(i));
      if (!c->Exists || c->AddWidth <= 0) continue;
      c->Width = std::max(0, c->Width) + std::min(c->AddWidth, applied);
      if (c->MaxWidth > 0) c->Width = std::min(c->Width, c->MaxWidth);
      if (!c->OnAllPages) c->HPage = last[i];
    }
  const int subRows = SplitSubRows(Form, cols);
  // Page widths are summed afresh, because those left by the split were measured before
  // stretching. Repeating columns count on every page.
  for (int p = 0; p < Count(); ++p) {
    TPageWidth w(subRows);
    for (int i = 0; i < cols->Count(); ++i)
      if (const TCol* c = cols->GetItem(i); c->Exists && (c->OnAllPages || c->HPage == p)) w.Add(c, ColWidthWithBorders(c, TextColumns()));
    GetItem(p)->Width = w.Width();
  }
}

std::vector<int> THDalvoPages::MaskColWidths(int total, int count, int from, const std::vector<int>& fixed) {
  // -1 marks a column still to be shared out; fixed widths are taken only from 0 up, so the two
  // cannot be confused.
  std::vector<int> out(static_cast<std::size_t>(std::max(0, count)), -1);
  // Fixed widths may add up past an int: the share is worked out wide and held to an int.
  std::int64_t rest = total;
  int shared = 0;
  for (int k = 0; k < count; ++k) {
    const std::size_t idx = static_cast<std::size_t>(from + k);
    if (idx < fixed.size() && fixed[idx] >= 0) {
      out[static_cast<std::size_t>(k)] = fixed[idx];
      rest -= fixed[idx];
    } else {
      ++shared;
    }
  }
  // With every column fixed, total has no influence on the result.
  if (shared == 0) return out;
  auto held = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  const int each = held(rest / shared);
  // The first shared column takes the remainder of the division: 100 over 3 gives 34, 33, 33. If
  // one of the three is fixed at 40, the other two get 30 each.
  int first = held(shared == 1 ? rest : rest - std::int64_t{shared - 1} * each);
  if (shared > 1 && first <= 0 && each <= 0) first = 10;
  bool firstGiven = false;
  for (int& w : out)
    if (w < 0) {
      w = firstGiven ? each : first;
      firstGiven = true;
    }
  return out;
}

// ---- legend and column numbers

void FindLegendCols(TRF* rf, int level) {
  TReportPart* part = rf->CurPart;
  if (level < 0 || level >= part->GroupBys->Count()) return;
  TGroupBy* g = part->GroupBys->GetItem(level);
  // Cleared before any return, so a level without totals or with too few columns keeps nothing
  // from an earlier layout.
  g->LegendFirst = g->LegendLast = nullptr;
  if (!g->LayerInLevel(glTTotal) && !g->ShowHeadTotal) return;
  std::vector<TCol*> existing;
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (TCol* c = part->Cols->GetItem(i); c->Exists) existing.push_back(c);
  // LegendFrom and LegendTo count from 1 over existing columns only.
  const int from = g->LegendFrom < 1 ? 1 : g->LegendFrom;
  if (static_cast<int>(existing.size()) < from) return;
  g->LegendFirst = existing[static_cast<std::size_t>(from - 1)];
  if (g->LegendTo >= 1) {
    // A LegendTo past the last existing column leaves LegendLast null.
    if (static_cast<int>(existing.size()) >= g->LegendTo) g->LegendLast = existing[static_cast<std::size_t>(g->LegendTo - 1)];
    return;
  }
  // Up to the column before the first totals column or the first with a total format.
  const auto l = static_cast<std::size_t>(level);
  for (TCol* c : existing) {
    // A ttCalcNotShow column does not end the legend. If the very first column shows a total,
    // LegendLast stays null.
    if (c->TotalType != ttNone && c->TotalType != ttCalcNotShow) break;
    if (l < c->TotalProps.size() && c->TotalProps[l].FormatSections) break;
    g->LegendLast = c;
  }
}

void MakeColNumStyle(TRF* rf, TCellProp& result, const TCellProp& colNumStyle, const TCellProp& colStyle,
                     bool noTopBorder) {
  MergeCellProps(rf->RepType, rf->TextSizes, result, colNumStyle, colStyle);
  result.HAlign = haCenter;
  // The test looks at the column's own style, not the merged one, so a border set only in
  // colNumStyle is replaced too.
  if (colStyle.Borders.Widths.Top < 0) result.Borders.Widths.Top = noTopBorder ? 0 : 10;
  if (colStyle.Borders.Widths.Bottom < 0) result.Borders.Widths.Bottom = 10;
}

// ---- the parts' page entries

void AddPageToParts(TRF* rf) {
  for (int i = 0; i < rf->Parts->Count(); ++i) rf->Parts->GetItem(i)->PageEntries.emplace_back();
}

void DeletePageFromParts(TRF* rf, int page) {
  for (int i = 0; i < rf->Parts->Count(); ++i) {
    auto& e = rf->Parts->GetItem(i)->PageEntries;
    // A part's list can be shorter than the page list, for instance after ClearPageEntries, so an
    // index outside it is ignored.
    if (page >= 0 && static_cast<std::size_t>(page) < e.size()) e.erase(e.begin() + page);
  }
}

void InitPageEntries(TRF* rf, int pageCount) {
  // assign drops the old entries, so every page starts with a default one.
  for (int i = 0; i < rf->Parts->Count(); ++i)
    rf->Parts->GetItem(i)->PageEntries.assign(static_cast<std::size_t>(std::max(0, pageCount)), {});
}

void ClearPageEntries(TRF* rf) { InitPageEntries(rf, 0); }

}  // namespace qor
