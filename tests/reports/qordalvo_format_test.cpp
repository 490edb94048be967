// Format strings: the syntax, every command with literal and nested arguments, binding to
// sources, columns and variables, the errors and the registry that owns the compiled lists.

#include <gtest/gtest.h>

#include <fstream>

#include "dalvo_fixtures.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_libval.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_data.h"
#include "reports/model/qordalvo_repclasses.h"
#include "reports/output/qordalvo_format.h"

namespace qor {
namespace {

using test::TRunFixture;

struct FormatFixture : ::testing::Test {
  TRunFixture F;
  TDalvoData* A = nullptr;
  TDalvoData* Spr = nullptr;

  void SetUp() override {
    A = F.RF->CurPart->Datas->AddNamed("A", rdtHandle);
    A->Fields->AddField("NAME", ftString, 20);
    A->Fields->AddField("N", ftInteger, 4);
    A->Fields->AddField("SUMMA", ftFloat, 8);
    A->AddRecordValues(ToDStr("Ёжик,3,12.5"));
    A->AddRecordValues(ToDStr("a<b&c,10,7"));
    A->Open();
    A->First();
    Spr = F.RF->OpenDatas->AddNamed("SPR", rdtHandle);
    Spr->Fields->AddField("ID", ftInteger, 4);
    Spr->Fields->AddField("NAME", ftString, 20);
    for (const char* v : {"1,один", "5,пять", "7,семь"}) Spr->AddRecordValues(ToDStr(v));
    Spr->Open();
    Spr->First();
    F.RF->Pars->Defs->SetDef("X", ToDStr("икс"), true, vkUser);
    F.RF->Pars->Defs->SetDef("EMPTY", "", true, vkUser);
    F.RF->Pars->Defs->SetDef("SRC", "A.NAME", true, vkUser);
  }

  // Compiled, bound and evaluated with page width 30, column width 12, cell width 7.
  std::string Eval(const std::string& text, bool escape = false, bool alt = false) {
    TFormatCommands* l = CompileFormatString(ToDStr(text), F.RF, escape, false, alt, true, false);
    if (!l) return "<nil>";
    l->Bind();
    std::string r = FromDStr(l->Evaluate(30, 12, 7, false, nullptr, -1));
    ReleaseFormatCommands(l);
    return r;
  }

  // The messages of the errors a format string reports (the run stops at the first).
  std::vector<std::string> ErrorsOf(const std::string& text) {
    try {
      Eval(text);
    } catch (const EAbort&) {
    }
    return F.Errors();
  }
};

TEST_F(FormatFixture, SyntaxEdgeCases) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"abc", "abc"},
      {"[XYZ;a]", "[XYZ;a]"},         // no command word: literal
      {"[L5]", "[L5]"},               // too few arguments: literal, brackets included
      {"a]b;c", "a]b;c"},             // outside any command
      {"]x", "]x"},
      {";x", ";x"},
      {"[L5;a;b]", "a;b  "},          // the last argument keeps its ";"
      {"\\[x\\]", "[x]"},             // escaped brackets
      {"a\\;b", "a;b"},
      {"\\a", "\\a"},                 // an escape before a letter stays
      {"ab\\", "ab\\"},               // a trailing escape stays
      {"\\\\", "\\"},
      {"[l3;x]", "x  "},              // the word without regard to case
      {"[TRIM x]", "[TRIM x]"},       // T with one argument: literal
      {"[R5;[L2;a]]", "   a "},
      {"[R4;[+ab]]x", "  ABx"},
      {"[L3;a", "[L3;a"},             // open at the end
      {"x[L3;[+a]", "x[L3;A"},        // the finished nested command stays a command
      {"[L3;a]]", "a  ]"},
      {"[L2;a][R2;b]", "a  b"},
      {"[L2;a;b;c]x", "a;x"},       // cut to the width
      {"[RIGHT2;[L2;x]", "[RIGHT2;x "},
      {"[Q[L2;a]]", "[Qa ]"},
      {"[T[*A.N];abcdef]", "abc"},    // the width from a field
      {"Ёж [+ёж]", "Ёж ЁЖ"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.want) << c.text;
  EXPECT_EQ(Eval(""), "<nil>");
  EXPECT_EQ(EvaluateFormatString("", F.RF, false, 0, 0, -1, false, false), "");
  // The alternative table: "^" escapes and "\" is text.
  EXPECT_EQ(Eval("^[x^]", false, true), "[x]");
  EXPECT_EQ(Eval("\\[L2;a]", false, true), "\\a ");
}

