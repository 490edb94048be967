#pragma once
// The grid frame: one list in a data grid inside a filter group box, with a context menu for
// copying and pasting cells, rounding numeric columns, listing hidden columns, picking records by
// keyboard and going to the list's settings or the object's script. Loaded without a data source,
// it binds to the opened object's data source "ObjDM.ObjDS".

#include <string>

#include "controls/qorgrid.h"
#include "platform/db/db.h"
#include "shell/qordbgbfr.h"

namespace qor {

class TQORDBGrid;
class TTreeNode;

// The data source of the opened object's data module, and of the tree's.
inline constexpr const char* ObjDataSourcePath = "ObjDM.ObjDS";
inline constexpr const char* TreeDataSourcePath = "TreeDM.ObjDS";

// The component at Path, looked up from the application's last root.
TComponent* FindFromLastRoot(const std::string& Path);

// The parameters of a list named after a field of its master take that field's current value
// (":ID" from the tree's node, ":BASEID" from the opened object).
void FillParamsFromMasterFields(TDataSet* List);

// A dataset event bound to a member function without publishing it.
template <auto PM, class C>
TDataSetNotifyEvent BindDataSetNotify(C* self) {
  static const std::unique_ptr<TMethodCode> code = MakeMethodCode<C>("", static_cast<void (C::*)(TDataSet*)>(PM));
  TDataSetNotifyEvent ev;
  ev.Code = code.get();
  ev.Data = static_cast<TObject*>(self);
  return ev;
}

// The rounding format of a "до ..." item's Tag: "0" for 1, "0.0" for 10 ... "0.000000" for 1000000.
std::string RoundingFormat(int Tag);
// A caption as one menu line: carriage returns become blanks, line feeds go.
std::string MenuLineCaption(const std::string& Caption);

class TGridFrame : public TDBGroupBoxFrame {
  QOR_CLASS(TGridFrame, TDBGroupBoxFrame)
  using TDBGroupBoxFrame::TDBGroupBoxFrame;

  TQORDBGrid* DBGrid = nullptr;
  TPopupMenu* DBGridPopupMenu = nullptr;
  TMenuItem *CancelN1 = nullptr, *GridCreateItemMI = nullptr, *RefreshGridMI = nullptr, *CopyCellMI = nullptr,
            *CopyTGridMI = nullptr, *CopyGridMI = nullptr, *PasteMI = nullptr, *PasteAllMI = nullptr,
            *HideGridColumnMI = nullptr, *ShowGridColumnsMI = nullptr, *SaveSetupMI = nullptr,
            *RestoreDefaultSetupMI = nullptr, *SumColumnMI = nullptr, *OkruglDataMI = nullptr, *MIMSAll = nullptr,
            *MIMSClear = nullptr, *MIMSInv = nullptr, *GoSetup = nullptr, *GoScript = nullptr,
            *ActionsGridMI = nullptr;

  std::string DropFieldName;
  std::string ActionsScript;
  TDataSource* MemoryDataSource() const { return nullptr; }
  void SetMemoryDataSource(TDataSource*) {}
  TQORDBGridOptions Options() const;
  void SetOptions(TQORDBGridOptions Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  // The group box's and the grid's data source.
  void SetDataSource(TDataSource* Value) override;

  void DBGridDblClick(TObject*) {}
  void DBGridDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void DBGridDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void CopyCellMIClick(TObject* Sender);
  void CopyGridMIClick(TObject* Sender);
  void CopyTGridMIClick(TObject* Sender);
  void PasteMIClick(TObject* Sender);
  void PasteAllMIClick(TObject* Sender);
  void MIMSAllClick(TObject* Sender);
  void GridCreateItemMIClick(TObject*) {}
  void RefreshGridMIClick(TObject*);
  void HideGridColumnMIClick(TObject*) {}
  void SaveSetupMIClick(TObject*) {}
  void RestoreDefaultSetupMIClick(TObject*) {}
  void GoSetupClick(TObject* Sender);
  void GoScriptClick(TObject* Sender);
  void OkruglDataMI1Click(TObject* Sender);
  void ShowGridColumnsMIClick(TObject* Sender);
  // Prepares the menu for the point under the mouse pointer.
  void DBGridPopupMenuPopup(TObject* Sender);
  // The same for a point in the grid's client coordinates.
  void PrepareMenuAt(int X, int Y);

  // The grid column the rounding items apply to (-1: none), the row clicked last.
  int MenuColumn() const noexcept { return FMenuColumn; }
  TTreeNode* DropNode() const noexcept { return FDropNode; }

  void Loaded() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A list made on the master's data source: its parameters follow the master's fields.
  void MasterListBeforeOpen(TDataSet* DataSet) { FillParamsFromMasterFields(DataSet); }

 private:
  // The caption of the column for the row clicked, with the titles above it when the grid has
  // several title rows.
  std::string GroupCaption(int Column, int ClickedRow, const std::string& Caption);
  // The tree's selected node when a drop of Source onto Sender is allowed, else nil.
  TTreeNode* DropCandidate(TObject* Sender, TObject* Source);
  TTreeNode* FDropNode = nullptr;
  int FMenuColumn = -1;
  int FMenuRow = -1;
};

// The go-to captions of a list: "Перейти на " + the list id, with the list name first when the two
// differ.
std::string GoToListCaption(const std::string& ListName, const std::string& ListID);

void InitQorGridFrUnit();

}  // namespace qor
