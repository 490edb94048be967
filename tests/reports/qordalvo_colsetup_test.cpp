// Column setup: columns made from a part's sources and the calculated definitions, with their
// properties read from the per-column keys (the latest occurrence naming a column wins).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "dalvo_fixtures.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_records.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/model/qordalvo_tildefields.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_keytypes.h"

namespace qor {
namespace {

using test::TRunFixture;

struct ColSetup : ::testing::Test {
  TRunFixture F;
  bool HasTotal = false;

  // The script describes source A (X string of 4, Y float, S string without size, D date, B
  // Boolean) and its keys; then the columns are made.
  TCols* Setup(const std::string& keys, const std::function<void()>& beforeColumns = {}) {
    F.Run("-RepQ \"\" Fields \"XXXX,Y F,S,D D,B B\" " + keys);
    if (beforeColumns) beforeColumns();
    EXPECT_TRUE(F.Errors().empty()) << (F.Errors().empty() ? "" : F.Errors()[0]);
    TDalvoData* a = F.RF->CurPart->Datas->GetItem(0);
    a->Fields->GetItem(2)->DisplayWidth = 0;  // as an unbounded text column reads
    AddSourceColumns(F.RF, 0, a, HasTotal);
    return F.RF->CurPart->Cols;
  }
  TCol* Col(const char* name) { return F.RF->CurPart->Cols->FindByRef(ToDStr(std::string("A.") + name)); }
};

TEST_F(ColSetup, ColumnsAndTheirBaseWidths) {
  TCols* cols = Setup("");
  ASSERT_EQ(cols->Count(), 5);
  EXPECT_EQ(cols->GetItem(0)->Alias, 'A');
  EXPECT_EQ(cols->GetItem(1)->FieldIndex, 1);
  EXPECT_EQ(Col("XXXX")->Width, 4);  // the field's size in characters
  EXPECT_EQ(Col("S")->Width, 20);    // no size: the default display width
  EXPECT_TRUE(Col("Y")->IsNumeric);
  EXPECT_FALSE(Col("D")->IsNumeric);
  // Defaults.
  EXPECT_EQ(FromDStr(Col("S")->NullText), "Null");
  EXPECT_EQ(FromDStr(Col("B")->TrueText), "True");
  EXPECT_EQ(Col("Y")->TotalType, ttSum);
  EXPECT_EQ(Col("S")->TotalType, ttNone);
  EXPECT_TRUE(HasTotal);
  EXPECT_TRUE(Col("Y")->RedNegatives);
  EXPECT_EQ(Col("Y")->SetWidth, -1);
  EXPECT_EQ(Col("Y")->CellCount, 1);
}

TEST_F(ColSetup, TheLatestOccurrenceNamingTheColumnWins) {
  Setup("-Width A.XXXX 20 -Width * 30 -Width A.Y 5 -Width \"A.S,-A.D\" 7"
        " -Color * Red"  // a layer-bound key: not read here
        " -AutoWidth \"A.XXXX,A.S\" 80 -Width A.S 12"
        " -MinWidth * 2 -MaxWidth A.Y 40 -AddWidth A.Y 3 -MaxLines A.S 2"
        " -Null * нет -Null \"-A.Y\" x -True A.B да -False A.B нет"
        " -Replace A.S a 1 -Replace A.S b 2"
        " -Date * dd.mm.yyyy -Float * 0.00 -Cap A.Y Сумма -ColTitle A.Y Итог"
        " -NoRed A.Y -Hide A.D -MaskSpan A.S 3 -SkipNull A.S -SepLeft A.S |");
  EXPECT_EQ(Col("XXXX")->SetWidth, 30);
  EXPECT_EQ(Col("Y")->SetWidth, 5);
  EXPECT_EQ(Col("S")->SetWidth, 12);
  EXPECT_EQ(Col("D")->SetWidth, -1);  // the latest names it with "-": none
  EXPECT_EQ(Col("B")->SetWidth, 30);
  EXPECT_FALSE(Col("XXXX")->AutoWidth);  // the fixed width wins
  EXPECT_FALSE(Col("S")->AutoWidth);
  EXPECT_EQ(Col("Y")->MinWidth, 2);
  EXPECT_EQ(Col("Y")->MaxWidth, 40);
  EXPECT_EQ(Col("XXXX")->MaxWidth, -1);
  EXPECT_EQ(Col("Y")->AddWidth, 3);
  EXPECT_EQ(Col("S")->MaxLines, 2);
  EXPECT_EQ(FromDStr(Col("S")->NullText), "нет");
  EXPECT_EQ(FromDStr(Col("Y")->NullText), "Null");
  EXPECT_EQ(FromDStr(Col("B")->TrueText), "да");
  EXPECT_EQ(FromDStr(Col("B")->FalseText), "нет");
  ASSERT_EQ(Col("S")->Replaces.size(), 2u);  // latest first
  EXPECT_EQ(Col("S")->Replaces[0].first.AsString(), "b");
  EXPECT_EQ(Col("S")->Replaces[0].second, "2");
  EXPECT_EQ(FromDStr(Col("D")->DateFormat), "dd.mm.yyyy");
  EXPECT_EQ(FromDStr(Col("Y")->DateFormat), "");  // only date columns
  EXPECT_EQ(FromDStr(Col("Y")->FloatFormat), "0.00");
  EXPECT_EQ(FromDStr(Col("Y")->Caption), "Сумма");  // CAP before the older COLTITLE
  EXPECT_FALSE(Col("Y")->RedNegatives);
  EXPECT_FALSE(Col("D")->Exists);
  EXPECT_TRUE(Col("S")->Exists);
  EXPECT_EQ(Col("S")->CellCount, 3);
  EXPECT_TRUE(Col("S")->SkipNull);
  EXPECT_TRUE(F.RF->CurPart->HasSkipNull);
  EXPECT_EQ(FromDStr(Col("S")->SepLeftText), "|");
}

TEST_F(ColSetup, AutomaticWidthWithoutAFixedOne) {
  Setup("-AutoWidth A.S 80");
  EXPECT_TRUE(Col("S")->AutoWidth);
  EXPECT_DOUBLE_EQ(Col("S")->AutoWidthPercent, 80);
  EXPECT_FALSE(Col("Y")->AutoWidth);
}

TEST_F(ColSetup, Totals) {
  Setup("-Total A.S SumExist -Total A.XXXX Count -NoTotal A.Y -TotalLevel A.XXXX 2");
  EXPECT_EQ(Col("S")->TotalType, ttNone);  // no sums for texts
  EXPECT_EQ(Col("XXXX")->TotalType, ttCount);
  EXPECT_EQ(Col("XXXX")->TotalLevel, 2);
  EXPECT_EQ(Col("Y")->TotalType, ttNone);
}

TEST_F(ColSetup, LayerWrapByDefaultAndByCellWrap) {
  Setup("", [&] {
    F.RF->RepType = rtText;
    // The CELLWRAP entries as the key stores them: layer and type bits in the level.
    TprepArgsKeys* prep = F.RF->CurPart->PrepArgs;
    prep->Add2(keyCellWrap, "*", "Wrap")->Level = 4 | 16;           // float bodies wrap
    prep->Add2(keyCellWrap, "A.XXXX", "nowrap")->Level = 4 | 8;      // this string body does not
    prep->Add2(keyCellWrap, "*", "WRAP")->Level = 2 | 8 | 16 | 32;   // totals of these types wrap
    prep->Add2(keyCellWrap, "-A.S", "WRAP")->Level = 2 | 8;          // except the total of S
  });
  EXPECT_EQ(Col("Y")->BodyProp.Wrap, wWrap);
  EXPECT_EQ(Col("XXXX")->BodyProp.Wrap, wNoWrap);
  EXPECT_EQ(Col("S")->BodyProp.Wrap, wWrap);  // the default of a string body
  EXPECT_EQ(Col("B")->BodyProp.Wrap, wWrap);
  ASSERT_FALSE(Col("S")->TotalProps.empty());
  EXPECT_EQ(Col("Y")->TotalProps[0].Wrap, wWrap);
  EXPECT_EQ(Col("XXXX")->TotalProps[0].Wrap, wWrap);
  EXPECT_EQ(Col("S")->TotalProps[0].Wrap, wNoWrap);  // the exclusion is the latest
  EXPECT_EQ(Col("D")->TotalProps[0].Wrap, wNoWrap);  // the default of totals
  EXPECT_EQ(Col("D")->HeadProps[0].Prop.Wrap, wWrap);
  // HTML and RTF wrap by markup, not by mode: nothing is set.
  TRunFixture g;
  g.Run("-RepQ \"\" Fields \"A\"");
  g.RF->RepType = rtHTML;
  bool t = false;
  AddSourceColumns(g.RF, 0, g.RF->CurPart->Datas->GetItem(0), t);
  EXPECT_EQ(g.RF->CurPart->Cols->GetItem(0)->BodyProp.Wrap, wNoSet);
}

TEST_F(ColSetup, ConstantAndCalculatedColumns) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"ID I\" Vals \"1\" Vals \"2\"");
  TReportPart* part = f.RF->CurPart;
  part->CalcFieldDefs.push_back({"K", ftInteger, "const: 5"});
  part->CalcFieldDefs.push_back({"T", ftString, "CONST:'a b'"});
  bool hasTotal = false;
  AddSourceColumns(f.RF, 0, part->Datas->GetItem(0), hasTotal);
  AddSourceColumns(f.RF, -1, nullptr, hasTotal);
  ASSERT_EQ(part->Cols->Count(), 3);
  TCol* k = part->Cols->GetItem(1);
  EXPECT_EQ(k->Alias, '@');
  EXPECT_EQ(k->CalcProps.Source, tsCalcConst);
  EXPECT_EQ(k->Width, 1);
  EXPECT_TRUE(part->HasConstColumns);
  std::vector<std::string> rows;
  part->Datas->GetItem(0)->First();
  for (int guard = 0; guard < 5 && !part->EndOfData; ++guard) {
    ReadNextRecord(f.RF);
    rows.push_back(FromDStr(VarToText(part->Cols->GetItem(0)->Value)) + "|" +
                   FromDStr(VarToText(k->Value)) + "|" + FromDStr(VarToText(part->Cols->GetItem(2)->Value)));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1|5|a b", "2|5|a b"}));
  EXPECT_TRUE(k->Value.IsPlainInteger() || k->Value.VType() == varInteger);
}

// The occurrences of the layer-, side- and type-bound keys carry the mask their sub-keys wrote
// (head 1, total 2, body 4; sides left 8, top 16, right 32, bottom 64; centre 128, middle 256).
TEST_F(ColSetup, LayerAndSideBoundKeysReadByTheirMasks) {
  Setup("-Cols A.S Hide -Cols A.D Del -Cols A.B Del -Cols A.B Show -ColsLevel A.Y 2", [&] {
    auto occ = [&](int key, std::uint32_t mask, const char* list, const char* arg) {
      F.RF->CurPart->ColKeys.push_back({key, mask, {ToDStr(list), ToDStr(arg)}});
    };
    occ(keyColor, 7, "*", "Red");
    occ(keyColor, 7, "-A.Y", "Red");  // the latest names Y with "-": no colour
    occ(keyColor, 1, "A.S", "Blue");  // head only
    occ(keyBgColor, 4, "A.S", "Yellow");
    occ(keyFont, 7, "A.S", " Arial ");
    occ(keySize, 4, "A.S", "10.5");
    occ(keySize, 1, "A.Y", "huge");  // no number: unset
    occ(keyStyle, 2, "A.S", "BI");
    occ(keyRotate, 1, "A.S", "90");
    occ(keyBorder, 7 | 8, "*", "2");
    occ(keyBorder, 2 | 16, "A.Y", "3");
    occ(keyBorderStyle, 4 | 120, "A.XXXX", "Double");
    occ(keyBorderColor, 4 | 64, "A.XXXX", "Green");
    occ(keyMarg, 4 | 32, "*", "1");
    occ(keyAlign, 4 | 8, "A.Y", "");
    occ(keyAlign, 7 | 256, "*", "");
    occ(keyAlign, 1 | 32, "A.S", "");
    occ(keyFormat, 2, "A.Y", "[R10;x]");
    occ(keyFormat, 4, "A.S", "<[+s]>");
    F.RF->CurPart->PrepArgs->Add3(keyColsIf, "A.XXXX", "AllNull", "Hide")->Level = 1;
  });
  const TRepColor red = StrToRepColor(ToDStr("Red")), blue = StrToRepColor(ToDStr("Blue"));
  EXPECT_EQ(Col("XXXX")->BodyProp.FontColor, red);
  EXPECT_EQ(Col("XXXX")->TotalProps[0].FontColor, red);
  EXPECT_EQ(Col("Y")->BodyProp.FontColor, DefaultCellProp.FontColor);
  EXPECT_EQ(Col("S")->HeadProps[0].Prop.FontColor, blue);
  EXPECT_EQ(Col("S")->BodyProp.FontColor, red);
  EXPECT_EQ(Col("S")->BodyProp.BgColor, StrToRepColor(ToDStr("Yellow")));
  EXPECT_EQ(Col("S")->HeadProps[0].Prop.BgColor, DefaultCellProp.BgColor);
  // Fonts: name trimmed, size in half points, style letters, rotation.
  EXPECT_EQ(FromDStr(Col("S")->TotalProps[0].FontName), "Arial");
  EXPECT_EQ(Col("S")->BodyProp.FontSize, 21);
  EXPECT_EQ(Col("S")->HeadProps[0].Prop.FontSize, -1);
  EXPECT_EQ(Col("Y")->HeadProps[0].Prop.FontSize, -1);
  EXPECT_TRUE(Col("S")->TotalProps[0].FontStyleSet);
  EXPECT_TRUE(Col("S")->TotalProps[0].FontStyle.Contains(dfsBold));
  EXPECT_TRUE(Col("S")->TotalProps[0].FontStyle.Contains(dfsItalic));
  EXPECT_FALSE(Col("S")->BodyProp.FontStyleSet);
  EXPECT_EQ(Col("S")->HeadProps[0].Prop.Rotation, 90);
  // Borders and margins by side.
  EXPECT_EQ(Col("D")->BodyProp.Borders.Widths.Left, 2);
  EXPECT_EQ(Col("D")->BodyProp.Borders.Widths.Top, -1);
  EXPECT_EQ(Col("Y")->TotalProps[0].Borders.Widths.Top, 3);
  EXPECT_EQ(Col("Y")->BodyProp.Borders.Widths.Top, -1);
  EXPECT_EQ(Col("XXXX")->BodyProp.Borders.Styles, (std::array<TLineStyle, 4>{lsDouble, lsDouble, lsDouble, lsDouble}));
  EXPECT_EQ(Col("XXXX")->HeadProps[0].Prop.Borders.Styles[0], lsNone);
  EXPECT_EQ(Col("XXXX")->BodyProp.Borders.Colors[3], StrToRepColor(ToDStr("Green")));
  EXPECT_EQ(Col("XXXX")->BodyProp.Borders.Colors[0], NoRepColor);
  EXPECT_EQ(Col("B")->BodyProp.Margins.Right, 1);
  EXPECT_EQ(Col("B")->BodyProp.Margins.Left, -1);
  // Alignment: defaults by layer and type, the latest horizontal and vertical occurrences.
  EXPECT_EQ(Col("Y")->BodyProp.HAlign, haLeft);
  EXPECT_EQ(Col("Y")->TotalProps[0].HAlign, haRight);
  EXPECT_EQ(Col("XXXX")->BodyProp.HAlign, haLeft);
  EXPECT_EQ(Col("XXXX")->HeadProps[0].Prop.HAlign, haCenter);
  EXPECT_EQ(Col("S")->HeadProps[0].Prop.HAlign, haRight);
  EXPECT_EQ(Col("D")->TotalProps[0].VAlign, vaMiddle);
  // Formats: the total one marks the part.
  ASSERT_NE(Col("Y")->TotalProps[0].FormatSections, nullptr);
  EXPECT_EQ(Col("Y")->BodyProp.FormatSections, nullptr);
  EXPECT_EQ(FromDStr(Col("S")->BodyProp.FormatText), "<[+s]>");
  EXPECT_TRUE(F.RF->CurPart->HasFormattedTotals);
  // Presence, hiding and outline level.
  EXPECT_TRUE(Col("S")->Exists);
  EXPECT_TRUE(Col("S")->Hidden);
  EXPECT_FALSE(Col("D")->Exists);
  EXPECT_FALSE(Col("D")->SavedExists);
  EXPECT_TRUE(Col("B")->Exists);  // the latest COLS shows it
  EXPECT_FALSE(Col("B")->Hidden);
  EXPECT_EQ(Col("Y")->OutlineLevel, 2);
  EXPECT_EQ(Col("S")->OutlineLevel, -1);
  // A hide-if rule with a level keeps the totals of a column without one.
  EXPECT_EQ(Col("XXXX")->HideIfCond, hicAllNullVal);
  EXPECT_EQ(Col("XXXX")->HideIfAction, rhtHide);
  EXPECT_EQ(Col("XXXX")->HideIfLevel, 1);
  EXPECT_EQ(Col("XXXX")->TotalType, ttCalcNotShow);
  EXPECT_TRUE(F.RF->CurPart->HasLevelBoundHide);
  EXPECT_EQ(Col("S")->HideIfCond, hicNone);
}

// CELLFORMAT and CELLWRAP keep their arguments with the occurrence's layers and types as the
// entry's level (heads only when HEAD is given); COLSIF's LEVEL sets its entry's level.
TEST(ColumnKeyMasks, PreparedEntriesTakeTheOccurrenceMask) {
  const struct {
    const char* key;
    int level;
  } cases[] = {
      {"-CellFormat A.X 0.00", 254},
      {"-CellFormat A.X 0.00 Head", 249},
      {"-CellFormat A.X 0.00 Integer", 38},
      {"-CellWrap A.X Wrap Body Float", 20},
      {"-CellWrap A.X Wrap Head Total Body String Boolean DateTime", 207},
      {"-ColsIf A.X AllNull Hide", 0},
      {"-ColsIf A.X AllNull Hide Level 2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TRunFixture f;
    f.Run(c.key);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    ASSERT_EQ(f.RF->CurPart->PrepArgs->Count(), 1);
    EXPECT_EQ(f.RF->CurPart->PrepArgs->GetItem(0)->Level, c.level);
    EXPECT_EQ(FromDStr(f.RF->CurPart->PrepArgs->GetItem(0)->Args[0]), "A.X");
    EXPECT_TRUE(f.RF->CurPart->ColKeys.empty());
  }
  TRunFixture f;
  f.Run("-ColsIf A.X AllNull Hide");
  EXPECT_TRUE(f.RF->CurPart->HasColsIf);
}

// "~" items of a key's list are kept with the ordinary item before them and stamped with the
// occurrence's mask once its sub-keys ran; ordinary items make none.
TEST(ColumnKeyMasks, TildeItemsAreKeptWithTheItemBeforeThemAndTheMask) {
  const struct {
    const char* key;
    std::vector<std::string> items;  // item | preceding | follows a "~" item | mask
  } cases[] = {
      {"-Font \"A.X,2~A.Y,A.Z\" Arial Head", {"2~A.Y|A.X|0|1"}},
      {"-Font \"A.X,A.Z\" Arial", {}},
      {"-Hide L~B.SUM", {"L~B.SUM||0|0"}},
      {"-Color \"A.X,1~A.Y,2~A.Y,A.Z,3~A.Q\" Red", {"1~A.Y|A.X|0|7", "2~A.Y||1|7", "3~A.Q|A.Z|0|7"}},
      {"-Border \"1~A.Y\" 1 Top", {"1~A.Y||0|23"}},
      {"-CellFormat \"A\\,B,1~A.Y\" 0.00", {"1~A.Y|A,B|0|254"}},
      {"-ColOrder \"A.X;1~B.Y(2)\"", {"1~B.Y|A.X|0|0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TRunFixture f;
    f.Run(c.key);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    std::vector<std::string> got;
    for (int k = 0; TSpecFields* list = f.RF->CurPart->SpecFields; ++k) {
      if (k >= list->Count()) break;
      const TSpecFieldData& i = list->GetItem(k)->Data;
      got.push_back(FromDStr(i.Selector + "~" + i.Alias + "." + i.FieldName) + "|" + FromDStr(i.PrecedingItem) + "|" +
                    (i.FollowsSpecItem ? "1" : "0") + "|" + std::to_string(i.Mask));
    }
    EXPECT_EQ(got, c.items);
    EXPECT_EQ(f.RF->NewSpecFieldCount, static_cast<int>(c.items.size()));
  }
}

// Until the sub-keys write masks (mask 0) a layer-bound occurrence applies to no layer.
// The mask a key's sub-keys and finish leave on its occurrence.
TEST(ColumnKeyMasks, SubKeysAndFinishDefaults) {
  const struct {
    const char* key;
    std::uint32_t mask;
  } cases[] = {
      {"-Color A.X Red", 7},
      {"-Color A.X Red Body", 4},
      {"-BgColor A.X Red Head Total", 3},
      {"-Font A.X Arial", 7},
      {"-CellFormula A.X f", 4},
      {"-Border A.X 1 Left", 15},
      {"-Border A.X 1 Total Top", 18},
      {"-BorderColor A.X Red", 127},
      {"-Marg A.X 2 Bottom Right Body", 100},
      {"-Align A.X Center", 135},
      {"-Align A.X Right Middle Body", 292},
      {"-Format A.X abc Total", 2},
      {"-Null A.X - Float", 2},
      {"-Null A.X - String DateTime", 17},
      {"-Null A.X -", 31},
      {"-AutoWidth A.X 100", 3},
      {"-AutoWidth A.X 100 Exclude Head", 2},
      {"-AutoWidth A.X 100 Exclude Head Style ChangeMaskSpan", 6},
      {"-AutoWidth A.X 100 Exclude Head,Total", 0},
      {"-AutoWidth A.X 100 Exclude Nothing", 3},  // a word outside the list changes nothing
      {"-AutoWidth A.X 100 Style ChangeMaskSpan Style ChangeWidth", 3},
      {"-CellSplit A.X 10 Wrap", 255},
      {"-CellSplit A.X 10 Wrap Head Integer", 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    TRunFixture f;
    f.Run(c.key);
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    ASSERT_EQ(f.RF->CurPart->ColKeys.size(), 1u);
    EXPECT_EQ(f.RF->CurPart->ColKeys[0].Mask, c.mask);
  }
}

// Masks written by scripts reach the columns: each layer, side and type only where given.
TEST_F(ColSetup, KeysGivenByLayerSideAndTypeApplyThere) {
  Setup("-Color * Red Head -Color A.Y Blue Body -Align A.S Right Body -Align A.S Left Head "
        "-Border A.XXXX 3 Left Total -Null * пусто Float -Null A.D никогда DateTime");
  EXPECT_EQ(Col("XXXX")->HeadProps[0].Prop.FontColor, StrToRepColor("Red"));
  EXPECT_EQ(Col("XXXX")->BodyProp.FontColor, DefaultCellProp.FontColor);
  EXPECT_EQ(Col("Y")->BodyProp.FontColor, StrToRepColor("Blue"));
  EXPECT_EQ(Col("S")->BodyProp.HAlign, haRight);
  EXPECT_EQ(Col("S")->HeadProps[0].Prop.HAlign, haLeft);
  EXPECT_EQ(Col("XXXX")->TotalProps[0].Borders.Widths.Left, 3);
  EXPECT_EQ(Col("XXXX")->TotalProps[0].Borders.Widths.Top, DefaultCellProp.Borders.Widths.Top);
  EXPECT_EQ(Col("XXXX")->BodyProp.Borders.Widths.Left, DefaultCellProp.Borders.Widths.Left);
  EXPECT_EQ(FromDStr(Col("Y")->NullText), "пусто");
  EXPECT_EQ(FromDStr(Col("S")->NullText), "Null");  // NULL with FLOAT leaves strings alone
  EXPECT_EQ(FromDStr(Col("D")->NullText), "никогда");
}

TEST_F(ColSetup, AutoWidthOptionsReachTheColumns) {
  Setup("-AutoWidth A.S 100 Exclude Head -AutoWidth A.XXXX 100 Exclude Total Style ChangeMaskSpan -AutoWidth A.D 100");
  EXPECT_FALSE(Col("S")->AutoWidthBody);
  EXPECT_TRUE(Col("S")->AutoWidthTotals);
  EXPECT_FALSE(Col("S")->RoundToMask);
  EXPECT_TRUE(Col("XXXX")->AutoWidthBody);
  EXPECT_FALSE(Col("XXXX")->AutoWidthTotals);
  EXPECT_TRUE(Col("XXXX")->RoundToMask);
  EXPECT_TRUE(Col("D")->AutoWidthBody && Col("D")->AutoWidthTotals);
}

// Default font, column order, ADDCOLS, ADDWIDTH and TEXTSPLIT keys set the run form and the
// part at once.
TEST(FontAndSplitKeys, StoreTheirSettings) {
  TRunFixture f;
  f.Run("-DefFont Arial -DefSize 10.5 -DefStyle BI -TextSplit \"\" Wrap");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  EXPECT_EQ(FromDStr(f.RF->DefFontName), "Arial");
  EXPECT_EQ(f.RF->DefFontSize, 21);
  EXPECT_TRUE(f.RF->DefFontStyle.Contains(dfsBold));
  EXPECT_TRUE(f.RF->DefFontStyle.Contains(dfsItalic));
  EXPECT_EQ(f.RF->CurPart->TextSplitLimit, 2147483647);  // an empty limit: none
  EXPECT_EQ(f.RF->CurPart->TextSplitType, cstWrap);
  EXPECT_TRUE(f.RF->CurPart->AddUnlistedCols);
  EXPECT_FALSE(f.RF->CurPart->StretchCols);
  f.Run("-ColOrder \"A.B,A.A\" AddCols No -AddWidth A.A 2 -KeyFields A.A -NoKeyFields A.B");
  EXPECT_EQ(f.RF->ColumnOrderText, "A.B,A.A");
  EXPECT_FALSE(f.RF->CurPart->AddUnlistedCols);
  EXPECT_TRUE(f.RF->CurPart->StretchCols);
  ASSERT_EQ(f.RF->CurPart->ColKeys.size(), 3u);  // kept for the packing and the widths
  EXPECT_EQ(f.RF->CurPart->ColKeys[2].Key, keyNoKeyFields);
  f.Run("-DefSize x -TextSplit 40 Odd");
  EXPECT_EQ(f.RF->DefFontSize, 21);  // no number: the size stays
  EXPECT_EQ(f.RF->CurPart->TextSplitLimit, 40);
  EXPECT_EQ(f.RF->CurPart->TextSplitType, cstNone);
}

TEST_F(ColSetup, ALayerBoundKeyWithoutMaskAppliesNowhere) {
  Setup("", [&] { F.RF->CurPart->ColKeys.push_back({keyColor, 0, {ToDStr("*"), ToDStr("Red")}}); });
  EXPECT_EQ(Col("S")->BodyProp.FontColor, DefaultCellProp.FontColor);
  EXPECT_EQ(Col("S")->BodyProp.HAlign, haLeft);
}

// The first PACK definition naming a column becomes the column's own (its texts compiled, the
// column its owner); IFMORELINES gives the column its last rule of each kind.
TEST_F(ColSetup, PackDefinitionsAndSeparatorRulesReachTheirColumns) {
  Setup("-Pack \"A.XXXX,A.Y\" Sum Start \"(\" Format \"<[A.S]>\" -Pack * Between 1 \",\" "
        "-IfMoreLines * VerSep 2 \"=\" \"-\" -IfMoreLines A.S HorSep 1 \"!\" \"?\" VerSep 3 \"~\" \"\"");
  for (const char* name : {"XXXX", "Y"}) {
    SCOPED_TRACE(name);
    TCol* c = Col(name);
    ASSERT_TRUE(c->IsPacked);
    EXPECT_EQ(c->PackField.Form, ftSum);
    EXPECT_EQ(c->PackField.OwnerCol, c);
    EXPECT_NE(c->PackField.StartText, nullptr);
    EXPECT_NE(c->PackField.ItemFormat, nullptr);
    EXPECT_EQ(c->PackField.FinalText, nullptr);
  }
  EXPECT_TRUE(Col("S")->IsPacked);
  EXPECT_EQ(Col("S")->PackField.Form, ftFirst);
  EXPECT_TRUE(Col("S")->PackField.BuildText);
  EXPECT_EQ(Col("Y")->MoreLinesSeps, 2);
  EXPECT_EQ(Col("Y")->MoreLinesSides, TCol::NoMoreLinesRule);
  EXPECT_EQ(Col("S")->MoreLinesSides, 1);
  EXPECT_EQ(Col("S")->AltRightSide, "?");
  EXPECT_EQ(Col("S")->MoreLinesSeps, 3);
  EXPECT_EQ(Col("S")->MoreLinesTop, "~");
  TCol* y = Col("Y");
  auto* copy = static_cast<TCol*>(F.RF->CurPart->Cols->TCollection::Add());
  copy->Assign(y);
  EXPECT_EQ(copy->PackField.OwnerCol, copy);
}

// Column order of a list of one row, as a built text report shows it (the cell texts of the one
// row): the columns A, B, C, D of one record, and numbering columns (PP) that come first unless the list names them.
TEST(ColumnOrder, BuiltReportsShowTheOrder) {
  struct Case {
    const char* keys;
    const char* row;
  };
  const Case cases[] = {
      {"", "a b c d"},
      {"-ColOrder \"C,*,A\"", "c b d a"},
      {"-ColOrder \"C,A\"", "c a b d"},
      {"-ColOrder \"C,A\" AddCols Off", "c a"},
      {"-ColOrder \"C,*,A\" AddCols Off", "c b d a"},  // a star keeps the unlisted ones
      {"-ColOrder \"*,B\"", "a c d b"},
      // unknown items (a field, a source, an empty one) are skipped without leaving a gap; a
      // column already placed stays where it was put first; references of any case and blanks
      {"-ColOrder \"X, C ,Z.A,,c,a.b\"", "c b a d"},
      {"-ColOrder \"X\" AddCols Off", ""},
      {"-PP 0", "1 a b c d"},
      {"-PP 0 -ColOrder \"C,*\"", "1 c a b d"},
      {"-PP 0 -ColOrder \"C\" AddCols Off", "1 c"},
      {"-PP 0 -ColOrder \"C,@.PP0,*\"", "c 1 a b d"},
      {"-PP 0 -ColOrder \"B,PP0\" AddCols Off", "b 1"},
      // N (1) first; PP1 (0: no level 1) where the list puts it
      {"-PP 0 Name N -PP 1 -ColOrder \"D,PP1\"", "1 d 0 a b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    test::TTempDir dir;
    TRunFixture f;
    f.Run("-RepFormat Text -File " + (dir / "out.txt") + " -RepQ \"\" Fields \"A,B,C,D\" Vals \"a,b,c,d\" " +
          c.keys + " -Width * 2 -RepBuild");
    ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
    std::ifstream in(dir / "out.txt", std::ios::binary);
    std::string out(std::istreambuf_iterator<char>(in), {});
    // the cells' texts, whatever their widths
    std::string words;
    for (const char ch : out)
      if (ch != ' ' && ch != '\r' && ch != '\n') words += ch;
      else if (!words.empty() && words.back() != ' ') words += ' ';
    while (!words.empty() && words.back() == ' ') words.pop_back();
    EXPECT_EQ(words, c.row) << out;
  }
}

// ADDCOLS Off leaves the unlisted columns out for good (their saved presence too); the part keeps
// how many numbering columns went first; the run form's list stays as written.
TEST(ColumnOrder, UnlistedColumnsLeftOutAndNumberingCounted) {
  TRunFixture f;
  f.Run("-RepQ \"\" Fields \"A,B,C\" -PP 0 -PP 1 -ColOrder \"C,PP1\" AddCols Off");
  ASSERT_TRUE(f.Errors().empty()) << f.Errors()[0];
  TReportPart* part = f.RF->CurPart;
  bool hasTotal = false;
  AddSourceColumns(f.RF, 0, part->Datas->GetItem(0), hasTotal);
  AddSourceColumns(f.RF, -1, nullptr, hasTotal);
  ApplyColumnOrder(f.RF, part);
  std::string order;
  for (int i = 0; i < part->Cols->Count(); ++i) {
    const TCol* c = part->Cols->GetItem(i);
    order += std::string(1, c->Alias) + "." + FromDStr(c->FieldName) + (c->Exists ? "" : "-") +
             (c->SavedExists ? "" : "-") + " ";
  }
  EXPECT_EQ(order, "@.PP0 A.C @.PP1 A.A-- A.B-- ");
  EXPECT_EQ(part->NumberingColsFirst, 1);
  EXPECT_EQ(FromDStr(f.RF->ColumnOrderText), "C,PP1");
}

}  // namespace
}  // namespace qor
