#include "reports/output/qordalvo_build.h"

#include <deque>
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
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_records.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_savettl.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_styles.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

// ---- the passes

namespace {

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
  TDocWriter& Page(std::size_t i) {
    while (Pages.size() <= i) {
      Pages.push_back(std::make_unique<TDocWriter>());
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
  std::deque<DStr> NumTexts;     // the shown columns' numbers
  std::deque<DStr> TotalTexts;   // one per shown column
  std::vector<DStr> LegendTexts;  // one per level
  std::deque<TCellProp> Props;
  std::deque<PCellProp> PropRefs;
};

// The build state of one report part, kept while a part hands over to another.
struct TPartOut {
  std::vector<std::unique_ptr<TPageRows>> Pages;
  std::deque<DStr> Captions;
  bool RowVisible = false, RowShown = false;
  TRowHideType RowHide = rhtNone;
  bool ReadFirst = true, FirstRow = true, PartSwitch = false;
  bool Suspended = false, StoppedInEnd = false;
  int StopLevel = -1;
  bool SaveTotals = false, NeedsPreview = false, AutoWidth = false;
  TSaveTotals Saved;
  int BodyRows = 0;
};

std::unique_ptr<TFileOut> gFile;

TPartOut& PartOut(TReportPart* part) {
  if (!part->BuildOutput) part->BuildOutput = std::make_shared<TPartOut>();
  return *static_cast<TPartOut*>(part->BuildOutput.get());
}

TFileOut& FileOut(TRF* rf) {
  if (gFile && gFile->Form != rf) gFile.reset();  // left by a run that ended elsewhere
  if (!gFile) {
    gFile = std::make_unique<TFileOut>();
    gFile->Form = rf;
    if (rf->ContinuesFile) gFile->LastKind = pkText;
  }
  return *gFile;
}

// A compiled text shared by the positions that hold it; nil for an empty text.
std::shared_ptr<TFormatCommands> CompileShared(TRF* rf, DView text) {
  TFormatCommands* list = CompileFormatString(text, rf, false, false, false, false, false);
  if (!list) return nullptr;
  return std::shared_ptr<TFormatCommands>(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
}

// The head and tail texts of every level: frames by name resolved to their texts, equal texts
// of a level compiled once.
void CompilePartTexts(TRF* rf, TReportPart* part) {
  TGroupBys* levels = part->GroupBys;
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    std::vector<std::pair<DStr, std::shared_ptr<TFormatCommands>>> done;
    for (TFrmTextOrFrame& t : g->Texts) {
      if (t.Frame || t.Text.empty()) continue;
      DStr text = t.Text;
      if (t.IsFrameName) {
        const TReportFrame* f = rf->Frames->FindByName(text);
        text = f ? f->Text : DStr();
      }
      for (const auto& [seen, frame] : done)
        if (seen == text) t.Frame = frame;
      if (!t.Frame) {
        t.Frame = CompileShared(rf, text);
        done.emplace_back(text, t.Frame);
      }
    }
  }
}

DStr EvaluateFormatStringAt(TRF* rf, DView text, int width) {
  return EvaluateFormatString(text, rf, true, -1, width, -1, false, false);
}

// The caption of every column (CAP, else COLTITLE, else the field name) compiled once, when it is
// more than text.
void PrepareColumnCaptions(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    const DStr& text = c->Caption.empty() ? c->FieldName : c->Caption;
    c->CaptionCode.reset();
    if (text.find('[') == DStr::npos && text.find('\\') == DStr::npos) continue;
    if (TFormatCommands* list = CompileFormatString(text, rf, false, false, false, true, false))
      c->CaptionCode.reset(list, [](TFormatCommands* l) { ReleaseFormatCommands(l); });
  }
}

DStr ColumnCaption(TRF* rf, TCol* c) {
  (void)rf;
  if (!c->CaptionCode) return c->Caption.empty() ? c->FieldName : c->Caption;
  c->CaptionCode->Bind();
  return c->CaptionCode->Evaluate(0, 10, c->Width, true, nullptr, -1);
}

bool IsMarkupOutput(TRepType t) { return t == rtExcel || t == rtHTML || t == rtRTF || t == rtHExcel || t == rtFlatODS; }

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
  TDalvoDatas* datas = part->Datas;
  for (int i = 0; i < datas->Count(); ++i) {
    const TDalvoData* d = datas->GetItem(i);
    if (!d->RefreshSQL || d->RefreshLevel < -1) continue;
    if (d->RefreshLevel == -1) {
      part->ReopenPerRecord = true;
      continue;
    }
    if (d->RefreshLevel >= part->GroupBys->Count())
      ReportDalvoError(rf, recBadRefreshByGroupNum, {std::to_string(d->RefreshLevel)}, false);
    part->ReopenPerLevel = true;
    part->GroupState->HasLevelSources = true;
  }
}

