/*
 * Keeps the small lists a report looks things up in and turns some of them into output text.
 * Searches give nil, -1 or a default when nothing fits. A colour reaches the RTF text as its
 * position in the list, and writing it can append it, so the colour table has to be built after
 * the text that uses it. Key arguments are read from the report in their written order and stored
 * with the current part. A mark's field argument is split here into columns, levels and layers.
 */
#include "reports/model/qordalvo_repclasses.h"

#include "platform/classes/classbuilder.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_lib.h"

namespace qor {

// ---- colours

int TRepColors::IndexOf(TRepColor color) const {
  // FindOrAdd does not touch the map: the item it appends makes the two sizes differ, and the next
  // lookup builds the map again.
  if (FIndex.size() != static_cast<std::size_t>(Count())) {
    FIndex.clear();
    for (int i = Count() - 1; i >= 0; --i) FIndex[GetItem(i)->Color] = i;  // the first of equal ones
    if (FIndex.size() != static_cast<std::size_t>(Count())) {
      // Equal colours in the list (added by hand): the walk, as the index cannot stand for them.
      for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Color == color) return i;
      return -1;
    }
  }
  const auto it = FIndex.find(color);
  return it == FIndex.end() ? -1 : it->second;
}

TRepColorItem* TRepColors::FindOrAdd(TRepColor color) {
  if (color == NoRepColor) return nullptr;
  const int i = IndexOf(color);
  if (i >= 0) return GetItem(i);
  auto* item = static_cast<TRepColorItem*>(Add());
  item->Color = color;
  return item;
}

DStr TRepColors::IndexStr(TRepColor color) {
  if (color == NoRepColor) return "-1";
  int i = IndexOf(color);
  if (i < 0) {
    FindOrAdd(color);
    // The new colour stands last, so its index is the count less one: with two colours listed, a
    // third gets "2". NoRepColor has returned above, so FindOrAdd does append here.
    i = Count() - 1;
  }
  return DIntToStr(i);
}

void TRepColors::AppendCf(DStr& text, TRepColor color) {
  text += "\\cf";
  text += IndexStr(color);
}

void TRepColors::BuildColorTable(DStr& text) const {
  text = "{\\colortbl";
  for (int i = 0; i < Count(); ++i) {
    const TRepColor c = GetItem(i)->Color;
    // The lowest byte is red, the next green, the third blue: 0xFF8000 gives
    // \red0\green128\blue255. The entries follow list order, because the indexes already written
    // by IndexStr are positions in this list.
    text += "\\red" + DIntToStr(c & 0xFF) + "\\green" + DIntToStr((c >> 8) & 0xFF) + "\\blue" +
            DIntToStr((c >> 16) & 0xFF) + ";";
  }
  text += "}";
}

DView RTFLineStyleWord(TLineStyle style) {
  // Indexed by the ordinal of TLineStyle, so the words must stay in the order of that enumeration.
  // A value past the end gives "s", a plain line.
  static constexpr const char* Words[] = {
      "s",      "s",      "dot",    "dash",   "dashdd",   "dashd",   "dashsm",
      "dashdotstr", "db", "wavy",   "wavydb", "triple",   "tnthsg",  "thtnsg",
      "tnthtnsg", "tnthlg", "thtnlg", "tnthtnlg", "emboss", "engrave",
  };
  const auto i = static_cast<std::size_t>(style);
  return i < std::size(Words) ? DView(Words[i]) : DView("s");
}

void TRepColors::AppendCellBorders(DStr& text, const TBorders& borders) {
  static constexpr char Letters[4] = {'l', 't', 'r', 'b'};
  // Widths, letters, styles and colours are all read with the same side number: left, top, right,
  // bottom.
  const std::int16_t widths[4] = {borders.Widths.Left, borders.Widths.Top, borders.Widths.Right,
                                  borders.Widths.Bottom};
  for (int s = 0; s < 4; ++s) {
    if (widths[s] > 0) {
      text += "\\clbrdr";
      text += Letters[s];
      text += "\\brdr";
      text += RTFLineStyleWord(borders.Styles[static_cast<std::size_t>(s)]);
      text += "\\brdrw" + DIntToStr(widths[s]);
    }
    const TRepColor c = borders.Colors[static_cast<std::size_t>(s)];
    if (c != NoRepColor) text += "\\brdrcf" + IndexStr(c);
  }
  // The space ends the last control word, so that text appended next is not read as part of it.
  text += ' ';
}

