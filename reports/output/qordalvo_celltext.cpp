/*
 * Turns cell texts into the markup of the output formats and fills cell properties from short
 * style words. Escaping goes through one loop that replaces line breaks and lets the format decide
 * about the other bytes. A styled span takes two steps: its style words are parsed into a
 * TCellProp whose font fields start as "not set", then the format's span writer makes an opening
 * and a closing text from the fields that were set. For RTF and flat ODS the parsing also
 * registers fonts, colours or styles, so it has to run before their numbers or names are written.
 */
#include "reports/output/qordalvo_celltext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

// Each line break (CR LF counted once) replaced by br, and each byte by what escape gives.
template <class F>
void Escape(DStr& text, DView br, F escape) {
  DStr out;
  // Room for an eighth more than the input, so that a few entities do not make the string grow
  // again.
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      // The break goes in as it stands, without passing through escape, so it must be finished
      // markup.
      out += br;
    } else {
      escape(out, c);
    }
  }
  text = std::move(out);
}

// A set of ASCII bytes as a bit mask: bit b of word b / 64.
struct TAsciiSet {
  // '&' (38) is bit 38 of word 0, '{' (123) is bit 59 of word 1. Only bytes below 128 have a
  // place.
  std::uint64_t Words[2] = {0, 0};
  constexpr explicit TAsciiSet(const char* bytes) {
    for (; *bytes; ++bytes) Words[static_cast<unsigned char>(*bytes) >> 6] |= std::uint64_t(1) << (*bytes & 63);
  }
};
// Each set must hold the bytes its escape changes and both line break bytes: a text whose only
// special byte is missing here would go out unescaped.
constexpr TAsciiSet HTMLSpecials("&<\r\n"), RTFSpecials("\\{}\r\n");

bool HasMarked(DView text, const TAsciiSet& set) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // A byte from 128 up would index past Words, so it is ruled out before the lookup.
    if (c < 128 && (set.Words[c >> 6] >> (c & 63)) & 1) return true;
  }
  return false;
}

}  // namespace

// One pass over the source bytes, so the "&" of an inserted entity is not escaped again. A second
// call on the same text would do that: "<" becomes "&lt;" and then "&amp;lt;".
void EscapeHTMLText(DStr& text, DView lineBreak, bool nbsp) {
  Escape(text, lineBreak, [nbsp](DStr& out, char c) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == ' ' && nbsp)
      out += "&nbsp;";
    else
      out += c;
  });
}

void EscapeHTMLForPart(DStr& text, const TReportPart* part) {
  EscapeHTMLText(text, part ? DView(part->LineBreakMarkup) : DView("<BR>"), false);
}

void EscapeOutputText(TRF* rf, DStr& text) {
  const TRepType t = rf ? rf->RepType : rtNone;
  if (t != rtHTML && t != rtRTF && t != rtHExcel && t != rtFlatODS) return;
  // Most values hold nothing to escape: they are left as they are, without a copy. The bytes
  // that need it are all ASCII: one bit test a byte (a search for a set calls memchr per byte).
  if (!HasMarked(text, t == rtRTF ? RTFSpecials : HTMLSpecials)) return;
  if (t == rtRTF) EscapeRTFText(text);
  else EscapeHTMLForPart(text, rf->CurPart);
}

// Expects text that is already escaped. "x &am" is cut back to "x " and completed to "x &amp;"; a
// lone "&" at the end, whose entity can't be told, is dropped.
void FixCutEntity(DStr& text) {
  const std::size_t n = text.size();
  // The longest entity written here, "&nbsp;", has six bytes, so a cut one starts within the last
  // five.
  const std::size_t from = n > 5 ? n - 5 : 0;
  for (std::size_t i = n; i-- > from;) {
    if (text[i] == ';') return;  // the last entity is whole
    if (text[i] != '&') continue;
    const char next = i + 1 < n ? text[i + 1] : '\0';
    text.erase(i);
    if (next == 'a') text += "&amp;";
    else if (next == 'l') text += "&lt;";
    else if (next == 'n') text += "&nbsp;";
    return;
  }
}

void EscapeRTFText(DStr& text) {
  Escape(text, "\\par ", [](DStr& out, char c) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  });
}

void GetLineBreakMarkup(TRepType format, bool wanted, bool& use, DStr& markup, bool& isBR) {
  use = wanted && (format == rtHTML || format == rtRTF || format == rtHExcel || format == rtFlatODS);
  markup.clear();
  isBR = false;
  if (!use) return;
  if (format == rtFlatODS) {
    // Ends the paragraph and starts the next, so the text must stand inside a text:p element.
    markup = "</text:p><text:p>";
  } else {
    markup = "<br/>";
    isBR = true;
  }
}

void HTMLAlignTag(DStr& result, DView letter) {
  // Without a letter, result keeps what it held. A letter other than C or R, J included, gives
  // left alignment.
  if (letter.empty()) return;
  const char c = UpperTable[static_cast<unsigned char>(letter[0])];
  result = c == 'C' ? "<Center>" : c == 'R' ? "<p Align=Right>" : "<p Align=Left>";
}

