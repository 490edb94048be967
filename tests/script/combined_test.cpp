#include <gtest/gtest.h>

#include <stdexcept>

#include "core/qorcls.h"
#include "platform/classes/strings.h"
#include "script/qorcodeh.h"
#include "script/qorlib99.h"
#include "script/qorcode.h"
#include "tests/script/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

// Each program runs with and without the run loop's combined steps: the output (or the error
// with its place) must be the same, and the expected one.
struct TCombinedCase {
  const char* Name;
  const char* Text;
  const char* Expect;
};

void NullFunc(TObject*, Variant*, std::int32_t, Variant& Result) { Result = Null(); }
void IsNullFunc(TObject*, Variant* Args, std::int32_t, Variant& Result) { Result = Variant(Args[0].IsNull()); }
void ThrowStdProc(TObject*, Variant*, std::int32_t, Variant&) { throw std::runtime_error("no script error"); }

class CombinedSteps : public ::testing::TestWithParam<TCombinedCase> {
 protected:
  static void SetUpTestSuite() {
    static bool done = [] {
      RegisterScriptFunc("TestNull:Variant", &NullFunc, {});
      RegisterScriptFunc("TestIsNull:Boolean", &IsNullFunc, {0});
      return true;
    }();
    (void)done;
  }
  // Back to the way the whole suite runs (fast paths on, or off in its second run).
  void SetUp() override { FWas = UseCombinedSteps; }
  void TearDown() override { UseCombinedSteps = FWas; }
  bool FWas = true;
  std::string Run(const std::string& Text, bool Combined) {
    TScriptSandbox sandbox;
    UseCombinedSteps = Combined;
    Out().clear();
    std::string s;
    try {
      std::string msg = RunProgram(Text);
      if (!msg.empty()) return "compile: " + msg;
    } catch (const Exception& e) {
      s = "error: " + e.Message();
    }
    for (const std::string& o : Out()) s += (s.empty() ? "" : " ") + o;
    Out().clear();
    return s;
  }
};

TEST_P(CombinedSteps, SameAsTheSingleInstructions) {
  const TCombinedCase& c = GetParam();
  const std::string plain = Run(c.Text, false);
  const std::string combined = Run(c.Text, true);
  EXPECT_EQ(combined, plain);
  EXPECT_EQ(combined, c.Expect);
}

