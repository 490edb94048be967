#pragma once
// The operator routines of the script language. A tiOne or tiTwo instruction holds one of them
// and calls it with operands taken from the operand stack; A is the left operand (pushed first).
// They follow the Variant type's own operations with three additions: division by zero answers
// the dividend, comparisons where a number takes part allow a difference of 0.0001, and an empty
// or Null comparison operand is first checked for conversion to the other operand's type.

#include <string>
#include <vector>

#include "platform/rtl/variant.h"
#include "script/qorcoder.h"

namespace qor {

using TUnaryOp = void (*)(const Variant& A, Variant& R);
using TBinaryOp = void (*)(const Variant& A, const Variant& B, Variant& R);

void OpAdd(const Variant& A, const Variant& B, Variant& R);
void OpSub(const Variant& A, const Variant& B, Variant& R);
void OpMul(const Variant& A, const Variant& B, Variant& R);
// While set on this thread, "/" and "div" by zero fail as the Variant type's own operations do
// (EZeroDivide, EDivByZero) instead of answering the dividend: a formula a user typed to see its
// value must not show the dividend as the quotient.
extern thread_local bool StrictZeroDivision;
void OpDivide(const Variant& A, const Variant& B, Variant& R);  // "/": A when B = 0
void OpIntDiv(const Variant& A, const Variant& B, Variant& R);  // "div": A when B = 0
void OpMod(const Variant& A, const Variant& B, Variant& R);     // "mod": fails on 0
void OpShl(const Variant& A, const Variant& B, Variant& R);
void OpShr(const Variant& A, const Variant& B, Variant& R);
void OpAnd(const Variant& A, const Variant& B, Variant& R);
void OpOr(const Variant& A, const Variant& B, Variant& R);
void OpXor(const Variant& A, const Variant& B, Variant& R);
void OpNot(const Variant& A, Variant& R);
void OpNeg(const Variant& A, Variant& R);
void OpEqual(const Variant& A, const Variant& B, Variant& R);
void OpNotEqual(const Variant& A, const Variant& B, Variant& R);
void OpLess(const Variant& A, const Variant& B, Variant& R);
void OpLessEqual(const Variant& A, const Variant& B, Variant& R);
void OpGreater(const Variant& A, const Variant& B, Variant& R);
void OpGreaterEqual(const Variant& A, const Variant& B, Variant& R);
// The steps of ascending and descending for loops.
void OpInc(const Variant& A, Variant& R);
void OpDec(const Variant& A, Variant& R);

// True for the type codes the comparisons treat as numbers: smallint, integer, single, double,
// currency, Boolean, shortint, byte, word, longword and int64 (not date, qword or texts).
bool IsComparedAsNumber(TVarType T) noexcept;

// ---------------------------------------------------------------------------------------------
// The compiler levels over the lexer: a recursive-descent parser that emits instructions while it
// parses. TPrimCompiler: the expect operations, declarations, blocks and routine bodies;
// TOperCompiler: statements and whole texts; TExprCompiler: expressions. Names are resolved by
// TCodeCompiler (qorcode2), the class the engine instantiates.

class TCodeItem;
class TComp;
class TCompItem;
class TEntryItem;
class TEntryCls;
class TCls;

// How deeply statements, expressions and routine declarations may nest in one text.
inline constexpr std::int32_t MaxCompileNesting = 1000;

class TPrimCompiler : public TCodeReader {
  QOR_CLASS(TPrimCompiler, TCodeReader)
  using TCodeReader::TCodeReader;

  // One statement with its terminator as the whole code of the entry (no link step).
  void CompileBody(TEntryItem* Entry) override;

  // Reads the next token and raises Message unless it is the character C.
  void Expect(char C, const char* Message);
  void ExpectSemicolon();
  void ExpectColon();
  void ExpectCloseParen();
  void ExpectOpenParen();
  void ExpectOpenBracket();
  void ExpectCloseBracket();
  void ExpectComma();
  void ExpectIdentifier();
  // One "virtual", "override", "dynamic", "abstract" or "stdcall" and its semicolon.
  void SkipDirective();

  virtual void CompileStatement(TCodeItem* Code) = 0;
  void CompileStatementTerm(TCodeItem* Code);
  void CompileBlock(TCodeItem* Code);
  void CompileDeclarations(TCodeItem* Code);

 protected:
  // A new code item for the entry (it becomes the entry's handler), its local scope made.
  TCodeItem* NewCode(TEntryItem* Entry);
  void DeclareSection(TComp* Scope, TClass ItemClass);
  // Returns the items made, in order.
  std::vector<TCompItem*> DeclareItems(TComp* Scope, TClass ItemClass);
  void CompileTypeDeclaration();
  void CompileClassBody(const std::string& Name);
  void CompileProperty(TCls* Cls);
  void CompileRoutine(TClass Kind);
  TEntryItem* FindOrAddEntry(TCls* Cls, const std::string& Name);
  TEntryCls* CompileRoutineHeader(TEntryItem* Entry, TClass Kind);
  void CompileRoutineBody(TEntryItem* Entry);
  // The class that declares the routine being compiled (the master of the code's entry).
  static TComp* DeclaringScope(TCodeItem* Code);

  // The routine-class kind of the text being compiled by CompileText (nil for bodies).
  TEntryCls* FTextCls = nullptr;

  // One more level of the recursive descent while it lives: a text nested deeper than
  // MaxCompileNesting, or than the stack allows, is a compile error, never a stack overflow.
  class TNesting {
   public:
    explicit TNesting(TPrimCompiler* C);
    ~TNesting() { --FC->FNesting; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

   private:
    TPrimCompiler* FC;
  };
  std::int32_t FNesting = 0;
};

class TOperCompiler : public TPrimCompiler {
  QOR_CLASS(TOperCompiler, TPrimCompiler)
  using TPrimCompiler::TPrimCompiler;

  // A whole program or unit as the code of the entry.
  void CompileText(TEntryItem* Entry) override;
  void CompileStatement(TCodeItem* Code) override;
  // An assignment or a call that starts with the current token's name, looked up in Scope;
  // Inherited: the lookup skips the running routine itself.
  virtual void CompileNameStatement(TCodeItem* Code, TComp* Scope, bool Inherited) = 0;
  virtual void CompileExpression(TCodeItem* Code) = 0;
  bool TryLabelDefinition(TCodeItem* Code);

 protected:
  void CompileIf(TCodeItem* Code);
  void CompileWhile(TCodeItem* Code);
  void CompileRepeat(TCodeItem* Code);
  void CompileFor(TCodeItem* Code);
};

class TExprCompiler : public TOperCompiler {
  QOR_CLASS(TExprCompiler, TOperCompiler)
  using TOperCompiler::TOperCompiler;

  void CompileExpression(TCodeItem* Code) override;
  void CompileSimpleExpression(TCodeItem* Code);
  void CompileTerm(TCodeItem* Code);
  void CompileFactor(TCodeItem* Code);
  virtual void CompileNameValue(TCodeItem* Code, TComp* Scope, bool Inherited) = 0;
  void CompileStringConst(TCodeItem* Code);
  void CompileArrayConstructor(TCodeItem* Code);
};

void InitQorCode1Unit();

}  // namespace qor
