/*
 * Draws and edits a grid whose vectors (the fields) run across the columns, or down the rows when
 * Flipped, with optional levels of titles spanning several vectors. Paint starts a pass, DrawCell
 * turns a cell into a vector index V and a record index R, and negative values lead to the
 * indicator and title drawing. Drawing that must cover neighbouring cells is queued by Merge and
 * replayed once the ordinary pass is over. Data is read through the active record, so code that
 * switches it has to put it back. Title levels are kept as counts, from which vector positions are
 * computed on demand.
 */
#include "controls/qorsimplegrid.h"

#include <algorithm>
#include <cstdlib>

#include "platform/classes/classbuilder.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// TExtendedTitles

void TExtendedTitles::Clear() {
  // FLevels and FHeights run in parallel, one height entry per level. They have to grow and be
  // emptied together, because the height methods check an index against the level count and then
  // use it on FHeights.
  FLevels.clear();
  FHeights.clear();
  FChanged = false;
}

// Gives the index of the last title, not the number of titles: three titles give 2, an empty level
// and a level out of range both give -1. LevelCount() is used the same way here, as the highest
// valid level, hence the loops with <= and the additions of 1.
int TExtendedTitles::TitleCount(int Level) const {
  if (Level < 0 || Level > LevelCount()) return -1;
  return int(FLevels[Level].size()) - 1;
}

TExtendedTitle* TExtendedTitles::Title(int Level, int Index) const {
  if (Level < 0 || Level > LevelCount() || Index < 0 || Index > TitleCount(Level)) return nullptr;
  return FLevels[Level][Index].get();
}

int TExtendedTitles::VectorTotal() const { return FVectors ? FVectors->Count() : 0; }

// Takes ownership of ATitle at once, so a title refused for its level or index is freed here and
// the caller must not touch it again. A level one above the highest is created on the way, with -1
// as its height, meaning not set.
void TExtendedTitles::AddTitle(int Level, int Index, TExtendedTitle* ATitle) {
  TAutoFree<TExtendedTitle> t(ATitle);
  if (!t || Level < 0 || Level > LevelCount() + 1) return;
  if (Level == LevelCount() + 1) {
    FLevels.emplace_back();
    FHeights.push_back(-1);
  }
  if (Index < 0 || Index > TitleCount(Level) + 1) return;
  auto& level = FLevels[Level];
  // A SubCount of -1 asks for a default: one unit on level 0, and higher up whatever the titles
  // before Index leave over of the level below. With 5 titles below and a first title covering 2,
  // the second gets 3. Lower levels therefore have to be filled first, and each level from left to
  // right.
  if (t->SubCount == -1) {
    if (Level == 0) {
      t->SubCount = 1;
    } else {
      int below = TitleCount(Level - 1) + 1;
      int covered = 0;
      for (int i = 0; i < Index; ++i) covered += level[i]->SubCount;
      t->SubCount = Index == 0 ? below : below - covered;
    }
  }
  // A FieldCount of 0 is worked out in vectors: the last vector under the title's last subtitle,
  // less the last vector of the title before it. With level 0 counts of 2, 3 and 1, a first title
  // over two subtitles gets 4 - (-1) = 5, and a second one over the remaining subtitle gets 5 - 4
  // = 1.
  if (t->FieldCount == 0) {
    if (Level == 0) {
      t->FieldCount = t->SubCount;
    } else {
      int firstSub = 0;
      for (int i = 0; i < Index; ++i) firstSub += level[i]->SubCount;
      int prevLast = Index == 0 ? -1 : FieldIndex(Level, Index - 1);
      t->FieldCount = FieldIndex(Level - 1, firstSub + t->SubCount - 1) - prevLast;
    }
  }
  level.insert(level.begin() + Index, std::move(t));
}

// Gives the last vector a title covers, by summing the FieldCounts up to and including it. With
// counts 2 and 3, title 0 ends at vector 1 and title 1 at vector 4. Index -1 gives -1, so
// FieldIndex(Level, i - 1) + 1 is the first vector of title i, the first title included. An index
// past the end is cut to the last title.
int TExtendedTitles::FieldIndex(int Level, int ATitleIndex) const {
  if (Level < 0) return ATitleIndex;  // below level 0 the units are the vectors themselves
  if (Level > LevelCount())
    throw Exception("TExtendedTitles.FieldIndex: TitleIndex or Level out of bounds(" + std::to_string(ATitleIndex) +
                    ", " + std::to_string(Level) + ")");
  const auto& level = FLevels[Level];
  int last = std::min(ATitleIndex, int(level.size()) - 1);
  int sum = 0;
  for (int i = 0; i <= last; ++i) sum += level[i]->FieldCount;
  return sum - 1;
}

// The reverse of FieldIndex: the first title whose running total exceeds the vector index. With
// counts 2 and 3, vector 1 belongs to title 0 and vector 2 to title 1. A vector past the covered
// range falls to the last title, and a level without titles gives -1.
int TExtendedTitles::TitleIndex(int Level, int VectorIndex) const {
  if (Level < 0) return VectorIndex;
  if (Level > LevelCount())
    throw Exception("TExtendedTitles.TitleIndex: Level out of bounds(" + std::to_string(Level) + ")");
  if (VectorIndex < 0) return -1;
  const auto& level = FLevels[Level];
  int sum = 0;
  for (int i = 0; i < int(level.size()); ++i) {
    sum += level[i]->FieldCount;
    if (VectorIndex < sum) return i;
  }
  return int(level.size()) - 1;
}

