/*
 * Small helpers on the widget classes for measuring text and lists, finding a parent and setting
 * memo text, plus the one-time registration of TRichEdit.
 */
#include "reports/dialogs/qordalvo_libctrls.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/canvas.h"

namespace qor {

void MeasureText(TCanvas* canvas, const TFont* font, const std::string& text, int& width, int& height) {
  canvas->Font()->Assign(const_cast<TFont*>(font));
  const TSize s = canvas->TextExtent(text);
  width = s.cx;
  height = s.cy;
}

int ListItemsHeight(TCustomListBox* list) {
  // An empty list gives just the border; two items of 16 under a single border give 2 + 32 = 34.
  int h = list->BorderStyle() == bsSingle ? 2 : 0;
  for (int i = 0; i < list->Items()->Count(); ++i) h += list->MeasuredHeight(i);
  return h;
}

TControl* FindParentControl(TControl* control, TClass cls) {
  if (!control) return nullptr;
  // Starts at the parent, so the control itself does not count even when it is of cls.
  for (TWinControl* p = control->Parent(); p; p = p->Parent())
    if (p->InheritsFrom(cls)) return p;
  return nullptr;
}

void SetRichEditText(TCustomMemo* control, const std::string& text, bool bold) {
  // The plain control shows no RTF: the header is replaced by the lines at once.
  control->SetText(bold ? "{\\rtf\\b}" : "{\\rtf\\b0\\u0}");
  control->Lines()->SetText(text);
}

void RegisterDalvoLibControls() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRichEdit>();
  RegisterRootClass(TRichEdit::StaticClass());
}

}  // namespace qor
