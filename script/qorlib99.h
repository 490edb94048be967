#pragma once
// The application object of the scripting layer and the roots of opened objects.
//
// TQORApp keeps the stored script sources, the stack of script names being run and the roots of
// the opened database objects; it runs a named script for a component and opens an object in a
// new root. A root (TQORRoot) holds the master values the object was opened with, its members and
// the forms shown for it; it is a pack (TQORPack), itself a step with a wizard's page events.
// TQORScript adapts stored texts (older class names, conditional blocks, includes) before the
// container reads them, and answers the names a stored form text refers to.

#include <cstdint>
#include <string>
#include <vector>

#include "core/qorcls.h"
#include "script/qorcodes.h"
#include "script/qorty.h"

namespace qor {

class TControl;
class TCustomForm;
class TDataSet;
class TField;
class TItemList;
class TObjList;
class TStringList;
class TStrings;
class TQORRoot;

// ---------------------------------------------------------------------------------------------
// Packs and roots.

class TQORPack : public TY {
  QOR_CLASS(TQORPack, TY)
  explicit TQORPack(TComponent* AOwner) : TY(AOwner) {}
  void BeforeDestruction() override;

  TNotifyEvent AfterBack, AfterNext, BeforeBack, BeforeNext;
  std::int32_t FormIndex = 0;
  TList* Forms = nullptr;  // not owning; created on first use
  TNotifyEvent OnFinal, OnStart;

  virtual void DoFinal();
  virtual void DoStart();

  TCustomForm* FirstForm() const;
  TCustomForm* LastForm() const;
  std::int32_t FormCount() const;
  TCustomForm* GetForm(std::int32_t Index) const;
  std::int32_t IndexOfForm(TCustomForm* Form) const;
  TCustomForm* CurrentForm() const;
  TCustomForm* NextForm(TCustomForm* Form) const;
  TCustomForm* PriorForm(TCustomForm* Form) const;
  // The pack whose form list this one uses: a named pack shares the list of the pack member of
  // its root with the same name.
  TQORPack* SharedPack();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

class TQORRoot : public TQORPack, public IrAppRoot {
  QOR_CLASS(TQORRoot, TQORPack)
  // The owner is not used: the application object owns every root.
  explicit TQORRoot(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  QOR_IINTERFACE_FORWARD(TComponent)
  using TComponent::Name;

  TNotifyEvent AfterReadComponent;
  TYA* Args = nullptr;
  TItemList* Members = nullptr;
  bool MasterListActive = true;

  // Master values.
  TObject* MasterSender() const;
  TPersistent* MasterField() const;
  std::string MasterInfo(std::int32_t Index) const;
  std::string MasterListID() const { return MasterInfo(2); }
  void SetMasterListID(const std::string& V) { SetMasterInfo(2, V); }
  std::string MasterListName() const { return MasterInfo(3); }
  void SetMasterListName(const std::string& V) { SetMasterInfo(3, V); }
  std::string MasterScriptID() const { return MasterInfo(4); }
  std::string MasterListChain() const { return MasterInfo(5); }
  std::string MasterScriptChain() const { return MasterInfo(6); }
  TStrings* MasterLists() const { return FMasterLists; }
  TStrings* MasterScripts() const { return FMasterScripts; }
  // The owner of the master field's dataset, else the application's main form.
  TComponent* Master() const;
  TDataSet* ValuesDataSet() const { return FValuesDataSet; }
  void SetValuesDataSet(TDataSet* Value);
  bool NowChangeNode() const { return FNowChangeNode; }
  void SetNowChangeNode(bool Value);
  TControl* LockedControl() const { return FLockedControl; }

  // IrRunner, IrAppRoot
  void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain,
                    TObject* MasterObject, Variant& Result) override;
  TField* GetMasterField() override;
  TObject* GetMasterSender() override { return MasterSender(); }
  TDataSet* GetValuesDataSet() override { return FValuesDataSet; }
  std::string GetMasterInfo(std::int32_t Index) override { return MasterInfo(Index); }
  TStrings* GetMasterLists() override { return FMasterLists; }
  bool GetMasterListActive() override { return MasterListActive; }

  // Members.
  void AddMember(TComponent* Component);
  void RemoveMember(TComponent* Component);
  TComponent* FindMemberOfClass(TClass Cls) const;
  TComponent* FindMember(const std::string& Name) const;
  TComponent* FindMemberFirst(const std::string& Name) const;
  TComponent* FindMemberOrComponent(TClass Cls, const std::string& Name) const;
  TComponent* FindMemberOfClassName(const std::string& Name) const;

  void LockControl(TControl* Control);
  void UnlockControl(TControl* Control);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetMasterInfo(std::int32_t Index, const std::string& V);
  TStringList* FMasterLists = nullptr;
  TStringList* FMasterScripts = nullptr;
  TDataSet* FValuesDataSet = nullptr;
  TControl* FLockedControl = nullptr;
  bool FNowChangeNode = false;
};

// ---------------------------------------------------------------------------------------------
// The application object.

class TQORApp : public TQORCustomApp, public IrApp, public IRootApp {
  QOR_CLASS(TQORApp, TQORCustomApp)
  explicit TQORApp(TComponent* AOwner);
  void BeforeDestruction() override;
  QOR_IINTERFACE_FORWARD(TComponent)
  using TComponent::Name;

