#pragma once
// The key table and its lookups, and the parser that turns a report script into a flat list of
// word occurrences. Texts are Windows-1251 (DStr); positions are 1-based.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/collections.h"
#include "reports/language/dalvostr.h"
#include "reports/language/qordalvo_keytypes.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/language/qordalvo_types.h"

namespace qor {

class TDefs;

// ---- the key table

extern const TKeyDef KeyDefs[KeyCount];

inline bool IsValidKey(int key) { return key >= 0 && key < KeyCount; }
inline bool IsKeyRef(int key) { return IsValidKey(key) && KeyDefs[key].ArgCount < 0; }

// For a reference entry: replaces entry by its target and gives the exact flag and the target's
// level; false (nothing changed) for any other entry.
bool ResolveKeyRef(int& entry, bool& exact, int& level);
// The entry named text (upper case) at level, searched from start; see the grammar notes in the
// source. -1 when none.
int FindSubKey(DView upText, int level, bool exact, int start);
// With parent < 0: text must be "-" and a top-level key. Otherwise a sub-parameter of parent,
// references followed. Case does not matter. -1 when none.
int FindKey(DView text, int parent);

bool IsKeyDeprecated(int key);
// The conventional written form ("OnTryExec") decoded from CaseMask.
DStr KeyDisplayName(int key);
// The help text (UTF-8, for the help lists), a leading "*" spelled out as the deprecation note.
std::string KeyHelpText(int key);
// The declared descriptor of argument argNo (from 0), nullptr when the key declares none.
const TPropKeyArg* KeyArgDesc(int key, int argNo);

// Value-list lookups of declared arguments; words compare without case. A key or argument whose
// list is of another kind gives the neutral answer (0, false, the whole text, an empty set).
int KeyArgWordToOrd(int key, int argNo, DView text);
bool KeyArgWordToBool(int key, int argNo, DView text);
int KeyArgWordOrInt(int key, int argNo, DView text);
int KeyArgWordOrPrefix(int key, int argNo, DView text, DStr& rest);
using TKeyArgSet = std::bitset<256>;
bool KeyArgWordsToSet(int key, int argNo, DView text, TKeyArgSet& set);
bool BoolArgWordToBool(DView text, bool def);

// ---- parsed scripts

class TDalvoFile : public TCollectionItem {
  QOR_CLASS(TDalvoFile, TCollectionItem)
  explicit TDalvoFile(TCollection* Collection) : TCollectionItem(Collection) {}
  DStr FileName;  // for messages only; the file's path is never taken back from it
  DStr Text;      // the whole script, decoded to Windows-1251
};

class TDalvoFiles : public TCollection {
  QOR_CLASS(TDalvoFiles, TCollection)
  TDalvoFiles() : TCollection(TDalvoFile::StaticClass()) {}
  TDalvoFile* GetItem(int index) const { return static_cast<TDalvoFile*>(Items(index)); }
};

class TDalvoErr : public TCollectionItem {
  QOR_CLASS(TDalvoErr, TCollectionItem)
  explicit TDalvoErr(TCollection* Collection) : TCollectionItem(Collection) {}
  std::int32_t ParIndex = 0;
  TDalvoErrCode Code = recGeneralError;
  std::string Message;  // UTF-8, as every message
};

class TDalvoErrs : public TCollection {
  QOR_CLASS(TDalvoErrs, TCollection)
  TDalvoErrs() : TCollection(TDalvoErr::StaticClass()) {}
  TDalvoErr* GetItem(int index) const { return static_cast<TDalvoErr*>(Items(index)); }
  TDalvoErr* AddErr(std::int32_t parIndex, TDalvoErrCode code, std::string_view message);
  TDalvoErr* Last() const { return Count() ? GetItem(Count() - 1) : nullptr; }
};

// Level of an occurrence: -2 unrecognised word, -1 argument, 0 top-level key, n sub-parameter.
constexpr std::int8_t plUnknown = -2;
constexpr std::int8_t plArgument = -1;

class TDalvoPars;
class TRF;

// A key routine: receives the run form, reads its arguments through the run form's getters.
using TKeyProcessor = void (*)(TRF* rf);
struct TKeyProc {
  TKeyProcessor Exec = nullptr;
  TKeyProcessor Finish = nullptr;
};
// One frame per running top-level key: where it stands and the per-occurrence state its
// routines keep.
struct TIndOfKeys {
  std::int32_t ParIndex = 0;
  std::int32_t State = 0;
};

class TDalvoPar : public TCollectionItem {
  QOR_CLASS(TDalvoPar, TCollectionItem)
  explicit TDalvoPar(TCollection* Collection) : TCollectionItem(Collection) {}
  TDalvoPars* Pars() const;

