/*
 * Turns script text into a list of classified words and looks names up in the key table. Each text
 * is cut into words, and each word is tried against the keys open at that point, which live in the
 * word list as a stack together with the number of arguments still due. A parameter file named in
 * the script is parsed in place of the key that names it. Words store positions only; their text
 * is cut from the kept file text, cleaned and substituted when asked for. A second group of
 * functions turns argument words into values through the key's argument descriptors.
 */
#include "reports/language/qordalvo_keys.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keyargs.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Key table lookups. The table is stored depth-first; a key's sub-parameter block ends at the
// first later entry of a lower level. Reference entries splice blocks declared elsewhere.

namespace {

// References of the constant table never form a loop; the bound keeps a bad edit from recursing
// without end.
constexpr int kMaxRefDepth = 16;

// Declared ahead because it and SearchThroughRef call each other; depth counts the references
// followed so far.
int FindSubKeyImpl(DView up, int level, bool exact, int start, int depth);

int SearchThroughRef(DView up, int entry, int depth) {
  if (depth >= kMaxRefDepth) return -1;
  bool exact = false;
  int level = 0;
  if (!ResolveKeyRef(entry, exact, level)) return -1;
  return FindSubKeyImpl(up, level, exact, entry, depth + 1);
}

int FindSubKeyImpl(DView up, int level, bool exact, int start, int depth) {
  if (!IsValidKey(start)) return -1;
  // An exact search tests this one entry and never moves on to its siblings.
  if (exact) {
    if (IsKeyRef(start)) return SearchThroughRef(up, start, depth);
    return up == KeyDefs[start].Name ? start : -1;
  }
  for (int i = start; i < KeyCount; ++i) {
    const TKeyDef& d = KeyDefs[i];
    // For level 2, entries of level 3 are passed over as children of a sibling, and the first
    // entry of level 1 or 0 ends the block.
    if (d.Level < level) return -1;
    if (d.Level > level) continue;
    // A negative argument count marks a reference. A miss in the referenced block is not final:
    // the walk goes on with the next sibling.
    if (d.ArgCount < 0) {
      int found = SearchThroughRef(up, i, depth);
      if (found >= 0) return found;
    } else if (up == d.Name) {
      return i;
    }
  }
  return -1;
}

// Callers cast Values by the kind they ask for, so a descriptor of another kind or without a list
// must come back as null.
const TPropKeyArg* ArgOfKind(int key, int argNo, TArgValuesKind kind) {
  const TPropKeyArg* a = KeyArgDesc(key, argNo);
  return a && a->ValuesKind == kind && a->Values ? a : nullptr;
}

}  // namespace

// Follows one reference. The target number is stored negated in ArgCount, with ExactKeyRefBase
// added when only that single entry is meant: -(ExactKeyRefBase + 7) gives entry 7 with exact set.
// When it returns false, entry and level are unchanged.
bool ResolveKeyRef(int& entry, bool& exact, int& level) {
  if (!IsKeyRef(entry)) return false;
  int n = -KeyDefs[entry].ArgCount;
  exact = n >= ExactKeyRefBase;
  int target = exact ? n - ExactKeyRefBase : n;
  if (!IsValidKey(target)) return false;
  entry = target;
  level = KeyDefs[target].Level;
  return true;
}

// The text must already be in upper case, because names are compared with ==; FindKey does the
// conversion.
int FindSubKey(DView upText, int level, bool exact, int start) {
  return FindSubKeyImpl(upText, level, exact, start, 0);
}

// Without a parent the text must start with a dash, which the table names do not carry;
// sub-parameters are matched as written. Returns -1 when nothing matches.
int FindKey(DView text, int parent) {
  DStr up = UpperStr(text);
  if (parent < 0) {
    if (up.size() < 2 || up[0] != '-') return -1;
    DView name = DView(up).substr(1);
    for (int i = 0; i < KeyCount; ++i)
      if (KeyDefs[i].Level == 0 && name == KeyDefs[i].Name) return i;
    return -1;
  }
  if (!IsValidKey(parent)) return -1;
  // A reference has no children of its own, so the parent is first replaced by the entry it stands
  // for. One that is still a reference after the allowed hops is given up.
  for (int hops = 0; IsKeyRef(parent) && hops < kMaxRefDepth; ++hops) {
    bool exact = false;
    int level = 0;
    if (!ResolveKeyRef(parent, exact, level)) return -1;
  }
  if (IsKeyRef(parent) || up.empty()) return -1;
  // Children directly follow their parent, one level down. With no children, the next entry has a
  // lower level than the one sought and the search ends at once.
  return FindSubKey(up, KeyDefs[parent].Level + 1, false, parent + 1);
}

