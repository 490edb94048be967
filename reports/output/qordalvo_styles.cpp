/*
 * Keeps the cell styles and measured fonts of a report, works out text widths from them, merges
 * cell properties and takes the styles of an imported frame into the report. A cell's properties
 * become a style through a small memo keyed by address, then a hash index, then a newly appended
 * style; a removal makes the index stale and empties the memo. Fonts live in one ordered list that
 * serves both as the store of character widths and as the source of RTF font numbers, so its order
 * matters. Frame import registers the frame's colours, fonts or rules first and then rewrites the
 * frame's text to the numbers or names they received.
 */
#include "reports/output/qordalvo_styles.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/format.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/graphics.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_rtf.h"

namespace qor {

// ---- styles

namespace {

// Folds one value into the running hash. The shifts of the old hash make the result depend on the
// order of the calls, so equal values in different fields do not cancel out.
void HashMix(std::size_t& h, std::uint64_t v) {
  h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// Copies through memcpy because p may be unaligned and points at bytes of another type; reading
// through a cast pointer would be undefined.
template <typename T>
T LoadBytes(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Font names and format texts are a few bytes: compared in place, without a memcmp call, eight
// bytes at a time (the last eight, or the two overlapping fours of a shorter text, close it).
[[gnu::always_inline]] inline bool SameShortText(const DStr& a, const DStr& b) {
  // Example: 11 bytes compare bytes 0 to 7 in the loop and 3 to 10 at the end, while 6 bytes
  // compare as 0 to 3 and 2 to 5. The overlap costs nothing and no read leaves the text. Below 4
  // bytes no word fits, so the bytes are compared singly.
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char *p = a.data(), *q = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (LoadBytes<std::uint64_t>(p + i) != LoadBytes<std::uint64_t>(q + i)) return false;
    return LoadBytes<std::uint64_t>(p + n - 8) == LoadBytes<std::uint64_t>(q + n - 8);
  }
  if (n >= 4)
    return LoadBytes<std::uint32_t>(p) == LoadBytes<std::uint32_t>(q) &&
           LoadBytes<std::uint32_t>(p + n - 4) == LoadBytes<std::uint32_t>(q + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// Borders and margins, records without padding, compared by their bytes in words and without
// branches: a member-wise compare took a memcmp call for the colours and a branch a byte.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  // Padding bytes could differ between equal values, so a type that has them must not compile
  // here.
  static_assert(std::has_unique_object_representations_v<T>, "equal bytes must mean equal values");
  const char* p = reinterpret_cast<const char*>(&a);
  const char* q = reinterpret_cast<const char*>(&b);
  // Differences are gathered with OR and tested once at the end. The three loops share i, so any
  // size is covered: 15 bytes take one step of 8, one of 4 and three of 1.
  std::uint64_t diff = 0;
  std::size_t i = 0;
  for (; i + 8 <= sizeof(T); i += 8) diff |= LoadBytes<std::uint64_t>(p + i) ^ LoadBytes<std::uint64_t>(q + i);
  for (; i + 4 <= sizeof(T); i += 4) diff |= LoadBytes<std::uint32_t>(p + i) ^ LoadBytes<std::uint32_t>(q + i);
  for (; i < sizeof(T); ++i) diff |= std::uint8_t(p[i]) ^ std::uint8_t(q[i]);
  return diff == 0;
}

// Here, beside the style lookups that ask it for every cell written: the memo's check of a hit
// has it inlined, with its two text compares.
[[gnu::always_inline]] inline bool SameCellPropInline(const TCellProp& a, const TCellProp& b) {
  // AuxText, AuxText2, FormatSections, CellFieldType and TextSize take no part, so two cells that
  // differ only in their formula share a style. A field added to this comparison belongs in
  // CellPropHash too, otherwise the hash no longer tells such properties apart.
  if (a.FontColor != b.FontColor || a.BgColor != b.BgColor || a.FontSize != b.FontSize ||
      a.FontStyleSet != b.FontStyleSet)
    return false;
  // Without FontStyleSet the bits are leftovers and must not separate two otherwise equal
  // properties.
  if (a.FontStyleSet && !(a.FontStyle == b.FontStyle)) return false;
  return SameBytes(a.Borders, b.Borders) && SameBytes(a.Margins, b.Margins) && a.HAlign == b.HAlign &&
         a.VAlign == b.VAlign && a.Wrap == b.Wrap && a.Rotation == b.Rotation && a.SplitType == b.SplitType &&
         a.SplitLimit == b.SplitLimit && SameShortText(a.FontName, b.FontName) &&
         SameShortText(a.FormatText, b.FormatText);
}

}  // namespace

// The callable form of the comparison; FindSame uses it to sort out entries that merely share a
// hash.
bool SameCellProp(const TCellProp& a, const TCellProp& b) { return SameCellPropInline(a, b); }

// Mixes the same fields that SameCellPropInline compares. Equal properties must give equal hashes,
// because FindSame looks no further than the entries under one hash; a field hashed here but not
// compared there would hide existing styles.
std::size_t CellPropHash(const TCellProp& p) {
  std::size_t h = 0;
  HashMix(h, std::uint32_t(p.FontColor));
  HashMix(h, std::uint32_t(p.BgColor));
  HashMix(h, std::hash<std::string_view>{}(std::string_view(p.FontName.data(), p.FontName.size())));
  HashMix(h, std::uint32_t(p.FontSize));
  HashMix(h, p.FontStyleSet);
  if (p.FontStyleSet) HashMix(h, p.FontStyle.Bits());  // the bits only count when set
  for (int s = 0; s < 4; ++s) {
    HashMix(h, std::uint32_t(p.Borders.Colors[std::size_t(s)]));
    HashMix(h, p.Borders.Styles[std::size_t(s)]);
  }
  // Widths and margins go in as two combined values each, which together stand for the four sides.
  HashMix(h, p.Borders.Widths.LeftTop());
  HashMix(h, p.Borders.Widths.RightBottom());
  HashMix(h, p.Margins.LeftTop());
  HashMix(h, p.Margins.RightBottom());
  HashMix(h, p.HAlign);
  HashMix(h, p.VAlign);
  HashMix(h, std::hash<std::string_view>{}(std::string_view(p.FormatText.data(), p.FormatText.size())));
  HashMix(h, p.Wrap);
  HashMix(h, std::uint16_t(p.Rotation));
  HashMix(h, p.SplitType);
  HashMix(h, std::uint32_t(p.SplitLimit));
  return h;
}

// The one place that adds styles for the fixed, frame and calculated kinds. FAppending tells
// Notify that this addition keeps the index up to date, so a run of new styles does not cause a
// rebuild each time.
TRepStyle* TRepStyles::Append(TRepStyleType kind, DView name, DView text, bool isClass,
                              const TCellProp& prop) {
  FAppending = true;
  auto* s = static_cast<TRepStyle*>(Add());
  FAppending = false;
  s->Kind = kind;
  s->Name = DStr(name);
  s->Text = DStr(text);
  s->IsClass = isClass;
  s->Prop = prop;
  // Entered after Prop is assigned, since the key is its hash. A Prop changed later would stay
  // filed under its old hash until the next Reindex. A stale index is left alone, because the next
  // lookup rebuilds it with this style included.
  if (!FIndexStale) FIndex.emplace(CellPropHash(s->Prop), std::pair{s, Count() - 1});
  return s;
}

TRepStyle* TRepStyles::AddFixStyle(DView name, DView text, bool isClass) {
  return Append(rstFix, name, text, isClass);
}

TRepStyle* TRepStyles::AddFrameStyle(DView name, DView text, bool isClass) {
  return Append(rstFrame, name, text, isClass);
}

void TRepStyles::Notify(TCollectionItem* item, TCollectionNotification action) {
  inherited::Notify(item, action);
  // Appends through Append index themselves once filled; anything else (a removal, an item
  // made elsewhere) has the index rebuilt at the next lookup.
  if (!(action == cnAdded && FAppending)) {
    // A removal shifts the positions stored in the index and may leave the memo with a pointer to
    // a deleted style, so both are given up together.
    FIndexStale = true;
    ForgetFound();
  }
}

// Clearing the keys is enough: the address of a real property is never null, so the old entries
// can't match. FFoundLast and the Next links may keep old slot numbers, as a wrong guess merely
// leads to the scan.
void TRepStyles::ForgetFound() {
  FFoundKeys.fill(nullptr);
  FFoundUsed = FFoundReplace = 0;
}

// Files every style under its hash together with its position, which FindSame needs to choose
// between equal ones.
void TRepStyles::Reindex() {
  FIndex.clear();
  for (int i = 0; i < Count(); ++i) FIndex.emplace(CellPropHash(GetItem(i)->Prop), std::pair{GetItem(i), i});
  FIndexStale = false;
}

// Returns the earliest style with equal properties, or null. The entries of one hash come in no
// fixed order, so the lowest position is sought explicitly; otherwise the choice could change from
// one rebuild to the next. With calcOnly, fixed and frame styles are passed over.
TRepStyle* TRepStyles::FindSame(const TCellProp& prop, bool calcOnly) {
  if (FIndexStale) Reindex();
  TRepStyle* best = nullptr;
  int bestIndex = 0;
  auto [from, to] = FIndex.equal_range(CellPropHash(prop));
  for (auto it = from; it != to; ++it) {
    auto [s, i] = it->second;
    if (calcOnly && s->Kind != rstCalc) continue;
    if (!SameCellProp(s->Prop, prop)) continue;
    if (!best || i < bestIndex) {
      best = s;
      bestIndex = i;
    }
  }
  return best;
}

// Finds the style of a cell, creating it when needed. The memo is keyed by the address of prop but
// keeps a copy of its value, because the object at an address can be changed or replaced between
// calls. The letter matters only when a style is created; a hit keeps the name the style already
// has.
TRepStyle* TRepStyles::FindCellStyle(const TCellProp& prop, char letter) {
  // First guess: the slot that followed the last one the previous time. With cells coming as A, B,
  // A, the next B is found through A's link without a scan.
  std::size_t slot = FFound[FFoundLast].Next;
  if (FFoundKeys[slot] != &prop) {
    slot = FoundSlots;
    for (std::size_t i = 0; i < FFoundUsed; ++i)
      if (FFoundKeys[i] == &prop) {
        slot = i;
        break;
      }
  }
  TRepStyle* s = nullptr;
  // A known address with changed contents fails this check and is looked up again; its slot is
  // then overwritten rather than a second one taken for the same address.
  if (slot < FoundSlots && SameCellPropInline(FFound[slot].Prop, prop)) {
    s = FFound[slot].Style;
  } else {
    // Calculated styles are preferred here. AddCellStyle then searches once more without regard to
    // kind, so a fixed or frame style with equal properties is reused before a new one is made.
    s = FindSame(prop, true);
    if (!s) s = AddCellStyle(prop, letter);
    if (slot == FoundSlots) {  // a new address: a free entry, or the entries in turn
      if (FFoundUsed < FoundSlots) {
        slot = FFoundUsed++;
      } else {
        // With the memo full, slots are replaced in rotation, wrapping to 0 after the last.
        slot = FFoundReplace;
        FFoundReplace = static_cast<std::uint8_t>((FFoundReplace + 1) % FoundSlots);
      }
    }
    FFoundKeys[slot] = &prop;
    FFound[slot].Prop = prop;
    FFound[slot].Style = s;
  }
  // Links the previous slot to this one before moving on; the two lines must keep this order, or
  // the slot would be linked to itself.
  FFound[FFoundLast].Next = static_cast<std::uint8_t>(slot);
  FFoundLast = static_cast<std::uint8_t>(slot);
  return s;
}

// The name is the letter and the count before the addition in hexadecimal: with 26 styles present
// and the letter "r" the new one is "r1A".
TRepStyle* TRepStyles::AddCellStyle(const TCellProp& prop, char letter) {
  if (TRepStyle* s = FindSame(prop, false)) return s;
  return Append(rstCalc, DStr(1, letter) + ToDStr(IntToHex(Count(), 1)), DView(), true, prop);
}

// Exact, case-sensitive search; the first match wins and -1 means none.
int TRepStyles::IndexOfName(DView name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name == name) return i;
  return -1;
}

// Compares the whole text byte for byte; gives the first match or null.
TRepStyle* TRepStyles::FindByText(DView text) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Text == text) return GetItem(i);
  return nullptr;
}

