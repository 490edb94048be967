#pragma once
// The boundary between the control model and a toolkit. The model owns all geometry and state; a
// backend gives each windowed control a native peer (a real widget) on demand, keeps it in step
// when the model tells it to, and feeds native input back to the model. The model never names a
// toolkit type: qor_widgets builds and runs without one (controls then have no handles).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/widgets/graphics.h"
#include "platform/widgets/shortcuts.h"

namespace qor {

class TWinControl;
class TCustomForm;

using TCursor = std::int16_t;

// What kind of native widget a windowed control needs.
enum class TWidgetKind : std::uint8_t {
  Window,     // a top-level window (a form)
  Container,  // a plain widget the model paints (panels, custom controls, frames)
  Button,     // a push button: reports presses with CN_COMMAND
  Edit,       // a one-line edit: reports text changes through TextChangedByUser
};

// The native side of one windowed control. Bounds are in the parent's client coordinates (for a
// top-level window: the screen's).
class TWidgetPeer {
 public:
  virtual ~TWidgetPeer() = default;
  virtual void SetBounds(const TRect& r) = 0;
  virtual void SetVisible(bool v) = 0;
  virtual void SetEnabled(bool v) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetFont(const TFont* font) = 0;
  virtual void SetColor(TColor color) = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  virtual void SetFocus() = 0;
  virtual bool Focused() const = 0;
  virtual void Invalidate(const TRect* r) = 0;
  virtual void Update() = 0;  // paints what is pending now
  virtual void BringToFront() = 0;
  virtual void SendToBack() = 0;
  // Top-level windows: raise and activate.
  virtual void Activate() = 0;
  // Edits.
  virtual void SetReadOnly(bool) {}
  virtual void SetMaxLength(int) {}
  virtual void SetPasswordChar(char) {}
  virtual void SetSelection(int /*start*/, int /*length*/) {}
  virtual int SelStart() const { return 0; }
  virtual int SelLength() const { return 0; }
  // The toolkit's own object, for the backend's helpers and tests.
  virtual void* NativeWidget() const = 0;
};

class TWidgetBackend {
 public:
  virtual ~TWidgetBackend() = default;
  // Makes the peer of a control whose parent (if any) has its peer already.
  virtual TWidgetPeer* CreatePeer(TWinControl* control, TWidgetKind kind) = 0;
  // Handles the native events that are waiting; with wait, first blocks until one arrives or
  // timeoutMs passes (negative: no limit).
  virtual bool ProcessEvents(bool wait, int timeoutMs) = 0;  // true when something was handled
  // Ends a blocking ProcessEvents from anywhere (a posted message, Terminate).
  virtual void WakeUp() = 0;
  virtual TSize ScreenSize() = 0;
  virtual int ScreenPixelsPerInch() = 0;
  virtual std::vector<std::string> FontNames() = 0;
  virtual TPoint CursorPos() = 0;
  virtual void SetCursorPos(TPoint p) = 0;
  virtual void SetScreenCursor(TCursor cursor) = 0;
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual void ShowHint(const std::string& text, TPoint screenPos) = 0;
  virtual void HideHint() = 0;
};

// The process's backend; nil while none is installed (the model then runs without handles).
TWidgetBackend* WidgetBackend();
void SetWidgetBackend(TWidgetBackend* backend);

}  // namespace qor
