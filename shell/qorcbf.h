#pragma once
// The browser half of the main window: a page control whose pages hold the opened windows, the
// status bar with its clock, the window menu with the size submenu, and the status window's log.
// The window starts as the 400-pixel-wide login panel; the first window docked into it switches it
// to the browser half for good.

#include <vector>

#include "core/qorcls.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/comctrls.h"
#include "shell/qormainf.h"

namespace qor {

class TStatusForm;

class TCustomBrowForm : public TMainForm, public IrStatusPanel {
  QOR_CLASS(TCustomBrowForm, TMainForm)
  using TMainForm::TMainForm;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  QOR_IINTERFACE_FORWARD(TMainForm)
  using TComponent::Name;

  TPanel* BrowFormPanel = nullptr;
  TPageControl* PageControl = nullptr;
  TStatusBar* StatusBar = nullptr;
  TTimer* ClockTimer = nullptr;
  TPopupMenu* StartToolMenu = nullptr;
  TPopupMenu* WinToolMenu = nullptr;
  TMenuItem* SizeMenuItem = nullptr;
  TMenuItem* WinMI_0 = nullptr;
  TAction* NewWinAction = nullptr;
  TAction* NextWinAction = nullptr;
  TAction* PrevWinAction = nullptr;
  TAction* CloseAllAction = nullptr;
  TAction* ExitAction = nullptr;

  // The status window, made on first use (owner: the application); nil until then.
  TStatusForm* StatusForm() const noexcept { return FStatusForm; }
  TStatusForm* NeedStatusForm();

  // The switch to the browser half: sizeable and maximised, the login panel hidden for good, the
  // status bar shown. Done once; the docking of the first window calls it.
  void ShowBrowserHalf();
  // Docks a window as a new page with an entry of the window menu (owned by this window, its Tag
  // the window; choosing it shows the page); the page shown checks the entry and takes its caption
  // as the window's. Switches to the browser half while the login panel shows. Answers the page.
  // The page may be given (made by the window's owner choice, owned by this window).
  TTabSheet* DockWindow(TWinControl* Window, const std::string& Caption, TTabSheet* Page = nullptr);
  // The window menu's entry of a docked window; nil when none.
  TMenuItem* WindowMenuItem(TWinControl* Window) const;

  // IrStatusPanel
  std::int32_t GetPanelCount() override;
  std::string GetPanelText(std::int32_t Index) override;
  void SetPanelText(std::int32_t Index, const std::string& Text) override;
  std::string GetText() override { return GetPanelText(-1); }
  void SetText(const std::string& Text) override;

  void FormCreate(TObject* Sender);
  void ClockTimerTimer(TObject* Sender);
  void StatusBarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PageControlCloseTabClicked(TObject* Sender);
  void SizeMenuItemClick(TObject* Sender);
  void CloseAllActionExecute(TObject* Sender);
  void NextWinActionExecute(TObject* Sender);
  void PrevWinActionExecute(TObject* Sender);
  void ExitActionExecute(TObject* Sender);
  void WindowMenuItemClick(TObject* Sender);
  void PageShow(TObject* Sender);
  void PageHide(TObject* Sender);
  // Hands a docked window's action lists to this window (or takes them back).
  void ShareActionLists(TWinControl* Window, bool Share);

  void WMAutosave(TMessage& Message);
  void WMRefreshTree(TMessage& Message);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The panel of Index, negative counting from the end; nil outside.
  TStatusPanel* Panel(std::int32_t Index) const;
  TStatusForm* FStatusForm = nullptr;
  std::vector<TComponent*> FDocked;
};

void InitQorCBFUnit();

}  // namespace qor
