/*
 * Turns compact format strings into OpenDocument data style XML and files the result in a style
 * list under a name that cells can refer to. A number format is cut into sections at "|"; each
 * becomes a style of its own, and a main text style picks among them by the value's sign. A date
 * pattern is read letter run by letter run into a single date style. Both end in
 * RegisterDataStyle, which looks for a matching style before adding one, so the name handed back
 * may belong to an earlier entry. XML written by a script goes to the list directly, with its own
 * name.
 */
#include "reports/output/qordalvo_numformat.h"

#include <array>
#include <string>

#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_hexcel.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

namespace {

// Compares byte by byte through UpperTable. The casts to unsigned char matter: a plain char may be
// signed, and a byte above 127 would then index before the table.
bool EqualNoCase(DView a, DView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperTable[static_cast<unsigned char>(a[i])] != UpperTable[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

// The sections of a format: "|" separates, "\|" is a "|" of the text.
std::array<DStr, 4> SplitSections(DView format) {
  // Sections the format doesn't reach stay empty, and the callers read empty as "not given":
  // "dec=2" fills s[0] and leaves the other three empty.
  std::array<DStr, 4> s;
  std::size_t n = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '\\' && i + 1 < format.size() && format[i + 1] == '|') {
      s[n] += '|';
      ++i;
    } else if (c == '|') {
      if (++n == s.size()) break;  // a fifth section has no meaning
    } else {
      s[n] += c;
    }
  }
  return s;
}

// kind "text": the text style's content, where a number has no place: the text value stands
// there instead.
DStr SectionContent(DView section, DView kind, DView before) {
  DStr out;
  const DStr color = ReadFormatKey(section, "color", true);
  if (!color.empty()) {
    out += "<style:text-properties fo:color=\"#";
    out += ColorToRRGGBB(StrToRepColor(color));
    out += "\"/>";
  }
  if (!before.empty()) AppendFormatText(out, before);
  const DStr textBefore = ReadFormatKey(section, "textBefore", false);
  if (!textBefore.empty()) AppendFormatText(out, textBefore);
  // A missing num key reads as empty, so the number is shown by default; just an explicit "0"
  // leaves the texts alone.
  if (ReadFormatKey(section, "num", true) != "0") {
    if (kind == "text") {
      out += "<number:text-content/>";
    } else {
      DStr dec = ReadFormatKey(section, "dec", true);
      const DStr sep = ReadFormatKey(section, "sep", true);
      DStr lead = ReadFormatKey(section, "leadZero", true);
      if (lead.empty()) lead = "1";
      // Once leading zeros or grouping are asked for, the decimals are pinned too: "sep=1" gives
      // lead "1" and dec "0". With none of these keys the decimal attributes are left out.
      if (dec.empty() && (lead != "1" || !sep.empty())) dec = "0";
      out += "<number:number number:min-integer-digits=\"";
      out += EscapeXmlText(lead);
      out += '"';
      if (!dec.empty()) {
        out += " number:decimal-places=\"";
        out += EscapeXmlText(dec);
        out += "\" loext:min-decimal-places=\"";
        out += EscapeXmlText(dec);
        out += '"';
      }
      if (sep == "1") out += " number:grouping=\"true\"";
      out += "/>";
    }
  }
  const DStr textAfter = ReadFormatKey(section, "textAfter", false);
  if (!textAfter.empty()) AppendFormatText(out, textAfter);
  return out;
}

DStr StyleName(DView prefix, DView suffix) {
  DStr s(prefix);
  s += suffix;
  return s;
}

// The condition is copied as it comes, so callers pass it already escaped for an attribute; the
// name is escaped here.
void AppendMap(DStr& out, DView condition, DView name) {
  out += "\r\n<style:map style:condition=\"";
  out += condition;
  out += "\" style:apply-style-name=\"";
  out += EscapeXmlText(name);
  out += "\"/>";
}

DStr NextStyleName(const TRepStyles* styles) { return "cf" + ToDStr(std::to_string(styles->Count())); }

}  // namespace

