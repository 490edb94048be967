#pragma once
// The report's parameter dialogs: the engine of one screen (TDlgRep), the run's stack of screens
// (TDlgMems) with the values each screen remembers, the fields (TDlgCell) with their values,
// validation and rules, and the value histories in the settings store. A field keeps its value
// in its own state; the window (qordalvo_dlgform) mirrors it into real controls when a widget
// backend exists. Without one no user can answer, and screens run as with DIALOGSHOWING off.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/fieldtype.h"
#include "platform/rtl/datetime.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TRF;
class TCompileCode;
class TDlgForm;
class TDlgRep;
class TDlgCell;
class TControl;
class TWinControl;
class TLabel;
class TPanelGrad;
class TSpeedButton;
class TShape;
class TButton;

enum TDlgMoves : std::uint8_t { dlgbAuto, dlgbMove, dlgbNoMove };
enum TButType : std::uint8_t { buttClose, buttBack, buttForward, buttOther };
enum TDlgCellType : std::uint8_t { dctNone, dctEdit, dctRadioGroup, dctComboBox, dctCheckListBox, dctText, dctSeparator };
enum TDlgCellBorder : std::uint8_t { dcbNoSet, dcbNone, dcbSingle };
enum TPlace : std::uint8_t { plLeft, plTop, plRight, plBottom };
enum TDlgCellMode : std::uint8_t { dcmList, dcmEdit };
enum TOpenFileResult : std::uint8_t { ofrName, ofrNameExt, ofrDir, ofrDirName, ofrDirNameExt, ofrFileText };
enum TDlgWhenType : std::uint8_t { dwWhen, dwElse };
enum TDlgWhenOperType : std::uint8_t { dwoSetVal, dwoEnable, dwoEnables, dwoDisables };
enum TDlgBorder : std::uint8_t { dbNone, dbDialog };

constexpr TRepColor DlgNoColor = 0x1FFFFFFF;
constexpr std::uint8_t DlgBold = 1, DlgItalic = 2, DlgUnderline = 4, DlgStrikeOut = 8;

// The window settings of one screen.
struct TAStyle {
  TDlgBorder BorderStyle = dbNone;
  std::int32_t TitleHeight = 49, PanelHeight = 49;
  bool FrameLines = true, StyleColors = true;
  TRepColor TitleColor = 0xA88C39, TitleFontColor = 0xFFFFFF, WindowColor = 0xF7F5C8, PanelColor = 0xA88C39;
  bool CaptionSet = false;
  DStr Caption;
  TRepColor FontColor = DlgNoColor, BgColor = DlgNoColor, CapColor = DlgNoColor;
  std::int32_t FontSize = -1;
  DStr FontName;
  bool FontStyleSet = false;
  std::uint8_t FontStyle = 0;
  std::int32_t Width = -1, MinWidth = 0, MaxWidth = 0x7FFFFFFF;
  std::int32_t MargTop = 20, MargBottom = 20, MargLeft = 30, MargRight = 30;
  std::int32_t Space = 10;
  bool DateHints = true;
  std::int32_t Align = 2;  // left 0, right 1, centre 2
  TDlgTextAlign Alignment = dtaCenter;
  bool WordWrap = true;
  std::int32_t GroupAlign = 2;
  bool Relate = true, RelateByBase = true;
};

struct TDlgResVal {
  DStr Value;
  std::int32_t KeyPos = 0;
};

// What one screen remembers of its fields, by the key positions of the fields.
class TDlgResVals {
 public:
  void SetValue(DView value, int keyPos, int screenKeyPos, bool saveHistory, DView file, DView var, DView invVar);
  DStr GetValue(int keyPos, DView def) const;
  bool Empty() const { return FItems.empty(); }

 private:
  std::vector<TDlgResVal> FItems;
};

