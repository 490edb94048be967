/*
 * Compiles Pascal-like script text to instructions in one pass by recursive descent, and supplies
 * the operators those instructions call. Declarations lead to routines and class bodies, routines
 * to statements, statements to expressions, and the levels emit into the TCodeItem handed down
 * while they share one token reader. NextToken moves that reader on and fills Token; PeekCode
 * tells the code of the token after it and leaves Token as it is, so a method can choose its path
 * before consuming anything. Jumps aim at labels that may be placed later, so CompileText and
 * CompileRoutineBody finish with Link and treat its failure as a compile error.
 */
#include "script/qorcode1.h"

#include <charconv>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/format.h"
#include "script/qorcodei.h"
#include "script/qorcodew.h"
#include "script/qorroutines.h"

namespace qor {

namespace {

// The shortcuts skip an integer-typed Variant that reports IsObject and a double-typed one that
// reports IsMethod: those go to VarEq like strings and the other types.
bool IsZero(const Variant& B) {
  // Plain numbers decide at once; everything else by the Variant equality with the integer 0.
  switch (B.VType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      if (!B.IsObject()) return B.AsInt64() == 0;
      break;
    case varDouble: case varSingle:
      // Negative zero equals 0.0 and counts as zero; a NaN does not.
      if (!B.IsMethod()) return B.AsDouble() == 0.0;
      break;
    default:
      break;
  }
  return VarEq(B, Variant(0));
}

// Integers are read as Int64 and not as doubles, because a double holds integers exactly only up
// to 2^53. Where long double is wider than double, 9007199254740993 stays distinct from
// 9007199254740992.
long double NumberOf(const Variant& V) {
  switch (V.VType() & varTypeMask) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return static_cast<long double>(V.AsInt64());
    default:
      return static_cast<long double>(V.AsDouble());
  }
}

// The order is part of the contract: FastCmp adds the enumerator to TFastOp::Eq, so cmpLe (3) must
// meet the member three places after Eq. Reorder one enumeration only together with the other.
enum TCmp { cmpEq, cmpNe, cmpLt, cmpLe, cmpGt, cmpGe };
template <TCmp K>
constexpr TFastOp FastCmp = TFastOp(std::uint8_t(TFastOp::Eq) + K);

// Maps a three-way result to the answer of one comparison: c is negative, zero or positive as the
// left side is less, equal or greater. For c = -1, cmpLt, cmpLe and cmpNe hold.
template <TCmp K>
bool Decide(int c) noexcept {
  if constexpr (K == cmpEq) return c == 0;
  else if constexpr (K == cmpNe) return c != 0;
  else if constexpr (K == cmpLt) return c < 0;
  else if constexpr (K == cmpLe) return c <= 0;
  else if constexpr (K == cmpGt) return c > 0;
  else return c >= 0;
}

// Tries three ways in turn: the integer path, then comparison as numbers, then the Variant's own
// comparison. One side of a numeric type is enough to turn both into numbers, so the last way is
// left for pairs in which neither side is numeric.
template <TCmp K>
void Compare(const Variant& A, const Variant& B, Variant& R) {
  // Integers of any width compare in the integer path.
  if (IntLane<FastCmp<K>>(A, B, R)) return;
  // Has to come before NumberOf, which would otherwise ask a null operand for its number.
  CheckNullOperands(A, B);
  bool res;
  if (IsComparedAsNumber(A.VType()) || IsComparedAsNumber(B.VType())) {
    res = Decide<K>(CompareFloat(NumberOf(A), NumberOf(B)));
  } else {
    if constexpr (K == cmpEq) res = VarEq(A, B);
    else if constexpr (K == cmpNe) res = !VarEq(A, B);
    else if constexpr (K == cmpLt) res = VarLt(A, B);
    else if constexpr (K == cmpLe) res = VarLe(A, B);
    else if constexpr (K == cmpGt) res = VarGt(A, B);
    else res = VarGe(A, B);
  }
  R = Variant(res);
}

}  // namespace

// Booleans and currency count as numbers here, strings and dates do not. The mask hides the array
// flag, so an array of integers looks like varInteger in the switch; the test of varArray on the
// unmasked type keeps arrays out.
bool IsComparedAsNumber(TVarType T) noexcept {
  switch (T & varTypeMask) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varBoolean: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return (T & varArray) == 0;
    default:
      return false;
  }
}

// The integer operators take the integer path first: the loop counters of scripts are plain
// integers, spared the general promotion.
void OpAdd(const Variant& A, const Variant& B, Variant& R) {
  // IntLane returns true when it has stored the result in R. On false the general Variant
  // operation does the whole work from A and B, so both must still be intact then; the other
  // integer operators follow the same pattern.
  if (!IntLane<TFastOp::Add>(A, B, R)) R = VarAdd(A, B);
}
void OpSub(const Variant& A, const Variant& B, Variant& R) {
  if (!IntLane<TFastOp::Sub>(A, B, R)) R = VarSub(A, B);
}
void OpMul(const Variant& A, const Variant& B, Variant& R) {
  if (!IntLane<TFastOp::Mul>(A, B, R)) R = VarMul(A, B);
}
// Set per thread. While it is false, OpDivide answers a zero divisor with the dividend, so 7 / 0
// gives 7; when true the zero divisor reaches VarDiv or VarIntDiv. OpMod does not consult it.
thread_local bool StrictZeroDivision = false;

