#pragma once
// The object data module: binds one opened business object to the screen. Its object dataset's
// current record names the object's list, the stored script that builds its form and the stored
// panel script; when those change, the stored panels and the form are loaded anew into the client
// control through the application's script runner. Flags of the object's data drive the delete,
// edit and insert actions of its data source.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/qoradm.h"
#include "shell/qormainf.h"

namespace qor {

class TCustomForm;
class TDataSet;
class TField;
class TQORDataSource;
class TSplitterPanel;
class TWinControl;

// WM_QOR_UPDATECLIENTS (shell/qormainf.h) is posted to the form that owns an object module's
// client control: WParam the module, LParam the dataset whose record changed. At most one waits
// for a form.
// Sent to the main window after an object opened a window of its own; nobody handles it.
constexpr std::uint32_t WM_QOR_OBJWINDOWOPENED = 22384;

// The three identifiers that decide what an object's view shows.
struct TObjectIDs {
  std::string ListID, PanelScriptID, ScriptID;
  bool operator==(const TObjectIDs&) const = default;
};

class TObjDM : public TActionDM {
  QOR_CLASS(TObjDM, TActionDM)
  using TActionDM::TActionDM;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TQORDataSource* ObjDS = nullptr;
  TAction* ObjDA = nullptr;
  TAction* ObjEA = nullptr;
  TAction* ObjIA = nullptr;
  TAction* ViewClientAction = nullptr;

  TDataSet* ObjTable() const noexcept { return FObjTable; }
  // Replaces the object dataset (nil forgets it) with free notification.
  void SetObjTable(TDataSet* Value);
  TWinControl* ClientControl() const noexcept { return FClient; }
  void SetClientControl(TWinControl* Control);
  void SetParentComponent(TComponent* Value) override;
  // The form that holds the client control (nil without one).
  TCustomForm* OwningForm();
  TSplitterPanel* PanelHost() const noexcept { return FPanelHost; }
  // The identifiers of the view now shown.
  const TObjectIDs& CurrentIDs() const noexcept { return FCurrent; }
  const std::string& PanelScriptID() const noexcept { return FCurrent.PanelScriptID; }
  int UpdateDepth() const noexcept { return FUpdateDepth; }

  // The identifiers of DataSet's current record; the list only while the view is shown or an
  // update is open.
  TObjectIDs ReadObjectIDs(TDataSet* DataSet) const;
  // Brings the view in step with DataSet's current record; with Refresh false only answers
  // whether a view would be built.
  bool UpdateClients(TDataSet* DataSet, bool Refresh);
  // Makes DataSet's linked controls repaint from the data.
  virtual void RefreshDataSetControls(TDataSet* DataSet);
  // Wizards bracket their steps with these.
  void BeginViewUpdate();
  void EndViewUpdate();

  // Event handlers (published).
  void ObjTableAfterOpen(TDataSet* DataSet);
  // An object dataset bound by list alone (a form text in a root names no parameters) calls its
  // procedure with the list's parameter text, as every list dataset made in code does.
  void ObjTableBeforeOpen(TDataSet* DataSet);
  void ViewClientActionExecute(TObject* Sender);
  void ObjDAUpdate(TObject* Sender);
  void ObjEAUpdate(TObject* Sender);
  void ObjIAUpdate(TObject* Sender);
  void ObjActionExecute(TObject*) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // UpdateClients for the module's own dataset.
  void UpdateOwnClients();
  // The view the content is shown in: the first windowed control owning the client control.
  TWinControl* ClientView() const;

 private:
  // A permission field: looked up once, "none" remembered.
  struct TPermission {
    TField* Field = nullptr;
    bool Looked = false;
  };
  void UpdatePermission(TObject* Sender, TPermission& P, const char* Name, bool FromMaster);
  void Link(TComponent*& Slot, TComponent* Value);
  TDataSet* FObjTable = nullptr;
  TWinControl* FClient = nullptr;
  TCustomForm* FForm = nullptr;
  TSplitterPanel* FPanelHost = nullptr;
  TObjectIDs FCurrent;
  // What the object's form script made in the root (its object module over the object's list):
  // it goes with the view, as the components of the form host do.
  std::vector<TComponent*> FFormParts;
  void FreeFormParts();
  // Whether this module builds the view beside its tree or card itself.
  bool ManagesView() const;
  // Takes the view shown away before another is built (HasForm, HasPanel: what comes): the panel
  // host's and the form host's components and the form's parts go; the client control's other
  // controls show unless a panel comes; a named form host hides unless a form comes, the panel host
  // when neither does. Answers the form host (nil without one).
  TComponent* ClearView(bool HasForm, bool HasPanel);
  TPermission FDA, FEA, FIA;
  int FUpdateDepth = 0;
  // The window each own-window script opened for an object (the form of the root the script
  // made), while it lives: a second click on that object brings it forward instead of opening
  // another; another object with the same script gets a window of its own.
  std::vector<std::pair<std::string, TWeakRef>> FOwnWindows;
  // The script and the object of DataSet's current record (its "ID"; records without one share).
  static std::string OwnWindowKey(TDataSet* DataSet, const std::string& ScriptID);
  // True when the window of that key was there and is brought forward.
  bool ShowOwnWindow(const std::string& Key);
};

void InitQorObjDMUnit();

}  // namespace qor