void TRepStyles::DeleteNonFrameStyles() {
  // Runs from the end because a deletion moves the later items down; going forward would skip the
  // item after each deleted one.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Kind != rstFrame) Delete(i);
}

namespace {

// text without its style:name="..." and style:apply-style-name="..." attributes (any case).
DStr WithoutStyleNames(DView text) {
  // The upper-case copy serves for matching alone; the output is taken from text at the same
  // positions, so other letters keep their case.
  DStr up = UpperStr(text);
  DStr out;
  std::size_t i = 0;
  // An attribute is dropped once its "=", opening quote and closing quote are all found; otherwise
  // its characters are copied like the rest. Example: <a style:name="N1" b="x"> becomes <a b="x">,
  // the blank before the attribute going with it.
  while (i < text.size()) {
    std::size_t len = 0;
    for (DView attr : {DView("STYLE:APPLY-STYLE-NAME"), DView("STYLE:NAME")})
      if (DView(up).substr(i, attr.size()) == attr) {
        len = attr.size();
        break;
      }
    if (len) {
      std::size_t k = i + len;
      while (k < text.size() && text[k] == ' ') ++k;
      if (k < text.size() && text[k] == '=') {
        ++k;
        while (k < text.size() && text[k] == ' ') ++k;
        if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
          const std::size_t close = text.find(text[k], k + 1);
          if (close != DView::npos) {
            while (!out.empty() && out.back() == ' ') out.pop_back();  // with its blank
            i = close + 1;
            continue;
          }
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace

// Two data styles that differ just in what they are called count as the same, so the names are
// removed from both sides before comparing.
bool SameDataStyleText(DView a, DView b) { return WithoutStyleNames(a) == WithoutStyleNames(b); }

// ---- fonts and widths

namespace {

// Whether the measuring canvas can measure: it needs the program's graphics backend. Probed
// once per process; a headless run (no backend) answers false here and never again.
TCanvas* ProcessMeasureCanvas() {
  // The initialiser of the static runs a single time, so later calls cost one test. A positive
  // width is required as well as a handle, since a canvas that measures nothing would yield
  // useless widths.
  static const bool usable = [] {
    try {
      TCanvas* c = MeasureCanvas();
      c->HandleNeeded();
      return c->HandleAllocated() && c->TextWidth("A") > 0;
    } catch (const Exception&) {
      return false;  // no graphics backend
    }
  }();
  return usable ? MeasureCanvas() : nullptr;
}

// Translates flag by flag, as the report's style set and the canvas's are separate types.
TFontStyles ToFontStyles(TDalvoFontStyles s) {
  TFontStyles r;
  if (s.Contains(dfsBold)) r.Include(fsBold);
  if (s.Contains(dfsItalic)) r.Include(fsItalic);
  if (s.Contains(dfsUnderline)) r.Include(fsUnderline);
  if (s.Contains(dfsStrikeOut)) r.Include(fsStrikeOut);
  return r;
}

// Handles up to three bytes, which covers the characters Measure takes from code page 1251.
// Example: U+0410 gives D0 90 and U+2116 gives E2 84 96.
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

TTextSizes::TTextSizes(TCanvas* canvas) : TCollection(TTextSize::StaticClass()) {
  FCanvas = canvas;
  if (!FCanvas) FCanvas = ProcessMeasureCanvas();
  // The process canvas has passed the same probe already. A canvas from the caller is tested here
  // and dropped if it cannot measure; the list then still works for font names and numbers, with
  // widths of 0.
  if (FCanvas && FCanvas != MeasureCanvas()) {
    try {
      FCanvas->HandleNeeded();
      if (!FCanvas->HandleAllocated() || FCanvas->TextWidth("A") <= 0) FCanvas = nullptr;
    } catch (const Exception&) {
      FCanvas = nullptr;
    }
  }
}

// Finds or creates the entry for a font. A name-only entry matches by name alone and is kept apart
// from measured ones, since it has no widths. With moveFirst the entry goes to the front, and as
// font numbers follow the list order, this can change the numbers RTFFontNumber gives.
TTextSize* TTextSizes::FindTextSize(DView name, int size, TDalvoFontStyles style, bool nameOnly,
                                    bool moveFirst) {
  bool sameName = false;
  for (int i = 0; i < Count(); ++i) {
    TTextSize* t = GetItem(i);
    if (t->Font.Name != name) continue;
    sameName = true;
    if (t->NameOnly != nameOnly) continue;
    if (!nameOnly && (t->Font.Size != size || !(t->Font.Style == style))) continue;
    if (moveFirst) t->SetIndex(0);
    return t;
  }
  auto* t = static_cast<TTextSize*>(moveFirst ? Insert(0) : Add());
  t->Font.Name = DStr(name);
  t->Font.Size = size;
  t->Font.Style = style;
  t->NameOnly = nameOnly;
  // A further size or style of a listed font is marked so that the name keeps one font number:
  // Arial 20 followed by Arial 24 still gives a single Arial in the font table.
  t->Duplicate = sameName && !nameOnly;
  if (!nameOnly) Measure(t);
  return t;
}

// Fills the widths of the 256 byte values and the line height. The canvas font is borrowed, so it
// is saved first and put back on both the normal and the failing path.
void TTextSizes::Measure(TTextSize* entry) {
  if (!FCanvas) return;  // nothing to measure with: the widths stay 0
  TFont* font = FCanvas->Font();
  TAutoFree<TFont> saved(New<TFont>());
  saved->Assign(font);
  try {
    font->SetName(FromDStr(entry->Font.Name));
    // The entry's size is twice the canvas size: 24 is measured as 12.
    font->SetSize(entry->Font.Size / 2);
    font->SetStyle(ToFontStyles(entry->Font.Style));
    for (int b = 0; b < 256; ++b) {
      const char32_t c = CodePageCharToUnicode(static_cast<unsigned char>(b), 1251);
      // Control characters and bytes without a character get width 0. Widths are stored multiplied
      // by 20, while Height is not; the width functions multiply Height by 20 themselves so that
      // both kinds of result share one scale.
      entry->Widths[std::size_t(b)] = (c && c >= 0x20) ? FCanvas->TextWidth(Utf8Of(c)) * 20 : 0;
    }
    entry->Height = FCanvas->TextHeight("A");
  } catch (...) {
    font->Assign(saved.get());
    throw;
  }
  font->Assign(saved.get());
}

namespace {

// Whether an entry is the first of its font name: a name-only entry that follows a measured one of
// the same name is not marked a duplicate, and a font is listed once.
bool FirstOfName(const TTextSizes& sizes, int i) {
  // The earlier entries are searched again, as the Duplicate mark alone does not settle it.
  // Expects i to be a valid position.
  if (sizes.GetItem(i)->Duplicate) return false;
  for (int k = 0; k < i; ++k)
    if (!sizes.GetItem(k)->Duplicate && sizes.GetItem(k)->Font.Name == sizes.GetItem(i)->Font.Name) return false;
  return true;
}

}  // namespace

DStr RTFFontTable(const TTextSizes& sizes) {
  // Numbers the fonts in list order: Arial and Courier give {\fonttbl\f0 Arial;\f1 Courier;}. The
  // count must advance exactly as in RTFFontNumber, or the text would refer to the wrong font.
  DStr t = "{\\fonttbl";
  int n = 0;
  for (int i = 0; i < sizes.Count(); ++i)
    if (FirstOfName(sizes, i)) t += "\\f" + DIntToStr(n++) + " " + sizes.GetItem(i)->Font.Name + ";";
  return t + "}";
}

// Counts the first entries of each name up to the wanted one. An unlisted name gives an empty
// string, so the font has to be registered before its number is asked for.
DStr RTFFontNumber(const TTextSizes& sizes, DView name) {
  int n = 0;
  for (int i = 0; i < sizes.Count(); ++i) {
    if (!FirstOfName(sizes, i)) continue;
    if (sizes.GetItem(i)->Font.Name == name) return DIntToStr(n);
    ++n;
  }
  return DStr();
}

// ---- text widths

namespace {

// The cast matters where char is signed: a Cyrillic byte would otherwise become a negative index.
std::int64_t CharWidth(const TTextSize* t, char c) { return t->Widths[static_cast<unsigned char>(c)]; }

// The width of one line given as its kept characters (markup already skipped).
std::int64_t LineWidth(const TTextSize* t, const DStr& kept) {
  // Trailing blanks and control characters take no room; leading ones are counted.
  std::size_t n = kept.size();
  while (n > 0 && static_cast<unsigned char>(kept[n - 1]) <= 32) --n;
  std::int64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w += CharWidth(t, kept[i]);
  return w;
}

// Only text is folded to upper case, so word must be given in capitals.
bool StartsNoCase(DView text, std::size_t at, DView word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (UpperTable[static_cast<unsigned char>(text[at + i])] != static_cast<unsigned char>(word[i])) return false;
  return true;
}

}  // namespace

// Width of the widest line of an RTF text, or 0 without a font entry. For text turned by 90
// degrees the lines stand side by side, so the result is the number of lines times the line
// height: two breaks at a height of 15 give 3 * 15 * 20 = 900.
std::int64_t RtfTextWidth(const TTextSize* t, int rotation, DView text) {
  if (!t) return 0;
  if (rotation == 90 || rotation == -90) {
    std::int64_t breaks = 0;
    for (std::size_t at = text.find("\\par"); at != DView::npos; at = text.find("\\par", at + 4)) ++breaks;
    return (breaks + 1) * t->Height * 20;
  }
  std::int64_t widest = 0;
  DStr line;
  std::size_t i = 0;
  // The minus belongs to a control word because its number may be negative.
  auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '{' || text[i + 1] == '}')) {
        line += text[i + 1];  // an escaped character is text
        i += 2;
        continue;
      }
      // Checked before i moves past the word. The character after "par" must end the word, so
      // "\pard" does not break the line. In "\b Total\par 12" the lines measured are "Total" and
      // "12".
      const bool par = text.substr(i + 1, 3) == "par" && (i + 4 >= text.size() || !isWordChar(text[i + 4]));
      ++i;
      while (i < text.size() && isWordChar(text[i])) ++i;
      if (i < text.size() && text[i] == ' ') ++i;  // the word's delimiter
      if (par) {
        widest = std::max(widest, LineWidth(t, line));
        line.clear();
      }
      continue;
    }
    if (c != '{' && c != '}') line += c;  // group braces are markup
    ++i;
  }
  // The last line has no break after it and is measured here.
  return std::max(widest, LineWidth(t, line));
}

// The same measure for HTML: tags take no width and "<BR>" in any case ends a line. Turned text
// gives lines times height, as in RtfTextWidth.
std::int64_t HtmlTextWidth(const TTextSize* t, int rotation, DView text) {
  if (!t) return 0;
  const bool turned = rotation == 90 || rotation == -90;
  std::int64_t widest = 0, breaks = 0;
  DStr line;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      line += text[i++];
      continue;
    }
    // The character after "<BR" is checked so that a longer tag name starting with these letters
    // is not taken for a break.
    const bool br = StartsNoCase(text, i, "<BR") &&
                    (i + 3 >= text.size() || text[i + 3] == '>' || text[i + 3] == '/' || text[i + 3] == ' ');
    bool quoted = false;
    while (i < text.size() && (quoted || text[i] != '>')) {
      if (text[i] == '"') quoted = !quoted;  // attribute values may hold ">"
      ++i;
    }
    // Steps over the ">"; with an unclosed tag i passes the end and the loop stops, the rest
    // having counted as markup.
    ++i;
    if (br) {
      ++breaks;
      widest = std::max(widest, LineWidth(t, line));
      line.clear();
    }
  }
  if (turned) return (breaks + 1) * t->Height * 20;
  return std::max(widest, LineWidth(t, line));
}

