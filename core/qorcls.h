#pragma once
// The root environment and the contracts through which the subsystems meet without knowing each
// other's classes: the script engine's model and root, the application and its object roots, the
// program parameters, the main window's services and modes, and the data layer's registries.
// Also the packing of objects and method pointers into Variants, the script open arrays, the
// database kind of the connection and the user flags.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/classes/object.h"
#include "platform/rtl/tvarrec.h"
#include "platform/rtl/variant.h"

namespace qor {

class TComponent;
class TStream;
class TStrings;
class TList;
class TDataSet;
class TField;

// ---------------------------------------------------------------------------------------------
// Native routine shapes of the script engine.

// A plain routine bound to scripts: the bound object (nil for a global routine), the arguments
// (which it may change: by-reference arguments depend on it) with the index of the last one, and
// the result.
using TClsProcEntry = void (*)(TObject* Slf, Variant* Args, std::int32_t ArgsHigh, Variant& Result);

// Call-style handler: function (Slf: object; var S: array of Variant): Variant of object.
struct TCallNotify : TEvent<Variant(TObject*, std::span<Variant>)> {
  using TEvent::TEvent;
};
// function (Slf: object): Variant of object.
struct TGetValueNotify : TEvent<Variant(TObject*)> {
  using TEvent::TEvent;
};
// procedure (Slf: object; Value: Variant) of object.
struct TSetValueNotify : TEvent<void(TObject*, Variant)> {
  using TEvent::TEvent;
};

// ---------------------------------------------------------------------------------------------
// Script model.

struct ICompItem : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{AA88A35B-9732-4B25-AF51-AA33EB6DA649}");
  static constexpr const char* Name = "ICompItem";
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& Value) = 0;

 protected:
  ~ICompItem() = default;
};

struct IComp : ICompItem {
  static constexpr TGUID IID = TGUID::Parse("{39781409-5254-460D-A33B-68063005A73A}");
  static constexpr const char* Name = "IComp";
  virtual bool ItemExists(const std::string& Name) = 0;

 protected:
  ~IComp() = default;
};

// Declared with IComp's GUID: a query for IComp on a class scope may answer this table, which
// begins with IComp's methods.
struct ICls : IComp {
  static constexpr TGUID IID = IComp::IID;
  static constexpr const char* Name = "ICls";
  virtual void AddCallProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                               IPtr<ICompItem>& Item) = 0;
  virtual void AddNotifyProperty(const std::string& Name, const TGetValueNotify& Getter,
                                 const TSetValueNotify& Setter, IPtr<ICompItem>& Item) = 0;

 protected:
  ~ICls() = default;
};

struct IEntryItem : ICompItem {
  static constexpr TGUID IID = TGUID::Parse("{73C640A1-0364-4699-A57E-0EB21E4375F3}");
  static constexpr const char* Name = "IEntryItem";
  virtual void Call(TObject* Instance, std::span<Variant> Args, Variant& Result) = 0;

 protected:
  ~IEntryItem() = default;
};

struct IConstArrayItem : ICompItem {
  static constexpr TGUID IID = TGUID::Parse("{C86987F6-09F9-4680-BB4A-543C4D49DC28}");
  static constexpr const char* Name = "IConstArrayItem";
  virtual std::int32_t GetDimCount() = 0;
  virtual void GetValue(TObject* Instance, std::span<const Variant> Indexes, Variant& Value) = 0;

 protected:
  ~IConstArrayItem() = default;
};

struct IVarArrayItem : IConstArrayItem {
  static constexpr TGUID IID = TGUID::Parse("{EFA96A39-1A3C-424E-9EC3-8A17BE138126}");
  static constexpr const char* Name = "IVarArrayItem";
  virtual void SetValue(TObject* Instance, std::span<const Variant> Indexes, const Variant& Value) = 0;

 protected:
  ~IVarArrayItem() = default;
};

class TComp;  // the script model's component item (engine issue)

