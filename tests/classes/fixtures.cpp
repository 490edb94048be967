/*
 * Gives the test classes their recording behaviour and describes them to the class model. TLogged
 * writes to one journal shared by the whole process, while each TDemoCollection has a log of its
 * own. InitFixtures publishes the properties, methods and fields that tests reach by name, so it
 * has to run before them.
 */
#include "tests/classes/fixtures.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"

namespace qor::test {

// The vector is created on the first call and handed out by reference, so callers clear and read
// the same one.
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

void TLogged::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Form's removal heard by Root reads "Root -Form". A component still unnamed on insertion leaves
  // its name blank, as in "Alpha +".
  Journal().push_back(Name() + (Operation == opInsert ? " +" : " -") + AComponent->Name());
  LastClass = AComponent->ClassName();
  if (Operation == opRemove && AComponent == Partner) Partner = nullptr;
}

void TLogged::BeforeDestruction() {
  Journal().push_back(Name() + " destroying");
  // The inherited call tells partners and frees owned components, so their entries land between
  // "destroying" and "gone".
  TComponent::BeforeDestruction();
  Journal().push_back(Name() + " gone");
}

void TLogged::AfterConstruction() {
  ++Constructed;
  TComponent::AfterConstruction();
}

TDemo::TDemo(TComponent* AOwner) : TLogged(AOwner), FItems(New<TDemoCollection>(this)) {}
// The collection is not a component, so the owner's list does not free it and this destructor
// must.
TDemo::~TDemo() { FItems->Free(); }

void TDemoItem::Assign(TPersistent* Source) {
  if (auto* src = Cast<TDemoItem>(Source)) {
    Text = src->Text;
    return;
  }
  TCollectionItem::Assign(Source);
}

void TDemoCollection::Update(TCollectionItem* Item) {
  Log.push_back(Item ? "update " + Item->DisplayName() : "update all");
}

void TDemoCollection::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // Action is the index, so the words must stay in the order of the enumeration's values.
  static const char* names[] = {"added", "extracting", "deleting"};
  Log.push_back(std::string(names[Action]) + " " + std::to_string(Item->ID()));
}

void InitFixtures() {
  RegisterEnumType<TDemoColor>("TDemoColor", {"dcRed", "dcGreen", "dcBlue"});
  RegisterSetType<TDemoColors>("TDemoColors");
  DefineClass<TLogged>();
  // The defaults given for Count and Color match the field initialisers in the header and must
  // change with them. ReadOnly and Items get no setter.
  DefineClass<TDemo>()
      .Prop("Count", &TDemo::GetCount, &TDemo::SetCount).Default(0)
      .Prop("Letter", &TDemo::FLetter, &TDemo::FLetter)
      .Prop("Color", &TDemo::FColor, &TDemo::FColor).Default(dcRed)
      .Prop("Colors", &TDemo::FColors, &TDemo::FColors)
      .Prop("Flag", &TDemo::FFlag, &TDemo::FFlag)
      .Prop("Big", &TDemo::FBig, &TDemo::FBig)
      .Prop("Huge", &TDemo::FHuge, &TDemo::FHuge)
      .Prop("Ratio", &TDemo::FRatio, &TDemo::FRatio)
      .Prop("Caption", &TDemo::FCaption, &TDemo::FCaption).Stored(&TDemo::IsCaptionStored)
      .Prop("Link", &TDemo::FLink, &TDemo::FLink)
      .Prop("Service", &TDemo::FService, &TDemo::FService)
      .Prop("DemoService", &TDemo::FDemoService, &TDemo::FDemoService)
      .Prop("OnChange", &TDemo::FOnChange, &TDemo::FOnChange)
      .Prop("ReadOnly", &TDemo::FReadOnly)
      .Prop("Value", &TDemo::FValue, &TDemo::FValue)
      .Prop("Items", &TDemo::FItems)
      .Method("Click", &TDemo::Click)
      .Method("Twice", &TDemo::Twice)
      .Field("Button1", &TDemo::Button1)
      .Implements<IDemo>();
  DefineClass<TDemoItem>();
  DefineClass<TDemoCollection>();
  DefineClass<TCounted>().Implements<IDemo>();
  RegisterClasses({TLogged::StaticClass(), TDemo::StaticClass(), TDemoItem::StaticClass()});
}

}  // namespace qor::test
