#include "reports/output/qordalvo_sheetrow.h"

#include <algorithm>
#include <charconv>

#include "reports/language/qordalvo_textmarkup.h"
#include "reports/output/qordalvo_html.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

TSheetRowODS SheetRowODS;

namespace {

void AppendInt(DStr& s, long long v) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  s.append(digits, static_cast<std::size_t>(end - digits));
}

bool Running(const TVirCell* c) { return c->RowSpanCount > 0; }
int LineCountOf(const TVirCell* c) { return static_cast<int>(c->Lines.size()); }
const TCellProp& PropOf(const TVirCell* c) {
  const TCellProp* p = c->CellProp();
  return p ? *p : DefaultCellProp;
}

// Step 1: the cell's lines and its height in extra lines; true when it has extra lines.
bool PrepareSheetCell(TVirCell* c) {
  c->LineRange();
  const TCellProp& p = PropOf(c);
  if ((!c->MultiLine && p.SplitType < cstBreak) || (Running(c) && c->RowSpanDone != 0)) {
    if (!Running(c)) c->SeveralLines = false;
    c->Height = 0;
    return false;
  }
  const int n = SplitSheetCellText(p, c->CellText(), c->Lines);
  c->SeveralLines = n > 1;
  c->Height = std::max(n - 1, 0);
  return c->Height > 0;
}

// The sheet row of the cell's text within its lines, by its vertical alignment.
int VerticalOffset(const TVirCell* c) {
  const TVAlign v = PropOf(c).VAlign;
  int off = 0;
  if (!Running(c)) {
    const int room = c->LastLine - c->FirstLine - c->Height;
    off = v == vaTop ? 0 : v == vaMiddle ? room / 2 : room;
  } else if (c->RowSpanDone == 0) {
    const int room = c->RowSpanCount - c->Height - 1;
    off = v == vaTop ? 0 : v == vaMiddle ? room / 2 : room;
  } else {
    off = c->VOffset;  // a continued span goes on with what is left of its offset
  }
  return std::max(off, 0);
}

// What the cell writes on line l: 0 nothing, 1 its first piece, 2 a middle line, 3 its last
// text line, 4 the whole cell in one piece. Inlined: the row asks it of every cell in turn.
[[gnu::always_inline]] inline int CellState(const TVirCell* c, int l) {
  const int off = c->VOffset;
  const bool cont = Running(c) && c->RowSpanDone > 0;
  if (c->Height < 0) return 0;
  if (l == c->FirstLine && !(cont && off > 0)) return c->Height != 0 ? 1 : 4;
  const int start = c->FirstLine + off - (cont ? 1 : 0);
  const int end = c->FirstLine + off + c->Height;
  if (start < l && l < end) return 2;
  if (l == end && (c->Height > 0 || (cont && off > 0))) return 3;
  return 0;
}

// A cell element of the format: Excel-flavoured HTML here, flat ODS through its writer.
void PutCell(TVirRow* row, DStr& result, bool ods, const TVirCell* c, DView text, DView attrs, const TCellProp& prop,
             int skipped) {
  if (ods) {
    if (SheetRowODS.Cell) SheetRowODS.Cell(row, result, c, text, attrs, prop, skipped);
    return;
  }
  WriteExcelCell(result, text, attrs, row->Styles, prop);
}

// A right-aligned text over several columns, written as separate cells with the text in the
// last: the spreadsheet shows it right-aligned over all of them without merging them.
void WriteSpread(TVirRow* row, DStr& result, const TVirCell* c, DView text, DView attrs, const TCellProp& prop) {
  const int s = c->ColTo - c->ColFrom;
  TCellProp piece = prop;
  for (int i = 0; i <= s; ++i) {
    piece.Borders.Widths = prop.Borders.Widths;
    if (i > 0) piece.Borders.Widths.Left = 0;
    if (i < s) piece.Borders.Widths.Right = 0;
    WriteExcelCell(result, i == s ? text : DView(), attrs, row->Styles, piece);
  }
}

void AddFormula(DStr& attrs, const TCellProp& prop) {
  if (prop.AuxText.empty()) return;
  if (!attrs.empty()) attrs += ' ';
  attrs += "x:fmla=\"";
  // Escaped for the attribute value: a quote or "&" in a formula never breaks the file.
  for (const char ch : prop.AuxText) {
    if (ch == '"') attrs += "&quot;";
    else if (ch == '&') attrs += "&amp;";
    else attrs += ch;
  }
  attrs += '"';
}

