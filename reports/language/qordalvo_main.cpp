/*
 * Holds the state of a report run and drives it from settings to output. A TRF owns the report
 * parts, the style, colour and data lists they share, and a host that receives its window and log
 * calls; without a host of its own it falls back to a headless one. ResetSettings puts the form
 * and its current part back to defaults before a report, the argument methods walk Pars by its
 * position, and EnsureRepFile fixes the output name once. BuildReport then hands the parts to the
 * installed builder and turns from part to part until none is unfinished. The builder and the
 * format expander are process-wide hooks that have to be set first.
 */
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/model/qordalvo_pack.h"
#include "reports/model/qordalvo_tildefields.h"

#include "reports/dialogs/qordalvo_dlg.h"
#include "reports/output/qordalvo_format.h"
#include "reports/output/qordalvo_pages.h"
#include "reports/output/qordalvo_progress.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <unistd.h>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/ustrings.h"
#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_readdata.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_unions.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {

// Shared by the whole process: constructing any TRF clears it, and refusing to close a running
// form sets it.
bool RunFailed = false;
TRF* CurrentRF = nullptr;

namespace {

// Null until SetReportBuilder is called; BuildReport then logs its opening message and returns
// without building.
TReportBuilder* gBuilder = nullptr;
TFormatExpander gExpander = nullptr;

}  // namespace

TReportBuilder* ReportBuilder() { return gBuilder; }
void SetReportBuilder(TReportBuilder* builder) { gBuilder = builder; }
void SetFormatExpander(TFormatExpander expander) { gExpander = expander; }
// With no expander installed the text comes back as it was given, so the argument readers below
// work without one.
DStr ExpandFormatString(TRF* rf, DView text) { return gExpander ? gExpander(rf, text) : DStr(text); }

// ---- headless host

void THeadlessRunHost::AppendToLine(TRF*, const std::string& text, TLogColor) {
  // Lines.back() needs an element, so the first piece of text opens the first line itself.
  if (Lines.empty()) Lines.emplace_back();
  Lines.back() += text;
}

// There is no user to wait for, so every message round counts as a key press; the loop in
// PauseUntilKey relies on the host for its key.
void THeadlessRunHost::ProcessMessages(TRF* rf) { rf->KeyPress(); }

std::string THeadlessRunHost::Text() const {
  std::string s;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    // The break goes in front of each line but the first: lines "a" and "b" give "a\nb" with no
    // break at the end.
    if (i) s += '\n';
    s += Lines[i];
  }
  return s;
}

// ---- report parts

TReportPart::TReportPart(TCollection* Collection)
    : TCollectionItem(Collection),
      Cols(New<TCols>(this)),
      GroupBys(New<TGroupBys>(this)),
      CalcCols(New<TCalcCols>()),
      CellDescs(New<TCellDescs>()),
      Datas(New<TDalvoDatas>()),
      IfMoreLines(New<TIfMoreLines>()),
      PrepArgs(New<TprepArgsKeys>()),
      Marks(New<TMarks>()),
      Unions(New<TUnionCols>()),
      GroupState(new TGroupPartState()) {}

TReportPart::~TReportPart() {
  // The calculated-column list refers to columns: it goes first.
  CalcCols->Free();
  CellDescs->Free();
  GroupBys->Free();
  Cols->Free();
  Datas->Free();
  IfMoreLines->Free();
  PrepArgs->Free();
  Marks->Free();
  // SpecFields, MaskLevels and MaskShown are made only when needed, so they may be null here; the
  // other lists exist from the constructor on.
  if (SpecFields) SpecFields->Free();
  Unions->Free();
  if (MaskLevels) MaskLevels->Free();
  if (MaskShown) MaskShown->Free();
  delete GroupState;
}

