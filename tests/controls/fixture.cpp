/*
 * Backs the test grids with an in-memory table: the active record picks the row, a vector's index
 * picks the text, and a relayout takes its counts from both.
 */
#include "tests/controls/fixture.h"

#include "platform/classes/classbuilder.h"

namespace qor::test {

// Rows may be short: index 2 in a row of two texts gives an empty string, so IsNull holds.
std::string TTestVector::GetDisplayText() {
  auto* g = Cast<TTestGrid>(TTextVector::Grid());
  if (!g || g->Active < 0 || g->Active >= int(g->Rows.size())) return {};
  const auto& row = g->Rows[g->Active];
  return Index() < int(row.size()) ? row[Index()] : std::string();
}

void TTestGrid::UpdateLayout() {
  ++Layouts;
  // Thrown after the count goes up: a failed relayout is counted, but LayoutVectors keeps its
  // earlier value.
  if (FailLayout) throw Exception("layout failed");
  LayoutVectors = Vectors()->Count();
  TExtendedTitles* et = ExtendedTitles();
  SetFixedVectorCount(1);
  // No extended titles gives 2 - 1 = 1 fixed record; two levels give 4.
  SetFixedRecordCount(2 + (et ? et->LevelCount() : -1));
  SetVectorCount(Vectors()->Count());
  SetRecordCount(int(Rows.size()));
  for (int i = 0; i < Vectors()->Count(); ++i) {
    int w = Vectors()->GetItem(i)->Width();
    if (!Flipped()) SetColWidths(VectorToLine(i), w < 0 ? 0 : w);
  }
  if (Flipped()) SetColWidths(0, 90);
  else SetColWidths(0, 14);
  if (et) et->AdjustLevelHeights();
}

TTestVector* TTestGrid::AddVector(const std::string& Caption, int Width) {
  auto* v = New<TTestVector>(Vectors());
  v->Title()->SetCaption(Caption);
  // Zero is applied; a negative width, the default, leaves the vector's own.
  if (Width >= 0) v->SetWidth(Width);
  return v;
}

void InitControlsFixtures() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TTestVector>();
  DefineClass<TTestGrid>().Prop("Vectors", &TTestGrid::GetVectors, &TTestGrid::SetVectors);
  DefineClass<TTestFlippedGrid>();
}

}  // namespace qor::test
