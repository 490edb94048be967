// What the program's start-up registers for scripts, from the library's hub to the last of the
// shell's registrations, against the lists the library is specified by.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "platform/rtl/ustrings.h"
#include "script/qorcodeh.h"
#include "tests/scriptlib/recorder.h"
#include "tests/scriptlib/registration_lib2.h"
#include "tests/scriptlib/registration_lib4.h"

namespace qor {
namespace {

using testing::Registrations;
using testing::TRegistration;

// One line per registration: "Kind Name [codes] [ro|rw] [= value] [| help]"; "# Procedure" starts
// a register procedure's part. Class lists are checked apart (below).
const char* const Expected = R"(# RegisterClassesBindings
Func TLIST.ADD 0
Proc TLIST.CLEAR 2
Proc TLIST.DELETE 0
Proc TLIST.EXCHANGE 0 0
Func TLIST.EXPAND:TList 2
Func TLIST.FIRST:TObject 2
Func TLIST.INDEXOF 0
Proc TLIST.INSERT 0 0
Func TLIST.LAST:TObject 2
Proc TLIST.MOVE 0 0
Func TLIST.REMOVE 0
Proc TLIST.PACK 2
Prop TLIST.CAPACITY rw
Prop TLIST.COUNT rw
IProp TLIST.Items:TObject rw
Proc TPERSISTENT.ASSIGN 0
IProp TSTRINGS.STRINGS rw
IProp TSTRINGS.Names ro
IProp TSTRINGS.Objects rw
IProp TSTRINGS.Values rw
Func TSTRINGS.ADD 0
Func TSTRINGS.ADDOBJECT 0 0
Proc TSTRINGS.APPEND 0
Proc TSTRINGS.ADDSTRINGS 0
Proc TSTRINGS.BEGINUPDATE 2
Proc TSTRINGS.CLEAR 2
Proc TSTRINGS.DELETE 0
Proc TSTRINGS.ENDUPDATE 2
Func TSTRINGS.EQUALS 0
Proc TSTRINGS.EXCHANGE 0 0
Func TSTRINGS.INDEXOF 0
Func TSTRINGS.INDEXOFNAME 0
Func TSTRINGS.INDEXOFOBJECT 0
Proc TSTRINGS.INSERT 0 0
Proc TSTRINGS.LOADFROMFILE 0
Proc TSTRINGS.MOVE 0 0
Proc TSTRINGS.SAVETOFILE 0
Prop TSTRINGS.COMMATEXT rw
Prop TSTRINGS.COUNT ro
Prop TSTRINGS.TEXT rw
Func TSTRINGLIST.Create 2
Func TSTRINGLIST.FIND 0 1
Proc TSTRINGLIST.SORT 2
Prop TSTRINGLIST.DUPLICATES rw
Prop TSTRINGLIST.SORTED rw
Func TCOMPONENT.FINDCOMPONENT:TComponent 0
Func TCOMPONENT.GETPARENTCOMPONENT:TComponent 2
Func TCOMPONENT.HASPARENT 2
Proc TCOMPONENT.INSERTCOMPONENT 0
Proc TCOMPONENT.REMOVECOMPONENT 0
Prop TCOMPONENT.COMPONENTCOUNT ro
Prop TCOMPONENT.COMPONENTINDEX rw
Prop TCOMPONENT.OWNER:TComponent ro
IProp TCOMPONENT.COMPONENTS:TComponent ro
Const ssShift = 0
Const ssAlt = 1
Const ssCtrl = 2
Const ssLeft = 3
Const ssRight = 4
Const ssMiddle = 5
Const ssDouble = 6
Const dupIgnore = 0
Const dupAccept = 1
Const dupError = 2
# RegisterControlsBindings
Proc TCONTROL.BRINGTOFRONT 2
Proc TCONTROL.HIDE 2
Proc TCONTROL.INVALIDATE 2
Func TCONTROL.PERFORM 0 0 0
Proc TCONTROL.REFRESH 2
Proc TCONTROL.REPAINT 2
Proc TCONTROL.SENDTOBACK 2
Proc TCONTROL.SETBOUNDS 0 0 0 0
Proc TCONTROL.SHOW 2
Proc TCONTROL.UPDATE 2
Prop TCONTROL.ALIGN rw
Prop TCONTROL.CLIENTHEIGHT rw
Prop TCONTROL.CLIENTWIDTH rw
Prop TCONTROL.PARENT rw
Prop TCONTROL.SHOWHINT rw
Prop TCONTROL.VISIBLE rw
Prop TCONTROL.ENABLED rw
Func TWINCONTROL.CANFOCUS 2
Func TWINCONTROL.CONTAINSCONTROL 0
Func TWINCONTROL.FOCUSED 2
Proc TWINCONTROL.INSERTCONTROL 0
Proc TWINCONTROL.REMOVECONTROL 0
Proc TWINCONTROL.SCALEBY 0 0
Proc TWINCONTROL.SCROLLBY 0 0
Proc TWINCONTROL.SETFOCUS 2
Prop TWINCONTROL.CONTROLCOUNT ro
Prop TWINCONTROL.SHOWING ro
Prop TWINCONTROL.HELPCONTEXT rw
Prop TWINControl.ALIGN rw
Prop TControl.CAPTION rw
Prop TWINControl.TEXT rw
Prop TWINControl.COLOR rw
Prop TWINControl.DRAGCURSOR rw
Prop TWINControl.DRAGMODE rw
Prop TWINControl.ENABLED rw
Prop TWINControl.FONT rw
Prop TWINControl.PARENTCOLOR rw
Prop TWINControl.PARENTFONT rw
Prop TWINControl.PARENTSHOWHINT rw
Prop TWINControl.POPUPMENU rw
Prop TWINControl.SHOWHINT rw
Prop TWINControl.TABORDER rw
Prop TWINControl.TABSTOP rw
Prop TWINControl.VISIBLE rw
Const clNavy = 8388608
Const crDefault = 0
Const crArrow = -2
Const crCross = -3
Const crSize = -22
Const crIBeam = -4
Const crHourglass = -11
Const crDrag = -12
Const alNone = 0
Const alTop = 1
Const alBottom = 2
Const alLeft = 3
Const alRight = 4
Const alClient = 5
Const dmAutomatic = 1
Const dmManual = 0
Const mbLeft = 0
Const mbRight = 1
Const mbMiddle = 2
)" QOR_EXPECTED_DB_BINDINGS QOR_EXPECTED_DBCTRLS_BINDINGS R"(
# RegisterDialogsBindings
Func TCOMMONDIALOG.CREATE 0
Func TOPENDIALOG.CREATE 0
Func TOPENDIALOG.EXECUTE 2
Prop TOPENDIALOG.FILES ro
Prop TOPENDIALOG.HISTORYLIST rw
Func TSAVEDIALOG.EXECUTE 2
Func TCOLORDIALOG.CREATE 0
Func TCOLORDIALOG.EXECUTE 2
Func TFONTDIALOG.CREATE 0
Func TFONTDIALOG.EXECUTE 2
Func TFINDDIALOG.CREATE 0
Proc TFINDDIALOG.CLOSEDIALOG 2
Func TFINDDIALOG.EXECUTE 2
Prop TFINDDIALOG.HANDLE ro
Prop TFINDDIALOG.LEFT rw
Prop TFINDDIALOG.TOP rw
Func TREPLACEDIALOG.CREATE 0
Func CREATEMESSAGEDIALOG 0 0 3
Func MESSAGEDLG 0 0 3 0
Func MESSAGEDLGPOS 0 0 3 0 0 0
Proc SHOWMESSAGE 0
Proc SHOWMESSAGEPOS 0 0 0
Func INPUTBOX 0 0 0
Func INPUTQUERY 0 0 1
Const mtWarning = 0
Const mtError = 1
Const mtInformation = 2
Const mtCustom = 4
Const mtConfirmation = 3
Const mbYes = 0
Const mbNo = 1
Const mbOK = 2
Const mbCancel = 3
Const mbAbort = 4
Const mbRetry = 5
Const mbIgnore = 6
Const mbAll = 7
Const mbHelp = 10
Const clBlack = 0
Const clGreen = 32768
Const clGray = 8421504
Const clRed = 255
Const clBlue = 16711680
Const clWhite = 16777215
Const clMaroon = 128
Const prAllPages = 0
Const prSelection = 1
Const prPageNums = 2
)" QOR_EXPECTED_EXTCTRLS_BINDINGS R"(
# RegisterFormsBindings
Func TFORM.CREATE 0
Func TFORM.CREATENEW 0
Proc TFORM.CASCADE 2
Proc TFORM.CLOSE 2
Func TFORM.CLOSEQUERY 2
Proc TFORM.FOCUSCONTROL 0
Proc TFORM.HIDE 2
Proc TFORM.NEXT 2
Proc TFORM.PREVIOUS 2
Proc TFORM.RELEASE 2
Proc TFORM.SHOW 2
Func TFORM.SHOWMODAL 2
Proc TFORM.TILE 2
Prop TFORM.ACTIVE ro
Prop TFORM.ACTIVEMDICHILD ro
Prop TFORM.MODALRESULT rw
Prop TFORM.MDICHILDCOUNT ro
Func TDATAMODULE.CREATE 0
Func TDATAMODULE.CREATENEW 0
Prop TSCREEN.ACTIVECONTROL ro
Prop TSCREEN.ACTIVEFORM ro
Prop TSCREEN.CURSOR rw
Prop TSCREEN.DATAMODULECOUNT ro
Prop TSCREEN.FONTS ro
Prop TSCREEN.HEIGHT ro
Prop TSCREEN.PIXELSPERINCH ro
Prop TSCREEN.WIDTH ro
Prop TSCREEN.FORMCOUNT ro
IProp TSCREEN.FORMS:TForm ro
Proc TAPPLICATION.BRINGTOFRONT 2
Proc TAPPLICATION.HANDLEEXCEPTION 0
Proc TAPPLICATION.HANDLEMESSAGE 2
Func TAPPLICATION.HELPCOMMAND 0 0
Func TAPPLICATION.HELPCONTEXT 0
Proc TAPPLICATION.PROCESSMESSAGES 2
Prop TAPPLICATION.ACTIVE ro
Prop TAPPLICATION.EXENAME ro
Prop TAPPLICATION.HELPFILE rw
Prop TAPPLICATION.HINT rw
Prop TAPPLICATION.HINTCOLOR rw
Prop TAPPLICATION.HINTPAUSE rw
Prop TAPPLICATION.HINTSHORTPAUSE rw
Prop TAPPLICATION.HINTHIDEPAUSE rw
Func TAPPLICATION.MAINFORM:TForm 2
Prop TAPPLICATION.SHOWHINT rw
Prop TAPPLICATION.SHOWMAINFORM rw
Prop TAPPLICATION.TITLE rw
Prop TAPPLICATION.UPDATEFORMATSETTINGS rw
Const caNone = 0
Const caHide = 1
Const caFree = 2
Const caMinimize = 3
Const fsNormal = 0
Const fsMDIChild = 1
Const fsMDIForm = 2
Const fsStayOnTop = 3
Const mrCancel = 2
Const mrNone = 0
Const mrOk = 1
Const mrAbort = 3
Const mrRetry = 4
Const mrIgnore = 5
Const mrYes = 6
Const mrNo = 7
Const mrAll = 8
Const bsDialog = 3
Const bsSingle = 1
Const bsNone = 0
Const bsSizeable = 2
Const bsToolWindow = 4
Const bsSizeToolWin = 5
Const sbHorizontal = 0
Const sbVertical = 1
Const Application:TApplication = TApplication
Proc TAPPLICATION.TERMINATE 2
# RegisterMathBindings
Func Abs 0
Func Ln 0
Func Exp 0
Func LnXP1 0
Func Frac 0
Func Int 0
Func Ceil 0
)" QOR_EXPECTED_STDCTRLS_BINDINGS R"(
# RegisterSystemBindings
Proc Halt0 2
Proc Halt 0
Proc Print 3
Proc PrintError 3
Const pi = 3.141592653589793
Proc SetLength 1 0
Func Length 0
Proc Insert 0 1 0
Func Pos 0 0
Func Copy 0 0 0
Proc Delete 1 0 0
Proc TOBJECT.FREE 2
Proc TOBJECT.CLEANUPINSTANCE 2
Func TOBJECT.CLASSNAME 2
Func TOBJECT.CLASSNAMEIS 0
Func TOBJECT.INSTANCESIZE 2
Proc TOBJECT.DISPATCH 1
Proc TOBJECT.DEFAULTHANDLER 1
Func IORESULT 2
Proc MOVE 0 1 0
Func PARAMCOUNT 2
Func PARAMSTR 0
Proc RANDOMIZE 2
Func UPCASE 0
Proc VARCLEAR 1
Func VARTYPE 0
Func VARASTYPE 0 0
Func VARISEMPTY 0
Func VARISNULL 0
Func VARTOSTR 0
Func VARFROMDATETIME 0
Func VARTODATETIME 0
Func VARARRAYOF 0
Func VARARRAYDIMCOUNT 0
Func VARARRAYLOWBOUND 0 0
Func VARARRAYHIGHBOUND 0 0
Func VARARRAYREF 0
Func VARISARRAY 0
Proc UNIQUESTRING 1
# RegisterSysUtilsBindings
Func IntToHex 0 0
Func IntToStr 0
Func AnsiUpperCase 0
Func AnsiLowerCase 0
Func FloatToStr 0
Func AnsiCompareStr 0 0
Func AnsiCompareText 0 0
Func Trim 0
Func TrimLeft 0
Func TrimRight 0
Proc Val 0 1 1
Func Date 2
Func Time 2
Func Now 2
Func StrToDate 0
Func StrToDateTime 0
Func StrToTime 0
Func DateToStr 0
Proc DecodeDate 0 1 1 1
Func EncodeDate 0 0 0
Func FormatDateTime 0 0
Func StrToInt 0
Func StrToFloat 0
Func FormatFloat 0 0
Proc Abort 2
# RegisterRoundSumBindings
Func ROUNDSUM1 0 0
Func ROUNDSUM2 0 0
Func ROUNDSUM3 0 0
Func ROUNDSUM4 0 0
Func ROUNDSUM 0 0 0
)" QOR_EXPECTED_ROUTINE_BINDINGS R"(
# QORParams
Func QORParams:TStringList 2
# RegisterProgressBindings
Func NewProgress:TProgressItem 0 0
Proc TProgressItem.IncProgress 2
Proc TProgressItem.breakProgress 2
Proc FreeProgress 2
# RegisterGlobalsBindings
Func GetGlobal 0 0
Proc SetGlobal 0 0 0
Func GetGlobalObject 0 0
Proc SetGlobalObject 0 0 0
Prop TGV.NAME rw
Prop TGV.SCOPE rw
# RegisterFieldClasses (the data layer's field kinds, first in RegisterAppBindings)
Const ftCursor = 22
Const ftFixedChar = 23
Const ftWideString = 24
Const ftLargeint = 25
# RegisterAppBindings
Proc TDataSet.SetParVal 0 0 | Уcтановка параметра
Proc TDataSet.SetParVals 0 3 | Уcтановка параметров
Func TDataSet.GetDataSource 2 | Получение DataSource/MasterSource
Func TDataSet.GetParVal 0 | Получение параметра
Func TDataSet.GetParam 0 0
Proc TDataSet.SetParam 0 0 0
Func TZAbstractRODataset.GetParam 0 0
Proc TZAbstractRODataset.SetParam 0 0 0
Func QORApp:TQORApp 2
Func TQORApp.RunScript:TComponent 0 0
Func TQORApp.GetScriptText:string 0
Proc RunObjScript 0 0 0 0 | Запуск SCRIPT'а
Proc TComponent.SetValueA 0 0
Proc TComponent.SetValueN 0 0
Proc TComponent.SetValueI 0 0
Proc TComponent.SetValueD 0 0
Proc TComponent.SetValueT 0 0
Proc TComponent.SetValueL 0 0
Func TComponent.GetValueA 0
Func TComponent.GetValueN 0
Func TComponent.GetValueI 0
Func TComponent.GetValueD 0
Func TComponent.GetValueT 0
Func TComponent.GetValueL 0
Proc RefreshTempLists 2
Func FindListDesc 0 | Поиск описателя списка по его коду
Func TField.PropControl:TPropControl 2
Func TField.PropDesc:TPropDesc 2
Func TField.PropDescOwner:TQORPropDesc 2
Func TDataSet.FindFieldByParam:TField 0 0
Package TQORListEventPackage
Package TYEventPackage
# RegisterStdEventPackage (the library's own, counted apart)
Package TQORStdEventPackage
)";

// The class lists, in order; each class is named before the members that name it as owner.
const std::vector<std::vector<std::string>> ExpectedClassLists = {
    {"TList", "TComponent", "TStrings", "TStringList", "TPersistent"},  // Classes
    {"TControl", "TWinControl", "TCustomControl"},                       // Controls
    {QOR_EXPECTED_DB_CLASSES},
    {QOR_EXPECTED_DBCTRLS_CLASSES},
    {"TCommonDialog", "TOpenDialog", "TSaveDialog", "TColorDialog", "TFontDialog", "TFindDialog", "TReplaceDialog"},
    {QOR_EXPECTED_EXTCTRLS_CLASSES},
    {"TForm", "TApplication", "TScreen", "TScrollBox", "TDataModule"},  // Forms
    {"TMainMenu", "TPopupMenu", "TBitBtn", "TSpeedButton", "TScrollBox", "TMenuItem"},
    {QOR_EXPECTED_STDCTRLS_CLASSES},
    {"TProgressItem", "TObjList"},
    {"TGV"},
    {"TQORZeosSPList"},
    {"TQORApp", "TQORRoot"},
    {"TTextStyles", "TTextStyle"},
    {"TQORListDesc", "TQORPropDesc", "TQORDescList"},
    {"tyUpdateLinks"},
    {"TY"},
    {"TQORLookup"},
    {"TQORLookupZeos"},
    {"TQORPanel", "TQORGroupBox", "TQORFilterGroupBox", "TSplitterPanel", "TFDBGrid"}};

// Joins the lists into one sequence for the in-order search and keeps repeats, 110 names in all.
// It reads ExpectedClassLists during its own initialisation, which works because objects at
// namespace scope in one source file are initialised in the order they are defined. It must stay
// below that list.
const std::vector<std::string> ExpectedClasses = [] {
  std::vector<std::string> all;
  for (const auto& list : ExpectedClassLists) all.insert(all.end(), list.begin(), list.end());
  return all;
}();

// Puts a record into the text form of the listing, so one string comparison covers kind, name,
// codes, access, value and help together. Kind Func, Name TLIST.ADD and Codes 0 give "Func
// TLIST.ADD 0". A kind without a rule of its own, such as Package, gives just kind and name.
std::string LineOf(const TRegistration& R) {
  std::string s = R.Kind + " " + R.Name;
  // Only these two kinds show Codes. For an IProp the recorder stores the dimension count there,
  // so that count is not part of the comparison.
  if (R.Kind == "Proc" || R.Kind == "Func") s += " " + R.Codes;
  if (R.Kind == "Prop" || R.Kind == "IProp") s += R.ReadOnly ? " ro" : " rw";
  // An object constant by its class (its reference differs from run to run).
  if (R.Kind == "Const") s += " = " + (VariantToObject(R.Value) ? VariantToObject(R.Value)->ClassName() : VarToStr(R.Value));
  // Help() asks the item itself for its caption, so the engine's items must still be alive when a
  // line is built.
  if (std::string help = R.Help(); !help.empty()) s += " | " + help;
  return s;
}

// The listing in two views made from the same lines: Lines for comparing position by position,
// Parts for counting within one register procedure.
struct TExpected {
  std::vector<std::string> Lines;
  // The map sorts by part name, so walking it does not give the order of registration; Lines keeps
  // that.
  std::map<std::string, std::vector<std::string>> Parts;  // by register procedure
};

// Splits the joined listing into lines and files each one under the latest # heading. Headings and
// empty lines are not stored, so an index into Lines is the index of a registration.
TExpected ReadExpected() {
  TExpected e;
  std::istringstream in(Expected);
  std::string line, part;
  while (std::getline(in, line)) {
    // A raw string that follows a macro begins with a newline, which leaves an empty line at that
    // join.
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Takes the word after "# " up to the next space, so remarks behind the name are dropped: "#
      // RegisterFieldClasses (the data..." has its next space at 22 and gives the 20 characters
      // from position 2. With no further space, as in "# QORParams", the length becomes huge and
      // substr stops at the end of the line.
      part = line.substr(2, line.find(' ', 2) - 2);
      continue;
    }
    e.Lines.push_back(line);
    e.Parts[part].push_back(line);
  }
  return e;
}

