/*
 * Runs short scripts through the report language and checks what the run leaves behind: log lines,
 * collected errors, variables, switches and the global failure flag. Most tests drive a run
 * fixture and read its run form afterwards; the entry tests call the public functions and get the
 * report list back. Scripted hosts stand in for the window and its user, and a fake clock records
 * sleeps, so waits can be counted. RunFailed, CurrentRF, the separators and the command line are
 * shared by the whole process, which is why several tests check that a run restores them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_libfile.h"
#include "reports/language/qordalvo_runtime.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// Collects the texts a run hands to its message and error events. The events hold a plain pointer
// to the recorder, so it has to outlive the run, and its class must be defined with DefineClass
// before New makes one.
class TRunRecorder : public TObject {
  QOR_CLASS(TRunRecorder, TObject)
 public:
  std::vector<std::string> Messages, Errs;
  void Message(const std::string& m) { Messages.push_back(m); }
  void Err(TObject* e) { Errs.push_back(static_cast<TDalvoErr*>(e)->Message); }
  // The method code is built once and kept for the whole process; only the instance in TMethod
  // differs from one recorder to another.
  TOnDalvoMessage OnMessage() {
    static auto code = MakeMethodCode<TRunRecorder>("Message", &TRunRecorder::Message);
    return TOnDalvoMessage(TMethod{code.get(), this});
  }
  TOnDalvoErr OnErr() {
    static auto code = MakeMethodCode<TRunRecorder>("Err", &TRunRecorder::Err);
    return TOnDalvoErr(TMethod{code.get(), this});
  }
};

// A window host whose user presses a key (or closes the form) at the n-th poll.
struct TScriptedHost : THeadlessRunHost {
  int Polls = 0;
  // The user acts at every PressAt-th poll, not just once: with 3, at polls 3, 6, 9.
  int PressAt = 3;
  bool CloseInstead = false;
  int Modals = 0;
  bool CloseModal = true;
  void ProcessMessages(TRF* rf) override {
    if (++Polls % PressAt != 0) return;
    if (CloseInstead) rf->CloseRequest();
    else rf->KeyPress();
  }
  // Returns at once, so a modal wait cannot hang the test; with CloseModal off it returns without
  // a close request.
  void ShowModal(TRF* rf) override {
    ++Modals;
    if (CloseModal) rf->CloseRequest();
  }
};

std::string ReadAll(const std::string& name) {
  std::string s;
  EXPECT_TRUE(ReadFileToStr(s, name)) << name;
  return s;
}

// ---- log

TEST(DalvoRunLog, MessagesJoinLinesAndShowTheFormOnlyWhenAsked) {
  TRunFixture f;
  // The third argument starts a new line: b passes false and is joined to a, while c passes true
  // and stands alone.
  f.RF->LogMessage("a", false, true);
  f.RF->LogMessage("b", false, false);
  f.RF->LogMessage("c", false, true);
  EXPECT_EQ(f.RF->HeadlessHost()->Lines, (std::vector<std::string>{"ab", "c"}));
  f.RF->ClearLog();
  f.Run("-Mes quiet");
  EXPECT_FALSE(f.RF->FormVisible());
  f.Run("-Showing Mes -Mes Привет -WhatVer");
  EXPECT_TRUE(f.RF->FormVisible());
  EXPECT_EQ(f.RF->HeadlessHost()->Lines, (std::vector<std::string>{"quiet", "Привет", "4.01.01"}));
}

TEST(DalvoRunLog, ShowingSwitchesAndIgnoresOtherWords) {
  struct TCase {
    const char* Word;
    bool Key, Run;
  } cases[] = {{"Mes", true, false}, {"OnlyErr", false, false}, {"All", true, true}, {"Sometimes", true, true}};
  TRunFixture f;
  // The cases build on each other: Sometimes is expected to leave both switches as All has just
  // set them.
  f.RF->ShowKeyMessages = f.RF->ShowRunMessages = true;
  for (const TCase& c : cases) {
    f.Run(std::string("-Showing ") + c.Word);
    EXPECT_EQ(f.RF->ShowKeyMessages, c.Key) << c.Word;
    EXPECT_EQ(f.RF->ShowRunMessages, c.Run) << c.Word;
  }
}

TEST(DalvoRunLog, OutWritesUtf8LinesOnceAndNeverThroughALink) {
  TTempDir dir;
  const std::string log = dir / "run.log", other = dir / "other.log", victim = dir / "victim";
  TRunFixture f;
  f.Run("-Out " + log + " -Mes Ёж -Out " + other + " -ListVars");
  // In the file each piece of a message takes its own line, even those the window joins: the
  // quote, LastErrText and the text between name and value stand on three lines.
  EXPECT_EQ(ReadAll(log), "\nЁж\n\nСПИСОК ПЕРЕМЕННЫХ:\n\"\nLastErrText\n\" = \"\n\n\"\n\"\nRepFormat\n\" = \"\nTEXT\n\"\n"
                          "\"\nRepExt\n\" = \"\nTXT\n\"\n");
  EXPECT_FALSE(FileExists(other));  // a later OUT does not switch once the file is open
  EXPECT_TRUE(f.RF->HeadlessHost()->Lines.empty());  // OUT switches the window off
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  // Only the owner may read or write the log.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A link planted at the name is refused: the run ends with the message, the target stays.
  WriteStrToFile(victim, "keep");
  const std::string planted = dir / "planted.log";
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  TRunFixture g;
  g.Run("-Out " + planted + " -Mes x -Def After,1");
  ASSERT_EQ(g.Errors().size(), 1u);
  // The file is created by the first message, not by -Out, so the error names word 2, -Mes (-Out
  // is word 0, its path word 1).
  EXPECT_EQ(g.Errors()[0], "Ошибка: Cannot create file \"" + planted + "\": not a regular file of this user\r\nПараметр: 2 -Mes");
  EXPECT_EQ(g.Var("After"), "");
  EXPECT_EQ(ReadAll(victim), "keep");
  // A file swapped for a link between two lines is refused as well.
  TRunFixture h;
  const std::string log2 = dir / "two.log";
  h.RF->LogFileName = log2;
  h.RF->LogMessage("one", false, true);
  DeleteFile(log2);
  ASSERT_EQ(::symlink(victim.c_str(), log2.c_str()), 0);
  try {
    // Called outside a run, LogMessage lets the exception through to the caller. The file was
    // already created by the first line, hence the text says open, not create.
    h.RF->LogMessage("two", false, true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + log2 + "\": not a regular file of this user");
  }
  EXPECT_EQ(ReadAll(victim), "keep");
}

TEST(DalvoRunLog, ListVarsAndTheTextsOfTheRunMessages) {
  TRunFixture f;
  f.Run("-OnSuccess Готово -Showing All -Def A,1");
  EXPECT_EQ(f.RF->HeadlessHost()->Lines.back(), "Готово");
  // The defaults come back with every settings reset.
  f.RF->ResetSettings();
  EXPECT_EQ(FromDStr(f.RF->SuccessText), "Выполнение успешно завершено!\r\n");
  EXPECT_EQ(FromDStr(f.RF->DoingText), "Делаю: ");
  EXPECT_EQ(FromDStr(f.RF->PrepareTextBefore), "Готовлю файл ");
  EXPECT_EQ(FromDStr(f.RF->PrepareTextAfter), " ...");
  EXPECT_EQ(FromDStr(f.RF->OkText), "Ok");
  EXPECT_EQ(FromDStr(f.RF->TryExecText), "TryExec error");
  f.RF->ClearLog();
  f.Run("-Showing All -Def A,1 -Exit");
  EXPECT_EQ(f.Log(), "");  // EXIT: no success text
  // The list is printed when the run ends, so it holds A although -Def comes after -OnExit.
  f.Run("-OnExit ListVars -Def A,x");
  EXPECT_NE(f.Log().find("СПИСОК ПЕРЕМЕННЫХ:\n\"LastErrText\" = \"\"\n"), std::string::npos) << f.Log();
  EXPECT_NE(f.Log().find("\n\"A\" = \"x\""), std::string::npos) << f.Log();
}

// ---- run control

TEST(DalvoRunControl, PausesWaitOnTheClockOnlyWhileTheFormIsShown) {
  TFakeClock clock;
  TRunFixture f;
  TScriptedHost host;
  f.RF->SetHost(&host);
  f.Run("-Pause");
  EXPECT_TRUE(clock.Sleeps.empty());  // hidden form: the message, no wait
  EXPECT_EQ(host.Text(), "ПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...");
  host.Visible = true;
  f.Run("-Pause -Def After,1");
  // The key arrives at the third poll, with a sleep of 100 after each of the two before it: 200
  // ticks in all.
  EXPECT_EQ(clock.Sleeps, (std::vector<std::uint32_t>{100, 100}));
  EXPECT_EQ(f.RF->Pars->PauseTicks, 200u);
  EXPECT_EQ(f.Var("After"), "1");
  // Closing the form while PAUSE waits stops the run and marks it failed.
  host.CloseInstead = true;
  // Counting starts afresh so that the close falls on the third poll of this wait.
  host.Polls = 0;
  f.Run("-Pause -Def Closed,1");
  EXPECT_TRUE(f.RF->StopFlag);
  EXPECT_TRUE(RunFailed);
  EXPECT_EQ(f.Var("Closed"), "");
}

// The host sends the same close request that fails a run in PAUSE; during the modal wait of STOP
// it must neither set the failure flag nor keep the next key from running.
TEST(DalvoRunControl, ClosingTheFormDuringStopOnlyEndsTheWait) {
  TRunFixture f;
  TScriptedHost host;
  f.RF->SetHost(&host);
  f.Run("-Stop -Def After,1");
  EXPECT_EQ(host.Modals, 1);
  EXPECT_EQ(f.Var("After"), "1");
  EXPECT_FALSE(RunFailed);
  EXPECT_FALSE(f.RF->StopWaiting);
}

TEST(DalvoRunControl, SleepProgressOnErrOnExitAndTest) {
  TFakeClock clock;
  TRunFixture f;
  f.Run("-Sleep 250 -Sleep -5 -Sleep soon -Progress 2.5 -OnErr Go -OnExit Pause");
  // A negative or unreadable time sleeps not at all and does not stop the run: the keys after it
  // still take effect. Progress is given in seconds, so 2.5 becomes 2500.
  EXPECT_EQ(clock.Sleeps, (std::vector<std::uint32_t>{250}));
  EXPECT_EQ(f.RF->ProgressDelay, 2500);
  EXPECT_TRUE(f.RF->ProgressOn);
  EXPECT_FALSE(f.RF->PauseOnError);
  EXPECT_TRUE(f.RF->ExitActionOn && f.RF->ExitPause && !f.RF->ExitListVars);
  // A negative delay switches progress off, while 0 below leaves it on. An unknown word for
  // -OnExit clears the Pause set by the run before.
  f.Run("-Progress -1 -OnExit Never");
  EXPECT_FALSE(f.RF->ProgressOn);
  EXPECT_FALSE(f.RF->ExitActionOn || f.RF->ExitPause || f.RF->ExitListVars);
  EXPECT_TRUE(f.RF->PauseOnError);  // on again at the start of every run
  TRunFixture g;
  g.Run("-Progress 0 -Test Mode Hidden -Def A,never");
  EXPECT_TRUE(g.RF->ProgressOn);
  EXPECT_EQ(g.RF->ProgressDelay, 0);
  EXPECT_TRUE(g.RF->Pars->TestMode);
  EXPECT_FALSE(g.RF->FormVisible());
  EXPECT_EQ(g.Var("A"), "");
  TRunFixture h;
  h.Run("-Test -Def A,never");
  EXPECT_TRUE(h.RF->FormVisible());
}

TEST(DalvoRunControl, TheDebugTraceWritesEachKeyWithItsPosition) {
  TFakeClock clock;
  TRunFixture f;
  f.Run("-Debug -Def A,1 -Mes \"\" -Def Long,0123456789012345678901234567890123456789012345678901234567890123456789");
  // Positions count words from 0, arguments included, so the keys stand at 1, 3 and 5. A key's
  // time is added after it has run, which is why the empty message falls between -Mes and its
  // time. The 40 characters kept of the last argument are "Long," and 35 digits.
  const std::vector<std::string> expected = {
      "==> Отладочная информация.",
      "==> Количество слов: 7",
      "==>     1 -Def A,1. 0мс",
      "==>     3 -Mes \"\"",
      "",
      ". 0мс",
      "==>     5 -Def Long,01234567890123456789012345678901234",  // an argument is cut to 40
  };
  EXPECT_EQ(f.RF->HeadlessHost()->Lines, expected);
  // Step by step: a wait before every key.
  TRunFixture g;
  TScriptedHost host;
  // Every poll is a key press, so the number of polls equals the number of waits: one for each
  // -Def.
  host.PressAt = 1;
  g.RF->SetHost(&host);
  g.Run("-Debug Mode StepByStep -Def A,1 -Def B,2");
  EXPECT_EQ(host.Polls, 2);
  EXPECT_TRUE(host.Visible);
}

// ---- errors

TEST(DalvoErrorsReported, UnknownWordsFormulasAndParseFailures) {
  TRunFixture f;
  f.Run("-Def A,1 -Nokey -Def B,2");
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Неизвестный ключ \"-Nokey\""}));
  // An unknown key is reported and skipped, yet the run counts as failed. A broken formula or a
  // missing parameter file, below, ends the run instead.
  EXPECT_EQ(f.Var("B"), "2");
  EXPECT_TRUE(RunFailed);
  EXPECT_EQ(f.Log(), "Неизвестный ключ \"-Nokey\"");
  TRunFixture g;
  g.Run("-Set A 1+ -Def B,never");
  ASSERT_EQ(g.Errors().size(), 1u);
  // Tests only how the message begins; the rest comes from the compiler.
  EXPECT_EQ(g.Errors()[0].rfind("Ошибка в формуле: ", 0), 0u) << g.Errors()[0];
  EXPECT_EQ(g.Var("B"), "");
  TRunFixture h;
  h.Run("-ParamFile /nonexistent/dalvo.inc -Def B,never");
  EXPECT_EQ(h.Log(), "Не найден файл: /nonexistent/dalvo.inc\nПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...");
  EXPECT_EQ(h.Var("B"), "");
  EXPECT_TRUE(RunFailed);
}

TEST(DalvoErrorsReported, AHostErrorHandlerTakesTheErrorsAndTheLogStaysClean) {
  DefineClass<TRunRecorder>();
  TAutoFree<TRunRecorder> rec(New<TRunRecorder>());
  TRunFixture f;
  f.RF->OnErr = rec->OnErr();
  f.Run("-Nokey -GoTo None -Def B,never");
  // With a handler set, neither the errors nor the pause text reach the log. The missing label
  // still ends the run, so B stays unset.
  EXPECT_EQ(rec->Errs, (std::vector<std::string>{"Неизвестный ключ \"-Nokey\"", "Не найдена метка для перехода по -GoTo: NONE"}));
  EXPECT_EQ(f.Log(), "");
  EXPECT_EQ(f.Var("B"), "");
}

TEST(DalvoErrorsReported, ABadPatternOrAnUnwritableLogNeverReplacesTheError) {
  TRunFixture f;
  f.RF->LogFileName = "/nonexistent/folder/run.log";
  try {
    // The pattern wants numbers and gets a text, so it cannot be formatted: it is kept as written
    // with the argument added behind it. The log cannot be written either, yet the caller still
    // gets the abort and the error stays in the list.
    ReportDalvoError(f.RF, recBadNumInCross, {std::string("not a number")}, false);
    ADD_FAILURE() << "no abort";
  } catch (const EAbort&) {
  }
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Некорректный номер Cross:%d в -ColOrder. Должен быть от %d до %d not a number"}));
}

// ---- the entry

TEST(DalvoEntry, RunsTextsAndHandsOverTheBuiltReports) {
  EXPECT_TRUE(RunDalvo(""));
  EXPECT_FALSE(RunDalvo("-Def A,1 nonsense"));
  TTempDir dir;
  TReports* reports = nullptr;
  DefineClass<TRunRecorder>();
  TAutoFree<TRunRecorder> rec(New<TRunRecorder>());
  EXPECT_TRUE(RunDalvoScriptText(ToDStr("-File " + (dir / "one.txt") + " -Sample a -RepNew -File " + (dir / "two.txt") +
                                        " -Sample b -Showing All"),
                                 reports, rec->OnMessage()));
  ASSERT_NE(reports, nullptr);
  EXPECT_EQ(reports->Count(), 2);
  EXPECT_EQ(reports->GetItem(1)->Files->Strings(0), dir / "two.txt");
  // The list belongs to the caller once the entry has returned.
  reports->Free();
  EXPECT_EQ(rec->Messages, (std::vector<std::string>{"Выполнение успешно завершено!\r\n"}));
  EXPECT_EQ(CurrentRF, nullptr);
}

// A window host that notes the run form it served.
struct TCaptionHost : THeadlessRunHost {
  std::string Caption;
  void AddLine(TRF* rf, const std::string& text, TLogColor color) override {
    // Copied at each line because the entry makes its own run form, which the test cannot reach
    // afterwards.
    Caption = rf->Caption;
    THeadlessRunHost::AddLine(rf, text, color);
  }
};

TEST(DalvoEntry, ANestedRunGivesBackTheOuterRunFormAndItsFailureFlag) {
  TCaptionHost host;
  TReports* reports = nullptr;
  EXPECT_FALSE(RunDalvoScriptText("-GoTo Nowhere", reports, {}, &host));
  // The runner ends a fatal error quietly: the entry still hands over the (empty) list.
  ASSERT_NE(reports, nullptr);
  EXPECT_EQ(reports->Count(), 0);
  reports->Free();
  EXPECT_EQ(host.Caption, "QOR-Dalvo 4.01.01");
  EXPECT_EQ(host.Text(), "Не найдена метка для перехода по -GoTo: NOWHERE\nПАУЗА, НАЖМИТЕ ЛЮБУЮ КЛАВИШУ...");
  TRunFixture f;
  f.Run("-Set Inner Dalvo('-Nokey') -Set Ok \"Dalvo('-Def X,1')\" -Def After,%Inner/%Ok");
  // The inner runs answer False and True as values. The failed one must not leave RunFailed set,
  // nor CurrentRF pointing at its own form, or the outer run would end as failed.
  EXPECT_EQ(f.Var("After"), "False/True");
  EXPECT_FALSE(RunFailed) << f.Log();
  EXPECT_EQ(CurrentRF, f.RF);
}

TEST(DalvoEntry, TheCommandLineBecomesTheScriptWithBlanksQuoted) {
  std::vector<std::string> saved;
  // The command line belongs to the process, so it is saved here and put back after the run for
  // the tests that follow.
  for (int i = 0; i <= ParamCount(); ++i) saved.push_back(ParamStr(i));
  std::string a0 = "prog", a1 = "-Def", a2 = "A,x y";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  SetCommandLine(3, argv);
  TRunFixture f;
  f.RF->ScriptFromCommandLine = true;
  f.Run("-Def A,ignored");
  std::vector<char*> back;
  for (std::string& s : saved) back.push_back(s.data());
  back.push_back(nullptr);
  SetCommandLine(int(saved.size()), back.data());
  // The program name is left out, the text passed to Run is ignored, and the argument holding a
  // blank is quoted so that it stays one word.
  EXPECT_EQ(FromDStr(f.RF->ScriptText), "-Def \"A,x y\"");
  EXPECT_EQ(f.Var("A"), "x y");
}

TEST(DalvoEntry, SeparatorsComeBackWhenTheRunEnds) {
  const char dec = FormatSettings.DecimalSeparator, th = FormatSettings.ThousandSeparator;
  TRunFixture f;
  f.Run("-SeparatorDecimal ! -SeparatorThousand _ -Set A 1/4 -SeparatorThousand \"\"");
  EXPECT_EQ(FormatSettings.DecimalSeparator, dec);
  EXPECT_EQ(FormatSettings.ThousandSeparator, th);
  // The missing label ends this run early; the separator has to come back on that path too.
  f.Run("-Nokey -SeparatorThousand _ -GoTo Nowhere");
  EXPECT_EQ(FormatSettings.ThousandSeparator, th);
}

// ---- runtime services

TEST(DalvoRuntime, ExpressionsMeasuresAndTheVersion) {
  EXPECT_EQ(FromDStr(ExpressionCode("2+3")), "Result := 2+3;");
  // A text that already assigns result, in whatever case, only gets its semicolon; a bare
  // expression is wrapped in an assignment.
  EXPECT_EQ(FromDStr(ExpressionCode("result := 7")), "result := 7;");
  TRunFixture f;
  EXPECT_EQ(EvalExpression(f.RF, "2+3").AsInteger(), 5);
  EXPECT_EQ(EvalExpression(f.RF, "if 1 > 0 then Result := 'y' else Result := 'n'").AsString(), "y");
  TAutoFree<TCompileCode> code(CompileExpression(f.RF, "6*7"));
  Variant v;
  code->Execute(v);
  code->Execute(v);
  EXPECT_EQ(v.AsInteger(), 42);
  // A unit in the text overrides the default one: 10 mm / 25.4 * 1440 = 566.929 twips. The
  // character width, the last argument, counts only for characters: 2 * 120 = 240.
  EXPECT_NEAR(StrToMeasure("10MM", muChar, muTwip, 100), 566.929, 0.001);
  EXPECT_DOUBLE_EQ(StrToMeasure("10", muPoint, muTwip, 100), 200);
  EXPECT_DOUBLE_EQ(StrToMeasure("2ch", muPoint, muTwip, 120), 240);
  EXPECT_DOUBLE_EQ(ConvertMeasure(muTwip, muChar, 120, 240), 2);
  EXPECT_DOUBLE_EQ(ConvertMeasure(muChar, muChar, 120, 3), 3);
  EXPECT_EQ(DalvoVersionText(), "4.01.01");
}

// Each evaluation compiles its entry into the run form's class scope and frees it after the call,
// so a loop does not grow the engine.
TEST(DalvoRuntime, EvaluationsGiveTheirEntriesBack) {
  TRunFixture f;
  // One evaluation before counting, so that anything set up on first use is not taken for growth.
  EvalExpression(f.RF, "1");
  IPtr<IComp> cls;
  RootEnv->ClsRoot->GetClassItem(TRF::StaticClass(), cls);
  auto* scope = dynamic_cast<TComponent*>(static_cast<IInterface*>(cls.get()));
  ASSERT_NE(scope, nullptr);
  const int before = scope->ComponentCount();
  f.Run("-Set I 0 -While %I<30 -Set I %I+1 -WhileEnd");
  EXPECT_EQ(f.Var("I"), "30");
  EXPECT_EQ(scope->ComponentCount(), before);
  {
    TAutoFree<TCompileCode> code(CompileExpression(f.RF, "2"));
    // The entry lives as long as the compiled code object; the inner block frees it before the
    // last count.
    EXPECT_GT(scope->ComponentCount(), before);
  }
  EXPECT_EQ(scope->ComponentCount(), before);
}

}  // namespace
}  // namespace qor::test
