/*
 * Lays out a panel's children without calling the inherited alignment, and repaints when the
 * gradient settings change. The first AlignControls call sorts the side-aligned children by
 * position into FSides, one list per side. Each call with something to place then takes the
 * alignments in a fixed order, orders each group with InsertBefore, which prefers that record, and
 * has PlaceControl cut each child's strip off one shared rectangle. The record is made once, so a
 * child added later is ordered by its current position, while a removed one is dropped through
 * CM_CONTROLLISTCHANGE.
 */
#include "controls/panelgrad.h"

#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/widgets/messages.h"

namespace qor {

TAlignControl* TAlignControls::InsertControl(int Index, TControl* AControl, int ASize) {
  // The cast holds because the collection is constructed with TAlignControl as its item class.
  auto* item = static_cast<TAlignControl*>(Insert(Index));
  item->Control = AControl;
  item->Size = ASize;
  return item;
}

TAlignControl* TAlignControls::FindControl(TControl* AControl) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Control == AControl) return Items(i);
  return nullptr;
}

// The field initialisers have already run, so setting gkNone changes nothing, while the density
// goes from 0 to 50 and sends its notice. The side lists are created last and stay empty until the
// first alignment.
TPanelGrad::TPanelGrad(TComponent* AOwner) : TPanel(AOwner) {
  SetGradKind(gkNone);
  SetColor1(Color());
  SetColor2(Color());
  SetGradDensityPercent(50);
  SetResizeParent(false);
  for (auto& s : FSides) s = New<TAlignControls>();
}

TPanelGrad::~TPanelGrad() {
  for (auto& s : FSides) {
    // Deleting a list frees its records, not the child controls they point to. The slot is then
    // nulled because CMControlListChange tests for null before it searches a side.
    delete s;
    s = nullptr;
  }
}

void TPanelGrad::SetGradKind(TGradientKind v) {
  // An unchanged value sends no CM_COLORCHANGED and causes no repaint; the next three setters
  // follow the same rule.
  if (FGradKind == v) return;
  FGradKind = v;
  Perform(CM_COLORCHANGED);
  Invalidate();
}
void TPanelGrad::SetColor1(TColor v) {
  if (FColor1 == v) return;
  FColor1 = v;
  Perform(CM_COLORCHANGED);
  Invalidate();
}
void TPanelGrad::SetColor2(TColor v) {
  if (FColor2 == v) return;
  FColor2 = v;
  Perform(CM_COLORCHANGED);
  Invalidate();
}
void TPanelGrad::SetGradDensityPercent(std::int8_t v) {
  if (FGradDensityPercent == v) return;
  FGradDensityPercent = v;
  Perform(CM_COLORCHANGED);
  Invalidate();
}

// There is no test for an equal value, so setting the same value again takes new measurements and
// replaces any sizes set through the SetSave methods. Without a parent, the parent sizes keep what
// they held, -1 at first.
void TPanelGrad::SetResizeParent(bool v) {
  FResizeParent = v;
  FSaveSelfWidth = Width();
  FSaveSelfHeight = Height();
  if (TWinControl* p = Parent()) {
    FSaveParentWidth = p->Width();
    FSaveParentHeight = p->Height();
  }
}

void TPanelGrad::CMMouseLeave(TMessage& m) {
  InheritedMessage(TPanelGrad::StaticClass(), m);
  bool allow = FHot && Enabled() && !Dragging();
  // The handler receives allow by reference, so its final value decides whether FHot is cleared.
  if (OnHot.Assigned()) OnHot(this, htLeave, allow);
  if (allow) FHot = false;
}

// A removed child leaves the record: a later control at the same address must not inherit its place.
void TPanelGrad::CMControlListChange(TMessage& m) {
  InheritedMessage(TPanelGrad::StaticClass(), m);
  // Only a removal, marked by a zero LParam, goes on. The pointer in WParam is compared with the
  // recorded ones and never dereferenced here. Each side is searched until nothing is found, so
  // repeated records of one control go too.
  if (m.LParam != 0) return;
  auto* c = reinterpret_cast<TControl*>(m.WParam);
  for (TAlignControls* s : FSides)
    if (s)
      while (TAlignControl* item = s->FindControl(c)) delete item;
}

// The slot numbers must match those documented for SideControls. A null result for the other
// alignments makes InsertBefore fall through to its own comparison.
TAlignControls* TPanelGrad::SideOf(TAlign A) const {
  switch (A) {
    case alLeft: return FSides[0];
    case alRight: return FSides[1];
    case alTop: return FSides[2];
    case alBottom: return FSides[3];
    default: return nullptr;
  }
}

