/*
 * Implements page and tab controls, a status bar, a tool bar with its buttons, a progress bar and
 * a month calendar. The tab controls, progress bar and calendar keep their state here and push it
 * to a native peer, once in InitializePeer and again when it changes; user actions come back as
 * CN_NOTIFY or CN_COMMAND messages. The status and tool bars paint themselves. Tab changes go
 * through UpdateTabs and button layout through ArrangeButtons. InitComCtrlsUnit has to run first,
 * as it registers the message handlers and the classes.
 */
#include "platform/widgets/comctrls.h"

#include <algorithm>

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/forms.h"

namespace qor {

namespace {
// Being noreturn, it lets callers use the index straight after the test.
[[noreturn]] void BadIndex(int i) { throw EListError("List index out of bounds (" + std::to_string(i) + ")"); }

// The height of a tab bar in the font (0 without tabs).
int TabBarHeight(const TFont* Font, bool AnyTab) { return AnyTab ? MeasureText(Font, "Wg").cy + 10 : 0; }

// The area under a tab bar of the height, inside the frame.
void TabBarClientRect(TRect& r, int TabHeight) {
  // With text 15 high the bar is 25, so a client area of 289 by 193 becomes (2, 25) to (287, 191).
  r.Top += TabHeight;
  r.Left += 2;
  r.Right -= 2;
  r.Bottom -= 2;
}

// One tab as the native bar shows it: the caption and, when the list has it, the image.
TTabInfo TabOf(const std::string& Caption, bool CloseButton, TCustomImageList* Images, int ImageIndex) {
  TTabInfo t{StripHotkey(Caption), CloseButton, nullptr};
  // An index outside the list leaves the tab without an image. The image is cloned because the
  // bitmap it is drawn into is freed at the end of this block.
  if (Images && ImageIndex >= 0 && ImageIndex < Images->Count()) {
    TAutoFree<TBitmap> b(New<TBitmap>());
    Images->GetBitmap(ImageIndex, b.get());
    t.Image = std::shared_ptr<const TRasterImage>(b->Image().Clone());
  }
  return t;
}

TTabBarStyle BarStyleOf(TTabStyle Style) {
  return Style == tsTabs ? TTabBarStyle::Tabs : Style == tsButtons ? TTabBarStyle::Buttons : TTabBarStyle::FlatButtons;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  // A sheet starts hidden; SetActivePage or Loaded of the page control shows it.
  SetVisible(false);
}

void TTabSheet::BeforeDestruction() {
  // The sheet leaves the page control before its destruction goes on; otherwise FPages and perhaps
  // FActivePage would keep a pointer to a dead object.
  if (FPageControl) FPageControl->RemovePage(this);
  TWinControl::BeforeDestruction();
}

// Membership follows the parent: SetParent does the list work, so both ways of moving a sheet end
// in the same state.
void TTabSheet::SetPageControl(TPageControl* v) { SetParent(v); }

void TTabSheet::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // The old page control is left first, while FPageControl still names it. The new one is entered
  // only after the parent has changed, because InsertPage may activate the sheet and realign the
  // children. Under a parent that is not a page control the sheet belongs to no list.
  if (FPageControl) FPageControl->RemovePage(this);
  TWinControl::SetParent(AParent);
  if (auto* pc = Cast<TPageControl>(AParent)) pc->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  // FPageControl is set when the sheet enters FPages and cleared when it leaves, so a sheet with a
  // page control is found in the list.
  if (!FPageControl) return -1;
  auto& v = FPageControl->FPages;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetPageIndex(int v) {
  if (FPageControl) FPageControl->MovePage(this, v);
}

void TTabSheet::SetTabVisible(bool v) {
  if (FTabVisible == v) return;
  FTabVisible = v;
  if (!FPageControl) return;
  // FTabVisible is already false here, so the search skips this sheet and yields nullptr when no
  // other tab is visible; the control then has no active page.
  if (!v && FPageControl->FActivePage == this) {
    TTabSheet* next = FPageControl->FindNextPage(this, true, true);
    FPageControl->SetActivePage(next == this ? nullptr : next);
  }
  FPageControl->UpdateTabs();
}

int TTabSheet::TabIndex() const {
  if (!FPageControl || !FTabVisible) return -1;
  // Only visible tabs before this one count. With sheets A, B (hidden) and C, C has page index 2
  // but tab index 1. PageOfTab is the reverse.
  int n = 0;
  for (TTabSheet* p : FPageControl->FPages) {
    if (p == this) return n;
    if (p->FTabVisible) ++n;
  }
  return -1;
}

void TTabSheet::SetImageIndex(int v) {
  FImageIndex = v;
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::TextChanged() {
  TWinControl::TextChanged();
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::DoShow() {
  if (OnShow.Assigned()) OnShow(this);
}
void TTabSheet::DoHide() {
  if (OnHide.Assigned()) OnHide(this);
}

// ---------------------------------------------------------------------------------------------
TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() = default;

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) BadIndex(index);
  return FPages[std::size_t(index)];
}

void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  Page->FPageControl = this;
  // Outside loading, the first sheet with a visible tab becomes active by itself. While loading,
  // the choice is left to Loaded, when all the sheets are there.
  if (!ComponentState().Contains(csLoading) && !FActivePage && Page->TabVisible()) SetActivePage(Page);
  UpdateTabs();
  Realign();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  if (FActivePage == Page) {
    // The neighbour is looked up before the sheet is erased, because FindNextPage starts from the
    // sheet's PageIndex. It can come back to the sheet itself when no other tab is visible, which
    // counts as none.
    TTabSheet* next = FindNextPage(Page, true, true);
    if (next == Page) next = nullptr;
    // The neighbour takes its place without the old sheet's OnHide (it is going away).
    FActivePage = nullptr;
    FPages.erase(std::find(FPages.begin(), FPages.end(), Page));
    Page->FPageControl = nullptr;
    // With FActivePage already null, SetActivePage sees no old sheet to hide; the neighbour still
    // gets its OnShow. During destruction no new page is chosen.
    if (!ComponentState().Contains(csDestroying)) SetActivePage(next);
  } else {
    FPages.erase(it);
    Page->FPageControl = nullptr;
  }
  if (!ComponentState().Contains(csDestroying)) UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* Page, int Index) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  // The index refers to the list without the sheet, and so is also its final place: moving A to 2
  // in A B C D leaves B C D and then gives B C A D. Values out of range go to the nearer end. The
  // active page is held by pointer and stays the same.
  Index = std::clamp(Index, 0, int(FPages.size()));
  FPages.insert(FPages.begin() + Index, Page);
  UpdateTabs();
}

