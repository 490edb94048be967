/*
 * Holds the expected results for three groups of control registrations, each as a listing, a class
 * list and a list of replaced properties. The listings are joined into the test's Expected text at
 * separate places: the data-aware one after the dataset framework, the extended one after the
 * dialogs, the standard one after the math functions. The class lists become entries of
 * ExpectedClassLists, and the replaced lists feed the test that looks members up in the engine. A
 * replaced name must be spelled as in its listing and keep the same relative order, because that
 * test gathers names while walking the registrations.
 */
#pragma once
// What the data-aware, extended and standard controls' register procedures register, in order, as
// lines of the registration test's listing ("Kind Name [codes] [ro|rw] [= value]").

#define QOR_EXPECTED_DBCTRLS_BINDINGS \
  "# RegisterDBCtrlsBindings\n" \
  "Func TDBEDIT.CREATE 0\n" \
  "Prop TDBEDIT.FIELD:TField ro\n" \
  "Func TDBTEXT.CREATE 0\n" \
  "Prop TDBTEXT.FIELD:TField ro\n" \
  "Func TDBCHECKBOX.CREATE 0\n" \
  "Prop TDBCHECKBOX.CHECKED rw\n" \
  "Prop TDBCHECKBOX.FIELD:TField ro\n" \
  "Prop TDBCHECKBOX.STATE rw\n" \
  "Func TDBCOMBOBOX.CREATE 0\n" \
  "Prop TDBCOMBOBOX.FIELD:TField ro\n" \
  "Prop TDBCOMBOBOX.TEXT rw\n" \
  "Func TDBLISTBOX.CREATE 0\n" \
  "Prop TDBLISTBOX.FIELD:TField ro\n" \
  "Func TDBRADIOGROUP.CREATE 0\n" \
  "Prop TDBRADIOGROUP.FIELD:TField ro\n" \
  "Prop TDBRADIOGROUP.ITEMINDEX rw\n" \
  "Prop TDBRADIOGROUP.VALUE rw\n" \
  "Func TDBIMAGE.CREATE 0\n" \
  "Prop TDBIMAGE.FIELD:TField ro\n" \
  "Prop TDBIMAGE.PICTURE rw\n" \
  "Func TDBNAVIGATOR.CREATE 0\n" \
  "Proc TDBNAVIGATOR.SETBOUNDS 0 0 0 0\n" \
  "Proc TDBNAVIGATOR.BTNCLICK 0\n" \
  "Func TDBLOOKUPLISTBOX.CREATE 0\n" \
  "Prop TDBLOOKUPLISTBOX.KEYVALUE rw\n" \
  "Func TDBLOOKUPCOMBOBOX.CREATE 0\n" \
  "Prop TDBLOOKUPCOMBOBOX.KEYVALUE rw\n" \
  "Prop TDBLOOKUPCOMBOBOX.TEXT ro\n" \
  "IProp TDBLISTBOX.ITEMS rw\n" \
  "IProp TDBCOMBOBOX.ITEMS rw\n" \
  "IProp TDBRADIOGROUP.ITEMS rw\n" \
  "IProp TDBRADIOGROUP.VALUES rw\n" \
  "IProp TDBNAVIGATOR.HINTS rw\n" \
  "Const nbFirst = 0\n" \
  "Const nbPrior = 1\n" \
  "Const nbNext = 2\n" \
  "Const nbLast = 3\n" \
  "Const nbInsert = 4\n" \
  "Const nbDelete = 5\n" \
  "Const nbEdit = 6\n" \
  "Const nbPost = 7\n" \
  "Const nbCancel = 8\n" \
  "Const nbRefresh = 9\n"