// Texts from scripts and data are outside text: deep nesting, long runs of brackets, huge widths
// and stray bytes compile and evaluate without harm.
TEST_F(FormatFixture, HostileTextsCompileAndEvaluateSafely) {
  const int deep = 20000;
  EXPECT_EQ(Eval(std::string(static_cast<std::size_t>(deep), '[') + "x"), std::string(deep, '[') + "x");
  std::string nested;
  for (int i = 0; i < deep; ++i) nested += "[+";
  nested += "a";
  nested += std::string(static_cast<std::size_t>(deep), ']');
  EXPECT_EQ(Eval(nested), "A");
  std::string open;
  for (int i = 0; i < deep; ++i) open += "[L1;";
  EXPECT_EQ(Eval(open + "q"), open + "q");  // none closed: all literal
  EXPECT_EQ(Eval(std::string(static_cast<std::size_t>(deep), ']') + std::string(deep, ';')),
            std::string(deep, ']') + std::string(deep, ';'));
  EXPECT_EQ(Eval("[L1;a" + std::string(static_cast<std::size_t>(deep), ';')), "[L1;a" + std::string(deep, ';'));
  EXPECT_EQ(Eval("[L3;a" + std::string(static_cast<std::size_t>(deep), ';') + "]"), "a;;");
  // A width beyond any page is cut to 100000 characters.
  EXPECT_EQ(Eval("[L2000000000;x]").size(), 100000u);
  EXPECT_EQ(Eval("[M2000000000;ab]").size(), 100000u);
  EXPECT_EQ(Eval("[W2000000000;w;L;-;x]").size(), 100000u);
  F.RF->Pars->Defs->SetDef("BIG", "2000000000", true, vkUser);
  EXPECT_EQ(Eval("[R[?2000000000];x]").size(), 100000u);
  EXPECT_EQ(Eval("[L-5;x]"), "");
  EXPECT_EQ(Eval("[RIGHT2000000000;abc]"), "abc");
  EXPECT_EQ(Eval("[MID2000000000;2000000000;abc]"), "");
  // Every byte value passes through.
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(FromDStr(EvaluateFormatString(DStr(bytes.begin(), bytes.end()), F.RF, false, 0, 0, -1, false, false))
                .empty(),
            false);
}

TEST_F(FormatFixture, ALiteralWidthThatIsNoNumberStopsTheCompilation) {
  try {
    Eval("[TRIM x;y]");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("RIM x"), std::string::npos) << e.what();
  }
}