// Empties what a report's keys have built up, while Datas stays. The plain settings belong to
// ResetSettings; TRF::ResetSettings calls both, so a new field has to be put back in one of the
// two or it leaks into the next report.
void TReportPart::ResetModel() {
  CalcCols->Clear();
  CellDescs->Reset();
  CompositeOrder = false;
  Cols->Clear();
  Cols->LevelCount = 1;
  // Level 0 is kept and put back to defaults instead of being removed, since the next line and
  // later code count on item 0 being there.
  GroupBys->DeleteFrom(1);
  GroupBys->GetItem(0)->SetDefaults();
  GroupBys->EachRowLevel = -1;
  IfMoreLines->Clear();
  PrepArgs->Clear();
  SourceNumber = 1;
  LinkFieldsMain.clear();
  LinkFieldsLinked.clear();
  LinkIndexMain.clear();
  LinkIndexLinked.clear();
  CurrentSource = PreviousSource = 0;
  EndOfData = Packing = PackPending = ReopenPerRecord = ReopenPerLevel = false;
  ExtraReopenPerRecord = ExtraReopenPerLevel = false;
  MainRecordsRead = 0;
  ColKeys.clear();
  if (SpecFields) SpecFields->Free();
  // Cleared after Free, because the destructor and Assign take a non-null pointer for a live
  // object.
  SpecFields = nullptr;
  HasSpecFields = SpecFieldsLaidOut = false;
  SpecOrderPos = -1;
  SpecOrderOwner = nullptr;
  CalcFieldDefs.clear();
  Marks->Clear();
  Unions->Clear();
  NumberUnions = UnionsUseSpecFields = false;
  HasMarks = HasRowMarks = HasWholeRowMarks = HasForMarks = HasLevelMarks = HasLevelMarksNoFor = false;
  CalcKinds = 0;
  HasCalcFields = false;
  HasConstColumns = HasSkipNull = HasEmptyRowRules = false;
  HasFormattedTotals = HasLevelBoundHide = false;
  Crosses.Clear();
  HasBoundedCrosses = HasAutoElseCrosses = CrossPacking = CrossBodyCalcs = false;
  // The whole group state is replaced by a fresh value below, so the hooks are moved out first and
  // moved back afterwards; otherwise the builder's hooks would be lost at every reset.
  auto hooks = std::move(GroupState->Hooks);  // installed by the builder, not by keys
  *GroupState = TGroupPartState{};
  GroupState->Hooks = std::move(hooks);
}

namespace {
// A part's range list becomes a copy of source's (none when source is none).
void CopyRanges(TValOnDiaps*& target, const TValOnDiaps* source) {
  // Null means "no list" and differs from an empty list, so the target is freed and set to null
  // rather than cleared. ResetSettings uses this path to drop its lists.
  if (!source) {
    if (target) target->Free();
    target = nullptr;
    return;
  }
  if (!target) target = New<TValOnDiaps>();
  // The ranges are added one by one to the target's own list, so the two parts never share a list
  // and each can free its own.
  target->Clear();
  for (int i = 0; i < source->Count(); ++i) {
    const TValOnDiap* d = source->GetItem(i);
    target->AddRange(d->From, d->To, d->Value);
  }
}
}  // namespace

void TReportPart::Assign(TPersistent* Source) {
  auto* p = Cast<TReportPart>(Source);
  // A source of another class is left to the base class, and nothing of this part changes here.
  if (!p) return TCollectionItem::Assign(Source);
  // The structure of columns and levels; data sources and rules stay the part's own.
  Cols->LevelCount = p->Cols->LevelCount;
  Cols->Assign(p->Cols);
  GroupBys->EachRowLevel = p->GroupBys->EachRowLevel;
  GroupBys->Assign(p->GroupBys);
  LetterCase = p->LetterCase;
  HeadAttrs = p->HeadAttrs;
  BodyAttrs = p->BodyAttrs;
  TableAttrs = p->TableAttrs;
  LineBreakMarkup = p->LineBreakMarkup;
  ReplaceFrameName = p->ReplaceFrameName;
  ReplaceText = p->ReplaceText;
  HasReplaceText = p->HasReplaceText;
  FreezeColsText = p->FreezeColsText;
  FreezeColsCount = p->FreezeColsCount;
  ThroughColsGiven = p->ThroughColsGiven;
  ThroughColsExcel = p->ThroughColsExcel;
  ThroughColsFirst = p->ThroughColsFirst;
  ThroughColsLast = p->ThroughColsLast;
  LayoutOn = p->LayoutOn;
  LineEndEveryPiece = p->LineEndEveryPiece;
  StickTail = p->StickTail;
  UnderlineCount = p->UnderlineCount;
  UnderlineMask = p->UnderlineMask;
  CopyOn = p->CopyOn;
  CopyLevel = p->CopyLevel;
  CopyCount = p->CopyCount;
  CopyTextFirst = p->CopyTextFirst;
  CopyTextBetween = p->CopyTextBetween;
  CopyTextLast = p->CopyTextLast;
  LastOfFile = p->LastOfFile;
  FinishState = p->FinishState;
  DosCodePage = p->DosCodePage;
  CharWidth = p->CharWidth;
  TextSplitLimit = p->TextSplitLimit;
  TextSplitType = p->TextSplitType;
  AddUnlistedCols = p->AddUnlistedCols;
  StretchCols = p->StretchCols;
  CalcFieldDefs = p->CalcFieldDefs;
  Marks->Assign(p->Marks);
  // The special fields; the copy lays out its own columns before they apply again.
  if (p->SpecFields) {
    // An existing list is reused and a missing one is made; when the source has none, the branch
    // below frees ours so that both parts agree.
    if (!SpecFields) SpecFields = New<TSpecFields>();
    SpecFields->Assign(p->SpecFields);
  } else if (SpecFields) {
    SpecFields->Free();
    SpecFields = nullptr;
  }
  HasSpecFields = p->HasSpecFields;
  SpecFieldsLaidOut = false;
  Unions->Assign(p->Unions);
  NumberUnions = p->NumberUnions;
  UnionsUseSpecFields = p->UnionsUseSpecFields;
  HasMarks = p->HasMarks;
  HasRowMarks = p->HasRowMarks;
  HasWholeRowMarks = p->HasWholeRowMarks;
  HasForMarks = p->HasForMarks;
  HasLevelMarks = p->HasLevelMarks;
  HasLevelMarksNoFor = p->HasLevelMarksNoFor;
  CalcKinds = p->CalcKinds;
  HasCalcFields = p->HasCalcFields;
  HasColsIf = p->HasColsIf;
  MaskWidthes = p->MaskWidthes;
  CopyRanges(MaskLevels, p->MaskLevels);
  CopyRanges(MaskShown, p->MaskShown);
  SingleLineRowHeights = p->SingleLineRowHeights;
  IfMoreLines->Assign(p->IfMoreLines);
  // Pack variables are copied: the copy packs its own rows.
  PackVars.clear();
  for (const auto& v : p->PackVars) PackVars.push_back(std::make_shared<TPackField>(*v));
  HasPackAverages = p->HasPackAverages;
  // The cell descriptions name the source's columns: the copy's prepare makes its own.
  CellDescs->Reset();
  CompositeOrder = false;
  // The crosses' definitions; their heading values come from the copy's own data.
  Crosses.AssignSettings(p->Crosses);
  HasBoundedCrosses = p->HasBoundedCrosses;
  HasAutoElseCrosses = p->HasAutoElseCrosses;
  CrossPacking = p->CrossPacking;
  // Only this flag is taken from the group state; the running values and the hooks stay the part's
  // own.
  GroupState->HasCrosses = p->GroupState->HasCrosses;
}