bool HasCalcKindInPart(TReportPart* part, int kind) {
  for (int i = 0; i < part->CalcCols->Count(); ++i)
    if (TCol* c = part->CalcCols->GetItem(i)->Col; c && c->CalcProps.Source == kind) return true;
  return false;
}


void RunPreviewLoop(TRF* rf, TReportPart* part, struct TPartOut& po);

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

PCellProp* OwnProp(TPageRows& pr, THAlign h) {
  TCellProp p = DefaultCellProp;
  p.HAlign = h;
  p.VAlign = vaTop;
  pr.Props.push_back(p);
  pr.PropRefs.push_back(&pr.Props.back());
  return &pr.PropRefs.back();
}

TVirCellArgs CellArgs(TCol* c, int index) {
  TVirCellArgs a;
  a.ColFrom = a.ColTo = index;
  a.Column = c;
  a.LeftSide = c->SepLeftText;
  a.RightSide = c->SepRightText;
  a.LeftExtra = static_cast<int>(c->SepLeftText.size());
  a.RightExtra = static_cast<int>(c->SepRightText.size());
  return a;
}

bool HasTotal(const TCol* c) { return c->TotalType != ttNone && c->TotalType != ttCalcNotShow; }

// Column separators of plain text: the left from SEPLEFT, the right from SEPRIGHT, else the run
// form's separator; the last visible column keeps its right one only when SEPRIGHT named it.
void PrepareColumnBorders(TRF* rf, TReportPart* part) {
  TCols* cols = part->Cols;
  int last = -1;
  for (int i = 0; i < cols->Count(); ++i)
    if (cols->GetItem(i)->Exists && !cols->GetItem(i)->Hidden) last = i;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (c->SepRightWidth == 0 && i != last) c->SepRightText = rf->SepStr;
    if (c->SepRightWidth == 0 && i == last) c->SepRightText.clear();
  }
}

std::unique_ptr<TVirRow> NewRow(TReportPart* part, TPageRows& pr, DView top, DView bottom) {
  auto row = std::unique_ptr<TVirRow>(
      New<TVirRow>(rtText, nullptr, pr.Mask.get(), top, bottom, part->LayoutOn, nullptr, nullptr));
  row->HasTopSep = !top.empty();
  row->HasBottomSep = !bottom.empty();
  return row;
}

