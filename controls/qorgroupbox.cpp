/*
 * Builds a group box caption from live data, gives an aligned panel its own splitter, and lets a
 * splitter collapse or restore its neighbour by clicks near its ends. The group box listens
 * through a data link, whose events rebuild the caption. The panel creates its splitter on demand
 * as a sibling and passes on its alignment and visibility. The collapsing splitter turns a click
 * into a target position in MouseUp, and MoveBy gets there by replaying a mouse drag through the
 * mouse handlers.
 */
#include "controls/qorgroupbox.h"

#include <array>

#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/forms.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
void TFilterGroupBoxDataLink::ActiveChanged() {
  if (Active()) FBox->RefreshCaption();
}

void TFilterGroupBoxDataLink::DataSetChanged() { FBox->RefreshCaption(); }

TQORFilterGroupBox::TQORFilterGroupBox(TComponent* AOwner) : TQORGroupBox(AOwner) {
  FDataLink = New<TFilterGroupBoxDataLink>(this);
}

// BeforeDestruction normally has freed the link and left null, which makes this a no-op.
TQORFilterGroupBox::~TQORFilterGroupBox() { FreeAndNil(FDataLink); }

void TQORFilterGroupBox::BeforeDestruction() {
  // No dataset event may reach a box whose children are already going.
  FreeAndNil(FDataLink);
  TQORGroupBox::BeforeDestruction();
}

TDataSource* TQORFilterGroupBox::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQORFilterGroupBox::SetDataSource(TDataSource* v) {
  if (!FDataLink) return;
  if (FDataLink->DataSource() != v) FDataLink->SetDataSource(v);
  // Asks to be told when the source is destroyed, so that Notification can detach the link from
  // it.
  if (v) v->FreeNotification(this);
}

void TQORFilterGroupBox::SetCaption(const std::string& v) {
  FCaption = v;
  RefreshCaption();
}

// With FCaption "Orders", 12 records and the filter text "Open", both parts visible, the result is
// "Orders [12]  Open". A closed or absent data set leaves the bare caption, and a caption of just
// "&" gives an empty text.
void TQORFilterGroupBox::RefreshCaption() {
  std::string text;
  if (GetText() != "&" && FCaption != "&") {
    text = FCaption;
    TDataSource* ds = DataSource();
    TDataSet* data = ds ? ds->DataSet() : nullptr;
    if (data && data->Active()) {
      if (FRecCountVisible) text += " [" + std::to_string(data->RecordCount()) + "]";
      IPtr<ISearchDataSet> search;
      if (FFilterVisible && GetIntfEx(data, search)) text += "  " + search->GetFilterText();
    }
  }
  if (GetText() != text) SetText(text);
}

void TQORFilterGroupBox::Notification(TComponent* AComponent, TOperation Operation) {
  TQORGroupBox::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
TSplitterPanel::TSplitterPanel(TComponent* AOwner) : TQORPanel(AOwner) {
  SetWidth(2);
  SetHeight(2);
  if (!ComponentState().Contains(csDesigning))
    if (auto* w = Cast<TWinControl>(AOwner)) SetParent(w);
}

void TSplitterPanel::Loaded() {
  TQORPanel::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  // Owned controls that loading left without a parent are placed in the panel; one that has a
  // parent keeps it.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = Cast<TControl>(Components(i)); c && !c->Parent()) c->SetParent(this);
}

void TSplitterPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TQORPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSplitter) FSplitter = nullptr;
}

void TSplitterPanel::SetAlign(TAlign v) {
  TQORPanel::SetAlign(v);
  UpdateSplitter();
}

