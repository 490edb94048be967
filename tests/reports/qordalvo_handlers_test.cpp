#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "reports/language/qordalvo_handlers.h"
#include "reports/language/qordalvo_keys.h"

namespace qor {
namespace {

// The top-level key an entry stands under (the entry itself for a top-level key).
int TopKey(int i) {
  while (i > 0 && KeyDefs[i].Level > 0) --i;
  return i;
}

int ParentKey(int i) {
  for (int j = i - 1; j >= 0; --j)
    if (KeyDefs[j].Level == KeyDefs[i].Level - 1) return j;
  return -1;
}

// Families whose routines live with their own subsystems (data access, totals, marks, dialogs);
// every other entry is one of the general key handlers.
bool IsGeneralHandler(int i) {
  static const std::set<int> own = {keyDB,  keyDBQ,  keyOpen,  keyClose,         keyExec,  keyTryExec,
                                    keyRec, keySQLTimeOut, keyLink, keyRepQ, keyInsert, keyInsertIntoTable,
                                    keyTotal, keyTotalLevel, keyMark, keyDialogShowing, keyDialog, keyQuestion};
  if (own.count(TopKey(i))) return false;
  return !(KeyDefs[i].Level == 1 && TopKey(i) == keyColsIf);  // LEVEL under COLSIF is the totals'
}

// Where the table differs from the language's documented table, by design. Each row is checked
// as it stands, then undone in a copy, and the copy must give the documented totals: a routine
// added or lost anywhere else moves them.
struct TLandedDifference {
  std::vector<int> Entries;
  const char* Documented;
  const char* Code;
  const char* Why;
};

const std::vector<int> kStructuralColumnKeys = {
    keyWidth, keyMinWidth, keyMaxWidth, keyMaxLines, keyColTitle, keyCap,   keyMaskSpan, keyReplace, keyNoTotal,
    keyNoRed, keySepLeft,  keySepRight, keySepBottom, keyDate,    keyFloat, keyTrue,     keyFalse,   keySkipNull};

const TLandedDifference kDifferences[] = {
    {kStructuralColumnKeys, "no routine: the prepare pass reads the occurrences", "an exec routine",
     "the occurrence's arguments are recorded, expanded, on the current part when the key runs; column "
     "setup reads that record instead of walking the script's words again"},
    {{parRepQFixed}, "no routine: a mark for the editing wizard", "an empty exec routine",
     "the same effect: the key takes no argument and does nothing"},
    {{refFramesHFirst}, "the exec routine of the entry it refers to", "no routine",
     "the runner resolves every reference entry before it looks up routines, so a routine there is never run"},
    {{keyNull}, "exec only", "an exec and a finish routine",
     "the column-key rules give NULL a finish: no type sub-key means all five value types"},
};

TEST(DalvoHandlers, TotalsOfTheTableAsDocumented) {
  const TKeyProc* landed = DalvoHandlers();
  std::vector<TKeyProc> t(landed, landed + KeyCount);
  for (const TLandedDifference& d : kDifferences)
    for (int e : d.Entries) {
      SCOPED_TRACE(std::string(d.Why) + " (entry " + std::to_string(e) + ")");
      const TKeyProc& p = landed[e];
      if (d.Entries == kStructuralColumnKeys || e == parRepQFixed) {
        EXPECT_TRUE(p.Exec && !p.Finish);
        t[e].Exec = nullptr;
      } else if (e == refFramesHFirst) {
        ASSERT_TRUE(IsKeyRef(e));
        EXPECT_EQ(ParentKey(e), parHeadFrames);
        EXPECT_TRUE(!p.Exec && !p.Finish);
        ASSERT_NE(landed[parrTextsHFirst].Exec, nullptr);
        t[e].Exec = landed[parrTextsHFirst].Exec;
      } else if (e == keyNull) {
        EXPECT_TRUE(p.Exec && p.Finish);
        t[e].Finish = nullptr;
      }
    }

  int exec = 0, finish = 0, both = 0, refsWithout = 0, generalExec = 0, generalFinish = 0;
  std::vector<int> finishOnly, without;
  for (int i = 0; i < KeyCount; ++i) {
    const TKeyProc& p = t[static_cast<std::size_t>(i)];
    exec += p.Exec != nullptr;
    finish += p.Finish != nullptr;
    both += p.Exec && p.Finish;
    if (!p.Exec && p.Finish) finishOnly.push_back(i);
    if (!p.Exec && !p.Finish) {
      if (IsKeyRef(i)) ++refsWithout;
      else without.push_back(i);
    }
    if (IsGeneralHandler(i)) {
      generalExec += p.Exec != nullptr;
      generalFinish += p.Finish != nullptr;
    }
  }
  EXPECT_EQ(KeyCount, 686);
  EXPECT_EQ(exec, 561);
  EXPECT_EQ(finish, 81);
  EXPECT_EQ(both, 80);
  EXPECT_EQ(finishOnly, std::vector<int>{keyPAGE});
  EXPECT_EQ(refsWithout, 67);
  EXPECT_EQ(refsWithout + static_cast<int>(without.size()), 124);
  EXPECT_EQ(generalExec, 360);
  EXPECT_EQ(generalFinish, 57);

  // The 57 keys without routines, by reason: markers other routines search for; parents that only
  // group sub-keys; sub-keys their parent reads; the structural column keys; sections for the
  // editing shell; the file include the parser replaces.
  std::vector<int> expected = {keyEnd, keySwitchEnd, keyLabel,
                               keyConstraint, keyOptions, keyInterface, parrReadFileCells,
                               parDoDir, parDoNoWait, parDoDos, parDoHide, parDoOper,
                               keyMaster, keyManual, parRepQFixed,
                               parInterfaceColumn, parrColumnType, parInterfaceReference, parrReferenceAlias,
                               parrReferenceType, parrReferenceTable, parrReferenceRemark, parrReferenceDB,
                               parrReferenceSQLAlias, parrReferenceArgument, parrArgumentSynonym, parrArgumentCap,
                               parrArgumentDefVal, parrArgumentRemark, parrReferenceField, parrFieldSynonym,
                               parrFieldCap, parrFieldDialogCap, parrFieldRemark, parInterfaceRunningTitle,
                               parInterfaceStartText, parInterfaceHide, parrHideProps,
                               keyParamFile};
  expected.insert(expected.end(), kStructuralColumnKeys.begin(), kStructuralColumnKeys.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(without, expected);
}

}  // namespace
}  // namespace qor