// Puts back the settings that keys may change, as opposed to the model that ResetModel empties.
// HasRowSpans and the pack variables are also cleared here and not there.
void TReportPart::ResetSettings() {
  LetterCase = 0;
  FreezeColsText.clear();
  FreezeColsCount = 0;
  ThroughColsGiven = false;
  LayoutOn = true;
  LineEndEveryPiece = true;
  UnderlineCount = 0;
  UnderlineMask = "-";
  CopyOn = false;
  CopyLevel = 0;
  CopyCount = 2;
  CopyTextFirst.clear();
  CopyTextBetween.clear();
  CopyTextLast.clear();
  DosCodePage = false;
  CharWidth = DefaultCharWidth;
  TextSplitLimit = 0x7FFFFFFF;
  TextSplitType = cstNoSet;
  AddUnlistedCols = true;
  StretchCols = false;
  HasColsIf = false;
  MaskWidthes.clear();
  CopyRanges(MaskLevels, nullptr);
  CopyRanges(MaskShown, nullptr);
  SingleLineRowHeights = false;
  HasRowSpans = RowSpanChangesText = false;
  PackVars.clear();
  HasPackAverages = false;
}

void TReportParts::DeleteAllBut(TReportPart* keep) {
  // Goes from the end so that a deletion does not shift the indexes still to be visited. If keep
  // is not in the list, every part is deleted.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i) != keep) Delete(i);
}

// ---- the run form

TRF::TRF(TComponent* AOwner)
    : TComponent(AOwner),
      Parts(New<TReportParts>()),
      Colors(New<TRepColors>()),
      Frames(New<TReportFrames>()),
      DBLinks(New<TDBLinks>()),
      SheetNames(new TSheetNames()),
      CellStyles(New<TRepStyles>()),
      TextStyles(New<TRepStyles>()),
      DataStyles(New<TRepStyles>()),
      TextSizes(New<TTextSizes>()),
      OpenDatas(New<TDalvoDatas>()) {
  // The headless host is made for every form and lives as long as the form, so SetHost always has
  // something to fall back on.
  FHeadless = new THeadlessRunHost();
  FHost = FHeadless;
  // A form starts with one part, and ResetSettings uses CurPart without a check.
  CurPart = Parts->Add();
  HPages = new THDalvoPages(this);
  Reports = New<TReports>();
  RunFailed = false;
  // Read once per process: later forms keep the first answer.
  static std::int32_t timeout = [] {
    std::string text = "300";
    if (RootEnv && RootEnv->Params) text = RootEnv->Params->ReadString("DB", "ReportTimeout", "300");
    std::int32_t v = 300;
    // A setting that is not an integer, such as "abc", gives 300, the same as a missing one.
    return TryStrToInt(Trim(text), v) ? v : 300;
  }();
  SQLTimeOut = timeout;
}

