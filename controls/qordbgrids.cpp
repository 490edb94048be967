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

std::vector<std::string> CaptionLines(const std::string& Caption) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t p = Caption.find('\r', from);
    std::string line = Caption.substr(from, p == std::string::npos ? std::string::npos : p - from);
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    lines.push_back(line);
    if (p == std::string::npos) break;
    from = p + 1;
  }
  return lines;
}

// The list descriptor's properties as a layout; empty without a descriptor.
std::vector<TTitleLayoutItem> DescriptorLayout(TDataSet* DataSet) {
  std::vector<TTitleLayoutItem> layout;
  TListControl* lc = DataSet ? ListControlOf(DataSet) : nullptr;
  TListDesc* ld = lc ? lc->ListDesc() : nullptr;
  if (!ld) return layout;
  IrListDesc* desc = ld;
  for (std::int32_t i = 0; i < desc->GetPropCount(); ++i)
    if (IPtr<IrPropDesc> p = desc->GetProp(i)) layout.push_back({p->GetName(), p->GetCaption()});
  return layout;
}

}  // namespace

int BuildLayoutTitles(TQORCustomDBGrid* Grid, const std::vector<TTitleLayoutItem>& Layout) {
  TQORDBGridVectors* cols = Grid->Columns();
  TExtendedTitles* et = Grid->ExtendedTitles();
  if (!cols || !et) return 0;
  // The heading of each column, by its field name (-1: none).
  std::vector<std::vector<std::string>> headings;
  std::vector<int> headingOf(std::size_t(cols->Count()), -1);
  int current = -1;
  for (const TTitleLayoutItem& item : Layout) {
    if (!item.Name.empty() && item.Name[0] == '-') {
      headings.push_back(CaptionLines(item.Caption));
      current = int(headings.size()) - 1;
      continue;
    }
    for (int i = 0; i < cols->Count(); ++i)
      if (SameText(cols->Items(i)->FieldName(), item.Name) && cols->Items(i)->GetField()) headingOf[std::size_t(i)] = current;
  }
  et->Clear();
  int levels = 0;
  for (const auto& h : headings) levels = std::max(levels, int(h.size()));
  if (headings.empty() || levels == 0) return 0;
  // Runs of neighbouring columns under the same heading; every other column is a run of its own.
  struct TRun {
    int Heading;
    int Count;
  };
  std::vector<TRun> runs;
  for (int i = 0; i < cols->Count(); ++i) {
    const int h = headingOf[std::size_t(i)];
    if (h >= 0 && !runs.empty() && runs.back().Heading == h) ++runs.back().Count;
    else runs.push_back({h, 1});
  }
  TFont* font = Grid->TitleFont();
  for (int level = 0; level < levels; ++level)
    for (std::size_t r = 0; r < runs.size(); ++r) {
      std::string caption;
      if (runs[r].Heading >= 0) {
        const auto& lines = headings[std::size_t(runs[r].Heading)];
        // The last line stands lowest; a heading of fewer lines leaves the upper levels empty.
        const int line = int(lines.size()) - 1 - level;
        if (line >= 0) caption = lines[std::size_t(line)];
      }
      auto* t = New<TExtendedTitle>(caption, taCenter, level == 0 ? runs[r].Count : 1);
      if (font) {
        t->FontStyle = font->Style();
        t->SetFontSize(font->Size());
      }
      et->AddTitle(level, int(r), t);
    }
  Grid->SetFixedRecordCount(levels + 1);
  return levels;
}

bool IsFilePathVector(TQORCustomDBGrid* Grid, TQORDBVector* Vector) {
  TField* f = Vector ? Vector->GetField() : nullptr;
  if (!f || !Is<TStringField>(f) || !StartsText("FILEPATH", f->FieldName())) return false;
  return !Vector->GetReadOnly() && f->CanModify() && !Grid->GetReadOnly() && Grid->Options().Contains(dgEditing);
}

void TQORDBGrid::UpdateLayout() {
  inherited::UpdateLayout();
  if (FBuildingTitles || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (!Columns() || Columns()->Count() == 0 || !ExtendedTitles() || !DataLink()->DataSet()) return;
  std::vector<TTitleLayoutItem> layout = DescriptorLayout(DataLink()->DataSet());
  if (layout.empty()) return;
  FBuildingTitles = true;
  try {
    BeginVectorsUpdate();
    FTitleLevels = BuildLayoutTitles(this, layout);
    EndVectorsUpdate();
  } catch (...) {
    FBuildingTitles = false;
    throw;
  }
  FBuildingTitles = false;
}

bool TQORDBGrid::HasEditButton(int Line) {
  // The simple grid passes the column less one in the normal layout.
  const int vector = LineToVector(Line + 1);
  return Columns() && IsFilePathVector(this, Columns()->Items(vector));
}

void TQORObjGrid::SetConfirmDelete(bool Value) {
  TQORDBGridOptions o = Options();
  if (Value) o.Include(dgConfirmDelete);
  else o.Exclude(dgConfirmDelete);
  o.Exclude(dgIndicator);
  SetOptions(o);
}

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
  if (Value == GridOptions()) return;
  SetOptions(MapGridOptions(Value));
  SetFirstColWidth(FirstColWidth());
}

void InitQorDBGridsUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORDBGrid>()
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
  DefineClass<TQORDBRecGrid>()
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
  DefineClass<TQORObjGrid>()
      .Prop("ConfirmDelete", &TQORObjGrid::ConfirmDelete, &TQORObjGrid::SetConfirmDelete).Stored(false)
      .Prop("DBOptions", &TQORObjGrid::DBOptions, &TQORObjGrid::SetDBOptions).Stored(false)
      .Prop("Options", &TQORObjGrid::ObjOptions, &TQORObjGrid::SetObjOptions);
  for (TClass c : {TQORDBGrid::StaticClass(), TQORDBRecGrid::StaticClass(), TQORObjGrid::StaticClass()}) {
    RegisterClassOnce(c);
    RegisterRootClasses({c});
  }
}

}  // namespace qor