// ---- cell properties

TDalvoFontStyles TextToFontStyles(DView text) {
  // Letters may come in any order and case, and unknown ones are ignored: "bi" gives bold and
  // italic.
  TDalvoFontStyles s;
  for (char c : text) switch (c) {
      case 'B': case 'b': s.Include(dfsBold); break;
      case 'I': case 'i': s.Include(dfsItalic); break;
      case 'U': case 'u': s.Include(dfsUnderline); break;
      default: break;
    }
  return s;
}

// Setting the flag even for an empty set makes "plain" an explicit choice, which overrides a bold
// base when properties are merged.
void SetCellPropFontStyle(TCellProp& prop, TDalvoFontStyles styles) {
  prop.FontStyle = styles;
  prop.FontStyleSet = true;
}

void SetCellPropFontStyle(TCellProp& prop, DView letters) {
  SetCellPropFontStyle(prop, TextToFontStyles(letters));
}

namespace {

// Marks a rotation that was not set, as distinct from an explicit 0.
constexpr std::int16_t NoRotation = -32768;

template <class T>
T Swap24(T v) {  // left and right (or top and bottom) exchanged: the values 2 and 4
  // Other values, such as centre and not set, pass unchanged.
  const int i = static_cast<int>(v);
  return static_cast<T>(i == 2 ? 4 : i == 4 ? 2 : i);
}

// Gives the sides numbers, 0 left, 1 top, 2 right and 3 bottom, so that turning a cell becomes a
// table of side numbers.
std::int16_t M(const TMargs& m, int side) {
  return side == 0 ? m.Left : side == 1 ? m.Top : side == 2 ? m.Right : m.Bottom;
}
std::int16_t& M(TMargs& m, int side) {
  return side == 0 ? m.Left : side == 1 ? m.Top : side == 2 ? m.Right : m.Bottom;
}

// Field by field the overlay wins where it is set, and each field has its own mark for "not set":
// -1, an empty text, a size below 1, a negative width. A width of 0 is therefore a real value and
// removes the base's border width. r must not be o or b, as both are read while r is written.
void MergePlain(TCellProp& r, const TCellProp& o, const TCellProp& b, bool layout, bool split) {
  r.FontColor = o.FontColor != -1 ? o.FontColor : b.FontColor;
  r.BgColor = o.BgColor != -1 ? o.BgColor : b.BgColor;
  r.FontName = !o.FontName.empty() ? o.FontName : b.FontName;
  r.FontSize = o.FontSize >= 1 ? o.FontSize : b.FontSize;
  if (o.FontStyleSet) {
    r.FontStyleSet = true;
    r.FontStyle = o.FontStyle;
  } else {
    r.FontStyleSet = b.FontStyleSet;
    r.FontStyle = b.FontStyle;
  }
  // Colour, style and width of a side are decided separately, so an overlay may change the colour
  // of a border and leave its width to the base.
  for (std::size_t s = 0; s < 4; ++s) {
    r.Borders.Colors[s] =
        o.Borders.Colors[s] != NoRepColor ? o.Borders.Colors[s] : b.Borders.Colors[s];
    r.Borders.Styles[s] = o.Borders.Styles[s] != lsNone ? o.Borders.Styles[s] : b.Borders.Styles[s];
    M(r.Borders.Widths, int(s)) =
        M(o.Borders.Widths, int(s)) >= 0 ? M(o.Borders.Widths, int(s)) : M(b.Borders.Widths, int(s));
  }
  // RTF passes false for both flags: MergeRotated handles its layout fields and MergeCellProps its
  // split fields.
  if (layout) {
    for (int s = 0; s < 4; ++s) M(r.Margins, s) = M(o.Margins, s) >= 0 ? M(o.Margins, s) : M(b.Margins, s);
    r.HAlign = o.HAlign != haNoSet ? o.HAlign : b.HAlign;
    r.VAlign = o.VAlign != vaNoSet ? o.VAlign : b.VAlign;
    r.Rotation = o.Rotation != NoRotation ? o.Rotation : b.Rotation;
  }
  r.FormatText = !o.FormatText.empty() ? o.FormatText : b.FormatText;
  if (split) {
    r.SplitType = o.SplitType != cstNoSet ? o.SplitType : b.SplitType;
    r.SplitLimit = o.SplitLimit != 0x7FFFFFFF ? o.SplitLimit : b.SplitLimit;
  }
  r.Wrap = o.Wrap != wNoSet ? o.Wrap : b.Wrap;
  r.FormatSections = o.FormatSections ? o.FormatSections : b.FormatSections;
  r.AuxText = !o.AuxText.empty() ? o.AuxText : b.AuxText;
  r.AuxText2 = !o.AuxText2.empty() ? o.AuxText2 : b.AuxText2;
  r.CellFieldType = o.CellFieldType != ftUnknown ? o.CellFieldType : b.CellFieldType;
}

// The layout fields of RTF: an overlay written for an unrotated cell lands on a rotated base
// turned with it.
void MergeRotated(TCellProp& r, const TCellProp& o, const TCellProp& b) {
  // An unset rotation counts as 0 for comparing the two, but the result keeps it unset if both
  // are.
  const int a = b.Rotation == NoRotation ? 0 : b.Rotation;
  const int d = o.Rotation == NoRotation ? 0 : o.Rotation;
  if (a == d) {
    for (int s = 0; s < 4; ++s) M(r.Margins, s) = M(o.Margins, s) >= 0 ? M(o.Margins, s) : M(b.Margins, s);
    r.HAlign = o.HAlign != haNoSet ? o.HAlign : b.HAlign;
    r.VAlign = o.VAlign != vaNoSet ? o.VAlign : b.VAlign;
    r.Rotation = o.Rotation != NoRotation ? o.Rotation : b.Rotation;
    return;
  }
  // The overlay adds no rotation, so the base's stays, even against an explicit 0. The base layout
  // is copied as it is and the overlay's set fields are turned onto it.
  if (d == 0) {
    r.Rotation = b.Rotation;
    r.Margins = b.Margins;
    r.HAlign = b.HAlign;
    r.VAlign = b.VAlign;
    // Overlay side s lands on result side to[s] (order left, top, right, bottom).
    static constexpr int To90[4] = {1, 2, 3, 0};
    static constexpr int ToOther[4] = {3, 0, 1, 2};
    // Example: on a base turned by 90 an overlay's left margin becomes the top margin and its top
    // margin the right one.
    const int* to = a == 90 ? To90 : ToOther;
    for (int s = 0; s < 4; ++s)
      if (M(o.Margins, s) >= 0) M(r.Margins, to[s]) = M(o.Margins, s);
    if (o.HAlign != haNoSet) {
      // The cast between horizontal and vertical alignment relies on both types numbering their
      // values alike: left with top, centre with middle, right with bottom.
      const auto v = static_cast<TVAlign>(o.HAlign);
      r.VAlign = a == -90 ? Swap24(v) : v;
    }
    if (o.VAlign != vaNoSet) {
      const auto h = static_cast<THAlign>(o.VAlign);
      r.HAlign = a == -90 ? h : Swap24(h);
    }
    return;
  }
  // The overlay brings its own rotation, so its fields are taken as written, and what it leaves
  // unset comes from the base turned by the difference. From 0 to 90 the difference is 90 and the
  // result's left margin is the base's bottom one.
  r.Rotation = o.Rotation;
  const int diff = d - a;
  // Result side s comes from base side from[s].
  static constexpr int FromMinus90[4] = {1, 2, 3, 0};
  static constexpr int From90[4] = {3, 0, 1, 2};
  static constexpr int From180[4] = {2, 3, 0, 1};
  static constexpr int FromSame[4] = {0, 1, 2, 3};
  const int* from = diff == -90 ? FromMinus90
                    : diff == 90 ? From90
                    : (diff == 180 || diff == -180) ? From180
                                                    : FromSame;
  for (int s = 0; s < 4; ++s) M(r.Margins, s) = M(o.Margins, s) >= 0 ? M(o.Margins, s) : M(b.Margins, from[s]);
  // A half turn, from -90 to 90 or back, keeps horizontal and vertical apart and just exchanges
  // opposite sides.
  const bool half = diff == 180 || diff == -180;
  if (o.HAlign != haNoSet)
    r.HAlign = o.HAlign;
  else if (half)
    r.HAlign = Swap24(b.HAlign);
  else if (diff == -90)
    r.HAlign = static_cast<THAlign>(b.VAlign);
  else
    r.HAlign = Swap24(static_cast<THAlign>(b.VAlign));
  if (o.VAlign != vaNoSet)
    r.VAlign = o.VAlign;
  else if (half)
    r.VAlign = Swap24(b.VAlign);
  else if (diff == -90)
    r.VAlign = Swap24(static_cast<TVAlign>(b.HAlign));
  else
    r.VAlign = static_cast<TVAlign>(b.HAlign);
}

}  // namespace

