#include "data/qorsearchobj.h"

#include "platform/classes/classbuilder.h"

namespace qor {

TQORSearchObject* TQORSearchObjects::GetCurrent() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Current()) return Items(i);
  return nullptr;
}

void InitQorSearchObjUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORSearchObject>()
      .Prop("Filter", &TQORSearchObject::Filter, &TQORSearchObject::SetFilter)
      .Prop("Caption", &TQORSearchObject::Caption, &TQORSearchObject::SetCaption)
      .Prop("Current", &TQORSearchObject::Current, &TQORSearchObject::SetCurrent)
      .Prop("Predefined", &TQORSearchObject::Predefined, &TQORSearchObject::SetPredefined);
  DefineClass<TQORSearchObjects>();
}

}  // namespace qor
