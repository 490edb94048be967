#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "reports/language/qordalvo_handlers.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_runner.h"
#include "reports/language/qordalvo_runtime.h"
#include "tests/reports/dalvo_fixtures.h"

namespace qor::test {
namespace {

// ---- the runner with a handler table of its own

struct TRunnerProbe {
  static inline std::vector<std::string>* Trace = nullptr;
  static inline std::vector<int> BadWords;
};

void RecordMes(TRF* rf) {
  TRunnerProbe::Trace->push_back("mes " + FromDStr(rf->NextArg()));
}
void RecordPageFinish(TRF*) { TRunnerProbe::Trace->push_back("page finish"); }
void RecordWidth(TRF* rf) { TRunnerProbe::Trace->push_back("width " + FromDStr(rf->NextArg())); }
void JumpBack(TRF* rf) {
  TRunnerProbe::Trace->push_back("jump");
  rf->Pars->Pos = -1;  // back to the start: the loop of the test stops it by the stop flag
  rf->StopFlag = true;
}
void ReadNothing(TRF*) { TRunnerProbe::Trace->push_back("lazy"); }
void OnBadWord(TObject*, std::int32_t n, const DStr& w) {
  TRunnerProbe::BadWords.push_back(n);
  TRunnerProbe::Trace->push_back("bad " + FromDStr(w));
}

struct TProbeRun {
  std::vector<std::string> Trace;
  std::vector<TKeyProc> Table = std::vector<TKeyProc>(KeyCount);
  TRunFixture F;
  bool Unknown = false;
  TProbeRun() {
    TRunnerProbe::Trace = &Trace;
    TRunnerProbe::BadWords.clear();
    Table[keyMes] = {RecordMes, nullptr};
    Table[keyPAGE] = {nullptr, RecordPageFinish};
    Table[parWIDTH] = {RecordWidth, nullptr};
    Table[keyTest] = DalvoHandlers()[keyTest];
  }
  bool Run(const std::string& script) {
    TDalvoRunCallbacks cb;
    cb.OnBadWord = OnBadWord;
    std::uint32_t parse = 0;
    return RunDalvoScript(ToDStr(script), Table.data(), F.RF, "", parse, Unknown, cb, &F.RF->StopFlag, nullptr,
                          false, F.RF->Pars, true);
  }
};

TEST(DalvoRunner, WalksKeysSubParametersAndFinishes) {
  TProbeRun r;
  EXPECT_TRUE(r.Run(""));
  EXPECT_TRUE(r.Trace.empty());
  // A key without exec routine: its sub-parameter runs, then its finish sees what it set.
  EXPECT_TRUE(r.Run("-Mes a -Page Width 100 -Mes b"));
  EXPECT_EQ(r.Trace, (std::vector<std::string>{"mes a", "width 100", "page finish", "mes b"}));
  EXPECT_FALSE(r.Unknown);
  // The frames of top-level keys go when their walk returns.
  EXPECT_TRUE(r.F.RF->Pars->Frames.empty());
}

TEST(DalvoRunner, UnknownWordsAreReportedAndTheRunGoesOn) {
  TProbeRun r;
  EXPECT_TRUE(r.Run("-Mes a nonsense -Mes b -Nokey"));
  EXPECT_EQ(r.Trace, (std::vector<std::string>{"mes a", "bad nonsense", "mes b", "bad -Nokey"}));
  EXPECT_EQ(TRunnerProbe::BadWords, (std::vector<int>{3, 6}));
  EXPECT_TRUE(r.Unknown);
}

TEST(DalvoRunner, AnArgumentLeftAtTheTopLevelIsReportedNotRun) {
  TProbeRun r;
  r.Table[keyMes] = {ReadNothing, nullptr};
  // The routine reads no argument and leaves Pos on its key: the argument is met at the top level.
  EXPECT_TRUE(r.Run("-Mes hello"));
  EXPECT_EQ(r.Trace, (std::vector<std::string>{"lazy", "bad hello"}));
}

TEST(DalvoRunner, TestModeRunsNoRoutineButStillReportsUnknownWords) {
  TProbeRun r;
  EXPECT_TRUE(r.Run("-Mes a -Test -Mes b odd -Page Width 5"));
  EXPECT_EQ(r.Trace, (std::vector<std::string>{"mes a", "bad odd"}));
  EXPECT_TRUE(r.F.RF->Pars->TestMode);
}

TEST(DalvoRunner, AJumpSkipsSubParametersAndFinish) {
  TProbeRun r;
  r.Table[keyPAGE] = {JumpBack, RecordPageFinish};
  EXPECT_TRUE(r.Run("-Mes a -Page Width 1"));
  EXPECT_EQ(r.Trace, (std::vector<std::string>{"mes a", "jump"}));
}

TEST(DalvoRunner, ExceptionsNameTheOccurrenceAndRestoreTheDecimalSeparator) {
  TProbeRun r;
  r.Table[keyMes] = {[](TRF* rf) {
                       rf->NextArg();
                       FormatSettings.DecimalSeparator = '!';
                       throw EConvertError("bad value");
                     },
                     nullptr};
  static std::string seen;
  TDalvoRunCallbacks cb;
  cb.OnExcept = [](TObject*, const std::string& m) { seen = m; };
  const char before = FormatSettings.DecimalSeparator;
  std::uint32_t parse = 0;
  EXPECT_FALSE(RunDalvoScript(ToDStr("-Mes x"), r.Table.data(), r.F.RF, "", parse, r.Unknown, cb, nullptr, nullptr,
                              false, r.F.RF->Pars, true));
  EXPECT_EQ(seen, "bad value\r\nПараметр: 0 -Mes");
  EXPECT_EQ(FormatSettings.DecimalSeparator, before);
}

// ---- variables

TEST(DalvoVariables, DefSetLetSynAndReplaceInVar) {
  TRunFixture f;
  f.Run("-Def A,1 -Def B,x%A -Def noComma -Set S 6*7 -Let L %A "
        "-Syn syn text -Def R,abcabc -ReplaceInVar R b XY -ReplaceInVar Missing b c -Def After,ok");
  EXPECT_EQ(f.Var("A"), "1");
  EXPECT_EQ(f.Var("B"), "x1");
  EXPECT_EQ(f.Var(""), "noComma");  // without a comma the name is empty
  EXPECT_EQ(f.Var("S"), "42");
  EXPECT_EQ(f.Var("L"), "%A");  // stored as written
  TDef* syn = f.RF->Pars->Defs->FindDef("SYN");
  ASSERT_NE(syn, nullptr);
  EXPECT_EQ(FromDStr(syn->DefName), "SYN");
  EXPECT_EQ(syn->DefKind, vkSynonym);
  EXPECT_EQ(f.Var("R"), "aXYcaXYc");
  // An undefined variable skips its two arguments unread: the next key still runs.
  EXPECT_EQ(f.Var("After"), "ok");
  EXPECT_FALSE(RunFailed) << f.Log();
}

// ---- control flow

struct TFlowCase {
  const char* Script;
  const char* Expected;  // the value of the variable Out after the run, or the error
  const char* Out = "";
};

TEST(DalvoControlFlow, BranchesLoopsSwitchesSubsAndJumps) {
  const TFlowCase cases[] = {
      {"-Def Out,s -If 1=2 -Def Out,no -End -Def Out,%Out,end", "s,end"},
      {"-If 1=1 -Def Out,yes -Else -Def Out,no -End", "yes"},
      {"-If 1=2 -Def Out,yes -Else -Def Out,no -End", "no"},
      // The inner END does not end the outer IF; an inner ELSE is ignored by the outer scan.
      {"-If 1=1 -If 1=2 -Def Out,a -Else -Def Out,b -End -Def Out,%Out,c -Else -Def Out,d -End", "b,c"},
      {"-If 1=2 -Def Out,a -If 1=1 -Def Out,b -End -Else -Def Out,e -End", "e"},
      // A false IF with neither ELSE nor END skips the rest of the script.
      {"-Def Out,start -If 1=2 -Def Out,never", "start"},
      {"-Set Out 0 -While %Out<5 -Set Out %Out+1 -WhileEnd", "5"},
      {"-Set Out 0 -While %Out<100 -Set Out %Out+1 -If %Out=3 -WhileBreak -End -WhileEnd", "3"},
      {"-Set I 0 -Def Out, -While %I<2 -Set I %I+1 -Set J 0 -While %J<2 -Set J %J+1 -Def Out,%Out%I%J -WhileEnd "
       "-WhileEnd",
       "11122122"},
      {"-Switch B -Case A,B -Def Out,first -Case B -Def Out,second -SwitchEnd -Def Out,%Out!", "first!"},
      {"-Switch 1,5 -Case 1\\,5 -Def Out,escaped -Case 1 -Def Out,one -SwitchEnd", "escaped"},
      {"-Switch Z -Case A -Def Out,a -CaseElse -Def Out,else -SwitchEnd", "else"},
      {"-Def Out,x -Switch Z -Case A -Def Out,a -SwitchEnd", "x"},
      {"-Switch A -Case A -Switch Q -Case Q -Def Out,inner -SwitchEnd -Def Out,%Out+ -SwitchEnd", "inner+"},
      // A procedure defined after its call is found; a SUBBEGIN met in sequence is skipped.
      {"-Def Out,0 -Sub Add -Sub add -SubBegin ADD -Def Out,%Out+ -SubEnd", "0++"},
      {"-Def Out,0 -Sub NoSuchSub -Def Out,1", "1"},
      {"-Def Out,a -GoTo Skip -Def Out,b -Label sKIP -Def Out,%Out,c", "a,c"},
      {"-Def Out,a -Exit -Def Out,b", "a"},
  };
  for (const TFlowCase& c : cases) {
    TRunFixture f;
    f.Run(c.Script);
    EXPECT_EQ(f.Var("Out"), c.Expected) << c.Script << "\n" << f.Log();
    EXPECT_FALSE(RunFailed) << c.Script << "\n" << f.Log();
    EXPECT_EQ(f.RF->Pars->Frames.size(), 0u);
  }
}

TEST(DalvoControlFlow, FatalErrorsCarryTheirMessages) {
  const TFlowCase cases[] = {
      {"-WhileEnd -Def Out,after", "Ошибка: -WhileEnd без -While"},
      {"-Switch A -Case B -Def Out,b", "Не найдено продолжение ключа -Switch"},
      {"-Switch A -Case A -Def Out,a -Case B", "Не найдено продолжение ключа -Switch", "a"},
      {"-GoTo Nowhere -Def Out,after", "Не найдена метка для перехода по -GoTo: NOWHERE"},
      {"-SubBegin Deep -Sub Deep -SubEnd -Sub Deep", "Переполнен стек вызова вложенных процедур -Sub \"DEEP\""},
      {"-If 'text' -Def Out,after", ""},
  };
  for (const TFlowCase& c : cases) {
    TRunFixture f;
    f.Run(c.Script);
    EXPECT_TRUE(RunFailed) << c.Script;
    EXPECT_EQ(f.Var("Out"), c.Out) << c.Script;  // the run stopped at the error
    ASSERT_FALSE(f.Errors().empty()) << c.Script;
    if (*c.Expected) {
      EXPECT_EQ(f.Errors().back(), c.Expected) << c.Script;
    }
  }
}

TEST(DalvoControlFlow, TheThousandthNestedSubEndsTheRun) {
  TRunFixture f;
  f.Run("-Set N 0 -SubBegin Deep -Set N %N+1 -Sub Deep -SubEnd -Sub Deep");
  EXPECT_EQ(f.Var("N"), "999");
  EXPECT_EQ(f.RF->SubCallDepth, 999);
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"Переполнен стек вызова вложенных процедур -Sub \"DEEP\""}));
}

TEST(DalvoControlFlow, AConditionThatIsNoBooleanEndsTheRunWithItsOccurrence) {
  TRunFixture f;
  f.Run("-Def A,1 -If 'abc' -Def Out,x -End");
  ASSERT_EQ(f.Errors().size(), 1u);
  const std::string m = f.Errors()[0];
  EXPECT_EQ(m.rfind("Ошибка: ", 0), 0u) << m;
  EXPECT_NE(m.find("\r\nПараметр: 2 -If"), std::string::npos) << m;  // the item before the position
}

}  // namespace
}  // namespace qor::test
