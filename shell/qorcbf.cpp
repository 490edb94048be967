/*
 * Runs the main window: docked windows as pages with entries in the window menu, the status bar,
 * and the ticks sent by timers. DockWindow links three objects through their tags, the menu entry
 * to the window, the page to the entry and the window to the page, and FDocked lists the windows
 * so that Notification can remove an entry when its window goes. PageShow and PageHide move the
 * check mark and lend the window's action lists to the form while its page is in front. Status
 * texts go to a panel and to a status form made on first use.
 */
#include "shell/qorcbf.h"

#include <algorithm>
#include <vector>

#include "controls/qorrefs.h"
#include "core/qormessages.h"
#include "core/qorparam.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/canvas.h"
#include "script/qorlib99.h"
#include "shell/formtexts.h"
#include "shell/qorcbfr.h"
#include "shell/qormdm.h"
#include "shell/qoropf.h"
#include "shell/qorstatf.h"

namespace qor {

void TCustomBrowForm::AfterConstruction() {
  TMainForm::AfterConstruction();
  // Only the login panel shows until the first window docks.
  if (BrowFormPanel) BrowFormPanel->SetVisible(true);
  if (FormPanel) SetWidth(FormPanel->Width());
  // Status texts sent through this global now arrive here; BeforeDestruction takes it back.
  StatusTextReceiver = this;
  // The status bar's clock reaches nothing a wait uses: it goes on behind a card or a query.
  if (ClockTimer) ClockTimer->SetRunsWhileWaiting(true);
}

void TCustomBrowForm::BeforeDestruction() {
  // The global holds an interface pointer, hence the cast before comparing. A receiver that has
  // taken over since is left alone.
  if (StatusTextReceiver == static_cast<IrStatusPanel*>(this)) StatusTextReceiver = nullptr;
  // The status form was created through Application and is not freed here; only the notice is
  // withdrawn, so that it does not call back into a window that is gone.
  if (FStatusForm) FStatusForm->RemoveFreeNotification(this);
  FStatusForm = nullptr;
  TMainForm::BeforeDestruction();
}

void TCustomBrowForm::Notification(TComponent* AComponent, TOperation Operation) {
  TMainForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FStatusForm) FStatusForm = nullptr;
  // A docked window that goes takes its entry of the window menu along.
  auto docked = std::find(FDocked.begin(), FDocked.end(), AComponent);
  if (docked == FDocked.end()) return;
  FDocked.erase(docked);
  // When the whole form is going, its menu entries go with it as owned components, so none is
  // freed singly. Otherwise the entry is found by the window's address, which is compared with the
  // tags and not followed.
  if (ComponentState().Contains(csDestroying)) return;
  if (TMenuItem* item = WindowMenuItem(static_cast<TWinControl*>(AComponent))) item->Free();
}

// Made at the first need and kept. If the form is freed, Notification sets the pointer to null and
// the next call makes a new one.
TStatusForm* TCustomBrowForm::NeedStatusForm() {
  if (!FStatusForm) {
    Application->CreateForm(FStatusForm);
    FStatusForm->FreeNotification(this);
  }
  return FStatusForm;
}

void TCustomBrowForm::ShowBrowserHalf() {
  // Takes effect only while the login panel shows. Later dockings stop here, so a window the user
  // has resized is not maximized again.
  if (!LoginShowing()) return;
  SetBorderStyle(fbsSizeable);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  FormPanel->SetVisible(false);
  if (BrowFormPanel) BrowFormPanel->SetVisible(true);
  if (StatusBar) StatusBar->SetVisible(true);
  SetWindowState(wsMaximized);
  // The panel's window becomes the browser's where it stands: told to show once more, it comes
  // forward, or shows again should the window system have let it go (a loss that comes later,
  // the window's own watch sees to).
  Show();
}