void RTFAlignWord(DStr& result, DView letter) {
  if (letter.empty()) return;
  const char c = UpperTable[static_cast<unsigned char>(letter[0])];
  result = c == 'C' ? "\\qc " : c == 'J' ? "\\qj " : c == 'R' ? "\\qr " : "\\ql ";
}

DStr ColorToRRGGBB(TRepColor color) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  DStr s;
  // Red is taken first, from the lowest byte: 0x0000FF gives "FF0000".
  for (int shift : {0, 8, 16}) {
    const int b = (color >> shift) & 0xFF;
    s += Hex[b >> 4];
    s += Hex[b & 15];
  }
  return s;
}

bool DTryStrToFloatDot(DView s, double& v) {
  DStr t = TrimmedBlanks(s);
  if (t.empty()) return false;
  const char* first = t.data();
  // from_chars takes a leading "-" but no "+", so the plus is skipped by hand.
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
  // The whole text must be used up: "10pt" is refused, though v may hold 10 by then, so v counts
  // only on true.
  return ec == std::errc() && end == t.data() + t.size();
}

namespace {

bool HasColor(TRepColor c) { return c != -1 && c != NoRepColor; }

bool OnlyStyleLetters(DView w) {
  for (char c : w)
    if (DView("BIUbiu").find(c) == DView::npos) return false;
  return true;
}

}  // namespace

bool ParseSpanStyle(TTextSizes* sizes, TCellProp& prop, DView styleText, DStr& styleName,
                    TRepType format, TRepColors* colors, TRepStyles* textStyles, bool doRegister) {
  // These values mean "not set". The span writers skip such fields, so the defaults of
  // DefaultCellProp do not show up as markup in a span.
  prop = DefaultCellProp;
  prop.FontColor = -1;
  prop.FontName.clear();
  prop.FontSize = -1;
  prop.FontStyleSet = false;
  bool set = false;
  std::size_t i = 0;
  const std::size_t n = styleText.size();
  while (i < n) {
    while (i < n && styleText[i] == ' ') ++i;
    if (i >= n) break;
    if (styleText[i] == '\'') {
      std::size_t close = styleText.find('\'', i + 1);
      // An unclosed quote takes the rest of the text as the font name.
      if (close == DView::npos) close = n;
      prop.FontName = DStr(styleText.substr(i + 1, close - i - 1));
      set = true;
      i = close + 1;
      continue;
    }
    std::size_t end = styleText.find(' ', i);
    if (end == DView::npos) end = n;
    const DView word = styleText.substr(i, end - i);
    i = end;
    double size = 0;
    if (word[0] == '$') {
      prop.FontColor = StrToRepColor(word);
    } else if (DTryStrToFloatDot(word, size)) {
      // Sizes are kept in half points: "10.5" becomes 21.
      prop.FontSize = static_cast<std::int32_t>(std::lround(size * 2));
    } else if (!OnlyStyleLetters(word)) {
      prop.FontColor = StrToRepColor(word);
    } else {
      SetCellPropFontStyle(prop, word);
    }
    set = true;
  }
  if (!set || !doRegister) return set;
  // An RTF span refers to fonts and colours by their numbers in the document's tables, so they are
  // entered here, before StyledSpan asks for the numbers.
  if (format == rtRTF) {
    if (colors && HasColor(prop.FontColor)) colors->FindOrAdd(prop.FontColor);
    if (sizes) {
      if (!prop.FontName.empty() && prop.FontSize >= 0 && prop.FontStyleSet)
        sizes->FindTextSizeByName(prop.FontName);
      else
        sizes->FindTextSize(prop.FontName, prop.FontSize, prop.FontStyle, false, false);
    }
  } else if (format == rtFlatODS && textStyles) {
    styleName = textStyles->FindCellStyle(prop, 't')->Name;
  }
  return set;
}

// Adds no blank after the last word; the caller must end it before text follows.
void RTFStyleWords(DStr& text, TDalvoFontStyles styles) {
  if (styles.Contains(dfsBold)) text += "\\b";
  if (styles.Contains(dfsItalic)) text += "\\i";
  if (styles.Contains(dfsUnderline)) text += "\\ul";
}

void HTMLSpan(const TCellProp& prop, DStr& open, DStr& close) {
  open = "<span style=\"";
  if (HasColor(prop.FontColor)) open += "color:#" + ColorToRRGGBB(prop.FontColor) + ";";
  if (!prop.FontName.empty()) open += "font-family:" + prop.FontName + ";";
  if (prop.FontSize >= 0) open += "font-size:" + DIntToStr(prop.FontSize / 2) + "pt;";
  open += "\">";
  close.clear();
  if (prop.FontStyleSet) {
    if (prop.FontStyle.Contains(dfsBold)) {
      open += "<b>";
      // Inserted at the front so that the tags close in reverse order: bold and italic give
      // "</i></b>".
      close.insert(0, "</b>");
    }
    if (prop.FontStyle.Contains(dfsItalic)) {
      open += "<i>";
      close.insert(0, "</i>");
    }
    if (prop.FontStyle.Contains(dfsUnderline)) {
      open += "<u>";
      close.insert(0, "</u>");
    }
  }
  close += "</span>";
}