// How an Excel cell of one sheet row over s + 1 columns shows its text across them; true when it
// is written as separate cells (WriteSpread) instead.
bool AcrossColumns(DStr& attrs, const TCellProp& prop, int s) {
  if (s < 1 || !(prop.Rotation == 0 || prop.Rotation == -32768)) return false;
  if (prop.HAlign == haCenter) {
    attrs += " style=\"mso-ignore:colspan;text-align:center-across\" ";
  } else if (prop.HAlign == haRight) {
    if (prop.Wrap != wWrap && prop.FormatText == "\\@") {
      attrs.clear();
      return true;
    }
  } else if (prop.Wrap != wWrap) {
    attrs += " style=\"mso-ignore:colspan;white-space:nowrap\" ";
  }
  return false;
}

}  // namespace

int SplitSheetCellText(const TCellProp& prop, DView text, std::vector<DStr>& lines) {
  const int limit = prop.SplitType >= cstBreak ? prop.SplitLimit : 0;
  return SplitToWidthLines(lines, text, "<BR>", prop.SplitType == cstWrap, limit);
}

void WriteExcelCell(DStr& result, DView text, DView attributes, TRepStyles* styles, const TCellProp& prop) {
  WriteCellStart(result, attributes, styles, prop);
  result += text;
}

namespace {

// The mask column after the last cell written on the sheet row being written.
thread_local int tNextCol = 0;

bool CoversSheetLine(const TVirCell* c, int line) { return c->FirstLine <= line && line <= c->LastLine; }

// The mask columns after the last cell written on a line that cells from lines above still
// cover: the last of them, -1 when none. A reader counts a sheet row's cells by what is written.
int LastCoveredCol(const TVirRow* row, int line) {
  int last = -1;
  for (int i = 0; i < row->Count(); ++i) {
    const TVirCell* c = row->GetCell(i);
    // A hidden cell of a one-line row is written on the first line over all of the row's lines.
    const bool covers = c->Visible ? CoversSheetLine(c, line) : row->AllInFirstSubRow && line > 0;
    if (covers && c->ColTo >= tNextCol) last = std::max(last, c->ColTo);
  }
  return last;
}

}  // namespace

