#pragma once
// The access-rights window ("Настройка доступа"): an administrator picks a node of the access tree
// (an object, a form or a control inside a form) and a user, and grants or denies the node's
// operations, optionally for the node's descendants too; below, for whom the chosen operation is
// set. The server stores and evaluates the rights; it refuses a change from anyone but an
// administrator.

#include <string>

#include "platform/rtl/variant.h"
#include "shell/qorbasef.h"

namespace qor {

class TCheckBox;
class TDataSet;
class TDBTreeView;
class TGridFrame;
class TGridVector;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQORDataSource;
class TQORSplitter;
class TTreeNode;

class TAccessForm : public TBaseForm {
  QOR_CLASS(TAccessForm, TBaseForm)
  using TBaseForm::TBaseForm;
  // The form text names the data sources before the grid frames, which bind to them as they load.
  // The six lists are made after the form text and opened in order: roots, path, children, users,
  // operations, for whom.
  void AfterConstruction() override;

  TDBTreeView* DBTreeView = nullptr;
  TGridFrame* GridFrameUsers = nullptr;
  TGridFrame* GridFrameTypeAccess = nullptr;
  TGridFrame* GridFrameAccessUsers = nullptr;
  TPanel* ChildPanel = nullptr;
  TCheckBox* ChildCheckBox = nullptr;
  TPopupMenu* TreeDragDropMenu = nullptr;
  TMenuItem* TreeLinkMI = nullptr;
  TMenuItem* TreeReCreateMI = nullptr;
  TQORSplitter* Splitter1 = nullptr;
  TQORSplitter* Splitter2 = nullptr;
  TQORSplitter* QORSplitter1 = nullptr;
  TQORDataSource* NodesDS = nullptr;
  TQORDataSource* PathDS = nullptr;
  TQORDataSource* RootDS = nullptr;
  TQORDataSource* UserDS = nullptr;
  TQORDataSource* OperDS = nullptr;
  TQORDataSource* OneOperDS = nullptr;

  TDataSet* NodesQ() const;
  TDataSet* PathQ() const;
  TDataSet* RootQ() const;
  TDataSet* UserTable() const;
  TDataSet* OperTable() const;
  TDataSet* OneOperTable() const;
  // The list that receives a shortcut's record ("дерево_элемент", made on first use).
  TDataSet* LinkTable();

  void FormShow(TObject* Sender) override;
  void DBTreeViewAfterChange(TDBTreeView* Sender, const Variant& ID);
  void UserTableAfterScroll(TDataSet* DataSet);
  void OperTableAfterScroll(TDataSet* DataSet);
  void GridFrameTypeAccessDBGridCellClick(TGridVector* Column);
  void DBTreeViewMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DBTreeViewDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void DBTreeViewDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void DBTreeViewEndDrag(TObject* Sender, TObject* Target, int X, int Y);
  void NoActionClick(TObject*) {}
  // "Создать ярлык": a shortcut to the dragged node under the drop target.
  void TreeLinkMIClick(TObject* Sender);
  // "Обновить": the tree read anew, its expanded nodes and selection kept.
  void TreeReCreateMIClick(TObject* Sender);

  TTreeNode* DragSource() const noexcept { return FDragSource; }
  TTreeNode* DropTarget() const noexcept { return FDropTarget; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTreeNode* FDragSource = nullptr;
  TTreeNode* FDropTarget = nullptr;
  TDataSet* FLinkTable = nullptr;
};

// The node types of the access tree the form reads: a control inside a form, and the forms with
// their controls (no descendants to pass a right on to).
bool IsControlInFormType(int TypeID);
bool IsFormPartType(int TypeID);
// The node whose operations a node shows: the node itself, or for a control the form above it.
TTreeNode* AccessOwnerNode(TTreeNode* Node);
int NodeTypeID(TTreeNode* Node);

// The id of the access tree's top node.
inline constexpr int AccessTreeTop = -131;

void InitQorAccessFUnit();

}  // namespace qor
