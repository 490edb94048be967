#include <gtest/gtest.h>

#include "reports/language/qordalvo_main.h"
#include "reports/model/qordalvo_groups.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor {
namespace {

// A part with columns A.K1, A.K2 and A.N and the levels given by their key lists.
struct GroupFixture : ::testing::Test {
  TAutoFree<TCols> Cols{New<TCols>()};
  TAutoFree<TGroupBys> Groups{New<TGroupBys>()};
  TGroupPartState St;
  test::TRunFixture Run;

  TCol* Col(DView name) {
    TCol* c = Cols->Add();
    c->FieldName = DStr(name);
    return c;
  }
  void Levels(std::initializer_list<const char*> keys) {
    Cols->LevelCount = static_cast<int>(keys.size()) + 1;
    for (int i = 0; i < Cols->Count(); ++i) Cols->GetItem(i)->SizeLevels(Cols->LevelCount);
    for (const char* k : keys) Groups->Add()->KeyFields = k;
  }
  void Prepare() { Groups->Prepare(Run.RF, St, Cols.get()); }
  // Reads one record (a nested one when St.NestedRow is set): the previous row's values become the
  // old ones, and, as the record walk does, a main record that nested rows follow keeps its values
  // in MainValue over them.
  bool Record(std::initializer_list<Variant> keys) {
    const bool intoNested = St.NestedRow && !LastNested;
    St.AfterNestedRow = LastNested;
    LastNested = St.NestedRow;
    int i = 0;
    for (const Variant& v : keys) {
      TCol* c = Cols->GetItem(i++);
      if (intoNested && c->HoldsMainValue()) c->MainValue = c->Value;
      c->PrevValue = c->Value;
      c->Value = v;
    }
    return Groups->FindBreakLevel(St);
  }
  bool LastNested = false;
  // The row counted in every level (as the run form does after a row).
  void Count() {
    for (int l = 0; l < Groups->Count(); ++l) {
      ++Groups->GetItem(l)->PP;
      ++Groups->GetItem(l)->ExistPP;
      Groups->GetItem(l)->GroupExists = true;
    }
  }
};

TEST_F(GroupFixture, BreaksByKeysWithNullsAndTheFirstRecord) {
  Col("K1");
  Col("K2");
  Levels({"K1", "K2"});
  Prepare();
  struct Step {
    Variant k1, k2;
    int breakLevel;
  };
  const Step steps[] = {
      {Variant(1), Variant(1), 1},       // the first record breaks every level
      {Variant(1), Variant(1), -1},
      {Variant(1), Variant(2), 2},
      {Variant(2), Variant(2), 1},       // the outermost level that changed
      {Variant(2), Null(), 2},
      {Variant(2), Null(), -1},          // a Null key equals a Null key
      {Null(), Null(), 1},
      {Null(), Null(), -1},
      {Variant(std::string("x")), Null(), 1},
  };
  int n = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(Record({s.k1, s.k2}), s.breakLevel >= 0) << n;
    EXPECT_EQ(St.BreakLevel, s.breakLevel) << n;
    ++n;
  }
}

// A nested source's row (its main columns empty) belongs to the group of the main record it
// follows: a level keyed on a main column neither breaks on it nor takes the main record after it
// for a new group; a level keyed on the nested source's column breaks as any other.
TEST_F(GroupFixture, ANestedSourcesRowsStayInTheirMainRecordsGroup) {
  Col("K");
  Col("N")->SourceIndex = 1;
  Levels({"K", "N"});
  Prepare();
  const Variant none;
  const struct {
    bool nested;
    Variant k, n;
    int breakLevel;
  } steps[] = {
      {false, Variant(1), none, 1},        // the first record
      {true, none, Variant(10), 2},        // the nested level's first key
      {true, none, Variant(10), -1},
      {true, none, Variant(11), 2},
      {false, Variant(1), none, 2},        // the same main key as before the nested rows
      {false, Variant(2), none, 1},
      {true, none, Variant(20), 2},
      {false, Variant(3), none, 1},        // a new main key after nested rows
  };
  int n = 0;
  for (const auto& s : steps) {
    St.NestedRow = s.nested;
    EXPECT_EQ(Record({s.k, s.n}), s.breakLevel >= 0) << n;
    EXPECT_EQ(St.BreakLevel, s.breakLevel) << n;
    ++n;
  }
}

