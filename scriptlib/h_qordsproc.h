#pragma once
// Bindings of the system's own objects that stored scripts need most: the parameters of datasets
// by name or position, the application script object and its scripts, the values kept per object
// root, the data dictionary's list and field descriptors, and the event packages that let script
// routines handle list events and the events of steps.

#include <cstdint>
#include <string>

#include "script/qorcodeh.h"
#include "script/qorty.h"

namespace qor {

class TDataSet;

// Handlers of list events (TQORListEventNotify) and of list field events for script routines.
class TQORListEventPackage : public TEventPackage {
  QOR_CLASS(TQORListEventPackage, TEventPackage)
  explicit TQORListEventPackage(TComponent* AOwner) : TEventPackage(AOwner) {}
  void MQORListEventNotify(TDataSet* Sender, std::int32_t Event, std::intptr_t Info);
  void MQORListFieldEventNotify(TObject* Sender, const std::string& FieldName);
};

// The handler of the steps' events (TYNotifyEvent): the script routine's result is the step's.
class TYEventPackage : public TEventPackage {
  QOR_CLASS(TYEventPackage, TEventPackage)
  explicit TYEventPackage(TComponent* AOwner) : TEventPackage(AOwner) {}
  std::int32_t MYNotifyEvent(TY* Sender, TYA* Args, std::int32_t Res);
};

// A step that resolves the data dictionary's lookup links after its own after-step.
class tyUpdateLinks : public TY {
  QOR_CLASS(tyUpdateLinks, TY)
  explicit tyUpdateLinks(TComponent* AOwner) : TY(AOwner) {}
  std::int32_t DoAfterIt(TYA* Args) override;
};

// The parameter a key Variant addresses: a number (or a Boolean) is a position, anything else a
// name. True with Index set for a position.
bool ParamKeyIsPosition(const Variant& Key, std::int32_t& Index);

// Registers the field classes, then the dataset-parameter, application, values, dictionary and
// event-package names in their fixed order.
void RegisterAppBindings();

}  // namespace qor
