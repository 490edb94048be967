#pragma once
// The compile-time symbol model of the script engine: everything a script can name is an item
// (a component), listed under its name in a scope. Scopes nest through their master; classes nest
// through ownership (a class's parent class is its owner) and are found by name in a process-wide
// registry. Native classes are mirrored from their run-time type information, their published
// properties becoming items that read and write them.
//
// Also here: the data items (constants, properties, variables, fields, parameters, component
// fields, indexed properties), the routine entries with their one call path, and the routine
// classes that give routines their signatures.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/qorcls.h"
#include "platform/classes/component.h"
#include "platform/rtl/textindex.h"
#include "script/qorcodef.h"

namespace qor {

class TFastStringList;
class TStream;
class TComp;
class TCls;
class TEntryCls;
class TEntryItem;
class TParamItem;

// ---------------------------------------------------------------------------------------------
// Handler method types of the model (besides TCallNotify, TGetValueNotify and TSetValueNotify).

// function (Slf: object): Boolean of object
struct TGetStoredNotify : TEvent<bool(TObject*)> {
  using TEvent::TEvent;
};
// function (Slf: object; Indexes: array of Variant): Variant of object
struct TGetArrayValueNotify : TEvent<Variant(TObject*, std::span<const Variant>)> {
  using TEvent::TEvent;
};
// procedure (Slf: object; Indexes: array of Variant; Value: Variant) of object
struct TSetArrayValueNotify : TEvent<void(TObject*, std::span<const Variant>, Variant)> {
  using TEvent::TEvent;
};
// function (Root: object; const AName: string; var Method: TMethod): Boolean of object
struct TGetMethodNotify : TEvent<bool(TObject*, const std::string&, TMethod&)> {
  using TEvent::TEvent;
};

// The ICompItem (and IInterface) methods of a class that adds another interface derived from
// ICompItem: they all go to the one implementation.
#define QOR_COMPITEM_FORWARD(Base)                                                             \
  QOR_IINTERFACE_FORWARD(::qor::TComponent)                                                    \
  using ::qor::TComponent::Name;                                                               \
  std::string GetCaption() override { return Base::GetCaption(); }                             \
  void SetCaption(const std::string& Value) override { Base::SetCaption(Value); }

// ---------------------------------------------------------------------------------------------
// Items and scopes.

class TCompItem : public TComponent, public ICompItem {
  QOR_CLASS(TCompItem, TComponent)
  explicit TCompItem(TComponent* AOwner) : TComponent(AOwner) {}
  // Leaves its master's list while still whole.
  void BeforeDestruction() override;
  // Drops free-notification links only: the symbol model has no use for the broadcast of every
  // insertion and removal down the tree, which would make building the model quadratic.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  QOR_IINTERFACE_FORWARD(TComponent)
  // The component's name, not the interface's.
  using TComponent::Name;

  // ICompItem: the help text.
  std::string GetCaption() override { return FCaption; }
  void SetCaption(const std::string& Value) override { FCaption = Value; }
  const std::string& Caption() const noexcept { return FCaption; }

  // The item's type: the class of a data item's value, a routine entry's routine class.
  TCls* Cls() const noexcept { return FCls; }
  virtual void SetCls(TCls* Value) { FCls = Value; }
  // The name of Cls, or one blank without a class. Writing finds the class by name or declares an
  // empty one of that name under the root: it never fails.
  std::string GetClsName() const;
  void SetClsName(const std::string& Value);

  // The scope that lists this item. Setting another one moves the item there.
  TComp* Master() const noexcept { return FMaster; }
  void SetMaster(TComp* Value);
  TComponent* GetMasterComponent() const;

  // The item's script name. Any text is accepted; a change (letter case included) re-lists the
  // item in its master (or, without one, in its owner when that is a scope).
  void SetName(const std::string& NewName) override;

 private:
  friend class TComp;
  std::string FCaption;
  TCls* FCls = nullptr;
  TComp* FMaster = nullptr;
  std::size_t FMemberIndex = 0;  // its place among the master's members
};

class TComp : public TCompItem, public IComp {
  QOR_CLASS(TComp, TCompItem)
  explicit TComp(TComponent* AOwner) : TCompItem(AOwner) {}
  // Clears the master of every item it lists, then leaves its own master.
  void BeforeDestruction() override;
  QOR_COMPITEM_FORWARD(TCompItem)
  // IComp: the own list holds the name.
  bool ItemExists(const std::string& Name) override;

  int CompItemCount() const;
  // CompItemCount plus the master's ItemCount.
  virtual int ItemCount() const;
  // Own items only; Item is nil when absent.
  virtual bool FindItem(std::string_view Name, TCompItem*& Item) const;
  // Own items, then the master chain; without a master, the per-instance class of the first
  // owner up the chain that owns a component of that name.
  bool FindItemDeep(std::string_view Name, TCompItem*& Item) const;
  TCompItem* ItemByNameDeep(std::string_view Name) const;
  TCompItem* FindItem(std::string_view Name) const;

