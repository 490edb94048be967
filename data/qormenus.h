#pragma once
// The entry descriptors of a list: the scripts a list offers as menu entries, the first entry's
// script key being the list's key.

#include <cstdint>
#include <string>

#include "core/qorclasses.h"
#include "core/qorcls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/shortcuts.h"

namespace qor {

// The caption of the entry a key alone makes.
extern const char* const DefaultEntryCaption;  // "&_. По умолчанию"

class TQOREntryItem : public TDisplayedObjectDesc {
  QOR_CLASS(TQOREntryItem, TDisplayedObjectDesc)
  explicit TQOREntryItem(TCollection* Collection) : TDisplayedObjectDesc(Collection) {}
  const std::string& ScriptID() const noexcept { return FScriptID; }
  void SetScriptID(const std::string& Value) { FScriptID = Value; }
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  // The shortcut as text; a text the conversion does not know gives 0.
  std::string ShortCutText() const;
  void SetShortCutText(const std::string& Value);
  void Assign(TPersistent* Source) override;

 private:
  std::string FScriptID;
  TShortCut FShortCut = 0;
};

class TQOREntries : public TObjectDescList {
  QOR_CLASS(TQOREntries, TObjectDescList)
  explicit TQOREntries(TClass ItemClass = TQOREntryItem::StaticClass()) : TObjectDescList(ItemClass) {}
  TQOREntryItem* Add() { return static_cast<TQOREntryItem*>(TObjectDescList::Add()); }
  TQOREntryItem* Items(int Index) const { return static_cast<TQOREntryItem*>(TObjectDescList::Items(Index)); }
};

class TQOREntryDesc : public TCoPersistent, public IrEntryDesc {
  QOR_CLASS(TQOREntryDesc, TCoPersistent)
  TQOREntryDesc();
  ~TQOREntryDesc() override;
  TQOREntries* Entries() const noexcept { return FEntries; }
  // Copies the items of Value.
  void SetEntries(TQOREntries* Value);
  // The first entry's script key; empty without entries.
  std::string Key() const;
  // A new key goes to the first entry, or makes one captioned DefaultEntryCaption.
  void SetKey(const std::string& Value);
  // Entries are streamed only when they are not the one default entry a key makes.
  bool IsEntriesStored() const;
  std::string GetKey() override { return Key(); }
  QOR_IINTERFACE_FORWARD(TCoPersistent)

 private:
  TQOREntries* FEntries;
};

class TDataSet;

// A menu item that carries the key of the script it runs and can fill itself from a menu row.
class TQORMenuItem : public TMenuItem {
  QOR_CLASS(TQORMenuItem, TMenuItem)
  explicit TQORMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}
  const std::string& ScriptID() const noexcept { return FScriptID; }
  void SetScriptID(const std::string& Value) { FScriptID = Value; }
  // The shortcut as text; a text the conversion does not know gives 0.
  std::string ShortCutText() const;
  void SetShortCutText(const std::string& Value);
  // Hint (OBJLISTID, else ROOTID), Caption (NAME, which must exist), Visible, Enabled, Checked,
  // RadioItem, ShortCut and ScriptID (KEY, else SCRIPTID) from the current row.
  void LoadFromDataSet(TDataSet* DataSet);

 private:
  std::string FScriptID;
};

// Frees every descendant of the item, depth first; the item stays.
void FreeMenuTree(TMenuItem* Item);

void InitQorMenusUnit();

}  // namespace qor