void TSplitterPanel::UpdateSplitter() {
  if (ComponentState().Contains(csDesigning)) return;
  TAlign a = Align();
  if (a != alTop && a != alBottom && a != alLeft && a != alRight) return;
  // Without a parent the splitter would have nowhere to stand and nobody to free it.
  if (!FSplitter && Visible() && Sized() && Parent()) {
    SetParentColor(true);
    // Owned by the panel's owner and placed beside the panel, not in it, so it can be freed before
    // the panel; Notification then clears FSplitter.
    FSplitter = New<TSplitter>(Owner());
    FSplitter->FreeNotification(this);
    FreeNotification(FSplitter);
    FSplitter->SetParent(Parent());
    FSplitter->SetParentColor(true);
  }
  if (!FSplitter) return;
  FSplitter->SetVisible(Visible() && Sized());
  FSplitter->SetAlign(a);
  switch (a) {
    case alTop:
      FSplitter->SetHeight(4);
      // A position just past the panel makes the splitter its neighbour when the parent aligns its
      // children: Top 0 and Height 100 give 100.
      FSplitter->SetTop(Top() + Height());
      break;
    case alBottom:
      FSplitter->SetHeight(4);
      // The splitter's height enters here, so it is set first: a panel at Top 300 gives 296.
      FSplitter->SetTop(Top() - FSplitter->Height());
      break;
    case alLeft:
      FSplitter->SetWidth(4);
      FSplitter->SetLeft(Left() + Width());
      break;
    default:
      FSplitter->SetWidth(4);
      FSplitter->SetLeft(Left() - FSplitter->Width());
      break;
  }
}

void TSplitterPanel::SetVisible(bool v) {
  bool changed = v != Visible();
  TQORPanel::SetVisible(v);
  if (!changed || ComponentState().Contains(csDesigning)) return;
  // Taken before the cut to 1 below, and put back on showing. Whenever Sized() holds, the current
  // size replaces the saved one.
  if (Sized()) {
    FSavedWidth = Width();
    FSavedHeight = Height();
  }
  bool across = Align() == alLeft || Align() == alRight;
  bool along = Align() == alTop || Align() == alBottom;
  if (v) {
    if (across) SetWidth(FSavedWidth);
    if (along) SetHeight(FSavedHeight);
  } else {
    if (across) SetWidth(1);
    if (along) SetHeight(1);
  }
  if (FSplitter) FSplitter->SetVisible(v && Sized());
  else if (v) UpdateSplitter();
}

// ---------------------------------------------------------------------------------------------
TQORSplitter::TQORSplitter(TComponent* AOwner) : TSplitter(AOwner) { SetResizeStyle(rsUpdate); }

void TQORSplitter::Paint() {
  TSplitter::Paint();
  TCanvas* c = Canvas();
  TColor rgb = ColorToRGB(Color());
  // Flipping the same four bits in each channel keeps the mark different from the background: 0xF0
  // becomes 0xA5.
  TColor mark = RGB(GetRValue(rgb) ^ 0x55, GetGValue(rgb) ^ 0x55, GetBValue(rgb) ^ 0x55);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(mark);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(mark);
  TRect r = ClientRect();
  int W = Width(), H = Height();
  std::array<TPoint, 3> first, second;
  if (Align() == alTop || Align() == alBottom) {
    // With H 4 and W 200 the first mark runs (4,3), (7,0), (10,3), pointing up near the left end;
    // the second runs (195,0), (192,3), (189,0), pointing down near the right end. Both lie inside
    // the click zones of MouseUp.
    first = {Point(H, r.Bottom - 1), Point(2 * H - 1, r.Top), Point(3 * H - 2, r.Bottom - 1)};
    second = {Point(W - H - 1, r.Top), Point(W - 2 * H, r.Bottom - 1), Point(W - 3 * H + 1, r.Top)};
  } else if (Align() == alLeft || Align() == alRight) {
    first = {Point(r.Right - 1, W), Point(r.Left, 2 * W - 1), Point(r.Right - 1, 3 * W - 2)};
    second = {Point(r.Left, H - W - 1), Point(r.Right - 1, H - 2 * W), Point(r.Left, H - 3 * W + 1)};
  } else {
    return;
  }
  c->Polyline(first);
  c->Polyline(second);
}

