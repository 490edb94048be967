#pragma once
// The registration-card frame: a list of registration cards that can be grouped by register. With
// grouping on, the register list shows beside the cards and the cards' "REGID" parameter follows
// the current register; with grouping off, or no register at all, it is NULL and every card shows.

#include <cstdint>

#include "shell/qorgridfr.h"

namespace qor {

class TSplitter;

// Sent to the frame after the register list moved; its handler brings the cards in step.
inline constexpr std::uint32_t WM_QOR_SYNCREGISTERS = 11084;

class TRegCardFrame : public TGridFrame {
  QOR_CLASS(TRegCardFrame, TGridFrame)
  using TGridFrame::TGridFrame;
  void AfterConstruction() override;
  void Loaded() override;
  // A card list bound later than the registers were hooked (a stored text's reference resolved
  // after loading) takes the current register at once.
  void SetDataSource(TDataSource* Value) override;

  TQORFilterGroupBox* RegGroupBox = nullptr;
  TQORDBGrid* RegDBGrid = nullptr;
  TSplitter* RegSplitter = nullptr;
  TAction* RegViewAction = nullptr;

  void RegViewActionExecute(TObject* Sender);
  void RegAfterScroll(TDataSet* DataSet);
  // Shows or hides the registers and gives the cards' "REGID" the current register's ID (NULL
  // when the registers are hidden), re-applying the cards' parameters only when it changed.
  void SyncRegisters(TDataSet* D);

  static void RegisterHandlers();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WMSyncRegisters(TMessage& Msg);

 private:
  TDataSet* RegDataSet() const;
  // The register list's own AfterScroll, kept when the frame hooked it.
  TDataSetNotifyEvent FOldAfterScroll;
  bool FHooked = false;
};

void InitQorRegCardFrUnit();

}  // namespace qor