void TPageControl::SetActivePage(TTabSheet* v) {
  // A sheet of another page control is ignored. This method fires the sheets' OnShow and OnHide
  // but not OnChanging or OnChange; SelectTab and SelectNextPage add those for a change by the
  // user.
  if (v && v->FPageControl != this) return;
  if (FActivePage == v) return;
  TWeakRef self(this);
  TTabSheet* old = FActivePage;
  FActivePage = v;
  if (v) {
    // The new sheet is shown and raised before the old one is hidden, so the area is not left
    // empty in between.
    v->SetVisible(true);
    v->BringToFront();
  }
  if (old) {
    old->SetVisible(false);
    if (!ComponentState().Contains(csLoading)) old->DoHide();
  }
  // OnHide may have freed the control, so self is tested before any member is read.
  if (!self.Get()) return;
  // OnHide may also have activated another page or freed v. OnShow is sent only if v is still the
  // active page, and the comparison does not look into v.
  if (v && FActivePage == v && !ComponentState().Contains(csLoading)) v->DoShow();
  if (!self.Get()) return;
  UpdateTabs();
  Realign();
}

void TPageControl::SetActivePageIndex(int v) {
  // An index out of range, such as -1, leaves no page active.
  if (v < 0 || v >= PageCount()) SetActivePage(nullptr);
  else SetActivePage(FPages[std::size_t(v)]);
}

void TPageControl::SetTabIndex(int v) { SetActivePage(PageOfTab(v)); }

TTabSheet* TPageControl::PageOfTab(int tab) const {
  // Counts visible tabs until it reaches the wanted one. With A, B (hidden) and C, tab 1 is C and
  // tab 2 gives nullptr.
  int n = 0;
  for (TTabSheet* p : FPages)
    if (p->TabVisible()) {
      if (n == tab) return p;
      ++n;
    }
  return nullptr;
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  if (FPages.empty()) return nullptr;
  int n = PageCount();
  // Without a current page the walk starts one step before the wanted end: from the last sheet
  // when going forward, so sheet 0 is looked at first, and from sheet 0 when going back, so the
  // last is.
  int start = CurPage ? CurPage->PageIndex() : (GoForward ? n - 1 : 0);
  if (start < 0) start = GoForward ? n - 1 : 0;
  int i = start;
  do {
    // The index wraps at both ends: with 3 sheets, 2 goes forward to 0 and 0 goes back to 2, where
    // adding n keeps the remainder from being negative. The current sheet is tried last, so it can
    // be the result when no other fits.
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet* p = FPages[std::size_t(i)];
    if (!CheckTabVisible || p->TabVisible()) return p;
  } while (i != start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* p = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  // OnChanging is asked before the page changes and OnChange told after it. Nothing happens when
  // the search comes back to the active page.
  if (p && p != FActivePage && CanChange()) {
    SetActivePage(p);
    Change();
  }
}

bool TPageControl::CanChange() {
  // Without a handler the change is allowed.
  bool allow = true;
  if (OnChanging.Assigned()) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

bool TPageControl::SelectTab(int tab) {
  TTabSheet* p = PageOfTab(tab);
  if (!p || p == FActivePage) return false;
  // OnChanging may free the control or the sheet, so both are held by weak references and tested
  // afterwards.
  TWeakRef self(this), page(p);
  if (!CanChange() || !self.Get() || !page.Get()) {
    // After a refusal the tabs are sent again with the unchanged index, which puts the native bar
    // back on the current tab.
    if (self.Get()) UpdateTabs();
    return false;
  }
  SetActivePage(p);
  // The page did change, so the result is true even if an OnShow or OnHide handler freed the
  // control; only OnChange is left out.
  if (!self.Get()) return true;
  Change();
  return true;
}

int TPageControl::IndexOfTabAt(int X, int Y) const {
  if (FPeer) return FPeer->TabAtPos(Point(X, Y));
  return -1;
}

void TPageControl::SetImages(TCustomImageList* v) {
  // The notifications let Notification clear FImages when the list is freed first. The old list's
  // is removed before the new one is asked for, so giving the same list again leaves it
  // registered.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
  UpdateTabs();
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TPageControl::SetStyle(TTabStyle v) {
  FStyle = v;
  UpdateTabs();
}

void TPageControl::SetMultiLine(bool v) {
  // The flag lives in FOptions and has no field of its own, which is why the MultiLine property is
  // registered as not stored.
  TCTabControlOptions o = FOptions;
  if (v) o.Include(nboMultiLine);
  else o.Exclude(nboMultiLine);
  SetOptions(o);
}

void TPageControl::SetOptions(TCTabControlOptions v) {
  FOptions = v;
  UpdateTabs();
}

int TPageControl::TabHeight() const {
  // Without a visible tab the height is 0, and the sheets get that space too.
  return TabBarHeight(Font(), std::any_of(FPages.begin(), FPages.end(), [](TTabSheet* p) { return p->TabVisible(); }));
}

void TPageControl::AdjustClientRect(TRect& r) {
  TWinControl::AdjustClientRect(r);
  TabBarClientRect(r, TabHeight());
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Every sheet fills the area under the tabs; other children align as usual.
  TRect r = ClientRect();
  // The area is worked out afresh from ClientRect and leaves Rect for the inherited alignment.
  // Very small controls would give negative sizes, as a width of 3 less the 4 of the frame does,
  // so they are raised to 0.
  AdjustClientRect(r);
  for (TTabSheet* p : FPages) p->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
  TWinControl::AlignControls(AControl, Rect);
}

void TPageControl::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateTabs();
}

void TPageControl::FontChanged() {
  TWinControl::FontChanged();
  // The tab height depends on the font, so the bar is sent again and the sheets are moved to the
  // new area.
  UpdateTabs();
  Realign();
}

void TPageControl::UpdateTabs() {
  // The whole tab list is rebuilt on each call. Setters may call this before the peer exists,
  // since InitializePeer sends the tabs once it does.
  if (!FPeer || ComponentState().Contains(csDestroying)) return;
  std::vector<TTabInfo> tabs;
  for (TTabSheet* p : FPages)
    if (p->TabVisible())
      tabs.push_back(TabOf(p->Caption(), FOptions.Contains(nboShowCloseButtons), FImages, p->ImageIndex()));
  // The add button comes after the last sheet's tab, so PageOfTab gives nullptr for it and
  // SelectTab leaves the page as it is.
  if (FOptions.Contains(nboShowAddTabButton)) tabs.push_back(TTabInfo{"+", false, nullptr});
  FPeer->SetTabs(tabs, TabIndex(), TabHeight(), BarStyleOf(FStyle));
}

void TPageControl::InitializePeer() {
  TWinControl::InitializePeer();
  UpdateTabs();
}

void TPageControl::Loaded() {
  TWinControl::Loaded();
  // If no active page was set while loading, the first sheet with a visible tab is taken.
  if (!FActivePage)
    for (TTabSheet* p : FPages)
      if (p->TabVisible()) {
        SetActivePage(p);
        break;
      }
  // This settles the visibility of the sheets whatever the loading left: the active one is shown
  // and the others are hidden.
  for (TTabSheet* p : FPages) p->SetVisible(p == FActivePage);
  UpdateTabs();
  Realign();
}

void TPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // The sheets come first and in page order, so the order of the tabs is kept. The walk uses a
  // copy, so Proc may change FPages. Other children follow if Root owns them.
  for (TTabSheet* p : std::vector<TTabSheet*>(FPages)) Proc(p);
  for (int i = 0; i < ControlCount(); ++i)
    if (!Is<TTabSheet>(Controls(i)) && Controls(i)->Owner() == Root) Proc(Controls(i));
}

void TPageControl::CNNotify(TMessage& m) {
  // LParam is the index among the visible tabs, and WParam says what happened to it.
  int tab = int(m.LParam);
  switch (int(m.WParam)) {
    case TCN_SELCHANGING: SelectTab(tab); break;
    case TCN_CLOSE:
      // Closing is left to the handler: the sheet is passed to OnCloseTabClicked and is neither
      // freed nor hidden here.
      if (TTabSheet* p = PageOfTab(tab))
        if (OnCloseTabClicked.Assigned()) OnCloseTabClicked(p);
      break;
    default: break;
  }
}

void TPageControl::RegisterHandlers() {
  RegisterMessageHandler<TPageControl>(CN_NOTIFY, &TPageControl::CNNotify);
}

// ---------------------------------------------------------------------------------------------
TTabControl::TTabControl(TComponent* AOwner) : TWinControl(AOwner), FTabs(New<TStringList>()) {
  FControlStyle.Include(csAcceptsControls);
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
  // Edits made directly on the string list reach the control through TabsChanged.
  FTabs->OnChange = BindNotify<&TTabControl::TabsChanged>(this);
}

TTabControl::~TTabControl() {
  // The handler is detached first, so freeing the list cannot call back into a control that is
  // being destroyed.
  FTabs->OnChange = {};
  FTabs->Free();
}

void TTabControl::SetTabIndex(int v) {
  if (ComponentState().Contains(csLoading)) {
    // The tabs may come later in the text: Loaded checks the index against them.
    FTabIndex = v;
    return;
  }
  // An index out of range means no tab. Setting the index from code fires neither OnChanging nor
  // OnChange; those belong to SelectTab.
  if (v < -1 || v >= FTabs->Count()) v = -1;
  if (v == FTabIndex) return;
  FTabIndex = v;
  UpdateTabs();
}

void TTabControl::TabsChanged(TObject*) {
  // While loading, lines may arrive before or after the index, so the check waits for Loaded.
  // Later, removing one of three tabs while index 2 is set first gives -1 and then 0, so the first
  // tab is selected; an emptied list stays at -1.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  // The first tab is chosen as the native bar chooses it; a tab index past the tabs is none.
  if (FTabIndex >= FTabs->Count()) FTabIndex = -1;
  if (FTabIndex < 0 && FTabs->Count() > 0) FTabIndex = 0;
  UpdateTabs();
  Realign();
}

void TTabControl::SetMultiLine(bool v) {
  FMultiLine = v;
  UpdateTabs();
}

void TTabControl::SetImages(TCustomImageList* v) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
  UpdateTabs();
}