void TQORSplitter::MoveBy(int Delta) {
  const bool across = Align() == alLeft || Align() == alRight;
  // The neighbour that a collapse snapped away (hid) comes back with no size, so that the drag
  // finds it again; a control hidden by anything else stays hidden.
  if (!FindControl())
    if (auto* c = static_cast<TControl*>(static_cast<TObject*>(FSnapped.Get())); c && !c->Visible()) {
      if (across) c->SetWidth(0);
      else c->SetHeight(0);
      c->SetVisible(true);
    }
  // A snapped neighbour is remembered for one move only; the last line sets it again if this drag
  // hides the control.
  FSnapped = TWeakRef();
  TControl* before = FindControl();
  int x0 = Width() / 2, y0 = Height() / 2;
  // Only the axis across the splitter moves: a Width of 6 and a Delta of -50 drag x from 3 to -47.
  int x1 = across ? x0 + Delta : x0, y1 = across ? y0 : y0 + Delta;
  // The drag ends in this class's own MouseUp, which would take it for a click and call MoveBy
  // again without the flag. It is cleared on an exception too, or later clicks would do nothing.
  FMoving = true;
  try {
    MouseDown(mbLeft, TShiftState(), x0, y0);
    MouseMove(TShiftState{ssLeft}, x1, y1);
    MouseUp(mbLeft, TShiftState(), x1, y1);
  } catch (...) {
    FMoving = false;
    throw;
  }
  FMoving = false;
  if (before && !before->Visible()) FSnapped = TWeakRef(before);
}

void TQORSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSplitter::MouseUp(Button, Shift, X, Y);
  if (FMoving || ComponentState().Contains(csDesigning)) return;
  // p is the splitter's position, t its thickness, n its length and c the click's place along that
  // length.
  int p, t, n, c;
  switch (Align()) {
    case alLeft:
    case alRight:
      p = Left(), t = Width(), n = Height(), c = Y;
      break;
    case alTop:
    case alBottom:
      p = Top(), t = Height(), n = Width(), c = X;
      break;
    default:
      return;
  }
  const int h = t / 2;
  // A target meant as "as far as it goes"; where the splitter really stops is left to the
  // inherited drag.
  const int far = Screen ? Screen->Width() + Screen->Height() : 1 << 20;
  int q;
  // The end zones are four thicknesses long: with t 4 and n 200, c below 16 or above 184.
  if (c < 4 * t) {
    // FSaved keeps the centre from before the collapse, and 0 means nothing is saved. With p 200
    // and t 6 it becomes 203, and restoring gives 203 - 3 = 200. Once collapsed to 0, a click in
    // this zone restores; from elsewhere it goes to 0 and keeps FSaved.
    if (FSaved == 0) FSaved = p + h, q = 0;
    else if (p == 0) q = FSaved - h, FSaved = 0;
    else q = 0;
  } else if (c > n - 4 * t) {
    if (FSaved == 0) FSaved = p + h, q = far;
    else if (p == 0) q = far;
    else q = FSaved - h, FSaved = 0;
  } else {
    // A click in the middle restores a collapsed splitter; with nothing saved q equals p and no
    // move follows.
    if (FSaved == 0) q = p;
    else q = FSaved - h, FSaved = 0;
  }
  if (q != p) MoveBy(q - p);
}

// ---------------------------------------------------------------------------------------------
void InitQorGroupBoxUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  InitQorPanelsUnit();
  DefineClass<TQORGroupBox>().Prop("BorderWidth", &TQORGroupBox::BorderWidth, &TQORGroupBox::SetBorderWidth).Default(1);
  DefineClass<TFilterGroupBoxDataLink>();
  DefineClass<TQORFilterGroupBox>()
      .Prop("DataSource", &TQORFilterGroupBox::DataSource, &TQORFilterGroupBox::SetDataSource)
      .Prop("FilterVisible", &TQORFilterGroupBox::FilterVisible, &TQORFilterGroupBox::SetFilterVisible).Default(1)
      .Prop("RecCountVisible", &TQORFilterGroupBox::RecCountVisible, &TQORFilterGroupBox::SetRecCountVisible).Default(1)
      .Prop("Caption", &TQORFilterGroupBox::Caption, &TQORFilterGroupBox::SetCaption).Type("TCaption");
  DefineClass<TSplitterPanel>().Prop("Splitter", &TSplitterPanel::Splitter);
  // The declared default has to agree with the style the constructor sets, rsUpdate.
  DefineClass<TQORSplitter>().Prop("ResizeStyle", &TQORSplitter::ResizeStyle, &TQORSplitter::SetResizeStyle).Default(rsUpdate);
}

}  // namespace qor