// The value starts one character after the key, whatever that character is, and runs to the next
// comma, so it can't contain a comma. In "dec=2,sep=1" the key "dec" is found at 0, the value
// starts at 4 and ends before 5, giving "2". A missing key and an empty value both return an empty
// string.
DStr ReadFormatKey(DView text, DView key, bool trim) {
  if (key.empty() || text.size() < key.size()) return {};
  std::size_t at = DView::npos;
  for (std::size_t i = 0; i + key.size() <= text.size(); ++i)
    if (EqualNoCase(text.substr(i, key.size()), key)) {
      at = i;
      break;
    }
  if (at == DView::npos) return {};
  const std::size_t from = at + key.size() + 1;
  if (from >= text.size()) return {};
  const std::size_t comma = text.find(',', from);
  DStr v(text.substr(from, comma == DView::npos ? DView::npos : comma - from));
  return trim ? TrimmedBlanks(v) : v;
}

void AppendMarkupText(DStr& out, DView text) {
  if (text.find("]]>") == DView::npos) {
    out += text;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "]]>" may not stand in character data.
    if (text[i] == '>' && i >= 2 && text[i - 1] == ']' && text[i - 2] == ']') out += "&gt;";
    else out += text[i];
  }
}

void AppendFormatText(DStr& out, DView literal) {
  out += "<number:text>";
  out += EscapeXmlText(literal);
  out += "</number:text>";
}

// With force an empty section still yields a style: every key reads as empty, which gives a plain
// number with one integer digit. Without force, a section that produces no content gives no style
// either.
DStr FormatNumberSection(DView section, DView name, DView kind, bool force, bool wrap) {
  if (section.empty() && !force) return {};
  const DStr content = SectionContent(section, kind, {});
  if (!wrap) return content;
  if (content.empty() && !force) return {};
  return WrapDataStyle(kind, name, content);
}

DStr FormatNumberSections(DView name, DView format) {
  const std::array<DStr, 4> s = SplitSections(format);
  const DStr pName = StyleName(name, "P"), nName = StyleName(name, "N"), zName = StyleName(name, "Z");
  const DStr pos = FormatNumberSection(s[0], pName, "number", false, true);
  // Without a negative section negatives show as the positive one with a minus: a style of its
  // own, since the main style would show them without their sign.
  const DStr neg = !s[1].empty() ? FormatNumberSection(s[1], nName, "number", false, true)
                   : !s[0].empty() ? WrapDataStyle("number", nName, SectionContent(s[0], "number", "-"))
                                   : DStr();
  // Forced, because the map for zero below is written unconditionally and needs its target to
  // exist.
  const DStr zero = FormatNumberSection(s[2], zName, "number", true, true);
  // An empty text section shows the text itself; else the section's texts stand around it.
  DStr main = s[3].empty() ? DStr("<number:text-content/>") : SectionContent(s[3], "text", {});
  if (!pos.empty()) AppendMap(main, "value()&gt;0", pName);
  if (!neg.empty()) AppendMap(main, "value()&lt;0", nName);
  AppendMap(main, "value()=0", zName);
  DStr out;
  // The sections' styles go out ahead of the main style whose maps name them.
  for (const DStr* part : {&pos, &neg, &zero}) {
    if (part->empty()) continue;
    out += *part;
    out += "\r\n";
  }
  out += WrapDataStyle("text", name, main);
  return out;
}

DStr WrapDataStyle(DView kind, DView name, DView content) {
  DStr out = "<number:";
  out += kind;
  out += "-style style:name=\"";
  out += EscapeXmlText(name);
  out += "\">";
  out += content;
  out += "</number:";
  out += kind;
  out += "-style>";
  return out;
}

DStr WrapDataStyleIfAny(DView kind, DView name, DView content) {
  return content.empty() ? DStr() : WrapDataStyle(kind, name, content);
}