  // Lists Item under Name and becomes its master, unless Item has a master already.
  TCompItem* AddItem(const std::string& Name, TCompItem* Item);
  // The same, Hash being HashText(Name), taken already.
  TCompItem* AddItem(const std::string& Name, TCompItem* Item, std::size_t Hash);
  // Unlists Item when it is the one listed under Name.
  void RemoveItem(const std::string& Name, TCompItem* Item);
  void RenameItem(const std::string& OldName, const std::string& NewName, TCompItem* Item);
  // The way every item gets its name: listed here and named without checks when it has no
  // master, renamed by the item rules otherwise.
  TCompItem* PutItem(const std::string& Name, TCompItem* Item);
  TCompItem* PutItem(const std::string& Name, TCompItem* Item, std::size_t Hash);
  // Becomes the master of Item, which has none, without listing it under a name: lookups from the
  // item go on here, while no lookup here finds it.
  void AdoptItem(TCompItem* Item);

 private:
  friend class TCompItem;
  void Enlist(TCompItem* Item);
  void Unlist(TCompItem* Item);

 protected:
  // The own item listed under Name, whose hash is Hash; nil when absent.
  TCompItem* Listed(std::size_t Hash, std::string_view Name) const;
  // A deep lookup of one name: its hash taken once, and the first owner up the chain that is not
  // a class, which a class shares with its parent when the parent is its owner.
  struct TDeepLookup {
    std::size_t Hash;
    std::string_view Name;
    const TComponent* Top = nullptr;
    bool TopKnown = false;
  };
  virtual bool FindItemDeep(TDeepLookup& L, TCompItem*& Item) const;

 private:
  bool FindInInstanceCls(TDeepLookup& L, TCompItem*& Item) const;
  // An item under the name it is listed by: the item's own name as a rule, but "Vars" lists a
  // routine's variables whatever their name, and a rename lists the new name before taking it.
  struct TListed {
    TCompItem* Item = nullptr;
    std::string Name;
    explicit operator bool() const noexcept { return Item != nullptr; }
  };
  TTextHashIndex<TListed> FItems;  // letter case ignored, one item a name
  std::vector<TCompItem*> FMembers;  // every item whose master this is
};

// The number of components a scope owns and the owned component at Index (creation order).
int DeclCount(const TComponent* Scope);
TComponent* DeclItem(const TComponent* Scope, int Index);

class TCls : public TComp, public ICls {
  QOR_CLASS(TCls, TComp)
  explicit TCls(TComponent* AOwner) : TComp(AOwner) {}
  // Leaves the class registry.
  void BeforeDestruction() override;
  QOR_COMPITEM_FORWARD(TCompItem)
  bool ItemExists(const std::string& Name) override { return TComp::ItemExists(Name); }
  // ICls
  void AddCallProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                       IPtr<ICompItem>& Item) override;
  void AddNotifyProperty(const std::string& Name, const TGetValueNotify& Getter, const TSetValueNotify& Setter,
                         IPtr<ICompItem>& Item) override;

  // The native class mirrored; nil for a class known only by name.
  TClass NativeClass() const noexcept { return FNativeClass; }
  // Sets it and declares its published properties as items (those not already reachable).
  void SetNativeClass(TClass AClass);
  // The owner when that is a class.
  virtual TCls* ClsParent() const;
  virtual void SetClsParent(TCls*) {}
  int ItemCount() const override;
  using TComp::FindItemDeep;
  // Classes are listed in the registry under their name, not in a master.
  void SetName(const std::string& NewName) override;
  // A parameter owned by the class, listed under Name.
  TParamItem* AddParam(const std::string& Name, std::uint8_t Flags);

 protected:
  // The inherited lookup, then the parent class's when the parent is not the master.
  bool FindItemDeep(TDeepLookup& L, TCompItem*& Item) const override;

 private:
  bool PlainLookupChain(std::vector<const TCls*>& Chain) const;
  TClass FNativeClass = nullptr;
};

class TInstanceCls : public TCls {
  QOR_CLASS(TInstanceCls, TCls)
  explicit TInstanceCls(TComponent* AOwner) : TCls(AOwner) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TCls* ClsParent() const override;
  void SetClsParent(TCls* Value) override;
  TCls* ExplicitParent() const noexcept { return FExplicitParent; }

 private:
  TCls* FExplicitParent = nullptr;
};

// The class of the per-instance classes that event binding makes.
class TSiteInstanceCls : public TInstanceCls {
  QOR_CLASS(TSiteInstanceCls, TInstanceCls)
  explicit TSiteInstanceCls(TComponent* AOwner) : TInstanceCls(AOwner) {}
};

// The registry of classes by name (sorted, letter case ignored; nil before the first class is
// named) and the root class, which is registered under the empty name.
extern TFastStringList* ScriptClasses;
extern TCls* RootCls;

TCls* FindCls(std::string_view Name);
TCls* FindClsDef(std::string_view Name, TCls* Default);
// Found or made under Parent, and in both cases moved to be owned by Parent.
TCls* DeclareCls(TCls* Parent, const std::string& Name);
// The script class mirroring a native class (made with its whole ancestry when first asked).
TCls* GetClsForClass(TClass AClass);
// The name of the per-instance class of an object: its class name, "_" and its address.
std::string InstanceClsName(const TObject* Instance);

