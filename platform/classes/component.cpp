/*
 * Keeps the ownership tree: FComponents and FOwner change together in Insert and Remove, which
 * send no notices, while InsertComponent, RemoveComponent and NotifyInserted add the checks, the
 * owner's field reference and the notices around them. A component built with an owner is linked
 * in its constructor and announced in AfterConstruction. Teardown undoes this once, whether
 * reached from BeforeDestruction or from the destructor. FNameIndex and FInsertRoutes are derived
 * from FComponents and must follow its changes.
 */
#include "platform/classes/component.h"

#include "platform/classes/filer.h"

#include <algorithm>

#include "platform/rtl/ustrings.h"

namespace qor {

bool IsValidIdent(std::string_view ident, bool allowDots) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (ident.empty() || !alpha(ident[0])) return false;
  for (std::size_t i = 1; i < ident.size(); ++i) {
    char c = ident[i];
    if (alpha(c) || digit(c)) continue;
    // A dot needs a letter or underscore after it: Unit1.Form1 passes, while A..B, A. and A.1
    // fail.
    if (allowDots && c == '.' && ident[i - 1] != '.' && i + 1 < ident.size() && alpha(ident[i + 1])) continue;
    return false;
  }
  return true;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) {
    // Only linked here: the object is not whole yet, so the checks and the owner's notice wait for
    // NotifyInserted.
    AOwner->Insert(this);
    FInsertPending = true;
  }
}

TComponent::~TComponent() { Teardown(); }

void TComponent::AfterConstruction() {
  TPersistent::AfterConstruction();
  NotifyInserted();
}

void TComponent::NotifyInserted() {
  if (!FInsertPending || !FOwner) return;
  // Dropped first, so a second call does nothing; from here on Teardown leaves through
  // RemoveComponent, which sends opRemove.
  FInsertPending = false;
  FOwner->ValidateInsert(this);
  SetReference(true);
  if (FOwner->FComponentState.Contains(csDesigning)) SetDesigning(true);
  FOwner->Notification(this, opInsert);
}

void TComponent::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  Teardown();
}

