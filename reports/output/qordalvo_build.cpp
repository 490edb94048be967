#include "reports/output/qordalvo_build.h"
#include "reports/output/qordalvo_progress.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/language/qordalvo_textmarkup.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_crosses.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_packvars.h"
#include "reports/model/qordalvo_records.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_savettl.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_marks.h"
#include "reports/output/qordalvo_fods.h"
#include "reports/output/qordalvo_hexcel.h"
#include "reports/output/qordalvo_html.h"
#include "reports/output/qordalvo_layout.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_rowspans.h"
#include "reports/output/qordalvo_rtfout.h"
#include "reports/output/qordalvo_sheetrow.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

// ---- the passes

namespace {

bool IsMarkupOutput(TRepType t) { return t == rtExcel || t == rtHTML || t == rtRTF || t == rtHExcel || t == rtFlatODS; }

// A spreadsheet keeps hidden columns as hidden sheet columns.
bool KeepsHiddenColumns(const TRF* rf) { return rf->RepType == rtHExcel || rf->RepType == rtFlatODS; }

// The kind of the last piece written: break routines write nothing after nothing or after a
// page break.
enum TPieceKind { pkNone, pkText, pkTable, pkStruct, pkPageBreak, pkNewFile };

// The output of the file being written: one spool per horizontal page of the run form.
struct TFileOut {
  TRF* Form = nullptr;
  std::vector<std::unique_ptr<TDocWriter>> Pages;
  int LastKind = pkNone;
  bool StickPending = false;
  // COPY: the first page's pieces of the group being repeated (one group at most).
  bool Collecting = false;
  std::vector<std::pair<DStr, int>> CopyBuffer;
  DStr CopyBetween;
  // RTF: the page setup of the section being written, and a page break waiting for the next
  // section or page start.
  DStr PageSetup;
  bool PageBreakPending = false;
  // The group layer being written (SetCurrentLayer); Excel-flavoured HTML: the sheet being written.
  TGroupLayer Layer = glNone;
  TExcelSheet Sheet;
  TDocWriter& Page(std::size_t i) {
    while (Pages.size() <= i) {
      Pages.push_back(std::make_unique<TDocWriter>());
      Pages.back()->SetUtf8(Form->RepType == rtFlatODS);
      if (Form->RepType == rtFlatODS) InstallODSRowWriter();
      Pages.back()->Open();
    }
    return *Pages[i];
  }
};

// The rows of one horizontal page of a part: mask columns, the body row and per level its head
// row and totals row.
struct TPageRows {
  TAutoFree<TMaskSubCols> Mask{New<TMaskSubCols>()};
  std::vector<TCol*> Shown;
  TAutoFree<TVirRow> Body;
  std::vector<std::unique_ptr<TVirRow>> Heads, NumCols, Totals;
  // The blank-row template (markup): the full-width row a text inside the table is written in.
  std::unique_ptr<TVirRow> Line;
  DStr LineText;
  std::deque<DStr> NumTexts;     // the shown columns' numbers
  std::deque<DStr> TotalTexts;   // one per shown column
  std::vector<DStr> LegendTexts;  // one per level
  // The captions of the unions placed on the page (every level's head row shows them), with the
  // width of their columns.
  struct TUnionText {
    TUnionCol* Union;
    int Width;
    DStr Text;
  };
  std::deque<TUnionText> UnionTexts;
  std::deque<TCellProp> Props;
  std::deque<PCellProp> PropRefs;
};

// The build state of one report part, kept while a part hands over to another.
struct TPartOut {
  std::vector<std::unique_ptr<TPageRows>> Pages;
  std::deque<DStr> Captions;
  bool RowVisible = false, RowShown = false;
  int RowOutline = 0;  // the spreadsheet outline level of the current body row
  bool ReadFirst = true, FirstRow = true, PartSwitch = false;
  bool Suspended = false, StoppedInEnd = false;
  int StopLevel = -1;
  bool SaveTotals = false, NeedsPreview = false, AutoWidth = false;
  TSaveTotals Saved;
  TPackVarsState PackVars;
  int BodyRows = 0;
  // Per level, per text slot of the level: where its text goes (in the table, in a row of its own).
  std::vector<std::array<TInTableType, 12>> TextInTable;
};

// The file being written by the run form, nil when none is open.
TFileOut* OpenFile(TRF* rf) { return static_cast<TFileOut*>(rf->FileOutput.get()); }

TPartOut& PartOut(TReportPart* part) {
  if (!part->BuildOutput) part->BuildOutput = std::make_shared<TPartOut>();
  return *static_cast<TPartOut*>(part->BuildOutput.get());
}

TFileOut& FileOut(TRF* rf) {
  if (!rf->FileOutput) {
    auto f = std::make_shared<TFileOut>();
    f->Form = rf;
    if (rf->ContinuesFile) f->LastKind = pkText;
    rf->FileOutput = std::move(f);
  }
  return *OpenFile(rf);
}

// A compiled text shared by the positions that hold it; nil for an empty text.
std::shared_ptr<TFormatCommands> CompileShared(TRF* rf, DView text, bool altEscape = false) {
  TFormatCommands* list = CompileFormatString(text, rf, false, false, altEscape, false, false);
  if (!list) return nullptr;
  return std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
}

// A frame's text with its styles taken into the report's (markup: renamed classes, renumbered
// colours and fonts); empty for a name no frame has.
DStr FrameText(TRF* rf, DView name) {
  const TReportFrame* f = rf->Frames->FindByName(name);
  if (!f) return DStr();
  DStr text = f->Text;
  if (!f->Text2.empty()) ImportFrameStyles(rf->RepType, text, f->Text2, rf->Colors, rf->TextSizes, rf->CellStyles);
  return text;
}

// RTF: the lines of a level text are paragraphs (the blank ends the control word).
DStr JoinLinesForRTF(DView text) {
  DStr r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      r += "\\par ";
    } else {
      r += text[i];
    }
  }
  return r;
}

// The head and tail texts of every level: frames by name resolved to their texts, equal texts
// of a level compiled once; RTF texts with their lines joined as paragraphs. Then where each text
// is written: HTML and the spreadsheet formats inside the table, in a row of their own, except a
// frame drawn as a frame (FRAMECOVER), which brings its own rows; with NEWHEADBY the texts before
// the heads and after the tails of the levels outside the new tables stand between the tables.
// RTF and text write them outside the table.
void PrepareLayerTexts(TRF* rf, TReportPart* part, TPartOut& po) {
  TGroupBys* levels = part->GroupBys;
  const bool rtf = rf->RepType == rtRTF;
  const bool sheets = rf->RepType == rtHExcel || rf->RepType == rtFlatODS;
  std::map<DStr, DStr> frames;
  // Spreadsheets: the mask columns frames declare, by sequel position, tails first, level.
  std::vector<std::pair<std::array<int, 3>, std::vector<TSheetMaskCol>>> declared;
  po.TextInTable.assign(static_cast<std::size_t>(levels->Count()), {});
  const int newTable = levels->NewTableLevelIndex(*part->GroupState);
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    std::vector<std::pair<DStr, std::shared_ptr<TFormatCommands>>> done;
    for (std::size_t k = 0; k < g->Texts.size(); ++k) {
      TFrmTextOrFrame& t = g->Texts[k];
      const TReportFrame* frame = t.IsFrameName && !t.Text.empty() ? rf->Frames->FindByName(t.Text) : nullptr;
      const auto kind = static_cast<TGroupTextKind>(k / 3);
      TInTableType& inTable = po.TextInTable[static_cast<std::size_t>(l)][k];
      switch (rf->RepType) {
        case rtHTML: case rtHExcel: case rtFlatODS:
          inTable = frame && frame->Flag2 ? ittInTableNoRow : ittInTableInRow;
          if (rf->RepType == rtHTML && inTable == ittInTableInRow && l < newTable &&
              (kind == gtkBeforeHead || kind == gtkAfterTail))
            inTable = ittNoTableNoRow;
          break;
        default: inTable = ittNoTableNoRow; break;
      }
      if (t.Frame || t.Text.empty()) continue;
      DStr text = t.Text;
      // A frame's styles are taken in once, however many texts name it.
      if (t.IsFrameName) {
        auto it = frames.find(text);
        if (it == frames.end()) {
          DStr own = FrameText(rf, text);
          std::vector<TSheetMaskCol> cols;
          std::size_t end = 0;
          // The list declares the sheet's columns: it is no content of the frame.
          if (sheets && THDalvoPages::ReadFrameMaskWidths(own, cols, end)) {
            own.erase(0, end);
            declared.push_back({{static_cast<int>(k % 3), kind >= gtkBeforeTail ? 0 : 1, l}, std::move(cols)});
          }
          it = frames.emplace(text, std::move(own)).first;
        }
        text = it->second;
      } else if (rtf) {
        text = JoinLinesForRTF(text);
      }
      // The newer frame keys escape with "^": a backslash of their text is a character.
      const bool altEscape = frame && !frame->Flag1;
      if (altEscape) text.insert(0, 1, '\0');  // the same text with the other escape is another
      for (const auto& [seen, compiled] : done)
        if (seen == text) t.Frame = compiled;
      if (!t.Frame) {
        t.Frame = CompileShared(rf, altEscape ? DView(text).substr(1) : DView(text), altEscape);
        done.emplace_back(text, t.Frame);
      }
    }
  }
  std::stable_sort(declared.begin(), declared.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& d : declared) rf->HPages->MergeSheetMaskCols(d.second);
}

DStr EvaluateFormatStringAt(TRF* rf, DView text, int width) {
  return EvaluateFormatString(text, rf, true, -1, width, -1, false, false);
}

// The caption of every column (CAP, else COLTITLE, else the field name) compiled once, when it is
// more than text.
void PrepareColumnCaptions(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->Caption.empty() && c->HorType == htHorBody) c->Caption = CrossBodyCaption(part, c);
    const DStr& text = c->Caption.empty() ? c->FieldName : c->Caption;
    c->CaptionCode.reset();
    if (text.find('[') == DStr::npos && text.find('\\') == DStr::npos) continue;
    // Captions are plain names: their literals are escaped for markup.
    if (TFormatCommands* list = CompileFormatString(text, rf, IsMarkupOutput(rf->RepType), false, false, true, false))
      c->CaptionCode.reset(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
  }
  if (part->GroupState->HasCrosses) PrepareCrossCaptions(rf, part);
}

DStr ColumnCaption(TRF* rf, TCol* c) {
  // A filler's cells close a cross's grid: no heading value, no caption.
  if (c->Hor && !c->Hor->Ready) return DStr();
  if (!c->CaptionCode) {
    DStr text = c->Caption.empty() ? c->FieldName : c->Caption;
    EscapeOutputText(rf, text);
    return text;
  }
  const TCurColScope current(rf, c);
  c->CaptionCode->Bind();
  return c->CaptionCode->Evaluate(0, 10, c->Width, true, nullptr, -1);
}


enum TLevelStyleKind { lsColor, lsBgColor, lsFont, lsSize, lsStyle, lsRotate, lsBorder, lsBorderColor, lsBorderStyle, lsMarg, lsNone };

TLevelStyleKind LevelStyleKind(int key) {
  switch (key) {
    case parHeadColor: case parTailColor: return lsColor;
    case parHeadBgColor: case parTailBgColor: return lsBgColor;
    case parHeadFont: case parTailFont: return lsFont;
    case parHeadSize: case parTailSize: return lsSize;
    case parHeadStyle: case parTailStyle: return lsStyle;
    case parHeadRotate: case parTailRotate: return lsRotate;
    case parHeadBorder: case parTailBorder: return lsBorder;
    case parHeadBorderColor: case parTailBorderColor: return lsBorderColor;
    case parHeadBorderStyle: case parTailBorderStyle: return lsBorderStyle;
    case parHeadMarg: case parTailMarg: return lsMarg;
    default: return lsNone;
  }
}

// The entries walked from the last: of each kind the first whose field list names the column
// sets the style, so the last one given wins.
void ApplyStyleKeys(TRF* rf, const std::vector<TLevelStyleKey>& keys, const TCol* c, TCellProp& p) {
  bool done[lsNone] = {};
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    const TLevelStyleKind kind = LevelStyleKind(it->Key);
    if (kind == lsNone || done[kind] || !ListNamesColumn(c, ExpandFormatString(rf, rf->GetParText(it->ArgPos)))) continue;
    done[kind] = true;
    const DStr v = ExpandFormatString(rf, rf->GetParText(it->ArgPos + 1));
    switch (kind) {
      case lsColor: SetCellPropColor(p, v); break;
      case lsBgColor: SetCellPropBgColor(p, v); break;
      case lsFont: SetCellPropFontName(p, v); break;
      case lsSize: SetCellPropFontSize(p, TrimmedBlanks(v)); break;
      case lsStyle: SetCellPropFontStyle(p, DView(v)); break;
      case lsRotate: p.Rotation = static_cast<std::int16_t>(DStrToIntDef(TrimmedBlanks(v), 0) % 360); break;
      case lsBorder: SetCellPropBorderWidth(p, TrimmedBlanks(v), it->Sides); break;
      case lsBorderColor: SetCellPropBorderColor(p, v, it->Sides); break;
      case lsBorderStyle: SetCellPropBorderStyle(p, TrimmedBlanks(v), it->Sides); break;
      case lsMarg: SetCellPropMargins(p, TrimmedBlanks(v), it->Sides); break;
      case lsNone: break;
    }
  }
}

// Deeper levels start from level 0's head and tail styles; the cell-style sub-keys of HEAD and
// TAIL show in markup only.
void ApplyLevelCellStyles(TRF* rf, TReportPart* part);

// Markup body cells without a font of their own take the report's default font and size, so that
// every cell names its font (RTF) and the style sheet needs no inherited one; the other rows' cells
// get it with their own copies of their styles.
void InitPartCellStyle(TRF* rf, TReportPart* part) {
  if (!IsMarkupOutput(rf->RepType)) return;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    for (TCellProp* p : {&c->BodyProp, &c->MarkProp, &c->LayerProp}) {
      if (p->FontName.empty()) p->FontName = rf->DefFontName;
      if (p->FontSize < 1) p->FontSize = rf->DefFontSize;
    }
  }
}

// RTF: the fonts and colours of every style a cell can take (mark cases included) join the report's
// tables before the first row is written (the default font first, so it is font 0).
void RegisterOutputStyles(TRF* rf, TReportPart* part) {
  auto font = [rf](const TCellProp& p) {
    if (!p.FontName.empty()) RTFFontNumberOf(rf->TextSizes, p.FontName);
  };
  auto colors = [rf](const TCellProp& p) {
    for (TRepColor c : {p.FontColor, p.BgColor, p.Borders.Colors[0], p.Borders.Colors[1], p.Borders.Colors[2], p.Borders.Colors[3]})
      if (c >= 0) rf->Colors->FindOrAdd(c);
  };
  auto reg = [&](const TCellProp& p) {
    if (rf->RepType == rtRTF) {
      font(p);
      colors(p);
    }
  };
  if (rf->RepType == rtRTF) RTFFontNumberOf(rf->TextSizes, rf->DefFontName);
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    reg(c->BodyProp);
    for (const TCellPropAndPointer& h : c->HeadProps) reg(h.Prop);
    for (const TCellProp& t : c->TailProps) reg(t);
    for (const TCellProp& t : c->TotalProps) reg(t);
  }
  for (int l = 0; l < part->GroupBys->Count(); ++l) {
    reg(part->GroupBys->GetItem(l)->LegendProp);
    reg(part->GroupBys->GetItem(l)->NumColsProp);
  }
  for (int i = 0; i < part->Unions->Count(); ++i) reg(part->Unions->GetItem(i)->Prop);
  // The span cell styles of ROWSPAN (the settings are still the run form's here).
  for (const TRowSpanPrevProp& r : rf->RowSpanSettings) reg(r.Style);
  // The looks of the marks' cases, whether a row will match them or not.
  for (int k = 0; k < part->Marks->Count(); ++k) {
    const TMark* m = part->Marks->GetItem(k);
    for (int j = 0; j < m->Cases->Count(); ++j) reg(m->Cases->GetItem(j)->Rec.CellProp);
    if (m->HasElse) reg(m->ElseCase.CellProp);
  }
  // Red negatives.
  if (rf->RepType == rtRTF) rf->Colors->FindOrAdd(255);
}

void ApplyLevelCellStyles(TRF* rf, TReportPart* part) {
  TGroupBys* levels = part->GroupBys;
  const bool markup = IsMarkupOutput(rf->RepType);
  for (int l = 0; l < levels->Count(); ++l) {
    const TGroupBy* g = levels->GetItem(l);
    const auto n = static_cast<std::size_t>(l);
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      if (c->HeadProps.size() <= n || c->TailProps.size() <= n) continue;
      if (l > 0) {
        c->HeadProps[n].Prop = c->HeadProps[0].Prop;
        c->TailProps[n] = c->TailProps[0];
      }
      if (!markup) continue;
      ApplyStyleKeys(rf, g->HeadStyleKeys, c, c->HeadProps[n].Prop);
      ApplyStyleKeys(rf, g->TailStyleKeys, c, c->TailProps[n]);
    }
  }
  rf->DefaultTextSize();
}

// Sources whose SQL text is a format string are opened again per record (REFRESHBY -1) or per
// group of their level.
void MarkReopenedSources(TRF* rf, TReportPart* part) {
  // The part's own sources, then the run form's extra ones, each set with its pair of flags.
  const auto mark = [rf, part](TDalvoDatas* datas, bool& perRecord, bool& perLevel) {
    for (int i = 0; i < datas->Count(); ++i) {
      const TDalvoData* d = datas->GetItem(i);
      if (!d->RefreshSQL || d->RefreshLevel < -1) continue;
      if (d->RefreshLevel == -1) {
        perRecord = true;
        continue;
      }
      if (d->RefreshLevel >= part->GroupBys->Count())
        ReportDalvoError(rf, recBadRefreshByGroupNum, {std::to_string(d->RefreshLevel)}, false);
      perLevel = true;
      part->GroupState->HasLevelSources = true;
    }
  };
  mark(part->Datas, part->ReopenPerRecord, part->ReopenPerLevel);
  mark(rf->OpenDatas, part->ExtraReopenPerRecord, part->ExtraReopenPerLevel);
}

