#pragma once
// The root of every window of the system: its action list, main menu and pop-up menu with the
// run-time inspector's entries and the switch that shows every field of the window's data grids.

#include "platform/widgets/actions.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"

namespace qor {

// The inspector's window class, filled by the inspector's unit; while it is empty (or not yet
// registered by name) the designer entries do nothing.
extern TClass DesignerFormClass;
// DesignerFormClass, else the class registered as "TQORDesignerForm".
TClass FindDesignerFormClass();
// The run-time inspector on an object (its published "Target"), captioned when a caption is
// given: maximised and modal, freed when it closes; or shown at the screen's corner and left
// open. Nothing happens without an inspector class.
void ShowInspectorModal(TObject* Object, const std::string& Caption);
void ShowInspector(TObject* Object, const std::string& Caption);

class TRootForm : public TForm {
  QOR_CLASS(TRootForm, TForm)
  explicit TRootForm(TComponent* AOwner) : TForm(AOwner) {}
  TRootForm(TComponent* AOwner, int Dummy) : TForm(AOwner, Dummy) {}

  TActionList* ActionList = nullptr;
  TMainMenu* MainMenu = nullptr;
  TPopupMenu* RootPopupMenu = nullptr;
  TMenuItem* PopUpDesignerMI = nullptr;
  TMenuItem* PopUpShowDesignerMI = nullptr;
  TMenuItem* PopUpFormDesignerMI = nullptr;
  TMenuItem* PopUpShowAllFields = nullptr;

  // Reads 0 always; writing N frees every component the window owns whose Tag is N.
  int DestroyTagComponents() const noexcept { return 0; }
  void SetDestroyTagComponents(int Tag);
  // The control the pointer was last over (nil at start and once it goes).
  TComponent* LastMouseControl() const noexcept { return FLastMouseControl; }

  void FormCreate(TObject*) {}
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PopUpDesignerMIClick(TObject* Sender);
  void PopUpShowDesignerMIClick(TObject* Sender);
  void PopUpFormDesignerMIClick(TObject* Sender);
  void PopUpShowAllFieldsClick(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Shows the inspector on Target (nil: none), modal and maximised or beside the screen's corner.
  void RunDesigner(TComponent* Target, bool Modal);
  TComponent* FLastMouseControl = nullptr;
};

void InitQorRootFUnit();

}  // namespace qor
