// Script texts written like stored scripts run against the library's bindings, printing through
// the output hook.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "core/qorglobals.h"
#include "core/qorparam.h"
#include "core/qorsys.h"
#include "platform/classes/component.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/system.h"
#include "platform/widgets/grids.h"
#include "script/qorcodeh.h"
#include "script/qorlib95.h"
#include "script/qorty.h"
#include "scriptlib/h_roundsum.h"
#include "scriptlib/h_system.h"
#include "scriptlib/h_sysutils.h"
#include "tests/scriptlib/scriptfixture.h"

namespace qor {
namespace {

using ScriptLib = test::ScriptTest;

TEST_F(ScriptLib, ACyrillicStringListIsMadeSortedSearchedSavedReadBackAndFreed) {
  const std::string file = GetTempDir() + "qor-scriptlib-" + std::to_string(::getpid()) + ".txt";
  const std::string text = R"(
var sl: TStringList; i: Integer; s: String;
begin
  sl := tstringlist.create;
  SL.ADD('Ёлкин=4'); sl.Add('Андреев=1'); sl.add('Елисеев=3'); sl.Add('Борисов=2');
  sl.Sort;
  Print([1, sl.CommaText]);
  i := 7;
  if sl.Find('Елисеев=3', i) then Print([2, 'found at ', IntToStr(i)]);
  i := 7;
  if not sl.find('Вадимов=5', i) then Print([2, 'would go at ', IntToStr(i)]);
  Print([4, sl.Values['Борисов'], ' ', sl.Names[3], sl.Strings[0]]);
  sl.Values['Андреев'] := '10';
  sl.SaveToFile(')" + file + R"(');
  sl.Clear;
  Print([2, 'cleared ', IntToStr(sl.Count)]);
  sl.LoadFromFile(')" + file + R"(');
  Print([2, 'read ', sl.Text]);
  sl.Free;
  s := sl.Strings[0];
end.)";
  EXPECT_EQ(Run(text),
            "Андреев=1,Борисов=2,Елисеев=3,Ёлкин=4\n"
            "found at 2\n"
            "would go at 2\n"
            "2 ЁлкинАндреев=1\n"
            "cleared 0\n"
            "read Андреев=10\r\nБорисов=2\r\nЕлисеев=3\r\nЁлкин=4\r\n\n"
            "error:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TStrings\nProgram.115:tiGetArray");
  std::remove(file.c_str());
}

TEST_F(ScriptLib, CyrillicTextIsCutAndJoinedByCharacters) {
  EXPECT_EQ(Run(R"(
var s, t: String; p: Integer;
begin
  s := 'Привет, мир';
  p := Pos('мир', s);
  Print([2, IntToStr(p), IntToStr(Length(s))]);
  Print([1, Copy(s, p, 3)]);
  t := s; Delete(t, 1, 8); Print([1, t]);
  Insert('Здравствуй, ', t, 1); Print([1, t]);
  SetLength(t, 4); Print([1, t]);
  SetLength(t, 6); Print([3, '[', t, ']']);
  SetLength(t, -1); Print([3, '[', t, ']']);
  Print([3, UpCase('яблоко'), UpCase('abc'), UpCase('')]);
end.)"),
            "911\nмир\nмир\nЗдравствуй, мир\nЗдра\n[Здра  ]\n[]\nяA\n");
}

TEST_F(ScriptLib, NumbersAndDatesConvert) {
  SetDateTimeSource([] { return EncodeDate(2026, 3, 8) + EncodeTime(14, 30, 0, 0); });
  std::string out = Run(R"(
var v: Variant; c, y, m, d: Integer;
begin
  Val('12', v, c); Print([4, IntToStr(VarType(v)), ' ', VarToStr(v), IntToStr(c)]);
  Val('1.5', v, c); Print([2, FloatToStr(v), IntToStr(c)]);
  Val('12x', v, c); Print([1, IntToStr(c)]);
  Val('5000000000', v, c); Print([3, IntToStr(VarType(v)), ' ', IntToStr(v)]);
  Print([3, IntToHex(255, 4), ' ', IntToHex(-1, 2)]);
  Print([1, FormatDateTime('dd.mm.yyyy', StrToDate('01.02.2026') + 1)]);
  DecodeDate(Date, y, m, d); Print([5, IntToStr(y), '-', IntToStr(m), '-', IntToStr(d)]);
  Print([1, DateToStr('05.06.2026')]);
  Print([1, FormatDateTime('hh:nn', Now)]);
  Print([1, FloatToStr(1234.56)]);
end.)");
  SetDateTimeSource(nullptr);
  EXPECT_EQ(out, "3 120\n1.50\n3\n20 5000000000\n00FF FFFFFFFF\n02.02.2026\n2026-3-8\n05.06.2026\n14:30\n1234.56\n");
}

TEST_F(ScriptLib, AnsiComparisonsFollowTheAlphabetWithYo) {
  struct Case {
    const char* A;
    const char* B;
    int Str;   // sign of AnsiCompareStr
    int Text;  // sign of AnsiCompareText
  };
  const Case cases[] = {
      {"Ёж", "Еж", 1, 1},        {"Ёж", "Жук", -1, -1},     {"ёж", "ЁЖ", 1, 0},   {"Абв", "абв", -1, 0},
      {"абв", "Абг", -1, -1},    {"Ель", "ёлка", -1, -1},   {"яма", "Юг", 1, 1},  {"Ёлка", "Ёлка", 0, 0},
  };
  auto sign = [](const Variant& V) { return V.AsInteger() < 0 ? -1 : V.AsInteger() > 0 ? 1 : 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " / " + c.B);
    EXPECT_EQ(sign(Eval(std::string("AnsiCompareStr('") + c.A + "', '" + c.B + "')")), c.Str);
    EXPECT_EQ(sign(Eval(std::string("AnsiCompareText('") + c.A + "', '" + c.B + "')")), c.Text);
  }
}

