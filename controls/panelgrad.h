#pragma once
// A panel with gradient and "hot" colour settings that aligns its children itself, keeping the
// order its side-aligned children had at the first alignment.

#include <cstdint>
#include <vector>

#include "controls/qorutilslib.h"
#include "platform/classes/collections.h"
#include "platform/widgets/stdctrls.h"

namespace qor {

enum THotType : std::uint8_t { htEnter, htLeave };
struct THotEvent : TEvent<void(TObject*, THotType, bool&)> {
  using TEvent::TEvent;
};

// One recorded side-aligned child (not owned) and its size across the side when recorded.
class TAlignControl : public TCollectionItem {
  QOR_CLASS(TAlignControl, TCollectionItem)
  explicit TAlignControl(TCollection* ACollection) : TCollectionItem(ACollection) {}
  TControl* Control = nullptr;
  int Size = 0;
};

class TAlignControls : public TCollection {
  QOR_CLASS(TAlignControls, TCollection)
  TAlignControls() : TCollection(TAlignControl::StaticClass()) {}
  TAlignControl* Items(int Index) const { return static_cast<TAlignControl*>(TCollection::Items(Index)); }
  TAlignControl* InsertControl(int Index, TControl* AControl, int ASize);
  // The first item of the control (nil when none).
  TAlignControl* FindControl(TControl* AControl) const;
};

class TPanelGrad : public TPanel {
  QOR_CLASS(TPanelGrad, TPanel)
  explicit TPanelGrad(TComponent* AOwner);
  ~TPanelGrad() override;

  TGradientKind GradKind() const noexcept { return FGradKind; }
  void SetGradKind(TGradientKind v);
  TColor Color1() const noexcept { return FColor1; }
  void SetColor1(TColor v);
  TColor Color2() const noexcept { return FColor2; }
  void SetColor2(TColor v);
  std::int8_t GradDensityPercent() const noexcept { return FGradDensityPercent; }
  void SetGradDensityPercent(std::int8_t v);
  bool ResizeParent() const noexcept { return FResizeParent; }
  // Either value records the panel's and its parent's current sizes.
  void SetResizeParent(bool v);
  int SaveSelfWidth() const noexcept { return FSaveSelfWidth; }
  void SetSaveSelfWidth(int v) { FSaveSelfWidth = v; }
  int SaveSelfHeight() const noexcept { return FSaveSelfHeight; }
  void SetSaveSelfHeight(int v) { FSaveSelfHeight = v; }
  int SaveParentWidth() const noexcept { return FSaveParentWidth; }
  void SetSaveParentWidth(int v) { FSaveParentWidth = v; }
  int SaveParentHeight() const noexcept { return FSaveParentHeight; }
  void SetSaveParentHeight(int v) { FSaveParentHeight = v; }
  TColor HotColor() const noexcept { return FHotColor; }
  void SetHotColor(TColor v) { FHotColor = v; }
  TColor HotColor1() const noexcept { return FHotColor1; }
  void SetHotColor1(TColor v) { FHotColor1 = v; }
  TColor HotColor2() const noexcept { return FHotColor2; }
  void SetHotColor2(TColor v) { FHotColor2 = v; }
  TColor HotFontColor() const noexcept { return FHotFontColor; }
  void SetHotFontColor(TColor v) { FHotFontColor = v; }
  THotEvent OnHot;

  bool AlignOrderRecorded() const noexcept { return FAlignRecorded; }
  // The recorded order of one side: 0 left, 1 right, 2 top, 3 bottom.
  TAlignControls* SideControls(int Side) const { return FSides[Side & 3]; }

  static void RegisterHandlers();

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  // alCustom children: whether C1 goes before C2 (no by default).
  virtual bool CustomAlignInsertBefore(TControl* C1, TControl* C2);
  // alCustom children: the position, with the list being placed and the member's index there;
  // the default asks the kernel's hook.
  using TWinControl::CustomAlignPosition;
  virtual void CustomAlignPosition(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight,
                                   TRect& AlignRect, const std::vector<TControl*>& AlignList, int Index,
                                   TAlign AAlign);
  void CMMouseLeave(TMessage& m);
  void CMControlListChange(TMessage& m);

 private:
  void RecordAlignOrder();
  bool InsertBefore(TControl* C1, TControl* C2, TAlign A);
  void PlaceControl(TControl* C, TAlign A, TRect& Rect, const std::vector<TControl*>& List, int Index);
  TAlignControls* SideOf(TAlign A) const;

  TGradientKind FGradKind = gkNone;
  TColor FColor1 = clNone, FColor2 = clNone;
  std::int8_t FGradDensityPercent = 0;
  bool FResizeParent = false;
  int FSaveSelfWidth = -1, FSaveSelfHeight = -1, FSaveParentWidth = -1, FSaveParentHeight = -1;
  TColor FHotColor = clNone, FHotColor1 = clNone, FHotColor2 = clNone, FHotFontColor = clNone;
  bool FAlignRecorded = false;
  bool FHot = false;  // nothing sets it: there is no entering counterpart
  TAlignControls* FSides[4] = {};
};

void InitPanelGradUnit();

}  // namespace qor