bool IsKeyDeprecated(int key) { return IsValidKey(key) && KeyDefs[key].Help[0] == '*'; }

// Rebuilds mixed case from a mask with four bits per group of four letters, lowest bit first. For
// PAGESIZE and mask 0x0011, the mask becomes 0x1100; each group then gets 1, which raises its
// first letter and gives PageSize. Letters past the sixteenth come out in lower case.
DStr KeyDisplayName(int key) {
  if (!IsValidKey(key)) return {};
  DView name = KeyDefs[key].Name;
  std::uint32_t mask = KeyDefs[key].CaseMask & 0xFFFF;
  // Moves the first nonzero group to the top, so short names need no trailing zeros in the table.
  for (int shifts = 0; shifts < 4 && mask != 0 && (mask & 0xF000) == 0; ++shifts) mask <<= 4;
  DStr out;
  out.reserve(name.size());
  unsigned nibble = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (i % 4 == 0) {
      nibble = (mask >> 12) & 0xF;
      mask = (mask << 4) & 0xFFFF;
    }
    out += (nibble & 1) ? UpChar(name[i]) : LowChar(name[i]);
    nibble >>= 1;
  }
  return out;
}

std::string KeyHelpText(int key) {
  if (!IsValidKey(key)) return {};
  std::string_view help = KeyDefs[key].Help;
  if (!help.empty() && help[0] == '*') return "Не рекомендуется к использованию. " + std::string(help.substr(1));
  return std::string(help);
}

// References get null too: their negative ArgCount is below any valid argNo.
const TPropKeyArg* KeyArgDesc(int key, int argNo) {
  if (!IsValidKey(key) || argNo < 0) return nullptr;
  const TKeyDef& d = KeyDefs[key];
  if (!d.Args || argNo >= d.ArgCount) return nullptr;
  return &d.Args[argNo];
}

// Returns the word's position in the list, the list's default for an unknown word, and 0 when the
// argument has no such list.
int KeyArgWordToOrd(int key, int argNo, DView text) {
  const TPropKeyArg* a = ArgOfKind(key, argNo, TArgValuesKind::CodeInt);
  if (!a) return 0;
  auto* d = static_cast<const TArgCodeIntData*>(a->Values);
  for (int i = 0; i < d->Count; ++i)
    if (EqualText(text, d->Items[i].Name)) return i;
  return static_cast<std::int16_t>(d->Default);
}

bool KeyArgWordToBool(int key, int argNo, DView text) {
  const TPropKeyArg* a = ArgOfKind(key, argNo, TArgValuesKind::CodeBool);
  if (!a) return false;
  auto* d = static_cast<const TArgCodeBoolData*>(a->Values);
  for (int i = 0; i < d->Count; ++i)
    if (EqualText(text, d->Items[i].Name)) return d->Items[i].Value;
  // Default is an index here; one outside the list gives false.
  return d->Default >= 0 && d->Default < d->Count ? d->Items[d->Default].Value : false;
}

int KeyArgWordOrInt(int key, int argNo, DView text) {
  const TPropKeyArg* a = ArgOfKind(key, argNo, TArgValuesKind::CodeOrInt);
  std::int32_t def = 0;
  if (a) {
    auto* d = static_cast<const TArgCodeOrIntData*>(a->Values);
    for (int i = 0; i < d->Count; ++i)
      if (EqualText(text, d->Items[i].Name)) return d->Items[i].Value;
    def = d->Default;
  }
  return DStrToIntDef(text, def);
}