// Returns the page that holds the window, the caller's own or a new one. The tags of the window
// and of the page are overwritten with links, so neither may be used for anything else.
TTabSheet* TCustomBrowForm::DockWindow(TWinControl* Window, const std::string& Caption, TTabSheet* Page) {
  auto* item = New<TMenuItem>(this);
  item->SetCaption(Caption);
  item->SetTag(reinterpret_cast<std::intptr_t>(Window));
  item->SetRadioItem(true);
  item->OnClick = TNotifyEvent(MethodOf(this, "WindowMenuItemClick"));
  WinToolMenu->Items()->Add(item);
  TTabSheet* page = Page ? Page : New<TTabSheet>(this);
  page->SetCaption(Caption);
  page->SetTag(reinterpret_cast<std::intptr_t>(item));
  page->OnShow = TNotifyEvent(MethodOf(this, "PageShow"));
  page->OnHide = TNotifyEvent(MethodOf(this, "PageHide"));
  Window->SetTag(reinterpret_cast<std::intptr_t>(page));
  // Together with FDocked this is what lets Notification drop the menu entry when the window is
  // destroyed from elsewhere.
  Window->FreeNotification(this);
  FDocked.push_back(Window);
  // The window is put on the page before the page joins the page control: PageShow takes the
  // page's first control as the window and would find nothing on an empty page.
  Window->SetParent(page);
  Window->SetAlign(alClient);
  page->SetPageControl(PageControl);
  ShowBrowserHalf();
  // The first page becomes the active one as it is placed, without a show of its own.
  if (PageControl->ActivePage() == page)
    PageShow(page);
  else
    PageControl->SetActivePage(page);
  return page;
}

TMenuItem* TCustomBrowForm::WindowMenuItem(TWinControl* Window) const {
  // A null window must be refused: its address equals the tag 0, and an entry whose tag was never
  // set would match.
  if (!WinToolMenu || !Window) return nullptr;
  TMenuItem* items = WinToolMenu->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Tag() == reinterpret_cast<std::intptr_t>(Window)) return items->Items(i);
  return nullptr;
}

// The window looks for shortcuts only in the lists it holds: a docked window's lists are handed
// over while its page shows, so its keys (F11, Alt+Home, Alt+Y) act on the window in front only.
// Its tree module's list goes with them: its actions (the content shown or hidden) stay hidden
// until a view is built, and their keys work all the same.
void TCustomBrowForm::ShareActionLists(TWinControl* Window, bool Share) {
  IPtr<IXQORActionLists> lists;
  // The lists can be lent only if the actual form class offers IXQORActionLists; for other classes
  // nothing happens.
  if (!Window || !GetIntfEx(this, lists)) return;
  std::vector<TCustomActionList*> own;
  for (TComponent* c : Window->ComponentList())
    if (auto* list = Cast<TCustomActionList>(c)) own.push_back(list);
  if (auto* frame = Cast<TCustomBrowFrame>(Window))
    if (TCustomActionList* list = frame->TreeActionList()) own.push_back(list);
  for (TCustomActionList* list : own) {
    if (Share) lists->AddActionList(list);
    else lists->RemoveActionList(list);
  }
}

// Relies on the docked window being the page's first control. The form takes its caption from the
// menu entry, so a later change of the page's caption alone does not reach it.
void TCustomBrowForm::PageShow(TObject* Sender) {
  auto* page = static_cast<TTabSheet*>(Sender);
  if (page->ControlCount() == 0) return;
  auto* window = Cast<TWinControl>(page->Controls(0));
  if (TMenuItem* item = WindowMenuItem(window)) {
    item->SetChecked(true);
    SetCaption(item->Caption());
  }
  ShareActionLists(window, true);
}

// The counterpart of PageShow: it must give back the same lists, or the shortcuts of a window out
// of sight would go on working.
void TCustomBrowForm::PageHide(TObject* Sender) {
  auto* page = static_cast<TTabSheet*>(Sender);
  if (page->ControlCount() == 0) return;
  auto* window = Cast<TWinControl>(page->Controls(0));
  if (TMenuItem* item = WindowMenuItem(window)) item->SetChecked(false);
  ShareActionLists(window, false);
}

// The tag serves only as an address to compare with the first control of each page. A window no
// longer on a page matches nothing, and the active page stays.
void TCustomBrowForm::WindowMenuItemClick(TObject* Sender) {
  auto* window = reinterpret_cast<TWinControl*>(static_cast<TMenuItem*>(Sender)->Tag());
  for (int i = 0; PageControl && i < PageControl->PageCount(); ++i) {
    TTabSheet* page = PageControl->Pages(i);
    if (page->ControlCount() > 0 && page->Controls(0) == window) PageControl->SetActivePage(page);
  }
}

// ---------------------------------------------------------------------------------------------
TStatusPanel* TCustomBrowForm::Panel(std::int32_t Index) const {
  // Negative indexes count from the end: with four panels -1 becomes 3 and -4 becomes 0, while -5
  // becomes -1 and gives null, as does 4.
  if (!StatusBar) return nullptr;
  const int count = StatusBar->Panels()->Count();
  const int i = Index < 0 ? count + Index : Index;
  return i >= 0 && i < count ? StatusBar->Panels()->Items(i) : nullptr;
}

