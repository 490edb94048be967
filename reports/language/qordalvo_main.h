#pragma once
// The run form: the run state of one report run, handed to every key routine. Its window (the
// run log) and its waits sit behind a host: the headless host keeps the log lines and answers
// waits at once; the window host of the dialogs shows them. A report runs completely without a
// display.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_types.h"
#include "reports/model/qordalvo_hors.h"

namespace qor {

class TRF;
class TCols;
class TCol;
class TGroupBys;
class TCalcCols;
class TCellDescs;
class TDalvoDatas;
class TIfMoreLines;
class TMarks;
class TSpecFields;
struct TSpecFieldData;
class TMark;
class TUnionCols;
class TUnionCol;
struct TMarkCaseRec;
struct TPackField;
class TValOnDiaps;
class TprepArgsKeys;
class TRepColors;
class TReportFrames;
class TDBLinks;
class TSheetNames;
class TCompileCode;
class TRepStyles;
class TTextSizes;
class TTextSize;
class TDalvoData;
class TRulesReadData;
class TFormatStringReestrs;
class THDalvoPages;
struct TGroupPartState;
class TDlgRep;
class TDlgMems;
class TCustomForm;
class TDalvoProgressFrame;

enum TLogColor : std::uint8_t { lcNormal, lcError, lcName, lcValue };

// The run form's window and its waits. Texts are UTF-8.
class TRunHost {
 public:
  virtual ~TRunHost() = default;
  virtual void ShowForm(TRF* rf) = 0;
  virtual void HideForm(TRF* rf) = 0;
  virtual bool FormVisible(TRF* rf) = 0;
  virtual void AddLine(TRF* rf, const std::string& text, TLogColor color) = 0;
  virtual void AppendToLine(TRF* rf, const std::string& text, TLogColor color) = 0;
  virtual int LineCount(TRF* rf) = 0;
  virtual void ClearLog(TRF* rf) = 0;
  // Called every 100 ms while a pause waits: the place where a key press or a close request
  // reaches the run form (KeyPress, CloseRequest).
  virtual void ProcessMessages(TRF* rf) = 0;
  // STOP: shows the form modally; returns when the user closes it.
  virtual void ShowModal(TRF* rf) = 0;
};

// Keeps the log in memory and answers every wait at once (a pressed key, a closed form).
class THeadlessRunHost : public TRunHost {
 public:
  void ShowForm(TRF*) override { Visible = true; }
  void HideForm(TRF*) override { Visible = false; }
  bool FormVisible(TRF*) override { return Visible; }
  void AddLine(TRF*, const std::string& text, TLogColor) override { Lines.push_back(text); }
  void AppendToLine(TRF*, const std::string& text, TLogColor) override;
  int LineCount(TRF*) override { return static_cast<int>(Lines.size()); }
  void ClearLog(TRF*) override { Lines.clear(); }
  void ProcessMessages(TRF* rf) override;
  void ShowModal(TRF*) override {}
  // The whole log, lines joined by "\n".
  std::string Text() const;

