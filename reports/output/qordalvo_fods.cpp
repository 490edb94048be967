/*
 * Builds a flat OpenDocument spreadsheet as text, one table per sheet. For each sheet,
 * WriteODSTableStart opens the table and sets the row and header counters, the row elements put
 * into SheetRowODS or ODSTextPiece add rows, and WriteODSTableEnd closes it and collects view
 * settings, page layout and header and footer texts. WriteODSHead turns the collected state into
 * the text that stands before the body, so it has to run after the last table has closed. The
 * state is one TODSFile held by the form; ODSFile makes it current for the row elements, which
 * receive a row but no form. SheetRow numbers the rows for the height rules and for placing the
 * header-row tags.
 */
#include "reports/output/qordalvo_fods.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "platform/db/fieldtype.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_textmarkup.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_hexcel.h"
#include "reports/output/qordalvo_numformat.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_sheetrow.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

namespace {

// The document of the run form whose rows are being written: the row writer's elements are
// called without the form. It is cleared when that document goes.
TODSFile* gWriting = nullptr;

TODSFile& WritingFile() {
  if (gWriting) return *gWriting;
  // Rows are written only after their table opened; should one come first, it starts from nothing.
  static thread_local TODSFile none;
  // Emptied on every call, so nothing one row leaves here reaches the next; being static, it can
  // be returned by reference.
  none = TODSFile();
  return none;
}

// The longest 64-bit number takes 20 characters with its sign, so 24 are enough and to_chars
// cannot fail here. It writes no terminator, hence the length taken from the end pointer.
void AppendInt(DStr& s, long long v) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  s.append(digits, static_cast<std::size_t>(end - digits));
}

// Twips as millimetres with dot decimals (two places are finer than any printer's step).
DStr TwipsToMm(int twips) { return FloatToStrDot(std::round(twips * 2540.0 / 1440.0) / 100.0); }

// Two values stand for no colour, -1 and NoRepColor; both have to be ruled out before
// ColorToRRGGBB is called.
bool HasColor(TRepColor c) { return c != -1 && c != NoRepColor; }

