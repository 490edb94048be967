#pragma once
// Common controls: the page control and its sheets, the status bar, the tool bar and its
// buttons, the progress bar and the month calendar.

#include <string>
#include <vector>

#include "platform/classes/collections.h"
#include "platform/rtl/datetime.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

class TPageControl;

class TTabSheet : public TWinControl {
  QOR_CLASS(TTabSheet, TWinControl)
  explicit TTabSheet(TComponent* AOwner);
  void BeforeDestruction() override;
  TPageControl* PageControl() const noexcept { return FPageControl; }
  void SetPageControl(TPageControl* v);
  int PageIndex() const;
  void SetPageIndex(int v);
  bool TabVisible() const noexcept { return FTabVisible; }
  void SetTabVisible(bool v);
  // The place among the shown tabs; -1 while the tab is hidden.
  int TabIndex() const;
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int v);
  bool Highlighted() const noexcept { return FHighlighted; }
  void SetHighlighted(bool v) { FHighlighted = v; }
  TNotifyEvent OnShow, OnHide;
  void SetParent(TWinControl* AParent) override;

 protected:
  friend class TPageControl;
  void TextChanged() override;
  virtual void DoShow();
  virtual void DoHide();

 private:
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  int FImageIndex = 0;
  bool FHighlighted = false;
};

enum TTabStyle : std::uint8_t { tsTabs, tsButtons, tsFlatButtons };
enum TCTabControlOption : std::uint8_t {
  nboShowCloseButtons, nboMultiLine, nboHidePageListPopup, nboKeyboardTabSwitch, nboShowAddTabButton,
  nboDoChangeOnSetIndex
};
using TCTabControlOptions = TSet<TCTabControlOption>;
struct TTabChangingEvent : TEvent<void(TObject*, bool&)> {
  using TEvent::TEvent;
};

class TPageControl : public TWinControl {
  QOR_CLASS(TPageControl, TWinControl)
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const noexcept { return int(FPages.size()); }
  TTabSheet* Pages(int index) const;  // EListError out of range
  TTabSheet* ActivePage() const noexcept { return FActivePage; }
  // Shows the sheet (OnHide of the old one, OnShow of the new one); no OnChanging or OnChange.
  void SetActivePage(TTabSheet* v);
  int ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
  void SetActivePageIndex(int v);
  // The active sheet's place among the shown tabs (-1: none).
  int TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }
  void SetTabIndex(int v);
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* v);
  TTabStyle Style() const noexcept { return FStyle; }
  void SetStyle(TTabStyle v);
  bool MultiLine() const noexcept { return FOptions.Contains(nboMultiLine); }
  void SetMultiLine(bool v);
  TCTabControlOptions Options() const noexcept { return FOptions; }
  void SetOptions(TCTabControlOptions v);
  int TabHeight() const;
  // The sheet of a shown tab (nil when none).
  TTabSheet* PageOfTab(int tab) const;
  // The tab at a client point (-1: none).
  int IndexOfTabAt(int X, int Y) const;
  // A user's choice of tab: OnChanging (which may refuse), the switch, OnChange. True when done.
  bool SelectTab(int tab);
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  // The close button of a sheet's tab was clicked (Sender: the sheet).
  TNotifyEvent OnCloseTabClicked;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  friend class TTabSheet;
  TWidgetKind WidgetKind() const override { return TWidgetKind::TabBar; }
  void InitializePeer() override;
  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void BoundsChanged() override;
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  virtual bool CanChange();
  virtual void Change();
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, int Index);
  void UpdateTabs();
  void CNNotify(TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  TCustomImageList* FImages = nullptr;
  TTabStyle FStyle = tsTabs;
  TCTabControlOptions FOptions;
  std::string FPendingActive;
};

// ---------------------------------------------------------------------------------------------
// A tab bar without sheets: the page control's bar over a client area the program fills itself
// (children align below the tabs). Tabs is live: every change of it redraws the bar.
class TTabControl : public TWinControl {
  QOR_CLASS(TTabControl, TWinControl)
  explicit TTabControl(TComponent* AOwner);
  ~TTabControl() override;
  TStrings* Tabs() const noexcept { return FTabs; }
  void SetTabs(TStrings* v) { FTabs->Assign(v); }
  int TabIndex() const noexcept { return FTabIndex; }
  // Selects the tab (-1, or an index outside the tabs: none); fires nothing, as the classic
  // control does when code sets it.
  void SetTabIndex(int v);
  bool MultiLine() const noexcept { return FMultiLine; }
  void SetMultiLine(bool v);
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* v);
  TTabStyle Style() const noexcept { return FStyle; }
  void SetStyle(TTabStyle v);
  int TabHeight() const;
  // The area below the tabs, in client coordinates.
  TRect DisplayRect() const;
  // The tab at a client point (-1: none).
  int IndexOfTabAt(int X, int Y) const;
  // A user's choice of tab: OnChanging (which may refuse), the switch, OnChange. True when done.
  bool SelectTab(int tab);
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::TabBar; }
  void InitializePeer() override;
  void AdjustClientRect(TRect& Rect) override;
  void BoundsChanged() override;
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  virtual bool CanChange();
  virtual void Change();
  void TabsChanged(TObject*);
  void UpdateTabs();
  void CNNotify(TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  TStringList* FTabs;
  int FTabIndex = -1;
  bool FMultiLine = false;
  TCustomImageList* FImages = nullptr;
  TTabStyle FStyle = tsTabs;
};

