/*
 * Turns format strings with bracket commands into a flat list of commands, and column values into
 * the text of report cells. A state machine walks the characters, keeps a stack of items and
 * appends a command after those nested in it, so one pass from front to back evaluates the list
 * and its last result is the whole text. Many constant commands run once at compile time and then
 * lose their routine. Bind resolves literal sources, fields and variables; Evaluate, or
 * PreEvaluate followed by Reevaluate, fills in the rest. The routines share the list's widths,
 * row, escaping mode and style tables.
 */
#include "reports/output/qordalvo_format.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/db/fieldtype.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_celltext.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

// Indexed by command type: the word after the bracket, the exact number of arguments, and whether
// the first argument is a width. The compiler takes the first word that fits, so a longer word
// must stand before a shorter one it begins with: TRIML before T, FRAME before F, LOAD before L,
// CONV and CAP before C.
const std::array<TComDef, ComTypeCount> ComDefs = {{
    {"", 0, false},       {"FRAME", 2, false}, {"LOAD", 1, false},   {"TRIML", 1, false},
    {"TRIMR", 1, false},  {"TRIMA", 1, false}, {"IFEMPTY", 3, false}, {"ISNULL", 2, false},
    {"RIGHT", 2, false},  {"MID", 3, false},   {"CONV", 2, false},   {"CAP", 1, false},
    {"T", 2, true},       {"L", 2, true},      {"C", 2, true},       {"R", 2, true},
    {"M", 2, true},       {"-", 1, false},     {"+", 1, false},      {".", 1, false},
    {"*", 1, false},      {"?", 1, false},     {"E", 3, true},       {"A", 4, true},
    {"W", 5, true},       {"V", 5, true},      {"&", 2, true},       {"F", 2, false},
    {"P", 1, false},      {"=", 1, false},
}};

namespace {

// Builds the class of each byte for one escape character. The result is indexed by unsigned char,
// so bytes above 127 need a cast before the look-up.
constexpr std::array<TComCharTypes, 256> MakeCharTypes(char esc) {
  std::array<TComCharTypes, 256> t{};
  // The zero value of a fresh entry need not be the text class, so each byte is set to text before
  // the four special ones.
  for (auto& c : t) c = cctText;
  t[static_cast<unsigned char>('[')] = cctBrackOp;
  t[static_cast<unsigned char>(']')] = cctBrackCl;
  t[static_cast<unsigned char>(';')] = cctSemicol;
  t[static_cast<unsigned char>(esc)] = cctSlash;
  return t;
}

}  // namespace

// Entry 0 escapes with a backslash, entry 1 with a caret; in either table the other character is
// ordinary text.
const std::array<std::array<TComCharTypes, 256>, 2> ComCharTypes = {MakeCharTypes('\\'), MakeCharTypes('^')};

// Rows: the current state; columns: [ ] \ ; text end.
const TComStates ComStateTable[8][6] = {
    /* csStart   */ {csBrackOp, csText, csSlash, csText, csText, csTerm},
    /* csBrackOp */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText, csTerm},
    /* csBrackCl */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText, csTerm},
    /* csSlash   */ {csSlSpec, csSlSpec, csSlSpec, csSlSpec, csText, csTerm},
    /* csSemicol */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText, csTerm},
    /* csText    */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText, csTerm},
    /* csSlSpec  */ {csBrackOp, csBrackCl, csSlash, csSemicol, csText, csTerm},
    /* csTerm    */ {csTerm, csTerm, csTerm, csTerm, csTerm, csTerm},
};