// Rebuilds all four lists by insertion sort: ascending Left for the left and right sides,
// ascending Top for the top and bottom. The right and bottom lists therefore end with the
// outermost child, which InsertBefore allows for.
void TPanelGrad::RecordAlignOrder() {
  static constexpr TAlign sides[] = {alLeft, alRight, alTop, alBottom};
  for (TAlign a : sides) {
    TAlignControls* s = SideOf(a);
    s->Clear();
    bool horz = a == alLeft || a == alRight;
    auto pos = [horz](TControl* c) { return horz ? c->Left() : c->Top(); };
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c->Align() != a) continue;
      // The default place is the end, and only a strictly greater position stops the search, so
      // children at equal positions keep their Controls order. With 0 and 50 recorded, another 50
      // goes last and a 30 goes to index 1.
      int at = s->Count();
      for (int j = 0; j < s->Count(); ++j)
        if (pos(s->Items(j)->Control) > pos(c)) {
          at = j;
          break;
        }
      // The size 0 is a placeholder; the loop below fills in the real one.
      s->InsertControl(at, c, 0);
    }
    for (int j = 0; j < s->Count(); ++j) {
      TAlignControl* item = s->Items(j);
      item->Size = horz ? item->Control->Width() : item->Control->Height();
    }
  }
}

bool TPanelGrad::CustomAlignInsertBefore(TControl*, TControl*) { return false; }

void TPanelGrad::CustomAlignPosition(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight,
                                     TRect& AlignRect, const std::vector<TControl*>&, int, TAlign) {
  CustomAlignPosition(Control, NewLeft, NewTop, NewWidth, NewHeight, AlignRect);
}

// Tells whether C1 is placed before C2, that is, nearer to the panel's edge. The recorded order
// wins when both children are in the list of their side; otherwise their current positions decide,
// as for a child added or realigned after the recording.
bool TPanelGrad::InsertBefore(TControl* C1, TControl* C2, TAlign A) {
  if (C1->Align() == C2->Align())
    if (TAlignControls* s = SideOf(A)) {
      TAlignControl* i1 = s->FindControl(C1);
      TAlignControl* i2 = s->FindControl(C2);
      if (i1 && i2) {
        bool firstIsC1 = i1->Index() < i2->Index();
        bool nearSide = A == alTop || A == alLeft;
        // On the right and bottom the record is read backwards. Right-aligned children at Left 100
        // and 150 are recorded in that order; asked about 150 against 100, firstIsC1 and nearSide
        // are both false, so 150 goes first and takes the outer edge.
        return firstIsC1 == nearSide;
      }
    }
  switch (A) {
    case alTop: return C1->Top() < C2->Top();
    // The far sides compare outer edges, so children of different sizes are still ordered by how
    // close they lie to the panel's border.
    case alBottom: return C1->Top() + C1->Height() >= C2->Top() + C2->Height();
    case alLeft: return C1->Left() < C2->Left();
    case alRight: return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
    case alCustom: return CustomAlignInsertBefore(C1, C2);
    default: return false;
  }
}

// Gives one child its bounds and shrinks Rect by the strip it took, so the next child starts where
// this one ends. An alClient child gets all that is left but takes nothing from Rect, so several
// of them share the same area.
void TPanelGrad::PlaceControl(TControl* C, TAlign A, TRect& Rect, const std::vector<TControl*>& List, int Index) {
  if (A == alNone) {
    // Anchors are the kernel's: they keep their distances to the panel's edges.
    DoAnchors(C, ClientWidth(), ClientHeight());
    return;
  }
  // A child spans the area along its side and keeps its own size across it. Its own size is also
  // used when earlier children have taken more than there was and the remainder is negative.
  int nw = Rect.Right - Rect.Left;
  if (nw < 0 || A == alLeft || A == alRight || A == alCustom) nw = C->Width();
  int nh = Rect.Bottom - Rect.Top;
  if (nh < 0 || A == alTop || A == alBottom || A == alCustom) nh = C->Height();
  int nl = Rect.Left, nt = Rect.Top;
  switch (A) {
    case alTop: Rect.Top += nh; break;
    case alBottom:
      Rect.Bottom -= nh;
      nt = Rect.Bottom;
      break;
    case alLeft: Rect.Left += nw; break;
    case alRight:
      Rect.Right -= nw;
      nl = Rect.Right;
      break;
    case alCustom:
      nl = C->Left();
      nt = C->Top();
      CustomAlignPosition(C, nl, nt, nw, nh, Rect, List, Index, A);
      break;
    default: break;
  }
  // As the kernel's layout places a child: its anchor distances stay as they were.
  void (TControl::*layoutBounds)(int, int, int, int, bool) = &TPanelGrad::SetBoundsCore;
  (C->*layoutBounds)(nl, nt, nw, nh, true);
  // The constraints may have left another size: the rest of the area follows the real one.
  if (C->Width() != nw || C->Height() != nh) switch (A) {
      // Example: a top child asked for 20 moved Rect.Top from 0 to 20; if its constraints made it
      // 30 high, subtracting 20 - 30 moves Rect.Top on to 30.
      case alTop: Rect.Top -= nh - C->Height(); break;
      case alBottom: Rect.Bottom += nh - C->Height(); break;
      case alLeft: Rect.Left -= nw - C->Width(); break;
      case alRight: Rect.Right += nw - C->Width(); break;
      case alClient:
        Rect.Right += nw - C->Width();
        Rect.Bottom += nh - C->Height();
        break;
      default: break;
    }
}

