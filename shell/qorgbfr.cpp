/*
 * Gives the shell's frames their common life cycle and lets a frame live either on a tab sheet or
 * inside another control. Construction reads the form text, joins the root and registers the
 * actions; destruction undoes this in an order that keeps late notifications harmless. For a
 * group-box frame, SetParentComponent settles the placement, and the caption, image and view
 * action then follow from whether the parent is a tab sheet. The view action also drives the
 * datasets, closing those of the page in front if that page asks for it before opening its own.
 */
#include "shell/qorgbfr.h"

#include "controls/qordbgrid.h"
#include "controls/qordbtreeview.h"
#include "controls/qorgroupbox.h"
#include "controls/qoraccessctrls.h"
#include "controls/qorrefs.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/messages.h"
#include "platform/widgets/shortcuts.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"
#include "shell/qortabfr.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// TActionFrame

// The references exist before the form text streams in, so the grids it places are hooked.
TActionFrame::TActionFrame(TComponent* AOwner) : TFrame(AOwner), FRefs(New<TXQORFrameRefs>()) {}

// BeforeDestruction normally has freed the references and left nil here; this covers a frame
// destroyed without that step.
TActionFrame::~TActionFrame() { FreeAndNil(FRefs); }

// Asks a frame before its children, depth first. A nil root and controls that are no action frames
// agree by themselves.
bool FramesCanLeave(TControl* Root) {
  if (!Root) return true;
  if (auto* frame = Cast<TActionFrame>(Root); frame && !frame->CanLeave()) return false;
  auto* parent = Cast<TWinControl>(Root);
  if (!parent) return true;
  // A question runs the event loop: the children are counted again after each answer.
  TWeakRef alive(parent);
  // If an answer frees this parent, the weak reference ends the loop and the branch counts as
  // agreed.
  for (int i = 0; alive.Get() && i < parent->ControlCount(); ++i)
    if (!FramesCanLeave(parent->Controls(i))) return false;
  return true;
}

// The frames are asked first; a refusal there skips the question about unsaved rows. Without
// MainDM the frames alone decide.
bool ViewCanGo(TWinControl* Scope) {
  return FramesCanLeave(Scope) && (!MainDM || MainDM->SaveBeforeClosing(Scope, false));
}

// The suffix goes on the original name each time: with "Grid" and "Grid_1" held by others, "Grid"
// becomes "Grid_2". A name Comp itself holds counts as free, so setting its present name again
// changes nothing. An empty name or a missing owner skips the search.
std::string UniqueComponentName(TComponent* Owner, TComponent* Comp, const std::string& Name) {
  if (!Owner || Name.empty()) return Name;
  std::string name = Name;
  for (int i = 1;; ++i) {
    TComponent* held = Owner->FindComponent(name);
    if (!held || held == Comp) return name;
    name = Name + "_" + std::to_string(i);
  }
}

// Names are adjusted only while the frame reads its own text; at other times the name goes to the
// base unchanged, and so does a clash.
void TActionFrame::SetName(const std::string& NewName) {
  TFrame::SetName(FReadingOwnText ? UniqueComponentName(Owner(), this, NewName) : NewName);
}

void TActionFrame::AfterConstruction() {
  // The flag must fall on both ways out: left set after an exception, it would make later renames
  // pick up suffixes silently.
  FReadingOwnText = true;
  try {
    TFrame::AfterConstruction();
  } catch (...) {
    FReadingOwnText = false;
    throw;
  }
  FReadingOwnText = false;
  AttachToRoot(this);
  // An alignment given by the form text is kept; only alNone is turned into filling the parent.
  if (Align() == alNone) SetAlign(alClient);
  FRefs->SetOwner(this);
  FRefs->RegisterActions(ActionList);
  if (ViewAllAction) ViewAllAction->SetEnabled(IsAdmin);
}

// The actions are withdrawn while the references and the action list still exist. FRefs is nil
// afterwards, so notifications arriving during the rest of the destruction skip it.
void TActionFrame::BeforeDestruction() {
  if (FRefs) {
    FRefs->UnregisterActions(ActionList);
    FreeAndNil(FRefs);
  }
  DetachFromRoot(this);
  TFrame::BeforeDestruction();
}

// AfterConstruction hands over the same list too, so RegisterActions has to cope with seeing it
// twice.
void TActionFrame::Loaded() {
  if (FRefs) FRefs->RegisterActions(ActionList);
  TFrame::Loaded();
}