void TTabControl::SetStyle(TTabStyle v) {
  FStyle = v;
  UpdateTabs();
}

void TTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // The pointer is dropped without resending the tabs, which carry cloned images and do not need
  // the list.
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

int TTabControl::TabHeight() const { return TabBarHeight(Font(), FTabs->Count() > 0); }

void TTabControl::AdjustClientRect(TRect& r) {
  TWinControl::AdjustClientRect(r);
  TabBarClientRect(r, TabHeight());
}

TRect TTabControl::DisplayRect() const {
  TRect r = ClientRect();
  // AdjustClientRect is not const, hence the cast; the result is the area below the tabs and
  // inside the frame.
  const_cast<TTabControl*>(this)->AdjustClientRect(r);
  return r;
}

int TTabControl::IndexOfTabAt(int X, int Y) const { return FPeer ? FPeer->TabAtPos(Point(X, Y)) : -1; }

bool TTabControl::CanChange() {
  bool allow = true;
  if (OnChanging.Assigned()) OnChanging(this, allow);
  return allow;
}

void TTabControl::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

bool TTabControl::SelectTab(int tab) {
  // Choosing the current tab again is no change and asks no handler.
  if (tab < 0 || tab >= FTabs->Count() || tab == FTabIndex) return false;
  TWeakRef self(this);
  if (!CanChange() || !self.Get()) {
    // As in the page control, resending the old index undoes the native bar's choice when
    // OnChanging refuses.
    if (self.Get()) UpdateTabs();
    return false;
  }
  // The index is stored before OnChange, so the handler reads the new tab. Nothing in the control
  // is touched after that event.
  FTabIndex = tab;
  UpdateTabs();
  Change();
  return true;
}

void TTabControl::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateTabs();
}

void TTabControl::FontChanged() {
  TWinControl::FontChanged();
  UpdateTabs();
  Realign();
}

void TTabControl::UpdateTabs() {
  if (!FPeer || ComponentState().Contains(csDestroying)) return;
  std::vector<TTabInfo> tabs;
  // Tab i shows image i of the list, as the classic control does without OnGetImageIndex.
  for (int i = 0; i < FTabs->Count(); ++i) tabs.push_back(TabOf(FTabs->Strings(i), false, FImages, i));
  FPeer->SetTabs(tabs, FTabIndex, TabHeight(), BarStyleOf(FStyle));
}