// One screen reached in the run.
class TDlgMem {
 public:
  std::int32_t KeyPos = 0;
  TAStyle Style;
  bool Finished = false;
  TDlgMoves BackMove = dlgbAuto, ForwardMove = dlgbAuto, ExitMove = dlgbAuto;
  TDlgShowKind ShowKind = skShowModal;
  TDlgResVals ResVals;
  std::int32_t FocusedCell = -1;
  bool NotRestoring = true;
  bool Shown = false;
  std::int32_t Index = 0;  // its place in the stack

  // Remembers every field's value; with writeVars also writes the answers into the variables.
  void SaveValues(TDlgRep* rep, bool writeVars);
  void LoadValues(TDlgRep* rep);
};

// The run's screens, owned by the run form.
class TDlgMems {
 public:
  TDlgMems() = default;
  TDlgMems(const TDlgMems&) = delete;
  TDlgMems& operator=(const TDlgMems&) = delete;
  int Count() const { return static_cast<int>(FItems.size()); }
  TDlgMem* Item(int i) const { return FItems[static_cast<std::size_t>(i)].get(); }
  TDlgMem* Next(int keyPos);
  // Sets the script position to the earlier screen's DIALOG key; false when none qualifies.
  bool GoBack(TRF* rf);

  std::int32_t CurIndex = -1;
  bool Forward = true;
  bool Revisit = false;
  TDlgRep* CurRep = nullptr;

 private:
  std::vector<std::unique_ptr<TDlgMem>> FItems;
};

struct TDlgItem {
  DStr Value, Name;
};

// A check list box item's value: True;False;Variable;Default.
struct TCheckItem {
  DStr True, False, Variable, Default;
};
TCheckItem ParseCheckItem(DView value);

struct TDlgWhenOper {
  TDlgWhenOperType Type = dwoSetVal;
  DStr Arg1, Arg2;
};

struct TDlgWhen {
  TDlgWhenType Type = dwWhen;
  TCompileCode* Cond = nullptr;  // owned
  // A condition naming variables ("%Name") as written: substituted and compiled each time it
  // runs, so that it reads the current answers.
  DStr CondText;
  bool Result = false;
  std::vector<TDlgWhenOper> Opers;
  TDlgWhen() = default;
  TDlgWhen(const TDlgWhen&) = delete;
  TDlgWhen& operator=(const TDlgWhen&) = delete;
  ~TDlgWhen();
};

// The controls of a field on the window (nil without a window).
struct TDlgCellControls {
  TPanelGrad* Panel = nullptr;
  TControl* Control = nullptr;  // the main control
  TLabel* CapLabel = nullptr;
  TLabel* HintLabel = nullptr;
  TSpeedButton* FileButton = nullptr;
};

class TDlgCell {
 public:
  TDlgCell(TDlgRep* rep, TDlgCellType type, int keyPos);
  TDlgCell(const TDlgCell&) = delete;
  TDlgCell& operator=(const TDlgCell&) = delete;

