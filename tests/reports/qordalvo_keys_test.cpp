#include <gtest/gtest.h>

#include <string>

#include <map>

#include "reports/language/qordalvo_keyargs.h"
#include "reports/language/qordalvo_keys.h"

namespace qor {
namespace {

// The totals the language's grammar is stated with: a missing, doubled or misplaced entry moves
// one of them.
TEST(KeyTable, TotalsOfTheGrammar) {
  int refs = 0, withArgs = 0, deprecated = 0, maxLevel = 0;
  std::map<int, int> argCounts;
  for (int i = 0; i < KeyCount; ++i) {
    const TKeyDef& d = KeyDefs[i];
    if (d.ArgCount < 0) {
      ++refs;
      EXPECT_STREQ(d.Name, "") << i;
    } else {
      ++argCounts[d.ArgCount];
      EXPECT_STRNE(d.Name, "") << i;
      EXPECT_STRNE(d.Help, "") << "entry " << i << " has no help text";
    }
    if (d.Args) ++withArgs;
    if (IsKeyDeprecated(i)) ++deprecated;
    maxLevel = std::max<int>(maxLevel, d.Level);
    // Depth-first order: a level grows by at most one from one entry to the next.
    if (i > 0) {
      EXPECT_LE(d.Level, KeyDefs[i - 1].Level + 1) << i;
    }
  }
  EXPECT_EQ(KeyCount, 686);
  EXPECT_EQ(refs, 68);
  EXPECT_EQ(argCounts, (std::map<int, int>{{0, 124}, {1, 355}, {2, 120}, {3, 19}}));
  EXPECT_EQ(withArgs, 36);
  EXPECT_EQ(deprecated, 16);
  EXPECT_EQ(maxLevel, 4);
  EXPECT_STREQ(KeyDefs[keyDB].Name, "DB");
  EXPECT_EQ(keyDB, 0);
  EXPECT_STREQ(KeyDefs[keyCopyFiles].Name, "COPYFILES");
  EXPECT_EQ(KeyDefs[0].Level, 0);
}

TEST(KeyTable, ReferencesLeadToEntriesOfTheTable) {
  for (int i = 0; i < KeyCount; ++i) {
    if (!IsKeyRef(i)) continue;
    int target = i;
    bool exact = false;
    int level = -1;
    ASSERT_TRUE(ResolveKeyRef(target, exact, level)) << i;
    EXPECT_NE(target, i);
    EXPECT_EQ(level, KeyDefs[target].Level);
  }
  int e = keyDB;
  bool exact = true;
  int level = 7;
  EXPECT_FALSE(ResolveKeyRef(e, exact, level));
  EXPECT_EQ(e, keyDB);
}

// Single entries as the grammar gives them, one or more per key family: a swapped argument count,
// a sibling moved under another parent or a reference bent to a neighbour shows here, where the
// totals above would still add up. Argument counts are those of the declared argument lists and
// of the key routines' descriptions; the parent is the nearest earlier entry one level up.
TEST(KeyTable, EntriesOfEveryFamily) {
  struct Entry {
    int key;
    const char* name;
    int level, args;
    int parent;      // -1 for a top-level key
    int target = -1;  // a reference entry: where it leads
    bool exact = false;
  };
  const Entry entries[] = {
      // run control, page, heads
      {keyProgress, "PROGRESS", 0, 1, -1},
      {keyOnPrepare, "ONPREPARE", 0, 2, -1},
      {parTestMode, "MODE", 1, 1, keyTest},
      {refPageMarg, "", 1, 0, keyPAGE, parColSpanMarg, true},
      {parHeadShowing, "SHOWING", 1, 1, keyHead},
      {refBorderColorLeft, "", 2, 0, parHeadBorderColor, parrBorderLeft, false},
      {parTailShowing, "SHOWING", 1, 1, keyTail},
      // external programs, data, data files
      {parDoDir, "DIR", 1, 1, keyDo},
      {parDoOper, "OPER", 1, 1, keyDo},
      {keyRec, "REC", 0, 2, -1},
      {parrCellsFormat, "FORMAT", 3, 2, parrReadFileCells},
      {parrFormatFor, "FOR", 4, 1, parrCellsFormat},
      // numbering, output files
      {keyCalcField, "CALCFIELD", 0, 3, -1},
      {refGPName, "", 1, 0, keyGP, parPPName, false},
      {keyRepDel, "REPDEL", 0, 1, -1},
      // cross-tabs and packing
      {keyCross, "CROSS", 0, 2, -1},
      {refCrossMainHeadCount, "", 1, 0, keyCross, parHorizontalMainHeadCount, false},
      {parHorizontalOrderBy, "ORDERBY", 1, 1, keyHorizontal},
      {parHorizontalOrder, "ORDER", 1, 1, keyHorizontal},
      {parHorizontalCasesByTable, "CASESBYTABLE", 1, 3, keyHorizontal},
      {parHorizontalElse, "ELSE", 1, 1, keyHorizontal},
      {parPackVarEqualHide, "EQUALHIDE", 1, 1, keyPackVar},
      // columns, spans, masks, sheet options
      {keyWidth, "WIDTH", 0, 2, -1},
      {parAutoWidthExclude, "EXCLUDE", 1, 1, keyAutoWidth},
      {parAutoWidthStyle, "STYLE", 1, 1, keyAutoWidth},
      {keyMaskWidthes, "MASKWIDTHES", 0, 1, -1},
      {keyMaskLevels, "MASKLEVELS", 0, 2, -1},
      {keyMaskCols, "MASKCOLS", 0, 2, -1},
      {parColSpanSubRows, "SUBROWS", 1, 1, keyColSpan},
      {parRowSpanInclude, "INCLUDE", 1, 1, keyRowSpan},
      {parOptionsProtect, "PROTECT", 1, 1, keyOptions},
      // totals
      {keyTotal, "TOTAL", 0, 2, -1},
      {keyNoTotal, "NOTOTAL", 0, 1, -1},
      {keyTotalLevel, "TOTALLEVEL", 0, 2, -1},
      {keyColsIf, "COLSIF", 0, 3, -1},
      {parColsIfLevel, "LEVEL", 1, 1, keyColsIf},
      // grouping
      {keyBreak, "BREAK", 0, 2, -1},
      {keyBreakPage, "BREAKPAGE", 0, 1, -1},
      {keyMin, "MIN", 0, 2, -1},
      {refGroupByLevel, "", 1, 0, keyGroupBy, keyLevel, false},
      {refGroupByHead, "", 1, 0, keyGroupBy, keyHead, true},
      {parGroupByMax, "MAX", 1, 3, keyGroupBy},
      {parGroupByContinue, "CONTINUE", 1, 1, keyGroupBy},
      // dialogs
      {keyDialogShowing, "DIALOGSHOWING", 0, 1, -1},
      {keyDialog, "DIALOG", 0, 0, -1},
      {refDialogForm, "", 1, 0, keyDialog, parQForm, false},
      {parQForm, "FORM", 1, 0, keyQuestion},
      {parrEditCap, "CAP", 2, 1, parQEdit},
      {parrEditReplace, "REPLACE", 2, 2, parQEdit},
      {parrEditItem, "ITEM", 2, 2, parQEdit},
      {parrEditTable, "TABLE", 2, 3, parQEdit},
      {parrShowKind, "KIND", 2, 1, parQShow},
      // shell interface and script files
      {parInterfaceRepShowing, "REPSHOWING", 1, 1, keyInterface},
      {parInterfaceParam, "PARAM", 1, 2, keyInterface},
      {keyDeleteFiles, "DELETEFILES", 0, 2, -1},
      {keyCopyFiles, "COPYFILES", 0, 2, -1},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(std::to_string(e.key) + " " + e.name);
    const TKeyDef& d = KeyDefs[e.key];
    EXPECT_STREQ(d.Name, e.name);
    EXPECT_EQ(d.Level, e.level);
    int parent = -1;
    for (int i = e.key - 1; i >= 0 && e.level > 0; --i)
      if (KeyDefs[i].Level == e.level - 1) {
        parent = i;
        break;
      }
    EXPECT_EQ(parent, e.parent);
    if (e.target < 0) {
      EXPECT_EQ(d.ArgCount, e.args);
      continue;
    }
    int target = e.key, level = 0;
    bool exact = !e.exact;
    ASSERT_TRUE(ResolveKeyRef(target, exact, level));
    EXPECT_EQ(target, e.target);
    EXPECT_EQ(exact, e.exact);
    EXPECT_EQ(level, KeyDefs[e.target].Level);
  }
}

TEST(KeyTable, WrittenFormsComeFromTheCaseMask) {
  EXPECT_EQ(KeyDefs[keyDB].CaseMask, 3u);
  EXPECT_EQ(KeyDefs[keyWhatVer].CaseMask, 0x11u);
  EXPECT_EQ(KeyDefs[keyOnTryExec].CaseMask, 0x52u);
  EXPECT_EQ(KeyDefs[keyOnSQL].CaseMask, 0xD1u);
  struct Case {
    int key;
    const char* form;
  } cases[] = {
      {keyDB, "DB"},           {keyWhatVer, "WhatVer"},       {keyOnTryExec, "OnTryExec"},
      {keyOnSQL, "OnSQL"},     {keySQLTimeOut, "SQLTimeOut"}, {keyPAGE, "Page"},
      {parWIDTH, "Width"},     {keyQuestion, "?"},            {keyParamFile, "ParamFile"},
      {keyRepQ, "RepQ"},       {parTailShowingHead, "ShowingHead"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyDisplayName(c.key), c.form) << c.key;
  }
  EXPECT_EQ(KeyDisplayName(-1), "");
  EXPECT_EQ(KeyDisplayName(KeyCount), "");
}

TEST(KeyTable, DeprecatedWordsSayItInTheirHelp) {
  EXPECT_TRUE(IsKeyDeprecated(keyHorizontal));
  EXPECT_TRUE(IsKeyDeprecated(keyFrame));
  EXPECT_FALSE(IsKeyDeprecated(keyCross));
  EXPECT_EQ(KeyHelpText(keyHorizontal).rfind("Не рекомендуется к использованию. ", 0), 0u);
  EXPECT_EQ(KeyHelpText(keyCross).find("Не рекомендуется"), std::string::npos);
  EXPECT_EQ(KeyHelpText(-5), "");
}

int Sub(int parent, const char* word) { return FindKey(word, parent); }

TEST(KeyTable, FindKeyAtTopLevelAndUnderParents) {
  EXPECT_EQ(FindKey("-db", -1), keyDB);
  EXPECT_EQ(FindKey("-Db", -1), keyDB);
  EXPECT_EQ(FindKey("-DB", -1), keyDB);
  EXPECT_EQ(FindKey("DB", -1), -1);
  EXPECT_EQ(FindKey("-", -1), -1);
  EXPECT_EQ(FindKey("", -1), -1);
  EXPECT_EQ(FindKey("-?", -1), keyQuestion);
  // The same word is a column key at the top and a page setting under -Page.
  EXPECT_EQ(FindKey("-Width", -1), keyWidth);
  EXPECT_EQ(Sub(keyPAGE, "Width"), parWIDTH);
  EXPECT_EQ(Sub(keyPAGE, "-Width"), -1);
  EXPECT_EQ(Sub(keyPAGE, "Nothing"), -1);
  EXPECT_EQ(Sub(-7, "-db"), keyDB);  // no parent: a "-" key
  EXPECT_EQ(Sub(KeyCount + 3, "Width"), -1);
  // Under Tail, Left after BorderColor is found through the reference into Head's Border block.
  int tailBorderColor = Sub(keyTail, "bordercolor");
  ASSERT_EQ(tailBorderColor, parTailBorderColor);
  EXPECT_EQ(Sub(tailBorderColor, "Left"), parrBorderLeft);
  EXPECT_EQ(Sub(tailBorderColor, "BOTTOM"), parrBorderLeft + 3);
  EXPECT_EQ(KeyDefs[parrBorderLeft - 1].Level, 1);
  EXPECT_EQ(Sub(parHeadBorder, "Left"), parrBorderLeft);
  // Under GroupBy the bare words Level, Head, Tail, Break and Min reach the top-level keys.
  EXPECT_EQ(Sub(keyGroupBy, "Level"), keyLevel);
  EXPECT_EQ(Sub(keyGroupBy, "Head"), keyHead);
  EXPECT_EQ(Sub(keyGroupBy, "Tail"), keyTail);
  EXPECT_EQ(Sub(keyGroupBy, "Break"), keyBreak);
  EXPECT_EQ(Sub(keyGroupBy, "Min"), keyMin);
  EXPECT_EQ(Sub(keyGroupBy, "Max"), parGroupByMax);
  EXPECT_EQ(Sub(keyGroupBy, "Continue"), parGroupByContinue);
  // "Level and every later key": a top-level key after Level, never one before it.
  EXPECT_EQ(Sub(keyGroupBy, "UnderLine"), keyUnderLine);
  EXPECT_EQ(Sub(keyGroupBy, "Mes"), -1);
  // A chain: CellWrap's reference leads to CellFormat's block, whose first entry leads to Color's.
  EXPECT_EQ(Sub(keyCellWrap, "Head"), parColorHead);
  EXPECT_EQ(Sub(keyCellWrap, "Integer"), parCellFormatInteger);
  EXPECT_EQ(Sub(keyCellWrap, "Middle"), -1);
  EXPECT_EQ(Sub(keyFormat, "Head"), -1);  // Format reaches Total and Body only
  EXPECT_EQ(Sub(keyFormat, "Body"), parColorBody);
  // Exact references under RowSpan's HiddenText: ColSpan's Border with its own sides.
  int hiddenBorder = Sub(parRowSpanHiddenText, "Border");
  EXPECT_EQ(hiddenBorder, parColSpanBorder);
  EXPECT_EQ(Sub(parRowSpanHiddenText, "SubRows"), -1);
  EXPECT_EQ(Sub(hiddenBorder, "Top"), parBorderLeft + 1);
  // Dialog fields share Edit's settings; rules reach four levels down.
  int edit = Sub(keyDialog, "Edit");
  int radio = Sub(keyDialog, "RadioGroup");
  ASSERT_GE(edit, 0);
  ASSERT_GE(radio, 0);
  EXPECT_EQ(Sub(radio, "Cap"), Sub(edit, "Cap"));
  int when = Sub(Sub(edit, "OnChange"), "When");
  EXPECT_EQ(Sub(when, "SetVal"), parrWhenSetVal);
  EXPECT_EQ(KeyDefs[parrWhenSetVal].Level, 4);
  EXPECT_EQ(Sub(Sub(Sub(edit, "OnChange"), "WhenElse"), "SetDisables"), parrWhenSetVal + 3);
}

TEST(KeyTable, ValueListsOfDeclaredArguments) {
  EXPECT_EQ(KeyArgWordToOrd(keyTotal, 1, "sumvisible"), 3);
  EXPECT_EQ(KeyArgWordToOrd(keyTotal, 1, "nonsense"), 0);
  EXPECT_EQ(KeyArgWordToOrd(keyMin, 0, "SUBROWS"), 1);
  EXPECT_EQ(KeyArgWordToOrd(keyMin, 0, "lines"), -4);  // the list default
  EXPECT_EQ(KeyArgWordToOrd(parGroupByMax, 2, "Del"), 3);
  EXPECT_EQ(KeyArgWordToOrd(keyTotal, 0, "Sum"), 0);    // the field list has no words
  EXPECT_EQ(KeyArgWordToOrd(keyTotal, 5, "Sum"), 0);    // beyond the arguments
  EXPECT_EQ(KeyArgWordToOrd(keyDB, 0, "Sum"), 0);       // no declared arguments
  EXPECT_EQ(KeyArgWordToOrd(-1, 0, "Sum"), 0);

  EXPECT_FALSE(KeyArgWordToBool(parHorizontalOrder, 0, "desc"));
  EXPECT_TRUE(KeyArgWordToBool(parHorizontalOrder, 0, "whatever"));  // default item Asc
  EXPECT_TRUE(KeyArgWordToBool(parRowSpanInclude, 0, "null"));
  EXPECT_FALSE(KeyArgWordToBool(parRowSpanInclude, 0, ""));
  EXPECT_TRUE(KeyArgWordToBool(parHeadShowing, 0, "YES"));
  EXPECT_FALSE(KeyArgWordToBool(parHeadShowing, 0, "off"));
  EXPECT_TRUE(KeyArgWordToBool(parHeadShowing, 0, "maybe"));

  EXPECT_EQ(KeyArgWordOrInt(keyRepDel, 0, "allbefore"), -3);
  EXPECT_EQ(KeyArgWordOrInt(keyRepDel, 0, "2"), 2);
  EXPECT_EQ(KeyArgWordOrInt(keyRepDel, 0, "two"), -4);

  DStr rest;
  EXPECT_EQ(KeyArgWordOrPrefix(keyBreak, 1, ToDStr("Sheet:Итоги"), rest), 2);
  EXPECT_EQ(FromDStr(rest), "Итоги");
  EXPECT_EQ(KeyArgWordOrPrefix(keyBreak, 1, "sheet", rest), 2);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(KeyArgWordOrPrefix(keyBreak, 1, "Paper", rest), 0);
  EXPECT_EQ(rest, "Paper");
  EXPECT_EQ(KeyArgWordOrPrefix(keyBreak, 0, "AfterAll+2", rest), 1);
  EXPECT_EQ(rest, "+2");
  EXPECT_EQ(KeyArgWordOrPrefix(parHorizontalElse, 0, "x", rest), 2);
  EXPECT_EQ(KeyArgWordOrPrefix(keyTotal, 1, "Sum", rest), 0);
  EXPECT_EQ(rest, "Sum");

  TKeyArgSet set;
  EXPECT_FALSE(KeyArgWordsToSet(parOptionsProtect, 0, "Contents,Windows,Bogus", set));
  EXPECT_EQ(set.to_ulong(), (1ul << 0) | (1ul << 5));
  EXPECT_TRUE(KeyArgWordsToSet(parAutoWidthExclude, 0, "total", set));
  EXPECT_EQ(set.to_ulong(), 2ul);
  EXPECT_FALSE(KeyArgWordsToSet(keyDB, 0, "total", set));
  EXPECT_TRUE(set.none());

  EXPECT_TRUE(BoolArgWordToBool("on", false));
  EXPECT_FALSE(BoolArgWordToBool("No", true));
  EXPECT_TRUE(BoolArgWordToBool("perhaps", true));
  EXPECT_EQ(KeyArgDesc(keyRec, 1)->ArgType, katCodeInt);
  EXPECT_EQ(KeyArgDesc(keyRec, 2), nullptr);
}

}  // namespace
}  // namespace qor