void TTabControl::InitializePeer() {
  TWinControl::InitializePeer();
  UpdateTabs();
}

void TTabControl::Loaded() {
  TWinControl::Loaded();
  // A stored index of 5 with three tabs becomes -1. Unlike TabsChanged, loading keeps -1 and does
  // not move on to the first tab.
  if (FTabIndex < -1 || FTabIndex >= FTabs->Count()) FTabIndex = -1;
  UpdateTabs();
  Realign();
}

void TTabControl::DefineProperties(TFiler* Filer) {
  TWinControl::DefineProperties(Filer);
  // The classic control's drawing and placement options: the native bar draws its own tabs.
  DefineIgnoredProperties(Filer, {"HotTrack", "MultiSelect", "OwnerDraw", "RaggedRight", "ScrollOpposite",
                                  "TabHeight", "TabPosition", "TabWidth", "OnDrawTab", "OnGetImageIndex"});
}

void TTabControl::CNNotify(TMessage& m) {
  if (int(m.WParam) == TCN_SELCHANGING) SelectTab(int(m.LParam));
}

void TTabControl::RegisterHandlers() {
  RegisterMessageHandler<TTabControl>(CN_NOTIFY, &TTabControl::CNNotify);
}

// ---------------------------------------------------------------------------------------------
TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}

void TStatusPanel::SetText(const std::string& v) {
  // The same text again causes no repaint, which matters for status lines that are set often.
  if (FText == v) return;
  FText = v;
  Changed(false);
}
void TStatusPanel::SetWidth(int v) {
  FWidth = v;
  // The flag is true here because a new width moves the panels to the right of this one too.
  Changed(true);
}
void TStatusPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  Changed(false);
}
void TStatusPanel::SetStyle(TStatusPanelStyle v) {
  FStyle = v;
  Changed(false);
}
void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  FBevel = v;
  Changed(false);
}
void TStatusPanel::Assign(TPersistent* Source) {
  if (auto* p = Cast<TStatusPanel>(Source)) {
    // The fields are copied directly, so the five values cause one change notice and not five. A
    // source of another class goes to the inherited Assign.
    FText = p->FText;
    FWidth = p->FWidth;
    FAlignment = p->FAlignment;
    FStyle = p->FStyle;
    FBevel = p->FBevel;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

TStatusPanels::TStatusPanels(TStatusBar* StatusBar) : TCollection(TStatusPanel::StaticClass()), FStatusBar(StatusBar) {}
TPersistent* TStatusPanels::GetOwner() const { return FStatusBar; }
void TStatusPanels::Update(TCollectionItem*) {
  // Whichever panel changed, the whole bar is repainted.
  if (FStatusBar) FStatusBar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner), FPanels(New<TStatusPanels>(this)) {
  // The bar may be opaque because Paint fills its whole client area first.
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  SetAlign(alBottom);
  SetBounds(0, 0, 19, 19);
  SetHeight(19);
}

TStatusBar::~TStatusBar() { FPanels->Free(); }

void TStatusBar::SetSimplePanel(bool v) {
  FSimplePanel = v;
  Invalidate();
}
void TStatusBar::SetSimpleText(const std::string& v) {
  FSimpleText = v;
  Invalidate();
}
void TStatusBar::SetSizeGrip(bool v) {
  FSizeGrip = v;
  Invalidate();
}

TRect TStatusBar::PanelRect(int i) const {
  if (i < 0 || i >= FPanels->Count()) BadIndex(i);
  int x = 0;
  for (int k = 0; k < i; ++k) x += FPanels->Items(k)->Width();
  // The last panel ignores its width and reaches the right edge. Widths 50, 80 and 50 in a bar 400
  // wide give 0 to 50, 50 to 130 and 130 to 400. When the bar is narrower than the panels before
  // it, max gives an empty rectangle and not a reversed one.
  int right = i == FPanels->Count() - 1 ? Width() : x + FPanels->Items(i)->Width();
  return Rect(x, 2, std::max(right, x), Height());
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  if (OnDrawPanel.Assigned()) OnDrawPanel(this, Panel, Rect);
}

void TStatusBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->Font()->Assign(Font());
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  TTextRectStyle st;
  st.Layout = tlCenter;
  st.EndEllipsis = true;
  // One text fills the bar in simple mode and also when there are no panels, where the control's
  // own text is shown. Both return before the size grip is drawn.
  if (FSimplePanel || FPanels->Count() == 0) {
    TRect r = Rect(2, 2, Width() - 2, Height());
    c->Brush()->SetStyle(bsClear);
    c->TextRect(r, r.Left + 2, r.Top, FSimplePanel ? FSimpleText : FText, st);
    return;
  }
  // An OnDrawPanel handler may free the bar; the loop tests this after each owner-drawn panel.
  TWeakRef self(this);
  if (FSizeGrip) {
    // The size grip: three diagonal pairs of lines in the bottom-right corner.
    for (int k = 0; k < 3; ++k) {
      // The distance d is 4, 8 and 12 pixels from the corner, and each shadow line lies one pixel
      // right of its highlight.
      int d = 4 + k * 4;
      c->Pen()->SetColor(clBtnHighlight);
      c->MoveTo(Width() - d, Height() - 1);
      c->LineTo(Width(), Height() - d - 1);
      c->Pen()->SetColor(clBtnShadow);
      c->MoveTo(Width() - d + 1, Height() - 1);
      c->LineTo(Width(), Height() - d);
    }
  }
  for (int i = 0; i < FPanels->Count(); ++i) {
    TStatusPanel* p = FPanels->Items(i);
    TRect r = PanelRect(i);
    // Two pixels are left free as the gap to the next panel.
    r.Right -= 2;
    TRect inner = r;
    if (p->Bevel() != pbNone)
      Frame3D(c, inner, p->Bevel() == pbLowered ? clBtnShadow : clBtnHighlight,
              p->Bevel() == pbLowered ? clBtnHighlight : clBtnShadow, 1);
    if (p->Style() == psOwnerDraw) {
      // An earlier text panel leaves the brush clear, so it is made solid in the bar's colour
      // again before the handler draws.
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(Color());
      DrawPanel(p, inner);
      if (!self.Get()) return;
      continue;
    }
    c->Brush()->SetStyle(bsClear);
    st.Alignment = p->Alignment();
    c->TextRect(inner, inner.Left + 2, inner.Top, p->Text(), st);
  }
}

// ---------------------------------------------------------------------------------------------
void TToolButtonActionLink::SetChecked(bool v) {
  // The action's checked state becomes the button's Down; a control of another class is left
  // alone.
  if (auto* b = Cast<TToolButton>(FControl)) b->SetDown(v);
}
void TToolButtonActionLink::SetImageIndex(int v) {
  if (auto* b = Cast<TToolButton>(FControl)) b->SetImageIndex(v);
}

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle = TControlStyle{csCaptureMouse, csSetCaption, csClickEvents};
  SetBounds(0, 0, 23, 22);
}