TExtendedTitle* TExtendedTitles::TitleAt(int Level, int VectorIndex) const {
  if (Level < 0 || Level > LevelCount() || VectorTotal() == 0) return nullptr;
  int i = TitleIndex(Level, VectorIndex);
  TExtendedTitle* t = Title(Level, i);
  // Offset is the position of the asked vector within its title, counted from 1: with counts 2 and
  // 3, vector 3 is second in title 1. It is stored in the shared title object, so the next lookup
  // of the same title overwrites it and a caller has to use it before then.
  if (t) t->Offset = VectorIndex - FieldIndex(Level, i - 1);
  return t;
}

void TExtendedTitles::GetTitleInfo(int RecordIndex, int VectorIndex, std::string& Caption,
                                   TExtendedTitle*& ATitle) const {
  Caption.clear();
  ATitle = nullptr;
  // Title rows have negative record indexes: -1 is the vector's own title, -2 is level 0, -3 is
  // level 1 and so on upwards. Row -1 gives level -1 here and so returns no extended title.
  int level = std::abs(RecordIndex) - 2;
  // TitleIndex would assign a vector beyond the last title to that title, so such vectors are
  // turned away before the lookup.
  if (level < 0 || level > LevelCount() || VectorIndex > FieldIndex(level, TitleCount(level))) return;
  ATitle = TitleAt(level, VectorIndex);
  if (!ATitle) return;
  // A caption that starts with a dash counts as empty. It is cleared in the stored title itself,
  // so the text is gone for later callers too.
  if (!ATitle->Caption.empty() && ATitle->Caption[0] == '-') ATitle->Caption.clear();
  Caption = ATitle->Caption;
}

bool TExtendedTitles::EmptyAt(int Level, int VectorIndex) const {
  TExtendedTitle* t = TitleAt(Level, VectorIndex);
  return !t || t->Caption.empty() || t->Caption[0] == '-';
}

// Counts the unbroken run of empty levels with higher numbers than Level. Higher levels lie
// further up on the screen, so this is the number of rows a caption can grow upwards into; the
// first level with a caption ends the run.
int TExtendedTitles::EmptyLevelsBelow(int Level, int VectorIndex) const {
  int n = 0;
  for (int l = Level + 1; l <= LevelCount() && EmptyAt(l, VectorIndex); ++l) ++n;
  return n;
}

// The same count starting from a title row's record index. For the vector's own title, -1, it
// begins with level 0.
int TExtendedTitles::EmptyLevelsAbove(int RecordIndex, int VectorIndex) const {
  return EmptyLevelsBelow(std::abs(RecordIndex) - 2, VectorIndex);
}

// Moves a title with everything under it by calling itself for each subtitle, one level lower,
// until level -1 moves the vectors themselves. The title changes its own place last, because the
// positions below are computed from the counts in their old order.
void TExtendedTitles::MoveTitle(int Level, int From, int To) {
  FChanged = true;
  if (Level < 0) {
    if (TCollectionItem* v = FVectors ? FVectors->GetItem(From) : nullptr) v->SetIndex(To);
    return;
  }
  TExtendedTitle* t = Title(Level, From);
  if (!t || !Title(Level, To) || From == To) return;
  const int n = t->SubCount;
  const int firstSub = Level == 0 ? FieldIndex(0, From - 1) + 1 : TitleIndex(Level - 1, FieldIndex(Level, From - 1) + 1);
  if (From >= To) {
    const int target = Level == 0 ? FieldIndex(0, To - 1) + 1 : TitleIndex(Level - 1, FieldIndex(Level, To - 1) + 1);
    // Moving left takes the block's last unit each time: once it is placed at the target, the rest
    // shift right by one and the next unit stands at the same index. For level 0 counts 2 and 3,
    // moving title 1 to 0 moves vector 4 to 0 three times, turning 0 1 2 3 4 into 2 3 4 0 1 with
    // the order inside the block kept.
    for (int k = 0; k < n; ++k) MoveTitle(Level - 1, firstSub + n - 1, target);
  } else {
    const int target = Level == 0 ? FieldIndex(0, To) : TitleIndex(Level - 1, FieldIndex(Level, To));
    // Moving right works the other way round: the block's first unit goes behind the target
    // title's last one, which brings the next unit to the same starting index.
    for (int k = 0; k < n; ++k) MoveTitle(Level - 1, firstSub, target);
  }
  auto& level = FLevels[Level];
  TAutoFree<TExtendedTitle> moving = std::move(level[From]);
  level.erase(level.begin() + From);
  level.insert(level.begin() + To, std::move(moving));
}

void TExtendedTitles::SetLevelHeight(int Level, int Height) {
  if (Level < 0 || Level > LevelCount()) return;
  // Negative heights are all stored as -1, the mark by which ApplyLevelHeights leaves a row as it
  // is.
  FHeights[Level] = Height < 0 ? -1 : Height;
}

int TExtendedTitles::GetLevelHeight(int Level) const {
  return Level < 0 || Level > LevelCount() ? -1 : FHeights[Level];
}

void TExtendedTitles::ApplyLevelHeights() {
  auto* g = FVectors ? Cast<TSimpleGrid>(FVectors->Grid()) : nullptr;
  if (!g) return;
  for (int l = 0; l <= LevelCount(); ++l)
    if (FHeights[l] >= 0 && g->LevelLine(l) >= 0) g->SetRowHeights(g->LevelLine(l), FHeights[l]);
}

