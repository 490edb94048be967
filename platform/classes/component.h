#pragma once
// TComponent: ownership, names, free notification and the interfaces every component answers
// without counting references.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/rtl/textindex.h"
#include "platform/rtl/ustrings.h"

namespace qor {

class TComponent;
class TWriter;

enum TOperation : std::uint8_t { opInsert, opRemove };

// Text alignment, shared by fields and controls.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TComponentStateFlag : std::uint8_t {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups,
  csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;

using TGetChildProc = std::function<void(TComponent* Child)>;

// The component behind an interface (answered by every component).
struct IInterfaceComponentReference : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{5F0AB949-2E4D-4974-96FC-4B0679967E79}");
  static constexpr const char* Name = "IInterfaceComponentReference";
  virtual TComponent* GetComponent() = 0;

 protected:
  ~IInterfaceComponentReference() = default;
};

// True when the text is a Pascal identifier (ASCII letters, digits and "_", not starting with a digit).
bool IsValidIdent(std::string_view ident, bool allowDots = false);

class TComponent : public TPersistent, public IInterfaceComponentReference {
  QOR_CLASS(TComponent, TPersistent)
  // The component is owned at once (freed with its owner); the owner's tree hears of the
  // insertion in AfterConstruction, once the whole constructor chain has run.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void AfterConstruction() override;
  // Destroying; free-notification partners notified; owned components freed; the owner's tree
  // notified of the removal. All of it while the object is still whole.
  void BeforeDestruction() override;

  TComponent* Owner() const noexcept { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  int ComponentCount() const noexcept { return int(FComponents.size()); }
  TComponent* Components(int index) const;  // EListError out of range
  const std::vector<TComponent*>& ComponentList() const noexcept { return FComponents; }
  int ComponentIndex() const;                // -1 without owner
  void SetComponentIndex(int index);
  // The owned component of that name, letter case ignored; nil for "" or when absent.
  TComponent* FindComponent(std::string_view name) const;
  void InsertComponent(TComponent* AComponent);  // EComponentError when it has an owner already
  void RemoveComponent(TComponent* AComponent);  // EComponentError when not owned by this one
  void DestroyComponents();

  const std::string& Name() const noexcept { return FName; }
  // Validating: an identifier (or ""), unique among the owner's components (EComponentError).
  virtual void SetName(const std::string& NewName);
  // Direct rename without checks.
  void ChangeName(const std::string& NewName);
  // Changes whenever any component is renamed or leaves its owner: a cache of "the component
  // named N of owner O" stays good while this reads as it did when the cache was filled (a freed
  // component also leaves its owner).
  static std::uint64_t NameMoves() noexcept { return FNameMoves.load(std::memory_order_relaxed); }
  std::intptr_t Tag() const noexcept { return FTag; }
  void SetTag(std::intptr_t v) noexcept { FTag = v; }
  std::string GetNamePath() const override { return FName; }

  TComponentState ComponentState() const noexcept { return FComponentState; }
  // For the filer and the designers: the state flags are theirs to set.
  void IncludeState(TComponentStateFlag f) noexcept { FComponentState.Include(f); }
  void ExcludeState(TComponentStateFlag f) noexcept { FComponentState.Exclude(f); }
  void SetDesigning(bool value, bool setChildren = true);
  void SetInline(bool value);
  // Marks this component and everything it owns as being destroyed (once).
  void Destroying();

  // Free notification, mutual: each of the two hears Notification(other, opRemove) when the
  // other goes.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  // Insertions and removals in the owner's tree; the base drops a free-notification link to a
  // component that goes (one that only leaves its owner keeps its links) and forwards a removal to every owned component, an insertion only to those
  // that hear insertions (HearInsertions) or own one that does. The owner itself always hears of
  // its own components' insertions.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void Loaded();
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  // Writes the component through Writer (WriteData); a component that is never stored writes
  // nothing.
  virtual void WriteState(TWriter* Writer);
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent*) {}
  // While a stream is read: the owner of the nested components (nil: the root) and the parent
  // component they get (this one by default).
  virtual TComponent* GetChildOwner() const { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  // The designer's position of a non-visual component, stored as Left and Top.
  std::int32_t DesignInfo() const noexcept { return FDesignInfo; }
  void SetDesignInfo(std::int32_t v) noexcept { FDesignInfo = v; }
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
  virtual void ValidateContainer(TComponent* AComponent);
  virtual void ValidateInsert(TComponent* AComponent);

  // The com-object link: an interfaced object (not counted) that answers interface queries on
  // this component's behalf when its own table does not have them.
  IInterface* VCLComObject() const noexcept { return FVCLComObject; }
  void SetVCLComObject(IInterface* v) noexcept { FVCLComObject = v; }

  // IInterface without counting; the own table first, then the com-object link.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TComponent* GetComponent() override { return this; }

 protected:
  // Left and Top of the designer's position.
  void DefineProperties(TFiler* Filer) override;
  // Fills (or clears) the published field of the owner named like this component.
  void SetReference(bool enable);
  // Owner's tree notified of this component's insertion (run once).
  void NotifyInserted();
  // From now on this component hears Notification(c, opInsert) for components inserted anywhere
  // in its owner's tree, not only its own. Forwarding every insertion to every component made
  // reading a form of thousands of components quadratic, and few components care.
  void HearInsertions();

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void Teardown() noexcept;
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent) noexcept;
  bool RoutesInsertions() const noexcept { return FHearsInsertions || !FInsertRoutes.empty(); }
  void AddInsertRoute(TComponent* AComponent);
  void DropInsertRoute(TComponent* AComponent) noexcept;

  static void NameMoved() noexcept { FNameMoves.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<std::uint64_t> FNameMoves{0};

  TComponent* FOwner = nullptr;
  std::string FName;
  std::intptr_t FTag = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  // The owned components that hear insertions or own one that does, in the order of FComponents.
  std::vector<TComponent*> FInsertRoutes;
  // The owned components by name (letter case ignored), made once there are many: reading a form
  // of thousands of components checks every name. A flat hashed index (a node-based map cost a
  // cache miss per node walked).
  std::unique_ptr<TTextHashIndex<TComponent*>> FNameIndex;
  TComponentState FComponentState;
  IInterface* FVCLComObject = nullptr;
  std::int32_t FDesignInfo = 0;
  bool FInsertPending = false;
  bool FTornDown = false;
  bool FHearsInsertions = false;
};

// Virtual construction of a component class (ClassInfo factory; EInvalidCast for a class that is
// not a component).
TComponent* CreateComponent(TClass cls, TComponent* AOwner);

}  // namespace qor
