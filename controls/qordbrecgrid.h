#pragma once
// The record grid: records as columns, fields as rows, the first column holding the captions. With
// SecondColWidth 0 it is the card of one record whose value column fills the grid; with a
// positive SecondColWidth as many records stand side by side as fit.

#include <cstdint>
#include <string>

#include "controls/qordbgrid.h"

namespace qor {

class TQORDBRecordGrid : public TQORCustomDBGrid {
  QOR_CLASS(TQORDBRecordGrid, TQORCustomDBGrid)
  explicit TQORDBRecordGrid(TComponent* AOwner);
  void AfterConstruction() override;

  int FirstColWidth() const noexcept { return FFirstColWidth; }
  // Assigned: a positive width shows the captions (dgTitles), 0 or less hides them. Without
  // an assignment the captions follow dgTitles, and a width below 1 fits the widest caption.
  void SetFirstColWidth(int Value);
  int SecondColWidth() const noexcept { return FSecondColWidth; }
  void SetSecondColWidth(int Value);

  std::string GetFieldCaption(TField* Field) override;
  int DataVectorWidth() override { return FSecondColWidth; }
  void UpdateVectorWidths() override;
  void UpdateRowCount() override;
  void UpdateLayout() override;
  std::string GetCellHint(int ACol, int ARow) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void Resize() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  static void RegisterHandlers();
  // The pointer's client X that parameter hints read (set by mouse moves).
  int HintX = -1;

  // The key the record grid's layout turns Key into (0: ignored); Shift loses Ctrl where mapped.
  static std::uint16_t MapKey(std::uint16_t Key, TShiftState& Shift, bool SideBySide);

 protected:
  int LineStep(bool Forward) override;

 private:
  int FFirstColWidth = 0;
  int FSecondColWidth = 0;
};

// The parameter under a character of a procedure call text ("EXEC X :12, :-3"): the number after
// the nearest ":" before it (negative with "-") and, for a non-zero number, the 1-based argument
// position (commas since the last ";"). False when there is no ":" before it.
bool ParamAtChar(const std::string& Text, int CharIndex, int& Number, int& Position);
// Forgets the last parameter hint (root identifier, number and text).
void ResetParamHintCache();

void InitQorDBRecGridUnit();
void DoneQorDBRecGridUnit();

}  // namespace qor