// The value goes in as it is, so a caller with free text escapes it first. A blank is added only
// between attributes: the first one gets none, and the caller writes the blank after the element
// name.
void Attr(DStr& out, DView name, DView value) {
  if (!out.empty() && out.back() != ' ') out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// The line break goes between items, not after the last, so callers add their own around the list.
void ConfigItem(DStr& out, DView name, DView type, DView value) {
  if (!out.empty()) out += "\r\n";
  out += "<config:config-item config:name=\"";
  out += name;
  out += "\" config:type=\"";
  out += type;
  out += "\">";
  out += value;
  out += "</config:config-item>";
}

DView Bool(bool b) { return b ? "true" : "false"; }

// A row style: its name, page break and height (below 0: none).
DStr RowStyle(DView name, bool pageBreak, double heightMm) {
  DStr s = "<style:style style:name=\"";
  s += name;
  s += "\" style:family=\"table-row\"><style:table-row-properties ";
  if (heightMm >= 0) {
    s += "style:row-height=\"";
    s += FloatToStrDot(heightMm);
    s += "mm\" ";
  }
  if (pageBreak) s += "fo:break-before=\"page\" ";
  // A row of a given height keeps it: with the optimal height on, Calc sets its own.
  s += heightMm >= 0 ? "style:use-optimal-row-height=\"false\"/></style:style>" : "style:use-optimal-row-height=\"true\"/></style:style>";
  return s;
}

// The header-rows tags keep their order whatever the settings give: one start, then one end; an
// end met before the start ends them without a tag, and the table's end closes them when open.
void OpenHeaderRows(TODSFile& f, DStr& out, std::size_t at) {
  if (f.HeaderState == 0) {
    out.insert(at, "<table:table-header-rows>");
    f.HeaderState = 1;
  }
}
void CloseHeaderRows(TODSFile& f, DStr& out, std::size_t at) {
  if (f.HeaderState == 1) out.insert(at, "</table:table-header-rows>");
  // Set even when nothing was open: from here on no start can open header rows in this table,
  // until WriteODSTableStart puts the state back to 0.
  f.HeaderState = 2;
}

// Header rows by row number: the tag is put into the piece around the row elements that hold the
// start and end rows (a row element repeated n times holds n rows).
void ApplyHeaderRows(TODSFile& f, DStr& piece, int firstRow) {
  // Gives the place before the element holding the target row, or behind it for an end; npos when
  // no element holds it. With firstRow 5 and a first element repeated 3 times, that element holds
  // rows 5 to 7, so target 6 as an end gives the place after it and row 7 falls inside the header
  // rows too: a repeated element is not split.
  auto locate = [&](int target, bool end) -> std::size_t {
    int row = firstRow;
    std::size_t at = 0;
    // The blank after the name keeps "<table:table-row-group>" and "<table:table-rows>" from being
    // counted as rows.
    while ((at = piece.find("<table:table-row ", at)) != DStr::npos) {
      int n = 1;
      const std::size_t close = piece.find('>', at);
      if (close == DStr::npos) return DStr::npos;
      const DView tag(piece.data() + at, close - at);
      // 28 is the length of the searched text, so atoi starts at the first digit and stops at the
      // closing quote. A repeat of zero or an unreadable one counts as one row.
      if (const std::size_t r = tag.find("table:number-rows-repeated=\""); r != DView::npos) n = std::max(1, std::atoi(tag.data() + r + 28));
      if (target >= row && target < row + n) {
        if (!end) return at;
        // A self-closing row ends at its own '>'; otherwise the end is behind the closing tag,
        // whose length is 18.
        if (piece[close - 1] == '/') return close + 1;
        const std::size_t e = piece.find("</table:table-row>", close);
        return e == DStr::npos ? DStr::npos : e + 18;
      }
      row += n;
      at = close;
    }
    return DStr::npos;
  };
  // An end before the start gives no header rows.
  if (f.HeaderFirst > 0 && f.HeaderLast > 0 && f.HeaderLast < f.HeaderFirst) f.HeaderFirst = f.HeaderLast = 0, f.HeaderState = 2;
  // A number beyond this piece is not found and stays set, so a later piece or row can still meet
  // it. It is cleared only once its tag is placed.
  if (f.HeaderFirst > 0 && f.HeaderFirst >= firstRow)
    if (const std::size_t at = locate(f.HeaderFirst, false); at != DStr::npos) {
      OpenHeaderRows(f, piece, at);
      f.HeaderFirst = 0;
    }
  // Searched anew after the start tag went in, because the insertion moved the positions. The
  // inserted tag does not match the row search, so the row numbers still hold.
  if (f.HeaderLast > 0 && f.HeaderLast >= firstRow)
    if (const std::size_t at = locate(f.HeaderLast, true); at != DStr::npos) {
      CloseHeaderRows(f, piece, at);
      f.HeaderLast = 0;
    }
}

// A level below 0 counts as 0, so the -1 of a file without a level matches a wanted level 0, while
// a wanted level left at -1 matches nothing.
bool LayerStart(const TODSFile& f) {
  return f.HeaderFirstLayer != glNone && f.HeaderFirstLayer == f.Layer && f.HeaderFirstLevel == std::max(f.Level, 0);
}
bool LayerEnd(const TODSFile& f) {
  return f.HeaderLastLayer != glNone && f.HeaderLastLayer == f.Layer && f.HeaderLastLevel == std::max(f.Level, 0);
}

// A met layer given with an offset becomes a row number: the start row is the layer's first row
// plus the offset, the end row its last row plus the offset (as the Excel print titles count).
bool StartByOffset(TODSFile& f, int layerFirstRow) {
  // Example: offset 2 and a layer beginning at sheet row 4 give HeaderFirst 6.
  if (f.HeaderFirstOffset <= 0 || !LayerStart(f)) return false;
  f.HeaderFirst = layerFirstRow + f.HeaderFirstOffset;
  // Clearing the layer makes the conversion happen once: LayerStart fails for the layer's further
  // rows, and from now on only the row number counts.
  f.HeaderFirstLayer = glNone;
  return true;
}
bool EndByOffset(TODSFile& f, int layerLastRow) {
  // Must be asked when the layer's last row is known, so RowsDone and ODSTextPiece call it after
  // counting their rows.
  if (f.HeaderLastOffset <= 0 || !LayerEnd(f)) return false;
  f.HeaderLast = layerLastRow + f.HeaderLastOffset;
  f.HeaderLastLayer = glNone;
  return true;
}

// ---- the row writer's elements

void RowStart(TVirRow* row, DStr& piece) {
  TODSFile& f = WritingFile();
  const int level = std::max<int>(row->Look.Level, 0);
  // Opens or closes groups until as many are open as the row's level, ahead of the row itself:
  // going from level 2 to 0 writes two end tags. The count stays in the file state for the next
  // row, and WriteODSTableEnd closes what remains.
  for (; f.RowGroupLevel < level; ++f.RowGroupLevel) piece += "<table:table-row-group>\r\n";
  for (; f.RowGroupLevel > level; --f.RowGroupLevel) piece += "</table:table-row-group>\r\n";
  piece += row->Look.Hidden ? "<table:table-row table:visibility=\"collapse\"" : "<table:table-row";
  piece += " table:style-name=\"";
  const bool pageBreak = f.PageBreakPending;
  // The break is used up by this row; left set, it would put every following row on a page of its
  // own.
  f.PageBreakPending = false;
  const DView base = pageBreak ? "rowPageBreak" : "RD";
  double height = -1;
  TRF* rf = f.Writing;
  // SheetRow is raised only in RowEnd, so this row's number is still SheetRow + 1. Writing is null
  // outside an open table, and then no rule is asked.
  if (rf && !rf->RowHeightRules.empty() && rf->GetRowHeight(height, f.Layer, f.SheetRow + 1, rf->RowHeightBase + 1)) {
    DStr name(base);
    name += "_h";
    // A height of 4.5 gives "RD_h4_5", or "rowPageBreak_h4_5" with a break. The base is part of
    // the name because the two styles differ in their page break.
    for (const char c : FloatToStrDot(height)) name += c == '.' ? '_' : c;
    const auto known = std::find_if(f.HeightRowStyles.begin(), f.HeightRowStyles.end(),
                                    [&](const auto& s) { return s.first == name; });
    // The name serves as the key, so rows of equal height and break share one style, which
    // WriteODSHead declares later.
    if (known == f.HeightRowStyles.end()) f.HeightRowStyles.emplace_back(name, RowStyle(name, pageBreak, height));
    piece += name;
  } else {
    piece += base;
  }
  piece += "\">";
}

// Writes one element for n cells hidden under a span, and nothing for n below 1. The blank flag
// changes only the spacing: n = 1 gives "<table:covered-table-cell />" with it and
// "<table:covered-table-cell/>" without.
void Covered(DStr& piece, int n, bool blank) {
  if (n < 1) return;
  piece += blank ? "<table:covered-table-cell " : "<table:covered-table-cell";
  if (n >= 2) {
    if (!blank) piece += ' ';
    piece += "table:number-columns-repeated=\"";
    AppendInt(piece, n);
    piece += '"';
  }
  piece += "/>";
}

// Writes the skipped columns first, then the cell with style, typed value, extra attributes and
// text, then the columns its span covers. This order keeps later cells in their columns. The
// attributes text is written as given, so it must already be valid XML.
void Cell(TVirRow* row, DStr& piece, const TVirCell* cell, DView text, DView attributes, const TCellProp& prop,
          int skipped) {
  TODSFile& f = WritingFile();
  Covered(piece, skipped, true);
  piece += "<table:table-cell";
  if (row->Styles) {
    const TRepStyle* s = row->Styles->FindCellStyle(prop);
    // The result is used without a null test, so FindCellStyle has to find a style for the
    // property. A cell whose style is named "td" carries no style name.
    if (s->Name != "td") {
      piece += " table:style-name=\"";
      piece += s->Name;
      piece += '"';
    }
  }
  const TCol* col = cell ? cell->Column : nullptr;
  // A column whose values show as other texts (REPLACE) is not typed: its cells show their text.
  if (col && !f.NoValueTypes && col->Replaces.empty()) {
    // One buffer per thread, reused from cell to cell so that a value does not cost an allocation
    // each time.
    static thread_local DStr value;
    value.clear();
    const int kind = SetODSValue(col, value);
    if (kind != 0) {
      // SetODSValue returns 0, 5, 6 or 11, so what is left here is the date. A number 12.5 becomes
      // office:value-type="float" office:value="12.5", and the cell's text is still written as its
      // paragraph.
      piece += kind == 5 ? " office:value-type=\"boolean\"" : kind == 6 ? " office:value-type=\"float\"" : " office:value-type=\"date\"";
      if (!value.empty()) {
        piece += kind == 5 ? " office:boolean-value=\"" : kind == 6 ? " office:value=\"" : " office:date-value=\"";
        piece += value;
        piece += '"';
      }
    }
  }
  if (!attributes.empty()) {
    piece += ' ';
    piece += attributes;
  }
  piece += '>';
  if (!text.empty()) {
    piece += "<text:p>";
    AppendMarkupText(piece, text);
    piece += "</text:p>";
  }
  piece += "</table:table-cell>";
  // A cell from column 2 to 4 is followed by two covered cells, one in a single column by none. In
  // a PlainLine row no covered cells are added.
  if (cell && !row->PlainLine) Covered(piece, cell->ColTo - cell->ColFrom, false);
}

void RowEnd(TVirRow*, DStr& piece, DStr& result) {
  TODSFile& f = WritingFile();
  piece += "</table:table-row>";
  // Counted before the tests below, so SheetRow is now this row's own number.
  ++f.SheetRow;
  StartByOffset(f, f.SheetRow);
  // The piece has not been appended yet, so the end of the result lies just before this row and
  // the tag encloses it. The same holds for the row groups RowStart opened in the piece.
  if (f.HeaderFirst == f.SheetRow || LayerStart(f)) {
    OpenHeaderRows(f, result, result.size());
    if (f.HeaderFirst == f.SheetRow) f.HeaderFirst = 0;
    else f.HeaderFirstLayer = glNone;
  }
  result += piece;
  // Tested after the piece was appended, so the last header row stays inside the tag.
  if (f.HeaderLast == f.SheetRow) {
    CloseHeaderRows(f, result, result.size());
    f.HeaderLast = 0;
  }
}

void RowsDone(TVirRow*, DStr& result) {
  TODSFile& f = WritingFile();
  // Only when a layer's rows are done is SheetRow its last row. With an offset the end becomes a
  // row number that a later row meets; without one the header rows close right here.
  if (EndByOffset(f, f.SheetRow) || !LayerEnd(f)) return;
  CloseHeaderRows(f, result, result.size());
  f.HeaderLastLayer = glNone;
}

}  // namespace

