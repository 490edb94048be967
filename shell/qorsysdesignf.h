#pragma once
// The run-time object inspector ("Дизайнер"): a tree of the running program's objects, filled one
// level ahead of what is open, and for the chosen object its published properties in three grids;
// an administrator edits the simple ones in place. Passwords never show: a password property, the
// text of a password edit and the password of every "key=value" text read as "****".

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/qorclasses.h"
#include "platform/widgets/forms.h"

namespace qor {

class TLabel;
class TMemo;
class TPageControl;
class TPanel;
class TSplitter;
class TStringGrid;
class TTabSheet;
class TTreeNode;
class TTreeView;
struct TPropInfo;

// A property name that holds a password: one containing "password" or "passwd", or "pwd" (letter
// case ignored).
bool IsPasswordName(std::string_view Name);
// Text with the value of every password key of its "key=value" pairs ("Password", "PWD"; the
// pairs separated by ";", "," or line ends; a quoted value whole) replaced by "****". Masked tells
// whether anything was replaced.
std::string MaskPasswords(const std::string& Text, bool* Masked = nullptr);

// One property shown by the inspector: its object (held weakly: a freed object reads nil), its
// type information and the value text its grid shows.
class TPropValue : public TNamedCollectionItem {
  QOR_CLASS(TPropValue, TNamedCollectionItem)
  explicit TPropValue(TCollection* Collection) : TNamedCollectionItem(Collection) {}

  void Bind(TObject* Instance, const TPropInfo* Info);
  TObject* Instance() const;
  const TPropInfo* PropInfo() const noexcept { return FInfo; }
  // The value text (masked where it holds a password); Refresh reads it again.
  const std::string& Value() const noexcept { return FValue; }
  void Refresh();
  // The text the cell editor starts with (empty for a password).
  std::string EditText() const;
  // A password property itself (written from what is typed, never shown).
  bool IsPassword() const noexcept { return FPassword; }
  // A text shown with a masked part: Enter never writes it back.
  bool HasMaskedPart() const noexcept { return FMaskedPart; }
  // Writes Text by the property's kind (only with a write accessor); a text that is no number for
  // a number property raises the conversion error and leaves the value.
  void Write(const std::string& Text);

 private:
  TWeakRef FInstance;
  const TPropInfo* FInfo = nullptr;
  std::string FValue;
  bool FPassword = false;
  bool FMaskedPart = false;
};

class TQORSysDesignerForm : public TForm {
  QOR_CLASS(TQORSysDesignerForm, TForm)
  using TForm::TForm;

  TTreeView* QORAppTreeView = nullptr;
  TSplitter* Splitter = nullptr;
  TPageControl* PageControl = nullptr;
  TTabSheet* PropSheet = nullptr;
  TTabSheet* MethodSheet = nullptr;
  TTabSheet* UnknownSheet = nullptr;
  TTabSheet* ScriptSheet = nullptr;
  TStringGrid* PropGrid = nullptr;
  TStringGrid* MethodGrid = nullptr;
  TStringGrid* UnknownGrid = nullptr;
  TMemo* ScriptMemo = nullptr;
  TPanel* PathPanel = nullptr;
  TLabel* QORAppPath = nullptr;

  // The object shown instead of the standard roots (nil: the standard roots).
  TObject* Target() const;
  void SetTarget(TObject* Value);
  TNamedCollection* PropValues() const noexcept { return FPropValues; }
  // The object a node stands for; nil once it was freed.
  TObject* NodeObject(TTreeNode* Node) const;
  // The property of a row of PropGrid, MethodGrid or UnknownGrid; nil for none.
  TPropValue* RowValue(TStringGrid* Grid, int Row) const;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void QORAppTreeViewChange(TObject* Sender, TTreeNode* Node);
  void QORAppTreeViewExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion);
  void QORAppTreeViewCollapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse);
  void QORAppTreeViewDeletion(TObject* Sender, TTreeNode* Node);
  void PropGridGetEditText(TObject* Sender, int ACol, int ARow, std::string& Value);
  void PropGridSetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
  void PropGridKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void UnknownGridDblClick(TObject* Sender);
  void UnknownGridKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);

 protected:
  // The standard roots: the application.
  virtual void AddStandardRoots();
  // A node for Obj under Parent (nothing for nil) and, while the depth allows, its children.
  TTreeNode* AddNode(TTreeNode* Parent, const std::string& Name, TObject* Obj, const std::string& Caption = {});
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void AddChildren(TTreeNode* Node, TObject* Obj);
  void ShowProperties(TTreeNode* Node);
  void ResetGrid(TStringGrid* Grid, const std::string& Title);
  void AddRow(TStringGrid* Grid, TPropValue* Value, TObject* Held);
  // Drops every node of a freed (or freeing) object; the grids empty when they showed it.
  void Forget(TObject* Obj);
  void ClearShown();
  TWeakRef FTarget;
  bool FTargetSet = false;
  int FDepth = 0;
  bool FForgetting = false;
  std::string FEditText;
  bool FTyped = false;
  TNamedCollection* FPropValues = nullptr;
  // The nodes and what they stand for, held weakly (a node's Data is the plain object).
  std::unordered_map<TTreeNode*, TWeakRef> FNodeRefs;
  // The object whose properties the grids show.
  TWeakRef FShown;
};

void InitQorSysDesignFUnit();

}  // namespace qor