  std::vector<std::string> Lines;
  bool Visible = false;
};

// The build passes of a report part, which the report building issues provide; without a
// builder the driver announces the file and builds nothing.
class TReportBuilder {
 public:
  virtual ~TReportBuilder() = default;
  virtual void PrepareReport(TRF* rf, class TReportPart* part) = 0;
  virtual void RunPreviewPass(TRF* rf, TReportPart* part) = 0;
  virtual void BuildPart(TRF* rf, TReportPart* part, bool readFirst) = 0;
};
TReportBuilder* ReportBuilder();
void SetReportBuilder(TReportBuilder* builder);  // the caller keeps ownership

// The format-string interpreter behind NextArg, ArgAt, DEF and the FILE pattern: the identity
// until it is installed.
using TFormatExpander = DStr (*)(TRF* rf, DView text);
void SetFormatExpander(TFormatExpander expander);
DStr ExpandFormatString(TRF* rf, DView text);

// One occurrence of a per-column key with its expanded arguments (the first is the column list)
// and the mask of its layer and type sub-keys.
struct TColKeyOcc {
  std::int32_t Key = -1;
  std::uint32_t Mask = 0;
  std::vector<DStr> Args;
  std::int32_t ParIndex = -1;  // the script position of the occurrence (its sub-keys write Mask)
};

// A calculated column's definition: name, declared type, formula or "CONST:" text, and the moment
// its value is computed.
struct TCalcFieldDef {
  DStr Name;
  TFieldType Type = ftString;
  DStr Text;
  TTypeSource Source = tsCalcLast;
};

// A numbering column's caption entry: "@." and the field name, the caption, the alignments.
struct TNumberingCaption {
  DStr Field, Caption;
  THAlign HAlign = haLeft;
  TVAlign VAlign = vaTop;
};

// The rows a numbering column counts: every row, the existing ones or the visible ones.
enum TNumberingRows : std::uint8_t { nrAll, nrExist, nrVisible };

// A PP or GP occurrence while its sub-keys run.
struct TNumberingKey {
  bool Group = false;  // GP
  DStr Levels, Name, TypeWord, Formula, Caption, LeadZero;
  DStr HAlignWord = "LEFT", VAlignWord = "TOP";
  bool FormulaGiven = false, LeadZeroGiven = false;
  TNumberingRows Rows = nrExist;
};

// One table of a report: its settings (the model's lists come with the report model).
class TReportPart : public TCollectionItem {
  QOR_CLASS(TReportPart, TCollectionItem)
  explicit TReportPart(TCollection* Collection);
  ~TReportPart() override;
  void Assign(TPersistent* Source) override;
  // The part's key settings to their reset values.
  void ResetSettings();

  std::int32_t LetterCase = 0;  // 1 upper, -1 lower
  DStr HeadAttrs, BodyAttrs, TableAttrs;
  DStr LineBreakMarkup;
  DStr ReplaceFrameName;  // the content is a named frame
  DStr ReplaceText;       // the replacement text (a format string)
  bool HasReplaceText = false;
  DStr FreezeColsText;
  std::int32_t FreezeColsCount = 0;
  bool ThroughColsGiven = false;
  DStr ThroughColsExcel, ThroughColsFirst, ThroughColsLast;
  bool LayoutOn = true;
  bool LineEndEveryPiece = true;
  bool StickTail = false;
  std::int32_t UnderlineCount = 0;
  DStr UnderlineMask = "-";
  // COPY: the level whose groups are written again, the number of copies in all and the texts
  // before the first, between two and after the last copy (format strings as written).
  bool CopyOn = false;
  std::int32_t CopyLevel = 0, CopyCount = 2;
  DStr CopyTextFirst, CopyTextBetween, CopyTextLast;
  bool LastOfFile = false;
  // Some column's spreadsheet formula refers to fields: it is evaluated for every body row.
  bool EvalFormulas = false;
  TRepPartFinishState FinishState = fsInBuild;
  // ASCII: markup heads declare the DOS code page; CHARWIDTH: twips of one character of text
  // output, for conversions between characters and other units.
  bool DosCodePage = false;
  std::int32_t CharWidth = DefaultCharWidth;
  // ADDCOLS (columns COLORDER does not list follow it) and ADDWIDTH (the pages may widen columns).
  bool AddUnlistedCols = true, StretchCols = false;
  // The numbering columns the column order put in front of the listed ones (set when prepared).
  std::int32_t NumberingColsFirst = 0;
  // Set when prepared: the column order has several sub-rows (";"); the cell descriptions hold
  // its items.
  bool CompositeOrder = false;
  // COLSIF was given: the columns' hide-if rules are applied before output.
  bool HasColsIf = false;
  // TEXTSPLIT: kept for the spreadsheet writers; nothing splits texts by it yet.
  std::int32_t TextSplitLimit = 0x7FFFFFFF;
  TCellSplitType TextSplitType = cstNoSet;
  static constexpr std::int32_t DefaultCharWidth = 100;