void TODSFile::Reset() {
  // The whole state is overwritten with defaults, so the owning form is saved and put back.
  // Writing becomes null too, so a reset in the middle of a table would switch off the height
  // rules for its remaining rows.
  TRF* form = Form;
  *this = TODSFile();
  Form = form;
}

TODSFile& ODSFile(TRF* rf) {
  if (!rf->SheetFileOutput) {
    // The custom deleter clears gWriting when it points to this state; otherwise a row written
    // after the form has gone would use freed memory.
    rf->SheetFileOutput = std::shared_ptr<TODSFile>(new TODSFile, [](TODSFile* f) {
      if (gWriting == f) gWriting = nullptr;
      delete f;
    });
    static_cast<TODSFile*>(rf->SheetFileOutput.get())->Form = rf;
  }
  // Every call makes this form current, not only the first one. Calling it for another form in the
  // middle of a table would send the following rows' state there.
  gWriting = static_cast<TODSFile*>(rf->SheetFileOutput.get());
  return *gWriting;
}

void InstallODSRowWriter() {
  SheetRowODS.RowStart = RowStart;
  SheetRowODS.Cell = Cell;
  // The row writer's element has no blank flag, so it is fixed here; the cells skipped before a
  // cell are written by Cell itself.
  SheetRowODS.Covered = [](DStr& piece, int count) { Covered(piece, count, false); };
  SheetRowODS.RowEnd = RowEnd;
  SheetRowODS.RowsDone = RowsDone;
}

