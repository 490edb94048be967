#pragma once
// Action references: what ties a data module, a frame or a form to the host window's action lists
// and action bar, and to the selection operations (Select, Search, Copy record, Copy content)
// of the data grids it shows.

#include <array>
#include <string>

#include "core/qorcls.h"
#include "core/qorco.h"
#include "platform/classes/lists.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/forms.h"

namespace qor {

class TField;
class TPropControl;
class TQORCustomDBGrid;

// The host window's action lists: their shortcuts work in the window.
struct IXQORActionLists : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{2A22B1DA-58DB-4610-9335-28A2BFDE2078}");
  static constexpr const char* Name = "IXQORActionLists";
  // Adds the list unless it is there already.
  virtual void AddActionList(TCustomActionList* List) = 0;
  virtual void RemoveActionList(TCustomActionList* List) = 0;

 protected:
  ~IXQORActionLists() = default;
};

// The browser frame's tool bar: an action becomes tool-bar and menu items, put into Items.
struct IXQORActionBar : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{B0A8A3E9-23EE-468D-A3B6-82CB305D8C20}");
  static constexpr const char* Name = "IXQORActionBar";
  virtual void UpdateActionItem(TContainedAction* Action, TObjectList* Items) = 0;

 protected:
  ~IXQORActionBar() = default;
};

// The selection contract of a base form.
struct IXQORSelection : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{87D731EA-06E3-488E-B77B-FB75CD399C78}");
  static constexpr const char* Name = "IXQORSelection";
  virtual void Notification(TComponent* AComponent, TOperation Operation) = 0;
  virtual void UpdateActions() = 0;
  virtual void SetSelectionSource(TObject* Source) = 0;
  virtual void ExecuteSelect() = 0;
  virtual void Search() = 0;
  virtual void CopyRecord() = 0;
  virtual void BuildExcel() = 0;
  // 0 search, 1 copy record, 2 select, 3 copy content; nil outside.
  virtual TAction* GetAction(int Index) = 0;

 protected:
  ~IXQORSelection() = default;
};

// Dialog registration slots: a form class and the variable that holds its form, filled by the
// dialog's unit at start-up. While a pair is empty, the operation that needs it does nothing.
extern TClass CalcFormClass;
extern TCustomForm** CalcFormRef;
extern TClass DateFormClass;
extern TCustomForm** DateFormRef;
extern TClass SearchFormClass;
extern TCustomForm** SearchFormRef;

// The path of the shared image list the data grids show their hot images from.
inline constexpr const char* BrowserHotImagesPath = "QORMainDM.BrowserHotImages";
// A grid met on a form or a frame: its entry and row changes report to Enter, its ellipsis
// button to Ellipsis, and it shows the shared hot images (left as they are without that list).
void HookDataGrid(TQORCustomDBGrid* Grid, const TNotifyEvent& Enter, const TNotifyEvent& Ellipsis);

// The references of a data module: its action lists reach the host window and its action bar.
// The owner passes its notifications on (Notification below).
class TXQORRefs : public TCoPersistent {
  QOR_CLASS(TXQORRefs, TCoPersistent)
  TXQORRefs() = default;
  ~TXQORRefs() override;

  virtual void SetOwner(TComponent* AOwner);
  TPersistent* GetOwner() const override;
  TComponent* Owner() const noexcept { return FOwner; }
  TForm* Form() const noexcept { return FForm; }
  IXQORActionLists* ActionLists() const noexcept { return FActionLists.get(); }
  IXQORActionBar* ActionBar() const noexcept { return FActionBar.get(); }
  TObjectList* Items() const noexcept { return FItems; }

  // Each action of the list, in order, onto the action bar (only with both host interfaces).
  void RegisterActions(TCustomActionList* List);
  void UnregisterActions(TCustomActionList* List);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Releases a held interface whose implementing component is AComponent.
  template <class I>
  static void ReleaseIf(IPtr<I>& Intf, TComponent* AComponent);
  // Registers for the free notification of the component behind a held interface.
  void HearRemovalOf(IInterface* Intf);

 private:
  TComponent* FOwner = nullptr;
  TForm* FForm = nullptr;
  TObjectList* FItems = nullptr;
  IPtr<IXQORActionLists> FActionLists;
  IPtr<IXQORActionBar> FActionBar;
};