// The result is null under a parent that is not a tool bar, so callers test it.
TToolBar* TToolButton::ToolBar() const { return Cast<TToolBar>(Parent()); }

int TToolButton::Index() const {
  TToolBar* b = ToolBar();
  if (!b) return -1;
  auto it = std::find(b->FButtons.begin(), b->FButtons.end(), this);
  return it == b->FButtons.end() ? -1 : int(it - b->FButtons.begin());
}

void TToolButton::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // ToolBar() goes by the parent, so the old bar must be left before the inherited call changes
  // it, and the new one is entered after.
  if (TToolBar* b = ToolBar()) b->RemoveButton(this);
  TGraphicControl::SetParent(AParent);
  if (auto* b = Cast<TToolBar>(AParent)) b->InsertButton(this);
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  FStyle = v;
  // The style affects the width: separators are narrow and drop-down buttons have an extra arrow
  // part.
  if (TToolBar* b = ToolBar()) b->ArrangeButtons();
  Invalidate();
}
void TToolButton::SetImageIndex(int v) {
  FImageIndex = v;
  Invalidate();
}
void TToolButton::SetWrap(bool v) {
  FWrap = v;
  if (TToolBar* b = ToolBar()) b->ArrangeButtons();
}
void TToolButton::SetAutoSize(bool v) {
  FAutoSize = v;
  if (TToolBar* b = ToolBar()) b->ArrangeButtons();
}
void TToolButton::TextChanged() {
  TGraphicControl::TextChanged();
  if (TToolBar* b = ToolBar()) b->ArrangeButtons();
}
// A hidden button leaves no gap and a shown one takes its place back.
void TToolButton::VisibleChanged() {
  TGraphicControl::VisibleChanged();
  if (TToolBar* b = ToolBar()) b->ArrangeButtons();
}

void TToolButton::SetDropdownMenu(TPopupMenu* v) {
  if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
  FDropdownMenu = v;
  if (v) v->FreeNotification(this);
}

void TToolButton::SetMenuItem(TMenuItem* v) {
  if (FMenuItem) FMenuItem->RemoveFreeNotification(this);
  FMenuItem = v;
  if (v) {
    v->FreeNotification(this);
    // The item's caption, image, enabled state and hint are copied once, at this call. Setting
    // null keeps what the button shows.
    SetCaption(v->Caption());
    SetImageIndex(v->ImageIndex());
    SetEnabled(v->Enabled());
    SetHint(v->Hint());
  }
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
  if (AComponent == FMenuItem) FMenuItem = nullptr;
}

void TToolButton::SetDown(bool v) {
  if (FDown == v) return;
  // Only a button going up is held here. The refusal returns before FDown changes, so a click on
  // the last pressed button of a group leaves it down.
  if (!v && FGrouped && !FAllowAllUp && FStyle == tbsCheck) {
    // The last button of a group stays down unless the group may all be up.
    bool other = false;
    if (TToolBar* b = ToolBar())
      for (TToolButton* o : b->FButtons)
        if (o != this && o->FGrouped && o->FDown) other = true;
    if (!other) return;
  }
  FDown = v;
  if (v && FGrouped)
    if (TToolBar* b = ToolBar()) {
      // The group runs both ways from this button until the first one that is not a grouped check
      // button. In A B C, separator, D, pressing B releases A and C but not D. The neighbours'
      // FDown is written directly, past the test for the last button.
      int i = Index();
      // The group: neighbouring grouped check buttons.
      for (int k = i - 1; k >= 0 && b->FButtons[std::size_t(k)]->FGrouped && b->FButtons[std::size_t(k)]->FStyle == tbsCheck; --k)
        b->FButtons[std::size_t(k)]->FDown = false, b->FButtons[std::size_t(k)]->Invalidate();
      for (int k = i + 1; k < b->ButtonCount() && b->FButtons[std::size_t(k)]->FGrouped && b->FButtons[std::size_t(k)]->FStyle == tbsCheck; ++k)
        b->FButtons[std::size_t(k)]->FDown = false, b->FButtons[std::size_t(k)]->Invalidate();
    }
  Invalidate();
}

void TToolButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TGraphicControl::ActionChange(Sender, CheckDefaults);
  if (auto* a = Cast<TCustomAction>(Sender)) {
    // With CheckDefaults the action fills in only what the button still has at its default: an
    // image index below 0 and a Down of false.
    if (!CheckDefaults || FImageIndex < 0) SetImageIndex(a->ImageIndex());
    if (!CheckDefaults || !FDown) SetDown(a->Checked());
  }
}

bool TToolButton::CheckMenuDropdown() {
  if (!FDropdownMenu) return false;
  // The menu opens at the button's lower left corner. PopupComponent is set before it opens, so
  // the menu's handlers can tell which button it belongs to.
  TPoint p = ClientToScreen(Point(0, Height()));
  FDropdownMenu->SetPopupComponent(this);
  FDropdownMenu->Popup(p.X, p.Y);
  return true;
}