// The script engine's root: the single entry for registrations and for compiling and running.
// Slot order is part of the contract.
struct IClsRoot : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{7E07796A-5F51-4C0A-875B-F09EB988DDEA}");
  static constexpr const char* Name = "IClsRoot";
  virtual void GetClassItem(TClass AClass, IPtr<IComp>& Cls) = 0;
  virtual void AddConstCore(TComp* Owner, const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) = 0;
  virtual void AddConst(const std::string& Name, const Variant& Value, IPtr<ICompItem>& Item) = 0;
  virtual void AddProc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
                       IPtr<IEntryItem>& Item) = 0;
  virtual void AddFunc(const std::string& Name, TClsProcEntry Wrapper, std::span<const std::uint8_t> ArgCodes,
                       IPtr<IEntryItem>& Item) = 0;
  virtual void AddProperty(const std::string& Name, TClsProcEntry Getter, TClsProcEntry Setter,
                           IPtr<ICompItem>& Item) = 0;
  virtual void AddArrayProperty(const std::string& Name, std::int32_t DimCount, TClsProcEntry Getter,
                                TClsProcEntry Setter, IPtr<ICompItem>& Item) = 0;
  virtual void AddObjProc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                          IPtr<IEntryItem>& Item) = 0;
  virtual void AddObjFunc(const std::string& Name, const TCallNotify& Handler, std::span<const std::uint8_t> ArgCodes,
                          IPtr<IEntryItem>& Item) = 0;
  virtual void AddObjProperty(const std::string& Name, const TCallNotify& Getter, const TCallNotify& Setter,
                              IPtr<ICompItem>& Item) = 0;
  virtual void AddObjArrayProperty(const std::string& Name, std::int32_t DimCount, const TCallNotify& Getter,
                                   const TCallNotify& Setter, IPtr<ICompItem>& Item) = 0;
  virtual void CompileProgram(TStream* Source, std::string& Msg) = 0;
  // The pending-event holder.
  virtual TObject* AddPendingEvent(TObject* Instance, const std::string& MethodName) = 0;
  virtual void BindEvents(TStrings* Code, TComponent* Instance, bool BindNow, const std::string& CodeTag,
                          std::string& Msg) = 0;
  virtual void DeclareComponents(TComponent* Instance) = 0;
  virtual void FindClass(const std::string& Name, IPtr<IComp>& Cls) = 0;
  virtual void DeclareClass(IComp* Parent, const std::string& Name, IPtr<IComp>& Cls) = 0;
  virtual void CompileEntry(TObject* Instance, const std::string& Text, IPtr<IEntryItem>& Entry) = 0;
  virtual void Execute(TObject* Instance, const std::string& Text, Variant& Result) = 0;
  virtual void Evaluate(const std::string& Expr, Variant& Result) = 0;
  virtual void GetDispatch(TObject* Obj, IPtr<IDispatch>& Disp) = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void AddProcOverload(const std::string& Name, TClsProcEntry Wrapper, IPtr<IEntryItem>& Item) = 0;
  virtual void AddObjProcOverload(const std::string& Name, const TCallNotify& Handler, IPtr<IEntryItem>& Item) = 0;
  // PackageClass: a class of event package.
  virtual void RegisterEventPackage(TClass PackageClass) = 0;
  virtual TClass GetNativeClass(const std::string& Name) = 0;

 protected:
  ~IClsRoot() = default;
};

// ---------------------------------------------------------------------------------------------
// Application and object roots.

struct IrAppRoot;

struct IrRunner : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{A02B3D4B-9491-4406-B2B5-748B2D511A8E}");
  static constexpr const char* Name = "IrRunner";
  virtual void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain,
                            TObject* MasterObject, Variant& Result) = 0;

 protected:
  ~IrRunner() = default;
};

