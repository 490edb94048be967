#pragma once
// Shim classes that publish members of the control classes which the control library keeps out
// of its published interface, so that scripts reach them through run-time type information:
// the shims are never made, their class records serve as property and method tables applied to
// existing controls. Each shim property and method works on any control of the shim's parent
// class; another object is refused (EPropertyError for a property, EInvalidCast for a method). The stream reader shim is TDummyReader
// (core/qorsys.h).

#include "platform/widgets/controls.h"

namespace qor {

class TFiler;
class TPersistent;

// Publishes Text, CreateHandle (makes the window handle now) and SelectNext (CurControl,
// GoForward, CheckTabStop); the other properties scripts use (Align, Caption, Color, the drag,
// focus, key and mouse events, Font, PopupMenu, TabOrder ...) come from the control classes.
class TDummyWinControl : public TWinControl {
  QOR_CLASS(TDummyWinControl, TWinControl)
  using TWinControl::TWinControl;
};

// OnDblClick, which graphic controls already publish.
class TDummyGraphicControl : public TGraphicControl {
  QOR_CLASS(TDummyGraphicControl, TGraphicControl)
  using TGraphicControl::TGraphicControl;
};

// Publishes Click (runs the control's click, which fires OnClick) and SetParent (NewParent).
class TDummyControl : public TControl {
  QOR_CLASS(TDummyControl, TControl)
  using TControl::TControl;
};

// Called from a DefineProperties handler while a component is read: when the property being read
// is a published property of Target, its value is read into Target and the reader accepts the
// name; answers whether the property was taken. False for a writer, a nil filer or target.
bool ReadDelegatedProperty(TFiler* Filer, TPersistent* Target);

// Unit start-up: the shims' properties and methods.
void InitQorDummyUnit();

}  // namespace qor
