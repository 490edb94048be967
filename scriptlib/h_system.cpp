/*
 * Gives scripts their basic routines: program control, printed output, text editing, TObject
 * members, command-line parameters and Variant helpers. Small native functions are wrapped by the
 * Routine and Method templates and listed in one constant table, which RegisterSystemBindings
 * hands to RegisterLines. On a script's call the wrapper converts the arguments, calls the
 * function on held copies and stores var parameters back into the script's Variants. Print and
 * PrintError send their text to the hook pointers, and a null hook is skipped.
 */
#include "scriptlib/h_system.h"

#include <numbers>

#include "core/qormessages.h"
#include "core/qorparam.h"
#include "platform/classes/strings.h"
#include "platform/rtl/files.h"
#include "platform/rtl/system.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/controls.h"
#include "scriptlib/qorbind.h"

namespace qor {

TControl* PrintStatusHook = nullptr;
TStrings* PrintOutputHook = nullptr;
TStrings* PrintErrorHook = nullptr;
bool PrintErrorFlag = false;

std::string ArgumentForScripts(const std::string& Arg) { return WithoutLoginPassword(Arg); }

namespace {

// A count that reaches past the end of a text, so that Copy returns everything from the start
// position on.
constexpr std::ptrdiff_t WholeText = std::ptrdiff_t(1) << 40;

void Halt0Proc() {
  LogText("Halt(0)", "Script");
  Halt(0);
}

void HaltProcOf(int Code) {
  LogText("Halt(" + std::to_string(Code) + ")", "Script");
  Halt(Code);
}

// The values of a counted open array joined by the Variant "+" (texts are joined).
std::string PrintedText(const TOpenArrayArg& Values, const char* Routine) {
  const Variant& v = *Values.Value;
  const std::int32_t n = CountOfOpenArray(v, Routine);
  Variant text{std::string()};
  // Elements 1 to n carry the values; with n = 0 the text stays empty. VarToStr at each step keeps
  // the left operand a text for the next addition.
  for (std::int32_t i = 1; i <= n; ++i) text = Variant(VarToStr(VarAdd(text, v[i])));
  return VarToStr(text);
}

void PrintProc(TOpenArrayArg Values) {
  std::string text = PrintedText(Values, "Print");
  if (PrintStatusHook) {
    PrintStatusHook->SetCaption(text);
    if (auto* owner = Cast<TControl>(PrintStatusHook->Owner()); owner && !owner->Visible()) owner->Show();
  }
  if (PrintOutputHook) PrintOutputHook->Add(text);
}

void PrintErrorProc(TOpenArrayArg Values) {
  PrintErrorFlag = true;
  if (PrintErrorHook) PrintErrorHook->Add(PrintedText(Values, "PrintError"));
}

// Lengths and positions count characters; a negative length gives an empty text, a longer one
// is padded with blanks.
void SetLengthProc(std::string& S, int N) {
  // This test must come before the casts below: a negative N turned into std::size_t would ask for
  // an enormous padding.
  if (N <= 0) {
    S.clear();
    return;
  }
  const std::size_t len = Length(S);
  // With S = "abc", N = 2 keeps "ab" and N = 5 appends 5 - 3 = 2 blanks.
  if (std::size_t(N) <= len) S = Copy(S, 1, N);
  else S.append(std::size_t(N) - len, ' ');
}

int LengthFunc(std::string_view S) { return int(Length(S)); }

void InsertProc(std::string_view Source, std::string& S, int Index) {
  const std::ptrdiff_t len = std::ptrdiff_t(Length(S));
  // The position is clamped to 1..len + 1, not refused: for "abc", 0 inserts at the front and 9
  // becomes 4, which appends. Index 2 with "X" gives "a" + "X" + "bc".
  const std::ptrdiff_t at = Index < 1 ? 1 : Index > len ? len + 1 : Index;
  S = Copy(S, 1, at - 1) + std::string(Source) + Copy(S, at, WholeText);
}

int PosFunc(std::string_view Sub, std::string_view S) { return int(Pos(Sub, S)); }

std::string CopyFunc(std::string_view S, int Index, int Count) { return Copy(S, Index, Count); }

void DeleteProc(std::string& S, int Index, int Count) {
  const std::ptrdiff_t len = std::ptrdiff_t(Length(S));
  if (Index < 1 || Index > len || Count <= 0) return;
  // For "abcdef", Index 2 and Count 3 keep "a" and the rest from position 5, giving "aef". Index
  // is widened before the addition because a very large Count would overflow an int.
  S = Copy(S, 1, Index - 1) + Copy(S, std::ptrdiff_t(Index) + Count, WholeText);
}

// Self is gone once Free returns. The wrapper reads nothing of it afterwards, and code added after
// this call must not either.
void FreeProc(TObject* Self) { Self->Free(); }
// Nothing to finalise: members are released by their destructors when the object is freed.
void CleanupInstanceProc(TObject*) {}
std::string ClassNameFunc(TObject* Self) { return Self->ClassName(); }
bool ClassNameIsFunc(TObject* Self, std::string_view Name) { return Self->ClassType()->ClassNameIs(Name); }
int InstanceSizeFunc(TObject* Self) { return int(Self->ClassType()->InstanceSize()); }

// The var argument is the message number; it is sent without parameters and receives the
// handler's result. An object that is no control has no handler and answers 0.
void DispatchProc(TObject* Self, Variant& Message) {
  TMessage m;
  m.Msg = std::uint32_t(Message.AsInteger());
  if (auto* c = Cast<TControl>(Self)) c->Dispatch(m);
  Message = Variant(std::int64_t(m.Result));
}

// The same exchange as in DispatchProc, through DefaultHandler instead. The result overwrites the
// message number in the caller's variable, so a script has to set the number again before a second
// call.
void DefaultHandlerProc(TObject* Self, Variant& Message) {
  TMessage m;
  m.Msg = std::uint32_t(Message.AsInteger());
  if (auto* c = Cast<TControl>(Self)) c->DefaultHandler(m);
  Message = Variant(std::int64_t(m.Result));
}

// File routines raise instead of leaving a code.
int IOResultFunc() { return 0; }

// The source's value, never raw memory.
void MoveProc(const Variant& Source, Variant& Dest, int Count) {
  // Count only decides whether to copy: 1 and 100 both assign the whole value, while zero or less
  // leaves Dest as it was.
  if (Count > 0) Dest = Source;
}

int ParamCountFunc() { return ParamCount(); }
// Index 0 is the program itself and passes unfiltered; other indexes go through
// ArgumentForScripts, without which a script could read a login password from the command line.
std::string ParamStrFunc(int Index) { return Index == 0 ? ParamStr(0) : ArgumentForScripts(ParamStr(Index)); }
void RandomizeProc() { Randomize(); }

// The first character, a to z in capitals; an empty text stays empty.
std::string UpCaseFunc(std::string_view S) {
  if (S.empty()) return {};
  // CharByteLength takes all bytes of a multi-byte character, so it is not cut apart; only a
  // one-byte a to z is changed, so "qrs" gives "Q".
  std::string first(S.substr(0, CharByteLength(S, 0)));
  if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') first[0] = char(first[0] - 'a' + 'A');
  return first;
}

void VarClearProc(Variant& V) { V.Clear(); }
int VarTypeFunc(const Variant& V) { return VarType(V); }
Variant VarAsTypeFunc(const Variant& V, int Type) { return VarAsType(V, TVarType(Type)); }
bool VarIsEmptyFunc(const Variant& V) { return VarIsEmpty(V); }
bool VarIsNullFunc(const Variant& V) { return VarIsNull(V); }
std::string VarToStrFunc(const Variant& V) { return VarToStr(V); }
Variant VarToDateTimeFunc(const Variant& V) { return Variant::FromDateTime(V.AsDateTime()); }
Variant VarArrayOfFunc(const Variant& V) { return VarArrayOf({V}); }
int VarArrayDimCountFunc(const Variant& V) { return VarArrayDimCount(V); }
int VarArrayLowBoundFunc(const Variant& V, int Dim) { return VarArrayLowBound(V, Dim); }
int VarArrayHighBoundFunc(const Variant& V, int Dim) { return VarArrayHighBound(V, Dim); }
Variant VarArrayRefFunc(const Variant&) { return Variant(); }
bool VarIsArrayFunc(const Variant& V) { return VarIsArray(V); }
void UniqueStringProc(Variant& V) { V = Variant(VarToStr(V)); }

// Codes count script arguments only. The bound object of a TOBJECT line has none, so FREE carries
// "2", the mark for no arguments, and DISPATCH a single "1" for its var parameter. A signature and
// its codes must change together, or the table does not compile.
constexpr TBindLine Lines[] = {
    Proc("Halt0", "2", Routine<&Halt0Proc>),
    Proc("Halt", "0", Routine<&HaltProcOf>),
    Proc("Print", "3", Routine<&PrintProc>),
    Proc("PrintError", "3", Routine<&PrintErrorProc>),
    Const("pi", std::numbers::pi),
    Proc("SetLength", "1 0", Routine<&SetLengthProc>),
    Func("Length", "0", Routine<&LengthFunc>),
    Proc("Insert", "0 1 0", Routine<&InsertProc>),
    Func("Pos", "0 0", Routine<&PosFunc>),
    Func("Copy", "0 0 0", Routine<&CopyFunc>),
    Proc("Delete", "1 0 0", Routine<&DeleteProc>),
    Proc("TOBJECT.FREE", "2", Method<&FreeProc>),
    Proc("TOBJECT.CLEANUPINSTANCE", "2", Method<&CleanupInstanceProc>),
    Func("TOBJECT.CLASSNAME", "2", Method<&ClassNameFunc>),
    Func("TOBJECT.CLASSNAMEIS", "0", Method<&ClassNameIsFunc>),
    Func("TOBJECT.INSTANCESIZE", "2", Method<&InstanceSizeFunc>),
    Proc("TOBJECT.DISPATCH", "1", Method<&DispatchProc>),
    Proc("TOBJECT.DEFAULTHANDLER", "1", Method<&DefaultHandlerProc>),
    Func("IORESULT", "2", Routine<&IOResultFunc>),
    Proc("MOVE", "0 1 0", Routine<&MoveProc>),
    Func("PARAMCOUNT", "2", Routine<&ParamCountFunc>),
    Func("PARAMSTR", "0", Routine<&ParamStrFunc>),
    Proc("RANDOMIZE", "2", Routine<&RandomizeProc>),
    Func("UPCASE", "0", Routine<&UpCaseFunc>),
    Proc("VARCLEAR", "1", Routine<&VarClearProc>),
    Func("VARTYPE", "0", Routine<&VarTypeFunc>),
    Func("VARASTYPE", "0 0", Routine<&VarAsTypeFunc>),
    Func("VARISEMPTY", "0", Routine<&VarIsEmptyFunc>),
    Func("VARISNULL", "0", Routine<&VarIsNullFunc>),
    Func("VARTOSTR", "0", Routine<&VarToStrFunc>),
    Func("VARFROMDATETIME", "0", Routine<&VarToDateTimeFunc>),
    Func("VARTODATETIME", "0", Routine<&VarToDateTimeFunc>),
    Func("VARARRAYOF", "0", Routine<&VarArrayOfFunc>),
    Func("VARARRAYDIMCOUNT", "0", Routine<&VarArrayDimCountFunc>),
    Func("VARARRAYLOWBOUND", "0 0", Routine<&VarArrayLowBoundFunc>),
    Func("VARARRAYHIGHBOUND", "0 0", Routine<&VarArrayHighBoundFunc>),
    Func("VARARRAYREF", "0", Routine<&VarArrayRefFunc>),
    Func("VARISARRAY", "0", Routine<&VarIsArrayFunc>),
    Proc("UNIQUESTRING", "1", Routine<&UniqueStringProc>),
};

}  // namespace

void RegisterSystemBindings() { RegisterLines(Lines); }

}  // namespace qor