bool HasCalcKindInPart(TReportPart* part, int kind) { return part->HasCalcKind(kind); }

// When a calculated column is computed (one rule, whatever the statements say): a row's columns
// of the row kind (FORALLROW) with the record, before the sources move on, so FieldVal reads the
// record the row is about; and every calculated column a statement read again names (a nested
// table per record or per level, a table opened apart per record or per level, through the
// columns their formulas name; every calculated column when one names its column only when it
// runs), whatever its kind, then too, so the statement runs with the value the column has for the
// row it is read for. Their own time skips them. A packed row computes its
// row columns once its records joined: there the levels' calculated keys and what the statements
// name are computed with each record (the row keeps its first record's), and a formula that names
// a column only when it runs widens that to every row column, so that no key is of half a record.
void CollectCalcBeforeMove(TRF* rf, TReportPart* part) {
  std::vector<TCol*>& early = part->CalcBeforeMove;
  early.clear();
  TGroupBys* levels = part->GroupBys;
  std::vector<TCol*> pending;
  if (part->ReopenPerLevel)
    for (int l = 1; l < levels->Count(); ++l)
      for (TCol* c : levels->GetItem(l)->KeyCols) pending.push_back(c);
  bool statementAtRunTime = false;
  auto named = [&](const TDalvoData* d) {
    if (!d->RefreshSQL || d->RefreshLevel < -1) return;
    for (int k = 0; k < d->RefreshSQL->Count(); ++k) {
      const TFormatCommand* item = d->RefreshSQL->Item(k);
      if (!item->Ref.Field.empty())
        if (TCol* c = part->Cols->FindByFieldRef(item->Ref.Source + "." + item->Ref.Field)) pending.push_back(c);
      if (item->Formula) {
        for (const DStr& ref : item->Formula->ColRefs)
          if (TCol* c = part->Cols->FindByFieldRef(ref)) pending.push_back(c);
        statementAtRunTime = statementAtRunTime || item->Formula->NamesAtRunTime;
      }
    }
  };
  for (int i = 1; i < part->Datas->Count(); ++i) named(part->Datas->GetItem(i));
  for (int i = 0; i < rf->OpenDatas->Count(); ++i) named(rf->OpenDatas->GetItem(i));
  std::vector<const TCol*> names;
  bool atRunTime = statementAtRunTime;
  while (!pending.empty()) {
    TCol* c = pending.back();
    pending.pop_back();
    if (c->CalcProps.Source == tsData || c->CalcProps.Source == tsCalcConst || !c->CalcProps.Code ||
        std::find(names.begin(), names.end(), c) != names.end())
      continue;
    names.push_back(c);
    atRunTime = atRunTime || c->CalcProps.Code->NamesAtRunTime;
    for (const DStr& ref : c->CalcProps.Code->ColRefs)
      if (TCol* n = part->Cols->FindByFieldRef(ref)) pending.push_back(n);
  }
  for (int i = 0; i < part->CalcCols->Count(); ++i) {
    TCol* c = part->CalcCols->GetItem(i)->Col;
    if (!c || !c->CalcProps.Code) continue;
    const bool rowColumn = c->CalcProps.Source == tsCalcForAllRow_BeforeGroup;
    // A statement that names its column only when it runs could name any: every calculated
    // column is computed first then.
    if (std::find(names.begin(), names.end(), c) != names.end() || (rowColumn && (atRunTime || !part->Packing)) ||
        statementAtRunTime)
      early.push_back(c);
  }
}

void RunPreviewLoop(TRF* rf, TReportPart* part, struct TPartOut& po);

// The width a cell text takes in the output unit: characters in text; in markup the text measured
// in the cell's font (tags and control words skipped) plus the cell's margins.
int MeasureCellTextWidth(TRF* rf, const TCol* c, DView text) {
  if (!IsMarkupOutput(rf->RepType)) return TCol::TextCellWidth(text);
  const TCellProp& p = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
  const TTextSize* ts = p.TextSize ? p.TextSize : rf->DefaultTextSize();
  const std::int64_t w = rf->RepType == rtRTF ? RtfTextWidth(ts, p.Rotation, text) : HtmlTextWidth(ts, p.Rotation, text);
  const std::int64_t all = w + std::max<int>(p.Margins.Left, 0) + std::max<int>(p.Margins.Right, 0);
  return static_cast<int>(std::min<std::int64_t>(all, 1 << 24));
}

// The preview's measure of the current row's cells for the automatic widths.
void CollectAutoWidths(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->Exists && c->AutoWidth && (c->AutoWidthPercent == 100 || !c->ValueRef->IsNull()))
      c->AddMeasuredWidth(MeasureCellTextWidth(rf, c, c->OutText));
  }
}

DStr ApplyCase(TReportPart* part, DStr s) {
  if (part->LetterCase > 0) return UpperStr(s);
  if (part->LetterCase < 0) return LowerStr(s);
  return s;
}

// The only way pieces reach a page: letter case, line ends by STICK, the kind remembered.
void AppendPiece(TRF* rf, int page, DView text, int kind) {
  TReportPart* part = rf->CurPart;
  TFileOut& f = FileOut(rf);
  TDocWriter& w = f.Page(static_cast<std::size_t>(page));
  DStr casedText;
  if (part->LetterCase != 0) casedText = ApplyCase(part, DStr(text));
  const DView cased = part->LetterCase != 0 ? DView(casedText) : text;
  // RTF: the first table content after a page break starts with a paragraph of its own.
  if (page == 0 && kind != pkStruct && kind != f.LastKind && rf->RepType == rtRTF && f.LastKind == pkPageBreak &&
      kind == pkTable)
    w.WritePiece("\\par", part->LineEndEveryPiece || part->StickTail);
  // A form feed is a piece like any other: with its line end it stands on a line of its own.
  if (part->LineEndEveryPiece) {
    w.WritePiece(cased, true);
  } else if (part->StickTail) {
    if (f.StickPending) w.DropLastLineEnd();
    w.WritePiece(cased, true);
  } else {
    w.WritePiece(cased, false);
  }
  f.StickPending = false;
  if (page == 0 && kind != pkStruct) f.LastKind = kind;
  if (page == 0 && f.Collecting) f.CopyBuffer.emplace_back(DStr(text), kind);
}

PCellProp* OwnProp(TPageRows& pr, const TCellProp& p) {
  pr.Props.push_back(p);
  pr.PropRefs.push_back(&pr.Props.back());
  return &pr.PropRefs.back();
}

PCellProp* OwnProp(TPageRows& pr, THAlign h) {
  TCellProp p = DefaultCellProp;
  p.HAlign = h;
  p.VAlign = vaTop;
  return OwnProp(pr, p);
}

TCellProp WithDefaultFont(TRF* rf, TCellProp p) {
  if (p.FontName.empty()) p.FontName = rf->DefFontName;
  if (p.FontSize < 1) p.FontSize = rf->DefFontSize;
  return p;
}

// A cell's style for markup: the style given, aligned by align and in the report's default font
// where it leaves them unset.
TCellProp EffectiveCellStyle(TRF* rf, const TCellProp& style, THAlign align) {
  TCellProp p = WithDefaultFont(rf, style);
  if (p.HAlign == haNoSet || p.HAlign == haNone) p.HAlign = align;
  if (p.VAlign == vaNoSet || p.VAlign == vaNone) p.VAlign = vaTop;
  return p;
}

PCellProp* OwnProp(TRF* rf, TPageRows& pr, const TCellProp& style, THAlign align) {
  return OwnProp(pr, EffectiveCellStyle(rf, style, align));
}

const TCellProp& LevelProp(const std::vector<TCellPropAndPointer>& props, int level) {
  return static_cast<std::size_t>(level) < props.size() ? props[static_cast<std::size_t>(level)].Prop : DefaultCellProp;
}

const TCellProp& LevelProp(const std::vector<TCellProp>& props, int level) {
  return static_cast<std::size_t>(level) < props.size() ? props[static_cast<std::size_t>(level)] : DefaultCellProp;
}

// A totals cell's style: the level's TAIL style keys over the column keys' total layer (merged by
// the prepare pass).
const TCellProp& TotalCellStyle(const TCol* c, int level) { return LevelProp(c->TailProps, level); }

bool IsPresent(const TCol* c) { return c->Exists && !c->Hidden; }

// HTML draws the borders of neighbouring cells both: the left cell's right border becomes the
// wider of the two (with its line style and colour, as a browser collapses borders), and the right
// cell's left border goes.
void CollapseSideBorders(TCellProp& left, TCellProp& right) {
  TBorders& l = left.Borders;
  TBorders& r = right.Borders;
  if (r.Widths.Left < 0) return;
  if (l.Widths.Right < r.Widths.Left) {
    l.Widths.Right = r.Widths.Left;
    l.Styles[2] = r.Styles[0];
    l.Colors[2] = r.Colors[0];
  }
  r.Widths.Left = 0;
}

// A row's top border under a row whose bottom border is drawn already: only what is wider.
void CollapseTopBorder(TCellProp& below, const TCellProp& above) {
  const std::int16_t k = above.Borders.Widths.Bottom;
  if (k <= 0 || below.Borders.Widths.Top < 0) return;
  below.Borders.Widths.Top = below.Borders.Widths.Top > k ? static_cast<std::int16_t>(below.Borders.Widths.Top - k) : 0;
}

// The totals legend's style: its own over its first column's tail style, with the right border
// and margin of its last column where it leaves them unset. HTML collapses its borders with the
// body rows above it and with the totals cell before it, as the column borders do.
TCellProp PrepareLegendStyle(TRF* rf, TReportPart* part, const TGroupBy* g, int level) {
  const TCol* first = g->LegendFirst;
  const TCol* last = g->LegendLast;
  TCellProp r = g->LegendProp;
  if (first) MergeCellProps(rf->RepType, nullptr, r, g->LegendProp, TotalCellStyle(first, level));
  // What the legend's own keys leave unset, not what the first column gave: else the right border
  // would mix the first column's width with the last one's line style.
  if (last) {
    const TCellProp& l = TotalCellStyle(last, level);
    const TCellProp& own = g->LegendProp;
    if (own.Borders.Widths.Right < 0) r.Borders.Widths.Right = l.Borders.Widths.Right;
    if (own.Borders.Colors[2] == NoRepColor) r.Borders.Colors[2] = l.Borders.Colors[2];
    if (own.Borders.Styles[2] == TLineStyle{}) r.Borders.Styles[2] = l.Borders.Styles[2];
    if (own.Margins.Right < 0) r.Margins.Right = l.Margins.Right;
  }
  if (rf->RepType == rtRTF && !r.FontName.empty()) RTFFontNumberOf(rf->TextSizes, r.FontName);
  if (rf->RepType != rtHTML) return r;
  TCols* cols = part->Cols;
  const int from = first ? first->Index() : -1;
  const int to = last ? last->Index() : -1;
  // (Without a top border of its own the legend has its first column's tail top, collapsed already.)
  if (first && last && g->LegendProp.Borders.Widths.Top >= 0) {
    TCellProp above = DefaultCellProp;
    for (int i = from; i <= to && i < cols->Count(); ++i)
      above.Borders.Widths.Bottom = std::max(above.Borders.Widths.Bottom, cols->GetItem(i)->BodyProp.Borders.Widths.Bottom);
    CollapseTopBorder(r, above);
  }
  if (g->LegendFrom > 1 && first) {
    for (int i = from - 1; i >= 0; --i) {
      TCol* before = cols->GetItem(i);
      if (!IsPresent(before)) continue;
      if (static_cast<std::size_t>(level) < before->TailProps.size())
        CollapseSideBorders(before->TailProps[static_cast<std::size_t>(level)], r);
      break;
    }
  }
  return r;
}

TVirCellArgs CellArgs(TCol* c, std::pair<int, int> cells) {
  TVirCellArgs a;
  a.ColFrom = cells.first;
  a.ColTo = cells.second;
  a.Column = c;
  a.LeftSide = c->SepLeftText;
  a.RightSide = c->SepRightText;
  a.LeftExtra = static_cast<int>(c->SepLeftText.size());
  a.RightExtra = static_cast<int>(c->SepRightText.size());
  // Only a column an IFMORELINES rule names marks its row as one with separator cells.
  if (c->MoreLinesSides != TCol::NoMoreLinesRule) {
    a.AltSidesThreshold = c->MoreLinesSides;
    a.AltLeftSide = c->AltLeftSide;
    a.AltRightSide = c->AltRightSide;
  }
  if (c->MoreLinesSeps != TCol::NoMoreLinesRule) {
    a.SepThreshold = c->MoreLinesSeps;
    a.SepTop = c->MoreLinesTop;
    a.SepBottom = c->MoreLinesBottom;
  }
  return a;
}

bool HasTotal(const TCol* c) { return c->TotalType != ttNone && c->TotalType != ttCalcNotShow; }

// Column separators of plain text: the left from SEPLEFT, the right from SEPRIGHT, else the run
// form's separator; the last visible column keeps its right one only when SEPRIGHT named it or it
// belongs to a cross (its heading values' copies follow it). The separators are the columns'
// border widths, so that a page holds no more than its width.
void PrepareTextSeparators(TRF* rf, TReportPart* part) {
  TCols* cols = part->Cols;
  int last = -1;
  for (int i = 0; i < cols->Count(); ++i)
    if (cols->GetItem(i)->Exists && !cols->GetItem(i)->Hidden) last = i;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->SepRightGiven) {
      if (i != last || c->HorType != htSimpleField) c->SepRightText = rf->SepStr;
      else c->SepRightText.clear();
    }
    c->SepLeftWidth = static_cast<int>(c->SepLeftText.size());
    c->SepRightWidth = static_cast<int>(c->SepRightText.size());
  }
}

// Markup: every column's border widths (the widest of its level-0 head, body and total styles);
// for HTML the borders between neighbouring columns and between the body and the tails below it
// collapse into one; then the head and tail styles of every level join the style list in column
// order. The tail style of a level becomes the TAIL keys over the column keys' total layer here,
// so that the collapse works on what the totals cells show.
void PrepareMarkupBorders(TRF* rf, TReportPart* part) {
  TCols* cols = part->Cols;
  TGroupBys* levels = part->GroupBys;
  const auto levelCount = static_cast<std::size_t>(levels->Count());
  std::vector<TCol*> present;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    for (std::size_t l = 0; l < c->TailProps.size() && l < c->TotalProps.size(); ++l)
      MergeCellProps(rf->RepType, nullptr, c->TailProps[l], c->TailProps[l], c->TotalProps[l]);
    const TCellProp& head = LevelProp(c->HeadProps, 0);
    const TCellProp& tail = LevelProp(c->TailProps, 0);
    c->SepLeftWidth = std::max<int>({0, head.Borders.Widths.Left, c->BodyProp.Borders.Widths.Left, tail.Borders.Widths.Left});
    c->SepRightWidth = std::max<int>({0, head.Borders.Widths.Right, c->BodyProp.Borders.Widths.Right, tail.Borders.Widths.Right});
    // Separators are plain text's.
    c->SepLeftText.clear();
    c->SepRightText.clear();
    if (IsPresent(c)) present.push_back(c);
  }
  if (rf->RepType == rtHTML) {
    for (std::size_t i = 1; i < present.size(); ++i) {
      TCol* prev = present[i - 1];
      TCol* c = present[i];
      CollapseSideBorders(prev->BodyProp, c->BodyProp);
      for (std::size_t l = 0; l < levelCount; ++l) {
        if (l < prev->HeadProps.size() && l < c->HeadProps.size())
          CollapseSideBorders(prev->HeadProps[l].Prop, c->HeadProps[l].Prop);
        if (l < prev->TailProps.size() && l < c->TailProps.size()) CollapseSideBorders(prev->TailProps[l], c->TailProps[l]);
      }
    }
    // Tails follow the body rows directly up to the level whose groups start a new table; a text
    // before the tail stands between them.
    const TGroupPartState& st = *part->GroupState;
    for (TCol* c : present) {
      for (int l = levels->Count() - 1; l >= 0; --l) {
        const bool textBefore = levels->GetItem(l)->Text(gtkBeforeTail, stFirst).IsSet();
        if (!textBefore && static_cast<std::size_t>(l) < c->TailProps.size())
          CollapseTopBorder(c->TailProps[static_cast<std::size_t>(l)], c->BodyProp);
        if (levels->StartsNewTable(st, l)) break;
      }
      // Body rows stand on each other: the bottom border of the row above is the line between.
      if (c->BodyProp.Borders.Widths.Top > 0) c->BodyProp.Borders.Widths.Top = 0;
    }
  }
  // Class names follow the column order.
  for (int i = 0; i < cols->Count(); ++i) {
    const TCol* c = cols->GetItem(i);
    for (std::size_t l = 0; l < levelCount; ++l) {
      rf->CellStyles->AddCellStyle(EffectiveCellStyle(rf, LevelProp(c->HeadProps, static_cast<int>(l)), haCenter), 'r');
      rf->CellStyles->AddCellStyle(EffectiveCellStyle(rf, LevelProp(c->TailProps, static_cast<int>(l)), c->BodyProp.HAlign), 'r');
    }
  }
}

void PrepareColumnBorders(TRF* rf, TReportPart* part) {
  if (IsMarkupOutput(rf->RepType)) PrepareMarkupBorders(rf, part);
  else PrepareTextSeparators(rf, part);
}

// A row of the page in the run form's output format, with the report's styles, colours and fonts.
TVirRow* NewVirRow(TRF* rf, TReportPart* part, TPageRows& pr, DView top, DView bottom) {
  const bool text = !IsMarkupOutput(rf->RepType);
  return New<TVirRow>(text ? rtText : rf->RepType, text ? nullptr : rf->CellStyles, pr.Mask.get(), top, bottom,
                      part->LayoutOn, text ? nullptr : rf->Colors, text ? nullptr : rf->TextSizes);
}