// The order is that of registration, not of value: stEllipse = 4 comes before stRectangle = 0.
// Values repeat between groups, so bsBox, bsLowered and bsNone are all 0. The forms part names
// bsNone and bsSingle again with the same values 0 and 1; both pairs count towards the 168
// constants, while the set of distinct names stays at 166. This part's figures are 1 Proc, 9 Func,
// 2 Prop and 19 Const, and they must be kept in step with its lines.
#define QOR_EXPECTED_EXTCTRLS_BINDINGS \
  "# RegisterExtCtrlsBindings\n" \
  "Func TSHAPE.CREATE 0\n" \
  "Proc TSHAPE.STYLECHANGED 0\n" \
  "Func TPAINTBOX.CREATE 0\n" \
  "Prop TPAINTBOX.CANVAS ro\n" \
  "Func TIMAGE.CREATE 0\n" \
  "Prop TIMAGE.CANVAS ro\n" \
  "Func TBEVEL.CREATE 0\n" \
  "Func TTIMER.CREATE 0\n" \
  "Func TCUSTOMPANEL.CREATE 0\n" \
  "Func TPAGE.CREATE 0\n" \
  "Func TNOTEBOOK.CREATE 0\n" \
  "Func TCUSTOMRADIOGROUP.CREATE 0\n" \
  "Const stEllipse = 4\n" \
  "Const stRectangle = 0\n" \
  "Const stRoundRect = 2\n" \
  "Const stRoundSquare = 3\n" \
  "Const stSquare = 1\n" \
  "Const stCircle = 5\n" \
  "Const bsBox = 0\n" \
  "Const bsFrame = 1\n" \
  "Const bsTopLine = 2\n" \
  "Const bsBottomLine = 3\n" \
  "Const bsLeftLine = 4\n" \
  "Const bsRightLine = 5\n" \
  "Const bsLowered = 0\n" \
  "Const bsRaised = 1\n" \
  "Const bvNone = 0\n" \
  "Const bvLowered = 1\n" \
  "Const bvRaised = 2\n" \
  "Const bsNone = 0\n" \
  "Const bsSingle = 1\n"

// The owner before the dot is part of what is checked: SELTEXT belongs to TCUSTOMEDIT and
// MAXLENGTH to TEDIT, and the lookup test starts from exactly that class. Moving a member to the
// other class would therefore change both this line and its entry in the replaced list. The part
// counts 9 Proc, 8 Func, 57 Prop and 21 Const. Constants again follow the order of registration,
// with taCenter = 2 standing between 0 and 1.
#define QOR_EXPECTED_STDCTRLS_BINDINGS \
  "# RegisterStdCtrlsBindings\n" \
  "Func TGROUPBOX.CREATE 0\n" \
  "Func TCUSTOMLABEL.CREATE 0\n" \
  "Prop TLABEL.ALIGNMENT rw\n" \
  "Prop TLABEL.AUTOSIZE rw\n" \
  "Prop TLABEL.FOCUSCONTROL:TWinControl rw\n" \
  "Prop TLABEL.SHOWACCELCHAR rw\n" \
  "Prop TLABEL.TRANSPARENT rw\n" \
  "Prop TLABEL.WORDWRAP rw\n" \
  "Func TCUSTOMEDIT.CREATE 0\n" \
  "Proc TCUSTOMEDIT.CLEAR 2\n" \
  "Proc TCUSTOMEDIT.CLEARSELECTION 2\n" \
  "Proc TCUSTOMEDIT.COPYTOCLIPBOARD 2\n" \
  "Proc TCUSTOMEDIT.CUTTOCLIPBOARD 2\n" \
  "Proc TCUSTOMEDIT.PASTEFROMCLIPBOARD 2\n" \
  "Proc TCUSTOMEDIT.SELECTALL 2\n" \
  "Prop TCUSTOMEDIT.MODIFIED rw\n" \
  "Prop TCUSTOMEDIT.SELLENGTH rw\n" \
  "Prop TCUSTOMEDIT.SELSTART rw\n" \
  "Prop TCUSTOMEDIT.SELTEXT rw\n" \
  "Prop TEDIT.AUTOSELECT rw\n" \
  "Prop TEDIT.AUTOSIZE rw\n" \
  "Prop TEDIT.BORDERSTYLE rw\n" \
  "Prop TEDIT.CHARCASE rw\n" \
  "Prop TEDIT.MAXLENGTH rw\n" \
  "Prop TEDIT.PASSWORDCHAR rw\n" \
  "Prop TEDIT.READONLY rw\n" \
  "Func TCUSTOMMEMO.CREATE 0\n" \
  "Prop TCUSTOMMEMO.LINES:TStrings rw\n" \
  "Prop TMEMO.ALIGNMENT rw\n" \
  "Prop TMEMO.SCROLLBARS rw\n" \
  "Prop TMEMO.WANTRETURNS rw\n" \
  "Prop TMEMO.WANTTABS rw\n" \
  "Prop TMEMO.WORDWRAP rw\n" \
  "Proc TCUSTOMCOMBOBOX.SELECTALL 2\n" \
  "Prop TCUSTOMCOMBOBOX.DROPPEDDOWN rw\n" \
  "Prop TCUSTOMCOMBOBOX.ITEMS:TStrings rw\n" \
  "Prop TCUSTOMCOMBOBOX.ITEMINDEX rw\n" \
  "Prop TCUSTOMCOMBOBOX.SELLENGTH rw\n" \
  "Prop TCUSTOMCOMBOBOX.SELSTART rw\n" \
  "Prop TCUSTOMCOMBOBOX.SELTEXT rw\n" \
  "Prop TCOMBOBOX.STYLE rw\n" \
  "Prop TCOMBOBOX.ITEMHEIGHT rw\n" \
  "Prop TCOMBOBOX.MAXLENGTH rw\n" \
  "Prop TCOMBOBOX.SORTED rw\n" \
  "Func TBUTTON.CREATE 0\n" \
  "Proc TBUTTON.CLICK 2\n" \
  "Prop TBUTTON.CANCEL rw\n" \
  "Prop TBUTTON.DEFAULT rw\n" \
  "Prop TBUTTON.MODALRESULT rw\n" \
  "Prop TCHECKBOX.ALIGNMENT rw\n" \
  "Prop TCHECKBOX.ALLOWGRAYED rw\n" \
  "Prop TCHECKBOX.CHECKED rw\n" \
  "Prop TCHECKBOX.STATE rw\n" \
  "Func TRADIOBUTTON.CREATE 0\n" \
  "Prop TRADIOBUTTON.ALIGNMENT rw\n" \
  "Func TCUSTOMLISTBOX.CREATE 0\n" \
  "Proc TCUSTOMLISTBOX.CLEAR 2\n" \
  "Prop TCUSTOMLISTBOX.ITEMS:TStrings rw\n" \
  "Prop TCUSTOMLISTBOX.ITEMINDEX rw\n" \
  "Prop TCUSTOMLISTBOX.TOPINDEX rw\n" \
  "Prop TLISTBOX.COLUMNS rw\n" \
  "Prop TLISTBOX.EXTENDEDSELECT rw\n" \
  "Prop TLISTBOX.INTEGRALHEIGHT rw\n" \
  "Prop TLISTBOX.ITEMHEIGHT rw\n" \
  "Prop TLISTBOX.MULTISELECT rw\n" \
  "Prop TLISTBOX.SORTED rw\n" \
  "Prop TLISTBOX.STYLE rw\n" \
  "Func TSCROLLBAR.CREATE 0\n" \
  "Prop TSCROLLBAR.KIND rw\n" \
  "Prop TSCROLLBAR.LARGECHANGE rw\n" \
  "Prop TSCROLLBAR.MAX rw\n" \
  "Prop TSCROLLBAR.MIN rw\n" \
  "Prop TSCROLLBAR.POSITION rw\n" \
  "Prop TSCROLLBAR.SMALLCHANGE rw\n" \
  "Const taLeftJustify = 0\n" \
  "Const taCenter = 2\n" \
  "Const taRightJustify = 1\n" \
  "Const ecUpperCase = 1\n" \
  "Const ecLowerCase = 2\n" \
  "Const ecNormal = 0\n" \
  "Const ssNone = 0\n" \
  "Const ssHorizontal = 1\n" \
  "Const ssVertical = 2\n" \
  "Const ssBoth = 3\n" \
  "Const csDropDown = 0\n" \
  "Const csSimple = 1\n" \
  "Const csDropDownList = 2\n" \
  "Const csOwnerDrawFixed = 3\n" \
  "Const csOwnerDrawVariable = 4\n" \
  "Const cbUnchecked = 0\n" \
  "Const cbChecked = 1\n" \
  "Const cbGrayed = 2\n" \
  "Const lbStandard = 0\n" \
  "Const lbOwnerDrawFixed = 1\n" \
  "Const lbOwnerDrawVariable = 2\n"