void TExtendedTitles::AdjustLevelHeights() {
  auto* g = FVectors ? Cast<TSimpleGrid>(FVectors->Grid()) : nullptr;
  if (!g) return;
  TCanvas* c = g->MeasuringCanvas();
  TAutoFree<TFont> font(New<TFont>());
  // Runs from the highest level, the topmost row, downwards. A lower caption may use the height of
  // the empty rows above it, so those rows must have their final height first.
  for (int l = LevelCount(); l >= 0; --l) {
    int line = g->LevelLine(l);
    if (line < 0) continue;
    int height = g->RowHeights(line);
    for (int i = 0; i <= TitleCount(l); ++i) {
      TExtendedTitle* t = Title(l, i);
      if (t->Caption.empty() || t->Caption[0] == '-') continue;
      font->Assign(g->Font());
      if (t->FontSize() > 0) font->SetSize(t->FontSize());
      c->SetFont(font.get());
      int need = c->TextHeight("Wg") + 3;
      // The rows above that merge into this caption give their height too.
      int merged = g->SumRowHeights(line - EmptyLevelsBelow(l, FieldIndex(l, i)), line - 1, 1);
      // Rows only grow here, starting from their present height, and just by what the merged rows
      // do not already provide. A caption needing 35 with 20 merged above turns a height of 10
      // into 15.
      if (height + merged < need) height = need - merged;
    }
    g->SetRowHeights(line, height);
    SetLevelHeight(l, height);
  }
}

// ---------------------------------------------------------------------------------------------
// TGridVectors

TGridVectors::TGridVectors(TClass ItemClass, TTextGrid* AGrid) : TTextVectors(ItemClass, AGrid) {
  // The titles keep a pointer back to this collection, through which they count and move vectors
  // and reach the grid. They are owned here and freed in BeforeDestruction, after the inherited
  // step.
  FExtendedTitles = New<TExtendedTitles>(this);
}

void TGridVectors::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FExtendedTitles);
}

// ---------------------------------------------------------------------------------------------
// TSimpleGrid

TSimpleGrid::TSimpleGrid(TComponent* AOwner) : TTextGrid(AOwner) {
  // The grid draws its cells itself.
  FDefaultDrawing = false;
}

TTextVectors* TSimpleGrid::CreateVectors() { return New<TGridVectors>(TGridVector::StaticClass(), this); }

bool TSimpleGrid::IsValidChar(const std::string& Key) {
  if (!HasData()) return false;
  TGridVector* v = CurrentVector();
  if (!v) return false;
  // Key holds a UTF-8 character that may take several bytes, so it is decoded before the vector
  // judges it. Just the first code point is tested, and an empty key is tested as character 0.
  std::u32string cp = Utf8ToUtf32(Key);
  return v->IsValidChar(cp.empty() ? U'\0' : cp[0]);
}

bool TSimpleGrid::CanEditCell() {
  TGridVector* v = CurrentVector();
  return EditingAllowed && !GetReadOnly() && HasData() && v && v->CanEdit();
}

bool TSimpleGrid::CanShowEditor() {
  return !ComponentState().Contains(csDesigning) && CanShowEditorHook() && Options().Contains(goEditing) &&
         !Options().Contains(goRowSelect) && CanFocus();
}

void TSimpleGrid::DoCellClick(TGridVector* Vector) {
  if (OnCellClick.Assigned()) OnCellClick(Vector);
}

void TSimpleGrid::ColumnMoved(int FromIndex, int ToIndex) {
  inherited::ColumnMoved(FromIndex, ToIndex);
  // Vectors lie along the columns unless the grid is flipped, so a column move reorders vectors
  // only in that case. RowMoved is the counterpart for the flipped grid, and each line index is
  // turned into a vector index first.
  if (!Flipped()) VectorMoved(LineToVector(FromIndex), LineToVector(ToIndex));
}

void TSimpleGrid::RowMoved(int FromIndex, int ToIndex) {
  inherited::RowMoved(FromIndex, ToIndex);
  if (Flipped()) VectorMoved(LineToVector(FromIndex), LineToVector(ToIndex));
}

void TSimpleGrid::DoDrawTitleCell(TRect Rect, const std::string& Caption, TGridVector* Vector) {
  if (OnDrawTitleCell.Assigned()) OnDrawTitleCell(this, Rect, Caption, Vector);
}

void TSimpleGrid::GetCellText(TGridVector* Vector, int, std::string& Text, int) {
  Text = Vector->GetDisplayText();
  if (char32_t pc = Vector->GetPasswordChar()) {
    // One mask character per character, not per byte.
    std::u32string mask(Utf8ToUtf32(Text).size(), pc);
    Text = Utf32ToUtf8(mask);
  }
}

void TSimpleGrid::DoDrawColumnCell(TRect Rect, int DataCol, TGridVector* Vector, TGridDrawState State) {
  if (OnDrawColumnCell.Assigned()) OnDrawColumnCell(this, Rect, DataCol, Vector, State);
}

void TSimpleGrid::DoEditButtonClick() {
  if (OnEditButtonClick.Assigned()) OnEditButtonClick(this);
}

void TSimpleGrid::DoEllipsisClick() {
  if (OnEllipsisClick.Assigned()) OnEllipsisClick(this);
}

int TSimpleGrid::GetEditorMaxLength() {
  TGridVector* v = CurrentVector();
  return v ? v->GetMaxLength() : 0;
}