// Gives the kind and leaves the value text empty whenever the kind is 0. The column and its
// ValueRef are read without a test and must be set; an empty or null value has no type.
int SetODSValue(const TCol* col, DStr& value) {
  value.clear();
  const Variant& v = *col->ValueRef;
  if (v.IsEmpty() || v.IsNull()) return 0;
  try {
    switch (FieldTypeKind(col->FieldKind)) {
      case ftInteger:
      case ftFloat: {
        const double d = v.AsDouble();
        // Infinity and NaN have no place in a number attribute, so such a cell shows its text
        // only.
        if (!std::isfinite(d)) return 0;
        AppendFloatDot(value, d);  // into the caller's buffer: no text of its own per cell
        return 6;
      }
      case ftBoolean: value = v.AsBoolean() ? "true" : "false"; return 5;
      case ftDateTime: {
        const double dt = v.AsDateTime();
        if (!std::isfinite(dt)) return 0;
        int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDate(dt, y, m, d);
        DecodeTime(dt, h, n, s, ms);
        char buf[32];
        // The time part is left out when hour, minute and second are all zero. Milliseconds are
        // decoded but not written and do not count here, so a moment 0.4 seconds after midnight
        // comes out as a date alone.
        const int len = h || n || s
                            ? std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, h, n, s)
                            : std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        // Checked before the buffer is copied, so a year outside 1 to 9999 leaves the value empty
        // and the cell untyped.
        if (len <= 0 || y < 1 || y > 9999) return 0;
        value.assign(buf, static_cast<std::size_t>(len));
        return 11;
      }
      default: return 0;
    }
  } catch (const Exception&) {
    // The failure may come after part of the value was written, and kind 0 promises an empty text.
    value.clear();
    return 0;  // a value that does not read as its type is written as text only
  }
}

// Widths are twips, 20 to the point: 15 twips, solid and without a colour, on the left side give
// fo:border-left="0.75PT solid #000000".
void ODSBorder(DStr& result, DView side, int widthTwips, TLineStyle style, TRepColor color) {
  if (!result.empty()) result += ' ';
  result += "fo:border-";
  result += side;
  result += "=\"";
  if (widthTwips <= 0) {
    // Written out rather than omitted, since an absent border would be inherited from the parent
    // style.
    result += "none\"";
    return;
  }
  result += FloatToStrDot(widthTwips / 20.0);
  result += "PT ";
  // One blank before the colour: with two LibreOffice reads every border colour as black.
  switch (style) {
    // A border with a width but no line style is drawn solid; the width alone decides whether
    // there is a border.
    case lsNone: case lsSolid: result += "solid"; break;
    case lsHair: case lsWave: result += "dotted"; break;
    case lsDotted: result += "dashed"; break;
    case lsDotDotDash: result += "dash-dot-dot"; break;
    case lsDotDash: result += "dash-dot"; break;
    case lsDashed: result += "fine-dashed"; break;
    default: result += "double-thin"; break;
  }
  result += " #";
  result += HasColor(color) ? ColorToRRGGBB(color) : DStr("000000");
  result += '"';
}

void ODSTextProperties(DStr& result, const TCellProp& prop) {
  DStr p;
  if (!prop.FontName.empty()) Attr(p, "style:font-name", EscapeXmlText(prop.FontName));
  // FontSize counts half points: 21 gives 10.5pt. Zero or less leaves the size to the parent
  // style.
  if (prop.FontSize > 0) Attr(p, "fo:font-size", FloatToStrDot(prop.FontSize * 0.5) + "pt");
  if (HasColor(prop.FontColor)) Attr(p, "fo:color", "#" + ColorToRRGGBB(prop.FontColor));
  // Once a font style is set, the plain values are written as well, so that a style set to not
  // bold overrides a bold parent.
  if (prop.FontStyleSet) {
    Attr(p, "fo:font-weight", prop.FontStyle.Contains(dfsBold) ? "bold" : "normal");
    Attr(p, "fo:font-style", prop.FontStyle.Contains(dfsItalic) ? "italic" : "normal");
    if (prop.FontStyle.Contains(dfsUnderline))
      p += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
           "style:text-underline-color=\"font-color\"";
    else
      Attr(p, "style:text-underline-style", "none");
  }
  // Without any property no element is written, so the caller need not test.
  if (p.empty()) return;
  result += "<style:text-properties ";
  result += p;
  result += "/>";
}