  // The characters StartPos..EndPos of the word's text, as written.
  DStr GetSourceText() const;
  // The source text cleaned (when NeedsClean) and with the variables substituted (when HasVars):
  // what key lookup and argument reading see.
  DStr GetText() const;
  // Cleaned, without variable substitution: a value stored as written.
  DStr GetCleanText() const;

  std::uint8_t FileIndex = 0;
  std::int32_t StartPos = 0;
  std::int32_t EndPos = -1;
  std::int8_t Level = plArgument;
  std::int32_t Key = -1;
  bool NeedsClean = false;
  bool HasVars = false;
  bool Quoted = false;
};

constexpr int KeyStackSize = 10;
constexpr int MaxDalvoFiles = 256;  // the file index is one byte

class TDalvoPars : public TCollection {
  QOR_CLASS(TDalvoPars, TCollection)
  TDalvoPars();
  ~TDalvoPars() override;

  TDalvoPar* GetItem(int index) const { return static_cast<TDalvoPar*>(Items(index)); }
  // Texts of the occurrence at index; empty when the index is outside the list (negative too).
  DStr GetParText(int index) const;
  DStr GetParSourceText(int index) const;
  DStr GetParFileName(int index) const;

  TDalvoFiles* Files;
  TDalvoErrs* Errs;
  TDefs* Defs;

  // Parse state.
  std::int32_t ParentKey = -1;
  std::int32_t ArgsLeft = 0;
  std::int32_t CurKey = -1;
  std::int8_t Depth = 0;
  std::int32_t KeyStack[KeyStackSize] = {};
  TOnDalvoMessage OnParseMessage;

  // Run state (the runner's).
  const TKeyProc* Handlers = nullptr;  // KeyCount entries
  TRF* Context = nullptr;
  std::int32_t Pos = 0;
  std::int32_t ExecKey = -1;
  bool TestMode = false;
  // The frame of the running top-level key is the last; it goes when that key's walk returns.
  std::vector<TIndOfKeys> Frames;
  TIndOfKeys* TopFrame() { return Frames.empty() ? nullptr : &Frames.back(); }
  TOnDalvoDebug OnBeforeKey;
  std::uint32_t RunTicks = 0, HandlerTicks = 0, HookTicks = 0;
  std::uint32_t PauseTicks = 0;  // time spent waiting for the user (pauses, STOP)
};

// Parses text into pars (made when nil; otherwise only its errors are cleared and the new
// occurrences are appended). name becomes the text's file name.
bool ParseDalvoScript(DView text, TDalvoPars*& pars, DView name,
                      const TOnDalvoMessage& onMessage = {});
// One script: the file fileName (a UTF-8 path) when given, decoded by its content (valid UTF-8 as
// UTF-8, else Windows-1251), else text under displayName. Includes through -ParamFile are parsed
// in place, decoded the same way; only regular files are read.
bool ParseScriptText(TDalvoPars* pars, std::string_view fileName, DView displayName, DView text);
// Resolves quotes, "#" escapes, comments and "~`" in text[from..to] (1-based, inclusive). With
// checkOnly nothing changes. True when such a construct was met.
bool CleanArgText(DStr& text, int from, int to, bool checkOnly);

void InitDalvoKeysUnit();

}  // namespace qor