// The rows of every page of the part from the columns as laid out now.
void BuildPageRows(TRF* rf, TReportPart* part, TPartOut& po) {
  TFileOut& f = FileOut(rf);
  THDalvoPages* pages = rf->HPages;
  pages->LayoutColumns(part->Cols);
  PrepareColumnBorders(rf, part);
  TGroupBys* levels = part->GroupBys;
  po.Pages.clear();
  po.Captions.clear();
  for (int i = 0; i < part->Cols->Count(); ++i) po.Captions.push_back(ColumnCaption(rf, part->Cols->GetItem(i)));
  for (int p = 0; p < pages->Count(); ++p) {
    auto pr = std::make_unique<TPageRows>();
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      if (c->IsOnPage(p) && !c->Hidden) pr->Shown.push_back(c);
    }
    for (TCol* c : pr->Shown)
      pr->Mask->AddCol((c->Width < 1 ? 1 : c->Width) + static_cast<int>(c->SepLeftText.size() + c->SepRightText.size()));
    // UNDERLINE: a separator line under every n-th body row.
    pr->Body.reset(New<TVirRow>(rtText, nullptr, pr->Mask.get(), "", part->UnderlineMask, part->LayoutOn, nullptr, nullptr));
    pr->TotalTexts.resize(pr->Shown.size());
    for (TCol* c : pr->Shown) pr->NumTexts.push_back(ToDStr(std::to_string(c->VisibleNumber)));
    pr->LegendTexts.resize(static_cast<std::size_t>(levels->Count()));
    for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
      TCol* c = pr->Shown[i];
      TVirCellArgs b = CellArgs(c, static_cast<int>(i));
      b.Text = &c->OutText;
      b.Prop = &c->CurCellProp;
      b.MaxLines = c->MaxLines;
      b.BottomLinePattern = c->SepBottomText;
      pr->Body->AddCell(b);
    }
    pr->Body->FinishCells();
    for (int l = 0; l < levels->Count(); ++l) {
      TGroupBy* g = levels->GetItem(l);
      auto head = NewRow(part, *pr, g->HeadSeps[0], g->HeadSeps[1]);
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        TCol* c = pr->Shown[i];
        TVirCellArgs h = CellArgs(c, static_cast<int>(i));
        h.Text = &po.Captions[static_cast<std::size_t>(c->Index())];
        h.Prop = OwnProp(*pr, haCenter);
        head->AddCell(h);
      }
      head->FinishCells();
      pr->Heads.push_back(std::move(head));
      auto nums = NewRow(part, *pr, g->NumColsSeps[0], g->NumColsSeps[1]);
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        TVirCellArgs n = CellArgs(pr->Shown[i], static_cast<int>(i));
        n.Text = &pr->NumTexts[i];
        n.Prop = OwnProp(*pr, haCenter);
        nums->AddCell(n);
      }
      nums->FinishCells();
      pr->NumCols.push_back(std::move(nums));
      // The legend spans its columns; the other columns show their totals.
      auto total = NewRow(part, *pr, g->TailSeps[0], g->TailSeps[1]);
      int from = -1, to = -1;
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        if (pr->Shown[i] == g->LegendFirst) from = static_cast<int>(i);
        if (pr->Shown[i] == g->LegendLast) to = static_cast<int>(i);
      }
      // No last legend column (the first column has a total): no legend cell.
      if (to < from) from = to = -1;
      for (std::size_t i = 0; i < pr->Shown.size(); ++i) {
        const int n = static_cast<int>(i);
        if (n > from && n <= to) continue;
        TCol* c = pr->Shown[i];
        TVirCellArgs t = CellArgs(c, n);
        if (n == from) {
          TCol* lastCol = pr->Shown[static_cast<std::size_t>(to)];
          t.ColTo = to;
          t.RightSide = lastCol->SepRightText;
          t.RightExtra = static_cast<int>(t.RightSide.size());
          t.Text = &pr->LegendTexts[static_cast<std::size_t>(l)];
          t.Prop = OwnProp(*pr, haLeft);
        } else {
          t.Text = &pr->TotalTexts[i];
          t.Prop = OwnProp(*pr, c->BodyProp.HAlign);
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
  po.RowVisible = !part->MainSourceEmpty && po.RowHide != rhtDel;
  if (!po.RowVisible) return;
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    ++g->ExistPP;
    g->GroupExists = true;
  }
  ++st.SubRowCounter;
  const TRowHideType h = po.RowHide;
  const bool hidOrDel = h == rhtHide || h == rhtDel;
  const int n = st.BodySkip;
  if (n <= 0 || levels->GetItem(levels->Count() - 1)->ExistPP > n) {
    po.RowShown = h == rhtShow || (!st.BodyHidden && !hidOrDel);
  } else {
    const TRowHideType skipped = levels->GetItem(levels->Count() - 1)->LayerHide[static_cast<std::size_t>(TGroupBy::LayerSlot(glHText1))];
    po.RowShown = h == rhtShow || (skipped != rhtHide && skipped != rhtDel && !hidOrDel);
  }
  if (!po.RowShown) return;
  for (int l = 0; l < levels->Count(); ++l) {
    TGroupBy* g = levels->GetItem(l);
    ++g->VisiblePP;
    g->GroupVisible = true;
  }
}