// -1 means there is no status bar, as distinct from 0 for a bar without panels.
std::int32_t TCustomBrowForm::GetPanelCount() { return StatusBar ? StatusBar->Panels()->Count() : -1; }

std::string TCustomBrowForm::GetPanelText(std::int32_t Index) {
  // A blank stands for a missing status bar, an empty string for an index out of range.
  if (!StatusBar) return " ";
  TStatusPanel* p = Panel(Index);
  return p ? p->Text() : std::string();
}

void TCustomBrowForm::SetPanelText(std::int32_t Index, const std::string& Text) {
  // A text for a hidden bar is dropped, not kept for later.
  if (!StatusBar || !StatusBar->Visible()) return;
  if (TStatusPanel* p = Panel(Index)) {
    p->SetText(Text);
    // Repaints at once, so a text set during long work is seen before the program gets back to its
    // messages.
    StatusBar->Repaint();
  }
}

// Goes to the last panel, and to the status form as well, which therefore also receives texts sent
// while the bar is hidden.
void TCustomBrowForm::SetText(const std::string& Text) {
  SetPanelText(-1, Text);
  NeedStatusForm()->AddLine(Text);
}

// ---------------------------------------------------------------------------------------------
void TCustomBrowForm::FormCreate(TObject*) {
  const std::string help = RootEnv && RootEnv->Params ? RootEnv->Params->ReadString("HELP", "File", "QOR.CHM") : "QOR.CHM";
  // The application's help file is replaced only by one that exists.
  if (FileExists(help)) Application->HelpFile = help;
  if (StatusBar && StatusBar->Panels()->Count() >= 2) {
    TCanvas* c = StatusBar->Canvas();
    // The canvas must carry the bar's font before anything is measured, or the widths would be
    // those of another font. The samples have the same layout as the date and time that
    // ClockTimerTimer writes, plus 8 pixels of room.
    c->Font()->Assign(StatusBar->Font());
    StatusBar->Panels()->Items(0)->SetWidth(c->TextWidth("88.88.8888") + 8);
    StatusBar->Panels()->Items(1)->SetWidth(c->TextWidth("88:88:88") + 8);
  }
}

void TCustomBrowForm::ClockTimerTimer(TObject*) {
  // Read once for both panels, so that around midnight the old date cannot stand beside the new
  // day's time.
  const TDateTime now = Now();
  SetPanelText(0, FormatDateTime("dd.mm.yyyy", now));
  SetPanelText(1, FormatDateTime("hh:nn:ss", now));
}

void TCustomBrowForm::StatusBarMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  // Until the first text has come through SetText there is no status form, and the click does
  // nothing.
  if (Button == mbRight && FStatusForm) FStatusForm->ShowModal();
}

void TCustomBrowForm::PageControlCloseTabClicked(TObject* Sender) {
  auto* page = Cast<TTabSheet>(static_cast<TObject*>(Sender));
  if (!page) return;
  // A row in edit on the page is posted or cancelled first; the transaction outlives the page.
  TWeakRef alive(page);
  if (MainDM && !MainDM->SaveBeforeClosing(page, false)) return;
  // Saving can run other code that frees the page; the weak reference then returns null and the
  // page is not freed twice.
  if (alive.Get()) page->Free();
}

// Reads the size from the entry's caption: in "1024x768 (4:3)" the part before the first "x" gives
// 1024 and the part up to the next blank 768. A part that is not a number keeps the present width
// or height, and a caption without "x" changes nothing.
void TCustomBrowForm::SizeMenuItemClick(TObject* Sender) {
  auto* item = Cast<TMenuItem>(Sender);
  if (!item) return;
  const std::string caption = item->Caption();
  const std::size_t x = caption.find('x');
  if (x == std::string::npos) return;
  const std::string rest = caption.substr(x + 1);
  const std::size_t blank = rest.find(' ');
  // A maximized window has to return to normal before a size of its own can apply.
  SetWindowState(wsNormal);
  SetClientWidth(StrToIntDef(caption.substr(0, x), ClientWidth()));
  SetClientHeight(StrToIntDef(blank == std::string::npos ? rest : rest.substr(0, blank), ClientHeight()));
}