bool TSimpleGrid::IsNavigationKey(std::uint16_t Key) {
  return Key == 9 || Key == 33 || Key == 34 || Key == 38 || Key == 40;
}

void TSimpleGrid::DoTitleClick(TGridVector* Vector) {
  if (OnTitleClick.Assigned()) OnTitleClick(Vector);
}

// Carries a dragged line over to the vectors without tearing titles apart. With level 0 counts 2
// and 3, a move from vector 2 to 4 stays inside title 1 and moves just the vector. A move from 0
// to 3 crosses titles and, with no higher level, moves title 0 with both its vectors.
void TSimpleGrid::VectorMoved(int FromIndex, int ToIndex) {
  TExtendedTitles* et = ExtendedTitles();
  if (et && et->LevelCount() >= 0) {
    int level = -1;
    for (int l = 0; l <= et->LevelCount(); ++l)
      if (et->TitleIndex(l, FromIndex) == et->TitleIndex(l, ToIndex)) {
        level = l;
        break;
      }
    // Within the lowest title covering both, one level lower; else at the top level.
    int at = level >= 0 ? level - 1 : et->LevelCount();
    et->MoveTitle(at, et->TitleIndex(at, FromIndex), et->TitleIndex(at, ToIndex));
  } else if (TGridVector* v = Vectors()->GetItem(FromIndex)) {
    v->SetIndex(ToIndex);
  }
  // The handler is told the two positions of the drag, which need not be where the vector ends up
  // when a whole title was moved.
  if (OnVectorMoved.Assigned()) OnVectorMoved(this, FromIndex, ToIndex);
}

void TSimpleGrid::Merge(const TRect& R, std::function<void()> Draw) {
  // R is the clipping rectangle for the replay, and Draw must hold what it needs by value, since
  // it runs after the cell's own drawing has returned. Calls made during the replay are dropped,
  // as the replayed cells go through the same drawing code and would queue themselves again.
  if (!FRepainting) FMerged.push_back({R, std::move(Draw)});
}

void TSimpleGrid::Paint() {
  FMerged.clear();
  inherited::Paint();
  if (FMerged.empty()) return;
  std::vector<TMerged> merged;
  // The queue is moved into a local list before the replay, leaving the member empty. The entries
  // run in the order they were queued, so a later one paints over an earlier one where they
  // overlap.
  merged.swap(FMerged);
  FRepainting = true;
  try {
    for (TMerged& m : merged) {
      Canvas()->SetClipRect(m.Rect);
      m.Draw();
    }
  } catch (...) {
    // FRepainting must not stay set after an exception: Merge would then ignore its callers and
    // later passes would lose their merged titles.
    FRepainting = false;
    Canvas()->SetClipRect(TRect{});
    throw;
  }
  FRepainting = false;
  Canvas()->SetClipRect(TRect{});
}

void TSimpleGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (!CanPaint() || ComponentState().Contains(csLoading) || !HasData() || !Vectors() || Vectors()->Count() == 0)
    return;
  TRect r = ARect;
  const bool fixed = AState.Contains(gdFixed);
  // The grid draws its own lines, and just when both line options are on. They take the last pixel
  // column and row of the cell, so the content rectangle shrinks by one each way.
  if (!fixed && Options().Contains(goVertLine) && Options().Contains(goHorzLine)) {
    TCanvas* c = Canvas();
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clSilver);
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Right, r.Bottom - 1);
    c->MoveTo(r.Right - 1, r.Top);
    c->LineTo(r.Right - 1, r.Bottom);
    r.Right -= 1;
    r.Bottom -= 1;
  }
  int V = 0, R = 0;
  CellToDataCoord(ACol, ARow, V, R);
  TTextFormat* base = fixed ? FixedFormat() : Format();
  // The data coordinates choose the drawing: V below 0 in a fixed cell is the indicator, R below 0
  // is a title row, anything else is data. Cells of hidden vectors are left alone.
  if (fixed && V < 0) {
    DrawIndicatorCell(R, V, base, r);
  } else {
    TGridVector* vec = Vectors()->GetItem(V);
    if (!vec || !vec->Visible()) return;
    if (R < 0) {
      DrawVectorTitle(vec, ACol, ARow, R, V, r, base, AState);
    } else {
      // The format kind is 1 for an ordinary cell, 3 for the current cell while the grid has the
      // focus and no editor is open in it, and 2 for other cells of the current record in a
      // flipped grid.
      int kind = 1;
      if (R == GetCurrentRecord()) {
        if (V == GetCurrentVectorIndex() && Focused() && !IsEditingCell()) kind = 3;
        else if (Flipped()) kind = 2;
      }
      DrawVectorCell(vec, ACol, ARow, R, V, r, vec->GetCellFormat(kind), AState);
    }
  }
  if (DefaultDrawingCells && AState.Contains(gdSelected) && Focused() && !ComponentState().Contains(csDesigning) &&
      !Options().Contains(goRowSelect) && CanShowEditorHook()) {
    TCustomForm* form = qor::GetParentForm(this);
    if (form && form->ActiveControl() == this) Canvas()->DrawFocusRect(ARect);
  }
}