// Name helpers of the registration operations.
// Member before the first ":" and the type after it (default "Variant"); the position of ":".
int SplitTypedName(const std::string& S, std::string& Member, std::string& TypeName);
// A new ItemClass owned by Scope and listed there; nil when Scope is nil or lists Name already.
TCompItem* NewScopeItem(TComp* Scope, const std::string& Name, TClass ItemClass);
// As NewScopeItem, but a published property that Scope itself declared under Name (from its native
// class's type information) gives way to the new item; any other item there still refuses.
TCompItem* NewRegisteredItem(TComp* Scope, const std::string& Name, TClass ItemClass);
// Registered: made with NewRegisteredItem (the engine root's routine and property registrations).
TCompItem* NewClassItem(const std::string& ClassName, const std::string& Name, TClass ItemClass,
                        bool Registered = false);
// "Name" lands in the root class, "Cls.Name" in class Cls; of a longer path the last two parts count.
TCompItem* NewPathItem(const std::string& Path, TClass ItemClass, bool Registered = false);
TCompItem* NewTypedItem(const std::string& Name, TClass ItemClass, std::string& TypeName, bool Registered = false);

// ---------------------------------------------------------------------------------------------
// Data items.

class TDataItem : public TCompItem {
  QOR_CLASS(TDataItem, TCompItem)
  explicit TDataItem(TComponent* AOwner) : TCompItem(AOwner) {}
};

class TConstItem : public TDataItem {
  QOR_CLASS(TConstItem, TDataItem)
  explicit TConstItem(TComponent* AOwner) : TDataItem(AOwner) {}
  // The item's value for Instance: the bound object, or the frame for frame items.
  virtual void GetValue(TObject* Instance, Variant& Value);
  // GetValue in the shape of TGetValueNotify (published as "GetValueOf": script properties read
  // their fields through it).
  Variant GetValueOf(TObject* Slf) {
    Variant v;
    GetValue(Slf, v);
    return v;
  }

  TGetValueNotify OnGetValue;
  TCallNotify OnGetValueCall;
  TClsProcEntry GetterWrapper = nullptr;
};

// A registered constant: its value for any instance.
class TReservedConstItem : public TConstItem {
  QOR_CLASS(TReservedConstItem, TConstItem)
  explicit TReservedConstItem(TComponent* AOwner) : TConstItem(AOwner) {}
  void GetValue(TObject* Instance, Variant& Value) override;
  const Variant& Value() const noexcept { return FValue; }
  void SetValue(const Variant& V) { FValue = V; }
  // A dataset field or query parameter gets a text as its text, anything else as its value.
  void AssignTo(TPersistent* Dest) override;

 private:
  Variant FValue;
};

class TValueItem : public TConstItem {
  QOR_CLASS(TValueItem, TConstItem)
  explicit TValueItem(TComponent* AOwner) : TConstItem(AOwner) {}
  virtual void SetValue(TObject* Instance, const Variant& Value);
  // SetValue in the shape of TSetValueNotify (published as "SetValueOf").
  void SetValueOf(TObject* Slf, Variant V) { SetValue(Slf, V); }

  TSetValueNotify OnSetValue;
  TCallNotify OnSetValueCall;
  TClsProcEntry SetterWrapper = nullptr;
};

class TPropItem : public TValueItem {
  QOR_CLASS(TPropItem, TValueItem)
  explicit TPropItem(TComponent* AOwner) : TValueItem(AOwner) {}
  virtual bool IsStored(TObject* Instance);

  TGetStoredNotify OnGetStored;
  TCallNotify OnGetStoredCall;
  TClsProcEntry StoredWrapper = nullptr;
};

// A slot of a run-time frame: the frame owned by the item's master, the slot at the item's
// position among its owner's components.
class TFrameItem : public TValueItem {
  QOR_CLASS(TFrameItem, TValueItem)
  explicit TFrameItem(TComponent* AOwner) : TValueItem(AOwner) {}
  void GetValue(TObject* Instance, Variant& Value) override;
  void SetValue(TObject* Instance, const Variant& Value) override;
  // The slot of the item in the frame chain that Frame starts (a value frame).
  Variant& FrameSlot(TValueFrame* Frame) {
    // The usual case, inline: the frame is the one of the item's own scope.
    if (Frame && Frame->Owner == Master() && Master()) {
      const auto& list = Owner()->ComponentList();
      if (static_cast<std::size_t>(FSlot) < list.size() && list[std::size_t(FSlot)] == this &&
          static_cast<std::uint32_t>(FSlot) < static_cast<std::uint32_t>(Frame->Limit))
        return Frame->Data[FSlot];
    }
    return FindFrameSlot(Frame);
  }
  Variant& FrameSlot(TObject* Frame);
  // The position among the owner's components (-1 without owner).
  int SlotIndex() const {
    if (TComponent* o = Owner()) {
      const auto& list = o->ComponentList();
      if (static_cast<std::size_t>(FSlot) < list.size() && list[std::size_t(FSlot)] == this) return FSlot;
    }
    return FindSlotIndex();
  }