INSTANTIATE_TEST_SUITE_P(
    RunLoop, CombinedSteps,
    ::testing::Values(
        // A function's result takes its first argument's slot: one that never sets it answers
        // unassigned, never the argument; a procedure's call leaves nothing behind.
        TCombinedCase{"ResultSlot",
                      "function Keep(X: Integer): Integer; var y: Integer; begin y := X end;\n"
                      "function Twice(X: Integer): Integer; begin Result := X * 2 end;\n"
                      "function Join(A, B: String): String; begin Result := A + B end;\n"
                      "function Nothing(X: Integer): Integer; begin end;\n"
                      "procedure Show(X: Integer); begin TestOut(X) end;\n"
                      "var k: Integer; begin k := Keep(7); TestOut(k = 7); k := Nothing(5); TestOut(k = 5); TestOut(Twice(21) + Twice(1)); TestOut(Join('a', Join('b', 'c')));"
                      " Show(3) end.",
                      "False False 44 abc 3"},
        TCombinedCase{"LoopSum", "var i, s: Integer; begin s := 0; for i := 1 to 100 do s := s + i mod 7; TestOut(s) end.",
                      "297"},
        TCombinedCase{"DownTo", "var i, s: Integer; begin s := 0; for i := 10 downto 1 do s := s + i * 2; TestOut(s); TestOut(i) end.",
                      "110 0"},
        // The loop variable passes the 32-bit limit: the step falls back to the routine.
        TCombinedCase{"ForAtTheTop", "var i: Integer; begin for i := 2147483646 to 2147483647 do TestOut(i); TestOut(i) end.",
                      "2147483646 2147483647 2147483648"},
        TCombinedCase{"ForAtTheBottom", "var i: Integer; begin for i := -2147483647 downto -2147483648 do TestOut(i); TestOut(i) end.",
                      "-2147483647 -2147483648 -2147483649"},
        TCombinedCase{"Overflow", "var a, b, c: Integer; begin a := 2147483647; b := a + 1; c := a * 2; TestOut(b); TestOut(c);"
                                  " a := 0 - a - 1; TestOut(a); b := a - 1; TestOut(b); c := a div -1; TestOut(c); TestOut(a mod -1) end.",
                      "2147483648 4294967294 -2147483648 -2147483649 2147483648 0"},
        TCombinedCase{"AccumulateOverflow", "var i, s: Integer; begin s := 2147483640; for i := 1 to 3 do s := s + i * 3; TestOut(s) end.",
                      "2147483658"},
        // A slash or div by zero gives the dividend; mod by zero stays an error, at its own place.
        TCombinedCase{"SlashByZero", "var a, b, c: Integer; begin a := 10; b := 0; c := a / b; TestOut(c); TestOut(a / b) end.",
                      "10 10"},
        TCombinedCase{"DivByZero", "var a, b, c: Integer; begin a := 10; b := 0; c := a div b; TestOut(c) end.",
                      "10"},
        TCombinedCase{"ModByZero", "var i, s: Integer; begin s := 1; for i := 0 to 1 do s := s + 5 mod i; TestOut(s) end.",
                      "error: Division by zero\nProgram.11:tiTwo"},
        TCombinedCase{"Null", "var a, b: Variant; begin a := TestNull; b := a + 1; TestOut(TestIsNull(b)); if a < 2 then TestOut('lt')"
                              " else TestOut('not lt'); a := a + 1; TestOut(TestIsNull(a)) end.",
                      "True lt True"},
        TCombinedCase{"NotIntegers", "var a, b: Variant; i: Integer; begin a := 1.5; b := a + 2; TestOut(b); a := 1;"
                                     " for i := 1 to 3 do a := a + i / 2; TestOut(a); b := 'p'; b := b + 'q'; TestOut(b);"
                                     " a := 2.5; a := a + 1; TestOut(a); a := 'x'; TestOut(a < 'y') end.",
                      "3,5 4 pq 3,5 True"},
        TCombinedCase{"Comparisons", "var a, b: Integer; c: Variant; begin a := 3; b := 4; c := a < b; TestOut(c); c := a = b;"
                                     " TestOut(c); c := a >= 3; TestOut(c); if a <> b then TestOut('ne') end.",
                      "True False True ne"},
        // Each comparison as a compare-and-jump, true and false, and loops stepping both ways.
        TCombinedCase{"ComparisonJumps", "var a, b, i, k: Integer; begin k := 0; for a := 2 to 4 do begin b := 3;"
                                         " if a = b then k := k + 1; if a <> b then k := k + 10; if a < b then k := k + 100;"
                                         " if a <= b then k := k + 1000; if a > b then k := k + 10000;"
                                         " if a >= b then k := k + 100000 end; TestOut(k); i := 0;"
                                         " for a := 5 downto -2 do i := i + a; TestOut(i); TestOut(a); while b > 0 do b := b - 1;"
                                         " TestOut(b) end.",
                      "212121 12 -3 0"},
        // The steps made for + and - alone, at the 32-bit limits too (the routine takes over there).
        TCombinedCase{"SumsAndDifferences", "function G(N: Integer): Integer; begin Result := N * 2 end;"
                                            " function H(N: Integer): Integer; begin Result := G(N + 1) - G(N - 1) end;"
                                            " var i, s, t: Integer; begin s := 100; for i := 1 to 10 do s := s - i mod 3;"
                                            " TestOut(s); TestOut(H(5)); TestOut(G(-3) + G(4)); t := -2147483647;"
                                            " t := t - 7 mod 4; TestOut(t); t := 2147483647; t := t + 9 div 2; TestOut(t);"
                                            " TestOut(G(1073741824)); TestOut(H(1073741823)) end.",
                      "90 4 2 -2147483650 2147483651 2147483648 4"},
        TCombinedCase{"Copies", "var a, b: Variant; begin a := 'text'; b := a; a := a; TestOut(b); TestOut(a); b := 5; a := b;"
                                " TestOut(a) end.",
                      "text text 5"},
        TCombinedCase{"Recursion", "function F(N: Integer): Integer; begin if N < 2 then Result := N else Result := F(N - 1) + F(N - 2)"
                                   " end; begin TestOut(F(20)); TestOut(F('3')) end.",
                      "6765 2"},
        // A call of one argument made with Self: a failure inside names both places.
        TCombinedCase{"CallErrorPlace", "function G(N: Integer): Integer; begin Result := N mod 0 end;"
                                        " begin TestOut(G(2)); TestOut(G(1 + 1)) end.",
                      "error: Division by zero\nG.2:tiTwo\nProgram.3:tiConstEntry"},
        // Calls of several arguments read from locals, parameters and constants of any type; a
        // failure inside names the call's place.
        TCombinedCase{"CallArguments", "function J(A: String; B, C: Integer): Integer; begin TestOut(A); Result := B * C end;"
                                       " function K(X: Integer): Integer; var s: String; begin s := 'k'; Result := J(s, X, 3) end;"
                                       " var t: String; begin t := 'p'; TestOut(J(t, 2, 5)); TestOut(J('q', 4, 1)); TestOut(K(7));"
                                       " TestOut(J(t, 'z', 1)) end.",
                      "error: Could not convert variant of type (String) into type (Double)\nJ.6:tiTwo\nProgram.29:tiConstEntry p 10 q 4 k 21 p"},
        // Members read and written for an object kept in a local: a nil object fails at the
        // member's own place.
        TCombinedCase{"Members", "var h, n: TScriptHost; s: Integer; begin h := NewHost; h.Count := 7; s := h.Count; TestOut(s);"
                                 " h.Caption := 'c'; TestOut(h.Caption); h.Count := s; TestOut(h.Count + 1); s := n.Count end.",
                      "error: TScriptHost.Count: no object (nil)\nProgram.32:tiGetExt 7 c 8"},
        // Methods of a script class called for objects kept in locals and parameters, their
        // fields read and written per object, an argument that calls a method of another object
        // first; a nil object fails inside at the field's place and at the call's.
        TCombinedCase{"ObjectMethods", "type TAcc = class(TComponent) N: Integer; procedure Add(V: Integer); function Get: Integer;"
                                       " end; procedure TAcc.Add(V: Integer); begin N := N + V end;"
                                       " function TAcc.Get: Integer; begin Result := N end;"
                                       " function Twice(A: TAcc): Integer; begin A.Add(A.Get); Result := A.Get end;"
                                       " var a, b, c: TAcc; begin a := NewHost; b := NewHost; a.N := 1; b.N := 10; a.Add(2);"
                                       " b.Add(a.Get); TestOut(a.Get); TestOut(b.Get); TestOut(Twice(b)); a.Add(b.Get);"
                                       " TestOut(a.N); TestOut(b.N); c.Add(1) end.",
                      "error: Field N: no object (nil)\nAdd.2:tiGetExt\nProgram.54:tiConstEntry 3 13 26 29 26"},
        // An Int64 property with a number: the wide lane while the result fits, the routine after.
        TCombinedCase{"WideMembers", "var h: TScriptHost; v: Variant; begin h := NewHost; h.Big := 2147483647;"
                                     " h.Big := h.Big + 1; TestOut(h.Big); v := h.Big - 5; TestOut(v); TestOut(h.Big * 2);"
                                     " TestOut(h.Big > 3); h.Big := h.Big * 65536; TestOut(h.Big); v := h.Big * 1099511627776; TestOut(v > h.Big);"
                                     " v := h.Big + 'x' end.",
                      "error: Could not convert variant of type (String) into type (Double)\nProgram.66:tiTwo 2147483648 2147483643"
                      " 4294967296 True 140737488355328 True"},
        // Calls of compiled functions run flat in the caller's loop: a failure deep inside names
        // every call's place, innermost first, as calls nested on the C++ stack do.
        TCombinedCase{"FlatCallChain", "function C3(N: Integer): Integer; begin Result := 100 mod N end;"
                                       " function C2(N: Integer): Integer; begin Result := C3(N - 1) + 1 end;"
                                       " function C1(N: Integer): Integer; begin Result := C2(N + 1) * 2 end;"
                                       " begin TestOut(C1(3)); TestOut(C1(0)) end.",
                      "error: Division by zero\nC3.2:tiTwo\nC2.4:tiConstEntry\nC1.4:tiConstEntry\nProgram.9:tiConstEntry 4"},
        // Texts in the locals and on the stacks of the calls between: released as each call ends,
        // also when a failure ends them all.
        TCombinedCase{"FlatTexts", "function R(N: Integer): String; var s: String; begin s := 'ab';"
                                   " if N = 0 then Result := s else Result := R(N - 1) + s end;"
                                   " function F(N: Integer): String; var s: String; begin s := 'q';"
                                   " if N = 0 then Result := s + (N mod N) else Result := s + F(N - 1) end;"
                                   " begin TestOut(R(3)); TestOut(F(3)) end.",
                      "error: Division by zero\nF.9:tiTwo\nF.18:tiConstEntry\nF.18:tiConstEntry\nF.18:tiConstEntry\nProgram.9:tiConstEntry"
                      " abababab"},
        // A function run flat calls a procedure, a native with a var argument and functions again.
        TCombinedCase{"FlatCallsOthers", "procedure Show(X: Integer); begin TestOut(X) end;"
                                         " function Inc2(N: Integer): Integer; var k: Integer; begin k := N; TestIncr(k); Show(k);"
                                         " Result := k + 1 end;"
                                         " function Outer(N: Integer): Integer; begin Result := Inc2(N) + Inc2(N + 10) end;"
                                         " begin TestOut(Outer(1)) end.",
                      "2 12 16"},
        // A call's locals start unassigned, also where an earlier call at the same depth (or a
        // deeper one of a recursion) left numbers or texts in the same slots.
        TCombinedCase{"LocalsStartUnassigned", "function Probe(Put: Integer): Integer; var v: Integer; begin if Put > 0 then v := Put;"
                                               " Result := v + 0 end;"
                                               " function Txt(Put: Integer): String; var s: String; begin if Put > 0 then s := 'x';"
                                               " Result := s + '.' end;"
                                               " function D(N: Integer): Integer; var v: Integer; begin if N > 0 then begin v := N;"
                                               " Result := D(N - 1) + v end else Result := v + 100 end;"
                                               " begin TestOut(Probe(5)); TestOut(Probe(0)); TestOut(Txt(1)); TestOut(Txt(0));"
                                               " TestOut(D(3)); TestOut(D(0)) end.",
                      "5 0 x. . 106 100"},
        // Procedures and functions without parameters called straight from the steps, recursing
        // too: a failure inside names every call's place.
        TCombinedCase{"ProcedureCalls", "procedure Show(N: Integer); begin TestOut(N) end;"
                                        " procedure Walk(N: Integer); begin if N > 0 then begin Show(N); Walk(N - 1) end end;"
                                        " function Seven: Integer; begin Result := 7 end;"
                                        " procedure Fail(N: Integer); var k: Integer; begin k := 100 mod N; Show(k) end;"
                                        " procedure Outer(N: Integer); begin Fail(N - 1) end;"
                                        " begin Walk(3); TestOut(Seven + Seven); Outer(4); Outer(1) end.",
                      "error: Division by zero\nFail.2:tiTwo\nOuter.4:tiConstEntry\nProgram.18:tiConstEntry 3 2 1 14 1"},
        // Arguments made in their slots, read from variables and constants, and results of calls.
        TCombinedCase{"CallArgumentMix", "function F3(A, B, C: Integer): Integer; begin Result := A * 100 + B * 10 + C end;"
                                         " function G(N: Integer): Integer; begin Result := N + 1 end;"
                                         " var x: Integer; begin x := 2; TestOut(F3(x * 2, x, 3)); TestOut(F3(G(x), G(G(x)) - 1, x));"
                                         " TestOut(G(F3(1, 2, 3) + G(0))); TestOut(G(G(G(x)) * G(x))) end.",
                      "423 332 125 13"},
        // A loop's limit of another type: the loop's test is the comparison's, with its tolerance.
        TCombinedCase{"LoopLimits", "procedure P; var v: Variant; i: Integer; begin v := 3.5; for i := 1 to v do TestOut(i);"
                                    " v := '2'; for i := 1 to v do TestOut(i); for i := 3 downto v do TestOut(i);"
                                    " v := 1.99995; for i := 1 to v do TestOut(i) end; begin P end.",
                      "1 2 3 1 2 3 2 1 2"},
        // Conditions joined by and/or, and the loops that test them.
        TCombinedCase{"ConditionsAndLoops", "var a, b, k: Integer; s: String; begin a := 2; b := 3;"
                                           " if a + 1 = 3 then s := 'three' else s := 'other'; TestOut(s);"
                                           " TestOut((a < b) and (b < 4)); TestOut((a > b) or (b = 3)); TestOut(a + b * (a - b));"
                                           " k := 0; repeat k := k + a until k >= 7; TestOut(k);"
                                           " while (k > 0) and (k mod 5 <> 0) do k := k - 1; TestOut(k) end.",
                      "three True True -1 8 5"},
        // The ops made for their operands' shapes: locals, parameters, stack slots and constants in
        // each place, a constant first, a result stored into a parameter; at the 32-bit limits the
        // routine takes over, as it does for a division by zero or -1; a text in the result's
        // slot is released.
        TCombinedCase{"OperandShapes", "procedure P(A, B: Integer); var x, y: Integer; begin x := A; y := B; TestOut('a' + 'b');"
                                       " TestOut(x - y); TestOut(x * B); TestOut(x div 3); TestOut(A mod y); TestOut(A + B);"
                                       " TestOut(A - 3); TestOut(10 - A); TestOut(A * x); TestOut(x div 0); TestOut(A div -1);"
                                       " TestOut(y + x * 2); A := A + 1; TestOut(A); B := x; TestOut(B); x := 5; TestOut(x - A)"
                                       " end; begin P(2147483647, -2); P(0 - 2147483647 - 1, -1); P(7, 0) end.",
                      "error: Division by zero\nP.31:tiTwo\nProgram.19:tiConstEntry"
                      " ab 2147483649 -4294967294 715827882 1 2147483645 2147483644 -2147483637 4611686014132420609 2147483647"
                      " -2147483647 4294967292 2147483648 2147483647 -2147483643"
                      " ab -2147483647 2147483648 -715827882 0 -2147483649 -2147483651 2147483658 4611686018427387904 -2147483648"
                      " 2147483648 -4294967297 -2147483647 -2147483648 2147483652 ab 7 0 2"},
        // Comparisons and loops made for their operands' shapes with values the integer path does
        // not take: texts, Null, fractions, 64-bit integers; the comparison's rules decide.
        TCombinedCase{"ShapedComparisons", "procedure Q(A: Variant; B: Integer); var x: Variant; k, i: Integer; begin x := A; k := 0;"
                                           " if x < B then k := k + 1; if A < x then k := k + 10; if A = 5 then k := k + 100;"
                                           " if x <> 5 then k := k + 1000; if A >= B then k := k + 10000; if 5 > x then k := k + 100000;"
                                           " TestOut(k); k := 0; for i := 1 to A do k := k + i; for i := B downto x do k := k + 1;"
                                           " for i := 3 downto 2 do k := k + 1; TestOut(k) end;"
                                           " begin Q(5, 7); Q('5', 4); Q(TestNull, 1); Q(2.5, 2); Q(4294967296 - 4294967290, 1);"
                                           " Q('abc', 3) end.",
                      "error: Could not convert variant of type (String) into type (Double)\nQ.6:tiTwo\nProgram.31:tiConstEntry"
                      " 101 20 10100 17 101001 4 111000 5 11000 23"},
        TCombinedCase{"ErrorPlace", "var a, b: Variant; begin a := 'x'; b := a mod 2; TestOut(b) end.",
                      "error: Could not convert variant of type (String) into type (Int64)\nProgram.4:tiTwo"},
        // v := v + x appends in place: a text shared with another variable stays as it was.
        TCombinedCase{"AppendLocal", "procedure P; var s, t: String; i: Integer; begin s := ''; for i := 1 to 3 do s := s + 'ab';"
                                     " t := s; s := s + 'c'; TestOut(s); TestOut(t); s := s + s; TestOut(s) end; begin P end.",
                      "abababc ababab abababcabababc"},
        TCombinedCase{"AppendProgramVariable", "var g, h: String; i: Integer; begin g := 'a'; h := g;"
                                               " for i := 1 to 2 do g := g + 'x'; g := g + 'y'; TestOut(g); TestOut(h) end.",
                      "axxy a"},
        TCombinedCase{"AppendParameters", "function F(s: String): String; begin s := s + 'z'; s := s + s; Result := s end;"
                                          " var t: String; begin t := 'y'; TestOut(F(t)); TestOut(t) end.",
                      "yzyz y"},
        // Texts through calls made again and again (the later ones set up where the call op runs):
        // a text result over a text argument, a procedure's text argument, a function without
        // parameters, a result the code never sets, and a call that fails with texts in its slots.
        TCombinedCase{"TextsThroughCalls", "function Twice(S: String): String; begin Result := S + S end;"
                                           " procedure Say(S, T: String); begin TestOut(S + T) end;"
                                           " function Word: String; begin Result := 'w' + 'd' end;"
                                           " function Never(S: String): String; begin S := S + '!' end;"
                                           " function Bad(S: String; N: Integer): String; var t: String; k: Integer;"
                                           " begin t := S + S; k := 10 mod N; Result := t end;"
                                           " var i: Integer; s: String;"
                                           " begin s := 'a'; for i := 1 to 3 do begin s := Twice(s) + Word; Say(s, Word) end;"
                                           " TestOut(Never(s) + '.'); TestOut(Bad('q', 3)); TestOut(Bad('q', 0)) end.",
                      "error: Division by zero\nBad.6:tiTwo\nProgram.44:tiConstEntry aawdwd aawdaawdwdwd aawdaawdwdaawdaawdwdwdwd . qq"},
        // The operator's rules stay: Null, text against number, numbers add numerically.
        TCombinedCase{"AppendOperandKinds", "procedure P; var v: Variant; s: String; begin v := '12'; v := v + 3; TestOut(v);"
                                            " v := 'ab'; v := v + TestNull; TestOut(TestIsNull(v)); v := TestNull; v := v + 'q';"
                                            " TestOut(TestIsNull(v)); v := 5; v := v + '7'; TestOut(v); v := 2.5; v := v + '1';"
                                            " TestOut(v); v := '1'; v := v + '2'; TestOut(v); s := '4'; s := s + 1; TestOut(s);"
                                            " v := 'x'; v := v + 1; TestOut(v) end; begin P end.",
                      "error: Could not convert variant of type (String) into type (Double)\nP.80:tiTwo\nProgram.1:tiConstEntry 15 True True 12 3,5 12 5"}));

