#include "reports/output/qordalvo_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ustrings.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_records.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_virrow.h"

namespace qor {

// ---- document writer

namespace {
constexpr std::size_t SpoolBlock = 1 << 16;
const char* const LineEnd = "\r\n";
}  // namespace

TDocWriter::~TDocWriter() { Abandon(); }

void TDocWriter::Open() {
  Abandon();
  std::string dir;
  TempFolderPath(dir);
  MakeTempFile(dir, "QORDalvo", "spool", Spool, ".tmp");
  Fd = ::open(Spool.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(Spool.c_str());
    Spool.clear();
    throw EFCreateError("Cannot open the spool file: " + reason);
  }
  Written = 0;
}

void TDocWriter::Put(DView bytes) {
  Buffer.append(bytes.data(), bytes.size());
  Written += bytes.size();
  if (Buffer.size() >= SpoolBlock) Flush(false);
}

void TDocWriter::Flush(bool all) {
  (void)all;
  std::size_t done = 0;
  while (Fd >= 0 && done < Buffer.size()) {
    const ssize_t n = ::write(Fd, Buffer.data() + done, Buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(std::string("Cannot write the spool file: ") + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  Buffer.clear();
}

void TDocWriter::WritePiece(DView piece) {
  if (HasLast) {
    Put(Last);
    Put(LineEnd);
  }
  Last.assign(piece.data(), piece.size());
  HasLast = true;
}

bool TDocWriter::FinishInto(const std::string& fileName, DView head, bool append, std::string& error) {
  if (HasLast) {
    Put(Last);
    Put(LineEnd);
    HasLast = false;
  }
  Flush(true);
  const int out = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  bool ok = out >= 0;
  auto writeAll = [&](const char* p, std::size_t n) {
    while (ok && n > 0) {
      const ssize_t w = ::write(out, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  };
  if (ok) writeAll(head.data(), head.size());
  if (ok && Fd >= 0) {
    const int in = ::open(Spool.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ok = in >= 0;
    std::string block(SpoolBlock, '\0');
    while (ok) {
      const ssize_t r = ::read(in, block.data(), block.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) ok = false;
      if (r <= 0) break;
      writeAll(block.data(), static_cast<std::size_t>(r));
    }
    if (in >= 0) ::close(in);
  }
  if (!ok) error = std::strerror(errno);
  if (out >= 0 && ::close(out) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  Abandon();
  return ok;
}

void TDocWriter::Abandon() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  if (!Spool.empty()) ::unlink(Spool.c_str());
  Spool.clear();
  Buffer.clear();
  Last.clear();
  HasLast = false;
}

// ---- the passes

namespace {

// The output state of the part being built: its writer, mask columns and row templates.
struct TBuildState {
  TDocWriter Writer;
  TAutoFree<TMaskSubCols> Mask{New<TMaskSubCols>()};
  std::vector<TCol*> Shown;           // the columns written, in order
  std::deque<DStr> HeadTexts, TailTexts;
  std::deque<TCellProp> Props;
  std::deque<PCellProp> PropRefs;
  TAutoFree<TVirRow> Head, Body, Total;
  bool Started = false;
  bool FormFeed = false;  // a page break waits for the next piece
};

std::unique_ptr<TBuildState> gState;

// A piece of the part's output; a pending page break goes in front of it as one form feed.
void Emit(TBuildState& st, DView piece) {
  if (!st.FormFeed) {
    st.Writer.WritePiece(piece);
    return;
  }
  st.FormFeed = false;
  DStr withBreak = "\f";
  withBreak.append(piece.data(), piece.size());
  st.Writer.WritePiece(withBreak);
}

PCellProp* OwnProp(TBuildState& st, THAlign h) {
  TCellProp p = DefaultCellProp;
  p.HAlign = h;
  p.VAlign = vaTop;
  st.Props.push_back(p);
  st.PropRefs.push_back(&st.Props.back());
  return &st.PropRefs.back();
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

DStr ApplyCase(TReportPart* part, DStr s) {
  if (part->LetterCase > 0) return UpperStr(s);
  if (part->LetterCase < 0) return LowerStr(s);
  return s;
}

// Column separators of plain text: the left from SEPLEFT, the right from SEPRIGHT, else the run
// form's separator; the last column keeps its right one only when SEPRIGHT named it.
void PrepareTextSeparators(TRF* rf, TBuildState& st) {
  for (std::size_t i = 0; i < st.Shown.size(); ++i) {
    TCol* c = st.Shown[i];
    if (c->SepRightWidth == 0 && c->SepRightText.empty() && i + 1 < st.Shown.size()) c->SepRightText = rf->SepStr;
  }
}

void StartOutput(TRF* rf, TReportPart* part, TBuildState& st) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (c->Exists && !c->Hidden) st.Shown.push_back(c);
  }
  PrepareTextSeparators(rf, st);
  // A mask column holds the column's text and its separators.
  for (TCol* c : st.Shown)
    st.Mask->AddCol((c->Width < 1 ? 1 : c->Width) + static_cast<int>(c->SepLeftText.size() + c->SepRightText.size()));
  st.Head.reset(New<TVirRow>(rtText, nullptr, st.Mask.get(), "", "-", true, nullptr, nullptr));
  st.Body.reset(New<TVirRow>(rtText, nullptr, st.Mask.get(), "", "", true, nullptr, nullptr));
  st.Total.reset(New<TVirRow>(rtText, nullptr, st.Mask.get(), "-", "", true, nullptr, nullptr));
  st.Head->HasBottomSep = true;
  st.Total->HasTopSep = true;
  for (std::size_t i = 0; i < st.Shown.size(); ++i) {
    TCol* c = st.Shown[i];
    const int n = static_cast<int>(i);
    st.HeadTexts.push_back(ApplyCase(part, c->Caption.empty() ? c->FieldName : c->Caption));
    TVirCellArgs h = CellArgs(c, n);
    h.Text = &st.HeadTexts.back();
    h.Prop = OwnProp(st, haCenter);
    st.Head->AddCell(h);
    TVirCellArgs b = CellArgs(c, n);
    b.Text = &c->OutText;
    b.Prop = &c->CurCellProp;
    st.Body->AddCell(b);
    st.TailTexts.emplace_back();
  }
  // The tails: the legend spans the columns before the first totals column.
  int firstTotal = static_cast<int>(st.Shown.size());
  for (std::size_t i = 0; i < st.Shown.size(); ++i)
    if (st.Shown[i]->TotalType != ttNone && st.Shown[i]->TotalType != ttCalcNotShow) {
      firstTotal = static_cast<int>(i);
      break;
    }
  for (std::size_t i = 0; i < st.Shown.size(); ++i) {
    TCol* c = st.Shown[i];
    const int n = static_cast<int>(i);
    if (n > 0 && n < firstTotal) continue;
    TVirCellArgs t = CellArgs(c, n);
    if (n == 0 && firstTotal > 1) {
      t.ColTo = firstTotal - 1;
      t.RightSide = st.Shown[static_cast<std::size_t>(firstTotal - 1)]->SepRightText;
      t.RightExtra = static_cast<int>(t.RightSide.size());
    }
    t.Text = &st.TailTexts[i];
    t.Prop = OwnProp(st, n < firstTotal ? haLeft : c->BodyProp.HAlign);
    st.Total->AddCell(t);
  }
  st.Head->FinishCells();
  st.Body->FinishCells();
  st.Total->FinishCells();
  DStr row;
  st.Head->Write(row);
  Emit(st, row);
}

// Cell texts of the current row: each column made current gets its value's text with its body
// format (packed columns come with packing).
void FormatRowCellTexts(TRF* rf, TReportPart* part, int row) {
  TCols* cols = part->Cols;
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* c = cols->GetItem(i);
    if (!c->Exists) continue;
    ColValueTextTo(c->OutText, rf, c, DView(), c->Width, row);
    if (part->LetterCase != 0) c->OutText = ApplyCase(part, std::move(c->OutText));
  }
}

void WriteTotals(TReportPart* part, TBuildState& st, int level, int rowCount) {
  bool any = false;
  for (std::size_t i = 0; i < st.Shown.size(); ++i) {
    TCol* c = st.Shown[i];
    DStr& t = st.TailTexts[i];
    t.clear();
    if (c->TotalType == ttNone || c->TotalType == ttCalcNotShow) continue;
    any = true;
    t = ApplyCase(part, ToDStr(ReportFloatText(c->GetTotal(level, -1, rowCount))));
  }
  if (!any) return;
  if (!st.Shown.empty() && st.TailTexts[0].empty()) st.TailTexts[0] = ApplyCase(part, ToDStr("Итого:"));
  DStr row;
  st.Total->Write(row);
  Emit(st, row);
}

// The key columns of every level from its field list ("A.X", "X", items joined by commas).
void ResolveLevelKeys(TReportPart* part) {
  for (int l = 1; l < part->GroupBys->Count(); ++l) {
    TGroupBy* g = part->GroupBys->GetItem(l);
    g->KeyCols.clear();
    DStr names = g->KeyFields;
    std::size_t from = 0;
    while (from <= names.size()) {
      std::size_t comma = names.find(',', from);
      if (comma == DStr::npos) comma = names.size();
      DStr name = names.substr(from, comma - from);
      TrimBlanks(name);
      from = comma + 1;
      if (name.empty()) continue;
      TCol* found = part->Cols->FindByRef(name);
      for (int i = 0; !found && i < part->Cols->Count(); ++i)
        if (SameText(FromDStr(part->Cols->GetItem(i)->FieldName), FromDStr(name))) found = part->Cols->GetItem(i);
      if (found) g->KeyCols.push_back(found);
    }
  }
}

DStr LevelKeyText(const TGroupBy* g) {
  DStr key;
  for (const TCol* c : g->KeyCols) {
    key += VarToText(*c->ValueRef);
    key += '\0';
  }
  return key;
}

// The standard group text: "caption: value" of the key fields joined by "; ".
void WriteGroupHead(TReportPart* part, TBuildState& st, const TGroupBy* g) {
  if (!g->ShowHead || !g->DefaultHeadText) return;
  DStr text;
  for (const TCol* c : g->KeyCols) {
    if (!text.empty()) text += "; ";
    text += c->Caption.empty() ? c->FieldName : c->Caption;
    text += ": ";
    text += VarToText(*c->ValueRef);
  }
  Emit(st, ApplyCase(part, text));
}

// Blank rows up to the minimum (MIN) of the first closing level, from fromLevel inward, whose
// group is short; they count as rows of every level (numbers, counts, averages).
void PadShortGroup(TReportPart* part, TBuildState& st, std::vector<int>& rows, int fromLevel) {
  TGroupBys* levels = part->GroupBys;
  for (int l = fromLevel; l < levels->Count(); ++l) {
    const int missing = levels->GetItem(l)->MinCount - rows[static_cast<std::size_t>(l)];
    if (missing <= 0) continue;
    std::vector<DStr> kept;
    for (TCol* c : st.Shown) {
      kept.push_back(c->OutText);
      c->OutText.clear();
    }
    DStr row;
    st.Body->Write(row);
    for (int k = 0; k < missing; ++k) {
      Emit(st, row);
      for (int& r : rows) ++r;
    }
    for (std::size_t i = 0; i < st.Shown.size(); ++i) st.Shown[i]->OutText = kept[i];
    return;
  }
}

}  // namespace

namespace {
void FinishBuild(TRF* rf, TReportPart* part, TBuildState& st, std::uint64_t started) {
  part->FinishState = fsCompletelyFinish;
  std::string error;
  if (!st.Writer.FinishInto(rf->RepFileName, DView(), rf->AppendToFile, error))
    ReportDalvoError(rf, recNoOpenFile, {rf->RepFileName}, true);
  rf->BuildPassTicks += GetTickCount64() - started;
}
}  // namespace

void TDalvoBuilder::PrepareReport(TRF* rf, TReportPart* part) {
  const std::uint64_t started = GetTickCount64();
  TDalvoDatas* datas = part->Datas;
  if (datas->Count() == 0) ReportDalvoError(rf, recNoBasicTable, {}, false);
  if (datas->Count() > 1) ResolveSourceLinks(rf);
  for (int i = 0; i < datas->Count(); ++i)
    if (!datas->GetItem(i)->Active()) ReportDalvoError(rf, recNoOpenRepQ, {}, false);
  for (int i = 0; i < datas->Count(); ++i) datas->GetItem(i)->First();
  TDalvoData* main = datas->GetItem(0);
  part->MainSourceEmpty = main->Eof() && main->Bof();
  part->BuildTable = part->ReplaceFrameName.empty() && !(part->MainSourceEmpty && rf->ReplaceOnEmpty);
  part->Cols->Clear();
  part->Cols->LevelCount = part->GroupBys->Count() < 1 ? 1 : part->GroupBys->Count();
  bool hasTotal = false;
  for (int i = 0; i < datas->Count(); ++i) AddSourceColumns(rf, i, datas->GetItem(i), hasTotal);
  AddSourceColumns(rf, -1, nullptr, hasTotal);
  part->KeepsTotals = hasTotal;
  // A width given by WIDTH replaces the field's own; ADDWIDTH widens either.
  for (int i = 0; i < part->Cols->Count(); ++i) {
    TCol* c = part->Cols->GetItem(i);
    if (c->SetWidth >= 0) c->Width = c->SetWidth;
    if (c->AddWidth > 0) c->Width += c->AddWidth;
  }
  part->Cols->ClampWidths(false);
  part->EndOfData = false;
  PositionNestedSources(rf);
  part->CurrentSource = part->PreviousSource = 0;
  part->FinishState = fsInBuild;
  rf->PrepareTicks += GetTickCount64() - started;
}

void TDalvoBuilder::RunPreviewPass(TRF* rf, TReportPart* part) {
  const std::uint64_t started = GetTickCount64();
  part->Cols->ClampWidths(true);
  part->CurrentSource = part->PreviousSource = 0;
  rf->PreviewTicks += GetTickCount64() - started;
}

void TDalvoBuilder::BuildPart(TRF* rf, TReportPart* part, bool readFirst) {
  (void)readFirst;
  const std::uint64_t started = GetTickCount64();
  gState = std::make_unique<TBuildState>();
  TBuildState& st = *gState;
  struct TCleanup {
    ~TCleanup() { gState.reset(); }
  } cleanup;
  rf->EnsureRepFile();
  st.Writer.Open();
  if (!part->BuildTable) {
    // The replacement text stands where the table would be.
    if (part->HasReplaceText) Emit(st, ApplyCase(part, ExpandFormatString(rf, part->ReplaceText)));
    FinishBuild(rf, part, st, started);
    return;
  }
  StartOutput(rf, part, st);
  ResolveLevelKeys(part);
  TGroupBys* levels = part->GroupBys;
  const int n = levels->Count();
  std::vector<DStr> keys(static_cast<std::size_t>(n));
  std::vector<int> rows(static_cast<std::size_t>(n), 0);
  bool first = true;
  while (!part->EndOfData || part->PackPending) {
    ReadNextRecord(rf);
    if (part->EndOfData && part->MainRecordsRead == 0) break;
    // The outermost level whose key changed; its groups and the inner ones end here.
    int breakLevel = first ? 1 : n;
    for (int l = 1; l < n && !first; ++l)
      if (LevelKeyText(levels->GetItem(l)) != keys[static_cast<std::size_t>(l)]) {
        breakLevel = l;
        break;
      }
    if (!first && breakLevel < n) {
      PadShortGroup(part, st, rows, breakLevel);
      for (int l = n - 1; l >= breakLevel; --l) {
        if (levels->GetItem(l)->ShowTail) WriteTotals(part, st, l, rows[static_cast<std::size_t>(l)]);
        for (int i = 0; i < part->Cols->Count(); ++i) part->Cols->GetItem(i)->ClearTotal(l);
        rows[static_cast<std::size_t>(l)] = 0;
        if (levels->GetItem(l)->BreakType == btPage) st.FormFeed = true;
      }
    }
    for (int l = breakLevel; l < n; ++l) {
      keys[static_cast<std::size_t>(l)] = LevelKeyText(levels->GetItem(l));
      WriteGroupHead(part, st, levels->GetItem(l));
    }
    first = false;
    FormatRowCellTexts(rf, part, rows[0]);
    DStr row;
    st.Body->Write(row);
    Emit(st, row);
    for (int& r : rows) ++r;
    part->Cols->AddRowToTotals(0, true, true);
    if (part->EndOfData) break;
  }
  // The part's end: blank rows for the first short level, then the tails of all open levels
  // from the innermost out.
  if (!first) PadShortGroup(part, st, rows, 0);
  for (int l = n - 1; l >= 0; --l)
    if (levels->GetItem(l)->ShowTail && (l == 0 || !first)) WriteTotals(part, st, l, rows[static_cast<std::size_t>(l)]);
  FinishBuild(rf, part, st, started);
}

TDalvoBuilder* DalvoBuilder() {
  static TDalvoBuilder builder;
  return &builder;
}

}  // namespace qor