void TSimpleGrid::DrawVectorCell(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect,
                                 TTextFormat* AFormat, TGridDrawState State) {
  const int remembered = GetCurrentRecord();
  // The vector's text and colour are read for the active record, so R is made active for the
  // drawing, the cell handler included. The remembered record serves the comparisons below and is
  // restored on both ways out; otherwise painting would leave the data on another record.
  SetActiveRecord(R);
  try {
    const bool focusedCurrent = R == remembered && V == GetCurrentVectorIndex() && Focused();
    TColor fontColor = focusedCurrent ? TColor(-1) : GetCellFontColor(Vector);
    std::string text;
    GetCellText(Vector, R, text, V);
    if (DefaultDrawingCells) {
      DrawDataCell(Rect, AFormat, Vector->Alignment(), fontColor, -1, -1, text, Vector);
      if (R == remembered) {
        // The button belongs to the current record. When records are rows, it is also left out if
        // the cell runs past the right edge of the client area, where the button would be cut off.
        if (Flipped() ? HasEditButton(ARow) : HasEditButton(ACol - 1) && Rect.Right <= ClientWidth())
          DrawEditButton(ACol, ARow, State);
      }
    }
    DoDrawColumnCell(Rect, V, Vector, State);
  } catch (...) {
    SetActiveRecord(remembered);
    throw;
  }
  SetActiveRecord(remembered);
}

// Both the drawing of the button and the hit test in MouseUp use this rectangle, so a change here
// moves the visible button and its clickable area together.
TRect TSimpleGrid::EditButtonRect(const TRect& Cell) const {
  return Rect(Cell.Right - ButtonWidth, Cell.Top, Cell.Right, Cell.Bottom);
}

void TSimpleGrid::DrawEditButton(int ACol, int ARow, TGridDrawState) {
  TRect cell = CellRect(ACol, ARow);
  if (cell.Left > Width() || cell.Width() <= 0) return;
  TRect b = EditButtonRect(cell);
  TThemedState st;
  st.Down = ACol == FPressedCol && ARow == FPressedRow;
  TCanvas* c = Canvas();
  if (HasPickList(ACol, ARow)) {
    c->DrawComboButton(b, st);
    return;
  }
  c->DrawButtonFace(b, st);
  // Three dots in the middle: an eighth of the button's height each, spaced by twice that.
  int size = std::max(1, b.Height() / 8);
  int total = 3 * size + 2 * (2 * size);
  int x = b.Left + (b.Width() - total) / 2 + (st.Down ? 1 : 0);
  int y = b.Top + (b.Height() - size) / 2 + (st.Down ? 1 : 0);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(ColorToRGB(clBtnText));
  for (int i = 0; i < 3; ++i) c->FillRect(Rect(x + i * 3 * size, y, x + i * 3 * size + size, y + size));
}

int TSimpleGrid::IndicatorGlyph(int R) {
  const int current = GetCurrentRecord();
  bool selected = false;
  // IsRecordSelected takes no record and answers for the active one, so R is made active for the
  // question and the old record restored, after an exception too. Negative indexes are title rows
  // and are not asked about.
  if (R >= 0) {
    SetActiveRecord(R);
    try {
      selected = IsRecordSelected();
    } catch (...) {
      SetActiveRecord(current);
      throw;
    }
    SetActiveRecord(current);
  }
  int glyph = -1;
  if (R == current || selected) {
    glyph = GetIndicatorGlyph();
    // Only the plain arrow is changed by a selection: it becomes the multi arrow on the current
    // record and the multi dot on other selected ones. Other state glyphs stay as they are, and a
    // record neither current nor selected gets -1, no glyph.
    if (glyph == gGlyphArrow && selected) glyph = R == current ? gGlyphMultiArrow : gGlyphMultiDot;
  }
  return glyph;
}

void TSimpleGrid::DrawIndicatorCell(int R, int, TTextFormat* AFormat, TRect Rect) {
  const int current = GetCurrentRecord();
  if (R == current) {
    AFormat = SunkFixedFormat();
    IndicatorLine = RecordToLine(R);
  }
  const int glyph = IndicatorGlyph(R);
  // Captures by value, because the same drawing may run a second time from the merge queue. A
  // handler, when assigned, replaces the default drawing instead of adding to it.
  auto draw = [this, R, current, AFormat, glyph](TRect r) {
    if (OnDrawIndicatorColumn.Assigned()) OnDrawIndicatorColumn(this, r, R == current, GetRecordState());
    else DrawFixedCell(r, AFormat, std::string(), glyph, 0);
  };
  if (!Flipped() && R < 0 && FixedRecordCount() > 1) {
    // The corner above the records spans every fixed row.
    TRect top = CellRect(0, 0);
    Rect.Top = top.Top;
    Merge(Rect, [draw, Rect] { draw(Rect); });
  }
  draw(Rect);
}

void TSimpleGrid::DrawVectorTitle(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect,
                                  TTextFormat* AFormat, TGridDrawState State) {
  if (R == -1) {
    if (DefaultDrawingTitle) {
      TExtendedTitles* et = ExtendedTitles();
      bool grew = false;
      if (!Flipped() && HasExtendedTitles() && FixedRows() > 1) {
        // The vector's own title grows over the empty levels directly above it, so that a vector
        // without extended titles shows one tall header cell. The cells above paint their own area
        // in the ordinary pass, hence the queued second drawing.
        int n = et->EmptyLevelsAbove(R, V);
        if (n > 0) {
          Rect.Top -= SumRowHeights(ARow - n, ARow - 1, 1);
          grew = true;
        }
      }
      TTextTitle* title = Vector->Title();
      auto draw = [this, Vector, title, AFormat](TRect r) {
        if (!UseSumTitles()) {
          int glyph = title->IndIndex();
          // The title's glyph index is passed on only for the two sort marks; other values are
          // drawn as no glyph.
          DrawTitleCell(r, AFormat, title->Alignment(), TColor(-1),
                        glyph == gGlyphSortedAZ || glyph == gGlyphSortedZA ? glyph : -1, title->Caption());
        } else {
          DrawTitleCell(r, Vector->GetCellFormat(4), taCenter, TColor(-1), -1, title->Caption());
        }
      };
      if (grew) Merge(Rect, [draw, Rect] { draw(Rect); });
      draw(Rect);
    }
    DoDrawTitleCell(Rect, Vector->Title()->Caption(), Vector);
    return;
  }
  if (!Flipped() && HasExtendedTitles()) DrawExtendedTitle(Vector, ACol, ARow, R, V, Rect, State);
}