  // The part's model (owned): columns, grouping levels, calculated columns, the composite cell
  // layout, its data sources (A, B, ...), its IFMORELINES rules and the entries kept for the
  // prepare pass.
  TCols* Cols;
  TGroupBys* GroupBys;
  TCalcCols* CalcCols;
  TCellDescs* CellDescs;
  TDalvoDatas* Datas;
  TIfMoreLines* IfMoreLines;
  TprepArgsKeys* PrepArgs;
  // MARK: the marks of the part (owned) and what kinds it holds: any mark, row marks, row marks
  // for the whole row (no FOR), FOR marks, level marks, level marks without FOR.
  TMarks* Marks;
  // COLSPAN: the part's column unions (owned), whether some union names a column by number, and
  // whether some union's ends are special fields ("~": the special fields resolve them).
  TUnionCols* Unions;
  bool NumberUnions = false, UnionsUseSpecFields = false;
  bool HasMarks = false, HasRowMarks = false, HasWholeRowMarks = false, HasForMarks = false;
  bool HasLevelMarks = false, HasLevelMarksNoFor = false;
  // The row action asked for the current record (marks, a level's maximum): reset before each
  // record, read when the row is counted.
  TRowHideType RowAction = rhtNone;
  // The level of the level marks whose looks apply to the body rows now (-1: none): set when such
  // a mark matches at a group change, cleared at the next change of its level or an outer one.
  std::int32_t BodyMarkLevel = -1;
  // Mask columns: MASKWIDTHES the fixed widths from the first (-1: none given), MASKLEVELS their
  // outline levels and MASKCOLS their visibility (1 shown, 0 hidden) by ranges of mask-column
  // numbers counted from 1 (the two lists made on first use).
  std::vector<std::int32_t> MaskWidthes;
  TValOnDiaps* MaskLevels = nullptr;
  TValOnDiaps* MaskShown = nullptr;
  // Some ROWHEIGHT code names one line of a layer (Body+0), not all its lines.
  bool SingleLineRowHeights = false;
  // Set by the prepare pass: some column spans equal rows (ROWSPAN); some span setting changes
  // the text (CHANGETEXT).
  bool HasRowSpans = false, RowSpanChangesText = false;
  // The grouping state of the passes with the calls into later models (kept across resets).
  TGroupPartState* GroupState;
  // The queries of the part: the number of the one being defined (1 is "A") and, per link number
  // n, the field names of the main query and of query n (LINK).
  std::int32_t SourceNumber = 1;
  std::vector<std::vector<DStr>> LinkFieldsMain, LinkFieldsLinked;
  std::vector<std::vector<int>> LinkIndexMain, LinkIndexLinked;
  // Record navigation: the source of the current row, the one before, the end of the data.
  std::int32_t CurrentSource = 0, PreviousSource = 0;
  bool EndOfData = false;
  // The row before the one read last is a nested source's (unpacked): a group closing there shows
  // its main fields from MainValue.
  bool AfterNestedRow = false;
  // The calculated columns computed with the record, before the sources move on, in calculation
  // order (their own time skips them): an unpacked row's row columns, and what a statement read
  // again names (with the levels' calculated keys when a table is bound to a level); set by the
  // prepare pass (CollectCalcBeforeMove).
  std::vector<TCol*> CalcBeforeMove;
  // The pass has read no main record yet: the next one begins a group of every level.
  bool FirstMainRecord = false;
  // The pass's start reads the run form's tables per record at its first row.
  bool PassStartTablesPending = false;
  // The source of the row's first record (a packed row's too): 0 for a main record's row.
  std::int32_t RowSource = 0;
  // Set by the prepare pass: the main source has no record; the part writes its table (false when
  // it is replaced: REPLACEREP OnEmpty with an empty main source, or a report frame).
  bool MainSourceEmpty = false, BuildTable = true;
  bool Packing = false, PackPending = false;
  // The fields of the main record held back for the next packed row (what its FieldVal reads).
  std::vector<Variant> HeldRecord;
  // Records packed into the row being read (1 from the start when a held-back record seeds it).
  std::int32_t PackReadCount = 0;
  // PACKVAR: the part's pack variables (AVERAGE in some definition sets HasPackAverages).
  std::vector<std::shared_ptr<TPackField>> PackVars;
  bool HasPackAverages = false;
  // CROSS: the part's crosses (settings, cases, heading values); a cross bounds its grid; an
  // ELSE AutoCross was given; several records can fall into one cross cell (packing is needed).
  TCrossList Crosses;
  bool HasBoundedCrosses = false, HasAutoElseCrosses = false, CrossPacking = false;
  // Set by the prepare pass: some cross body column is calculated for every record it takes.
  bool CrossBodyCalcs = false;
  bool ReopenPerRecord = false, ReopenPerLevel = false;
  // The run form's extra sources (OPEN) re-opened per record or per grouping level.
  bool ExtraReopenPerRecord = false, ExtraReopenPerLevel = false;
  std::int32_t MainRecordsRead = 0;
  // The main source's record count as the prepare pass took it (the progress display's units).
  std::int32_t ProgressRecords = 0;
  // The per-column keys met while the part was described, in script order, and the calculated
  // column definitions; column setup reads them.
  std::vector<TColKeyOcc> ColKeys;
  // The special fields the column keys registered ("~" references; the list made on first use),
  // in script order; whether the part has any; whether the columns were laid out with them (the
  // record loop applies them again only then); and, while COLORDER's "~" items are applied, where
  // the last one put its column and which special field that was.
  TSpecFields* SpecFields = nullptr;
  bool HasSpecFields = false, SpecFieldsLaidOut = false;
  std::int32_t SpecOrderPos = -1;
  const TSpecFieldData* SpecOrderOwner = nullptr;
  std::vector<TCalcFieldDef> CalcFieldDefs;
  // Bits (1 << TTypeSource) of the value sources of the declared calculated fields; once the
  // columns are made, of the calculated columns the part has.
  std::uint32_t CalcKinds = 0;
  bool HasCalcKind(int kind) const { return kind >= 0 && kind < 32 && ((CalcKinds >> kind) & 1u) != 0; }
  bool HasCalcFields = false;
  bool KeepsTotals = true;
  bool HasConstColumns = false, HasSkipNull = false;
  bool HasEmptyRowRules = false;  // EMPTY was given: rows may be left out as empty
  // A total has a display format; a hide-if rule is bound to a level (its totals are kept).
  bool HasFormattedTotals = false, HasLevelBoundHide = false;
  // One entry per horizontal page: the page's width for this part (the row templates join it
  // with the writers).
  struct TPageEntry {
    std::int32_t Width = 0;
  };
  std::vector<TPageEntry> PageEntries;
  // The build passes' state of the part (theirs to make and read), freed with the part.
  std::shared_ptr<void> BuildOutput;
  // Empties the columns, keeps level 0 only (with its defaults) and clears the part's rules.
  void ResetModel();
};

class TReportParts : public TCollection {
  QOR_CLASS(TReportParts, TCollection)
  TReportParts() : TCollection(TReportPart::StaticClass()) {}
  TReportPart* GetItem(int index) const { return static_cast<TReportPart*>(Items(index)); }
  TReportPart* Add() { return static_cast<TReportPart*>(TCollection::Add()); }
  // Frees every part but keep, the last first.
  void DeleteAllBut(TReportPart* keep);
};

// Set by every error report; cleared when a run form is made.
extern bool RunFailed;

// The build progress display's state (the progress unit keeps it): ticks are milliseconds of the
// clock, units are main records read (the preview's and the build's).
struct TBuildProgress {
  TDalvoProgressState State = rpsNone;
  std::uint64_t BuildStart = 0, StateStart = 0, NextRedraw = 0;
  std::uint64_t StateTime[4] = {0, 0, 0, 0};
  std::int64_t UnitsAtStateStart = 0, RecordsSoFar = 0, PartRecords = 0, TotalUnits = 0;
  // The parts' main records read before this build: units done count from there.
  std::int64_t ReadBase = 0;
  // The window (made through the application, freed with the state none) and its frame.
  TCustomForm* Window = nullptr;
  TDalvoProgressFrame* Frame = nullptr;
};

class TRF : public TComponent {
  QOR_CLASS(TRF, TComponent)
  explicit TRF(TComponent* AOwner);
  ~TRF() override;