// The program's registrations from the hub's first on: members and constants, and class lists.
struct TActual {
  // Pointers into the recorder's own vector, not copies. They hold because main stops recording
  // before the tests run and clears the records only afterwards.
  std::vector<const TRegistration*> Members;
  std::vector<std::string> Classes;
};

// Count is the number of expected lines and caps Members, so registrations made after the last
// listed one are left out. A surplus one in the middle is not hidden: it shifts the rest and shows
// as mismatches. Classes are gathered to the very end, without a cap.
TActual ReadActual(std::size_t Count) {
  const std::vector<TRegistration>& all = Registrations();
  // Looks for the first listed member and so skips what was registered before the hub. If it is
  // not found, first stops at the size, only class records can follow from start, and Members
  // stays empty, which the size comparison then reports.
  std::size_t first = 0;
  while (first < all.size() && LineOf(all[first]) != "Func TLIST.ADD 0") ++first;
  // The hub's class list comes right before its first member.
  std::size_t start = first;
  while (start > 0 && all[start - 1].Kind == "Class") --start;
  TActual a;
  // The step back takes in the whole run of class records before the first member, even names from
  // another unit if nothing else lies between. The in-order search for classes tolerates such
  // extras.
  for (std::size_t i = start; i < all.size(); ++i) {
    if (all[i].Kind == "Class") a.Classes.push_back(all[i].Name);
    else if (a.Members.size() < Count) a.Members.push_back(&all[i]);
  }
  return a;
}