std::unique_ptr<TVirRow> NewRow(TRF* rf, TReportPart* part, TPageRows& pr, DView top, DView bottom) {
  auto row = std::unique_ptr<TVirRow>(NewVirRow(rf, part, pr, top, bottom));
  row->HasTopSep = !top.empty();
  row->HasBottomSep = !bottom.empty();
  return row;
}

// The mask columns of a page's columns: each column takes its CellCount mask columns, with the
// fixed widths of MASKWIDTHES and the rest of its width shared among the others, the outline level
// and visibility of MASKLEVELS and MASKCOLS (mask columns numbered from 1) or else its own; then
// the mask columns those two keys name beyond them. The cells: the places of the columns' cells,
// one line of them.
std::vector<TCellPlace> AddPageMaskCols(TReportPart* part, TPageRows& pr, int page) {
  std::vector<TCellPlace> cells;
  TMaskSubCols* mask = pr.Mask.get();
  const TValOnDiaps* levels = part->MaskLevels;
  const TValOnDiaps* shown = part->MaskShown;
  for (TCol* c : pr.Shown) {
    const int first = mask->Count();
    const int count = std::clamp(c->CellCount, 1, TCol::MaxCellCount);
    const std::vector<int> widths = THDalvoPages::MaskColWidths(ColumnMaskWidth(c), count, first, part->MaskWidthes);
    for (int k = 0; k < count; ++k) {
      const int n = first + k + 1;
      const auto at = static_cast<std::size_t>(first + k);
      TMaskSubCol* m = mask->AddCol(widths[static_cast<std::size_t>(k)],
                                    shown ? shown->ValueAt(n, c->Hidden ? 0 : 1) != 0 : !c->Hidden,
                                    levels ? levels->ValueAt(n, std::max(c->OutlineLevel, 0)) : std::max(c->OutlineLevel, 0));
      m->WidthSet = at < part->MaskWidthes.size() && part->MaskWidthes[at] >= 0;
    }
    if (static_cast<std::size_t>(page) < c->PageStartCells.size()) c->PageStartCells[static_cast<std::size_t>(page)] = first;
    TCellPlace p;
    p.Column = c;
    p.ColFrom = first;
    p.ColTo = first + count - 1;
    cells.push_back(p);
  }
  ExtendMaskCols(part, mask);
  return cells;
}

// The spreadsheets take the widths of the mask columns report frames declare over the page's.
void TakeSheetMaskWidths(TRF* rf, TMaskSubCols* mask) {
  if ((rf->RepType != rtHExcel && rf->RepType != rtFlatODS) || rf->HPages->SheetMaskCols.empty()) return;
  const std::vector<TSheetMaskCol>& sheet = rf->HPages->SheetMaskCols;
  for (std::size_t i = 0; i < sheet.size(); ++i) {
    if (static_cast<int>(i) >= mask->Count()) mask->AddCol(sheet[i].Width, sheet[i].Visible, 0)->WidthSet = true;
    else if (sheet[i].Visible) {
      mask->GetItem(static_cast<int>(i))->Width = sheet[i].Width;
      mask->GetItem(static_cast<int>(i))->WidthSet = true;
    }
  }
}

// A cell of column c at its place on the page (its mask columns, sub-rows and height type).
TVirCellArgs CellArgs(TCol* c, const TCellPlace& place) {
  TVirCellArgs a = CellArgs(c, std::pair<int, int>(place.ColFrom, place.ColTo));
  a.SubRowFrom = place.SubRowFrom;
  a.SubRowTo = place.SubRowTo;
  a.HeightType = place.HeightType;
  return a;
}

// The places of a page's cells: one line of cells, or the composite layout's sub-rows (the shown
// columns then those that got a place, in the order their cells are added).
std::vector<TCellPlace> PlacePageCells(TRF* rf, TReportPart* part, TPageRows& pr, int page) {
  std::vector<TCellPlace> cells;
  if (UsesCompositeLayout(part)) {
    cells = AddCompositeBodyCells(part, page, pr.Mask.get());
    pr.Shown.clear();
    for (const TCellPlace& p : cells) pr.Shown.push_back(p.Column);
  } else {
    cells = AddPageMaskCols(part, pr, page);
  }
  TakeSheetMaskWidths(rf, pr.Mask.get());
  return cells;
}

// ---- the head rows with their column unions

// A union placed in a head: its columns by their places in the part's list and its sub-rows.
struct TPlacedUnion {
  TUnionCol* Union;
  int From, To, SubRows;
  bool Contains(int col) const { return From <= col && col <= To; }
};

// The unions shown, with their ranges; a range whose last column comes before its first ends the
// run when a head shows it.
std::vector<TPlacedUnion> PlacedUnions(TRF* rf, TReportPart* part, bool checked) {
  std::vector<TPlacedUnion> placed;
  for (int i = 0; i < part->Unions->Count(); ++i) {
    TUnionCol* u = part->Unions->GetItem(i);
    if (!u->Usable || !u->FirstCol || !u->LastCol) continue;
    const int from = u->FirstCol->Index(), to = u->LastCol->Index();
    if (to < from) {
      if (checked) ReportDalvoError(rf, recBadColSpan, {FromDStr(u->FirstRef), FromDStr(u->LastRef)}, false);
      continue;
    }
    placed.push_back({u, from, to, u->HeadSubRows()});
  }
  return placed;
}

// The shown columns of the page that lie in the union: the first and the last (-1 when none).
std::pair<int, int> UnionColsOnPage(const TPlacedUnion& u, const std::vector<int>& places) {
  int first = -1, last = -1;
  for (std::size_t i = 0; i < places.size(); ++i)
    if (u.Contains(places[i])) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  return {first, last};
}

// The looks of the union cells of a head row, from the last union to the first: a union's own
// look over the head style of its first column on the page, with the right border and margin of
// its last column where it sets none. HTML draws one border between neighbours: a union after a
// column loses its left border, and its bottom border goes to what stands below it, the first
// later union over the column or else the column's head cell.
void ApplyUnionCellProps(TRF* rf, const std::vector<TPlacedUnion>& unions, const std::vector<int>& places,
                         const std::vector<std::vector<std::size_t>>& over, std::vector<TCellProp>& colStyles,
                         std::vector<TCellProp>& unionStyles) {
  const std::vector<TCellProp> heads = colStyles;
  unionStyles.assign(unions.size(), DefaultCellProp);
  for (std::size_t k = unions.size(); k-- > 0;) {
    TUnionCol* u = unions[k].Union;
    const auto [p, q] = UnionColsOnPage(unions[k], places);
    if (p < 0) continue;
    TCellProp& m = unionStyles[k];
    // Layout included in every format: the union's alignment and margins are its own.
    MergeCellProps(rtHTML, nullptr, m, u->Prop, heads[static_cast<std::size_t>(p)]);
    const TCellProp& right = heads[static_cast<std::size_t>(q)];
    if (u->Prop.Borders.Widths.Right < 0) m.Borders.Widths.Right = right.Borders.Widths.Right;
    if (u->Prop.Borders.Colors[2] == NoRepColor) m.Borders.Colors[2] = right.Borders.Colors[2];
    if (u->Prop.Borders.Styles[2] == DefaultCellProp.Borders.Styles[2]) m.Borders.Styles[2] = right.Borders.Styles[2];
    if (u->Prop.Margins.Right < 0) m.Margins.Right = right.Margins.Right;
    if (rf->RepType == rtHTML) {
      if (p > 0) m.Borders.Widths.Left = 0;
      const std::int16_t bottom = m.Borders.Widths.Bottom;
      for (int i = p; i <= q; ++i) {
        const std::vector<std::size_t>& unionsOver = over[static_cast<std::size_t>(i)];
        const auto later = std::upper_bound(unionsOver.begin(), unionsOver.end(), k);
        TCellProp& below = later != unionsOver.end() ? unionStyles[*later] : colStyles[static_cast<std::size_t>(i)];
        below.Borders.Widths.Top = std::max(below.Borders.Widths.Top, bottom);
      }
      m.Borders.Widths.Bottom = 0;
    }
    u->MergedProp = m;
  }
}

// The most sub-rows a head stacks: unions nested deeper are not shown.
constexpr int MaxHeadSubRows = 256;

// The head of a composite layout under unions. A union stands over the mask columns of all its
// columns on the page, whichever sub-rows they take in the body, below the unions before it in the
// list whose mask columns it shares; under the deepest union the captions keep their body cells'
// places, and a caption of the body's first sub-row reaches up to the lowest union over its mask
// columns (to the head's top when there is none).
template <class TAddUnion, class TCaptionProp>
void AddCompositeHeadCells(TPartOut& po, TPageRows& pr, const std::vector<TCellPlace>& cells,
                           const std::vector<TPlacedUnion>& unions, const std::vector<int>& places, TVirRow& head,
                           TAddUnion& addUnion, TCaptionProp& captionProp) {
  struct TBlock {
    std::size_t Union, First = 0, Last = 0;
    int From = -1, To = -1, Top = 0, Bottom = -1;
    bool Intersects(int from, int to) const { return From <= to && from <= To; }
  };
  std::vector<TBlock> blocks;
  int depth = 0;
  for (std::size_t k = 0; k < unions.size(); ++k) {
    TBlock b{k};
    for (std::size_t i = 0; i < places.size(); ++i)
      if (unions[k].Contains(places[i])) {
        if (b.From < 0) b.First = i;
        b.Last = i;
        b.From = b.From < 0 ? cells[i].ColFrom : std::min(b.From, cells[i].ColFrom);
        b.To = std::max(b.To, cells[i].ColTo);
      }
    if (b.From < 0) continue;
    for (const TBlock& above : blocks)
      if (above.Intersects(b.From, b.To)) b.Top = std::max(b.Top, above.Bottom + 1);
    if (b.Top >= MaxHeadSubRows) continue;
    b.Bottom = std::min(b.Top + unions[k].SubRows, MaxHeadSubRows) - 1;
    depth = std::max(depth, b.Bottom + 1);
    blocks.push_back(b);
  }
  // Every cell in the order of its sub-row and column, as the writers read them.
  std::vector<std::tuple<int, int, std::function<void(TVirRow&)>>> adds;
  for (const TBlock& b : blocks)
    adds.emplace_back(b.Top, b.From, [&addUnion, b](TVirRow& row) { addUnion(b.Union, b.First, b.Last, b.From, b.To, b.Top, b.Bottom, row); });
  for (std::size_t i = 0; i < pr.Shown.size(); ++i) {
    TCol* c = pr.Shown[i];
    TVirCellArgs h = CellArgs(c, cells[i]);
    int top = h.SubRowFrom + depth;
    if (h.SubRowFrom == 0) {
      top = 0;
      for (const TBlock& b : blocks)
        if (b.Intersects(h.ColFrom, h.ColTo)) top = std::max(top, b.Bottom + 1);
    }
    h.SubRowFrom = top;
    h.SubRowTo += depth;
    h.Text = &po.Captions[static_cast<std::size_t>(c->Index())];
    h.Prop = captionProp(i);
    adds.emplace_back(top, h.ColFrom, [h](TVirRow& row) { row.AddCell(h); });
  }
  std::stable_sort(adds.begin(), adds.end(), [](const auto& a, const auto& b) {
    return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
  });
  for (auto& add : adds) std::get<2>(add)(head);
}

// A head row of a level: for each sub-row, left to right, the union that stands there (over its
// columns on the page and its SUBROWS sub-rows) or the caption of a column whose unions end above
// it, from that sub-row down to the head's last.
void AddHeadCells(TRF* rf, TReportPart* part, TPartOut& po, TPageRows& pr, const std::vector<TCellPlace>& cells,
                  int level, bool checked, TVirRow& head) {
  const bool markup = IsMarkupOutput(rf->RepType);
  const std::size_t n = pr.Shown.size();
  const std::vector<TPlacedUnion> unions = PlacedUnions(rf, part, checked);
  std::vector<int> places(n);
  // Per column the unions over it, in list order: the walks below go through these only.
  std::vector<std::vector<std::size_t>> over(n);
  std::vector<TCellProp> colStyles(n, DefaultCellProp);
  int deepest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    places[i] = pr.Shown[i]->Index();
    colStyles[i] = LevelProp(pr.Shown[i]->HeadProps, level);
    int depth = 0;
    for (std::size_t k = 0; k < unions.size(); ++k)
      if (unions[k].Contains(places[i])) {
        over[i].push_back(k);
        depth = std::min(depth + unions[k].SubRows, MaxHeadSubRows);
      }
    deepest = std::max(deepest, depth);
  }
  const int last = std::min(deepest, MaxHeadSubRows);
  std::vector<TCellProp> unionStyles;
  if (markup && !unions.empty()) ApplyUnionCellProps(rf, unions, places, over, colStyles, unionStyles);
  // A union's cell over mask columns from..to (its columns first..end in the page's order) and the
  // sub-rows top..bottom.
  auto addUnion = [&](std::size_t hit, std::size_t first, std::size_t end, int from, int to, int top, int bottom,
                      TVirRow& row) {
    const TPlacedUnion& u = unions[hit];
    TCol* lastCol = pr.Shown[end];
    TVirCellArgs a = CellArgs(pr.Shown[first], std::pair<int, int>(from, to));
    a.Column = nullptr;  // no column's cell: marks and formulas find the captions
    a.RightSide = lastCol->SepRightText;
    a.RightExtra = static_cast<int>(a.RightSide.size());
    a.AltSidesThreshold = a.SepThreshold = -1;
    a.SubRowFrom = top;
    a.SubRowTo = bottom;
    a.HeightType = chtFix;
    int width = 0;
    for (std::size_t k = first; k <= end; ++k)
      if (u.Contains(places[k])) width += std::max(pr.Shown[k]->Width, 0);
    auto text = std::find_if(pr.UnionTexts.begin(), pr.UnionTexts.end(),
                             [&u](const TPageRows::TUnionText& t) { return t.Union == u.Union; });
    if (text == pr.UnionTexts.end()) {
      pr.UnionTexts.push_back({u.Union, width, DStr()});
      text = pr.UnionTexts.end() - 1;
    }
    a.Text = &text->Text;
    if (markup) {
      a.Prop = OwnProp(rf, pr, unionStyles[hit], haCenter);
    } else {
      TCellProp p = DefaultCellProp;
      p.HAlign = u.Union->Prop.HAlign == haNoSet ? haCenter : u.Union->Prop.HAlign;
      p.VAlign = u.Union->Prop.VAlign == vaNoSet ? vaTop : u.Union->Prop.VAlign;
      p.Wrap = u.Union->Prop.Wrap;
      a.Prop = OwnProp(pr, p);
      a.BottomLinePattern = u.Union->Sep;
    }
    row.AddCell(a);
  };
  // Text takes only the caption's alignment (ALIGN ... Head), centred when none is given.
  auto captionProp = [&](std::size_t i) {
    if (markup) return OwnProp(rf, pr, colStyles[i], haCenter);
    TCellProp p = DefaultCellProp;
    p.HAlign = colStyles[i].HAlign == haNoSet || colStyles[i].HAlign == haNone ? haCenter : colStyles[i].HAlign;
    p.VAlign = colStyles[i].VAlign == vaNoSet || colStyles[i].VAlign == vaNone ? vaTop : colStyles[i].VAlign;
    return OwnProp(pr, p);
  };
  if (!unions.empty() && UsesCompositeLayout(part)) {
    AddCompositeHeadCells(po, pr, cells, unions, places, head, addUnion, captionProp);
    return;
  }
  std::vector<bool> placed(unions.size(), false);
  for (int r = 0; r <= last; ++r) {
    for (std::size_t i = 0; i < n;) {
      TCol* c = pr.Shown[i];
      int depth = 0;
      std::size_t hit = unions.size();
      for (const std::size_t k : over[i]) {
        if (depth == r) {
          hit = k;
          break;
        }
        depth += unions[k].SubRows;
        if (depth > last) break;
      }
      if (hit < unions.size()) {
        if (placed[hit]) {  // ranges that cross each other: the union stands once
          ++i;
          continue;
        }
        placed[hit] = true;
        const TPlacedUnion& u = unions[hit];
        std::size_t end = i;
        while (end + 1 < n && u.Contains(places[end + 1])) ++end;
        addUnion(hit, i, end, cells[i].ColFrom, cells[end].ColTo, r, std::min(r + u.SubRows - 1, last), head);
        i = end + 1;
        continue;
      }
      if (std::min(depth, last) == r) {
        // Without unions a caption takes its body cell's place (a composite layout's sub-rows);
        // under unions the captions stand in one line below them.
        TVirCellArgs h = unions.empty() ? CellArgs(c, cells[i]) : CellArgs(c, std::pair<int, int>(cells[i].ColFrom, cells[i].ColTo));
        if (!unions.empty()) h.SubRowFrom = r;
        h.Text = &po.Captions[static_cast<std::size_t>(c->Index())];
        h.Prop = captionProp(i);
        head.AddCell(h);
      }
      ++i;
    }
  }
}

// A union's caption for the head being written: evaluated for the page's width and its columns'.
DStr UnionCaption(TRF* rf, TUnionCol* u, int pageWidth, int width) {
  if (!u->Caption || u->CaptionFixed) {
    DStr text = u->CaptionFixed ? u->FixedCaption : u->CaptionText;
    EscapeOutputText(rf, text);
    return text;
  }
  return u->Caption->Evaluate(pageWidth, 10, width, true, nullptr, -1);
}

