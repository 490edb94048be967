#pragma once
// The general routines of the system: numbers, amounts and dates in Russian words, date
// arithmetic, small text and number helpers; field writers that touch a record only when the value
// really changes, field readers with defaults, dataset and Variant helpers; modal forms, actions,
// text drawing in cells, the default date and program paths.
//
// Texts are UTF-8. Where a width, a position or a "first letter" is seen by a user, it counts
// characters.

#include <array>
#include <deque>
#include <vector>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/fieldtype.h"
#include "platform/rtl/tvarrec.h"
#include "platform/rtl/variant.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/treeview.h"

namespace qor {

class TBasicAction;
class TClassInfo;
using TClass = const TClassInfo*;
class TBitmap;
class TCanvas;
class TComponent;
class TControl;
class TCustomForm;
class TDataSet;
class TField;
class TObject;
class TParam;
class TStream;
class TStringList;
class TStrings;
struct TRect;
class TWeakRef;
enum TAlignment : std::uint8_t;
enum TTextLayout : std::uint8_t;
using TDateTime = double;

// ---------------------------------------------------------------------------------------------
// Float comparison and the Null check of operands (shared with the script engine).

// The tolerance of every numeric comparison of scripts and of the field writers.
constexpr long double FloatTolerance = 0.0001L;

// -1 when X - Y is below -0.0001, 1 when it is above 0.0001, else 0 (NaN included).
int CompareFloat(long double X, long double Y) noexcept;

// When A is empty or Null, A is cast to B's type; otherwise when B is empty or Null, B is cast to
// A's type. The cast value is dropped: the operands stay as they are, and the only effect is the
// cast's error when the value does not convert.
void CheckNullOperands(const Variant& A, const Variant& B);

void ClearVariant(Variant& V) noexcept;
// Elements 0..High of a run of Variants.
void ClearVariants(Variant* Values, std::int32_t High) noexcept;

// ---------------------------------------------------------------------------------------------
// Amounts and dates in words.

// The three forms of a unit word: for one, for two to four, for five and more (teens and zero).
using TWordForms = std::array<std::string, 3>;

// The amount in words: milliards, millions, thousands and units, each group with its scale word
// (the units with Forms), joined by single blanks (an empty group leaves two blanks in a row), the
// first letter upper-cased; then Prefix + words + Suffix, with the two kopeck digits appended when
// WithKopecks. Masculine or feminine units in the last group. A negative amount gives "". An amount
// of 10^12 or more (after rounding to kopecks) and a value that is not finite raise EConvertError.
std::string AmountToWords(double Amount, const std::string& Prefix, const std::string& Suffix, const TWordForms& Forms,
                          bool WithKopecks, bool Masculine);
// Short: "Руб. <words> Коп. <kopecks>"; long: "<words> рубль|рубля|рублей" without kopecks.
std::string BuildCurrencyString(bool Short, double Amount);
// With kopecks: fixed width 15, two decimals, the point replaced by "-"; without: width 12, no
// decimals, then "=". The leading blanks of the fixed width stay.
std::string BuildCurrencyNumString(bool WithKopecks, double Amount);
// "<month> <year>", the month nominative.
std::string GetMonthStr(TDateTime Date);
// "5 мая 2024 г."
std::string BuildDateString(TDateTime Date);
// "пятое мая 2024 года"
std::string DateToWords(TDateTime Date);
std::string MonthName(TDateTime Date);
// For a numeric field, its value in words (no unit words, with kopecks, feminine / rouble words,
// with kopecks, masculine); for any other field (or nil), a line of 174 "_".
std::string FieldAmountInWords(TField* Field);
std::string FieldRoublesInWords(TField* Field);

// ---------------------------------------------------------------------------------------------
// Date arithmetic (the time of day is dropped).

TDateTime BeginOfYear(TDateTime D);
TDateTime BeginOfMonth(TDateTime D);
TDateTime EndOfPrevMonth(TDateTime D);
TDateTime EndOfMonth(TDateTime D);
TDateTime BeginOfNextMonth(TDateTime D);
// Days from D to the end of its month, D's day counted.
double DaysToMonthEnd(TDateTime D);
// DaysToMonthEnd(D), less X - D when X lies strictly inside that span.
double DaysToMonthEndFrom(TDateTime X, TDateTime D);
// year * 12 + month - 1, and back to the first day of that month.
std::int32_t MonthIndex(TDateTime D);
TDateTime MonthIndexToDate(std::int32_t Index);
// Hours with the minutes written as hundredths (1.30 = 1 h 30 min) to hours, and back.
double HourMinuteToHours(double X);
double HoursToHourMinute(double X);
// 1 Monday .. 7 Sunday.
int WeekDayMondayFirst(TDateTime D);

// ---------------------------------------------------------------------------------------------
// Numbers and texts.

// Exp(Ln(Value) * Pow); 0 to a positive power is 0. A negative Value, and 0 to a power of 0 or
// below, raise EInvalidOp.
double SqrPow(double Value, double Pow);
bool IsFloatStr(std::string_view S);
double TextToFloatDef(std::string_view S, double Default);
std::int32_t TextToIntDef(std::string_view S, std::int32_t Default);
// The integer in S plus one, left-padded with "0" to S's length ("0099" -> "0100"); EConvertError
// when S holds no integer.
std::string IncNumStr(const std::string& S);
// "" for 0; otherwise fixed width 15 with two decimals / the money format ",0.00".
std::string FloatToTextOrEmpty(double V);
std::string FormatFloatOrEmpty(double V);
extern std::string MoneyFormat;
bool TextsEqual(std::string_view A, std::string_view B) noexcept;
// S := N in digits, "0" inserted (after the minus sign) up to Width characters.
void ZeroPadInt(std::int64_t N, std::int32_t Width, std::string& S);
std::string ZeroPadInt(std::int64_t N, std::int32_t Width);
// "NaN", "INF" and "-INF" (any letter case) besides the ordinary float text; answer success.
bool TextToDouble(std::string_view S, double& D);
bool TextToSingle(std::string_view S, float& F);
// Text to currency (scaled by 10,000); an empty text is 0. Answers success.
bool DefaultTextToCurrency(std::string_view S, std::int64_t& Value);
extern bool (*TextToCurrency)(std::string_view S, std::int64_t& Value);
// FloatToStrF with its first "," replaced by ".".
std::string FloatToTextDot(double V, int Precision = 15, int Digits = 0);
// 0..9 -> "0".."9", 10 and up -> "A" and the following characters; DigitValue is the inverse
// (-1 for a character that is no digit).
char DigitChar(int V) noexcept;
int DigitValue(char C) noexcept;
// Kind 0: the current date-time, fixed width 20 with 10 decimals; 16: its 8 bytes as 16 hex
// digits, most significant first; others: 12 characters, each 16-bit word (most significant
// first) as three base-41 digits.
void TimeStampKey(int Kind, std::string& Key);

// Lists of names separated by ";" (upper-cased, a trailing ";" allowed).
bool CheckNameList(std::string_view Name, std::string_view List);
// 1-based character position of ";Name;" in List + ";" (1 when List starts with Name + ";"), else 0.
std::size_t NameListPos(std::string_view Name, std::string_view List);
std::string JoinBySemicolon(const std::string& A, const std::string& B, bool UseA = true, bool UseB = true);
std::string JoinByComma(const std::string& A, const std::string& B, bool UseA = true, bool UseB = true);
// Item Index (from 0) of the ";"-separated text; "" beyond the last.
std::string GetSemicolonItem(std::string_view Text, std::int32_t Index);
// The text from byte offset Pos up to the next Sep; Pos moves past the separator.
std::string ReadToken(std::string_view Text, std::size_t& Pos, char Sep);
void SplitAddStrings(std::string_view Text, char Sep, TStrings* List);
// A new list (the caller frees it).
TStringList* SplitToStringList(std::string_view Text, char Sep);
// I < 2: the text before the first Sep (all of S without Sep); I >= 2: "" without Sep, else the
// word I - 1 of the text after the first character of the first Sep.
std::string GetWord(std::string_view S, std::string_view Sep, std::int32_t I);
// The text after the last Sep by the same stepping; all of S without Sep.
std::string GetLastWord(std::string_view S, std::string_view Sep);
std::string TextBefore(std::string_view S, std::string_view Sep);
std::string DropFirst(std::string_view S, std::int32_t N);
// Character positions (1-based, 0 when absent).
std::size_t PosFromIndex(std::string_view Sub, std::string_view S, std::size_t From);
std::size_t LastPosOf(std::string_view C, std::string_view S);
// The text before the last "."; "" without one.
std::string TextBeforeDot(std::string_view S);
// "Иванов Иван Петрович" -> "Иванов И.П."; a text without blank comes back unchanged.
std::string fname2name(std::string_view S);
// The whole stream as text; frees the stream.
std::string StreamToText(TStream* Stream);
// Texts are UTF-8 on both sides. The first 255 characters of a zero-terminated text (nil: empty),
// each character above U+00FF replaced by a zero character.
std::string WideBufToShort(const char* Buf);
// Escapes the characters 0 and 1 as the pairs 1,1 and 1,2, so the text holds no zero character;
// WideEscapedToAnsi undoes it (EConvertError for a 1 followed by anything else).
std::string AnsiToWideEscaped(std::string_view S);
std::string WideEscapedToAnsi(std::string_view S);

// ---------------------------------------------------------------------------------------------
// Field writers: a field is written (its dataset put into edit mode first) only when the value
// differs or the field is Required and still NULL. They answer whether they wrote; nil writes
// nothing.

bool FieldNeedsValue(TField* Field);
// Floats within 0.0001 are equal; a value within 0.0001 of 0 clears a field that is not Required.
bool SetFieldFloat(TField* Field, double V);
bool SetFieldInteger(TField* Field, std::int32_t V);
bool SetFieldLargeInt(TField* Field, std::int64_t V);
bool SetFieldDateTime(TField* Field, TDateTime V);
bool SetFieldString(TField* Field, const std::string& V);
bool SetFieldBoolean(TField* Field, bool V);
bool SetFieldVariant(TField* Field, const Variant& V);
bool SetFieldText(TField* Field, const std::string& V);
// Dates, floats and other values each through their own writer.
bool CopyFieldValue(TField* Dest, TField* Source);
// "+", "1", "T", "Y", "t", "y", "Д", "д" true; "-", "0", "F", "N", "f", "n", "Н", "н" false; other
// first characters change nothing; "" clears (False for a Required field). No edit mode.
bool SetFieldBoolText(TField* Field, const std::string& Text);
// Clears a field that holds a value and is not Required.
bool ClearField(TField* Field);
bool ClearFieldByName(TDataSet* DataSet, std::string_view FieldName);
bool SetFieldIntegerByName(TDataSet* DataSet, std::string_view FieldName, std::int32_t V);
bool SetFieldStringByName(TDataSet* DataSet, std::string_view FieldName, const std::string& V);
bool SetFieldBooleanByName(TDataSet* DataSet, std::string_view FieldName, bool V);
bool SetFieldFloatByName(TDataSet* DataSet, std::string_view FieldName, double V);
bool SetFieldDateTimeByName(TDataSet* DataSet, std::string_view FieldName, TDateTime V);
bool CopyFieldValueByName(TDataSet* Dest, TDataSet* Source, std::string_view FieldName);

// ---------------------------------------------------------------------------------------------
// Field readers: the default for a nil field; the number readers also for a NULL one.

std::string FieldAsString(TField* Field, const std::string& Default = "");
std::string FieldStrOrDefault(TField* Field, const std::string& Default);
double FieldAsFloat(TField* Field, double Default = 0);
std::int32_t FieldAsInteger(TField* Field, std::int32_t Default = 0);
std::int64_t FieldAsLargeInt(TField* Field, std::int64_t Default = 0);
// A float field is true when its integer value is not 0.
bool FieldAsBoolean(TField* Field, bool Default = false);
// An integer field holds a day number (its absolute value).
TDateTime FieldAsDateTime(TField* Field, TDateTime Default = 0);
bool AllFieldsNull(TDataSet* DataSet);
bool FieldEqualsString(TField* Field, std::string_view V);
bool FieldEqualsInteger(TField* Field, std::int32_t V);
bool FieldEqualsLargeInt(TField* Field, std::int64_t V);
bool FieldEqualsFloat(TField* Field, double V);
bool FieldEqualsBoolean(TField* Field, bool V);
bool FieldEqualsDateTime(TField* Field, TDateTime V);
bool FieldEqualsVariant(TField* Field, const Variant& V);
bool FieldTextIs(TField* Field, std::string_view Text);
bool FieldInNameList(TField* Field, std::string_view List);
// A date as "dd.mm.yyyy" / "yyyymmdd".
std::string DateText(TDateTime D);
std::string DateKey(TDateTime D);
// "dd.mm.yyyy" / "yyyymmdd"; "" for nil or NULL (the default text for nil).
std::string FieldDateText(TField* Field);
std::string FieldDateKey(TField* Field);
std::string FieldDateTextOrDefault(TField* Field, const std::string& Default);
std::string FieldMemoText(TField* Field);
std::string FieldMemoDisplayText(TField* Field);
void SetFieldMemoText(TField* Field, const std::string& Text);

// ---------------------------------------------------------------------------------------------
// Datasets and their fields.

void EditDataSet(TDataSet* DataSet);
void PostDataSet(TDataSet* DataSet);
void CloseDataSet(TDataSet* DataSet);
void ReopenDataSet(TDataSet* DataSet);
void DeleteAllRecords(TDataSet* DataSet);
void AssignFieldsByName(TDataSet* Dest, TDataSet* Source);
// The N-th field (from 1) whose type is one of Types; nil when none.
TField* NthFieldOfTypes(TDataSet* DataSet, std::int32_t N, std::initializer_list<TFieldType> Types);
// "3" -> the name of the field with Tag 3; "-3" -> "OLD_" + that name (a field tagged -3 gives its
// plain name); a text that is no number comes back unchanged.
std::string FieldNameByTag(TDataSet* DataSet, const std::string& Text);
// ":<number>" replaced by FieldNameByTag, again until none is left.
std::string ExpandFieldTags(TDataSet* DataSet, const std::string& Text);
// Fills an empty NAME or SNAME from the other.
void CopyNameToShortName(TDataSet* DataSet);
// Refreshes the lookup values of the lookup fields whose KeyFields name Field.
void RefreshLookups(TField* Field);
// Sets "DataSet" (for a dataset) or "DataSource" of every component of Owner whose Tag is Tag.
void SetLinkedDataSets(TComponent* Owner, std::int32_t Tag, TObject* Source);
void SetFieldLook(TField* Field, const std::string& Label, std::int32_t Width);
void SetMoneyFieldLook(TField* Field, const std::string& Label);
void SetDateFieldLook(TField* Field, const std::string& Label);
// FindComponent through the ";"-separated names; nil when a step is missing.
TComponent* FindComponentPath(TComponent* Root, std::string_view Path);

// ---------------------------------------------------------------------------------------------
// Variants.

// Empty, Null, an interface or dispatch Variant holding nil.
bool VarIsNullOrClear(const Variant& V);
// For an array: every element of the first dimension (False without elements).
bool VarIsAllNull(const Variant& V);
double VarToFloat0(const Variant& V);
Variant CoalesceVariant(const Variant& A, const Variant& B);
// The first element that is neither Empty nor Null; else the last (Empty for none).
Variant CoalesceVariants(std::span<const Variant> Values);
// The fields named in a ";"-list, in order; nil for a missing one (and for every name without a
// dataset).
std::vector<TField*> FieldsFromNames(TDataSet* DataSet, std::string_view Names);
// The named fields (";"-list; a missing one gives Empty) of the current record as a one-row
// array, or of every record as rows x fields.
Variant CurrentRecordToVarArray(TDataSet* DataSet, std::string_view Names);
Variant AllRecordsToVarArray(TDataSet* DataSet, std::string_view Names);

// ---------------------------------------------------------------------------------------------
// Forms, actions and dialogs.

// While on, ShowModalForm disables the active form during the call and restores it afterwards.
extern bool ShowModalDisablesActive;
int ShowModalForm(TCustomForm* Form);
// Create the form of the class through the application when Form is nil, then show it modally;
// the Once forms free it afterwards and clear the variable.
int RunModalForm(TClass FormClass, TCustomForm*& Form);
int RunModalFormOnce(TClass FormClass, TCustomForm*& Form);
int ExecModalForm(TClass FormClass, TCustomForm*& Form);
int ExecModalFormOnce(TClass FormClass, TCustomForm*& Form);
// A Yes/No confirmation; True for Yes.
bool DlgYN(const std::string& Text);
bool IsActionEnabled(TBasicAction* Action);
bool IsActionVisible(TBasicAction* Action);
std::intptr_t PerformMessage(TControl* Control, std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam);
// The same through a watched reference to the control: 0 when it was never set or the control has
// gone. The second passes a text as LParam, the third a rectangle the control may change.
std::intptr_t PerformMessage(const TWeakRef& Control, std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam);
std::intptr_t PerformMessage(const TWeakRef& Control, std::uint32_t Msg, std::intptr_t WParam, const char* LParam);
std::intptr_t PerformMessage(const TWeakRef& Control, std::uint32_t Msg, std::intptr_t WParam, TRect& LParam);
// A bitmap for measuring text, shared and counted.
TBitmap* AcquireSharedBitmap();
void ReleaseSharedBitmap();
// The text aligned in the cell with a margin of 3 pixels, clipped to it.
void DrawAlignedText(TCanvas* Canvas, const TRect& Rect, const std::string& Text, TAlignment Alignment,
                     TTextLayout Layout);
constexpr int CellTextMargin = 3;
void AdjustTextRect(TRect& Rect);

// The default date of the session, or today when none is set (0 = none).
TDateTime QORDefaultDate();
void SetQORDefaultDate(TDateTime D);
bool HasDefaultDate();

// Name when such a file exists, else the program's directory followed by Name.
std::string FileBesideProgram(const std::string& Name);
// The program path up to its last "." (kept). ProgramDir is the run-time library's.
std::string ProgramPathWithoutExt();
inline TObject* CoalesceObject(TObject* A, TObject* B) noexcept { return A ? A : B; }
inline void* CoalescePointer(void* A, void* B) noexcept { return A ? A : B; }
bool IsDigitChar(char C) noexcept;
// 1..27 -> "r", "o", "_l"... (upper case for a negative index); and back (0 when none).
std::string CodeName(std::int32_t Index);
std::int32_t CodeIndex(std::string_view Code);
// The index of the first command-line parameter "/Name" or "-Name" (letter case ignored); 0 when none.
int CommandLineSwitch(std::string_view Name);
// Field-description name suffixes: S loses its trailing digits, which are returned (Default when
// there are none); style letters B 1, I 2, S 4, U 8 read from the end; the alignment letter "C"
// centre (2), "R" right (1), others left (0).
std::int32_t CutTrailingNumber(std::string& S, std::int32_t Default);
std::int32_t CutStyleLetters(std::string& S);
std::int32_t AlignmentLetter(std::string_view S);
// Sets a parameter from one array-of-const element by its kind; another kind raises
// EDatabaseError "Недопустимое значение для параметра '<name>'".
void SetParamFromVarRec(TParam* Param, const TVarRec& V);

// The department filter: the user key (none for "" or a leading "@"; the part before "/"), and
// the SQL condition with the key quoted as a text literal. Switched off, the condition is "".
void SetDepartFilterUser(const std::string& UserName);
void SetDepartFilterEnabled(bool Enabled);
std::string DepartFilterCondition();

// ---------------------------------------------------------------------------------------------
// Lists of blocks, open arrays and the caption progress.

class TList;

// Releases the block from the C allocator behind every item of List, then frees List.
void FreeListWithBlocks(TList* List);
// The first element of an open array (a nil pointer element for an empty one).
TVarRec FirstVarRec(std::span<const TVarRec> Args);
// An open array in which every TStrings element stands for its lines, one element each; Items
// point into Texts.
struct TExpandedConst {
  std::deque<std::string> Texts;
  std::vector<TVarRec> Items;
};
TExpandedConst ArrayOfConstExpand(std::span<const TVarRec> Args);
std::int32_t ArrayOfConstCount(std::span<const TVarRec> Args);

// The main form's caption as progress: the application title, Text, a turning character ("|",
// "/", "-", "\") and the share done, "0.0" and "% ". The counter starts at 0 with the total.
void ProgressCaptionStart(std::int32_t Total);
void ProgressCaptionStep(const std::string& Text);
// After each step the application processes its messages while this is on (the default).
extern bool ProgressCaptionProcessMessages;

// Unit start-up and close.
void InitQorRoutinesUnit();
void DoneQorRoutinesUnit();

// ---------------------------------------------------------------------------------------------
// File selection through the open dialog.

// Runs an open dialog with this filter and these options: the chosen name; several chosen names
// as text lines (each followed by a line break); empty text when cancelled.
std::string SelectFileDialog(const std::string& Filter, TOpenOptions Options);
// With the options ofHideReadOnly and ofEnableSizing.
std::string SelectFile(const std::string& Filter);
// With only ofAllowMultiSelect.
std::string SelectFiles(const std::string& Filter);

// ---------------------------------------------------------------------------------------------
// Tree nodes.

// The texts of Node and its parents, root first, each followed by Separator; empty for nil.
std::string TreeNodePath(const TTreeNode* Node, const std::string& Separator);

}  // namespace qor
