#pragma once
// Format strings: report texts with commands in square brackets ("[R12;[*A.SUMMA]]"). A string is
// compiled once into a list of commands, bound once to the report's sources, columns and
// variables, and evaluated for every cell. Commands whose arguments are all constant are folded
// at compile time; a command reads a nested command's result through its index in the list, so
// nothing constant is copied or allocated again per evaluation.
//
// Ownership: every list registers itself with its run form's registry; a holder frees its list
// with ReleaseFormatCommands (or delete), which takes it out of the registry, and the registry
// frees what is still registered when the run form goes. So each list is freed exactly once.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/model/qordalvo_pack.h"

namespace qor {

class TRF;
class TCol;
class TDef;
class TDalvoData;
class TDalvoField;
class TCompileCode;
class TRepColors;
class TFormatCommands;
class TFormatCommand;

enum TComTypes : std::uint8_t {
  ctNone, ctFrame, ctLoad, ctTrimL, ctTrimR, ctTrimA, ctIfEmpty, ctIsNull, ctCutRight, ctCutMid,
  ctConv, ctCap, ctTrunc, ctLeft, ctCenter, ctRight, ctM, ctLower, ctUpper, ctDot, ctStar,
  ctFormula, ctExpStr, ctA, ctW, ctV, ctWVAnd, ctFont, ctPar, ctVar
};
constexpr int ComTypeCount = 30;

enum TComStates : std::uint8_t { csStart, csBrackOp, csBrackCl, csSlash, csSemicol, csText, csSlSpec, csTerm };
enum TComCharTypes : std::uint8_t { cctBrackOp, cctBrackCl, cctSlash, cctSemicol, cctText, cctTerm };

struct TComDef {
  const char* Word;
  std::int8_t ArgCount;
  bool NumericFirst;  // the first argument is a width
};
extern const std::array<TComDef, ComTypeCount> ComDefs;
// The two byte-class tables (normal: "\" escapes; alternative: "^" escapes) and the state table.
extern const std::array<std::array<TComCharTypes, 256>, 2> ComCharTypes;
extern const TComStates ComStateTable[8][6];

using TFormatExec = void (*)(TFormatCommands& list, TFormatCommand& cmd);

constexpr int FormatMaxArgs = 6;

class TFormatCommand {
 public:
  TComTypes ComType = ctNone;
  TFormatExec Exec = nullptr;  // nullptr: a constant, Result is final
  DStr Result;
  std::int32_t IntResult = 0;
  bool NeedsInt = false;
  std::array<DStr, FormatMaxArgs> Args;
  std::array<std::int32_t, FormatMaxArgs> ArgRefs{-1, -1, -1, -1, -1, -1};  // command indices
  std::int32_t Width = 0;     // -1 "P", -2 "T", -3 "C"
  std::int32_t WidthRef = -1;  // index of the command giving the width
  std::int32_t WrapIndex = -1;
  std::shared_ptr<TCompileCode> Formula;  // shared between lists by Assign
  bool IsWrap = false, ByWords = false;
  DStr WrapText, WrapWork;  // W and V: the full text and what is left of it
  DStr Before, After;       // F: the markup around the text
  bool Bound = false, HasField = false, HasColumn = false, DataDependent = false, NamedSource = false;
  TCol* TargetCol = nullptr;
  TDef* TargetDef = nullptr;
  TDalvoField* Field = nullptr;
  TDalvoField* KeyField = nullptr;
  TDalvoData* Source = nullptr;
  TColRef Ref;  // "*" with a literal reference: its parts, upper-cased
};

class TFormatCommands {
 public:
  explicit TFormatCommands(TRF* form);
  ~TFormatCommands();
  TFormatCommands(const TFormatCommands&) = delete;
  TFormatCommands& operator=(const TFormatCommands&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TFormatCommand* Item(int i) const { return FItems[static_cast<std::size_t>(i)].get(); }
  TFormatCommand* Add();

  void Bind();
  DStr Evaluate(int pageWidth, int columnWidth, int cellWidth, bool preferColumns, TCol* contextColumn,
                int rowIndex);
  void PreEvaluate(bool preferColumns, TCol* contextColumn, int rowIndex);
  DStr Reevaluate(int pageWidth, int columnWidth, int cellWidth);
  // Literal text before or after the result; escape false: markup, taken as it is.
  void AddText(DView text, bool atFront, bool escape = true);
  // Copies the commands of source; references stay within this list (they are indices).
  void Assign(const TFormatCommands& source);
  void Unregister();
  // The last command's result (empty for an empty list).
  const DStr& LastResult() const;
  // One literal text for the output: escaped for HTML-like or RTF output when EscapeTexts is set.
  void EscapeLiteral(DStr& text) const;
  // A text that is an RTF document of its own (markup mode with the wrapper) numbers its fonts and
  // colours in its own tables: the RTF group that opens a span style there, and its end.
  void RegisterFont(DView style, DStr& open, DStr& close);
  // The colour and font tables of such a document ("{\colortbl...}{\fonttbl...}").
  DStr BuildFontTable() const;

  bool EscapeTexts = false;
  bool MarkupMode = false;
  bool HasFont = false;
  bool FontAtRun = false;
  std::int32_t ColumnWidth = 0, CellWidth = 0, PageWidth = 0;
  bool PreferColumns = false;
  DStr BreakMarkup;
  bool BreakIsBR = false;
  TCol* ContextColumn = nullptr;
  std::int32_t RowIndex = -1;
  TRF* Form;
  bool PreEvaluated = false;
  bool Bound = false;
  bool Utf8Mode = false;
  // The list's own RTF tables (markup mode); font 0 is the run form's default font.
  std::unique_ptr<TRepColors> Colors;
  std::vector<DStr> Fonts{DStr()};
  // Decided once at compile time: F numbers its fonts in Colors and Fonts, and the result is
  // wrapped into "{\rtf ...}" (markup and wrapper asked for, RTF output).
  bool OwnDocument = false;

 private:
  friend class TFormatStringReestrs;
  void RunCommands(bool dataDependent, bool other);
  std::vector<std::unique_ptr<TFormatCommand>> FItems;
  bool FRegistered = false;
};

// The registry of a run form's compiled lists (made on first use, freed with the run form).
class TFormatStringReestrs {
 public:
  ~TFormatStringReestrs();  // frees every list still registered
  void Register(TFormatCommands* list);
  void Remove(TFormatCommands* list);
  int Count() const { return static_cast<int>(FLists.size()); }
  // Binds the lists registered from position first on (those a part's prepare pass compiled).
  void BindFrom(int first);

