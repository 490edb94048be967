#pragma once
// The bodies of the script fuzz targets, shared by the libFuzzer programs (built by scripts/fuzz.sh
// with clang) and by the test that replays the seed corpus. The lexer target reads every token of
// the input; the compiler target compiles it as a program and as a formula. Any exception that is
// not a compile error, any crash or sanitizer report, and any broken invariant is a finding.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "core/qorco.h"
#include "core/qorparam.h"
#include "core/qorrootptr.h"
#include "core/qorsys.h"
#include "platform/classes/classes.h"
#include "platform/classes/streams.h"
#include "platform/db/db.h"
#include "platform/rtl/variant.h"
#include "script/qorcode.h"
#include "script/qorcode1.h"
#include "script/qorcode2.h"
#include "script/qorcodef.h"
#include "script/qorcodeh.h"
#include "script/qorcodei.h"
#include "script/qorcoder.h"
#include "script/qorcodew.h"
#include "script/qorroutines.h"

namespace qor::fuzz {

inline void ScriptFail(const char* what) {
  (void)what;
  std::abort();
}

// Tokens until the end or a compile error. Every token but the end takes at least one byte, a
// peeked token is the token read next, and codes stay within the lexer's kinds.
inline void FuzzScriptLexer(const std::uint8_t* data, std::size_t size) {
  TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TAutoFree<TClsCompiler> compiler(NewCodeCompiler(&stream));
  auto* reader = static_cast<TCodeReader*>(compiler.get());
  std::size_t count = 0;
  try {
    for (;;) {
      TToken peeked;
      reader->PeekToken(peeked);
      reader->NextToken();
      const TToken& t = reader->Token;
      if (t.Code != peeked.Code || t.Text() != peeked.Text()) ScriptFail("peek differs from read");
      const bool known = t.Code == tkEnd || (t.Code > 0 && t.Code < 256) || t.Code == tkIdent ||
                         t.Code == tkString || t.Code == tkNumber || t.Code == tkHex || IsKeywordCode(t.Code);
      if (!known) ScriptFail("unknown token code");
      if (t.Code == tkEnd) break;
      if (++count > size) ScriptFail("more tokens than bytes");
    }
  } catch (const ECompilerError& e) {
    // Every lexer error names its line (the text is not checked: a line counts line feeds only).
    if (e.Message().rfind("Syntax error in  (", 0) != 0) ScriptFail("a lexer error without its line");
  }
  if (reader->LineNumber() < 1) ScriptFail("line before the first");
}

// What a text declared in the model goes when the text is done, so that inputs do not depend on
// one another: the classes it registered and the items it added to classes that were there.
class TScriptModelSnapshot {
 public:
  TScriptModelSnapshot() {
    for (int i = 0; ScriptClasses && i < ScriptClasses->Count(); ++i) {
      auto* c = static_cast<TCls*>(ScriptClasses->Objects(i));
      FClasses.push_back({c, c->ComponentList().size()});
    }
  }
  ~TScriptModelSnapshot() {
    std::vector<TWeakRef> extra;
    for (const auto& [c, n] : FClasses)
      for (std::size_t i = n; i < c->ComponentList().size(); ++i) extra.emplace_back(c->ComponentList()[i]);
    std::unordered_set<const TObject*> known;
    for (const auto& k : FClasses) known.insert(k.first);
    for (int i = 0; ScriptClasses && i < ScriptClasses->Count(); ++i)
      if (!known.count(ScriptClasses->Objects(i))) extra.emplace_back(ScriptClasses->Objects(i));
    for (auto it = extra.rbegin(); it != extra.rend(); ++it)
      if (auto* o = static_cast<TObject*>(it->Get())) o->Free();
  }

 private:
  std::vector<std::pair<TCls*, std::size_t>> FClasses;
};

// The text as a program (CompileProgram answers every compile error in its message and raises
// nothing) and as a formula body (compiled only, never run).
inline void FuzzCompileProgram(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  TScriptModelSnapshot snapshot;
  {
    TStringStream stream(text);
    std::string msg;
    RootEnv->ClsRoot->CompileProgram(&stream, msg);
  }
  try {
    IPtr<IEntryItem> entry;
    RootEnv->ClsRoot->CompileEntry(nullptr, text, entry);
  } catch (const Exception&) {
  }
}

inline void InitScriptFuzzing() {
  static bool done = false;
  if (done) return;
  done = true;
  InitVariants();
  InitClassesUnit();
  InitDBUnit();
  InitQorRootPtrUnit();
  InitQorClsUnit();
  InitQorSysUnit();
  InitQorCoUnit();
  InitQorClassesUnit();
  InitQorCodefUnit();
  InitQorCodehUnit();
  InitQorCodeUnit();
  InitQorCodewUnit();
  InitQorCodeiUnit();
  InitQorRoutinesUnit();
  InitQorCoderUnit();
  InitQorCode1Unit();
  InitQorCode2Unit();
  InitQorParamUnit();
  InitScriptEngineRoot();
}

}  // namespace qor::fuzz