void OpDivide(const Variant& A, const Variant& B, Variant& R) {
  // The condition of the choice is the whole "zero and not strict" test. The dividend is handed on
  // as it is, so an integer divided by zero stays an integer here and is not turned into a float.
  R = IsZero(B) && !StrictZeroDivision ? A : VarDiv(A, B);
}
void OpIntDiv(const Variant& A, const Variant& B, Variant& R) {
  // IntLane sees the operands first, whatever the divisor; the dividend rule covers just the pairs
  // it declines.
  if (!IntLane<TFastOp::IntDiv>(A, B, R)) R = IsZero(B) && !StrictZeroDivision ? A : VarIntDiv(A, B);
}
void OpMod(const Variant& A, const Variant& B, Variant& R) {
  if (!IntLane<TFastOp::Mod>(A, B, R)) R = VarMod(A, B);
}
void OpShl(const Variant& A, const Variant& B, Variant& R) { R = VarShl(A, B); }
void OpShr(const Variant& A, const Variant& B, Variant& R) { R = VarShr(A, B); }
void OpAnd(const Variant& A, const Variant& B, Variant& R) { R = VarAnd(A, B); }
void OpOr(const Variant& A, const Variant& B, Variant& R) { R = VarOr(A, B); }
void OpXor(const Variant& A, const Variant& B, Variant& R) { R = VarXor(A, B); }
void OpNot(const Variant& A, Variant& R) { R = VarNot(A); }
void OpNeg(const Variant& A, Variant& R) { R = VarNeg(A); }
void OpEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpEq>(A, B, R); }
void OpNotEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpNe>(A, B, R); }
void OpLess(const Variant& A, const Variant& B, Variant& R) { Compare<cmpLt>(A, B, R); }
void OpLessEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpLe>(A, B, R); }
void OpGreater(const Variant& A, const Variant& B, Variant& R) { Compare<cmpGt>(A, B, R); }
void OpGreaterEqual(const Variant& A, const Variant& B, Variant& R) { Compare<cmpGe>(A, B, R); }
// CompileFor emits this as the step of a "to" loop, and OpDec as the step of a "downto" loop.
void OpInc(const Variant& A, Variant& R) {
  if (!IntStep<1>(A, R)) R = VarAdd(A, Variant(1));
}
void OpDec(const Variant& A, Variant& R) {
  if (!IntStep<-1>(A, R)) R = VarSub(A, Variant(1));
}

// ---------------------------------------------------------------------------------------------
// TPrimCompiler

namespace {
std::string Quoted(const std::string& Text, const std::string& Name, const char* Close) { return Text + Name + Close; }
}  // namespace

// Consumes the token before checking it, and on success leaves Token on the delimiter. A caller
// that still needs the identifier read before must copy its text first, as CompileProperty does
// with the name.
void TPrimCompiler::Expect(char C, const char* Message) {
  NextToken();
  if (!Token.Is(C)) Error(Message);
}
void TPrimCompiler::ExpectSemicolon() { Expect(';', qorcodec::delimeter_expected); }
void TPrimCompiler::ExpectColon() { Expect(':', qorcodec::p2_exp); }
void TPrimCompiler::ExpectCloseParen() { Expect(')', qorcodec::need_clbr); }
void TPrimCompiler::ExpectOpenParen() { Expect('(', qorcodec::need_opbr); }
void TPrimCompiler::ExpectOpenBracket() { Expect('[', qorcodec::need_opsqbr); }
void TPrimCompiler::ExpectCloseBracket() { Expect(']', qorcodec::need_clsqbr); }
void TPrimCompiler::ExpectComma() { Expect(',', qorcodec::comma_expected); }
void TPrimCompiler::ExpectIdentifier() {
  NextToken();
  if (!Token.Is(tkIdent)) Error(std::string(qorcodec::id_expected) + " (" + Token.Text() + ")");
}

// Takes one directive with its semicolon and keeps nothing of it, so it has no effect on the
// routine. Other words stay unread, among them "forward", which CompileRoutineBody looks for next.
void TPrimCompiler::SkipDirective() {
  switch (PeekCode()) {
    case kwVirtual: case kwOverride: case kwDynamic: case kwAbstract: case kwStdcall:
      NextToken();
      ExpectSemicolon();
      break;
    default:
      break;
  }
}

TPrimCompiler::TNesting::TNesting(TPrimCompiler* C) : FC(C) {
  // The stack check covers texts compiled where little stack is left (a formula run deep in a
  // recursion); the count keeps every build, sanitizers included, far from the stack's end.
  if (C->FNesting >= MaxCompileNesting || StackLeft() < ScriptStackReserve)
    C->Error("Text nested too deeply (more than " + std::to_string(MaxCompileNesting) + " levels)");
  // Counted last: when Error throws out of the constructor the destructor does not run, so a
  // refused level must not have been added. With the count at MaxCompileNesting the next level is
  // refused.
  ++C->FNesting;
}

