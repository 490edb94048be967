#pragma once
// One rule for what waits. A wait is a modal form's run, a database statement's wait (its driver
// marks it: TStatementWaitMark, platform/rtl/clock.h) or a TWait the code opens for the windows
// that may hear the user meanwhile (a report's progress). While a wait runs, the windows made or
// shown before it began, other than its own, are behind it: nothing delivered to them may reach
// what the wait uses. Presses, keys and close boxes to them are dropped (the wait's window comes
// forward); messages posted to them and the ticks of their timers wait, in order, until the wait
// ends; releases and moves reach no handler either, and a release ends the press made before the
// wait without its effect (no click, drop or node change), so no press stays armed. A window made or shown inside the wait
// (a box, a window the modal form opens, Qt's own dialogs, a popup menu) is in front of it. What
// belongs to no window (a data module's timer, the idle work) waits too. The innermost decides:
// a wait begun inside a modal form hears the user on its own windows, even one the form's run
// disabled as behind it.

#include <cstdint>

#include "platform/rtl/system.h"

namespace qor {

class TComponent;
class TControl;
class TCustomForm;

class TWait {
 public:
  // A wait whose own windows are window and also (either may be nil).
  explicit TWait(TCustomForm* window = nullptr, TCustomForm* also = nullptr);
  ~TWait();
  TWait(const TWait&) = delete;
  TWait& operator=(const TWait&) = delete;

  // Whether a wait runs now.
  static bool Any() noexcept;
  // The rule: whether the window (nil: no window) is behind the innermost wait now.
  static bool Behind(const TCustomForm* window);
  // The same for the window a component lives in: a control's form, else the first form among
  // its owners (nil when none).
  static bool Behind(const TComponent* c);
  // A press, a key or a close box for the control's window: turned away when the window is
  // behind, and the wait's window comes forward to be answered. A window of no form of ours (Qt's
  // own dialogs and menus, which only the code running now can open) is in front.
  static bool TurnedAway(const TControl* c);
  // A release, a move or the pointer's leave for the control's window: unheard when the window is
  // behind (no handler runs; a release only ends its press, TControl::CancelMode). Judged as
  // TurnedAway judges, without bringing anything forward.
  static bool Unheard(const TControl* c);
  // How many waits of any kind, statements' waits too, have begun so far (WaitsBegun,
  // platform/rtl/clock.h): a press held while one began is over (TWinControl's mouse input ends it
  // without its effect).
  static std::uint64_t Begun() noexcept;

 private:
  TWeakRef FWindow, FAlso;
  std::uint64_t FFormsBefore;  // the serial of the last form made or shown before it began
  int FStatements;             // statements waiting when it began
  TWait* FOuter;
  bool FLifted[2] = {false, false};  // window, also: enabled for the wait, a modal run had disabled it
};

}  // namespace qor
