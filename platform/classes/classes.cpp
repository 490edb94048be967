/*
 * Describes the basic classes at run time: enum, set and event types are registered first, then
 * the classes get their records through DefineClass, with properties and interfaces chained onto
 * them. A modifier such as Stored or Default acts on the property added just before it, so the
 * order within a chain matters.
 */
#include "platform/classes/classes.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/lists.h"
#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"

namespace qor {

void InitClassesUnit() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a call made while the first is still running returns at once.
  done = true;

  RegisterEnumType<TComponentStateFlag>(
      "TComponentStateFlag", {"csLoading", "csReading", "csWriting", "csDestroying", "csDesigning", "csAncestor",
                              "csUpdating", "csFixups", "csFreeNotification", "csInline", "csDesignInstance"});
  RegisterSetType<TComponentState>("TComponentState");
  RegisterEnumType<TOperation>("TOperation", {"opInsert", "opRemove"});
  RegisterEnumType<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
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
    // The cast down to TComponent and up to the interface base may move the address, so *out takes
    // i; storing o there would hand out a wrong interface pointer.
    IInterface* i = static_cast<IInterfaceComponentReference*>(static_cast<TComponent*>(o));
    *out = i;
    return i;
  };
  TComponent::StaticClassInfo()->AddInterface(unk);
  // TCollectionItem gets a factory that takes the collection; the two collection classes need an
  // item class in their constructors, so DefineClass sets none for them.
  DefineClass<TCollectionItem>();
  DefineClass<TCollection>();
  DefineClass<TOwnedCollection>();

  RegisterEnumType<TDuplicates>("TDuplicates", {"dupIgnore", "dupAccept", "dupError"});
  // With no setter given, Prop makes the property read-only.
  DefineClass<TList>().Prop("Count", &TList::Count);
  DefineClass<TObjectList>().Prop("OwnsObjects", &TObjectList::OwnsObjects, &TObjectList::SetOwnsObjects);
  // Published for scripts only: a stored list keeps its lines as "Strings" (DefineProperties).
  DefineClass<TStrings>()
      .Prop("Count", &TStrings::Count)
      .Prop("Text", &TStrings::GetText, &TStrings::SetText).Stored(false)
      .Prop("CommaText", &TStrings::CommaText, &TStrings::SetCommaText).Stored(false);
  // OnChange and OnChanging name a data member on both sides, so a write assigns it directly and
  // runs no setter.
  DefineClass<TStringList>()
      .Prop("Sorted", &TStringList::Sorted, &TStringList::SetSorted).Stored(false)
      .Prop("CaseSensitive", &TStringList::CaseSensitive, &TStringList::SetCaseSensitive).Stored(false)
      .Prop("Duplicates", &TStringList::Duplicates, &TStringList::SetDuplicates).Stored(false)
      .Prop("OwnsObjects", &TStringList::OwnsObjects, &TStringList::SetOwnsObjects).Stored(false)
      .Prop("OnChange", &TStringList::OnChange, &TStringList::OnChange).Stored(false)
      .Prop("OnChanging", &TStringList::OnChanging, &TStringList::OnChanging).Stored(false);
  DefineClass<TStream>().Prop("Position", &TStream::Position, &TStream::SetPosition).Prop("Size", &TStream::Size,
                                                                                           &TStream::SetSize);
  DefineClass<TMemoryStream>();
  DefineClass<TStringStream>().Prop("DataString", &TStringStream::DataString);
  DefineClass<TFileStream>();

  // A class record alone does not enter this list: TList, TStrings and TFileStream are defined
  // above but not passed here.
  RegisterClasses({TPersistent::StaticClass(), TComponent::StaticClass(), TCollectionItem::StaticClass(),
                   TCollection::StaticClass(), TStringList::StaticClass(), TMemoryStream::StaticClass()});
}

}  // namespace qor
