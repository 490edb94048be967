#pragma once
// The component access frame: in an object's view, the users (or, switched, for whom the chosen
// operation is set) above and the operations of the chosen user below. An administrator grants or
// denies an operation with a click on its "GRANTED" or "DENIED" cell or the space key; the server
// stores the change and refuses it from anyone else.

#include <string>

#include "shell/qorgbfr.h"

namespace qor {

class TDataSet;
class TGridVector;
class TPanel;
class TQORDBGrid;
class TQORSplitter;

class TCompAccessFrame : public TGroupBoxFrame {
  QOR_CLASS(TCompAccessFrame, TGroupBoxFrame)
  using TGroupBoxFrame::TGroupBoxFrame;
  // The frame starts with its lists closed; the operations list's opening keeps its actions true.
  void AfterConstruction() override;

  TQORDBGrid* UserDBGrid = nullptr;
  TQORSplitter* OperSplitter = nullptr;
  TPanel* OperPanel = nullptr;
  TQORFilterGroupBox* OperGroupBox = nullptr;
  TQORDBGrid* OperDBGrid = nullptr;
  TAction* ViewAccessAction = nullptr;
  TAction* OneOperViewAction = nullptr;

  // After the operations list opens: the view actions and the main window's access action follow
  // whether there are operations to set.
  void SetAccessEnabled(TDataSet* DataSet);
  void ViewAccessActionExecute(TObject* Sender);
  // Switches the upper grid between the users and for whom the chosen operation is set.
  void OneOperViewActionExecute(TObject* Sender);
  void OperDBGridCellClick(TGridVector* Column);
  void OperDBGridKeyPress(TObject* Sender, std::string& Key);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// The grant and deny cells of an operation row, shared by the access frame and the access form:
// "GRANTED" or "DENIED" toggles and clears the other (Child, when given, becomes "CHILD"; a grant-
// only operation, -311001 or -311002, never toggles "DENIED"), then the row is posted. Any other
// field changes nothing; false then.
bool ToggleAccessCell(TDataSet* DataSet, const std::string& FieldName, const bool* Child, bool GrantOnlyKept);
// The operation types that can only be granted.
bool IsGrantOnlyOperation(int TypeID);

void InitQorAccessFrUnit();

}  // namespace qor