// The rows of every page of the part from the columns as laid out now.
void BuildPageRows(TRF* rf, TReportPart* part, TPartOut& po) {
  TFileOut& f = FileOut(rf);
  THDalvoPages* pages = rf->HPages;
  pages->LayoutColumns(part->Cols);
  if (!IsMarkupOutput(rf->RepType)) PrepareTextSeparators(rf, part);
  TGroupBys* levels = part->GroupBys;
  const bool markup = IsMarkupOutput(rf->RepType);
  po.Pages.clear();
  po.Captions.clear();
  for (int i = 0; i < part->Cols->Count(); ++i) po.Captions.push_back(ColumnCaption(rf, part->Cols->GetItem(i)));
  for (int p = 0; p < pages->Count(); ++p) {
    auto pr = std::make_unique<TPageRows>();
    // A spreadsheet keeps hidden columns as hidden sheet columns.
    const bool sheetCols = KeepsHiddenColumns(rf);
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      if (c->IsOnPage(p) && (!c->Hidden || sheetCols)) pr->Shown.push_back(c);
    }
    const std::vector<TCellPlace> cells = PlacePageCells(rf, part, *pr, p);
    // UNDERLINE: a separator line under every n-th body row.
    pr->Body.reset(NewVirRow(rf, part, *pr, "", part->UnderlineMask));
    if (markup && !pr->Shown.empty()) {
      // The blank-row template: one cell over the body's mask columns in the part's default style.
      // A text written inside the table stands in it.
      pr->Line.reset(NewVirRow(rf, part, *pr, "", ""));
      TVirCellArgs a;
      a.ColFrom = cells.front().ColFrom;
      for (const TCellPlace& c : cells) a.ColTo = std::max(a.ColTo, c.ColTo);
      a.Text = &pr->LineText;
      TCellProp lp = DefaultCellProp;
      lp.FontName = rf->DefFontName;
      lp.FontSize = rf->DefFontSize;
      a.Prop = OwnProp(rf, *pr, lp, haLeft);
      pr->Line->AddCell(a);
      pr->Line->FinishCells();
    }
    pr->TotalTexts.resize(pr->Shown.size());
    for (TCol* c : pr->Shown) pr->NumTexts.push_back(ToDStr(std::to_string(c->VisibleNumber)));
    pr->LegendTexts.resize(static_cast<std::size_t>(levels->Count()));
    for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
      TCol* c = pr->Shown[i];
      TVirCellArgs b = CellArgs(c, cells[i]);
      b.Text = &c->OutText;
      b.Prop = &c->CurCellProp;
      b.MaxLines = c->MaxLines;
      b.BottomLinePattern = c->SepBottomText;
      TVirCell* cell = pr->Body->AddCell(b);
      // A row-spanning column keeps its cell of the page: the build tells it the spans.
      if (part->HasRowSpans && static_cast<std::size_t>(p) < c->VirCells.size()) c->VirCells[static_cast<std::size_t>(p)] = cell;
    }
    pr->Body->FinishCells();
    for (int l = 0; l < levels->Count(); ++l) {
      TGroupBy* g = levels->GetItem(l);
      auto head = NewRow(rf, part, *pr, g->HeadSeps[0], g->HeadSeps[1]);
      AddHeadCells(rf, part, po, *pr, cells, l, g->ShowHead || g->ShowTailHead, *head);
      head->FinishCells();
      pr->Heads.push_back(std::move(head));
      auto nums = NewRow(rf, part, *pr, g->NumColsSeps[0], g->NumColsSeps[1]);
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        TVirCellArgs n = CellArgs(pr->Shown[i], cells[i]);
        n.Text = &pr->NumTexts[i];
        if (markup) {
          TCellProp np;
          // The head style in the default font: the merge looks its font up in the report's list.
          MakeColNumStyle(rf, np, g->NumColsProp, WithDefaultFont(rf, LevelProp(pr->Shown[i]->HeadProps, l)), false);
          n.Prop = OwnProp(rf, *pr, np, haCenter);
        } else {
          n.Prop = OwnProp(*pr, haCenter);
        }
        nums->AddCell(n);
      }
      nums->FinishCells();
      pr->NumCols.push_back(std::move(nums));
      // The legend spans its columns; the other columns show their totals.
      auto total = NewRow(rf, part, *pr, g->TailSeps[0], g->TailSeps[1]);
      int from = -1, to = -1;
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        if (pr->Shown[i] == g->LegendFirst) from = static_cast<int>(i);
        if (pr->Shown[i] == g->LegendLast) to = static_cast<int>(i);
      }
      // No last legend column (the first column has a total): no legend cell.
      if (to < from) from = to = -1;
      // In sub-rows the legend spans the columns after its first only while they stand beside it.
      for (int n = from + 1; n <= to && from >= 0; ++n) {
        const TCellPlace& a = cells[static_cast<std::size_t>(n - 1)];
        const TCellPlace& b = cells[static_cast<std::size_t>(n)];
        if (b.SubRowFrom != a.SubRowFrom || b.SubRowTo != a.SubRowTo || b.ColFrom != a.ColTo + 1) to = n - 1;
      }
      // Before the cells: the legend's collapse may widen the border of the totals cell before it.
      const TCellProp legend = markup && from >= 0 ? PrepareLegendStyle(rf, part, g, l) : DefaultCellProp;
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        const int n = static_cast<int>(i);
        if (n > from && n <= to) continue;
        TCol* c = pr->Shown[i];
        TVirCellArgs t = CellArgs(c, cells[i]);
        if (n == from) {
          TCol* lastCol = pr->Shown[static_cast<std::size_t>(to)];
          t.ColTo = cells[static_cast<std::size_t>(to)].ColTo;
          t.RightSide = lastCol->SepRightText;
          t.RightExtra = static_cast<int>(t.RightSide.size());
          t.Text = &pr->LegendTexts[static_cast<std::size_t>(l)];
          t.Prop = markup ? OwnProp(rf, *pr, legend, haLeft) : OwnProp(*pr, haLeft);
        } else {
          t.Text = &pr->TotalTexts[i];
          t.Prop = markup ? OwnProp(rf, *pr, TotalCellStyle(c, l), c->BodyProp.HAlign) : OwnProp(*pr, c->BodyProp.HAlign);
        }
        total->AddCell(t);
      }
      total->FinishCells();
      pr->Totals.push_back(std::move(total));
    }
    po.Pages.push_back(std::move(pr));
  }
  // Every page has its spool from the start: merging keeps the page order.
  for (int p = 0; p < pages->Count(); ++p) f.Page(static_cast<std::size_t>(p));
}

// ---- counting, totals, group numbers

void ResetGroupNumbers(TReportPart* part, bool clear, bool advance) {
  TGroupBys* levels = part->GroupBys;
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    g->PP = g->ExistPP = g->VisiblePP = 0;
    g->GroupExists = g->GroupVisible = false;
    g->HiddenByMax = false;
    if (l == 0) {
      if (clear) {
        g->GP = g->ExistGP = g->VisibleGP = 0;
      } else if (advance) {
        ++g->GP;
        ++g->ExistGP;
        ++g->VisibleGP;
      }
    } else {
      g->GP = g->ExistGP = g->VisibleGP = 1;
    }
  }
}

void CountCurrentRow(TReportPart* part, TPartOut& po) {
  TGroupBys* levels = part->GroupBys;
  TGroupPartState& st = *part->GroupState;
  if (!part->MainSourceEmpty)
    for (int l = 0; l < levels->Count(); ++l) ++levels->GetItem(l)->PP;
  po.RowVisible = !part->MainSourceEmpty && part->RowAction != rhtDel;
  // A row left out is not shown either: kept from the row before, a SumVisible would add it.
  if (!po.RowVisible) {
    po.RowShown = false;
    return;
  }
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    ++g->ExistPP;
    g->GroupExists = true;
  }
  const TRowHideType h = part->RowAction;
  const bool hidOrDel = h == rhtHide || h == rhtDel;
  const int n = st.BodySkip;
  const TGroupBy* last = levels->GetItem(levels->Count() - 1);
  if (n <= 0 || last->ExistPP > n) {
    po.RowOutline = last->LayerInLevel(glBody) ? st.OutlineCount : 0;
    po.RowShown = h == rhtShow || (!st.BodyHidden && !hidOrDel);
  } else {
    // FROM Body:n: the first rows of each group stand outside the last level's outline and hide.
    po.RowOutline = st.BodySkipOutline;
    const TRowHideType skipped = last->LayerHide[static_cast<std::size_t>(TGroupBy::LayerSlot(glHText1))];
    po.RowShown = h == rhtShow || (skipped != rhtHide && skipped != rhtDel && !hidOrDel);
  }
  if (!po.RowShown) return;
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    ++g->VisiblePP;
    g->GroupVisible = true;
  }
}

// The row an empty main source reads (invisible, of no record) adds nothing: a report over no
// data totals nothing.
void AccumulateTotals(TReportPart* part, TPartOut& po) {
  if (!part->KeepsTotals || part->MainSourceEmpty) return;
  part->Cols->AddRowToTotals(part->GroupState->BreakLevel, po.RowVisible, po.RowShown);
}

// EMPTY: the column's value is one of its empty values (or it has none).
void MatchColValueList(TCol* c) {
  c->EmptyMatched = c->EmptyValues.empty();
  for (const Variant& e : c->EmptyValues)
    if (VarSameValue(*c->ValueRef, e)) c->EmptyMatched = true;
}

// Cell texts of the current row: each column gets its value's text with its body format, a packed
// column its row's joined text (or its total or average), finished once per row; with EMPTY rules
// its empty flag too.
void FormatRowCellTexts(TRF* rf, TReportPart* part, int row) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->Exists) continue;
    if (c->IsPacked && !c->PackTextReady) {
      TColPackFormatter fmt(rf, c, row);
      c->PackText = PackFinishText(c->PackField, fmt);
      c->PackTextReady = true;
    }
    ColValueTextTo(c->OutText, rf, c, DView(), c->Width, row, true);
    if (part->HasEmptyRowRules) MatchColValueList(c);
  }
}

// EMPTY: a row whose shown columns all hold one of their empty values is left out.
bool IsEmptyRow(TReportPart* part) {
  if (!part->HasEmptyRowRules) return false;
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (const TCol* c = part->Cols->GetItem(i); c->Exists && !c->Hidden && !c->EmptyMatched) return false;
  return true;
}

// The sheet rows the current record's body row takes when written: one more than the most extra
// lines of a cell's text split as the sheet row writer splits it (the most over the horizontal
// pages), none for a row that is not written. Made from the texts, not from a written row, so
// that the preview, which writes nothing, counts what the build writes.
int BodySheetRows(TRF* rf, TReportPart* part) {
  if (!part->BuildTable || !part->GroupState->BodyRowsExist || IsEmptyRow(part)) return 0;
  static thread_local std::vector<DStr> lines;
  int most = -1;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    const TCol* c = part->Cols->GetItem(i);
    if (!c->Exists || (c->Hidden && !KeepsHiddenColumns(rf))) continue;
    if (part->HasSkipNull && c->SkipNull && c->ValueRef->IsNull()) continue;
    const TCellProp& p = c->CurCellProp ? *c->CurCellProp : c->BodyProp;
    most = std::max(most, p.SplitType >= cstBreak ? SplitSheetCellText(p, c->OutText, lines) - 1 : 0);
  }
  return most + 1;
}

// The part's sub-row counter (MIN and MAX by SubRows): a shown record adds the sheet rows of its
// body row in the spreadsheet formats (the preparation clears the flag for the others), one row
// otherwise. Both passes count after the record's cell texts are made.
void CountSubRows(TRF* rf, TReportPart* part, const TPartOut& po) {
  if (!po.RowVisible) return;
  TGroupPartState& st = *part->GroupState;
  st.SubRowCounter += st.CountSubRows ? BodySheetRows(rf, part) : 1;
}

// Every column's cell of the current row is still to be written.
void MarkColumnsUnwritten(TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->Unwritten = true;
}

// The columns printed on a horizontal page.
void MarkPageCols(TReportPart* part, int page) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    c->OnPage = c->IsOnPage(page);
  }
}

// The layer the writers are in; flat ODS counts the rows of a layer, for the row-height rules, from
// the sheet row where it began.
void SetCurrentLayer(TRF* rf, TGroupLayer layer) {
  FileOut(rf).Layer = layer;
  if (rf->RepType != rtFlatODS) return;
  TODSFile& ods = ODSFile(rf);
  // The rows of a layer are counted from its first: a body row between two others of the body
  // (the layer is none between pieces) does not start it again.
  if (layer != glNone && layer != ods.BaseLayer) {
    ods.BaseLayer = layer;
    if (!rf->RowHeightRules.empty()) rf->RowHeightBase = ods.SheetRow;
  }
  ods.Layer = layer;
  ods.Level = rf->CurPart ? rf->CurPart->GroupState->CurrentLevel : -1;
  // Group head rows show captions: their cells carry no values.
  ods.NoValueTypes = layer == glHHead || layer == glTHead || layer == glHNumCols || layer == glTNumCols;
}

// ---- tables

// Tables are opened and closed in the markup formats; plain text has none.
bool TableMode(TRF* rf) { return rf->RepType == rtHTML || rf->RepType == rtRTF || rf->RepType == rtHExcel || rf->RepType == rtFlatODS; }

THDalvoPage* HPage(TRF* rf, int page) { return page < rf->HPages->Count() ? rf->HPages->GetItem(page) : nullptr; }

// The sheet rows a piece of a page adds: counted on the page, and while the first heads of a
// sheet are written, for the frozen rows given by a head layer. Every spreadsheet part counts,
// whatever its page-break flag says: a part that did not announce the breaks of a later part of
// its file would else leave that part's row breaks short of its own rows.
void CountSheetRows(TRF* rf, int page, int rows) {
  if (rf->RepType != rtHExcel && rf->RepType != rtFlatODS) return;
  THDalvoPage* pg = HPage(rf, page);
  if (!pg || rows <= 0) return;
  pg->RowCount += rows;
  TFileOut* file = OpenFile(rf);
  if (page != 0 || !file) return;
  TExcelSheet& sheet = file->Sheet;
  const int level = rf->CurPart->GroupState->CurrentLevel;
  const TGroupLayer layer = file->Layer;
  if (level < 0) return;
  // Before a layer of a level: at an earlier level, or at that level before (or at) the layer.
  auto upTo = [level, layer](int atLevel, TGroupLayer atLayer, bool including) {
    return level < atLevel || (level == atLevel && (including ? layer <= atLayer : layer < atLayer));
  };
  if (sheet.FreezeCounting && upTo(sheet.FreezeLevel, rf->FreezeRowsLayer, true)) sheet.FreezeRowsCounter += rows;
  if (!sheet.TitleCounting) return;
  if (sheet.TitleFirstLevel >= 0 && upTo(sheet.TitleFirstLevel, rf->ThroughRowsFirstLayer, false))
    sheet.TitleFirstCounter += rows;
  if (upTo(sheet.TitleLastLevel, rf->ThroughRowsLastLayer, true)) sheet.TitleLastCounter += rows;
}

// THROUGHROWS by head layers: once the heads of the last title layer's level are written, the
// print-title rows are known ("$" first ":$" last).
void FinishPrintTitleRows(TRF* rf, TExcelSheet& sheet, int level) {
  if (!sheet.TitleCounting || level < sheet.TitleLastLevel) return;
  sheet.TitleCounting = false;
  const int before = rf->ThroughRowsFirstLayer != glNone
                         ? sheet.TitleFirstCounter + std::max(rf->ThroughRowsFirstOffset, 0)
                         : rf->ThroughRowsFirst - 1;
  const int last = sheet.TitleLastCounter + std::max(rf->ThroughRowsLastOffset, 0);
  if (before + 1 > 0 && before + 1 <= last) sheet.PrintTitleRows = "$" + DIntToStr(before + 1) + ":$" + DIntToStr(last);
}

// "<table ...>" and the column elements of the page's mask columns.
void OpenExcelTable(TRF* rf, int page) {
  AppendPiece(rf, page, "<table " + rf->CurPart->TableAttrs + ">", pkTable);
  if (!rf->CurPart->BuildOutput) return;
  const TPartOut& po = PartOut(rf->CurPart);
  if (static_cast<std::size_t>(page) >= po.Pages.size()) return;
  static thread_local DStr cols;
  cols.clear();
  WriteColumnTags(po.Pages[static_cast<std::size_t>(page)]->Mask.get(), cols);
  if (!cols.empty()) AppendPiece(rf, page, cols, pkStruct);
}

int LevelWithLayer(TReportPart* part, TGroupLayer layer);

// Flat ODS: the sheet's table, named by the last grouping level that names sheets (evaluated for
// the group that starts it), with the page's columns.
void OpenODSTable(TRF* rf, int page) {
  DStr name;
  TODSFile& ods = ODSFile(rf);
  if (TReportPart* part = rf->CurPart) {
    TGroupBys* levels = part->GroupBys;
    const TGroupBy* named = ods.SheetLevel >= 0 && ods.SheetLevel < levels->Count() ? levels->GetItem(ods.SheetLevel) : nullptr;
    for (int l = levels->Count() - 1; l >= 0 && !(named && named->SheetNameText); --l) named = levels->GetItem(l);
    if (named && named->SheetNameText) name = named->SheetNameText->Evaluate(0, 0, 0, true, nullptr, -1);
  }
  ods.SheetLevel = -1;
  const TMaskSubCols* mask = nullptr;
  if (rf->CurPart && rf->CurPart->BuildOutput) {
    const TPartOut& po = PartOut(rf->CurPart);
    if (static_cast<std::size_t>(page) < po.Pages.size()) mask = po.Pages[static_cast<std::size_t>(page)]->Mask.get();
  }
  DStr start;
  WriteODSTableStart(rf, name, mask, FileOut(rf).Sheet.PrintTitleCols, start);
  AppendPiece(rf, page, start, pkTable);
  // Header rows given by layers: met when a row of that layer is written at its level.
  if (TReportPart* part = rf->CurPart) {
    ods.HeaderFirstLayer = rf->ThroughRowsFirstLayer;
    ods.HeaderLastLayer = rf->ThroughRowsLastLayer;
    ods.HeaderFirstLevel = ods.HeaderFirstLayer == glNone ? -1 : LevelWithLayer(part, ods.HeaderFirstLayer);
    ods.HeaderLastLevel = ods.HeaderLastLayer == glNone ? -1 : LevelWithLayer(part, ods.HeaderLastLayer);
  }
}