void ODSSpan(DView styleName, DStr& open, DStr& close) {
  open = "<text:span text:style-name=\"" + DStr(styleName) + "\">";
  close = "</text:span>";
}

void RTFSpan(const TCellProp& prop, DView fontNumber, DView colorIndex, DStr& open, DStr& close) {
  open = "{";
  if (prop.FontStyleSet) RTFStyleWords(open, prop.FontStyle);
  if (!prop.FontName.empty()) open += "\\f" + DStr(fontNumber);
  // \fs counts in half points too, so the size goes out unconverted: 10 pt is "\fs20".
  if (prop.FontSize >= 0) open += "\\fs" + DIntToStr(prop.FontSize);
  if (HasColor(prop.FontColor)) open += "\\cf" + DStr(colorIndex);
  // The blank ends the last control word and is not shown as text.
  open += " ";
  close = "}";
}

DStr StyledSpan(TRepType format, DView styleText, DView text, TRepColors* colors, TTextSizes* sizes,
                TRepStyles* textStyles) {
  TCellProp prop;
  DStr styleName;
  if (!ParseSpanStyle(sizes, prop, styleText, styleName, format, colors, textStyles, true))
    return DStr(text);
  DStr open, close;
  switch (format) {
    case rtHTML:
    case rtHExcel:
      HTMLSpan(prop, open, close);
      break;
    case rtRTF: {
      const DStr font = sizes ? RTFFontNumber(*sizes, prop.FontName) : DStr();
      const DStr color = colors && HasColor(prop.FontColor) ? colors->IndexStr(prop.FontColor) : DStr();
      RTFSpan(prop, font, color, open, close);
      // Only RTF text is escaped here; for HTML and flat ODS it goes in unchanged, so markup
      // inside it keeps working.
      DStr inner(text);
      EscapeRTFText(inner);
      return open + inner + close;
    }
    case rtFlatODS:
      ODSSpan(styleName, open, close);
      break;
    default:
      return DStr(text);
  }
  return open + DStr(text) + close;
}

void SetCellPropColor(TCellProp& prop, DView text) { prop.FontColor = StrToRepColor(text); }
void SetCellPropBgColor(TCellProp& prop, DView text) { prop.BgColor = StrToRepColor(text); }
void SetCellPropFontName(TCellProp& prop, DView text) { prop.FontName = DStr(text); }

void SetCellPropFontSize(TCellProp& prop, DView text) {
  double v = 0;
  // A text that is no number leaves the size as it was.
  if (DTryStrToFloatDot(text, v)) prop.FontSize = static_cast<std::int32_t>(std::lround(v * 2));
}

namespace {

template <class F>
void ForSides(int sides, F f) {
  // Bit s stands for side s, in the order Side uses: sides 5 (1 + 4) is left and right. The border
  // colours and styles are indexed by the same s.
  for (int s = 0; s < 4; ++s)
    if (sides & (1 << s)) f(s);
}

std::int16_t& Side(TMargs& m, int s) {
  return s == 0 ? m.Left : s == 1 ? m.Top : s == 2 ? m.Right : m.Bottom;
}

std::int16_t Twips(DView text) {
  const double v = StrToMeasure(text, muPoint, muTwip, 0);
  // Clamped before the cast, since a larger value would not fit 16 bits: 40000 becomes 32767, and
  // -40 becomes -1.
  return static_cast<std::int16_t>(std::clamp<double>(std::lround(v), -1, 32767));
}

}  // namespace

void SetSides(TMargs& m, std::int16_t twips, int sides) {
  ForSides(sides, [&](int s) { Side(m, s) = twips; });
}

void SetBorderColors(TCellProp& prop, TRepColor color, int sides) {
  ForSides(sides, [&](int s) { prop.Borders.Colors[std::size_t(s)] = color; });
}

void SetBorderStyles(TCellProp& prop, TLineStyle style, int sides) {
  ForSides(sides, [&](int s) { prop.Borders.Styles[std::size_t(s)] = style; });
}

void SetCellPropBorderWidth(TCellProp& prop, DView text, int sides) { SetSides(prop.Borders.Widths, Twips(text), sides); }
void SetCellPropMargins(TCellProp& prop, DView text, int sides) { SetSides(prop.Margins, Twips(text), sides); }
void SetCellPropBorderColor(TCellProp& prop, DView text, int sides) { SetBorderColors(prop, StrToRepColor(text), sides); }
void SetCellPropBorderStyle(TCellProp& prop, DView text, int sides) { SetBorderStyles(prop, StrToLineStyle(text), sides); }

}  // namespace qor