// Compares the recorded start-up with the listing. Nothing is registered here: main has already
// made the recordings, and the tests only read them, so they can run in any order.
TEST(Registration, TheProgramRegistersTheLibraryAsListedInOrder) {
  TExpected e = ReadExpected();
  TActual a = ReadActual(e.Lines.size());
  std::vector<std::string> actual;
  for (const TRegistration* r : a.Members) actual.push_back(LineOf(*r));
  EXPECT_EQ(actual.size(), e.Lines.size());
  // Goes on after a difference in size, up to the shorter length. One missing or extra
  // registration makes the lines after it differ as well, so the lowest index reported, printed by
  // i, is the place to look.
  for (std::size_t i = 0; i < actual.size() && i < e.Lines.size(); ++i) EXPECT_EQ(actual[i], e.Lines[i]) << i;
  // Every registration returned an item: none was lost by the engine.
  for (const TRegistration* r : a.Members) EXPECT_TRUE(r->GotItem) << LineOf(*r);
  // The class lists name each class once in the program's order (other units' classes between).
  std::size_t at = 0;
  // Searches for the expected names as a subsequence: at moves on only when the awaited class
  // comes by, and other classes are passed over. If TStrings never came, at would stay at 2, since
  // TList and TComponent were found before it, and later names would not be looked for.
  for (const std::string& c : a.Classes)
    if (at < ExpectedClasses.size() && c == ExpectedClasses[at]) ++at;
  // Gathers the recorded names for the failure message, where at tells the index of the first
  // class not found.
  std::string seen;
  for (const std::string& c : a.Classes) seen += c + " ";
  EXPECT_EQ(at, ExpectedClasses.size()) << "missing from " << at << " in " << seen;
}

