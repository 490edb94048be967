/*
 * Keeps the scripts a list offers as entries, and fills menu items from dataset rows. An entry
 * descriptor owns one entry collection, and its key is a view of the first entry's script ID, not
 * a field of its own. Shortcuts are held as numbers and converted to and from text by the same
 * helper for entries and menu items.
 */
#include "data/qormenus.h"

#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorroutines.h"

namespace qor {

// SetKey writes this caption and IsEntriesStored compares with it, so both depend on the same
// text.
const char* const DefaultEntryCaption = "&_. По умолчанию";

std::string TQOREntryItem::ShortCutText() const { return qor::ShortCutToText(FShortCut); }

namespace {

// A text that is no shortcut gives none.
TShortCut ShortCutOfText(const std::string& Value) {
  // 0 means no shortcut, which is also the initial value of an entry.
  if (Value.empty()) return 0;
  try {
    return TextToShortCut(Value);
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

void TQOREntryItem::SetShortCutText(const std::string& Value) { FShortCut = ShortCutOfText(Value); }

void TQOREntryItem::Assign(TPersistent* Source) {
  if (auto* src = Cast<TQOREntryItem>(Source)) {
    UpdateCaption(src->GetDisplayName());
    FScriptID = src->FScriptID;
    FShortCut = src->FShortCut;
  }
  // Runs for any source, while the fields above are copied from another entry item alone.
  TDisplayedObjectDesc::Assign(Source);
}

TQOREntryDesc::TQOREntryDesc() : FEntries(New<TQOREntries>()) {}

TQOREntryDesc::~TQOREntryDesc() { FreeAndNil(FEntries); }

// The collection object itself stays, so a pointer taken from Entries() remains valid, and Value
// still belongs to the caller.
void TQOREntryDesc::SetEntries(TQOREntries* Value) { FEntries->Assign(Value); }

std::string TQOREntryDesc::Key() const { return FEntries->Count() > 0 ? FEntries->Items(0)->ScriptID() : std::string(); }

void TQOREntryDesc::SetKey(const std::string& Value) {
  // Also stops an empty key from making an entry when there are none. With no entries, "A" adds
  // one; a following "" clears that entry's script ID but keeps the entry.
  if (Value == Key()) return;
  if (FEntries->Count() > 0) {
    FEntries->Items(0)->SetScriptID(Value);
    return;
  }
  TQOREntryItem* e = FEntries->Add();
  e->SetCaption(DefaultEntryCaption);
  e->SetScriptID(Value);
}

// The script ID is not tested, because the Key property carries it and SetKey can rebuild the
// entry. One entry with the default caption and shortcut 0 gives false; no entries, or two, give
// true.
bool TQOREntryDesc::IsEntriesStored() const {
  if (FEntries->Count() != 1) return true;
  TQOREntryItem* e = FEntries->Items(0);
  return e->ShortCut() != 0 || e->GetDisplayName() != DefaultEntryCaption;
}

namespace {

std::string TextOf(TDataSet* DataSet, const char* Name, const char* Alternative = nullptr) {
  TField* f = DataSet->FindField(Name);
  // The alternative replaces a missing field, not an empty one.
  if (!f && Alternative) f = DataSet->FindField(Alternative);
  return f ? f->AsString() : std::string();
}

bool BoolOf(TDataSet* DataSet, const char* Name, bool Default) {
  TField* f = DataSet->FindField(Name);
  return f ? FieldAsBoolean(f, Default) : Default;
}

}  // namespace

std::string TQORMenuItem::ShortCutText() const { return qor::ShortCutToText(ShortCut()); }

void TQORMenuItem::SetShortCutText(const std::string& Value) { SetShortCut(ShortCutOfText(Value)); }

// Missing optional columns reset the item instead of keeping earlier values: texts become empty,
// Visible and Enabled true, Checked and RadioItem false.
void TQORMenuItem::LoadFromDataSet(TDataSet* DataSet) {
  SetHint(TextOf(DataSet, "OBJLISTID", "ROOTID"));
  SetCaption(DataSet->FieldByName("NAME")->AsString());
  SetVisible(BoolOf(DataSet, "Visible", true));
  SetEnabled(BoolOf(DataSet, "Enabled", true));
  SetChecked(BoolOf(DataSet, "Checked", false));
  SetRadioItem(BoolOf(DataSet, "RadioItem", false));
  SetShortCutText(TextOf(DataSet, "ShortCut"));
  FScriptID = TextOf(DataSet, "KEY", "SCRIPTID");
}

void FreeMenuTree(TMenuItem* Item) {
  if (!Item) return;
  // Takes the first child until none is left, since Remove shifts the others down. The child's own
  // subtree goes first, and it is detached before it is freed.
  while (Item->Count() > 0) {
    TMenuItem* child = Item->Items(0);
    FreeMenuTree(child);
    Item->Remove(child);
    child->Free();
  }
}

void InitQorMenusUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQOREntryItem>()
      .Prop("ScriptID", &TQOREntryItem::ScriptID, &TQOREntryItem::SetScriptID)
      .Prop("ShortCut", &TQOREntryItem::ShortCut, &TQOREntryItem::SetShortCut)
      .Type("TShortCut")
      .Default(0)
      .Prop("ShortCutText", &TQOREntryItem::ShortCutText, &TQOREntryItem::SetShortCutText);
  DefineClass<TQOREntries>();
  DefineClass<TQOREntryDesc>()
      .Prop("Entries", &TQOREntryDesc::Entries, &TQOREntryDesc::SetEntries)
      .Stored(&TQOREntryDesc::IsEntriesStored)
      .Prop("Key", &TQOREntryDesc::Key, &TQOREntryDesc::SetKey)
      .Implements<IrEntryDesc>();
  DefineClass<TQORMenuItem>()
      .Prop("ScriptID", &TQORMenuItem::ScriptID, &TQORMenuItem::SetScriptID)
      .Prop("ShortCutText", &TQORMenuItem::ShortCutText, &TQORMenuItem::SetShortCutText);
  RegisterRootClasses({TQORMenuItem::StaticClass()});
}

}  // namespace qor