// The order counts: mark the branch as going, tell the partners, free the owned components, then
// leave the owner. A partner's handler thus runs while the owned components still exist.
void TComponent::Teardown() noexcept {
  if (FTornDown) return;
  FTornDown = true;
  Destroying();
  while (!FFreeNotifies.empty()) {
    TComponent* partner = FFreeNotifies.back();
    // Popping one at a time allows for handlers that change the list, and the partner forgets this
    // component before it is told.
    FFreeNotifies.pop_back();
    partner->RemoveNotification(this);
    try {
      partner->Notification(this, opRemove);
    } catch (...) {
      // A handler that raises while its partner goes must not stop the teardown.
    }
  }
  DestroyComponents();
  if (TComponent* owner = FOwner) {
    if (FInsertPending) {
      owner->Remove(this);  // the owner's tree never heard of it
    } else {
      try {
        owner->RemoveComponent(this);
      } catch (...) {
        // RemoveComponent may raise before it unlinks; a set FOwner shows that the link is still
        // there and must be cut.
        if (FOwner) owner->Remove(this);
      }
    }
  }
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FComponents[std::size_t(index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
  if (!FOwner) return;
  auto& list = FOwner->FComponents;
  int cur = ComponentIndex();
  if (cur < 0) return;
  // Out-of-range places go to the nearest end: 99 among 3 components means 2.
  index = std::clamp(index, 0, int(list.size()) - 1);
  if (index == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + index, this);
  if (RoutesInsertions()) {
    // FInsertRoutes keeps the order of FComponents, so a move means building it again.
    FOwner->FInsertRoutes.clear();
    for (TComponent* c : list)
      if (c->RoutesInsertions()) FOwner->FInsertRoutes.push_back(c);
  }
}

namespace {
// Below this many owned components a scan is as quick as the index and costs no memory.
constexpr std::size_t NameIndexFrom = 32;
}  // namespace

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  // Built on the first search of a large enough list, hence the const_cast; afterwards IndexName
  // and UnindexName keep it current.
  if (!FNameIndex && FComponents.size() >= NameIndexFrom) {
    auto* self = const_cast<TComponent*>(this);
    self->FNameIndex = std::make_unique<TTextHashIndex<TComponent*>>();
    for (TComponent* c : FComponents) self->IndexName(c);
  }
  if (FNameIndex) {
    TComponent* found = nullptr;
    bool several = false;
    FNameIndex->ForEach(HashText(name), [&](TComponent* c) {
      // Different names may share a hash, so the text decides. A second match sets several and
      // sends the search to the scan below.
      if (!SameText(c->FName, name)) return false;
      several = found != nullptr;
      found = c;
      return several;
    });
    if (!several) return found;
    // Names made equal by ChangeName: the first in the list, as the scan answers.
  }
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::IndexName(TComponent* AComponent) {
  if (FNameIndex && !AComponent->FName.empty()) FNameIndex->Add(HashText(AComponent->FName), AComponent);
}

void TComponent::UnindexName(TComponent* AComponent) noexcept {
  // FName must still be the indexed name, which is why ChangeName calls this before it assigns the
  // new one.
  if (FNameIndex && !AComponent->FName.empty())
    FNameIndex->Drop(HashText(AComponent->FName), [AComponent](TComponent* c) { return c == AComponent; });
}

void TComponent::ChangeName(const std::string& NewName) {
  if (FOwner) FOwner->UnindexName(this);
  FName = NewName;
  if (FOwner) FOwner->IndexName(this);
  NameMoved();
}

void TComponent::Insert(TComponent* AComponent) {
  // Added before AddInsertRoute runs, which takes the short way when the component is the last one
  // in the list.
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  IndexName(AComponent);
  if (AComponent->RoutesInsertions()) AddInsertRoute(AComponent);
}

void TComponent::HearInsertions() {
  if (FHearsInsertions) return;
  // Read before the flag is set: a component that already routed is in its owner's list and must
  // not be entered twice.
  const bool routed = RoutesInsertions();
  FHearsInsertions = true;
  if (!routed && FOwner) FOwner->AddInsertRoute(this);
}

void TComponent::AddInsertRoute(TComponent* AComponent) {
  const bool routed = RoutesInsertions();
  if (!FComponents.empty() && FComponents.back() == AComponent) {
    FInsertRoutes.push_back(AComponent);
  } else {
    // Not the last owned one (a component owned earlier began to hear): keep the list's order.
    FInsertRoutes.clear();
    for (TComponent* c : FComponents)
      if (c == AComponent || c->RoutesInsertions()) FInsertRoutes.push_back(c);
  }
  // Climbs until it meets an owner that already routed insertions, since those above it know of
  // the branch.
  if (!routed && FOwner) FOwner->AddInsertRoute(this);
}

void TComponent::DropInsertRoute(TComponent* AComponent) noexcept {
  auto it = std::find(FInsertRoutes.rbegin(), FInsertRoutes.rend(), AComponent);
  if (it == FInsertRoutes.rend()) return;
  FInsertRoutes.erase(std::next(it).base());
  // Once RoutesInsertions turns false here, the owner drops this component in turn, and so on
  // upwards.
  if (!RoutesInsertions() && FOwner) FOwner->DropInsertRoute(this);
}

void TComponent::Remove(TComponent* AComponent) {
  // From the back: DestroyComponents frees the last one first.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  UnindexName(AComponent);
  if (AComponent->RoutesInsertions()) DropInsertRoute(AComponent);
  AComponent->FOwner = nullptr;
  AComponent->FInsertPending = false;
  NameMoved();
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) throw EComponentError("InsertComponent: nil component");
  if (AComponent->FOwner) throw EComponentError("Component " + AComponent->GetNamePath() + " already has an owner");
  // The walk from this component to the root refuses a loop of owners: if A owns B, B cannot take
  // A.
  for (const TComponent* c = this; c; c = c->FOwner)
    if (c == AComponent) throw EComponentError("A component cannot own itself or its owners");
  AComponent->ValidateContainer(this);
  ValidateRename(AComponent, std::string(), AComponent->FName);
  Insert(AComponent);
  AComponent->SetReference(true);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this)
    throw EComponentError("RemoveComponent: the component is not owned by " + ClassName());
  ValidateRename(AComponent, AComponent->FName, std::string());
  // A pending component was never announced, so its going is not either. SetReference finds the
  // field through FOwner and so must run before Remove clears it.
  if (!AComponent->FInsertPending) Notification(AComponent, opRemove);
  AComponent->SetReference(false);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  // Every component goes: the name index is not kept up one by one (a look-up meanwhile makes it
  // again from those left).
  FNameIndex.reset();
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Unlinked before Free, so the component's own Teardown has no owner to leave and does not
    // call RemoveComponent.
    Remove(c);
    try {
      c->Free();
    } catch (...) {
      delete c;
    }
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner) FOwner->ValidateRename(this, FName, NewName);
  else ValidateRename(nullptr, FName, NewName);
  // The field is found by name, so the reference is cleared under the old name and set under the
  // new one. Validation comes first, so a refused name changes nothing.
  SetReference(false);
  ChangeName(NewName);
  SetReference(true);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  // A change of case only, Button1 to BUTTON1, skips the search, which would find the component
  // itself.
  if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName))
    throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }
void TComponent::ValidateInsert(TComponent*) {}

void TComponent::SetReference(bool enable) {
  if (!FOwner || FName.empty()) return;
  const TFieldInfo* f = FOwner->FieldInfo(FName);
  if (!f || !f->Get || !f->Set) return;
  if (enable) {
    if (!f->FieldClass || InheritsFrom(f->FieldClass)) f->Set(FOwner, this);
  } else if (f->Get(FOwner) == this) {
    // Cleared only when the field holds this component, since it may refer to another.
    f->Set(FOwner, nullptr);
  }
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value) FComponentState.Include(csDesigning);
  else FComponentState.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* c : FComponents) c->SetDesigning(value, true);
}

void TComponent::SetInline(bool value) {
  if (value) FComponentState.Include(csInline);
  else FComponentState.Exclude(csInline);
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    // Links are mutual: this call adds the link on the other side, which calls back here once more
    // and ends because the link is found. Both sides get csFreeNotification.
    AComponent->FreeNotification(this);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A component that only leaves its owner keeps its links: whoever it asked to be told of its
  // going (its former owner among them) still tells it. Both ends drop the link when one goes.
  if (Operation == opRemove && AComponent && AComponent->ComponentState().Contains(csDestroying))
    RemoveFreeNotification(AComponent);
  // opInsert visits only the branches that route insertions; opRemove visits all owned components.
  const std::vector<TComponent*>& list = Operation == opInsert ? FInsertRoutes : FComponents;
  // Handlers may add or free components: walk from the end and re-check the bound each time.
  std::size_t i = list.size();
  while (i > 0) {
    --i;
    if (i >= list.size()) {
      // With 5 components and a first handler that leaves 2, i falls from 3 to 2 and the walk goes
      // on at 1.
      i = list.size();
      continue;
    }
    list[i]->Notification(AComponent, Operation);
  }
}

void TComponent::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  auto lo = [this] { return std::int16_t(std::uint32_t(FDesignInfo) & 0xFFFF); };
  auto hi = [this] { return std::int16_t(std::uint32_t(FDesignInfo) >> 16); };
  auto set = [this](std::int16_t l, std::int16_t h) {
    // Left takes the low 16 bits and Top the high ones: Left 16 and Top 8 give 0x00080010. The
    // step through uint16_t keeps a negative Left from spreading its sign over Top.
    FDesignInfo = std::int32_t((std::uint32_t(std::uint16_t(h)) << 16) | std::uint16_t(l));
  };
  Filer->DefineProperty(
      "Left", [=](TReader* r) { set(std::int16_t(r->ReadInteger()), hi()); },
      [=](TWriter* w) { w->WriteInteger(lo()); }, lo() != 0);
  Filer->DefineProperty(
      "Top", [=](TReader* r) { set(lo(), std::int16_t(r->ReadInteger())); },
      [=](TWriter* w) { w->WriteInteger(hi()); }, hi() != 0);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }

HRESULT TComponent::QueryInterface(const TGUID& iid, void** obj) {
  if (GetInterface(iid, obj)) return S_OK;
  // The component's own interfaces come first; FVCLComObject is asked only for those it lacks.
  if (FVCLComObject) return FVCLComObject->QueryInterface(iid, obj);
  return E_NOINTERFACE;
}

TComponent* CreateComponent(TClass cls, TComponent* AOwner) {
  if (!cls) throw EInvalidArgument("CreateComponent: nil class");
  // This check is what makes the static_cast below valid.
  if (!cls->InheritsFrom(TComponent::StaticClass()))
    throw EInvalidCast(cls->ClassName() + " is not a component class");
  return static_cast<TComponent*>(cls->Construct(AOwner));
}

}  // namespace qor