void ODSCellStyle(DStr& result, DView name, const TCellProp& prop) {
  result += "<style:style style:name=\"";
  result += name;
  result += "\" style:family=\"table-cell\"";
  // "Default" is the root of the cell styles and cannot be its own parent.
  if (name != "Default") result += " style:parent-style-name=\"Default\"";
  // FormatText is used here as the name of a data style, so a style of that name has to be among
  // the DataStyles that WriteODSHead writes.
  if (!prop.FormatText.empty()) {
    result += " style:data-style-name=\"";
    result += EscapeXmlText(prop.FormatText);
    result += '"';
  }
  result += '>';
  ODSTextProperties(result, prop);
  DStr cell;
  const TBorders& b = prop.Borders;
  // The Styles and Colors arrays run left, top, right, bottom; keep the indexes in step with the
  // named widths.
  ODSBorder(cell, "left", b.Widths.Left, b.Styles[0], b.Colors[0]);
  ODSBorder(cell, "top", b.Widths.Top, b.Styles[1], b.Colors[1]);
  ODSBorder(cell, "right", b.Widths.Right, b.Styles[2], b.Colors[2]);
  ODSBorder(cell, "bottom", b.Widths.Bottom, b.Styles[3], b.Colors[3]);
  if (HasColor(prop.BgColor)) Attr(cell, "fo:background-color", "#" + ColorToRRGGBB(prop.BgColor));
  if (prop.VAlign > vaNone)
    Attr(cell, "style:vertical-align", prop.VAlign == vaMiddle ? "middle" : prop.VAlign == vaBottom ? "bottom" : "top");
  if (prop.Wrap != wNoSet) Attr(cell, "fo:wrap-option", prop.Wrap == wWrap ? "wrap" : "no-wrap");
  // -32768 marks a rotation that was not set; 0 is left out too, as the text is then upright
  // anyway.
  if (prop.Rotation != -32768 && prop.Rotation != 0) Attr(cell, "style:rotation-angle", DIntToStr(prop.Rotation));
  result += "<style:table-cell-properties ";
  result += cell;
  result += "/>";
  if (prop.HAlign > haNone) {
    result += "<style:paragraph-properties fo:text-align=\"";
    result += prop.HAlign == haCenter ? "center" : prop.HAlign == haRight ? "end" : "left";
    result += "\"/>";
  }
  result += "</style:style>";
}

void ODSSheetSettings(TRF* rf, int freezeRows, DStr& result) {
  ConfigItem(result, "ShowGrid", "boolean", Bool(rf->ShowGrid));
  if (rf->Zoom > 0) ConfigItem(result, "ZoomValue", "int", DIntToStr(rf->Zoom));
  const int cols = rf->CurPart ? rf->CurPart->FreezeColsCount : 0;
  if (cols > 0) {
    // With 3 frozen columns both positions are 3: columns count from zero there, so 3 is the first
    // one that scrolls. The rows below work the same way.
    ConfigItem(result, "HorizontalSplitMode", "short", "2");
    ConfigItem(result, "HorizontalSplitPosition", "int", DIntToStr(cols));
    ConfigItem(result, "PositionRight", "int", DIntToStr(cols));
  }
  if (freezeRows > 0) {
    ConfigItem(result, "VerticalSplitMode", "short", "2");
    ConfigItem(result, "VerticalSplitPosition", "int", DIntToStr(freezeRows));
    ConfigItem(result, "PositionBottom", "int", DIntToStr(freezeRows));
  }
}

void ODSPageLayoutProperties(TRF* rf, DStr& result) {
  DStr p;
  // A scale below 1 means fitting to a number of pages, where a zero width or height leaves that
  // direction free. Otherwise 80 gives style:scale-to="80%".
  if (rf->PrintScale < 1) {
    if (rf->FitWidth > 0) Attr(p, "loext:scale-to-X", DIntToStr(rf->FitWidth));
    if (rf->FitHeight > 0) Attr(p, "loext:scale-to-Y", DIntToStr(rf->FitHeight));
  } else {
    Attr(p, "style:scale-to", DIntToStr(rf->PrintScale) + "%");
  }
  const THDalvoPages* pg = rf->HPages;
  const TMargs& m = pg->PageMargins;
  // A margin of 0 is a real one and is written; only a negative one counts as not given. 1440
  // twips become 25.4mm. The paper sizes below need to be above 0.
  if (m.Top >= 0) Attr(p, "fo:margin-top", TwipsToMm(m.Top) + "mm");
  if (m.Bottom >= 0) Attr(p, "fo:margin-bottom", TwipsToMm(m.Bottom) + "mm");
  if (m.Left >= 0) Attr(p, "fo:margin-left", TwipsToMm(m.Left) + "mm");
  if (m.Right >= 0) Attr(p, "fo:margin-right", TwipsToMm(m.Right) + "mm");
  if (pg->Landscape) Attr(p, "style:print-orientation", "landscape");
  if (pg->PaperWidth > 0) Attr(p, "fo:page-width", TwipsToMm(pg->PaperWidth) + "mm");
  if (pg->PaperHeight > 0) Attr(p, "fo:page-height", TwipsToMm(pg->PaperHeight) + "mm");
  result += p;
}