// ---- frames

TReportFrame* TReportFrames::FindByName(DView name) const {
  for (int i = 0; i < Count(); ++i)
    if (DCompareText(GetItem(i)->Name, name) == 0) return GetItem(i);
  return nullptr;
}

TReportFrame* TReportFrames::SetFrame(DView name, DView text, DView text2, bool flag1,
                                      bool flag2) {
  // A name already in the list has its frame filled anew in place, so the frame keeps its position
  // and a name set twice does not make a second entry.
  TReportFrame* f = FindByName(name);
  if (!f) f = static_cast<TReportFrame*>(Add());
  f->Name = UpperStr(name);
  f->Text = DStr(text);
  f->Text2 = DStr(text2);
  f->Flag1 = flag1;
  f->Flag2 = flag2;
  return f;
}

// ---- IFMORELINES

void TIfMoreLine::Assign(TPersistent* Source) {
  auto* r = Cast<TIfMoreLine>(Source);
  if (!r) return TCollectionItem::Assign(Source);
  Pattern = r->Pattern;
  Kind = r->Kind;
  LineCount = r->LineCount;
  SepText1 = r->SepText1;
  SepText2 = r->SepText2;
}

TIfMoreLine* TIfMoreLines::AddRule(DView pattern, bool kind, int count, DView left, DView right) {
  auto* r = static_cast<TIfMoreLine*>(Add());
  r->Pattern = DStr(pattern);
  r->Kind = kind;
  r->LineCount = count;
  r->SepText1 = DStr(left);
  r->SepText2 = DStr(right);
  return r;
}

TIfMoreLine* TIfMoreLines::FindFor(bool kind, DView source, DView field) const {
  for (int i = Count() - 1; i >= 0; --i) {
    TIfMoreLine* r = GetItem(i);
    if (r->Kind != kind) continue;
    // Set again for each rule, since the call can change it. A pattern that names the column but
    // clears the flag does not end the search; an earlier rule may still apply.
    bool include = true;
    if (FindInColRefList(0, 0, source, include, r->Pattern, field) > 0 && include) return r;
  }
  return nullptr;
}

// ---- ranges

TValOnDiap* TValOnDiaps::AddRange(int from, int to, int value) {
  // Appends without checking order or overlap. SetRange and MaxTo count on ranges ordered by
  // start, so a caller mixing them with this has to add in ascending order.
  return InsertRange(Count(), from, to, value);
}

TValOnDiap* TValOnDiaps::InsertRange(int index, int from, int to, int value) {
  auto* d = static_cast<TValOnDiap*>(Insert(index < 0 ? 0 : (index > Count() ? Count() : index)));
  d->From = from;
  d->To = to;
  d->Value = value;
  return d;
}

TValOnDiap* TValOnDiaps::SetRange(int from, int to, int value) {
  // With 1..10 = 5 in the list, setting 4..6 to 7 inserts the new range at position 1, cuts the
  // old one to 1..3 and adds 7..10 = 5 behind. Needs from <= to and an ordered list.
  int at = 0;
  while (at < Count() && GetItem(at)->From < from) ++at;
  TValOnDiap* added = InsertRange(at, from, to, value);
  if (at > 0) {
    TValOnDiap* before = GetItem(at - 1);
    // Only the direct neighbour before can reach into the new range, as the list has no overlaps.
    // It starts below from, so cutting it at from - 1 leaves at least one number in it.
    if (before->To >= from) {
      const int end = before->To, old = before->Value;
      before->To = from - 1;
      if (end > to) InsertRange(at + 1, to + 1, end, old);
    }
  }
  // Ranges starting inside the new one: those ending inside go, and the first that reaches beyond
  // keeps its tail. Setting 6..12 over 6..10 and 11..20 deletes the former and makes the latter
  // 13..20. After a delete the next range slides to i, so i is not advanced.
  for (int i = at + 1; i < Count();) {
    TValOnDiap* d = GetItem(i);
    if (d->From > to) break;
    if (d->To <= to) {
      Delete(i);
      continue;
    }
    d->From = to + 1;
    break;
  }
  return added;
}

