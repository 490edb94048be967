#pragma once
// A memo whose text is kept as coloured runs: text is added at the end in a colour of its own
// and the widget shows the colours. Text set the plain way (Text, Lines, typing) becomes one run
// in the font's colour.

#include <string>
#include <vector>

#include "platform/widgets/backend.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

class TRichMemo : public TMemo {
  QOR_CLASS(TRichMemo, TMemo)
  using TMemo::TMemo;
  // Adds text at the end in a colour (clDefault: the font's); lone CR or LF become CR LF, as the
  // memo keeps its line breaks. Fires OnChange.
  void AppendText(const std::string& text, TColor color = clDefault);
  const std::vector<TTextRun>& Runs() const noexcept { return FRuns; }
  // The colour of the character at a position of the text (clDefault: the font's; -1: none there).
  TColor ColorAt(int pos) const;
  // Puts the caret after the last character and brings it into view.
  void ScrollToEnd();
  void NativeTextChanged(const std::string& text) override;

 protected:
  void InitializePeer() override;
  void TextChanged() override;

 private:
  void PlainRuns();
  std::vector<TTextRun> FRuns;
};

void InitRichMemoUnit();

}  // namespace qor