  // ---- host
  TRunHost* Host() const { return FHost; }
  // Another host (the caller keeps it); nil returns to the run form's headless host.
  void SetHost(TRunHost* host);
  // A host the run form keeps and frees (the window host of the entry).
  void AdoptHost(std::unique_ptr<TRunHost> host);
  THeadlessRunHost* HeadlessHost() const { return FHeadless; }
  void ShowForm();
  void HideForm();
  bool FormVisible();
  // The close request of the window: refused during a run (the run stops and fails instead),
  // except while STOP waits, when it only ends that wait. True when the window may close.
  bool CloseRequest();
  void KeyPress() { KeyPressed = true; }

  // ---- run log (UTF-8)
  void LogMessage(const std::string& text, bool show, bool newLine, TLogColor color = lcNormal);
  void ListVars();
  void ClearLog();
  bool LogFileOpened() const { return FLogOpened; }

  // ---- model services
  // The character-width table of the default font (made when missing).
  TTextSize* DefaultTextSize();

  // ---- row heights (ROWHEIGHT): the rules, tried from the last; the flat-ODS writer asks them
  // for the height of each sheet row.
  // A code: a layer (-1 every layer, glNone a plain line number), a line (0: every line of the
  // layer) and whether a row it matches is excluded.
  struct TRowId {
    int Layer = -1;
    std::int32_t Line = 0;
    bool Exclude = false;
  };
  struct TRowHeightRule {
    std::vector<TRowId> Codes;
    std::shared_ptr<TCompileCode> Condition;  // none: the rule always gives its height
    double Height = -1;                       // millimetres; below 0: none
  };
  std::vector<TRowHeightRule> RowHeightRules;
  // The sheet row count when the layer being written became current: the layer's first line is
  // the row after it.
  std::int32_t RowHeightBase = 0;
  // The height for the row of layer at sheet row line (1 based) whose layer starts at firstLine;
  // false when no rule gives one of 0 or more.
  bool GetRowHeight(double& height, TGroupLayer layer, int line, int firstLine);
  void ClearRowHeightRules();
  // "A", "B" ... up to the current part's source count pick the part's source by position
  // (byLetter true); any other name is looked up among the report's OPEN tables.
  TDalvoData* FindDataSource(DView name, bool& byLetter);