int TValOnDiaps::ValueAt(int x, int def) const {
  // Both ends belong to a range. Where ranges added by hand overlap, the first in the list wins.
  for (int i = 0; i < Count(); ++i) {
    const TValOnDiap* d = GetItem(i);
    if (d->From <= x && x <= d->To) return d->Value;
  }
  return def;
}

int TValOnDiaps::MaxTo() const { return Count() ? GetItem(Count() - 1)->To : 0; }

// ---- database links

void TDBLink::BeforeDestruction() {
  // The list holds plain pointers to its current and default link; without this, Current() would
  // go on giving a destroyed link.
  if (auto* links = Cast<TDBLinks>(Collection())) {
    if (links->FCurrent == this) links->FCurrent = nullptr;
    // A new default would be picked here; this system never makes one.
    if (links->FDefault == this) links->FDefault = nullptr;
  }
  inherited::BeforeDestruction();
}

// These three give nil for any argument, so callers have to cope with having no link.
TDBLink* TDBLinks::Connect(DView, DView, DView, TRF*) { return nullptr; }
TDBLink* TDBLinks::SelectByName(DView) { return nullptr; }
TDBLink* TDBLinks::FindByName(DView) const { return nullptr; }

// ---- sheet names

bool TSheetNames::IsFree(DView name) const {
  for (const DStr& n : FNames)
    if (DCompareText(n, name) == 0) return false;
  return true;
}

DStr TSheetNames::AddUnique(DView name) {
  DStr result(name);
  // Numbering starts at 2 and always extends the name as given: a third "Data" becomes "Data(3)",
  // not "Data(2)(3)".
  for (int k = 2; !IsFree(result); ++k) result = DStr(name) + "(" + DIntToStr(k) + ")";
  FNames.push_back(result);
  return result;
}

// ---- prepare entries

TprepArgsKey* TprepArgsKeys::Add1(TKeys key, DView a1) {
  auto* e = static_cast<TprepArgsKey*>(Add());
  e->Key = key;
  e->ArgCount = 1;
  e->Args[0] = DStr(a1);
  return e;
}

TprepArgsKey* TprepArgsKeys::Add2(TKeys key, DView a1, DView a2) {
  // Add3 builds on Add2 and Add2 on Add1; each raises ArgCount after the shorter form has set it.
  TprepArgsKey* e = Add1(key, a1);
  e->ArgCount = 2;
  e->Args[1] = DStr(a2);
  return e;
}

TprepArgsKey* TprepArgsKeys::Add3(TKeys key, DView a1, DView a2, DView a3) {
  TprepArgsKey* e = Add2(key, a1, a2);
  e->ArgCount = 3;
  e->Args[2] = DStr(a3);
  return e;
}

TprepArgsKey* SavePrepArgsKey(TRF* rf, TKeys key, int level, bool expand) {
  // Each call takes the next argument from the report, so the calls must run in written order.
  // They go into locals first because C++ does not fix the order in which a call's arguments are
  // evaluated.
  auto arg = [&] { return expand ? rf->NextArg() : rf->NextArgRaw(); };
  const DStr a1 = arg();
  // One argument is read whatever the table says. An invalid key counts as having one, and any
  // count other than 1 or 2 reads three.
  const int count = IsValidKey(key) ? KeyDefs[key].ArgCount : 1;
  TprepArgsKey* e;
  if (count == 1) {
    e = rf->CurPart->PrepArgs->Add1(key, a1);
  } else if (count == 2) {
    const DStr a2 = arg();
    e = rf->CurPart->PrepArgs->Add2(key, a1, a2);
  } else {
    const DStr a2 = arg();
    const DStr a3 = arg();
    e = rf->CurPart->PrepArgs->Add3(key, a1, a2, a3);
  }
  e->Level = level;
  return e;
}

void SetLastPrepArgsLevel(TRF* rf, std::int32_t level) {
  TprepArgsKeys* prep = rf->CurPart->PrepArgs;
  // Changes whichever entry is last, so it has to run before another key is stored. An empty list
  // is left alone.
  if (prep->Count() > 0) prep->GetItem(prep->Count() - 1)->Level = level;
}