// The class lists, in order.
#define QOR_EXPECTED_DBCTRLS_CLASSES                                                                         \
  "TDBEdit", "TDBText", "TDBCheckBox", "TDBComboBox", "TDBListBox", "TDBRadioGroup", "TDBMemo", "TDBImage", \
      "TDBNavigator", "TDBLookupListBox", "TDBLookupComboBox", "TDBGrid"
// Sixteen names, among them classes without a member in the listing above, such as TPanel and
// TTabSheet: a class is recorded by itself, whether or not members follow. The test searches the
// recorded classes for these names in this order, so two swapped names can leave the search stuck
// at the second.
#define QOR_EXPECTED_EXTCTRLS_CLASSES                                                                        \
  "TBevel", "TPanel", "TPageControl", "TTabSheet", "TTabControl", "TSplitter", "TProgressBar", "TShape",     \
      "TPaintBox", "TImage", "TTimer", "TCustomPanel", "TPage", "TNotebook", "TCustomRadioGroup", "TRadioGroup"
// TButton stands here twice, in fourth and in twelfth place, and the search needs to meet it
// twice: after TCustomComboBox it waits for another TButton before it goes on to TCustomEdit. The
// repeat is also one of the two reasons why 110 listed names make only 108 distinct classes; the
// other is TScrollBox, which appears in two lists of the test.
#define QOR_EXPECTED_STDCTRLS_CLASSES                                                                        \
  "TMemo", "TEdit", "TLabel", "TButton", "TComboBox", "TScrollBar", "TListBox", "TCustomListBox",            \
      "TRadioButton", "TCheckBox", "TCustomComboBox", "TButton", "TCustomEdit", "TGroupBox", "TCustomLabel"

