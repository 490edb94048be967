#pragma once
// The report library's control helpers: the read-only text control of the dialogs (TRichEdit),
// text and list measures, the parent search and the text setter of the text control.

#include <string>

#include "platform/widgets/stdctrls.h"

namespace qor {

class TCanvas;

// The dialogs' multi-line text control: the plain memo under the report library's class name.
class TRichEdit : public TMemo {
  QOR_CLASS(TRichEdit, TMemo)
  using TMemo::TMemo;
};

// Gives the canvas the font (the canvas keeps it) and measures the text in it.
void MeasureText(TCanvas* canvas, const TFont* font, const std::string& text, int& width, int& height);
// 2 for a single border, plus the measured height of every item.
int ListItemsHeight(TCustomListBox* list);
// The nearest parent of the control that is of cls or derived from it; nil when none.
TControl* FindParentControl(TControl* control, TClass cls);
// The dialog windows' creation parameters: nothing to add on this platform.
template <class TParams>
void AddDropShadowStyle(TParams&) {}
// The text control's text: an RTF header for the boldness, then the lines of text; the plain
// control keeps only the text.
void SetRichEditText(TCustomMemo* control, const std::string& text, bool bold);

// Registers TRichEdit with the script engine's classes.
void RegisterDalvoLibControls();

}  // namespace qor