TRF::~TRF() {
  // The progress window is taken down first, while the form's members are still whole.
  SetBuildProgressState(this, rpsNone);
  // The file state may refer to the parts and styles freed below.
  FileOutput.reset();
  SheetFileOutput.reset();
  delete FileRules;
  FreeDialogState(this);
  if (Pars) Pars->Free();
  if (Reports) Reports->Free();
  if (InputParams) InputParams->Free();
  delete HPages;  // its pages leave the parts' page entries first
  Parts->Free();
  OpenDatas->Free();
  TextSizes->Free();
  DataStyles->Free();
  TextStyles->Free();
  CellStyles->Free();
  delete SheetNames;
  DBLinks->Free();
  Frames->Free();
  // Last: the holders above release their lists through the registry first.
  delete FormatReestrs;
  Colors->Free();
  FOwnedHost.reset();
  delete FHeadless;
  // Leaves no global pointer to a destroyed form; a newer form that has taken the place is not
  // touched.
  if (CurrentRF == this) CurrentRF = nullptr;
}

// Does not take ownership: the caller keeps the host alive while it is set. Null goes back to the
// headless host.
void TRF::SetHost(TRunHost* host) { FHost = host ? host : FHeadless; }
void TRF::AdoptHost(std::unique_ptr<TRunHost> host) {
  // Ownership moves to the form, and a host adopted earlier is destroyed here. An empty pointer
  // ends up at the headless host through SetHost.
  FOwnedHost = std::move(host);
  SetHost(FOwnedHost.get());
}
void TRF::ShowForm() { FHost->ShowForm(this); }
void TRF::HideForm() { FHost->HideForm(this); }
bool TRF::FormVisible() { return FHost->FormVisible(this); }

bool TRF::CloseRequest() {
  // The result tells the caller whether the window may close. During a run the first request is
  // refused and only raises StopFlag, so the run can end by itself; with AllowClose set it is
  // granted. An idle form is hidden.
  bool closes = true;
  if (StopWaiting) {
    StopWaiting = false;  // only ends the wait of STOP
  } else if (Running && !AllowClose) {
    StopFlag = true;
    RunFailed = true;
    closes = false;
  } else if (!Running) {
    HideForm();
  }
  // The permission holds for one request only, whichever branch was taken.
  AllowClose = false;
  return closes;
}

void TRF::WriteLogFile(const std::string& text) {
  const std::string line = text + "\n";
  if (!FLogOpened) {
    // Created anew at the first message: through the one writer of replaced files.
    FLogOpened = true;
    // The flag is set before this write, so if the write raises an error later messages are
    // appended and do not replace the file again.
    WriteOwnStrToFile(LogFileName, line);
    return;
  }
  AppendStrToFile(LogFileName, line);
}

void TRF::LogMessage(const std::string& text, bool show, bool newLine, TLogColor color) {
  // The handler and the log file get each message whatever ScreenOutput says. The log file ends
  // every message with a line break, so pieces joined on screen with newLine false stand on
  // separate lines there.
  if (OnMessage.Assigned()) OnMessage(text);
  if (!LogFileName.empty()) WriteLogFile(text);
  if (ScreenOutput) {
    if (show && !FormVisible()) ShowForm();
    // A host without lines has nothing to append to, so the first message opens a line even when
    // newLine is false.
    if (newLine || FHost->LineCount(this) == 0) FHost->AddLine(this, text, color);
    else FHost->AppendToLine(this, text, color);
  }
}

void TRF::ListVars() {
  LogMessage("", true, true);
  LogMessage("СПИСОК ПЕРЕМЕННЫХ:", true, false);
  if (!Pars) return;
  for (int i = 0; i < Pars->Defs->Count(); ++i) {
    TDef* d = Pars->Defs->GetItem(i);
    // Only the first piece of a variable opens a line; the rest are appended so that name and
    // value can have their own colours. Name A with value 5 shows as "A" = "5".
    LogMessage("\"", true, true);
    LogMessage(FromDStr(d->DefName), true, false, lcName);
    LogMessage("\" = \"", true, false);
    LogMessage(FromDStr(d->DefValue), true, false, lcValue);
    LogMessage("\"", true, false);
  }
}

void TRF::ClearLog() { FHost->ClearLog(this); }