void AccumulateTotals(TReportPart* part, TPartOut& po) {
  if (!part->KeepsTotals) return;
  part->Cols->AddRowToTotals(part->GroupState->BreakLevel, po.RowVisible, po.RowShown);
}

// EMPTY: the column's value is one of its empty values (or it has none).
void MatchColValueList(TCol* c) {
  c->EmptyMatched = c->EmptyValues.empty();
  for (const Variant& e : c->EmptyValues)
    if (VarSameValue(*c->ValueRef, e)) c->EmptyMatched = true;
}

// Cell texts of the current row: each column gets its value's text with its body format (packed
// columns come with packing); with EMPTY rules its empty flag too.
void FormatRowCellTexts(TRF* rf, TReportPart* part, int row) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->Exists) continue;
    ColValueTextTo(c->OutText, rf, c, DView(), c->Width, row, true);
    if (part->HasEmptyRowRules) MatchColValueList(c);
  }
}

// A table row of a page as one piece (nothing for a row that gives no text).
void WriteRow(TRF* rf, int page, TVirRow* row) {
  static thread_local DStr text;
  row->Write(text);
  if (!text.empty()) AppendPiece(rf, page, text, pkTable);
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

// EMPTY: a row whose shown columns all hold one of their empty values is left out.
bool IsEmptyRow(TReportPart* part) {
  if (!part->HasEmptyRowRules) return false;
  for (int i = 0; i < part->Cols->Count(); ++i)
    if (const TCol* c = part->Cols->GetItem(i); c->Exists && !c->Hidden && !c->EmptyMatched) return false;
  return true;
}

void WriteBodyRow(TRF* rf, TReportPart* part, TPartOut& po) {
  if (IsEmptyRow(part)) return;
  ++po.BodyRows;
  const bool underline = part->UnderlineCount >= 1 && po.BodyRows % part->UnderlineCount == 0;
  for (std::size_t p = 0; p < po.Pages.size(); ++p) {
    TVirRow* body = po.Pages[p]->Body.get();
    if (part->HasSkipNull) HideNullCells(body);
    body->HasBottomSep = underline;
    WriteRow(rf, static_cast<int>(p), body);
  }
}

// ---- blank rows

struct TBlankSave {
  int BreakLevel = -1, SavedTotalLevel = -1;
  bool MainEmpty = false;
  std::vector<Variant> Values;
  std::vector<std::int32_t> Counts;
  std::vector<bool> Present;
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
}

// Blank rows of the build (written) or of the preview (only counted and measured).
void BlankRows(TRF* rf, TReportPart* part, TPartOut& po, int count, bool write) {
  if (count <= 0) return;
  // The value pointers may select the previous row during a group change: keep them.
  std::vector<Variant*> refs;
  for (int i = 0; i < part->Cols->Count(); ++i) refs.push_back(part->Cols->GetItem(i)->ValueRef);
  const TBlankSave saved = BeginBlankRows(part);
  for (int k = 0; k < count; ++k) {
    po.RowHide = rhtNone;
    CountCurrentRow(part, po);
    if (write || po.AutoWidth) FormatRowCellTexts(rf, part, part->GroupBys->GetItem(0)->PP);
    if (write && po.RowVisible && part->GroupState->BodyRowsExist) WriteBodyRow(rf, part, po);
    AccumulateTotals(part, po);
  }
  EndBlankRows(part, saved);
  for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->ValueRef = refs[static_cast<std::size_t>(i)];
}

// ---- saved heads

void UpdateAutoWidths(TReportPart* part, TPartOut& po) {
  if (po.AutoWidth) po.Saved.UpdateAutoWidths(part->GroupBys->GetItem(0)->PP);
}

void PrepareColumnsForOutput(TRF* rf, TReportPart* part, TPartOut& po) {
  if (po.AutoWidth) po.Saved.ApplyHeadWidths();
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
  const int width = po.Pages[static_cast<std::size_t>(page)]->Body->PageWidth();
  AppendPiece(rf, page, t.Frame->Evaluate(width, width, width, true, nullptr, -1), pkText);
}

int RowNumber(const TPartOut& po, const TGroupBy* g) { return po.Saved.Showing() ? po.Saved.LoadedRows() : g->PP; }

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
  if (!c->Replaces.empty()) {
    const DStr text = VarToText(Variant(v));
    for (const auto& [value, replacement] : c->Replaces)
      if (value == text) return replacement;
  }
  return TotalText(c, v);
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
  WriteRow(rf, page, pr.Totals[static_cast<std::size_t>(level)].get());
}