void MergeCellProps(TRepType format, TTextSizes* sizes, TCellProp& result,
                    const TCellProp& overlay, const TCellProp& base) {
  // The copies must be taken before the first write, since MergePlain and MergeRotated read both
  // sources while filling result.
  const TCellProp o = overlay, b = base;  // result may be one of them
  const bool rtf = format == rtRTF;
  MergePlain(result, o, b, !rtf, !rtf);
  if (rtf) {
    MergeRotated(result, o, b);
    // For RTF the split settings come from the base alone; those of the overlay are ignored.
    result.SplitType = b.SplitType;
    result.SplitLimit = b.SplitLimit;
  }
  // Looked up last, as it needs the merged name, size and style. A font not seen before is added
  // and measured, which also brings it into the font table.
  if (sizes)
    result.TextSize = sizes->FindTextSize(result.FontName, result.FontSize, result.FontStyle,
                                          false, false);
  else
    result.TextSize = o.TextSize ? o.TextSize : b.TextSize;
}

// Turns the layout of one property set by its own rotation, leaving Rotation as it is; angles
// other than 90 and -90 change nothing. Example: at 90 the margins left 1, top 2, right 3, bottom
// 4 become left 4, top 1, right 2, bottom 3. Calling it twice would turn the layout twice.
void TurnPropForRotation(TCellProp& p) {
  // The old values are held aside because the assignments below exchange fields crosswise.
  const TMargs m = p.Margins;
  const int h = p.HAlign, v = p.VAlign;
  if (p.Rotation == 90) {
    p.VAlign = static_cast<TVAlign>(h);  // left → top, centre → middle, right → bottom
    p.HAlign = Swap24(static_cast<THAlign>(v));  // top → right, bottom → left
    p.Margins.Left = m.Bottom;
    p.Margins.Top = m.Left;
    p.Margins.Right = m.Top;
    p.Margins.Bottom = m.Right;
  } else if (p.Rotation == -90) {
    p.VAlign = Swap24(static_cast<TVAlign>(h));  // left → bottom, right → top
    p.HAlign = static_cast<THAlign>(v);  // top → left, bottom → right
    p.Margins.Left = m.Top;
    p.Margins.Top = m.Right;
    p.Margins.Right = m.Bottom;
    p.Margins.Bottom = m.Left;
  }
}