TEST_F(FormatFixture, EveryCommandWithLiteralAndNestedArguments) {
  const std::string koi = FromDStr(RecodeStr(ToDStr("Ёж"), StrToEncodingToEncoding("ANSI2KOI8R")));
  struct {
    const char* text;
    std::string want;
  } cases[] = {
      {"[TRIML  a ]", "a "},
      {"[TRIMR a ]", " a"},
      {"[TRIMA a ]", "a"},
      {"[TRIMA[L4;a]]", "a"},
      {"[IFEMPTY;yes;no]", "yes"},
      {"[IFEMPTY ;yes;no]", "no"},  // a blank is not empty
      {"[IFEMPTY[=EMPTY];yes;no]", "yes"},
      {"[IFEMPTY[=X];yes;[+no]]", "NO"},
      {"[ISNULL;rep]", "rep"},
      {"[ISNULLv;rep]", "v"},
      {"[ISNULL[=EMPTY];[=X]]", "икс"},
      {"[RIGHT10;abc]", "abc"},
      {"[RIGHT2;abc]", "bc"},
      {"[RIGHT0;abc]", ""},
      {"[RIGHT[*A.N];abcdef]", "def"},
      {"[MID2;2;abcd]", "bc"},
      {"[MID0;2;abcd]", "ab"},
      {"[MID9;2;abcd]", ""},
      {"[CONV ANSI2KOI8R ;Ёж]", koi},
      {"[T3;abcdef]", "abc"},
      {"[L4;ab]", "ab  "},
      {"[C4;ab]", " ab "},
      {"[R4;ab]", "  ab"},
      {"[M5;ab]", "ababa"},
      {"[M3;[=X]]", "икс"},
      {"[TT;abcdefghijklmnopq]", "abcdefghijkl"},  // column width 12
      {"[LC;ab]", "ab     "},                       // cell width 7
      {"[RP;x]", std::string(29, ' ') + "x"},      // page width 30
      {"[-ABC Ёж]", "abc ёж"},
      {"[+abc ёж]", "ABC ЁЖ"},
      {"[+[=X]]", "ИКС"},
      {"[.12,5]", "12.5"},
      {"[.-12]", "-12"},
      {"[.[*A.SUMMA]]", "12.5"},
      {"[E12;Name: ;Ivan]", "Name: Ivan"},
      {"[E10;Name: ;]", "Name: ____"},  // the caption counts in the fill-in line
      {"[A11;L;C;R]", "L    C    R"},
      {"[A5;[=EMPTY];x;]", "  x  "},
      {"[W10;n;R;-;short]|[&10;n]", "     short|----------"},
      {"[V3;v;L;*;abcdefg]|[&3;v]|[&3;v]|[&3;v]", "abc|def|g  |***"},
      {"[W8;n;c;=;[=X]]|[&8;n]", "  икс   |========"},
      {"[W[*A.N];n;L;.;one two three]|[&5;n]", "one|two  "},  // nested width
      {"[Pc]", ""},                                 // plain text output
      {"[F'Arial' B;text]", "text"},
      {"[=X]", "икс"},
      {"[=NOSUCH]", ""},
      {"[*A.NAME]", "Ёжик"},
      {"[*NAME]", "Ёжик"},
      {"[*a.name]", "Ёжик"},
      {"[*0.00:A.SUMMA]", "12,50"},  // the locale's separator in output,
      {"[*SPR.NAME?ID=5]", "пять"},
      {"[*SPR.NAME?ID=99]", ""},
      {"[*[=SRC]]", "Ёжик"},
      {"[?1+2]", "3"},
      {"[L4;[?2*3]]", "6   "},
      {"[FRAMEst;text]", "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.want) << c.text;
  EXPECT_TRUE(F.Errors().empty());
}

TEST_F(FormatFixture, MarkupOutputEscapesLiteralsAndData) {
  F.RF->RepType = rtHTML;
  EXPECT_EQ(Eval("[Pc]x"), "<Center>x");
  EXPECT_EQ(Eval("[Pr]"), "<p Align=Right>");
  // A plain text is escaped once; the static result of L once; the data of "*" too.
  EXPECT_EQ(Eval("a<b", true), "a&lt;b");
  EXPECT_EQ(Eval("x&[L2;<]", true), "x&amp;&lt; ");
  A->Next();
  EXPECT_EQ(Eval("[*A.NAME]", true), "a&lt;b&amp;c");
  EXPECT_EQ(Eval("[*[=SRC]]", true), "a&lt;b&amp;c");
  EXPECT_EQ(Eval("[*A.NAME]", false), "a<b&c");
  // F: the span of the style around the escaped text, the same for a literal and a nested style.
  F.RF->Pars->Defs->SetDef("ST", "'Arial' B", true, vkUser);
  const std::string span = Eval("[F'Arial' B;a<b]", true);
  EXPECT_NE(span.find("a&lt;b"), std::string::npos) << span;
  EXPECT_EQ(span.front(), '<');
  EXPECT_NE(span.find("Arial"), std::string::npos) << span;
  EXPECT_EQ(Eval("[F[=ST];a<b]", true), span);
  EXPECT_EQ(Eval("[F;a<b]", true), "a&lt;b");  // no style: the text alone
  F.RF->RepType = rtRTF;
  EXPECT_EQ(Eval("{x}[Pj]", true), "\\{x\\}\\qj ");
  EXPECT_EQ(Eval("[F'Arial' B;{x}]", true), Eval("[F[=ST];{x}]", true));
  EXPECT_NE(Eval("[F'Arial' B;{x}]", true).find("\\{x\\}"), std::string::npos);
}

// A text that is an RTF document of its own (markup mode with the wrapper): the styles' fonts and
// colours go into its own tables, never into the report's, and the whole is wrapped once.
TEST_F(FormatFixture, MarkupModeMakesAnRTFDocumentWithItsOwnTables) {
  F.RF->RepType = rtRTF;
  F.RF->Pars->Defs->SetDef("ST", "'Courier' I $FF0000", true, vkUser);
  const int reportColors = F.RF->Colors->Count();
  auto eval = [&](const char* text, bool markup, bool wrapper, int times = 1) {
    TFormatCommands* l = CompileFormatString(ToDStr(text), F.RF, true, markup, false, wrapper, false);
    l->Bind();
    std::string r;
    for (int i = 0; i < times; ++i) r = FromDStr(l->Evaluate(30, 12, 7, false, nullptr, -1));
    ReleaseFormatCommands(l);
    return r;
  };
  struct {
    const char* text;
    bool markup, wrapper;
    std::string want;
  } cases[] = {
      // Literal styles: the tables are built at compile time; font 0 is the run form's default.
      {"a{ [F'Arial' B $0000FF;x}][F'Arial' 12;y] b", true, true,
       "{\\rtf {\\colortbl\\red255\\green0\\blue0;}{\\fonttbl\\f0 Times;\\f1 Arial;}"
       "a\\{ {\\b\\f1\\cf0 x\\}}{\\f1\\fs24 y} b}"},
      // A nested style: its markup and the tables are made at evaluation.
      {"[F[=ST];z]!", true, true,
       "{\\rtf {\\colortbl\\red0\\green0\\blue255;}{\\fonttbl\\f0 Times;\\f1 Courier;}{\\i\\f1\\cf0 z}!}"},
      // No style command: nothing to wrap.
      {"[Pc]t", true, true, "\\qc t"},
      // Without the wrapper the text stands inside the report's document: the report's tables.
      {"[F'Arial' B;x]", true, false, "{\\b\\f0 x}"},
      {"[F'Arial' B;x]", false, true, "{\\b\\f0 x}"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.text, c.markup, c.wrapper), c.want) << c.text;
  // Evaluated per record, a nested style adds its font and colour once.
  EXPECT_EQ(eval("[F[=ST];z]", true, true, 3),
            "{\\rtf {\\colortbl\\red0\\green0\\blue255;}{\\fonttbl\\f0 Times;\\f1 Courier;}{\\i\\f1\\cf0 z}}");
  // The report's colour table did not gain the documents' colours.
  EXPECT_EQ(F.RF->Colors->Count(), reportColors);
  // HTML output has no RTF document: the span alone.
  F.RF->RepType = rtHTML;
  EXPECT_EQ(eval("[F'Arial' B;x]", true, true).find("{\\rtf"), std::string::npos);
}

TEST_F(FormatFixture, CaptionsAndColumnReferences) {
  TCol* col = F.RF->CurPart->Cols->Add();
  col->Alias = 'A';
  col->FieldName = "N";
  col->Caption = ToDStr("Кол-во");
  col->Value = Variant(41);
  EXPECT_EQ(Eval("[CAP A.N]"), "Кол-во");
  EXPECT_EQ(Eval("[*@.N]"), "41");
  TFormatCommands* l = CompileFormatString("[*A.N]", F.RF, false, false, false, true, false);
  l->Bind();
  EXPECT_EQ(FromDStr(l->Evaluate(0, 0, 0, true, nullptr, -1)), "41");  // prefers the column
  EXPECT_EQ(FromDStr(l->Evaluate(0, 0, 0, false, nullptr, -1)), "3");   // the source
  ReleaseFormatCommands(l);
  EXPECT_EQ(ErrorsOf("[CAP A.NOPE]"),
            std::vector<std::string>{"В форматированной строке не найдено поле A.NOPE"});
}

TEST_F(FormatFixture, ColumnValueTexts) {
  TCol* col = F.RF->CurPart->Cols->Add();
  col->FieldName = "V";
  col->NullText = ToDStr("нет");
  col->TrueText = ToDStr("да");
  col->FalseText = ToDStr("ложь");
  col->Replaces = {{Variant(7), ToDStr("семь")}, {Variant(std::string()), ToDStr("пусто")}};
  struct {
    TFieldType type;
    Variant value;
    const char* format;
    const char* want;
  } cases[] = {
      {ftInteger, Null(), "", "нет"},  // the Null test comes before the replacements
      {ftInteger, Variant(7), "", "семь"},
      {ftInteger, Variant(static_cast<long long>(1) << 40), "", "1099511627776"},
      {ftBoolean, Variant(true), "", "да"},
      {ftBoolean, Variant(false), "", "ложь"},
      // Without a format: 15 significant digits with the separator in force (the program's own
      // here), never through single precision.
      {ftFloat, Variant(1.0 / 3), "", "0,333333333333333"},
      {ftFloat, Variant(12345678.91), "", "12345678,91"},
      {ftFloat, Variant(0.1 + 0.2), "", "0,3"},
      {ftFloat, Variant(2.5), "0.000", "2,500"},
      {ftString, Variant(std::string("a")), "", "a"},
  };
  for (const auto& c : cases) {
    col->FieldKind = c.type;
    col->Value = c.value;
    EXPECT_EQ(FromDStr(ColValueText(F.RF, col, c.format, 0, -1)), c.want) << c.want;
  }
  col->FieldKind = ftDateTime;
  col->DateFormat = "dd.mm.yyyy";
  col->Value = Variant::FromDateTime(EncodeDate(2020, 12, 31));
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1)), "31.12.2020");
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "yyyy", 0, -1)), "2020");
}

