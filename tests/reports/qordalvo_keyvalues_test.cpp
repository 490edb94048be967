/*
 * Checks how the words of report keys become typed values, how column references and column lists
 * are taken apart, and how built reports are tracked and deleted. The conversion tests call free
 * functions and pin the result for unknown or empty input as well as for known words. The report
 * test works on real files in a temporary folder that its fixture creates and removes. It follows
 * one list from a null pointer through adding, choosing the current report and copying to
 * deletion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/variant.h"
#include "reports/language/qordalvo_keyvalues.h"
#include "reports/language/qordalvo_outclasses.h"
#include "reports/language/qordalvo_types.h"

namespace qor {
namespace {

// Words are matched without regard to case, and an unknown one gives a fallback value instead of
// an error. The fallback differs between conversions, so each is pinned separately.
TEST(DalvoKeyValues, WordConversions) {
  EXPECT_EQ(StrToHAlign("center"), haCenter);
  EXPECT_EQ(StrToHAlign("middle"), haNoSet);
  EXPECT_EQ(StrToVAlign("Bottom"), vaBottom);
  EXPECT_EQ(StrToVAlign(""), vaNoSet);
  THAlign h = haNone;
  TVAlign v = vaNone;
  // Only the recognised direction is written: "middle" is a vertical word, so h keeps the haNone
  // it was given above.
  EXPECT_TRUE(StrToHVAlign("middle", h, v));
  EXPECT_EQ(h, haNone);
  EXPECT_EQ(v, vaMiddle);
  EXPECT_FALSE(StrToHVAlign("up", h, v));
  EXPECT_EQ(StrToAlignment("right", dtaCenter), dtaRightJustify);
  // "top" is no horizontal word, so the caller's default comes back.
  EXPECT_EQ(StrToAlignment("top", dtaCenter), dtaCenter);
  EXPECT_EQ(StrToRepColor("255"), 255);
  EXPECT_EQ(StrToRepColor("red"), 255);
  // Red is the lowest byte, then green, then blue; that is also why "red" equals 255.
  EXPECT_EQ(StrToRepColor("SkyBlue"), 166 | (202 << 8) | (240 << 16));
  EXPECT_EQ(StrToRepColor("-7"), -7);
  EXPECT_EQ(StrToRepColor("pink"), NoRepColor);
  EXPECT_EQ(StrToRowHideType("delifcanthide"), rhtDelIfCantHide);
  EXPECT_EQ(StrToRowHideType("none"), rhtNone);
  EXPECT_EQ(StrToRowExistKind("Visible"), rekVisible);
  EXPECT_EQ(StrToLineStyle("thinspacethickspacethin"), lsThinSpaceThickSpaceThin);
  EXPECT_EQ(StrToLineStyle("solid"), lsSolid);
  EXPECT_EQ(StrToLineStyle(""), lsNone);
  int offset = -1;
  EXPECT_EQ(StrToGroupLayer("TTOTAL+2", offset), glTTotal);
  EXPECT_EQ(offset, 2);
  // A malformed offset becomes 0 without spoiling the layer.
  EXPECT_EQ(StrToGroupLayer("body+x", offset), glBody);
  EXPECT_EQ(offset, 0);
  // The offset is read even when the layer is unknown, so a caller must look at the layer and not
  // at the offset.
  EXPECT_EQ(StrToGroupLayer("nowhere+3", offset), glNone);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(StrToRestoreValKind("onlyforward"), rvkOnlyForward);
  EXPECT_EQ(StrToRestoreValKind("always"), rvkAllways);
  EXPECT_EQ(StrToWrap("wrap"), wWrap);
  EXPECT_EQ(StrToWrap("cut"), wNoWrap);
  EXPECT_EQ(StrToCellSplitType("Break"), cstBreak);
  EXPECT_EQ(StrToCellSplitType("x"), cstNone);
  // Starts as the opposite of the first expected result, and the second call expects another
  // change, so both writes are visible.
  bool hide = true;
  EXPECT_EQ(StrToRowSpanType("span", hide), rstSpan);
  EXPECT_FALSE(hide);
  EXPECT_EQ(StrToRowSpanType("HideTextAndBorders", hide), rstHideText);
  EXPECT_TRUE(hide);
  EXPECT_EQ(StrToRowSpanType("merge", hide), rstNone);
  EXPECT_EQ(FieldTypeOfWord("date"), ftDateTime);
  EXPECT_EQ(FieldTypeOfWord("Boolean"), ftBoolean);
  EXPECT_EQ(FieldTypeOfWord("money"), ftString);
  bool found = false;
  EXPECT_EQ(FieldTypeOfLetter("float", found), ftFloat);
  EXPECT_TRUE(found);
  // ftString is also the fallback, so only found tells a recognised type from a missing one.
  EXPECT_EQ(FieldTypeOfLetter("", found), ftString);
  EXPECT_FALSE(found);
  EXPECT_TRUE(IsTrueWord("Yes"));
  // The two tests are not opposites: IsTrueWord needs a word it knows and refuses "1", while
  // IsNotFalseWord refuses only known false words and lets "maybe" through.
  EXPECT_FALSE(IsTrueWord("1"));
  EXPECT_FALSE(IsNotFalseWord("n"));
  EXPECT_FALSE(IsNotFalseWord("0"));
  EXPECT_TRUE(IsNotFalseWord("maybe"));
  EXPECT_STREQ(BoolToXMLText(false), "false");
}

TEST(DalvoKeyValues, ReportFormatsByWordAndExtension) {
  // The word "excel" selects rtHExcel, whereas the extension .xls below gives rtExcel.
  EXPECT_EQ(RepTypeOfWord("excel"), rtHExcel);
  EXPECT_EQ(RepTypeOfWord("EXCEL"), rtHExcel);
  EXPECT_EQ(RepTypeOfWord("HExcel"), rtHExcel);
  EXPECT_EQ(RepTypeOfWord("FlatODS"), rtFlatODS);
  // This format is reached through the extension .rep but not by its word.
  EXPECT_EQ(RepTypeOfWord("Dalvo"), rtNone);
  EXPECT_EQ(RepTypeOfWord("pdf"), rtNone);
  EXPECT_EQ(RepTypeOfExt("/tmp/rep.htm"), rtHTML);
  EXPECT_EQ(RepTypeOfExt("REP.XLS"), rtExcel);
  EXPECT_EQ(RepTypeOfExt("a.rep"), rtDalvo);
  EXPECT_EQ(RepTypeOfExt("a.xlsx"), rtNone);
  // A dot in a folder name does not count as the start of an extension.
  EXPECT_EQ(RepTypeOfExt("dir.txt/noext"), rtNone);
  // 10 mm are 10 * 1440 / 25.4 = 566.9 twips, and the fraction is dropped.
  EXPECT_EQ(MmToTwips("10"), 566);
  // The text must be a whole number of millimetres.
  EXPECT_THROW(MmToTwips("1.5"), EConvertError);
  // Past the 32-bit range the twips are held at its ends.
  EXPECT_EQ(MmToTwips("1000000"), 56692913);
  EXPECT_EQ(MmToTwips("2147483647"), INT32_MAX);
  EXPECT_EQ(MmToTwips("-2147483648"), INT32_MIN);
}

// Numbers start at 1 and at most two letters are produced: 26 + 26 * 26 = 702 is "ZZ", and 703
// gives an empty string, as do zero and negative numbers.
TEST(DalvoKeyValues, ColumnLetters) {
  struct Case {
    int n;
    const char* letters;
  } cases[] = {{0, ""}, {-3, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnLetters(c.n), c.letters) << c.n;
    // An empty string does not convert back to its number, so those rows skip the return trip.
    if (*c.letters) {
      EXPECT_EQ(LettersToColNum(c.letters, -1), c.n);
    }
  }
  EXPECT_EQ(LettersToColNum("aa", -1), 27);
  EXPECT_EQ(LettersToColNum("A1", -1), -1);
  EXPECT_EQ(LettersToColNum("", -1), -1);
  // Twelve letters would far exceed the int range; the default comes back, not a wrapped number.
  EXPECT_EQ(LettersToColNum("ZZZZZZZZZZZZ", -1), -1);
}

TEST(DalvoKeyValues, ColumnReferences) {
  // Everything is raised to upper case except the option's value, which is kept as written. The
  // option is split at its first equals sign, so the value may contain another.
  TColRef r = ParseColRef("2~Head:b.sum?opt=a=b");
  EXPECT_EQ(r.Prefix, "2");
  EXPECT_EQ(r.Kind, "HEAD");
  EXPECT_EQ(r.Source, "B");
  EXPECT_EQ(r.Field, "SUM");
  EXPECT_EQ(r.OptName, "OPT");
  EXPECT_EQ(r.OptValue, "a=b");
  r = ParseColRef("name");
  // A reference without a source belongs to source A.
  EXPECT_EQ(r.Source, "A");
  EXPECT_EQ(r.Field, "NAME");
  DStr src, field;
  // False means that no source was written; src is still filled with the default A.
  EXPECT_FALSE(SplitSourceField("X", src, field));
  EXPECT_EQ(src, "A");
  EXPECT_TRUE(SplitSourceField("C.Y", src, field));
  EXPECT_EQ(field, "Y");
  EXPECT_TRUE(SameColRef("a.x?F=1", "A.X?f=1"));
  EXPECT_FALSE(SameColRef("a.x", "b.x"));

  EXPECT_TRUE(ColRefMatches(0, 5, "A", "x", "X"));
  // The same plain reference matches when the first argument is 0 but not when it is -2; the line
  // below matches -2 through the prefix "l~".
  EXPECT_FALSE(ColRefMatches(-2, 5, "A", "x", "X"));
  EXPECT_TRUE(ColRefMatches(-2, 5, "B", "l~b.sum", "SUM"));
  // A numeric prefix is compared with the second argument: 5 matches here although the first is 3,
  // and the next line fails because the second is 4.
  EXPECT_TRUE(ColRefMatches(3, 5, "A", "5~a.x", "X"));
  EXPECT_FALSE(ColRefMatches(0, 4, "A", "5~a.x", "X"));
  EXPECT_FALSE(ColRefMatches(0, 5, "A", "q~a.x", "X"));

  bool include = false;
  // The result is a position counted from 1. B.SUM fits both entries, and the later one decides:
  // position 2, excluded by its minus sign. A.SUM fits only the star, so it gets position 1 and is
  // included.
  EXPECT_EQ(FindInColRefList(0, 1, "B", include, "*, -B.SUM", "SUM"), 2);
  EXPECT_FALSE(include);
  EXPECT_EQ(FindInColRefList(0, 1, "A", include, "*, -B.SUM", "SUM"), 1);
  EXPECT_TRUE(include);
  EXPECT_EQ(FindInColRefList(0, 1, "A", include, "A.Y, a.x", "X"), 2);
  EXPECT_EQ(FindInColRefList(0, 1, "A", include, "A.Y", "X"), -1);
  EXPECT_EQ(FindInColRefList(0, 1, "A", include, "", "X"), -1);
}

// A semicolon starts the next group and a comma stays in the current one. The brackets hold cells
// and rows, by default one cell and all rows to the end. A cross prefix gives its number; the
// unreadable one in "cross:x" gives 1 with an empty item, and an item without the prefix gives -1.
TEST(DalvoKeyValues, ColumnOrderListItems) {
  const DStr list = "A.X(2|TOEND);B.Y , Cross:2:A.S (1|3),cross:x,*";
  // pos is the cursor, counted from 1 and moved on by each call; group is carried along as well.
  int pos = 1, group = 0, cells = 0, rows = 0, cross = 0;
  DStr item;
  struct Step {
    const char* item;
    int group, cells, rows, cross;
  } steps[] = {{"A.X", 0, 2, ColListRowsToEnd, -1},
               {"B.Y", 1, 1, ColListRowsToEnd, -1},
               {"A.S", 1, 1, 3, 2},
               {"", 1, 1, ColListRowsToEnd, 1},
               {"*", 1, 1, ColListRowsToEnd, -1}};
  // The variables are shared by all steps, so the rows also show that cells, rows and cross are
  // set anew: cells falls from 2 to 1 after A.X, and rows returns from 3 after A.S.
  for (const Step& s : steps) {
    ASSERT_TRUE(NextColListItem(list, pos, group, cells, rows, cross, item));
    EXPECT_EQ(item, s.item);
    EXPECT_EQ(group, s.group) << s.item;
    EXPECT_EQ(cells, s.cells) << s.item;
    EXPECT_EQ(rows, s.rows) << s.item;
    EXPECT_EQ(cross, s.cross) << s.item;
  }
  EXPECT_FALSE(NextColListItem(list, pos, group, cells, rows, cross, item));
  // A position before the start ends the list in the same way as one past its end.
  pos = -4;
  EXPECT_FALSE(NextColListItem(list, pos, group, cells, rows, cross, item));
  pos = 1;
  EXPECT_FALSE(NextColListItem("", pos, group, cells, rows, cross, item));
}

TEST(DalvoTypes, CellPropsTablesAndUnits) {
  TCellProp a = DefaultCellProp, b = DefaultCellProp;
  EXPECT_TRUE(SameCellProp(a, b));
  // The auxiliary text and the field type take no part in the comparison.
  b.AuxText = "carried";
  b.CellFieldType = ftFloat;
  EXPECT_TRUE(SameCellProp(a, b));
  b.FontStyle.Include(dfsBold);  // the style counts only when set
  EXPECT_TRUE(SameCellProp(a, b));
  b.FontStyleSet = true;
  EXPECT_FALSE(SameCellProp(a, b));
  b = DefaultCellProp;
  // Zero has to stay distinct from the unset value -32768, or a cell explicitly set to no rotation
  // would look untouched.
  b.Rotation = 0;  // a real rotation, not the unset value
  EXPECT_FALSE(SameCellProp(a, b));
  b = DefaultCellProp;
  b.Borders.Widths.Bottom = 10;
  EXPECT_FALSE(SameCellProp(a, b));
  EXPECT_EQ(a.Rotation, -32768);
  EXPECT_EQ(a.SplitLimit, 0x7FFFFFFF);
  EXPECT_EQ(a.Borders.Colors[2], NoRepColor);
  EXPECT_EQ(UnsetMargins.LeftTop(), 0xFFFFFFFFu);

  EXPECT_EQ(static_cast<int>(bs81), 70);
  EXPECT_EQ(BitSomethingOf(81), bs81);
  EXPECT_EQ(BitSomethingOf(100), bs100);
  EXPECT_EQ(TSetOfBit().size(), 90u);
  // Pins the ordinals: a member inserted earlier in one of these enumerations would shift them.
  EXPECT_EQ(static_cast<int>(glNone), 11);
  EXPECT_EQ(static_cast<int>(rstNoSet), 3);
  EXPECT_EQ(static_cast<int>(proAllowScenarios), 20);

  EXPECT_STREQ(PaperSizes[3].Name, "A4");
  EXPECT_EQ(PaperSizes[3].Code, 9);
  EXPECT_EQ(RepTypeProps[rtExcel].SelectedType, rtHExcel);
  EXPECT_STREQ(RepTypeProps[rtFlatODS].NamingWord, "FlatODS");
  // One inch is 1440 twips and one character 100 twips, hence 14.4 characters to the inch. The
  // columns run character, twip, point, millimetre, centimetre, inch.
  const double charRow[] = {1, 100, 5, 1.7638888888888888, 0.1763888888888889, 0.06944444444444445};
  const double inchRow[] = {14.4, 1440, 72, 25.4, 2.54, 1};
  for (int to = 0; to < MeasUnitCount; ++to) {  // the literals exactly, to the last place
    EXPECT_EQ(MeasureUnitFactors[muChar][to], charRow[to]) << to;
    EXPECT_EQ(MeasureUnitFactors[muInch][to], inchRow[to]) << to;
  }
  // 1 character at 120 twips in millimetres.
  EXPECT_NEAR(120 * MeasureUnitFactors[muTwip][muMM], 2.1166666666666667, 1e-12);
  EXPECT_STREQ(MeasureUnits[muCM], "CM");
  EXPECT_TRUE(NullValue().IsNull());
}

// Gives each test an empty folder tree; the process number in its name keeps test processes
// running side by side apart. TearDown also runs after a failed assertion, so nothing stays on
// disk.
class DalvoReports : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qor_reports_" + std::to_string(GetProcessID()));
    std::filesystem::create_directories(dir / "sheets");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(DalvoReports, BuiltReportsListAndDeletion) {
  // The list starts as a null pointer, which the two queries below accept; adding the first report
  // creates it.
  TReports* reports = nullptr;
  EXPECT_EQ(NextReportNum(reports), 1);
  EXPECT_EQ(LastReport(reports), nullptr);
  // A folder named with letters outside Windows-1251: the names reach the disk as given.
  std::string f1 = (dir / "józef" / "r1.html").string(), f2 = (dir / "Отчёт日本.xls").string();
  std::string sheet = (dir / "sheets" / "s1.htm").string();
  std::filesystem::create_directories(dir / "józef");
  // The files must really exist, because the deletion is checked on disk at the end.
  for (const std::string& f : {f1, f2, sheet}) WriteFileText(f, "x");
  AddReport(reports, f1, "", "Отчет", false, rtHTML);
  AddReport(reports, f2, "", "second", true, rtHExcel);
  // Names the companion folder of the last report, the second one; the sheet is then added to that
  // same report, which makes two files with its main one.
  reports->SetLastDir((dir / "sheets").string());
  reports->AddFileToLast(sheet);
  EXPECT_EQ(NextReportNum(reports), 3);
  EXPECT_EQ(reports->Last()->Files->GetCount(), 2);
  // Shown reports only: the first one is not shown, so the second becomes current.
  EXPECT_EQ(reports->OpenableAt(0), reports->GetItem(1));
  EXPECT_EQ(reports->OpenableAt(1), nullptr);
  EXPECT_EQ(reports->OpenableAt(-1), nullptr);
  EXPECT_EQ(reports->GetItem(-1), nullptr);  // outside the list: none
  EXPECT_EQ(reports->GetItem(5), nullptr);
  // The list holds UTF-8 names, so the platform's case-insensitive search finds either spelling.
  EXPECT_EQ(reports->GetItem(1)->Files->IndexOf((dir / "ОТЧЁТ日本.XLS").string()), 0);
  EXPECT_EQ(reports->CurrentOpenable(), 1);
  std::string file;
  TRepType type = rtNone;
  reports->CurrentFile(file, type);
  EXPECT_EQ(file, f2);
  EXPECT_EQ(type, rtHExcel);

  // The copy is compared down to its file names and then freed, while the original goes on being
  // used for the deletion below.
  TReports* copy = New<TReports>();
  copy->Assign(reports);
  EXPECT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->CurrentIndex, 1);
  EXPECT_EQ(copy->GetItem(1)->Files->Get(1), sheet);
  EXPECT_EQ(copy->GetItem(0)->Title, "Отчет");
  EXPECT_EQ(copy->GetItem(0)->Files->Get(0), f1);
  copy->Free();

  // A foreign file in the companion folder keeps it: the deletion is reported as incomplete.
  WriteFileText((dir / "sheets" / "foreign.txt").string(), "y");
  // The reports stay in the list after deletion so that their states can be read. The second is
  // only retTryDel although both its listed files are gone: the foreign file keeps the folder.
  EXPECT_FALSE(reports->DeleteAll());
  EXPECT_EQ(reports->GetItem(0)->State, retDel);
  EXPECT_EQ(reports->GetItem(1)->State, retTryDel);
  EXPECT_FALSE(FileExists(f1));
  EXPECT_FALSE(FileExists(f2));
  EXPECT_FALSE(FileExists(sheet));
  reports->Free();
}

TEST(DalvoInputParams, SubValues) {
  TInputParams* params = New<TInputParams>();
  // A bar separates the pairs, and a caret before it makes it part of the value, so C reads as
  // "x|y". Names are found without regard to case, and an unknown one gives the caller's default.
  TInputParam* p = params->AddParam("KIND", "A=1|B=2|C=x^|y");
  EXPECT_EQ(p->SubValue("B", "none"), "2");
  EXPECT_EQ(p->SubValue("b", "none"), "2");
  EXPECT_EQ(p->SubValue("C", "none"), "x|y");
  EXPECT_EQ(p->SubValue("D", "none"), "none");
  EXPECT_EQ(params->GetItem(0)->Name, "KIND");
  params->Free();
}

}  // namespace
}  // namespace qor