// ---------------------------------------------------------------------------------------------
enum TStatusPanelStyle : std::uint8_t { psText, psOwnerDraw };
enum TStatusPanelBevel : std::uint8_t { pbNone, pbLowered, pbRaised };

class TStatusBar;
class TStatusPanel : public TCollectionItem {
  QOR_CLASS(TStatusPanel, TCollectionItem)
  explicit TStatusPanel(TCollection* Collection);
  const std::string& Text() const noexcept { return FText; }
  void SetText(const std::string& v);
  int Width() const noexcept { return FWidth; }
  void SetWidth(int v);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment v);
  TStatusPanelStyle Style() const noexcept { return FStyle; }
  void SetStyle(TStatusPanelStyle v);
  TStatusPanelBevel Bevel() const noexcept { return FBevel; }
  void SetBevel(TStatusPanelBevel v);
  std::string GetDisplayName() const override { return FText.empty() ? ClassName() : FText; }
  void Assign(TPersistent* Source) override;

 private:
  std::string FText;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelStyle FStyle = psText;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusPanels : public TCollection {
  QOR_CLASS(TStatusPanels, TCollection)
  explicit TStatusPanels(TStatusBar* StatusBar);
  TStatusPanel* Items(int index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TPersistent* GetOwner() const override;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TStatusBar* FStatusBar;
};

struct TDrawPanelEvent : TEvent<void(TStatusBar*, TStatusPanel*, TRect)> {
  using TEvent::TEvent;
};

class TStatusBar : public TCustomControl {
  QOR_CLASS(TStatusBar, TCustomControl)
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  TStatusPanels* Panels() const noexcept { return FPanels; }
  void SetPanels(TStatusPanels* v) { FPanels->Assign(v); }
  bool SimplePanel() const noexcept { return FSimplePanel; }
  void SetSimplePanel(bool v);
  const std::string& SimpleText() const noexcept { return FSimpleText; }
  void SetSimpleText(const std::string& v);
  bool SizeGrip() const noexcept { return FSizeGrip; }
  void SetSizeGrip(bool v);
  // The rectangle of panel i in client coordinates (the last panel takes the rest).
  TRect PanelRect(int i) const;
  TDrawPanelEvent OnDrawPanel;
  void Paint() override;

 protected:
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);

 private:
  TStatusPanels* FPanels;
  bool FSimplePanel = false;
  std::string FSimpleText;
  bool FSizeGrip = true;
};

// ---------------------------------------------------------------------------------------------
class TToolBar;
enum TToolButtonStyle : std::uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButtonActionLink : public TControlActionLink {
  QOR_CLASS(TToolButtonActionLink, TControlActionLink)
  using TControlActionLink::TControlActionLink;
  void SetChecked(bool v) override;
  void SetImageIndex(int v) override;
};