// A body display format gives the cell's text, with the run form's current column pointed at the
// column while it runs (a reference to the column inside reads the plain text); a level gives the
// column's own total at that level.
TEST_F(FormatFixture, ColumnValueTextsByDisplayFormatAndByLevel) {
  TCol* col = F.RF->CurPart->Cols->Add();
  col->FieldName = "V";
  col->FieldKind = ftFloat;
  col->IsNumeric = true;
  col->Value = Variant(2.5);
  TCol* seen = nullptr;
  col->BodyProp.FormatSections = CompileFormatString("<[*@.V]>", F.RF, false, false, false, false, false);
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1, true)), "<2,5>");
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1)), "2,5");
  EXPECT_EQ(F.RF->CurCol, seen);  // given back
  ReleaseFormatCommands(col->BodyProp.FormatSections);
  col->TotalType = ttSum;
  F.RF->CurPart->Cols->AddRowToTotals(0, true, true);
  F.RF->CurPart->Cols->AddRowToTotals(0, true, true);
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1, false, 0, 2)), "5");
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1, false, -1, 2)), "2,5");  // no level: the value
  col->TotalType = ttNone;
  EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1, false, 0, 2)), "2,5");  // no total: the value
}

// A packed column's ready text is its body text, escaped once for the output format; a level
// still gives the total. Its items come unescaped from the column's formatter or from the item
// FORMAT, which reads the item as the column's value; the column's reference comes back.
TEST_F(FormatFixture, PackedTextsAndTheirItems) {
  TCol* col = F.RF->CurPart->Cols->Add();
  col->FieldName = "V";
  col->FieldKind = ftString;
  col->TotalType = ttCount;
  col->Value = Variant(std::string("a{b}"));
  F.RF->CurPart->Cols->AddRowToTotals(0, true, true);
  col->PackText = "x & <y>{z}";
  col->PackTextReady = true;
  const struct {
    TRepType type;
    const char* want;
  } cases[] = {{rtText, "x & <y>{z}"}, {rtHTML, "x &amp; &lt;y>{z}"}, {rtRTF, "x & <y>\\{z\\}"}};
  for (const auto& c : cases) {
    F.RF->RepType = c.type;
    EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1, true)), c.want);
    EXPECT_EQ(FromDStr(ColValueText(F.RF, col, "", 0, -1, false, 0, 1)), "1");
  }
  col->PackTextReady = false;
  TColPackFormatter fmt(F.RF, col, -1);
  EXPECT_EQ(FromDStr(fmt.Item(Variant(std::string("<&>")), nullptr)), "<&>");  // RTF: nothing to escape either
  F.RF->RepType = rtHTML;
  EXPECT_EQ(FromDStr(fmt.Item(Variant(std::string("<&>")), nullptr)), "<&>");
  col->NullText = "-";
  EXPECT_EQ(FromDStr(fmt.Total(Null())), "-");
  TFormatCommands* item = CompileFormatString("([*@.V])", F.RF, false, false, false, false, false);
  const Variant* ref = col->ValueRef;
  EXPECT_EQ(FromDStr(fmt.Item(Variant(std::string("q")), item)), "(q)");
  EXPECT_EQ(col->ValueRef, ref);
  EXPECT_EQ(F.RF->CurCol, nullptr);
  ReleaseFormatCommands(item);
}