  // ---- argument getters (DStr: the key language's texts)
  DStr NextArg();
  DStr ArgAt(int offset);
  DStr NextArgRaw();
  // The next occurrence as written (cleaned), without variable substitution: LET's value.
  DStr NextArgUnsubstituted();
  DStr PrevArgRaw();
  void SkipArgs(int n);
  DStr GetParText(int index) const;
  std::int32_t& Pos() { return Pars->Pos; }

  // ---- services
  void SetRepType(TRepType type);
  // The settings of the next report (at the start of every run and by REPNEW).
  void ResetSettings();
  void EnsureRepFile();
  std::string DefaultRepFileName();
  void ReserveRepFile();
  void MakeFilesFolder();
  void BuildReport();
  // The process thousands separator is given back when the run ends (decimal: by the runner).
  void SaveSeparators();
  void RestoreSeparators();

  // ---- script and run control
  std::string Caption;  // the window's title
  DStr ScriptText;
  bool ScriptFromCommandLine = false;
  TDalvoPars* Pars = nullptr;  // owned
  bool StopFlag = false;
  // The first failure a key noted in LastErrText during this run (NoteKeyFailure), the run going
  // on; empty when none.
  std::string RunFailure;
  bool KeyPressed = false;
  bool AllowClose = false;
  bool Running = false;
  bool DebugTrace = false;
  bool StepByStep = false;
  bool PauseOnError = true;
  bool TraceHeaderPending = true;
  bool ExitActionOn = false, ExitPause = false, ExitListVars = false;
  bool StopWaiting = false;
  std::vector<std::int32_t> SubReturnStack;
  std::int32_t SubCallDepth = 0;
  // Trace state.
  std::uint32_t TraceKeyStart = 0;
  int TraceLineCount = -1;

