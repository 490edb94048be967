#pragma once
// Small grids over test data: a custom grid whose vectors read a table of texts, with counters
// for the relayouts and selection clearings the protocol must run exactly as often as asked.

#include <set>
#include <string>
#include <vector>

#include "controls/qorgrid.h"

namespace qor::test {

class TTestGrid;

// A vector over one column of the test grid's table.
class TTestVector : public TQORVector {
  QOR_CLASS(TTestVector, TQORVector)
  explicit TTestVector(TCollection* ACollection) : TQORVector(ACollection) {}
  std::string GetDisplayText() override;
  bool IsNull() override { return GetDisplayText().empty(); }
  Variant GetValue() override { return Variant(GetDisplayText()); }
  char32_t GetPasswordChar() override { return Password; }
  char32_t Password = 0;
};

class TTestGrid : public TQORCustomGrid {
  QOR_CLASS(TTestGrid, TQORCustomGrid)
  explicit TTestGrid(TComponent* AOwner) : TQORCustomGrid(AOwner) {}

  TTextVectors* CreateVectors() override { return New<TQORGridVectors>(TTestVector::StaticClass(), this); }
  bool HasData() override { return true; }
  int GetRecordState() override { return 1; }
  int GetCurrentRecord() override { return Current; }
  void SetActiveRecord(int Index) override { Active = Index; }
  int GetIndicatorGlyph() override { return 2; }
  bool IsRecordSelected() override { return Selected.count(Active) > 0; }
  bool HasEditButton(int Line) override { return Line == EditButtonLine; }
  void ClearSelection() override { ++Clearings; }
  // Lays the vectors and the records out: one line per vector, one per row of the table.
  void UpdateLayout() override;

  TTestVector* AddVector(const std::string& Caption, int Width = -1);
  TQORGridVectors* GetVectors() const { return Vectors(); }
  void SetVectors(TQORGridVectors* v) { Vectors()->Assign(v); }

  // Tests only: a flipped grid of this class (real subclasses flip in their constructor).
  void ForceFlipped() { SetFlipped(true); }

  std::vector<std::vector<std::string>> Rows;  // Rows[record][vector]
  int Current = 0;
  int Active = 0;
  std::set<int> Selected;
  int EditButtonLine = -1;
  int Layouts = 0;
  int LayoutVectors = -1;  // vectors seen by the last relayout
  int Clearings = 0;
  bool FailLayout = false;
};

// The same grid flipped: vectors are rows, records columns.
class TTestFlippedGrid : public TTestGrid {
  QOR_CLASS(TTestFlippedGrid, TTestGrid)
  explicit TTestFlippedGrid(TComponent* AOwner) : TTestGrid(AOwner) { SetFlipped(true); }
};

// Registers the test classes (once).
void InitControlsFixtures();

}  // namespace qor::test