void WriteODSColumns(const TMaskSubCols* mask, DView titleCols, DStr& result) {
  if (!mask) return;
  // "$A:$C" or "$B": the header columns; an end before the start or unreadable: none.
  int first = 0, last = 0;
  if (!titleCols.empty()) {
    auto column = [](DView letters) {
      while (!letters.empty() && letters.front() == '$') letters.remove_prefix(1);
      return LettersToColNum(letters, 0);
    };
    const std::size_t colon = titleCols.find(':');
    first = column(titleCols.substr(0, colon));
    last = colon == DView::npos ? first : column(titleCols.substr(colon + 1));
    if (last < first || last < 1) first = last = 0;
    // The closing tag is written when the loop reaches column last, so the range may not go past
    // the mask: with 5 columns, "$B:$H" ends at 5.
    last = std::min(last, mask->Count());
  }
  // Column groups nest inside the header columns or around them, never across: inside, the
  // groups of the columns before them stay open and close after them.
  int level = 0, base = 0;
  bool inHeader = false;
  for (int i = 0; i < mask->Count(); ++i) {
    const TMaskSubCol* m = mask->GetItem(i);
    if (i + 1 == first) {
      result += "<table:table-header-columns>";
      inHeader = true;
      base = level;
    }
    // Example: levels 1, 2, 0 with header columns 2 to 3. Column 1 opens a group, the header
    // starts with base 1, column 2 opens a second group, and column 3 goes back only to level 1.
    // The header then ends, and the first group closes after the loop, so the tags nest.
    const int l = std::max<int>(m->OutlineLevel, inHeader ? base : 0);
    for (; level < l; ++level) result += "<table:table-column-group>";
    for (; level > l; --level) result += "</table:table-column-group>";
    result += "<table:table-column";
    if (!m->Visible) result += " table:visibility=\"collapse\"";
    if (m->Width >= 0) {
      // The number is the column's index in the mask, from 0; WriteODSHead declares the width
      // styles under the same names.
      result += " table:style-name=\"rco";
      AppendInt(result, i);
      result += '"';
    }
    result += "/>";
    // Groups opened inside the header close before it does, down to the level it began with.
    if (i + 1 == last) {
      for (; level > base; --level) result += "</table:table-column-group>";
      result += "</table:table-header-columns>";
      inHeader = false;
    }
  }
  for (; level > 0; --level) result += "</table:table-column-group>";
}

void WriteODSTableStart(TRF* rf, DView sheetName, const TMaskSubCols* mask, DView titleCols, DStr& result) {
  TODSFile& f = ODSFile(rf);
  result += "<table:calculation-settings table:automatic-find-labels=\"false\" ";
  if (rf->CurPart) result += rf->CurPart->TableAttrs;
  result += "/>";
  DStr name(sheetName);
  // The count is taken before this sheet is added, so the first unnamed sheet is "Sheet 1".
  if (name.empty()) name = "Sheet " + DIntToStr(rf->SheetNames->Count() + 1);
  f.SheetName = rf->SheetNames->AddUnique(name);
  f.Writing = rf;
  result += "<table:table table:name=\"";
  result += EscapeXmlText(f.SheetName);
  result += "\" table:style-name=\"ta";
  // Now the sheet is counted, so the first table gets "ta1". WriteODSTableEnd takes the same count
  // for the "ta", "pm" and "mp" names, so no sheet name may be added while a table is open.
  AppendInt(result, rf->SheetNames->Count());
  result += "\">";
  // Filled once, by the first table that has a mask; later tables leave the widths as they are.
  if (mask && f.ColumnWidths.empty())
    for (int i = 0; i < mask->Count(); ++i) f.ColumnWidths.push_back(mask->GetItem(i)->Width);
  WriteODSColumns(mask, titleCols, result);
  f.SheetRow = 0;
  // A row number applies only when no layer is given, and an offset only when one is, so the two
  // ways of giving header rows do not mix.
  f.HeaderFirst = rf->ThroughRowsFirstLayer == glNone ? rf->ThroughRowsFirst : 0;
  f.HeaderLast = rf->ThroughRowsLastLayer == glNone ? rf->ThroughRowsLast : 0;
  f.HeaderFirstOffset = rf->ThroughRowsFirstLayer == glNone ? 0 : rf->ThroughRowsFirstOffset;
  f.HeaderLastOffset = rf->ThroughRowsLastLayer == glNone ? 0 : rf->ThroughRowsLastOffset;
  f.HeaderState = 0;
}