  // ---- run log settings
  bool ScreenOutput = true;
  std::string LogFileName;  // UTF-8 path
  bool ShowKeyMessages = false;
  bool ShowRunMessages = false;
  DStr DoingText, TryExecText, SqlText, FileText, OkText, SuccessText, PrepareTextBefore, PrepareTextAfter;
  TOnDalvoMessage OnMessage;
  TOnDalvoErr OnErr;
  bool ErrorsToHost = true;  // errors go to OnErr when it is set

  // ---- progress
  bool ProgressOn = true;
  std::int32_t ProgressDelay = 10000;
  TBuildProgress Progress;

  // ---- output
  TRepType RepType = rtNone;
  std::string RepFileName;  // UTF-8 path
  std::string FilesFolder;
  bool FixedFileName = false;  // the caller gave the name: FILE is ignored
  DStr FileNameFormat;
  bool HasFileNameFormat = false;
  std::int32_t FileNameLimit = 0;
  bool AppendToFile = false;
  bool ContinuedPart = false;
  bool BreakPageMayFollow = false;  // BREAKPAGE MayBeNext
  bool ContinuesFile = false;
  bool GroupContinuation = false;
  bool ReplaceOnEmpty = false;
  bool ContentIsFrame = false;
  bool StopAfterSample = false;
  TReports* Reports = nullptr;  // owned; detached by the entry on a normal end
  // The writers' state of the file being written and of its flat-ODS document (the builder's own
  // types). Held here, not by the builder, so that it ends with the run: a run form made later at
  // the same address finds nothing of this one.
  std::shared_ptr<void> FileOutput, SheetFileOutput;
  TOnDalvoBeforeFileReserve OnBeforeFileReserve;
  TOnDalvoBeforeRepOpen OnBeforeRepOpen;
  DStr TitleAttrs;
  DStr DefFontName = "Times";
  std::int32_t DefFontSize = 20;
  TDalvoFontStyles DefFontStyle;

  // ---- data
  TComponent* DataOwner = nullptr;
  std::string DatabaseName;
  std::int32_t SQLTimeOut = 300;
  bool DecodeEntities = false;

