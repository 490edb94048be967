/*
 * Turns rows of virtual cells into HTML table rows, and cell formats into a style sheet and a
 * document head. WriteHTMLRow sends a simple row straight through its cells; a block of sub-rows
 * or a row with a hidden cell goes through WriteHTMLBlock, which also fills the gaps. Both paths
 * reach WriteCellStart, which looks the cell's format up in a TRepStyles collection and writes the
 * class name found there. BuildStyleSheet turns such a collection into CSS, so the sheet holds
 * just the styles registered by the time it runs. Two of the row helpers keep thread_local
 * buffers, which are reset at each use.
 */
#include "reports/output/qordalvo_html.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {

// The longest 64-bit value has 20 characters with its sign, so 24 bytes suffice and the error code
// of to_chars needs no test.
void AppendInt(DStr& s, long long v) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  s.append(digits, static_cast<std::size_t>(end - digits));
}

bool NoColor(TRepColor c) { return c < 0 || c == NoRepColor; }

// Each word ends with a space because CellCSS appends the colour right behind it. CellCSS asks for
// a word only when the side has a width, so lsNone with a width is drawn solid.
DView BorderStyleWord(TLineStyle s) {
  switch (s) {
    case lsNone: return "solid ";
    case lsSolid: return "solid ";
    case lsHair: return "hairline ";
    case lsDotted: case lsWave: return "dotted ";
    case lsDotDotDash: return "dot-dot-dash ";
    case lsDotDash: return "dot-dash ";
    case lsDashed: case lsDoubleWave: return "dashed ";
    case lsDotDashSlanted: return "dot-dash-slanted ";
    default: return "double ";  // lsDouble and every style after lsDoubleWave
  }
}

// Inches of a twips value, with "." and without trailing zeros.
DStr TwipsToInches(int twips) { return FloatToStrDot(twips / 1440.0); }

