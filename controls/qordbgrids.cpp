/*
 * Builds stacked title cells over a grid's columns from a list descriptor, maps platform grid
 * options onto the grid's own set, and declares the grid classes with their published properties.
 * A layout update first lets the inherited code settle the columns, then reads the descriptor and
 * hands its entries to the title builder. The builder turns them into linked title nodes, gives
 * each node a level, and writes the cells level by level from the bottom. Column order and field
 * names must be final by then, since both decide which columns share a cell.
 */
#include "controls/qordbgrids.h"

#include <algorithm>

#include "core/qorsys.h"
#include "data/qordbintf.h"
#include "data/qordblists.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/graphics.h"

namespace qor {

namespace {

// The list descriptor's properties as a layout; empty without a descriptor.
std::vector<TTitleLayoutItem> DescriptorLayout(TDataSet* DataSet) {
  std::vector<TTitleLayoutItem> layout;
  TListControl* lc = DataSet ? ListControlOf(DataSet) : nullptr;
  TListDesc* ld = lc ? lc->ListDesc() : nullptr;
  if (!ld) return layout;
  IrListDesc* desc = ld;
  // Order is kept because the builder reads meaning from position; an index that yields no
  // property is skipped.
  for (std::int32_t i = 0; i < desc->GetPropCount(); ++i)
    if (IPtr<IrPropDesc> p = desc->GetProp(i)) layout.push_back({p->GetName(), p->GetCaption()});
  return layout;
}

}  // namespace

int BuildLayoutTitles(TQORCustomDBGrid* Grid, const std::vector<TTitleLayoutItem>& Layout) {
  TQORDBGridVectors* cols = Grid->Columns();
  TExtendedTitles* et = Grid->ExtendedTitles();
  if (!cols || !et) return 0;
  // The titles: one over the fields before it back to the previous title; one right after other
  // titles the upper level over every earlier title that has none yet.
  struct TNode {
    std::string Caption;
    // An index into nodes, with -1 for no parent; unlike a pointer it stays valid while the vector
    // grows.
    int Parent = -1;
    int Level = 0;
  };
  std::vector<TNode> nodes;
  std::vector<std::pair<std::string, int>> fieldTitle;
  std::vector<std::string> pending;
  bool afterTitle = false;
  // For the entries A, B, -1, C, -2, -3, title -1 (node 0) takes A and B, and -2 (node 1) takes C.
  // Title -3 follows a title directly, so it becomes the parent of nodes 0 and 1.
  for (const TTitleLayoutItem& item : Layout) {
    // An entry with an empty name counts as a field, so it also ends a run of titles.
    if (item.Name.empty() || item.Name[0] != '-') {
      pending.push_back(item.Name);
      afterTitle = false;
      continue;
    }
    const int n = int(nodes.size());
    nodes.push_back({item.Caption});
    if (afterTitle) {
      for (int k = 0; k < n; ++k)
        if (nodes[std::size_t(k)].Parent < 0) nodes[std::size_t(k)].Parent = n;
    } else {
      // Fields still pending after the last title never get here and so stay without a title.
      for (const std::string& f : pending) fieldTitle.emplace_back(f, n);
      pending.clear();
    }
    afterTitle = true;
  }
  // Each line break of a title's caption adds a level over it: a continuation title ("-10CB", no
  // caption) over the same columns, under the title's own upper one; the title's cell grows up
  // into it, so the caption's lines have their room.
  const std::size_t titles = nodes.size();
  // The count was taken beforehand because the loop appends nodes, which must not be expanded in
  // turn. A three-line caption under parent P gives the chain title, first continuation, second
  // continuation, P.
  for (std::size_t t = 0; t < titles; ++t) {
    std::size_t below = t;
    for (int k = CaptionLineCount(nodes[t].Caption); k > 1; --k) {
      const std::size_t c = nodes.size();
      nodes.push_back({"", nodes[below].Parent});
      nodes[below].Parent = int(c);
      below = c;
    }
  }
  // A title stands one level over the highest title under it.
  for (bool changed = true; changed;) {
    // Raising a node can leave its own parent too low, whatever their order in the vector, so
    // passes repeat until nothing rises. This ends because the parent links form no cycle.
    changed = false;
    for (const TNode& n : nodes)
      if (n.Parent >= 0 && nodes[std::size_t(n.Parent)].Level < n.Level + 1) {
        nodes[std::size_t(n.Parent)].Level = n.Level + 1;
        changed = true;
      }
  }
  // Each column's title at every level: the first title of its chain standing at that level or
  // above (-1: none).
  auto directTitle = [&](int col) {
    TQORDBVector* v = cols->Items(col);
    if (!v->GetField()) return -1;
    // The first match wins: a field listed under two titles belongs to the earlier one. Letter
    // case is ignored.
    for (auto& [name, node] : fieldTitle)
      if (SameText(name, v->FieldName())) return node;
    return -1;
  };
  // Only titles reached from a present column count, so a title whose fields are all absent adds
  // no level by itself.
  int levels = 0;
  std::vector<int> direct(std::size_t(cols->Count()));
  for (int i = 0; i < cols->Count(); ++i) {
    direct[std::size_t(i)] = directTitle(i);
    for (int t = direct[std::size_t(i)]; t >= 0; t = nodes[std::size_t(t)].Parent)
      levels = std::max(levels, nodes[std::size_t(t)].Level + 1);
  }
  // Clearing comes before the early return, so old titles go even if no column has a title now.
  et->Clear();
  if (levels == 0) {
    // With no title levels, only the plain title row is left, and only if dgTitles is on.
    Grid->SetFixedRecordCount(Grid->Options().Contains(dgTitles) ? 1 : 0);
    return 0;
  }
  // A title may stand several levels above its child. If the child is at level 0 and the parent at
  // level 2, level 1 already yields the parent, which then also fills the gap.
  auto titleAt = [&](int col, int level) {
    int t = direct[std::size_t(col)];
    while (t >= 0 && nodes[std::size_t(t)].Level < level) t = nodes[std::size_t(t)].Parent;
    return t;
  };
  // Runs of columns per level: neighbours under the same title share a cell; a column without a
  // title at a level keeps the cell of the run below it.
  std::vector<int> below(std::size_t(cols->Count()));
  // At the lowest level each column is a unit of its own.
  for (int i = 0; i < cols->Count(); ++i) below[std::size_t(i)] = i;
  TFont* font = Grid->TitleFont();
  for (int level = 0; level < levels; ++level) {
    std::vector<int> runOf(std::size_t(cols->Count()));
    int runs = -1;
    // No real key starts with -2, so the first column always opens a run.
    std::pair<int, int> lastKey{-2, -2};
    std::vector<std::pair<int, int>> spans;  // (title, units of the level below)
    int lastBelow = -1;
    for (int i = 0; i < cols->Count(); ++i) {
      const int t = titleAt(i, level);
      // The leading 0 or 1 keeps title numbers and run numbers apart; otherwise title 3 and
      // untitled run 3 would merge.
      const std::pair<int, int> key = t >= 0 ? std::make_pair(0, t) : std::make_pair(1, below[std::size_t(i)]);
      if (key != lastKey) {
        ++runs;
        spans.emplace_back(t, 0);
        lastKey = key;
        lastBelow = -1;
      }
      // A span counts cells of the level below, not columns. Four columns under one title whose
      // lower runs are 0, 0, 1, 2 give a span of 3.
      if (below[std::size_t(i)] != lastBelow) {
        ++spans.back().second;
        lastBelow = below[std::size_t(i)];
      }
      runOf[std::size_t(i)] = runs;
    }
    for (std::size_t r = 0; r < spans.size(); ++r) {
      const int t = spans[r].first;
      // The caption appears only at the title's own level; cells that merely fill a gap beneath it
      // stay blank.
      const std::string caption = t >= 0 && nodes[std::size_t(t)].Level == level ? nodes[std::size_t(t)].Caption : "";
      auto* title = New<TExtendedTitle>(caption, taCenter, spans[r].second);
      if (font) {
        title->FontStyle = font->Style();
        title->SetFontSize(font->Size());
      }
      et->AddTitle(level, int(r), title);
    }
    // These runs are the units of the next level. Runs can only merge on the way up, because
    // columns sharing a title share everything above it.
    below = runOf;
  }
  // One fixed record more than there are title levels, whatever dgTitles says: two levels give
  // three.
  Grid->SetFixedRecordCount(levels + 1);
  return levels;
}

void TQORDBGrid::UpdateLayout() {
  inherited::UpdateLayout();
  // The flag stops a nested call, since building changes titles and fixed records and may itself
  // ask for a new layout.
  if (FBuildingTitles || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (!Columns() || Columns()->Count() == 0 || !ExtendedTitles() || !DataLink()->DataSet()) return;
  std::vector<TTitleLayoutItem> layout = DescriptorLayout(DataLink()->DataSet());
  // Without descriptor entries, the titles and the stored level count stay as they were.
  if (layout.empty()) return;
  FBuildingTitles = true;
  try {
    BeginVectorsUpdate();
    FTitleLevels = BuildLayoutTitles(this, layout);
    EndVectorsUpdate();
    // The height is fitted last, once the new titles are in place and the update is closed.
    FitTitleHeight();
  } catch (...) {
    // Left set, the flag would block every later title build.
    FBuildingTitles = false;
    throw;
  }
  FBuildingTitles = false;
}

// Only file-path columns answer true, and a grid without columns answers false.
bool TQORDBGrid::HasEditButton(int Line) {
  // The simple grid passes the column less one in the normal layout.
  const int vector = LineToVector(Line + 1);
  return Columns() && IsFilePathVector(this, Columns()->Items(vector));
}

void TQORObjGrid::SetConfirmDelete(bool Value) {
  TQORDBGridOptions o = Options();
  if (Value) o.Include(dgConfirmDelete);
  else o.Exclude(dgConfirmDelete);
  // Done for either value, so even passing the current setting can change the options.
  o.Exclude(dgIndicator);
  SetOptions(o);
}

// Starts from an empty set, so options with no platform counterpart, such as dgTitles or
// dgConfirmDelete, come out off. A fixed or an ordinary line option is enough for lines:
// goVertLine with goEditing gives dgColLines and dgEditing.
TQORDBGridOptions TQORObjGrid::MapGridOptions(TGridOptions Value) {
  TQORDBGridOptions o;
  if (Value.Contains(goFixedVertLine) || Value.Contains(goVertLine)) o.Include(dgColLines);
  if (Value.Contains(goFixedHorzLine) || Value.Contains(goHorzLine)) o.Include(dgRowLines);
  if (Value.Contains(goColSizing) || Value.Contains(goColMoving)) o.Include(dgColumnResize);
  if (Value.Contains(goTabs)) o.Include(dgTabs);
  if (Value.Contains(goEditing)) o.Include(dgEditing);
  if (Value.Contains(goRowSelect)) o.Include(dgRowSelect);
  if (Value.Contains(goAlwaysShowEditor)) o.Include(dgAlwaysShowEditor);
  return o;
}

void TQORObjGrid::SetObjOptions(TGridOptions Value) {
  // An equal set returns early, which leaves options set by other means, such as dgConfirmDelete,
  // untouched.
  if (Value == GridOptions()) return;
  SetOptions(MapGridOptions(Value));
  // Passes the current width through its setter again, now under the new options.
  SetFirstColWidth(FirstColWidth());
}

void InitQorDBGridsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORDBGrid>()
      .Prop("BorderStyle", &TQORDBGrid::BorderStyle, &TQORDBGrid::SetBorderStyle).Default(bsSingle)
      .Prop("DefaultDrawing", &TQORDBGrid::DefaultDrawing, &TQORDBGrid::SetDefaultDrawing).Default(1)
      .Prop("DataSource", &TQORDBGrid::DataSource, &TQORDBGrid::SetDataSource)
      .Prop("Options", &TQORDBGrid::Options, &TQORDBGrid::SetOptions).Default(DefaultQORDBGridOptions.Bits())
      .Prop("ReadOnly", &TQORDBGrid::GetReadOnly, &TQORDBGrid::SetReadOnly).Default(0)
      .Prop("TabOnReturn", &TQORDBGrid::TabOnReturn, &TQORDBGrid::TabOnReturn).Default(0)
      .Prop("DefaultDrawingTitle", &TQORDBGrid::DefaultDrawingTitle, &TQORDBGrid::DefaultDrawingTitle).Default(1)
      .Prop("OnCellClick", &TQORDBGrid::OnCellClick, &TQORDBGrid::OnCellClick)
      .Prop("OnDrawColumnCell", &TQORDBGrid::OnDrawColumnCell, &TQORDBGrid::OnDrawColumnCell)
      .Prop("OnDrawTitleCell", &TQORDBGrid::OnDrawTitleCell, &TQORDBGrid::OnDrawTitleCell)
      .Prop("OnEditButtonClick", &TQORDBGrid::OnEditButtonClick, &TQORDBGrid::OnEditButtonClick)
      .Prop("OnEllipsisClick", &TQORDBGrid::OnEllipsisClick, &TQORDBGrid::OnEllipsisClick)
      .Prop("OnRowEnter", &TQORDBGrid::OnRowEnter, &TQORDBGrid::OnRowEnter)
      .Prop("OnRowExit", &TQORDBGrid::OnRowExit, &TQORDBGrid::OnRowExit)
      .Prop("OnTitleClick", &TQORDBGrid::OnTitleClick, &TQORDBGrid::OnTitleClick);
  DefineClass<TFDBGrid>();
  DefineClass<TQORDBRecGrid>()
      .Prop("BorderStyle", &TQORDBRecGrid::BorderStyle, &TQORDBRecGrid::SetBorderStyle).Default(bsSingle)
      .Prop("DefaultDrawing", &TQORDBRecGrid::DefaultDrawing, &TQORDBRecGrid::SetDefaultDrawing).Default(1)
      .Prop("DataSource", &TQORDBRecGrid::DataSource, &TQORDBRecGrid::SetDataSource)
      .Prop("Options", &TQORDBRecGrid::Options, &TQORDBRecGrid::SetOptions).Default(DefaultQORDBGridOptions.Bits())
      .Prop("ReadOnly", &TQORDBRecGrid::GetReadOnly, &TQORDBRecGrid::SetReadOnly).Default(0)
      .Prop("TabOnReturn", &TQORDBRecGrid::TabOnReturn, &TQORDBRecGrid::TabOnReturn).Default(0)
      .Prop("OnCellClick", &TQORDBRecGrid::OnCellClick, &TQORDBRecGrid::OnCellClick)
      .Prop("OnDrawColumnCell", &TQORDBRecGrid::OnDrawColumnCell, &TQORDBRecGrid::OnDrawColumnCell)
      .Prop("OnEditButtonClick", &TQORDBRecGrid::OnEditButtonClick, &TQORDBRecGrid::OnEditButtonClick)
      .Prop("OnEllipsisClick", &TQORDBRecGrid::OnEllipsisClick, &TQORDBRecGrid::OnEllipsisClick)
      .Prop("OnRowEnter", &TQORDBRecGrid::OnRowEnter, &TQORDBRecGrid::OnRowEnter)
      .Prop("OnRowExit", &TQORDBRecGrid::OnRowExit, &TQORDBRecGrid::OnRowExit)
      .Prop("OnTitleClick", &TQORDBRecGrid::OnTitleClick, &TQORDBRecGrid::OnTitleClick);
  // ConfirmDelete and DBOptions are further views of one option set, so they are not stored;
  // Options here speaks the platform grid's terms.
  DefineClass<TQORObjGrid>()
      .Prop("ConfirmDelete", &TQORObjGrid::ConfirmDelete, &TQORObjGrid::SetConfirmDelete).Stored(false)
      .Prop("DBOptions", &TQORObjGrid::DBOptions, &TQORObjGrid::SetDBOptions).Stored(false)
      .Prop("Options", &TQORObjGrid::ObjOptions, &TQORObjGrid::SetObjOptions);
  DefineClass<TDummyCustomGrid>();
  for (TClass c : {TQORDBGrid::StaticClass(), TQORDBRecGrid::StaticClass(), TQORObjGrid::StaticClass()}) {
    RegisterClassOnce(c);
    RegisterRootClasses({c});
  }
}

}  // namespace qor
