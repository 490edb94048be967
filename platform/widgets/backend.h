#pragma once
// The boundary between the control model and a toolkit. The model owns all geometry and state; a
// backend gives each windowed control a native peer (a real widget) on demand, keeps it in step
// when the model tells it to, and feeds native input back to the model. The model never names a
// toolkit type: qor_widgets builds and runs without one (controls then have no handles).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/graphics.h"
#include "platform/widgets/shortcuts.h"

namespace qor {

class TWinControl;
class TCustomForm;
class TMainMenu;
class TRasterImage;

using TCursor = std::int16_t;

// What kind of native widget a windowed control needs.
enum class TWidgetKind : std::uint8_t {
  Window,     // a top-level window (a form)
  Container,  // a plain widget the model paints (panels, custom controls, frames)
  Button,     // a push button: reports presses with CN_COMMAND
  Edit,       // a one-line edit: reports text changes through TextChangedByUser
  Memo,       // a multi-line edit: text changes as an edit's; its scroll bars report WM_H/VSCROLL
  CheckBox,   // a check box: clicks reach the model as CN_COMMAND; the state is the model's
  RadioButton,  // the same; exclusivity among siblings is the model's
  ComboBox,   // CN_COMMAND with a CBN_ code in WParam; the edit's text as an edit's
  ScrollBar,  // a scroll bar control: its actions come as CN_HSCROLL / CN_VSCROLL
  ProgressBar,
  Calendar,   // a month calendar: a chosen day is CN_COMMAND, a double click WM_LBUTTONDBLCLK
  TabBar,     // a container with a row of tabs along its top: CN_NOTIFY with a TCN_ code
};

// A scroll bar's state as the model sets it.
struct TScrollBarInfo {
  bool Visible = false;
  bool Vertical = false;
  int Min = 0, Max = 100, PageSize = 0, Position = 0, SmallChange = 1, LargeChange = 10;
};

// One tab of a tab bar.
struct TTabInfo {
  std::string Caption;
  bool Closable = false;
  std::shared_ptr<const TRasterImage> Image;  // nil: none
};
// A piece of a rich memo's text in one colour (clDefault: the font's).
struct TTextRun {
  std::string Text;
  TColor Color = clDefault;
};

// The tab bar's look: tsTabs, tsButtons, tsFlatButtons.
enum class TTabBarStyle : std::uint8_t { Tabs, Buttons, FlatButtons };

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
  // Top-level windows: the window manager's state (a TWindowState: 0 normal, 1 minimised,
  // 2 maximised), and the title bar's buttons and task-bar entry read from the form again.
  virtual void SetWindowState(int /*TWindowState*/) {}
  virtual void WindowStyleChanged() {}
  // Edits.
  virtual void SetReadOnly(bool) {}
  virtual void SetMaxLength(int) {}
  virtual void SetPasswordChar(char16_t) {}
  virtual void SetSelection(int /*start*/, int /*length*/) {}
  virtual int SelStart() const { return 0; }
  virtual int SelLength() const { return 0; }
  // Memos.
  virtual void SetWordWrap(bool) {}
  virtual void SetAlignment(int /*TAlignment*/) {}
  // Rich memos: the whole text as coloured runs; one run added at the end; the caret at the end,
  // scrolled into view. (Line breaks are CR LF, as in the memo's text.)
  virtual void SetTextRuns(const std::vector<TTextRun>&) {}
  virtual void AppendTextRun(const TTextRun&) {}
  virtual void ScrollToEnd() {}
  // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 grayed.
  virtual void SetCheckState(int) {}
  // Combo boxes.
  virtual void SetItems(const std::vector<std::string>&) {}
  virtual void SetItemIndex(int) {}
  virtual void SetEditable(bool) {}
  virtual void SetDroppedDown(bool) {}
  virtual bool DroppedDown() const { return false; }
  // The native scroll bars of a windowed control (bar 0 horizontal, 1 vertical), placed by the
  // backend along the right and bottom edges; for a scroll bar control, bar 0 is the control.
  virtual void SetScrollBar(int /*bar*/, const TScrollBarInfo&) {}
  // Push buttons: the glyph (the first of its parts) beside the caption; layout 0 left, 1 right,
  // 2 top, 3 bottom. Nil: none.
  virtual void SetGlyph(const TRasterImage*, int /*parts*/, int /*layout*/) {}
  // Progress bars.
  virtual void SetProgress(int /*min*/, int /*max*/, int /*position*/) {}
  // Calendars: the shown date as days from 30.12.1899.
  virtual void SetDate(double) {}
  // Tab bars: the tabs, the current one (-1: none), the height of the row and its look.
  virtual void SetTabs(const std::vector<TTabInfo>&, int /*current*/, int /*height*/, TTabBarStyle) {}
  // The tab at a point of the control (-1: none).
  virtual int TabAtPos(TPoint) const { return -1; }
  // Windows: the menu bar along the top, height pixels high (nil or 0: none); the children's
  // coordinates start below it. The bar's menus are built from the model as they open.
  virtual void SetMenuBar(TMainMenu*, int /*height*/) {}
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
  // The width of a native vertical scroll bar (and the height of a horizontal one).
  virtual int ScrollBarSize() { return 16; }
};

// The process's backend; nil while none is installed (the model then runs without handles).
TWidgetBackend* WidgetBackend();
void SetWidgetBackend(TWidgetBackend* backend);

}  // namespace qor