struct IrApp : IrRunner {
  static constexpr TGUID IID = TGUID::Parse("{BE39E7EE-87AC-457D-89EC-7F0454552521}");
  static constexpr const char* Name = "IrApp";
  virtual std::string GetScriptText(const std::string& Name) = 0;
  virtual TStrings* GetCallStack() = 0;
  virtual std::int32_t GetLastResult() = 0;
  virtual IPtr<IrAppRoot> GetLastRoot() = 0;
  virtual IPtr<IrAppRoot> GetRootFor(TComponent* Component) = 0;
  virtual TComponent* RunScript(TComponent* Component, const std::string& Name) = 0;

 protected:
  ~IrApp() = default;
};

struct IrAppRoot : IrRunner {
  static constexpr TGUID IID = TGUID::Parse("{3EB10346-2AE5-4D71-8A55-BF86E23398C3}");
  static constexpr const char* Name = "IrAppRoot";
  virtual TField* GetMasterField() = 0;
  virtual TObject* GetMasterSender() = 0;
  virtual TDataSet* GetValuesDataSet() = 0;
  virtual std::string GetMasterInfo(std::int32_t Index) = 0;
  virtual TStrings* GetMasterLists() = 0;
  virtual bool GetMasterListActive() = 0;

 protected:
  ~IrAppRoot() = default;
};

// Program parameters (reference-counted: the one counted interface of the environment).
struct IrParams : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{C5284D37-B701-4314-B46E-ACE86DD6306F}");
  static constexpr const char* Name = "IrParams";
  virtual std::string ReadString(const std::string& Section, const std::string& Name, const std::string& Default) = 0;
  virtual std::string GetValue(const std::string& Name) = 0;
  virtual std::int32_t ReadInteger(const std::string& Section, const std::string& Name, std::int32_t Default) = 0;

 protected:
  ~IrParams() = default;
};

// ---------------------------------------------------------------------------------------------
// Main window and its modes.

struct IrActionCtrl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{7EE652CE-72F9-44D9-8197-DC266D66A927}");
  static constexpr const char* Name = "IrActionCtrl";
  virtual bool GetActive() = 0;
  virtual bool TurnOff() = 0;
  virtual bool TurnOn() = 0;
  virtual void SetShown(bool Value) = 0;

 protected:
  ~IrActionCtrl() = default;
};

struct IrTrnCtrl : IrActionCtrl {
  static constexpr TGUID IID = TGUID::Parse("{665D75A0-9DCB-4B8D-B5DE-29572C5D1272}");
  static constexpr const char* Name = "IrTrnCtrl";
  // True when nothing is left to commit (roll back) afterwards.
  virtual bool Commit() = 0;
  virtual bool Rollback() = 0;
  virtual void SetInTransaction(bool Value) = 0;

 protected:
  ~IrTrnCtrl() = default;
};

struct IrVerCtrl : IrActionCtrl {
  static constexpr TGUID IID = TGUID::Parse("{B0902CD1-5DDE-43BE-AF57-6EE85CE6B891}");
  static constexpr const char* Name = "IrVerCtrl";

 protected:
  ~IrVerCtrl() = default;
};

// A marker for a settings panel.
struct IrSetupFr : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{B292E6D1-10F5-4FDC-BBAC-A8C462C8A7E2}");
  static constexpr const char* Name = "IrSetupFr";

 protected:
  ~IrSetupFr() = default;
};

struct IrMainF : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{9F5C2520-0BF5-4B2E-ADEB-A48BEF28E5A2}");
  static constexpr const char* Name = "IrMainF";
  virtual void SetSetupPanel(IrSetupFr* Panel) = 0;
  virtual void ClearSetupPanel(IrSetupFr* Panel) = 0;
  virtual bool HasSetupPanel() = 0;
  virtual IPtr<IrSetupFr> GetSetupPanel() = 0;
  virtual IPtr<IrSetupFr> RequireSetupPanel() = 0;
  virtual TComponent* GetActiveWindow() = 0;
  virtual TComponent* GetLinkedComponent() = 0;
  virtual void SetLinkedComponent(TComponent* Component) = 0;

 protected:
  ~IrMainF() = default;
};