// Checks the listing against fixed counts per register procedure. It does not read the recordings,
// so it guards the expected text itself: a line lost or added there by mistake would otherwise
// just look like a change in the program.
TEST(Registration, TheFiguresOfEachRegisterProcedure) {
  TExpected e = ReadExpected();
  struct Figures {
    // The braces in the comparisons below fill these fields in this order: Proc, Func, Prop,
    // IProp, Const.
    int Procs = 0, Funcs = 0, Props = 0, IProps = 0, Consts = 0;
    bool operator==(const Figures&) const = default;
  };
  auto count = [](const std::vector<std::string>& Lines) {
    Figures f;
    for (const std::string& l : Lines) {
      // The kind is the text up to the first space. It is compared as a whole word, so "IProp" is
      // not counted as "Prop", and a kind outside the five, such as Package, is left out.
      std::string kind = l.substr(0, l.find(' '));
      if (kind == "Proc") ++f.Procs;
      else if (kind == "Func") ++f.Funcs;
      else if (kind == "Prop") ++f.Props;
      else if (kind == "IProp") ++f.IProps;
      else if (kind == "Const") ++f.Consts;
    }
    return f;
  };
  // Parts is read with [], which creates an empty entry for an unknown name, so a misspelled part
  // shows up as five zeros instead of stopping the test. For the same reason e cannot be const.
  EXPECT_EQ(count(e.Parts["RegisterClassesBindings"]), (Figures{21, 17, 10, 6, 10}));
  EXPECT_EQ(count(e.Parts["RegisterControlsBindings"]), (Figures{14, 4, 26, 0, 19}));
  EXPECT_EQ(count(e.Parts["RegisterDialogsBindings"]), (Figures{3, 16, 5, 0, 24}));
  EXPECT_EQ(count(e.Parts["RegisterFormsBindings"]), (Figures{14, 9, 25, 1, 26}));
  EXPECT_EQ(count(e.Parts["RegisterMathBindings"]), (Figures{0, 7, 0, 0, 0}));
  EXPECT_EQ(count(e.Parts["RegisterSystemBindings"]), (Figures{15, 23, 0, 0, 1}));
  EXPECT_EQ(count(e.Parts["RegisterSysUtilsBindings"]), (Figures{3, 22, 0, 0, 0}));
  EXPECT_EQ(count(e.Parts["RegisterRoundSumBindings"]), (Figures{0, 5, 0, 0, 0}));
  EXPECT_EQ(count(e.Parts["RegisterDBBindings"]), (Figures{36, 19, 57, 1, 38}));
  EXPECT_EQ(count(e.Parts["RegisterRoutineBindings"]), (Figures{1, 23, 0, 6, 0}));
  EXPECT_EQ(count(e.Parts["RegisterExtCtrlsBindings"]), (Figures{1, 9, 2, 0, 19}));
  EXPECT_EQ(count(e.Parts["RegisterStdCtrlsBindings"]), (Figures{9, 8, 57, 0, 21}));
  EXPECT_EQ(count(e.Parts["RegisterDBCtrlsBindings"]), (Figures{2, 10, 16, 5, 10}));
  // The shell's own registrations before the panel classes: 40 names and two event packages.
  std::size_t names = 0;
  // rfind with position 0 can match only at the start of the line, so each line that is not a
  // Package adds one: 4 for progress, 6 for globals and 30 for the application bindings make 40.
  for (const char* part : {"RegisterProgressBindings", "RegisterGlobalsBindings", "RegisterAppBindings"})
    for (const std::string& l : e.Parts[part]) names += l.rfind("Package ", 0) != 0;
  EXPECT_EQ(names, 40u);
}