void WriteGroupTail(TRF* rf, TReportPart* part, TPartOut& po, int level, bool closing);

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
    if (!Refused) st.CurrentLevel = g->Index();
  }
  ~TLevelWrite() { St.CurrentLevel = Saved; }
  bool Shown(const TGroupBy* g, TGroupLayer layer) const { return LayerShown(g, layer, Action, Layers); }
};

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
    if (opening && w.Shown(g, glHText1)) WriteLevelText(rf, po, g, gtkBeforeHead, page);
    if ((g->ShowHead || forced) && w.Shown(g, opening ? glHHead : glTHead))
      WriteRow(rf, page, po.Pages[p]->Heads[static_cast<std::size_t>(level)].get());
    if (g->ShowNumCols && w.Shown(g, opening ? glHNumCols : glTNumCols))
      WriteRow(rf, page, po.Pages[p]->NumCols[static_cast<std::size_t>(level)].get());
  }
  if (opening && g->ShowHeadTotal) WriteGroupTail(rf, part, po, level, false);
  if (opening)
    for (std::size_t p = 0; p < po.Pages.size(); ++p)
      if (w.Shown(g, glHText2)) WriteLevelText(rf, po, g, gtkAfterHead, static_cast<int>(p));
  if (load) po.Saved.RestoreRunningTotals(part->Cols, level);
}

void WriteGroupTail(TRF* rf, TReportPart* part, TPartOut& po, int level, bool closing) {
  TGroupBy* g = part->GroupBys->GetItem(level);
  const TLevelWrite w(g, *part->GroupState, closing, false);
  if (w.Refused) return;
  // Tail texts show the group's totals in the columns that have them.
  std::vector<Variant*> refs;
  if (closing && g->HasTailTexts)
    for (int i = 0; i < part->Cols->Count(); ++i) {
      TCol* c = part->Cols->GetItem(i);
      refs.push_back(c->ValueRef);
      if (!HasTotal(c)) continue;
      c->TotalValue = c->GetOwnTotal(level, RowNumber(po, g));
      c->ValueRef = &c->TotalValue;
    }
  if (closing) {
    for (std::size_t p = 0; p < po.Pages.size(); ++p)
      if (w.Shown(g, glTText1)) WriteLevelText(rf, po, g, gtkBeforeTail, static_cast<int>(p));
    if (g->ShowTailHead) WriteGroupHead(rf, part, po, level, true, false);
  }
  const bool load = !closing && po.SaveTotals && !po.Saved.Showing();
  if (load) po.Saved.LoadSavedTotals(part->Cols, level);
  for (std::size_t p = 0; p < po.Pages.size(); ++p) {
    const int page = static_cast<int>(p);
    if ((g->ShowTail || !closing) && w.Shown(g, closing ? glTTotal : glHTotal)) {
      if (closing && part->StickTail && !part->LineEndEveryPiece) FileOut(rf).StickPending = true;
      WriteTotalsRow(rf, po, g, page);
    }
    if (closing && w.Shown(g, glTText2)) WriteLevelText(rf, po, g, gtkAfterTail, page);
  }
  if (closing && part->CopyOn && level == part->CopyLevel) CopyEnd(rf, part);
  if (load) po.Saved.RestoreRunningTotals(part->Cols, level);
  for (std::size_t i = 0; i < refs.size(); ++i) part->Cols->GetItem(static_cast<int>(i))->ValueRef = refs[i];
}