void WriteODSTableEnd(TRF* rf, int freezeRows, DStr& result) {
  TODSFile& f = ODSFile(rf);
  // Header rows still open end with the table (an end past the last row, or never met).
  CloseHeaderRows(f, result, result.size());
  // A header end not met in this table is dropped, or it would close the next table's header rows.
  f.HeaderLastLayer = glNone;
  f.HeaderLast = 0;
  for (; f.RowGroupLevel > 0; --f.RowGroupLevel) result += "</table:table-row-group>\r\n";
  result += "</table:table>";
  // From here on rows no longer ask the form's height rules.
  f.Writing = nullptr;
  const int n = rf->SheetNames->Count();
  DStr items;
  ODSSheetSettings(rf, freezeRows, items);
  if (!items.empty()) {
    f.ViewEntries += "<config:config-item-map-entry config:name=\"";
    f.ViewEntries += EscapeXmlText(f.SheetName);
    f.ViewEntries += "\">\r\n";
    f.ViewEntries += items;
    f.ViewEntries += "\r\n</config:config-item-map-entry>\r\n";
  }
  const THDalvoPages* pg = rf->HPages;
  DStr layout;
  ODSPageLayoutProperties(rf, layout);
  if (!layout.empty()) {
    // Without text the result is an empty "<style:header-style/>". With text the space is put on
    // the side facing the sheet, below a header or above a footer, and a negative space counts as
    // 0.
    auto headerStyle = [&](DView name, DView side, bool has, int space) {
      DStr s = "<style:";
      s += name;
      if (!has) return s + "-style/>";
      s += "-style><style:header-footer-properties fo:min-height=\"4.99mm\" fo:margin-left=\"0mm\" fo:margin-right=\"0mm\" fo:margin-";
      s += side;
      s += "=\"";
      s += space >= 0 ? TwipsToMm(space) : DStr("0");
      s += "mm\"/></style:";
      s += name;
      s += "-style>";
      return s;
    };
    f.SheetStyles += "<style:style style:name=\"ta" + DIntToStr(n) + "\" style:family=\"table\" style:master-page-name=\"mp" +
                     DIntToStr(n) + "\"></style:style><style:page-layout style:name=\"pm" + DIntToStr(n) + "\">\r\n" +
                     "<style:page-layout-properties " + layout + "/>\r\n" +
                     headerStyle("header", "bottom", !pg->HeaderText.empty(), pg->HeaderSpace) +
                     headerStyle("footer", "top", !pg->FooterText.empty(), pg->FooterSpace) + "</style:page-layout>\r\n";
  }
  // Header and footer are plain texts: paragraphs of escaped text.
  auto paragraph = [](DView text) { return text.empty() ? DStr() : "<text:p>" + EscapeXmlText(text) + "</text:p>"; };
  // Sized by the sheet count, so the texts of sheet n stand at n - 1, where WriteODSHead reads
  // them.
  f.HeadersFooters.resize(static_cast<std::size_t>(std::max(n, 0)));
  if (n > 0) f.HeadersFooters[static_cast<std::size_t>(n - 1)] = {paragraph(pg->HeaderText), paragraph(pg->FooterText)};
}

void ODSTextPiece(TRF* rf, DStr& piece, bool hidden) {
  TODSFile& f = ODSFile(rf);
  if (hidden) HideODSRows(piece);
  // Taken before counting: after 4 rows a piece of 3 begins at row 5 and leaves SheetRow at 7.
  const int first = f.SheetRow + 1;
  f.SheetRow += CountOutputRows(true, piece);
  // The single | makes both calls run. With || a start turned into a number would leave an end on
  // the same layer unconverted.
  const bool byOffset = StartByOffset(f, first) | EndByOffset(f, f.SheetRow);
  if (!byOffset && LayerStart(f)) {
    OpenHeaderRows(f, piece, 0);
    f.HeaderFirstLayer = glNone;
    return;
  }
  if (!byOffset && LayerEnd(f)) {
    CloseHeaderRows(f, piece, piece.size());
    f.HeaderLastLayer = glNone;
    return;
  }
  // Also places the numbers just made from an offset when they fall in this piece: first row 5 and
  // offset 1 put the start before row 6.
  ApplyHeaderRows(f, piece, first);
}

void HideODSRows(DStr& piece) {
  static constexpr DView kRow = "<table:table-row";
  static constexpr DView kVisibility = "table:visibility=\"";
  for (std::size_t at = piece.find(kRow); at != DStr::npos; at = piece.find(kRow, at)) {
    at += kRow.size();
    // "<table:table-rows>" and "<table:table-row-group>" are other elements.
    if (at < piece.size() && piece[at] != ' ' && piece[at] != '>' && piece[at] != '/' && piece[at] != '\r' && piece[at] != '\n' && piece[at] != '\t') continue;
    // Only the start tag is looked at, so a visibility inside the row's cells is left alone. A tag
    // cut off at the end of the piece stops the work.
    const std::size_t close = piece.find('>', at);
    if (close == DStr::npos) return;
    const std::size_t v = DView(piece.data() + at, close - at).find(kVisibility);
    if (v == DView::npos) {
      piece.insert(at, " table:visibility=\"collapse\"");
      continue;
    }
    // A row already given a visibility gets the hidden one: an attribute written twice is no XML.
    const std::size_t value = at + v + kVisibility.size();
    const std::size_t end = piece.find('"', value);
    if (end == DStr::npos || end > close) return;
    piece.replace(value, end - value, "collapse");
  }
}

// A row without cells whose style carries the break; WriteODSHead declares that style under this
// exact name.
DStr ODSRowPageBreak() { return "<table:table-row table:style-name=\"rowPageBreak\"></table:table-row>"; }