// The whole library as the program registers it, in the figures it is specified by: the data
// layer's field kinds (first in RegisterAppBindings), the program's arguments and the standard event
// package are counted apart.
TEST(Registration, TheWholeLibraryHasItsTotals) {
  // Like the figures per part, these totals come from the listing; only the package check at the
  // end reads the recordings.
  TExpected e = ReadExpected();
  std::map<std::string, int> kinds, apart;
  // A set, so that a constant registered twice counts once here while kinds["Const"] counts both
  // lines.
  std::set<std::string> constNames;
  int help = 0;
  for (const auto& [part, lines] : e.Parts) {
    // The three parts named here go into apart instead of kinds, and their lines add nothing to
    // the help and constant name counts either.
    const bool counted = part != "RegisterFieldClasses" && part != "QORParams" && part != "RegisterStdEventPackage";
    for (const std::string& l : lines) {
      std::string kind = l.substr(0, l.find(' '));
      (counted ? kinds : apart)[kind]++;
      if (!counted) continue;
      // The bar with a space on each side is what LineOf puts before a help text, so this counts
      // lines with help, not parts.
      if (l.find(" | ") != std::string::npos) ++help;
      std::size_t from = kind.size() + 1;
      // Cuts the name out from behind the kind up to a space or a colon: in "Const
      // Application:TApplication = TApplication" it starts at 6 and ends at the colon, giving
      // Application. Upper case makes two spellings of one name count as the same.
      if (kind == "Const") constNames.insert(UpperCase(l.substr(from, l.find_first_of(" :", from) - from)));
    }
  }
  // The sums run over all counted parts. For Proc, the thirteen parts with figures of their own
  // give 119, and progress, globals and application bindings add 3, 2 and 12, which makes 136.
  EXPECT_EQ(kinds["Proc"], 136);
  EXPECT_EQ(kinds["Func"], 193);
  EXPECT_EQ(kinds["Prop"], 200);
  EXPECT_EQ(kinds["IProp"], 19);
  EXPECT_EQ(kinds["Const"], 168);
  EXPECT_EQ(kinds["Package"], 2);
  EXPECT_EQ(help, 28);
  // 716 names in all; bsNone and bsSingle are registered twice, the second time changing nothing.
  EXPECT_EQ(kinds["Proc"] + kinds["Func"] + kinds["Prop"] + kinds["IProp"] + kinds["Const"], 716);
  // 168 lines less the second bsNone and the second bsSingle.
  EXPECT_EQ(constNames.size(), 166u);
  // The four are the field kinds, the Func is QORParams and the Package is the standard event
  // package. Comparing the whole map also catches a kind that should not be there.
  EXPECT_EQ(apart, (std::map<std::string, int>{{"Const", 4}, {"Func", 1}, {"Package", 1}}));
  // The set drops the repeats: 110 names are listed, TButton twice in one list and TScrollBox in
  // two, which leaves 108.
  std::set<std::string> classes(ExpectedClasses.begin(), ExpectedClasses.end());
  EXPECT_EQ(ExpectedClassLists.size(), 20u);
  EXPECT_EQ(classes.size(), 108u);
  // The standard package is registered after the two of the application bindings.
  const std::vector<TRegistration>& all = Registrations();
  // Taken from all the recordings, not from ReadActual, so a package registered before the hub or
  // after the last listed line would also show up here.
  std::vector<std::string> packages;
  for (const TRegistration& r : all)
    if (r.Kind == "Package") packages.push_back(r.Name);
  EXPECT_EQ(packages, (std::vector<std::string>{"TQORListEventPackage", "TYEventPackage", "TQORStdEventPackage"}));
}