  // ---- identity
  TDlgRep* Rep;
  TDlgCellType Type;
  std::int32_t KeyPos;
  std::int32_t Index = 0;
  bool Input;
  bool Valid = true;
  bool Enabled = true;
  // ---- caption
  DStr Cap;
  TPlace CapPlace = plLeft;
  DStr CapFont;
  std::int32_t CapSize = 0;
  bool CapBoldSet = false, CapBold = false;
  TRepColor CapColor = DlgNoColor;
  // ---- control font and colours
  DStr FontName;
  std::int32_t FontSize = 0;
  bool BoldSet = false, Bold = false;
  TRepColor FontColor = DlgNoColor, BgColor = DlgNoColor;
  TRepColor ValidBgColor = 0xFFFFFF, InvalidBgColor = 0xDFDFFF;
  // ---- layout
  std::int32_t Align = 2;
  TDlgTextAlign Alignment = dtaCenter;
  bool WordWrap = true, Relate = true, RelateByBase = true;
  std::int32_t Space = 10, ItemSpace = 8;
  std::int32_t Width = -1, Height = -1, MaxWidth = -1, MaxHeight = -1;
  TDlgCellBorder Border = dcbNoSet;
  std::int32_t Cols = 1;
  DStr Hint;
  TDlgCellMode Mode = dcmList;
  // ---- geometry (inside the field's panel)
  std::int32_t CtlWidth = 0, CtlHeight = 0, CtlLeft = 0, CtlTop = 0, CtlBaseX = 0, CtlBaseY = 0;
  std::int32_t LCapWidth = 0, LCapHeight = 0, LCapLeft = 0, LCapTop = 0, LCapBase = 0;
  std::int32_t TCapWidth = 0, TCapHeight = 0, TCapLeft = 0, TCapTop = 0, TCapBase = 0;
  std::int32_t LeftEdge = 0, RightEdge = 0, RelOffset = 0;
  std::int32_t PanelWidth = 0, PanelHeight = 0, PanelLeft = 0, PanelTop = 0;
  std::int32_t HintHeight = 0;
  // ---- value
  DStr Def, TestValue;
  bool TestSet = false, History = false;
  std::int32_t ItemIndex = -1;
  DStr Mask;
  TFieldType ValueType = ftString;
  TDateTime DefDate = 0;
  bool WithDay = true, DateHint = true;
  // ---- results
  DStr Var, InvVar, Formula;
  std::vector<std::pair<DStr, DStr>> Replaces, InvReplaces;
  std::vector<DStr> May, NoMay;
  std::vector<TDlgItem> Items;
  DStr EnablesList;
  bool EnablesFlag = true, EnablesGiven = false;
  TRestoreValKind RestoreVal = rvkAllways;
  std::unique_ptr<std::vector<std::unique_ptr<TDlgWhen>>> Whens;
  // ---- file and list button
  bool FileButtonShown = false;
  std::int32_t ButtonWidth = -1, ButtonHeight = -1;
  bool Flat = false;
  DStr ButtonHint, DefaultExt, FileName, Filter, InitialDir;
  std::uint32_t Options = 0;  // bits of TOpenOption
  std::int32_t FilterIndex = -1;
  TOpenFileResult OpenResult = ofrDirNameExt;
  bool SaveDialog = false;
  DStr ListId, ListParams, ListCaption, KeyField, NameField;
  std::vector<std::pair<DStr, DStr>> VarFields;
  // ---- state (the value the controls mirror)
  DStr Text;  // edit, editable combo box, text field
  std::int32_t Chosen = -1;  // radio group, combo box
  std::vector<bool> Checked, ItemEnabled;  // check list box, radio group
  std::int32_t FocusedItem = -1;  // the check list box's selected item
  bool FontRed = false;
  bool HintShown = false;
  DStr HintText;
  TDlgCellControls Ctl;

  // The field's current value (the controls read first when there are some).
  DStr CurrentValue();
  // Flags "1"/"0" per item; with writeVars the item variables and the joined value are written.
  DStr CheckListValue(bool writeVars, DStr* joined = nullptr);
  void SetValue(DView value, int itemIndex, bool flagsForm, bool useDefaults, bool fromHistory);
  void ApplyResult(DView value);
  void SetItemsEnabled(DView list, bool enable, int itemIndex, bool othersOpposite);
  void SetEnabledState(bool enabled);
  void Validate();
  void SetValid(bool valid);
  void Changed();
  void ApplyRules();
  // The value of the field when a screen is built and its from-history flag.
  DStr InitialValue(int screenKeyPos, DView file, bool& fromHistory);
  bool IsDateType() const;
  // The controls' state into the field's state (after the user typed or clicked).
  void ReadControls();
  // The field's state into its controls.
  void WriteControls();
  void ApplyItemEnabled();
};

class TDlgCells {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TDlgCell* Item(int i) const { return FItems[static_cast<std::size_t>(i)].get(); }
  TDlgCell* AddCell(TDlgRep* rep, TDlgCellType type);
  // The first field whose VAR or INVVAR is name (itemIndex -1), else the first check list item
  // whose Variable is name.
  TDlgCell* FindCellByVar(DView name, int& itemIndex) const;
  std::int32_t FocusedIndex = -1;
  std::int32_t ChangeNesting = 0;