TEST_F(FormatFixture, BindingAndEvaluationErrorsStopTheRun) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[*Q.X]", "Не найдена таблица с псевдонимом \"Q\" при определении свойств поля с именем \"X\""},
      {"[*A.NOPE]", "В форматированной строке не найдено поле NOPE"},
      {"[*SPR.NAME?KOD=5]", "В форматированной строке не найдено поле KOD"},
      {"[*[=BAD]]", "Не найдена таблица с псевдонимом \"Q\" при определении свойств поля с именем \"Z\""},
      {"[*[=BADF]]", "В форматированной строке не найдено поле ZZ"},
      {"[?[=X]]", "В форматированной строке не найдено поле [=X]"},
      {"[W3;a;L;-;x][&3;b]", "В форматированной строке не найдено начало для конструкции [&...]"},
  };
  for (const auto& c : cases) {
    TRunFixture g;
    g.RF->CurPart->Datas->AddNamed("A", rdtHandle)->Fields->AddField("N", ftInteger, 4);
    g.RF->OpenDatas->AddNamed("SPR", rdtHandle)->Fields->AddField("NAME", ftString, 4);
    g.RF->Pars->Defs->SetDef("BAD", "Q.Z", true, vkUser);
    g.RF->Pars->Defs->SetDef("BADF", "A.ZZ", true, vkUser);
    g.RF->Pars->Defs->SetDef("X", "1", true, vkUser);
    TFormatCommands* l = nullptr;
    try {
      l = CompileFormatString(ToDStr(c.text), g.RF, false, false, false, true, false);
      l->Bind();
      l->Evaluate(0, 0, 0, false, nullptr, -1);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EAbort&) {
    }
    ASSERT_EQ(g.Errors().size(), 1u) << c.text;
    EXPECT_EQ(g.Errors()[0], c.message) << c.text;
    EXPECT_TRUE(RunFailed);
    // A list left behind by the abort is freed with its run form (the sanitizer would see a leak).
  }
}