// The frame's action lists are not handed to the parent form: they reach the host through the
// references alone.
void TActionFrame::Notification(TComponent* AComponent, TOperation Operation) {
  if (!Cast<TCustomActionList>(AComponent)) TFrame::Notification(AComponent, Operation);
  if (FRefs) FRefs->Notification(AComponent, Operation);
}

// Without a root environment the text is a single space, not an empty string.
std::string TActionFrame::StatusText() const { return RootEnv ? RootEnv->GetStatusText() : std::string(" "); }

void TActionFrame::SetStatusText(const std::string& Value) {
  if (RootEnv) RootEnv->SetStatusText(Value);
}

// A vector that is no TQORDBVector reaches the hook as nil, so CellAction overrides must test for
// it.
void TActionFrame::DBGridCellClick(TGridVector* Vector) {
  CellAction(Vector ? Vector->Grid() : nullptr, Cast<TQORDBVector>(Vector));
}

void TActionFrame::DBGridKeyPress(TObject* Sender, std::string& Key) {
  // Keys other than the space pass untouched, and a space that CellAction leaves unhandled stays
  // in Key for the grid.
  if (Key != " ") return;
  auto* grid = Cast<TQORCustomDBGrid>(Sender);
  if (CellAction(Sender, grid ? Cast<TQORDBVector>(grid->CurrentVector()) : nullptr)) Key.clear();
}

bool TActionFrame::CellAction(TObject*, TQORDBVector*) { return false; }

void TActionFrame::ViewAllActionExecute(TObject*) {
  bool all = false;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* grid = Cast<TQORCustomDBGrid>(Components(i));
    if (!grid) continue;
    // Each grid toggles from its own state: "*" becomes the empty setting, anything else becomes
    // "*". Only grids among the frame's direct components are reached.
    grid->SetVisibleFields(grid->VisibleFields() != "*" ? "*" : "");
    all = grid->VisibleFields() == "*";
  }
  if (ViewAllAction) ViewAllAction->SetChecked(all);
}

void TActionFrame::DBGridEllipsisClick(TObject* Sender) {
  if (FRefs) FRefs->DBGridEllipsisClick(Sender);
}
void TActionFrame::DBGridSearchClick(TObject* Sender) {
  if (FRefs) FRefs->DBGridSearchClick(Sender);
}
void TActionFrame::DBGridCopyRecClick(TObject* Sender) {
  if (FRefs) FRefs->DBGridCopyRecClick(Sender);
}
void TActionFrame::SelectionChanged(TObject* Sender) {
  if (FRefs) FRefs->SelectionChanged(Sender);
}

namespace {

// The grid among Root's components (at any depth) whose address the number is; the number itself
// is never taken for an object, so anything else (a freed grid, a made-up number) finds nothing.
TCustomGrid* FindOwnedGrid(TComponent* Root, std::intptr_t Address) {
  if (!Root) return nullptr;
  for (int i = 0; i < Root->ComponentCount(); ++i) {
    TComponent* c = Root->Components(i);
    // The comparison uses the TObject address, so the sender must convert the grid to TObject*
    // before making it a number.
    if (reinterpret_cast<std::intptr_t>(static_cast<TObject*>(c)) == Address) return Cast<TCustomGrid>(c);
    if (TCustomGrid* g = FindOwnedGrid(c, Address)) return g;
  }
  return nullptr;
}

}  // namespace

// The first parameter names a grid of this frame or of its form; the second asks for that many
// more hidings, done in a loop that ends once the editor is down.
void TActionFrame::HideCellEditor(TMessage& Msg) {
  if (Msg.WParam == 0) return;
  TCustomGrid* grid = FindOwnedGrid(this, Msg.WParam);
  if (!grid) grid = FindOwnedGrid(GetParentForm(), Msg.WParam);
  if (!grid) return;
  TWeakRef alive(grid);
  // The first hiding always runs. With a second parameter of 2 there are at most three calls,
  // fewer if the editor goes down or the grid is freed; 0 or a negative value gives one.
  for (std::intptr_t more = Msg.LParam;; --more) {
    grid->HideEditor();
    if (more <= 0 || !alive.Get() || !grid->EditorMode()) break;
  }
}

bool TActionFrame::GetParentVisible() const { return Parent() && Parent()->Visible(); }

void TActionFrame::SetParentVisible(bool Value) {
  if (Parent()) Parent()->SetVisible(Value);
}