struct IrStatusPanel : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{93AE2A81-9E40-4EFE-ACDB-235C6461DB96}");
  static constexpr const char* Name = "IrStatusPanel";
  virtual std::int32_t GetPanelCount() = 0;
  virtual std::string GetPanelText(std::int32_t Index) = 0;
  virtual void SetPanelText(std::int32_t Index, const std::string& Text) = 0;
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& Text) = 0;

 protected:
  ~IrStatusPanel() = default;
};

struct IrMultiSelect : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{B61434A7-64F6-452F-BACE-DFE87DF7FB79}");
  static constexpr const char* Name = "IrMultiSelect";
  // The keys of the selected rows as text.
  virtual void GetSelectedText(std::string& Text) = 0;
  virtual void ClearSelection() = 0;

 protected:
  ~IrMultiSelect() = default;
};

// ---------------------------------------------------------------------------------------------
// Data-layer contracts the environment holds or that core code asks for. Their GUIDs are fixed
// here; the data layer completes the methods its own Parts give signatures for.

struct IrPropDesc;

// An entry of the data dictionary (a list, a menu entry) answers its key.
struct IrEntryDesc : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{735EFFDC-2FCE-4FCF-8442-4210405DDFDD}");
  static constexpr const char* Name = "IrEntryDesc";
  virtual std::string GetKey() = 0;

 protected:
  ~IrEntryDesc() = default;
};

struct IrListDesc : IrEntryDesc {
  static constexpr TGUID IID = TGUID::Parse("{F29F4917-2317-49BC-9312-2DBD01F00F5D}");
  static constexpr const char* Name = "IrListDesc";
  virtual std::int32_t GetListTag() = 0;
  virtual std::int32_t GetPropCount() = 0;
  // The field description at Index, nil out of range.
  virtual IPtr<IrPropDesc> GetProp(std::int32_t Index) = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetCaption() = 0;
  virtual bool HasCaption() = 0;

 protected:
  ~IrListDesc() = default;
};

struct IrLists : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{1FA8BD3B-F5E0-4807-AEB1-8C61167A383E}");
  static constexpr const char* Name = "IrLists";
  // The list description of that name, nil when absent.
  virtual IPtr<IrListDesc> GetList(const std::string& Name) = 0;
  virtual void ListsChanged() = 0;

 protected:
  ~IrLists() = default;
};

struct IrAliases : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{016AE4F8-ADEE-4E94-B43A-60C26DBE5F98}");
  static constexpr const char* Name = "IrAliases";
  virtual void RollbackAll() = 0;

 protected:
  ~IrAliases() = default;
};

struct IrDataSets : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{2F4338B0-4EAC-4B83-A204-55987B82481F}");
  static constexpr const char* Name = "IrDataSets";
  virtual TDataSet* CreateDataSet(std::int32_t Kind, TComponent* Owner) = 0;

 protected:
  ~IrDataSets() = default;
};

struct ITransactionControl : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{4D11957D-7E6A-48CE-9542-A37D7A3DDD14}");
  static constexpr const char* Name = "ITransactionControl";
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

 protected:
  ~ITransactionControl() = default;
};

// Never queried, only inherited (no GUID).
struct IrFieldList : IInterface {
  static constexpr TGUID IID = TGUID{};
  static constexpr const char* Name = "IrFieldList";
  virtual TField* FieldByName(const std::string& FieldName) = 0;  // raises when absent
  virtual TField* FindField(const std::string& FieldName) = 0;

 protected:
  ~IrFieldList() = default;
};