// ---- frames

namespace {

// Rewrites the number after each listed control word through map (frame position → report
// index); numbers outside the map stay.
void RenumberWords(DStr& text, std::span<const DView> words, const std::vector<int>& map) {
  // pos counts from 1 and stands on the last digit of the number after a find. It and state carry
  // over between calls, so the text is read in one pass and a new number is not mapped again; 1 to
  // 2 and 2 to 1 can therefore be exchanged.
  int pos = 1;
  TRTFState state = rtfsText;
  DStr number;
  while (FindRTFControlWord(number, text, pos, words, state) >= 0) {
    std::int32_t n = 0;
    const int numberStart = pos - static_cast<int>(number.size()) + 1;
    if (DTryStrToInt(number, n) && n >= 0 && n < static_cast<int>(map.size())) {
      const DStr repl = DIntToStr(map[std::size_t(n)]);
      text.replace(std::size_t(numberStart - 1), number.size(), repl);
      // Moves pos to the last digit of the replacement: "2" at position 7 replaced by "10" leaves
      // pos at 8, and the search goes on at 9.
      pos += static_cast<int>(repl.size()) - static_cast<int>(number.size());
    }
    ++pos;
  }
}

// Maps the colour and font numbers used inside a frame to those of the report. The maps are
// indexed by the position in the frame's own list, and the report's lists are extended by what
// they lack.
void ImportRTF(DStr& text, DView styleText, TRepColors* colors, TTextSizes* sizes) {
  std::vector<int> colorMap, fontMap;
  bool changed = false;
  // "$" at the start or after a blank, then six hexadecimal digits per colour up to a blank.
  for (std::size_t i = 0; i < styleText.size(); ++i) {
    if (styleText[i] != '$' || (i > 0 && styleText[i - 1] != ' ')) continue;
    std::size_t k = i + 1;
    // Colours follow each other without separators: "$FF000000FF00" holds FF0000 and 00FF00. A
    // group with a character that is not a digit ends the list.
    while (k + 6 <= styleText.size() && styleText[k] != ' ') {
      std::int64_t v = 0;
      bool ok = true;
      for (std::size_t j = k; j < k + 6; ++j) {
        const char c = styleText[j];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) ok = false;
        v = v * 16 + (digit < 0 ? 0 : digit);
      }
      if (!ok) break;
      if (colors) {
        const int index = colors->FindOrAdd(static_cast<TRepColor>(v))->Index();
        // The text needs rewriting as soon as one index differs from its place in the frame's
        // list.
        changed |= index != static_cast<int>(colorMap.size());
        colorMap.push_back(index);
      }
      k += 6;
    }
    i = k;
  }
  // "'" then font names separated by "," up to the last "'".
  const std::size_t q1 = styleText.find('\''), q2 = styleText.rfind('\'');
  if (q1 != DView::npos && q2 > q1 && sizes) {
    std::vector<DStr> names;
    SplitToStrings(names, styleText.substr(q1 + 1, q2 - q1 - 1), ',');
    for (const DStr& name : names) {
      // Registers the name first, so that RTFFontNumber below finds it. This happens even when no
      // number changes, as the font must be in the report's list.
      sizes->FindTextSizeByName(name);
      std::int32_t number = 0;
      DTryStrToInt(RTFFontNumber(*sizes, name), number);
      changed |= number != static_cast<int>(fontMap.size());
      fontMap.push_back(number);
    }
  }
  // With all numbers already equal to the report's, the text is left untouched.
  if (!changed) return;
  if (!colorMap.empty()) RenumberWords(text, RTFColorWords, colorMap);
  static constexpr std::array<DView, 2> FontWords = {"f", "af"};
  if (!fontMap.empty()) RenumberWords(text, FontWords, fontMap);
}