void TPanelGrad::AlignControls(TControl* AControl, TRect& Rect) {
  // This must come before any child is moved, since the record is read from the positions the
  // children have now.
  if (!FAlignRecorded) {
    RecordAlignOrder();
    FAlignRecorded = true;
  }
  // No dock manager exists, so no panel is a dock site to reset.
  bool plain = true;
  // When every child is alNone with only left and top anchors, nothing depends on the panel's size
  // and the whole layout is skipped.
  for (int i = 0; i < ControlCount() && plain; ++i) {
    TControl* c = Controls(i);
    plain = c->Align() == alNone && c->Anchors() == TAnchors{akLeft, akTop};
  }
  if (!plain) {
    AdjustClientRect(Rect);
    // The order decides who gets the corners. In an area of 200 x 100, a top child 20 high takes
    // the full 200; a left child 50 wide then gets 50 x 80, and the client child the remaining 150
    // x 80.
    static constexpr TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone};
    for (TAlign a : order) {
      auto designVisible = [](TControl* c) {
        return c->ComponentState().Contains(csDesigning) && !c->ControlStyle().Contains(csNoDesignVisible);
      };
      std::vector<TControl*> list;
      // AControl enters its group first, and the others are then inserted around it.
      if (AControl && AControl->Align() == a && (a == alNone || AControl->Visible() || designVisible(AControl)))
        list.push_back(AControl);
      for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c == AControl || c->Align() != a) continue;
        // Hidden alNone children join as well, so their anchors keep following the panel's size.
        bool joins = a == alNone || c->Visible() ||
                     (c->ControlStyle().Contains(csAcceptsControls) && c->ControlStyle().Contains(csNoDesignVisible)) ||
                     designVisible(c);
        if (!joins) continue;
        // The end iterator is taken anew for each child because an insertion invalidates the
        // earlier ones.
        auto at = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
          if (InsertBefore(c, *it, a)) {
            at = it;
            break;
          }
        list.insert(at, c);
      }
      for (int i = 0; i < int(list.size()); ++i) PlaceControl(list[i], a, Rect, list, i);
    }
    // The kernel's Realign tells ControlsAligned once this returns.
  }
  if (Showing()) AdjustSize();
}

void TPanelGrad::RegisterHandlers() {
  RegisterMessageHandler<TPanelGrad>(CM_MOUSELEAVE, &TPanelGrad::CMMouseLeave);
  RegisterMessageHandler<TPanelGrad>(CM_CONTROLLISTCHANGE, &TPanelGrad::CMControlListChange);
}

void InitPanelGradUnit() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a nested call returns at once. THotType is registered ahead of
  // THotEvent, whose parameter list names it.
  done = true;
  InitQorUtilsLibUnit();
  RegisterEnumType<THotType>("THotType", {"htEnter", "htLeave"});
  RegisterMethodType<THotEvent>(
      "THotEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {0, "HotType", "THotType"}, {pfVar, "AllowIlluminate", "Boolean"}});
  DefineClass<TAlignControl>();
  DefineClass<TAlignControls>();
  DefineClass<TPanelGrad>()
      .Prop("GradKind", &TPanelGrad::GradKind, &TPanelGrad::SetGradKind).NoDefault()
      .Prop("Color1", &TPanelGrad::Color1, &TPanelGrad::SetColor1).Type("TColor").NoDefault()
      .Prop("Color2", &TPanelGrad::Color2, &TPanelGrad::SetColor2).Type("TColor").NoDefault()
      .Prop("GradDensityPercent", &TPanelGrad::GradDensityPercent, &TPanelGrad::SetGradDensityPercent).NoDefault()
      .Prop("ResizeParent", &TPanelGrad::ResizeParent, &TPanelGrad::SetResizeParent).NoDefault()
      .Prop("SaveSelfWidth", &TPanelGrad::SaveSelfWidth, &TPanelGrad::SetSaveSelfWidth).NoDefault()
      .Prop("SaveSelfHeight", &TPanelGrad::SaveSelfHeight, &TPanelGrad::SetSaveSelfHeight).NoDefault()
      .Prop("SaveParentWidth", &TPanelGrad::SaveParentWidth, &TPanelGrad::SetSaveParentWidth).NoDefault()
      .Prop("SaveParentHeight", &TPanelGrad::SaveParentHeight, &TPanelGrad::SetSaveParentHeight).NoDefault()
      .Prop("HotColor", &TPanelGrad::HotColor, &TPanelGrad::SetHotColor).Type("TColor").NoDefault()
      .Prop("HotColor1", &TPanelGrad::HotColor1, &TPanelGrad::SetHotColor1).Type("TColor").NoDefault()
      .Prop("HotColor2", &TPanelGrad::HotColor2, &TPanelGrad::SetHotColor2).Type("TColor").NoDefault()
      .Prop("HotFontColor", &TPanelGrad::HotFontColor, &TPanelGrad::SetHotFontColor).Type("TColor").NoDefault()
      .Prop("OnHot", &TPanelGrad::OnHot, &TPanelGrad::OnHot);
  TPanelGrad::RegisterHandlers();
}

}  // namespace qor
