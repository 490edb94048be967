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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/qorcls.h"
#include "platform/classes/component.h"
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
  ~TComp() override;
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
  virtual bool FindItemDeep(std::string_view Name, TCompItem*& Item) const;
  TCompItem* ItemByNameDeep(std::string_view Name) const;
  TCompItem* FindItem(std::string_view Name) const;

  // Lists Item under Name and becomes its master, unless Item has a master already.
  TCompItem* AddItem(const std::string& Name, TCompItem* Item);
  // Unlists Item when it is the one listed under Name.
  void RemoveItem(const std::string& Name, TCompItem* Item);
  void RenameItem(const std::string& OldName, const std::string& NewName, TCompItem* Item);
  // The way every item gets its name: listed here and named without checks when it has no
  // master, renamed by the item rules otherwise.
  TCompItem* PutItem(const std::string& Name, TCompItem* Item);
  // The names, sorted and letter case ignored (nil before the first item).
  TFastStringList* Items() const noexcept { return FItems; }

 private:
  friend class TCompItem;
  void Enlist(TCompItem* Item);
  void Unlist(TCompItem* Item);
  TFastStringList* FItems = nullptr;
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
  // The inherited lookup, then the parent class's when the parent is not the master.
  bool FindItemDeep(std::string_view Name, TCompItem*& Item) const override;
  // Classes are listed in the registry under their name, not in a master.
  void SetName(const std::string& NewName) override;
  // A parameter owned by the class, listed under Name.
  TParamItem* AddParam(const std::string& Name, std::uint8_t Flags);

 private:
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
TCompItem* NewClassItem(const std::string& ClassName, const std::string& Name, TClass ItemClass);
// "Name" lands in the root class, "Cls.Name" in class Cls; of a longer path the last two parts count.
TCompItem* NewPathItem(const std::string& Path, TClass ItemClass);
TCompItem* NewTypedItem(const std::string& Name, TClass ItemClass, std::string& TypeName);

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

 private:
  Variant FValue;
};

class TValueItem : public TConstItem {
  QOR_CLASS(TValueItem, TConstItem)
  explicit TValueItem(TComponent* AOwner) : TConstItem(AOwner) {}
  virtual void SetValue(TObject* Instance, const Variant& Value);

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
  int SlotIndex() const;

 private:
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
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The component last found (a cache: an instance only ever gets its own component).
  TComponent* Component() const noexcept { return FComponent; }
  void SetComponent(TComponent* Value);

 private:
  TComponent* FComponent = nullptr;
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

 private:
  const TPropInfo* FPropInfo = nullptr;
};

#define QOR_SYSPROP_CLASS(Name)                                                           \
  class Name : public TSysPropItem {                                                      \
    QOR_CLASS(Name, TSysPropItem)                                                         \
    explicit Name(TComponent* AOwner) : TSysPropItem(AOwner) {}                           \
    void GetValue(TObject* Instance, Variant& Value) override;                            \
    void SetValue(TObject* Instance, const Variant& Value) override;                      \
    TCls* GetTypeCls(const TTypeInfo* TI) override;                                       \
  };
QOR_SYSPROP_CLASS(TOrdSysPropItem)
QOR_SYSPROP_CLASS(TInt64SysPropItem)
QOR_SYSPROP_CLASS(TFloatSysPropItem)
QOR_SYSPROP_CLASS(TStrSysPropItem)
QOR_SYSPROP_CLASS(TVariantSysPropItem)
QOR_SYSPROP_CLASS(TClassSysPropItem)
QOR_SYSPROP_CLASS(TIntfSysPropItem)
QOR_SYSPROP_CLASS(TMethodSysPropItem)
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
  virtual void Call(TObject* Instance, Variant* Args, std::int32_t ArgsHigh, Variant& Result);
  TEntryCls* EntryCls() const;
  void SetCls(TCls* Value) override;

  TCallNotify OnCall;
  TClsProcEntry Wrapper = nullptr;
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

}  // namespace qor