// Every value of the attribute attr (its name with "=", letters compared without case when
// anyCase) that map knows is replaced by its new name; values quoted or bare.
void RenameAttrValues(DStr& text, DView attr, bool anyCase,
                      const std::vector<std::pair<DStr, DStr>>& map) {
  // Searched in place of text, which supplies the output; the positions in both correspond. Old
  // names are compared with their case.
  const DStr hay = anyCase ? UpperStr(text) : text;
  const DStr needle = anyCase ? UpperStr(attr) : DStr(attr);
  DStr out;
  std::size_t from = 0, at;
  while ((at = hay.find(needle, from)) != DStr::npos) {
    std::size_t v = at + needle.size();
    out.append(text, from, v - from);
    std::size_t end;
    char quote = 0;
    if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
      quote = text[v];
      end = text.find(quote, v + 1);
      // A quoted value without its closing quote runs to the end of the text, and no quote is
      // added.
      if (end == DStr::npos) end = text.size();
      ++v;
    } else {
      end = v;
      while (end < text.size() && text[end] != ' ' && text[end] != '>' && text[end] != '/') ++end;
    }
    const DView value = DView(text).substr(v, end - v);
    if (quote) out += quote;
    DStr replaced(value);
    for (const auto& [oldName, newName] : map)
      if (oldName == value) {
        replaced = newName;
        break;
      }
    // Goes straight to the output and is not searched again, so a new name that equals some old
    // name is not renamed a second time.
    out += replaced;
    if (quote && end < text.size()) {
      out += quote;
      ++end;
    }
    from = end;
  }
  out.append(text, from, DStr::npos);
  text = std::move(out);
}