void TSimpleGrid::DrawExtendedTitle(TGridVector* Vector, int ACol, int ARow, int R, int V, TRect Rect,
                                    TGridDrawState State) {
  TExtendedTitles* et = ExtendedTitles();
  std::string caption;
  TExtendedTitle* title = nullptr;
  et->GetTitleInfo(R, V, caption, title);
  if (caption.empty()) {
    // Part of the first row below that has a caption (or of the vector's own title row): that
    // row's drawing runs over the whole merged rectangle.
    int row = ARow + 1;
    int r = R + 1;
    // Looks down the title rows for the one whose caption covers this empty cell. It stops at -1
    // at the latest, the vector's own title row, which takes over when no lower level has a
    // caption.
    while (r < -1) {
      std::string c2;
      TExtendedTitle* t2 = nullptr;
      et->GetTitleInfo(r, V, c2, t2);
      if (!c2.empty()) break;
      ++row;
      ++r;
    }
    TRect below = CellRect(ACol, row);
    if (below.Height() > 0) {
      TRect big = Rect;
      big.Bottom = below.Bottom;
      if (!FRepainting) {
        TRect mergedRect = big;
        int col = ACol, rr = row;
        // The lower cell is drawn through DrawCell again, this time clipped to the rectangle
        // reaching from this empty row down to it. Its own upward growth then fills the empty
        // part.
        Merge(big, [this, col, rr, mergedRect] {
          TGridDrawState st;
          st.Include(gdFixed);
          // The cell below draws itself; it grows back up over the empty rows.
          DrawCell(col, rr, CellRect(col, rr), st);
          (void)mergedRect;
        });
      }
    }
    return;
  }
  // What shows of the title starts at this cell; the title is drawn over its whole span, clipped.
  const int visibleLeft = Rect.Left;
  // Offset counts from 1, so a vector 5 that is third in its title gives 3 as the title's first
  // vector. GetTitleInfo has just set Offset for this V.
  const int firstV = V - (title->Offset - 1);
  auto scrolledOff = [this](int col) { return col >= FixedCols() && col < LeftCol(); };
  if (firstV < V) {
    // Not the title's first vector: the first of its cells that shows draws the whole title. That
    // is the first vector's cell while it shows; when it is scrolled off or hidden, the first
    // shown cell after it draws instead, so that the caption does not go with it.
    const int firstCol = ACol - (V - firstV);
    for (int k = firstV; k < V; ++k) {
      const int col = firstCol + (k - firstV);
      TGridVector* prev = Vectors()->GetItem(k);
      if (scrolledOff(col) || !prev || !prev->Visible()) continue;
      // An earlier cell of the title is on screen, so this one does not draw the caption. If that
      // is the title's very first cell, its drawing is queued again, since the cells after it are
      // painted later and may cover the part that reaches over them. Otherwise the earlier cell
      // has taken over the title itself.
      if (k == firstV) {
        TGridDrawState st = State;
        Merge(CellRect(firstCol, ARow), [this, firstCol, ARow, st] { DrawCell(firstCol, ARow, CellRect(firstCol, ARow), st); });
      }
      return;
    }
    for (int k = firstV; k < V; ++k) {
      TGridVector* prev = Vectors()->GetItem(k);
      if (prev && prev->Visible()) Rect.Left -= ColWidths(firstCol + (k - firstV)) + GridLineWidth();
    }
    // From here on the format comes from the title's first vector, so the title looks the same
    // whichever of its cells happens to draw it.
    if (TGridVector* first = Vectors()->GetItem(firstV)) Vector = first;
  }
  // Up over the empty levels above, right over the title's vectors after this one. A title that
  // starts in a frozen column goes on past the scrolled-off ones: they take no room on screen.
  int up = et->EmptyLevelsAbove(R, firstV);
  if (up > 0) Rect.Top -= SumRowHeights(ARow - up, ARow - 1, 1);
  // Widens over the title's remaining vectors, up to firstV + FieldCount - 1. Hidden vectors add
  // no width, just as the scrolled-off columns do not.
  for (int k = V + 1; k < firstV + title->FieldCount; ++k) {
    const int col = ACol + (k - V);
    if (scrolledOff(col)) continue;
    TGridVector* next = Vectors()->GetItem(k);
    if (next && next->Visible()) Rect.Right += ColWidths(col) + GridLineWidth();
  }
  // The caption shows over what shows of the span: one running past the grid's edge, or begun in
  // columns scrolled off, would be centred where nobody sees it.
  Rect.Right = std::min(Rect.Right, Inner().Right);
  Rect.Left = std::max(Rect.Left, visibleLeft);
  TTextFormat* f = Vector->GetCellFormat(0);
  TFontStyles savedStyle = f->Font()->Style();
  int savedSize = f->Font()->Size();
  TNotifyEvent savedChange = f->Font()->OnChange;
  // The title's look is set for the drawing only: the shared format hears nothing of it.
  f->Font()->OnChange = TNotifyEvent();
  f->Font()->SetStyle(title->FontStyle);
  if (title->FontSize() > 0) f->Font()->SetSize(title->FontSize());
  int glyph = UseSumTitles() && V >= -2 ? Vector->Title()->IndIndex() : -1;
  try {
    // A replay, or a title that stays within its own cell, is drawn at once. Anything larger is
    // also queued, because the neighbouring cells it reaches over are still to be painted in this
    // pass.
    if (FRepainting || (up == 0 && title->FieldCount <= 1)) {
      DrawTitleCell(Rect, f, title->Alignment, TColor(-1), glyph, caption);
    } else {
      TRect big = Rect;
      TRect shown = Rect;
      shown.Left = visibleLeft;
      std::string cap = caption;
      TAlignment al = title->Alignment;
      TFontStyles fs = title->FontStyle;
      int size = title->FontSize();
      Merge(shown, [this, big, Vector, cap, al, fs, size] {
        // The font is set up anew inside the queued drawing: by the time it runs, the code below
        // has put the shared format back. Style, size, alignment and caption were copied for the
        // same reason.
        TTextFormat* ff = Vector->GetCellFormat(0);
        TFontStyles s0 = ff->Font()->Style();
        int z0 = ff->Font()->Size();
        TNotifyEvent ch = ff->Font()->OnChange;
        ff->Font()->OnChange = TNotifyEvent();
        ff->Font()->SetStyle(fs);
        if (size > 0) ff->Font()->SetSize(size);
        DrawTitleCell(big, ff, al, TColor(-1), -1, cap);
        ff->Font()->SetStyle(s0);
        ff->Font()->SetSize(z0);
        ff->Font()->OnChange = ch;
      });
      DrawTitleCell(Rect, f, title->Alignment, TColor(-1), glyph, caption);
    }
  } catch (...) {
    // The format belongs to the vector and serves other drawing too, so style, size and change
    // handler are restored even when drawing fails. The handler goes back last, so that restoring
    // the font does not trigger it.
    f->Font()->SetStyle(savedStyle);
    f->Font()->SetSize(savedSize);
    f->Font()->OnChange = savedChange;
    throw;
  }
  f->Font()->SetStyle(savedStyle);
  f->Font()->SetSize(savedSize);
  f->Font()->OnChange = savedChange;
}