void TToolButton::Click() {
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
  TWeakRef self(this);
  // A check button flips before the click is passed on, so OnClick sees the new state.
  if (FStyle == tbsCheck) SetDown(!FDown);
  // The button's own OnClick or action comes first. Without either, a plain button opens its menu,
  // and failing that, a linked menu item is clicked in its place.
  if (FStyle == tbsButton && FDropdownMenu && !OnClick.Assigned() && !Action()) {
    CheckMenuDropdown();
    return;
  }
  if (FMenuItem && !OnClick.Assigned() && !Action()) {
    FMenuItem->Click();
    return;
  }
  if (self.Get()) TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && Enabled()) {
    FPressed = true;
    Invalidate();
    // The arrow part of a drop-down button pops its menu at once.
    if (FStyle == tbsDropDown && X >= Width() - 14) {
      FPressed = false;
      // The press is taken back so that releasing the mouse after the menu does not also count as
      // a click. A menu handler may free the button, hence the weak reference.
      FControlState.Exclude(csClicked);
      TWeakRef self(this);
      CheckMenuDropdown();
      if (self.Get()) TGraphicControl::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FPressed = false;
  Invalidate();
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::Paint() {
  TCanvas* c = Canvas();
  TToolBar* bar = ToolBar();
  TRect r = ClientRect();
  if (FStyle == tbsSeparator) return;
  if (FStyle == tbsDivider) {
    TRect d = Rect(Width() / 2 - 1, 2, Width() / 2 + 1, Height() - 2);
    Frame3D(c, d, clBtnShadow, clBtnHighlight, 1);
    return;
  }
  TThemedState st;
  st.Down = FDown || FPressed;
  st.Enabled = Enabled();
  // A button outside a tool bar is drawn flat, without image or caption.
  st.Flat = bar ? bar->Flat() : true;
  TRect face = r;
  if (FStyle == tbsDropDown) face.Right -= 14;
  c->DrawButtonFace(face, st);
  if (FStyle == tbsDropDown) c->DrawComboButton(Rect(face.Right, r.Top, r.Right, r.Bottom), st);
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  bool caption = bar && bar->ShowCaptions() && !FText.empty();
  int x = face.Left, y = face.Top;
  // A pressed button moves its image and text by one pixel.
  int off = st.Down ? 1 : 0;
  if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
    int ix, iy;
    // The bar is not null here, since the images came from it. In list mode a caption puts the
    // image 4 pixels from the left; without one it is centred, so 16 pixels on a face of 23 start
    // at 3. Otherwise the image sits at the top, above the caption.
    if (bar->List() || !caption) {
      ix = caption ? x + 4 : x + (face.Width() - images->Width()) / 2;
      iy = y + (face.Height() - images->Height()) / 2;
    } else {
      ix = x + (face.Width() - images->Width()) / 2;
      iy = y + 3;
    }
    images->Draw(c, ix + off, iy + off, FImageIndex, Enabled());
  }
  if (!caption) return;
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsClear);
  TTextRectStyle ts;
  ts.ShowPrefix = true;
  TRect tr = face;
  if (bar->List()) {
    ts.Layout = tlCenter;
    // The 8 pixels are 4 before and 4 after the image. The space is kept even for a button without
    // an image of its own, so captions line up.
    tr.Left += images ? images->Width() + 8 : 4;
  } else {
    ts.Alignment = taCenter;
    ts.Layout = tlBottom;
    tr.Bottom -= 3;
  }
  tr.Left += off;
  tr.Top += off;
  c->TextRect(tr, tr.Left, tr.Top, FText, ts);
}

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption,
                                csOpaque};
  SetAlign(alTop);
  SetBounds(0, 0, 150, 29);
  SetHeight(29);
}

TToolButton* TToolBar::Buttons(int index) const {
  if (index < 0 || index >= ButtonCount()) BadIndex(index);
  return FButtons[std::size_t(index)];
}

void TToolBar::InsertButton(TToolButton* b) {
  // Buttons added at run time go to the end of the bar (Loaded orders those of a form text).
  FButtons.push_back(b);
  // A button that is freed reaches Notification, which takes it out of FButtons.
  b->FreeNotification(this);
  ArrangeButtons();
}

void TToolBar::RemoveButton(TToolButton* b) {
  std::erase(FButtons, b);
  // The layout closes the gap, except during destruction of the bar.
  if (!ComponentState().Contains(csDestroying)) ArrangeButtons();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FDisabledImages) FDisabledImages = nullptr;
  if (AComponent == FHotImages) FHotImages = nullptr;
  if (auto* b = Cast<TToolButton>(AComponent)) std::erase(FButtons, b);
}

void TToolBar::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Buttons come first and in bar order, from a copy in case Proc changes the list; other children
  // follow. Those that Root does not own are left out.
  for (TToolButton* b : std::vector<TToolButton*>(FButtons))
    if (b->Owner() == Root) Proc(b);
  for (int i = 0; i < ControlCount(); ++i)
    if (!Is<TToolButton>(Controls(i)) && Controls(i)->Owner() == Root) Proc(Controls(i));
}

int TToolBar::ButtonExtent(const TToolButton* b) const {
  // A separator keeps its own width up to 8 pixels, and gets 8 if it has none.
  if (b->Style() == tbsSeparator || b->Style() == tbsDivider) return b->Width() > 0 ? std::min(b->Width(), 8) : 8;
  int w = FButtonWidth;
  int arrow = b->Style() == tbsDropDown ? 14 : 0;
  if (FShowCaptions && !b->Caption().empty()) {
    // A caption 40 wide needs 50, or 70 in list mode with images of 16. List mode and AutoSize
    // take that width as it is; otherwise ButtonWidth is the minimum, so 50 wins over 23. A
    // drop-down arrow then adds 14.
    int tw = MeasureText(b->Font(), StripHotkey(b->Caption())).cx + 10;
    if (FList && FImages) tw += FImages->Width() + 4;
    if (b->AutoSize() || FList) w = tw;
    else w = std::max(w, tw);
  }
  return w + arrow;
}