void TActionFrame::RegisterHandlers() {
  RegisterMessageHandler<TActionFrame>(WM_HIDECELLEDITOR, &TActionFrame::HideCellEditor);
}

// ---------------------------------------------------------------------------------------------
// TGroupBoxFrame

bool IsTabFrame(TObject* Obj) {
  // Walking up the class chain lets descendants of the tab frame count as well; nil gives false.
  for (TClass c = Obj ? Obj->ClassType() : nullptr; c; c = c->ClassParent())
    if (c->ClassName() == "TTabFrame") return true;
  return false;
}

namespace {
// The page control of a tab frame: its published "PageControl", else the component of that name
// its form text made (the tab frame declares it as a field, which is no property).
TPageControl* TabFramePages(TObject* TabFrame) {
  if (auto* p = Cast<TPageControl>(GetObjectPropByName("PageControl", TabFrame, TPageControl::StaticClass()))) return p;
  auto* frame = Cast<TComponent>(TabFrame);
  return frame ? Cast<TPageControl>(frame->FindComponent("PageControl")) : nullptr;
}
}  // namespace

// Static because it runs before the base part of the frame exists: the base constructor needs the
// final owner, so a page control's sheet is made here.
TComponent* TGroupBoxFrame::ChooseOwner(TComponent* AOwner) {
  if (auto* pages = Cast<TPageControl>(AOwner)) return CreateTabSheet(pages);
  return AOwner;
}

TGroupBoxFrame::TGroupBoxFrame(TComponent* AOwner) : TActionFrame(ChooseOwner(AOwner)) {
  // This tests the argument, not Owner(), which for a page control is already the new tab sheet.
  FPlaceOnOwner = Cast<TPageControl>(AOwner) || IsTabFrame(AOwner);
  OpenDataSets = true;
}

void TGroupBoxFrame::AfterConstruction() {
  TActionFrame::AfterConstruction();
  // With a page control the owner is the new sheet, which becomes the parent while ownership moves
  // on to the page control's owner. With a tab frame the call finds its page control and makes a
  // sheet there.
  if (FPlaceOnOwner) SetParentComponent(Owner());
  // These assignments come after the form text was read, so values it gave to these settings do
  // not last.
  OpenDataSets = true;
  FVisDataSource = nullptr;
  VisField.clear();
}

TTabSheet* TGroupBoxFrame::CreateTabSheet(TPageControl* PageControl) {
  auto* sheet = New<TQORTabSheet>(PageControl->Owner());
  sheet->SetPageControl(PageControl);
  sheet->SetTabVisible(true);
  return sheet;
}

// Reduces three kinds of parent to one: a tab frame leads to its page control, a page control to a
// sheet, and the sheet branch does the work. Any other parent goes to the base. A sheet without a
// page control, or a tab frame in which none is found, changes nothing.
void TGroupBoxFrame::SetParentComponent(TComponent* Value) {
  if (auto* sheet = Cast<TTabSheet>(Value)) {
    TPageControl* pages = sheet->PageControl();
    if (!pages) return;
    FTabSheet = sheet;
    // Asks to be told when the sheet is destroyed, which is what lets Notification clear
    // FTabSheet.
    sheet->FreeNotification(this);
    sheet->OnShow = BindNotify<&TGroupBoxFrame::TabSheetShow>(this);
    if (Owner() != pages->Owner()) {
      // The name is made unique for the new owner before the move, since that owner may already
      // hold a component of this name.
      SetName(UniqueComponentName(pages->Owner(), this, Name()));
      ChangeOwner(this, pages->Owner());
    }
    TActionFrame::SetParentComponent(sheet);
    // Applied again now that the parent is a sheet: the text moves to the tab and the group box
    // gets "&".
    SetCaption(Caption());
    // The tab starts without an image. This call also shows the view action again, which
    // SetCaption has just hidden, so the order matters.
    SetImageIndex(-1);
    return;
  }
  if (auto* pages = Cast<TPageControl>(Value)) {
    // A sheet the frame already has is reused, so repeated calls do not add empty tabs.
    if (!FTabSheet) FTabSheet = CreateTabSheet(pages);
    SetParentComponent(FTabSheet);
    return;
  }
  if (IsTabFrame(Value)) {
    if (TPageControl* pages = TabFramePages(Value)) SetParentComponent(pages);
    return;
  }
  TActionFrame::SetParentComponent(Value);
}

TTabSheet* TGroupBoxFrame::ParentSheet() const { return Cast<TTabSheet>(Parent()); }