bool WriteSheetCell(TVirRow* row, DStr& result, int line, bool ods, int& position) {
  TVirCell* c = nullptr;
  int state = 0;
  const int searchFrom = position;
  if (row->AllInFirstSubRow) {
    for (int i = position; i < row->Count(); ++i) {
      TVirCell* o = row->GetCell(i);
      // A cell hidden in this row keeps its columns: an empty cell over all of the row's lines.
      const int st = o->Visible ? CellState(o, line) : (line == 0 ? 5 : 0);
      if (st != 0) {
        c = o;
        state = st;
        position = i + 1;
        break;
      }
    }
  } else {
    for (int i = 0; i < row->Count(); ++i) {
      TVirCell* o = row->GetCell(i);
      if (!o->Visible || o->ColFrom < position || (c && o->ColFrom >= c->ColFrom)) continue;
      if (const int st = CellState(o, line); st != 0) {
        c = o;
        state = st;
      }
    }
    if (c) position = c->ColTo + 1;
  }
  if (!c) return false;
  // Flat ODS names every mask column: the columns a cell spanning rows from a line or record
  // above covers on this line are written as covered cells before the next cell.
  int& nextCol = tNextCol;
  if (searchFrom == 0) nextCol = 0;
  const int skipped = !row->AllInFirstSubRow ? c->ColFrom - searchFrom : ods ? std::max(c->ColFrom - nextCol, 0) : 0;
  nextCol = c->ColTo + 1;
  if (!ods && skipped > 0) WriteGapCells(row, result, searchFrom, c->ColFrom, line, CoversSheetLine);
  static thread_local DStr attrs;
  attrs.clear();
  const int s = c->ColTo - c->ColFrom;
  auto colSpan = [&]() {
    if (s < 1 || (ods && row->PlainLine)) return;
    attrs += ods ? "table:number-columns-spanned=\"" : "ColSpan=";
    AppendInt(attrs, s + 1);
    if (ods) attrs += '"';
  };
  auto rowSpan = [&](int r) {
    if (r <= 1) return;
    if (!attrs.empty()) attrs += ' ';
    attrs += ods ? "table:number-rows-spanned=\"" : "RowSpan=";
    AppendInt(attrs, r);
    if (ods) attrs += '"';
  };
  if (state == 5) {
    colSpan();
    rowSpan(row->LineCount + 1);
    PutCell(row, result, ods, c, DView(), attrs, PropOf(c), skipped);
    return true;
  }
  const bool running = Running(c);
  const bool cont = running && c->RowSpanDone > 0;
  const int off = c->VOffset;
  int kind = state;
  if (running) {
    const int n = std::max(1, LineCountOf(c));
    if (state == 1 && cont) kind = n < 2 ? 3 : 2;
    else if (state == 3 && c->Height + 1 < n) kind = 2;
    else if (state == 4) kind = cont ? (c->Height + 1 < n ? 2 : 3) : (c->Height + 1 < n ? 1 : 4);
  }
  colSpan();
  int r = 1;
  switch (kind) {
    case 1: r = off + 1; break;
    case 2: r = 1; break;
    case 4: r = running ? c->RowSpanCount : c->LastLine - c->FirstLine + 1; break;
    default: r = running ? c->RowSpanCount - c->RowSpanDone - line : c->LastLine - line + 1; break;
  }
  rowSpan(r);
  const TCellProp& prop = PropOf(c);
  const bool spread = !ods && r <= 1 && AcrossColumns(attrs, prop, s);
  if (!c->SeveralLines) {
    if (!ods) AddFormula(attrs, prop);
    if (spread) WriteSpread(row, result, c, c->CellText(), attrs, prop);
    else PutCell(row, result, ods, c, c->CellText(), attrs, prop, skipped);
    return true;
  }
  // A piece of a split text: the borders between the pieces go.
  c->OwnProp = prop;
  TCellProp& own = c->OwnProp;
  const bool spanGoesOn = running && c->RowSpanDone + row->LineCount + 1 < c->RowSpanCount &&
                          line + r - 1 <= row->LineCount;
  if (kind == 1 || kind == 2 || spanGoesOn) {
    own.Borders.Widths.Bottom = 0;
    own.Margins.Bottom = 0;
  }
  if (kind == 2 || kind == 3 || cont) {
    own.Borders.Widths.Top = 0;
    own.Margins.Top = 0;
  }
  int index = 0;
  if (state == 2) index = line - c->FirstLine - off;
  else if (state == 3) index = c->Height;
  if (kind == 1 && own.VAlign == vaMiddle) own.VAlign = vaBottom;
  if (kind == 3 && own.VAlign == vaMiddle) own.VAlign = vaTop;
  if (index < 0) return true;
  if (!ods) AddFormula(attrs, own);
  const DView text = index < LineCountOf(c) ? DView(c->Lines[static_cast<std::size_t>(index)]) : DView();
  if (spread) WriteSpread(row, result, c, text, attrs, own);
  else PutCell(row, result, ods, c, text, attrs, own, skipped);
  return true;
}

namespace {

// A whole cell of a one-line Excel row, as WriteSheetCell writes it when no cell runs over rows
// and no text is split: a hidden cell is an empty cell over its columns.
void WriteOneLineExcelCell(TVirRow* row, DStr& result, const TVirCell* c) {
  const int s = c->ColTo - c->ColFrom;
  const TCellProp& prop = PropOf(c);
  const DView text = c->Visible ? c->CellText() : DView();
  if (s < 1 && (!c->Visible || prop.AuxText.empty())) {
    WriteExcelCell(result, text, DView(), row->Styles, prop);
    return;
  }
  static thread_local DStr attrs;
  attrs.clear();
  if (s >= 1) {
    attrs += "ColSpan=";
    AppendInt(attrs, s + 1);
  }
  if (!c->Visible) {
    WriteExcelCell(result, text, attrs, row->Styles, prop);
    return;
  }
  const bool spread = AcrossColumns(attrs, prop, s);
  AddFormula(attrs, prop);
  if (spread) WriteSpread(row, result, c, text, attrs, prop);
  else WriteExcelCell(result, text, attrs, row->Styles, prop);
}

}  // namespace