TEST_F(FormatFixture, LoadReadsAFileAndAnUnreadableOneGivesNothing) {
  test::TTempDir dir;
  const std::string file = dir.Path + "/t.txt";
  std::ofstream(file) << "Привет";
  EXPECT_EQ(Eval("<[LOAD" + file + "]>"), "<Привет>");
  EXPECT_EQ(Eval("<[LOAD" + dir.Path + "]>"), "<>");  // a folder
  EXPECT_EQ(Eval("<[LOAD]>"), "<>");
  // Nested: read at every evaluation; a name that stops working gives an empty text.
  F.RF->Pars->Defs->SetDef("FN", ToDStr(file), true, vkUser);
  TFormatCommands* l = CompileFormatString("[LOAD[=FN]]", F.RF, false, false, false, true, false);
  EXPECT_EQ(FromDStr(l->Evaluate(0, 0, 0, false, nullptr, -1)), "Привет");
  F.RF->Pars->Defs->SetDef("FN", ToDStr(file + ".gone"), true, vkUser);
  EXPECT_EQ(FromDStr(l->Evaluate(0, 0, 0, false, nullptr, -1)), "");
  ReleaseFormatCommands(l);
}

TEST_F(FormatFixture, PreEvaluationFreezesTheDataAndAssignCopiesTheReferences) {
  TFormatCommands* l = CompileFormatString("[RT;[*A.NAME]]|[=X]", F.RF, false, false, false, true, false);
  l->Bind();
  l->PreEvaluate(false, nullptr, -1);
  A->Next();
  EXPECT_EQ(FromDStr(l->Reevaluate(0, 6, 0)), "  Ёжик|икс");
  EXPECT_EQ(FromDStr(l->Evaluate(0, 5, 0, false, nullptr, -1)), " Ёжик|икс");  // still frozen

  TFormatCommands* copy = new TFormatCommands(F.RF);
  TFormatCommands* fresh = CompileFormatString("[RT;[*A.NAME]]|[=X]", F.RF, false, false, false, true, false);
  copy->Assign(*fresh);
  ReleaseFormatCommands(fresh);  // the copy does not point into the freed list
  EXPECT_EQ(FromDStr(copy->Evaluate(0, 6, 0, false, nullptr, -1)), " a<b&c|икс");
  ReleaseFormatCommands(l);
  ReleaseFormatCommands(copy);
}