// Hexadecimal like the names in AddCellStyle: 26 gives "f1A".
DStr NewFrameStyleName(int number) { return "f" + ToDStr(IntToHex(number, 1)); }

// CSS rules: optional ".", name, "{", declarations, "}"; a "}" after an odd number of
// backslashes belongs to the declarations, and the backslashes that escape are removed.
void ImportHTML(DStr& text, DView styleText, TRepStyles* styles) {
  struct Rule {
    DStr name, decls;
    bool isClass;
  };
  std::vector<Rule> rules;
  std::size_t i = 0;
  const std::size_t n = styleText.size();
  while (i < n) {
    const std::size_t open = styleText.find('{', i);
    if (open == DView::npos) break;
    DStr name = TrimmedBlanks(styleText.substr(i, open - i));
    while (!name.empty() && (name.front() == '\r' || name.front() == '\n')) name.erase(0, 1);
    TrimBlanks(name);
    const bool isClass = !name.empty() && name[0] == '.';
    if (isClass) name.erase(0, 1);
    DStr decls;
    std::size_t k = open + 1;
    for (; k < n; ++k) {
      const char c = styleText[k];
      if (c == '\\') {
        if (k + 1 < n) decls += styleText[++k];  // the escaped byte, without its backslash
        continue;
      }
      if (c == '}') break;
      decls += c;
    }
    TrimBlanks(decls);
    // A rule without a name is dropped. One without its "}" takes the rest of the text as
    // declarations.
    if (!name.empty()) rules.push_back({name, decls, isClass});
    i = k + 1;
  }
  if (rules.empty() || !styles) return;
  // "mso-style-parent:name;" gives way to the parent rule's declarations.
  for (Rule& r : rules) {
    const DStr up = UpperStr(r.decls);
    const std::size_t at = up.find("MSO-STYLE-PARENT");
    if (at == DStr::npos) continue;
    std::size_t colon = r.decls.find(':', at);
    if (colon == DStr::npos) continue;
    std::size_t end = r.decls.find(';', colon);
    // The replaced stretch includes the ";". Example: "mso-style-parent:base;color:red" with base
    // holding "font:9pt;" becomes "font:9pt;color:red". An unknown parent leaves the declaration
    // in place.
    const std::size_t stop = end == DStr::npos ? r.decls.size() : end + 1;
    const DStr parent = TrimmedBlanks(DView(r.decls).substr(colon + 1, (end == DStr::npos ? r.decls.size() : end) - colon - 1));
    // Rules are resolved in order, so a parent listed earlier already contains the declarations of
    // its own parent.
    for (const Rule& p : rules)
      if (&p != &r && DCompareText(p.name, parent) == 0) {
        r.decls.replace(at, stop - at, p.decls);
        break;
      }
  }
  std::vector<std::pair<DStr, DStr>> map;
  // Taken before the loop adds styles, so each new name carries the position its style gets.
  const int base = styles->Count();
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const DStr newName = NewFrameStyleName(base + static_cast<int>(k));
    TRepStyle* s = styles->AddFrameStyle(newName, rules[k].decls, true);
    s->NewName = newName;
    map.emplace_back(rules[k].name, newName);
  }
  RenameAttrValues(text, "class=", true, map);
}