TCodeItem* TPrimCompiler::NewCode(TEntryItem* Entry) {
  auto* code = New<TCodeItem>(Entry);
  code->GetVars();
  return code;
}

// The item that holds the routine being compiled, or null without code or entry. "inherited"
// starts its name search here instead of at the code's variables, so locals and parameters are
// passed over.
TComp* TPrimCompiler::DeclaringScope(TCodeItem* Code) {
  TEntryItem* e = Code ? Code->EntryItem() : nullptr;
  return e ? e->Master() : nullptr;
}

// Takes a single statement as the whole body. Unlike CompileRoutineBody it reads no declarations
// and does not call Link.
void TPrimCompiler::CompileBody(TEntryItem* Entry) {
  TCodeItem* code = NewCode(Entry);
  CompileStatementTerm(code);
}

void TPrimCompiler::CompileStatementTerm(TCodeItem* Code) {
  CompileStatement(Code);
  std::int32_t next = PeekCode();
  if (next == ';') {
    ExpectSemicolon();
    return;
  }
  // A label definition leaves Token on its colon and needs no semicolon: in "L1: x := 1;" the
  // first round ends after "L1:" and the assignment is the next statement. The last statement
  // before "end" or "until" may leave its semicolon out too.
  if (Token.Is(':') || next == kwEnd || next == kwUntil) return;
  // The next token is already known not to be a semicolon, so this call serves to raise the error.
  ExpectSemicolon();
}

void TPrimCompiler::CompileBlock(TCodeItem* Code) {
  NextToken();
  // A lone "end" is an empty block, which lets a text consist of declarations closed by "end".
  // CompileDeclarations stops before that word for this reason.
  if (Token.Is(kwEnd)) return;
  if (!Token.Is(kwBegin)) Error(qorcodec::begin_expected);
  for (;;) {
    std::int32_t next = PeekCode();
    // Stopping at the end of the text lets the check below report the missing "end", instead of
    // the statement compiler complaining about an unknown word.
    if (next == kwEnd || next == tkEnd) break;
    CompileStatementTerm(Code);
  }
  NextToken();
  if (!Token.Is(kwEnd)) Error(qorcodec::end_expected);
}

// Sections may come in any order and repeat. The loop returns on a peeked "begin" or "end" without
// consuming it, because CompileBlock reads that word itself.
void TPrimCompiler::CompileDeclarations(TCodeItem* Code) {
  for (;;) {
    switch (PeekCode()) {
      case kwLabel:
        NextToken();
        for (;;) {
          NextToken();
          if (!Token.Is(tkIdent)) Error(qorcodec::labname_exp);
          std::string name = Token.Text();
          if (Code->FindLabel(name)) Error(Format(qorcodec::label_already, {name}));
          Code->AddLabel(name);
          NextToken();
          if (Token.Is(',')) continue;
          // Leaves the inner loop over the names; the break after the loop leaves the switch.
          if (Token.Is(';')) break;
          Error(qorcodec::delim_or_coma);
        }
        break;
      case kwVar:
        NextToken();
        DeclareSection(Code->GetVars(), TVarItem::StaticClass());
        break;
      case kwBegin:
      case kwEnd:
        return;
      case kwType: {
        TEntryCls* rc = Code->EntryItem() ? Code->EntryItem()->EntryCls() : nullptr;
        // Declarations inside a routine come through this same loop, so the class of the entry
        // being compiled decides whether a type may stand here.
        if (!Is<TProgramCls>(rc) && !Is<TUnitCls>(rc)) Error("Типы определяются только в модулях и программах");
        NextToken();
        while (PeekCode() == tkIdent) CompileTypeDeclaration();
        break;
      }
      case kwUses:
        NextToken();
        // The names are read and dropped. When the loop ends it has already consumed the token
        // that closes the list.
        do {
          ExpectIdentifier();
          NextToken();
        } while (Token.Is(','));
        break;
      case kwInterface:
      case kwImplementation:
        NextToken();
        break;
      case kwProcedure:
      case kwFunction: {
        NextToken();
        // The kind is taken while Token is still the keyword. ExpectIdentifier then puts the
        // routine's name there, where CompileRoutine expects to find it.
        TClass kind = Token.Is(kwProcedure) ? TProcedureCls::StaticClass() : TFunctionCls::StaticClass();
        ExpectIdentifier();
        CompileRoutine(kind);
        break;
      }
      default:
        NextToken();
        Error(qorcodec::err_declpart);
    }
  }
}

// Reads groups until a keyword follows: "a, b: Integer; c: String; begin" takes two rounds. A
// token that is not a keyword starts another group and must then be an identifier.
void TPrimCompiler::DeclareSection(TComp* Scope, TClass ItemClass) {
  do {
    DeclareItems(Scope, ItemClass);
    ExpectSemicolon();
  } while (!IsKeywordCode(PeekCode()));
}