// A frame moved to another parent returns to its own sheet. Callers run this before ParentSheet(),
// which looks only at the current parent.
void TGroupBoxFrame::BackToTabSheet() {
  if (FTabSheet && Parent() != FTabSheet) SetParent(FTabSheet);
}

std::string TGroupBoxFrame::Caption() const { return ViewFrameAction ? ViewFrameAction->Caption() : std::string(); }

// On a sheet the tab carries the caption and the view action is hidden. Elsewhere the action and
// the group box carry it, and the value "&" hides the action.
void TGroupBoxFrame::SetCaption(const std::string& Value) {
  BackToTabSheet();
  if (TTabSheet* sheet = ParentSheet()) {
    if (ViewFrameAction) ViewFrameAction->SetVisible(false);
    sheet->SetCaption(Value);
    if (GroupBox) GroupBox->SetCaption("&");
    return;
  }
  if (ViewFrameAction) {
    ViewFrameAction->SetVisible(Value != "&");
    ViewFrameAction->SetCaption(Value);
  }
  if (GroupBox) GroupBox->SetCaption(Value);
}

int TGroupBoxFrame::ImageIndex() const { return ViewFrameAction ? ViewFrameAction->ImageIndex() : -1; }

void TGroupBoxFrame::SetImageIndex(int Value) {
  BackToTabSheet();
  if (TTabSheet* sheet = ParentSheet()) sheet->SetImageIndex(Value);
  if (ViewFrameAction) {
    ViewFrameAction->SetImageIndex(Value);
    ViewFrameAction->SetVisible(true);
  }
}

std::string TGroupBoxFrame::ShortCut() const {
  return ViewFrameAction ? ShortCutToText(ViewFrameAction->ShortCut()) : std::string();
}

// A text that does not convert leaves the action without a shortcut; nothing is raised.
void TGroupBoxFrame::SetShortCut(const std::string& Text) {
  if (!ViewFrameAction) return;
  ViewFrameAction->SetShortCut(Text.empty() ? TShortCut(0) : TextToShortCut(Text));
}

void TGroupBoxFrame::SetVisDataSource(TDataSource* Value) { FVisDataSource = Value; }

void TGroupBoxFrame::SetVisible(bool Value) {
  if (TTabSheet* sheet = ParentSheet(); sheet && sheet->PageControl() && sheet->TabIndex() != -1) {
    sheet->PageControl()->SetActivePage(sheet);
    if (auto* tabFrame = Cast<TTabFrame>(sheet->Owner())) tabFrame->UpdateLayout();
  }
  TActionFrame::SetVisible(Value);
}

void TGroupBoxFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TActionFrame::Notification(AComponent, Operation);
  // Without this, BackToTabSheet would give the frame a destroyed sheet as parent.
  if (Operation == opRemove && AComponent == FTabSheet) FTabSheet = nullptr;
}

void TGroupBoxFrame::TabSheetShow(TObject* Sender) {
  if (!ViewFrameAction) return;
  // The handler is called directly with the event's sender instead of executing the action. When
  // it is ViewFrameActionExecute, a sender that is no TAction keeps it from activating the page
  // again.
  if (TNotifyEvent handler = ViewFrameAction->OnExecute(); handler.Assigned()) handler(Sender);
}

void TGroupBoxFrame::ViewFrameActionExecute(TObject* Sender) {
  BackToTabSheet();
  if (TTabSheet* sheet = ParentSheet()) {
    TPageControl* pages = sheet->PageControl();
    TTabSheet* active = pages ? pages->ActivePage() : nullptr;
    // This must precede the page switch, after which the active page would be this frame's own.
    // Only the first control on the page is looked at, and only if it is a group-box frame with
    // CloseDataSets set.
    if (active && active->ControlCount() > 0)
      if (auto* first = Cast<TGroupBoxFrame>(active->Controls(0)); first && first->CloseDataSets)
        first->SetDataSetsActive(false);
    // Only an action switches the page; a call from the tab's own showing leaves the page control
    // alone.
    if (Cast<TAction>(Sender) && pages && sheet->TabIndex() != -1) pages->SetActivePage(sheet);
    if (OpenDataSets) SetDataSetsActive(true);
    return;
  }
  // Off a sheet, the parent's visibility is toggled and the check mark follows: a visible parent
  // is hidden and the action unchecked. Without a parent the result counts as shown.
  const bool shown = !GetParentVisible();
  SetParentVisible(shown);
  if (ViewFrameAction) ViewFrameAction->SetChecked(shown);
  if (OpenDataSets) SetDataSetsActive(true);
}