// Stores into members of components that form code names: the component is looked up where the
// value is written, as the single instructions find it. A renamed component is no longer found.
TEST(CombinedStepsOnForms, StoresIntoNamedComponents) {
  const bool was = UseCombinedSteps;
  std::vector<std::string> runs;
  for (bool combined : {false, true}) {
    UseCombinedSteps = combined;
    TScriptSandbox sandbox;
    TAutoFree<TComponent> owner(New<TComponent>(nullptr));
    TAutoFree<TStringList> lines(New<TStringList>());
    lines->SetText(
        ".Holder:TComponent\n"
        "object Comp1: TComponent\nend\n"
        "object Comp2: TComponent\n  Tag = 4\nend\n"
        ":\n"
        "procedure THolder.Bump(N: Integer);\n"
        "var i: Integer;\n"
        "begin\n"
        "  for i := 1 to N do Comp1.Tag := Comp1.Tag + 1;\n"
        "  Comp2.Tag := Comp1.Tag * 3 - Comp2.Tag; TestOut(Comp2.Tag);\n"
        "  Comp1.Tag := N; TestOut(Comp1.Tag); Comp1.Tag := Comp2.Tag; TestOut(Comp1.Tag);\n"
        "  Comp2.Name := 'Other' + Comp1.Name; TestOut(Comp1.Name);\n"
        "  Comp2.Tag := 1\n"
        "end;\n"
        "begin end.\n"
        ":\n");
    RunScriptObject(lines.get(), owner.get());
    TComponent* obj = owner->FindComponent("Holder");
    TEntryItem* bump = FindInstanceEntry(obj, "Bump");
    ASSERT_NE(bump, nullptr);
    Variant args[2] = {Variant(5), Variant()};
    Variant r;
    std::string s = ErrorOf<Exception>([&] { bump->Call(obj, args, 0, r); });
    for (const std::string& o : Out()) s += " " + o;
    runs.push_back(s);
  }
  UseCombinedSteps = was;
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[1], "TComponent.Tag: no object (nil)\nBump.75:tiSetExt 11 5 11 Comp1");
}