TEST_F(ScriptLib, RoundSumRoundsCurrencyByMode) {
  struct Case {
    const char* Call;
    const char* Result;
  };
  const Case cases[] = {
      {"ROUNDSUM1(2.5, 1)", "3"},          {"ROUNDSUM4(2.5, 1)", "2"},         {"ROUNDSUM1(-2.5, 1)", "-3"},
      {"ROUNDSUM4(-2.5, 1)", "-2"},        {"ROUNDSUM4(2.51, 1)", "3"},        {"ROUNDSUM2(-7.9, 1)", "-7"},
      {"ROUNDSUM3(-7.1, 1)", "-8"},        {"ROUNDSUM3(7, 1)", "7"},           {"ROUNDSUM1(123.456, 0.01)", "123.46"},
      {"ROUNDSUM1(123.456, -100)", "123.46"}, {"ROUNDSUM2(123.456, -100)", "123.45"}, {"ROUNDSUM1(1250, 100)", "1300"},
      {"ROUNDSUM3(1201, 100)", "1300"},    {"ROUNDSUM2(1299, 100)", "1200"},   {"ROUNDSUM1(0.5, -3)", "0.6667"},
      {"ROUNDSUM3(7.77, 0)", "7.77"},      {"ROUNDSUM(7.77, 0.01, 0)", "7.77"}, {"ROUNDSUM(7.777, 0.01, 5)", "7.777"},
      {"ROUNDSUM(7.775, 0.01, 1)", "7.78"}, {"roundsum(7.775, 0.01, 4)", "7.77"}, {"ROUNDSUM2(0, 0.01)", "0"},
      {"RoundSum(1.15, -100, 2)", "1.15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Call);
    Variant r = Eval(c.Call);
    EXPECT_EQ(VarType(r), varCurrency);
    EXPECT_EQ(VarToStr(r), c.Result);
  }
  // Beyond the currency range: a clear error, never a wrapped amount.
  try {
    Eval("ROUNDSUM3(922337203685477, 1000)");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("ROUNDSUM: the result is beyond the currency range\n", 0), 0u) << e.Message();
  }
}

TEST_F(ScriptLib, TheRoundStepRoundsThroughTheBinding) {
  TAutoFree<TComponent> owner(New<TComponent>(nullptr));
  auto* round = New<tyRound>(owner.get());
  round->Limit = 0.01;
  round->Mode = 1;
  TAutoFree<TYA> args(New<TYA>(nullptr, std::initializer_list<TVarRec>{123.456}));
  ASSERT_EQ(round->RunIt(args.get()), 0);
  EXPECT_DOUBLE_EQ(args->LastArg()->GetAsFloat(), 123.46);
  EXPECT_EQ(round->Mode, 1);  // passed by value: nothing written back
}