void OpenTable(TRF* rf, int page) {
  THDalvoPage* pg = HPage(rf, page);
  if (!TableMode(rf) || !pg || pg->TableOpen) return;
  if (pg->SuppressOnce) {
    // A later page's first table joins the first page's table when the pages are merged.
    pg->SuppressOnce = false;
    pg->TableOpen = pg->MarkedOpen = true;
    return;
  }
  switch (rf->RepType) {
    case rtHTML: AppendPiece(rf, page, "<table " + rf->CurPart->TableAttrs + ">", pkTable); break;
    case rtRTF: AppendPiece(rf, page, "\\intbl", pkTable); break;
    case rtHExcel: OpenExcelTable(rf, page); break;
    case rtFlatODS: OpenODSTable(rf, page); break;
    default: break;
  }
  pg->TableOpen = true;
}

void CloseTable(TRF* rf, int page) {
  THDalvoPage* pg = HPage(rf, page);
  if (!TableMode(rf) || !pg) return;
  if (pg->SuppressOnce) {
    pg->SuppressOnce = false;
    return;
  }
  if (!pg->TableOpen) return;
  switch (rf->RepType) {
    case rtHTML: case rtHExcel: AppendPiece(rf, page, "</table>", pkStruct); break;
    case rtRTF: AppendPiece(rf, page, "\\pard", pkStruct); break;
    case rtFlatODS: {
      DStr end;
      WriteODSTableEnd(rf, SheetFreezeRows(rf, FileOut(rf).Sheet), end);
      AppendPiece(rf, page, end, pkStruct);
      break;
    }
    default: break;
  }
  pg->TableOpen = false;
}

void CloseAllTables(TRF* rf) {
  for (int p = 0; p < rf->HPages->Count(); ++p) CloseTable(rf, p);
}

// The formats that write a row hidden (the others have no hidden row).
bool WritesHiddenRows(const TRF* rf) { return rf->RepType == rtHTML || rf->RepType == rtHExcel || rf->RepType == rtFlatODS; }

// The spreadsheet's row outline: a head or tail row takes the outline level of its layer (and is
// collapsed when the layer hides), a body row the part's body level.
void ApplyRowLook(TRF* rf, TVirRow* row) {
  const TFileOut* file = OpenFile(rf);
  if (!file) return;
  const TGroupLayer layer = file->Layer;
  // A body row that is written but not shown (a mark's or MAX's Hide, a hidden body) is written
  // hidden: HTML hides it too.
  if (layer == glBody && WritesHiddenRows(rf)) {
    const TPartOut& po = PartOut(rf->CurPart);
    row->Look.Hidden = !po.RowShown;
    if (rf->RepType != rtHTML) row->Look.Level = static_cast<std::int8_t>(std::clamp(po.RowOutline, 0, 7));
    return;
  }
  if (rf->RepType != rtHExcel && rf->RepType != rtFlatODS) return;
  const TGroupPartState& st = *rf->CurPart->GroupState;
  TGroupBys* levels = rf->CurPart->GroupBys;
  if (layer == glNone || st.CurrentLevel < 0 || st.CurrentLevel >= levels->Count()) return;
  const TGroupBy* g = levels->GetItem(st.CurrentLevel);
  const auto slot = static_cast<std::size_t>(TGroupBy::LayerSlot(layer));
  row->Look.Level = static_cast<std::int8_t>(std::clamp(g->LayerOutline[slot], 0, 7));
  row->Look.Hidden = g->LayerHide[slot] == rhtHide;
}

// A table row of a page as one piece (nothing for a row that gives no text), in an open table.
void WriteRow(TRF* rf, int page, TVirRow* row) {
  static thread_local DStr text;
  OpenTable(rf, page);
  ApplyRowLook(rf, row);
  row->Write(text);
  if (!text.empty()) AppendPiece(rf, page, text, pkTable);
  CountSheetRows(rf, page, row->LineCount + 1);
}

// A text line of a page: outside the table, inside it on its own, or in the page's full-width row.
void WriteLine(TRF* rf, TPageRows& pr, int page, DView text, TInTableType inTable, int level, bool hidden) {
  if (inTable == ittNoTableNoRow) CloseTable(rf, page);
  else OpenTable(rf, page);
  if (inTable == ittInTableInRow && pr.Line && pr.Line->Count() > 0) {
    pr.LineText.assign(text.data(), text.size());
    if (level >= 0) pr.Line->Look.Level = static_cast<std::int8_t>(level);
    pr.Line->Look.Hidden = hidden;
    ApplyRowLook(rf, pr.Line.get());
    DStr piece;
    pr.Line->Write(piece);
    AppendPiece(rf, page, piece, pkText);
    CountSheetRows(rf, page, pr.Line->LineCount + 1);
    return;
  }
  // An RTF line outside the table ends its paragraph: else it joins the next table's first cell.
  if (rf->RepType == rtRTF && inTable == ittNoTableNoRow) {
    DStr line(text);
    line += "\\par";
    AppendPiece(rf, page, line, pkText);
    return;
  }
  if (rf->RepType == rtFlatODS) {
    DStr rows(text);
    ODSTextPiece(rf, rows, hidden);
    AppendPiece(rf, page, rows, pkText);
    CountSheetRows(rf, page, CountOutputRows(true, rows));
    return;
  }
  if (hidden && rf->RepType == rtHExcel) {
    DStr rows(text);
    AddRowGroupStyle(rows, 0, true);
    AppendPiece(rf, page, rows, pkText);
  } else {
    AppendPiece(rf, page, text, pkText);
  }
  if (rf->RepType == rtHExcel) CountSheetRows(rf, page, CountOutputRows(false, text));
}

// SKIPNULL: a column named by it hides its cell in a row where its value is null; every cell
// shows again first, so a cell hidden for one record shows in the next.
void HideNullCells(TVirRow* body) {
  body->ShowAllCells();
  for (int i = 0; i < body->Count(); ++i) {
    TVirCell* cell = body->GetCell(i);
    if (cell->Column && cell->Column->SkipNull && cell->Column->ValueRef->IsNull()) cell->Visible = false;
  }
}

// NORED leaves a column's negatives as they are; numbers below 0 show red in the markup formats.
bool IsRedNegative(const TCol* c, const Variant& v) {
  if (!c->RedNegatives || !c->Exists || c->Hidden || !c->IsNumeric || v.IsEmpty() || v.IsNull()) return false;
  return v.AsDouble() < 0;
}

void WriteBodyRow(TRF* rf, TReportPart* part, TPartOut& po) {
  if (IsEmptyRow(part)) return;
  // A row that exists but is not shown: a format without hidden rows (text, RTF) leaves it out, so
  // every format hides the same rows.
  if (!po.RowShown && !WritesHiddenRows(rf)) return;
  ++po.BodyRows;
  const bool underline = part->UnderlineCount >= 1 && po.BodyRows % part->UnderlineCount == 0;
  // Red negatives (tables only): the cell's font turns red for this row.
  static thread_local std::vector<std::pair<TCellProp*, TRepColor>> reds;
  reds.clear();
  if (TableMode(rf))
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      if (IsRedNegative(c, *c->ValueRef) && c->CurCellProp) {
        reds.emplace_back(c->CurCellProp, c->CurCellProp->FontColor);
        c->CurCellProp->FontColor = 255;
      }
    }
  // CELLFORMULA with field references: the row's formula text of every such column.
  if (part->EvalFormulas)
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      if (c->BodyFormula && c->CurCellProp)
        c->CurCellProp->AuxText = c->BodyFormula->Evaluate(c->Width, c->Width, c->Width, true, c, -1);
    }
  SetCurrentLayer(rf, glBody);
  for (std::size_t p = 0; p < po.Pages.size(); ++p) {
    TVirRow* body = po.Pages[p]->Body.get();
    MarkPageCols(part, static_cast<int>(p));
    if (part->HasSkipNull) HideNullCells(body);
    body->HasBottomSep = underline;
    WriteRow(rf, static_cast<int>(p), body);
    for (TCol* c : po.Pages[p]->Shown) c->Unwritten = false;
  }
  for (auto it = reds.rbegin(); it != reds.rend(); ++it) it->first->FontColor = it->second;
  SetCurrentLayer(rf, glNone);
}

// ---- blank rows

struct TBlankSave {
  int BreakLevel = -1, SavedTotalLevel = -1;
  bool MainEmpty = false;
  std::vector<Variant> Values;
  std::vector<std::int32_t> Counts;
  std::vector<bool> Present;
  // Packed columns: the row's text and the row being packed (during a group change the next
  // row's records, not finished yet).
  struct TPacked {
    int Col = 0;
    DStr Text;
    TPackField Row;
  };
  std::vector<TPacked> Packed;
};

// The value every column of a blank row shows: none at all.
Variant& EmptyValue() {
  static Variant empty;
  empty = Variant();
  return empty;
}

TBlankSave BeginBlankRows(TReportPart* part) {
  TBlankSave s;
  TGroupPartState& st = *part->GroupState;
  s.BreakLevel = st.BreakLevel;
  s.SavedTotalLevel = st.SavedTotalLevel;
  st.BreakLevel = st.SavedTotalLevel = -1;
  s.MainEmpty = part->MainSourceEmpty;
  part->MainSourceEmpty = false;
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (c->IsPacked) {
      s.Packed.push_back({i, std::move(c->PackText), c->PackField});
      c->PackText.clear();
      c->PackTextReady = false;
      ResetPackFieldValues(c->PackField);
    }
    s.Values.push_back(c->Value);
    c->Value = Null();
    s.Counts.push_back(c->PackField.Count);
    c->PackField.Count = 0;
    c->ValueRef = &EmptyValue();
    s.Present.push_back(c->HasRecordValue);
    c->HasRecordValue = false;
  }
  return s;
}

void EndBlankRows(TReportPart* part, const TBlankSave& s) {
  TGroupPartState& st = *part->GroupState;
  st.BreakLevel = s.BreakLevel;
  st.SavedTotalLevel = s.SavedTotalLevel;
  part->MainSourceEmpty = s.MainEmpty;
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    const auto k = static_cast<std::size_t>(i);
    c->Value = s.Values[k];
    c->PackField.Count = s.Counts[k];
    c->HasRecordValue = s.Present[k];
    c->ValueRef = &c->Value;
  }
  for (const TBlankSave::TPacked& p : s.Packed) {
    TCol* c = cols->GetItem(p.Col);
    c->PackText = p.Text;
    c->PackTextReady = false;
    c->PackField = p.Row;
  }
}

// Blank rows of the build (written) or of the preview (only counted and measured).
void BlankRows(TRF* rf, TReportPart* part, TPartOut& po, int count, bool write) {
  if (count <= 0) return;
  // The value pointers may select the previous row during a group change: keep them.
  std::vector<Variant*> refs;
  for (int i = 0; i < part->Cols->Count(); ++i) refs.push_back(part->Cols->GetItem(i)->ValueRef);
  const TBlankSave saved = BeginBlankRows(part);
  // A mark's action on a blank row is not the pending action of the record that follows.
  const TRowHideType action = part->RowAction;
  for (int k = 0; k < count; ++k) {
    part->RowAction = rhtNone;
    if (part->HasRowSpans && !write) UpdateRowSpanStates(rf, part);
    if (part->HasMarks || part->HasSpecFields || part->HasRowSpans) ApplyMarks(rf, part);
    CountCurrentRow(part, po);
    if (write || po.AutoWidth || part->GroupState->CountSubRows || part->HasRowSpans)
      FormatRowCellTexts(rf, part, part->GroupBys->GetItem(0)->PP);
    CountSubRows(rf, part, po);
    if (part->HasRowSpans && po.RowVisible) {
      if (write) ApplyRowSpansToRow(rf, part);
      else RecordRowSpanRows(rf, part);
    }
    if (write && po.RowVisible && part->GroupState->BodyRowsExist) WriteBodyRow(rf, part, po);
    if (write && part->HasRowSpans && po.RowVisible) AdvanceRowSpans(part);
    AccumulateTotals(part, po);
    UpdateBuildProgress(rf);
  }
  EndBlankRows(part, saved);
  part->RowAction = action;
  for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->ValueRef = refs[static_cast<std::size_t>(i)];
}

// ---- saved heads

// The body columns of automatic heading values exist in the groups that gave them records: the
// current saved head lists them.
void ShowSavedCrossCols(TReportPart* part, TPartOut& po) {
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (TCol* c = part->Cols->GetItem(i); c->HorType == htHorBody && !c->CaseHead) c->Exists = false;
  po.Saved.ShowListedCrossCols();
}

void UpdateAutoWidths(TReportPart* part, TPartOut& po) {
  if (po.AutoWidth) po.Saved.UpdateAutoWidths(part->GroupBys->GetItem(0)->PP);
}

// COLSIF: the columns whose table (the whole report, or a group of the new-table level) has only
// null, zero or missing values hide, go or show by the totals the preview saved for it.
void ApplyColsIf(TReportPart* part, TPartOut& po) {
  if (!part->HasColsIf || !po.SaveTotals) return;
  TCols* cols = part->Cols;
  cols->LoadSavedTotals = [cols, &po](int level) { po.Saved.LoadSavedTotals(cols, level); };
  cols->RestoreRunningTotals = [cols, &po](int level) { po.Saved.RestoreRunningTotals(cols, level); };
  cols->ApplyHideIfConds(std::max(part->GroupState->LastSaveTotalsLevel, 0));
  cols->LoadSavedTotals = nullptr;
  cols->RestoreRunningTotals = nullptr;
}

void PrepareColumnsForOutput(TRF* rf, TReportPart* part, TPartOut& po) {
  if (part->GroupState->HasCrosses) ShowSavedCrossCols(part, po);
  if (po.AutoWidth) po.Saved.ApplyHeadWidths();
  ApplyColsIf(part, po);
  BuildPageRows(rf, part, po);
}

// ---- writers of heads, tails and texts

// Whether a layer of a level is written: its own hide type against the rows-less rules' action.
bool LayerShown(const TGroupBy* g, TGroupLayer layer, TRowHideType action, const TSGroupLayer& layers) {
  const TRowHideType m = g->LayerHide[static_cast<std::size_t>(TGroupBy::LayerSlot(layer))];
  const TRowHideType h = (layers.Contains(layer) || layers == TSGroupLayer{}) ? action : rhtNone;
  switch (h) {
    case rhtNone: return m != rhtDel;
    case rhtHide: return m != rhtDel;
    case rhtDel: return false;
    default: return true;
  }
}

TSequelType PageSequel(int page, int count) {
  if (page == 0) return stFirst;
  return page == count - 1 ? stLast : stSequel;
}

void WriteLevelText(TRF* rf, TPartOut& po, TGroupBy* g, TGroupTextKind kind, int page) {
  const TFrmTextOrFrame& t = g->Text(kind, PageSequel(page, static_cast<int>(po.Pages.size())));
  if (!t.Frame) return;
  TPageRows& pr = *po.Pages[static_cast<std::size_t>(page)];
  const int width = pr.Body->PageWidth();
  const auto slot = static_cast<std::size_t>(kind) * 3 + static_cast<std::size_t>(PageSequel(page, static_cast<int>(po.Pages.size())) - 1);
  const auto level = static_cast<std::size_t>(g->Index());
  const TInTableType inTable = level < po.TextInTable.size() ? po.TextInTable[level][slot] : ittNoTableNoRow;
  // The text of a collapsed layer is hidden like its rows.
  static constexpr TGroupLayer kLayers[] = {glHText1, glHText2, glTText1, glTText2};
  const bool hidden = g->LayerHide[static_cast<std::size_t>(TGroupBy::LayerSlot(kLayers[kind]))] == rhtHide;
  WriteLine(rf, pr, page, t.Frame->Evaluate(width, width, width, true, nullptr, -1), inTable, -1, hidden);
}

int RowNumber(const TPartOut& po, const TGroupBy* g, int kind = 0) {
  if (!po.Saved.Showing()) return kind == 0 ? g->PP : kind == 1 ? g->ExistPP : g->VisiblePP;
  if (kind == 0) return po.Saved.LoadedRows();
  int exist = 0, visible = 0;
  po.Saved.SavedRowCounts(g->Index(), exist, visible);
  return kind == 1 ? exist : visible;
}

// The text of a column's total at a level: a whole number for integer columns, the float format
// or the general float form for numbers, nothing for other kinds.
DStr TotalText(const TCol* c, double v) {
  switch (c->FieldKind) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
      return ToDStr(FormatFloat("0", v));
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
      if (!c->FloatFormat.empty()) return ToDStr(FormatFloat(FromDStr(c->FloatFormat), v));
      return ToDStr(ReportFloatText(v));
    default:
      return c->IsNumeric ? ToDStr(ReportFloatText(v)) : DStr();
  }
}

// A total's cell text: the column's total format evaluated over the total (a reference to the
// column inside it reads the total), else the REPLACE text paired with it, else by the kind.
DStr TotalCellText(TRF* rf, TCol* c, int level, int rows, int width) {
  const double v = c->GetOwnTotal(level, rows);
  const auto l = static_cast<std::size_t>(level);
  if (l < c->TotalProps.size() && c->TotalProps[l].FormatSections) {
    Variant total(v);
    Variant* const savedRef = c->ValueRef;
    TCol* const savedCur = rf->CurCol;
    c->ValueRef = &total;
    rf->CurCol = c;
    struct TRestore {
      TRF* F;
      TCol* C;
      Variant* Ref;
      TCol* Cur;
      ~TRestore() {
        C->ValueRef = Ref;
        F->CurCol = Cur;
      }
    } restore{rf, c, savedRef, savedCur};
    return c->TotalProps[l].FormatSections->Evaluate(width, c->Width, c->Width, true, c, -1);
  }
  if (const DStr* replacement = c->ReplacementFor(Variant(v))) return *replacement;
  return TotalText(c, v);
}

// CELLFORMULA with field references: the formula text of the column's cell in a head or totals
// row, evaluated for the row being written (the cell's own style copy carries it).
// A legend cell (its text given) keeps its own style.
void EvalCellFormula(TRF* rf, TVirRow* row, TCol* c, TFormatCommands* code, const DStr* legend = nullptr) {
  TVirCell* cell = row->FindCellByColumn(c);
  if (!cell || !cell->Prop || !*cell->Prop || (legend && cell->Text == legend)) return;
  const TCurColScope current(rf, c);
  (*cell->Prop)->AuxText = code->Evaluate(c->Width, c->Width, c->Width, true, c, -1);
}