TEST_F(GroupFixture, MaxRowsCutsOrHidesAndEachRowAndEmptyKeys) {
  Col("K1");
  Levels({"K1", "", ""});
  Groups->GetItem(1)->MaxCount = 3;
  Groups->EachRowLevel = 3;
  Prepare();
  std::vector<int> sizes;
  int rows = 0;
  for (int r = 0; r < 7; ++r) {
    const bool brk = Record({Variant(1)});
    if (brk && St.BreakLevel <= 1) {
      if (rows) sizes.push_back(rows);
      rows = 0;
      Groups->ProcessGroupChange(Run.RF, St, Cols.get(), true);
    }
    EXPECT_TRUE(brk) << "each row breaks level 3";
    ++rows;
    Count();
  }
  sizes.push_back(rows);
  EXPECT_EQ(sizes, (std::vector<int>{3, 3, 1}));

  // MAX Hide: the group stays whole; the rows beyond the third have a pending hide.
  TAutoFree<TGroupBys> g(New<TGroupBys>());
  g->Add()->KeyFields = "";  // an empty key list never breaks by value
  g->GetItem(1)->MaxCount = 3;
  g->GetItem(1)->MaxAction = rgaHide;
  TGroupPartState st;
  std::vector<bool> pending;
  for (int r = 0; r < 5; ++r) {
    EXPECT_FALSE(g->FindBreakLevel(st));
    pending.push_back(st.HasPendingAction && st.PendingAction == rgaHide);
    ++g->GetItem(1)->ExistPP;
  }
  EXPECT_EQ(pending, (std::vector<bool>{false, false, false, true, true}));
}

TEST_F(GroupFixture, CountersAfterABreak) {
  Col("K1");
  Col("K2");
  Col("K3");
  Levels({"K1", "K2", "K3"});
  Prepare();
  Record({Variant(1), Variant(1), Variant(1)});
  Groups->ProcessGroupChange(Run.RF, St, Cols.get(), true);
  Count();
  Record({Variant(1), Variant(2), Variant(1)});
  Groups->ProcessGroupChange(Run.RF, St, Cols.get(), true);
  Count();
  Count();
  Record({Variant(1), Variant(2), Variant(3)});
  Groups->ProcessGroupChange(Run.RF, St, Cols.get(), true);
  Count();
  Record({Variant(2), Variant(2), Variant(3)});  // breaks at level 1
  Groups->ProcessGroupChange(Run.RF, St, Cols.get(), true);
  EXPECT_EQ(Groups->GetItem(1)->GP, 2);
  EXPECT_EQ(Groups->GetItem(1)->ExistGP, 1);
  EXPECT_EQ(Groups->GetItem(2)->GP, 1);
  EXPECT_EQ(Groups->GetItem(3)->GP, 1);
  for (int l = 1; l <= 3; ++l) {
    EXPECT_EQ(Groups->GetItem(l)->PP, 0) << l;
    EXPECT_FALSE(Groups->GetItem(l)->GroupExists) << l;
  }
}