  // ---- model
  TReportParts* Parts;
  TReportPart* CurPart = nullptr;
  // The column a display format, a calculated column or a mark is being evaluated for.
  TCol* CurCol = nullptr;
  // While a calculated column runs: the most of the part's records a column or field it read was of
  // (TValueOrigin), so a formula naming its column only when it runs follows the record it reads;
  // -1 when nothing is told.
  int ReadOrigin = -1;
  // The grouping level whose head, tail, level condition or level mark is being evaluated (-1:
  // none); the current part's grouping state keeps it.
  int CurLevel() const;
  // Report-wide lists (owned): colours, frames, database links, sheet names, the cell, text and
  // data styles, the fonts with their width tables, and the tables opened by OPEN.
  TRepColors* Colors;
  TReportFrames* Frames;
  TDBLinks* DBLinks;
  TSheetNames* SheetNames;
  TRepStyles* CellStyles;
  TRepStyles* TextStyles;
  TRepStyles* DataStyles;
  TTextSizes* TextSizes;
  TDalvoDatas* OpenDatas;
  TMeasUnit ScriptUnit = muChar, OutputUnit = muChar;
  // ---- the table being defined by REPQ or OPEN (query and table keys)
  DStr QueryName, QuerySQLRaw, QuerySQL, QueryFieldsText, QuerySkipText;
  TDalvoData* CurrentData = nullptr;
  std::int32_t QueryRefreshLevel = -2;
  std::string QuerySaveToFile;  // UTF-8 path
  DStr CashFieldsText, OrderedField;
  bool OrderedDesc = false;
  bool QueryIsOpen = false;  // the table is a report-wide OPEN table
  // FIELDSFROM: the describing table and the five format strings of its sub-keys, as written.
  bool FieldsFromPending = false;
  DStr FieldsFromAlias, NameFormat, TypeFormat, NullableFormat, ValueLenFormat, FilterFormat;
  std::int32_t PartQueryIndex = 0;
  // EXEC and TRYEXEC: the statement of the occurrence; INSERTINTOTABLE: the report table, the
  // database table, the field lists and the FORMAT pairs (field, format text as written).
  DStr ExecSQLText;
  DStr InsertAlias, InsertDestTable, DestFieldsText, SourceFieldsText;
  std::vector<std::pair<DStr, DStr>> InsertFormats;
  // READFILE: the rules of the file being read (owned, only while the key runs) and the pending
  // arguments and restrictions of the cell key or encoding key being read.
  TRulesReadData* FileRules = nullptr;
  DStr CellKeyList, CellKeyValue, CellKeyFilter;
  std::uint8_t CellKeyNullAble = 0;  // TNullAble
  bool EncodingPending = false;
  std::uint32_t QueryStartTicks = 0, OpenTime = 0, RepQTime = 0;
  // Every compiled format string of the run (made on first use); frees what is left at the end.
  TFormatStringReestrs* FormatReestrs = nullptr;
  // The horizontal pages with the page keys' settings (owned), and MIRROR.
  THDalvoPages* HPages = nullptr;
  bool MirrorMargins = false;
  DStr ColumnOrderText;  // COLORDER, for the whole run
  // Numbering columns (PP, GP): the occurrence being read, the caption entries and the fields
  // they added ("@." + name + "," each).
  TNumberingKey Numbering;
  // MARK while its sub-keys run: the mark, the case (CASE or ELSE) and the cell properties the
  // formatting sub-keys write to.
  TMark* CurMark = nullptr;
  TMarkCaseRec* CurMarkCase = nullptr;
  TCellProp* MarkCellProp = nullptr;
  // COLSPAN while its sub-keys run: the union they set.
  TUnionCol* CurUnion = nullptr;
  // Milliseconds spent in marks, in calculated columns and in writing report files during the run.
  std::uint64_t MarkTime = 0, CalcTime = 0, FileWriteTime = 0;
  std::vector<TNumberingCaption> NumberingCaptions;
  DStr NumberingFields;
  // The "~" items the running key occurrence registered (RegisterKeySpecFields).
  std::int32_t NewSpecFieldCount = 0;
  // The border sub-keys (NCBORDER, LEGMARG, MARG under PAGE ...) while they run: a width in
  // twips, a colour or a line style; their finishes give it to the chosen sides.
  std::int32_t PendingBorderValue = -1;
  // HEADER and FOOTER while they run: the text, the format it is for (rtNone: every one) and
  // the distance from the paper edge in twips (-1: not given).
  DStr PendingPageText;
  TRepType PendingPageFormat = rtNone;
  std::int32_t PendingPageSpace = -1;
  // PACK: the pack definitions of columns; the one PACK or PACKVAR is filling.
  std::vector<std::shared_ptr<TPackField>> PackDefs;
  TPackField* CurPackField = nullptr;
  // The cross whose sub-keys run (CROSS, HORIZONTAL).
  THors* CurCross = nullptr;
  // IFMORELINES: the column list its HORSEP and VERSEP rules are for.
  DStr PendingIfMoreLinesCols;
  // ROWSPAN: one setting per occurrence (the prepare pass copies them to the columns they name
  // and empties the list) and the one its sub-keys write to.
  std::deque<TRowSpanPrevProp> RowSpanSettings;
  TRowSpanPrevProp* CurRowSpan = nullptr;
  // ROWHEIGHT while it runs (its FOR filter is PendingPageFormat): codes, condition, height.
  DStr PendingRowHeightCodes, PendingRowHeightCondition, PendingRowHeightValue;

