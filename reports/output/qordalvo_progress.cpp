#include "reports/output/qordalvo_progress.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/backend.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/stdctrls.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_rfform.h"
#include "reports/output/formtexts.h"

namespace qor {

namespace {

// Main records read by the parts since the build started.
std::int64_t UnitsDone(TRF* rf) {
  std::int64_t n = 0;
  for (int i = 0; i < rf->Parts->Count(); ++i) n += rf->Parts->GetItem(i)->MainRecordsRead;
  return std::max<std::int64_t>(n - rf->Progress.ReadBase, 0);
}

std::string Duration(std::int64_t ms) {
  const std::string s = FromDStr(DurationToText(ms));
  return s.empty() ? "0 сек" : s;
}

void FreeWindow(TBuildProgress& p) {
  TCustomForm* w = p.Window;
  p.Window = nullptr;
  p.Frame = nullptr;
  if (w) w->Free();
}

// The values stand where the frame places them, or just after their captions where the
// screen's font makes a caption wider than the frame allows for.
void FitValueLabels(TDalvoProgressFrame* f) {
  auto after = [](TLabel* value, const TLabel* caption) {
    value->SetLeft(std::max(value->Left(), caption->Left() + caption->Width() + 4));
  };
  after(f->lbProc, f->lbProcCap);
  after(f->lbAlready, f->lbAlreadyCap);
  f->lbRestCap->SetLeft(std::max(f->lbRestCap->Left(), f->lbAlready->Left() + f->lbAlready->Width() + 4));
  after(f->lbRest, f->lbRestCap);
}

void MakeWindow(TRF* rf) {
  TBuildProgress& p = rf->Progress;
  TAutoFree<TForm> w(New<TForm>(Application, 0));
  w->SetCaption("Прогресс построения");
  w->SetPosition(poScreenCenter);
  w->SetBorderStyle(fbsSingle);
  TBorderIcons icons = w->BorderIcons();
  icons.Exclude(biMaximize);
  w->SetBorderIcons(icons);
  auto* f = New<TDalvoProgressFrame>(w.get());
  f->SetParent(w.get());
  f->SetLeft(0);
  f->SetTop(0);
  f->RF = rf;
  FitValueLabels(f);
  w->SetClientWidth(f->Width());
  w->SetClientHeight(f->Height());
  p.Window = w.release();
  p.Frame = f;
}

}  // namespace

TDalvoProgressFrame::TDalvoProgressFrame(TComponent* AOwner) : TFrame(AOwner) {}

void TDalvoProgressFrame::butBreakClick(TObject*) {
  if (!RF) return;
  RF->StopFlag = true;
  RunFailed = true;
}

TProgressTexts BuildProgressTexts(TRF* rf, std::uint64_t now) {
  const TBuildProgress& p = rf->Progress;
  TProgressTexts t;
  switch (p.State) {
    case rpsPrepare: t.State = "Подготовка к построению отчета"; break;
    case rpsPreview: t.State = "Предварительный просмотр отчета"; break;
    default: t.State = "Построение отчета"; break;
  }
  const int part = rf->CurPart ? rf->CurPart->Index() + 1 : 1;
  if (part > 1 || (rf->CurPart && !rf->CurPart->LastOfFile)) t.State += " (часть " + std::to_string(part) + ")";
  const std::int64_t done = UnitsDone(rf);
  int percent = p.TotalUnits == 0 ? 100 : int(std::lround(double(done) / double(p.TotalUnits) * 100.0));
  percent = std::clamp(percent, 0, 100);
  double fraction = 1;
  if (p.RecordsSoFar != 0)
    fraction = double(done - p.UnitsAtStateStart + p.RecordsSoFar - p.PartRecords) / double(p.RecordsSoFar);
  const std::int64_t elapsed = std::int64_t(now - p.BuildStart);
  const std::int64_t inState = std::int64_t(now - p.StateStart + p.StateTime[p.State]);
  std::int64_t remaining = 0;
  if (fraction > 0) remaining = std::max<std::int64_t>(std::int64_t(double(inState) / fraction * (1 - fraction)), 0);
  t.Percent = std::to_string(percent) + "%";
  t.Elapsed = Duration(elapsed);
  t.Remaining = Duration(remaining);
  t.Position = percent;
  return t;
}

void SetBuildProgressState(TRF* rf, TDalvoProgressState state) {
  TBuildProgress& p = rf->Progress;
  const std::uint64_t now = GetTickCount64();
  if (p.State == rpsNone && state != rpsNone) {
    // A build starts: its counts start afresh.
    FreeWindow(p);
    p = TBuildProgress();
    p.BuildStart = now;
    p.ReadBase = UnitsDone(rf);
  } else {
    p.StateTime[p.State] += now - p.StateStart;
  }
  p.StateStart = now;
  p.State = state;
  if (state == rpsNone) {
    FreeWindow(p);
    return;
  }
  p.UnitsAtStateStart = UnitsDone(rf);
  if (p.Window && p.Window->Visible()) {
    p.NextRedraw = now;
    UpdateBuildProgress(rf);
  }
}

namespace {

// A pass of the loop for the run: the windows repaint, and only the run's own windows hear the
// user (the progress window's "Прервать", the run log); the rest waits (TWait).
void PumpRunWindows(TRF* rf) {
  if (!Application) return;
  auto* log = dynamic_cast<TRFWindowHost*>(rf->Host());
  const TWait hold(rf->Progress.Window, log ? log->Form() : nullptr);
  Application->ProcessMessages();
}

// The window shown and repainted with the texts; the button's and the run log's requests are heard.
void ShowProgress(TRF* rf, const TProgressTexts& t) {
  TBuildProgress& p = rf->Progress;
  if (!p.Window) MakeWindow(rf);
  TDalvoProgressFrame* f = p.Frame;
  f->lbState->SetCaption(t.State);
  f->lbProc->SetCaption(t.Percent);
  f->lbAlready->SetCaption(t.Elapsed);
  f->lbRest->SetCaption(t.Remaining);
  f->prgDalvo->SetPosition(t.Position);
  if (!p.Window->Visible()) p.Window->Show();
  p.Window->Repaint();
  PumpRunWindows(rf);
}

}  // namespace

void RedrawBuildProgress(TRF* rf, std::uint64_t now) {
  // "Прервать" or a closed run log: the build ends as after a fatal error.
  if (rf->StopFlag) Abort();
  TBuildProgress& p = rf->Progress;
  if (!rf->ProgressOn || now < p.NextRedraw) return;
  p.NextRedraw = now + 1000;
  if (!WidgetBackend() || p.State == rpsNone) return;
  ShowProgress(rf, BuildProgressTexts(rf, now));
  if (rf->StopFlag) Abort();
}

bool WaitForQuery(TRF* rf, std::uint64_t waited) {
  TBuildProgress& p = rf->Progress;
  if (rf->StopFlag || !WidgetBackend()) return rf->StopFlag;
  // Until the window is due the program's windows are repainted all the same.
  const auto pump = [rf] {
    PumpRunWindows(rf);
    return rf->StopFlag;
  };
  if (!rf->ProgressOn) return pump();
  const std::uint64_t now = GetTickCount64();
  if (p.State != rpsNone) {
    // In a build: its own window and delay, redrawn at most once a second; in between only the
    // messages (a repaint, the button) are taken.
    if (now >= p.NextRedraw) {
      p.NextRedraw = now + 1000;
      ShowProgress(rf, BuildProgressTexts(rf, now));
      return rf->StopFlag;
    }
    return pump();
  }
  if (!p.Window && waited < std::uint64_t(std::max(rf->ProgressDelay, 0))) return pump();
  TProgressTexts t;
  t.State = "Выполнение запроса";
  t.Elapsed = Duration(std::int64_t(waited));
  if (!p.Window) {
    // A query has no percent and no time left: only its time so far shows.
    MakeWindow(rf);
    for (TControl* c : {static_cast<TControl*>(p.Frame->lbProcCap), static_cast<TControl*>(p.Frame->lbRestCap),
                        static_cast<TControl*>(p.Frame->prgDalvo)})
      c->SetVisible(false);
  }
  ShowProgress(rf, t);
  return rf->StopFlag;
}

void QueryWaitEnded(TRF* rf) {
  if (rf->Progress.State == rpsNone) FreeWindow(rf->Progress);
}

void StartPrepareProgress(TRF* rf, TReportPart* part, std::int32_t records) {
  SetBuildProgressState(rf, rpsPrepare);
  TBuildProgress& p = rf->Progress;
  part->ProgressRecords = std::max(records, 0);
  p.RecordsSoFar += part->ProgressRecords;
  p.PartRecords = part->ProgressRecords;
  p.TotalUnits += part->ProgressRecords;
  p.NextRedraw = p.BuildStart + std::uint64_t(std::max(rf->ProgressDelay, 0));
}

void AddPreviewProgress(TRF* rf, TReportPart* part) { rf->Progress.TotalUnits += part->ProgressRecords; }

void InitDalvoProgressUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TDalvoProgressFrame>()
      .Field("lbState", &TDalvoProgressFrame::lbState)
      .Field("lbProcCap", &TDalvoProgressFrame::lbProcCap)
      .Field("lbProc", &TDalvoProgressFrame::lbProc)
      .Field("lbAlreadyCap", &TDalvoProgressFrame::lbAlreadyCap)
      .Field("lbAlready", &TDalvoProgressFrame::lbAlready)
      .Field("lbRestCap", &TDalvoProgressFrame::lbRestCap)
      .Field("lbRest", &TDalvoProgressFrame::lbRest)
      .Field("prgDalvo", &TDalvoProgressFrame::prgDalvo)
      .Field("butBreak", &TDalvoProgressFrame::butBreak)
      .Method("butBreakClick", &TDalvoProgressFrame::butBreakClick);
  RegisterFormText(TDalvoProgressFrame::StaticClass(), reportsres::DalvoProgressFrame);
}

}  // namespace qor