// The first matching item wins. rest becomes empty on a whole-word match, the tail after a prefix,
// and the full text when nothing matches. It is overwritten before the lookup, so text must not be
// a view into rest.
int KeyArgWordOrPrefix(int key, int argNo, DView text, DStr& rest) {
  rest = DStr(text);
  const TPropKeyArg* a = ArgOfKind(key, argNo, TArgValuesKind::CodeOrPref);
  if (!a) return 0;
  auto* d = static_cast<const TArgCodeOrPrefData*>(a->Values);
  for (int i = 0; i < d->Count; ++i) {
    const TArgCodeOrPrefItem& item = d->Items[i];
    if (item.IsPrefix) {
      if (DStartsText(item.Name, text)) {
        rest = DStr(text.substr(DView(item.Name).size()));
        return item.Value;
      }
    } else if (EqualText(text, item.Name)) {
      rest.clear();
      return item.Value;
    }
  }
  return d->Default;
}

// Unknown words make the result false, but the known ones are still set, so a caller may use the
// set either way. Blanks around commas are not trimmed and count as part of the word.
bool KeyArgWordsToSet(int key, int argNo, DView text, TKeyArgSet& set) {
  set.reset();
  const TPropKeyArg* a = ArgOfKind(key, argNo, TArgValuesKind::Codes);
  if (!a) return false;
  auto* d = static_cast<const TArgCodesData*>(a->Values);
  bool ok = true;
  size_t pos = 0;
  // The <= lets a trailing comma, or an empty text, yield one last empty word to look up.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    DView word = text.substr(pos, comma == DView::npos ? text.npos : comma - pos);
    int found = -1;
    for (int i = 0; i < d->Count && i < 256; ++i)
      if (EqualText(word, d->Items[i].Name)) {
        found = i;
        break;
      }
    if (found >= 0)
      set.set(found);
    else
      ok = false;
    if (comma == DView::npos) break;
    pos = comma + 1;
  }
  return ok;
}

bool BoolArgWordToBool(DView text, bool def) {
  for (const TArgCodeBoolItem& item : BoolArgWords)
    if (EqualText(text, item.Name)) return item.Value;
  return def;
}

// ---------------------------------------------------------------------------------------------
// Parsed scripts.

TDalvoErr* TDalvoErrs::AddErr(std::int32_t parIndex, TDalvoErrCode code, std::string_view message) {
  auto* e = static_cast<TDalvoErr*>(Add());
  e->ParIndex = parIndex;
  e->Code = code;
  e->Message = std::string(message);
  return e;
}

TDalvoPars* TDalvoPar::Pars() const { return Cast<TDalvoPars>(Collection()); }

// Positions count from 1 and include both ends: 3 to 5 is substr(2, 3). An empty quoted word has
// EndPos one below StartPos and gives empty text, as does a word outside a list.
DStr TDalvoPar::GetSourceText() const {
  TDalvoPars* pars = Pars();
  if (!pars || FileIndex >= pars->Files->Count()) return {};
  const DStr& text = pars->Files->GetItem(FileIndex)->Text;
  if (StartPos < 1 || EndPos < StartPos || EndPos > static_cast<int>(text.size())) return {};
  return text.substr(StartPos - 1, EndPos - StartPos + 1);
}

DStr TDalvoPar::GetText() const {
  DStr s = GetSourceText();
  // Cleaning comes before substitution, so quotes or comment marks brought in by a variable's
  // value stay as they are.
  if (NeedsClean) CleanArgText(s, 1, static_cast<int>(s.size()), false);
  if (HasVars)
    if (TDalvoPars* pars = Pars()) pars->Defs->Substitute(s);
  return s;
}

DStr TDalvoPar::GetCleanText() const {
  DStr s = GetSourceText();
  if (NeedsClean) CleanArgText(s, 1, static_cast<int>(s.size()), false);
  return s;
}

TDalvoPars::TDalvoPars()
    : TCollection(TDalvoPar::StaticClass()),
      Files(New<TDalvoFiles>()),
      Errs(New<TDalvoErrs>()),
      Defs(New<TDefs>()) {}

TDalvoPars::~TDalvoPars() {
  Defs->Free();
  Errs->Free();
  Files->Free();
}

DStr TDalvoPars::GetParText(int index) const {
  return index >= 0 && index < Count() ? GetItem(index)->GetText() : DStr();
}

DStr TDalvoPars::GetParSourceText(int index) const {
  return index >= 0 && index < Count() ? GetItem(index)->GetSourceText() : DStr();
}

DStr TDalvoPars::GetParFileName(int index) const {
  if (index < 0 || index >= Count()) return {};
  int f = GetItem(index)->FileIndex;
  return f < Files->Count() ? Files->GetItem(f)->FileName : DStr();
}

