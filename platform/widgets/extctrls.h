#pragma once
// Extended controls: the radio group, shapes and pictures (bevel, shape, image, paint box), the
// splitter and the scroll box.

#include <string>
#include <vector>

#include "platform/widgets/canvas.h"
#include "platform/widgets/images.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

// A group box with a column layout of radio buttons made from Items; the buttons are its child
// controls (reachable through Controls), numbered as the items.
class TCustomRadioGroup : public TCustomGroupBox {
  QOR_CLASS(TCustomRadioGroup, TCustomGroupBox)
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  TStrings* Items() const noexcept { return FItems; }
  void SetItems(TStrings* v) { FItems->Assign(v); }
  int ItemIndex() const noexcept { return FItemIndex; }
  // Checks that button (-1: none) and fires OnClick; out of range raises.
  void SetItemIndex(int v);
  int Columns() const noexcept { return FColumns; }
  void SetColumns(int v);
  // The radio button of item i.
  TRadioButton* Buttons(int i) const;
  int ButtonCount() const noexcept { return int(FButtons.size()); }

 protected:
  void Loaded() override;
  void BoundsChanged() override;
  void ControlsAligned() override;
  void ButtonClicked(TObject* Sender);
  void UpdateButtons();
  void ArrangeButtons();

 private:
  TItemStrings* FItems;
  std::vector<TRadioButton*> FButtons;
  int FItemIndex = -1;
  int FColumns = 1;
  bool FUpdating = false;
};
class TRadioGroup : public TCustomRadioGroup {
  QOR_CLASS(TRadioGroup, TCustomRadioGroup)
  using TCustomRadioGroup::TCustomRadioGroup;
};

// ---------------------------------------------------------------------------------------------
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };
enum TBevelShape : std::uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TBevel : public TGraphicControl {
  QOR_CLASS(TBevel, TGraphicControl)
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const noexcept { return FShape; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBevelStyle v);
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

enum TShapeType : std::uint8_t {
  stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle
};

class TShape : public TGraphicControl {
  QOR_CLASS(TShape, TGraphicControl)
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType Shape() const noexcept { return FShape; }
  void SetShape(TShapeType v);
  TPen* Pen() const noexcept { return FPen; }
  void SetPen(TPen* v) { FPen->Assign(v); }
  TBrush* Brush() const noexcept { return FBrush; }
  void SetBrush(TBrush* v) { FBrush->Assign(v); }
  // The pen or brush changed: repaint.
  void StyleChanged(TObject* Sender);
  void Paint() override;

 private:
  TShapeType FShape = stRectangle;
  TPen* FPen;
  TBrush* FBrush;
};

class TImage : public TGraphicControl {
  QOR_CLASS(TImage, TGraphicControl)
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() const noexcept { return FPicture; }
  void SetPicture(TPicture* v) { FPicture->Assign(v); }
  // The picture's bitmap canvas; an empty picture gets a bitmap of the control's size first.
  TCanvas* GetCanvas();
  bool Stretch() const noexcept { return FStretch; }
  void SetStretch(bool v);
  bool Center() const noexcept { return FCenter; }
  void SetCenter(bool v);
  bool Proportional() const noexcept { return FProportional; }
  void SetProportional(bool v);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool v);
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool v);
  // Where the picture is drawn inside the control.
  TRect DestRect() const;
  void Paint() override;

 private:
  void PictureChanged(TObject* Sender);
  TPicture* FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FProportional = false;
  bool FTransparent = false;
  bool FAutoSize = false;
};

class TPaintBox : public TGraphicControl {
  QOR_CLASS(TPaintBox, TGraphicControl)
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;
  void Paint() override;
};

// ---------------------------------------------------------------------------------------------
// The notebook shows one of its pages at a time. A page is a windowed container with a caption;
// it is one of a notebook's pages while the notebook is its parent. Pages made through Pages are
// owned by the notebook and unnamed; form texts hold them as its children and read them back so.
class TNotebook;
class TPage : public TCustomControl {
  QOR_CLASS(TPage, TCustomControl)
  explicit TPage(TComponent* AOwner);
  void BeforeDestruction() override;
  TNotebook* Notebook() const noexcept { return FNotebook; }
  void SetParent(TWinControl* AParent) override;

 private:
  friend class TNotebook;
  TNotebook* FNotebook = nullptr;
};

// The page names: a live view of the notebook's pages. Adding a name makes a page, deleting one
// frees it.
class TNotebookPages : public TStrings {
  QOR_CLASS(TNotebookPages, TStrings)
  explicit TNotebookPages(TNotebook* Notebook) : FNotebook(Notebook) {}
  int GetCount() const override;
  std::string Get(int index) const override;
  TObjectSlot GetSlot(int index) const override;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;
  void Move(int CurIndex, int NewIndex) override;

 private:
  TNotebook* FNotebook;
};