void TMarkCase::Assign(TPersistent* Source) {
  if (auto* c = Cast<TMarkCase>(Source)) Rec = c->Rec;
  else TCollectionItem::Assign(Source);
}

TMark::TMark(TCollection* c) : TCollectionItem(c), Cases(New<TMarkCases>()) {}

TMark::~TMark() { Cases->Free(); }

void TMark::Assign(TPersistent* Source) {
  auto* m = Cast<TMark>(Source);
  if (!m) return TCollectionItem::Assign(Source);
  ForLevel = m->ForLevel;
  Code = m->Code;  // compiled once; the code is not changed by running it
  ForFields = m->ForFields;
  // The cases are copied into this mark's own list. Sharing the pointer would free the list twice,
  // as each mark's destructor frees its Cases.
  Cases->Assign(m->Cases);
  HasElse = m->HasElse;
  ElseCase = m->ElseCase;
}

void ReadMarkFieldArg(TMarkCaseRec& rec, DView text, std::int32_t markLevel, std::int32_t levelCount) {
  std::vector<DStr> parts;
  SplitToStrings(parts, text, ';');
  DStr levels, layers, fields;
  bool hasLevels = false, hasLayers = false;
  for (DStr& p : parts) {
    TrimBlanks(p);
    // Both prefixes are 7 characters long, hence substr(7) in either branch. The parts may come in
    // any order, and a later one of the same kind replaces the earlier.
    if (StartsUpText("LEVELS:", p)) {
      levels = TrimmedBlanks(DView(p).substr(7));
      hasLevels = true;
    } else if (StartsUpText("LAYERS:", p)) {
      layers = TrimmedBlanks(DView(p).substr(7));
      hasLayers = true;
    } else {
      fields = p;
    }
  }
  rec.Fields = fields;
  rec.Levels.clear();
  if (!hasLevels) {
    rec.Levels.push_back(markLevel);
  } else if (levels == "*") {
    for (std::int32_t l = 0; l < levelCount; ++l) rec.Levels.push_back(l);
  } else {
    std::vector<DStr> items;
    SplitToStrings(items, levels, ',');
    for (DStr& i : items) {
      std::int32_t n = 0;
      // Entries that are no number or are negative are dropped: "0,x,-1" leaves level 0. If none
      // remains the list stays empty; the mark's own level is not put in its place. Numbers are
      // not checked against levelCount.
      if (DTryStrToInt(TrimmedBlanks(i), n) && n >= 0) rec.Levels.push_back(n);
    }
  }
  const TSGroupLayer headsAndTails{glHHead, glHTotal, glTHead, glTTotal};
  if (!hasLayers) {
    rec.Layers = headsAndTails;
    return;
  }
  const bool star = layers.find('*') != DStr::npos;
  // Without "*" the set starts empty, so a lone "-HTotal" leaves no layer. "*,-HTotal" starts from
  // the heads, tails and body and ends as HHead, THead, TTotal and Body.
  rec.Layers = star ? headsAndTails + TSGroupLayer{glBody} : TSGroupLayer{};
  if (layers == "*") return;
  std::vector<DStr> words;
  SplitToStrings(words, layers, ',');
  for (DStr& w : words) {
    TrimBlanks(w);
    const bool remove = !w.empty() && w[0] == '-';
    int offset = 0;
    const TGroupLayer l = StrToGroupLayer(remove ? DView(w).substr(1) : DView(w), offset);
    if (l == glNone) continue;
    if (remove) rec.Layers.Exclude(l);
    else rec.Layers.Include(l);
  }
}

void InitDalvoRepClassesUnit() {
  DefineClass<TMarkCase>();
  DefineClass<TMarkCases>();
  DefineClass<TMark>();
  DefineClass<TMarks>();
  DefineClass<TRepColorItem>();
  DefineClass<TRepColors>();
  DefineClass<TReportFrame>();
  DefineClass<TReportFrames>();
  DefineClass<TIfMoreLine>();
  DefineClass<TIfMoreLines>();
  DefineClass<TValOnDiap>();
  DefineClass<TValOnDiaps>();
  DefineClass<TDBLink>();
  DefineClass<TDBLinks>();
  DefineClass<TprepArgsKey>();
  DefineClass<TprepArgsKeys>();
}

}  // namespace qor