void TToolBar::ArrangeButtons() {
  // FArranging stops recursion: SetHeight below can lead through BoundsChanged back to this
  // method. While loading nothing is arranged, as the stored positions are still needed by Loaded
  // to sort the buttons.
  if (FArranging || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FArranging = true;
  int x = FIndent, y = 0, rowH = FButtonHeight;
  // Captions below the images need a taller row: an image of 16 and text of 13 give 16 + 13 + 8 =
  // 37. Without an image list, 16 is assumed.
  if (FShowCaptions && !FList) rowH = std::max(FButtonHeight, (FImages ? FImages->Height() : 16) + MeasureText(Font(), "Wg").cy + 8);
  int maxW = ClientWidth();
  for (TToolButton* b : FButtons) {
    if (!b->Visible()) continue;
    int w = ButtonExtent(b);
    // In a bar 100 wide, four buttons of 23 end at 92 and the fifth would reach 115, so it starts
    // a new row. A button wider than the bar stays at the start of its row, because x is then
    // still FIndent.
    if (FWrapable && x > FIndent && x + w > maxW) {
      x = FIndent;
      y += rowH;
    }
    b->SetBounds(x, y, w, rowH);
    x += w;
    if (b->Wrap()) {
      x = FIndent;
      y += rowH;
    }
  }
  // The height follows the rows, so one row of 22 gives 26. A bar aligned left or right keeps its
  // height.
  if (FAutoSize && Align() != alLeft && Align() != alRight) SetHeight(y + rowH + 4);
  FArranging = false;
  Invalidate();
}

void TToolBar::BoundsChanged() {
  TCustomControl::BoundsChanged();
  // A new width changes where rows break, which matters only when wrapping is on.
  if (FWrapable) ArrangeButtons();
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  // A form text gives each button its parent before its position: the order is the positions'.
  std::stable_sort(FButtons.begin(), FButtons.end(), [](TToolButton* a, TToolButton* b) {
    // Tops in the same band of 4 pixels count as one row, so Top 0 and 2 are ordered by Left while
    // Top 5 comes later. Comparing bands, not differences, keeps the order consistent, as sorting
    // requires. Buttons at equal places keep their order of insertion.
    return a->Top() / 4 < b->Top() / 4 || (a->Top() / 4 == b->Top() / 4 && a->Left() < b->Left());
  });
  ArrangeButtons();
}

void TToolBar::SetButtonWidth(int v) {
  // At least one pixel is kept, so the size is never zero or negative.
  FButtonWidth = std::max(v, 1);
  ArrangeButtons();
}
void TToolBar::SetButtonHeight(int v) {
  FButtonHeight = std::max(v, 1);
  ArrangeButtons();
}
void TToolBar::SetShowCaptions(bool v) {
  FShowCaptions = v;
  ArrangeButtons();
}
void TToolBar::SetList(bool v) {
  FList = v;
  ArrangeButtons();
}
void TToolBar::SetFlat(bool v) {
  FFlat = v;
  // Flat changes the look and not the sizes, so a repaint is enough.
  Invalidate();
}
void TToolBar::SetAutoSize(bool v) {
  FAutoSize = v;
  ArrangeButtons();
}
void TToolBar::SetWrapable(bool v) {
  FWrapable = v;
  ArrangeButtons();
}
void TToolBar::SetIndent(int v) {
  FIndent = std::max(v, 0);
  ArrangeButtons();
}
void TToolBar::SetImages(TCustomImageList* v) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = v;
  if (v) v->FreeNotification(this);
  // The size of the images enters both the button widths and the row height.
  ArrangeButtons();
}
void TToolBar::SetDisabledImages(TCustomImageList* v) {
  if (FDisabledImages) FDisabledImages->RemoveFreeNotification(this);
  FDisabledImages = v;
  // The layout reads only FImages, so this list needs no new arrangement.
  if (v) v->FreeNotification(this);
}
void TToolBar::SetHotImages(TCustomImageList* v) {
  if (FHotImages) FHotImages->RemoveFreeNotification(this);
  FHotImages = v;
  if (v) v->FreeNotification(this);
}

void TToolBar::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // Only the background is painted here; the buttons are controls that paint themselves.
  c->FillRect(ClientRect());
}

// ---------------------------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::Push() {
  // Without a peer the values just stay in the fields until InitializePeer pushes them.
  if (FPeer) FPeer->SetProgress(FMin, FMax, FPosition);
}
void TProgressBar::InitializePeer() {
  TWinControl::InitializePeer();
  Push();
}
void TProgressBar::SetMin(int v) {
  FMin = v;
  FPosition = std::max(FPosition, FMin);
  Push();
}
void TProgressBar::SetMax(int v) {
  FMax = v;
  // The inner max matters when Max is set below Min: the position then stays at Min and does not
  // fall under it.
  FPosition = std::min(FPosition, std::max(FMax, FMin));
  Push();
}
void TProgressBar::SetPosition(int v) {
  // std::clamp requires a lower bound not above the upper one, so the upper bound is raised to
  // FMin if needed.
  FPosition = std::clamp(v, FMin, std::max(FMin, FMax));
  Push();
}
void TProgressBar::StepBy(int Delta) {
  int p = FPosition + Delta;
  // Passing the maximum starts over at the minimum and drops the remainder: in 0 to 100, a step of
  // 10 from 95 gives 0, while from 90 it gives 100. A negative step does not wrap and stops at the
  // minimum.
  if (p > FMax) p = FMin;
  SetPosition(p);
}
void TProgressBar::StepIt() { StepBy(FStep); }

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TWinControl(AOwner), FDate(qor::Date()) {
  SetTabStop(true);
  // Clicks arrive from the native calendar through CNCommand, so the control's own click events
  // are switched off to avoid a second one.
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Exclude(csDoubleClicks);
  SetBounds(0, 0, 225, 190);
}

void TMonthCalendar::SetDate(TDateTime v) {
  FDate = v;
  if (FPeer) FPeer->SetDate(v);
}

void TMonthCalendar::InitializePeer() {
  TWinControl::InitializePeer();
  FPeer->SetDate(FDate);
}

void TMonthCalendar::CNCommand(TMessage& m) {
  // LParam carries the date as a whole number of days, so a time of day set earlier is lost. The
  // date is not sent back to the peer, which it came from. WParam 1 is a double click. FDate is
  // stored first, so the handlers read the new date.
  FDate = double(m.LParam);
  if (m.WParam == 1) DblClick();
  else Click();
}

void TMonthCalendar::RegisterHandlers() {
  RegisterMessageHandler<TMonthCalendar>(CN_COMMAND, &TMonthCalendar::CNCommand);
}

