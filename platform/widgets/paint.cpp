#include "platform/rtl/ustrings.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

// Until real metrics are available: an average character cell of the font's height.
TSize MeasureText(const TFont* font, const std::string& text) {
  int h = font ? (font->Height() < 0 ? -font->Height() : font->Height()) : 12;
  return TSize{int(Length(text)) * (h * 7 + 6) / 12, h + h / 3 + 1};
}

void TCustomLabel::Paint() {}
void TCustomPanel::Paint() {}

}  // namespace qor