 private:
  std::vector<std::unique_ptr<TDlgCell>> FItems;
};

struct TDlgButton {
  TButType Kind = buttOther;
  std::string Caption;  // UTF-8
  std::int32_t TextWidth = 0, LeftGap = 5, RightGap = 5;
  bool Enabled = true;
  TButton* Control = nullptr;
};

class TDlgRep {
 public:
  TDlgRep(TRF* rf, int keyPos);
  ~TDlgRep();
  TDlgRep(const TDlgRep&) = delete;
  TDlgRep& operator=(const TDlgRep&) = delete;

  void SetStyle(DView word, bool reset, bool& fontStyleSet, std::uint8_t& fontStyle);
  void ShowDialog();
  void RunForm();
  TDlgButton* FindButton(TButType kind);
  bool CanMove(bool forward);
  void UpdateForwardButton();
  void PressButton(TButType kind);
  void CreateButtons();
  void ForwardAction();
  void BackAction();
  void ExitAction();
  // The window's close request: refused for ShowAndGo, else as Exit.
  bool CloseQuery();
  void DetachForm();
  // The screen's script file name (UTF-8), empty when none.
  std::string ScriptFile() const;
  // The dialogs are on screen: the switch is on and a widget backend can show them.
  bool Shown() const;
  void ResetStaged();
  void FinishStaged();

  TDlgForm* Form = nullptr;
  TDlgMem* Mem = nullptr;
  TRF* RF;
  TLabel* TitleLabel = nullptr;
  TPanelGrad* ButtonPanel = nullptr;
  std::vector<TShape*> FrameLines;
  std::vector<TDlgButton> Buttons;
  TDlgCells Cells;
  bool AllowClose = false;
  // Staged FORM settings.
  bool StCaptionSet = false;
  DStr StCaption;
  bool StFontStyleSet = false;
  std::uint8_t StFontStyle = 0;
  TRepColor StFontColor = DlgNoColor, StBgColor = DlgNoColor, StCapColor = DlgNoColor;
  std::int32_t StFontSize = -1;
  DStr StFontName;
  TDlgCell* CurCell = nullptr;
  TDlgCellType CurType = dctNone;
  bool Closed = false;
  bool Loading = false;  // values are being put into the fields when the screen is built
  bool Quiet = false;    // rules are running: RESULT formulas the answers break fail quietly
};

// The run form's dialog state at the start of a run, and when the run form is freed.
void ResetDialogState(TRF* rf);
void FreeDialogState(TRF* rf);

// The key paths of the value histories (UTF-8).
std::string HistoryRootKey(std::string_view file);
std::string HistoryFormKey(int screenKeyPos, std::string_view file);
std::string HistoryCellKey(int screenKeyPos, std::string_view file, DView var, DView invVar);
void SaveHistoryValue(int screenKeyPos, DView value, std::string_view file, DView var, DView invVar);
bool LoadHistoryValue(DStr& value, int screenKeyPos, std::string_view file, DView var, DView invVar);

// A part of the chosen file name (UTF-8), or the file's text for ofrFileText.
std::string OpenFileResultText(TOpenFileResult part, const std::string& fileName);

// The window half, set by the window unit when a widget backend exists: builds the window of the
// engine (fields' controls, layout, buttons) and runs it.
struct TDlgWindowOps {
  void (*Build)(TDlgRep* rep) = nullptr;
  void (*Run)(TDlgRep* rep) = nullptr;  // modal, or shown and left
  void (*Close)(TDlgRep* rep) = nullptr;
  void (*Free)(TDlgRep* rep) = nullptr;
  void (*UpdateButton)(TDlgRep* rep, TDlgButton& b) = nullptr;
  void (*FocusButton)(TDlgRep* rep, TDlgButton& b) = nullptr;
};
extern TDlgWindowOps DlgWindowOps;
// A widget backend exists: screens get windows.
bool DlgWindowsAvailable();

}  // namespace qor