// Letters are case-sensitive, and minutes are "n" because "M" is the month. For any other letter
// out is left untouched and false tells the caller to treat it as literal text.
bool EmitDatePart(DStr& out, char letter, int run) {
  const char* element = nullptr;
  bool isLong = run >= 2, textual = false;
  switch (letter) {
    case 'Y': element = "year"; isLong = run >= 4; break;
    case 'M':
      element = "month";
      // The run length less one is read as two bits: M is 0 (short number), MM 1 (long number),
      // MMM 2 (short name), MMMM 3 (long name).
      isLong = ((run - 1) & 1) != 0;
      textual = ((run - 1) & 2) != 0;
      break;
    case 'D': element = "day"; break;
    case 'h': element = "hours"; break;
    case 'n': element = "minutes"; break;
    case 's': element = "seconds"; break;
    default: return false;
  }
  out += "<number:";
  out += element;
  out += ' ';
  if (isLong) out += "number:style=\"long\" ";
  if (textual) out += "number:textual=\"true\" ";
  out += "/>";
  return true;
}

// Literal characters, quoted or not, collect until a date part follows, so neighbours share one
// text element. "D. MMMM" gives the day, the text ". " and the long month name.
DStr DatePatternToXml(DView pattern) {
  DStr out, literal;
  auto flush = [&] {
    if (literal.empty()) return;
    AppendFormatText(out, literal);
    literal.clear();
  };
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // Quoted text is literal; two quotes inside give one.
      ++i;
      // A quote that isn't closed makes the rest of the pattern literal.
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            literal += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal += pattern[i++];
      }
      continue;
    }
    std::size_t j = i;
    while (j < pattern.size() && pattern[j] == c) ++j;
    DStr element;
    if (EmitDatePart(element, c, static_cast<int>(j - i))) {
      // Pending text must go out before the element, or it would land behind it.
      flush();
      out += element;
      i = j;
    } else {
      literal += c;
      ++i;
    }
  }
  flush();
  return out;
}

void RegisterDataStyle(TRepStyles* styles, DView content, DView kind, DStr& name, DView fixedName) {
  // Cleared before the other arguments are read, so content and fixedName must not be views into
  // name.
  name.clear();
  if (content.empty()) return;
  DStr lookup;
  // With a fixed name the content is already complete style text and is compared and stored as it
  // stands; otherwise it is the inside of a style, still to be wrapped.
  if (!fixedName.empty()) {
    lookup = content;
  } else {
    lookup = "<number:";
    lookup += kind;
    lookup += "-style>";  // as a registered style reads with its name taken out
    lookup += content;
    lookup += "</number:";
    lookup += kind;
    lookup += "-style>";
  }
  for (int i = 0; i < styles->Count(); ++i)
    if (SameDataStyleText(styles->GetItem(i)->Text, lookup)) {
      name = styles->GetItem(i)->Name;
      return;
    }
  if (!fixedName.empty()) {
    name = fixedName;
    styles->AddFixStyle(name, content, false);
  } else {
    name = NextStyleName(styles);
    styles->AddFixStyle(name, WrapDataStyle(kind, name, content), false);
  }
}

void MakeFloatStyle(TRepStyles* styles, DView format, DStr& name) {
  name.clear();
  if (format.empty()) return;
  // The name is needed before the text is built, since the section styles and maps inside it
  // derive from it: "cf7" gives "cf7P", "cf7N" and "cf7Z". If a matching style is found, name
  // receives that one's name instead.
  const DStr fresh = NextStyleName(styles);
  const DStr text = FormatNumberSections(fresh, format);
  RegisterDataStyle(styles, text, "text", name, fresh);
}

void MakeDateStyle(TRepStyles* styles, DView pattern, DStr& name) {
  // An empty pattern gives empty content, so name ends up empty and nothing is added.
  RegisterDataStyle(styles, DatePatternToXml(pattern), "date", name);
}

DStr RegisterXmlStyle(TRepStyles* styles, DView text) {
  // Just the first comma splits name from XML, so later commas stay in the XML. Without a comma
  // the name is empty and the whole text is the XML.
  const std::size_t comma = text.find(',');
  const DStr name(comma == DView::npos ? DView() : text.substr(0, comma));
  // Written by the script on purpose: it stands as given.
  const DView xml = comma == DView::npos ? text : text.substr(comma + 1);
  for (int i = 0; i < styles->Count(); ++i) {
    const TRepStyle* s = styles->GetItem(i);
    if (s->Name == name && SameDataStyleText(s->Text, xml)) return name;
  }
  styles->AddFixStyle(name, xml, false);
  return name;
}

}  // namespace qor