bool TSimpleGrid::CanEditShow() { return inherited::CanEditShow() && CanShowEditorHook(); }

bool TSimpleGrid::CanEditAcceptKey(const std::string& Key) {
  // The typed character goes to the vector as it is: a UTF-8 program has no code page to convert to.
  return IsValidChar(Key);
}

std::string TSimpleGrid::GetEditMask(int ACol, int ARow) {
  if (!HasData()) return {};
  TGridVector* v = Vectors()->GetItem(LineToVector(Flipped() ? ARow : ACol));
  return v ? v->GetEditMask() : std::string();
}

// Besides returning the text, keeps it in FEditText. EditTextChanged compares the vector with that
// copy and StoreEditText writes it back to the current vector.
std::string TSimpleGrid::GetEditText(int ACol, int ARow) {
  if (!HasData()) return {};
  TGridVector* v = Vectors()->GetItem(LineToVector(Flipped() ? ARow : ACol));
  FEditText = v ? v->GetEditText() : std::string();
  return FEditText;
}

void TSimpleGrid::HeaderClick(bool IsColumn, int Index) {
  inherited::HeaderClick(IsColumn, Index);
  if (IsColumn) DoTitleClick(Vectors()->GetItem(Index - FixedCols()));
}

void TSimpleGrid::KeyPress(std::string& Key) {
  TGridVector* v = CurrentVector();
  // On a read-only vector the key is swallowed and the editor closed before the inherited handling
  // can see it.
  if (v && v->GetReadOnly()) {
    Key.clear();
    SetEditorMode(false);
    return;
  }
  inherited::KeyPress(Key);
  // Enter opens and closes the editor, unless the editor is always shown. It is tested after the
  // inherited call, so a key cleared there does nothing here, and it is cleared afterwards so that
  // it is not handled further.
  if (!Options().Contains(goAlwaysShowEditor) && Key == "\r") {
    if (EditorMode()) HideEditor();
    else ShowEditor();
    Key.clear();
  }
}

void TSimpleGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGridCoord c = MouseCoord(X, Y);
  // Remembers that the press began on a cell. MouseUp needs this to tell a click from a release
  // whose press happened elsewhere, and resets it.
  MouseDownOnCell = c.X >= 0 && c.Y >= 0;
  inherited::MouseDown(Button, Shift, X, Y);
}

void TSimpleGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Taken before the inherited call, so that the test below still sees a row or column being
  // resized and does not treat the end of the drag as a cell click.
  const TGridState state = GridState();
  inherited::MouseUp(Button, Shift, X, Y);
  if (!MouseDownOnCell) return;
  MouseDownOnCell = false;
  if (state == gsRowSizing || state == gsColSizing || PointInEditor(TPoint{X, Y})) return;
  TGridDataCoord d = MouseToDataCoord(X, Y);
  if (Button == mbLeft && d.VectorIndex >= 0 && d.RecordIndex >= 0) {
    // A click on the ellipsis button of the current cell.
    TGridCoord c = MouseCoord(X, Y);
    // An ellipsis click needs the current record, a button in that cell, no pick list and a point
    // inside the drawn button. The ordinary cell click is reported afterwards in either case.
    bool onButton = d.RecordIndex == GetCurrentRecord() &&
                    (Flipped() ? HasEditButton(c.Y) : HasEditButton(c.X - 1)) && !HasPickList(c.X, c.Y) &&
                    EditButtonRect(CellRect(c.X, c.Y)).Contains(TPoint{X, Y});
    if (onButton) DoEllipsisClick();
    DoCellClick(CurrentVector());
  }
}