// The registrations that replace a property their class publishes itself (the data-aware ITEMS and
// ITEMINDEX are published by an ancestor and are not among them).
#define QOR_EXPECTED_DBCTRLS_REPLACED                                                                   \
  "TDBEDIT.FIELD:TField", "TDBTEXT.FIELD:TField", "TDBCHECKBOX.FIELD:TField", "TDBCOMBOBOX.FIELD:TField", \
      "TDBLISTBOX.FIELD:TField", "TDBRADIOGROUP.FIELD:TField", "TDBRADIOGROUP.VALUE", "TDBIMAGE.FIELD:TField",   \
      "TDBIMAGE.PICTURE", "TDBLOOKUPLISTBOX.KEYVALUE", "TDBLOOKUPCOMBOBOX.KEYVALUE", "TDBRADIOGROUP.VALUES",     \
      "TDBNAVIGATOR.HINTS"
// These are the only two Prop lines of the extended controls' listing, so each property registered
// there replaces a published one.
#define QOR_EXPECTED_EXTCTRLS_REPLACED "TPAINTBOX.CANVAS", "TIMAGE.CANVAS"
// All 57 Prop lines of the standard controls' listing are here, in the same order. A new property
// in that listing therefore needs an entry here too if its own class publishes that name, and none
// if the name is published only by an ancestor. The :TStrings and :TWinControl suffixes belong to
// the registered names and must stay.
#define QOR_EXPECTED_STDCTRLS_REPLACED                                                                       \
  "TLABEL.ALIGNMENT", "TLABEL.AUTOSIZE", "TLABEL.FOCUSCONTROL:TWinControl", "TLABEL.SHOWACCELCHAR",            \
      "TLABEL.TRANSPARENT", "TLABEL.WORDWRAP", "TCUSTOMEDIT.MODIFIED", "TCUSTOMEDIT.SELLENGTH",                 \
      "TCUSTOMEDIT.SELSTART", "TCUSTOMEDIT.SELTEXT", "TEDIT.AUTOSELECT", "TEDIT.AUTOSIZE", "TEDIT.BORDERSTYLE",  \
      "TEDIT.CHARCASE", "TEDIT.MAXLENGTH", "TEDIT.PASSWORDCHAR", "TEDIT.READONLY", "TCUSTOMMEMO.LINES:TStrings", \
      "TMEMO.ALIGNMENT", "TMEMO.SCROLLBARS", "TMEMO.WANTRETURNS", "TMEMO.WANTTABS", "TMEMO.WORDWRAP",           \
      "TCUSTOMCOMBOBOX.DROPPEDDOWN", "TCUSTOMCOMBOBOX.ITEMS:TStrings", "TCUSTOMCOMBOBOX.ITEMINDEX",             \
      "TCUSTOMCOMBOBOX.SELLENGTH", "TCUSTOMCOMBOBOX.SELSTART", "TCUSTOMCOMBOBOX.SELTEXT", "TCOMBOBOX.STYLE",    \
      "TCOMBOBOX.ITEMHEIGHT", "TCOMBOBOX.MAXLENGTH", "TCOMBOBOX.SORTED", "TBUTTON.CANCEL", "TBUTTON.DEFAULT",  \
      "TBUTTON.MODALRESULT", "TCHECKBOX.ALIGNMENT", "TCHECKBOX.ALLOWGRAYED", "TCHECKBOX.CHECKED",               \
      "TCHECKBOX.STATE", "TRADIOBUTTON.ALIGNMENT", "TCUSTOMLISTBOX.ITEMS:TStrings", "TCUSTOMLISTBOX.ITEMINDEX",  \
      "TCUSTOMLISTBOX.TOPINDEX", "TLISTBOX.COLUMNS", "TLISTBOX.EXTENDEDSELECT", "TLISTBOX.INTEGRALHEIGHT",      \
      "TLISTBOX.ITEMHEIGHT", "TLISTBOX.MULTISELECT", "TLISTBOX.SORTED", "TLISTBOX.STYLE", "TSCROLLBAR.KIND",    \
      "TSCROLLBAR.LARGECHANGE", "TSCROLLBAR.MAX", "TSCROLLBAR.MIN", "TSCROLLBAR.POSITION", "TSCROLLBAR.SMALLCHANGE"