void TCustomBrowForm::CloseAllActionExecute(TObject*) {
  if (AskYesNo("Закрыть все окна?") == mrNo) return;
  // The last root is asked for anew each time, as freeing one may take others along. The loop ends
  // only because a freed root leaves the application's list.
  TQORApp* app = QORAppOrNil();
  while (app && app->LastRoot()) app->LastRoot()->Free();
}

void TCustomBrowForm::NextWinActionExecute(TObject*) {
  if (PageControl) PageControl->SelectNextPage(true);
}

void TCustomBrowForm::PrevWinActionExecute(TObject*) {
  if (PageControl) PageControl->SelectNextPage(false);
}

// Goes through Close, so CloseQuery can still keep the window open.
void TCustomBrowForm::ExitActionExecute(TObject*) { Close(); }

// The autosave tick commits pending changes (asking as the options say); the tree tick goes to
// every docked window.
void TCustomBrowForm::WMAutosave(TMessage&) {
  // A disabled commit action means the tick is passed over. The autosave timer is given as the
  // sender, or null while there is no options form.
  if (MainDM && MainDM->CommitAction && MainDM->CommitAction->Enabled())
    MainDM->CommitActionExecute(OpForm ? OpForm->AutosaveTimer : nullptr);
}

void TCustomBrowForm::WMRefreshTree(TMessage&) {
  // Walks the pages, not FDocked, and so reaches every control on every page, including pages not
  // in front. Perform calls each one directly, and the next waits until it is done.
  for (int i = 0; PageControl && i < PageControl->PageCount(); ++i) {
    TTabSheet* page = PageControl->Pages(i);
    for (int j = 0; j < page->ControlCount(); ++j) page->Controls(j)->Perform(WM_QOR_REFRESHTREE, 0, 0);
  }
}

void InitQorCBFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // WindowMenuItemClick, PageShow and PageHide are also looked up by these names in DockWindow, so
  // the strings there and here must change together.
  DefineClass<TCustomBrowForm>()
      .Implements<IrStatusPanel>()
      .Field("BrowFormPanel", &TCustomBrowForm::BrowFormPanel)
      .Field("PageControl", &TCustomBrowForm::PageControl)
      .Field("StatusBar", &TCustomBrowForm::StatusBar)
      .Field("ClockTimer", &TCustomBrowForm::ClockTimer)
      .Field("StartToolMenu", &TCustomBrowForm::StartToolMenu)
      .Field("WinToolMenu", &TCustomBrowForm::WinToolMenu)
      .Field("SizeMenuItem", &TCustomBrowForm::SizeMenuItem)
      .Field("WinMI_0", &TCustomBrowForm::WinMI_0)
      .Field("NewWinAction", &TCustomBrowForm::NewWinAction)
      .Field("NextWinAction", &TCustomBrowForm::NextWinAction)
      .Field("PrevWinAction", &TCustomBrowForm::PrevWinAction)
      .Field("CloseAllAction", &TCustomBrowForm::CloseAllAction)
      .Field("ExitAction", &TCustomBrowForm::ExitAction)
      .Method("FormCreate", &TCustomBrowForm::FormCreate)
      .Method("ClockTimerTimer", &TCustomBrowForm::ClockTimerTimer)
      .Method("StatusBarMouseDown", &TCustomBrowForm::StatusBarMouseDown)
      .Method("PageControlCloseTabClicked", &TCustomBrowForm::PageControlCloseTabClicked)
      .Method("SizeMenuItemClick", &TCustomBrowForm::SizeMenuItemClick)
      .Method("CloseAllActionExecute", &TCustomBrowForm::CloseAllActionExecute)
      .Method("NextWinActionExecute", &TCustomBrowForm::NextWinActionExecute)
      .Method("PrevWinActionExecute", &TCustomBrowForm::PrevWinActionExecute)
      .Method("ExitActionExecute", &TCustomBrowForm::ExitActionExecute)
      .Method("WindowMenuItemClick", &TCustomBrowForm::WindowMenuItemClick)
      .Method("PageShow", &TCustomBrowForm::PageShow)
      .Method("PageHide", &TCustomBrowForm::PageHide);
  RegisterMessageHandler<TCustomBrowForm>(WM_QOR_AUTOSAVE, &TCustomBrowForm::WMAutosave);
  RegisterMessageHandler<TCustomBrowForm>(WM_QOR_REFRESHTREE, &TCustomBrowForm::WMRefreshTree);
  RegisterFormText(TCustomBrowForm::StaticClass(), shellres::qorcbf);
}

}  // namespace qor
