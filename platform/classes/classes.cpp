#include "platform/classes/classes.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"

namespace qor {

void InitClassesUnit() {
  static bool done = false;
  if (done) return;
  done = true;

  RegisterEnumType<TComponentStateFlag>(
      "TComponentStateFlag", {"csLoading", "csReading", "csWriting", "csDestroying", "csDesigning", "csAncestor",
                              "csUpdating", "csFixups", "csFreeNotification", "csInline", "csDesignInstance"});
  RegisterSetType<TComponentState>("TComponentState");
  RegisterEnumType<TOperation>("TOperation", {"opInsert", "opRemove"});
  RegisterMethodType<TNotifyEvent>("TNotifyEvent", mkProcedure, {{0, "Sender", "TObject"}});

  DefineClass<TObject>();
  DefineClass<TPersistent>();
  DefineClass<TInterfacedObject>().Implements<IInterface>();
  DefineClass<TComponent>()
      .Prop("Name", &TComponent::Name, &TComponent::SetName)
      .Stored(false)
      .Prop("Tag", &TComponent::Tag, &TComponent::SetTag)
      .Default(0)
      .Implements<IInterfaceComponentReference>();
  // IInterface through the one IInterface base a component has.
  TInterfaceEntry unk;
  unk.IID = IInterface::IID;
  unk.Name = "IInterface";
  unk.Get = [](TObject* o, void** out) -> IInterface* {
    IInterface* i = static_cast<IInterfaceComponentReference*>(static_cast<TComponent*>(o));
    *out = i;
    return i;
  };
  TComponent::StaticClassInfo()->AddInterface(unk);
  DefineClass<TCollectionItem>();
  DefineClass<TCollection>();
  DefineClass<TOwnedCollection>();

  RegisterClasses({TPersistent::StaticClass(), TComponent::StaticClass(), TCollectionItem::StaticClass(),
                   TCollection::StaticClass()});
}

}  // namespace qor