// Flat ODS: in a totals row the columns without a total show Null, but the one where the level's
// legend starts: a typed cell would show the last record's value. Given only while the row is
// written: the legend and the level's texts, evaluated before, read the group's own values.
// A legend with a text nulls its column too: Calc shows a typed cell's value, not its text, so a
// legend starting at a number column would read as that column's last value.
void NullOtherTotalCells(TReportPart* part, int level, bool legendText, std::vector<std::pair<TCol*, Variant*>>& saved) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (HasTotal(c) || (!legendText && IsLevelLegendStartCol(part->GroupBys, level, i))) continue;
    saved.emplace_back(c, c->ValueRef);
    c->TotalValue = Null();
    c->ValueRef = &c->TotalValue;
  }
}

void WriteTotalsRow(TRF* rf, TPartOut& po, TGroupBy* g, int page) {
  TPageRows& pr = *po.Pages[static_cast<std::size_t>(page)];
  const int level = g->Index();
  const int rows = RowNumber(po, g);
  for (std::size_t i = 0; i < pr.Shown.size(); ++i) {
    TCol* c = pr.Shown[i];
    pr.TotalTexts[i] = HasTotal(c) ? TotalCellText(rf, c, level, rows, c->Width) : DStr();
  }
  const int width = pr.Body->PageWidth();
  pr.LegendTexts[static_cast<std::size_t>(level)] =
      g->Legend.empty() ? DStr() : EvaluateFormatStringAt(rf, g->Legend, width);
  TVirRow* row = pr.Totals[static_cast<std::size_t>(level)].get();
  if (rf->CurPart->EvalFormulas)
    for (TCol* c : pr.Shown)
      if (c->TotalFormula) EvalCellFormula(rf, row, c, c->TotalFormula.get(), &pr.LegendTexts[static_cast<std::size_t>(level)]);
  const TRowGroupMarks marks(rf, rf->CurPart, row, level, FileOut(rf).Layer, &pr.LegendTexts[static_cast<std::size_t>(level)]);
  // Negative totals show red as negative values of the body do.
  static thread_local std::vector<std::pair<TCellProp*, TRepColor>> reds;
  reds.clear();
  if (TableMode(rf))
    for (TCol* c : pr.Shown) {
      if (!HasTotal(c) || !c->RedNegatives || !c->IsNumeric || c->GetOwnTotal(level, rows) >= 0) continue;
      TVirCell* cell = row->FindCellByColumn(c);
      if (!cell || !cell->Prop || !*cell->Prop || cell->Text == &pr.LegendTexts[static_cast<std::size_t>(level)]) continue;
      reds.emplace_back(*cell->Prop, (*cell->Prop)->FontColor);
      (*cell->Prop)->FontColor = 255;
    }
  static thread_local std::vector<std::pair<TCol*, Variant*>> nulled;
  nulled.clear();
  if (rf->RepType == rtFlatODS)
    NullOtherTotalCells(rf->CurPart, level, !pr.LegendTexts[static_cast<std::size_t>(level)].empty(), nulled);
  WriteRow(rf, page, row);
  for (const auto& [c, ref] : nulled) c->ValueRef = ref;
  for (auto it = reds.rbegin(); it != reds.rend(); ++it) it->first->FontColor = it->second;
}

// A closing group's totals as the shown values of the columns that have them, for the tail texts
// (saved: the value references to put back).
void SetTotalCells(TRF* rf, TReportPart* part, TPartOut& po, int level, std::vector<Variant*>& saved) {
  TGroupBy* g = part->GroupBys->GetItem(level);
  if (!g->HasTailTexts && rf->RepType != rtFlatODS) return;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    saved.push_back(c->ValueRef);
    if (HasTotal(c)) {
      c->TotalValue = c->GetOwnTotal(level, RowNumber(po, g));
      c->ValueRef = &c->TotalValue;
    }
  }
}

// The head cells of a page: captions that are format strings and head formulas are evaluated for
// each head. (Marks of head cells join with the mark keys.)
void PrepareHeadCells(TRF* rf, TReportPart* part, TPartOut& po, int page, int level) {
  TPageRows& pr = *po.Pages[static_cast<std::size_t>(page)];
  for (TCol* c : pr.Shown) {
    if (c->CaptionCode) po.Captions[static_cast<std::size_t>(c->Index())] = ColumnCaption(rf, c);
    if (part->EvalFormulas && c->HeadFormula) EvalCellFormula(rf, pr.Heads[static_cast<std::size_t>(level)].get(), c, c->HeadFormula.get());
  }
  const int pageWidth = page < rf->HPages->Count() ? rf->HPages->GetItem(page)->Width : 0;
  for (TPageRows::TUnionText& t : pr.UnionTexts) t.Text = UnionCaption(rf, t.Union, pageWidth, t.Width);
}

// COPY: the group's first-page pieces are kept from its head to its tail and written again.
void CopyStart(TRF* rf) {
  TReportPart* part = rf->CurPart;
  TFileOut& f = FileOut(rf);
  f.Collecting = false;
  f.CopyBuffer.clear();
  if (!part->CopyTextFirst.empty()) AppendPiece(rf, 0, EvaluateFormatStringAt(rf, part->CopyTextFirst, 0), pkText);
  f.CopyBetween = part->CopyTextBetween.empty() ? DStr() : EvaluateFormatStringAt(rf, part->CopyTextBetween, 0);
  f.Collecting = true;
}

void CopyEnd(TRF* rf, TReportPart* part) {
  TFileOut& f = FileOut(rf);
  f.Collecting = false;
  const std::vector<std::pair<DStr, int>> pieces = std::move(f.CopyBuffer);
  f.CopyBuffer.clear();
  for (int k = 2; k <= part->CopyCount; ++k) {
    if (!f.CopyBetween.empty()) AppendPiece(rf, 0, f.CopyBetween, pkText);
    for (const auto& [text, kind] : pieces) AppendPiece(rf, 0, text, kind);
  }
  if (!part->CopyTextLast.empty()) AppendPiece(rf, 0, EvaluateFormatStringAt(rf, part->CopyTextLast, 0), pkText);
}

// A head or tail being written: its level is the current one, and what its rows-less rules say.
struct TLevelWrite {
  TGroupPartState& St;
  const int Saved;
  TSGroupLayer Layers;
  TRowHideType Action = rhtNone;
  bool Refused = false;
  TLevelWrite(TGroupBy* g, TGroupPartState& st, bool ask, bool head) : St(st), Saved(st.CurrentLevel) {
    if (ask) Refused = head ? !g->CheckHeadRowsLess(st, Layers, Action) : !g->CheckTailRowsLess(st, Layers, Action);
    if (!Refused && g->HiddenByMax) {
      Action = rhtDel;
      Layers = {};
    }
    if (!Refused) st.CurrentLevel = g->Index();
  }
  ~TLevelWrite() { St.CurrentLevel = Saved; }
  bool Shown(const TGroupBy* g, TGroupLayer layer) const { return LayerShown(g, layer, Action, Layers); }
};

// head: the head's write when its totals row is written (not closing): the head's rows-less rule
// says whether that row is shown, as for the head's other layers.
void WriteGroupTail(TRF* rf, TReportPart* part, TPartOut& po, int level, bool closing,
                    const TLevelWrite* head = nullptr);

void WriteGroupHead(TRF* rf, TReportPart* part, TPartOut& po, int level, bool forced, bool opening) {
  TGroupBy* g = part->GroupBys->GetItem(level);
  const TLevelWrite w(g, *part->GroupState, opening, true);
  if (w.Refused) return;
  if (opening && part->CopyOn && level == part->CopyLevel) CopyStart(rf);
  // The head's texts and totals row show the group's saved totals (USETOTAL, SHOWINGTOTAL).
  const bool load = po.SaveTotals && !po.Saved.Showing() && (g->UseTotals || g->ShowHeadTotal);
  if (load) po.Saved.LoadSavedTotals(part->Cols, level);
  for (std::size_t p = 0; p < po.Pages.size(); ++p) {
    const int page = static_cast<int>(p);
    PrepareHeadCells(rf, part, po, page, level);
    if (opening && w.Shown(g, glHText1)) {
      SetCurrentLayer(rf, glHText1);
      WriteLevelText(rf, po, g, gtkBeforeHead, page);
    }
    if ((g->ShowHead || forced) && w.Shown(g, opening ? glHHead : glTHead)) {
      SetCurrentLayer(rf, opening ? glHHead : glTHead);
      TVirRow* head = po.Pages[p]->Heads[static_cast<std::size_t>(level)].get();
      const TRowGroupMarks marks(rf, part, head, level, opening ? glHHead : glTHead);
      WriteRow(rf, page, head);
    }
    if (g->ShowNumCols && w.Shown(g, opening ? glHNumCols : glTNumCols)) {
      SetCurrentLayer(rf, opening ? glHNumCols : glTNumCols);
      WriteRow(rf, page, po.Pages[p]->NumCols[static_cast<std::size_t>(level)].get());
    }
  }
  if (opening && g->ShowHeadTotal) WriteGroupTail(rf, part, po, level, false, &w);
  if (opening)
    for (std::size_t p = 0; p < po.Pages.size(); ++p)
      if (w.Shown(g, glHText2)) {
        SetCurrentLayer(rf, glHText2);
        WriteLevelText(rf, po, g, gtkAfterHead, static_cast<int>(p));
      }
  SetCurrentLayer(rf, glNone);
  if (load) po.Saved.RestoreRunningTotals(part->Cols, level);
}

void WriteGroupTail(TRF* rf, TReportPart* part, TPartOut& po, int level, bool closing, const TLevelWrite* head) {
  TGroupBy* g = part->GroupBys->GetItem(level);
  const TLevelWrite own(g, *part->GroupState, closing, false);
  if (own.Refused) return;
  const TLevelWrite& w = head ? *head : own;
  std::vector<Variant*> refs;
  if (closing) {
    SetTotalCells(rf, part, po, level, refs);
    SetCurrentLayer(rf, glTText1);
    for (std::size_t p = 0; p < po.Pages.size(); ++p)
      if (w.Shown(g, glTText1)) WriteLevelText(rf, po, g, gtkBeforeTail, static_cast<int>(p));
    if (g->ShowTailHead) WriteGroupHead(rf, part, po, level, true, false);
  }
  const bool load = !closing && po.SaveTotals && !po.Saved.Showing();
  if (load) po.Saved.LoadSavedTotals(part->Cols, level);
  for (std::size_t p = 0; p < po.Pages.size(); ++p) {
    const int page = static_cast<int>(p);
    MarkPageCols(part, page);
    if ((g->ShowTail || !closing) && w.Shown(g, closing ? glTTotal : glHTotal)) {
      SetCurrentLayer(rf, closing ? glTTotal : glHTotal);
      if (closing && part->StickTail && !part->LineEndEveryPiece) FileOut(rf).StickPending = true;
      WriteTotalsRow(rf, po, g, page);
    }
    if (closing && w.Shown(g, glTText2)) {
      SetCurrentLayer(rf, glTText2);
      WriteLevelText(rf, po, g, gtkAfterTail, page);
    }
  }
  SetCurrentLayer(rf, glNone);
  if (closing && part->CopyOn && level == part->CopyLevel) CopyEnd(rf, part);
  if (load) po.Saved.RestoreRunningTotals(part->Cols, level);
  for (std::size_t i = 0; i < refs.size(); ++i) part->Cols->GetItem(static_cast<int>(i))->ValueRef = refs[i];
}

// ---- files and breaks

// The pages' output joined into the first page's, in page order.
void MergeIntoFirstPage(TRF* rf) {
  TFileOut& f = FileOut(rf);
  THDalvoPage* first = HPage(rf, 0);
  for (std::size_t p = 1; p < f.Pages.size(); ++p) {
    // A page whose first table was only marked open continues the first page's table; one that
    // wrote its own table start follows a closed one.
    if (THDalvoPage* pg = HPage(rf, static_cast<int>(p)); pg && first) {
      if (pg->MarkedOpen) OpenTable(rf, 0);
      else if (f.Pages[p]->Bytes() > 0) CloseTable(rf, 0);
      first->TableOpen = pg->TableOpen;
      pg->TableOpen = pg->MarkedOpen = false;
      pg->SuppressOnce = true;
    }
    f.Page(0).AppendFrom(*f.Pages[p]);
    f.Pages[p]->Open();
  }
}

// The head of a file, known once everything is written: the HTML head with its style sheet, the
// RTF header with its colour and font tables.
DStr DocumentHead(TRF* rf) {
  switch (rf->RepType) {
    case rtHTML: return HTMLDocumentHead(rf);
    case rtRTF: return RTFDocumentHeader(rf) + "\n";
    case rtHExcel: return ExcelDocumentHead(rf, FileOut(rf).Sheet, false, false, false);
    case rtFlatODS: return WriteODSHead(rf);
    default: return DStr();
  }
}

void WriteDocumentEnd(TRF* rf) {
  switch (rf->RepType) {
    case rtHTML: case rtHExcel: AppendPiece(rf, 0, "</BODY></HTML>", pkStruct); break;
    case rtRTF: AppendPiece(rf, 0, "}", pkStruct); break;
    case rtFlatODS: AppendPiece(rf, 0, "</office:spreadsheet></office:body></office:document>", pkStruct); break;
    default: break;
  }
}

// RTF: a page break after a table. Without the paragraph mark before it LibreOffice keeps the next
// table on the same page (after a table end "\pard\page" shows no break).
constexpr const char* PageBreakWords = "\\pard\\par\\page";

// RTF: the start of a section. The first writes the page setup; a later one a new section when
// the page setup changed, else the page break that waits for it.
void WriteRTFPageStart(TRF* rf) {
  if (rf->RepType != rtRTF) return;
  TFileOut& f = FileOut(rf);
  DStr setup;
  RTFPageSetup(rf, setup);
  if (f.LastKind == pkNone || f.LastKind == pkNewFile) {
    if (!setup.empty()) AppendPiece(rf, 0, setup, pkStruct);
  } else if (setup != f.PageSetup) {
    CloseAllTables(rf);
    AppendPiece(rf, 0, "\\pard\\sect\\sectd\r\n" + setup, pkPageBreak);
  } else if (f.PageBreakPending) {
    CloseAllTables(rf);
    AppendPiece(rf, 0, PageBreakWords, pkPageBreak);
  }
  f.PageSetup = setup;
  f.PageBreakPending = false;
}

// The options a new sheet or file counts and collects again; its style numbers start at 0.
void StartNewSheet(TRF* rf, bool allStyles) {
  TFileOut& f = FileOut(rf);
  if (allStyles) rf->CellStyles->Clear();
  else rf->CellStyles->DeleteNonFrameStyles();
  f.Sheet.ResetPerSheet();
  if (THDalvoPage* pg = HPage(rf, 0)) pg->RowCount = 0;
}

// The file's page written into it after its head, the time counted; a file that cannot be
// written is reported with the reason.
void WriteOutFile(TRF* rf, const std::string& path, DView head, bool append) {
  std::string error;
  bool written;
  {
    const TTickScope timed(rf->FileWriteTime);
    written = FileOut(rf).Page(0).FinishInto(path, head, append, error);
  }
  if (!written) ReportDalvoError(rf, recNoOpenFile, {error, path}, true);
}

// One file per sheet: the sheet written so far goes into the next file of the companion folder,
// which is registered with the report.
void WriteSheetFile(TRF* rf, bool last) {
  TFileOut& f = FileOut(rf);
  DStr name = f.Sheet.PendingName;
  if (name.empty()) name = ToDStr("Лист") + DIntToStr(rf->SheetNames->Count() + 1);
  name = rf->SheetNames->AddUnique(name);
  f.Sheet.PendingName.clear();
  AddPrintTitles(f.Sheet, name, rf->SheetNames->Count());
  rf->EnsureRepFile();
  if (rf->FilesFolder.empty()) rf->MakeFilesFolder();
  const std::string path = SheetFilePath(rf->FilesFolder, rf->SheetNames->Count());
  if (rf->Reports) rf->Reports->AddFileToLast(path);
  MergeIntoFirstPage(rf);
  CloseTable(rf, 0);
  WriteDocumentEnd(rf);
  const DStr head = ExcelDocumentHead(rf, f.Sheet, true, true, false);
  WriteOutFile(rf, path, head, false);
  f.Page(0).Open();
  StartNewSheet(rf, last);
  f.LastKind = pkNewFile;
}

// The end of a report written as one file per sheet: its last sheet, then the main file that
// lists the sheets.
void WriteFramesetFile(TRF* rf) {
  TFileOut& f = FileOut(rf);
  MergeIntoFirstPage(rf);
  CloseTable(rf, 0);
  if (f.Page(0).Bytes() > 0 || f.LastKind == pkTable || f.LastKind == pkText) WriteSheetFile(rf, true);
  rf->EnsureRepFile();
  if (rf->SheetNames->Count() > 0) {
    if (rf->FilesFolder.empty()) rf->MakeFilesFolder();
    WriteOutFile(rf, rf->RepFileName, ExcelDocumentHead(rf, f.Sheet, false, true, true), false);
    f.Page(0).Open();
  }
  rf->FilesFolder.clear();
  rf->SheetNames->Clear();
  f.Sheet.ExtraNames.clear();
}