bool OnlyBlanks(DView text) {
  // The byte is compared unsigned: where char is signed, letters from 128 up would be negative and
  // count as blanks. Control characters do count as blanks, and an empty text gives true.
  for (const char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

DStr TwipsToPoints(int twips) {
  // Whole points need no floating-point formatting: 240 twips give "12" here, while 30 go on to
  // the division and give "1.5".
  if (twips % 20 == 0) {
    DStr s;
    AppendInt(s, twips / 20);
    return s;
  }
  return FloatToStrDot(twips / 20.0);
}

void WriteRowStart(DStr& result, bool hidden, int level) {
  // Remembers whether the style attribute is open, so that both settings share one pair of quotes:
  // a hidden row at level 2 gets display:none;mso-outline-level:2; and a row with neither gets no
  // attribute.
  bool styleOpen = hidden;
  result += hidden ? "<tr style='display:none;" : "<tr";
  if (level > 0) {
    if (!styleOpen) result += " style='";
    styleOpen = true;
    result += "mso-outline-level:";
    AppendInt(result, level);
    result += ';';
  }
  if (styleOpen) result += '\'';
  result += '>';
}

void WriteCellStart(DStr& result, DView attributes, TRepStyles* styles, const TCellProp& prop) {
  // Stays null when no class is to be written: without a style collection, or for the style named
  // "td".
  const DStr* name = nullptr;
  if (styles) {
    const TRepStyle* s = styles->FindCellStyle(prop);
    // Compared by its bytes: "td" is as long as most class names, and a string compare calls memcmp.
    if (!(s->Name.size() == 2 && s->Name[0] == 't' && s->Name[1] == 'd')) name = &s->Name;
  }
  // "<td class=r1 attributes>", written for every cell, goes over in one append (a short class
  // name and short attributes are copied in place) instead of four.
  static constexpr char Start[] = "<td class=";
  constexpr std::size_t StartLength = sizeof Start - 1, Room = 24, AttrRoom = 96;
  const std::size_t nameLength = name ? name->size() : 0;
  if (nameLength <= Room && attributes.size() <= AttrRoom) {
    // At most 10 + 24 + 1 + 96 + 1 = 132 bytes. The two length tests above keep the writes below
    // inside this buffer, so a change to either limit must go through the constants.
    char start[StartLength + Room + 1 + AttrRoom + 1];
    std::memcpy(start, Start, StartLength);
    // Without a class just the first three bytes of Start are kept, and the rest of the copied
    // prefix is overwritten.
    std::size_t at = name ? StartLength : 3;
    for (std::size_t i = 0; i < nameLength; ++i) start[at++] = (*name)[i];
    // The test avoids a stray space before the bracket and a memcpy from an empty view, whose data
    // pointer may be null.
    if (!attributes.empty()) {
      start[at++] = ' ';
      std::memcpy(start + at, attributes.data(), attributes.size());
      at += attributes.size();
    }
    start[at++] = '>';
    result.append(start, at);
    return;
  }
  // The slow path for a class name over 24 bytes or attributes over 96; it must write the same
  // bytes as the buffered path.
  if (!name) {
    result.append(Start, 3);
  } else {
    result.append(Start, StartLength);
    result += *name;
  }
  if (!attributes.empty()) {
    result += ' ';
    result += attributes;
  }
  result += '>';
}

// The text goes in as it stands, so it must be HTML already. No closing tag is written for the
// cell.
void WriteHTMLCell(DStr& result, DView text, DView attributes, TRepStyles* styles, const TCellProp& prop) {
  WriteCellStart(result, attributes, styles, prop);
  if (OnlyBlanks(text)) result += "<BR>";
  else result += text;
}

namespace {

// The last sub-row of the record's block a cell covers.
int LastSubRowOf(const TVirCell* c) {
  // A cell with RowSpanCount above 0 goes on into further records and so reaches the end of this
  // block. Others are cut at the block's last sub-row: from sub-row 1 over 3 rows, with MaxSubRow
  // 2, gives min(3, 2) = 2.
  const int last = c->Row()->MaxSubRow;
  if (c->RowSpanCount > 0) return last;
  return std::min(c->SubRowFrom + c->RowsSpanned() - 1, last);
}

bool CoversSubRow(const TVirCell* c, int subRow) { return c->SubRowFrom <= subRow && subRow <= LastSubRowOf(c); }

void WriteRowCell(TVirRow* row, TVirCell* cell, DStr& result) {
  static thread_local DStr attrs;
  // RowSpanDone counts the table rows already passed under a cell spanning records. Once it is
  // above 0 the cell's tag stands in an earlier table row, and writing it again would push the
  // following cells to the right.
  if (cell->RowSpanDone < 1) {
    attrs.clear();
    // ColTo is inclusive: columns 2 to 4 give ColSpan=3, and a single column needs no attribute.
    if (cell->ColTo > cell->ColFrom) {
      attrs += "ColSpan=";
      AppendInt(attrs, cell->ColTo - cell->ColFrom + 1);
    }
    if (const int spanned = cell->RowsSpanned(); spanned >= 2) {
      if (!attrs.empty()) attrs += ' ';
      attrs += "RowSpan=";
      AppendInt(attrs, spanned);
    }
    const TCellProp* prop = cell->CellProp();
    WriteHTMLCell(result, cell->CellText(), attrs, row->Styles, prop ? *prop : DefaultCellProp);
  }
  // Each record adds all its table rows, so MaxSubRow 2 adds 3. This happens also when the tag was
  // not written, to keep the count in step.
  if (cell->RowSpanCount > 0) cell->RowSpanDone += row->MaxSubRow + 1;
}

// One sub-row per record and every cell visible: the cells side by side, nothing between them.
bool OneLineOfCells(const TVirRow* row) {
  if (row->MaxSubRow > 0) return false;
  for (int i = 0; i < row->Count(); ++i)
    if (!row->GetCell(i)->Visible) return false;
  return true;
}

// A block of sub-rows, or a row with a hidden cell: every sub-row gets its table row (a cell
// spanning rows counts on them), and the gaps between its cells get empty cells.
void WriteHTMLBlock(TVirRow* row, DStr& result) {
  // A row without a visible cell writes nothing at all, not even empty table rows.
  bool anyVisible = false;
  for (int i = 0; i < row->Count() && !anyVisible; ++i) anyVisible = row->GetCell(i)->Visible;
  if (!anyVisible) return;
  const int right = RowRightEdge(row);
  for (int r = 0; r <= row->MaxSubRow; ++r) {
    WriteRowStart(result, row->Look.Hidden, row->Look.Level);
    // The first mask column not dealt with yet on this sub-row. With cells at 0 to 1 and at 4, it
    // goes from 0 to 2, the gap 2 to 3 is looked at, and it ends at 5.
    int next = 0;
    for (int i = 0; i < row->Count(); ++i) {
      TVirCell* cell = row->GetCell(i);
      // A cell is written in the sub-row where it starts; further down its RowSpan holds the
      // place, and WriteGapCells leaves those columns alone.
      if (!cell->Visible || cell->SubRowFrom != r) continue;
      WriteGapCells(row, result, next, cell->ColFrom, r, CoversSubRow);
      WriteRowCell(row, cell, result);
      next = std::max(next, cell->ColTo + 1);
    }
    WriteGapCells(row, result, next, right, r, CoversSubRow);
    result += "</tr>";
  }
}

}  // namespace

int RowRightEdge(const TVirRow* row) {
  int right = 0;
  // Hidden cells count too, so that their places at the right end get filled. A row without cells
  // gives 0.
  for (int i = 0; i < row->Count(); ++i) right = std::max(right, row->GetCell(i)->ColTo + 1);
  return right;
}

// Works in two passes: the first gives each column of the range a code, the second writes one
// empty cell for each run of equal positive codes.
void WriteGapCells(TVirRow* row, DStr& result, int from, int to, int line, TCoversLine covers) {
  if (from >= to) return;
  // Per column: -1 a visible cell covers it on this line, 0 no cell of the row takes it (nothing
  // written for either), 1 an empty cell, 2 + i the hidden cell i's place.
  static thread_local std::vector<int> what;
  what.assign(static_cast<std::size_t>(to - from), 0);
  bool lineUsed = false;
  for (int i = 0; i < row->Count(); ++i) {
    const TVirCell* c = row->GetCell(i);
    const bool here = covers(c, line);
    // Set before the cell is clipped to the range, since a visible cell anywhere on the line makes
    // it a used one.
    if (c->Visible && here) lineUsed = true;
    const int a = std::max(c->ColFrom, from), b = std::min(c->ColTo, to - 1);
    if (a > b) continue;
    for (int k = a; k <= b; ++k) {
      int& w = what[static_cast<std::size_t>(k - from)];
      if (w < 0) continue;  // covered by a visible cell: settled
      // A visible cell on this line wins over everything. A hidden one on this line takes a column
      // coded 0 or 1, so the first hidden cell in row order keeps a shared column. A cell that is
      // not on this line only raises 0 to 1.
      if (c->Visible && here) w = -1;
      else if (!c->Visible && here && w <= 1) w = 2 + i;
      else if (w == 0) w = 1;
    }
  }
  // A line no visible cell reaches stays an empty table row, as the writers always had it.
  if (!lineUsed) return;
  static thread_local DStr attrs;
  // The codes 1, 1, 3, 3, -1 give two empty cells with ColSpan=2 each, the first with the default
  // look and the second with that of cell 3 - 2 = 1; the last column is skipped.
  for (int k = from; k < to;) {
    const int w = what[static_cast<std::size_t>(k - from)];
    int end = k + 1;
    while (end < to && what[static_cast<std::size_t>(end - from)] == w) ++end;
    if (w > 0) {
      attrs.clear();
      if (end - k > 1) {
        attrs += "ColSpan=";
        AppendInt(attrs, end - k);
      }
      const TCellProp* prop = w >= 2 ? row->GetCell(w - 2)->CellProp() : nullptr;
      WriteHTMLCell(result, DView(), attrs, row->Styles, prop ? *prop : DefaultCellProp);
    }
    k = end;
  }
}

// Every table row is closed: LibreOffice Calc joins the next row to a row of one cell left open.
void WriteHTMLRow(TVirRow* row, DStr& result) {
  // The caller's buffer is replaced, not appended to.
  result.clear();
  if (!OneLineOfCells(row)) {
    WriteHTMLBlock(row, result);
    return;
  }
  WriteRowStart(result, row->Look.Hidden, row->Look.Level);
  for (int i = 0; i < row->Count(); ++i) WriteRowCell(row, row->GetCell(i), result);
  // A row without cells has its row start already in the buffer, so that is thrown away.
  if (row->Count() > 0) result += "</tr>";
  else result.clear();
}

void CellCSS(DStr& r, const TCellProp& p) {
  r += "text-align:";
  r += p.HAlign == haCenter ? "center;" : p.HAlign == haRight ? "right;" : "left;";
  r += "vertical-align:";
  r += p.VAlign == vaMiddle ? "Middle;" : p.VAlign == vaBottom ? "Bottom;" : "Top;";
  static constexpr const char* Sides[4] = {"left", "top", "right", "bottom"};
  // The order left, top, right, bottom must match Sides and the index into Borders.Styles and
  // Borders.Colors.
  const std::int16_t widths[4] = {p.Borders.Widths.Left, p.Borders.Widths.Top, p.Borders.Widths.Right,
                                  p.Borders.Widths.Bottom};
  for (int s = 0; s < 4; ++s) {
    r += "border-";
    r += Sides[s];
    r += ':';
    // A solid side 15 twips wide without a colour gives "solid Black 0.75PT;".
    if (widths[s] > 0) {
      r += BorderStyleWord(p.Borders.Styles[static_cast<std::size_t>(s)]);
      const TRepColor c = p.Borders.Colors[static_cast<std::size_t>(s)];
      if (NoColor(c)) {
        r += "Black ";
      } else {
        r += '#';
        r += ColorToRRGGBB(c);
        r += ' ';
      }
      r += TwipsToPoints(widths[s]);
      r += "PT;";
    } else {
      r += "none;";
    }
  }
  // An unset margin is no padding.
  auto pad = [&r](std::int16_t v) {
    r += TwipsToPoints(v > 0 ? v : 0);
    r += "PT";
  };
  // CSS takes padding as top, right, bottom, left, unlike the order of the borders above.
  r += "padding:";
  pad(p.Margins.Top);
  r += ' ';
  pad(p.Margins.Right);
  r += ' ';
  pad(p.Margins.Bottom);
  r += ' ';
  pad(p.Margins.Left);
  r += ';';
  if (!p.FontName.empty()) {
    r += "font-family:";
    r += p.FontName;
    r += ';';
  }
  if (p.FontSize > 0) {
    r += "font-size:";
    AppendInt(r, p.FontSize / 2);
    r += "pt;";
  }
  if (NoColor(p.FontColor)) {
    r += "color:windowtext;";
  } else {
    r += "color:#";
    r += ColorToRRGGBB(p.FontColor);
    r += ';';
  }
  if (NoColor(p.BgColor)) {
    r += "background:window;";
  } else {
    r += "background:#";
    r += ColorToRRGGBB(p.BgColor);
    r += ';';
  }
  // Once a font style is set, the absent flags are written out too, as weight 400 or style normal,
  // so they override what the cell would inherit. Otherwise nothing is said about them.
  if (p.FontStyleSet) {
    r += p.FontStyle.Contains(dfsBold) ? "font-weight:700;" : "font-weight:400;";
    r += p.FontStyle.Contains(dfsItalic) ? "font-style:italic;" : "font-style:normal;";
    r += p.FontStyle.Contains(dfsUnderline) ? "text-decoration:underline;text-underline-style:single;"
                                            : "text-decoration:none;";
  }
  if (!p.FormatText.empty()) {
    r += "mso-number-format:\"";
    r += p.FormatText;
    r += "\";";
  }
  if (p.Wrap == wWrap) r += "white-space:normal;";
  else if (p.Wrap == wNoWrap) r += "white-space:nowrap;";
  if (p.Rotation != 0 && p.Rotation != -32768) {
    r += "mso-rotate:";
    AppendInt(r, p.Rotation);
    r += ';';
  }
}

void AddPageStyles(TRF* rf) {
  const THDalvoPages* pg = rf->HPages;
  DStr page;
  const TMargs& m = pg->PageMargins;
  // A negative margin means unset, and one unset margin drops the whole declaration, because the
  // shorthand needs all four. 1440 twips make one inch.
  if (m.Left >= 0 && m.Top >= 0 && m.Right >= 0 && m.Bottom >= 0)
    page += "margin:" + TwipsToInches(m.Top) + "in " + TwipsToInches(m.Right) + "in " + TwipsToInches(m.Bottom) +
            "in " + TwipsToInches(m.Left) + "in;";
  if (!pg->HeaderText.empty()) page += "mso-header-data:\"" + pg->HeaderText + "\";";
  if (!pg->FooterText.empty()) page += "mso-footer-data:\"" + pg->FooterText + "\";";
  if (pg->HeaderSpace >= 0) page += "mso-header-margin:" + TwipsToInches(pg->HeaderSpace) + "in;";
  if (pg->FooterSpace >= 0) page += "mso-footer-margin:" + TwipsToInches(pg->FooterSpace) + "in;";
  if (pg->Landscape) page += "mso-page-orientation:landscape;";
  TRepStyles* styles = rf->CellStyles;
  styles->AddFixStyle("table", "mso-displayed-decimal-separator:\"\\,\";mso-displayed-thousand-separator:\" \";", false);
  if (!page.empty()) styles->AddFixStyle("@page", page, false);
  DStr style0 =
      "mso-number-format:General;text-align:general;vertical-align:top;white-space:nowrap;mso-rotate:0;"
      "mso-background-source:auto;mso-pattern:auto;color:windowtext;font-size:";
  // The default size counts half-points: 21 gives 10.5.
  style0 += FloatToStrDot(rf->DefFontSize * 0.5);
  style0 += "pt;font-weight:400;font-style:normal;text-decoration:none;font-family:\"";
  style0 += rf->DefFontName;
  style0 += "\";mso-generic-font-family:auto;mso-font-charset:204;border:none;mso-protection:locked visible;"
            "mso-style-name:";
  // The Russian name of Excel's Normal style, converted from the source literal to the encoding of
  // DStr.
  style0 += ToDStr("Обычный");
  style0 += ";mso-style-id:0;";
  styles->AddFixStyle("style0", style0, true);
}

DStr BuildStyleSheet(const TRepStyles* styles) {
  // No styles gives an empty string rather than an empty style element.
  if (!styles || styles->Count() == 0) return DStr();
  DStr r = "<style><!--";
  for (int i = 0; i < styles->Count(); ++i) {
    const TRepStyle* s = styles->GetItem(i);
    if (s->IsClass) r += '.';
    r += s->Name;
    r += '{';
    // An rstCalc style gets its declarations from its cell format here; the others carry theirs as
    // ready text.
    if (s->Kind == rstCalc) CellCSS(r, s->Prop);
    else r += s->Text;
    r += "}\r\n";
  }
  r += "--></style>";
  return r;
}

DStr HTMLHeadTitle(TRF* rf) {
  TReportPart* part = rf->CurPart;
  DStr head;
  if (!part->HeadAttrs.empty()) head += ExpandFormatString(rf, part->HeadAttrs);
  DStr title;
  // TitleAttrs wins over the caption. If it expands to nothing the head has no title, as the
  // caption is not tried afterwards.
  if (!rf->TitleAttrs.empty()) {
    title = ExpandFormatString(rf, rf->TitleAttrs);
  } else {
    // The caption is a plain name: escaped, so a "<" in it never breaks the head.
    title = ToDStr(rf->Caption);
    EscapeHTMLText(title, "<BR>", false);
  }
  if (!title.empty()) head += "<TITLE>" + title + "</TITLE>";
  return head;
}

DStr HTMLMetaLine(TRF* rf) {
  DStr meta = "<META http-equiv=Content-Type CONTENT=\"text/html; charset=";
  // The charset must name the code page the text is written in, or a reader shows the Cyrillic
  // letters wrongly.
  meta += rf->CurPart->DosCodePage ? "cp866" : "windows-1251";
  meta += "\">";
  return meta;
}

DStr HTMLDocumentHead(TRF* rf) {
  TReportPart* part = rf->CurPart;
  DStr head = "<HTML>\n<HEAD>";
  head += HTMLHeadTitle(rf);
  head += "\n";
  head += HTMLMetaLine(rf);
  head += "\n";
  // Must come before BuildStyleSheet, which writes what the collection holds at that moment. A
  // cell class registered after this head is built is not in it.
  AddPageStyles(rf);
  head += BuildStyleSheet(rf->CellStyles);
  head += "\n</HEAD>\n<BODY ";
  head += ExpandFormatString(rf, part->BodyAttrs);
  head += ">\n";
  return head;
}

}  // namespace qor
