#include "reports/output/qordalvo_rtfout.h"

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {

void AppendInt(DStr& s, long long v) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  s.append(digits, static_cast<std::size_t>(end - digits));
}

bool NoColor(TRepColor c) { return c < 0 || c == NoRepColor; }

// The right edges of the mask columns (running sums), made once per row written.
using TEdges = std::vector<std::int64_t>;
const TEdges& MaskEdges(const TVirRow* row) {
  static thread_local TEdges edges;
  edges.clear();
  std::int64_t sum = 0;
  if (row->MaskCols)
    for (int i = 0; i < row->MaskCols->Count(); ++i) {
      sum += row->MaskCols->GetItem(i)->Width;
      edges.push_back(sum);
    }
  return edges;
}

int CellEdge(const std::vector<std::int64_t>& edges, int col, int rightExtra) {
  if (col < 0 || edges.empty()) return 0;
  const std::size_t i = static_cast<std::size_t>(col) < edges.size() ? static_cast<std::size_t>(col) : edges.size() - 1;
  const std::int64_t e = edges[i] - rightExtra / 2;
  return e > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(e);
}

const TCellProp& PropOf(const TVirCell* cell) {
  const TCellProp* p = cell->CellProp();
  return p ? *p : DefaultCellProp;
}

// Whether a cell written in an earlier sub-row still covers sub-row r.
bool ReachesSubRow(const TVirCell* c, int r) {
  if (c->HeightType == chtToEnd) return true;
  if (c->HeightType != chtFix) return false;
  if (c->RowSpanCount > 0) return c->SubRowFrom + c->RowSpanCount - c->RowSpanDone >= r;
  return c->SubRowFrom <= r && r <= c->SubRowTo;
}

void CloseRTFRow(DStr& result, DStr& texts, DStr& definitions) {
  result += texts;
  result += "{\\trowd ";
  result += definitions;
  result += "\\row}";
  texts.clear();
  definitions.clear();
}

}  // namespace

DView RTFFontNumberOf(TTextSizes* sizes, DView name) {
  // name → number, made again whenever the list changed (fonts are only added while a file is
  // written, so the count and the first entry tell).
  struct TIndex {
    const TTextSizes* Sizes = nullptr;
    int Count = -1;
    const TTextSize* First = nullptr;
    std::unordered_map<std::string, DStr> Numbers;
  };
  static thread_local TIndex index;
  if (!sizes || name.empty()) return DView();
  auto build = [sizes]() {
    index.Sizes = sizes;
    index.Count = sizes->Count();
    index.First = sizes->Count() > 0 ? sizes->GetItem(0) : nullptr;
    index.Numbers.clear();
    int n = 0;
    for (int i = 0; i < sizes->Count(); ++i) {
      const TTextSize* e = sizes->GetItem(i);
      // Numbered as the font table lists them: each name once.
      if (!e->Duplicate && index.Numbers.try_emplace(std::string(e->Font.Name.data(), e->Font.Name.size()), DIntToStr(n)).second)
        ++n;
    }
  };
  if (index.Sizes != sizes || index.Count != sizes->Count() ||
      index.First != (sizes->Count() > 0 ? sizes->GetItem(0) : nullptr))
    build();
  // A font name is short: the key is made without a heap allocation.
  auto it = index.Numbers.find(std::string(name.data(), name.size()));
  if (it == index.Numbers.end()) {
    // A font no style registered: it joins the table now (the header is written last).
    sizes->FindTextSizeByName(name);
    build();
    it = index.Numbers.find(std::string(name.data(), name.size()));
    if (it == index.Numbers.end()) return DView();
  }
  return it->second;
}