// A registration on a class that publishes a property of the same name replaces the published
// item on that class: scripts reach the registered member.
TEST(Registration, RegisteredMembersReplaceThePublishedPropertiesOfTheirClass) {
  // For each recorded member of a class, two things are checked: a lookup by name gives the very
  // item that the registration returned, and the names that hide a property published by the same
  // class are exactly the expected ones.
  TExpected e = ReadExpected();
  TActual a = ReadActual(e.Lines.size());
  std::vector<std::string> replaced;
  for (const TRegistration* r : a.Members) {
    // Drops the suffix first and then splits at the dot: "TDATASET.FIELDBYNAME:TField" becomes
    // owner TDATASET and member FIELDBYNAME. A name without a dot, such as pi, ShowMessage or a
    // package's, has no owner and is skipped.
    std::string member = r->Name.substr(0, r->Name.find(':'));
    std::size_t dot = member.find('.');
    if (dot == std::string::npos) continue;
    std::string owner = member.substr(0, dot);
    member = member.substr(dot + 1);
    // Owners are written in mixed case in the listing, as TDATASET and TDataSet, and each spelling
    // must find its class. An unknown owner ends the test here, since cls is used right below.
    TCls* cls = FindCls(owner);
    ASSERT_NE(cls, nullptr) << owner;
    TCompItem* reached = cls->ItemByNameDeep(member);
    ASSERT_NE(reached, nullptr) << r->Name;
    // Compares identity, not names: a published item of the same name would be a different object
    // and fail. The item is held as an interface pointer, so the cast goes through IInterface to
    // reach the object behind it. A null Item stays null and fails as well.
    EXPECT_EQ(reached, dynamic_cast<TCompItem*>(static_cast<IInterface*>(r->Item))) << r->Name;
    // A class without a native class behind it has no published properties to replace. OwnProps is
    // asked on the owner alone, without walking to its ancestors here, and names are compared
    // without regard to case.
    if (TClass n = cls->NativeClass())
      for (const auto& p : n->OwnProps())
        if (SameText(p->Name, member)) replaced.push_back(r->Name);
  }
  // The order matters as much as the content, because replaced is filled in the order of
  // registration. The full registered name is kept, so an entry such as
  // TAPPLICATION.MAINFORM:TForm needs its suffix.
  const std::vector<std::string> expected = {
      "TLIST.COUNT", "TSTRINGS.COMMATEXT", "TSTRINGS.COUNT", "TSTRINGS.TEXT", "TSTRINGLIST.DUPLICATES",
      "TSTRINGLIST.SORTED",
      // Controls, Dialogs, Forms: 23 published by their own class.
      "TCONTROL.ALIGN", "TCONTROL.SHOWHINT", "TCONTROL.VISIBLE", "TCONTROL.ENABLED", "TControl.CAPTION",
      "TWINControl.TABORDER", "TWINControl.TABSTOP",
      QOR_EXPECTED_DB_REPLACED, QOR_EXPECTED_DBCTRLS_REPLACED,
      "TOPENDIALOG.FILES", "TOPENDIALOG.HISTORYLIST", QOR_EXPECTED_EXTCTRLS_REPLACED,
      "TSCREEN.ACTIVECONTROL", "TSCREEN.ACTIVEFORM", "TSCREEN.CURSOR", "TSCREEN.DATAMODULECOUNT", "TSCREEN.HEIGHT",
      "TSCREEN.PIXELSPERINCH", "TSCREEN.WIDTH", "TSCREEN.FORMCOUNT", "TAPPLICATION.EXENAME", "TAPPLICATION.HINT",
      "TAPPLICATION.HINTCOLOR", "TAPPLICATION.MAINFORM:TForm", "TAPPLICATION.SHOWHINT", "TAPPLICATION.TITLE",
      QOR_EXPECTED_STDCTRLS_REPLACED, "TGV.SCOPE"};
  EXPECT_EQ(replaced, expected);
}