void TGroupBoxFrame::SetDataSetsActive(bool Open) { WalkDataSets(this, Open); }

void TGroupBoxFrame::WalkDataSets(TWinControl* Control, bool Open) {
  const int n = Control->ControlCount();
  for (int k = 0; k < n; ++k) {
    // With three controls, opening visits 0, 1, 2 and closing 2, 1, 0. The count is taken once, so
    // an index that no longer exists because a dataset event removed controls is skipped below.
    const int i = Open ? k : n - 1 - k;
    if (i >= Control->ControlCount()) continue;
    auto* child = Cast<TWinControl>(Control->Controls(i));
    if (!child) continue;
    // The two directions are not mirror images: a tree view's dataset is opened here but not
    // closed by this walk, while other controls' datasets are closed but not opened.
    if (auto* tree = Cast<TDBTreeView>(child)) {
      if (Open && tree->DataSource() && tree->DataSource()->DataSet()) tree->DataSource()->DataSet()->Open();
    } else if (!Open) {
      // The source is looked up by property name, so a control takes part by publishing
      // "DataSource", whatever its class.
      auto* source = Cast<TDataSource>(GetObjectPropByName("DataSource", child, TDataSource::StaticClass()));
      if (source && source->DataSet()) source->DataSet()->Close();
    }
    WalkDataSets(child, Open);
  }
}

// ---------------------------------------------------------------------------------------------
void InitQorGBFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // Form texts find fields and handlers by these strings, so renaming one breaks the texts that
  // use it even though the code still compiles.
  DefineClass<TActionFrame>()
      .Field("ActionList", &TActionFrame::ActionList)
      .Field("ViewAllAction", &TActionFrame::ViewAllAction)
      .Field("RootPopupMenu", &TActionFrame::RootPopupMenu)
      .Field("ViewAllMI", &TActionFrame::ViewAllMI)
      .Prop("StatusText", &TActionFrame::StatusText, &TActionFrame::SetStatusText)
      .Method("DBGridCellClick", &TActionFrame::DBGridCellClick)
      .Method("DBGridKeyPress", &TActionFrame::DBGridKeyPress)
      .Method("ViewAllActionExecute", &TActionFrame::ViewAllActionExecute)
      .Method("ViewAllActionUpdate", &TActionFrame::ViewAllActionUpdate)
      .Method("DBGridEllipsisClick", &TActionFrame::DBGridEllipsisClick)
      .Method("DBGridSearchClick", &TActionFrame::DBGridSearchClick)
      .Method("DBGridCopyRecClick", &TActionFrame::DBGridCopyRecClick)
      .Method("SelectionChanged", &TActionFrame::SelectionChanged);
  DefineClass<TGroupBoxFrame>()
      .Field("GroupBox", &TGroupBoxFrame::GroupBox)
      .Field("ViewFrameAction", &TGroupBoxFrame::ViewFrameAction)
      .Prop("Caption", &TGroupBoxFrame::Caption, &TGroupBoxFrame::SetCaptionProp)
      .Prop("CloseDataSets", &TGroupBoxFrame::CloseDataSets, &TGroupBoxFrame::CloseDataSets).Default(0)
      .Prop("ImageIndex", &TGroupBoxFrame::ImageIndex, &TGroupBoxFrame::SetImageIndex).Default(-1)
      .Prop("OpenDataSets", &TGroupBoxFrame::OpenDataSets, &TGroupBoxFrame::OpenDataSets).Default(1)
      .Prop("ShortCut", &TGroupBoxFrame::ShortCut, &TGroupBoxFrame::SetShortCut)
      .Prop("VisField", &TGroupBoxFrame::VisField, &TGroupBoxFrame::VisField)
      .Prop("VisDataSource", &TGroupBoxFrame::VisDataSource, &TGroupBoxFrame::SetVisDataSource)
      .Method("ViewFrameActionExecute", &TGroupBoxFrame::ViewFrameActionExecute)
      .Method("TabSheetShow", &TGroupBoxFrame::TabSheetShow);
  TActionFrame::RegisterHandlers();
  RegisterFormText(TActionFrame::StaticClass(), shellres::qoractfr);
  RegisterFormText(TGroupBoxFrame::StaticClass(), shellres::qorgbfr);
}

}  // namespace qor