// Writes the file (after the pages are merged) and starts an empty output for the next one.
void FinishFile(TRF* rf) {
  TFileOut& f = FileOut(rf);
  if (rf->RepType == rtHExcel && f.Sheet.OneFilePerSheet) {
    WriteFramesetFile(rf);
    StartNewSheet(rf, false);
    return;
  }
  MergeIntoFirstPage(rf);
  CloseTable(rf, 0);
  rf->EnsureRepFile();
  WriteDocumentEnd(rf);
  // Every style of the file is known now: the head goes first.
  const DStr head = DocumentHead(rf);
  // A report that continues the previous one's file (REPBUILD NoLast before REPNEW) appends.
  const bool append = (rf->AppendToFile || rf->ContinuesFile) && FileExists(rf->RepFileName);
  WriteOutFile(rf, rf->RepFileName, head, append);
  f.Page(0).Open();
  // Style numbers start again in the next file; imported frame styles stay for it.
  StartNewSheet(rf, false);
  if (rf->RepType == rtFlatODS) {
    ODSFile(rf).Reset();
    rf->SheetNames->Clear();
  }
  f.Sheet.ExtraNames.clear();
  f.PageSetup.clear();
  f.PageBreakPending = false;
}

bool NothingToBreak(TRF* rf) {
  const TFileOut* f = OpenFile(rf);
  return !f || f->LastKind == pkNone || f->LastKind == pkPageBreak || f->LastKind == pkNewFile;
}

void FormFeedBreak(TRF* rf, TObject*, bool) {
  if (NothingToBreak(rf)) return;
  AppendPiece(rf, 0, "\f", pkPageBreak);
}

void FileCloseBreak(TRF* rf, TObject*, bool last) {
  if (NothingToBreak(rf)) return;
  FinishFile(rf);
  rf->RepFileName.clear();
  FileOut(rf).LastKind = pkNewFile;
  if (!last) WriteRTFPageStart(rf);
}

// RTF: the table ends and a new page starts; the last break of a part only waits for the next
// section or page start.
void RTFPageBreak(TRF* rf, TObject*, bool last) {
  if (NothingToBreak(rf)) return;
  if (last) {
    FileOut(rf).PageBreakPending = true;
    return;
  }
  CloseAllTables(rf);
  AppendPiece(rf, 0, PageBreakWords, pkPageBreak);
}


// Excel-flavoured HTML: a print page break after the sheet rows written so far (plus the level's
// offset).
void ExcelRowBreak(TRF* rf, TObject* level, bool) {
  if (NothingToBreak(rf)) return;
  const THDalvoPage* pg = HPage(rf, 0);
  const int row = (pg ? pg->RowCount : 0) + static_cast<TGroupBy*>(level)->BreakOffset;
  FileOut(rf).Sheet.RowBreaks += "<x:RowBreak><x:Row>" + DIntToStr(row) + "</x:Row></x:RowBreak>";
  FileOut(rf).LastKind = pkPageBreak;
}

void ExcelSheetBreak(TRF* rf, TObject*, bool last) {
  if (NothingToBreak(rf)) return;
  WriteSheetFile(rf, last);
}

// Flat ODS: a new sheet closes the table (the next row opens the next one); a page break is a
// break row after body rows, else the next row starts with one.
void ODSSheetBreak(TRF* rf, TObject* level, bool) {
  if (NothingToBreak(rf)) return;
  CloseAllTables(rf);
  // The level whose break starts the sheet names it.
  ODSFile(rf).SheetLevel = static_cast<TGroupBy*>(level)->Index();
  ODSFile(rf).RowGroupLevel = 0;
  // One document holds every sheet: the styles stay, the sheet's own counters start again.
  FileOut(rf).Sheet.ResetPerSheet();
  if (THDalvoPage* pg = HPage(rf, 0)) pg->RowCount = 0;
  FileOut(rf).LastKind = pkPageBreak;
}

void ODSRowBreak(TRF* rf, TObject*, bool) {
  if (NothingToBreak(rf)) return;
  TODSFile& ods = ODSFile(rf);
  if (ods.SheetRow > 0) AppendPiece(rf, 0, ODSRowPageBreak(), pkPageBreak);
  else ods.PageBreakPending = true;
  FileOut(rf).LastKind = pkPageBreak;
}

TPageBreakProc GetBreakWriter(TRepType format, TBreakType type, bool sheet) {
  if (type == btFile) return FileCloseBreak;
  if (type == btNone) return nullptr;
  switch (format) {
    case rtText: return FormFeedBreak;
    case rtRTF: return RTFPageBreak;
    case rtHExcel: return sheet ? ExcelSheetBreak : ExcelRowBreak;
    case rtFlatODS: return sheet ? ODSSheetBreak : ODSRowBreak;
    default: return nullptr;  // HTML has no pages
  }
}

// ---- the part's start and end

// A level's sheet name, evaluated as its group ends: the name of the sheet its break starts.
void EvalSheetName(TRF* rf, TReportPart* part, int level) {
  if (rf->RepType != rtHExcel && rf->RepType != rtFlatODS) return;
  const TGroupBy* g = part->GroupBys->GetItem(level);
  const TCurrentLevelScope current(*part->GroupState, level);
  if (g->SheetNameText) FileOut(rf).Sheet.PendingName = g->SheetNameText->Evaluate(0, 0, 0, true, nullptr, -1);
}

// A new saved head for the group that starts: the automatic heading values' body columns wait
// for a record of the group.
void StartSavedHead(TReportPart* part, TPartOut& po) {
  if (part->GroupState->HasCrosses) HideAutoCrossBodyCols(part);
  po.Saved.StartSavedHead(part->Cols);
}

// The row is a nested source's (the last one, for the part's end): the groups that close or begin
// there show their main record's values while their tails or heads are written.
class TMainRecordValues {
 public:
  explicit TMainRecordValues(TReportPart* part) {
    if (part->Packing || part->PreviousSource <= 0) return;
    for (int i = 0; i < part->Cols->Count(); ++i)
      if (TCol* c = part->Cols->GetItem(i); c->HoldsMainValue()) {
        FSaved.emplace_back(c, c->ValueRef);
        c->ValueRef = &c->MainValue;
      }
  }
  ~TMainRecordValues() {
    for (const auto& [c, ref] : FSaved) c->ValueRef = ref;
  }
  TMainRecordValues(const TMainRecordValues&) = delete;
  TMainRecordValues& operator=(const TMainRecordValues&) = delete;

 private:
  std::vector<std::pair<TCol*, Variant*>> FSaved;
};

void InstallHooks(TRF* rf, TReportPart* part, TPartOut& po, bool build) {
  auto& h = part->GroupState->Hooks;
  h.GetBreakWriter = GetBreakWriter;
  h.EvalSheetName = [rf, part](int level) { EvalSheetName(rf, part, level); };
  h.CompileFrame = [rf](DView text) { return CompileShared(rf, text); };
  h.AddBlankRows = [rf, part, &po, build](int, int rows) { BlankRows(rf, part, po, rows, build); };
  h.WriteGroupTail = [rf, part, &po, build](int level, bool closing) {
    if (build) WriteGroupTail(rf, part, po, level, closing);
  };
  h.SaveCurrentTotals = [part, &po]() {
    if (po.SaveTotals) po.Saved.SaveCurrentTotals(part->GroupBys, part->Cols, part->GroupState->BreakLevel);
  };
  h.UpdateAutoWidths = [part, &po]() { UpdateAutoWidths(part, po); };
  h.ClearCrossHeads = [part]() { ClearCrossCurrents(part); };
  h.StartSavedHead = [part, &po]() { StartSavedHead(part, po); };
  for (int i = 0; i < part->Crosses.Count(); ++i)
    part->Crosses.Item(i)->ListInSavedHead = [&po](TCol* c) { po.Saved.ListInSavedHead(c); };
  h.EnsureRepFile = [rf]() { rf->EnsureRepFile(); };
  // With the values the group's heads show: a group begun on a nested row reads with its main
  // record's.
  h.ReadOpenedGroupTables = [rf, part](int level) {
    const TMainRecordValues mainValues(part);
    ReadOpenedGroupTables(rf, level);
  };
  h.MergeIntoFirstPage = [rf]() { MergeIntoFirstPage(rf); };
  h.NextSavedHead = [&po]() { po.Saved.NextSavedHead(); };
  h.PrepareColumnsForOutput = [rf, part, &po]() { PrepareColumnsForOutput(rf, part, po); };
  h.LoadSavedTotals = [part, &po](int level) {
    if (po.SaveTotals) po.Saved.LoadSavedTotals(part->Cols, level);
  };
  h.RestoreRunningTotals = [part, &po](int level) {
    if (po.SaveTotals) po.Saved.RestoreRunningTotals(part->Cols, level);
  };
  h.StartSavedGroups = [part, &po](int level) {
    if (po.SaveTotals) po.Saved.StartGroups(level, part->GroupBys->Count());
  };
  h.SavedRowCounts = [&po](int level, int& exist, int& visible) { po.Saved.SavedRowCounts(level, exist, visible); };
  h.BindPackVars = [rf, part](int level) { BindPackVars(rf, part, level); };
  h.SavePackVars = [rf, part, &po](int level) { SaveLevelPackVars(rf, part, po.PackVars, level); };
  h.RestorePackVars = [rf, part, &po](int level) { RestoreLevelPackVars(rf, part, po.PackVars, level); };
  part->GroupState->InOutput = build;
  // Each new table takes its own widths, cross columns and COLSIF columns.
  part->GroupState->SizesColumnsPerGroup = po.AutoWidth || part->GroupState->HasCrosses || part->HasColsIf;
}

// The groups that ended before the current record close (their tails are written in the build).
static_assert(static_cast<int>(rgaHide) == static_cast<int>(rhtHide) && static_cast<int>(rgaDel) == static_cast<int>(rhtDel) &&
              static_cast<int>(rgaShow) == static_cast<int>(rhtShow));

// MAX with a row action: a group past its maximum keeps its rows, and the row takes the action
// (marks applied after may still change it); a group change clears it. The action is the row's:
// one the last row (or the last pass) took does not pass to the next.
void DoGroupBreak(TRF* rf, TReportPart* part, bool nextRecord) {
  TGroupPartState& st = *part->GroupState;
  st.BreakLevel = -1;
  st.HasPendingAction = false;
  st.PendingLevel = -1;
  if (part->GroupBys->Count() < 2) return;
  // A packed row starts with a main record whatever joins it.
  st.NestedRow = !part->Packing && part->PreviousSource > 0;
  st.AfterNestedRow = part->AfterNestedRow;
  if (part->GroupBys->FindBreakLevel(st)) part->GroupBys->ProcessGroupChange(rf, st, part->Cols, nextRecord);
  if (st.HasPendingAction && st.PendingAction != rgaNewGroup)
    part->RowAction = static_cast<TRowHideType>(st.PendingAction);  // Hide .. Show name the same actions
}

// A grouping level of the part that writes a head layer (the first one), -1 when none does.
int LevelWithLayer(TReportPart* part, TGroupLayer layer) {
  TGroupBys* levels = part->GroupBys;
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    const bool has = layer == glHText1   ? g->Text(gtkBeforeHead, stFirst).IsSet()
                     : layer == glHHead    ? g->ShowHead
                     : layer == glHNumCols ? g->ShowNumCols
                     : layer == glHTotal   ? g->ShowHeadTotal
                     : layer == glHText2   ? g->Text(gtkAfterHead, stFirst).IsSet()
                                           : false;
    if (has) return l;
  }
  return -1;
}

// Excel-flavoured HTML: the sheet settings of the part (frozen rows by layer, print titles, one
// file per sheet when a level starts new sheets).
void StartExcelSheet(TRF* rf, TReportPart* part) {
  if (rf->RepType != rtHExcel && rf->RepType != rtFlatODS) return;
  TExcelSheet& sheet = FileOut(rf).Sheet;
  sheet.FreezeLevel = rf->FreezeRowsLayer == glNone ? -1 : LevelWithLayer(part, rf->FreezeRowsLayer);
  sheet.FreezeCounting = sheet.FreezeLevel >= 0 && (!HPage(rf, 0) || HPage(rf, 0)->RowCount == 0);
  // Flat ODS holds every sheet in its one document.
  if (part->GroupState->UsesSheets && rf->RepType == rtHExcel) sheet.OneFilePerSheet = true;
  if (!rf->ThroughRowsExcel.empty()) sheet.PrintTitleRows = rf->ThroughRowsExcel;
  sheet.SavedPrintTitleRows = rf->ThroughRowsExcel;
  if (rf->ThroughRowsLastLayer != glNone && HPage(rf, 0) && HPage(rf, 0)->RowCount > 0) return;
  sheet.TitleFirstLevel = rf->ThroughRowsFirstLayer == glNone ? -1 : LevelWithLayer(part, rf->ThroughRowsFirstLayer);
  sheet.TitleLastLevel = rf->ThroughRowsLastLayer == glNone ? -1 : LevelWithLayer(part, rf->ThroughRowsLastLayer);
  sheet.TitleFirstCounter = sheet.TitleLastCounter = 0;
  sheet.TitleCounting = sheet.TitleLastLevel >= 0;
}

// The sheet's frozen column and print-title columns named by column references: their places
// among the first page's mask columns.
void SetSheetColumnSettings(TRF* rf, TReportPart* part, const TPartOut& po) {
  if ((rf->RepType != rtHExcel && rf->RepType != rtFlatODS) || po.Pages.empty()) return;
  TExcelSheet& sheet = FileOut(rf).Sheet;
  const std::vector<TCol*>& shown = po.Pages[0]->Shown;
  // The first or last mask column of a column of the first page, counted from 1 (0: none).
  auto maskColumn = [&](DView ref, bool first) {
    const TCol* c = part->Cols->FindByRef(ref);
    return c && std::find(shown.begin(), shown.end(), c) != shown.end() ? c->ColNumOnPage(0, first) : 0;
  };
  if (part->FreezeColsCount < 0)
    if (const int n = maskColumn(part->FreezeColsText, false); n > 0) part->FreezeColsCount = n;
  if (!part->ThroughColsGiven || !sheet.PrintTitleCols.empty()) return;
  if (!part->ThroughColsExcel.empty()) {
    sheet.PrintTitleCols = part->ThroughColsExcel;
    return;
  }
  const int first = maskColumn(part->ThroughColsFirst, true), last = maskColumn(part->ThroughColsLast, false);
  if (first > 0 && last >= first) sheet.PrintTitleCols = "$" + ColumnLetters(first) + ":$" + ColumnLetters(last);
}

void StartPart(TRF* rf, TReportPart* part, TPartOut& po) {
  if (!rf->ContinuesFile && !OpenFile(rf)) FileOut(rf).LastKind = pkNone;
  rf->EnsureRepFile();
  WriteRTFPageStart(rf);
  StartExcelSheet(rf, part);
  part->GroupState->BreakLevel = 0;
  if (po.NeedsPreview) {
    po.Saved.FirstSavedHead();
    PrepareColumnsForOutput(rf, part, po);
  } else {
    BuildPageRows(rf, part, po);
  }
  SetSheetColumnSettings(rf, part, po);
  if (!part->PackVars.empty()) RestoreLevelPackVars(rf, part, po.PackVars, 0);
  part->GroupBys->EvalLevelHideConds(*part->GroupState, 0);
  if (!part->BuildTable && part->HasReplaceText)
    AppendPiece(rf, 0, ExpandFormatString(rf, part->ReplaceText), pkText);
  // SAMPLE named a frame: the frame is the part's content.
  else if (!part->ReplaceFrameName.empty())
    AppendPiece(rf, 0, ExpandFormatString(rf, FrameText(rf, part->ReplaceFrameName)), pkText);
}

// The heads of the groups that begin at the current record, from the outermost in.
// A level-0 head with the saved grand totals shows the columns that have totals only: cross body
// columns come back as saved, the others without a total go for that head.
void ShowTotalColumnsOnly(TRF* rf, TReportPart* part, TPartOut& po) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->HorType == htHorBody) {
      c->Exists = c->SavedExists;
      c->Hidden = c->SavedHidden;
    }
    c->Exists = c->Exists && HasTotal(c);
  }
  BuildPageRows(rf, part, po);
}

void WriteGroupHeads(TRF* rf, TReportPart* part, TPartOut& po) {
  TGroupBys* levels = part->GroupBys;
  for (int l = std::max(part->GroupState->BreakLevel, 0); l < levels->Count(); ++l) {
    if (l > 0 || !po.SaveTotals || !levels->GetItem(0)->ShowHeadTotal) {
      WriteGroupHead(rf, part, po, l, false, true);
    } else {
      std::vector<bool> existed;
      for (int i = 0; i < part->Cols->Count(); ++i) existed.push_back(part->Cols->GetItem(i)->Exists);
      ShowTotalColumnsOnly(rf, part, po);
      WriteGroupHead(rf, part, po, l, false, true);
      for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->Exists = existed[static_cast<std::size_t>(i)];
      PrepareColumnsForOutput(rf, part, po);
    }
    // The rows given by a layer are counted through the heads of its level.
    if (TFileOut* file = OpenFile(rf)) {
      if (l >= file->Sheet.FreezeLevel) file->Sheet.FreezeCounting = false;
      FinishPrintTitleRows(rf, file->Sheet, l);
    }
  }
}

// A part of the run other than this one has not ended its records yet.
bool OtherPartInBuild(TRF* rf, const TReportPart* part) {
  for (int i = 0; i < rf->Parts->Count(); ++i)
    if (const TReportPart* p = rf->Parts->GetItem(i); p != part && p->FinishState < fsAlreadyPrintAllTotal) return true;
  return false;
}

// The grand totals of a part whose heads and totals were saved stand as a table of their own: the
// total columns only, each at least as wide as its total when it sizes itself by all its cells.
void ShowGrandTotalColumns(TRF* rf, TReportPart* part, TPartOut& po) {
  MergeIntoFirstPage(rf);
  const int rows = part->GroupBys->GetItem(0)->PP;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (!HasTotal(c) || !c->AutoWidthTotals || !c->AutoWidth || c->AutoWidthPercent < 100) continue;
    c->Width = std::max(c->Width, c->TotalTextWidth(0, rows));
    c->ClampWidth();
  }
  ShowTotalColumnsOnly(rf, part, po);
}