// Changing the number of fixed vectors can disturb the record line, so it is noted first and set
// again if it differs. The pending number of fixed data vectors is applied once the grid has
// scrolled past its first column, and the fixed vector count is kept one above it.
void TSimpleGrid::TopLeftChanged() {
  const int line = RecordLine();
  if (LeftCol() > 1) SetFixedDataVecs(PendingFixedDataVecs);
  if (FixedVectorCount() > 0 && FixedVectorCount() != FixedDataVecs() + 1) SetFixedVectorCount(FixedDataVecs() + 1);
  if (RecordLine() != line) SetRecordLine(line);
}

// Sums the heights of rows FromRow to ToRow, both included, skipping rows the grid does not have;
// a reversed range gives 0. AddLines of 1 adds a pixel for each gap between the rows: rows 2 to 4
// at 20 each give 60 + 2 = 62.
int TSimpleGrid::SumRowHeights(int FromRow, int ToRow, int AddLines) const {
  if (FromRow > ToRow) return 0;
  int sum = 0;
  for (int r = std::max(FromRow, 0); r <= std::min(ToRow, RowCount() - 1); ++r) sum += RowHeights(r);
  if (AddLines == 1) sum += ToRow - FromRow;
  return sum;
}

// Brings the grid's cursor to the data's current record, not the other way round. Nothing happens
// when they already agree, so repeated calls are harmless to an open editor; on a real move the
// editor is hidden first, unless it is always shown.
void TSimpleGrid::SyncWithData() {
  if (!HasData() || !CanFocus() || ComponentState().Contains(csLoading)) return;
  int cursor = LineToRecord(RecordLine());
  int current = GetCurrentRecord();
  if (cursor == current) return;
  if (!Options().Contains(goAlwaysShowEditor)) HideEditor();
  // The cursor goes to the current record's line (the lines themselves keep their order).
  SetRecordLine(RecordToLine(current));
}

void TSimpleGrid::StoreEditText() {
  if (TGridVector* v = CurrentVector()) v->SetEditText(FEditText);
}

bool TSimpleGrid::EditTextChanged() {
  TGridVector* v = CurrentVector();
  return v && v->GetEditText() != FEditText;
}

bool TSimpleGrid::EditorFocused() const { return InplaceEditor() && InplaceEditor()->Focused(); }

bool TSimpleGrid::EditorVisible() const { return InplaceEditor() && InplaceEditor()->Visible() && EditorMode(); }

// The right and bottom edges do not belong to the editor: with Left 10 and Width 50, X from 10 to
// 59 is inside. A hidden editor contains no point.
bool TSimpleGrid::PointInEditor(TPoint P) const {
  if (!EditorVisible()) return false;
  TControl* e = InplaceEditor();
  return P.X >= e->Left() && P.X < e->Left() + e->Width() && P.Y >= e->Top() && P.Y < e->Top() + e->Height();
}

// Registers the event types, classes and properties under the names given as strings. Each
// parameter list has to match its event's signature in order and type, and C marks the parameters
// passed as const.
void InitQorSimpleGridUnit() {
  const TParamFlags C = pfConst;
  RegisterMethodType<TQORGridClickEvent>("TQORGridClickEvent", mkProcedure, {{0, "Column", "TGridVector"}});
  RegisterMethodType<TQORDrawColumnCellEvent>(
      "TQORDrawColumnCellEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {C, "Rect", "TRect"}, {0, "DataCol", "Integer"}, {0, "Column", "TGridVector"},
       {0, "State", "TGridDrawState"}});
  RegisterMethodType<TQORDrawTitleCellEvent>(
      "TQORDrawTitleCellEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {C, "Rect", "TRect"}, {C, "Caption", "string"}, {0, "Column", "TGridVector"}});
  RegisterMethodType<TQORDrawIndicatorColumnEvent>(
      "TQORDrawIndicatorColumnEvent", mkProcedure,
      {{0, "Sender", "TObject"}, {C, "Rect", "TRect"}, {0, "IsActiveRecord", "Boolean"}, {0, "RecordState", "Integer"}});
  RegisterMethodType<TFirstMovedEvent>("TFirstMovedEvent", mkProcedure,
                                       {{0, "Sender", "TObject"}, {0, "FromIndex", "Integer"}, {0, "ToIndex", "Integer"}});
  DefineClass<TGridVector>();
  DefineClass<TGridVectors>();
  DefineClass<TSimpleGrid>()
      .Prop("NullIsFalse", &TSimpleGrid::NullIsFalse, &TSimpleGrid::NullIsFalse).Default(0)
      .Prop("OnVectorMoved", &TSimpleGrid::OnVectorMoved, &TSimpleGrid::OnVectorMoved)
      .Prop("OnDrawIndicatorColumn", &TSimpleGrid::OnDrawIndicatorColumn, &TSimpleGrid::OnDrawIndicatorColumn);
}

}  // namespace qor
