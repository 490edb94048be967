#pragma once
// The standard event package: a handler for every event type the system publishes beside the two
// served by the application bindings' packages, so that a stored form's OnClick, OnCloseQuery,
// OnKeyPress, a dataset's AfterScroll or a root's OnStart named after a routine of the form's
// code runs that routine (Self the component whose code holds it), and what the routine leaves in
// a by-reference parameter (Key, CanClose, Action, Accept...) goes back to the event's caller.

#include <string_view>

#include "script/qorcodeh.h"

namespace qor {

class TQORStdEventPackage : public TEventPackage {
  QOR_CLASS(TQORStdEventPackage, TEventPackage)
  explicit TQORStdEventPackage(TComponent* AOwner) : TEventPackage(AOwner) {}
  // The handler of every event type of the signature R(A...); defined in the unit only.
  template <class R, class... A>
  R Handle(A... Args);
};

// True for the engine's own call types (how it calls getters, setters and routines): they are no
// events, and no package serves them.
bool IsEngineCallType(std::string_view TypeName);

// Defines the package's handlers (once), makes the routine class of every event type published by
// a class registered for scripts or for streaming, and registers the package after those already
// registered (they keep their types).
void RegisterStdEventPackage();

}  // namespace qor
