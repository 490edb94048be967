#pragma once
// Script containers: a stored text that mixes object headers, form text and code sections is
// read line by line into object descriptions; creating the objects then makes or finds each
// component, converts its form text into a component stream, reads it with a reader that turns
// event names into pending events, compiles and binds the object's code, runs the scripts its
// header names and finally runs, shows or frees the main objects. TScriptDataSet keeps the stored
// scripts of one dataset by key.

#include <cstdint>
#include <string>

#include "core/qorclasses.h"
#include "core/qorco.h"
#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"

namespace qor {

class TDataSet;
class TField;
class TList;
class TStringList;
class TStrings;
class TQORCustomScript;

// Set by every error a container reports; the line position of the item being processed (or of
// the last error); the index of the stored line being fed.
extern bool ScriptErrorFlag;
extern std::int32_t ScriptErrorLine;
extern std::int32_t ScriptLineIndex;

// The application side of a container: the components that were created in a run and are still
// alive, and the operation that runs a named script for a component.
class TQORCustomApp : public TComponent {
  QOR_CLASS(TQORCustomApp, TComponent)
  explicit TQORCustomApp(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
  // The base answers Component unchanged.
  virtual TComponent* DoRunScript(TComponent* Component, const std::string& Name);
  // Adds Component to List (once) and to the watch list, with free notification.
  void AddCreated(TList* List, TComponent* Component);
  // Component may be gone: only its address is compared.
  bool IsWatched(const void* Component) const;

  TList* WatchList = nullptr;  // created on first use

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// Marks a component stream that is read with TQORReader.
class TQORMemoryStream : public TMemoryStream {
  QOR_CLASS(TQORMemoryStream, TMemoryStream)
  TQORMemoryStream() = default;
};

// Every event name read becomes a pending event of the engine root: its placeholder goes into
// the property and binds when the object's code is bound.
class TQORReader : public TReader {
  QOR_CLASS(TQORReader, TReader)
  explicit TQORReader(TStream* Stream, int BufSize = 4096) : TReader(Stream, BufSize) {}

 protected:
  TMethod FindMethodInstance(TComponent* Root, const std::string& MethodName) override;
};

// Reads Stream into Root with a TQORReader; answers the component read.
TComponent* ReadWithReader(TStream* Stream, TComponent* Root);

// One object of a header line.
class TQORScriptItem : public TCollectionItem {
  QOR_CLASS(TQORScriptItem, TCollectionItem)
  explicit TQORScriptItem(TCollection* Collection);
  void BeforeDestruction() override;

  // One header part: its marker ("!" main, "." other), then name, class and script names
  // separated by colons.
  void SetHeader(const std::string& Part);
  void AddFormLine(const std::string& S);
  void AddCodeLine(const std::string& S);
  // The component stream: from the form text (converted now) or the blob's; nil without either.
  TStream* GetFormStream(TComponent* Root);
  TComponent* ReadInto(TComponent* Root);
  void BindCode(TComponent* Root, bool BindNow);
  TQORCustomScript* Script() const;

  bool IsMain = false;
  bool IsRawForm = false;
  TStringList* Code = nullptr;
  std::string ObjectName;
  TClass ComponentClass = nullptr;
  TStringList* FormText = nullptr;
  TStringList* Params = nullptr;
  TQORMemoryStream* Stream = nullptr;
  std::int32_t LineIndex = 0;
  std::string CodeTag;
};

// One header line with its objects.
class TQORScriptDesc : public TCollection {
  QOR_CLASS(TQORScriptDesc, TCollection)
  explicit TQORScriptDesc(TQORCustomScript* AScript);
  TQORScriptItem* Item(int Index) const { return static_cast<TQORScriptItem*>(Items(Index)); }
  TQORScriptItem* LastItem() const { return Count() ? Item(Count() - 1) : nullptr; }
  // Splits the header into its parts, one item each.
  void SetHeader(const std::string& Header);
  TComponent* CreateObjects(TList* Created, TComponent* Owner, TComponent* Existing);

  TQORCustomScript* Script;
};

class TQORCustomScript : public TObjList {
  QOR_CLASS(TQORCustomScript, TObjList)
  // Source: a string list, a memo, string or blob field; anything else gives an empty container.
  // The text is read when construction ends (so that descendants' AdaptText takes part).
  TQORCustomScript(TQORCustomApp* AApp, TObject* Source);
  void AfterConstruction() override;

  virtual void AdaptText(TStrings* Lines);
  virtual TComponent* ResolveName(const std::string& Name, TClass AClass, TComponent* Default);

  void LoadBinaryForm(TField* Field);
  // The readers of the three modes.
  void ReadTextLine(const std::string& S);
  void ReadCodeLine(const std::string& S);
  void ReadCommentLine(const std::string& S);
  // Hands a trimmed line to the reader of the current mode.
  void ReadLine(const std::string& S);
  TComponent* CreateComponents(TComponent* AOwner, TComponent* AExisting);

  TQORScriptDesc* Desc(int Index) const { return static_cast<TQORScriptDesc*>(Items(Index)); }
  TQORScriptDesc* Current() const { return FCurrent; }

  TQORCustomApp* App;
  std::int32_t Mode = 0;

 private:
  void ReadObjectLine(std::string S);
  void FinishCreated(TList* Created);
  TObject* FSource;
  TQORScriptDesc* FCurrent = nullptr;
};

// The stored scripts of one dataset (fields ROOTID and SCRIPT), read once per opening.
class TScriptDataSet : public TCoObject {
  QOR_CLASS(TScriptDataSet, TCoObject)
  TScriptDataSet() = default;
  void BeforeDestruction() override;
  void SetDataSet(TDataSet* DS);
  TDataSet* DataSet() const noexcept { return FDataSet; }
  void Load();
  // The lines under Key (letter case ignored), nil when absent.
  TStrings* FindScript(const std::string& Key);
  void GetScriptText(const std::string& Key, std::string& Text);
  TObjectStringList* Texts = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

// The published "AfterReadComponent" notify event of Component, called with Created as Sender.
void CallAfterReadComponent(TComponent* Component, TList* Created);

void InitQorCodesUnit();

}  // namespace qor