 private:
  int FindSlotIndex() const;
  Variant& FindFrameSlot(TValueFrame* Frame);
  mutable int FSlot = -1;
};

class TVarItem : public TFrameItem {
  QOR_CLASS(TVarItem, TFrameItem)
  explicit TVarItem(TComponent* AOwner) : TFrameItem(AOwner) {}
};

// A field declared in a script class. Read in a value frame it is a slot there; read for an
// object it is that object's own value, kept as long as the object lives.
class TFieldItem : public TFrameItem {
  QOR_CLASS(TFieldItem, TFrameItem)
  explicit TFieldItem(TComponent* AOwner) : TFrameItem(AOwner) {}
  ~TFieldItem() override;
  void GetValue(TObject* Instance, Variant& Value) override;
  void SetValue(TObject* Instance, const Variant& Value) override;
};

// The published object field of the native instance named like the item.
class TSysFieldItem : public TFieldItem {
  QOR_CLASS(TSysFieldItem, TFieldItem)
  explicit TSysFieldItem(TComponent* AOwner) : TFieldItem(AOwner) {}
  void GetValue(TObject* Instance, Variant& Value) override;
  void SetValue(TObject* Instance, const Variant& Value) override;
};

class TParamItem : public TFrameItem {
  QOR_CLASS(TParamItem, TFrameItem)
  explicit TParamItem(TComponent* AOwner) : TFrameItem(AOwner) {}
  // A var parameter read in a frame made by compiled code holds the item the caller passed:
  // that item is read or written instead.
  void GetValue(TObject* Instance, Variant& Value) override;
  void SetValue(TObject* Instance, const Variant& Value) override;
  std::uint8_t Flags = 0;  // TParamFlags
};

// The component of the item's name owned by the instance it is read for.
class TComponentFieldItem : public TConstItem {
  QOR_CLASS(TComponentFieldItem, TConstItem)
  explicit TComponentFieldItem(TComponent* AOwner) : TConstItem(AOwner) {}
  void GetValue(TObject* Instance, Variant& Value) override;
  // The component GetValue answers for Instance (nil when there is none), not packed into a Variant.
  // The instance of the last read again, while no component was renamed or left its owner since
  // (a freed component clears FComponent): its component, answered inline without a name test.
  TComponent* ComponentFor(TObject* Instance) {
    if (FComponent && Instance == FLastInstance && FNameMoves == TComponent::NameMoves()) return FComponent;
    return FindComponentFor(Instance);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The component last found (a cache: an instance only ever gets its own component).
  TComponent* Component() const noexcept { return FComponent; }
  void SetComponent(TComponent* Value);

 private:
  TComponent* FindComponentFor(TObject* Instance);
  TComponent* FComponent = nullptr;
  // The instance FComponent was last found for, the component that owns it there, and the
  // count of renames and moves when it was.
  TObject* FLastInstance = nullptr;
  TComponent* FLastHolder = nullptr;
  std::uint64_t FNameMoves = 0;
};

class TConstArrayItem : public TDataItem, public IConstArrayItem {
  QOR_CLASS(TConstArrayItem, TDataItem)
  explicit TConstArrayItem(TComponent* AOwner) : TDataItem(AOwner) {}
  QOR_COMPITEM_FORWARD(TDataItem)
  std::int32_t GetDimCount() override { return DimCount; }
  void GetValue(TObject* Instance, std::span<const Variant> Indexes, Variant& Value) override;

  std::int32_t DimCount = 0;
  TGetArrayValueNotify OnGetValue;
  TCallNotify OnGetValueCall;
  TClsProcEntry GetterWrapper = nullptr;
};

class TArrayItem : public TConstArrayItem, public IVarArrayItem {
  QOR_CLASS(TArrayItem, TConstArrayItem)
  explicit TArrayItem(TComponent* AOwner) : TConstArrayItem(AOwner) {}
  QOR_COMPITEM_FORWARD(TDataItem)
  std::int32_t GetDimCount() override { return DimCount; }
  void GetValue(TObject* Instance, std::span<const Variant> Indexes, Variant& Value) override {
    TConstArrayItem::GetValue(Instance, Indexes, Value);
  }
  virtual void SetValue(TObject* Instance, std::span<const Variant> Indexes, const Variant& Value) override;

  TSetArrayValueNotify OnSetValue;
  TCallNotify OnSetValueCall;
  TClsProcEntry SetterWrapper = nullptr;
};

class TArrayPropItem : public TArrayItem {
  QOR_CLASS(TArrayPropItem, TArrayItem)
  explicit TArrayPropItem(TComponent* AOwner) : TArrayItem(AOwner) {}
};

// ---------------------------------------------------------------------------------------------
// Published properties of native classes.

class TSysPropItem : public TPropItem {
  QOR_CLASS(TSysPropItem, TPropItem)
  explicit TSysPropItem(TComponent* AOwner) : TPropItem(AOwner) {}
  const TPropInfo* PropInfo() const noexcept { return FPropInfo; }
  // Sets the record and the item's class from the property's type.
  void SetPropInfo(const TPropInfo* Value);
  virtual TCls* GetTypeCls(const TTypeInfo* TI);
  bool IsStored(TObject* Instance) override;
  // "<class>.<property>", for error texts.
  std::string Place() const;