// ---- files and breaks

// The pages' output joined into the first page's, in page order.
void MergeIntoFirstPage(TRF* rf) {
  TFileOut& f = FileOut(rf);
  for (std::size_t p = 1; p < f.Pages.size(); ++p) {
    f.Page(0).AppendFrom(*f.Pages[p]);
    f.Pages[p]->Open();
  }
}

// Writes the file (after the pages are merged) and starts an empty output for the next one.
void FinishFile(TRF* rf) {
  MergeIntoFirstPage(rf);
  rf->EnsureRepFile();
  TFileOut& f = FileOut(rf);
  std::string error;
  // A report that continues the previous one's file (REPBUILD NoLast before REPNEW) appends.
  const bool append = (rf->AppendToFile || rf->ContinuesFile) && FileExists(rf->RepFileName);
  if (!f.Page(0).FinishInto(rf->RepFileName, DView(), append, error))
    ReportDalvoError(rf, recNoOpenFile, {rf->RepFileName}, true);
  f.Page(0).Open();
}

void FormFeedBreak(TRF* rf, TObject*, bool) {
  if (!gFile || gFile->LastKind == pkNone || gFile->LastKind == pkPageBreak || gFile->LastKind == pkNewFile) return;
  AppendPiece(rf, 0, "\f", pkPageBreak);
}

void FileCloseBreak(TRF* rf, TObject*, bool) {
  if (!gFile || gFile->LastKind == pkNone || gFile->LastKind == pkPageBreak || gFile->LastKind == pkNewFile) return;
  FinishFile(rf);
  rf->RepFileName.clear();
  gFile->LastKind = pkNewFile;
}

TPageBreakProc GetBreakWriter(TRepType, TBreakType type, bool) {
  if (type == btFile) return FileCloseBreak;
  return type == btNone ? nullptr : FormFeedBreak;
}

// ---- the part's start and end

void InstallHooks(TRF* rf, TReportPart* part, TPartOut& po, bool build) {
  auto& h = part->GroupState->Hooks;
  h.GetBreakWriter = GetBreakWriter;
  h.CompileFrame = [rf](DView text) { return CompileShared(rf, text); };
  h.AddBlankRows = [rf, part, &po, build](int, int rows) { BlankRows(rf, part, po, rows, build); };
  h.WriteGroupTail = [rf, part, &po, build](int level, bool closing) {
    if (build) WriteGroupTail(rf, part, po, level, closing);
  };
  h.SaveCurrentTotals = [part, &po]() {
    if (po.SaveTotals) po.Saved.SaveCurrentTotals(part->GroupBys, part->Cols, part->GroupState->BreakLevel);
  };
  h.UpdateAutoWidths = [part, &po]() { UpdateAutoWidths(part, po); };
  h.StartSavedHead = [part, &po]() { po.Saved.StartSavedHead(part->Cols); };
  h.EnsureRepFile = [rf]() { rf->EnsureRepFile(); };
  h.ReopenLevelDataSources = [rf](int level) { ReopenLevelDataSources(rf, level, true); };
  h.MergeIntoFirstPage = [rf]() { MergeIntoFirstPage(rf); };
  h.NextSavedHead = [&po]() { po.Saved.NextSavedHead(); };
  h.PrepareColumnsForOutput = [rf, part, &po]() { PrepareColumnsForOutput(rf, part, po); };
  h.LoadSavedTotals = [part, &po](int level) {
    if (po.SaveTotals) po.Saved.LoadSavedTotals(part->Cols, level);
  };
  h.RestoreRunningTotals = [part, &po](int level) {
    if (po.SaveTotals) po.Saved.RestoreRunningTotals(part->Cols, level);
  };
  h.SavedRowCounts = [&po](int level, int& exist, int& visible) { po.Saved.SavedRowCounts(level, exist, visible); };
  part->GroupState->InOutput = build;
  part->GroupState->SizesColumnsPerGroup = po.AutoWidth;
}