// Reads one group, "a, b: Integer", and stops with Token on the type. The closing delimiter is
// left to the caller, since a parameter group may end with a parenthesis instead of a semicolon.
std::vector<TCompItem*> TPrimCompiler::DeclareItems(TComp* Scope, TClass ItemClass) {
  std::vector<TCompItem*> made;
  for (;;) {
    ExpectIdentifier();
    std::string name = Token.Text();
    // Items enter the scope as they are read, so "a, a: Integer" fails at the second name. The
    // clash counts only against an item of ItemClass; one of another kind does not stop the
    // declaration.
    if (TCompItem* old = Scope->FindItem(name); old && old->InheritsFrom(ItemClass))
      Error(Format(qorcodec::item_already, {name}));
    auto* item = static_cast<TCompItem*>(ItemClass->Construct(Scope));
    Scope->PutItem(name, item);
    made.push_back(item);
    NextToken();
    if (Token.Is(',')) continue;
    if (Token.Is(':')) {
      NextToken();
      std::string type = Token.Text();
      // The type is known only after the colon, so it is given to the whole group at once.
      for (TCompItem* i : made) i->SetClsName(type);
      return made;
    }
    Error(qorcodec::bad_itemblock);
  }
}

void TPrimCompiler::CompileTypeDeclaration() {
  NextToken();
  std::string name = Token.Text();
  NextToken();
  if (!Token.Is('=')) Error(Format(qorcodec::err_decl, {name}));
  NextToken();
  if (!Token.Is(kwClass)) Error(qorcodec::only_class);
  CompileClassBody(name);
}

void TPrimCompiler::CompileClassBody(const std::string& Name) {
  std::string parent = "TObject";
  if (PeekCode() == '(') {
    NextToken();
    NextToken();
    if (!Token.Is(tkIdent)) Error(qorcodec::need_par);
    parent = Token.Text();
    ExpectCloseParen();
  }
  // A script class already known by this name is taken up again and receives the new members; a
  // parent is set only when the class is made here.
  TCls* cls = FindCls(Name);
  if (!Is<TInstanceCls>(cls)) {
    auto* c = New<TInstanceCls>(FindCls(parent));
    c->SetName(Name);
    cls = c;
  }
  // The outer loop handles the section words, which are read and have no effect, and the ends of
  // the body. Tokens that start a member are left unread for the inner loop, which in turn hands
  // back whatever it does not know.
  for (;;) {
    switch (PeekCode()) {
      case ';':
        NextToken();
        return;
      case kwEnd:
        NextToken();
        ExpectSemicolon();
        return;
      case kwPrivate: case kwPublic: case kwProtected: case kwPublished:
        NextToken();
        break;
      case tkIdent: case kwProcedure: case kwFunction: case kwProperty:
        break;
      default:
        // Nothing else may stand in a class body (no constructors, no numbers, not the end).
        NextToken();
        Error(Format(qorcodec::err_decl, {Name}));
    }
    for (bool members = true; members;) {
      switch (PeekCode()) {
        case tkIdent:
          DeclareSection(cls, TFieldItem::StaticClass());
          break;
        case kwProcedure:
        case kwFunction: {
          NextToken();
          TClass kind = Token.Is(kwProcedure) ? TProcedureCls::StaticClass() : TFunctionCls::StaticClass();
          ExpectIdentifier();
          // Only the header stands in a class body. The body comes later as "TName.Method", where
          // CompileRoutine finds this entry again through FindOrAddEntry.
          CompileRoutineHeader(FindOrAddEntry(cls, Token.Text()), kind);
          break;
        }
        case kwProperty:
          CompileProperty(cls);
          break;
        default:
          members = false;
      }
    }
  }
}

void TPrimCompiler::CompileProperty(TCls* Cls) {
  NextToken();
  ExpectIdentifier();
  std::string name = Token.Text();
  if (TCompItem* found = Cls->ItemByNameDeep(name)) {
    // Naming a property of an ancestor again is accepted in the bare form "property Name;" and
    // records nothing. A name already taken in this class, or by anything but a property, is
    // refused.
    if (Is<TPropItem>(found) && found->Master() != Cls) {
      ExpectSemicolon();
      return;
    }
    Error(Quoted("Такое свойство уже определено (", name, ")"));
  }
  auto* prop = New<TPropItem>(Cls);
  Cls->PutItem(name, prop);
  ExpectColon();
  ExpectIdentifier();
  prop->SetClsName(Token.Text());
  if (PeekCode() == kwRead) {
    NextToken();
    ExpectIdentifier();
    // Compiling in one pass, the lookup knows only what has been declared so far: the field or
    // function behind a property must stand before it or in an ancestor.
    TCompItem* r = Cls->ItemByNameDeep(Token.Text());
    auto* entry = Cast<TEntryItem>(r);
    if (auto* data = Cast<TConstItem>(r))
      prop->OnGetValue = TGetValueNotify(MethodOf(data, "GetValueOf"));
    else if (entry && Is<TFunctionCls>(entry->Cls()))
      prop->OnGetValueCall = TCallNotify(MethodOf(entry, "CallOf"));
    else
      Error(Quoted("Field or Function not found for property (", name, ")"));
  }
  // "write" is looked for once, after the read part. "write SetX read GetX" therefore stops at the
  // final semicolon check; either part may also be left out.
  if (PeekCode() == kwWrite) {
    NextToken();
    ExpectIdentifier();
    TCompItem* w = Cls->ItemByNameDeep(Token.Text());
    auto* entry = Cast<TEntryItem>(w);
    if (!w) Error(Quoted("Field or Procedure not found for property (", name, ")"));
    if (auto* data = Cast<TValueItem>(w))
      prop->OnSetValue = TSetValueNotify(MethodOf(data, "SetValueOf"));
    else if (entry && Is<TProcedureCls>(entry->Cls()))
      prop->OnSetValueCall = TCallNotify(MethodOf(entry, "CallOf"));
    else
      Error(Quoted("Procedure not found for property (", name, ")"));
  }
  ExpectSemicolon();
}

