/*
 * Turns the page, constraint, mask and row-height keys into settings on the horizontal pages, the
 * current part and the run form. Simple keys store their value at once. HEADER, FOOTER and
 * ROWHEIGHT instead park their arguments in Pending fields, let sub-keys refine them, and commit
 * in their Finish function if the format filter fits the report. FinishPage runs after the
 * sub-keys of PAGE and fills whatever they left unset. Lengths pass through KeyLength, which
 * depends on the part's current CharWidth.
 */
#include "reports/language/qordalvo_pagekeys.h"

#include <algorithm>
#include <cmath>

#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_pages.h"

namespace qor {

namespace {

// A twip is 1/1440 inch and an inch is 25.4 mm, so a millimetre is about 56.69 twips.
constexpr double TwipsPerMM = 1440.0 / 25.4;

// Held to the 32-bit range: a length past it is the nearest one that fits.
std::int32_t Truncated(double v) {
  // NaN and infinity have no integer value and the cast would be undefined, so they become 0.
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

std::int32_t MMToTwips(double mm) { return Truncated(mm * TwipsPerMM); }

// A limit of CONSTRAINT: the count, kept only with WRAP.
std::int32_t Limit(TRF* rf) {
  // Both arguments are taken even when the limit is then dropped, which keeps the argument
  // position right. Without WRAP the result is -1.
  const std::int32_t n = DStrToInt(TrimmedBlanks(rf->NextArg()));  // EConvertError ends the run
  return UpperStr(TrimmedBlanks(rf->NextArg())) == "WRAP" ? n : -1;
}

// PAPERWIDTH and PAPERHEIGHT name a paper of the table when they match one of its rows upright.
void MatchPaper(THDalvoPages* p) {
  // The table is in hundredths of a millimetre, so both sides are compared in whole millimetres,
  // which absorbs the twip rounding. For example 11905 twips / 56.69 rounds to 210, and 210 * 100
  // equals a row width of 21000. Without a match the code and orientation stay as they were.
  const long w = std::lround(p->PaperWidth / TwipsPerMM), h = std::lround(p->PaperHeight / TwipsPerMM);
  for (const TPaperSize& s : PaperSizes)
    if (w * 100 == s.Width && h * 100 == s.Height) {
      p->PaperCode = s.Code;
      p->Landscape = p->PaperWidth > p->PaperHeight;
      return;
    }
}

}  // namespace

// Character units are converted with the CharWidth in force at this moment, so a CHARWIDTH that
// runs later does not alter lengths already stored.
std::int32_t KeyLength(TRF* rf, DView text, TMeasUnit defUnit, TMeasUnit toUnit) {
  return Truncated(StrToMeasure(TrimmedBlanks(text), defUnit, toUnit, rf->CurPart->CharWidth));
}

void FinishPage(TRF* rf) {
  THDalvoPages* p = rf->HPages;
  // A negative size or margin means not set. The defaults are 210 by 297 mm paper with margins of
  // 30, 20, 15 and 20 mm for left, top, right and bottom.
  if (p->PaperWidth < 0) p->PaperWidth = MMToTwips(210);
  if (p->PaperHeight < 0) p->PaperHeight = MMToTwips(297);
  TMargs& m = p->PageMargins;
  if (m.Left < 0) m.Left = static_cast<std::int16_t>(MMToTwips(30));
  if (m.Top < 0) m.Top = static_cast<std::int16_t>(MMToTwips(20));
  if (m.Right < 0) m.Right = static_cast<std::int16_t>(MMToTwips(15));
  if (m.Bottom < 0) m.Bottom = static_cast<std::int16_t>(MMToTwips(20));
  // MaxPageWidth marks a page width that no key gave. It is derived last because it needs the
  // final paper and margins: with the defaults 11905 - 1700 - 850 = 9355 twips, then converted to
  // the output unit.
  if (p->PageWidth == THDalvoPages::MaxPageWidth)
    p->PageWidth = Truncated(ConvertMeasure(muTwip, rf->OutputUnit, rf->CurPart->CharWidth,
                                            static_cast<double>(p->PaperWidth) - m.Left - m.Right));
}

void DoPageWidth(TRF* rf) { rf->HPages->PageWidth = KeyLength(rf, rf->NextArg(), muChar, rf->OutputUnit); }

void DoPageConstraint(TRF* rf) {
  // The value -2 differs from the -1 that MAXWIDTH stores without WRAP. A word that is not true
  // leaves MaxWidth alone.
  if (IsTrueWord(TrimmedBlanks(rf->NextArg()))) rf->HPages->MaxWidth = -2;
}

void DoPaper(TRF* rf) {
  const DStr name = UpperStr(TrimmedBlanks(rf->NextArg()));
  for (const TPaperSize& s : PaperSizes)
    if (name == s.Name) {
      THDalvoPages* p = rf->HPages;
      // Rounded here, while MMToTwips truncates: 21000 gives 210 mm and 11906 twips, not 11905. An
      // unknown paper name changes nothing.
      p->PaperWidth = static_cast<std::int32_t>(std::lround(s.Width / 100.0 * TwipsPerMM));
      p->PaperHeight = static_cast<std::int32_t>(std::lround(s.Height / 100.0 * TwipsPerMM));
      p->PaperCode = s.Code;
      return;
    }
}

void DoPaperWidth(TRF* rf) {
  rf->HPages->PaperWidth = KeyLength(rf, rf->NextArg(), muMM, muTwip);
  MatchPaper(rf->HPages);
}

void DoPaperHeight(TRF* rf) {
  rf->HPages->PaperHeight = KeyLength(rf, rf->NextArg(), muMM, muTwip);
  MatchPaper(rf->HPages);
}

void DoLandscape(TRF* rf) {
  THDalvoPages* p = rf->HPages;
  p->Landscape = IsTrueWord(TrimmedBlanks(rf->NextArg()));
  // Swaps the sides only when they disagree with the wanted orientation, so repeating the key does
  // no harm. Paper of 11906 by 16838 is upright, so a true word swaps it and a false word leaves
  // it. It acts on the sizes set so far, so a paper key that runs later overwrites the result.
  const bool upright = p->PaperWidth < p->PaperHeight;
  if (upright == p->Landscape) std::swap(p->PaperWidth, p->PaperHeight);
}

void DoThrough(TRF* rf) {
  const DStr text = rf->NextArg();
  if (text.empty()) return;
  int pos = 1;
  DStr item;
  bool more = true;
  while (more) {
    // The last item arrives together with a false result, so it is stored before the loop ends.
    more = NextToken(item, text, pos, ',');
    rf->HPages->Through.push_back(TrimmedBlanks(item));
  }
}

void DoTogether(TRF* rf) {
  const DStr text = rf->NextArg();
  const std::size_t comma = text.find(',');
  // Only the first comma splits: "A,B" gives the pair A and B, and "A" alone gives A with an empty
  // last name.
  const DStr first = TrimmedBlanks(DView(text).substr(0, comma));
  const DStr last = comma == DStr::npos ? DStr() : TrimmedBlanks(DView(text).substr(comma + 1));
  rf->HPages->Together.emplace_back(first, last);
}

void DoEmpty(TRF* rf) {
  // The two arguments are read in separate statements because C++ does not fix the order in which
  // call arguments are evaluated.
  DStr fields = rf->NextArg();
  DStr values = rf->NextArg();
  rf->HPages->Empty.emplace_back(std::move(fields), std::move(values));
  rf->CurPart->HasEmptyRowRules = true;
}

void DoMirror(TRF* rf) { rf->MirrorMargins = true; }

// Clears the filter and the spacing left by an earlier key, then waits for the sub-keys.
// FinishHeader or FinishFooter commits the result.
void DoHeader(TRF* rf) {
  rf->PendingPageFormat = rtNone;
  rf->PendingPageSpace = -1;
  rf->PendingPageText = rf->NextArg();
}

// Header and footer share the same pending fields, so one must be finished before the other
// starts.
void DoFooter(TRF* rf) { DoHeader(rf); }

namespace {
// A header or footer given for every format or for the report's own.
bool PendingPageTextApplies(TRF* rf) { return rf->PendingPageFormat == rtNone || rf->PendingPageFormat == rf->RepType; }
}  // namespace

void FinishHeader(TRF* rf) {
  if (!PendingPageTextApplies(rf)) return;
  rf->HPages->HeaderText = rf->PendingPageText;
  // A negative spacing means the sub-key was not given, and the earlier HeaderSpace is kept.
  if (rf->PendingPageSpace >= 0) rf->HPages->HeaderSpace = rf->PendingPageSpace;
}

void FinishFooter(TRF* rf) {
  if (!PendingPageTextApplies(rf)) return;
  rf->HPages->FooterText = rf->PendingPageText;
  if (rf->PendingPageSpace >= 0) rf->HPages->FooterSpace = rf->PendingPageSpace;
}

void DoOutputFormatFor(TRF* rf) { rf->PendingPageFormat = RepTypeOfWord(TrimmedBlanks(rf->NextArg())); }

void DoHeaderSpace(TRF* rf) { rf->PendingPageSpace = MmToTwips(TrimmedBlanks(rf->NextArg())); }

void DoMaxWidth(TRF* rf) {
  // The width is read before the WRAP word, in script order. Without WRAP it is discarded and -1
  // is stored.
  const std::int32_t w = KeyLength(rf, rf->NextArg(), rf->ScriptUnit, rf->OutputUnit);
  rf->HPages->MaxWidth = UpperStr(TrimmedBlanks(rf->NextArg())) == "WRAP" ? w : -1;
}

void DoMaxCols(TRF* rf) { rf->HPages->MaxCols = Limit(rf); }
void DoMaxMaskCols(TRF* rf) { rf->HPages->MaxMaskCols = Limit(rf); }

// Items at "," not preceded by a backslash; "w(n)" repeats a width n times; an empty item gives
// no width (-1). Widths are characters in text output, else twips (millimetres unless a unit).
void DoMaskWidthes(TRF* rf) {
  // In text output "10(2),,5" gives the widths 10, 10, -1, 5. The list replaces any earlier one,
  // and a comma at the end adds one more -1.
  const DStr text = TrimmedBlanks(rf->NextArg());
  std::vector<std::int32_t>& widths = rf->CurPart->MaskWidthes;
  widths.clear();
  if (text.empty()) return;
  const bool chars = rf->RepType == rtText;
  std::size_t from = 0;
  for (;;) {
    std::size_t end = from;
    while (end < text.size() && !(text[end] == ',' && (end == 0 || text[end - 1] != '\\'))) ++end;
    DView item = DView(text).substr(from, end - from);
    int count = 1;
    if (const std::size_t open = item.find('('); open != DView::npos) {
      const std::size_t close = item.find(')', open + 1);
      std::int32_t n = 1;
      // A missing closing bracket or an unreadable count means once. A count of zero or less adds
      // no width at all.
      if (close == DView::npos || !DTryStrToInt(TrimmedBlanks(item.substr(open + 1, close - open - 1)), n)) n = 1;
      // A repeat count is bounded: the widths are one entry per mask column.
      count = std::clamp<std::int32_t>(n, 0, TCol::MaxCellCount);
      item = item.substr(0, open);
    }
    const DStr trimmed = TrimmedBlanks(item);
    const std::int32_t w = trimmed.empty() ? -1 : KeyLength(rf, trimmed, chars ? muChar : muMM, chars ? muChar : muTwip);
    widths.insert(widths.end(), static_cast<std::size_t>(count), w);
    if (end >= text.size()) break;
    from = end + 1;
  }
}

namespace {

// "a-b" or "n" items at ","; an item that does not read so is passed over.
void SetMaskRanges(TValOnDiaps*& list, DView text, int value) {
  // The list is made on first use and kept, so later keys add their ranges to the earlier ones.
  if (!list) list = New<TValOnDiaps>();
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const DView item = text.substr(from, comma == DView::npos ? DView::npos : comma - from);
    // The search starts at the second character, so a leading minus is read as a sign: "2-5" is a
    // range, "-3" a single number.
    const std::size_t dash = item.find('-', 1);
    std::int32_t a = 0, b = 0;
    // A single number becomes a range from itself to itself.
    const bool read = dash == DView::npos
                          ? DTryStrToInt(TrimmedBlanks(item), a) && (b = a, true)
                          : DTryStrToInt(TrimmedBlanks(item.substr(0, dash)), a) &&
                                DTryStrToInt(TrimmedBlanks(item.substr(dash + 1)), b);
    if (read) list->SetRange(a, b, value);
    if (comma == DView::npos) break;
    from = comma + 1;
  }
}

}  // namespace

void DoMaskLevels(TRF* rf) {
  const DStr cols = rf->NextArg();
  // The columns come first in the script, so they are read before the level.
  const std::int32_t level = DStrToInt(TrimmedBlanks(rf->NextArg()));  // EConvertError ends the run
  SetMaskRanges(rf->CurPart->MaskLevels, cols, level);
}

void DoMaskCols(TRF* rf) {
  const DStr cols = rf->NextArg();
  SetMaskRanges(rf->CurPart->MaskShown, cols, BoolArgWordToBool(TrimmedBlanks(rf->NextArg()), true) ? 1 : 0);
}

// The columns are held for the HORSEP and VERSEP sub-keys, and each of those adds its own rule for
// them.
void DoIfMoreLines(TRF* rf) { rf->PendingIfMoreLinesCols = rf->NextArg(); }

namespace {
void AddIfMoreLinesRule(TRF* rf, bool sides) {
  const std::int32_t count = DStrToInt(TrimmedBlanks(rf->NextArg()));  // EConvertError ends the run
  const DStr first = rf->NextArg();
  const DStr second = rf->NextArg();
  rf->CurPart->IfMoreLines->AddRule(rf->PendingIfMoreLinesCols, sides, count, first, second);
}
}  // namespace

void DoHorSep(TRF* rf) { AddIfMoreLinesRule(rf, true); }
void DoVerSep(TRF* rf) { AddIfMoreLinesRule(rf, false); }

// The rule is built only in FinishRowHeight, since a FOR sub-key may still set the format. The
// filter field is the one headers and footers use, so it is reset here.
void DoRowHeight(TRF* rf) {
  rf->PendingPageFormat = rtNone;
  rf->PendingRowHeightCodes = rf->NextArg();
  rf->PendingRowHeightCondition = rf->NextArg();
  rf->PendingRowHeightValue = rf->NextArg();
}

namespace {
// "*" every layer; a layer word, with "+n" its line n + 1 (no or a bad n: every line); anything
// else a sheet row number. A leading "-" excludes the rows the code names.
TRF::TRowId ReadRowCode(DView code) {
  TRF::TRowId id;
  if (!code.empty() && code[0] == '-') {
    id.Exclude = true;
    code.remove_prefix(1);
  }
  const std::size_t plus = code.find('+');
  const DView word = code.substr(0, plus);
  if (word == "*") return id;
  int ignored = 0;
  const TGroupLayer layer = StrToGroupLayer(word, ignored);
  if (layer == glNone) {
    id.Layer = glNone;
    // The whole code is read as a number, including any plus part, and an unreadable one gives row
    // 0.
    id.Line = DStrToIntDef(code, 0);
    return id;
  }
  id.Layer = layer;
  std::int32_t n = -1;
  if (plus != DView::npos && DTryStrToInt(code.substr(plus + 1), n) && n >= 0) id.Line = n + 1;
  return id;
}
}  // namespace

void FinishRowHeight(TRF* rf) {
  if (rf->PendingPageFormat == rtNone || rf->PendingPageFormat == rf->RepType) {
    TRF::TRowHeightRule rule;
    std::vector<DStr> codes;
    SplitToStrings(codes, rf->PendingRowHeightCodes, ',');
    for (const DStr& c : codes) {
      const TRF::TRowId id = ReadRowCode(TrimmedBlanks(c));
      // Tells the part that some rule singles out one line of a layer; sheet row numbers do not
      // count.
      if (id.Layer != glNone && id.Line > 0) rf->CurPart->SingleLineRowHeights = true;
      rule.Codes.push_back(id);
    }
    // Exclusions are tried first: a row they name is passed over whatever the others say.
    std::stable_partition(rule.Codes.begin(), rule.Codes.end(), [](const TRF::TRowId& id) { return id.Exclude; });
    // An empty condition or height leaves that field of the rule at its default. Heights are kept
    // in millimetres, not twips.
    const DStr condition = TrimmedBlanks(rf->PendingRowHeightCondition);
    if (!condition.empty()) rule.Condition = ShareCode(CompileExpression(rf, condition));
    const DStr height = TrimmedBlanks(rf->PendingRowHeightValue);
    if (!height.empty()) rule.Height = KeyLength(rf, height, muMM, muMM);
    rf->RowHeightRules.push_back(std::move(rule));
  }
  // Cleared even when the filter rejected the rule, so no text carries over.
  rf->PendingRowHeightCodes.clear();
  rf->PendingRowHeightCondition.clear();
  rf->PendingRowHeightValue.clear();
}

void DoAscii(TRF* rf) { rf->CurPart->DosCodePage = true; }

void DoCharWidth(TRF* rf) {
  const DStr w = UpperStr(TrimmedBlanks(rf->NextArg()));
  std::int32_t twips = 0;
  if (w == "NORMAL") {
    twips = 148;
  } else if (w == "CONDENSED") {
    twips = 89;
  } else {
    double mm = 0;
    // Any other word is read as millimetres: 2.5 gives 141 twips. An unreadable word leaves 0, and
    // the test below then keeps the earlier width.
    if (TryStrToFloatDot(w, mm)) twips = MMToTwips(mm);
  }
  // Less than a twip would divide every conversion between characters and twips by zero.
  if (twips >= 1) rf->CurPart->CharWidth = twips;
}

}  // namespace qor
