#pragma once
// What the script tests share: a native component with published properties of every kind the
// engine mirrors, a plain root class registered under the empty name, and small builders of
// routines written by hand with the code writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/qorcodeh.h"
#include "script/qorcodei.h"
#include "script/qorcodew.h"
#include "platform/db/memds.h"
#include "script/qorty.h"

namespace qor::test {

enum TShade : std::uint8_t { shLight, shMedium, shDark };

struct TPoint2 {
  int X = 0, Y = 0;
};

class TScriptHost : public TComponent {
  QOR_CLASS(TScriptHost, TComponent)
  explicit TScriptHost(TComponent* AOwner) : TComponent(AOwner) {}
  std::int32_t Count = 0;
  std::int64_t Big = 0;
  std::uint8_t Small = 0;  // a Byte: 0..255
  bool Flag = false;
  TShade Shade = shLight;
  double Ratio = 0;
  std::string Caption;
  Variant Data;
  TComponent* Link = nullptr;
  TComponent* Button1 = nullptr;  // a published field
  TNotifyEvent OnChange;
  std::int32_t GetReadOnly() const { return 7; }
  std::string Written;
  void SetWriteOnly(const std::string& v) { Written = v; }
};

class TScriptHostEx : public TScriptHost {
  QOR_CLASS(TScriptHostEx, TScriptHost)
  explicit TScriptHostEx(TComponent* AOwner) : TScriptHost(AOwner) {}
  std::int32_t Extra = 0;
};

// The root class of the tests: a plain class under the empty name, made once.
TCls* TestRoot();

// A routine class of its own (not shared): params are (name, flags); result "" for a procedure.
TEntryCls* MakeRoutineCls(const std::string& Name, const std::vector<std::pair<std::string, std::uint8_t>>& Params,
                          const std::string& Result = "");

// An entry named Name in Scope with routine class Cls and a code item for it.
struct TRoutine {
  TEntryItem* Entry = nullptr;
  TCodeItem* Code = nullptr;
  TVarItem* AddVar(const std::string& Name);
  TParamItem* Param(int Index) const;
};
TRoutine MakeRoutine(TComp* Scope, const std::string& Name, TEntryCls* Cls);

// A fresh name for classes that tests make (the registry lives for the process).
std::string UniqueName(const std::string& Prefix);

// procedure (Sender: TObject; var Value: Integer) of object
struct TTestValueEvent : TEvent<void(TObject*, std::int32_t&)> {
  using TEvent::TEvent;
};

// The event package of the tests, until the script library's own: serves TNotifyEvent,
// TTestValueEvent and the steps' TYNotifyEvent and TAcceptEvent.
class TTestEventPackage : public TEventPackage {
  QOR_CLASS(TTestEventPackage, TEventPackage)
  explicit TTestEventPackage(TComponent* AOwner) : TEventPackage(AOwner) {}
  void MNotifyEvent(TObject* Sender);
  void MTestValueEvent(TObject* Sender, std::int32_t& Value);
  std::int32_t MYNotifyEvent(TY* Sender, TYA* Args, std::int32_t Res);
  void MAcceptEvent(TObject* Sender, bool& Accept);
};
// Registers the package once.
void InitTestEventPackage();

// A dataset of stored scripts (fields ROOTID and SCRIPT) that fills itself each time it opens.
class TScriptsDataSet : public TMemDataSet {
  QOR_CLASS(TScriptsDataSet, TMemDataSet)
  explicit TScriptsDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::vector<std::pair<std::string, std::string>> Rows;
  int Opens = 0;

 protected:
  void DoAfterOpen() override;
};
// Closed; the script source opens it.
TScriptsDataSet* MakeScriptsDataSet(std::vector<std::pair<std::string, std::string>> Rows, TComponent* Owner = nullptr);

void InitScriptFixtures();

// What scripts wrote with the registered procedure "TestOut" (cleared by a TScriptSandbox).
std::vector<std::string>& Out();

// Frees, when it goes, what scripts compiled meanwhile added to the root class and the class
// registry, so that tests may declare the same names.
class TScriptSandbox {
 public:
  TScriptSandbox();
  ~TScriptSandbox();

 private:
  std::size_t FRootCount;
  std::vector<TObject*> FClasses;
};

// Compiles a program (or unit) text into an entry of the program class and runs its main block
// for Instance; the entry is freed afterwards. The compile message is answered ("" on success).
std::string RunProgram(const std::string& Text, TObject* Instance = nullptr);
// The message of compiling a text with the engine root's CompileProgram ("" when it compiles).
std::string CompileMessage(const std::string& Text);

}  // namespace qor::test