 protected:
  // Runs an access of the property for Instance; a nil instance and every error of the access
  // are reported with the property's place.
  template <class F>
  void Access(TObject* Instance, F&& f);
  // An ordinal property read into Value, and written with ValueOf(property record) converted
  // inside the access. The property routine's checks (the class publishes the property, its kind,
  // read or write access) depend on the instance's class alone: an instance of the class that
  // last passed them goes to the accessor directly, errors reported as by Access.
  void ReadOrd(TObject* Instance, Variant& Value);
  template <class F>
  void WriteOrd(TObject* Instance, F&& ValueOf);
  void ReadCheckedOrd(TObject* Instance, Variant& Value);

 private:
  template <class F>
  void Guarded(F&& f);
  void AddPlace(Exception& E) const;
  const TPropInfo* FPropInfo = nullptr;
  TClass FReadClass = nullptr;
  TClass FWriteClass = nullptr;
};

// The rest of the declaration follows the name: a class whose items find their type another way
// declares its own GetTypeCls there.
#define QOR_SYSPROP_CLASS(Name, ...)                                                      \
  class Name : public TSysPropItem {                                                      \
    QOR_CLASS(Name, TSysPropItem)                                                         \
    explicit Name(TComponent* AOwner) : TSysPropItem(AOwner) {}                           \
    void GetValue(TObject* Instance, Variant& Value) override;                            \
    void SetValue(TObject* Instance, const Variant& Value) override;                      \
    __VA_ARGS__                                                                           \
  };
QOR_SYSPROP_CLASS(TOrdSysPropItem)
QOR_SYSPROP_CLASS(TInt64SysPropItem)
QOR_SYSPROP_CLASS(TFloatSysPropItem)
QOR_SYSPROP_CLASS(TStrSysPropItem)
QOR_SYSPROP_CLASS(TVariantSysPropItem)
QOR_SYSPROP_CLASS(TClassSysPropItem, TCls* GetTypeCls(const TTypeInfo* TI) override;)
QOR_SYSPROP_CLASS(TIntfSysPropItem)
QOR_SYSPROP_CLASS(TMethodSysPropItem, TCls* GetTypeCls(const TTypeInfo* TI) override;)
#undef QOR_SYSPROP_CLASS

// The item class for a property type kind; nil for kinds scripts cannot use.
TClass SysPropItemClass(TTypeKind Kind);

// ---------------------------------------------------------------------------------------------
// Entries and routine classes.

// The one call path: the wrapper when set, else the call method, else the bound object itself.
void CallEntry(TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result,
               const TCallNotify& CallMethod, TClsProcEntry Wrapper);
// Scalar getter: one empty argument. Scalar setter: one argument, the value; the result is dropped.
void CallGetter(TObject* Instance, TClsProcEntry Wrapper, const TCallNotify& CallMethod, Variant& Result);
void CallSetter(TObject* Instance, const Variant& Value, TClsProcEntry Wrapper, const TCallNotify& CallMethod);
// Indexed setter: the DimCount indexes, then the value.
void CallArraySetter(TObject* Instance, std::int32_t DimCount, const Variant* Indexes, const Variant& Value,
                     TClsProcEntry Wrapper, const TCallNotify& CallMethod);

// A compiled routine installs its run method as its entry's call method; the call path knows that
// method's record and runs the code directly (a procedure then leaves the result untouched).
struct TDirectRun {
  const void* Code = nullptr;
  void (*Run)(void* Data, TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result) = nullptr;
};
extern TDirectRun DirectRun;

class TEntryItem : public TCompItem, public IEntryItem {
  QOR_CLASS(TEntryItem, TCompItem)
  explicit TEntryItem(TComponent* AOwner) : TCompItem(AOwner) {}
  QOR_COMPITEM_FORWARD(TCompItem)
  void Call(TObject* Instance, std::span<Variant> Args, Variant& Result) override {
    Call(Instance, Args.data(), std::int32_t(Args.size()) - 1, Result);
  }
  // A compiled routine is run straight from here (a script calling a script takes no other hop).
  void Call(TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result) {
    if (RunsCode()) [[likely]]
      DirectRun.Run(OnCall.Data, Instance, Args, ArgsHigh, Result);
    else
      CallOther(Instance, Args, ArgsHigh, Result);
  }
  // Call in the shape of TCallNotify (published as "CallOf": event packages and script
  // properties call routines through it).
  Variant CallOf(TObject* Slf, std::span<Variant> Args) {
    Variant r;
    Call(Slf, Args.data(), std::int32_t(Args.size()) - 1, r);
    return r;
  }
  TEntryCls* EntryCls() const;
  void SetCls(TCls* Value) override;
  // A call runs a compiled routine's code, which sets the result only once the code is done.
  bool RunsCode() const noexcept { return !Wrapper && OnCall.Code == DirectRun.Code && OnCall.Code; }