DStr WriteODSHead(TRF* rf) {
  TODSFile& f = ODSFile(rf);
  DStr h = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  h += "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
       " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
       " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
       " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
       " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
       " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
       " xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
       " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
       " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
       " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\""
       " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
       " xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\""
       " xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\" xmlns:math=\"http://www.w3.org/1998/Math/MathML\""
       " xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\""
       " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\""
       " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" xmlns:ooo=\"http://openoffice.org/2004/office\""
       " xmlns:ooow=\"http://openoffice.org/2004/writer\" xmlns:oooc=\"http://openoffice.org/2004/calc\""
       " xmlns:dom=\"http://www.w3.org/2001/xml-events\" xmlns:xforms=\"http://www.w3.org/2002/xforms\""
       " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
       " xmlns:rpt=\"http://openoffice.org/2005/report\" xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
       " xmlns:xhtml=\"http://www.w3.org/1999/xhtml\" xmlns:grddl=\"http://www.w3.org/2003/g/data-view#\""
       " xmlns:tableooo=\"http://openoffice.org/2009/table\""
       " xmlns:drawooo=\"http://openoffice.org/2010/draw\""
       " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\""
       " xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\""
       " xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\""
       " xmlns:formx=\"urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0\""
       " xmlns:css3t=\"http://www.w3.org/TR/css3-text/\""
       " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\r\n";
  // Settings.
  h += "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
       "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
       "<config:config-item-map-named config:name=\"Tables\">\r\n";
  h += f.ViewEntries;
  h += "</config:config-item-map-named>\r\n";
  DStr global;
  // A given setting wins; otherwise the tabs show only when there is more than one sheet.
  ConfigItem(global, "HasSheetTabs", "boolean", Bool(rf->TabsGiven ? rf->TabsShown : rf->SheetNames->Count() > 1));
  ConfigItem(global, "HasColumnRowHeaders", "boolean", Bool(rf->ShowHeadings));
  ConfigItem(global, "ShowPageBreakPreview", "boolean", Bool(rf->ViewMode == 1));
  h += global;
  h += "\r\n</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings>\r\n";
  // Styles.
  const TRepStyles* cells = rf->CellStyles;
  if (!f.ColumnWidths.empty() || cells->Count() > 0) {
    // The set declares each font once and in a steady order. The default font and those of
    // calculated styles go in; a style with ready text adds none.
    std::set<DStr> fonts;
    fonts.insert(rf->DefFontName);
    for (const TRepStyles* list : {rf->CellStyles, rf->TextStyles})
      for (int i = 0; i < list->Count(); ++i)
        if (const TRepStyle* s = list->GetItem(i); s->Kind == rstCalc && !s->Prop.FontName.empty()) fonts.insert(s->Prop.FontName);
    DStr faces;
    for (const DStr& name : fonts) {
      if (name.empty()) continue;
      if (!faces.empty()) faces += "\r\n";
      const DStr n = EscapeXmlText(name);
      faces += "<style:font-face style:name=\"" + n + "\" svg:font-family=\"" + n + "\"/>\r\n";
    }
    if (!faces.empty()) h += "<office:font-face-decls>\r\n" + faces + "</office:font-face-decls>\r\n";
    h += "<office:automatic-styles>";
    for (std::size_t i = 0; i < f.ColumnWidths.size(); ++i) {
      if (i > 0) h += "\r\n";
      h += "<style:style style:name=\"rco" + DIntToStr(static_cast<int>(i)) +
           "\" style:family=\"table-column\"><style:table-column-properties";
      if (f.ColumnWidths[i] >= 0) h += " style:column-width=\"" + TwipsToMm(f.ColumnWidths[i]) + "mm\"";
      h += "/></style:style>";
    }
    h += "\r\n";
    h += RowStyle("rowPageBreak", true, -1) + "\r\n";
    h += RowStyle("RD", false, -1) + "\r\n";
    for (const auto& [name, text] : f.HeightRowStyles) h += text + "\r\n";
    for (int i = 0; i < cells->Count(); ++i) {
      const TRepStyle* s = cells->GetItem(i);
      // A calculated style is built from its properties; any other already holds its finished XML,
      // which is copied unescaped.
      if (s->Kind == rstCalc) ODSCellStyle(h, s->Name, s->Prop);
      else h += s->Text;
      h += "\r\n";
    }
    for (int i = 0; i < rf->TextStyles->Count(); ++i) {
      const TRepStyle* s = rf->TextStyles->GetItem(i);
      if (s->Kind != rstCalc) {
        h += s->Text;
      } else {
        h += "<style:style style:name=\"" + s->Name + "\" style:family=\"text\">";
        ODSTextProperties(h, s->Prop);
        h += "</style:style>";
      }
      h += "\r\n";
    }
    for (int i = 0; i < rf->DataStyles->Count(); ++i) {
      if (i > 0) h += "\r\n";
      h += rf->DataStyles->GetItem(i)->Text;
    }
    h += "\r\n";
    h += f.SheetStyles;
    h += "\r\n</office:automatic-styles>\r\n";
  }
  h += "<office:master-styles>";
  // Master page "mp" n leads to page layout "pm" n, and the table style "ta" n names that master
  // page, so all three must count sheets alike.
  for (int n = 1; n <= rf->SheetNames->Count(); ++n) {
    h += "\r\n<style:master-page style:name=\"mp" + DIntToStr(n) + "\" style:page-layout-name=\"pm" + DIntToStr(n) + "\">";
    // The list is as long as the last closed table made it; a sheet beyond it gets a master page
    // without header and footer.
    if (static_cast<std::size_t>(n) <= f.HeadersFooters.size()) {
      const auto& hf = f.HeadersFooters[static_cast<std::size_t>(n - 1)];
      h += "<style:header>" + hf.first + "</style:header><style:footer>" + hf.second + "</style:footer>";
    }
    h += "</style:master-page>";
  }
  // Body and spreadsheet stay open: the tables follow this text, and their closing tags belong to
  // whoever writes the file's end.
  h += "\r\n</office:master-styles>\r\n<office:body><office:spreadsheet>\r\n";
  return h;
}

}  // namespace qor
