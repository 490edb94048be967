/*
 * Exercises the small lists a report keeps while it is built: colours numbered in the order they
 * first appear and written out as RTF, and frames, value ranges, sheet names, line rules and
 * database links. Each list is filled step by step within its test, so a later expectation rests
 * on the additions before it.
 */
#include <gtest/gtest.h>

#include "reports/model/qordalvo_repclasses.h"

namespace qor {
namespace {

TEST(RepColors, IndexesFromZeroAndTheColourTable) {
  TAutoFree<TRepColors> c(New<TRepColors>());
  EXPECT_EQ(c->IndexStr(0x0000FF), "0");
  EXPECT_EQ(c->IndexStr(0xFF0000), "1");
  EXPECT_EQ(c->IndexStr(0x0000FF), "0");
  EXPECT_EQ(c->FindOrAdd(NoRepColor), nullptr);
  EXPECT_EQ(c->Count(), 2);
  DStr t;
  c->BuildColorTable(t);
  // Red stands in the lowest byte of a colour, so 0x0000FF is written as red255 and 0xFF0000 as
  // blue255.
  EXPECT_EQ(t, "{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;}");
  DStr cf;
  c->AppendCf(cf, 0x00FF00);
  EXPECT_EQ(cf, "\\cf2");
}

TEST(RepColors, CellBorders) {
  TAutoFree<TRepColors> c(New<TRepColors>());
  TBorders b;
  b.Widths.Left = 0;  // no width: no \clbrdr, but its colour index still
  b.Colors[0] = 0x00FF00;
  b.Widths.Top = 15;
  b.Styles[1] = lsDotted;
  b.Widths.Bottom = 20;
  b.Colors[3] = 0x0000FF;
  DStr t;
  c->AppendCellBorders(t, b);
  // Sides go left, top, right, bottom. The top has a width but no colour and so gets no \brdrcf;
  // the bottom colour is the second one met, index 1.
  EXPECT_EQ(t, "\\brdrcf0\\clbrdrt\\brdrdash\\brdrw15\\clbrdrb\\brdrs\\brdrw20\\brdrcf1 ");
}

TEST(SupportLists, FramesRangesSheetsAndRules) {
  TAutoFree<TReportFrames> f(New<TReportFrames>());
  f->SetFrame("Logo", "a", "b", true, false);
  TReportFrame* again = f->SetFrame("LOGO", "c", "", false, true);
  EXPECT_EQ(f->Count(), 1);
  EXPECT_EQ(again->Name, "LOGO");
  EXPECT_EQ(again->Text, "c");
  EXPECT_EQ(f->FindByName("logo"), again);
  EXPECT_EQ(f->FindByName("other"), nullptr);

  TAutoFree<TValOnDiaps> d(New<TValOnDiaps>());
  EXPECT_EQ(d->MaxTo(), 0);
  d->AddRange(1, 5, 10);
  d->AddRange(3, 8, 20);
  EXPECT_EQ(d->ValueAt(4, -1), 10);  // the first range wins
  EXPECT_EQ(d->ValueAt(7, -1), 20);
  EXPECT_EQ(d->ValueAt(9, -1), -1);
  d->InsertRange(0, 9, 9, 30);
  EXPECT_EQ(d->ValueAt(9, -1), 30);
  // MaxTo still gives 8, the end of the range standing last, though the one put in front ends at
  // 9.
  EXPECT_EQ(d->MaxTo(), 8);

  TSheetNames s;
  EXPECT_EQ(s.CurSheetNum(), 1);
  const DStr sheet = ToDStr("Лист");
  EXPECT_EQ(s.AddUnique(sheet), sheet);
  EXPECT_EQ(s.AddUnique(sheet), sheet + "(2)");
  EXPECT_EQ(s.AddUnique(sheet), sheet + "(3)");
  EXPECT_FALSE(s.IsFree(ToDStr("лист")));
  // Three names were added, and asking IsFree does not move the number: 1 + 3 = 4.
  EXPECT_EQ(s.CurSheetNum(), 4);

  TAutoFree<TIfMoreLines> r(New<TIfMoreLines>());
  r->AddRule("A.NAME", false, 2, "<", ">");
  TIfMoreLine* later = r->AddRule("*", false, 3, "[", "]");
  r->AddRule("A.NAME", true, 1, "", "");
  EXPECT_EQ(r->FindFor(false, "A", "NAME"), later);  // the later rule of the kind
  EXPECT_EQ(r->FindFor(true, "A", "NAME")->LineCount, 1);
  EXPECT_EQ(r->FindFor(true, "A", "OTHER"), nullptr);
}

TEST(SupportLists, DBLinksConnectNothing) {
  TAutoFree<TDBLinks> l(New<TDBLinks>());
  EXPECT_EQ(l->Connect("db", "user", "pw", nullptr), nullptr);
  EXPECT_EQ(l->Current(), nullptr);
  EXPECT_EQ(l->FindByName("db"), nullptr);
}

}  // namespace
}  // namespace qor
