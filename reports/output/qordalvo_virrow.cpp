/*
 * Collects the cells of one output row over a grid of mask columns and writes the row as plain
 * text; for other formats the constructor only picks the writer. Cells are added first, then
 * FinishCells expands the separator patterns and sets the flags that rendering reads, as both
 * depend on the complete cell list. WriteTextRow works in fixed phases: PrepareTextCell wraps,
 * LayoutTextRow settles heights, tops and offsets, RenderTextRow appends the lines, and
 * ConsumeRunningCell drops what a row span has printed. The cells themselves carry the results
 * between phases and, for spans, from one row to the next.
 */
#include "reports/output/qordalvo_virrow.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/output/qordalvo_html.h"
#include "reports/output/qordalvo_rtfout.h"
#include "reports/output/qordalvo_sheetrow.h"

namespace qor {

// ---- mask columns

TMaskSubCol* TMaskSubCols::AddCol(int width, bool visible, int outlineLevel) {
  auto* c = static_cast<TMaskSubCol*>(Add());
  c->Width = width;
  c->Visible = visible;
  c->OutlineLevel = outlineLevel;
  return c;
}

std::int64_t TMaskSubCols::SumWidths() const {
  std::int64_t s = 0;
  for (int i = 0; i < Count(); ++i) s += GetItem(i)->Width;
  return s;
}

// Columns both lists have are touched only with onlySet, and then only where the source width was
// set and isn't negative. Columns the source has beyond the target's count are appended in either
// case, with their width and WidthSet flag but not their visibility or outline level. A longer
// target keeps its extra columns.
void TMaskSubCols::CopyWidths(TMaskSubCols* target, const TMaskSubCols* source, bool onlySet) {
  const int n = std::min(target->Count(), source->Count());
  if (onlySet)
    for (int i = 0; i < n; ++i) {
      const TMaskSubCol* s = source->GetItem(i);
      if (s->WidthSet && s->Width >= 0) {
        target->GetItem(i)->Width = s->Width;
        target->GetItem(i)->WidthSet = true;
      }
    }
  for (int i = n; i < source->Count(); ++i) {
    TMaskSubCol* t = target->AddCol(source->GetItem(i)->Width);
    t->WidthSet = source->GetItem(i)->WidthSet;
  }
}

// ---- cells

// ---- rows

TVirRow::TVirRow(TRepType format, TRepStyles* styles, TMaskSubCols* maskCols, DView topSep,
                 DView bottomSep, bool layoutOn, TRepColors* colors, TTextSizes* textSizes)
    : TCollection(TVirCell::StaticClass()) {
  OutputFormat = format;
  Styles = styles;
  MaskCols = maskCols;
  TopSep = DStr(topSep);
  BottomSep = DStr(bottomSep);
  LayoutOn = layoutOn;
  Colors = colors;
  TextSizes = textSizes;
  switch (format) {
    case rtText:
      Writer = WriteTextRow;
      HasTopSep = false;  // the page code sets them for heads and tails
      HasBottomSep = false;
      break;
    case rtHTML:
      Writer = WriteHTMLRow;
      break;
    case rtRTF:
      Writer = WriteRTFRow;
      break;
    case rtHExcel:
      Writer = WriteHExcelRow;
      break;
    case rtFlatODS:
      Writer = WriteODSRow;
      break;
    default:
      // Formats without a row writer leave Writer nil, so it has to be tested before a call.
      Writer = nullptr;
      break;
  }
}

int TVirRow::PageWidth() const {
  // Summed in 64 bits and clamped before narrowing. The lower bound of 0 matters to PageSeparator,
  // which turns the page width into an unsigned size.
  return MaskCols ? static_cast<int>(std::clamp<std::int64_t>(MaskCols->SumWidths(), 0, 1 << 24)) : 0;
}

namespace {

int MaskWidth(const TMaskSubCols* mask, int from, int to) {
  if (!mask) return 0;
  std::int64_t w = 0;
  // The range includes column to; columns outside the mask add nothing, and a reversed range gives
  // 0.
  for (int i = std::max(from, 0); i <= to && i < mask->Count(); ++i) w += mask->GetItem(i)->Width;
  return static_cast<int>(std::clamp<std::int64_t>(w, -(1 << 24), 1 << 24));
}

// A frame line of a cell: "|" + fill gives side + fill + side; any other pattern fills the whole.
DStr CellLine(DView pattern, DView left, DView right, int textWidth) {
  if (pattern.empty()) return DStr();
  // With sides "[" and "]" and a text width of 4, "|-" gives "[----]", while "-=" runs over the
  // sides as well and gives "-=-=-=".
  if (pattern[0] == '|')
    return DStr(left) + RepeatToLength(pattern.substr(1), textWidth) + DStr(right);
  return RepeatToLength(pattern, static_cast<int>(left.size() + right.size()) + textWidth);
}

}  // namespace

// Turns a pattern into a line exactly one page wide. A pattern starting with "|" follows the
// cells: each adds its left side, the fill over its text width and its right side, so the fill
// starts anew in each cell. This needs the cells' sides and widths, hence it is applied in
// FinishCells and not in the constructor.
DStr TVirRow::PageSeparator(DView pattern) const {
  if (pattern.empty()) return DStr();
  const int page = PageWidth();
  if (pattern[0] != '|') return RepeatToLength(pattern, page);
  DStr fill(pattern.substr(1));
  if (fill.empty()) fill = " ";
  DStr line;
  for (int i = 0; i < Count(); ++i) {
    const TVirCell* c = GetCell(i);
    line += c->LeftSide;
    if (c->TextWidth != 0) line += RepeatToLength(fill, c->TextWidth);
    line += c->RightSide;
  }
  // Cells may cover less than the page, or more when several lie in the same columns on different
  // sub-rows; the line is filled up or cut to fit.
  if (static_cast<int>(line.size()) < page)
    line += RepeatToLength(fill, page - static_cast<int>(line.size()));
  else
    line.resize(static_cast<std::size_t>(page));
  return line;
}

TVirCell* TVirRow::AddCell(const TVirCellArgs& a) {
  // A negative first column means no cell is made, and the caller gets nil.
  if (a.ColFrom < 0) return nullptr;
  auto* c = static_cast<TVirCell*>(Add());
  c->ColFrom = a.ColFrom;
  c->ColTo = a.ColTo;
  c->SubRowFrom = a.SubRowFrom;
  c->SubRowTo = a.SubRowTo;
  c->HeightType = a.HeightType;
  // The last sub-row the cell takes up. Only a chtFix cell counts through SubRowTo; the others
  // count just the one they start on. The cap keeps the value within the 16 bits of MaxSubRow.
  int reach = a.SubRowFrom;
  if (a.HeightType == chtFix && a.SubRowTo > reach) reach = a.SubRowTo;
  if (reach > MaxSubRow) MaxSubRow = static_cast<std::int16_t>(std::min(reach, 32767));
  c->RowSpanDone = a.RowSpanDone;
  c->RowSpanCount = a.RowSpanCount;
  c->Prop = a.Prop;
  c->Column = a.Column;
  c->MultiLine = a.MultiLine;
  c->Text = a.Text;
  c->LeftExtra = a.LeftExtra;
  c->RightExtra = a.RightExtra;
  if (OutputFormat == rtText) {
    c->MaxLines = a.MaxLines;
    c->AltSidesThreshold = a.AltSidesThreshold;
    c->AltLeftSide = a.AltLeftSide;
    c->AltRightSide = a.AltRightSide;
    c->SepThreshold = a.SepThreshold;
    c->SepTop = a.SepTop;
    c->SepBottom = a.SepBottom;
    c->TopLinePattern = a.TopLinePattern;
    c->BottomLinePattern = a.BottomLinePattern;
    // The extras come out of the cell's columns: columns of 10 and 5 with extras of 1 and 1 leave
    // 13 for text. The result may be negative; AppendTextLine takes that as 0.
    c->TextWidth = MaskWidth(MaskCols, a.ColFrom, a.ColTo) - a.LeftExtra - a.RightExtra;
    c->LeftSide = a.LeftSide;
    c->RightSide = a.RightSide;
    c->TopLine = CellLine(a.TopLinePattern, c->LeftSide, c->RightSide, c->TextWidth);
    c->BottomLine = CellLine(a.BottomLinePattern, c->LeftSide, c->RightSide, c->TextWidth);
    c->HasTopLine = !c->TopLine.empty();
    c->HasBottomLine = !c->BottomLine.empty();
  }
  return c;
}

// Call once, after the last AddCell. The separators are replaced by their expanded lines, so a
// second call would read a finished line as a pattern, and one beginning with "|" would be
// expanded by cells again.
void TVirRow::FinishCells() {
  if (OutputFormat == rtText) {
    LineBytes = PageWidth();
    TopSep = PageSeparator(TopSep);
    BottomSep = PageSeparator(BottomSep);
    SubRowHeights.assign(static_cast<std::size_t>(MaxSubRow) + 1, 0);
    HasSepCells = false;
    AllInFirstSubRow = true;
    HasLevelCells = false;
    for (int i = 0; i < Count(); ++i) {
      TVirCell* c = GetCell(i);
      if (c->HeightType == chtOneLevel || c->HeightType == chtFix) HasLevelCells = true;
      if (c->SubRowFrom > 0) AllInFirstSubRow = false;
      if (c->AltSidesThreshold > 0) HasSepCells = true;
      if (c->SepThreshold > 0) {
        HasSepCells = true;
        c->SepTop = PageSeparator(c->SepTop);
        c->SepBottom = PageSeparator(c->SepBottom);
      }
    }
  } else if (OutputFormat == rtHExcel || OutputFormat == rtFlatODS) {
    AllInFirstSubRow = true;
    for (int i = 0; i < Count(); ++i)
      if (GetCell(i)->SubRowFrom > 0) AllInFirstSubRow = false;
  }
}

// Matches by the column's address, and the first cell in list order wins.
TVirCell* TVirRow::FindCellByColumn(const TCol* col) const {
  for (int i = 0; i < Count(); ++i)
    if (GetCell(i)->Column == col) return GetCell(i);
  return nullptr;
}

void TVirRow::ShowAllCells() {
  for (int i = 0; i < Count(); ++i) GetCell(i)->Visible = true;
}

// ---- the plain-text writer

namespace {

int LineCount(const TVirCell* c) { return static_cast<int>(c->Lines.size()); }
bool Running(const TVirCell* c) { return c->RowSpanCount > 0; }

}  // namespace

void PrepareTextCell(TVirCell* cell) {
  if (cell->RowSpanDone > 0) {
    cell->VOffset = cell->SkipLines;  // a running span goes on with the lines it kept
  } else {
    const TCellProp* p = cell->CellProp();
    // Wrapped in the engine's bytes; the cell's lines keep their buffers from row to row, so a
    // row written for every record allocates nothing once its lines have grown.
    static thread_local std::vector<TTextLine> places;
    const DView text = cell->CellText();
    WrapToPlaces(places, text, cell->TextWidth, p && p->Wrap == wWrap, cell->MaxLines);
    cell->Lines.resize(places.size());
    for (std::size_t i = 0; i < places.size(); ++i)
      cell->Lines[i].assign(text.data() + places[i].From, places[i].Length);
  }
  // A running span adds no text height of its own, so long text doesn't stretch the rows it passes
  // through; LayoutTextRow gives the last row of the span whatever is left.
  cell->Height = Running(cell) ? 0 : LineCount(cell);
  if (cell->HasTopLine) ++cell->Height;
  if (cell->HasBottomLine) ++cell->Height;
}

// The first free line below the cells above: the lowest bottom among earlier visible cells that
// share a column with this one. Only cells earlier in the list count, so an upper cell must be
// added before those beneath it, and its Top and Height must be set already.
int CellTop(TVirRow* row, TVirCell* cell) {
  if (cell->SubRowFrom == 0) return 0;
  int top = 0;
  for (int i = 0; i < cell->Index(); ++i) {
    const TVirCell* o = row->GetCell(i);
    if (!o->Visible || o->ColTo < cell->ColFrom || o->ColFrom > cell->ColTo) continue;
    top = std::max(top, o->Top + o->Height);
  }
  return top;
}

void AlignTextCell(TVirCell* cell) {
  if (Running(cell)) {
    // Later rows of a span keep the offset PrepareTextCell took from SkipLines.
    if (cell->RowSpanDone == 0) cell->VOffset = 0;
    return;
  }
  const int top = cell->HasTopLine ? 1 : 0, bottom = cell->HasBottomLine ? 1 : 0;
  const TCellProp* p = cell->CellProp();
  const TVAlign v = p ? p->VAlign : vaNoSet;
  // With a height of 7, both frame lines and 2 lines of text, middle gives (7 - 1 - 1 - 2) / 2 + 1
  // = 2, bottom gives 7 - 1 - 2 = 4, and the default gives 1.
  if (v == vaMiddle)
    cell->VOffset = (cell->Height - top - bottom - LineCount(cell)) / 2 + top;
  else if (v == vaBottom)
    cell->VOffset = cell->Height - bottom - LineCount(cell);
  else
    cell->VOffset = top;  // below the cell's top line, never over it
}

// Settles the height of each sub-row first, then the cells' heights, then their tops, and returns
// the row's height in lines. The order matters, as each step reads the results of the one before.
int LayoutTextRow(TVirRow* row) {
  const int n = row->Count();
  if (row->HasLevelCells) {
    const int subRows = row->MaxSubRow + 1;
    // Each sub-row starts at one line, so one without any chtOneLevel cell still takes up space.
    row->SubRowHeights.assign(static_cast<std::size_t>(subRows), 1);
    for (int i = 0; i < n; ++i) {
      const TVirCell* c = row->GetCell(i);
      if (c->HeightType != chtOneLevel || c->SubRowFrom < 0 || c->SubRowFrom >= subRows) continue;
      auto& h = row->SubRowHeights[static_cast<std::size_t>(c->SubRowFrom)];
      h = std::max(h, c->Height);
    }
    auto range = [&](const TVirCell* c, int& from, int& to) {
      from = std::clamp(c->SubRowFrom, 0, subRows - 1);
      to = std::clamp(std::max(c->SubRowTo, c->SubRowFrom), 0, subRows - 1);
    };
    auto sum = [&](int from, int to) {
      int s = 0;
      for (int k = from; k <= to; ++k) s += row->SubRowHeights[static_cast<std::size_t>(k)];
      return s;
    };
    if (row->MaxSubRow > 0)
      for (int i = 0; i < n; ++i) {
        const TVirCell* c = row->GetCell(i);
        if (!c->Visible || c->HeightType != chtFix) continue;
        int from, to;
        range(c, from, to);
        const int excess = c->Height - sum(from, to);
        if (excess <= 0) continue;
        // Spreads what a chtFix cell lacks over its sub-rows, with the remainder going to the
        // last. A cell of 8 lines over heights 1, 2, 1 lacks 4: the share is 1, the last gets 4 -
        // 2 = 2, and the heights become 2, 3, 3. Later cells see the growth, so they add only what
        // they still lack.
        const int count = to - from + 1, share = excess / count;
        for (int k = from; k < to; ++k) row->SubRowHeights[static_cast<std::size_t>(k)] += share;
        row->SubRowHeights[static_cast<std::size_t>(to)] += excess - share * (count - 1);
      }
    for (int i = 0; i < n; ++i) {
      TVirCell* c = row->GetCell(i);
      if (!c->Visible) continue;
      int from, to;
      range(c, from, to);
      if (c->HeightType == chtOneLevel)
        c->Height = row->SubRowHeights[static_cast<std::size_t>(from)];
      else if (c->HeightType == chtFix)
        c->Height = sum(from, to);
    }
  }
  bool anyVisible = false;
  int height = 0;
  for (int i = 0; i < n; ++i) {
    TVirCell* c = row->GetCell(i);
    if (!c->Visible) continue;
    anyVisible = true;
    c->Top = CellTop(row, c);
    if (Running(c) && c->Height <= 0 && c->RowSpanDone + 1 >= c->RowSpanCount)
      c->Height = LineCount(c);  // the span's last row shows what is left
    height = std::max(height, c->Top + c->Height);
  }
  // A row with a visible cell takes at least one line, even if all its cells are empty.
  if (height <= 0 && anyVisible) height = 1;
  for (int i = 0; i < n; ++i) {
    TVirCell* c = row->GetCell(i);
    if (!c->Visible) continue;
    // Stretching waits for the row's full height, and alignment comes after it because the middle
    // and bottom offsets depend on the final height.
    if (c->HeightType == chtToEnd) c->Height = height - c->Top;
    AlignTextCell(c);
  }
  return height;
}

namespace {

// A line of a cell: its sides around the text padded with blanks (or cut) to width as AlignLeft,
// AlignRight and AlignCenter give it. The line is laid out in one growth of the row, blanks first,
// the pieces copied over them (every cell of every record comes here).
void AppendTextLine(DStr& out, DView left, DView text, int width, THAlign h, DView right) {
  // Text longer than width is cut. For "abcd" in a width of 7 the padding is 3: centred text gets
  // 1 blank before and 2 after, right-aligned text gets all 3 before. The views must not point
  // into out, since the resize may move its buffer.
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t shown = std::min(text.size(), w);
  const std::size_t pad = w - shown;
  const std::size_t before = h == haCenter ? pad / 2 : h == haRight ? pad : 0;
  const std::size_t at = out.size();
  out.resize(at + left.size() + w + right.size(), ' ');
  char* p = out.data() + at;
  std::memcpy(p, left.data(), left.size());
  if (shown > 0) std::memcpy(p + left.size() + before, text.data(), shown);  // an empty view has no bytes
  std::memcpy(p + left.size() + w, right.data(), right.size());
}

void AppendSegment(DStr& out, const TVirCell* c, int line) {
  const int d = line - c->Top;
  const DStr& left = c->UseAltSides ? c->AltLeftSide : c->LeftSide;
  const DStr& right = c->UseAltSides ? c->AltRightSide : c->RightSide;
  if (d >= c->VOffset && d < c->VOffset + LineCount(c)) {
    const DStr& text = c->Lines[static_cast<std::size_t>(d - c->VOffset)];
    const TCellProp* p = c->CellProp();
    AppendTextLine(out, left, text, c->TextWidth, p ? p->HAlign : haNoSet, right);
    return;
  }
  // The top line belongs to the first row of a span only. The bottom line is held back while
  // RowSpanDone is below RowSpanCount; a cell without a span has 0 in both and shows it.
  if (d == 0 && !c->TopLine.empty() && c->RowSpanDone <= 0) {
    out += c->TopLine;
  } else if (d == c->Height - 1 && !c->BottomLine.empty() &&
             !(c->RowSpanDone >= 0 && c->RowSpanDone < c->RowSpanCount)) {
    out += c->BottomLine;
  } else {
    AppendTextLine(out, left, DView(), c->TextWidth, haNoSet, right);
  }
}

// The first visible cell whose long text asks for a separator line (top or bottom).
const DStr* LongTextSeparator(const TVirRow* row, bool top) {
  // The pointer returned refers to the cell's own string, so use it before the cell changes.
  for (int i = 0; i < row->Count(); ++i) {
    const TVirCell* c = row->GetCell(i);
    const DStr& sep = top ? c->SepTop : c->SepBottom;
    if (c->Visible && c->SepThreshold >= 0 && LineCount(c) > c->SepThreshold && !sep.empty())
      return &sep;
  }
  return nullptr;
}

}  // namespace

void RenderTextRow(TVirRow* row, DStr& result, int height) {
  const int n = row->Count();
  // Without layout nothing is wrapped, padded or separated: the sides and the raw text are joined
  // in list order, and height is ignored.
  if (!row->LayoutOn) {
    for (int i = 0; i < n; ++i) {
      const TVirCell* c = row->GetCell(i);
      if (!c->Visible) continue;
      result += c->LeftSide;
      result += c->CellText();
      result += c->RightSide;
    }
    return;
  }
  if (row->HasSepCells)
    for (int i = 0; i < n; ++i) {
      TVirCell* c = row->GetCell(i);
      // Decided for each row from the lines the cell holds now: with a threshold of 3, a fourth
      // line switches the sides. For a span these are the lines still to print, so its sides can
      // change on the way down.
      if (c->Visible) c->UseAltSides = c->AltSidesThreshold >= 0 && LineCount(c) > c->AltSidesThreshold;
    }
  // The row's own separator takes precedence; a long cell's separator is used only when the row
  // has none.
  if (row->HasTopSep && !row->TopSep.empty()) {
    result += row->TopSep + "\r\n";
  } else if (row->HasSepCells) {
    if (const DStr* sep = LongTextSeparator(row, true)) result += *sep + "\r\n";
  }
  const int maskCount = row->MaskCols ? row->MaskCols->Count() : 0;
  // One growth for the whole row: its lines are about a page wide.
  result.reserve(result.size() + static_cast<std::size_t>(height) * (static_cast<std::size_t>(row->LineBytes) + 2));
  for (int line = 0; line < height; ++line) {
    // Line breaks go between lines, so the result ends without one; the bottom separator therefore
    // brings its own in front.
    if (line > 0) result += "\r\n";
    if (row->AllInFirstSubRow) {
      for (int i = 0; i < n; ++i) {
        const TVirCell* c = row->GetCell(i);
        // Segments are joined in list order with no gap for a cell that doesn't reach this line,
        // so cells on a single sub-row must be listed from left to right.
        if (c->Visible && c->Top <= line && line < c->Top + c->Height) AppendSegment(result, c, line);
      }
      continue;
    }
    int col = 0;
    // With several sub-rows the list order no longer gives the order across the page, so each line
    // is walked by mask column: find the cell that starts here and covers the line, then go on
    // after its last column.
    while (col < maskCount) {
      const TVirCell* found = nullptr;
      for (int i = 0; i < n && !found; ++i) {
        const TVirCell* c = row->GetCell(i);
        if (c->Visible && c->ColFrom == col && c->Top <= line && line < c->Top + c->Height) found = c;
      }
      if (!found) break;  // nothing covers this place: the line ends here
      AppendSegment(result, found, line);
      // Taking the larger of the two bounds makes the walk advance even if ColTo lies before
      // ColFrom; otherwise the loop might never end.
      col = std::max(found->ColTo, found->ColFrom) + 1;
    }
  }
  if (row->HasBottomSep && !row->BottomSep.empty()) {
    result += "\r\n" + row->BottomSep;
  } else if (row->HasSepCells) {
    if (const DStr* sep = LongTextSeparator(row, false)) result += "\r\n" + *sep;
  }
}

// Prepares a span for its next row. With 5 lines, a height of 2 and no offset, 2 lines are dropped
// and 3 stay. With a height of 1 and an offset of 3, no text was reached, and the 2 blank lines
// still due go into SkipLines, which PrepareTextCell makes the next offset.
void ConsumeRunningCell(TVirCell* cell) {
  int printed = cell->Height - cell->VOffset;
  if (printed < 0) {
    cell->SkipLines = -printed;
    printed = 0;
  } else {
    cell->SkipLines = 0;
  }
  const auto drop = static_cast<std::size_t>(std::min(printed, LineCount(cell)));
  cell->Lines.erase(cell->Lines.begin(), cell->Lines.begin() + static_cast<std::ptrdiff_t>(drop));
  // From here on PrepareTextCell keeps the remaining lines instead of wrapping the text again.
  ++cell->RowSpanDone;
}

void WriteTextRow(TVirRow* row, DStr& result) {
  result.clear();
  int height = 1;
  bool running = false;
  if (row->LayoutOn) {
    for (int i = 0; i < row->Count(); ++i) PrepareTextCell(row->GetCell(i));
    height = LayoutTextRow(row);
    for (int i = 0; i < row->Count(); ++i)
      if (row->GetCell(i)->Visible && Running(row->GetCell(i))) running = true;
  }
  RenderTextRow(row, result, height);
  // Must follow rendering, which still reads the lines dropped here. Hidden spans are left alone,
  // so they neither lose lines nor advance.
  if (running)
    for (int i = 0; i < row->Count(); ++i) {
      TVirCell* c = row->GetCell(i);
      if (c->Visible && Running(c)) ConsumeRunningCell(c);
    }
}

void InitDalvoVirRowUnit() {
  DefineClass<TMaskSubCol>();
  DefineClass<TMaskSubCols>();
  DefineClass<TVirCell>();
  DefineClass<TVirRow>();
}

}  // namespace qor