// The one argument reader that allows Pars to be null; those below use Pars->Pos directly and need
// it to exist.
DStr TRF::GetParText(int index) const { return Pars ? Pars->GetParText(index) : DStr(); }
// Moves first and reads then, so Pos stays on the argument last read: with Pos 2 this returns
// argument 3 and leaves Pos at 3.
DStr TRF::NextArg() { return ExpandFormatString(this, GetParText(++Pars->Pos)); }
// Looks ahead or back without moving; offset 1 is the text that NextArg would return next.
DStr TRF::ArgAt(int offset) { return ExpandFormatString(this, GetParText(Pars->Pos + offset)); }
DStr TRF::NextArgRaw() { return GetParText(++Pars->Pos); }
DStr TRF::NextArgUnsubstituted() {
  ++Pars->Pos;
  // The index is checked here because GetItem is called directly; past either end the result is
  // empty, though Pos has moved all the same.
  return Pars->Pos >= 0 && Pars->Pos < Pars->Count() ? Pars->GetItem(Pars->Pos)->GetCleanText() : DStr();
}
DStr TRF::PrevArgRaw() { return GetParText(--Pars->Pos); }
void TRF::SkipArgs(int n) { Pars->Pos += n; }

void TRF::SetRepType(TRepType type) {
  RepType = type;
  // Pars is made on demand, so the type can be set before any arguments exist. The two system
  // variables always follow the current type.
  if (!Pars) Pars = New<TDalvoPars>();
  const TPropRepType& row = RepTypeProps[type];
  Pars->Defs->SetDef("RepFormat", row.NamingWord, true, vkSystem);
  Pars->Defs->SetDef("RepExt", row.FileExt, true, vkSystem);
}

void TRF::SaveSeparators() {
  // A second save without a restore between is ignored; otherwise it would store the separator
  // already changed and lose the original one.
  if (FSeparatorsSaved) return;
  FSavedThousand = FormatSettings.ThousandSeparator;
  FSeparatorsSaved = true;
}

void TRF::RestoreSeparators() {
  // Without an earlier save there is no valid value to put back, so the call does nothing and may
  // be repeated.
  if (!FSeparatorsSaved) return;
  FormatSettings.ThousandSeparator = FSavedThousand;
  FSeparatorsSaved = false;
}

void TRF::ResetSettings() {
  // ContinuedPart is a request for one report: it moves to ContinuesFile and is cleared, so the
  // report after that starts a file of its own unless asked again. ContinuesFile decides at the
  // end of this method what is kept.
  ContinuesFile = ContinuedPart;
  ContinuedPart = false;
  DoingText = ToDStr("Делаю: ");
  FileText.clear();
  SqlText.clear();
  PrepareTextBefore = ToDStr("Готовлю файл ");
  PrepareTextAfter = " ...";
  OkText = "Ok";
  SuccessText = ToDStr("Выполнение успешно завершено!\r\n");
  TryExecText = "TryExec error";
  ExecSQLText.clear();
  InsertAlias.clear();
  InsertDestTable.clear();
  DestFieldsText.clear();
  SourceFieldsText.clear();
  InsertFormats.clear();
  CellKeyList.clear();
  CellKeyValue.clear();
  CellKeyFilter.clear();
  CellKeyNullAble = 0;
  EncodingPending = false;
  // Only the current part is reset; other parts of the form keep their settings and model.
  CurPart->ResetSettings();
  CurPart->ResetModel();
  ClearRowHeightRules();
  Numbering = TNumberingKey{};
  CurMark = nullptr;
  CurMarkCase = nullptr;
  MarkCellProp = nullptr;
  CurUnion = nullptr;
  NumberingCaptions.clear();
  NumberingFields.clear();
  // The order names the columns of the report that gave it: the next report starts without one.
  ColumnOrderText.clear();
  PackDefs.clear();
  CurPackField = nullptr;
  CurCross = nullptr;
  RowSpanSettings.clear();
  CurRowSpan = nullptr;
  KeyLevel = KeyLayerKind = 0;
  TailTextsGiven = false;
  AppendToFile = false;
  ReplaceOnEmpty = false;
  ContentIsFrame = false;
  CurPart->ReplaceFrameName.clear();
  CurPart->ReplaceText.clear();
  CurPart->HasReplaceText = false;
  // Sheet options.
  ShowGrid = ShowHeadings = true;
  ShowOutline = SummaryRowsAbove = true;
  SummaryColsRight = false;
  TabsGiven = false;
  HorScrollShown = VerScrollShown = true;
  FitWidth = FitHeight = PrintScale = Zoom = ViewMode = -1;
  BlackAndWhite = false;
  ProtectOptions = {};
  FreezeRowsCount = 0;
  FreezeRowsLayer = glNone;
  ReportShown = true;
  SepStr = " ";
  MirrorMargins = false;
  // A report that continues the previous file keeps its name, folder, page settings, repeated rows
  // and styles, since they belong to the file and not to the report. A fixed file name survives
  // even when a new file starts.
  if (!ContinuesFile) {
    HPages->ResetSettings();
    if (!FixedFileName) RepFileName.clear();
    FilesFolder.clear();
    if (!FixedFileName) {
      FileNameFormat.clear();
      HasFileNameFormat = false;
    }
    ThroughRowsFirstLayer = ThroughRowsLastLayer = glNone;
    ThroughRowsFirst = ThroughRowsLast = 0;
    ThroughRowsExcel.clear();
    // A report in a file of its own starts with its own styles, colours and fonts.
    CellStyles->Clear();
    TextStyles->Clear();
    DataStyles->Clear();
    Colors->Clear();
    TextSizes->Clear();
    SheetNames->Clear();
  }
}

