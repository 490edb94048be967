// The key table, entry by entry, in the order of the language's vocabulary: the order is part of
// the grammar (a list reference reaches an entry and every later sibling).

#include "reports/language/qordalvo_keyargs.h"
#include "reports/language/qordalvo_keys.h"

namespace qor {

// Defines the script vocabulary as one flat array whose nesting comes from order and level: an
// entry belongs to the nearest earlier one of lower level. Empty names with a negative count
// borrow parameters: -71 points at entry 71 and its later siblings, while -10407 points at entry
// 407 alone. Targets are plain indexes, so inserting or moving a row shifts every later number and
// breaks these references and index-based lookups. The mask marks capitals, four letters per hex
// digit, leftmost digit first, lowest bit first: 0x52 gives O and T, then E, hence OnTryExec. A
// leading "*" in help marks deprecation.
const TKeyDef KeyDefs[KeyCount] = {
    {"DB", 0, 3, nullptr, 0x3, "Ключ -DB <1> <2> <3>"},  // 0 keyDB
    {"DBQ", 0, 1, nullptr, 0x7, "Ключ -DBQ <1>"},  // 1 keyDBQ
    {"VER", 0, 1, nullptr, 0x1, "Ключ -Ver <1>"},  // 2 keyVer
    {"WHATVER", 0, 0, nullptr, 0x11, "Ключ -WhatVer"},  // 3 keyWhatVer
    {"ONERR", 0, 1, nullptr, 0x5, "Ключ -OnErr <1>"},  // 4 keyOnErr
    {"ONEXIT", 0, 1, nullptr, 0x5, "Ключ -OnExit <1>"},  // 5 keyOnExit
    {"LISTVARS", 0, 0, nullptr, 0x11, "Ключ -ListVars"},  // 6 keyListVars
    {"PAUSE", 0, 0, nullptr, 0x1, "Ключ -Pause"},  // 7 keyPause
    {"STOP", 0, 0, nullptr, 0x1, "Ключ -Stop"},  // 8 keyStop
    {"SLEEP", 0, 1, nullptr, 0x1, "Ключ -Sleep <1>"},  // 9 keySleep
    {"DEBUG", 0, 0, nullptr, 0x1, "Ключ -Debug"},  // 10 keyDebug
    {"MODE", 1, 1, nullptr, 0x1, "Параметр Mode ключа -Debug <1>"},  // 11 keyDebugMode
    {"OUT", 0, 1, nullptr, 0x1, "Ключ -Out <1>"},  // 12 keyOut
    {"SCREEN", 1, 0, nullptr, 0x1, "Параметр Screen ключа -Out"},  // 13 parOutScreen
    {"ONDOING", 0, 1, nullptr, 0x5, "Ключ -OnDoing <1>"},  // 14 keyOnDoing
    {"ONTRYEXEC", 0, 1, nullptr, 0x52, "Ключ -OnTryExec <1>"},  // 15 keyOnTryExec
    {"ONSQL", 0, 1, nullptr, 0xD1, "Ключ -OnSQL <1>"},  // 16 keyOnSQL
    {"ONFILE", 0, 1, nullptr, 0x5, "Ключ -OnFile <1>"},  // 17 keyOnFile
    {"ONOK", 0, 1, nullptr, 0xD, "Ключ -OnOK <1>"},  // 18 keyOnOK
    {"ONSUCCESS", 0, 1, nullptr, 0x5, "Ключ -OnSuccess <1>"},  // 19 keyOnSuccess
    {"ONPREPARE", 0, 2, nullptr, 0x5, "Ключ -OnPrepare <1> <2>"},  // 20 keyOnPrepare
    {"PROGRESS", 0, 1, ArgsProgress, 0x1, "Ключ -Progress <1>"},  // 21 keyProgress
    {"CLS", 0, 0, nullptr, 0x1, "Ключ -Cls"},  // 22 keyCls
    {"MES", 0, 1, nullptr, 0x1, "Ключ -Mes <1>"},  // 23 keyMes
    {"SHOWING", 0, 1, nullptr, 0x1, "Ключ -Showing <1>"},  // 24 keyShowing
    {"FORM", 0, 1, nullptr, 0x1, "Ключ -Form <1>"},  // 25 keyForm
    {"TEST", 0, 0, nullptr, 0x1, "Ключ -Test"},  // 26 keyTest
    {"MODE", 1, 1, ArgsTestMode, 0x1, "Параметр Mode ключа -Test <1>"},  // 27 parTestMode
    {"DEF", 0, 1, nullptr, 0x1, "Ключ -Def <1>"},  // 28 keyDef
    {"SET", 0, 2, nullptr, 0x1, "Ключ -Set <1> <2>"},  // 29 keySet
    {"LET", 0, 2, nullptr, 0x1, "Ключ -Let <1> <2>"},  // 30 keyLet
    {"SYN", 0, 2, nullptr, 0x1, "Ключ -Syn <1> <2>"},  // 31 keySyn
    {"REPLACEINVAR", 0, 3, nullptr, 0x182, "Ключ -ReplaceInVar <1> <2> <3>"},  // 32 keyReplaceInVar
    {"FRAME", 0, 3, nullptr, 0x1, "*Ключ -Frame <1> <2> <3>. Используйте FrameNo"},  // 33 keyFrame
    {"FRAMECOVER", 0, 3, nullptr, 0x12, "*Ключ -FrameCover <1> <2> <3>. Используйте FrameCoverNo"},  // 34 keyFrameCover
    {"FRAMENO", 0, 3, nullptr, 0x12, "Ключ -FrameNo <1> <2> <3>"},  // 35 keyFrameNo
    {"FRAMECOVERNO", 0, 3, nullptr, 0x124, "Ключ -FrameCoverNo <1> <2> <3>"},  // 36 keyFrameCoverNo
    {"CHARWIDTH", 0, 1, nullptr, 0x11, "Ключ -CharWidth <1>"},  // 37 keyCharWidth
    {"PAGE", 0, 0, nullptr, 0x1, "Ключ -Page"},  // 38 keyPAGE
    {"WIDTH", 1, 1, nullptr, 0x1, "Параметр Width ключа -Page <1>"},  // 39 parWIDTH
    {"CONSTRAINT", 1, 1, nullptr, 0x1, "*Параметр Constraint ключа -Page <1>"},  // 40 parPageConstraint
    {"PAPER", 1, 1, nullptr, 0x1, "Параметр Paper ключа -Page <1>"},  // 41 parPagePaper
    {"PAPERWIDTH", 1, 1, nullptr, 0x12, "Параметр PaperWidth ключа -Page <1>"},  // 42 parPagePaperWidth
    {"PAPERHEIGHT", 1, 1, nullptr, 0x12, "Параметр PaperHeight ключа -Page <1>"},  // 43 parPagePaperHeight
    {"LANDSCAPE", 1, 1, nullptr, 0x1, "Параметр Landscape ключа -Page <1>"},  // 44 parPageLandscape
    {"THROUGH", 1, 1, nullptr, 0x1, "Параметр Through ключа -Page <1>"},  // 45 parPageThrough
    {"EMPTY", 1, 2, nullptr, 0x1, "Параметр Empty ключа -Page <1> <2>"},  // 46 parPageEmpty
    {"TOGETHER", 1, 1, nullptr, 0x1, "Параметр Together ключа -Page <1>"},  // 47 parPageTogether
    {"MIRROR", 1, 0, nullptr, 0x1, "Параметр Mirror ключа -Page"},  // 48 parPageMirror
    {"HEADER", 1, 1, nullptr, 0x1, "Параметр Header ключа -Page <1>"},  // 49 parPageHeader
    {"FOR", 2, 1, nullptr, 0x1, "Параметр For ключа -Page/Header <1>"},  // 50 parPageHeaderFor
    {"SPACE", 2, 1, nullptr, 0x1, "Параметр Space ключа -Page/Header <1>"},  // 51 parrHeaderSpace
    {"FOOTER", 1, 1, nullptr, 0x1, "Параметр Footer ключа -Page <1>"},  // 52 parPageFooter
    {"FOR", 2, 1, nullptr, 0x1, "Параметр For ключа -Page/Footer <1>"},  // 53 parrFooterFor
    {"SPACE", 2, 1, nullptr, 0x1, "Параметр Space ключа -Page/Footer <1>"},  // 54 parrFooterSpace
    {"", 1, -10407, nullptr, 0, ""},  // 55 refPageMarg -> 407 Marg
    {"CONSTRAINT", 0, 0, nullptr, 0x1, "Ключ -Constraint"},  // 56 keyConstraint
    {"MAXWIDTH", 1, 2, nullptr, 0x9, "Параметр MaxWidth ключа -Constraint <1> <2>"},  // 57 parConstraintMaxWidth
    {"MAXCOLS", 1, 2, nullptr, 0x9, "Параметр MaxCols ключа -Constraint <1> <2>"},  // 58 parConstraintMaxCols
    {"MAXMASKCOLS", 1, 2, nullptr, 0x98, "Параметр MaxMaskCols ключа -Constraint <1> <2>"},  // 59 parConstraintMaxMaskCols
    {"ASCII", 0, 0, nullptr, 0xF1, "Ключ -ASCII"},  // 60 keyASCII
    {"HEAD", 0, 0, nullptr, 0x1, "Ключ -Head"},  // 61 keyHead
    {"SHOWING", 1, 1, ArgsBool, 0x1, "Параметр Showing ключа -Head <1>"},  // 62 parHeadShowing
    {"HIDE", 1, 0, nullptr, 0x1, "*Параметр Hide ключа -Head"},  // 63 parHeadHide
    {"ROWSLESS", 1, 2, nullptr, 0x11, "Параметр RowsLess ключа -Head <1> <2>"},  // 64 parHeadRowsLess
    {"FORROWS", 2, 1, nullptr, 0x9, "Параметр ForRows ключа -Head/RowsLess <1>"},  // 65 parrRowsLessForRows
    {"FORPARTS", 2, 1, nullptr, 0x9, "Параметр ForParts ключа -Head/RowsLess <1>"},  // 66 parrRowsLessForParts
    {"SHOWINGTOTAL", 1, 1, ArgsBool, 0x18, "Параметр ShowingTotal ключа -Head <1>"},  // 67 parHeadShowingTotal
    {"SHOWTOTAL", 1, 0, nullptr, 0x11, "*Параметр ShowTotal ключа -Head"},  // 68 parHeadShowTotal
    {"SEPS", 1, 2, nullptr, 0x1, "Параметр Seps ключа -Head <1> <2>"},  // 69 parHeadSeps
    {"TEXTS", 1, 2, nullptr, 0x1, "Параметр Texts ключа -Head <1> <2>"},  // 70 parHeadTexts
    {"HFIRST", 2, 0, nullptr, 0x3, "Параметр HFirst ключа -Head/Texts"},  // 71 parrTextsHFirst
    {"HSEQUEL", 2, 0, nullptr, 0x3, "Параметр HSequel ключа -Head/Texts"},  // 72 parrTextsHSequel
    {"HLAST", 2, 0, nullptr, 0x3, "Параметр HLast ключа -Head/Texts"},  // 73 parrTextsHLast
    {"FRAMES", 1, 2, nullptr, 0x1, "Параметр Frames ключа -Head <1> <2>"},  // 74 parHeadFrames
    {"", 2, -71, nullptr, 0, ""},  // 75 refFramesHFirst -> 71 HFirst
    {"SHOWINGGROUP", 1, 1, ArgsBool, 0x18, "Параметр ShowingGroup ключа -Head <1>"},  // 76 parHeadShowingGroup
    {"SHOWGROUP", 1, 0, nullptr, 0x11, "*Параметр ShowGroup ключа -Head"},  // 77 parHeadShowGroup
    {"HIDEGROUP", 1, 0, nullptr, 0x11, "*Параметр HideGroup ключа -Head"},  // 78 parHeadHideGroup
    {"USETOTAL", 1, 1, nullptr, 0x9, "Параметр UseTotal ключа -Head <1>"},  // 79 parHeadUseTotal
    {"COLOR", 1, 2, nullptr, 0x1, "Параметр Color ключа -Head <1> <2>"},  // 80 parHeadColor
    {"BGCOLOR", 1, 2, nullptr, 0x5, "Параметр BgColor ключа -Head <1> <2>"},  // 81 parHeadBgColor
    {"FONT", 1, 2, nullptr, 0x1, "Параметр Font ключа -Head <1> <2>"},  // 82 parHeadFont
    {"SIZE", 1, 2, nullptr, 0x1, "Параметр Size ключа -Head <1> <2>"},  // 83 parHeadSize
    {"STYLE", 1, 2, nullptr, 0x1, "Параметр Style ключа -Head <1> <2>"},  // 84 parHeadStyle
    {"ROTATE", 1, 2, nullptr, 0x1, "Параметр Rotate ключа -Head <1> <2>"},  // 85 parHeadRotate
    {"BORDER", 1, 2, nullptr, 0x1, "Параметр Border ключа -Head <1> <2>"},  // 86 parHeadBorder
    {"LEFT", 2, 0, nullptr, 0x1, "Параметр Left ключа -Head/Border"},  // 87 parrBorderLeft
    {"TOP", 2, 0, nullptr, 0x1, "Параметр Top ключа -Head/Border"},  // 88 parrBorderTop
    {"RIGHT", 2, 0, nullptr, 0x1, "Параметр Right ключа -Head/Border"},  // 89 parrBorderRight
    {"BOTTOM", 2, 0, nullptr, 0x1, "Параметр Bottom ключа -Head/Border"},  // 90 parrBorderBottom
    {"BORDERCOLOR", 1, 2, nullptr, 0x14, "Параметр BorderColor ключа -Head <1> <2>"},  // 91 parHeadBorderColor
    {"", 2, -87, nullptr, 0, ""},  // 92 refBorderColorLeft -> 87 Left
    {"BORDERSTYLE", 1, 2, nullptr, 0x14, "Параметр BorderStyle ключа -Head <1> <2>"},  // 93 parHeadBorderStyle
    {"", 2, -87, nullptr, 0, ""},  // 94 refBorderStyleLeft -> 87 Left
    {"MARG", 1, 2, nullptr, 0x1, "Параметр Marg ключа -Head <1> <2>"},  // 95 parHeadMarg
    {"", 2, -87, nullptr, 0, ""},  // 96 refMargLeft -> 87 Left
    {"NUMCOLS", 1, 0, nullptr, 0x9, "Параметр NumCols ключа -Head"},  // 97 parHeadNumCols
    {"NCSEPS", 2, 2, nullptr, 0x7, "Параметр NCSeps ключа -Head/NumCols <1> <2>"},  // 98 parrNumColsNCSeps
    {"NCCOLOR", 2, 1, nullptr, 0x7, "Параметр NCColor ключа -Head/NumCols <1>"},  // 99 parrNumColsNCColor
    {"NCBGCOLOR", 2, 1, nullptr, 0x71, "Параметр NCBgColor ключа -Head/NumCols <1>"},  // 100 parrNumColsNCBgColor
    {"NCFONT", 2, 1, nullptr, 0x7, "Параметр NCFont ключа -Head/NumCols <1>"},  // 101 parrNumColsNCFont
    {"NCSIZE", 2, 1, nullptr, 0x7, "Параметр NCSize ключа -Head/NumCols <1>"},  // 102 parrNumColsNCSize
    {"NCSTYLE", 2, 1, nullptr, 0x7, "Параметр NCStyle ключа -Head/NumCols <1>"},  // 103 parrNumColsNCStyle
    {"NCROTATE", 2, 1, nullptr, 0x7, "Параметр NCRotate ключа -Head/NumCols <1>"},  // 104 parrNumColsNCRotate
    {"NCBORDER", 2, 1, nullptr, 0x7, "Параметр NCBorder ключа -Head/NumCols <1>"},  // 105 parrNumColsNCBorder
    {"", 3, -87, nullptr, 0, ""},  // 106 refNCBorderLeft -> 87 Left
    {"NCBORDERCOLOR", 2, 1, nullptr, 0x701, "Параметр NCBorderColor ключа -Head/NumCols <1>"},  // 107 parrNumColsNCBorderColor
    {"", 3, -87, nullptr, 0, ""},  // 108 refNCBorderColorLeft -> 87 Left
    {"NCBORDERSTYLE", 2, 1, nullptr, 0x701, "Параметр NCBorderStyle ключа -Head/NumCols <1>"},  // 109 parrNumColsNCBorderStyle
    {"", 3, -87, nullptr, 0, ""},  // 110 refNCBorderStyleLeft -> 87 Left
    {"NCMARG", 2, 1, nullptr, 0x7, "Параметр NCMarg ключа -Head/NumCols <1>"},  // 111 parrNumColsNCMarg
    {"", 3, -87, nullptr, 0, ""},  // 112 refNCMargLeft -> 87 Left
    {"TAIL", 0, 0, nullptr, 0x1, "Ключ -Tail"},  // 113 keyTail
    {"SHOWING", 1, 1, ArgsBool, 0x1, "Параметр Showing ключа -Tail <1>"},  // 114 parTailShowing
    {"HIDE", 1, 0, nullptr, 0x1, "*Параметр Hide ключа -Tail"},  // 115 parTailHide
    {"ROWSLESS", 1, 2, nullptr, 0x11, "Параметр RowsLess ключа -Tail <1> <2>"},  // 116 parTailRowsLess
    {"", 2, -65, nullptr, 0, ""},  // 117 refRowsLessForRows -> 65 ForRows
    {"COLOR", 1, 2, nullptr, 0x1, "Параметр Color ключа -Tail <1> <2>"},  // 118 parTailColor
    {"BGCOLOR", 1, 2, nullptr, 0x5, "Параметр BgColor ключа -Tail <1> <2>"},  // 119 parTailBgColor
    {"FONT", 1, 2, nullptr, 0x1, "Параметр Font ключа -Tail <1> <2>"},  // 120 parTailFont
    {"SIZE", 1, 2, nullptr, 0x1, "Параметр Size ключа -Tail <1> <2>"},  // 121 parTailSize
    {"STYLE", 1, 2, nullptr, 0x1, "Параметр Style ключа -Tail <1> <2>"},  // 122 parTailStyle
    {"ROTATE", 1, 2, nullptr, 0x1, "Параметр Rotate ключа -Tail <1> <2>"},  // 123 parTailRotate
    {"BORDER", 1, 2, nullptr, 0x1, "Параметр Border ключа -Tail <1> <2>"},  // 124 parTailBorder
    {"", 2, -87, nullptr, 0, ""},  // 125 refBorderLeft -> 87 Left
    {"BORDERCOLOR", 1, 2, nullptr, 0x14, "Параметр BorderColor ключа -Tail <1> <2>"},  // 126 parTailBorderColor
    {"", 2, -87, nullptr, 0, ""},  // 127 refTailBorderColorLeft -> 87 Left
    {"BORDERSTYLE", 1, 2, nullptr, 0x14, "Параметр BorderStyle ключа -Tail <1> <2>"},  // 128 parTailBorderStyle
    {"", 2, -87, nullptr, 0, ""},  // 129 refTailBorderStyleLeft -> 87 Left
    {"MARG", 1, 2, nullptr, 0x1, "Параметр Marg ключа -Tail <1> <2>"},  // 130 parTailMarg
    {"", 2, -87, nullptr, 0, ""},  // 131 refTailMargLeft -> 87 Left
    {"LEGEND", 1, 1, nullptr, 0x1, "Параметр Legend ключа -Tail <1>"},  // 132 parTailLegend
    {"FROM", 2, 1, nullptr, 0x1, "Параметр From ключа -Tail/Legend <1>"},  // 133 parrLegendFrom
    {"TO", 2, 1, nullptr, 0x1, "Параметр To ключа -Tail/Legend <1>"},  // 134 parrLegendTo
    {"LEGCOLOR", 2, 1, nullptr, 0x9, "Параметр LegColor ключа -Tail/Legend <1>"},  // 135 parrLegendLegColor
    {"LEGBGCOLOR", 2, 1, nullptr, 0x92, "Параметр LegBgColor ключа -Tail/Legend <1>"},  // 136 parrLegendLegBgColor
    {"LEGALIGN", 2, 1, nullptr, 0x9, "Параметр LegAlign ключа -Tail/Legend <1>"},  // 137 parrLegendLegAlign
    {"LEGWRAP", 2, 1, nullptr, 0x9, "Параметр LegWrap ключа -Tail/Legend <1>"},  // 138 parrLegendLegWrap
    {"LEGFONT", 2, 1, nullptr, 0x9, "Параметр LegFont ключа -Tail/Legend <1>"},  // 139 parrLegendLegFont
    {"LEGSIZE", 2, 1, nullptr, 0x9, "Параметр LegSize ключа -Tail/Legend <1>"},  // 140 parrLegendLegSize
    {"LEGSTYLE", 2, 1, nullptr, 0x9, "Параметр LegStyle ключа -Tail/Legend <1>"},  // 141 parrLegendLegStyle
    {"LEGROTATE", 2, 1, nullptr, 0x9, "Параметр LegRotate ключа -Tail/Legend <1>"},  // 142 parrLegendLegRotate
    {"LEGBORDER", 2, 1, nullptr, 0x9, "Параметр LegBorder ключа -Tail/Legend <1>"},  // 143 parrLegendLegBorder
    {"", 3, -87, nullptr, 0, ""},  // 144 refLegBorderLeft -> 87 Left
    {"LEGBORDERCOLOR", 2, 1, nullptr, 0x902, "Параметр LegBorderColor ключа -Tail/Legend <1>"},  // 145 parrLegendLegBorderColor
    {"", 3, -87, nullptr, 0, ""},  // 146 refLegBorderColorLeft -> 87 Left
    {"LEGBORDERSTYLE", 2, 1, nullptr, 0x902, "Параметр LegBorderStyle ключа -Tail/Legend <1>"},  // 147 parrLegendLegBorderStyle
    {"", 3, -87, nullptr, 0, ""},  // 148 refLegBorderStyleLeft -> 87 Left
    {"LEGMARG", 2, 1, nullptr, 0x9, "Параметр LegMarg ключа -Tail/Legend <1>"},  // 149 parrLegendLegMarg
    {"", 3, -87, nullptr, 0, ""},  // 150 refLegMargLeft -> 87 Left
    {"SEPS", 1, 2, nullptr, 0x1, "Параметр Seps ключа -Tail <1> <2>"},  // 151 parTailSeps
    {"TEXTS", 1, 2, nullptr, 0x1, "Параметр Texts ключа -Tail <1> <2>"},  // 152 parTailTexts
    {"", 2, -71, nullptr, 0, ""},  // 153 refTextsHFirst -> 71 HFirst
    {"FRAMES", 1, 2, nullptr, 0x1, "Параметр Frames ключа -Tail <1> <2>"},  // 154 parTailFrames
    {"", 2, -71, nullptr, 0, ""},  // 155 refTailFramesHFirst -> 71 HFirst
    {"SHOWINGHEAD", 1, 1, ArgsBool, 0x18, "Параметр ShowingHead ключа -Tail <1>"},  // 156 parTailShowingHead
    {"SHOWHEAD", 1, 0, nullptr, 0x11, "*Параметр ShowHead ключа -Tail"},  // 157 parTailShowHead
    {"MARK", 0, 1, nullptr, 0x1, "Ключ -Mark <1>"},  // 158 keyMark
    {"FOR", 1, 1, nullptr, 0x1, "Параметр For ключа -Mark <1>"},  // 159 parMarkFor
    {"FORLEVEL", 1, 1, nullptr, 0x9, "Параметр ForLevel ключа -Mark <1>"},  // 160 parMarkForLevel
    {"CASE", 1, 2, nullptr, 0x1, "Параметр Case ключа -Mark <1> <2>"},  // 161 parMarkCase
    {"COLOR", 2, 1, nullptr, 0x1, "Параметр Color ключа -Mark/Case <1>"},  // 162 parrCaseColor
    {"BGCOLOR", 2, 1, nullptr, 0x5, "Параметр BgColor ключа -Mark/Case <1>"},  // 163 parrCaseBgColor
    {"FONT", 2, 1, nullptr, 0x1, "Параметр Font ключа -Mark/Case <1>"},  // 164 parrCaseFont
    {"SIZE", 2, 1, nullptr, 0x1, "Параметр Size ключа -Mark/Case <1>"},  // 165 parrCaseSize
    {"STYLE", 2, 1, nullptr, 0x1, "Параметр Style ключа -Mark/Case <1>"},  // 166 parrCaseStyle
    {"ROTATE", 2, 1, nullptr, 0x1, "Параметр Rotate ключа -Mark/Case <1>"},  // 167 parrCaseRotate
    {"ROW", 2, 1, nullptr, 0x1, "Параметр Row ключа -Mark/Case <1>"},  // 168 parrCaseRow
    {"BORDER", 2, 1, nullptr, 0x1, "Параметр Border ключа -Mark/Case <1>"},  // 169 parrCaseBorder
    {"", 3, -642, nullptr, 0, ""},  // 170 refCaseBorderLeft -> 642 Left
    {"BORDERCOLOR", 2, 1, nullptr, 0x14, "Параметр BorderColor ключа -Mark/Case <1>"},  // 171 parrCaseBorderColor
    {"", 3, -642, nullptr, 0, ""},  // 172 refCaseBorderColorLeft -> 642 Left
    {"BORDERSTYLE", 2, 1, nullptr, 0x14, "Параметр BorderStyle ключа -Mark/Case <1>"},  // 173 parrCaseBorderStyle
    {"", 3, -642, nullptr, 0, ""},  // 174 refCaseBorderStyleLeft -> 642 Left
    {"MARG", 2, 1, nullptr, 0x1, "Параметр Marg ключа -Mark/Case <1>"},  // 175 parrCaseMarg
    {"", 3, -642, nullptr, 0, ""},  // 176 refCaseMargLeft -> 642 Left
    {"ELSE", 1, 1, nullptr, 0x1, "Параметр Else ключа -Mark <1>"},  // 177 parMarkElse
    {"", 2, -162, nullptr, 0, ""},  // 178 refElseColor -> 162 Color
    {"IF", 0, 1, nullptr, 0x1, "Ключ -If <1>"},  // 179 keyIf
    {"ELSE", 0, 0, nullptr, 0x1, "Ключ -Else"},  // 180 keyElse
    {"END", 0, 0, nullptr, 0x1, "Ключ -End"},  // 181 keyEnd
    {"SWITCH", 0, 1, nullptr, 0x1, "Ключ -Switch <1>"},  // 182 keySwitch
    {"CASE", 0, 1, nullptr, 0x1, "Ключ -Case <1>"},  // 183 keyCase
    {"CASEELSE", 0, 0, nullptr, 0x11, "Ключ -CaseElse"},  // 184 keyCaseElse
    {"SWITCHEND", 0, 0, nullptr, 0x14, "Ключ -SwitchEnd"},  // 185 keySwitchEnd
    {"WHILE", 0, 1, nullptr, 0x1, "Ключ -While <1>"},  // 186 keyWhile
    {"WHILEBREAK", 0, 0, nullptr, 0x12, "Ключ -WhileBreak"},  // 187 keyWhileBreak
    {"WHILEEND", 0, 0, nullptr, 0x12, "Ключ -WhileEnd"},  // 188 keyWhileEnd
    {"SUBBEGIN", 0, 1, nullptr, 0x9, "Ключ -SubBegin <1>"},  // 189 keySubBegin
    {"SUBEND", 0, 0, nullptr, 0x9, "Ключ -SubEnd"},  // 190 keySubEnd
    {"SUB", 0, 1, nullptr, 0x1, "Ключ -Sub <1>"},  // 191 keySUB
    {"LABEL", 0, 1, nullptr, 0x1, "Ключ -Label <1>"},  // 192 keyLabel
    {"GOTO", 0, 1, nullptr, 0x5, "Ключ -GoTo <1>"},  // 193 keyGoTo
    {"DO", 0, 2, nullptr, 0x1, "Ключ -Do <1> <2>"},  // 194 keyDo
    {"DIR", 1, 1, nullptr, 0x1, "Параметр Dir ключа -Do <1>"},  // 195 parDoDir
    {"NOWAIT", 1, 0, nullptr, 0x5, "Параметр NoWait ключа -Do"},  // 196 parDoNoWait
    {"DOS", 1, 0, nullptr, 0x1, "Параметр Dos ключа -Do"},  // 197 parDoDos
    {"HIDE", 1, 0, nullptr, 0x1, "Параметр Hide ключа -Do"},  // 198 parDoHide
    {"OPER", 1, 1, nullptr, 0x1, "Параметр Oper ключа -Do <1>"},  // 199 parDoOper
    {"EXIT", 0, 0, nullptr, 0x1, "Ключ -Exit"},  // 200 keyEXIT
    {"OPEN", 0, 2, nullptr, 0x1, "Ключ -Open <1> <2>"},  // 201 keyOpen
    {"CASH", 1, 1, nullptr, 0x1, "Параметр Cash ключа -Open <1>"},  // 202 parOpenCash
    {"ORDERED", 2, 1, nullptr, 0x1, "Параметр Ordered ключа -Open/Cash <1>"},  // 203 parrCashOrdered
    {"DESC", 3, 0, nullptr, 0x1, "Параметр Desc ключа -Open/Cash/Ordered"},  // 204 parrOrderedDesc
    {"", 1, -215, nullptr, 0, ""},  // 205 refOpenFields -> 215 Fields
    {"CLOSE", 0, 1, nullptr, 0x1, "Ключ -Close <1>"},  // 206 keyClose
    {"EXEC", 0, 1, nullptr, 0x1, "Ключ -Exec <1>"},  // 207 keyExec
    {"SAVETOFILE", 1, 1, nullptr, 0x15, "Параметр SaveToFile ключа -Exec <1>"},  // 208 parExecSaveToFile
    {"TRYEXEC", 0, 1, nullptr, 0x9, "Ключ -TryExec <1>"},  // 209 keyTryExec
    {"SAVETOFILE", 1, 1, nullptr, 0x15, "Параметр SaveToFile ключа -TryExec <1>"},  // 210 parTryExecSaveToFile
    {"REC", 0, 2, ArgsRec, 0x1, "Ключ -Rec <1> <2>"},  // 211 keyRec
    {"SQLTIMEOUT", 0, 1, nullptr, 0xF8, "Ключ -SQLTimeOut <1>"},  // 212 keySQLTimeOut
    {"LINK", 0, 2, nullptr, 0x1, "Ключ -Link <1> <2>"},  // 213 keyLink
    {"REPQ", 0, 1, nullptr, 0x9, "Ключ -RepQ <1>"},  // 214 keyRepQ
    {"FIELDS", 1, 1, nullptr, 0x1, "Параметр Fields ключа -RepQ <1>"},  // 215 parRepQFields
    {"VALS", 2, 1, nullptr, 0x1, "Параметр Vals ключа -RepQ/Fields <1>"},  // 216 parrFieldsVals
    {"FIELDSOFTABLE", 1, 1, nullptr, 0x141, "Параметр FieldsOfTable ключа -RepQ <1>"},  // 217 parRepQFieldsOfTable
    {"", 2, -216, nullptr, 0, ""},  // 218 refFieldsOfTableVals -> 216 Vals
    {"FIELDSFROM", 1, 1, nullptr, 0x14, "Параметр FieldsFrom ключа -RepQ <1>"},  // 219 parRepQFieldsFrom
    {"NAME", 2, 1, nullptr, 0x1, "Параметр Name ключа -RepQ/FieldsFrom <1>"},  // 220 parrFieldsFromName
    {"TYPE", 2, 1, nullptr, 0x1, "Параметр Type ключа -RepQ/FieldsFrom <1>"},  // 221 parrFieldsFromType
    {"NULLABLE", 2, 1, nullptr, 0x11, "Параметр NullAble ключа -RepQ/FieldsFrom <1>"},  // 222 parrFieldsFromNullAble
    {"VALUELEN", 2, 1, nullptr, 0x12, "Параметр ValueLen ключа -RepQ/FieldsFrom <1>"},  // 223 parrFieldsFromValueLen
    {"FILTER", 2, 1, nullptr, 0x1, "Параметр Filter ключа -RepQ/FieldsFrom <1>"},  // 224 parrFieldsFromFilter
    {"", 2, -216, nullptr, 0, ""},  // 225 refFieldsFromVals -> 216 Vals
    {"SAVETOFILE", 1, 1, nullptr, 0x15, "Параметр SaveToFile ключа -RepQ <1>"},  // 226 parRepQSaveToFile
    {"FIXED", 1, 0, nullptr, 0x1, "Параметр Fixed ключа -RepQ"},  // 227 parRepQFixed
    {"SKIPRECORDS", 1, 1, nullptr, 0x11, "Параметр SkipRecords ключа -RepQ <1>"},  // 228 parRepQSkipRecords
    {"REFRESHBY", 1, 1, nullptr, 0x18, "Параметр RefreshBy ключа -RepQ <1>"},  // 229 parRepQRefreshBy
    {"READFILE", 1, 1, nullptr, 0x11, "Параметр ReadFile ключа -RepQ <1>"},  // 230 parRepQReadFile
    {"FILEFORMAT", 2, 1, nullptr, 0x11, "Параметр FileFormat ключа -RepQ/ReadFile <1>"},  // 231 parrReadFileFileFormat
    {"THROUGHFIELDS", 2, 1, nullptr, 0x18, "Параметр ThroughFields ключа -RepQ/ReadFile <1>"},  // 232 parrReadFileThroughFields
    {"MUSTFIELDS", 2, 1, nullptr, 0x11, "Параметр MustFields ключа -RepQ/ReadFile <1>"},  // 233 parrReadFileMustFields
    {"FIELDSORDERED", 2, 1, nullptr, 0x14, "Параметр FieldsOrdered ключа -RepQ/ReadFile <1>"},  // 234 parrReadFileFieldsOrdered
    {"CELLS", 2, 0, nullptr, 0x1, "Параметр Cells ключа -RepQ/ReadFile"},  // 235 parrReadFileCells
    {"FORMAT", 3, 2, nullptr, 0x1, "Параметр Format ключа -RepQ/ReadFile/Cells <1> <2>"},  // 236 parrCellsFormat
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/Format <1>"},  // 237 parrFormatFor
    {"FORMATBYTYPE", 3, 2, nullptr, 0x141, "Параметр FormatByType ключа -RepQ/ReadFile/Cells <1> <2>"},  // 238 parrCellsFormatByType
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/FormatByType <1>"},  // 239 parrFormatByTypeFor
    {"NULLFORMAT", 3, 2, nullptr, 0x11, "Параметр NullFormat ключа -RepQ/ReadFile/Cells <1> <2>"},  // 240 parrCellsNullFormat
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/NullFormat <1>"},  // 241 parrNullFormatFor
    {"NULLFORMATBYTYPE", 3, 2, nullptr, 0x1141, "Параметр NullFormatByType ключа -RepQ/ReadFile/Cells <1> <2>"},  // 242 parrCellsNullFormatByType
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/NullFormatByType <1>"},  // 243 parrNullFormatByTypeFor
    {"RELATION", 3, 1, nullptr, 0x1, "Параметр Relation ключа -RepQ/ReadFile/Cells <1>"},  // 244 parrCellsRelation
    {"REPLACEIN", 3, 3, nullptr, 0x18, "Параметр ReplaceIn ключа -RepQ/ReadFile/Cells <1> <2> <3>"},  // 245 parrCellsReplaceIn
    {"LENBYTES", 3, 2, nullptr, 0x9, "Параметр LenBytes ключа -RepQ/ReadFile/Cells <1> <2>"},  // 246 parrCellsLenBytes
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/LenBytes <1>"},  // 247 parrLenBytesFor
    {"LENBYTESBYTYPE", 3, 2, nullptr, 0x905, "Параметр LenBytesByType ключа -RepQ/ReadFile/Cells <1> <2>"},  // 248 parrCellsLenBytesByType
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/LenBytesByType <1>"},  // 249 parrLenBytesByTypeFor
    {"VALUELEN", 3, 2, nullptr, 0x12, "Параметр ValueLen ключа -RepQ/ReadFile/Cells <1> <2>"},  // 250 parrCellsValueLen
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/ValueLen <1>"},  // 251 parrValueLenFor
    {"VALUELENBYTYPE", 3, 2, nullptr, 0x125, "Параметр ValueLenByType ключа -RepQ/ReadFile/Cells <1> <2>"},  // 252 parrCellsValueLenByType
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/ValueLenByType <1>"},  // 253 parrValueLenByTypeFor
    {"DATAENCODING", 3, 2, nullptr, 0x11, "Параметр DataEncoding ключа -RepQ/ReadFile/Cells <1> <2>"},  // 254 parrCellsDataEncoding
    {"FOR", 4, 1, nullptr, 0x1, "Параметр For ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 255 parrDataEncodingFor
    {"SEPARATORDECIMAL", 4, 1, nullptr, 0x102, "Параметр SeparatorDecimal ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 256 parrDataEncodingSeparatorDecimal
    {"SEPARATORDATE", 4, 1, nullptr, 0x102, "Параметр SeparatorDate ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 257 parrDataEncodingSeparatorDate
    {"SEPARATORTIME", 4, 1, nullptr, 0x102, "Параметр SeparatorTime ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 258 parrDataEncodingSeparatorTime
    {"DATETYPE", 4, 1, nullptr, 0x11, "Параметр DateType ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 259 parrDataEncodingDateType
    {"DATEFORMAT", 4, 1, nullptr, 0x11, "Параметр DateFormat ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 260 parrDataEncodingDateFormat
    {"DATEZERO", 4, 1, nullptr, 0x11, "Параметр DateZero ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 261 parrDataEncodingDateZero
    {"DATEBINARYFORMAT", 4, 1, nullptr, 0x114, "Параметр DateBinaryFormat ключа -RepQ/ReadFile/Cells/DataEncoding <1>"},  // 262 parrDataEncodingDateBinaryFormat
    {"DATAENCODINGBYTYPE", 3, 2, nullptr, 0x1105, "Параметр DataEncodingByType ключа -RepQ/ReadFile/Cells <1> <2>"},  // 263 parrCellsDataEncodingByType
    {"", 4, -255, nullptr, 0, ""},  // 264 refDataEncodingByTypeFor -> 255 For
    {"TOP", 2, 1, nullptr, 0x1, "Параметр Top ключа -RepQ/ReadFile <1>"},  // 265 parrReadFileTop
    {"INSERT", 0, 2, nullptr, 0x1, "Ключ -Insert <1> <2>"},  // 266 keyInsert
    {"INSERTINTOTABLE", 0, 2, nullptr, 0x144, "Ключ -InsertIntoTable <1> <2>"},  // 267 keyInsertIntoTable
    {"DESTFIELDS", 1, 1, nullptr, 0x11, "Параметр DestFields ключа -InsertIntoTable <1>"},  // 268 parInsertIntoTableDestFields
    {"SOURCEFIELDS", 1, 1, nullptr, 0x14, "Параметр SourceFields ключа -InsertIntoTable <1>"},  // 269 parInsertIntoTableSourceFields
    {"FORMAT", 1, 2, nullptr, 0x1, "Параметр Format ключа -InsertIntoTable <1> <2>"},  // 270 parInsertIntoTableFormat
    {"PP", 0, 1, nullptr, 0x3, "Ключ -PP <1>"},  // 271 keyPP
    {"NAME", 1, 1, nullptr, 0x1, "Параметр Name ключа -PP <1>"},  // 272 parPPName
    {"TYPE", 1, 1, nullptr, 0x1, "Параметр Type ключа -PP <1>"},  // 273 parPPType
    {"FORMULA", 1, 1, nullptr, 0x1, "Параметр Formula ключа -PP <1>"},  // 274 parPPFormula
    {"FORROWS", 1, 1, nullptr, 0x9, "Параметр ForRows ключа -PP <1>"},  // 275 parPPForRows
    {"CAP", 1, 1, nullptr, 0x1, "Параметр Cap ключа -PP <1>"},  // 276 parPPCap
    {"ALIGN", 1, 1, nullptr, 0x1, "Параметр Align ключа -PP <1>"},  // 277 parPPAlign
    {"LEADZERO", 1, 1, nullptr, 0x11, "Параметр LeadZero ключа -PP <1>"},  // 278 parPPLeadZero
    {"GP", 0, 1, nullptr, 0x3, "Ключ -GP <1>"},  // 279 keyGP
    {"", 1, -272, nullptr, 0, ""},  // 280 refGPName -> 272 Name
    {"CALCFIELD", 0, 3, nullptr, 0x11, "Ключ -CalcField <1> <2> <3>"},  // 281 keyCalcField
    {"FOREACHREC", 1, 0, nullptr, 0x98, "Параметр ForEachRec ключа -CalcField"},  // 282 parCalcFieldForEachRec
    {"FORALLROW", 1, 0, nullptr, 0x94, "Параметр ForAllRow ключа -CalcField"},  // 283 parCalcFieldForAllRow
    {"AFTERALL", 1, 0, nullptr, 0x12, "Параметр AfterAll ключа -CalcField"},  // 284 parCalcFieldAfterAll
    {"REPOPEN", 0, 0, nullptr, 0x9, "Ключ -RepOpen"},  // 285 keyRepOpen
    {"OPENBYEXT", 0, 1, nullptr, 0x15, "Ключ -OpenByExt <1>"},  // 286 keyOpenByExt
    {"REPDEL", 0, 1, ArgsRepDel, 0x9, "Ключ -RepDel <1>"},  // 287 keyRepDel
    {"REPPRINT", 0, 0, nullptr, 0x9, "Ключ -RepPrint"},  // 288 keyRepPrint
    {"REPFORMAT", 0, 1, nullptr, 0x9, "Ключ -RepFormat <1>"},  // 289 keyRepFormat
    {"TAG", 0, 3, nullptr, 0x1, "Ключ -Tag <1> <2> <3>"},  // 290 keyTag
    {"UPPER", 0, 0, nullptr, 0x1, "Ключ -Upper"},  // 291 keyUpper
    {"LOWER", 0, 0, nullptr, 0x1, "Ключ -Lower"},  // 292 keyLower
    {"REPBUILD", 0, 0, nullptr, 0x9, "Ключ -RepBuild"},  // 293 keyRepBuild
    {"NOLAST", 1, 0, nullptr, 0x5, "Параметр NoLast ключа -RepBuild"},  // 294 parRepBuildNoLast
    {"CONTINUED", 1, 1, nullptr, 0x1, "Параметр Continued ключа -RepBuild <1>"},  // 295 parRepBuildContinued
    {"FILE", 0, 1, nullptr, 0x1, "Ключ -File <1>"},  // 296 keyFile
    {"LIMIT", 1, 1, nullptr, 0x1, "Параметр Limit ключа -File <1>"},  // 297 parFileLimit
    {"ONSAMPLE", 0, 1, nullptr, 0x5, "Ключ -OnSample <1>"},  // 298 keyOnSample
    {"NOEXIT", 1, 0, nullptr, 0x5, "Параметр NoExit ключа -OnSample"},  // 299 parOnSampleNoExit
    {"SAMPLE", 0, 1, nullptr, 0x1, "Ключ -Sample <1>"},  // 300 keySample
    {"REPLACEREP", 0, 1, nullptr, 0x18, "Ключ -ReplaceRep <1>"},  // 301 keyReplaceRep
    {"TEXT", 1, 1, nullptr, 0x1, "Параметр Text ключа -ReplaceRep <1>"},  // 302 parReplaceRepText
    {"REPLACE", 0, 3, nullptr, 0x1, "Ключ -Replace <1> <2> <3>"},  // 303 keyReplace
    {"REPNEW", 0, 0, nullptr, 0x9, "Ключ -RepNew"},  // 304 keyRepNew
    {"NOCLOSE", 1, 0, nullptr, 0x5, "Параметр NoClose ключа -RepNew"},  // 305 parRepNewNoClose
    {"APPEND", 0, 0, nullptr, 0x1, "Ключ -Append"},  // 306 keyAppend
    {"CROSS", 0, 2, nullptr, 0x1, "Ключ -Cross <1> <2>"},  // 307 keyCross
    {"", 1, -310, nullptr, 0, ""},  // 308 refCrossMainHeadCount -> 310 MainHeadCount
    {"HORIZONTAL", 0, 2, nullptr, 0x1, "*Ключ -Horizontal <1> <2>. Используйте Cross"},  // 309 keyHorizontal
    {"MAINHEADCOUNT", 1, 1, nullptr, 0x111, "Параметр MainHeadCount ключа -Horizontal <1>"},  // 310 parHorizontalMainHeadCount
    {"FORMULA", 1, 1, nullptr, 0x1, "Параметр Formula ключа -Horizontal <1>"},  // 311 parHorizontalFormula
    {"ARRANGE", 1, 1, nullptr, 0x1, "Параметр Arrange ключа -Horizontal <1>"},  // 312 parHorizontalArrange
    {"ORDERBY", 1, 1, ArgsFields, 0x12, "Параметр OrderBy ключа -Horizontal <1>"},  // 313 parHorizontalOrderBy
    {"ORDER", 1, 1, ArgsHorOrder, 0x1, "Параметр Order ключа -Horizontal <1>"},  // 314 parHorizontalOrder
    {"FIXCOLSCOUNT", 1, 1, nullptr, 0x98, "Параметр FixColsCount ключа -Horizontal <1>"},  // 315 parHorizontalFixColsCount
    {"FIXROWSCOUNT", 1, 1, nullptr, 0x98, "Параметр FixRowsCount ключа -Horizontal <1>"},  // 316 parHorizontalFixRowsCount
    {"MINCOLSCOUNT", 1, 1, nullptr, 0x98, "Параметр MinColsCount ключа -Horizontal <1>"},  // 317 parHorizontalMinColsCount
    {"MAXCOLSCOUNT", 1, 1, nullptr, 0x98, "Параметр MaxColsCount ключа -Horizontal <1>"},  // 318 parHorizontalMaxColsCount
    {"MINROWSCOUNT", 1, 1, nullptr, 0x98, "Параметр MinRowsCount ключа -Horizontal <1>"},  // 319 parHorizontalMinRowsCount
    {"MAXROWSCOUNT", 1, 1, nullptr, 0x98, "Параметр MaxRowsCount ключа -Horizontal <1>"},  // 320 parHorizontalMaxRowsCount
    {"DIRECTION", 1, 1, nullptr, 0x1, "Параметр Direction ключа -Horizontal <1>"},  // 321 parHorizontalDirection
    {"FILLEMPTY", 1, 1, nullptr, 0x11, "Параметр FillEmpty ключа -Horizontal <1>"},  // 322 parHorizontalFillEmpty
    {"CASE", 1, 2, nullptr, 0x1, "Параметр Case ключа -Horizontal <1> <2>"},  // 323 parHorizontalCase
    {"CASESBYTABLE", 1, 3, ArgsCasesByTable, 0x1A, "Параметр CasesByTable ключа -Horizontal <1> <2> <3>"},  // 324 parHorizontalCasesByTable
    {"ELSE", 1, 1, ArgsHorElse, 0x1, "Параметр Else ключа -Horizontal <1>"},  // 325 parHorizontalElse
    {"PACKVAR", 0, 1, nullptr, 0x11, "Ключ -PackVar <1>"},  // 326 keyPackVar
    {"SUM", 1, 0, nullptr, 0x1, "Параметр Sum ключа -PackVar"},  // 327 parPackVarSum
    {"AVERAGE", 1, 0, nullptr, 0x1, "Параметр Average ключа -PackVar"},  // 328 parPackVarAverage
    {"INVERSE", 1, 0, nullptr, 0x1, "Параметр Inverse ключа -PackVar"},  // 329 parPackVarInverse
    {"START", 1, 1, nullptr, 0x1, "Параметр Start ключа -PackVar <1>"},  // 330 parPackVarStart
    {"BETWEEN", 1, 2, nullptr, 0x1, "Параметр Between ключа -PackVar <1> <2>"},  // 331 parPackVarBetween
    {"FINAL", 1, 1, nullptr, 0x1, "Параметр Final ключа -PackVar <1>"},  // 332 parPackVarFinal
    {"EQUALHIDE", 1, 1, ArgsEqualHide, 0x12, "Параметр EqualHide ключа -PackVar <1>"},  // 333 parPackVarEqualHide
    {"EMPTYHIDE", 1, 0, nullptr, 0x12, "Параметр EmptyHide ключа -PackVar"},  // 334 parPackVarEmptyHide
    {"FIRSTANDLAST", 1, 0, nullptr, 0x121, "Параметр FirstAndLast ключа -PackVar"},  // 335 parPackVarFirstAndLast
    {"RANGE", 1, 1, nullptr, 0x1, "Параметр Range ключа -PackVar <1>"},  // 336 parPackVarRange
    {"INRANGEBETWEEN", 1, 1, nullptr, 0x58, "Параметр InRangeBetween ключа -PackVar <1>"},  // 337 parPackVarInRangeBetween
    {"FORMAT", 1, 1, nullptr, 0x1, "Параметр Format ключа -PackVar <1>"},  // 338 parPackVarFormat
    {"CLEARBY", 1, 1, nullptr, 0x12, "Параметр ClearBy ключа -PackVar <1>"},  // 339 parPackVarClearBy
    {"COL", 1, 1, nullptr, 0x1, "Параметр Col ключа -PackVar <1>"},  // 340 parPackVarCol
    {"PACK", 0, 1, nullptr, 0x1, "Ключ -Pack <1>"},  // 341 keyPack
    {"", 1, -327, nullptr, 0, ""},  // 342 refPackSum -> 327 Sum
    {"IFMORELINES", 0, 1, nullptr, 0x54, "Ключ -IfMoreLines <1>"},  // 343 keyIfMoreLines
    {"HORSEP", 1, 3, nullptr, 0x9, "Параметр HorSep ключа -IfMoreLines <1> <2> <3>"},  // 344 parIfMoreLinesHorSep
    {"VERSEP", 1, 3, nullptr, 0x9, "Параметр VerSep ключа -IfMoreLines <1> <2> <3>"},  // 345 parIfMoreLinesVerSep
    {"AUTOWIDTH", 0, 2, nullptr, 0x11, "Ключ -AutoWidth <1> <2>"},  // 346 keyAutoWidth
    {"EXCLUDE", 1, 1, ArgsAutoWidthExclude, 0x1, "Параметр Exclude ключа -AutoWidth <1>"},  // 347 parAutoWidthExclude
    {"STYLE", 1, 1, ArgsAutoWidthStyle, 0x1, "Параметр Style ключа -AutoWidth <1>"},  // 348 parAutoWidthStyle
    {"WIDTH", 0, 2, nullptr, 0x1, "Ключ -Width <1> <2>"},  // 349 keyWidth
    {"MINWIDTH", 0, 2, nullptr, 0x9, "Ключ -MinWidth <1> <2>"},  // 350 keyMinWidth
    {"MAXWIDTH", 0, 2, nullptr, 0x9, "Ключ -MaxWidth <1> <2>"},  // 351 keyMaxWidth
    {"MAXLINES", 0, 2, nullptr, 0x9, "Ключ -MaxLines <1> <2>"},  // 352 keyMaxLines
    {"ROWHEIGHT", 0, 3, nullptr, 0x9, "Ключ -RowHeight <1> <2> <3>"},  // 353 keyRowHeight
    {"FOR", 1, 1, nullptr, 0x1, "Параметр For ключа -RowHeight <1>"},  // 354 parRowHeightFor
    {"COLTITLE", 0, 2, nullptr, 0x9, "*Ключ -ColTitle <1> <2>. Используйте Cap"},  // 355 keyColTitle
    {"CAP", 0, 2, nullptr, 0x1, "Ключ -Cap <1> <2>"},  // 356 keyCap
    {"ADDWIDTH", 0, 2, nullptr, 0x9, "Ключ -AddWidth <1> <2>"},  // 357 keyAddWidth
    {"ALIGN", 0, 1, nullptr, 0x1, "Ключ -Align <1>"},  // 358 keyAlign
    {"", 1, -620, nullptr, 0, ""},  // 359 refAlignHead -> 620 Head
    {"", 1, -642, nullptr, 0, ""},  // 360 refAlignLeft -> 642 Left
    {"CENTER", 1, 0, nullptr, 0x1, "Параметр Center ключа -Align"},  // 361 parAlignCenter
    {"MIDDLE", 1, 0, nullptr, 0x1, "Параметр Middle ключа -Align"},  // 362 parAlignMiddle
    {"CELLFORMULA", 0, 2, nullptr, 0x11, "Ключ -CellFormula <1> <2>"},  // 363 keyCellFormula
    {"", 1, -620, nullptr, 0, ""},  // 364 refCellFormulaHead -> 620 Head
    {"CELLFORMAT", 0, 2, nullptr, 0x11, "Ключ -CellFormat <1> <2>"},  // 365 keyCellFormat
    {"", 1, -620, nullptr, 0, ""},  // 366 refCellFormatHead -> 620 Head
    {"STRING", 1, 0, nullptr, 0x1, "Параметр String ключа -CellFormat"},  // 367 parCellFormatString
    {"FLOAT", 1, 0, nullptr, 0x1, "Параметр Float ключа -CellFormat"},  // 368 parCellFormatFloat
    {"INTEGER", 1, 0, nullptr, 0x1, "Параметр Integer ключа -CellFormat"},  // 369 parCellFormatInteger
    {"BOOLEAN", 1, 0, nullptr, 0x1, "Параметр Boolean ключа -CellFormat"},  // 370 parCellFormatBoolean
    {"DATETIME", 1, 0, nullptr, 0x11, "Параметр DateTime ключа -CellFormat"},  // 371 parCellFormatDateTime
    {"CELLWRAP", 0, 2, nullptr, 0x11, "Ключ -CellWrap <1> <2>"},  // 372 keyCellWrap
    {"", 1, -366, nullptr, 0, ""},  // 373 keyCellWrapPars -> 366 None
    {"CELLSPLIT", 0, 3, nullptr, 0x11, "Ключ -CellSplit <1> <2> <3>"},  // 374 keyCellSplit
    {"", 1, -366, nullptr, 0, ""},  // 375 keyCellSplitPars -> 366 None
    {"TEXTSPLIT", 0, 2, nullptr, 0x11, "Ключ -TextSplit <1> <2>"},  // 376 keyTextSplit
    {"FORMAT", 0, 2, nullptr, 0x1, "Ключ -Format <1> <2>"},  // 377 keyFormat
    {"", 1, -621, nullptr, 0, ""},  // 378 refFormatTotal -> 621 Total
    {"NEWHEADBY", 0, 1, nullptr, 0x98, "Ключ -NewHeadBy <1>"},  // 379 keyNewHeadBy
    {"MASKWIDTHES", 0, 1, nullptr, 0x11, "Ключ -MaskWidthes <1>"},  // 380 keyMaskWidthes
    {"MASKLEVELS", 0, 2, ArgsMaskLevels, 0x11, "Ключ -MaskLevels <1> <2>"},  // 381 keyMaskLevels
    {"MASKCOLS", 0, 2, ArgsMaskCols, 0x11, "Ключ -MaskCols <1> <2>"},  // 382 keyMaskCols
    {"MASKSPAN", 0, 2, nullptr, 0x11, "Ключ -MaskSpan <1> <2>"},  // 383 keyMaskSpan
    {"COLSPAN", 0, 2, nullptr, 0x9, "Ключ -ColSpan <1> <2>"},  // 384 keyColSpan
    {"SUBROWS", 1, 1, ArgsInt, 0x9, "Параметр SubRows ключа -ColSpan <1>"},  // 385 parColSpanSubRows
    {"SEP", 1, 1, nullptr, 0x1, "Параметр Sep ключа -ColSpan <1>"},  // 386 parColSpanSep
    {"WRAP", 1, 0, nullptr, 0x1, "Параметр Wrap ключа -ColSpan"},  // 387 parColSpanWrap
    {"CUT", 1, 0, nullptr, 0x1, "Параметр Cut ключа -ColSpan"},  // 388 parColSpanCut
    {"LEFT", 1, 0, nullptr, 0x1, "Параметр Left ключа -ColSpan"},  // 389 parColSpanLeft
    {"RIGHT", 1, 0, nullptr, 0x1, "Параметр Right ключа -ColSpan"},  // 390 parColSpanRight
    {"CENTER", 1, 0, nullptr, 0x1, "Параметр Center ключа -ColSpan"},  // 391 parColSpanCenter
    {"TOP", 1, 0, nullptr, 0x1, "Параметр Top ключа -ColSpan"},  // 392 parColSpanTop
    {"BOTTOM", 1, 0, nullptr, 0x1, "Параметр Bottom ключа -ColSpan"},  // 393 parColSpanBottom
    {"MIDDLE", 1, 0, nullptr, 0x1, "Параметр Middle ключа -ColSpan"},  // 394 parColSpanMiddle
    {"COLOR", 1, 1, nullptr, 0x1, "Параметр Color ключа -ColSpan <1>"},  // 395 parColSpanColor
    {"BGCOLOR", 1, 1, nullptr, 0x5, "Параметр BgColor ключа -ColSpan <1>"},  // 396 parColSpanBgColor
    {"FONT", 1, 1, nullptr, 0x1, "Параметр Font ключа -ColSpan <1>"},  // 397 parColSpanFont
    {"SIZE", 1, 1, nullptr, 0x1, "Параметр Size ключа -ColSpan <1>"},  // 398 parColSpanSize
    {"STYLE", 1, 1, nullptr, 0x1, "Параметр Style ключа -ColSpan <1>"},  // 399 parColSpanStyle
    {"ROTATE", 1, 1, nullptr, 0x1, "Параметр Rotate ключа -ColSpan <1>"},  // 400 parColSpanRotate
    {"BORDER", 1, 1, nullptr, 0x1, "Параметр Border ключа -ColSpan <1>"},  // 401 parColSpanBorder
    {"", 2, -642, nullptr, 0, ""},  // 402 refColSpanBorderLeft -> 642 Left
    {"BORDERCOLOR", 1, 1, nullptr, 0x14, "Параметр BorderColor ключа -ColSpan <1>"},  // 403 parColSpanBorderColor
    {"", 2, -642, nullptr, 0, ""},  // 404 refColSpanBorderColorLeft -> 642 Left
    {"BORDERSTYLE", 1, 1, nullptr, 0x14, "Параметр BorderStyle ключа -ColSpan <1>"},  // 405 parColSpanBorderStyle
    {"", 2, -642, nullptr, 0, ""},  // 406 refColSpanBorderStyleLeft -> 642 Left
    {"MARG", 1, 1, nullptr, 0x1, "Параметр Marg ключа -ColSpan <1>"},  // 407 parColSpanMarg
    {"", 2, -642, nullptr, 0, ""},  // 408 refColSpanMargLeft -> 642 Left
    {"ROWSPAN", 0, 2, nullptr, 0x9, "Ключ -RowSpan <1> <2>"},  // 409 keyRowSpan
    {"HIDDENTEXT", 1, 1, nullptr, 0x14, "Параметр HiddenText ключа -RowSpan <1>"},  // 410 parRowSpanHiddenText
    {"CHANGETEXT", 2, 1, nullptr, 0x14, "Параметр ChangeText ключа -RowSpan/HiddenText <1>"},  // 411 parrHiddenTextChangeText
    {"ALIGN", 2, 1, nullptr, 0x1, "Параметр Align ключа -RowSpan/HiddenText <1>"},  // 412 parrHiddenTextAlign
    {"WRAP", 2, 1, nullptr, 0x1, "Параметр Wrap ключа -RowSpan/HiddenText <1>"},  // 413 parrHiddenTextWrap
    {"COLOR", 2, 1, nullptr, 0x1, "Параметр Color ключа -RowSpan/HiddenText <1>"},  // 414 parrHiddenTextColor
    {"BGCOLOR", 2, 1, nullptr, 0x5, "Параметр BgColor ключа -RowSpan/HiddenText <1>"},  // 415 parrHiddenTextBgColor
    {"FONT", 2, 1, nullptr, 0x1, "Параметр Font ключа -RowSpan/HiddenText <1>"},  // 416 parrHiddenTextFont
    {"SIZE", 2, 1, nullptr, 0x1, "Параметр Size ключа -RowSpan/HiddenText <1>"},  // 417 parrHiddenTextSize
    {"STYLE", 2, 1, nullptr, 0x1, "Параметр Style ключа -RowSpan/HiddenText <1>"},  // 418 parrHiddenTextStyle
    {"ROTATE", 2, 1, nullptr, 0x1, "Параметр Rotate ключа -RowSpan/HiddenText <1>"},  // 419 parrHiddenTextRotate
    {"", 2, -10401, nullptr, 0, ""},  // 420 refHiddenTextBorder -> 401 Border
    {"", 2, -10403, nullptr, 0, ""},  // 421 refHiddenTextBorderColor -> 403 BorderColor
    {"", 2, -10405, nullptr, 0, ""},  // 422 refHiddenTextBorderStyle -> 405 BorderStyle
    {"", 2, -10407, nullptr, 0, ""},  // 423 refHiddenTextMarg -> 407 Marg
    {"TERMINATE", 1, 1, nullptr, 0x1, "Параметр Terminate ключа -RowSpan <1>"},  // 424 parRowSpanTerminate
    {"EQUAL", 1, 1, nullptr, 0x1, "Параметр Equal ключа -RowSpan <1>"},  // 425 parRowSpanEqual
    {"INCLUDE", 1, 1, ArgsRowSpanInclude, 0x1, "Параметр Include ключа -RowSpan <1>"},  // 426 parRowSpanInclude
    {"COLORDER", 0, 1, nullptr, 0x9, "Ключ -ColOrder <1>"},  // 427 keyColOrder
    {"ADDCOLS", 1, 1, nullptr, 0x9, "Параметр AddCols ключа -ColOrder <1>"},  // 428 parColOrderAddCols
    {"TOTAL", 0, 2, ArgsTotal, 0x1, "Ключ -Total <1> <2>"},  // 429 keyTotal
    {"NOTOTAL", 0, 1, ArgsFields, 0x5, "*Ключ -NoTotal <1>. Используйте Total"},  // 430 keyNoTotal
    {"TOTALLEVEL", 0, 2, ArgsTotalLevel, 0x12, "Ключ -TotalLevel <1> <2>"},  // 431 keyTotalLevel
    {"HIDE", 0, 1, nullptr, 0x1, "Ключ -Hide <1>"},  // 432 keyHide
    {"COLS", 0, 2, nullptr, 0x1, "Ключ -Cols <1> <2>"},  // 433 keyCols
    {"COLSIF", 0, 3, ArgsColsIf, 0x11, "Ключ -ColsIf <1> <2> <3>"},  // 434 keyColsIf
    {"LEVEL", 1, 1, ArgsInt, 0x1, "Параметр Level ключа -ColsIf <1>"},  // 435 parColsIfLevel
    {"COLSLEVEL", 0, 2, nullptr, 0x11, "Ключ -ColsLevel <1> <2>"},  // 436 keyColsLevel
    {"NOVISIBLE", 0, 1, nullptr, 0x5, "*Ключ -NoVisible <1>. Используйте Hide"},  // 437 keyNoVisible
    {"KEYFIELDS", 0, 1, nullptr, 0x9, "Ключ -KeyFields <1>"},  // 438 keyKeyFields
    {"NOKEYFIELDS", 0, 1, nullptr, 0x52, "Ключ -NoKeyFields <1>"},  // 439 keyNoKeyFields
    {"NORED", 0, 1, nullptr, 0x5, "Ключ -NoRed <1>"},  // 440 keyNoRed
    {"OPTIONS", 0, 0, nullptr, 0x1, "Ключ -Options"},  // 441 keyOptions
    {"GRID", 1, 1, nullptr, 0x1, "Параметр Grid ключа -Options <1>"},  // 442 parOptionsGrid
    {"HEADINGS", 1, 1, nullptr, 0x1, "Параметр Headings ключа -Options <1>"},  // 443 parOptionsHeadings
    {"LEVELS", 1, 1, nullptr, 0x1, "Параметр Levels ключа -Options <1>"},  // 444 parOptionsLevels
    {"TABS", 1, 1, nullptr, 0x1, "Параметр Tabs ключа -Options <1>"},  // 445 parOptionsTabs
    {"SCROLL", 1, 1, nullptr, 0x1, "Параметр Scroll ключа -Options <1>"},  // 446 parOptionsScroll
    {"FIT", 1, 2, nullptr, 0x1, "Параметр Fit ключа -Options <1> <2>"},  // 447 parOptionsFit
    {"PRINTSCALE", 1, 1, nullptr, 0x12, "Параметр PrintScale ключа -Options <1>"},  // 448 parOptionsPrintScale
    {"ZOOM", 1, 1, nullptr, 0x1, "Параметр Zoom ключа -Options <1>"},  // 449 parOptionsZoom
    {"BLACKANDWHITE", 1, 1, nullptr, 0x121, "Параметр BlackAndWhite ключа -Options <1>"},  // 450 parOptionsBlackAndWhite
    {"VIEW", 1, 1, nullptr, 0x1, "Параметр View ключа -Options <1>"},  // 451 parOptionsView
    {"TITLE", 1, 1, nullptr, 0x1, "Параметр Title ключа -Options <1>"},  // 452 parOptionsTitle
    {"FREEZECOLS", 1, 1, nullptr, 0x14, "Параметр FreezeCols ключа -Options <1>"},  // 453 parOptionsFreezeCols
    {"FREEZEROWS", 1, 1, nullptr, 0x14, "Параметр FreezeRows ключа -Options <1>"},  // 454 parOptionsFreezeRows
    {"THROUGHCOLS", 1, 1, nullptr, 0x18, "Параметр ThroughCols ключа -Options <1>"},  // 455 parOptionsThroughCols
    {"THROUGHROWS", 1, 1, nullptr, 0x18, "Параметр ThroughRows ключа -Options <1>"},  // 456 parOptionsThroughRows
    {"PROTECT", 1, 1, ArgsProtect, 0x1, "Параметр Protect ключа -Options <1>"},  // 457 parOptionsProtect
    {"NOCOL", 0, 0, nullptr, 0x5, "Ключ -NoCol"},  // 458 keyNoCol
    {"BREAK", 0, 2, ArgsBreak, 0x1, "Ключ -Break <1> <2>"},  // 459 keyBreak
    {"BREAKPAGE", 0, 1, ArgsBreakPage, 0x12, "Ключ -BreakPage <1>"},  // 460 keyBreakPage
    {"MIN", 0, 2, ArgsMin, 0x1, "Ключ -Min <1> <2>"},  // 461 keyMin
    {"GROUPBY", 0, 1, nullptr, 0x12, "Ключ -GroupBy <1>"},  // 462 keyGroupBy
    {"", 1, -470, nullptr, 0, ""},  // 463 refGroupByLevel -> 470 Level
    {"", 1, -10061, nullptr, 0, ""},  // 464 refGroupByHead -> 61 Head
    {"", 1, -10113, nullptr, 0, ""},  // 465 refGroupByTail -> 113 Tail
    {"", 1, -10459, nullptr, 0, ""},  // 466 refGroupByBreak -> 459 Break
    {"", 1, -10461, nullptr, 0, ""},  // 467 refGroupByMin -> 461 Min
    {"MAX", 1, 3, ArgsMax, 0x1, "Параметр Max ключа -GroupBy <1> <2> <3>"},  // 468 parGroupByMax
    {"CONTINUE", 1, 1, ArgsContinue, 0x1, "Параметр Continue ключа -GroupBy <1>"},  // 469 parGroupByContinue
    {"LEVEL", 0, 0, nullptr, 0x1, "Ключ -Level"},  // 470 keyLevel
    {"ROWS", 1, 1, nullptr, 0x1, "Параметр Rows ключа -Level <1>"},  // 471 parLevelRows
    {"ROWSIF", 1, 1, nullptr, 0x11, "Параметр RowsIf ключа -Level <1>"},  // 472 parLevelRowsIf
    {"INLEVEL", 2, 2, nullptr, 0x5, "Параметр InLevel ключа -Level/RowsIf <1> <2>"},  // 473 parrRowsIfInLevel
    {"HIDE", 1, 0, nullptr, 0x1, "*Параметр Hide ключа -Level"},  // 474 parLevelHide
    {"FROM", 1, 1, nullptr, 0x1, "Параметр From ключа -Level <1>"},  // 475 parLevelFrom
    {"TO", 1, 1, nullptr, 0x1, "Параметр To ключа -Level <1>"},  // 476 parLevelTo
    {"UNDERLINE", 0, 2, nullptr, 0x12, "Ключ -UnderLine <1> <2>"},  // 477 keyUnderLine
    {"SEPARATORDECIMAL", 0, 1, nullptr, 0x102, "Ключ -SeparatorDecimal <1>"},  // 478 keySeparatorDecimal
    {"SEPARATORTHOUSAND", 0, 1, nullptr, 0x102, "Ключ -SeparatorThousand <1>"},  // 479 keySeparatorThousand
    {"SEPSTR", 0, 1, nullptr, 0x9, "Ключ -SepStr <1>"},  // 480 keySepStr
    {"SEPLEFT", 0, 2, nullptr, 0x9, "Ключ -SepLeft <1> <2>"},  // 481 keySepLeft
    {"SEPRIGHT", 0, 2, nullptr, 0x9, "Ключ -SepRight <1> <2>"},  // 482 keySepRight
    {"SEPBOTTOM", 0, 2, nullptr, 0x9, "Ключ -SepBottom <1> <2>"},  // 483 keySepBottom
    {"STICK", 0, 1, nullptr, 0x1, "Ключ -Stick <1>"},  // 484 keyStick
    {"DATE", 0, 2, nullptr, 0x1, "Ключ -Date <1> <2>"},  // 485 keyDate
    {"FLOAT", 0, 2, nullptr, 0x1, "Ключ -Float <1> <2>"},  // 486 keyFloat
    {"TRUE", 0, 2, nullptr, 0x1, "Ключ -True <1> <2>"},  // 487 keyTrue
    {"FALSE", 0, 2, nullptr, 0x1, "Ключ -False <1> <2>"},  // 488 keyFalse
    {"SKIPNULL", 0, 1, nullptr, 0x11, "Ключ -SkipNull <1>"},  // 489 keySkipNull
    {"NULL", 0, 2, nullptr, 0x1, "Ключ -Null <1> <2>"},  // 490 keyNull
    {"STRING", 1, 0, nullptr, 0x1, "Параметр String ключа -Null"},  // 491 parNullString
    {"FLOAT", 1, 0, nullptr, 0x1, "Параметр Float ключа -Null"},  // 492 parNullFloat
    {"INTEGER", 1, 0, nullptr, 0x1, "Параметр Integer ключа -Null"},  // 493 parNullInteger
    {"BOOLEAN", 1, 0, nullptr, 0x1, "Параметр Boolean ключа -Null"},  // 494 parNullBoolean
    {"DATETIME", 1, 0, nullptr, 0x11, "Параметр DateTime ключа -Null"},  // 495 parNullDateTime
    {"DIALOGSHOWING", 0, 1, nullptr, 0x14, "Ключ -DialogShowing <1>"},  // 496 keyDialogShowing
    {"DIALOG", 0, 0, nullptr, 0x1, "Ключ -Dialog"},  // 497 keyDialog
    {"", 1, -500, nullptr, 0, ""},  // 498 refDialogForm -> 500 Form
    {"?", 0, 0, nullptr, 0x0, "*Ключ -?. Используйте Dialog"},  // 499 keyQuestion
    {"FORM", 1, 0, nullptr, 0x1, "Параметр Form ключа -?"},  // 500 parQForm
    {"STYLE", 2, 1, nullptr, 0x1, "Параметр Style ключа -?/Form <1>"},  // 501 parrFormStyle
    {"CAP", 2, 1, nullptr, 0x1, "Параметр Cap ключа -?/Form <1>"},  // 502 parrFormCap
    {"COLOR", 2, 1, nullptr, 0x1, "Параметр Color ключа -?/Form <1>"},  // 503 parrFormColor
    {"BGCOLOR", 2, 1, nullptr, 0x5, "Параметр BgColor ключа -?/Form <1>"},  // 504 parrFormBgColor
    {"CAPCOLOR", 2, 1, nullptr, 0x9, "Параметр CapColor ключа -?/Form <1>"},  // 505 parrFormCapColor
    {"SIZE", 2, 1, nullptr, 0x1, "Параметр Size ключа -?/Form <1>"},  // 506 parrFormSize
    {"FONT", 2, 1, nullptr, 0x1, "Параметр Font ключа -?/Form <1>"},  // 507 parrFormFont
    {"BOLD", 2, 0, nullptr, 0x1, "Параметр Bold ключа -?/Form"},  // 508 parrFormBold
    {"NOBOLD", 2, 0, nullptr, 0x5, "Параметр NoBold ключа -?/Form"},  // 509 parrFormNoBold
    {"WIDTH", 2, 1, nullptr, 0x1, "Параметр Width ключа -?/Form <1>"},  // 510 parrFormWidth
    {"MINWIDTH", 2, 1, nullptr, 0x9, "Параметр MinWidth ключа -?/Form <1>"},  // 511 parrFormMinWidth
    {"MAXWIDTH", 2, 1, nullptr, 0x9, "Параметр MaxWidth ключа -?/Form <1>"},  // 512 parrFormMaxWidth
    {"MARGTOP", 2, 1, nullptr, 0x11, "Параметр MargTop ключа -?/Form <1>"},  // 513 parrFormMargTop
    {"MARGBOTTOM", 2, 1, nullptr, 0x11, "Параметр MargBottom ключа -?/Form <1>"},  // 514 parrFormMargBottom
    {"MARGLEFT", 2, 1, nullptr, 0x11, "Параметр MargLeft ключа -?/Form <1>"},  // 515 parrFormMargLeft
    {"MARGRIGHT", 2, 1, nullptr, 0x11, "Параметр MargRight ключа -?/Form <1>"},  // 516 parrFormMargRight
    {"DATEHINT", 2, 0, nullptr, 0x11, "Параметр DateHint ключа -?/Form"},  // 517 parrFormDateHint
    {"NODATEHINT", 2, 0, nullptr, 0x54, "Параметр NoDateHint ключа -?/Form"},  // 518 parrFormNoDateHint
    {"SPACE", 2, 1, nullptr, 0x1, "Параметр Space ключа -?/Form <1>"},  // 519 parrFormSpace
    {"ALIGN", 2, 1, nullptr, 0x1, "Параметр Align ключа -?/Form <1>"},  // 520 parrFormAlign
    {"ALIGNMENT", 2, 1, nullptr, 0x1, "Параметр Alignment ключа -?/Form <1>"},  // 521 parrFormAlignment
    {"WRAP", 2, 1, nullptr, 0x1, "Параметр Wrap ключа -?/Form <1>"},  // 522 parrFormWrap
    {"EDIT", 1, 0, nullptr, 0x1, "Параметр Edit ключа -?"},  // 523 parQEdit
    {"CAP", 2, 1, nullptr, 0x1, "Параметр Cap ключа -?/Edit <1>"},  // 524 parrEditCap
    {"CAPPLACE", 2, 1, nullptr, 0x9, "Параметр CapPlace ключа -?/Edit <1>"},  // 525 parrEditCapPlace
    {"SPACE", 2, 1, nullptr, 0x1, "Параметр Space ключа -?/Edit <1>"},  // 526 parrEditSpace
    {"ALIGN", 2, 1, nullptr, 0x1, "Параметр Align ключа -?/Edit <1>"},  // 527 parrEditAlign
    {"ALIGNMENT", 2, 1, nullptr, 0x1, "Параметр Alignment ключа -?/Edit <1>"},  // 528 parrEditAlignment
    {"WRAP", 2, 1, nullptr, 0x1, "Параметр Wrap ключа -?/Edit <1>"},  // 529 parrEditWrap
    {"MASK", 2, 1, nullptr, 0x1, "Параметр Mask ключа -?/Edit <1>"},  // 530 parrEditMask
    {"DEF", 2, 1, nullptr, 0x1, "Параметр Def ключа -?/Edit <1>"},  // 531 parrEditDef
    {"DEFTEST", 2, 1, nullptr, 0x9, "Параметр DefTest ключа -?/Edit <1>"},  // 532 parrEditDefTest
    {"DEFHISTORY", 2, 1, nullptr, 0x9, "Параметр DefHistory ключа -?/Edit <1>"},  // 533 parrEditDefHistory
    {"DEFHISTORYCLEAR", 2, 1, nullptr, 0x904, "Параметр DefHistoryClear ключа -?/Edit <1>"},  // 534 parrEditDefHistoryClear
    {"TYPE", 2, 1, nullptr, 0x1, "Параметр Type ключа -?/Edit <1>"},  // 535 parrEditType
    {"VAR", 2, 1, nullptr, 0x1, "Параметр Var ключа -?/Edit <1>"},  // 536 parrEditVar
    {"INVVAR", 2, 1, nullptr, 0x9, "Параметр InvVar ключа -?/Edit <1>"},  // 537 parrEditInvVar
    {"REPLACE", 2, 2, nullptr, 0x1, "Параметр Replace ключа -?/Edit <1> <2>"},  // 538 parrEditReplace
    {"INVREPLACE", 2, 2, nullptr, 0x9, "Параметр InvReplace ключа -?/Edit <1> <2>"},  // 539 parrEditInvReplace
    {"RESULT", 2, 1, nullptr, 0x1, "Параметр Result ключа -?/Edit <1>"},  // 540 parrEditResult
    {"MAY", 2, 1, nullptr, 0x1, "Параметр May ключа -?/Edit <1>"},  // 541 parrEditMay
    {"NOMAY", 2, 1, nullptr, 0x5, "Параметр NoMay ключа -?/Edit <1>"},  // 542 parrEditNoMay
    {"COLS", 2, 1, nullptr, 0x1, "Параметр Cols ключа -?/Edit <1>"},  // 543 parrEditCols
    {">", 2, 2, nullptr, 0x0, "*Параметр > ключа -?/Edit <1> <2>. Используйте Item"},  // 544 parrEditGt
    {"ITEM", 2, 2, nullptr, 0x1, "Параметр Item ключа -?/Edit <1> <2>"},  // 545 parrEditItem
    {"ITEMSPACE", 2, 1, nullptr, 0x11, "Параметр ItemSpace ключа -?/Edit <1>"},  // 546 parrEditItemSpace
    {"ITEMINDEX", 2, 1, nullptr, 0x11, "Параметр ItemIndex ключа -?/Edit <1>"},  // 547 parrEditItemIndex
    {"TABLE", 2, 3, nullptr, 0x1, "Параметр Table ключа -?/Edit <1> <2> <3>"},  // 548 parrEditTable
    {"HINT", 2, 1, nullptr, 0x1, "Параметр Hint ключа -?/Edit <1>"},  // 549 parrEditHint
    {"MODE", 2, 1, nullptr, 0x1, "Параметр Mode ключа -?/Edit <1>"},  // 550 parrEditMode
    {"WIDTH", 2, 1, nullptr, 0x1, "Параметр Width ключа -?/Edit <1>"},  // 551 parrEditWidth
    {"HEIGHT", 2, 1, nullptr, 0x1, "Параметр Height ключа -?/Edit <1>"},  // 552 parrEditHeight
    {"MAXWIDTH", 2, 1, nullptr, 0x9, "Параметр MaxWidth ключа -?/Edit <1>"},  // 553 parrEditMaxWidth
    {"MAXHEIGHT", 2, 1, nullptr, 0x9, "Параметр MaxHeight ключа -?/Edit <1>"},  // 554 parrEditMaxHeight
    {"FONT", 2, 1, nullptr, 0x1, "Параметр Font ключа -?/Edit <1>"},  // 555 parrEditFont
    {"BORDER", 2, 1, nullptr, 0x1, "Параметр Border ключа -?/Edit <1>"},  // 556 parrEditBorder
    {"COLOR", 2, 1, nullptr, 0x1, "Параметр Color ключа -?/Edit <1>"},  // 557 parrEditColor
    {"BGCOLOR", 2, 1, nullptr, 0x5, "Параметр BgColor ключа -?/Edit <1>"},  // 558 parrEditBgColor
    {"CAPCOLOR", 2, 1, nullptr, 0x9, "Параметр CapColor ключа -?/Edit <1>"},  // 559 parrEditCapColor
    {"SIZE", 2, 1, nullptr, 0x1, "Параметр Size ключа -?/Edit <1>"},  // 560 parrEditSize
    {"BOLD", 2, 0, nullptr, 0x1, "Параметр Bold ключа -?/Edit"},  // 561 parrEditBold
    {"NOBOLD", 2, 0, nullptr, 0x5, "Параметр NoBold ключа -?/Edit"},  // 562 parrEditNoBold
    {"CAPFONT", 2, 1, nullptr, 0x9, "Параметр CapFont ключа -?/Edit <1>"},  // 563 parrEditCapFont
    {"CAPSIZE", 2, 1, nullptr, 0x9, "Параметр CapSize ключа -?/Edit <1>"},  // 564 parrEditCapSize
    {"CAPBOLD", 2, 0, nullptr, 0x9, "Параметр CapBold ключа -?/Edit"},  // 565 parrEditCapBold
    {"CAPNOBOLD", 2, 0, nullptr, 0x92, "Параметр CapNoBold ключа -?/Edit"},  // 566 parrEditCapNoBold
    {"DEFDATE", 2, 1, nullptr, 0x9, "Параметр DefDate ключа -?/Edit <1>"},  // 567 parrEditDefDate
    {"MONTH", 2, 0, nullptr, 0x1, "Параметр Month ключа -?/Edit"},  // 568 parrEditMonth
    {"DATEHINT", 2, 0, nullptr, 0x11, "Параметр DateHint ключа -?/Edit"},  // 569 parrEditDateHint
    {"NODATEHINT", 2, 0, nullptr, 0x54, "Параметр NoDateHint ключа -?/Edit"},  // 570 parrEditNoDateHint
    {"ENABLE", 2, 1, nullptr, 0x1, "Параметр Enable ключа -?/Edit <1>"},  // 571 parrEditEnable
    {"ENABLES", 2, 1, nullptr, 0x1, "Параметр Enables ключа -?/Edit <1>"},  // 572 parrEditEnables
    {"DISABLES", 2, 1, nullptr, 0x1, "Параметр Disables ключа -?/Edit <1>"},  // 573 parrEditDisables
    {"RESTOREVAL", 2, 1, nullptr, 0x18, "Параметр RestoreVal ключа -?/Edit <1>"},  // 574 parrEditRestoreVal
    {"ONCHANGE", 2, 0, nullptr, 0x5, "Параметр OnChange ключа -?/Edit"},  // 575 parrEditOnChange
    {"WHEN", 3, 1, nullptr, 0x1, "Параметр When ключа -?/Edit/OnChange <1>"},  // 576 parrOnChangeWhen
    {"SETVAL", 4, 2, nullptr, 0x9, "Параметр SetVal ключа -?/Edit/OnChange/When <1> <2>"},  // 577 parrWhenSetVal
    {"SETENABLE", 4, 2, nullptr, 0x9, "Параметр SetEnable ключа -?/Edit/OnChange/When <1> <2>"},  // 578 parrWhenSetEnable
    {"SETENABLES", 4, 2, nullptr, 0x9, "Параметр SetEnables ключа -?/Edit/OnChange/When <1> <2>"},  // 579 parrWhenSetEnables
    {"SETDISABLES", 4, 2, nullptr, 0x9, "Параметр SetDisables ключа -?/Edit/OnChange/When <1> <2>"},  // 580 parrWhenSetDisables
    {"WHENELSE", 3, 0, nullptr, 0x11, "Параметр WhenElse ключа -?/Edit/OnChange"},  // 581 parrOnChangeWhenElse
    {"", 4, -577, nullptr, 0, ""},  // 582 refWhenElseSetVal -> 577 SetVal
    {"OPENFILE", 2, 1, nullptr, 0x11, "Параметр OpenFile ключа -?/Edit <1>"},  // 583 parrEditOpenFile
    {"OPENTYPE", 3, 1, nullptr, 0x11, "Параметр OpenType ключа -?/Edit/OpenFile <1>"},  // 584 parrOpenFileOpenType
    {"OPENRESULT", 3, 1, nullptr, 0x11, "Параметр OpenResult ключа -?/Edit/OpenFile <1>"},  // 585 parrOpenFileOpenResult
    {"OPENWIDTH", 3, 1, nullptr, 0x11, "Параметр OpenWidth ключа -?/Edit/OpenFile <1>"},  // 586 parrOpenFileOpenWidth
    {"OPENHEIGHT", 3, 1, nullptr, 0x11, "Параметр OpenHeight ключа -?/Edit/OpenFile <1>"},  // 587 parrOpenFileOpenHeight
    {"OPENFLAT", 3, 1, nullptr, 0x11, "Параметр OpenFlat ключа -?/Edit/OpenFile <1>"},  // 588 parrOpenFileOpenFlat
    {"OPENHINT", 3, 1, nullptr, 0x11, "Параметр OpenHint ключа -?/Edit/OpenFile <1>"},  // 589 parrOpenFileOpenHint
    {"DEFAULTEXT", 3, 1, nullptr, 0x18, "Параметр DefaultExt ключа -?/Edit/OpenFile <1>"},  // 590 parrOpenFileDefaultExt
    {"FILENAME", 3, 1, nullptr, 0x11, "Параметр FileName ключа -?/Edit/OpenFile <1>"},  // 591 parrOpenFileFileName
    {"FILTER", 3, 1, nullptr, 0x1, "Параметр Filter ключа -?/Edit/OpenFile <1>"},  // 592 parrOpenFileFilter
    {"FILTERINDEX", 3, 1, nullptr, 0x14, "Параметр FilterIndex ключа -?/Edit/OpenFile <1>"},  // 593 parrOpenFileFilterIndex
    {"INITIALDIR", 3, 1, nullptr, 0x18, "Параметр InitialDir ключа -?/Edit/OpenFile <1>"},  // 594 parrOpenFileInitialDir
    {"OPTION", 3, 1, nullptr, 0x1, "Параметр Option ключа -?/Edit/OpenFile <1>"},  // 595 parrOpenFileOption
    {"LOOKUPLISTID", 2, 1, nullptr, 0x14C, "Параметр LookupListID ключа -?/Edit <1>"},  // 596 parrEditLookupListID
    {"PARAMS", 3, 1, nullptr, 0x1, "Параметр Params ключа -?/Edit/LookupListID <1>"},  // 597 parrLookupListIDParams
    {"CAPTION", 3, 1, nullptr, 0x1, "Параметр Caption ключа -?/Edit/LookupListID <1>"},  // 598 parrLookupListIDCaption
    {"VARFIELD", 3, 2, nullptr, 0x9, "Параметр VarField ключа -?/Edit/LookupListID <1> <2>"},  // 599 parrLookupListIDVarField
    {"FIELDS", 3, 2, nullptr, 0x1, "Параметр Fields ключа -?/Edit/LookupListID <1> <2>"},  // 600 parrLookupListIDFields
    {"RADIOGROUP", 1, 0, nullptr, 0x12, "Параметр RadioGroup ключа -?"},  // 601 parQRadioGroup
    {"", 2, -524, nullptr, 0, ""},  // 602 refRadioGroupCap -> 524 Cap
    {"COMBOBOX", 1, 0, nullptr, 0x12, "Параметр ComboBox ключа -?"},  // 603 parQComboBox
    {"", 2, -524, nullptr, 0, ""},  // 604 refComboBoxCap -> 524 Cap
    {"CHECKLISTBOX", 1, 0, nullptr, 0x122, "Параметр CheckListBox ключа -?"},  // 605 parQCheckListBox
    {"", 2, -524, nullptr, 0, ""},  // 606 refCheckListBoxCap -> 524 Cap
    {"TEXT", 1, 0, nullptr, 0x1, "Параметр Text ключа -?"},  // 607 parQText
    {"", 2, -524, nullptr, 0, ""},  // 608 refTextCap -> 524 Cap
    {"SEPARATOR", 1, 0, nullptr, 0x1, "Параметр Separator ключа -?"},  // 609 parQSeparator
    {"", 2, -524, nullptr, 0, ""},  // 610 refSeparatorCap -> 524 Cap
    {"CLOSE", 1, 0, nullptr, 0x1, "Параметр Close ключа -?"},  // 611 parQClose
    {"SHOW", 1, 0, nullptr, 0x1, "Параметр Show ключа -?"},  // 612 parQShow
    {"LAST", 2, 0, nullptr, 0x1, "Параметр Last ключа -?/Show"},  // 613 parrShowLast
    {"BACK", 2, 0, nullptr, 0x1, "Параметр Back ключа -?/Show"},  // 614 parrShowBack
    {"NOBACK", 2, 0, nullptr, 0x5, "Параметр NoBack ключа -?/Show"},  // 615 parrShowNoBack
    {"NOFORWARD", 2, 0, nullptr, 0x5, "Параметр NoForward ключа -?/Show"},  // 616 parrShowNoForward
    {"NOEXIT", 2, 0, nullptr, 0x5, "Параметр NoExit ключа -?/Show"},  // 617 parrShowNoExit
    {"KIND", 2, 1, ArgsDlgKind, 0x1, "Параметр Kind ключа -?/Show <1>"},  // 618 parrShowKind
    {"COLOR", 0, 2, nullptr, 0x1, "Ключ -Color <1> <2>"},  // 619 keyColor
    {"HEAD", 1, 0, nullptr, 0x1, "Параметр Head ключа -Color"},  // 620 parColorHead
    {"TOTAL", 1, 0, nullptr, 0x1, "Параметр Total ключа -Color"},  // 621 parColorTotal
    {"BODY", 1, 0, nullptr, 0x1, "Параметр Body ключа -Color"},  // 622 parColorBody
    {"BGCOLOR", 0, 2, nullptr, 0x5, "Ключ -BgColor <1> <2>"},  // 623 keyBgColor
    {"", 1, -620, nullptr, 0, ""},  // 624 refBgColorHead -> 620 Head
    {"DEFFONT", 0, 1, nullptr, 0x9, "Ключ -DefFont <1>"},  // 625 keyDefFont
    {"DEFSIZE", 0, 1, nullptr, 0x9, "Ключ -DefSize <1>"},  // 626 keyDefSize
    {"DEFSTYLE", 0, 1, nullptr, 0x9, "Ключ -DefStyle <1>"},  // 627 keyDefStyle
    {"FONT", 0, 2, nullptr, 0x1, "Ключ -Font <1> <2>"},  // 628 keyFont
    {"", 1, -620, nullptr, 0, ""},  // 629 refFontHead -> 620 Head
    {"SIZE", 0, 2, nullptr, 0x1, "Ключ -Size <1> <2>"},  // 630 keySize
    {"", 1, -620, nullptr, 0, ""},  // 631 refSizeHead -> 620 Head
    {"STYLE", 0, 2, nullptr, 0x1, "Ключ -Style <1> <2>"},  // 632 keyStyle
    {"", 1, -620, nullptr, 0, ""},  // 633 refStyleHead -> 620 Head
    {"ROTATE", 0, 2, nullptr, 0x1, "Ключ -Rotate <1> <2>"},  // 634 keyRotate
    {"", 1, -620, nullptr, 0, ""},  // 635 refRotateHead -> 620 Head
    {"BORDERCOLOR", 0, 2, nullptr, 0x14, "Ключ -BorderColor <1> <2>"},  // 636 keyBorderColor
    {"", 1, -641, nullptr, 0, ""},  // 637 refBorderColorRef -> 641 None
    {"BORDERSTYLE", 0, 2, nullptr, 0x14, "Ключ -BorderStyle <1> <2>"},  // 638 keyBorderStyle
    {"", 1, -641, nullptr, 0, ""},  // 639 refBorderStyleRef -> 641 None
    {"BORDER", 0, 2, nullptr, 0x1, "Ключ -Border <1> <2>"},  // 640 keyBorder
    {"", 1, -620, nullptr, 0, ""},  // 641 refBorderHead -> 620 Head
    {"LEFT", 1, 0, nullptr, 0x1, "Параметр Left ключа -Border"},  // 642 parBorderLeft
    {"TOP", 1, 0, nullptr, 0x1, "Параметр Top ключа -Border"},  // 643 parBorderTop
    {"RIGHT", 1, 0, nullptr, 0x1, "Параметр Right ключа -Border"},  // 644 parBorderRight
    {"BOTTOM", 1, 0, nullptr, 0x1, "Параметр Bottom ключа -Border"},  // 645 parBorderBottom
    {"MARG", 0, 2, nullptr, 0x1, "Ключ -Marg <1> <2>"},  // 646 keyMarg
    {"", 1, -641, nullptr, 0, ""},  // 647 keyMargBorder -> 641 None
    {"COPY", 0, 1, nullptr, 0x1, "Ключ -Copy <1>"},  // 648 keyCopy
    {"DOWN", 1, 1, nullptr, 0x1, "Параметр Down ключа -Copy <1>"},  // 649 parCopyDown
    {"TEXTFIRST", 1, 1, nullptr, 0x11, "Параметр TextFirst ключа -Copy <1>"},  // 650 parCopyTextFirst
    {"TEXTBETWEEN", 1, 1, nullptr, 0x11, "Параметр TextBetween ключа -Copy <1>"},  // 651 parCopyTextBetween
    {"TEXTLAST", 1, 1, nullptr, 0x11, "Параметр TextLast ключа -Copy <1>"},  // 652 parCopyTextLast
    {"INTERFACE", 0, 0, nullptr, 0x1, "Ключ -Interface"},  // 653 keyInterface
    {"REPSHOWING", 1, 1, ArgsBool, 0x9, "Параметр RepShowing ключа -Interface <1>"},  // 654 parInterfaceRepShowing
    {"PARAM", 1, 2, ArgsParam, 0x1, "Параметр Param ключа -Interface <1> <2>"},  // 655 parInterfaceParam
    {"COLUMN", 1, 2, nullptr, 0x1, "Параметр Column ключа -Interface <1> <2>"},  // 656 parInterfaceColumn
    {"TYPE", 2, 1, nullptr, 0x1, "Параметр Type ключа -Interface/Column <1>"},  // 657 parrColumnType
    {"REFERENCE", 1, 3, nullptr, 0x1, "Параметр Reference ключа -Interface <1> <2> <3>"},  // 658 parInterfaceReference
    {"ALIAS", 2, 1, nullptr, 0x1, "Параметр Alias ключа -Interface/Reference <1>"},  // 659 parrReferenceAlias
    {"TYPE", 2, 1, nullptr, 0x1, "Параметр Type ключа -Interface/Reference <1>"},  // 660 parrReferenceType
    {"TABLE", 2, 1, nullptr, 0x1, "Параметр Table ключа -Interface/Reference <1>"},  // 661 parrReferenceTable
    {"REMARK", 2, 1, nullptr, 0x1, "Параметр Remark ключа -Interface/Reference <1>"},  // 662 parrReferenceRemark
    {"DB", 2, 1, nullptr, 0x3, "Параметр DB ключа -Interface/Reference <1>"},  // 663 parrReferenceDB
    {"SQLALIAS", 2, 1, nullptr, 0xF, "Параметр SQLAlias ключа -Interface/Reference <1>"},  // 664 parrReferenceSQLAlias
    {"ARGUMENT", 2, 1, nullptr, 0x1, "Параметр Argument ключа -Interface/Reference <1>"},  // 665 parrReferenceArgument
    {"SYNONYM", 3, 1, nullptr, 0x1, "Параметр Synonym ключа -Interface/Reference/Argument <1>"},  // 666 parrArgumentSynonym
    {"CAP", 3, 1, nullptr, 0x1, "Параметр Cap ключа -Interface/Reference/Argument <1>"},  // 667 parrArgumentCap
    {"DEFVAL", 3, 1, nullptr, 0x9, "Параметр DefVal ключа -Interface/Reference/Argument <1>"},  // 668 parrArgumentDefVal
    {"REMARK", 3, 1, nullptr, 0x1, "Параметр Remark ключа -Interface/Reference/Argument <1>"},  // 669 parrArgumentRemark
    {"FIELD", 2, 1, nullptr, 0x1, "Параметр Field ключа -Interface/Reference <1>"},  // 670 parrReferenceField
    {"SYNONYM", 3, 1, nullptr, 0x1, "Параметр Synonym ключа -Interface/Reference/Field <1>"},  // 671 parrFieldSynonym
    {"CAP", 3, 1, nullptr, 0x1, "Параметр Cap ключа -Interface/Reference/Field <1>"},  // 672 parrFieldCap
    {"DIALOGCAP", 3, 1, nullptr, 0x14, "Параметр DialogCap ключа -Interface/Reference/Field <1>"},  // 673 parrFieldDialogCap
    {"REMARK", 3, 1, nullptr, 0x1, "Параметр Remark ключа -Interface/Reference/Field <1>"},  // 674 parrFieldRemark
    {"RUNNINGTITLE", 1, 1, nullptr, 0x18, "Параметр RunningTitle ключа -Interface <1>"},  // 675 parInterfaceRunningTitle
    {"STARTTEXT", 1, 1, nullptr, 0x12, "Параметр StartText ключа -Interface <1>"},  // 676 parInterfaceStartText
    {"HIDE", 1, 0, nullptr, 0x1, "Параметр Hide ключа -Interface"},  // 677 parInterfaceHide
    {"PROPS", 2, 1, nullptr, 0x1, "Параметр Props ключа -Interface/Hide <1>"},  // 678 parrHideProps
    {"MASTER", 0, 0, nullptr, 0x1, "Ключ -Master"},  // 679 keyMaster
    {"MANUAL", 0, 0, nullptr, 0x1, "Ключ -Manual"},  // 680 keyManual
    {"PARAMFILE", 0, 1, nullptr, 0x12, "Ключ -ParamFile <1>"},  // 681 keyParamFile
    {"SAVETOFILE", 0, 2, nullptr, 0x15, "Ключ -SaveToFile <1> <2>"},  // 682 keySaveToFile
    {"SAVEVARTOFILE", 0, 2, nullptr, 0x192, "Ключ -SaveVarToFile <1> <2>"},  // 683 keySaveVarToFile
    {"DELETEFILES", 0, 2, ArgsFileOps, 0x14, "Ключ -DeleteFiles <1> <2>"},  // 684 keyDeleteFiles
    {"COPYFILES", 0, 2, ArgsFileOps, 0x11, "Ключ -CopyFiles <1> <2>"},  // 685 keyCopyFiles
};

}  // namespace qor
