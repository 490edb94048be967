/*
 * Takes a dying panel out of its form's panel list and registers this unit's classes, with the
 * property names under which stored texts set panel values. The list holds bare pointers, so a
 * destroyed panel must be removed from it.
 */
#include "controls/qorpanels.h"

#include <algorithm>

#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"

namespace qor {

// The search starts at the owner's owner, so a list offered by the direct owner is not asked. It
// stops at the first list found, even if the panel was not in it.
void TQORPanel::BeforeDestruction() {
  for (TComponent* o = Owner() ? Owner()->Owner() : nullptr; o; o = o->Owner()) {
    IPtr<IQORPanelList> list;
    if (GetIntfEx(o, list)) {
      list->Remove(this);
      break;
    }
  }
  TPanel::BeforeDestruction();
}

// Erases the first match; an unlisted panel is ignored.
void TQORPanelList::Remove(TQORPanel* Panel) {
  auto it = std::find(FItems.begin(), FItems.end(), Panel);
  if (it != FItems.end()) FItems.erase(it);
}

TQORPanel* TQORPanelList::GetItem(int Index) {
  if (Index < 0 || Index >= int(FItems.size())) return nullptr;
  return FItems[std::size_t(Index)];
}

void InitQorPanelsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORxForm>();
  DefineClass<TQORPanel>()
      .Prop("ActiveClassID", &TQORPanel::ActiveClassID, &TQORPanel::SetActiveClassID)
      .Prop("ActiveEventIID", &TQORPanel::ActiveEventIID, &TQORPanel::SetActiveEventIID)
      .Prop("Gradient", &TQORPanel::Gradient, &TQORPanel::SetGradient).Default(0)
      .Prop("Transparent", &TQORPanel::Transparent, &TQORPanel::SetTransparent).Default(0)
      .Prop("ActivePanel", &TQORPanel::ActivePanel)
      .WriteOnlyProp<std::string>("ScriptID", &TQORPanel::SetScriptID);
  DefineClass<TTransparentPanel>();
  DefineClass<TAlignedButton>();
  DefineClass<TAlignedBitBtn>();
  DefineClass<TAlignedSpeedButton>();
  DefineClass<TQORPanelList>().Implements<IQORPanelList>();
}

}  // namespace qor