// ---- model services

bool TRF::GetRowHeight(double& height, TGroupLayer layer, int line, int firstLine) {
  // Rules are tried from the last added to the first, so a later rule overrides an earlier one.
  // The result is false, with height untouched, when none applies.
  for (auto rule = RowHeightRules.rbegin(); rule != RowHeightRules.rend(); ++rule) {
    // The first code that matches the row decides: an exclusion passes the rule over.
    const TRowId* match = nullptr;
    for (const TRowId& c : rule->Codes) {
      const bool hit = c.Layer == glNone ? c.Line == line
                                         : (c.Layer == -1 || c.Layer == layer) && (c.Line == 0 || line - firstLine == c.Line - 1);
      if (hit) {
        match = &c;
        break;
      }
    }
    if (!match || match->Exclude) continue;
    double h = rule->Height;
    if (rule->Condition) {
      Variant v;
      rule->Condition->Execute(v);
      // A boolean condition switches the rule: false passes on to the next older one. Any other
      // value is a factor, so height 15 and value 2 give 30, and null or empty gives 0, which
      // still counts as a height.
      if (v.IsPlainBoolean()) {
        if (!v.AsBoolean()) continue;
      } else {
        h *= v.IsNull() || v.IsEmpty() ? 0.0 : v.AsDouble();
      }
    }
    // A negative result ends the search: older rules are not asked.
    if (h < 0) return false;  // the row stays as it is
    height = h;
    return true;
  }
  return false;
}

void TRF::ClearRowHeightRules() {
  RowHeightRules.clear();
  RowHeightBase = 0;
}

TTextSize* TRF::DefaultTextSize() {
  return TextSizes->FindTextSize(DefFontName, DefFontSize, DefFontStyle, false, false);
}

int TRF::CurLevel() const { return CurPart ? CurPart->GroupState->CurrentLevel : -1; }

TDalvoData* TRF::FindDataSource(DView name, bool& byLetter) {
  // The letter of a source of the current part is tried first, so an open data source whose name
  // reads as such a letter is not found by name. byLetter tells the caller which way was taken.
  const int source = SourceOfLetter(name, CurPart->Datas->Count());
  byLetter = source >= 0;
  if (byLetter) return CurPart->Datas->GetItem(source);
  return OpenDatas->FindByNameAnyCase(name);
}

// ---- output naming

std::string TRF::DefaultRepFileName() {
  // The expanded name may still hold "?" places; ReserveRepFile fills them.
  if (HasFileNameFormat) return FromDStr(ExpandFormatString(this, FileNameFormat));
  std::string tmp, name;
  // "QORDalvo" in a folder of this user's own: in the shared one another user could make it first.
  tmp = UserTempDir();
  if (tmp.empty()) throw EFCreateError("Cannot create a folder of this user in \"" + GetTempDir() + "\"");
  MakeTempFile(tmp, "QORDalvo", "dalvo", name, std::string(".") + RepTypeProps[RepType].FileExt);
  // Remembered so that BuildReport can remove the empty file after a failed build; names from a
  // format never get this mark.
  FReservedRepFile = name;
  return name;
}

namespace {

// Places "?" of the name, filled with the counter's hexadecimal digits (the last "?" the lowest).
std::string FillPlaces(const std::string& pattern, unsigned value) {
  std::string s = pattern;
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] != '?') continue;
    s[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  return s;
}