  TCallNotify OnCall;
  TClsProcEntry Wrapper = nullptr;
  // The script body of the routine failed to compile: with nothing else to run, a call raises.
  bool BodyFailed = false;

 private:
  void CallOther(TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result);
};

class TEntryCls : public TInstanceCls {
  QOR_CLASS(TEntryCls, TInstanceCls)
  explicit TEntryCls(TComponent* AOwner) : TInstanceCls(AOwner) {}
  // The parameters: the parameter items the class owns, in creation order.
  std::vector<TParamItem*> Params() const;
  int ParamCount() const;
  bool HasVarParam() const;

  const void* EventCode = nullptr;  // the handler of the event package bound to this event type
  TClass EventClass = nullptr;      // that event package class
  TGetMethodNotify OnGetMethod;     // a hook nothing in the engine calls
};

class TUnitCls : public TEntryCls {
  QOR_CLASS(TUnitCls, TEntryCls)
  explicit TUnitCls(TComponent* AOwner) : TEntryCls(AOwner) {}
};
class TProgramCls : public TEntryCls {
  QOR_CLASS(TProgramCls, TEntryCls)
  explicit TProgramCls(TComponent* AOwner) : TEntryCls(AOwner) {}
};
class TProcedureCls : public TEntryCls {
  QOR_CLASS(TProcedureCls, TEntryCls)
  explicit TProcedureCls(TComponent* AOwner) : TEntryCls(AOwner) {}
};
class TFunctionCls : public TEntryCls {
  QOR_CLASS(TFunctionCls, TEntryCls)
  explicit TFunctionCls(TComponent* AOwner) : TEntryCls(AOwner) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TCls* ResultCls() const noexcept { return FResultCls; }
  void SetResultCls(TCls* Value);
  // One blank without a result class; writing finds or declares the class.
  std::string GetResultClsName() const;
  void SetResultClsName(const std::string& Value);

 private:
  TCls* FResultCls = nullptr;
};
class TSafeProcedureCls : public TProcedureCls {
  QOR_CLASS(TSafeProcedureCls, TProcedureCls)
  explicit TSafeProcedureCls(TComponent* AOwner) : TProcedureCls(AOwner) {}
};
class TSafeFunctionCls : public TFunctionCls {
  QOR_CLASS(TSafeFunctionCls, TFunctionCls)
  explicit TSafeFunctionCls(TComponent* AOwner) : TFunctionCls(AOwner) {}
};

// The routine class of a method type, made from its type information once and then shared by
// the type's name.
TCls* GetMethodTypeCls(const TTypeInfo* TI);
// Event binding (the engine root) tries its packages on a routine class made here.
extern void (*BindEventPackagesHook)(TEntryCls* Cls);

// ---------------------------------------------------------------------------------------------
// The abstract compiler: the engine root makes one from CompilerClass for each text.
class TClsCompiler : public TObject {
  QOR_CLASS(TClsCompiler, TObject)
  explicit TClsCompiler(TStream* Source) : FSource(Source) {}
  // The whole source for the entry; the source as the statement body of the entry.
  virtual void CompileText(TEntryItem* Entry) = 0;
  virtual void CompileBody(TEntryItem* Entry) = 0;
  TStream* Source() const noexcept { return FSource; }

 protected:
  TStream* FSource;
};
using TClsCompilerClass = TClsCompiler* (*)(TStream* Source);
extern TClsCompilerClass CompilerClass;

// The unit's start-up: method types, published properties and factories of the model's classes.
void InitQorCodehUnit();

// ---------------------------------------------------------------------------------------------
// Events and event packages.

// An entry that runs for a component: its parent component (set from its owner).
class TEventItem : public TEntryItem {
  QOR_CLASS(TEventItem, TEntryItem)
  explicit TEventItem(TComponent* AOwner);
  TComponent* GetParentComponent() const override { return FParentComponent; }
  bool HasParent() const override { return FParentComponent != nullptr; }
  void SetParentComponent(TComponent* Value) override { FParentComponent = Value; }
  TComponent* ParentComponent() const noexcept { return FParentComponent; }

 private:
  TComponent* FParentComponent = nullptr;
};

// The base of event packages. A package class publishes, for each event type T it serves, a
// handler method "M" + T's name without its first letter, with T's signature; the handler packs its
// arguments into Variants and calls Invoke. Event binding makes one package per bound handler,
// owned by the component whose script routine it calls.
class TEventPackage : public TEventItem {
  QOR_CLASS(TEventPackage, TEventItem)
  explicit TEventPackage(TComponent* AOwner) : TEventItem(AOwner) {}
  // Calls the bound routine with the parent component as Self and copies of the arguments.
  void Invoke(std::span<const Variant> Args, Variant& Result);
  // The same on Args themselves, whose last element is a spare (no argument): what the routine
  // leaves in its parameters stays there for the caller to hand back. Nothing of the package is
  // read once the routine has returned (it may have freed the package's owner).
  void InvokeInPlace(std::span<Variant> Args, Variant& Result);
};

// A pending event: an event name read from a form, waiting for the form's code. An event property
// carries it as Placeholder(): a method without code (so the event is not assigned and firing it
// does nothing), whose data is a ticket that identifies the holder and that outlives it.
class TMethodNameHolder : public TObject {
  QOR_CLASS(TMethodNameHolder, TObject)
  TMethodNameHolder(TObject* AInstance, std::string AMethodName);
  TMethod Placeholder() const noexcept { return TMethod{nullptr, FTicket}; }
  // True when the method is a placeholder (of any holder, live or gone).
  static bool IsPlaceholder(const TMethod& M) noexcept;

