/*
 * Compiles and runs small script texts and compares the exact compile messages, printed output and
 * run-time errors. A parameterized table covers texts given to CompileMessage, where an empty
 * result means success. The Programs fixture covers behaviour: whole programs go through
 * RunProgram, while single statements go through RootEnv->ClsRoot->Execute, which hands a result
 * back in a Variant. Scripts print with TestOut, and the tests read the values from the shared
 * list Out(). Declarations compiled earlier in a test stay known to later texts of that test, so
 * the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "script/qorcode2.h"
#include "script/qorcoder.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Builds the full text of a compile error. Msg is given without its final period, which is added
// here, and the \r\n and the two spaces before the bracket count too, since messages are compared
// whole.
std::string Err(int Line, const std::string& Msg) { return "Syntax error in  (" + std::to_string(Line) + "): \r\n" + Msg + "."; }

// One row of the table. Name serves only to label a failure, and an empty Expect means that Text
// must compile.
struct TErrCase {
  const char* Name;
  // A std::string rather than a literal pointer, because the deeply nested texts are built by code
  // and the row has to own them.
  std::string Text;
  std::string Expect;
};

class CompileErrors : public ::testing::TestWithParam<TErrCase> {};

// The sandbox is a local made before the compile, so each row gets its own and no row relies on
// declarations from another.
TEST_P(CompileErrors, Message) {
  TScriptSandbox sandbox;
  EXPECT_EQ(CompileMessage(GetParam().Text), GetParam().Expect) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompileErrors,
    ::testing::Values(
        TErrCase{"only a main block", "begin end.", ""},
        TErrCase{"a lone end as the main block", "end.", ""},
        TErrCase{"a unit header in a program", "unit U; end.", Err(1, "UNIT keyword required")},
        // Found before the keyword is read: the line is where reading stands, not the keyword's.
        TErrCase{"a unit header after comments", "{ first }\n\n\nunit U; end.", Err(1, "UNIT keyword required")},
        TErrCase{"const at declaration level", "const X = 1;\nbegin end.", Err(1, "Error in declaration block")},
        TErrCase{"initialization", "initialization\nbegin end.", Err(1, "Error in declaration block")},
        TErrCase{"label twice", "label L1, L1;\nbegin end.", Err(1, "Label <L1> already defined")},
        TErrCase{"label placed, never jumped to", "label L1;\nbegin\nL1: TestOut(1)\nend.", Err(4, "Link Error")},
        TErrCase{"goto a label never placed", "label L1;\nbegin\ngoto L1\nend.", Err(4, "Link Error")},
        TErrCase{"goto an undeclared label", "begin goto L9 end.", Err(1, "Label <L9> not defined")},
        TErrCase{"two semicolons", "begin TestOut(1);; end.", Err(1, "Unknown identifier: 0")},
        TErrCase{"exit", "begin\nExit\nend.", Err(2, "Unknown identifier: Exit")},
        TErrCase{"no separator", "var a, b: Integer;\nbegin a := 1 b := 2 end.", Err(2, "Operator delimeter expected")},
        TErrCase{"a variable as a statement", "var a: Integer;\nbegin a end.", Err(2, "a must be procedure or function")},
        TErrCase{"unknown name", "begin\n\nfoo := 1 end.", Err(3, "foo not found")},
        TErrCase{"missing then", "begin if 1 = 1 TestOut(1) end.", Err(1, "THEN expected")},
        TErrCase{"if without else before until", "begin repeat if 1 = 1 then TestOut(1) until True end.",
                 Err(1, "ELSE expected")},
        TErrCase{"missing do", "begin while True TestOut(1) end.", Err(1, "DO expected")},
        TErrCase{"missing until", "begin repeat TestOut(1);", Err(1, "UNTIL Expected")},
        TErrCase{"end inside repeat", "begin repeat TestOut(1) end.", Err(1, "Unknown identifier: end")},
        TErrCase{"for over a parameter", "procedure P(X: Integer);\nbegin for X := 1 to 2 do TestOut(X) end;\nbegin end.",
                 Err(2, "For loop control variable <X> must be simple local variable")},
        TErrCase{"for over an undeclared name", "begin for i := 1 to 2 do TestOut(i) end.", Err(1, "Variable <i> not defined")},
        // The variable is looked up in every scope, so a name from outside is refused as not local.
        TErrCase{"for over a routine's name", "begin for TestOut := 1 to 2 do end.",
                 Err(1, "For loop control variable <TestOut> must be simple local variable")},
        TErrCase{"for with another word", "var i: Integer;\nbegin for i := 1 upto 2 do TestOut(i) end.",
                 Err(2, "TO or DOWNTO expected")},
        TErrCase{"a missing assignment sign", "var a: Integer;\nbegin a : 1 end.", Err(2, ":= expected")},
        TErrCase{"an empty factor", "var a: Integer;\nbegin a := ; end.", Err(2, "Expression expected (0)")},
        TErrCase{"a comparison chain", "var a: Integer;\nbegin a := 1 < 2 < 3 end.", Err(2, "Operator delimeter expected")},
        TErrCase{"3. followed by a name", "var a: Integer;\nbegin a := 3.x end.", Err(2, "Real constant declaration error")},
        TErrCase{"$FF", "var a: Integer;\nbegin a := $FF end.", Err(2, "Hex constant declaration error")},
        TErrCase{"# followed by a name", "var a: Integer;\nbegin a := #x end.", Err(2, "String constant declaration error")},
        TErrCase{"too few arguments", "begin TestSwap(a) end.", Err(1, "a not found")},
        TErrCase{"too many arguments", "var a, b, c: Integer;\nbegin TestSwap(a, b, c) end.", Err(2, ") expected")},
        TErrCase{"too few arguments, named", "var a: Integer;\nbegin TestSwap(a) end.", Err(2, "Comma expected")},
        TErrCase{"a var argument that is no variable", "begin TestIncr(5) end.", Err(1, "Identifier expected (5)")},
        TErrCase{"a var argument naming a routine", "begin TestIncr(TestOut) end.", Err(1, "( expected")},
        TErrCase{"a call with () of a routine without parameters",
                 "procedure P; begin end;\nbegin P() end.", Err(2, "Operator delimeter expected")},
        TErrCase{"a procedure before .", "procedure P; begin end;\nbegin P.X := 1 end.",
                 Err(2, "P before . must be const, function or array")},
        TErrCase{"a procedure as a value", "procedure P; begin end;\nvar a: Integer;\nbegin a := P end.",
                 Err(3, "P must be const, function or array")},
        TErrCase{"a constant assigned", "begin Nil := 1 end.", Err(1, "Unknown identifier: Nil")},
        TErrCase{"a routine body given twice",
                 "procedure P; begin end;\nprocedure P; begin end;\nbegin end.", Err(2, "Такой метод уже определен (P)")},
        TErrCase{"two directives", "procedure P; virtual; abstract;\nbegin end;\nbegin end.",
                 Err(1, "Error in declaration block")},
        TErrCase{"types only in programs and units",
                 "procedure P; type TX = class end; begin end;\nbegin end.", Err(1, "Типы определяются только в модулях и программах")},
        TErrCase{"not a class", "type TX = record end;\nbegin end.", Err(1, "Only class declarations allowed")},
        TErrCase{"no equals sign", "type TX class end;\nbegin end.", Err(1, "TX declaration  error")},
        TErrCase{"a constructor in a class body", "type TX = class\nconstructor Create;\nend;\nbegin end.",
                 Err(2, "TX declaration  error")},
        TErrCase{"a class body that never ends", "type TX = class\nA: Integer;", Err(2, "Identifier expected (0)")},
        TErrCase{"a class body at the end of the text", "type TX = class", Err(1, "TX declaration  error")},
        TErrCase{"a property read by a procedure",
                 "type TX = class\nprocedure P;\nproperty Q: Integer read P;\nend;\nbegin end.",
                 Err(3, "Field or Function not found for property (Q)")},
        TErrCase{"a property written by a function",
                 "type TX = class\nF: Integer;\nfunction G: Integer;\nproperty Q: Integer read F write G;\nend;\nbegin end.",
                 Err(4, "Procedure not found for property (Q)")},
        TErrCase{"a program header for a unit text", "program P; begin end.", ""},
        TErrCase{"item twice", "var a, a: Integer;\nbegin end.", Err(1, "Item <a> already defined")},
        TErrCase{"parameters", "procedure P(1); begin end;\nbegin end.", Err(1, "Method parameters declaration error")},
        // Texts nested beyond any script's need end in a compile error, never a stack overflow.
        TErrCase{"30,000 parentheses", "begin TestOut(" + std::string(30000, '(') + "1" + std::string(30000, ')') + ") end.",
                 Err(1, "Text nested too deeply (more than 1000 levels)")},
        TErrCase{"30,000 signs", [] {
                   // The space after each minus is needed: two adjacent minus signs would start a
                   // comment and swallow the rest of the text, so no nesting would arise.
                   std::string t = "begin TestOut(";
                   for (int i = 0; i < 30000; ++i) t += "- ";
                   return t + "1) end.";
                 }(), Err(1, "Text nested too deeply (more than 1000 levels)")},
        TErrCase{"30,000 nots", [] {
                   // Without the trailing space the words would run together into one long
                   // identifier instead of 30000 nested operators.
                   std::string t = "begin TestOut(";
                   for (int i = 0; i < 30000; ++i) t += "not ";
                   return t + "1) end.";
                 }(), Err(1, "Text nested too deeply (more than 1000 levels)")},
        TErrCase{"a million blocks", [] {
                   std::string t;
                   for (int i = 0; i < 1000000; ++i) t += "begin ";
                   return t;
                 }(), Err(1, "Text nested too deeply (more than 1000 levels)")},
        TErrCase{"nested ifs over lines", [] {
                   std::string t = "begin\n";
                   for (int i = 0; i < 5000; ++i) t += "if 1 = 1 then\n";
                   return t + "TestOut(1) end.";
                 }(), Err(1001, "Text nested too deeply (more than 1000 levels)")},
        TErrCase{"routines declared inside routines", [] {
                   std::string t;
                   for (int i = 0; i < 5000; ++i) t += "procedure P" + std::to_string(i) + ";\n";
                   return t + "begin end.";
                 }(), Err(1001, "Text nested too deeply (more than 1000 levels)")},
        TErrCase{"array constructors in arguments", "begin TestOut(" + std::string(3000, '[') + std::string(3000, ']') + ") end.",
                 Err(1, "Text nested too deeply (more than 1000 levels)")}));

class Programs : public ::testing::Test {
 protected:
  // A member, so it lives for the whole test: types and routines from one compile can be used by
  // the next Run or Execute.
  TScriptSandbox Sandbox;
  // Returns the printed values joined by single spaces, or the compile message behind "compile: ",
  // so that a failed compile cannot pass for output. Run-time exceptions are not caught here and
  // reach the caller.
  std::string Run(const std::string& Text, TObject* Instance = nullptr) {
    std::string msg = RunProgram(Text, Instance);
    if (!msg.empty()) return "compile: " + msg;
    std::string s;
    // The separator depends on s being empty, not on the position: empty values printed first
    // leave no trace, so "" and then "a" give just "a".
    for (const std::string& o : Out()) s += (s.empty() ? "" : " ") + o;
    // Emptied so that a second Run in the same test doesn't report the first one's output again.
    Out().clear();
    return s;
  }
};

TEST_F(Programs, ExpressionsAndLiterals) {
  // Subtraction groups from the left: 10 - 4 - 3 is 6 - 3 = 3, where grouping from the right would
  // give 9.
  EXPECT_EQ(Run("begin TestOut(10 - 4 - 3); TestOut(2 + 3 * 4); TestOut(-2 * 3); TestOut(not 1 = 1) end."),
                "3 14 -6 False");
  // Both hex spellings stand for 31, hence 62. Quoted parts and # codes written without a plus
  // form one string, equal to the one joined with plus signs. Nil prints as 0.
  EXPECT_EQ(Run("begin TestOut(3.5 * 2); TestOut(0x1F + $1F); TestOut('a'#13#10'b' = 'a' + #13 + #10 + 'b');"
                " TestOut(#65); TestOut(Nil); TestOut(True and False) end."),
            "7 62 True A 0 False");
  // Division by zero raises no error in a script: 5 / 0 gives back the dividend, 5.
  EXPECT_EQ(Run("begin TestOut(7 div 2); TestOut(7 mod 3); TestOut(1 shl 4); TestOut(5 xor 1); TestOut(5 / 0) end."),
            "3 1 16 4 5");
  // The last comparison has a space inside < > and must still be read as the single operator "not
  // equal".
  EXPECT_EQ(Run("begin TestOut(1 < 2); TestOut(2 <= 2); TestOut(2 >= 3); TestOut(1 <> 1); TestOut(1 < > 2) end."),
            "True True False False True");
  // A comment of two minus signs swallows the rest of the line.
  EXPECT_EQ(Run("begin TestOut(5 --3); TestOut(7)\nend."), "compile: " + Err(2, ") expected"));
}

TEST_F(Programs, RoutinesRecursionAndLoops) {
  // Show adds 1 to its A and prints 1 + 10 = 11, yet s still prints 0: Var on a script routine's
  // parameter does not write back. After a for loop the variable stands one step past the bound, 4
  // going up and 0 going down. The bound is read again on each pass: the loop starts with n = 2,
  // its body sets n to 4, and it prints 1 2 3 4.
  EXPECT_EQ(Run(R"(
function Fib(N: Integer): Integer;
begin
  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2)
end;
procedure Show(Var A, B: Integer);
begin A := A + 1; TestOut(A + B) end;
var i, s, n: Integer;
begin
  TestOut(Fib(15));
  s := 0; Show(s, 10); TestOut(s);
  for i := 1 to 3 do s := s + i; TestOut(s); TestOut(i);
  for i := 3 downto 1 do s := s - 1; TestOut(i);
  n := 2; for i := 1 to n do begin n := 4; TestOut(i) end;
  i := 0; while i < 3 do i := i + 1; TestOut(i);
  repeat i := i - 1 until i = 0; TestOut(i);
  repeat i := i + 1; if i = 5 then TestOut('five'); until i >= 5;
end.)"),
            "610 11 0 6 4 0 1 2 3 4 3 0 five");
}

TEST_F(Programs, GotoAndLabels) {
  // The backward jump repeats until i is 3, then the forward jump passes over the print of
  // 'skipped', so 3 is the only output.
  EXPECT_EQ(Run(R"(
label Again, Done;
var i: Integer;
begin
  i := 0;
  Again: i := i + 1;
  if i < 3 then goto Again;
  goto Done;
  TestOut('skipped');
  Done:
  TestOut(i)
end.)"),
            "3");
}

TEST_F(Programs, NativeVarParametersAreWrittenBack) {
  // TestSwap turns 1, 2 into 2, 1 and TestIncr makes a 3. Inside Twice, TestIncr raises the local
  // X to 4, giving 8, while the caller's a stays 3.
  EXPECT_EQ(Run(R"(
function Twice(X: Integer): Integer;
begin
  TestIncr(X); Result := X * 2  { a script parameter is a local value }
end;
var a, b: Integer;
begin
  a := 1; b := 2;
  TestSwap(a, b); TestOut(a); TestOut(b);
  TestIncr(a); TestOut(a);
  TestOut(Twice(a)); TestOut(a);
end.)"),
            "2 1 3 8 3");
}

TEST_F(Programs, PublishedPropertiesAndObjectMembers) {
  // A property can be passed as a native var argument: the raised value is written back to it, so
  // Count goes from 7 to 8.
  EXPECT_EQ(Run(R"(
var h: TScriptHost;
begin h := NewHost; h.Count := 7; TestIncr(h.Count); TestOut(h.Count); TestOut(h.ReadOnly) end.)"),
            "8 7");
  // A statement run for an object sees the object's members by their names.
  TAutoFree<TScriptHost> host(New<TScriptHost>(nullptr));
  host->Caption = "cap";
  host->Count = 4;
  Variant r;
  // Count prints as 4, then becomes 5 and 6. Link.Tag goes from 7 to 8 and is printed; the swap
  // then leaves 6 in Link.Tag and 8 in Count, so the write-back works for a member of another
  // object and for a bare member name alike.
  RootEnv->ClsRoot->Execute(host.get(), R"(begin
  TestOut(Count); Count := Count + 1; TestIncr(Count);
  Caption := Caption + '!';
  Link := NewHost; Link.Tag := 7; TestIncr(Link.Tag); TestOut(Link.Tag);
  TestSwap(Link.Tag, Count);
  TestOut(Link.Tag)
end;)", r);
  // Execute bypasses Run, so the list is read directly. It holds just these three values because
  // the Run above emptied it.
  EXPECT_EQ(Out(), (std::vector<std::string>{"4", "8", "6"}));
  EXPECT_EQ(host->Count, 8);
  EXPECT_EQ(host->Caption, "cap!");
}

TEST_F(Programs, ClassTypesWithFieldsMethodsPropertiesAndInherited) {
  TAutoFree<TScriptHost> host(New<TScriptHost>(nullptr));
  // The program's main block is empty: it is compiled for its declarations, which the Run below
  // uses.
  std::string msg = CompileMessage(R"(
type
  TCounterA = class(TComponent)
    N: Integer;
    procedure Bump(Step: Integer);
    function Twice: Integer;
    procedure SetN(V: Integer);
    property Value: Integer read N write SetN;
    property Double: Integer read Twice;
  end;
  TCounterB = class(TCounterA)
    procedure Bump(Step: Integer); override;
  end;

procedure TCounterA.Bump(Step: Integer);
begin N := N + Step end;

function TCounterA.Twice: Integer;
begin Result := N * 2 end;

procedure TCounterA.SetN(V: Integer);
begin N := V * 10 end;

procedure TCounterB.Bump(Step: Integer);
begin
  inherited Bump(Step * 100);
  N := N + 1
end;

begin end.)");
  // An assertion that stops the test, since without these types the Run below would fail with a
  // misleading message.
  ASSERT_EQ(msg, "");
  // Both variables get their object from NewHost, so the declared type decides which Bump runs.
  // For a, 1 + 2 = 3 and Twice gives 6; writing Value goes through SetN, so 3 is stored as 30 and
  // Double reads 60. For b, the inherited call adds 2 * 100 and the override adds 1, giving 201.
  // The last value, 31, shows that a kept its own N.
  EXPECT_EQ(Run(R"(
var a: TCounterA; b: TCounterB;
begin
  a := NewHost; b := NewHost;
  a.N := 1; a.Bump(2); TestOut(a.N); TestOut(a.Twice);
  a.Value := 3; TestOut(a.Value); TestOut(a.Double);
  b.N := 0; b.Bump(2); TestOut(b.N);
  TestIncr(a.N); TestOut(a.N)
end.)"),
            "3 6 30 60 201 31");
}

TEST_F(Programs, RunawayRecursionIsAShortErrorNotACrash) {
  std::string msg = ErrorOf<Exception>([] { RunProgram("procedure Deep(N: Integer); begin Deep(N + 1) end;\nbegin Deep(0) end."); });
  // The prefix is exactly 32 characters long, up to and including the bracket, and the depth is
  // read from that offset further down. A change of wording has to change both numbers.
  ASSERT_EQ(msg.substr(0, 32), "Script calls nested too deeply (") << msg.substr(0, 200);
  // The first and the last eight places, and the count of those between.
  std::vector<std::string> lines;
  // Splits at line feeds. For the last line nl is npos, and substr cuts the huge length down to
  // what is left.
  for (std::size_t from = 0;;) {
    std::size_t nl = msg.find('\n', from);
    lines.push_back(msg.substr(from, nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  // Must stop the test on a mismatch, because fixed indexes up to 17 are used below: 0 is the
  // heading, 1 to 8 the innermost calls, 9 the count, 10 to 17 the outermost.
  ASSERT_EQ(lines.size(), 1u + 8u + 1u + 8u) << msg;
  const int depth = std::stoi(lines[0].substr(32));
  EXPECT_GE(depth, 10000);
  // Checks both ends of each run of Deep lines. Index 17 is left out because the outermost place
  // is the main program.
  for (int i : {1, 8, 10, 16}) EXPECT_EQ(lines[std::size_t(i)], "Deep.4:tiConstEntry") << i;
  // Eight places are listed on each side, so the count of those left out is the depth less 16.
  EXPECT_EQ(lines[9], "... " + std::to_string(depth - 16) + " more ...");
  EXPECT_EQ(lines[17], "Program.2:tiConstEntry");
}

TEST_F(Programs, TenThousandNestedCallsSucceed) {
  ASSERT_EQ(CompileMessage("function Depth(N: Integer): Integer;\n"
                           "begin if N = 0 then Result := 0 else Result := Depth(N - 1) + 1 end;\nbegin end."),
            "");
  Variant r;
  // Depth adds 1 per level and returns 0 at the bottom, so the result equals the nesting: a lost
  // or repeated call would change the number.
  RootEnv->ClsRoot->Execute(nullptr, "Result := Depth(10000);", r);
  EXPECT_EQ(r.AsInteger(), 10000);
  // And once more, after the deep stack was given back.
  RootEnv->ClsRoot->Execute(nullptr, "Result := Depth(12000) + Depth(3);", r);
  EXPECT_EQ(r.AsInteger(), 12003);
}

TEST_F(Programs, CharacterCodesAreWindows1251Characters) {
  struct TCase {
    const char* Expr;
    const char* Expect;
  };
  // The last letter expected for #192 is the Cyrillic А, while the one for #321 is the Latin A,
  // though they look alike. Codes above 255 wrap: 321 - 256 = 65.
  for (const TCase& c : {TCase{"#185 + 'x' + #192", "№xА"}, TCase{"''#65#66", "AB"}, TCase{"#127", "\x7F"},
                         TCase{"#128", "Ђ"}, TCase{"#255", "я"}, TCase{"'a'#168'b'", "aЁb"}, TCase{"#321", "A"}}) {
    Variant r;
    RootEnv->ClsRoot->Execute(nullptr, std::string("Result := ") + c.Expr + ";", r);
    EXPECT_EQ(r.AsString(), c.Expect) << c.Expr;
  }
}

TEST_F(Programs, ABodyTakesTheParametersOfItsForwardDeclaration) {
  // First calls Later before its body is given, and the body names no parameters yet uses X and Y,
  // which can come only from the forward line.
  EXPECT_EQ(Run(R"(
procedure Later(X: Integer; Y: String); forward;
procedure First; begin Later(2, 'b') end;
procedure Later;
begin TestOut(X); TestOut(Y + 'c') end;
begin First; Later(3, 'd') end.)"),
            "2 bc 3 dc");
}

TEST_F(Programs, ARoutineWhoseBodyFailedCannotBeCalledUntilGivenAgain) {
  // The failure comes after the TestOut statement has been read, so a partly built body could
  // exist; the later check that Out() is empty shows that none of it runs.
  EXPECT_EQ(CompileMessage("procedure Broken;\nbegin TestOut('half'); NoSuchName := 1 end;\nbegin end."),
            Err(2, "NoSuchName not found"));
  // Compiles although Broken has no usable body, since the name is still declared. The refusal
  // comes only when the call is run.
  ASSERT_EQ(CompileMessage("function RunCase: Variant; begin Broken; Result := 1 end;\nbegin end."), "");
  Variant r;
  // The message is followed by the call places, innermost first. The last has no routine name
  // before the dot, as it is the executed statement itself.
  EXPECT_EQ(ErrorOf<Exception>([&] { RootEnv->ClsRoot->Execute(nullptr, "Result := RunCase;", r); }),
            "Routine Broken cannot be called: its body did not compile\nRunCase.1:tiConstEntry\n.1:tiConstEntry");
  EXPECT_TRUE(Out().empty());
  // The routine is still declared: a later text gives its body.
  ASSERT_EQ(CompileMessage("procedure Broken; begin TestOut('whole') end;\nbegin end."), "");
  // RunCase was compiled before the new body and is not compiled again, so its call must find the
  // body that Broken has now.
  RootEnv->ClsRoot->Execute(nullptr, "Result := RunCase;", r);
  EXPECT_EQ(Out(), (std::vector<std::string>{"whole"}));
}

}  // namespace
}  // namespace qor::test