void TPrimCompiler::CompileRoutine(TClass Kind) {
  // A routine declared among another one's declarations is compiled inside it.
  TNesting nesting(this);
  TCls* cls;
  // On entry Token is the identifier after the keyword, and peeking leaves it there. For
  // "TFoo.Bar" the class is looked up from TFoo, then Token moves on to Bar, which names the
  // entry.
  if (PeekCode() == '.') {
    cls = FindCls(Token.Text());
    if (!cls) cls = FindCls("T");
    NextToken();
    ExpectIdentifier();
  } else {
    cls = FindCls("");
  }
  if (!cls) Error("Class Not Found");
  TEntryItem* entry = FindOrAddEntry(cls, Token.Text());
  CompileRoutineHeader(entry, Kind);
  CompileRoutineBody(entry);
}

// Lets a routine be declared first and given its body later: an entry with neither OnCall nor a
// wrapper is handed back. CompileRoutineBody clears OnCall when a body fails, so such a routine
// can be compiled again.
TEntryItem* TPrimCompiler::FindOrAddEntry(TCls* Cls, const std::string& Name) {
  if (TCompItem* found = Cls->FindItem(Name)) {
    auto* e = Cast<TEntryItem>(found);
    // A native routine (it has a wrapper) is as defined as one with a body.
    if (e && !e->OnCall.Assigned() && !e->Wrapper) return e;
    Error(Quoted("Такой метод уже определен (", Name, ")"));
  }
  auto* e = New<TEntryItem>(Cls);
  Cls->PutItem(Name, e);
  return e;
}

// Each header makes a new routine class. The first one derives from the class of its kind, a later
// one from the class made before, so a routine declared as a procedure cannot be defined as a
// function.
TEntryCls* TPrimCompiler::CompileRoutineHeader(TEntryItem* Entry, TClass Kind) {
  TEntryCls* old = Entry->EntryCls();
  TCls* parent;
  if (!old)
    parent = FindCls(Kind->ClassName());
  else if (old->InheritsFrom(Kind))
    parent = old;
  else
    Error("Bad entry <" + Entry->Name() + "> definition");
  auto* rc = static_cast<TEntryCls*>(Kind->Construct(Entry));
  rc->SetClsParent(parent);
  Entry->SetCls(rc);
  if (TComp* m = Entry->Master()) m->PutItem(Entry->Name() + "_" + ObjToStr(rc), rc);
  if (PeekCode() != '(' && old) {
    // A body may leave out the parameter list of its earlier declaration: it has those
    // parameters, in the frame its own routine class owns.
    for (TParamItem* p : old->Params()) {
      TParamItem* copy = rc->AddParam(p->Name(), p->Flags);
      copy->SetCls(p->Cls());
    }
  } else if (PeekCode() == '(') {
    NextToken();
    for (;;) {
      std::int32_t next = PeekCode();
      // Tested before each group, so "()" is an empty list. In "(a, b: Integer; const c: String)"
      // the first round makes a and b and reads the semicolon, the second skips "const" and makes
      // c, the third meets the parenthesis.
      if (next == ')') {
        NextToken();
        break;
      }
      if (next == kwVar || next == kwConst) NextToken();
      else if (next != tkIdent) {
        NextToken();
        Error(qorcodec::bad_methparam);
      }
      // "Var" marks nothing: a script routine takes its arguments as values.
      DeclareItems(rc, TParamItem::StaticClass());
      if (PeekCode() != ')') ExpectSemicolon();
    }
  }
  // Required even when the parameter list was left out: the definition of a function repeats its
  // result type.
  if (auto* f = Cast<TFunctionCls>(rc)) {
    ExpectColon();
    ExpectIdentifier();
    f->SetResultClsName(Token.Text());
  }
  ExpectSemicolon();
  SkipDirective();
  return rc;
}

