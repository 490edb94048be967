#include "data/qormenus.h"

#include "platform/classes/classbuilder.h"
#include "platform/widgets/shortcuts.h"

namespace qor {

const char* const DefaultEntryCaption = "&_. По умолчанию";

std::string TQOREntryItem::ShortCutText() const { return qor::ShortCutToText(FShortCut); }

void TQOREntryItem::SetShortCutText(const std::string& Value) {
  FShortCut = 0;
  if (Value.empty()) return;
  try {
    FShortCut = TextToShortCut(Value);
  } catch (const Exception&) {
    // A text that is no shortcut leaves none.
    FShortCut = 0;
  }
}

void TQOREntryItem::Assign(TPersistent* Source) {
  if (auto* src = Cast<TQOREntryItem>(Source)) {
    UpdateCaption(src->GetDisplayName());
    FScriptID = src->FScriptID;
    FShortCut = src->FShortCut;
  }
  TDisplayedObjectDesc::Assign(Source);
}

TQOREntryDesc::TQOREntryDesc() : FEntries(New<TQOREntries>()) {}

TQOREntryDesc::~TQOREntryDesc() { FreeAndNil(FEntries); }

void TQOREntryDesc::SetEntries(TQOREntries* Value) { FEntries->Assign(Value); }

std::string TQOREntryDesc::Key() const { return FEntries->Count() > 0 ? FEntries->Items(0)->ScriptID() : std::string(); }

void TQOREntryDesc::SetKey(const std::string& Value) {
  if (Value == Key()) return;
  if (FEntries->Count() > 0) {
    FEntries->Items(0)->SetScriptID(Value);
    return;
  }
  TQOREntryItem* e = FEntries->Add();
  e->SetCaption(DefaultEntryCaption);
  e->SetScriptID(Value);
}

bool TQOREntryDesc::IsEntriesStored() const {
  if (FEntries->Count() != 1) return true;
  TQOREntryItem* e = FEntries->Items(0);
  return e->ShortCut() != 0 || e->GetDisplayName() != DefaultEntryCaption;
}

void InitQorMenusUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQOREntryItem>()
      .Prop("ScriptID", &TQOREntryItem::ScriptID, &TQOREntryItem::SetScriptID)
      .Prop("ShortCut", &TQOREntryItem::ShortCut, &TQOREntryItem::SetShortCut)
      .Default(0)
      .Prop("ShortCutText", &TQOREntryItem::ShortCutText, &TQOREntryItem::SetShortCutText);
  DefineClass<TQOREntries>();
  DefineClass<TQOREntryDesc>()
      .Prop("Entries", &TQOREntryDesc::Entries, &TQOREntryDesc::SetEntries)
      .Stored(&TQOREntryDesc::IsEntriesStored)
      .Prop("Key", &TQOREntryDesc::Key, &TQOREntryDesc::SetKey)
      .Implements<IrEntryDesc>();
}

}  // namespace qor