  // ---- sheet options, interface, text layout
  bool ShowGrid = true, ShowHeadings = true;
  bool ShowOutline = true, SummaryRowsAbove = true, SummaryColsRight = false;
  bool TabsGiven = false, TabsShown = true;
  bool HorScrollShown = true, VerScrollShown = true;
  std::int32_t FitWidth = -1, FitHeight = -1, PrintScale = -1, Zoom = -1, ViewMode = -1;
  bool BlackAndWhite = false;
  TProtectRepOptions ProtectOptions;
  std::int32_t FreezeRowsCount = 0, FreezeRowsOffset = -1;
  TGroupLayer FreezeRowsLayer = glNone;
  DStr ThroughRowsExcel;
  TGroupLayer ThroughRowsFirstLayer = glNone, ThroughRowsLastLayer = glNone;
  std::int32_t ThroughRowsFirstOffset = -1, ThroughRowsLastOffset = -1;
  std::int32_t ThroughRowsFirst = 0, ThroughRowsLast = 0;
  std::int32_t ThroughRowsFirstCounter = 0, ThroughRowsLastCounter = 0;
  DStr ReportTitle;
  bool ReportShown = true;
  TInputParams* InputParams = nullptr;  // owned, made on first use
  DStr SepStr = " ";

  // ---- head, tail and level keys: the level they act on, head (0) or tail (1), and the pending
  // values of the occurrence being run
  std::int32_t KeyLevel = 0, KeyLayerKind = 0;
  bool TailTextsGiven = false;
  std::int32_t PendingSequel = 0;
  DStr PendingBefore, PendingAfter;
  TLessCond PendingLess;
  TRowExistKind PendingLessKind = rekVisible;

  // ---- time totals, milliseconds
  std::uint32_t ParseTicks = 0, BuildTicks = 0, OpenTicks = 0, QueryTicks = 0, ExecTicks = 0;
  // Milliseconds of the three passes, read from the injectable clock.
  std::uint64_t PrepareTicks = 0, PreviewTicks = 0, BuildPassTicks = 0;

  // ---- dialogs: the current screen's engine, the run's screen stack (made on first use; both
  // owned, freed with the form) and the dialogs-shown switch (DIALOGSHOWING)
  TDlgRep* DlgRep = nullptr;
  TDlgMems* DlgMems = nullptr;
  bool DialogShowing = true;

 private:
  void WriteLogFile(const std::string& text);

  TRunHost* FHost;
  THeadlessRunHost* FHeadless;
  std::unique_ptr<TRunHost> FOwnedHost;
  // The empty file the default name reserved: a build that fails before writing it removes it.
  std::string FReservedRepFile;
  bool FLogOpened = false;
  char FSavedThousand = 0;
  bool FSeparatorsSaved = false;
};

// The run form of the running report (nil outside a run).
extern TRF* CurrentRF;

// The run form's current column for the time of an evaluation made for a column; the column
// before comes back after, also when the evaluation ends the run.
class TCurColScope {
 public:
  TCurColScope(TRF* rf, TCol* col) : FForm(rf), FSaved(rf->CurCol) { rf->CurCol = col; }
  ~TCurColScope() { FForm->CurCol = FSaved; }
  TCurColScope(const TCurColScope&) = delete;
  TCurColScope& operator=(const TCurColScope&) = delete;

 private:
  TRF* FForm;
  TCol* FSaved;
};

// Waits for a key when forced or when PauseOnError is on, only while the form is visible.
void PauseUntilKey(TRF* rf, bool force, bool withMessage);
// The end-of-run action of ONEXIT.
void RunExitAction(TRF* rf);

void InitDalvoMainUnit();

}  // namespace qor