void TPrimCompiler::CompileRoutineBody(TEntryItem* Entry) {
  // A forward declaration makes no code, so FindOrAddEntry will accept the later definition.
  if (PeekCode() == kwForward) {
    NextToken();
    ExpectSemicolon();
    return;
  }
  TCodeItem* code = NewCode(Entry);
  try {
    CompileDeclarations(code);
    CompileBlock(code);
    ExpectSemicolon();
    // Linking waits for the whole body because a goto may name a label placed further down. It
    // stays inside the try so that a failed link also discards the code.
    if (!code->Link()) Error(qorcodec::linker_error);
  } catch (...) {
    // Half-built code must never run (its jumps may aim at labels never placed): the routine is
    // left without code, and a call of it says why.
    Entry->OnCall = TCallNotify();
    Entry->BodyFailed = true;
    code->Free();
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// TOperCompiler

void TOperCompiler::CompileText(TEntryItem* Entry) {
  TCodeItem* code = NewCode(Entry);
  // The heading is optional: a text may start straight with its declarations. When present it must
  // suit the class of the entry, and its name becomes the entry's name.
  std::int32_t first = PeekCode();
  if (first == kwProgram || first == kwUnit) {
    TEntryCls* rc = Entry->EntryCls();
    // Found before the keyword is read: the line is where reading stands.
    if (first == kwProgram && !Is<TProgramCls>(rc)) Error("PROGRAM keyword required");
    if (first == kwUnit && !Is<TUnitCls>(rc)) Error("UNIT keyword required");
    NextToken();
    NextToken();
    if (!Token.Is(tkIdent)) Error(qorcodec::progname_exp);
    Entry->SetName(Token.Text());
    ExpectSemicolon();
  }
  CompileDeclarations(code);
  CompileBlock(code);
  NextToken();
  if (!code->Link()) Error(qorcodec::linker_error);
}

// At the start of a statement a declared label wins over any other item of that name, and a colon
// must then follow. Token stays on that colon, which CompileStatementTerm relies on.
bool TOperCompiler::TryLabelDefinition(TCodeItem* Code) {
  TLabelItem* l = Code->FindLabel(Token.Text());
  if (!l) return false;
  ExpectColon();
  l->Define();
  return true;
}

void TOperCompiler::CompileStatement(TCodeItem* Code) {
  // Statements nest through blocks, branches and loops, so each level is counted here as the
  // factors are in expressions.
  TNesting nesting(this);
  switch (PeekCode()) {
    case tkIdent:
      NextToken();
      if (!TryLabelDefinition(Code)) CompileNameStatement(Code, Code->GetVars(), false);
      return;
    case kwGoto: {
      NextToken();
      NextToken();
      if (!Token.Is(tkIdent)) Error(qorcodec::labname_exp);
      TLabelItem* l = Code->FindLabel(Token.Text());
      if (!l) Error(Format(qorcodec::lab_notdef, {Token.Text()}));
      // Marked as used even if not yet placed; a label that is used and never placed stays
      // inconsistent.
      l->Reference();
      Code->EmitGoto(l);
      return;
    }
    case kwBegin:
      CompileBlock(Code);
      return;
    case kwIf:
      CompileIf(Code);
      return;
    case kwWhile:
      CompileWhile(Code);
      return;
    case kwRepeat:
      CompileRepeat(Code);
      return;
    case kwFor:
      CompileFor(Code);
      return;
    case kwInherited:
      NextToken();
      ExpectIdentifier();
      CompileNameStatement(Code, DeclaringScope(Code), true);
      return;
    // There is no empty statement: a second semicolon in a row ends up here, like a keyword that
    // cannot start a statement.
    default:
      NextToken();
      Error(Format(qorcodec::unkn_id, {Token.Text()}));
  }
}

namespace {
// Marks the label as used at once, since the callers always emit a jump to it. What remains for
// them is to place it with Define.
TLabelItem* NewJumpLabel(TCodeItem* Code) {
  TLabelItem* l = Code->NewLabel();
  l->Reference();
  return l;
}
}  // namespace

// Layout with an else part: condition, If e, then part, Goto x, e:, else part, x:. The If
// instruction jumps when the condition is false. In "if a then if b then c else d" the inner call
// sees the else first, so it belongs to the nearest if.
void TOperCompiler::CompileIf(TCodeItem* Code) {
  NextToken();
  TLabelItem* e = NewJumpLabel(Code);
  CompileExpression(Code);
  Code->EmitIf(e);
  NextToken();
  if (!Token.Is(kwThen)) Error(qorcodec::then_exp);
  CompileStatement(Code);
  std::int32_t next = PeekCode();
  if (next == ';' || next == kwEnd) {
    e->Define();
    return;
  }
  NextToken();
  if (!Token.Is(kwElse)) Error(qorcodec::else_exp);
  TLabelItem* x = NewJumpLabel(Code);
  Code->EmitGoto(x);
  // Define places the label before the next instruction, so it must follow EmitGoto: placed
  // earlier, a false condition would land on the goto and skip the else part.
  e->Define();
  CompileStatement(Code);
  x->Define();
}

void TOperCompiler::CompileWhile(TCodeItem* Code) {
  NextToken();
  TLabelItem* t = NewJumpLabel(Code);
  // Placed before the condition, so that each pass evaluates it anew; the exit label is placed
  // after the jump back.
  t->Define();
  TLabelItem* x = NewJumpLabel(Code);
  CompileExpression(Code);
  Code->EmitIf(x);
  NextToken();
  if (!Token.Is(kwDo)) Error(qorcodec::do_exp);
  CompileStatement(Code);
  Code->EmitGoto(t);
  x->Define();
}

void TOperCompiler::CompileRepeat(TCodeItem* Code) {
  NextToken();
  TLabelItem* t = NewJumpLabel(Code);
  t->Define();
  for (;;) {
    std::int32_t next = PeekCode();
    if (next == kwUntil || next == tkEnd) break;
    CompileStatementTerm(Code);
  }
  NextToken();
  if (!Token.Is(kwUntil)) Error(qorcodec::until_exp);
  CompileExpression(Code);
  // If jumps on false, so the loop goes back to its start until the condition holds. The test
  // comes last, and the body runs at least once.
  Code->EmitIf(t);
}

void TOperCompiler::CompileFor(TCodeItem* Code) {
  NextToken();
  NextToken();
  if (!Token.Is(tkIdent)) Error(qorcodec::varname_exp);
  std::string name = Token.Text();
  // Parameters and Self are found too, to be refused by name.
  TCompItem* found = Code->GetVars()->ItemByNameDeep(name);
  if (!found) Error(Format(qorcodec::var_notdef, {name}));
  auto* var = Cast<TVarItem>(found);
  if (!var) Error(Format(qorcodec::var_notsimple, {name}));
  // The scanner delivers ":=" as two tokens, so the assignment sign is checked in two steps.
  ExpectColon();
  NextToken();
  if (!Token.Is('=')) Error(qorcodec::eq_exp);
  CompileExpression(Code);
  Code->EmitSetVar(var);
  NextToken();
  // Kept now and judged only after "do" has been read, so a wrong word in this place is reported
  // after the limit expression has been compiled.
  const std::int32_t direction = Token.Code;
  TLabelItem* t = NewJumpLabel(Code);
  TLabelItem* x = NewJumpLabel(Code);
  // The limit is compiled after this label, so it is evaluated again before each pass and a body
  // that changes it changes the loop. "for i := 1 to 3" runs for 1, 2 and 3 and leaves i at 4;
  // with a start beyond the limit the body does not run.
  t->Define();
  // The variable goes on the stack before the limit, which makes it the left operand: variable <=
  // limit going up, variable >= limit going down.
  Code->EmitGetVar(var);
  CompileExpression(Code);
  NextToken();
  if (!Token.Is(kwDo)) Error(qorcodec::do_exp);
  TBinaryOp compare;
  TUnaryOp step;
  if (direction == kwTo) {
    compare = OpLessEqual;
    step = OpInc;
  } else if (direction == kwDownTo) {
    compare = OpGreaterEqual;
    step = OpDec;
  } else {
    Error(qorcodec::down_to_exp);
  }
  Code->EmitTwo(compare);
  Code->EmitIf(x);
  CompileStatement(Code);
  Code->EmitGetVar(var);
  Code->EmitOne(step);
  Code->EmitSetVar(var);
  Code->EmitGoto(t);
  x->Define();
}

// ---------------------------------------------------------------------------------------------
// TExprCompiler

void TExprCompiler::CompileExpression(TCodeItem* Code) {
  // Comparisons bind loosest and at most one is taken: in "a < b < c" the second sign is left for
  // the caller. "a > 0 and b > 0" groups "0 and b" first, so combined conditions need parentheses.
  CompileSimpleExpression(Code);
  TBinaryOp op = nullptr;
  switch (PeekCode()) {
    case '=':
      NextToken();
      op = OpEqual;
      break;
    case '>':
      NextToken();
      op = OpGreater;
      if (PeekCode() == '=') {
        NextToken();
        op = OpGreaterEqual;
      }
      break;
    case '<':
      NextToken();
      op = OpLess;
      // ">=", "<=" and "<>" arrive as two tokens each and are joined here by a peek at the second.
      if (std::int32_t n = PeekCode(); n == '=' || n == '>') {
        NextToken();
        op = n == '=' ? OpLessEqual : OpNotEqual;
      }
      break;
    default:
      return;
  }
  CompileSimpleExpression(Code);
  Code->EmitTwo(op);
}

// Emitting the operator right after its right operand groups to the left: 10 - 4 - 3 gives 6, then
// 3.
void TExprCompiler::CompileSimpleExpression(TCodeItem* Code) {
  CompileTerm(Code);
  for (;;) {
    TBinaryOp op;
    switch (PeekCode()) {
      case '+': op = OpAdd; break;
      case '-': op = OpSub; break;
      // "or", like "and" in CompileTerm, is an ordinary operator without a jump: both operands are
      // evaluated even when the first one decides the result.
      case kwOr: op = OpOr; break;
      case kwXor: op = OpXor; break;
      default: return;
    }
    NextToken();
    CompileTerm(Code);
    Code->EmitTwo(op);
  }
}

void TExprCompiler::CompileTerm(TCodeItem* Code) {
  CompileFactor(Code);
  for (;;) {
    TBinaryOp op;
    switch (PeekCode()) {
      case '*': op = OpMul; break;
      case '/': op = OpDivide; break;
      case kwAnd: op = OpAnd; break;
      case kwShl: op = OpShl; break;
      case kwShr: op = OpShr; break;
      case kwDiv: op = OpIntDiv; break;
      case kwMod: op = OpMod; break;
      default: return;
    }
    NextToken();
    CompileFactor(Code);
    Code->EmitTwo(op);
  }
}

namespace {

// Decimal digits as the smallest integer Variant that holds them (beyond 64 bits: a double).
Variant DecimalValue(const std::string& Digits) {
  // 2147483647 stays a 32-bit integer, 2147483648 becomes a 64-bit one, and 9223372036854775808 no
  // longer fits and becomes a double. A minus sign is no part of the digits; CompileFactor applies
  // it with OpNeg.
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), v);
  if (ec == std::errc() && p == Digits.data() + Digits.size()) {
    if (v >= INT32_MIN && v <= INT32_MAX) return Variant(std::int32_t(v));
    return Variant(v);
  }
  double d = 0;
  std::from_chars(Digits.data(), Digits.data() + Digits.size(), d);
  return Variant(d);
}

// The character of the lowest byte of a decimal token's value. Stored scripts were written for the
// Windows-1251 code page: a byte from 128 up is that page's character, as UTF-8.
std::string CharOf(const std::string& Digits) {
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), v);
  if (ec != std::errc() || p != Digits.data() + Digits.size())
    throw EConvertError("'" + Digits + "' is not a valid integer value");
  // Only the low byte counts: 321 is 256 + 65 and gives "A". Bytes below 128 are the same in UTF-8
  // and pass unchanged, while 192 becomes the two-byte Cyrillic capital A.
  const std::string byte(1, char(v & 0xFF));
  return (v & 0x80) ? AnsiToUtf8(byte) : byte;
}

}  // namespace

