// The document card without a server: the letter builder over a table of templates, and the
// card's four server calls as the fake driver records them on Microsoft SQL Server (statements as
// written, every value a bound parameter).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/qordb.h"
#include "data/qordbdesc.h"
#include "data/qordocblobs.h"
#include "data/qorzeos.h"
#include "platform/sql/fakedriver.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorshellinit.h"
#include "shell/qorletter.h"
#include "shell/qorwizcardf.h"
#include "tests/data/connfixtures.h"
#include "tests/sql/zfixtures.h"

namespace qor::test {
namespace {

TLetterValues Values() {
  TLetterValues v;
  v.DocID = "7012";
  v.DocTypeID = "1";
  v.RootID = "ВХ-0004";
  v.DocDate = "01.02.2026";
  v.Name1 = "Соколова";
  v.Name2 = "Анна";
  v.Name3 = "Викторовна";
  v.TypeID = "26";
  v.Answers = {{"1", "Принять к рассмотрению — Руководитель"}, {"4", "Отклонить — Делопроизводитель"}};
  return v;
}

TEST(LetterText, EveryMarkerAndItsEdgesFromATable) {
  const std::string doc = "http://localhost:8077/QOR/7012/1/R";
  const struct {
    std::string Template, Expected;
  } cases[] = {
      {"~N", "ВХ-0004"},
      {"~D", "01.02.2026"},
      {"~F ~O", "Соколова Анна Викторовна"},
      // Cyrillic around every marker.
      {"Ж~NЖ~DЖ~FЖ~OЖ", "ЖВХ-0004Ж01.02.2026ЖСоколоваЖАнна ВикторовнаЖ"},
      // A tag before the code stays; an unknown code after a tag goes.
      {"<p>~<b>N</b></p>", "<p><b>ВХ-0004</b></p>"},
      {"~<i>Z</i>", "<i></i>"},
      // Two "~" give one; an unknown code without a tag stays.
      {"a~~b", "a~b"},
      {"x~Zy", "xZy"},
      {"~~N", "~N"},
      // The document's link: the anchor's address and text replaced.
      {"Документ <a href=\"#\">~H</a>.", "Документ <a href=\"" + doc + "\">№ ВХ-0004 от 01.02.2026</a>."},
      {"<a class=\"x\" href=\"old/адрес\">до ~<b>H</b> после</a>",
       "<a class=\"x\" href=\"" + doc + "\">до <b>№ ВХ-0004 от 01.02.2026</b> после</a>"},
      // Outside an anchor, or inside its address: as written, and the scan goes on.
      {"см. ~H и ~N", "см. ~H и ВХ-0004"},
      {"<a href=\"~H\">x</a>~N", "<a href=\"~H\">x</a>ВХ-0004"},
      {"<a href=\"~<b>1\">", "<a href=\"~<b>1\">"},
      // The answers: the N-th proposed row; too few rows leave address and text empty.
      {"<a href=\"#\">~1</a>|<a href=\"#\">~2</a>|<a href=\"#\">~3</a>",
       "<a href=\"http://localhost:8077/QOR/7012/EVT/1/26\">Принять к рассмотрению — Руководитель</a>|"
       "<a href=\"http://localhost:8077/QOR/7012/EVT/4/26\">Отклонить — Делопроизводитель</a>|<a href=\"\"></a>"},
      // A marker's address search stops at the previous marker.
      {"<a href=\"#\">~N~H</a>", "<a href=\"#\">ВХ-0004~H</a>"},
      // The end of the text: a lone "~" goes, a tag running to the end stays.
      {"конец~", "конец"},
      {"конец~<b>", "конец<b>"},
      {"конец~<b", "конец<b"},
      {"", ""},
      {"без меток", "без меток"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildLetterText(c.Template, Values()), c.Expected) << c.Template;
}

TEST(LetterText, ValuesAreEscapedTheTemplateIsNot) {
  TLetterValues v = Values();
  v.RootID = "A<&\"B>";
  v.Name1 = "О'Нил & <Ко>";
  v.Answers = {{"1\"", "Ответ <b>"}};
  EXPECT_EQ(BuildLetterText("<i>~N</i> ~F", v), "<i>A&lt;&amp;&quot;B&gt;</i> О'Нил &amp; &lt;Ко&gt;");
  EXPECT_EQ(BuildLetterText("<a href=\"#\">~1</a>", v),
            "<a href=\"http://localhost:8077/QOR/7012/EVT/1&quot;/26\">Ответ &lt;b&gt;</a>");
}

TEST(LetterText, ATagReachesItsCloseWithinTheLimitOnly) {
  // The ">" 9,998 characters after the "<" closes the tag; one further it does not, and the "<"
  // then counts as an unknown code that stays.
  const std::string near = "~<" + std::string(9997, 'x') + ">N";
  EXPECT_EQ(BuildLetterText(near, Values()), near.substr(1, near.size() - 2) + "ВХ-0004");
  const std::string far = "~<" + std::string(9998, 'x') + ">N";
  EXPECT_EQ(BuildLetterText(far, Values()), far.substr(1));
}

// The four calls on the main alias of a server that runs procedures with EXEC.
class CardCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    StartProgram();
    // The process's alias list outlives the suite: made (when not yet) for the kind the other
    // suites run under, given this server's owner prefix meanwhile and its own back after.
    TAliasDesc* main = GetAliasList(nullptr)->FindAlias(MainAliasName);
    Kind = new TKindScope(dbkMSS);
    SavedPrefix = main->ObjectPrefix();
    main->SetObjectPrefix("dbo.");
    Desc = main->GetConnDesc();
    SavedForm = Desc->SelectProcKind();
    Desc->SetSelectProcKind(spkExec);
    Conn = NewFakeConnection();
    BindZConnection(Conn, Desc);
  }
  void TearDown() override {
    GetAliasList(nullptr)->FindAlias(MainAliasName)->SetObjectPrefix(SavedPrefix);
    StopProgram();
    testing::ResetApplication();
    Free(ConnControlOf(Conn));
    Free(Conn);
    Desc->SetSelectProcKind(SavedForm);
    delete Kind;
  }
  TFakeConnection& Fake() { return FakeOf(Conn); }
  // The statement that names Proc, with its parameters' values.
  std::string Call(const std::string& Proc) {
    for (const TFakeStatement& st : Fake().Statements()) {
      if (st.Sql.find(Proc) == std::string::npos) continue;
      std::string out = st.Sql;
      // The owner's prefix a procedure gets depends on the server's settings, not on the card.
      if (const auto at = out.find("dbo." + Proc); at != std::string::npos) out.erase(at, 4);
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
      for (const auto& p : st.Params) out += " [" + p.Name + "=" + VarToStr(p.Value) + "]";
      return out;
    }
    std::string all;
    for (const std::string& s : Fake().StatementTexts()) all += s + " | ";
    return "not sent: " + all;
  }
  TKindScope* Kind = nullptr;
  TConnDesc* Desc = nullptr;
  TSelectProcKind SavedForm = spkUnknown;
  std::string SavedPrefix;
  TZConnection* Conn = nullptr;
};

TEST_F(CardCalls, EveryProcedureGetsItsValuesBound) {
  Fake().AddAnswer({.Match = "FP_TESTVIEWDOC",
                    .Columns = {TFakeAnswer::Col("VIEWFLAG", TSqlType::Boolean)},
                    .Rows = {{false}}});
  EXPECT_FALSE(CardTestViewDoc(36));
  EXPECT_EQ(Call("FP_TESTVIEWDOC"), "EXEC FP_TESTVIEWDOC :BASEID [BASEID=36]");

  // No row: nothing to read.
  Fake().ClearLog();
  Fake().AddAnswer({.Match = "FP_TESTVIEWDOC", .Columns = {TFakeAnswer::Col("VIEWFLAG", TSqlType::Boolean)}});
  EXPECT_TRUE(CardTestViewDoc(37));

  Fake().ClearLog();
  CardSetViewFlag(36);
  const std::string flag = Call("FP_SETVIEWFLAG");
  EXPECT_NE(flag.find("FP_SETVIEWFLAG :BASEID"), std::string::npos) << flag;
  EXPECT_NE(flag.find("[BASEID=36]"), std::string::npos) << flag;

  Fake().ClearLog();
  CardEventsCreate(36, 1, 4, nullptr);
  const std::string create = Call("FP_CARDEVENTS_CREATE");
  EXPECT_NE(create.find("FP_CARDEVENTS_CREATE :BASEID, :STATETYPEID, :DOCTYPEID"), std::string::npos) << create;
  EXPECT_NE(create.find("[BASEID=36] [STATETYPEID=1] [DOCTYPEID=4]"), std::string::npos) << create;
  // The template: inflated, or used as stored when it does not inflate.
  Fake().ClearLog();
  Fake().AddAnswer({.Match = "FP_DOCUMENTS",
                    .Columns = {TFakeAnswer::Col("IMAGE", TSqlType::Blob)},
                    .Rows = {{Variant(CompressBytes("<p>~N</p>"))}}});
  EXPECT_EQ(CardLetterTemplate(4), "<p>~N</p>");
  EXPECT_EQ(Call("FP_DOCUMENTS"), "EXEC FP_DOCUMENTS :DOCTYPEID, -508205 [DOCTYPEID=4]");
  Fake().AddAnswer({.Match = "FP_DOCUMENTS",
                    .Columns = {TFakeAnswer::Col("IMAGE", TSqlType::Blob)},
                    .Rows = {{Variant("<p>как есть ~N</p>")}}});
  EXPECT_EQ(CardLetterTemplate(4), "<p>как есть ~N</p>");
}

}  // namespace
}  // namespace qor::test
