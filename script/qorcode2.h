#pragma once
// The compiler the engine instantiates: names in statements and expressions resolved against the
// symbol model, with member access, calls, array indexes and var arguments.

#include "script/qorcode1.h"

namespace qor {

class TCodeCompiler : public TExprCompiler {
  QOR_CLASS(TCodeCompiler, TExprCompiler)
  using TExprCompiler::TExprCompiler;

  void CompileNameStatement(TCodeItem* Code, TComp* Scope, bool Inherited) override;
  void CompileNameValue(TCodeItem* Code, TComp* Scope, bool Inherited) override;

  // Parses the current name with its members, arguments and indexes, emits what the final item
  // needs on the stack (its object, its arguments or indexes) and returns that item. HasObject
  // tells whether an object lies on the stack for it.
  TCompItem* CompileDesignator(TCodeItem* Code, TComp* Scope, bool Inherited, bool& HasObject);
  // Reads the member name after a dot: an identifier, or a directive word taken as one.
  void ExpectMemberName();
  // Emits the fetch of an item's value; answers the value's type (nil: the item has no value).
  TCls* EmitItemValue(TCodeItem* Code, TCompItem* Item, bool HasObject);
  void CompileArguments(TCodeItem* Code, TEntryCls* Cls);
  void CompileIndexes(TCodeItem* Code, TConstArrayItem* Item);
  void CompileVarArgument(TCodeItem* Code, TComp* Scope, bool Inherited);
};

// A new TCodeCompiler over the source (the engine's CompilerClass).
TClsCompiler* NewCodeCompiler(TStream* Source);

// Sets CompilerClass.
void InitQorCode2Unit();

}  // namespace qor