  const void* Code = nullptr;  // the instance class's published method of that name
  std::string MethodName;
  TObject* Instance() const { return static_cast<TObject*>(FInstance.Get()); }

 private:
  TWeakRef FInstance;
  void* FTicket;
};

// The registered event package classes, in registration order.
extern std::vector<TClass> EventPackages;
// Binds a routine class of an event type to a package class that serves it.
bool TryBindPackage(TEntryCls* RoutineCls, TClass PackageClass);

// ---------------------------------------------------------------------------------------------
// The late-bound bridge: resolves names in the script class of its object.

constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr std::uint16_t DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4;

// The calls of IDispatch as the script engine answers them. Arguments are in call order;
// by-reference ones are written back into Args.
struct IScriptDispatch : IDispatch {
  static constexpr TGUID IID = TGUID::Parse("{5B0D6E1F-6A62-4C8A-9E0F-3C7C2B8F1D4A}");
  static constexpr const char* Name = "IScriptDispatch";
  virtual HRESULT GetTypeInfoCount(std::int32_t& Count) = 0;
  virtual HRESULT GetTypeInfo(std::int32_t Index, IPtr<IInterface>& Info) = 0;
  virtual HRESULT GetIDOfName(const std::string& Name, std::int32_t& DispID) = 0;
  virtual HRESULT Invoke(std::int32_t DispID, std::uint16_t Flags, std::span<Variant> Args, Variant& Result) = 0;

 protected:
  ~IScriptDispatch() = default;
};

// Calls Name through a dispatch interface (a routine, or a property's read without arguments
// and write with one); an unknown name, or an interface that is not the engine's, raises
// EScriptDispatchError naming it.
QOR_DECLARE_EXCEPTION(EScriptDispatchError, Exception);
Variant DispatchInvoke(IDispatch* Disp, const std::string& Name, std::uint16_t Flags, std::span<Variant> Args);

struct IClsIntf : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{C16A7EE4-37DA-4CB4-BBC4-8804DC3A4758}");
  static constexpr const char* Name = "IClsIntf";
  virtual TObject* GetCls() = 0;

 protected:
  ~IClsIntf() = default;
};

class TClsIntf : public TInterfacedObject, public IClsIntf {
  QOR_CLASS(TClsIntf, TInterfacedObject)
  explicit TClsIntf(TObject* AObj) : FObj(AObj) {}
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
  // The bound object; nil once it is freed.
  TObject* GetCls() override { return static_cast<TObject*>(FObj.Get()); }

 private:
  TWeakRef FObj;
};

class TClsDsp : public TClsIntf, public IScriptDispatch {
  QOR_CLASS(TClsDsp, TClsIntf)
  TClsDsp(TObject* AObj, TCls* ACls);
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
  TCls* Cls() const { return Cast<TCls>(static_cast<TObject*>(FCls.Get())); }
  HRESULT GetTypeInfoCount(std::int32_t& Count) override;
  HRESULT GetTypeInfo(std::int32_t Index, IPtr<IInterface>& Info) override;
  HRESULT GetIDOfName(const std::string& Name, std::int32_t& DispID) override;
  HRESULT Invoke(std::int32_t DispID, std::uint16_t Flags, std::span<Variant> Args, Variant& Result) override;

 private:
  TWeakRef FCls;
  std::vector<TWeakRef> FNames;  // the items behind the identifiers handed out (DispID = index + 1)
};

// ---------------------------------------------------------------------------------------------
// The engine root: the root of every script class (registered under the empty name) and the
// single entry through which the system registers natives and compiles and runs scripts.

class TRootCls : public TCls, public IClsRoot {
  QOR_CLASS(TRootCls, TCls)
  explicit TRootCls(TComponent* AOwner);
  ~TRootCls() override;
  void BeforeDestruction() override;
  // IDispatch goes to the root's own bridge.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return TCls::_AddRef(); }
  std::int32_t _Release() override { return TCls::_Release(); }
  using TCls::Name;
  std::string GetCaption() override { return TCls::GetCaption(); }
  void SetCaption(const std::string& Value) override { TCls::SetCaption(Value); }

