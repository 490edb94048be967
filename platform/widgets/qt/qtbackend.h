#pragma once
// The Qt 6 backend of the control model: every windowed control's handle is a real QWidget
// placed where the model's layout says; native input reaches the model first (keys, mouse,
// focus, close, resize, paint) and goes on to the widget only when the model leaves it; the
// model's loop runs on Qt's event dispatcher.

#include <QString>
#include <QWidget>
#include <cstdint>

#include "platform/widgets/controls.h"

class QMenuBar;

namespace qor {

class TMainMenu;
// Rebuilds a window's menu bar from the main menu's entries (their menus fill as they open).
void BuildMenuBar(QMenuBar* bar, TMainMenu* menu);

// Installs the backend (a QApplication must exist) and the Qt graphics. Idempotent.
void InitQtBackend();
// Installs Qt's menus and file dialogs as the executors of menus and common dialogs.
void InitQtExecutors();
// Deletes the widgets of freed controls that are still waiting (safe outside native dispatch).
void FlushDeletedWidgets();

// The widget of a control's handle (made on demand); nil without one.
QWidget* WidgetOf(TWinControl* control);
// The native scroll bar (a QScrollBar) of a control: bar 0 horizontal, 1 vertical; a scroll bar
// control answers itself. Nil when it has none.
void* NativeScrollBar(TWinControl* control, int bar);
// The QMenuBar of a form with a main menu; nil when none.
void* NativeMenuBar(TWinControl* control);
// The QTabBar of a page control; nil when none.
void* NativeTabBar(TWinControl* control);
// The control whose handle the widget is; nil for other widgets.
TWinControl* ControlOf(QWidget* widget);

// Key codes: Qt's key (and the text the key produced) to the classic virtual key; Cyrillic
// letters give the Latin letter on the same key so that Ctrl-letter shortcuts work under a
// Russian layout. 0 when there is none.
std::uint16_t QtKeyToVirtualKey(int qtKey);
int VirtualKeyToQtKey(std::uint16_t vk);
TShiftState QtModifiersToShift(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);
Qt::KeyboardModifiers ShiftToQtModifiers(TShiftState shift);
// A scroll bar's action (QAbstractSlider::SliderAction) as the classic SB_ code; -1 for none.
int SliderActionToScrollCode(int action);

}  // namespace qor