void WriteRTFCell(TVirRow* row, DStr& texts, DStr& definitions, const TCellProp& prop, DView text, int edge) {
  TRepColors* colors = row->Colors;
  texts += '{';
  texts += prop.HAlign == haLeft ? "\\ql" : prop.HAlign == haRight ? "\\qr" : "\\qc";
  if (prop.Rotation == -90) definitions += "\\cltxtbrl";
  else if (prop.Rotation == 90) definitions += "\\cltxbtlr";
  definitions += prop.VAlign == vaTop ? "\\clvertalt" : prop.VAlign == vaBottom ? "\\clvertalb" : "\\clvertalc";
  bool margin = false;
  auto marg = [&](const char* word, std::int16_t v) {
    if (v <= 0) return;
    texts += word;
    AppendInt(texts, v);
    margin = true;
  };
  marg("\\li", prop.Margins.Left);
  marg("\\sb", prop.Margins.Top);
  marg("\\ri", prop.Margins.Right);
  marg("\\sa", prop.Margins.Bottom);
  if (margin) texts += ' ';
  if (!NoColor(prop.FontColor) && colors) colors->AppendCf(texts, prop.FontColor);
  if (prop.FontStyleSet) RTFStyleWords(texts, prop.FontStyle);
  if (!prop.FontName.empty())
    if (const DView n = RTFFontNumberOf(row->TextSizes, prop.FontName); !n.empty()) {
      texts += "\\f";
      texts += n;
    }
  if (prop.FontSize > 0) {
    texts += "\\fs";
    AppendInt(texts, prop.FontSize);
  }
  texts += ' ';
  texts += text;
  texts += "\\cell}";
  if (!NoColor(prop.BgColor) && colors) {
    definitions += "\\clcbpat";
    definitions += colors->IndexStr(prop.BgColor);
  }
  if (colors) colors->AppendCellBorders(definitions, prop.Borders);
  if (edge >= 1) {
    definitions += "\\cellx";
    AppendInt(definitions, edge);
    definitions += ' ';
  }
}

namespace {

// Continues the cells of earlier sub-rows that reach down into the columns after `last` up to
// `next`; returns the last column it covered.
int MergeGaps(TVirRow* row, const TEdges& edges, int index, int last, int subRow, DStr& definitions, DStr& texts,
              int next) {
  if (next - last <= 1) return last;
  if (next - last == 2) {
    for (int i = index - 1; i >= 0; --i) {
      const TVirCell* c = row->GetCell(i);
      if (c->Visible && c->ColFrom > last && c->ColTo < next) {
        definitions += "\\clvmrg";
        WriteRTFCell(row, texts, definitions, PropOf(c), DView(), CellEdge(edges, next - 1, c->RightExtra));
        return next - 1;
      }
    }
    return last;
  }
  int col = last + 1;
  while (col < next) {
    const TVirCell* found = nullptr;
    for (int i = 0; i < index && i < row->Count(); ++i) {
      const TVirCell* c = row->GetCell(i);
      if (c->Visible && c->ColFrom == col && c->SubRowFrom < subRow && ReachesSubRow(c, subRow)) {
        found = c;
        break;
      }
    }
    if (!found) break;
    definitions += "\\clvmrg";
    WriteRTFCell(row, texts, definitions, PropOf(found), DView(), CellEdge(edges, found->ColTo, found->RightExtra));
    col = found->ColTo + 1;
  }
  return col - 1;
}

// The gap up to `next`: what earlier sub-rows continue, then one empty cell over the columns
// nothing covers. Without it a reader stretches the next cell leftwards over the gap, or ends the
// table row short at the right, and splits the table's columns at edges no other row has.
void FillGap(TVirRow* row, const TEdges& edges, int index, int last, int subRow, DStr& definitions, DStr& texts,
             int next) {
  const int covered = MergeGaps(row, edges, index, last, subRow, definitions, texts, next);
  if (covered >= next - 1 || next < 1 || static_cast<std::size_t>(next) > edges.size()) return;
  // Mask columns of no width (hidden ones) get no cell.
  if (edges[static_cast<std::size_t>(next - 1)] <= (covered >= 0 ? edges[static_cast<std::size_t>(covered)] : 0)) return;
  WriteRTFCell(row, texts, definitions, DefaultCellProp, DView(), CellEdge(edges, next - 1, 0));
}

// A sub-row where no cell starts: a table row of its own holding what reaches down into it, so
// a cell over several sub-rows stands as many rows high as in the other formats.
void WriteBareSubRow(TVirRow* row, const TEdges& edges, int index, int subRow, int maskCount, DStr& definitions,
                     DStr& texts, DStr& result) {
  result += "\r\n";
  FillGap(row, edges, index, -1, subRow, definitions, texts, maskCount);
  CloseRTFRow(result, texts, definitions);
}

}  // namespace

void MergeGapCells(TVirRow* row, int index, int last, int subRow, DStr& definitions, DStr& texts, int next) {
  FillGap(row, MaskEdges(row), index, last, subRow, definitions, texts, next);
}

