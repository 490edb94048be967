#pragma once
// The test harness of the control library: starts the application on Qt's offscreen platform
// with a fixed font and a test clock, types and clicks into real widgets, grabs forms into
// images, and answers modal forms and message boxes with actions queued before the call. A modal
// form that nobody answered fails: ShowModal raises (silently for the application's handler) and
// the failure, with the form's caption and texts, waits in TakeFailures for the test to report.

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/clock.h"
#include "platform/widgets/forms.h"

namespace qor::testing {

// Raised out of an unanswered ShowModal; an EAbort, so handlers of the application stay silent.
QOR_DECLARE_EXCEPTION(EModalNotAnswered, EAbort);

// Offscreen platform, "DejaVu Sans" 9 pt, the units' start-up, the backend and the test clock.
// Call once, from main, after the QApplication is made.
void StartTestApplication();
TTestClock& TestClock();

// Frees the forms and data modules left by a test, empties the answer queue, processes events.
void ResetApplication();

// Native events that are waiting, and the posted messages.
void ProcessEvents();

// Typing: key events carrying the text, one per character (Cyrillic included).
void TypeText(TWinControl* control, std::string_view utf8);
// A key press and release with a virtual key code. Without a text the key carries what an X11
// keyboard types with it: "\r", Esc, Tab, Backspace, and Ctrl+A..Z their control characters
// "\x01".."\x1a"; an explicit text, empty included, is sent as it stands.
void PressKey(TWinControl* control, std::uint16_t vk, TShiftState shift = {},
              const std::optional<std::string>& text = std::nullopt);
// A key as a keyboard of another layout reports it: Qt's key code and the text it types.
void PressQtKey(TWinControl* control, int qtKey, Qt::KeyboardModifiers mods, const QString& text);
// A mouse click (press and release) at a client point of the control (default: its centre).
void Click(TControl* control, TMouseButton button = mbLeft);
void ClickAt(TControl* control, TPoint at, TMouseButton button = mbLeft, TShiftState shift = {});
void DblClick(TControl* control);
// Mouse messages through the control's windowed host, as native input would send them.
void MouseDownAt(TControl* control, TPoint at, TMouseButton button = mbLeft);
// The second press of a double click (after a press and a release of the same button).
void MouseDoubleAt(TControl* control, TPoint at, TMouseButton button = mbLeft);
void MouseMoveTo(TControl* control, TPoint at, TShiftState shift = {});
void MouseUpAt(TControl* control, TPoint at, TMouseButton button = mbLeft);

// A click on a tab of a page control (its place among the shown tabs), and on a tab's close button.
void ClickTab(TWinControl* pageControl, int tab, TMouseButton button = mbLeft);
void ClickTabCloseButton(TWinControl* pageControl, int tab);

// The form painted into an image (the widget grabbed with its children).
QImage GrabForm(TCustomForm* form);
bool SaveFormImage(TCustomForm* form, const std::string& path);

// The caption of a form and the texts of its labels, buttons and edits, for messages.
std::string DescribeForm(TCustomForm* form);

// Scripted answers, used in order by the modal loops that start after they are queued.
using TModalAnswer = std::function<void(TCustomForm*)>;
void AnswerModal(TModalAnswer answer);
// Presses the button of the form that has this modal result (a message box's Yes is mrYes).
void AnswerModalResult(int modalResult);
// Presses the button with this name or caption (letter case and "&" ignored).
void AnswerButton(const std::string& nameOrCaption);
// Types into the named edit, then presses OK (input boxes).
void AnswerInput(const std::string& text);
// Menus pop up as nested loops answered the same way: choose the item at a caption path
// ("Файл|Открыть"; "&" and letter case ignored; each sub-menu's item is clicked as it opens, as a
// real menu does) or dismiss the menu. A menu nobody answered fails the test with its items.
void AnswerMenu(const std::string& captionPath);
void AnswerMenuDismiss();
// Common dialogs: a file dialog answered with these names (OK), or cancelled; any dialog that
// nobody answered fails the test with its title.
void AnswerFiles(const std::vector<std::string>& names);
// A colour dialog answered with this colour, a font dialog with this font (OK).
void AnswerColor(TColor color);
void AnswerFont(const std::string& name, int size, TFontStyles style = {});
void AnswerDialogCancel();
// All answers still queued (modal forms, menus and dialogs).
int PendingAnswers();
// Forgets the modal forms' answers still queued (a test that answers whatever boxes an action
// brings queues more than it expects); answers how many there were.
int DropModalAnswers();
// A native scroll-bar action on the control's bar (0 horizontal, 1 vertical), as a user's click
// on an arrow, the page area or a drag of the thumb would cause (an SB_ code; pos for a thumb:
// SB_THUMBTRACK moves it, SB_THUMBPOSITION moves it and lets go).
void ScrollBarAction(TWinControl* control, int bar, int sbCode, int pos = 0);
// Descriptions of the modal forms that nobody answered since the last call.
std::vector<std::string> TakeFailures();

// Finds a control of the form by name (searches the whole tree); nil when absent.
TControl* FindControl(TWinControl* root, std::string_view name);

}  // namespace qor::testing