  // IClsRoot
  void GetClassItem(TClass AClass, IPtr<IComp>& Cls) override;
  void AddConstCore(TComp* Owner, const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) override;
  void AddConst(const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) override;
  void AddProc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
               IPtr<IEntryItem>& Item) override;
  void AddFunc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
               IPtr<IEntryItem>& Item) override;
  void AddProperty(const std::string& Name, TClsProcEntry Getter, TClsProcEntry Setter, IPtr<ICompItem>& Item) override;
  void AddArrayProperty(const std::string& Name, std::int32_t DimCount, TClsProcEntry Getter, TClsProcEntry Setter,
                        IPtr<ICompItem>& Item) override;
  void AddObjProc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                  IPtr<IEntryItem>& Item) override;
  void AddObjFunc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                  IPtr<IEntryItem>& Item) override;
  void AddObjProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                      IPtr<ICompItem>& Item) override;
  void AddObjArrayProperty(const std::string& Name, std::int32_t DimCount, const TCallNotify& Getter,
                           const TCallNotify& Setter, IPtr<ICompItem>& Item) override;
  void CompileProgram(TStream* Source, std::string& Msg) override;
  TObject* AddPendingEvent(TObject* Instance, const std::string& MethodName) override;
  void BindEvents(TStrings* Code, TComponent* Instance, bool BindNow, const std::string& CodeTag,
                  std::string& Msg) override;
  void DeclareComponents(TComponent* Instance) override;
  void FindClass(const std::string& Name, IPtr<IComp>& Cls) override;
  void DeclareClass(IComp* Parent, const std::string& Name, IPtr<IComp>& Cls) override;
  void CompileEntry(TObject* Instance, const std::string& Text, IPtr<IEntryItem>& Entry) override;
  void Execute(TObject* Instance, const std::string& Text, Variant& Result) override;
  void Evaluate(const std::string& Expr, Variant& Result) override;
  void GetDispatch(TObject* Obj, IPtr<IDispatch>& Disp) override;
  void Reserved1() override {}
  void Reserved2() override {}
  void AddProcOverload(const std::string& Name, TClsProcEntry Wrapper, IPtr<IEntryItem>& Item) override;
  void AddObjProcOverload(const std::string& Name, const TCallNotify& Handler, IPtr<IEntryItem>& Item) override;
  void RegisterEventPackage(TClass PackageClass) override;
  TClass GetNativeClass(const std::string& Name) override;

  // The pending events, in reading order (nil before the first).
  const std::vector<TMethodNameHolder*>* PendingEvents() const noexcept { return FPendingEvents.get(); }
  // The formula entry for Instance, compiled from Text as a statement. On a compile error the
  // entry made is handed out in Made (so that the caller may free it) and the error propagates.
  TEntryItem* CompileFormulaEntry(TObject* Instance, const std::string& Text, TEntryItem*& Made);
  // The routine class of compiled programs and units.
  TProgramCls* ProgramCls() const noexcept { return FProgramCls; }
  TUnitCls* UnitCls() const noexcept { return FUnitCls; }
  void SetRoutineKinds(TProgramCls* Program, TUnitCls* Unit) noexcept {
    FProgramCls = Program;
    FUnitCls = Unit;
  }

 private:
  TEntryItem* AddRoutine(const std::string& Name, TClsProcEntry Wrapper, const TCallNotify* Handler, TClass Kind,
                         std::span<const std::uint8_t> ArgCodes);
  TCompItem* AddTypedItem(const std::string& Name, TClass ItemClass);
  void BindComponentEvents(TCls* Cls, TComponent* Root, TComponent* Comp);
  void BindOne(TCls* Cls, TComponent* Root, TComponent* Comp, const TPropInfo& Prop, TMethodNameHolder* H);
  void FreePending(TMethodNameHolder* H);

  std::unique_ptr<std::vector<TMethodNameHolder*>> FPendingEvents;
  IPtr<IDispatch> FDispatch;
  TProgramCls* FProgramCls = nullptr;
  TUnitCls* FUnitCls = nullptr;
};

// How event binding shows its summary of unknown events: the class library's plain message box
// (replaceable, as every box the engine shows).
using TShowTextProc = void (*)(const std::string& Text);
extern TShowTextProc ShowPlainMessage;

// The per-instance class of an object, nil when it has none.
TCls* FindInstanceCls(const TObject* Instance);
// The routine Name of that class (nil without the class or the routine).
TEntryItem* FindInstanceEntry(const TObject* Instance, std::string_view Name);
// The component (Instance or one of its owners) in whose class Name is found, with the item.
TComponent* FindInstanceItem(TComponent* Instance, const std::string& Name, TCompItem*& Item);
// Field items for the named components Instance owns that Cls does not reach yet.
void DeclareChildComponents(TCls* Cls, TComponent* Instance);

// Calls the routine Name of the root class with Args (the way the system calls script routines
// by name); EScriptDispatchError when there is none.
Variant CallRootRoutine(const std::string& Name, std::span<Variant> Args);

// The engine's start-up, after the units of the model, the instructions and the compiler: makes
// the root (installed in the root environment), declares the basic type names, mirrors the
// engine's own classes, registers the formula functions and creates the program parameters.
void InitScriptEngineRoot();

}  // namespace qor