// Checks that the codes passed at registration end up in the class of the engine's item. The codes
// are run together in the name, so DecodeDate with 0 1 1 1 gives TProcedureCls_0111. A function
// adds its result: FIRST:TObject with 2 gives TFunctionCls_2_TObject, and FIND with 0 1 and no
// suffix gives TFunctionCls_01_Variant.
TEST(Registration, TheCodesReachTheEngineAsRoutineClasses) {
  struct Case {
    const char* Owner;
    const char* Member;
    const char* RoutineClass;
  };
  // Chosen to cover procedures and functions, single and multiple codes, each of the codes 0 to 3,
  // and results with and without a class named in the suffix.
  const Case cases[] = {
      {"TStringList", "FIND", "TFunctionCls_01_Variant"},
      {"TList", "FIRST", "TFunctionCls_2_TObject"},
      {"", "Print", "TProcedureCls_3"},
      {"", "DecodeDate", "TProcedureCls_0111"},
      {"", "ROUNDSUM", "TFunctionCls_000_Variant"},
      {"", "MESSAGEDLG", "TFunctionCls_0030_Variant"},
      {"TApplication", "MAINFORM", "TFunctionCls_2_TForm"},
  };
  for (const Case& c : cases) {
    // Adds the member's name to a failure inside the loop. A failed ASSERT ends the whole test, so
    // the cases after it are not tried.
    SCOPED_TRACE(c.Member);
    TCls* cls = FindCls(c.Owner);
    ASSERT_NE(cls, nullptr);
    // Names are given here in the spelling of the listing but without the suffix: MAINFORM finds
    // what was registered as TAPPLICATION.MAINFORM:TForm.
    TCompItem* item = cls->FindItem(c.Member);
    ASSERT_NE(item, nullptr);
    // Must hold before the next line, which reads the name through this pointer.
    ASSERT_NE(item->Cls(), nullptr);
    EXPECT_EQ(item->Cls()->Name(), c.RoutineClass);
  }
}

}  // namespace
}  // namespace qor
