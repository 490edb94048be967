/*
 * Declares classes simple enough for a test to predict what they report. TLogged records component
 * events, TDemo builds on it with properties of many types and a collection it owns, and
 * TDemoCollection logs changes to its TDemoItem entries. TDemo and TCounted both implement IDemo
 * but answer 42 and 7, so the reply tells which object gave it.
 */
#pragma once
// Small classes the class-model tests register and drive.

#include <string>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/classes/component.h"
#include "platform/rtl/variant.h"

namespace qor::test {

enum TDemoColor { dcRed, dcGreen, dcBlue };
using TDemoColors = TSet<TDemoColor>;

struct IDemo : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6B1B7C1E-2F0A-4C55-9D1A-0B7E4F3C2A11}");
  static constexpr const char* Name = "IDemo";
  virtual int Answer() = 0;

 protected:
  // Being protected, the destructor keeps callers from deleting an object through its interface
  // pointer.
  ~IDemo() = default;
};

// None of the classes below implements this interface, so asking them for it finds nothing.
struct IOther : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6B1B7C1E-2F0A-4C55-9D1A-0B7E4F3C2A12}");
  static constexpr const char* Name = "IOther";

 protected:
  ~IOther() = default;
};

// Records what happens to components, in order.
std::vector<std::string>& Journal();

class TLogged : public TComponent {
  QOR_CLASS(TLogged, TComponent)
  explicit TLogged(TComponent* AOwner, bool hearInsertions = true) : TComponent(AOwner) {
    // Without this call a component misses insertions elsewhere in the tree, but it still hears of
    // components it owns itself and of removals.
    if (hearInsertions) HearInsertions();
  }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BeforeDestruction() override;
  void AfterConstruction() override;
  // Assigning Partner makes no link. Unless both share an owner's tree, FreeNotification must be
  // called too, or the pointer outlives its target.
  TComponent* Partner = nullptr;  // cleared by free notification
  int Constructed = 0;
  std::string LastClass;  // the class of the last component heard of
};

class TDemoCollection;

class TDemo : public TLogged, public IDemo {
  QOR_CLASS(TDemo, TLogged)
  QOR_IINTERFACE_FORWARD(TLogged)
  explicit TDemo(TComponent* AOwner);
  ~TDemo() override;

  int GetCount() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  int Answer() override { return 42; }
  void Click(TObject* Sender) { Clicks.push_back(Sender ? Sender->ClassName() : "nil"); }
  int Twice(int v) const { return 2 * v; }
  bool IsCaptionStored() const { return !FCaption.empty(); }

  int FCount = 0;
  char FLetter = 'a';
  TDemoColor FColor = dcRed;
  TDemoColors FColors;
  bool FFlag = false;
  std::int64_t FBig = 0;
  std::uint64_t FHuge = 0;
  double FRatio = 0;
  std::string FCaption;
  TComponent* FLink = nullptr;
  IPtr<IInterface> FService;
  IPtr<IDemo> FDemoService;
  TNotifyEvent FOnChange;
  int FReadOnly = 7;
  Variant FValue;
  // The class model fills this when an owned component takes the name, in either case, and empties
  // it when that component is renamed, removed or freed.
  TComponent* Button1 = nullptr;  // a published field
  std::vector<std::string> Clicks;
  TDemoCollection* FItems;
};

class TDemoItem : public TCollectionItem {
  QOR_CLASS(TDemoItem, TCollectionItem)
  explicit TDemoItem(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override { return Text.empty() ? TCollectionItem::GetDisplayName() : Text; }
  void SetDisplayName(const std::string& v) override {
    // Text is set before the inherited call because that call leads to Update, which logs the
    // display name and must see the new one.
    Text = v;
    TCollectionItem::SetDisplayName(v);
  }
  std::string Text;
};

class TDemoCollection : public TOwnedCollection {
  QOR_CLASS(TDemoCollection, TOwnedCollection)
  explicit TDemoCollection(TPersistent* AOwner) : TOwnedCollection(AOwner, TDemoItem::StaticClass()) {}
  std::vector<std::string> Log;

 protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

class TCounted : public TInterfacedObject, public IDemo {
  QOR_CLASS(TCounted, TInterfacedObject)
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
  TCounted() = default;
  ~TCounted() override { ++Destroyed; }
  int Answer() override { return 7; }
  // Shared by all instances and not reset by the class, so a test should compare it with a value
  // read beforehand.
  static inline int Destroyed = 0;
};

void InitFixtures();

}  // namespace qor::test