void WriteRTFRow(TVirRow* row, DStr& result) {
  result.clear();
  static thread_local DStr texts, definitions;
  texts.clear();
  definitions.clear();
  int lastSubRow = -1, lastCol = -1;
  bool open = false;
  const int maskCount = row->MaskCols ? row->MaskCols->Count() : 0;
  const TEdges& edges = MaskEdges(row);
  for (int i = 0; i < row->Count(); ++i) {
    TVirCell* cell = row->GetCell(i);
    if (!cell->Visible) continue;
    if (cell->SubRowFrom > lastSubRow) {
      if (open) {
        FillGap(row, edges, i, lastCol, lastSubRow, definitions, texts, maskCount);
        CloseRTFRow(result, texts, definitions);
        for (int r = lastSubRow + 1; r < cell->SubRowFrom; ++r)
          WriteBareSubRow(row, edges, i, r, maskCount, definitions, texts, result);
        result += "\r\n";
      }
      open = true;
      lastSubRow = cell->SubRowFrom;
      lastCol = -1;
    }
    FillGap(row, edges, i, lastCol, lastSubRow, definitions, texts, cell->ColFrom);
    if (cell->RowsSpanned() > 1) definitions += cell->RowSpanDone < 1 ? "\\clvmgf" : "\\clvmrg";
    WriteRTFCell(row, texts, definitions, PropOf(cell), cell->CellText(), CellEdge(edges, cell->ColTo, cell->RightExtra));
    lastCol = cell->ColTo;
    if (cell->RowSpanCount > 0) cell->RowSpanDone += row->MaxSubRow + 1;
  }
  if (!open) return;
  FillGap(row, edges, row->Count(), lastCol, lastSubRow, definitions, texts, maskCount);
  CloseRTFRow(result, texts, definitions);
  for (int r = lastSubRow + 1; r <= row->MaxSubRow; ++r)
    WriteBareSubRow(row, edges, row->Count(), r, maskCount, definitions, texts, result);
}

void RTFPageSetup(TRF* rf, DStr& r) {
  const THDalvoPages* pg = rf->HPages;
  auto word = [&r](const char* w, long long v) {
    r += w;
    AppendInt(r, v);
  };
  if (pg->PaperWidth >= 1) word("\\paperw", pg->PaperWidth);
  if (pg->PaperHeight > 0) word("\\paperh", pg->PaperHeight);
  if (rf->Zoom > 0) word("\\viewscale", rf->Zoom);
  if (rf->ViewMode > 0) word("\\viewkind", rf->ViewMode);
  if (rf->BlackAndWhite) r += "\\prcolbl";
  if (rf->MirrorMargins) r += "\\margmirror";
  if (pg->Landscape) r += "\\lndscpsxn";
  // The header and footer name the default font: without one a reader may take their Cyrillic
  // for Western characters.
  const DView font = RTFFontNumberOf(rf->TextSizes, rf->DefFontName);
  auto part = [&](const char* name, std::int32_t space, const DStr& text) {
    if (space >= 0) {
      r += '\\';
      r += name;
      word("y", space);
    }
    if (text.empty()) return;
    r += "{\\";
    r += name;
    r += ' ';
    if (!font.empty()) {
      r += "\\f";
      r += font;
      r += ' ';
    }
    r += text;
    r += "\\par}";
  };
  part("header", pg->HeaderSpace, pg->HeaderText);
  part("footer", pg->FooterSpace, pg->FooterText);
  const TMargs& m = pg->PageMargins;
  if (m.Left >= 0) word("\\margl", m.Left);
  if (m.Top >= 0) word("\\margt", m.Top);
  if (m.Right >= 0) word("\\margr", m.Right);
  if (m.Bottom >= 0) word("\\margb", m.Bottom);
}

DStr RTFDocumentHeader(TRF* rf) {
  DStr r = "{\\rtf1\\ansi\\ansicpg";
  r += rf->CurPart->DosCodePage ? "866" : "1251";
  r += ' ';
  DStr colors;
  rf->Colors->BuildColorTable(colors);
  r += colors;
  r += RTFFontTable(*rf->TextSizes);
  if (!rf->Caption.empty()) {
    // A plain name: its backslashes and braces are escaped.
    DStr caption = ToDStr(rf->Caption);
    EscapeRTFText(caption);
    r += "{\\windowcaption " + caption + "}";
  }
  return r;
}

}  // namespace qor