TEST_F(GroupFixture, GroupChangeCallsInOrder) {
  TCol* k = Col("K1");
  TCol* n = Col("N");
  n->TotalType = ttSum;
  n->IsNumeric = true;
  Levels({"K1"});
  Groups->GetItem(1)->BreakType = btPage;
  Groups->GetItem(1)->SaveTotals = true;
  std::vector<std::string> calls;
  auto& h = St.Hooks;
  h.GetBreakWriter = [](TRepType, TBreakType, bool) -> TPageBreakProc {
    return [](TRF*, TObject*, bool) {};
  };
  h.WriteGroupTail = [&](int l, bool) {
    calls.push_back("tail " + std::to_string(l) + " total " + std::to_string(int(n->Totals[1].Sum)) +
                    " shows " + std::to_string(k->ValueRef->AsInteger()));
  };
  h.RestorePackVars = [&](int) { calls.push_back("pack"); };
  h.ReadOpenedGroupTables = [&](int) {
    calls.push_back("reopen gp " + std::to_string(Groups->GetItem(1)->GP) +
                    " total " + std::to_string(int(n->Totals[1].Sum)));
  };
  h.LoadSavedTotals = [&](int l) { calls.push_back("hide conditions " + std::to_string(l)); };
  h.MergeIntoFirstPage = [&] { calls.push_back("merge"); };
  h.NextSavedHead = [&] { calls.push_back("next head"); };
  St.Format = rtText;
  St.InOutput = true;
  St.HasLevelSources = true;
  TLevelHideCond cond;
  cond.Pairs.push_back({rhtHide, -1});
  Groups->GetItem(1)->LevelHideConds.push_back(cond);
  Prepare();
  EXPECT_TRUE(St.HasBreaks);
  int breaks = 0;
  Groups->GetItem(1)->BreakProc = [](TRF*, TObject* g, bool) { ++static_cast<TGroupBy*>(g)->BreakOffset; };
  Record({Variant(1), Variant(5)});
  n->AddToTotals(-1, true, true);
  Record({Variant(2), Variant(7)});
  Groups->ProcessGroupChange(Run.RF, St, Cols.get(), true);
  breaks = Groups->GetItem(1)->BreakOffset;
  EXPECT_EQ(calls, (std::vector<std::string>{"tail 1 total 5 shows 1", "pack", "reopen gp 1 total 0",
                                             "hide conditions 1", "merge", "next head"}));
  EXPECT_EQ(breaks, 1);  // the break routine last
  EXPECT_EQ(k->ValueRef, &k->Value);
  EXPECT_EQ(n->Totals[0].Sum, 5);  // the outer level keeps accumulating
}

TEST_F(GroupFixture, UnknownKeyFieldIsFatal) {
  Col("K1");
  Levels({"K1, Nope"});
  EXPECT_THROW(Prepare(), EAbort);
  ASSERT_FALSE(Run.Errors().empty());
  EXPECT_EQ(Run.Errors().back(), "В -GroupBy задано неизвестное имя поля: Nope");
}

TEST_F(GroupFixture, CalculatedKeysAreCalculatedBeforeTheGroupTest) {
  TCol* c = Col("C");
  c->CalcProps.Source = tsCalcForAllRow_AfterGroup;
  Levels({"c"});
  St.NewTableLevel = "A.C";
  Prepare();
  EXPECT_EQ(c->CalcProps.Source, tsCalcForAllRow_BeforeGroup);
  EXPECT_TRUE(St.HasBeforeGroupCalcKeys);
  EXPECT_TRUE(Groups->GetItem(1)->SaveTotals);
  EXPECT_EQ(St.LastSaveTotalsLevel, 1);
}

TEST(GroupLayers, VisibilityFromLevelsAndExplicitTypes) {
  TAutoFree<TGroupBys> g(New<TGroupBys>());
  g->Add();
  g->Add();
  TGroupPartState st;
  g->GetItem(1)->RowsHide = rhtHide;
  g->GetItem(1)->FromLayer = glHHead;
  g->GetItem(1)->ToLayer = glTHead;
  g->ApplyLevelHide(st, 0, -1);
  auto hide = [&](int level, TGroupLayer l) { return g->GetItem(level)->LayerHide[std::size_t(TGroupBy::LayerSlot(l))]; };
  EXPECT_EQ(hide(1, glHText1), rhtNone);  // before FromLayer: the inherited type
  EXPECT_EQ(hide(1, glHHead), rhtHide);
  EXPECT_EQ(hide(1, glTText2), rhtNone);
  EXPECT_EQ(hide(2, glHText1), rhtHide);  // passed on to the deeper level
  EXPECT_TRUE(st.BodyHidden);
  EXPECT_TRUE(st.BodyRowsExist);

  g->ApplyLevelHide(st, -1, rhtDel);  // the body only
  EXPECT_FALSE(st.BodyHidden);
  EXPECT_FALSE(st.BodyRowsExist);
  EXPECT_EQ(hide(2, glHText1), rhtHide);
  g->ApplyLevelHide(st, 1, rhtShow);
  EXPECT_EQ(hide(1, glHText1), rhtNone);  // outside level 1's range: untouched
  EXPECT_EQ(hide(1, glHHead), rhtShow);
  EXPECT_EQ(hide(2, glHText1), rhtShow);
  EXPECT_TRUE(st.BodyRowsExist);

  struct Case {
    TRepType format;
    TRowHideType want;
  };
  const Case cases[] = {{rtFlatODS, rhtHide}, {rtHExcel, rhtHide}, {rtText, rhtDel},
                        {rtHTML, rhtDel},     {rtRTF, rhtDel}};
  for (const Case& c : cases) EXPECT_EQ(ResolveRowHideType(c.format, rhtDelIfCantHide), c.want) << int(c.format);
  EXPECT_EQ(ResolveRowHideType(rtText, rhtShow), rhtShow);
}