namespace {

// These three outputs share one markup, so escaping, paragraph tags and style spans treat them
// alike.
bool HtmlLike(TRepType t) { return t == rtHTML || t == rtHExcel || t == rtFlatODS; }

std::string Utf8(DView s) { return FromDStr(s); }

// Routines that call this during evaluation clear their result first, so no text of an earlier
// record is left standing if the report returns.
void NoField(TRF* rf, DView name) {
  const std::string n = Utf8(name);
  ReportDalvoError(rf, recNoFieldInFmtStr, {n}, false);
}

// ---- argument access

const DStr& Val(TFormatCommands& l, TFormatCommand& c, int k) {
  // A reference of zero or more is the index of a nested command earlier in the list, whose result
  // is already up to date; a negative one means the literal argument. The returned reference
  // points into the list, so a routine builds its new text before it changes anything.
  const int r = c.ArgRefs[static_cast<std::size_t>(k)];
  return r >= 0 ? l.Item(r)->Result : c.Args[static_cast<std::size_t>(k)];
}

// The negative codes are what LiteralWidth gives for the letters P, T and C. They are resolved at
// each evaluation because the three widths belong to the call, not to the compiled list.
int ResolveWidth(const TFormatCommands& l, int w) {
  switch (w) {
    case -1: return l.PageWidth;
    case -2: return l.ColumnWidth;
    case -3: return l.CellWidth;
    default: return w;
  }
}

// A width beyond any page: a script or a data value cannot make a command fill memory.
constexpr int MaxFormatWidth = 100000;

// A nested width is read from IntResult, which its command fills because the compiler marked it
// with NeedsInt. The cap holds only upwards: zero and negative widths pass through to the caller.
int WidthOf(TFormatCommands& l, TFormatCommand& c) {
  return std::min(MaxFormatWidth, ResolveWidth(l, c.WidthRef >= 0 ? l.Item(c.WidthRef)->IntResult : c.Width));
}

// Reads the text of an argument, not IntResult: the counts of RIGHT and MID are ordinary arguments
// and are not marked with NeedsInt.
int IntArg(TFormatCommands& l, TFormatCommand& c, int k) { return DStrToInt(TrimmedBlanks(Val(l, c, k))); }

// Common end of the text routines. A command that stands where a width is wanted gives the number
// 0 here instead of its text.
void SetText(TFormatCommand& c, DStr&& s) {
  if (c.NeedsInt)
    c.IntResult = 0;  // only "*" and "?" give numbers
  else
    c.Result = std::move(s);
}

// With Utf8Mode the texts are UTF-8 and take the Unicode case mapping.
DStr Lower(TFormatCommands& l, DView s) {
  DStr d;
  if (l.Utf8Mode) {
    const std::string u = LowerCase(std::string_view(s.data(), s.size()));
    return DStr(u.begin(), u.end());
  }
  AssignLower(d, s);
  return d;
}

DStr Upper(TFormatCommands& l, DView s) {
  DStr d;
  if (l.Utf8Mode) {
    const std::string u = UpperCase(std::string_view(s.data(), s.size()));
    return DStr(u.begin(), u.end());
  }
  AssignUpper(d, s);
  return d;
}

// ---- the routines (one per command; they read literal or nested arguments alike)

void ExConcat(TFormatCommands& l, TFormatCommand& c) {
  // The left side is copied before the right is appended, so the operands keep their own results.
  DStr s = Val(l, c, 0);
  s += Val(l, c, 1);
  c.Result = std::move(s);
}

// With a literal name the file is read once, at compile time, and its text becomes fixed; with a
// nested name it is read again at each evaluation.
void ExLoad(TFormatCommands& l, TFormatCommand& c) {
  std::string bytes;
  const DStr name = TrimmedBlanks(Val(l, c, 0));
  // A file that cannot be read gives an empty text, at compile time and at evaluation alike.
  if (!name.empty() && ReadFileToStr(bytes, Utf8(name)))
    SetText(c, DecodeToDStr(bytes));
  else
    SetText(c, DStr());
}

// Counts the space and all control characters below it as blank. Without the unsigned cast, bytes
// above 127 could be negative and would be trimmed too.
bool Blankish(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

// One routine for three commands: TRIMR skips the left loop, TRIML the right one, and TRIMA runs
// both. The view only narrows; the argument itself is not changed.
void ExTrim(TFormatCommands& l, TFormatCommand& c) {
  DView s = Val(l, c, 0);
  if (c.ComType != ctTrimR)
    while (!s.empty() && Blankish(s.front())) s.remove_prefix(1);
  if (c.ComType != ctTrimL)
    while (!s.empty() && Blankish(s.back())) s.remove_suffix(1);
  SetText(c, DStr(s));
}

// Argument 0 is tested, argument 1 is the answer when it is empty and argument 2 when it is not. A
// text of blanks is not empty.
void ExIfEmpty(TFormatCommands& l, TFormatCommand& c) { SetText(c, DStr(Val(l, c, Val(l, c, 0).empty() ? 1 : 2))); }

// Here null means an empty text: argument 1 replaces it, anything else passes through.
void ExIsNull(TFormatCommands& l, TFormatCommand& c) {
  const DStr& v = Val(l, c, 0);
  SetText(c, DStr(v.empty() ? Val(l, c, 1) : v));
}

void ExCutRight(TFormatCommands& l, TFormatCommand& c) {
  const int n = IntArg(l, c, 0);
  const DStr& s = Val(l, c, 1);
  // A count of 3 on ABCDE starts at 5 - 3 = 2 and gives CDE. The middle branch keeps that
  // subtraction from wrapping below zero when the count exceeds the length.
  if (n <= 0)
    SetText(c, DStr());
  else if (static_cast<std::size_t>(n) >= s.size())
    SetText(c, DStr(s));
  else
    SetText(c, s.substr(s.size() - static_cast<std::size_t>(n)));
}

void ExCutMid(TFormatCommands& l, TFormatCommand& c) {
  int start = IntArg(l, c, 0);
  const int n = IntArg(l, c, 1);
  const DStr& s = Val(l, c, 2);
  // Positions start at 1: start 2 with count 3 turns ABCDE into BCD. A start below 1 is raised to
  // 1 without shortening the count, so start 0 with count 3 gives ABC.
  if (start < 1) start = 1;
  // A start beyond the end must be caught here, since substr throws for a position past the size.
  if (n <= 0 || static_cast<std::size_t>(start) > s.size())
    SetText(c, DStr());
  else
    SetText(c, s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

// Argument 0 names the recoding and may carry blanks around it; argument 1 is the text to recode.
void ExConv(TFormatCommands& l, TFormatCommand& c) {
  SetText(c, RecodeStr(Val(l, c, 1), StrToEncodingToEncoding(TrimmedBlanks(Val(l, c, 0)))));
}

void ExAlign(TFormatCommands& l, TFormatCommand& c) {
  const int w = WidthOf(l, c);
  const DStr& s = Val(l, c, 1);
  switch (c.ComType) {
    // A negative width cast to size_t would become huge and keep the whole text, so zero and below
    // are answered with an empty text first.
    case ctTrunc: SetText(c, w <= 0 ? DStr() : s.substr(0, static_cast<std::size_t>(w))); break;
    case ctLeft: SetText(c, AlignLeft(s, w)); break;
    case ctCenter: SetText(c, AlignCenter(s, w)); break;
    case ctRight: SetText(c, AlignRight(s, w)); break;
    default: {  // ctM
      DStr r = RepeatToLength(s, w);
      // A repeated markup pattern may end inside an entity.
      if (c.ArgRefs[1] >= 0 && l.EscapeTexts && HtmlLike(l.Form->RepType)) FixCutEntity(r);
      SetText(c, std::move(r));
    }
  }
}

void ExLower(TFormatCommands& l, TFormatCommand& c) { SetText(c, Lower(l, Val(l, c, 0))); }
void ExUpper(TFormatCommands& l, TFormatCommand& c) { SetText(c, Upper(l, Val(l, c, 0))); }

// Changes just the first character that is neither a digit nor a sign into a point: 1,5 becomes
// 1.5, and 12 stays 12. The loop stops there, so later characters keep their form.
void ExDot(TFormatCommands& l, TFormatCommand& c) {
  DStr s = Val(l, c, 0);
  for (char& ch : s)
    if (ch != '+' && ch != '-' && (ch < '0' || ch > '9')) {
      ch = '.';
      break;
    }
  SetText(c, std::move(s));
}

void ExExpStr(TFormatCommands& l, TFormatCommand& c) {
  DStr d;
  WordWrapTo(d, Val(l, c, 1), Val(l, c, 2), WidthOf(l, c));
  SetText(c, std::move(d));
}

void ExA(TFormatCommands& l, TFormatCommand& c) {
  SetText(c, LeftCenterRight(Val(l, c, 1), Val(l, c, 2), Val(l, c, 3), WidthOf(l, c)));
}

// One line of a W or V command's working text, padded by its alignment (Args 2), its filler
// (Args 3) when nothing is left.
DStr CutWrapLine(TFormatCommands& l, TFormatCommand& wrap, int w) {
  DStr line;
  int width = w;
  // Must be read before CutLine, which takes its line out of WrapWork. Afterwards an empty line
  // could mean either a blank line within the text or a text already used up.
  const bool hadText = !wrap.WrapWork.empty();
  CutLine(line, wrap.WrapWork, width, wrap.ByWords);
  const DStr& align = Val(l, wrap, 2);
  // A negative width counts as 0 here, so the paddings below do not wrap around to a huge unsigned
  // number.
  const std::size_t wz = w > 0 ? static_cast<std::size_t>(w) : 0;
  if (!line.empty()) {
    if (line.size() < wz) {
      // Only the first letter counts, and it is compared in upper case. With no alignment, or
      // another letter, the line stays at its own length.
      const char a = align.empty() ? ' ' : align[0];
      if (a == 'L')
        line.append(wz - line.size(), ' ');
      else if (a == 'R')
        line.insert(0, wz - line.size(), ' ');
      else if (a == 'C') {
        // An odd gap puts its extra blank on the right: a line of 5 in a width of 10 has a gap of
        // 5, giving 2 blanks before and 3 after.
        const std::size_t gap = wz - line.size();
        line.insert(0, gap / 2, ' ');
        line.append(gap - gap / 2, ' ');
      }
    }
  } else if (hadText) {
    // A blank line within the text fills the width with spaces; the filler is kept for lines after
    // the text has run out.
    line.assign(wz, ' ');
  } else {
    line = RepeatToLength(Val(l, wrap, 3), w);
  }
  return line;
}

// Refills the working text at each evaluation, from the nested argument or the saved literal, and
// cuts its first line. The "&" commands that continue it stand later in the list and cut on from
// what is left.
void ExWrap(TFormatCommands& l, TFormatCommand& c) {
  c.WrapWork = c.ArgRefs[4] >= 0 ? l.Item(c.ArgRefs[4])->Result : c.WrapText;
  SetText(c, CutWrapLine(l, c, WidthOf(l, c)));
}

// The static W/V: the first line was cut at compile time; only the rest is set again.
void ExWrapReset(TFormatCommands&, TFormatCommand& c) { c.WrapWork = c.WrapText; }

// Takes the next line of the wrap command it continues, with that command's alignment and filler
// but a width of its own. Each run uses up text of the wrap command, so the order of the list
// decides which line goes where.
void ExWVAnd(TFormatCommands& l, TFormatCommand& c) {
  SetText(c, CutWrapLine(l, *l.Item(c.WrapIndex), WidthOf(l, c)));
}

// Before and After are made by BuildFont, or just before this call by ExFontRun. For outputs
// without styles they stay empty and the text passes unchanged.
void ExFont(TFormatCommands& l, TFormatCommand& c) {
  DStr s = c.Before;
  s += Val(l, c, 1);
  s += c.After;
  SetText(c, std::move(s));
}

// A text with styles evaluated per record: its own tables as they stand after this evaluation.
void ExRTFDocument(TFormatCommands& l, TFormatCommand& c) {
  DStr s = "{\\rtf ";
  // The tables open the document but are built after the body: this command is the last in the
  // list, so every style of this evaluation has been registered and the numbers already written in
  // the body have their entries.
  s += l.BuildFontTable();
  s += Val(l, c, 0);
  s += "}";
  SetText(c, std::move(s));
}

void ExPar(TFormatCommands& l, TFormatCommand& c) {
  const DStr& a = Val(l, c, 0);
  DStr r;
  if (!a.empty()) {
    // Only the first letter decides. In the HTML-like outputs J has no form of its own and falls
    // to left; in RTF it gives justified text. An empty argument or another output gives no markup
    // at all.
    const char ch = UpChar(a[0]);
    if (HtmlLike(l.Form->RepType))
      r = ch == 'C' ? "<Center>" : ch == 'R' ? "<p Align=Right>" : "<p Align=Left>";
    else if (l.Form->RepType == rtRTF)
      r = ch == 'C' ? "\\qc " : ch == 'J' ? "\\qj " : ch == 'R' ? "\\qr " : "\\ql ";
  }
  SetText(c, std::move(r));
}

// Looks the variable up by name at each evaluation, and gives an empty text when the form has no
// parameters. In Utf8Mode the value is converted and its UTF-8 bytes are stored back in the DStr.
void ExVar(TFormatCommands& l, TFormatCommand& c) {
  DStr v = l.Form->Pars ? l.Form->Pars->Defs->GetValue(Val(l, c, 0)) : DStr();
  if (l.Utf8Mode) {
    const std::string u = Utf8(v);
    v.assign(u.begin(), u.end());
  }
  SetText(c, std::move(v));
}

// Bind puts this in place of ExVar once the definition is found. The value is still read at each
// evaluation, so a later change of the variable shows; only the search by name is saved.
void ExVarBound(TFormatCommands& l, TFormatCommand& c) {
  DStr v = c.TargetDef->DefValue;
  if (l.Utf8Mode) {
    const std::string u = Utf8(v);
    v.assign(u.begin(), u.end());
  }
  SetText(c, std::move(v));
}

// As a width, an empty or null result counts as 0; as a text it goes through VarToText.
void ExFormula(TFormatCommands&, TFormatCommand& c) {
  Variant v;
  c.Formula->Execute(v);
  if (c.NeedsInt)
    c.IntResult = v.IsEmpty() || v.IsNull() ? 0 : v.AsInteger();
  else
    c.Result = VarToText(v);
}

// Finds a column by a one-letter source and a field name, in column order, so the first fit wins.
// Body columns are passed over, and the answer is null when there is no current part or no fit.
TCol* FindColumn(TRF* rf, DView source, DView field) {
  if (!rf->CurPart) return nullptr;
  TCols* cols = rf->CurPart->Cols;
  const char alias = source.empty() ? 'A' : UpChar(source[0]);
  for (int i = 0; i < cols->Count(); ++i) {
    TCol* col = cols->GetItem(i);
    if (col->HorType == htHorBody) continue;
    // "@" names the current record's columns whatever their source.
    const bool sourceFits = (!source.empty() && source[0] == '@') || (source.size() == 1 && UpChar(col->Alias) == alias);
    if (sourceFits && EqualText(col->FieldName, field)) return col;
  }
  return nullptr;
}

void ExCap(TFormatCommands& l, TFormatCommand& c) {
  TCol* col = c.TargetCol;
  DStr source, field;
  // Without a target column the argument is split and searched now, which is the way a nested
  // argument works.
  if (!col) {
    SplitSourceField(TrimmedBlanks(Val(l, c, 0)), source, field);
    col = FindColumn(l.Form, source, field);
  }
  if (!col) {
    DStr name = source + "." + field;
    c.Result.clear();
    NoField(l.Form, name);
    return;
  }
  // A column with no caption is shown under its field name.
  SetText(c, DStr(col->Caption.empty() ? col->FieldName : col->Caption));
}

// The record of source whose key field reads value: the dataset (or handle records) stepped from
// the first record; it stays on the found record, or at its end.
bool LocateByKey(TDalvoData* src, TDalvoField* key, DView value) {
  // Moves the dataset itself, so whatever reads this source afterwards sees the record it stopped
  // on. With duplicate keys the first record wins, and keys are compared as texts.
  src->First();
  while (!src->Eof()) {
    // Handle records must be loaded before their fields can be read; the same is done after the
    // loop, so the fields follow the final position too.
    if (src->Kind == rdtHandle) src->LoadCurrentRecord();
    if (key->AsString() == value) return true;
    src->Next();
  }
  if (src->Kind == rdtHandle) src->LoadCurrentRecord();
  return false;
}

// The format applies to number and date types only; a null value, a missing format or another type
// gives the field's own text.
DStr FieldText(TDalvoField* f, DView format) {
  if (format.empty() || f->IsNull()) return f->AsString();
  const std::string fmt = Utf8(format);
  switch (f->DataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftLargeint: case ftFMTBcd: case ftAutoInc:
      return ToDStr(FormatFloat(fmt, f->AsFloat()));
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      return ToDStr(FormatDateTime(fmt, f->AsDateTime()));
    default: return f->AsString();
  }
}

// A cached text as a number (either decimal separator), for the order of a numeric key.
bool CachedNumber(DView text, double& v) {
  // The whole text must read as a number: 12,5 becomes 12.5 and is accepted, while 12a is refused
  // for its rest and 1.234,5 for its second point. An empty text is refused as well.
  std::string t(text.begin(), text.end());
  std::replace(t.begin(), t.end(), ',', '.');
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return !t.empty() && end && *end == 0;
}

// A cached text as a date and time (the field's own text: the format settings in force).
bool CachedDate(DView text, double& v) {
  TDateTime d = 0;
  if (!TryStrToDateTime(FromDStr(text), d)) return false;
  v = d;
  return true;
}

// Says which type codes compare and format as numbers. Code 7 is handled apart by the callers as a
// date, and 256 stands in where no type is recorded, which leads to plain text handling.
bool NumericVarType(std::uint16_t varType) {
  return varType == 2 || varType == 3 || varType == 5 || varType == 6 || varType == 20;
}

// A cached value as a "*" look-up shows it: with a format, numbers formatted as numbers and dates
// as dates, as the field itself would be; a text that does not read back stays as it is.
DStr CachedText(const DStr& cached, std::uint16_t varType, DView format) {
  if (format.empty() || cached.empty()) return cached;
  double v = 0;
  if (NumericVarType(varType) && CachedNumber(cached, v)) return ToDStr(FormatFloat(Utf8(format), v));
  if (varType == 7 && CachedDate(cached, v)) return ToDStr(FormatDateTime(Utf8(format), v));
  return cached;
}

// -1, 0, 1: the cached key text against the wanted value, by the key's variant type: numbers as
// numbers, dates as dates, the rest as texts.
int CompareCached(DView cached, DView wanted, std::uint16_t varType) {
  // Both sides must convert, or the comparison falls back to texts. As numbers 10 is greater than
  // 9, while as texts it would come first; this is also why 5,0 finds a key of 5.
  double a = 0, b = 0;
  if (NumericVarType(varType) && CachedNumber(cached, a) && CachedNumber(wanted, b)) return a < b ? -1 : a > b ? 1 : 0;
  if (varType == 7 && CachedDate(cached, a) && CachedDate(wanted, b)) return a < b ? -1 : a > b ? 1 : 0;
  return cached < wanted ? -1 : cached > wanted ? 1 : 0;
}

// The row of the cache whose key field k equals value: bisected when the cache is sorted by that
// field (in its direction), else scanned; npos when none.
std::size_t FindCachedRow(const TCashRecs& cache, std::size_t k, DView value) {
  const std::size_t n = cache.FieldNames.size();
  // The values lie row after row in one array, so the rows are its size divided by the number of
  // fields, and no fields means no rows rather than a division by zero. With 3 fields, field 1 of
  // row 2 is at 2 * 3 + 1 = 7.
  const std::size_t rows = n ? cache.Values.size() / n : 0;
  const std::uint16_t varType = k < cache.VarTypes.size() ? cache.VarTypes[k] : 256;
  auto keyAt = [&](std::size_t row) { return VarToText(cache.Values[row * n + k]); };
  // Bisects the half-open range from lo to hi. For a descending cache the sign is turned: with
  // keys 9, 7, 4 and the value 4, row 1 compares as 1, becomes -1 and moves lo to 2, where the key
  // is found. Among equal keys this may return any of them, while the scan returns the first.
  if (cache.OrderedIndex == static_cast<int>(k)) {
    std::size_t lo = 0, hi = rows;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      int cmp = CompareCached(keyAt(mid), value, varType);
      if (!cache.Ascending) cmp = -cmp;
      if (cmp == 0) return mid;
      if (cmp < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return DView::npos;
  }
  for (std::size_t row = 0; row < rows; ++row)
    if (CompareCached(keyAt(row), value, varType) == 0) return row;
  return DView::npos;
}

// Reads a column or a field, as text or as a number. It settles the reference, then the source,
// then whether a column or the dataset answers; a field with a key is looked up in the cache first
// and in the table only when the cache lacks one of the two names.
void ExStar(TFormatCommands& l, TFormatCommand& c) {
  TRF* rf = l.Form;
  TColRef ref;
  // A literal reference was parsed at compile time; a nested one is known only now and takes
  // source A when it names none.
  if (c.Bound || c.ArgRefs[0] < 0) {
    ref = c.Ref;
  } else {
    ref = ParseColRef(Val(l, c, 0));
    if (ref.Source.empty()) ref.Source = "A";
  }
  TDalvoData* src = c.Source;
  bool byLetter = false;
  // An unbound command searches its source at each run. A bound one has it from Bind, and only the
  // way the source was named is recovered from NamedSource.
  if (!c.Bound && !(ref.Source.size() && ref.Source[0] == '@')) {
    src = rf->CurPart ? rf->FindDataSource(ref.Source, byLetter) : nullptr;
    c.NamedSource = !byLetter;
  } else if (c.Bound) {
    byLetter = !c.NamedSource;
  }
  DStr text;
  // "@" is answered by a column in either mode. With PreferColumns a source given by letter, or
  // not found at all, is too; a source found by its name still reads the dataset.
  const bool columnPath = (!ref.Source.empty() && ref.Source[0] == '@') ||
                          (l.PreferColumns && (byLetter || !src));
  if (columnPath) {
    TCol* col = c.HasColumn ? c.TargetCol : FindColumn(rf, ref.Source, ref.Field);
    if (!col) {
      c.Result.clear();
      NoField(rf, ref.Source + "." + ref.Field);
      return;
    }
    // A width takes the column's raw value, before any formatting turns it into text; empty and
    // null count as 0.
    if (c.NeedsInt) {
      const Variant& v = *col->ValueRef;
      c.IntResult = v.IsEmpty() || v.IsNull() ? 0 : v.AsInteger();
      return;
    }
    text = ColValueText(rf, col, ref.Kind, l.CellWidth, l.RowIndex);
  } else {
    if (!src) {
      c.Result.clear();
      const std::string s = Utf8(ref.Source), f = Utf8(ref.Field);
      ReportDalvoError(rf, recNoAlias, {s, f}, false);
      return;
    }
    TDalvoField* field = c.Bound ? c.Field : src->FieldByName(ref.Field);
    if (!field) {
      c.Result.clear();
      NoField(rf, ref.Field);
      return;
    }
    bool cached = false;
    if (!ref.OptName.empty() && src->HasCache && src->Cache) {
      // Both names cached: the answer comes from the cache and the table stays where it is.
      const TCashRecs& cache = *src->Cache;
      const auto keyAt = std::find(cache.FieldNames.begin(), cache.FieldNames.end(), ref.OptName);
      const auto fieldAt = std::find(cache.FieldNames.begin(), cache.FieldNames.end(), ref.Field);
      if (keyAt != cache.FieldNames.end() && fieldAt != cache.FieldNames.end()) {
        const std::size_t n = cache.FieldNames.size(), k = static_cast<std::size_t>(keyAt - cache.FieldNames.begin()),
                          f = static_cast<std::size_t>(fieldAt - cache.FieldNames.begin());
        // Cleared before the search, so a key that is not in the cache shows as an empty text or 0
        // and not as the previous record's answer.
        c.Result.clear();
        c.IntResult = 0;
        const std::size_t found = FindCachedRow(cache, k, ref.OptValue);
        if (found == DView::npos) return;
        const DStr v = VarToText(cache.Values[found * n + f]);
        if (c.NeedsInt) {
          DTryStrToInt(v, c.IntResult);
          return;
        }
        text = CachedText(v, f < cache.VarTypes.size() ? cache.VarTypes[f] : 256, ref.Kind);
        cached = true;
      }
    }
    if (!cached) {
      if (!ref.OptName.empty()) {
        TDalvoField* key = c.Bound ? c.KeyField : src->FieldByName(ref.OptName);
        if (!key) {
          c.Result.clear();
          NoField(rf, ref.OptName);
          return;
        }
        // A found record stays current, which is what lets the field read below it. A missing key
        // is no error: it gives an empty text and 0.
        if (!LocateByKey(src, key, ref.OptValue)) {
          c.Result.clear();
          c.IntResult = 0;
          return;
        }
      }
      if (c.NeedsInt) {
        c.IntResult = field->IsNull() ? 0 : field->AsInteger();
        return;
      }
      text = FieldText(field, ref.Kind);
    }
  }
  // The conversion must come before the escaping, which then works on the bytes that are really
  // written.
  if (l.Utf8Mode) {
    const std::string u = Utf8(text);
    text.assign(u.begin(), u.end());
  }
  // Data never breaks the markup it stands in, whether the reference was literal or nested.
  l.EscapeLiteral(text);
  c.Result = std::move(text);
}

// A command without a routine is finished: its Result is final, evaluation skips it and commands
// that use it may be folded in turn.
bool IsStatic(TFormatExec e) { return e == nullptr; }

}  // namespace

// ---- the list

TFormatCommands::TFormatCommands(TRF* form) : Form(form), Colors(std::make_unique<TRepColors>()) {
  // The form's registry is created with the first list and owns every list still registered when
  // it is destroyed. A list without a form belongs to its creator alone.
  if (form) {
    if (!form->FormatReestrs) form->FormatReestrs = new TFormatStringReestrs;
    form->FormatReestrs->Register(this);
    FRegistered = true;
  }
}

TFormatCommands::~TFormatCommands() { Unregister(); }

// May be called more than once: the flag makes sure the registry is asked a single time.
void TFormatCommands::Unregister() {
  if (FRegistered && Form && Form->FormatReestrs) Form->FormatReestrs->Remove(this);
  FRegistered = false;
}

// The commands are held by pointer, so the address returned here stays valid when later additions
// make the vector grow. The compiler relies on this while it builds a command.
TFormatCommand* TFormatCommands::Add() {
  FItems.push_back(std::make_unique<TFormatCommand>());
  return FItems.back().get();
}

// Nested commands come before their users, so the last one holds the complete text. An empty list
// answers with a shared empty string.
const DStr& TFormatCommands::LastResult() const {
  static const DStr empty;
  return FItems.empty() ? empty : FItems.back()->Result;
}

// Does nothing unless escaping is on and a form tells the output; line breaks in HTML-like outputs
// become the list's own BreakMarkup.
void TFormatCommands::EscapeLiteral(DStr& text) const {
  if (!EscapeTexts || !Form) return;
  if (Form->RepType == rtRTF)
    EscapeRTFText(text);
  else if (HtmlLike(Form->RepType))
    EscapeHTMLText(text, BreakMarkup, false);
}

// Makes the RTF codes around a styled text, numbered in this list's own tables. A style that does
// not parse leaves both sides empty, so the text appears unstyled.
void TFormatCommands::RegisterFont(DView style, DStr& open, DStr& close) {
  TCellProp prop;
  DStr styleName;
  open.clear();
  close.clear();
  if (!ParseSpanStyle(nullptr, prop, style, styleName, rtRTF, nullptr, nullptr, false)) return;
  DStr font;
  if (!prop.FontName.empty()) {
    // One entry a name: a style evaluated per record must not grow the table per record.
    auto it = std::find(Fonts.begin() + 1, Fonts.end(), prop.FontName);
    if (it == Fonts.end()) it = Fonts.insert(Fonts.end(), prop.FontName);
    font = DIntToStr(static_cast<int>(it - Fonts.begin()));
  }
  // Two values mean that the style names no colour; neither may be entered in the colour table.
  const bool color = prop.FontColor != -1 && prop.FontColor != NoRepColor;
  RTFSpan(prop, font, color ? Colors->IndexStr(prop.FontColor) : DStr(), open, close);
}

// The position in Fonts is the number RegisterFont has written into the text, so entries must not
// be reordered or removed between the two.
DStr TFormatCommands::BuildFontTable() const {
  DStr r;
  if (Colors->Count() > 0) Colors->BuildColorTable(r);
  r += "{\\fonttbl";
  for (std::size_t i = 0; i < Fonts.size(); ++i) {
    // Text outside any span is in font 0: the run form's default font, not a nameless one.
    const DStr& name = i == 0 && Fonts[0].empty() && Form ? Form->DefFontName : Fonts[i];
    r += "\\f" + DIntToStr(static_cast<int>(i)) + " " + name + ";";
  }
  r += "}";
  return r;
}

// Commands refer to each other by index, so the copies need no adjusting. The form, the
// registration and the widths of the last evaluation are not taken over.
void TFormatCommands::Assign(const TFormatCommands& source) {
  FItems.clear();
  for (const auto& c : source.FItems) FItems.push_back(std::make_unique<TFormatCommand>(*c));
  EscapeTexts = source.EscapeTexts;
  MarkupMode = source.MarkupMode;
  HasFont = source.HasFont;
  FontAtRun = source.FontAtRun;
  BreakMarkup = source.BreakMarkup;
  BreakIsBR = source.BreakIsBR;
  Utf8Mode = source.Utf8Mode;
  OwnDocument = source.OwnDocument;
  Colors->Clear();
  // Colours are added in their old order, so the numbers already standing in copied RTF codes
  // still fit.
  for (int i = 0; i < source.Colors->Count(); ++i) Colors->FindOrAdd(source.Colors->GetItem(i)->Color);
  Fonts = source.Fonts;
  PreEvaluated = source.PreEvaluated;
  // The resolved sources and columns are copied with the commands, and this flag keeps Bind from
  // looking them up again.
  Bound = source.Bound;
}

// Runs in list order, which puts nested commands before their users. The two switches choose
// between commands that read data and all others; fixed commands are skipped in either case.
void TFormatCommands::RunCommands(bool dataDependent, bool other) {
  for (auto& c : FItems) {
    if (!c->Exec) continue;
    if (c->DataDependent ? dataDependent : other) c->Exec(*this, *c);
  }
}

// After a PreEvaluate the commands that read data keep their results, and only the others run
// again with these widths.
DStr TFormatCommands::Evaluate(int pageWidth, int columnWidth, int cellWidth, bool preferColumns,
                               TCol* contextColumn, int rowIndex) {
  PageWidth = pageWidth;
  ColumnWidth = columnWidth;
  CellWidth = cellWidth;
  PreferColumns = preferColumns;
  ContextColumn = contextColumn;
  RowIndex = rowIndex;
  RunCommands(!PreEvaluated, true);
  return LastResult();
}

// Takes the values of the current record now, before the text is laid out. The widths are not set
// here; they come with Reevaluate or Evaluate.
void TFormatCommands::PreEvaluate(bool preferColumns, TCol* contextColumn, int rowIndex) {
  PreferColumns = preferColumns;
  ContextColumn = contextColumn;
  RowIndex = rowIndex;
  RunCommands(true, false);
  PreEvaluated = true;
}

// Lays the same values out for other widths without reading any data, so the sources may have
// moved on since PreEvaluate.
DStr TFormatCommands::Reevaluate(int pageWidth, int columnWidth, int cellWidth) {
  PageWidth = pageWidth;
  ColumnWidth = columnWidth;
  CellWidth = cellWidth;
  RunCommands(false, true);
  return LastResult();
}

// Adds to the whole text while keeping the rule that the last command holds it. A fixed last
// result is simply extended, since no other command refers to it; otherwise a new concatenation
// takes the former last command on one side and the text on the other.
void TFormatCommands::AddText(DView text, bool atFront, bool escape) {
  DStr lit(text);
  if (escape) EscapeLiteral(lit);
  if (!FItems.empty() && !FItems.back()->Exec && !FItems.back()->NeedsInt) {
    DStr& r = FItems.back()->Result;
    r = atFront ? lit + r : r + lit;
    return;
  }
  const int last = Count() - 1;
  TFormatCommand* c = Add();
  c->Exec = ExConcat;
  c->Args[atFront ? 0 : 1] = std::move(lit);
  if (last >= 0) c->ArgRefs[atFront ? 1 : 0] = last;
  // In an empty list the concatenation has one literal side only, so it is run at once and becomes
  // fixed.
  if (last < 0) ExConcat(*this, *c), c->Exec = nullptr;
}

// Resolves literal references once, before the first evaluation. Nested ones are left alone,
// because their names are known only while evaluating. The pointers stored here must stay valid as
// long as the list is evaluated.
void TFormatCommands::Bind() {
  if (Bound) return;
  Bound = true;
  // Outputs without markup have nothing to escape, so the switch is dropped for them.
  EscapeTexts = EscapeTexts && Form &&
                (Form->RepType == rtHTML || Form->RepType == rtRTF || Form->RepType == rtHExcel ||
                 Form->RepType == rtFlatODS);
  if (!Form) return;
  for (auto& up : FItems) {
    TFormatCommand& c = *up;
    if (c.ComType == ctStar && c.ArgRefs[0] < 0) {
      c.Bound = true;
      const DStr& s = c.Ref.Source;
      if (!s.empty() && s[0] == '@') {
        c.TargetCol = FindColumn(Form, s, c.Ref.Field);
        // When no column is found the flag stays off, and ExStar searches again at evaluation.
        c.HasColumn = c.TargetCol != nullptr;
        continue;
      }
      bool byLetter = false;
      c.Source = Form->CurPart ? Form->FindDataSource(s, byLetter) : nullptr;
      c.NamedSource = !byLetter;
      if (!c.Source) {
        const std::string a = Utf8(s), f = Utf8(c.Ref.Field);
        ReportDalvoError(Form, recNoAlias, {a, f}, false);
        continue;
      }
      c.HasField = true;
      c.Field = c.Source->FieldByName(c.Ref.Field);
      if (!c.Field) NoField(Form, c.Ref.Field);
      if (!c.Ref.OptName.empty()) {
        c.KeyField = c.Source->FieldByName(c.Ref.OptName);
        if (!c.KeyField) NoField(Form, c.Ref.OptName);
      }
      // A source given by letter can be answered by a column or by the dataset, depending on
      // PreferColumns at evaluation, so both targets are prepared.
      if (byLetter) {
        c.TargetCol = FindColumn(Form, s, c.Ref.Field);
        c.HasColumn = c.TargetCol != nullptr;
      }
    } else if (c.ComType == ctCap && c.ArgRefs[0] < 0) {
      DStr source, field;
      SplitSourceField(TrimmedBlanks(c.Args[0]), source, field);
      // The letter counts the sources of the current part from A = 0, so C needs at least three of
      // them.
      bool byLetter = source.size() == 1 && Form->CurPart && source[0] >= 'A' &&
                      source[0] - 'A' < Form->CurPart->Datas->Count();
      if ((!source.empty() && source[0] == '@') || byLetter) c.TargetCol = FindColumn(Form, source, field);
    } else if (c.ComType == ctVar && c.ArgRefs[0] < 0 && Form->Pars) {
      // An undefined variable keeps ExVar and is searched by name at each evaluation.
      if (TDef* d = Form->Pars->Defs->FindDef(c.Args[0])) {
        c.TargetDef = d;
        c.Exec = ExVarBound;
      }
    }
  }
}

// ---- registry

TFormatStringReestrs::~TFormatStringReestrs() {
  // Each list's destructor would take it out of the registry. The vector is emptied and the flags
  // are cleared first, so the loop does not lose its place.
  std::vector<TFormatCommands*> lists;
  lists.swap(FLists);
  for (TFormatCommands* l : lists) {
    l->FRegistered = false;
    delete l;
  }
}

void TFormatStringReestrs::Register(TFormatCommands* list) { FLists.push_back(list); }

// Lists before index first are left alone, a negative index starts at 0, and a list already bound
// returns at once.
void TFormatStringReestrs::BindFrom(int first) {
  // Binding reports a missing source or field, which ends the run: walk by index, as a report of
  // it may free lists.
  for (std::size_t i = static_cast<std::size_t>(std::max(first, 0)); i < FLists.size(); ++i) FLists[i]->Bind();
}

void TFormatStringReestrs::Remove(TFormatCommands* list) {
  auto it = std::find(FLists.rbegin(), FLists.rend(), list);
  // The base of a reverse iterator points one element further, so it is stepped once more to erase
  // the list that was found.
  if (it != FLists.rend()) FLists.erase(std::next(it).base());
}

// Accepts null, and clears the caller's pointer so that the freed list cannot be reached through
// it. The destructor takes the list out of the form's registry.
void ReleaseFormatCommands(TFormatCommands*& list) {
  delete list;
  list = nullptr;
}

// ---- the compiler

namespace {

// ickSubCom is a command still waiting for its closing bracket; once built it becomes ickFormatCom
// and stands for its whole text.
enum TInterpretComKind : std::uint8_t { ickText, ickFormatCom, ickSubCom, ickSemicol };

// A stretch of the source text or a built command. An end before the start means an empty text;
// Command counts only for ickFormatCom.
struct TInterpretCom {
  TInterpretComKind Kind;
  int TextStart = 0, TextEnd = -1;  // 0-based, inclusive
  int EscapeCount = 0;
  TComTypes ComType = ctNone;
  int Command = -1;  // index in the target list
};

// Reads a text once and appends its commands to the target. Items pile up until a closing bracket
// reduces those after its opening to one command. For "a[TRIMA b ]c" the bracket gives command 0
// with b; at the end command 1 joins it with c, and command 2 puts a in front, giving abc. The
// text is only viewed and must outlive the run.
class TInterpretComs {
 public:
  TInterpretComs(DView text, TFormatCommands* target, char esc, bool escapeLiterals)
      : FText(text), FTarget(target), FEsc(esc), FEscapeLiterals(escapeLiterals),
        FClasses(esc == '^' ? ComCharTypes[1] : ComCharTypes[0]) {}

  void Run() {
    const int n = static_cast<int>(FText.size());
    for (FPos = 0; FPos < n; ++FPos) {
      FNext = ComStateTable[FState][FClasses[static_cast<unsigned char>(FText[static_cast<std::size_t>(FPos)])]];
      // Transition may change FNext, when a bracket turns out to be plain text, and FPos, when a
      // command word is consumed. The state is therefore taken over afterwards.
      Transition();
      FState = FNext;
    }
    FNext = csTerm;
    Transition();
  }

 private:
  void Transition() {
    // A run of text has one item from its first character; its end is set only when the run is
    // left, so nothing happens in between.
    if (FState == csText && FNext == csText) return;
    // An escape belongs to the text around it, so it does not end the run.
    if ((FState == csText || FState == csSlSpec) && FNext != csSlash && !FItems.empty())
      FItems.back().TextEnd = FPos - 1;
    switch (FNext) {
      case csBrackOp: EnterBrackOp(); break;
      case csBrackCl: EnterBrackCl(); break;
      case csSlash:
        if (FState != csText) AddText(FPos);
        break;
      case csSemicol: EnterSemicol(); break;
      case csText: EnterText(); break;
      case csSlSpec:
        // The pair stays in the text and is only counted; Extract drops the escape later. This way
        // "a\[b" is a single item with a count of 1 and reads a[b.
        ++FItems.back().EscapeCount;
        FNext = csText;
        break;
      case csTerm: EnterTerm(); break;
      default: break;
    }
  }

  void AddText(int at) {
    TInterpretCom it;
    it.Kind = ickText;
    it.TextStart = at;
    it.TextEnd = at;
    FItems.push_back(it);
  }
  void EnterText() {
    // After an escape the item exists already: the escape has opened it or stands inside it.
    if (FState != csSlash) AddText(FPos);
  }
  void AsText() {
    // The state must become text as well, so the characters after a bracket or separator without
    // meaning continue the same item. Neighbouring text items are joined later.
    FNext = csText;
    EnterText();
  }

  // The open commands innermost last, with their argument counts so far: kept as a stack so that
  // long runs of brackets and separators cost no search.
  int OpenCommand() const { return FOpen.empty() ? -1 : FOpen.back().first; }
  // Answers for the innermost command only and needs one to be open. The count starts at 1 when
  // the bracket opens, because a command always has a first argument.
  int ArgCountAfter(int) const { return FOpen.back().second; }
  void CloseInnermost() { FOpen.pop_back(); }

  // Compares the words of ComDefs with what follows the bracket, with small letters a to z taken
  // as capitals. When none fits, the bracket is plain text.
  void EnterBrackOp() {
    const std::size_t from = static_cast<std::size_t>(FPos) + 1;
    for (int t = 1; t < ComTypeCount; ++t) {
      const char* w = ComDefs[static_cast<std::size_t>(t)].Word;
      const std::size_t len = std::char_traits<char>::length(w);
      if (from + len > FText.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < len && same; ++k) {
        char ch = FText[from + k];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        same = ch == w[k];
      }
      if (!same) continue;
      TInterpretCom it;
      it.Kind = ickSubCom;
      it.ComType = static_cast<TComTypes>(t);
      // The item covers the bracket and the word, so a command that is given up can become exactly
      // this text again.
      it.TextStart = FPos;
      it.TextEnd = FPos + static_cast<int>(len);
      FItems.push_back(it);
      FOpen.emplace_back(static_cast<int>(FItems.size()) - 1, 1);
      // Skips the word; the loop in Run then steps on to the first character of the arguments.
      FPos += static_cast<int>(len);
      return;
    }
    AsText();
  }

  void EnterSemicol() {
    const int open = OpenCommand();
    // Once all arguments are begun, further separators are text: TRIMA takes one argument, so
    // "[TRIMA a;b]" trims a;b as a whole.
    if (open < 0 || ArgCountAfter(open) >= ComDefs[FItems[static_cast<std::size_t>(open)].ComType].ArgCount) {
      AsText();
      return;
    }
    TInterpretCom it;
    it.Kind = ickSemicol;
    it.TextStart = it.TextEnd = FPos;
    FItems.push_back(it);
    ++FOpen.back().second;
  }

  void EnterBrackCl() {
    const int open = OpenCommand();
    if (open < 0) {
      AsText();
      return;
    }
    // With too few arguments the command is given up: T needs two, so "[T5]" stays as written. The
    // bracket is added as text first, so that Unwind joins it to the rest.
    if (ArgCountAfter(open) != ComDefs[FItems[static_cast<std::size_t>(open)].ComType].ArgCount) {
      AsText();
      Unwind(open);
      return;
    }
    BuildCommand(open);
  }

  void EnterTerm() {
    // A text that ends in an escape has not had its end set, as the escape does not close the run.
    if (FState == csSlash && !FItems.empty()) FItems.back().TextEnd = static_cast<int>(FText.size()) - 1;
    // Commands never closed become text again, the innermost first, so each Unwind finds only
    // finished items behind its own.
    for (int open = OpenCommand(); open >= 0; open = OpenCommand()) Unwind(open);
    if (FItems.empty()) return;
    Reduce(0);
    if (FItems[0].Kind == ickText) {
      TFormatCommand* c = FTarget->Add();
      c->Result = Extract(FItems[0]);
      // Escaped here once: the plain text has not been escaped on the way.
      if (FEscapeLiterals) FTarget->EscapeLiteral(c->Result);
    }
  }

  // The open command and everything after it become text again; finished commands stay.
  void Unwind(int open) {
    // Joins items from the back. In "[L5 [TRIMA b ]" the inner command is built and stays, while
    // the 5 is joined to the opening, so the result is the text "[L5 " followed by b.
    CloseInnermost();
    for (int k = static_cast<int>(FItems.size()) - 1; k > open; --k) {
      TInterpretCom& it = FItems[static_cast<std::size_t>(k)];
      TInterpretCom& prev = FItems[static_cast<std::size_t>(k - 1)];
      if (it.Kind == ickFormatCom) continue;
      // Text after a finished command cannot be joined across it and stands as an item of its own,
      // even if it was a separator.
      if (prev.Kind == ickFormatCom) {
        it.Kind = ickText;
        continue;
      }
      // The two stretches adjoin in the source, so moving the end is enough; the escapes to drop
      // are added up.
      prev.TextEnd = it.TextEnd;
      prev.EscapeCount += it.EscapeCount;
      if (prev.Kind == ickSemicol) prev.Kind = ickText;
      FItems.erase(FItems.begin() + k);
    }
    FItems[static_cast<std::size_t>(open)].Kind = ickText;
  }

  DStr Extract(const TInterpretCom& it) const {
    if (it.TextEnd < it.TextStart) return DStr();
    DStr s(FText.substr(static_cast<std::size_t>(it.TextStart), static_cast<std::size_t>(it.TextEnd - it.TextStart + 1)));
    int left = it.EscapeCount;
    // Drops no more escapes than were counted. The step of the loop passes over the character
    // behind a dropped escape, so an escaped escape is kept as one and not read as the start of a
    // new pair.
    for (std::size_t i = 0; left > 0 && i + 1 < s.size(); ++i) {
      if (s[i] != FEsc) continue;
      const char nx = s[i + 1];
      if (nx == '[' || nx == ']' || nx == ';' || nx == FEsc) {
        s.erase(i, 1);  // the next character is kept and skipped
        --left;
      } else {
        ++i;
      }
    }
    return s;
  }

  DStr Literal(const TInterpretCom& it) const {
    DStr s = Extract(it);
    if (FEscapeLiterals) FTarget->EscapeLiteral(s);
    return s;
  }

  // Reduces the items from first to the end into one item.
  void Reduce(std::size_t first) {
    // Works from the back: neighbouring texts are joined without a command, anything else becomes
    // a concatenation appended after both of its sides.
    while (FItems.size() > first + 1) {
      TInterpretCom b = FItems.back();
      FItems.pop_back();
      TInterpretCom& a = FItems.back();
      if (a.Kind == ickText && b.Kind == ickText) {
        a.TextEnd = b.TextEnd;
        a.EscapeCount += b.EscapeCount;
        continue;
      }
      TFormatCommand* c = FTarget->Add();
      const int index = FTarget->Count() - 1;
      c->Exec = ExConcat;
      if (a.Kind == ickText) c->Args[0] = Literal(a); else c->ArgRefs[0] = a.Command;
      if (b.Kind == ickText) c->Args[1] = Literal(b); else c->ArgRefs[1] = b.Command;
      FoldIfConstant(*c);
      a.Kind = ickFormatCom;
      a.Command = index;
    }
  }

  bool RefsConstant(const TFormatCommand& c) const {
    // A nested command counts as constant only once it has lost its routine.
    for (int r : c.ArgRefs)
      if (r >= 0 && !IsStatic(FTarget->Item(r)->Exec)) return false;
    return c.WidthRef < 0 || IsStatic(FTarget->Item(c.WidthRef)->Exec);
  }

  // Runs the command a single time at compile time and removes its routine, which marks the result
  // as final. The same then becomes possible for commands that use it.
  void FoldIfConstant(TFormatCommand& c) {
    if (!c.Exec || !RefsConstant(c)) return;
    c.Exec(*FTarget, c);
    c.Exec = nullptr;
  }

  void BuildCommand(int open) {
    CloseInnermost();
    // This reference stays valid to the end: the shrinking below does not reallocate, and what is
    // put back never exceeds the former size of the vector.
    TInterpretCom& head = FItems[static_cast<std::size_t>(open)];
    const TComTypes type = head.ComType;
    // Each argument reduced to one item (an empty argument has none).
    std::vector<TInterpretCom> args;
    std::vector<bool> present;
    std::size_t i = static_cast<std::size_t>(open) + 1;
    std::vector<TInterpretCom> rest(FItems.begin() + static_cast<std::ptrdiff_t>(i), FItems.end());
    FItems.resize(i);
    std::vector<TInterpretCom> run;
    // Reduces one argument at the end of FItems, which serves as working space, and takes it off
    // again. An argument without items gets an empty range and so reads as an empty text.
    auto flush = [&]() {
      if (run.empty()) {
        TInterpretCom e;
        e.Kind = ickText;
        e.TextStart = 0;
        e.TextEnd = -1;
        args.push_back(e);
      } else {
        const std::size_t base = FItems.size();
        FItems.insert(FItems.end(), run.begin(), run.end());
        Reduce(base);
        args.push_back(FItems.back());
        FItems.resize(base);
      }
      run.clear();
    };
    for (const TInterpretCom& it : rest) {
      if (it.Kind == ickSemicol)
        flush();
      else
        run.push_back(it);
    }
    // The last argument has no separator behind it and is closed here.
    flush();

    TFormatCommand* c = FTarget->Add();
    const int index = FTarget->Count() - 1;
    c->ComType = type;
    const TComDef& def = ComDefs[type];
    // Holds one bit per argument, set when it is nested: a middle one of three gives binary 010,
    // or 2. Build asks only whether it is zero, which means that all arguments are literal.
    int mask = 0;
    for (std::size_t k = 0; k < args.size(); ++k) {
      const TInterpretCom& a = args[k];
      const bool nested = a.Kind == ickFormatCom;
      mask = (mask << 1) | (nested ? 1 : 0);
      if (nested) {
        if (k == 0 && def.NumericFirst) {
          c->WidthRef = a.Command;
          // Makes the nested command give a number from now on, since WidthOf reads IntResult.
          FTarget->Item(a.Command)->NeedsInt = true;
        } else {
          c->ArgRefs[k] = a.Command;
        }
      } else {
        c->Args[k] = Extract(a);
      }
    }
    FArgsFrom = head.TextEnd + 1;
    Build(*c, index, mask);
    // The opening item now stands for the finished command, so an outer command sees it as one
    // part of an argument.
    head.Kind = ickFormatCom;
    head.Command = index;
  }

  // The width of a literal first argument: "P", "T", "C" or a decimal number.
  static int LiteralWidth(const DStr& s) {
    // A single letter names a width known only at evaluation and gets a negative code; "12" is
    // simply 12.
    if (s.size() == 1) {
      const char ch = UpChar(s[0]);
      if (ch == 'P') return -1;
      if (ch == 'T') return -2;
      if (ch == 'C') return -3;
    }
    return DStrToInt(s);
  }

  // Only literals are treated here; a nested argument comes as its own command made it and would
  // be escaped twice.
  void EscapeArg(TFormatCommand& c, int k) {
    if (FEscapeLiterals && c.ArgRefs[static_cast<std::size_t>(k)] < 0) FTarget->EscapeLiteral(c.Args[static_cast<std::size_t>(k)]);
  }

  // Chooses the routine and decides whether it can run now. All literal arguments with a fixed
  // width give a final result; nested arguments are folded if they are all constant; commands that
  // read data, variables or a wrapped text return early and keep their routine.
  void Build(TFormatCommand& c, int index, int mask) {
    TFormatCommands& l = *FTarget;
    const TComDef& def = ComDefs[c.ComType];
    if (def.NumericFirst && c.WidthRef < 0) c.Width = LiteralWidth(c.Args[0]);
    // Any negative literal width waits for evaluation, where the real widths are known.
    const bool letterWidth = def.NumericFirst && c.WidthRef < 0 && c.Width < 0;
    // The commands whose static result is escaped, and whose runtime forms escape their literals.
    bool escapeResult = false;
    switch (c.ComType) {
      case ctFrame:
        // The frame styles enter the report through the writers' style import; its text is markup.
        l.EscapeTexts = false;
        l.MarkupMode = true;
        c.Exec = ExConcatFrame;
        break;
      case ctLoad: c.Exec = ExLoad; break;
      case ctTrimL: case ctTrimR: case ctTrimA: c.Exec = ExTrim; break;
      case ctIfEmpty:
        if (mask) EscapeArg(c, 1), EscapeArg(c, 2); else escapeResult = true;
        c.Exec = ExIfEmpty;
        break;
      case ctIsNull:
        if (mask) EscapeArg(c, 0), EscapeArg(c, 1); else escapeResult = true;
        c.Exec = ExIsNull;
        break;
      case ctCutRight: c.Exec = ExCutRight; break;
      case ctCutMid: c.Exec = ExCutMid; break;
      case ctConv: c.Exec = ExConv; break;
      case ctCap:
        c.DataDependent = true;
        c.Exec = ExCap;
        break;
      case ctTrunc: case ctLeft: case ctCenter: case ctRight: case ctM:
        // A fixed result is aligned first and escaped afterwards, so the width counts the
        // characters that are seen: an ampersand counts as 1, not as the 5 of its entity. Beside
        // nested arguments or a late width the literal is escaped beforehand.
        if (mask || letterWidth) EscapeArg(c, 1); else escapeResult = true;
        c.Exec = ExAlign;
        break;
      case ctLower: c.Exec = ExLower; escapeResult = true; break;
      case ctUpper: c.Exec = ExUpper; escapeResult = true; break;
      case ctDot: c.Exec = ExDot; escapeResult = true; break;
      case ctStar:
        c.DataDependent = true;
        c.Exec = ExStar;
        if (c.ArgRefs[0] < 0) {
          // Source, field, format and key come upper-cased; the key value keeps its letters.
          c.Ref = ParseColRef(c.Args[0]);
        }
        // Returns before the folding below, since the value changes with the record.
        return;
      case ctFormula:
        c.DataDependent = true;
        if (mask) {
          c.Exec = nullptr;
          // The arguments as written (taken only here: deep nesting must not copy them per level).
          NoField(l.Form, FText.substr(static_cast<std::size_t>(FArgsFrom), static_cast<std::size_t>(FPos - FArgsFrom)));
          return;
        }
        // The expression is compiled once here and only executed for each evaluation.
        c.Formula.reset(CompileExpression(l.Form, c.Args[0]));
        c.Exec = ExFormula;
        return;
      case ctExpStr: c.Exec = ExExpStr; break;
      case ctA: c.Exec = ExA; break;
      case ctW: case ctV:
        c.IsWrap = true;
        c.ByWords = c.ComType == ctW;
        // CutWrapLine compares with capitals, so a small l must be raised here. The copy keeps the
        // source apart from the string being written.
        if (c.ArgRefs[2] < 0) AssignUpper(c.Args[2], DStr(c.Args[2]));
        c.WrapText = c.Args[4];
        // The first line cannot change and becomes the result. A routine remains all the same,
        // because the "&" commands use up WrapWork and the rest must be put back before they run
        // again.
        if (mask == 0 && !letterWidth) {
          c.WrapWork = c.WrapText;
          c.Result = CutWrapLine(l, c, WidthOf(l, c));
          c.WrapText = c.WrapWork;  // the rest, set again at every evaluation
          c.Exec = ExWrapReset;
        } else {
          c.Exec = ExWrap;
        }
        return;
      case ctWVAnd: {
        const DStr name = c.ArgRefs[1] < 0 ? c.Args[1] : DStr();
        // Searches backwards, so the nearest earlier W or V with the same literal name is
        // continued. Without one the error is reported and the command keeps no routine.
        for (int k = index - 1; k >= 0 && c.ArgRefs[1] < 0; --k) {
          const TFormatCommand* w = l.Item(k);
          if (w->IsWrap && w->Args[1] == name) {
            c.WrapIndex = k;
            break;
          }
        }
        if (c.WrapIndex < 0) {
          ReportDalvoError(l.Form, recNoStartForAnd, {}, false);
          return;
        }
        c.Exec = ExWVAnd;
        return;
      }
      case ctFont: BuildFont(c); break;
      case ctPar:
        // In a markup text the FRAME command has switched escaping off; a paragraph or font
        // command switches it on again for what is escaped from here on.
        l.EscapeTexts = l.EscapeTexts || l.MarkupMode;
        c.Exec = ExPar;
        break;
      // Not folded even when the name is literal: the variable may get its value after the text is
      // compiled.
      case ctVar: c.Exec = ExVar; return;
      default: break;
    }
    if (!c.Exec) return;
    if (mask == 0 && !letterWidth) {
      c.Exec(l, c);
      c.Exec = nullptr;
      if (escapeResult && FEscapeLiterals) l.EscapeLiteral(c.Result);
      return;
    }
    // Nested arguments that are all fixed can still be folded; a width that waits for evaluation
    // cannot.
    if (!letterWidth) FoldIfConstant(c);
  }

  // The frame's text with its styles taken into the report's tables and style list.
  static void ExConcatFrame(TFormatCommands& l, TFormatCommand& c) {
    c.Result = Val(l, c, 1);
    if (TRF* f = l.Form) ImportFrameStyles(f->RepType, c.Result, Val(l, c, 0), f->Colors, f->TextSizes, f->CellStyles);
  }

  void BuildFont(TFormatCommand& c) {
    TFormatCommands& l = *FTarget;
    l.HasFont = true;
    l.EscapeTexts = l.EscapeTexts || l.MarkupMode;
    // Escaped by the list's current switch and not by the compiler's own setting, as the line
    // above may just have turned it on.
    if (c.ArgRefs[1] < 0) l.EscapeLiteral(c.Args[1]);
    c.Exec = ExFont;
    const TRepType type = l.Form ? l.Form->RepType : rtNone;
    // This also covers a list without a form, so SpanAround can use the form without a check.
    if (!HtmlLike(type) && type != rtRTF) return;  // other outputs: the text unchanged
    if (c.ArgRefs[0] >= 0) {
      c.Exec = ExFontRun;  // the markup of a nested style is made at evaluation
      l.FontAtRun = l.FontAtRun || l.OwnDocument;  // and so are the document's tables
      return;
    }
    SpanAround(l, c.Args[0], c.Before, c.After);
  }

  // The style's markup before and after a text (the marker byte never occurs in a style).
  static void SpanAround(TFormatCommands& l, DView style, DStr& before, DStr& after) {
    if (l.OwnDocument) {
      l.RegisterFont(style, before, after);
      return;
    }
    TRF* rf = l.Form;
    // The span is made around a single marker byte and split there, which gives the opening and
    // the closing part. If the byte is missing, the whole span goes in front and nothing behind.
    const DStr span = StyledSpan(rf->RepType, style, "\x01", rf->Colors, rf->TextSizes, rf->TextStyles);
    const std::size_t at = span.find('\x01');
    before = span.substr(0, at);
    after = at == DStr::npos ? DStr() : span.substr(at + 1);
  }

  static void ExFontRun(TFormatCommands& l, TFormatCommand& c) {
    // Before and After are made anew for each evaluation, because the nested style may differ from
    // one record to the next.
    SpanAround(l, Val(l, c, 0), c.Before, c.After);
    ExFont(l, c);
  }

  DView FText;
  TFormatCommands* FTarget;
  char FEsc;
  bool FEscapeLiterals;
  const std::array<TComCharTypes, 256>& FClasses;
  std::vector<TInterpretCom> FItems;
  std::vector<std::pair<int, int>> FOpen;  // item index, arguments so far
  int FArgsFrom = 0;  // where the arguments of the command being built start
  TComStates FState = csStart, FNext = csStart;
  int FPos = 0;
};

}  // namespace

// Returns null for an empty text. Otherwise the caller may delete the list at any time, as its
// destructor signs it off; a list not deleted is freed with the form's registry.
TFormatCommands* CompileFormatString(DView text, TRF* form, bool escape, bool markup, bool altEscape,
                                     bool rtfWrapper, bool utf8) {
  if (text.empty()) return nullptr;
  auto* list = new TFormatCommands(form);
  try {
    // The modes must be set before the parser runs, since constant commands are evaluated and
    // escaped while it is reading.
    list->Utf8Mode = utf8;
    list->EscapeTexts = escape;
    list->MarkupMode = markup;
    // Only a text that becomes an RTF document of its own may number fonts and colours in tables
    // of its own: inside a report's document they must be the report's.
    list->OwnDocument = markup && rtfWrapper && form && form->RepType == rtRTF;
    bool use = false;
    GetLineBreakMarkup(form ? form->RepType : rtNone, escape, use, list->BreakMarkup, list->BreakIsBR);
    TInterpretComs parser(text, list, altEscape ? '^' : '\\', escape);
    parser.Run();
    list->PreEvaluated = false;
    if (list->OwnDocument && list->HasFont) {
      if (list->FontAtRun) {
        // The tables are known once the styles of this evaluation are registered: last.
        const int last = list->Count() - 1;
        TFormatCommand* c = list->Add();
        c->ArgRefs[0] = last;
        c->Exec = ExRTFDocument;
      } else {
        // All styles were known at compile time, so the tables are fixed text. They are added
        // without escaping, as their braces are RTF itself.
        list->AddText("{\\rtf " + list->BuildFontTable(), true, false);
        list->AddText("}", false, false);
      }
    }
  } catch (...) {
    delete list;
    throw;
  }
  return list;
}

// For texts used once: compiles, binds, evaluates and frees the list, also when an exception
// passes through.
DStr EvaluateFormatString(DView text, TRF* form, bool preferColumns, int colIndex, int cellWidth, int rowIndex,
                          bool escape, bool markup) {
  TFormatCommands* list = CompileFormatString(text, form, escape, markup, false, true, false);
  if (!list) return DStr();
  // The page as laid out now, and the column's width on it; 10 before any layout.
  int pageWidth = 0, columnWidth = 10;
  // Without pages both defaults stay; a column index outside the current part keeps the column
  // width of 10.
  if (form && form->HPages && form->HPages->Count() > 0) {
    pageWidth = form->HPages->GetItem(0)->Width;
    if (form->CurPart && colIndex >= 0 && colIndex < form->CurPart->Cols->Count())
      columnWidth = form->CurPart->Cols->GetItem(colIndex)->Width;
  }
  DStr r;
  try {
    list->Bind();
    r = list->Evaluate(pageWidth, columnWidth, cellWidth, preferColumns, nullptr, rowIndex);
  } catch (...) {
    delete list;
    throw;
  }
  delete list;
  return r;
}

// The caller must keep the returned pointer, since a missing list is created here. In that case
// the text is compiled and brackets in it can be commands; added to an existing list it is taken
// literally.
TFormatCommands* AddTextToFormatString(TFormatCommands* list, DView text, TRF* form, bool atFront) {
  if (!list) return CompileFormatString(text, form, false, false, false, true, false);
  list->AddText(text, atFront);
  return list;
}

DStr ExpandArgFormatString(TRF* form, DView text) {
  // Most arguments hold neither a command nor an escape: they pass through untouched.
  if (text.find('[') == DView::npos && text.find('\\') == DView::npos) return DStr(text);
  return EvaluateFormatString(text, form, false, -1, 0, -1, false, false);
}

std::string ReportFloatText(double v) {
  // The process-wide settings: SEPARATORDECIMAL's separator while a run sets one, else the program's.
  return FloatToStrF(v, TFloatFormat::ffGeneral, 15, 0, FormatSettings);
}

// The first source that applies gives the text: a prepared pack text, the column's format
// sections, a total, then the current value with its null text, replacement or type format. A
// level below 0 means an ordinary cell and no total.
void ColValueTextTo(DStr& out, TRF* form, TCol* col, DView format, int cellWidth, int rowIndex, bool useFormat,
                    int level, int rows, bool escape) {
  // Written for every cell of every record: the value is converted once, into out's own buffer.
  if (col->PackTextReady && level < 0) {
    out = col->PackText;
    EscapeOutputText(form, out);
    return;
  }
  if (useFormat && col->BodyProp.FormatSections) {
    TCol* const saved = form->CurCol;
    form->CurCol = col;
    // Puts the current column back through a destructor, so it is restored even when the
    // evaluation throws.
    struct TRestore {
      TRF* F;
      TCol* C;
      ~TRestore() { F->CurCol = C; }
    } restore{form, saved};
    out = col->BodyProp.FormatSections->Evaluate(cellWidth, col->Width, cellWidth, true, col, rowIndex);
    return;
  }
  Variant total;
  // Stays empty for a column without a shown total, and the line below then falls back to the
  // column's current value.
  if (level >= 0 && col->TotalType != ttNone && col->TotalType != ttCalcNotShow)
    total = Variant(col->GetOwnTotal(level, rows));
  const Variant& v = level >= 0 && !total.IsEmpty() ? total : *col->ValueRef;
  // No value at all (a blank row) shows nothing; a Null value its NULL text.
  if (v.IsEmpty()) {
    out.clear();
    return;
  }
  if (v.IsNull()) {
    out = col->NullText;
    return;
  }
  if (const DStr* replacement = col->ReplacementFor(v)) {
    out = *replacement;
    return;
  }
  switch (FieldTypeKind(col->FieldKind)) {
    case ftInteger: {
      // The longest 64-bit number has a sign and 19 digits, so 24 characters always suffice and
      // the conversion cannot fail.
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, v.AsInt64()).ptr;
      out.assign(digits, static_cast<std::size_t>(end - digits));
      return;
    }
    case ftBoolean: out = v.AsBoolean() ? col->TrueText : col->FalseText; return;
    case ftFloat: {
      // A format given by the caller goes before the column's own; dates below follow the same
      // order.
      const DView f = format.empty() ? DView(col->FloatFormat) : format;
      if (!f.empty()) {
        AssignToDStr(out, FormatFloat(Utf8(f), v.AsDouble()));
        return;
      }
      // Without a format: the general form with 15 significant digits and the decimal separator
      // in force (a money column keeps 12345678,91; a total of 0.1 and 0.2 reads 0,3).
      AssignToDStr(out, ReportFloatText(v.AsDouble()));
      return;
    }
    case ftDateTime: {
      const DView f = format.empty() ? DView(col->DateFormat) : format;
      AssignToDStr(out, f.empty() ? DateTimeToStr(v.AsDateTime()) : FormatDateTime(Utf8(f), v.AsDateTime()));
      return;
    }
    default:
      if (v.IsString())
        AssignToDStr(out, v.StringRef());
      else
        out = VarToText(v);
      // General texts are the data's own: escaped for markup (the texts above are the script's).
      if (escape) EscapeOutputText(form, out);
  }
}

DStr ColValueText(TRF* form, TCol* col, DView format, int cellWidth, int rowIndex, bool useFormat, int level,
                  int rows) {
  DStr text;
  ColValueTextTo(text, form, col, format, cellWidth, rowIndex, useFormat, level, rows);
  return text;
}

namespace {

// The column's value reference and the run form's current column point at the value for the
// duration, as the column's formatter reads them.
class TPointColumnAt {
 public:
  // Both old values are saved before the body replaces them, and nested objects restore them in
  // reverse order. The value must outlive this object.
  TPointColumnAt(TRF* form, TCol* col, Variant* value)
      : FForm(form), FCol(col), FSavedRef(col->ValueRef), FSavedCol(form->CurCol) {
    col->ValueRef = value;
    form->CurCol = col;
  }
  ~TPointColumnAt() {
    FCol->ValueRef = FSavedRef;
    FForm->CurCol = FSavedCol;
  }
  TPointColumnAt(const TPointColumnAt&) = delete;
  TPointColumnAt& operator=(const TPointColumnAt&) = delete;

 private:
  TRF* FForm;
  TCol* FCol;
  Variant* FSavedRef;
  TCol* FSavedCol;
};

// A compiled text of a pack definition is shared read-only by the copies of its column; an
// evaluation only refreshes the results it keeps.
DStr EvaluatePackText(const TFormatCommands& text, TCol* col, int row) {
  // The column's width is passed for page, column and cell alike, so the letters P, T and C all
  // mean the same here. The results are written into the shared list, so two evaluations of it
  // must not overlap.
  return const_cast<TFormatCommands&>(text).Evaluate(col->Width, col->Width, col->Width, true, col, row);
}

}  // namespace

DStr TColPackFormatter::Item(const Variant& value, const TFormatCommands* itemFormat) {
  if (!itemFormat) return Total(value);
  // The column needs a pointer to a value it could change, so it gets a copy. It is declared
  // before the guard and therefore still exists when the guard puts the old reference back.
  Variant v = value;
  TPointColumnAt at(FForm, FCol, &v);
  return EvaluatePackText(*itemFormat, FCol, FRow);
}

// Shows the value as the column would show it in a cell, with its own formats, but without
// escaping the general texts.
DStr TColPackFormatter::Total(const Variant& value) {
  Variant v = value;
  TPointColumnAt at(FForm, FCol, &v);
  DStr text;
  ColValueTextTo(text, FForm, FCol, DView(), FCol->Width, FRow, true, -1, 0, false);
  return text;
}

DStr TColPackFormatter::Eval(const TFormatCommands& text) {
  // The column keeps its own value; the guard only makes it the current one for the time of the
  // evaluation.
  TPointColumnAt at(FForm, FCol, FCol->ValueRef);
  return EvaluatePackText(text, FCol, FRow);
}

// Hands the expander to the format unit as a function pointer; it has to run before arguments with
// commands can be expanded through that hook.
void InitDalvoFormatUnit() { SetFormatExpander(ExpandArgFormatString); }

}  // namespace qor