void TExprCompiler::CompileFactor(TCodeItem* Code) {
  // Every nested expression (parentheses, signs, "not", arguments, array items) passes here.
  TNesting nesting(this);
  NextToken();
  switch (Token.Code) {
    case '(':
      CompileExpression(Code);
      ExpectCloseParen();
      return;
    case '+':
      CompileFactor(Code);
      return;
    // The sign takes just the next factor, so "-2 * 3" negates 2 before multiplying. "not" binds
    // the same way: "not a = b" compares "not a" with b.
    case '-':
      CompileFactor(Code);
      Code->EmitOne(OpNeg);
      return;
    case kwNot:
      CompileFactor(Code);
      Code->EmitOne(OpNot);
      return;
    case '[':
      CompileArrayConstructor(Code);
      ExpectCloseBracket();
      return;
    case tkIdent:
      CompileNameValue(Code, Code->GetVars(), false);
      return;
    case kwInherited:
      NextToken();
      CompileNameValue(Code, DeclaringScope(Code), true);
      return;
    case tkString:
      CompileStringConst(Code);
      return;
    case tkNumber: {
      // Copied before the next tokens replace it. A real constant comes as number, dot, number,
      // and is joined as text before conversion, so the leading zero in the fraction of 3.05
      // counts.
      std::string digits = Token.Text();
      if (PeekCode() == '.') {
        NextToken();
        NextToken();
        if (!Token.Is(tkNumber)) Error(qorcodec::bad_realconst);
        std::string text = digits + "." + Token.Text();
        double d = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (ec != std::errc() || p != text.data() + text.size()) Error(qorcodec::bad_realconst);
        Code->EmitValue(Variant(d));
      } else {
        Code->EmitValue(DecimalValue(digits));
      }
      return;
    }
    case '$':
      NextToken();
      if (!Token.Is(tkNumber)) Error(qorcodec::bad_hex);
      Code->EmitValue(Variant(HexToInt(Token.Text())));
      return;
    case tkHex:
      Code->EmitValue(Variant(HexToInt(Token.Text())));
      return;
    case '#':
      NextToken();
      if (!Token.Is(tkNumber)) Error(qorcodec::bad_charconst);
      Code->EmitValue(Variant(CharOf(Token.Text())));
      return;
    case kwTrue:
      Code->EmitValue(Variant(true));
      return;
    case kwFalse:
      Code->EmitValue(Variant(false));
      return;
    // Nil is the plain integer 0, so comparing with nil is comparing with zero.
    case kwNil:
      Code->EmitValue(Variant(0));
      return;
    default:
      // A token that cannot start an expression would leave the stack short at run time.
      Error("Expression expected (" + Token.Text() + ")");
  }
}

// Joins neighbouring pieces while compiling: 'a'#13#10'b' becomes one constant of four characters
// and one instruction.
void TExprCompiler::CompileStringConst(TCodeItem* Code) {
  std::string text = Token.Text();
  for (;;) {
    std::int32_t next = PeekCode();
    if (next == '#') {
      NextToken();
      NextToken();
      if (!Token.Is(tkNumber)) Error(qorcodec::bad_charconst);
      text += CharOf(Token.Text());
    } else if (next == tkString) {
      NextToken();
      text += Token.Text();
    } else {
      break;
    }
  }
  Code->EmitValue(Variant(text));
}

// The items are left on the stack in source order and the final instruction is told how many there
// are; "[]" gives a count of 0. The closing bracket is only peeked at, because CompileFactor
// consumes it.
void TExprCompiler::CompileArrayConstructor(TCodeItem* Code) {
  std::int32_t count = 0;
  while (PeekCode() != ']') {
    if (count > 0) ExpectComma();
    CompileExpression(Code);
    ++count;
  }
  Code->EmitArray(count);
}

void InitQorCode1Unit() {
  DefineClass<TPrimCompiler>();
  DefineClass<TOperCompiler>();
  DefineClass<TExprCompiler>();
}

}  // namespace qor