TEST_F(FormatFixture, TheRegistryFreesWhatIsLeftExactlyOnce) {
  TFormatCommands* a = CompileFormatString("[?1]", F.RF, false, false, false, true, false);
  TFormatCommands* b = CompileFormatString("x", F.RF, false, false, false, true, false);
  auto* c = new TFormatCommands(F.RF);
  c->Assign(*a);  // shares the compiled formula
  ASSERT_NE(F.RF->FormatReestrs, nullptr);
  EXPECT_EQ(F.RF->FormatReestrs->Count(), 3);
  ReleaseFormatCommands(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(F.RF->FormatReestrs->Count(), 2);
  EXPECT_EQ(FromDStr(c->Evaluate(0, 0, 0, false, nullptr, -1)), "1");  // the formula lives on
  (void)b;  // b and c are freed with the run form
}

TEST_F(FormatFixture, AddTextJoinsConstantsAndWrapsCommands) {
  TFormatCommands* l = AddTextToFormatString(nullptr, "mid", F.RF, false);
  AddTextToFormatString(l, "<", F.RF, true);
  AddTextToFormatString(l, ">", F.RF, false);
  EXPECT_EQ(l->Count(), 1);
  EXPECT_EQ(FromDStr(l->Evaluate(0, 0, 0, false, nullptr, -1)), "<mid>");
  TFormatCommands* m = CompileFormatString("[=X]", F.RF, false, false, false, true, false);
  m->AddText("(", true);
  m->AddText(")", false);
  EXPECT_EQ(FromDStr(m->Evaluate(0, 0, 0, false, nullptr, -1)), "(икс)");
  ReleaseFormatCommands(l);
  ReleaseFormatCommands(m);
}

TEST(FormatScripts, ArgumentsOfKeysGoThroughTheInterpreter) {
  TRunFixture f;
  f.Run("-Def N,5 -Def Name,[+ёж] -Mes [R6;[=N]]|[=Name]|[V2;w;L;.;abcde][&2;w][&2;w][&2;w]");
  EXPECT_NE(f.Log().find("     5|ЁЖ|abcde .."), std::string::npos) << f.Log();
  EXPECT_TRUE(f.Errors().empty());
}

}  // namespace
}  // namespace qor