// The binding of a dataset to a list description. Script code (the dataset steps) reaches the
// defaults and the record-copy bracket through it without linking the data layer.
struct IrListControl : IrFieldList {
  static constexpr TGUID IID = TGUID::Parse("{A858AB83-506B-442B-B931-A6545ED3650F}");
  static constexpr const char* Name = "IrListControl";
  // Nil when no description is bound.
  virtual IPtr<IrListDesc> GetListDesc() = 0;
  // The object passed with the last scroll event.
  virtual TObject* GetEventInfo() = 0;
  virtual void SetLinkedComponent(TComponent* Component) = 0;
  // Default values of the named fields ("*": every field).
  virtual void SetDefaults(const std::string& FieldNames) = 0;
  virtual bool HasListDesc() = 0;
  virtual void AppendCopy() = 0;
  virtual void InsertCopy() = 0;
  virtual TObject* GetEventInfo2() = 0;
  // A data event of the dataset by its number in the framework's numbering.
  virtual void ListEvent(std::int32_t Event, std::intptr_t Info) = 0;

 protected:
  ~IrListControl() = default;
};

// One method table with IrListControl, so it answers under the same identifier.
struct IListControl : IrListControl {
  static constexpr TGUID IID = IrListControl::IID;
  static constexpr const char* Name = "IListControl";
  // The list control object and its bound list description (nil while unbound).
  virtual TObject* GetListControl() = 0;
  virtual TObject* GetListDescObject() = 0;

 protected:
  ~IListControl() = default;
};

// The user's rights on controls: entries by form, identifier (a prefix), operation and control
// kind; a missing entry grants.
struct IAccessObjects : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{853AAE6B-7983-4889-9520-B3BCCF5D9ED8}");
  static constexpr const char* Name = "IAccessObjects";
  virtual TObject* FindAccess(TComponent* Component, const std::string& Ident, std::int32_t Operation) = 0;
  virtual bool IsGranted(TComponent* Component, const std::string& Ident, std::int32_t Operation) = 0;
  virtual TObject* FindByKey(TObject* Entry, const std::string& Ident, std::int32_t Operation) = 0;
  virtual bool IsGrantedInContainer(TComponent* Component, const std::string& Ident, std::int32_t Operation) = 0;
  virtual bool IsGrantedByName(const std::string& ContainerIdent, const std::string& Ident, std::int32_t Operation,
                               std::int32_t TypeCode) = 0;

 protected:
  ~IAccessObjects() = default;
};

struct IRootApp : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{1F261816-5F42-422D-B99C-EFB901AB386A}");
  static constexpr const char* Name = "IRootApp";
  virtual IPtr<IAccessObjects> GetAccessObjects() = 0;

 protected:
  ~IRootApp() = default;
};

// The application object as IRootApp, which the access-controlled controls read; the application
// object sets it, the data layer's finalisation clears it.
extern IPtr<IRootApp> RootAppIntf;
// Makes the application object's list of access entries (owned by the caller); the data layer
// installs it. Nil: the application object has none.
using TAccessObjectsFactory = TObject* (*)();
extern TAccessObjectsFactory AccessObjectsFactory;

class TRootEnv;

// A client form of the shell (a frame showing a database object): what stored scripts and the
// access checks ask of it.
struct IXQORClientForm : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6C1E9A52-3B7D-4F80-9A2E-5D0C8B71F4A3}");
  static constexpr const char* Name = "IXQORClientForm";
  virtual TRootEnv* GetRootEnv() = 0;
  virtual void HostHook1() = 0;
  virtual void HostHook2() = 0;
  virtual void HostHook3() = 0;
  virtual void HostHook4() = 0;
  virtual std::int64_t GetObjectID() = 0;
  virtual std::string GetObjectIdent() = 0;
  virtual void RefreshView() = 0;
  virtual void RebuildTree() = 0;

 protected:
  ~IXQORClientForm() = default;
};

// ---------------------------------------------------------------------------------------------
// The root environment: one per process, holding the shared services. It only stores, hands out
// and clears these references.

class TRootEnv : public TObject {
  QOR_CLASS(TRootEnv, TObject)
  TRootEnv();
  ~TRootEnv() override;

  // Attaches Env unless it already has a master.
  virtual void Attach(TRootEnv* Env);
  TRootEnv* GetEnv(std::int32_t Index) const;  // nil out of range
  std::int32_t EnvCount() const;

