#pragma once
// The vocabulary every report unit shares: report enumerations (numbered from 0 in the order
// given; stored values and comparisons rely on it), the cell-property record with its unset
// values, callback types of a run and the constant tables of formats, papers and measure units.

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/classes/object.h"
#include "platform/classes/typinfo.h"
#include "platform/db/fieldtype.h"
#include "reports/language/dalvostr.h"

namespace qor {

class Variant;

enum TRepType : std::uint8_t { rtNone, rtExcel, rtDalvo, rtText, rtHTML, rtRTF, rtHExcel, rtFlatODS };
constexpr int RepTypeCount = 8;
enum TTypeSource : std::uint8_t {
  tsData, tsCalcLast, tsCalcForAllRow_AfterGroup, tsCalcForAllRow_BeforeGroup, tsCalcInternal,
  tsCalcInCrossBodyForEachRec, tsCalcConst,
};
enum THorType : std::uint8_t { htSimpleField, htHorMainHead, htHorHead, htHorBody };
enum TCrossElse : std::uint8_t { ceNone, ceElseAuto, ceElseAllInOne };
enum TTtlType : std::uint8_t {
  ttNone, ttSum, ttSumExist, ttSumVisible, ttAverage, ttAverageExist, ttAverageNotNull,
  ttAverageNotZero, ttCount, ttCountExist, ttCountNotNull, ttCountNotZero, ttCalcNotShow,
};
enum THideIfColCond : std::uint8_t { hicNone, hicAllNotExistVal, hicAllNullVal, hicAllZeroVal };
enum TRowHideType : std::uint8_t { rhtNone, rhtHide, rhtDelIfCantHide, rhtDel, rhtShow };
enum TRowExistKind : std::uint8_t { rekNone, rekAll, rekExist, rekVisible };
enum TRowGrpConstrMeasure : std::uint8_t { rgmRows, rgmSubRows };
enum TRowGrpConstrAction : std::uint8_t { rgaNewGroup, rgaHide, rgaDelIfCantHide, rgaDel, rgaShow };
enum TEqualHideType : std::uint8_t { ehNone, ehNear, ehAll };
enum TGroupLayer : std::uint8_t {
  glHText1, glHHead, glHNumCols, glHTotal, glHText2, glBody, glTText1, glTHead, glTNumCols,
  glTTotal, glTText2, glNone,
};
using TSGroupLayer = TSet<TGroupLayer>;
enum TBreakType : std::uint8_t { btNone, btPage, btSheet, btFile };
enum TSequelType : std::uint8_t { stNone, stFirst, stSequel, stLast };
enum TRowSpanType : std::uint8_t { rstNone, rstSpan, rstHideText, rstNoSet };
// How an output cell's height is found: its own text, its sub-row, its sub-rows, to the block's end.
enum TCellHeightType : std::uint8_t { chtByVal, chtOneLevel, chtFix, chtToEnd };
enum TWidthType : std::uint8_t { wtNum, wtPercent };
enum TExcludeAutoWidth : std::uint8_t { eawHead, eawTotal };
using TExcludeAutoWidthes = TSet<TExcludeAutoWidth>;
enum TPrintLayerType : std::uint8_t {
  pltStart, pltText, pltTable, pltTechnical, pltBreak, pltRTFSectionOrNewFile,
};
enum TRepPartFinishState : std::uint8_t { fsInBuild, fsAlreadyPrintAllTotal, fsCompletelyFinish };
enum TRecAction : std::uint8_t { raNone, raNext, raFirst };
enum TDalvoProgressState : std::uint8_t { rpsPrepare, rpsPreview, rpsBuild, rpsNone };
enum TDalvoResult : std::uint8_t { rrOk, rrErr, rrCancelByUser };
enum TLogOperKind : std::uint8_t { lokInsert, lokUpdate, lokDelete };
enum TDlgShowKind : std::uint8_t {
  skShowModal, skShowAndGo, skKeepAfterShow, skOkAndBack, skOkAndForward, skOkAndExit,
};
enum TRestoreValKind : std::uint8_t { rvkAllways, rvkOnlyBack, rvkOnlyForward, rvkNo };
enum TMeasUnit : std::uint8_t { muChar, muTwip, muPoint, muMM, muCM, muInch };
constexpr int MeasUnitCount = 6;

// bs1 .. bs70, then bs81 .. bs100: the names bs71 .. bs80 do not exist, so bs81 is ordinal 70.
enum TBitSomething : std::uint8_t { bs1 = 0, bs70 = 69, bs81 = 70, bs100 = 89 };
constexpr int BitSomethingCount = 90;
constexpr TBitSomething BitSomethingOf(int number) {  // 1..70 and 81..100
  return static_cast<TBitSomething>(number <= 70 ? number - 1 : number - 11);
}
using TSetOfBit = std::bitset<BitSomethingCount>;
using TPSetOfBit = TSetOfBit*;

enum TLineStyle : std::uint8_t {
  lsNone, lsSolid, lsHair, lsDotted, lsDotDotDash, lsDotDash, lsDashed, lsDotDashSlanted, lsDouble,
  lsWave, lsDoubleWave, lsTriple, lsThickThin, lsThinThick, lsThinThickThin, lsThickSpaceThin,
  lsThinSpaceThick, lsThinSpaceThickSpaceThin, lsEmboss, lsEngrave,
};
enum THAlign : std::uint8_t { haNoSet, haNone, haLeft, haCenter, haRight };
enum TVAlign : std::uint8_t { vaNoSet, vaNone, vaTop, vaMiddle, vaBottom };
enum TWrap : std::uint8_t { wNoSet, wWrap, wNoWrap };
enum TCellSplitType : std::uint8_t { cstNoSet, cstNone, cstBreak, cstWrap };
enum TProtectRepOption : std::uint8_t {
  proContents, proReadOnly, proRemarks, proChangeStyles, proStructure, proWindows, proSelectUnlock,
  proNoSelection, proAllowFormatCells, proAllowSizeCols, proAllowSizeRows, proAllowInsertCols,
  proAllowInsertRows, proAllowInsertHyperlinks, proAllowDeleteCols, proAllowDeleteRows, proAllowSort,
  proAllowFilter, proAllowUsePivotTables, proAllowObjects, proAllowScenarios,
};
using TProtectRepOptions = TSet<TProtectRepOption>;

// Font style letters B, I, U of the style keys (named apart from the widget library's styles).
enum TDalvoFontStyle : std::uint8_t { dfsBold, dfsItalic, dfsUnderline, dfsStrikeOut };
using TDalvoFontStyles = TSet<TDalvoFontStyle>;

// Colours hold red in the lowest byte. NoRepColor: no colour given.
using TRepColor = std::int32_t;
constexpr TRepColor NoRepColor = 0x1FFFFFFF;

// Four sides; a negative side is not set. Also readable as two 32-bit halves (left with top,
// right with bottom) so a whole record is copied or compared in two moves.
struct TMargs {
  std::int16_t Left = -1, Top = -1, Right = -1, Bottom = -1;
  std::uint32_t LeftTop() const { return std::uint16_t(Left) | (std::uint32_t(std::uint16_t(Top)) << 16); }
  std::uint32_t RightBottom() const {
    return std::uint16_t(Right) | (std::uint32_t(std::uint16_t(Bottom)) << 16);
  }
  friend bool operator==(const TMargs& a, const TMargs& b) {
    return a.LeftTop() == b.LeftTop() && a.RightBottom() == b.RightBottom();
  }
};
constexpr TMargs UnsetMargins{};

struct TBorders {
  std::array<TRepColor, 4> Colors{NoRepColor, NoRepColor, NoRepColor, NoRepColor};  // L T R B
  std::array<TLineStyle, 4> Styles{lsNone, lsNone, lsNone, lsNone};
  TMargs Widths;
  friend bool operator==(const TBorders&, const TBorders&) = default;
};

class TTextSize;        // a character-width table (the styles unit)
class TFormatCommands;  // a compiled format string (the format-string unit)

// The formatting of a cell or of a layer of a column. Every member has an unset value; several are
// not zero, so records start from DefaultCellProp, never from zeroing.
struct TCellProp {
  TRepColor FontColor = -1;
  TRepColor BgColor = -1;
  DStr FontName;
  std::int32_t FontSize = -1;  // half points; below 1 is unset
  bool FontStyleSet = false;
  TDalvoFontStyles FontStyle;
  TBorders Borders;
  TMargs Margins;
  THAlign HAlign = haNoSet;
  TVAlign VAlign = vaNoSet;
  TTextSize* TextSize = nullptr;
  TFormatCommands* FormatSections = nullptr;
  DStr AuxText;
  DStr FormatText;
  TWrap Wrap = wNoSet;
  std::int16_t Rotation = -32768;
  TCellSplitType SplitType = cstNoSet;
  std::int32_t SplitLimit = 0x7FFFFFFF;
  TFieldType CellFieldType = ftUnknown;
  DStr AuxText2;
};
using PCellProp = TCellProp*;
using PPCellProp = TCellProp**;

struct TCellPropAndPointer {
  TCellProp Prop;
  PCellProp Ref = nullptr;
};

extern const TCellProp DefaultCellProp;
// Same formatting: the compared members of two records (TextSize, FormatSections, the two aux
// texts and the field type are carried, not compared; the style only when FontStyleSet).
bool SameCellProp(const TCellProp& a, const TCellProp& b);

struct TLessCond {
  TRowHideType HideType = rhtNone;
  std::int32_t RowCount = 0;
  TSGroupLayer Layers;
};
using PLessCond = TLessCond*;

struct TRowSpanPrevProp {
  TRowSpanType SpanType = rstNone;
  bool ChangeText = true;
  bool HideBorders = false;
  DStr Cols;
  DStr HiddenText;
  bool OwnStyle = false;
  TCellProp Style = DefaultCellProp;
  std::int32_t TerminateLevel = -1;
  std::int32_t EqualLevel = -1;
  bool IncludeNulls = false;
};

struct TPaperListProp {
  std::int32_t Width = -1, Height = -1;
  DStr Header, Footer;
  std::int32_t HeaderSpace = -1, FooterSpace = -1;
  TMargs Margins;
  std::int32_t PaperCode = -1;
  bool Landscape = false;
};

struct TFieldFormat {
  DStr FieldName;
  DStr Format;
};

class TRF;  // the run form
using TPageBreakProc = void (*)(TRF* iRF, TObject* iGrp, bool iIsLastInPart);

struct TOnDalvoMessage : TEvent<void(const std::string& Mes)> {
  using TEvent::TEvent;
};
struct TOnDalvoErr : TEvent<void(TObject* Err)> {
  using TEvent::TEvent;
};
struct TOnDalvoDebug : TEvent<void(std::int32_t ParInd, std::int32_t KeyNum, bool IsKey)> {
  using TEvent::TEvent;
};
struct TOnDalvoBeforeFileReserve : TEvent<void(const DStr& FileName, bool& IsAllowReserve)> {
  using TEvent::TEvent;
};
struct TOnDalvoBeforeRepOpen : TEvent<void(const DStr& FileName, bool& IsAllowChange)> {
  using TEvent::TEvent;
};
struct TOnDalvoCellClick : TEvent<void(std::int32_t CellNum)> {
  using TEvent::TEvent;
};
using TDalvoOnBadParameter = void (*)(TObject* Snd, std::int32_t WordInd, const DStr& WordString);
using TDalvoOnBadScript = void (*)(TObject* Snd, TObject* iPars);
using TDalvoOnSimpleEvent = void (*)(TObject* Snd);
using TDalvoOnSuccessScript = void (*)(TObject* Snd, TObject* iPars, bool IsExistBadWords);
using TDalvoOnExcept = void (*)(TObject* Snd, const std::string& ErrMessage);  // UTF-8

// ---- constant tables

extern const std::array<const char*, 3> AlignNames;  // "Left", "Center", "Right"

struct TPaperSize {
  const char* Name;
  std::int32_t Height;  // hundredths of a millimetre
  std::int32_t Width;
  std::int32_t Code;  // the printing system's paper code, -1 when none
};
extern const std::array<TPaperSize, 6> PaperSizes;

struct TPropRepType {
  bool CanHideRows;
  const char* FormatWord;  // the upper-case format word of the row
  const char* FileExt;
  TRepType SelectedType;
  const char* NamingWord;
};
extern const std::array<TPropRepType, RepTypeCount> RepTypeProps;

extern const std::array<const char*, MeasUnitCount> MeasureUnits;  // "CH", "TW", "PT", "MM", "CM", "IN"
// A value in the first unit times the factor is the value in the second (1 character = 100 twips).
extern const double MeasureUnitFactors[MeasUnitCount][MeasUnitCount];

// A Variant holding Null, handed out where a value is missing.
const Variant& NullValue();

}  // namespace qor