// The groups that ended before the current record close (their tails are written in the build).
void DoGroupBreak(TRF* rf, TReportPart* part, bool nextRecord) {
  TGroupPartState& st = *part->GroupState;
  st.BreakLevel = -1;
  if (part->GroupBys->Count() < 2) return;
  if (!part->GroupBys->FindBreakLevel(st)) return;
  part->GroupBys->ProcessGroupChange(rf, st, part->Cols, nextRecord);
}

void StartPart(TRF* rf, TReportPart* part, TPartOut& po) {
  if (!rf->ContinuesFile && !gFile) FileOut(rf).LastKind = pkNone;
  rf->EnsureRepFile();
  part->GroupState->BreakLevel = 0;
  if (po.NeedsPreview) {
    po.Saved.FirstSavedHead();
    PrepareColumnsForOutput(rf, part, po);
  } else {
    BuildPageRows(rf, part, po);
  }
  part->GroupBys->EvalLevelHideConds(*part->GroupState, 0);
  if (!part->BuildTable && part->HasReplaceText)
    AppendPiece(rf, 0, ExpandFormatString(rf, part->ReplaceText), pkText);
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
      continue;
    }
    std::vector<bool> existed;
    for (int i = 0; i < part->Cols->Count(); ++i) existed.push_back(part->Cols->GetItem(i)->Exists);
    ShowTotalColumnsOnly(rf, part, po);
    WriteGroupHead(rf, part, po, l, false, true);
    for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->Exists = existed[static_cast<std::size_t>(i)];
    PrepareColumnsForOutput(rf, part, po);
  }
}

void FinishPart(TRF* rf, TReportPart* part, TPartOut& po) {
  TGroupBys* levels = part->GroupBys;
  TGroupPartState& st = *part->GroupState;
  po.PartSwitch = false;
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
    if (part->BuildTable) WriteGroupTail(rf, part, po, l, true);
    if (g->ContinueNextPart && l > 0) {
      po.Suspended = po.StoppedInEnd = true;
      po.StopLevel = l - 1;
      po.PartSwitch = true;
      return;
    }
  }
  if (st.HasBreaks && po.ReadFirst) levels->CallBreakProc(rf, 0, true);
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
  if (otherUnfinished) {
    MergeIntoFirstPage(rf);
    return;
  }
  FinishFile(rf);
  gFile.reset();
}

}  // namespace

void TDalvoBuilder::AbandonOutput(TRF* rf) {
  for (int i = 0; i < rf->Parts->Count(); ++i) DropPartOut(rf->Parts->GetItem(i));
  gFile.reset();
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
  // Repeated columns, kept-together ranges and empty-row values of the page keys.
  rf->HPages->PreparePageColumns(part->Cols);
  PrepareColumnCaptions(rf, part);
  ApplyLevelCellStyles(rf, part);
  CompilePartTexts(rf, part);
  TGroupPartState& st = *part->GroupState;
  st.Format = rf->RepType;
  InstallHooks(rf, part, po, false);
  levels->Prepare(rf, st, part->Cols);
  MarkReopenedSources(rf, part);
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
  po.NeedsPreview = po.SaveTotals || po.AutoWidth || st.SomeLevelSavesTotals || rf->RepType == rtHTML ||
                    rf->RepType == rtHExcel || rf->RepType == rtFlatODS;
  ResetGroupNumbers(part, false, true);
  part->EndOfData = false;
  PositionNestedSources(rf);
  part->CurrentSource = part->PreviousSource = 0;
  part->FinishState = fsInBuild;
  rf->CurPart = current;
  rf->PrepareTicks += GetTickCount64() - started;
}