// A frame's references: also the nearest selection above the frame, which its grids report to.
class TXQORFrameRefs : public TXQORRefs {
  QOR_CLASS(TXQORFrameRefs, TXQORRefs)
  TXQORFrameRefs() = default;
  void SetOwner(TComponent* AOwner) override;
  IXQORSelection* Selection() const noexcept { return FSelection.get(); }
  // The client window (a browser frame) above the owner, or nil.
  IXQORClientForm* ClientForm() const noexcept { return FClientForm.get(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // A frame's grid gestures, passed on to the selection while there is one: the ellipsis selects,
  // the search and copy-record gestures run the selection's search and record copy, and a
  // control that gains the focus becomes the selection's source.
  void DBGridEllipsisClick(TObject* Sender);
  void DBGridSearchClick(TObject* Sender);
  void DBGridCopyRecClick(TObject* Sender);
  void SelectionChanged(TObject* Sender);

 private:
  // The grids' events, passed on to the selection while there is one.
  void GridEntered(TObject* Sender);
  void GridEllipsisClick(TObject* Sender);
  IPtr<IXQORSelection> FSelection;
  IPtr<IXQORClientForm> FClientForm;
};

// How Select fills the field under the cursor.
enum class TSelectHandler : std::uint8_t { None, FromList, Number, Date, FilePath };

// A base form's references: its Select, Search, Copy record and Copy content actions.
class TXQORFormRefs : public TCoInterfacedObject, public IXQORSelection {
  QOR_CLASS(TXQORFormRefs, TCoInterfacedObject)
  TXQORFormRefs() = default;
  ~TXQORFormRefs() override;

  // Finds the actions by name: the first three must exist and be TAction (else CheckClass
  // raises); "CopyContAction" is optional.
  void SetOwner(TCustomForm* AForm);
  TCustomForm* OwnerForm() const noexcept { return FForm; }
  TComponent* SelectionSource() const noexcept { return FSelectionSource; }
  TPropControl* PropControl() const noexcept { return FPropControl; }

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void UpdateActions() override;
  void SetSelectionSource(TObject* Source) override;
  void ExecuteSelect() override;
  // The search form over the active grid's dataset.
  void Search() override;
  // A new record copied from the current one, in the active grid (editable, over a list).
  void CopyRecord() override;
  void BuildExcel() override {}
  TAction* GetAction(int Index) override;

  // The Select handler a column's field gets: its property control's link, then the field's type
  // and name; Control may be nil.
  static TSelectHandler ChooseSelectHandler(TField* ColumnField, TPropControl* Control);
  // Binds Select to the handler of the grid's current column (through the property control of
  // its field, or of a lookup field's last key field); False when none applies.
  bool BindSelect(TQORCustomDBGrid* Grid);
  // The file dialog's filter index for a file name: 1 .xls, 2 .doc, 3 anything else.
  static int FileFilterIndex(const std::string& FileName);

  // The handlers Select runs (Sender: the action).
  // The list's selection script, along the chain of links while values are chosen.
  void SelectFromList(TObject* Sender);
  // The calculator and the calendar with the field's value.
  void SelectNumber(TObject* Sender);
  void SelectDate(TObject* Sender);
  void SelectFilePath(TObject* Sender);

 protected:
  QOR_IINTERFACE_FORWARD(TCoInterfacedObject)

 private:
  void GridEntered(TObject* Sender) { SetSelectionSource(Sender); }
  void GridEllipsisClick(TObject*) { ExecuteSelect(); }
  // The selection source as a data grid whose current column is not read-only, else nil.
  TQORCustomDBGrid* EditableSource();
  // The form's active control as a data grid over a dataset, else nil.
  TQORCustomDBGrid* ActiveDataGrid() const;
  // The calculator or the calendar over the field's value (the calendar's arguments end in False).
  void SelectThroughDialog(TClass FormClass, TCustomForm** FormRef, const Variant& Value, bool WithFalse);
  void ClearSelection();
  // Points the property control (nil clears it) at Control with free notification.
  void SetPropControl(TPropControl* Control);
  void Link(TComponent* C, TComponent*& Slot, TComponent* Value);
  TCustomForm* FForm = nullptr;
  TComponent* FSelectionSource = nullptr;
  TPropControl* FPropControl = nullptr;
  TComponent* FPropComponent = nullptr;  // the component the property control is bound to
  std::array<TAction*, 4> FActions{};
};

class TXQORFormXRefs : public TXQORFormRefs {
  QOR_CLASS(TXQORFormXRefs, TXQORFormRefs)
  TXQORFormXRefs() = default;
};

void InitQorRefsUnit();

}  // namespace qor