  // The first engine root stays while it is installed; nil empties the three engine slots.
  void SetClsRoot(IClsRoot* AClsRoot);
  void SetDataSets(IrDataSets* ADataSets);

  // Back the StatusText property of data modules and action frames: reading gives one blank;
  // a text written goes to StatusTextReceiver when one is installed.
  std::string GetStatusText() const { return " "; }
  void SetStatusText(const std::string& Text);

  TRootEnv* Root;
  TRootEnv* Master = nullptr;
  TList* Envs;  // owned; the environments in it are not
  IPtr<IClsRoot> ClsRoot;
  IPtr<IDispatch> ClsRootDispatch;
  Variant ClsRootVariant;
  IPtr<IrParams> Params;
  IPtr<IrMainF> MainF;
  IPtr<IrApp> App;
  IPtr<IrLists> Lists;
  IPtr<IrTrnCtrl> TrnCtrl;
  IPtr<IrVerCtrl> VerCtrl;
  IPtr<IrAliases> Aliases;
  IPtr<IrDataSets> DataSets;
};

// The plain twins of GetStatusText/SetStatusText.
std::string GetStatusText();
void SetStatusText(const std::string& Text);
// Where status texts are shown: the shell's main window installs itself (its SetText) and removes
// itself as it goes; nil: a status text goes nowhere.
extern IrStatusPanel* StatusTextReceiver;

extern TRootEnv* RootEnv;
extern bool OwnsRootEnv;

// ---------------------------------------------------------------------------------------------
// Objects and method pointers in Variants. A packed object reads as an integer Variant and a packed
// method as a double one, but only a value packed from an object (a method) unpacks back to one:
// a number a script makes up gives nil.

using TObjectToVariantProc = void (*)(TObject* Obj, Variant& V);
using TVariantToObjectFunc = TObject* (*)(const Variant& V);
using TMethodToVariantProc = void (*)(const TMethod& M, Variant& V);
using TVariantToMethodProc = void (*)(const Variant& V, TMethod& M);

extern TObjectToVariantProc ObjectToVariantHook;
extern TVariantToObjectFunc VariantToObjectHook;
extern TMethodToVariantProc MethodToVariantHook;
extern TVariantToMethodProc VariantToMethodHook;

void DefaultObjectToVariant(TObject* Obj, Variant& V);
TObject* DefaultVariantToObject(const Variant& V);
void DefaultMethodToVariant(const TMethod& M, Variant& V);
void DefaultVariantToMethod(const Variant& V, TMethod& M);

void ObjectToVariant(TObject* Obj, Variant& V);
// The list items handed to scripts are objects too.
void PointerToVariant(TObject* P, Variant& V);
TObject* VariantToObject(const Variant& V);
void MethodToVariant(const TMethod& M, Variant& V);
void VariantToMethod(const Variant& V, TMethod& M);

// Script open arrays: one Variant array whose element 0 holds the count n and elements 1..n the
// values. Args receives n entries of kind vtVariant, each pointing at a heap copy that
// FreeConstArray releases. More values than Args holds raise EInvalidArgument, before anything is
// written.
void VariantToConstArray(const Variant& V, std::span<TVarRec> Args, std::int32_t& Count);
// The count n of a counted open array, checked before any value is read: EInvalidArgument naming
// Routine when V is no one-dimensional array, holds no count, or n is negative, beyond its
// elements or beyond Capacity.
std::int32_t CountOfOpenArray(const Variant& V, const char* Routine, std::size_t Capacity = std::size_t(-1));
void FreeConstArray(std::span<TVarRec> Args, std::int32_t Count);
void VariantToStringArray(const Variant& V, std::span<std::string> Strs, std::int32_t& Count);

// ---------------------------------------------------------------------------------------------
// Database kind of the current connection; the ordinal is the dialect number.
enum TDBKind : std::uint8_t { dbkUnknown = 0, dbkMSS = 1, dbkORA = 2, dbkPGS = 3 };