// However a call ends, it gives its depth back: after failures deep inside calls (a script error,
// and one that is no Exception) a runaway recursion still fails after as many calls as before.
TEST(CallEnds, AFailureGivesTheDepthBack) {
  static const bool registered = [] {
    RegisterScriptProc("TestThrowStd", &ThrowStdProc, {0});
    return true;
  }();
  (void)registered;
  // In the way the suite runs (fast paths on, or off in its second run).
  TScriptSandbox sandbox;
  ASSERT_EQ(CompileMessage("function T(N: Integer): Integer; begin if N = 0 then TestThrowStd(N); Result := T(N - 1) + 1 end;\n"
                           "function E(N: Integer): Integer; begin if N = 0 then Result := N mod N else Result := E(N - 1) + 1 end;\n"
                           "procedure Deep(N, Stop: Integer); begin if N <> Stop then Deep(N + 1, Stop) end;\n"
                           "begin end."),
            "");
  auto runaway = [] {
    return ErrorOf<Exception>([] {
      Variant r;
      RootEnv->ClsRoot->Execute(nullptr, "Deep(0, -1);", r);
    });
  };
  // The first run of a routine learns its frames' shape on a path of its own, which can move the
  // stack's end by a call: the depth compared is a later run's (a shallow first run is enough).
  Variant warm;
  RootEnv->ClsRoot->Execute(nullptr, "Deep(0, 3);", warm);
  const std::string before = runaway();
  ASSERT_NE(before.find(" more ..."), std::string::npos) << before.substr(0, 200);
  Variant r;
  // A foreign exception passes through the script routines as it was raised.
  try {
    RootEnv->ClsRoot->Execute(nullptr, "Result := T(5);", r);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no script error");
  }
  const std::string msg = ErrorOf<Exception>([&] { RootEnv->ClsRoot->Execute(nullptr, "Result := E(3);", r); });
  EXPECT_EQ(msg.substr(0, msg.find('\n', msg.find("E.") + 1)), "Division by zero\nE.6:tiTwo");
  EXPECT_EQ(runaway(), before);
}

}  // namespace
}  // namespace qor::test