class TToolButton : public TGraphicControl {
  QOR_CLASS(TToolButton, TGraphicControl)
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style() const noexcept { return FStyle; }
  void SetStyle(TToolButtonStyle v);
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int v);
  TPopupMenu* DropdownMenu() const noexcept { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* v);
  TMenuItem* MenuItem() const noexcept { return FMenuItem; }
  void SetMenuItem(TMenuItem* v);
  bool Down() const noexcept { return FDown; }
  // A grouped check button pressed lets the others of its group up.
  void SetDown(bool v);
  bool Grouped() const noexcept { return FGrouped; }
  void SetGrouped(bool v) { FGrouped = v; }
  bool Wrap() const noexcept { return FWrap; }
  void SetWrap(bool v);
  bool AllowAllUp() const noexcept { return FAllowAllUp; }
  void SetAllowAllUp(bool v) { FAllowAllUp = v; }
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool v);
  bool Marked() const noexcept { return FMarked; }
  void SetMarked(bool v) { FMarked = v; Invalidate(); }
  bool Indeterminate() const noexcept { return FIndeterminate; }
  void SetIndeterminate(bool v) { FIndeterminate = v; Invalidate(); }
  // The button's place among the bar's buttons.
  int Index() const;
  TToolBar* ToolBar() const;
  // A click: a check button toggles, a drop-down without handlers pops its menu, then OnClick.
  void Click() override;
  // Pops DropdownMenu under the button; true when there was one.
  bool CheckMenuDropdown();
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void SetParent(TWinControl* AParent) override;

 protected:
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  TControlActionLink* CreateActionLink() override { return New<TToolButtonActionLink>(this); }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void TextChanged() override;
  void VisibleChanged() override;

 private:
  TToolButtonStyle FStyle = tbsButton;
  int FImageIndex = -1;
  TPopupMenu* FDropdownMenu = nullptr;
  TMenuItem* FMenuItem = nullptr;
  bool FDown = false;
  bool FGrouped = false;
  bool FWrap = false;
  bool FAllowAllUp = false;
  bool FAutoSize = false;
  bool FMarked = false;
  bool FIndeterminate = false;
  bool FPressed = false;
};

class TToolBar : public TCustomControl {
  QOR_CLASS(TToolBar, TCustomControl)
  explicit TToolBar(TComponent* AOwner);
  int ButtonCount() const noexcept { return int(FButtons.size()); }
  TToolButton* Buttons(int index) const;  // EListError out of range
  int ButtonWidth() const noexcept { return FButtonWidth; }
  void SetButtonWidth(int v);
  int ButtonHeight() const noexcept { return FButtonHeight; }
  void SetButtonHeight(int v);
  bool ShowCaptions() const noexcept { return FShowCaptions; }
  void SetShowCaptions(bool v);
  bool List() const noexcept { return FList; }
  void SetList(bool v);
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool v);
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool v);
  bool Wrapable() const noexcept { return FWrapable; }
  void SetWrapable(bool v);
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* v);
  TCustomImageList* DisabledImages() const noexcept { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* v);
  TCustomImageList* HotImages() const noexcept { return FHotImages; }
  void SetHotImages(TCustomImageList* v);
  int Indent() const noexcept { return FIndent; }
  void SetIndent(int v);
  // Lays the buttons out left to right in their order, wrapping where asked or where the bar
  // ends (Wrapable).
  void ArrangeButtons();
  // The width a button takes (its caption and image, or ButtonWidth).
  int ButtonExtent(const TToolButton* b) const;
  void Paint() override;

 protected:
  friend class TToolButton;
  void InsertButton(TToolButton* b);
  void RemoveButton(TToolButton* b);
  void BoundsChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 private:
  std::vector<TToolButton*> FButtons;
  int FButtonWidth = 23;
  int FButtonHeight = 22;
  bool FShowCaptions = false;
  bool FList = false;
  bool FFlat = true;
  bool FAutoSize = false;
  bool FWrapable = true;
  int FIndent = 0;
  bool FArranging = false;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
};

// ---------------------------------------------------------------------------------------------
enum TProgressBarOrientation : std::uint8_t { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
  QOR_CLASS(TProgressBar, TWinControl)
  explicit TProgressBar(TComponent* AOwner);
  int Min() const noexcept { return FMin; }
  void SetMin(int v);
  int Max() const noexcept { return FMax; }
  void SetMax(int v);
  int Position() const noexcept { return FPosition; }
  void SetPosition(int v);
  int Step() const noexcept { return FStep; }
  void SetStep(int v) { FStep = v; }
  // Position moves by Step (wrapping to Min past Max, as the classic bar does).
  void StepIt();
  void StepBy(int Delta);
  TProgressBarOrientation Orientation() const noexcept { return FOrientation; }
  void SetOrientation(TProgressBarOrientation v) { FOrientation = v; }
  bool Smooth() const noexcept { return FSmooth; }
  void SetSmooth(bool v) { FSmooth = v; }

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::ProgressBar; }
  void InitializePeer() override;

 private:
  void Push();
  int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  TProgressBarOrientation FOrientation = pbHorizontal;
  bool FSmooth = false;
};

class TMonthCalendar : public TWinControl {
  QOR_CLASS(TMonthCalendar, TWinControl)
  explicit TMonthCalendar(TComponent* AOwner);
  TDateTime Date() const noexcept { return FDate; }
  void SetDate(TDateTime v);

 protected:
  TWidgetKind WidgetKind() const override { return TWidgetKind::Calendar; }
  void InitializePeer() override;
  void CNCommand(TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  TDateTime FDate = 0;
};

void InitComCtrlsUnit();

}  // namespace qor