// Elements carrying style:name="...": each becomes a frame style under a new name.
void ImportODS(DStr& text, DView styleText, TTextSizes* sizes, TRepStyles* styles) {
  struct Element {
    DStr body, name;
  };
  std::vector<Element> elements;
  std::size_t i = 0;
  const std::size_t n = styleText.size();
  while ((i = styleText.find('<', i)) != DView::npos) {
    const std::size_t tagEnd = styleText.find('>', i);
    if (tagEnd == DView::npos) break;
    const DView tag = styleText.substr(i, tagEnd - i + 1);
    const std::size_t attr = tag.find("style:name=\"");
    // Closing tags and elements without a name are passed one tag at a time, so named elements
    // inside an unnamed wrapper are still found.
    if (tag.size() < 2 || tag[1] == '/' || attr == DView::npos) {
      i = tagEnd + 1;
      continue;
    }
    std::size_t end = tagEnd + 1;
    if (tag[tag.size() - 2] != '/') {
      std::size_t nameEnd = 1;
      while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '>') ++nameEnd;
      const DStr closing = "</" + DStr(tag.substr(1, nameEnd - 1)) + ">";
      const std::size_t c = styleText.find(closing, tagEnd);
      // Without a closing tag the element takes the rest of the text. The search goes on after the
      // element, so named elements nested in it stay part of its body.
      end = c == DView::npos ? n : c + closing.size();
    }
    // 12 is the length of style:name=" and leads to the first character of the name.
    const std::size_t v = attr + 12;
    const std::size_t q = tag.find('"', v);
    elements.push_back({DStr(styleText.substr(i, end - i)), DStr(tag.substr(v, q == DView::npos ? 0 : q - v))});
    i = end;
  }
  // Comes before the return below, so the frame's fonts are registered even when it has no named
  // elements.
  if (sizes) {
    const DView fontAttr = "style:font-name=\"";
    for (std::size_t at = styleText.find(fontAttr); at != DView::npos; at = styleText.find(fontAttr, at + 1)) {
      const std::size_t v = at + fontAttr.size(), q = styleText.find('"', v);
      if (q != DView::npos) sizes->FindTextSizeByName(styleText.substr(v, q - v));
    }
  }
  if (elements.empty() || !styles) return;
  std::vector<std::pair<DStr, DStr>> map;
  const int base = styles->Count();
  // The map is completed before any body is rewritten, because an element may refer to one that
  // follows it.
  for (std::size_t k = 0; k < elements.size(); ++k) map.emplace_back(elements[k].name, NewFrameStyleName(base + static_cast<int>(k)));
  for (std::size_t k = 0; k < elements.size(); ++k) {
    DStr body = elements[k].body;
    // The element's own name and its references to the frame's other styles.
    for (DView attr : {DView("style:name="), DView("style:data-style-name="), DView("style:apply-style-name=")})
      RenameAttrValues(body, attr, false, map);
    TRepStyle* s = styles->AddFrameStyle(map[k].second, body, false);
    s->NewName = map[k].second;
    // The place of the name counted from 1: 12 characters of attribute and quote, plus 1. In
    // <style:style style:name="f1A"> the attribute starts at offset 13, so NamePos is 26, the "f".
    s->NamePos = static_cast<std::int32_t>(body.find("style:name=\"")) + 13;
  }
  RenameAttrValues(text, "table:style-name=", false, map);
}

}  // namespace

// Brings a frame's styles into the report and changes text in place to match. Each format uses the
// lists it needs; a null list skips the part that depends on it.
void ImportFrameStyles(TRepType format, DStr& text, DView styleText, TRepColors* colors,
                       TTextSizes* sizes, TRepStyles* styles) {
  switch (format) {
    case rtRTF: ImportRTF(text, styleText, colors, sizes); break;
    case rtHTML:
    case rtHExcel: ImportHTML(text, styleText, styles); break;
    case rtFlatODS: ImportODS(text, styleText, sizes, styles); break;
    default: break;  // other formats keep the text as it is
  }
}

void InitDalvoStylesUnit() {
  // Each item class is defined ahead of the collection that holds it.
  DefineClass<TRepStyle>();
  DefineClass<TRepStyles>();
  DefineClass<TTextSize>();
  DefineClass<TTextSizes>();
}

}  // namespace qor