void TDalvoBuilder::RunPreviewPass(TRF* rf, TReportPart* part) {
  const std::uint64_t started = GetTickCount64();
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
  part->CurrentSource = part->PreviousSource = 0;
  rf->CurPart = current;
  rf->PreviewTicks += GetTickCount64() - started;
}

namespace {
void RunPreviewLoop(TRF* rf, TReportPart* part, TPartOut& po) {
  TGroupPartState& st = *part->GroupState;
  TDalvoDatas* datas = part->Datas;
  InstallHooks(rf, part, po, false);
  ReopenRecordDataSources(rf);
  for (int i = 0; i < datas->Count(); ++i) datas->GetItem(i)->SavePosition();
  const bool savedEnd = part->EndOfData;
  po.Saved.Clear();
  po.Saved.StartSavedHead(part->Cols);
  bool first = true;
  do {
    po.RowHide = rhtNone;
    ReadNextRecord(rf);
    if (first) {
      st.BreakLevel = 0;
      first = false;
    } else {
      DoGroupBreak(rf, part, true);
    }
    if (HasCalcKindInPart(part, tsCalcForAllRow_AfterGroup)) CalcColumns(rf, tsCalcForAllRow_AfterGroup);
    CountCurrentRow(part, po);
    if (HasCalcKindInPart(part, tsCalcLast)) CalcColumns(rf, tsCalcLast);
    if (po.AutoWidth) {
      FormatRowCellTexts(rf, part, part->GroupBys->GetItem(0)->PP);
      if (po.RowVisible)
        for (int i = 0; i < part->Cols->Count(); ++i) {
          TCol* c = part->Cols->GetItem(i);
          if (c->Exists && c->AutoWidth && (c->AutoWidthPercent == 100 || !c->ValueRef->IsNull()))
            c->AddMeasuredWidth(TCol::TextCellWidth(c->OutText));
        }
    }
    AccumulateTotals(part, po);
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
  if (po.SaveTotals) po.Saved.SaveCurrentTotals(part->GroupBys, part->Cols, 1);
  UpdateAutoWidths(part, po);
  for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->ClearTotalsFrom(0);
  ResetGroupNumbers(part, false, false);
  for (int i = 0; i < datas->Count(); ++i) datas->GetItem(i)->RestorePosition();
  part->EndOfData = savedEnd;
  st.GroupCounter = 0;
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
    TGroupPartState& st = *part->GroupState;
    if (readFirst) ReopenRecordDataSources(rf);
    if (!po.StoppedInEnd) {
      while (!part->EndOfData || part->PackPending || !po.ReadFirst) {
        if (po.ReadFirst) {
          po.RowHide = rhtNone;
          ReadNextRecord(rf);
        }
        po.PartSwitch = false;
        st.ContinueNextPart = false;
        if (po.FirstRow) {
          StartPart(rf, part, po);
          po.FirstRow = false;
        } else if (po.ReadFirst) {
          DoGroupBreak(rf, part, true);
          if (st.BreakLevel >= 0 && po.SaveTotals) po.Saved.Advance();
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
        if (HasCalcKindInPart(part, tsCalcForAllRow_AfterGroup)) CalcColumns(rf, tsCalcForAllRow_AfterGroup);
        CountCurrentRow(part, po);
        if (HasCalcKindInPart(part, tsCalcLast)) CalcColumns(rf, tsCalcLast);
        FormatRowCellTexts(rf, part, part->GroupBys->GetItem(0)->PP);
        if (st.BreakLevel >= 0 && part->BuildTable) WriteGroupHeads(rf, part, po);
        if (po.RowVisible && st.BodyRowsExist && part->BuildTable) WriteBodyRow(rf, part, po);
        AccumulateTotals(part, po);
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

}  // namespace qor
