#pragma once
// The build progress display: a small window that shows the stage of a long build, the percent
// done, the time spent and the time left. The passes drive it through two calls on the run
// form's progress state; when no redraw is due a call costs one tick read and a comparison.

#include <cstdint>
#include <string>

#include "platform/rtl/clock.h"
#include "platform/widgets/forms.h"
#include "reports/language/qordalvo_main.h"

namespace qor {

class TButton;
class TLabel;
class TProgressBar;

class TDalvoProgressFrame : public TFrame {
  QOR_CLASS(TDalvoProgressFrame, TFrame)
  explicit TDalvoProgressFrame(TComponent* AOwner);
  TLabel* lbState = nullptr;
  TLabel* lbProcCap = nullptr;
  TLabel* lbProc = nullptr;
  TLabel* lbAlreadyCap = nullptr;
  TLabel* lbAlready = nullptr;
  TLabel* lbRestCap = nullptr;
  TLabel* lbRest = nullptr;
  TProgressBar* prgDalvo = nullptr;
  TButton* butBreak = nullptr;
  TRF* RF = nullptr;
  // "Прервать" stops the run as closing the run log does: the build ends at its next progress
  // call as after a fatal error.
  void butBreakClick(TObject* Sender);
};

// What a redraw shows.
struct TProgressTexts {
  std::string State, Percent, Elapsed, Remaining;
  int Position = 0;
};
TProgressTexts BuildProgressTexts(TRF* rf, std::uint64_t now);

void SetBuildProgressState(TRF* rf, TDalvoProgressState state);
// The redraw when one is due (the window is made after ProgressDelay, then redrawn at most once a
// second); a stopped run ends the build here with the silent abort.
void RedrawBuildProgress(TRF* rf, std::uint64_t now);
inline void UpdateBuildProgress(TRF* rf) {
  if (rf->StopFlag || (rf->ProgressOn && GetTickCount64() >= rf->Progress.NextRedraw))
    RedrawBuildProgress(rf, GetTickCount64());
}
// A database statement of the run waits for its server (the driver asks about every 100 ms with
// the time waited): past the progress delay the progress window shows the wait (outside a build:
// "Выполнение запроса" and its time; in a build: the build's stage) and is repainted, and its
// "Прервать" is heard. True when the run was stopped: the driver cancels the statement.
bool WaitForQuery(TRF* rf, std::uint64_t waited);
// The wait ended: a window made for a wait outside a build goes.
void QueryWaitEnded(TRF* rf);
// The prepare pass of a part: the state prepare, the part's main records counted in, the first
// redraw ProgressDelay after the build started.
void StartPrepareProgress(TRF* rf, TReportPart* part, std::int32_t records);
// The preview walk counts its records too.
void AddPreviewProgress(TRF* rf, TReportPart* part);

void InitDalvoProgressUnit();

}  // namespace qor
