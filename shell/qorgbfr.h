#pragma once
// The frames every frame of the shell stands on. TActionFrame carries an action list that reaches
// the host window only through the frame's action references, belongs to the opened object's root
// while it lives, and passes the grid gestures of its grids on to the host's selection.
// TGroupBoxFrame puts the content into a filter group box and lives either inside another control
// (its view action toggles that parent) or on a tab sheet of its own (the tab shows the caption and
// showing the tab runs the view action); it opens and closes its datasets as it comes and goes.

#include <string>

#include "platform/widgets/forms.h"

namespace qor {

class TAction;
class TActionList;
class TDataSet;
class TGridVector;
class TDataSource;
class TMenuItem;
class TPageControl;
class TPopupMenu;
class TQORDBVector;
class TQORFilterGroupBox;
class TTabSheet;
class TXQORFrameRefs;
struct TMessage;

// Hides a grid's cell editor: the first parameter is the grid, a positive second one repeats the
// message that many times more.
inline constexpr std::uint32_t WM_HIDECELLEDITOR = 11058;

class TActionFrame : public TFrame {
  QOR_CLASS(TActionFrame, TFrame)
  explicit TActionFrame(TComponent* AOwner);
  ~TActionFrame() override;
  // The steps after the form text: the root, the alignment, the references, the actions.
  void AfterConstruction() override;
  // The steps before the frame goes: its actions leave the host, it leaves its root.
  void BeforeDestruction() override;

  TActionList* ActionList = nullptr;
  TAction* ViewAllAction = nullptr;
  TPopupMenu* RootPopupMenu = nullptr;
  TMenuItem* ViewAllMI = nullptr;

  TXQORFrameRefs* Refs() const noexcept { return FRefs; }
  // The name its own form text gives a frame is made unique among its owner's components (a
  // second frame of a class on one window would clash otherwise).
  void SetName(const std::string& NewName) override;
  std::string StatusText() const;
  void SetStatusText(const std::string& Value);

  // Handlers that form texts bind by name.
  void DBGridCellClick(TGridVector* Vector);
  void DBGridKeyPress(TObject* Sender, std::string& Key);
  void ViewAllActionExecute(TObject* Sender);
  void ViewAllActionUpdate(TObject*) {}
  void DBGridEllipsisClick(TObject* Sender);
  void DBGridSearchClick(TObject* Sender);
  void DBGridCopyRecClick(TObject* Sender);
  void SelectionChanged(TObject* Sender);

  // The cell hook of a click or a space key; true when a descendant handled the cell (the space
  // is then consumed). Here nothing is handled.
  virtual bool CellAction(TObject* Grid, TQORDBVector* Vector);
  // Asked before the frame is left (another tree node replaces it, its window closes): False keeps
  // it. A frame holding edits of its own asks the user here; this one holds none.
  virtual bool CanLeave() { return true; }
  bool GetParentVisible() const;
  void SetParentVisible(bool Value);

  static void RegisterHandlers();

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void HideCellEditor(TMessage& Msg);

 private:
  TXQORFrameRefs* FRefs = nullptr;
  bool FReadingOwnText = false;
};

// Every frame shown inside Root (Root itself and its controls at any depth) agrees to be left
// (TActionFrame::CanLeave); the asking stops at the first that refuses.
bool FramesCanLeave(TControl* Root);
// The view Scope shows (a node's content beside the tree) is about to be replaced or hidden: its
// frames agree to be left, and a row in edit there is posted or cancelled as the user answers
// "Сохранить изменения?". False when the user keeps the view (or a post failed, shown then).
bool ViewCanGo(TWinControl* Scope);

// Name, else Name_1, Name_2 ... whichever no other component of Owner holds.
std::string UniqueComponentName(TComponent* Owner, TComponent* Comp, const std::string& Name);

class TGroupBoxFrame : public TActionFrame {
  QOR_CLASS(TGroupBoxFrame, TActionFrame)
  explicit TGroupBoxFrame(TComponent* AOwner);
  // Made for a page control or a tab frame, the frame then sits on its owner.
  void AfterConstruction() override;

  TQORFilterGroupBox* GroupBox = nullptr;
  TAction* ViewFrameAction = nullptr;

  std::string Caption() const;
  void SetCaptionProp(const std::string& Value) { SetCaption(Value); }
  int ImageIndex() const;
  void SetImageIndex(int Value);
  std::string ShortCut() const;
  void SetShortCut(const std::string& Text);
  bool CloseDataSets = false;
  bool OpenDataSets = true;
  std::string VisField;
  TDataSource* VisDataSource() const noexcept { return FVisDataSource; }
  void SetVisDataSource(TDataSource* Value);
  TTabSheet* TabSheet() const noexcept { return FTabSheet; }

  virtual void SetCaption(const std::string& Value);
  virtual void TabSheetShow(TObject* Sender);
  virtual void ViewFrameActionExecute(TObject* Sender);
  // Opens the tree views' datasets (first to last) or closes every other control's data source's
  // dataset (last to first), through the whole control tree.
  void SetDataSetsActive(bool Open);

  // A new visible tab sheet on the page control, owned by the page control's owner.
  static TTabSheet* CreateTabSheet(TPageControl* PageControl);

  void SetParentComponent(TComponent* Value) override;
  void SetVisible(bool Value) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The owner the frame is made with: a page control gets a new tab sheet as owner.
  static TComponent* ChooseOwner(TComponent* AOwner);
  bool FPlaceOnOwner = false;
  // The own tab sheet becomes the parent when it is not yet.
  void BackToTabSheet();
  TTabSheet* ParentSheet() const;
  void WalkDataSets(TWinControl* Control, bool Open);
  TTabSheet* FTabSheet = nullptr;
  TDataSource* FVisDataSource = nullptr;
};

// A tab frame (the page control frame of the browser): recognised by class name, since its unit
// stands above this one.
bool IsTabFrame(TObject* Obj);

void InitQorGBFrUnit();

}  // namespace qor