void WriteSheetRow(TVirRow* row, bool ods, DStr& result) {
  result.clear();
  bool extraLines = false, anyVisible = false, runningCells = false, firstLineOnly = true;
  int lineCount = 0;
  for (int i = 0; i < row->Count(); ++i) {
    TVirCell* c = row->GetCell(i);
    if (!c->Visible) continue;
    anyVisible = true;
    if (PrepareSheetCell(c)) extraLines = true;
    if (Running(c)) {
      runningCells = true;
      continue;
    }
    // What the line pass below gives a cell no other cell pushes down: no room, no offset.
    c->VOffset = c->LastLine - c->FirstLine == c->Height ? 0 : VerticalOffset(c);
    lineCount = std::max(lineCount, c->LastLine);
    if (c->FirstLine != 0) firstLineOnly = false;
  }
  if (!anyVisible) {
    row->LineCount = -1;
    return;
  }
  // One sheet row of whole cells: each cell as it comes, without asking every cell of each line.
  if (!ods && !extraLines && !runningCells && lineCount == 0 && firstLineOnly && row->AllInFirstSubRow) {
    row->LineCount = 0;
    WriteRowStart(result, row->Look.Hidden, row->Look.Level);
    for (int i = 0; i < row->Count(); ++i) WriteOneLineExcelCell(row, result, row->GetCell(i));
    result += "</tr>";
    return;
  }
  // A cell with extra lines pushes down the lines of the cells below and beside it.
  if (extraLines)
    for (int i = 0; i < row->Count(); ++i) {
      const TVirCell* c = row->GetCell(i);
      if (!c->Visible) continue;
      const int extra = c->Height + c->FirstLine - c->LastLine;
      if (extra <= 0) continue;
      const int last = c->LastLine;
      for (int k = 0; k < row->Count(); ++k) {
        TVirCell* o = row->GetCell(k);
        if (!o->Visible) continue;
        if (o->FirstLine > last) o->FirstLine += extra;
        if (o->LastLine >= last) o->LastLine += extra;
      }
    }
  lineCount = 0;
  for (int i = 0; i < row->Count(); ++i) {
    TVirCell* c = row->GetCell(i);
    if (!c->Visible) continue;
    c->VOffset = VerticalOffset(c);
    if (!Running(c)) {
      lineCount = std::max(lineCount, c->LastLine);
      continue;
    }
    runningCells = true;
    c->SpanEnd = false;
    c->Height = c->LastLine - c->FirstLine - c->VOffset;
    if (c->SeveralLines) {
      c->Height = std::min(c->Height, LineCountOf(c) - 1);
      if (c->RowSpanDone < 1 && c->Height < 0) {
        c->Height = 0;
        c->SpanEnd = true;
      }
    } else if (c->RowSpanDone > 0) {
      c->Height = -1;
    } else {
      if (c->Height < 0) c->SpanEnd = true;
      c->Height = 0;
    }
  }
  row->LineCount = static_cast<std::int16_t>(std::min(lineCount, 32767));
  static thread_local DStr piece;
  for (int l = 0; l <= row->LineCount; ++l) {
    int position = 0;
    if (!ods) {
      WriteRowStart(result, row->Look.Hidden, row->Look.Level);
      while (WriteSheetCell(row, result, l, false, position)) {
      }
      // Columns no cell reaches on this line after the last one written: empty cells, as between cells.
      if (!row->AllInFirstSubRow) WriteGapCells(row, result, position, RowRightEdge(row), l, CoversSheetLine);
      // Every row is closed: LibreOffice joins the next row to a row of one cell left open.
      result += "</tr>";
      continue;
    }
    piece.clear();
    if (SheetRowODS.RowStart) SheetRowODS.RowStart(row, piece);
    tNextCol = 0;
    while (WriteSheetCell(row, piece, l, true, position)) {
    }
    if (!row->PlainLine && SheetRowODS.Covered)
      if (const int last = LastCoveredCol(row, l); last >= tNextCol) SheetRowODS.Covered(piece, last - tNextCol + 1);
    if (SheetRowODS.RowEnd) SheetRowODS.RowEnd(row, piece, result);
  }
  if (ods && SheetRowODS.RowsDone) SheetRowODS.RowsDone(row, result);
  if (!runningCells) return;
  const int done = row->LineCount + 1;
  for (int i = 0; i < row->Count(); ++i) {
    TVirCell* c = row->GetCell(i);
    if (!c->Visible || !Running(c)) continue;
    if (c->Height >= 0 && c->SeveralLines) {
      const auto drop = std::min<std::size_t>(static_cast<std::size_t>(c->Height) + 1, c->Lines.size());
      c->Lines.erase(c->Lines.begin(), c->Lines.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    c->RowSpanDone += done;
    if (c->VOffset > 0) c->VOffset = std::max(c->VOffset - done + (c->SpanEnd ? 1 : 0), 0);
  }
}

void WriteHExcelRow(TVirRow* row, DStr& result) { WriteSheetRow(row, false, result); }
void WriteODSRow(TVirRow* row, DStr& result) { WriteSheetRow(row, true, result); }

}  // namespace qor