// ---------------------------------------------------------------------------------------------
void InitComCtrlsUnit() {
  // Later calls return at once, so types and handlers are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  // The names carry no values, so their order has to follow that of the enumerators.
  RegisterEnumType<TTabStyle>("TTabStyle", {"tsTabs", "tsButtons", "tsFlatButtons"});
  RegisterEnumType<TCTabControlOption>("TCTabControlOption",
                                       {"nboShowCloseButtons", "nboMultiLine", "nboHidePageListPopup",
                                        "nboKeyboardTabSwitch", "nboShowAddTabButton", "nboDoChangeOnSetIndex"});
  RegisterSetType<TCTabControlOptions>("TCTabControlOptions");
  RegisterEnumType<TStatusPanelStyle>("TStatusPanelStyle", {"psText", "psOwnerDraw"});
  RegisterEnumType<TStatusPanelBevel>("TStatusPanelBevel", {"pbNone", "pbLowered", "pbRaised"});
  RegisterEnumType<TToolButtonStyle>("TToolButtonStyle",
                                     {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"});
  RegisterEnumType<TProgressBarOrientation>("TProgressBarOrientation", {"pbHorizontal", "pbVertical"});
  // AllowChange is passed as a var parameter, which is how a handler refuses the change in
  // CanChange.
  RegisterMethodType<TTabChangingEvent>("TTabChangingEvent", mkProcedure,
                                        {{0, "Sender", "TObject"}, {pfVar, "AllowChange", "Boolean"}});
  RegisterMethodType<TDrawPanelEvent>(
      "TDrawPanelEvent", mkProcedure,
      {{0, "StatusBar", "TStatusBar"}, {0, "Panel", "TStatusPanel"}, {pfConst, "Rect", "TRect"}});
  // PageControl and PageIndex are not stored, since the sheet's parent and its place among the
  // children already give them.
  DefineClass<TTabSheet>()
      .Prop("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl).Stored(false)
      .Prop("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex).Stored(false)
      .Prop("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible).Default(1)
      .Prop("TabIndex", &TTabSheet::TabIndex)
      .Prop("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex).Default(0)
      .Prop("Highlighted", &TTabSheet::Highlighted, &TTabSheet::SetHighlighted).Default(0)
      .Prop("OnShow", &TTabSheet::OnShow, &TTabSheet::OnShow)
      .Prop("OnHide", &TTabSheet::OnHide, &TTabSheet::OnHide);
  // The active page is stored once, as ActivePage; ActivePageIndex and TabIndex are other views of
  // it. MultiLine is likewise part of Options.
  DefineClass<TPageControl>()
      .Prop("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
      .Prop("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex).Stored(false)
      .Prop("TabIndex", &TPageControl::TabIndex, &TPageControl::SetTabIndex).Stored(false)
      .Prop("PageCount", &TPageControl::PageCount)
      .Prop("Images", &TPageControl::Images, &TPageControl::SetImages)
      .Prop("Style", &TPageControl::Style, &TPageControl::SetStyle).Default(tsTabs)
      .Prop("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine).Stored(false)
      .Prop("Options", &TPageControl::Options, &TPageControl::SetOptions).Default(0)
      .Prop("OnChange", &TPageControl::OnChange, &TPageControl::OnChange)
      .Prop("OnChanging", &TPageControl::OnChanging, &TPageControl::OnChanging)
      .Prop("OnCloseTabClicked", &TPageControl::OnCloseTabClicked, &TPageControl::OnCloseTabClicked)
      .Method("Pages", &TPageControl::Pages)
      .Method("SelectNextPage", &TPageControl::SelectNextPage)
      .Method("FindNextPage", &TPageControl::FindNextPage)
      .Method("IndexOfTabAt", &TPageControl::IndexOfTabAt);
  DefineClass<TTabControl>()
      .Prop("Tabs", &TTabControl::Tabs, &TTabControl::SetTabs)
      .Prop("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex).Default(-1)
      .Prop("MultiLine", &TTabControl::MultiLine, &TTabControl::SetMultiLine).Default(0)
      .Prop("Images", &TTabControl::Images, &TTabControl::SetImages)
      .Prop("Style", &TTabControl::Style, &TTabControl::SetStyle).Default(tsTabs)
      .Prop("TabStop", &TTabControl::TabStop, &TTabControl::SetTabStop).Default(1)
      .Prop("OnChange", &TTabControl::OnChange, &TTabControl::OnChange)
      .Prop("OnChanging", &TTabControl::OnChanging, &TTabControl::OnChanging)
      .Method("IndexOfTabAt", &TTabControl::IndexOfTabAt);
  DefineClass<TStatusPanel>()
      .Prop("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
      .Prop("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth).Default(50)
      .Prop("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify)
      .Prop("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText)
      .Prop("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
  DefineClass<TStatusPanels>().Method("Add", &TStatusPanels::Add).Method("Items", &TStatusPanels::Items);
  DefineClass<TStatusBar>()
      .Prop("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels)
      .Prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(0)
      .Prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
      .Prop("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(1)
      .Prop("Canvas", &TStatusBar::Canvas)
      .Prop("OnDrawPanel", &TStatusBar::OnDrawPanel, &TStatusBar::OnDrawPanel);
  DefineClass<TToolButtonActionLink>();
  DefineClass<TToolButton>()
      .Prop("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton)
      .Prop("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1)
      .Prop("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu)
      .Prop("MenuItem", &TToolButton::MenuItem, &TToolButton::SetMenuItem)
      .Prop("Down", &TToolButton::Down, &TToolButton::SetDown).Default(0)
      .Prop("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(0)
      .Prop("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(0)
      .Prop("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(0)
      .Prop("AutoSize", &TToolButton::AutoSize, &TToolButton::SetAutoSize).Default(0)
      .Prop("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(0)
      .Prop("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(0)
      .Prop("Index", &TToolButton::Index)
      .Method("CheckMenuDropdown", &TToolButton::CheckMenuDropdown);
  DefineClass<TToolBar>()
      .Prop("ButtonCount", &TToolBar::ButtonCount)
      .Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23)
      .Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22)
      .Prop("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(0)
      .Prop("List", &TToolBar::List, &TToolBar::SetList).Default(0)
      .Prop("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(1)
      .Prop("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize).Default(0)
      .Prop("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(1)
      .Prop("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0)
      .Prop("Images", &TToolBar::Images, &TToolBar::SetImages)
      .Prop("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages)
      .Prop("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages)
      .Method("Buttons", &TToolBar::Buttons);
  DefineClass<TProgressBar>()
      .Prop("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0)
      .Prop("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100)
      .Prop("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0)
      .Prop("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10)
      .Prop("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation).Default(pbHorizontal)
      .Prop("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(0)
      .Method("StepIt", &TProgressBar::StepIt)
      .Method("StepBy", &TProgressBar::StepBy);
  DefineClass<TMonthCalendar>().Prop("Date", &TMonthCalendar::Date, &TMonthCalendar::SetDate);
  // These connect the native messages to CNNotify and CNCommand; without them the user's choices
  // would not reach the controls.
  TPageControl::RegisterHandlers();
  TTabControl::RegisterHandlers();
  TMonthCalendar::RegisterHandlers();
  RegisterClasses({TTabSheet::StaticClass(), TPageControl::StaticClass(), TTabControl::StaticClass(),
                   TStatusBar::StaticClass(), TToolBar::StaticClass(), TToolButton::StaticClass(),
                   TProgressBar::StaticClass(), TMonthCalendar::StaticClass()});
}

}  // namespace qor