TEST(GroupLayers, RowsLessRules) {
  TAutoFree<TGroupBys> g(New<TGroupBys>());
  TGroupBy* l = g->Add();
  TGroupPartState st;
  int exist = 0, visible = 0;
  st.Hooks.SavedRowCounts = [&](int, int& e, int& v) { e = exist, v = visible; };
  TSGroupLayer layers;
  TRowHideType action;
  EXPECT_TRUE(l->CheckHeadRowsLess(st, layers, action));  // no rule
  EXPECT_EQ(action, rhtNone);
  const TSGroupLayer wholeHead{glHText1, glHHead, glHNumCols, glHTotal, glHText2};
  l->LessConds[0] = {rhtDel, 2, wholeHead};
  l->LessConds[1] = {rhtHide, 5, TSGroupLayer{glHHead}};
  struct Case {
    int exist;
    bool result;
    TRowHideType action;
  };
  const Case cases[] = {{1, false, rhtDel}, {3, true, rhtHide}, {5, true, rhtNone}};
  for (const Case& c : cases) {
    exist = c.exist;
    EXPECT_EQ(l->CheckHeadRowsLess(st, layers, action), c.result) << c.exist;
    EXPECT_EQ(action, c.action) << c.exist;
  }
  // A visible-rows rule takes over from the existing-rows rules.
  l->LessConds[2] = {rhtDel, 3, TSGroupLayer{glHHead}};
  exist = 1;
  visible = 2;
  EXPECT_TRUE(l->CheckHeadRowsLess(st, layers, action));  // delete, but not of the whole head
  EXPECT_EQ(action, rhtDel);
  EXPECT_TRUE(layers.Contains(glHHead));
  // The tail reads its own four rules.
  EXPECT_TRUE(l->CheckTailRowsLess(st, layers, action));
  EXPECT_EQ(action, rhtNone);
}

TEST(GroupLayers, HeadLayersAndSharedTexts) {
  TAutoFree<TGroupBys> g(New<TGroupBys>());
  TGroupBy* l = g->Add();
  EXPECT_EQ(l->LastHeadLayer(), -1);
  l->ShowHead = true;
  l->ShowNumCols = true;
  EXPECT_EQ(l->LastHeadLayer(), glHNumCols);
  l->Text(gtkAfterHead, stLast).Text = "after";
  EXPECT_EQ(l->LastHeadLayer(), glHText2);
  EXPECT_TRUE(l->HasHeadLayer(glHText2));
  EXPECT_FALSE(l->HasHeadLayer(glHTotal));
  int level = -1;
  g->FindLevelWithHeadLayer(level, glHNumCols);
  EXPECT_EQ(level, 1);
  level = 0;
  g->FindLevelWithHeadLayer(level, glHNumCols);
  EXPECT_EQ(level, 0);

  // One frame in three positions: freed with the last one that holds it.
  auto frame = std::shared_ptr<TFormatCommands>(reinterpret_cast<TFormatCommands*>(new int(7)),
                                                [](TFormatCommands* p) { delete reinterpret_cast<int*>(p); });
  std::weak_ptr<TFormatCommands> watch = frame;
  for (TSequelType s : {stFirst, stSequel, stLast}) l->Text(gtkBeforeHead, s).Frame = frame;
  frame.reset();
  l->FreeLayerText(gtkBeforeHead, stFirst);
  l->FreeLayerText(gtkBeforeHead, stSequel);
  EXPECT_FALSE(watch.expired());
  l->FreeLayerText(gtkBeforeHead, stLast);
  EXPECT_TRUE(watch.expired());
  g->DeleteFrom(1);
  EXPECT_EQ(g->Count(), 1);
}

}  // namespace
}  // namespace qor