bool CanCreateRepFile(const std::string& name) {
  struct stat st {};
  // An existing name is accepted when it is a regular file open to writing, so the counter does
  // not skip files from earlier runs. lstat looks at the name itself, so a symbolic link is
  // refused, as is a folder.
  if (::lstat(name.c_str(), &st) == 0) return S_ISREG(st.st_mode) && ::access(name.c_str(), W_OK) == 0;
  std::string dir = ExtractFileDir(name);
  if (dir.empty()) dir = ".";
  // A new file needs both write and search permission on its folder.
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

void TRF::ReserveRepFile() {
  const std::string pattern = RepFileName;
  int places = 0;
  for (char c : pattern) places += c == '?';
  // An output name without "?" places is tried once as it is. More than four places would let a
  // folder where no name can be made (or a handler that refuses every name) hold the run for
  // billions of tries: the counter stops at FFFF.
  std::uint64_t top = places == 0 ? 1 : (1ull << (4 * std::min(places, 4))) - 1;
  // Two places give a top of 255. A FileNameLimit of 100 lowers it to 100; a limit above 255, zero
  // or a negative one changes nothing.
  if (places > 0 && FileNameLimit > 0 && std::uint64_t(FileNameLimit) < top) top = std::uint64_t(FileNameLimit);
  // This platform cannot tell a file held open by another program, so the first pass decides and
  // the second pass of the Windows rules is never needed.
  for (std::uint64_t v = places == 0 ? 0 : 1; v <= top; ++v) {
    const std::string name = places == 0 ? pattern : FillPlaces(pattern, unsigned(v));
    // Taken anew for each candidate, because a "?" may stand in the folder part too. The folder is
    // made before the handler is asked, so a refused name can leave its folder behind.
    const std::string dir = ExtractFileDir(name);
    if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
      ReportDalvoError(this, recNoCreateDir, {dir}, false);
    bool allowed = true;
    // The handler may refuse a name: with "?" places the next number is tried, without them there
    // is no other name and the refusal is reported.
    if (OnBeforeFileReserve.Assigned()) OnBeforeFileReserve(ToDStr(name), allowed);
    if (!allowed) {
      if (places == 0) ReportDalvoError(this, recOccupyRepFile, {name}, false);
      continue;
    }
    if (!CanCreateRepFile(name)) continue;
    // From here on RepFileName holds the final name instead of the pattern, and the RepFile
    // variable shows the same. Pars must exist by now; SetRepType makes it.
    RepFileName = name;
    Pars->Defs->SetDef("RepFile", ToDStr(name), true, vkSystem);
    return;
  }
  // The folder's refusal is the reason when it gives one.
  std::string dir = ExtractFileDir(places == 0 ? pattern : FillPlaces(pattern, 1));
  if (dir.empty()) dir = ".";
  std::string reason;
  // The access check is made for its errno, whose text is added to the message; a folder that can
  // be written to adds no reason.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) reason = std::string(" (") + std::strerror(errno) + ")";
  ReportDalvoError(this, recNoCreateFile, {pattern + reason}, false);
}

void TRF::EnsureRepFile() {
  // A name already set means the file was chosen earlier, so repeated calls neither reserve nor
  // list it twice.
  if (!RepFileName.empty()) return;
  RepFileName = DefaultRepFileName();
  // Has to come before AddReport, which needs the final name and not one with "?" places.
  ReserveRepFile();
  AddReport(Reports, RepFileName, FilesFolder, FromDStr(ReportTitle), ReportShown, RepType);
}

void TRF::MakeFilesFolder() {
  std::string dir = ExtractFilePath(RepFileName);
  if (dir.empty()) dir = "./";
  // For "/out/rep.html" this gives "/out/rep.files"; if that is taken, the loop tries
  // "/out/rep.files2", then "/out/rep.files3". A plain file of that name counts as taken too.
  const std::string base = dir + ChangeFileExt(ExtractFileName(RepFileName), "") + ".files";
  std::string name = base;
  for (int n = 2; DirectoryExists(name) || FileExists(name); ++n) name = base + std::to_string(n);
  if (!ForceDirectories(name)) ReportDalvoError(this, recNoCreateDir, {name}, false);
  FilesFolder = name;
  if (Reports) Reports->SetLastDir(name);
}

// ---- build driver

void TRF::BuildReport() {
  // Used for the message only, and there FileText goes before it when given.
  const std::string pattern = HasFileNameFormat ? FromDStr(ExpandFormatString(this, FileNameFormat)) : std::string();
  if (ShowRunMessages && !PrepareTextBefore.empty())
    LogMessage(FromDStr(PrepareTextBefore) + (FileText.empty() ? pattern : FromDStr(FileText)) +
                   FromDStr(PrepareTextAfter),
               true, true);
  TReportBuilder* builder = ReportBuilder();
  if (!builder) return;
  // A build that ends by an error (or by "Прервать") leaves no file of its own behind: the spools
  // go with the passes, the empty file the default name reserved for it goes here. The progress
  // window goes in every case.
  const std::string fileBefore = RepFileName;
  // A local object whose destructor does the clean-up, so it runs on a normal return and when an
  // exception leaves the build alike.
  struct TBuildEnd {
    TRF* R;
    const std::string& Before;
    ~TBuildEnd() {
      SetBuildProgressState(R, rpsNone);
      // Goes on only while an exception is unwinding, and only if this build set the name and it
      // is the reserved default one. A file the user named is never removed.
      if (!std::uncaught_exceptions() || R->RepFileName == Before || R->RepFileName != R->FReservedRepFile) return;
      struct stat st {};
      // Only a regular file that is still empty is deleted; one that already has output in it
      // stays.
      if (::lstat(R->RepFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(R->RepFileName.c_str());
      R->FReservedRepFile.clear();
    }
  } end{this, fileBefore};
  // A single part is prepared and then previewed. With several, the parts before the last only get
  // their preview pass here, the last gets both, and the build starts from part 0.
  if (Parts->Count() == 1) {
    builder->PrepareReport(this, CurPart);
    builder->RunPreviewPass(this, CurPart);
  } else {
    for (int i = 0; i + 1 < Parts->Count(); ++i) builder->RunPreviewPass(this, Parts->GetItem(i));
    TReportPart* last = Parts->GetItem(Parts->Count() - 1);
    builder->PrepareReport(this, last);
    builder->RunPreviewPass(this, last);
    CurPart = Parts->GetItem(0);
  }
  SetBuildProgressState(this, rpsBuild);
  const std::uint32_t started = GetTickCount();
  // Read once before the loop, because the loop overwrites LastOfFile on the parts it visits.
  const bool lastMarked = CurPart->LastOfFile;
  bool first = true;
  for (;;) {
    if (lastMarked) {
      bool otherUnfinished = false;
      for (int i = 0; i < Parts->Count(); ++i)
        if (Parts->GetItem(i) != CurPart && Parts->GetItem(i)->FinishState < fsCompletelyFinish)
          otherUnfinished = true;
      // The mark holds only when every other part is finished, so it falls to the part that really
      // closes the file.
      CurPart->LastOfFile = !otherUnfinished;
    } else {
      CurPart->LastOfFile = false;
    }
    builder->BuildPart(this, CurPart, first);
    first = false;
    // The next unfinished part, searched cyclically from the current one.
    TReportPart* next = nullptr;
    const int n = Parts->Count();
    const int at = CurPart->Index();
    // k runs up to n, so the current part is tried last and may go on itself: with 3 parts and at
    // = 1 the order is 2, 0, 1. The outer loop ends only when every part has reached
    // fsCompletelyFinish, so BuildPart has to bring each part there.
    for (int k = 1; k <= n && !next; ++k) {
      TReportPart* p = Parts->GetItem((at + k) % n);
      if (p->FinishState < fsCompletelyFinish) next = p;
    }
    if (!next) break;
    CurPart = next;
  }
  // Unsigned subtraction gives the right span even when the tick counter wraps between the two
  // readings. A build that ends by an error adds nothing.
  BuildTicks += GetTickCount() - started;
}

// ---- waits

void PauseUntilKey(TRF* rf, bool force, bool withMessage) {
  if (!force && !rf->PauseOnError) return;
  // Only a form that was shown waits: the message itself may show a hidden one.
  const bool visible = rf->FormVisible();
  if (withMessage) {
    rf->LogMessage("", true, true);
    rf->LogMessage("ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...", true, false);
  }
  // Drops a key pressed earlier, so only one that comes after the message ends the wait.
  rf->KeyPressed = false;
  if (!visible) return;
  const std::uint32_t started = GetTickCount();
  for (;;) {
    // The key, a stop or the closing of the window can only arrive through the host, so it is
    // served before each check.
    rf->Host()->ProcessMessages(rf);
    // A window closed after the run (no run to stop) takes its wait with it.
    if (rf->KeyPressed || rf->StopFlag || !rf->FormVisible()) break;
    Sleep(100);
  }
  // Time spent waiting is summed apart from the build's own ticks; a form that was not visible
  // returns earlier and adds none.
  if (rf->Pars) rf->Pars->PauseTicks += GetTickCount() - started;
}

void RunExitAction(TRF* rf) {
  if (rf->ExitListVars) rf->ListVars();
  if (rf->ExitPause) {
    // The wait loop ends on StopFlag, so after a stopped run the pause would be over at once. The
    // flag is set aside for the pause and then put back, which also discards a stop requested
    // during it.
    const bool stop = rf->StopFlag;
    rf->StopFlag = false;
    PauseUntilKey(rf, true, true);
    rf->StopFlag = stop;
  }
}

void InitDalvoMainUnit() {
  DefineClass<TReportPart>();
  DefineClass<TReportParts>();
  DefineClass<TRF>();
  DefineClass<TCompileCode>();
}

}  // namespace qor