// Works on the 1-based inclusive range from..to and tells whether it met anything to clean. With
// checkOnly it returns at the first find and leaves the text alone. Quotes are dropped without
// being tracked, so comments between them are cut as well.
bool CleanArgText(DStr& text, int from, int to, bool checkOnly) {
  if (from < 1) from = 1;
  if (to > static_cast<int>(text.size())) to = static_cast<int>(text.size());
  bool met = false;
  int i = from - 1;  // 0-based walk; limit is 0-based exclusive
  int limit = to;
  // Each cut also pulls the limit back, or the walk would run into text behind the range.
  auto erase = [&](int at, int count) {
    text.erase(at, count);
    limit -= count;
  };
  while (i < limit) {
    char c = text[i];
    char next = i + 1 < limit ? text[i + 1] : '\0';
    if (c == '"') {
      if (checkOnly) return true;
      met = true;
      erase(i, 1);
    } else if (c == '#') {
      if (checkOnly) return true;
      met = true;
      // One of the two signs stays and is stepped over, so that it cannot start a character code
      // with the digits after it.
      if (next == '#') {
        erase(i, 1);
        ++i;
      } else if (i + 3 < limit && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
                 std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
        // #065 becomes the character with code 65; codes above 255 wrap, so #300 gives 44.
        int code = (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
        text[i] = static_cast<char>(code % 256);
        erase(i + 1, 3);
        ++i;
      } else {
        ++i;
      }
    } else if (c == '~' && next == '`') {
      if (checkOnly) return true;
      met = true;
      text[i] = '\r';
      text[i + 1] = '\n';
      i += 2;
    } else if (c == '/' && next == '/') {
      if (checkOnly) return true;
      met = true;
      int j = i + 2;
      while (j < limit && text[j] != '\r' && text[j] != '\n') ++j;
      erase(i, j - i);
    } else if (c == '/' && next == '*') {
      if (checkOnly) return true;
      met = true;
      int j = i + 2;
      while (j + 1 < limit && !(text[j] == '*' && text[j + 1] == '/')) ++j;
      // A comment left open is cut to the end of the range.
      j = j + 1 < limit ? j + 2 : limit;
      erase(i, j - i);
    } else {
      ++i;
    }
  }
  return met;
}

namespace {

// The cast keeps bytes above 127, such as Cyrillic letters, from turning negative and counting as
// blanks.
inline bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

struct TWordScan {
  int Start = 0, End = 0;  // 0-based, End exclusive
  bool NeedsClean = false, HasVars = false, Quoted = false;
};

// Blanks and comments, then one word; false at the end of the text.
bool NextScriptWord(DView t, size_t& pos, TWordScan& w) {
  const size_t n = t.size();
  auto at = [&](size_t i) { return i < n ? t[i] : '\0'; };
  for (;;) {
    while (pos < n && IsBlankChar(t[pos])) ++pos;
    if (at(pos) == '/' && at(pos + 1) == '/') {
      while (pos < n && t[pos] != '\r' && t[pos] != '\n') ++pos;
      continue;
    }
    if (at(pos) == '/' && at(pos + 1) == '*') {
      size_t e = t.find("*/", pos + 2);
      pos = e == DView::npos ? n : e + 2;
      continue;
    }
    break;
  }
  if (pos >= n) return false;
  w = TWordScan{};
  w.Start = static_cast<int>(pos);
  bool inQuotes = false;
  long q1 = -1, q2 = -1;  // the last two double quotes seen
  // end is where the word stops and resume is where the next scan starts. They differ when a
  // comment ends the word: for abc//x they are 3 and 6.
  size_t i = pos, end = n, resume = n;
  bool done = false;
  while (i < n && !done) {
    char c = t[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      q1 = q2;
      q2 = static_cast<long>(i);
      ++i;
    } else if (c == '#') {
      w.NeedsClean = true;
      ++i;
    } else if (c == '%') {
      w.HasVars = true;
      ++i;
    } else if (c == '~' && at(i + 1) == '`') {
      w.NeedsClean = true;
      i += 2;
    } else if (c == '/' && at(i + 1) == '/') {
      size_t e = i + 2;
      while (e < n && t[e] != '\r' && t[e] != '\n') ++e;
      // Inside quotes the comment stays in the word for later cleaning. Jumping to the line end
      // keeps quotes within the comment from being counted.
      if (inQuotes) {
        w.NeedsClean = true;
        i = e;
      } else {
        end = i;
        resume = e;
        done = true;
      }
    } else if (c == '/' && at(i + 1) == '*') {
      size_t e = t.find("*/", i + 2);
      e = e == DView::npos ? n : e + 2;
      if (!inQuotes && (e >= n || IsBlankChar(t[e]))) {
        end = i;
        resume = e;
        done = true;
      } else {
        w.NeedsClean = true;
        i = e;
      }
    } else if (IsBlankChar(c) && !inQuotes) {
      end = i;
      resume = i;
      done = true;
    } else {
      ++i;
    }
  }
  if (!done) end = resume = n;
  w.End = static_cast<int>(end);
  pos = resume;
  // The word counts as quoted only when its last two quotes are its first and last characters. A
  // quoted word at 10 to 15, end exclusive, is narrowed to 11 to 14; with quotes elsewhere it is
  // left for cleaning.
  if (q1 == w.Start && q2 == w.End - 1 && w.End - w.Start >= 2) {
    w.Quoted = true;
    ++w.Start;
    --w.End;
  } else if (q2 >= 0) {
    w.NeedsClean = true;
  }
  return true;
}

// Arguments still due take the word unseen, even if it looks like a key. Otherwise the deepest
// open key is tried first, and each miss closes one level until the word is tried as a top-level
// key.
void ClassifyPar(TDalvoPars* pars, TDalvoPar* par) {
  if (pars->ArgsLeft > 0) {
    par->Level = plArgument;
    --pars->ArgsLeft;
    return;
  }
  pars->ParentKey = pars->Depth > 0 ? pars->KeyStack[pars->Depth - 1] : -1;
  DStr text = par->GetText();
  bool recognized = false;
  for (;;) {
    pars->CurKey = FindKey(text, pars->ParentKey);
    if (pars->CurKey >= 0) {
      // The table is at most five levels deep, so the stack never fills; the check keeps it so.
      if (pars->Depth >= KeyStackSize) break;
      pars->KeyStack[pars->Depth++] = pars->CurKey;
      recognized = true;
      break;
    }
    if (pars->ParentKey < 0) break;
    // Closing the last open key leaves parent -1, which makes the next round search the top level.
    if (pars->Depth <= 1) {
      pars->Depth = 0;
      pars->ParentKey = -1;
    } else {
      --pars->Depth;
      pars->ParentKey = pars->KeyStack[pars->Depth - 1];
    }
  }
  if (recognized) {
    par->Key = pars->CurKey;
    pars->ArgsLeft = KeyDefs[pars->CurKey].ArgCount;
    par->Level = static_cast<std::int8_t>(pars->Depth - 1);
  } else {
    // An unknown word closes all open keys, so the words after it stay unknown until a top-level
    // key comes.
    par->Level = plUnknown;
    pars->ArgsLeft = 0;
    pars->Depth = 0;
  }
}

// Unreadable means that no error has been added yet and the including file reports it under the
// name it used; Failed means the error is already in the list.
enum class TParseResult { Ok, Unreadable, Failed };

// The file a path stands for, for recognising a file that includes itself.
std::string IncludeIdentity(const std::string& path) {
  // weakly_canonical also accepts a path that does not exist, so a missing file is found out when
  // it is read and not here.
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  return ec ? path : p.string();
}

TParseResult ParseOne(TDalvoPars* pars, std::string_view path, DView displayName, DView givenText,
                      std::vector<std::string>& chain) {
  // The file number is stored in eight bits for every word, so the count has to be bounded before
  // another file is added.
  if (pars->Files->Count() >= MaxDalvoFiles) {
    pars->Errs->AddErr(pars->Count(), recGeneralError,
                       Format(DalvoErrPattern(recGeneralError),
                              {"Слишком много подключаемых файлов параметров: " + std::string(path)}));
    return TParseResult::Failed;
  }
  DStr text;
  if (!path.empty()) {
    // A file written by a UTF-8 editor and one kept in Windows-1251 both read right.
    std::string bytes;
    try {
      if (!ReadFileToStr(bytes, path)) return TParseResult::Unreadable;
    } catch (const Exception&) {
      return TParseResult::Unreadable;
    }
    text = DecodeToDStr(bytes);
  } else {
    text = DStr(givenText);
  }
  auto* file = static_cast<TDalvoFile*>(pars->Files->Add());
  file->FileName = path.empty() ? DStr(displayName) : ToDStr(path);
  file->Text = std::move(text);
  const std::uint8_t fileIndex = static_cast<std::uint8_t>(file->Index());
  // Each file starts with no open key. Nothing restores these fields after an include, so the
  // outer file goes on from the state the included one left.
  pars->Depth = 0;
  pars->ArgsLeft = 0;
  pars->CurKey = -1;
  const DView t = file->Text;  // the collection keeps the text for every occurrence
  size_t pos = 0;
  TWordScan w;
  while (NextScriptWord(t, pos, w)) {
    auto* par = static_cast<TDalvoPar*>(pars->Add());
    par->FileIndex = fileIndex;
    // From 0-based with an exclusive end to 1-based inclusive: 4 and 9 become 5 and 9.
    par->StartPos = w.Start + 1;
    par->EndPos = w.End;
    par->NeedsClean = w.NeedsClean;
    par->HasVars = w.HasVars;
    par->Quoted = w.Quoted;
    par->Level = plArgument;
    ClassifyPar(pars, par);
    if (par->Level != 0 || par->Key != keyParamFile) continue;
    TWordScan nameWord;
    // The name is taken straight from the scanner, so it never enters the list as an argument, and
    // it is used without cleaning or substitution.
    if (!NextScriptWord(t, pos, nameWord)) break;  // -ParamFile as the last word stays
    const std::string includeName = FromDStr(t.substr(nameWord.Start, nameWord.End - nameWord.Start));
    // The key was the last word added, so removing it lets the included words take its place.
    pars->Delete(par->Index());
    // A "?" stands for a character the script's code page lost: such a name is no path to open.
    TParseResult r = TParseResult::Unreadable;
    if (includeName.find('?') == std::string::npos) {
      std::string id = IncludeIdentity(includeName);
      // The chain holds only the files now open, so one file may be included twice in a row; only
      // a loop is refused.
      for (const std::string& open : chain)
        if (open == id) {
          pars->Errs->AddErr(pars->Count(), recGeneralError,
                             Format(DalvoErrPattern(recGeneralError),
                                    {"Файл параметров подключает сам себя: " + includeName}));
          return TParseResult::Failed;
        }
      chain.push_back(id);
      r = ParseOne(pars, includeName, {}, {}, chain);
      chain.pop_back();
    }
    if (r == TParseResult::Unreadable)
      pars->Errs->AddErr(pars->Count(), recNoFile, Format(DalvoErrPattern(recNoFile), {includeName}));
    if (r != TParseResult::Ok) return TParseResult::Failed;
  }
  return TParseResult::Ok;
}

}  // namespace

bool ParseScriptText(TDalvoPars* pars, std::string_view fileName, DView displayName, DView text) {
  if (!pars) throw EInvalidArgument("ParseScriptText without a parsed-script list");
  std::vector<std::string> chain;
  // Seeding the chain with the main file catches an include that leads back to it. Text passed in
  // directly has no path to seed.
  if (!fileName.empty()) chain.push_back(IncludeIdentity(std::string(fileName)));
  return ParseOne(pars, fileName, displayName, text, chain) == TParseResult::Ok;
}

// Creates the list when the caller has none, and it stays with the caller even when parsing fails.
// A list passed in loses only its errors: earlier words and files remain, and the new ones are
// added after them.
bool ParseDalvoScript(DView text, TDalvoPars*& pars, DView name,
                      const TOnDalvoMessage& onMessage) {
  if (!pars)
    pars = New<TDalvoPars>();
  else
    pars->Errs->Clear();
  pars->OnParseMessage = onMessage;
  return ParseScriptText(pars, {}, name, text);
}

void InitDalvoKeysUnit() {
  DefineClass<TDalvoFile>();
  DefineClass<TDalvoFiles>();
  DefineClass<TDalvoErr>();
  DefineClass<TDalvoErrs>();
  DefineClass<TDalvoPar>();
  DefineClass<TDalvoPars>();
  InitDalvoDefsUnit();
}

}  // namespace qor