void FinishPart(TRF* rf, TReportPart* part, TPartOut& po) {
  TGroupBys* levels = part->GroupBys;
  TGroupPartState& st = *part->GroupState;
  po.PartSwitch = false;
  const TMainRecordValues mainValues(part);
  if (po.ReadFirst && part->BuildTable)
    for (int l = 0; l < levels->Count(); ++l) {
      const int missing = levels->GetItem(l)->MinCount - levels->GetItem(l)->ExistPP;
      if (missing > 0) {
        BlankRows(rf, part, po, missing, true);
        break;
      }
    }
  for (int l = po.StoppedInEnd ? po.StopLevel : levels->Count() - 1; l >= 0; --l) {
    TGroupBy* g = levels->GetItem(l);
    if (l == 0 && po.SaveTotals) ShowGrandTotalColumns(rf, part, po);
    if (part->BuildTable) WriteGroupTail(rf, part, po, l, true);
    if (g->SheetNameText) EvalSheetName(rf, part, l);
    if (g->ContinueNextPart) {
      if (st.HasBreaks && st.BreakLevel >= 0 && OtherPartInBuild(rf, part)) levels->CallBreakProc(rf, st.BreakLevel, true);
      po.Suspended = po.StoppedInEnd = true;
      po.StopLevel = l - 1;
      po.PartSwitch = true;
      return;
    }
  }
  // Flat ODS ends its sheet's table in the break; the others close their tables before it.
  const auto breakLast = [&] {
    if (st.HasBreaks && po.ReadFirst) levels->CallBreakProc(rf, 0, true);
  };
  if (rf->RepType == rtFlatODS) breakLast();
  if (part->LastOfFile) CloseAllTables(rf);
  if (rf->RepType != rtFlatODS) breakLast();
}

// The part's build state goes; its hooks that reach into it go with it.
void DropPartOut(TReportPart* part) {
  auto& h = part->GroupState->Hooks;
  auto breakWriter = std::move(h.GetBreakWriter);
  auto compile = std::move(h.CompileFrame);
  h = {};
  h.GetBreakWriter = std::move(breakWriter);
  h.CompileFrame = std::move(compile);
  part->BuildOutput.reset();
}

void FinishPartOutput(TRF* rf, TReportPart* part) {
  DropPartOut(part);
  bool otherUnfinished = false;
  for (int i = 0; i < rf->Parts->Count(); ++i)
    if (rf->Parts->GetItem(i) != part && rf->Parts->GetItem(i)->FinishState < fsCompletelyFinish) otherUnfinished = true;
  // A markup report that the next one continues (REPBUILD NoLast) leaves its file open: one head
  // and one end hold both.
  if (otherUnfinished || (!part->LastOfFile && IsMarkupOutput(rf->RepType))) {
    MergeIntoFirstPage(rf);
    return;
  }
  FinishFile(rf);
  rf->FileOutput.reset();
}

// Whether the preview's record loop evaluates something whose effects could reach the build: a
// calculated column, a mark or special field, a re-opened source, a level's sheet name, the blank
// rows of a short group, packed rows, sheet rows counted for MIN or MAX. A loop that does none of
// these and collects nothing (no saved totals or heads, widths, pack variables, crosses, row spans)
// leaves the build as it found it: the markup formats then read the records once, as text does.
bool PreviewLoopActs(TReportPart* part) {
  const TGroupPartState& st = *part->GroupState;
  if ((part->CalcKinds & ~(1u << tsCalcConst)) != 0 || part->HasMarks || part->HasSpecFields || part->Packing ||
      part->ReopenPerRecord || part->ReopenPerLevel || part->ExtraReopenPerRecord || part->ExtraReopenPerLevel ||
      st.HasLevelSources || st.CountSubRows)
    return true;
  for (int l = 0; l < part->GroupBys->Count(); ++l)
    if (const TGroupBy* g = part->GroupBys->GetItem(l); g->SheetNameText || g->MinCount > 0) return true;
  return false;
}

}  // namespace

void TDalvoBuilder::AbandonOutput(TRF* rf) {
  for (int i = 0; i < rf->Parts->Count(); ++i) DropPartOut(rf->Parts->GetItem(i));
  rf->FileOutput.reset();
  rf->SheetFileOutput.reset();
}

void TDalvoBuilder::PrepareReport(TRF* rf, TReportPart* part) {
  TReportPart* current = rf->CurPart;
  try {
    Prepare(rf, part);
  } catch (...) {
    rf->CurPart = current;
    AbandonOutput(rf);
    throw;
  }
}

void TDalvoBuilder::Prepare(TRF* rf, TReportPart* part) {
  const std::uint64_t started = GetTickCount64();
  // The lists this pass compiles are bound at its end: no row resolves a name again.
  const int firstList = rf->FormatReestrs ? rf->FormatReestrs->Count() : 0;
  TReportPart* current = rf->CurPart;
  rf->CurPart = part;
  part->BuildOutput.reset();
  TPartOut& po = PartOut(part);
  TDalvoDatas* datas = part->Datas;
  if (datas->Count() == 0) ReportDalvoError(rf, recNoBasicTable, {}, false);
  if (datas->Count() > 1) ResolveSourceLinks(rf);
  for (int i = 0; i < datas->Count(); ++i)
    if (!datas->GetItem(i)->Active()) ReportDalvoError(rf, recNoOpenRepQ, {}, false);
  TDalvoData* main = datas->GetItem(0);
  StartPrepareProgress(rf, part, main->RecordCount());
  part->MainSourceEmpty = main->Eof() && main->Bof();
  for (int i = 0; i < datas->Count(); ++i) datas->GetItem(i)->First();
  part->BuildTable = part->ReplaceFrameName.empty() && !(part->MainSourceEmpty && rf->ReplaceOnEmpty);
  TGroupBys* levels = part->GroupBys;
  part->Cols->Clear();
  part->Cols->LevelCount = levels->Count();
  bool keep = part->HasLevelBoundHide || rf->TailTextsGiven;
  for (int l = 0; l < levels->Count(); ++l) {
    const TGroupBy* g = levels->GetItem(l);
    keep = keep || g->ShowTail || g->ShowHeadTotal || g->UseTotals;
  }
  bool hasTotal = false;
  for (int i = 0; i < datas->Count(); ++i) AddSourceColumns(rf, i, datas->GetItem(i), hasTotal);
  AddSourceColumns(rf, -1, nullptr, hasTotal);
  AttachColumnMarks(rf, part);
  if (part->GroupState->HasCrosses) PrepareCrosses(rf, part);
  DetectPacking(part);
  PrepareUnionCrossRefs(rf);
  part->KeepsTotals = (keep && hasTotal) || part->HasLevelBoundHide;
  // A width given by WIDTH replaces the field's own (ADDWIDTH widens when the pages are laid out,
  // as far as they allow).
  po.AutoWidth = false;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->SetWidth >= 0) c->Width = c->SetWidth;
    po.AutoWidth = po.AutoWidth || c->AutoWidth;
  }
  part->Cols->ClampWidths(false);
  ApplyColumnOrder(rf, part);
  // Repeated columns, kept-together ranges and empty-row values of the page keys.
  rf->HPages->PreparePageColumns(part->Cols);
  PrepareColumnCaptions(rf, part);
  ApplyLevelCellStyles(rf, part);
  PrepareColumnBorders(rf, part);
  InitPartCellStyle(rf, part);
  RegisterOutputStyles(rf, part);
  MarkPackKeyColumns(rf, part);
  PreparePackVars(rf, part, po.PackVars);
  PrepareLayerTexts(rf, part, po);
  TGroupPartState& st = *part->GroupState;
  st.Format = rf->RepType;
  InstallHooks(rf, part, po, false);
  levels->Prepare(rf, st, part->Cols);
  // After the levels' key columns are bound: a key column spans its level's groups.
  PrepareRowSpanColumns(rf, part);
  DetectCalcKinds(part);
  // Sub-rows are sheet rows in the spreadsheet formats only; there the page breaks of this part,
  // of later parts (BREAKPAGE MayBeNext) and the print-title rows count the sheet rows. (The
  // writers count them in every spreadsheet part: see CountSheetRows.)
  if (rf->RepType != rtHExcel && rf->RepType != rtFlatODS) {
    st.UsesRowPageBreaks = st.CountSubRows = false;
  } else if (rf->BreakPageMayFollow || !rf->ThroughRowsExcel.empty() || rf->ThroughRowsFirstLayer != glNone) {
    st.UsesRowPageBreaks = true;
  }
  MarkReopenedSources(rf, part);
  CollectCalcBeforeMove(rf, part);
  if (rf->FormatReestrs) rf->FormatReestrs->BindFrom(firstList);
  // Saved totals: heads that show totals, rows-less rules and level conditions read them.
  po.SaveTotals = st.HasLevelHideConds || part->HasLevelBoundHide;
  for (int l = 0; l < levels->Count(); ++l) {
    const TGroupBy* g = levels->GetItem(l);
    bool headTexts = false;
    for (TSequelType s : {stFirst, stSequel, stLast})
      headTexts = headTexts || g->Texts[static_cast<std::size_t>(gtkBeforeHead * 3 + s - 1)].IsSet() ||
                  g->Texts[static_cast<std::size_t>(gtkAfterHead * 3 + s - 1)].IsSet();
    bool less = false;
    for (const TLessCond& c : g->LessConds) less = less || c.HideType != rhtNone;
    po.SaveTotals = po.SaveTotals || g->ShowHeadTotal || (g->UseTotals && headTexts) || less;
  }
  if (po.SaveTotals) st.SomeLevelSavesTotals = true;
  po.NeedsPreview = po.SaveTotals || po.AutoWidth || st.SomeLevelSavesTotals || !part->PackVars.empty() || st.HasCrosses ||
                    part->HasRowSpans ||
                    ((rf->RepType == rtHTML || rf->RepType == rtHExcel || rf->RepType == rtFlatODS) && PreviewLoopActs(part));
  ResetGroupNumbers(part, false, true);
  part->EndOfData = part->PackPending = false;
  PositionNestedSources(rf);
  part->CurrentSource = part->PreviousSource = 0;
  part->FinishState = fsInBuild;
  rf->CurPart = current;
  rf->PrepareTicks += GetTickCount64() - started;
}

void TDalvoBuilder::RunPreviewPass(TRF* rf, TReportPart* part) {
  const std::uint64_t started = GetTickCount64();
  SetBuildProgressState(rf, rpsPreview);
  TReportPart* current = rf->CurPart;
  rf->CurPart = part;
  TPartOut& po = PartOut(part);
  try {
    if (po.NeedsPreview) RunPreviewLoop(rf, part, po);
  } catch (...) {
    rf->CurPart = current;
    AbandonOutput(rf);
    throw;
  }
  part->Cols->ClampWidths(true);
  if (part->GroupState->HasCrosses && IsMarkupOutput(rf->RepType)) ShowCrossBodyCols(part);
  if (part->HasRowSpans) RewindRowSpans(part);
  part->CurrentSource = part->PreviousSource = 0;
  rf->CurPart = current;
  rf->PreviewTicks += GetTickCount64() - started;
}

namespace {
void RunPreviewLoop(TRF* rf, TReportPart* part, TPartOut& po) {
  TGroupPartState& st = *part->GroupState;
  TDalvoDatas* datas = part->Datas;
  InstallHooks(rf, part, po, false);
  ClearCrossCurrents(part);
  ReadTablesAtPassStart(rf);
  for (int i = 0; i < datas->Count(); ++i) datas->GetItem(i)->SavePosition();
  AddPreviewProgress(rf, part);
  const bool savedEnd = part->EndOfData;
  po.Saved.Clear();
  StartSavedHead(part, po);
  ResetPackVars(rf, part, po.PackVars);
  st.SubRowCounter = 0;
  bool first = true;
  do {
    part->RowAction = rhtNone;
    ReadNextRecord(rf);
    if (first) {
      st.BreakLevel = 0;
      ReadOpenedGroupTables(rf, 0);
      first = false;
    } else {
      DoGroupBreak(rf, part, true);
    }
    ReadOpenedRecordTables(rf);
    if (HasCalcKindInPart(part, tsCalcForAllRow_AfterGroup)) CalcColumns(rf, tsCalcForAllRow_AfterGroup);
    if (st.HasCrosses) AddCrossColsToSavedHead(part);
    if (part->HasRowSpans) UpdateRowSpanStates(rf, part);
    if (part->HasMarks || part->HasSpecFields || part->HasRowSpans) ApplyMarks(rf, part);
    CountCurrentRow(part, po);
    if (HasCalcKindInPart(part, tsCalcLast)) CalcColumns(rf, tsCalcLast);
    if (po.AutoWidth || st.CountSubRows || part->HasRowSpans) FormatRowCellTexts(rf, part, part->GroupBys->GetItem(0)->PP);
    if (part->HasRowSpans && po.RowVisible) RecordRowSpanRows(rf, part);
    // The variables take the rows of data (not the blank rows that pad a group).
    if (!part->PackVars.empty() && !part->MainSourceEmpty) PackRowVars(rf, part, po.PackVars, part->GroupBys->GetItem(0)->PP);
    if (po.AutoWidth && po.RowVisible) CollectAutoWidths(rf, part);
    CountSubRows(rf, part, po);
    AccumulateTotals(part, po);
    UpdateBuildProgress(rf);
  } while (!part->EndOfData || part->PackPending);
  // Only the first short level is padded at the end.
  TGroupBys* levels = part->GroupBys;
  for (int l = 0; l < levels->Count(); ++l) {
    const int missing = levels->GetItem(l)->MinCount - levels->GetItem(l)->ExistPP;
    if (missing > 0) {
      BlankRows(rf, part, po, missing, false);
      break;
    }
  }
  if (part->HasBoundedCrosses) FillCrossGrids(part);
  if (po.SaveTotals) po.Saved.SaveCurrentTotals(part->GroupBys, part->Cols, 1);
  if (!part->PackVars.empty()) SaveLevelPackVars(rf, part, po.PackVars, 0);
  UpdateAutoWidths(part, po);
  for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->ClearTotalsFrom(0);
  ResetGroupNumbers(part, false, false);
  for (int i = 0; i < datas->Count(); ++i) datas->GetItem(i)->RestorePosition();
  part->EndOfData = savedEnd;
  st.GroupCounter = 0;
  // The build counts its sub-rows from the start again.
  st.SubRowCounter = 0;
  po.Saved.Rewind();
}
}  // namespace

void TDalvoBuilder::BuildPart(TRF* rf, TReportPart* part, bool readFirst) {
  const std::uint64_t started = GetTickCount64();
  rf->CurPart = part;
  TPartOut& po = PartOut(part);
  try {
    if (!po.Suspended) readFirst = true;
    po.ReadFirst = readFirst;
    po.FirstRow = readFirst && !po.Suspended;
    InstallHooks(rf, part, po, true);
    ClearCrossCurrents(part);
    TGroupPartState& st = *part->GroupState;
    if (readFirst) ReadTablesAtPassStart(rf);
    if (!po.StoppedInEnd) {
      while (!part->EndOfData || part->PackPending || !po.ReadFirst) {
        if (po.ReadFirst) {
          part->RowAction = rhtNone;
          ReadNextRecord(rf);
        }
        po.PartSwitch = false;
        st.ContinueNextPart = false;
        if (po.FirstRow) {
          ReadOpenedGroupTables(rf, 0);  // the part's head text may show them
          StartPart(rf, part, po);
          po.FirstRow = false;
        } else if (po.ReadFirst) {
          DoGroupBreak(rf, part, true);
        } else {
          // A resumed part: the group change that handed over goes on from its level.
          part->GroupBys->ProcessGroupChange(rf, st, part->Cols, false);
        }
        if (st.ContinueNextPart) {
          // The next part lays its own columns over the pages: what this one wrote goes first.
          MergeIntoFirstPage(rf);
          po.Suspended = true;
          po.ReadFirst = false;
          rf->CurPart = part;
          rf->BuildPassTicks += GetTickCount64() - started;
          return;
        }
        MarkColumnsUnwritten(part);
        ReadOpenedRecordTables(rf);
        if (HasCalcKindInPart(part, tsCalcForAllRow_AfterGroup)) CalcColumns(rf, tsCalcForAllRow_AfterGroup);
        if (part->HasMarks || part->HasSpecFields || part->HasRowSpans) ApplyMarks(rf, part);
        CountCurrentRow(part, po);
        if (HasCalcKindInPart(part, tsCalcLast)) CalcColumns(rf, tsCalcLast);
        FormatRowCellTexts(rf, part, part->GroupBys->GetItem(0)->PP);
        CountSubRows(rf, part, po);
        if (st.BreakLevel >= 0 && part->BuildTable) {
          const TMainRecordValues mainValues(part);
          WriteGroupHeads(rf, part, po);
        }
        if (part->HasRowSpans && po.RowVisible) ApplyRowSpansToRow(rf, part);
        if (po.RowVisible && st.BodyRowsExist && part->BuildTable) WriteBodyRow(rf, part, po);
        if (part->HasRowSpans && po.RowVisible) AdvanceRowSpans(part);
        AccumulateTotals(part, po);
        UpdateBuildProgress(rf);
        po.ReadFirst = true;
        if (part->EndOfData && !part->PackPending) break;
      }
    }
    FinishPart(rf, part, po);
    if (po.PartSwitch) {
      MergeIntoFirstPage(rf);
      part->FinishState = fsAlreadyPrintAllTotal;
    } else {
      part->FinishState = fsCompletelyFinish;
      FinishPartOutput(rf, part);
    }
  } catch (...) {
    AbandonOutput(rf);
    throw;
  }
  rf->BuildPassTicks += GetTickCount64() - started;
}

TDalvoBuilder* DalvoBuilder() {
  static TDalvoBuilder builder;
  return &builder;
}

int PartRowNumber(TReportPart* part, int level, int kind) {
  if (!part || level < 0 || level >= part->GroupBys->Count()) return 0;
  const TGroupBy* g = part->GroupBys->GetItem(level);
  // Before its first build a part shows no saved totals: the level's own counters.
  static const TPartOut none;
  const TPartOut& po = part->BuildOutput ? *static_cast<const TPartOut*>(part->BuildOutput.get()) : none;
  return RowNumber(po, g, kind);
}

}  // namespace qor
