#include "platform/widgets/richmemo.h"

#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

std::string WithCrLf(const std::string& text) {
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r') {
      r += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (ch == '\n') {
      r += "\r\n";
    } else {
      r += ch;
    }
  }
  return r;
}

}  // namespace

void TRichMemo::PlainRuns() {
  FRuns.clear();
  if (!FText.empty()) FRuns.push_back({FText, clDefault});
}

void TRichMemo::AppendText(const std::string& text, TColor color) {
  const std::string t = WithCrLf(text);
  if (t.empty()) return;
  // The model first: the widget reports the same text back as its own change.
  FText += t;
  if (!FRuns.empty() && FRuns.back().Color == color) FRuns.back().Text += t;
  else FRuns.push_back({t, color});
  if (FPeer) FPeer->AppendTextRun({t, color});
  Perform(CM_TEXTCHANGED);
  Change();
}

TColor TRichMemo::ColorAt(int pos) const {
  if (pos < 0) return -1;
  for (const TTextRun& r : FRuns) {
    const int n = int(Length(r.Text));
    if (pos < n) return r.Color;
    pos -= n;
  }
  return -1;
}

void TRichMemo::ScrollToEnd() {
  // The widget counts a line break as one character: it places its own caret.
  if (FPeer) FPeer->ScrollToEnd();
  else SetSelStart(int(Length(FText)));
}

void TRichMemo::NativeTextChanged(const std::string& text) {
  const std::string before = FText;
  TMemo::NativeTextChanged(text);
  // Typed or pasted text: the model keeps no colours of its own for it.
  if (FText != before) PlainRuns();
}

void TRichMemo::InitializePeer() {
  TMemo::InitializePeer();
  bool coloured = false;
  for (const TTextRun& r : FRuns) coloured = coloured || r.Color != clDefault;
  if (coloured) FPeer->SetTextRuns(FRuns);
}

void TRichMemo::TextChanged() {
  PlainRuns();
  // The widget drops the colours it shows first; the memo then finds its text there already.
  if (FPeer) FPeer->SetTextRuns(FRuns);
  TMemo::TextChanged();
}

void InitRichMemoUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRichMemo>().Method("ScrollToEnd", &TRichMemo::ScrollToEnd);
}

}  // namespace qor
