#include "script/qorcode2.h"

#include "platform/classes/classbuilder.h"
#include "platform/rtl/format.h"
#include "script/qorcodei.h"
#include "script/qorcodew.h"

namespace qor {

namespace {

// Inside a routine, "inherited Name" naming the routine itself means the parent class's routine.
TCompItem* FindName(TCodeItem* Code, TComp* Scope, const std::string& Name, bool Inherited) {
  if (!Scope) return nullptr;
  TCompItem* item = Scope->ItemByNameDeep(Name);
  if (Inherited && item && item == Code->EntryItem())
    if (auto* cls = Cast<TCls>(Scope))
      item = cls->ClsParent() ? cls->ClsParent()->ItemByNameDeep(Name) : nullptr;
  return item;
}

// A directive word names a member after a dot (a button's DEFAULT, a list's INDEX): only the
// language's reserved words cannot.
bool IsDirectiveCode(std::int32_t Code) {
  switch (Code) {
    case kwIndex: case kwRead: case kwWrite: case kwStored: case kwDefault: case kwVirtual: case kwOverride:
    case kwDynamic: case kwAbstract: case kwForward: case kwStdcall:
      return true;
    default:
      return false;
  }
}

bool IsFrameOperand(const TCompItem* Item) {
  return Is<TVarItem>(Item) || Is<TParamItem>(Item) || Is<TReservedConstItem>(Item);
}

}  // namespace

TCompItem* TCodeCompiler::CompileDesignator(TCodeItem* Code, TComp* Scope, bool Inherited, bool& HasObject) {
  TComp* s = Scope;
  bool first = true;
  for (;;) {
    std::string name = Token.Text();
    TCompItem* item = FindName(Code, s, name, first && Inherited);
    if (!item && first && PeekCode() == '.')
      if (TCls* cls = FindCls(name)) {
        // A class name before "." (TStringList.Create): no scope lists classes, the registry
        // does; the member called on it receives the class itself as its object.
        Variant ref;
        ObjectToVariant(cls, ref);
        Code->EmitValue(ref);
        HasObject = true;
        NextToken();
        ExpectMemberName();
        s = cls;
        first = false;
        continue;
      }
    if (!item) Error(name + " not found");
    if (first) {
      HasObject = !IsFrameOperand(item);
      if (HasObject) Code->EmitSelf();
    } else if (IsFrameOperand(item)) {
      // A constant (or a frame slot) reached through an object needs no object: drop it.
      Code->EmitPop();
      HasObject = false;
    } else {
      HasObject = true;
    }
    if (auto* e = Cast<TEntryItem>(item))
      CompileArguments(Code, e->EntryCls());
    else if (auto* a = Cast<TConstArrayItem>(item))
      CompileIndexes(Code, a);
    if (PeekCode() != '.') return item;
    TCls* type = EmitItemValue(Code, item, HasObject);
    if (!type) Error(name + " before . must be const, function or array");
    NextToken();
    ExpectMemberName();
    s = type;
    first = false;
  }
}

void TCodeCompiler::ExpectMemberName() {
  if (!IsDirectiveCode(PeekCode())) return ExpectIdentifier();
  NextToken();
  Token.Code = tkIdent;
}

TCls* TCodeCompiler::EmitItemValue(TCodeItem* Code, TCompItem* Item, bool HasObject) {
  if (auto* c = Cast<TConstItem>(Item)) {
    Code->EmitGet(c);
    return c->Cls();
  }
  if (auto* e = Cast<TEntryItem>(Item)) {
    if (auto* f = Cast<TFunctionCls>(e->Cls())) {
      Code->EmitCall(e);
      return f->ResultCls();
    }
    return nullptr;
  }
  if (auto* a = Cast<TConstArrayItem>(Item)) {
    Code->EmitGetArray(a);
    return a->Cls();
  }
  (void)HasObject;
  return nullptr;
}

void TCodeCompiler::CompileNameValue(TCodeItem* Code, TComp* Scope, bool Inherited) {
  bool hasObject = false;
  TCompItem* item = CompileDesignator(Code, Scope, Inherited, hasObject);
  if (!EmitItemValue(Code, item, hasObject)) {
    // A value was asked for: whatever was emitted for the item stays unbalanced, so it is an error.
    bool valued = Is<TConstItem>(item) || Is<TConstArrayItem>(item) ||
                  (Is<TEntryItem>(item) && Is<TFunctionCls>(item->Cls()));
    if (!valued) Error(item->Name() + " must be const, function or array");
  }
}

void TCodeCompiler::CompileArguments(TCodeItem* Code, TEntryCls* Cls) {
  if (!Cls) return;
  std::vector<TParamItem*> params = Cls->Params();
  if (params.empty()) return;
  ExpectOpenParen();
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) ExpectComma();
    if (params[i]->Flags & pfVar) {
      bool inherited = PeekCode() == kwInherited;
      if (inherited) NextToken();
      CompileVarArgument(Code, inherited ? DeclaringScope(Code) : Code->GetVars(), inherited);
    } else {
      CompileExpression(Code);
    }
  }
  ExpectCloseParen();
}

void TCodeCompiler::CompileIndexes(TCodeItem* Code, TConstArrayItem* Item) {
  if (Item->DimCount <= 0) return;
  ExpectOpenBracket();
  for (std::int32_t i = 0; i < Item->DimCount; ++i) {
    if (i > 0) ExpectComma();
    CompileExpression(Code);
  }
  ExpectCloseBracket();
}

void TCodeCompiler::CompileVarArgument(TCodeItem* Code, TComp* Scope, bool Inherited) {
  ExpectIdentifier();
  bool hasObject = false;
  TCompItem* item = CompileDesignator(Code, Scope, Inherited, hasObject);
  if (!Is<TValueItem>(item)) Error(Format(qorcodec::var_notdef, {item->Name()}));
  Variant ref;
  ObjectToVariant(item, ref);
  Code->EmitValue(ref);
  // A member of an object travels with its object: the call reads and writes it there.
  if (hasObject) Code->EmitArray(2);
}

void TCodeCompiler::CompileNameStatement(TCodeItem* Code, TComp* Scope, bool Inherited) {
  Code->Code()->NextLine();
  bool hasObject = false;
  TCompItem* item = CompileDesignator(Code, Scope, Inherited, hasObject);
  if (PeekCode() == ':') {
    NextToken();
    NextToken();
    if (!Token.Is('=')) Error(":= expected");
    CompileExpression(Code);
    if (Is<TValueItem>(item))
      Code->EmitSet(item);
    else if (auto* a = Cast<TArrayItem>(item))
      Code->EmitSetArray(a);
    else
      Error(item->Name() + " must be value or array");
    return;
  }
  auto* e = Cast<TEntryItem>(item);
  if (!e) Error(item->Name() + " must be procedure or function");
  Code->EmitCall(e);
  Code->EmitPop();
}

TClsCompiler* NewCodeCompiler(TStream* Source) { return New<TCodeCompiler>(Source); }

void InitQorCode2Unit() { CompilerClass = &NewCodeCompiler; }

}  // namespace qor