class TNotebook : public TCustomControl {
  QOR_CLASS(TNotebook, TCustomControl)
  // With one page, "Default", shown.
  explicit TNotebook(TComponent* AOwner);
  ~TNotebook() override;
  TStrings* Pages() const noexcept { return FAccess; }
  void SetPages(TStrings* v) { FAccess->Assign(v); }
  int PageCount() const noexcept { return int(FPages.size()); }
  TPage* Page(int index) const;  // EListError out of range
  int PageIndex() const noexcept { return FPageIndex; }
  // Shows the page and fires OnPageChanged (not while loading); an index outside the pages is
  // ignored.
  void SetPageIndex(int v);
  // The shown page's caption; setting it shows the page of that caption.
  std::string ActivePage() const;
  void SetActivePage(const std::string& v);
  TNotifyEvent OnPageChanged;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TComponent* GetChildOwner() const override { return const_cast<TNotebook*>(this); }

 protected:
  friend class TPage;
  friend class TNotebookPages;
  void Loaded() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void InsertPage(TPage* Page);
  void RemovePage(TPage* Page);
  void MovePage(TPage* Page, int Index);
  void ShowPage(int Index);

 private:
  std::vector<TPage*> FPages;
  TNotebookPages* FAccess;
  TPage* FDefaultPage = nullptr;
  int FPageIndex = -1;
};

// ---------------------------------------------------------------------------------------------
enum TResizeStyle : std::uint8_t { rsNone, rsLine, rsUpdate, rsPattern };
struct TCanResizeEvent : TEvent<void(TObject*, int&, bool&)> {
  using TEvent::TEvent;
};

// Resizes the control aligned against it on the same side. Moves through MouseDown, MouseMove
// and MouseUp, so code may move it by calling them with coordinates.
class TSplitter : public TGraphicControl {
  QOR_CLASS(TSplitter, TGraphicControl)
  explicit TSplitter(TComponent* AOwner);
  TResizeStyle ResizeStyle() const noexcept { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle v) { FResizeStyle = v; }
  int MinSize() const noexcept { return FMinSize; }
  void SetMinSize(int v) { FMinSize = std::max(v, 1); }
  bool Beveled() const noexcept { return FBeveled; }
  void SetBeveled(bool v);
  bool AutoSnap() const noexcept { return FAutoSnap; }
  void SetAutoSnap(bool v) { FAutoSnap = v; }
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  // The neighbour it resizes (nil when none).
  TControl* FindControl() const;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;

 protected:
  virtual bool CanResize(int& NewSize);
  virtual void StopSizing();
  void UpdateSize(int X, int Y);
  void ApplySize();

 private:
  bool Vertical() const { return Align() == alLeft || Align() == alRight; }
  TResizeStyle FResizeStyle = rsPattern;
  int FMinSize = 30;
  bool FBeveled = false;
  bool FAutoSnap = true;
  TControl* FControl = nullptr;
  TPoint FDownPos;
  int FStartSize = 0;
  int FNewSize = 0;
  int FMaxSize = 0;
  bool FSizing = false;
};

// ---------------------------------------------------------------------------------------------
// One scroll bar of a scrolling control.
class TScrollingWinControl;
class TControlScrollBar : public TPersistent {
  QOR_CLASS(TControlScrollBar, TPersistent)
  TControlScrollBar(TScrollingWinControl* Control, int Bar) : FControl(Control), FBar(Bar) {}
  int Range() const noexcept { return FRange; }
  void SetRange(int v);
  int Position() const noexcept { return FPosition; }
  void SetPosition(int v);
  int Increment() const noexcept { return FIncrement; }
  void SetIncrement(int v) { FIncrement = std::max(v, 1); }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool v);
  bool IsScrollBarVisible() const;

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* FControl;
  int FBar;
  int FRange = 0;
  int FPosition = 0;
  int FIncrement = 8;
  bool FVisible = true;
};

class TScrollingWinControl : public TWinControl {
  QOR_CLASS(TScrollingWinControl, TWinControl)
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  bool AutoScroll() const noexcept { return FAutoScroll; }
  void SetAutoScroll(bool v);
  TControlScrollBar* HorzScrollBar() const noexcept { return FHorz; }
  void SetHorzScrollBar(TControlScrollBar*) {}
  TControlScrollBar* VertScrollBar() const noexcept { return FVert; }
  void SetVertScrollBar(TControlScrollBar*) {}
  // Scrolls so that the control is in view.
  void ScrollInView(TControl* AControl);
  // Pushes the bars' state to the native ones (ranges from the children when AutoScroll).
  void UpdateScrollBars();

 protected:
  friend class TControlScrollBar;
  void ControlsAligned() override;
  void ControlBoundsChanged(TControl* c) override;
  void BoundsChanged() override;
  void CMControlListChange(TMessage& m);
  void WMHScroll(TMessage& m);
  void WMVScroll(TMessage& m);
  void ScrollBarMessage(int bar, TMessage& m);

 public:
  static void RegisterHandlers();

 private:
  TControlScrollBar* FHorz;
  TControlScrollBar* FVert;
  bool FAutoScroll = true;
  bool FUpdating = false;
};

class TScrollBox : public TScrollingWinControl {
  QOR_CLASS(TScrollBox, TScrollingWinControl)
  explicit TScrollBox(TComponent* AOwner);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v) { FBorderStyle = v; }

 private:
  TBorderStyle FBorderStyle = bsSingle;
};

void InitExtCtrlsUnit();

}  // namespace qor