TEST_F(ScriptLib, ScriptsSeeNoPasswordInTheProgramsArguments) {
  const std::string conn = "HostName=db;Database=qor;User=ivan;Password=geheim;Protocol=postgresql";
  std::vector<std::string> saved;
  for (int i = 0; i <= ParamCount(); ++i) saved.push_back(ParamStr(i));
  std::vector<std::string> args = {saved[0], conn, "ivan/geheim/x", "DEBUG=Y"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  SetCommandLine(int(argv.size()), argv.data());
  std::string out = Run(R"(
begin
  Print([1, IntToStr(PARAMCOUNT)]);
  Print([1, ParamStr(1)]); Print([1, paramstr(2)]); Print([1, ParamStr(3)]);
end.)");
  std::vector<char*> back;
  for (std::string& a : saved) back.push_back(a.data());
  SetCommandLine(int(back.size()), back.data());
  EXPECT_EQ(out, "3\nHostName=db;Database=qor;User=ivan;Password=;Protocol=postgresql\nivan/\nDEBUG=Y\n");

  // QORParams hands scripts the program's kept arguments by the same rules.
  TrParams* program = ParamsInstance;
  {
    IPtr<IrParams> p(static_cast<IrParams*>(New<TrParams>(std::vector<std::string>{"qor", conn, "ivan/geheim"})));
    EXPECT_EQ(Run("begin Print([1, QORParams.Text]); Print([1, QORParams.Values['REG']]) end."),
              "qor\r\nHostName=db;Database=qor;User=ivan;Password=;Protocol=postgresql\r\nivan/\r\nREG=DEFAULT\r\n\nDEFAULT\n");
  }
  ParamsInstance = program;
}

TEST_F(ScriptLib, ErrorsNameTheirCause) {
  struct Case {
    const char* Text;
    const char* Error;
  };
  const Case cases[] = {
      // A member on nil: the class check; FINDCOMPONENT on nil: the general exception.
      {"var sl: TStringList; begin sl.Add('x') end.", "error:  ... \"CheckClass\" ... \"Slf = nil\" ... \"is not\" ... TStrings\n"},
      {"var c: TComponent; begin c.FindComponent('x') end.", "error: Slf = nil\n"},
      {"var o: TObject; begin o.Free end.", "error:  ... \"CheckNil\" ... \"Slf = nil\"\n"},
      // A text where a number belongs.
      {"begin Print([1, IntToStr(StrToInt('двадцать'))]) end.", "error: 'двадцать' is not a valid integer value\n"},
      // A count the list does not hold, and a negative one.
      {"begin Print([3, 'a']) end.", "error: Print: the open array claims 3 values but holds 1\n"},
      {"begin Print([-1, 'a']) end.", "error: Print: the open array claims a negative count (-1)\n"},
      // An object of the wrong class as an argument: refused before the list is touched.
      {"begin QORParams.AddStrings(QORApp) end.", "error:  ... \"CheckClass\" ... TQORApp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string out = Run(c.Text);
    EXPECT_EQ(out.rfind(c.Error, 0), 0u) << out;
  }
}

TEST_F(ScriptLib, PrintJoinsTextsAndPrintErrorSetsItsFlag) {
  EXPECT_EQ(Run("begin Print([2, 'a', 'b']); Print([0]) end."), "ab\n\n");
  TAutoFree<TStringList> errors(New<TStringList>());
  PrintErrorHook = nullptr;
  Run("begin PrintError([1, 'плохо']) end.");
  EXPECT_TRUE(PrintErrorFlag);
  PrintErrorHook = errors.get();
  Run("begin PrintError([2, 'совсем ', 'плохо']) end.");
  ASSERT_EQ(errors->Count(), 1);
  EXPECT_EQ(errors->Strings(0), "совсем плохо");
}

TEST_F(ScriptLib, HaltEndsTheProgramThroughTheExitRoutine) {
  static int code = -1;
  THaltProc saved = HaltProc;
  HaltProc = [](int Code) {
    code = Code;
    throw EAbort("halted");
  };
  EXPECT_EQ(Run("begin Halt(3) end.").rfind("error: halted\n", 0), 0u);
  EXPECT_EQ(code, 3);
  Run("begin Halt0 end.");
  EXPECT_EQ(code, 0);
  HaltProc = saved;
}

TEST_F(ScriptLib, ObjectsAndVariants) {
  EXPECT_EQ(Run(R"(
var sl: TStringList; v: Variant; w: Variant;
begin
  sl := TStringList.Create;
  Print([1, sl.ClassName]);
  if sl.ClassNameIs('tstringlist') then Print([1, 'is']);
  if sl.InstanceSize > 0 then Print([1, 'sized']);
  v := 5; sl.Dispatch(v); Print([1, VarToStr(v)]);
  sl.Free;
  v := VarArrayOf(5);
  Print([3, IntToStr(VarArrayDimCount(v)), IntToStr(VarArrayLowBound(v, 1)), IntToStr(VarArrayHighBound(v, 1))]);
  if VarIsEmpty(VarArrayRef(v)) then Print([1, 'ref empty']);
  w := 1; Move('x', w, 0); Print([1, VarToStr(w)]); Move('x', w, 100); Print([1, VarToStr(w)]);
  VarClear(w); if VarIsEmpty(w) then Print([1, 'cleared']);
  Print([2, IntToStr(Abs(-7)), IntToStr(Ceil(2.1))]);
  Print([2, IntToStr(Ceil(-2.1)), FloatToStr(Int(-2.7))]);
  Print([1, FloatToStr(Frac(-2.5))]);
  Print([1, IntToStr(IORESULT)]);
end.)"),
            "TStringList\nis\nsized\n0\n100\nref empty\n1\nx\ncleared\n73\n-2-2\n-0.5\n0\n");
}

// A script may free an object it put into a list or a string list and read the item back, if only
// to compare it with nil: the freed one reads nil and its memory is never touched (ASan watches),
// a live one reads back as itself, and an item native code put in passes as it is.
TEST_F(ScriptLib, AFreedObjectReadBackFromAListReadsNil) {
  EXPECT_EQ(Run(R"(
var s: TStringList; o: TStringList; x: TObject;
begin
  s := TStringList.Create;
  o := TStringList.Create;
  s.AddObject('a', o);
  o.Free;
  if s.Objects[0] = nil then Print([1, 'added, freed: nil']);
  o := TStringList.Create;
  s.Objects[0] := o;
  if s.Objects[0] = o then Print([1, 'live: itself']);
  x := s.Objects[0];
  x.Free;
  if s.Objects[0] = nil then Print([1, 'put, freed: nil']);
  s.Free;
end.)"),
            "added, freed: nil\nlive: itself\nput, freed: nil\n");

  // A list native code made, holding a native object, handed to the script (freed with it).
  TAutoFree<TList> list(New<TList>());
  TAutoFree<TStringList> native(New<TStringList>());
  list->Add(native.get());
  TGlobalVariables::Instance()->SetObject("L", list.get(), nullptr);
  EXPECT_EQ(Run(R"(
var l: TList; x: TObject;
begin
  l := GetGlobalObject('L', nil);
  l.Add(TStringList.Create);
  x := l.Last;
  x.Free;
  l.Insert(0, TStringList.Create);
  x := l.First;
  x.Free;
  l.Items[2] := TStringList.Create;
  x := l.Items[2];
  x.Free;
  if l.Last = nil then Print([1, 'last: nil']);
  if l.First = nil then Print([1, 'first: nil']);
  if l.Items[2] = nil then Print([1, 'item: nil']);
  x := l.Items[1];
  Print([1, x.ClassName]);
end.)"),
            "last: nil\nfirst: nil\nitem: nil\nTStringList\n");
}

// Copies hold the objects too: a string list filled by AddStrings or Assign (native code copies
// the pointers), then reordered, reads nil for an object the script freed, in the source and in
// every copy, and reads a live one as itself; the object owned by nothing is freed once.
TEST_F(ScriptLib, AFreedObjectReadsNilThroughEveryCopyOfItsList) {
  EXPECT_EQ(Run(R"(
var s, c, d: TStringList; o, p: TStringList; i, n: Integer;
begin
  s := TStringList.Create;
  o := TStringList.Create;
  p := TStringList.Create;
  s.AddObject('a', o);
  s.AddObject('b', p);
  c := TStringList.Create;
  c.AddStrings(s);
  c.AddStrings(s);
  d := TStringList.Create;
  d.Assign(s);
  o.Free;
  if s.Objects[0] = nil then Print([1, 'source: nil']);
  if (c.Objects[0] = nil) and (c.Objects[2] = nil) then Print([1, 'AddStrings: nil']);
  if d.Objects[0] = nil then Print([1, 'Assign: nil']);
  if (c.Objects[1] = p) and (d.Objects[1] = p) then Print([1, 'live: itself']);
  c.Exchange(1, 2);
  c.Move(2, 0);
  c.Insert(0, 'z');
  d.Sorted := True;
  p.Free;
  n := 0;
  for i := 0 to c.Count - 1 do if c.Objects[i] <> nil then n := n + 1;
  for i := 0 to d.Count - 1 do if d.Objects[i] <> nil then n := n + 1;
  Print([2, 'left after Exchange, Move, Insert, Sort: ', IntToStr(n)]);
  s.Free;
  c.Free;
  d.Free;
end.)"),
            "source: nil\nAddStrings: nil\nAssign: nil\nlive: itself\nleft after Exchange, Move, Insert, Sort: 0\n");
}

// A list native code copies (here item by item into another TList and into a string list) after
// the script put an object in: the script frees the object and every copy reads nil.
TEST_F(ScriptLib, AFreedObjectReadsNilThroughListsNativeCodeCopied) {
  TAutoFree<TList> list(New<TList>());
  TAutoFree<TList> copy(New<TList>());
  TAutoFree<TStringList> names(New<TStringList>());
  TGlobalVariables::Instance()->SetObject("L", list.get(), nullptr);
  TGlobalVariables::Instance()->SetObject("C", copy.get(), nullptr);
  TGlobalVariables::Instance()->SetObject("N", names.get(), nullptr);
  EXPECT_EQ(Run(R"(
var l: TList;
begin
  l := GetGlobalObject('L', nil);
  l.Add(TStringList.Create);
  l.Add(TStringList.Create);
end.)"),
            "");
  for (int i = 0; i < list->Count(); ++i) {
    copy->Insert(0, list->Items(i));
    names->AddObject("n", static_cast<TObject*>(list->Items(i)));
  }
  EXPECT_EQ(Run(R"(
var l, c: TList; n: TStringList; x: TObject;
begin
  l := GetGlobalObject('L', nil);
  c := GetGlobalObject('C', nil);
  n := GetGlobalObject('N', nil);
  x := l.Items[0];
  x.Free;
  x := l.Items[1];
  x.Free;
  if (l.Items[0] = nil) and (l.Items[1] = nil) then Print([1, 'list: nil']);
  if (c.First = nil) and (c.Last = nil) then Print([1, 'copy: nil']);
  if (n.Objects[0] = nil) and (n.Objects[1] = nil) then Print([1, 'names: nil']);
end.)"),
            "list: nil\ncopy: nil\nnames: nil\n");
}

// Native code stored the object in a list before the script ever saw it; the script stores it
// again (and, in the second case, removes it once: the native slot goes, its own stays). Freed by
// the script, it reads nil from every slot still holding it, whichever stored it.
TEST_F(ScriptLib, AnObjectStoredByNativeCodeAndByTheScriptReadsNilFromEverySlot) {
  const struct {
    const char* stores;
    const char* out;
  } cases[] = {
      {"l.Add(o);", "2: nil nil\n"},
      {"l.Add(o); l.Remove(o);", "1: nil\n"},
      {"l.Add(o); l.Add(o); l.Exchange(0, 2);", "3: nil nil nil\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stores);
    TAutoFree<TList> list(New<TList>());
    list->Add(New<TStringList>());  // freed by the script
    TGlobalVariables::Instance()->SetObject("L", list.get(), nullptr);
    TGlobalVariables::Instance()->SetObject("O", static_cast<TObject*>(list->Items(0)), nullptr);
    EXPECT_EQ(Run(std::string(R"(
var l: TList; o: TObject; i: Integer; t: String;
begin
  l := GetGlobalObject('L', nil);
  o := GetGlobalObject('O', nil);
  )") + c.stores + R"(
  o.Free;
  t := IntToStr(l.Count) + ':';
  for i := 0 to l.Count - 1 do if l.Items[i] = nil then t := t + ' nil';
  Print([1, t]);
end.)"),
              c.out);
  }
}

// Native code stores the objects, the script only reads: parameters a TParams collection put into
// a list, and one the script added again, are freed by the collection's Clear; a pointer native
// code stored that is no object at all. Every read gives nil and touches nothing.
TEST_F(ScriptLib, SlotsNativeCodeFilledReadNilOnceTheirObjectsAreGone) {
  TAutoFree<TList> list(New<TList>());
  TGlobalVariables::Instance()->SetObject("L", list.get(), nullptr);
  EXPECT_EQ(Run(R"(
var ps: TParams; l: TList; i: Integer;
begin
  l := GetGlobalObject('L', nil);
  ps := TParams.Create;
  ps.CreateParam(ftInteger, 'A', ptInput);
  ps.CreateParam(ftString, 'B', ptInput);
  ps.GetParamList(l, 'A;B');
  l.Add(ps.ParamByName('A'));
  if l.Items[2] = ps.ParamByName('A') then Print([1, 'live: itself']);
  ps.Clear;
  for i := 0 to l.Count - 1 do if l.Items[i] = nil then Print([2, IntToStr(i), ' nil']);
  if (l.First = nil) and (l.Last = nil) then Print([1, 'first, last: nil']);
  ps.Free;
  l.Clear;
end.)"),
            "live: itself\n0 nil\n1 nil\n2 nil\nfirst, last: nil\n");

  std::unique_ptr<int> notAnObject(new int(7));
  list->Add(notAnObject.get());
  EXPECT_EQ(Run("var l: TList; begin l := GetGlobalObject('L', nil); if l.Items[0] = nil then Print([1, 'nil']) end."),
            "nil\n");
}

// A string grid's cells hold objects as its columns and rows show them, and copies of those lists
// hold them too: an object freed by native code or by the script reads nil from the cell (through
// its column and its row) and from every copy.
TEST_F(ScriptLib, AFreedObjectReadsNilFromStringGridCellsAndTheirCopies) {
  TAutoFree<TStringGrid> grid(New<TStringGrid>(nullptr));
  grid->SetColCount(2);
  grid->SetRowCount(3);
  TStringList* native = New<TStringList>();
  grid->SetObjects(0, 1, native);
  grid->SetObjects(1, 2, New<TStringList>());  // freed by the script
  TGlobalVariables::Instance()->SetObject("C0", grid->Cols(0), nullptr);
  TGlobalVariables::Instance()->SetObject("C1", grid->Cols(1), nullptr);
  TGlobalVariables::Instance()->SetObject("R1", grid->Rows(1), nullptr);
  EXPECT_EQ(Run(R"(
var c0, c1, s: TStrings; x: TObject;
begin
  c0 := GetGlobalObject('C0', nil);
  c1 := GetGlobalObject('C1', nil);
  s := TStringList.Create;
  s.Assign(c0);
  s.AddStrings(c1);
  SetGlobalObject('S', s, nil);
  x := c1.Objects[2];
  x.Free;
  if (c1.Objects[2] = nil) and (s.Objects[5] = nil) then Print([1, 'script freed: nil']);
  if (c0.Objects[1] <> nil) and (s.Objects[1] = c0.Objects[1]) then Print([1, 'native: itself']);
end.)"),
            "script freed: nil\nnative: itself\n");
  native->Free();
  EXPECT_EQ(Run(R"(
var c0, r1, s: TStrings;
begin
  c0 := GetGlobalObject('C0', nil);
  r1 := GetGlobalObject('R1', nil);
  s := GetGlobalObject('S', nil);
  if (c0.Objects[1] = nil) and (r1.Objects[0] = nil) and (s.Objects[1] = nil) then Print([1, 'native freed: nil']);
  s.Free;
end.)"),
            "native freed: nil\n");
}

// Replacing every item of a large list, the replaced objects freed, then freeing the copies a string
// list took: not one of them is read back.
TEST_F(ScriptLib, EveryReplacedObjectOfALargeListReadsNil) {
  TAutoFree<TList> list(New<TList>());
  TGlobalVariables::Instance()->SetObject("L", list.get(), nullptr);
  EXPECT_EQ(Run(R"(
var l: TList; s: TStringList; x: TObject; i, k, n: Integer;
begin
  l := GetGlobalObject('L', nil);
  s := TStringList.Create;
  for i := 0 to 19999 do l.Add(TStringList.Create);
  s.Sorted := False;
  for k := 1 to 3 do
    for i := 0 to l.Count - 1 do begin
      x := l.Items[i];
      l.Items[i] := TStringList.Create;
      x.Free;
    end;
  for i := 0 to l.Count - 1 do s.AddObject(IntToStr(i), l.Items[i]);
  for i := 0 to l.Count - 1 do begin
    x := l.Items[i];
    x.Free;
  end;
  n := 0;
  for i := 0 to s.Count - 1 do if s.Objects[i] <> nil then n := n + 1;
  Print([1, IntToStr(l.Count) + ' ' + IntToStr(s.Count) + ' ' + IntToStr(n)]);
  s.Free;
end.)"),
            "20000 20000 0\n");
}

}  // namespace
}  // namespace qor