  bool Compiling = false;
  TObjList* Roots = nullptr;          // created with the first root
  TObjList* ScriptSources = nullptr;  // of TScriptDataSet, created with the first source
  TStringList* CallStack = nullptr;
  std::int32_t LastResult = 0;

  TQORRoot* LastRoot() const;
  void SetLastRoot(TQORRoot* Root);
  std::int32_t RootCount() const;
  TQORRoot* GetRoot(std::int32_t Index) const;

  void AddScriptDataSet(TDataSet* DataSet);
  void CompileScripts();
  void CompileText(TStream* Source);
  void RefreshDataSets(const std::string& ListID);
  std::string FindStoredScriptText(const std::string& ObjectID);

  TComponent* DoRunScript(TComponent* Component, const std::string& Name) override;

  // IrRunner, IrApp, IRootApp
  void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain,
                    TObject* MasterObject, Variant& Result) override;
  std::string GetScriptText(const std::string& Name) override;
  TStrings* GetCallStack() override;
  std::int32_t GetLastResult() override { return LastResult; }
  IPtr<IrAppRoot> GetLastRoot() override;
  IPtr<IrAppRoot> GetRootFor(TComponent* Component) override;
  TComponent* RunScript(TComponent* Component, const std::string& Name) override;
  // Made on first use by the data layer's factory; freed with the application object.
  IPtr<IAccessObjects> GetAccessObjects() override;

  // The root of a component (walking its owners; nil: the last root), made the last root.
  TQORRoot* RootFor(TComponent* Component);
  TQORRoot* FindQORRoot(TComponent* Component) { return RootFor(Component); }
  TQORRoot* FindComponentRoot(TComponent* Component) { return RootFor(Component); }
  // As RootFor; TQORError "GetQORRoot = nil" when there is none.
  TQORRoot* GetQORRoot(TComponent* Component);

  // Frees the roots whose last client form went (from the event loop).
  void FreeDoomedRoots();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DoomRoot(TQORRoot* Root);
  std::vector<TWeakRef> FDoomed;
  TControl* FReaper = nullptr;
  std::int32_t FRunDepth = 0;
  std::uint32_t FRootSerial = 0;
  TObject* FAccessObjects = nullptr;
};

// The instance, created on first use (named "QORApp", installed in the root environment and in
// RootAppIntf).
TQORApp* QORApp();
// The instance when it exists; nil otherwise (never creates it).
TQORApp* QORAppOrNil();
// Frees the instance (unit finalisation).
void FreeQORApp();

// The container text of a script composed from the form file Name.DFM and the unit file Name.PAS
// (beside the current folder or the program); empty when neither exists or Name holds "/".
std::string ComposeScriptFromFiles(const std::string& Name);

// The resolver of global names for stored form texts.
TComponent* ResolveGlobalName(const std::string& Name);
// Answers "TEXTSTYLES" for the resolver: the process-wide text styles live with the controls,
// which install it when they make them (nil: the resolver answers nil).
extern TComponent* (*TextStylesHook)();

// ---------------------------------------------------------------------------------------------
// Stored script adaptation.

class TQORScript : public TQORCustomScript {
  QOR_CLASS(TQORScript, TQORCustomScript)
  TQORScript(TQORCustomApp* AApp, TObject* Source) : TQORCustomScript(AApp, Source) {}
  void AdaptText(TStrings* Lines) override;
  TComponent* ResolveName(const std::string& Name, TClass AClass, TComponent* Default) override;
};

// Runs Lines as a stored script for Component: a TQORScript made, run, freed.
void RunScriptObject(TStrings* Lines, TComponent* Component);

// ---------------------------------------------------------------------------------------------
// Module routines on roots.

void AttachToRoot(TComponent* Component);
void DetachFromRoot(TComponent* Component);
TQORRoot* GetQORRoot(TComponent* Component);
TQORRoot* GetQORRootOf(TComponent* Component);
TQORRoot* FindQORRoot(TComponent* Component);
TPersistent* RootMasterField(TComponent* Component);
std::string RootMasterListID(TComponent* Component);
TObject* RootMasterSender(TComponent* Component);
TField* RootMasterDataField(TComponent* Component);
void RunObjScript(TObject* Sender, const std::string& ScriptID, const std::string& ListChain, TObject* MasterObject,
                  Variant& Result);
void AddComponentToList(TList* List, TComponent* Component);
TComponent* FindNamedFromOwners(TComponent* Component, const std::string& Name, TClass Cls);
TComponent* FindNamedFromOwnersT(TComponent* Component, const std::string& Name);
TComponent* FindRootMemberOfClass(TComponent* Component, TClass Cls);

void InitQorLib99Unit();
// Unregisters the resolver and frees the application object.
void DoneQorLib99Unit();

}  // namespace qor
