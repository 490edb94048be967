#include "shell/qorletter.h"

namespace qor {

namespace {

void AppendEscaped(std::string& Out, std::string_view Text) {
  for (char c : Text) {
    switch (c) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += c;
    }
  }
}

// How far a marker's tag may reach for its closing ">".
constexpr std::size_t MaxTagLength = 9999;
constexpr std::string_view HrefOpen = "href=\"";

}  // namespace

std::string BuildLetterText(std::string_view T, const TLetterValues& V) {
  const std::size_t n = T.size();
  std::string out;
  out.reserve(n + n / 4);
  // The text from Seg on is still to be copied; markers are sought from there. Markers, tags and
  // quotes are ASCII, so the text is cut only between UTF-8 characters.
  std::size_t seg = 0;
  for (std::size_t i = T.find('~'); i != std::string_view::npos; i = T.find('~', seg)) {
    const std::size_t p = i + 1;
    if (p >= n) {  // a "~" at the very end goes
      out.append(T.substr(seg, i - seg));
      seg = n;
      break;
    }
    std::size_t c = p;
    if (T[c] == '<') {
      const std::size_t gt = T.substr(c, MaxTagLength).find('>');
      if (gt != std::string_view::npos) c += gt + 1;
    }
    if (c >= n) {  // a tag running to the end: it stays, the marker goes
      out.append(T.substr(seg, i - seg));
      out.append(T.substr(p));
      seg = n;
      break;
    }
    const std::string_view before = T.substr(seg, i - seg);
    const std::string_view tag = T.substr(p, c - p);
    std::string url, text;
    bool link = false;
    switch (T[c]) {
      case 'N': text = V.RootID; break;
      case 'D': text = V.DocDate; break;
      case 'F': text = V.Name1; break;
      case 'O': text = V.Name2 + " " + V.Name3; break;
      case 'H':
        link = true;
        url = std::string(LetterBaseURL) + "/QOR/" + V.DocID + "/" + V.DocTypeID + "/R";
        text = "№ " + V.RootID + " от " + V.DocDate;
        break;
      case '1':
      case '2':
      case '3': {
        link = true;
        const std::size_t k = std::size_t(T[c] - '1');
        if (k < V.Answers.size()) {
          url = std::string(LetterBaseURL) + "/QOR/" + V.DocID + "/EVT/" + V.Answers[k].first + "/" + V.TypeID;
          text = V.Answers[k].second;
        }
        break;
      }
      default:
        // No substitution: without a tag the code character stays, after one the tag does.
        out.append(before);
        out.append(c == p ? T.substr(p, 1) : tag);
        seg = c + 1;
        continue;
    }
    if (!link) {
      out.append(before);
      out.append(tag);
      AppendEscaped(out, text);
      seg = c + 1;
      continue;
    }
    // The enclosing anchor's address: walking back from the marker to the nearest "href=\"", the
    // first double quote met on the way closes it.
    std::size_t start = std::string_view::npos, quote = std::string_view::npos;
    for (std::size_t j = i;; --j) {
      if (j < i && T[j] == '"' && quote == std::string_view::npos) quote = j;
      if (j >= seg + HrefOpen.size() && T.substr(j - HrefOpen.size(), HrefOpen.size()) == HrefOpen) {
        start = j;
        break;
      }
      if (j == seg) break;
    }
    if (start == std::string_view::npos || quote == std::string_view::npos) {
      // Not in the text of an anchor after its address: copied as written.
      out.append(T.substr(seg, c + 1 - seg));
      seg = c + 1;
      continue;
    }
    out.append(T.substr(seg, start - seg));
    AppendEscaped(out, url);
    out.append(T.substr(quote, i - quote));
    out.append(tag);
    AppendEscaped(out, text);
    seg = c + 1;
  }
  if (seg < n) out.append(T.substr(seg));
  return out;
}

}  // namespace qor