 private:
  std::vector<TFormatCommands*> FLists;
};

// nil for an empty text. A conversion error of a literal width aborts the compilation.
TFormatCommands* CompileFormatString(DView text, TRF* form, bool escape, bool markup, bool altEscape,
                                     bool rtfWrapper, bool utf8);
DStr EvaluateFormatString(DView text, TRF* form, bool preferColumns, int colIndex, int cellWidth, int rowIndex,
                          bool escape, bool markup);
TFormatCommands* AddTextToFormatString(TFormatCommands* list, DView text, TRF* form, bool atFront);
// Frees the list (nil: nothing); it leaves its run form's registry.
void ReleaseFormatCommands(TFormatCommands*& list);
// The interpreter behind the run form's argument getters (installed by InitReportUnits).
DStr ExpandArgFormatString(TRF* form, DView text);

// The text of a report column's value as a cell shows it. A packed column whose text of the row
// is ready shows that text in the body (escaped for the output format). With useFormat a body
// display format (FORMAT) gives the text, evaluated with the run form's current column pointed at
// the column (a reference to the column inside it reads the plain text). With a level of 0 or
// more a column with a total shows its own total at that level (rows: the group's row count).
DStr ColValueText(TRF* form, TCol* col, DView format, int cellWidth, int rowIndex, bool useFormat = false,
                  int level = -1, int rows = 0);
// The same text written into out (its buffer reused: the form for every cell of a record).
// escape false: a general text stays unescaped (an item of a packed text, escaped as a whole).
void ColValueTextTo(DStr& out, TRF* form, TCol* col, DView format, int cellWidth, int rowIndex,
                    bool useFormat = false, int level = -1, int rows = 0, bool escape = true);

// A packed column's items, totals and START and FINAL texts through the column's own cell
// formatter, unescaped: the joined text is escaped once, when the cell shows it.
class TColPackFormatter final : public TPackFormatter {
 public:
  TColPackFormatter(TRF* form, TCol* col, int rowIndex) : FForm(form), FCol(col), FRow(rowIndex) {}
  DStr Item(const Variant& value, const TFormatCommands* itemFormat) override;
  DStr Total(const Variant& value) override;
  DStr Eval(const TFormatCommands& text) override;

 private:
  TRF* FForm;
  TCol* FCol;
  int FRow;
};
// A float without a display format, as a person writes it: the general form with 15
// significant digits and the process-wide decimal separator.
std::string ReportFloatText(double v);

void InitDalvoFormatUnit();

}  // namespace qor