struct TDBConnInfo {
  TDBKind Kind = dbkUnknown;
  std::int32_t ServerVersion = 10;  // the major version of an Oracle server
  bool IsODBC = true;               // through the "MSDASQL" provider
  bool IsOLEDB = false;             // through the "SQLOLEDB" provider
};
extern TDBConnInfo DBConnInfo;

// Reads the kind and the provider flags from a connection text; answers whether the kind was (or
// now is) Oracle. An empty text changes nothing.
bool DetectDBKind(const std::string& ConnStr);
bool IsOracle();

// Whether the program works through a remote application server. The data layer answers it
// (through the hook it installs at start-up); without the data layer it is False.
using TAppServerModeFunc = bool (*)();
extern TAppServerModeFunc NonLocalAppServerModeHook;
bool NonLocalAppServerMode();

// The logged-in user has administrator rights / is the built-in administrator. Both start False:
// nothing is granted before the login sets them.
extern bool IsAdmin;
extern bool IsBuiltInUser;

// ---------------------------------------------------------------------------------------------
// Registration facade: forwarders to the engine root held in RootEnv. Without an engine root the
// registrations raise EInvalidOperation "<routine>('<name>'): no script engine root is installed";
// RegisterRootClass(es) registers nothing and answers nil, and the lookups answer nil.

IPtr<IComp> RegisterRootClass(TClass Cls);
void RegisterRootClasses(std::span<const TClass> Classes);
void RegisterRootClasses(std::initializer_list<TClass> Classes);
IPtr<ICompItem> RegisterScriptConst(const std::string& Name, Variant Value);
IPtr<IEntryItem> RegisterScriptProc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::initializer_list<std::uint8_t> ArgCodes);
IPtr<IEntryItem> RegisterScriptFunc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::initializer_list<std::uint8_t> ArgCodes);
// The same for codes held in a table.
IPtr<IEntryItem> RegisterScriptProc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::span<const std::uint8_t> ArgCodes);
IPtr<IEntryItem> RegisterScriptFunc(const std::string& Name, TClsProcEntry Wrapper,
                                    std::span<const std::uint8_t> ArgCodes);
IPtr<ICompItem> RegisterScriptProperty(const std::string& Name, TClsProcEntry Getter, TClsProcEntry Setter);
IPtr<ICompItem> RegisterScriptArrayProperty(const std::string& Name, std::int32_t IndexCount, TClsProcEntry Getter,
                                            TClsProcEntry Setter);
IPtr<IEntryItem> RegisterScriptObjProc(const std::string& Name, const TCallNotify& Handler,
                                       std::initializer_list<std::uint8_t> ArgCodes);
IPtr<IEntryItem> RegisterScriptObjFunc(const std::string& Name, const TCallNotify& Handler,
                                       std::initializer_list<std::uint8_t> ArgCodes);
IPtr<ICompItem> RegisterScriptObjProperty(const std::string& Name, const TCallNotify& Getter,
                                          const TCallNotify& Setter);
IPtr<ICompItem> RegisterScriptObjArrayProperty(const std::string& Name, std::int32_t IndexCount,
                                               const TCallNotify& Getter, const TCallNotify& Setter);
IPtr<IComp> FindRootClass(const std::string& Name);
IPtr<IComp> DeclareRootClass(IComp* Parent, const std::string& Name);
void RegisterEventPackage(TClass PackageClass);
// A registered item's help text; a registration that returned no item takes none.
void SetItemCaption(ICompItem* Item, const std::string& Caption);
template <class T>
void SetItemCaption(const IPtr<T>& Item, const std::string& Caption) {
  SetItemCaption(static_cast<ICompItem*>(Item.get()), Caption);
}
TClass GetRootNativeClass(const std::string& Name);

// ---------------------------------------------------------------------------------------------
// Unit start-up (after InitQorRootPtrUnit): Null converts quietly, the default packing hooks, and
// the root environment (the host's when one is installed). DoneQorClsUnit frees an own one.
void InitQorClsUnit();
void DoneQorClsUnit();

}  // namespace qor
