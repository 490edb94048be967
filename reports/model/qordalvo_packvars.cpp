#include "reports/model/qordalvo_packvars.h"

#include <algorithm>
#include <string>

#include "reports/language/qordalvo_defs.h"
#include "reports/language/qordalvo_keys.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_colsetup.h"
#include "reports/model/qordalvo_groups.h"
#include "reports/model/qordalvo_pack.h"
#include "reports/output/qordalvo_format.h"

namespace qor {

namespace {

// Items, totals and the START and FINAL texts of a variable: through its column, as the column's
// cell would show the value (the item's FORMAT reads the value as the column's).
class TVarFormatter : public TPackFormatter {
 public:
  TVarFormatter(TRF* rf, TCol* col, int row) : FRF(rf), FCol(col), FRow(row) {}
  DStr Item(const Variant& value, const TFormatCommands* itemFormat) override {
    const TShown shown(*this, &value);
    if (itemFormat) return const_cast<TFormatCommands*>(itemFormat)->Evaluate(0, 0, 0, true, FCol, FRow);
    return ColValueText(FRF, FCol, DView(), 0, FRow);
  }
  DStr Total(const Variant& value) override { return Item(value, nullptr); }
  DStr Eval(const TFormatCommands& text) override {
    const TShown shown(*this, nullptr);
    return const_cast<TFormatCommands&>(text).Evaluate(0, 0, 0, true, FCol, FRow);
  }

 private:
  // For the time of one text the column is the current one and shows the value (nil: its own).
  struct TShown {
    TVarFormatter& F;
    TCol* SavedCur;
    Variant* SavedRef;
    Variant Value;
    TShown(TVarFormatter& f, const Variant* value) : F(f), SavedCur(f.FRF->CurCol), SavedRef(f.FCol->ValueRef) {
      F.FRF->CurCol = F.FCol;
      if (value) {
        Value = *value;
        F.FCol->ValueRef = &Value;
      }
    }
    ~TShown() {
      F.FRF->CurCol = SavedCur;
      F.FCol->ValueRef = SavedRef;
    }
    TShown(const TShown&) = delete;
    TShown& operator=(const TShown&) = delete;
  };
  TRF* FRF;
  TCol* FCol;
  int FRow;
};

TPackField& Var(TReportPart* part, std::int32_t i) { return *part->PackVars[static_cast<std::size_t>(i)]; }

void SetVarText(TRF* rf, const TPackField& f, DView text) {
  if (rf->Pars && !f.VarName.empty()) rf->Pars->Defs->SetDef(f.VarName, text, true, vkUser);
}

void ClearVar(TRF* rf, TPackField& f) {
  ResetPackFieldValues(f);
  SetVarText(rf, f, DView());
}

// The levels from level on: the closing or starting groups of a group change.
template <class F>
void ForLevelsFrom(TReportPart* part, int level, F&& f) {
  TGroupBys* levels = part->GroupBys;
  for (int l = std::max(level, 0); l < levels->Count(); ++l)
    if (!levels->GetItem(l)->PackVars.empty()) f(l, levels->GetItem(l)->PackVars);
}

void SizeSaved(TReportPart* part, TSavePackVars& saved) {
  const auto n = static_cast<std::size_t>(part->GroupBys->Count());
  saved.Groups.resize(n);
  saved.Position.resize(n, 0);
}

std::string VarNameOf(const TPackField& f) { return FromDStr(f.VarName); }

}  // namespace

void PreparePackVars(TRF* rf, TReportPart* part, TPackVarsState& st) {
  st.Cols.assign(part->PackVars.size(), nullptr);
  st.Saved.Clear();
  for (std::size_t i = 0; i < part->PackVars.size(); ++i) {
    TPackField& f = *part->PackVars[i];
    if (!f.RangeCol.empty()) {
      st.Cols[i] = part->Cols->FindByRef(f.RangeCol);
      if (!st.Cols[i])
        ReportDalvoError(rf, recGeneralError,
                         {"в -PackVar " + VarNameOf(f) + " задано неизвестное поле Col: " + FromDStr(f.RangeCol)},
                         false);
    }
    f.StartText = CompilePackText(rf, f.StartSource);
    f.FinalText = CompilePackText(rf, f.FinalSource);
    f.ItemFormat = CompilePackText(rf, f.ItemFormatSource);
  }
}

void BindPackVars(TRF* rf, TReportPart* part, int level) {
  TGroupBys* levels = part->GroupBys;
  TGroupBy* g = levels->GetItem(level);
  g->PackVars.clear();
  for (std::size_t i = 0; i < part->PackVars.size(); ++i) {
    const TPackField& f = *part->PackVars[i];
    // Without CLEARBY the variable runs over the whole part: level 0's one group.
    const int named = f.ColPattern.empty() ? 0 : levels->LevelNamed(f.ColPattern);
    if (named < 0 && level == 0)
      ReportDalvoError(rf, recGeneralError,
                       {"в -PackVar " + VarNameOf(f) + " ClearBy задан неизвестный уровень группировки: " +
                        FromDStr(f.ColPattern)},
                       false);
    if (named == level) g->PackVars.push_back(static_cast<std::int32_t>(i));
  }
}

void PackRowVars(TRF* rf, TReportPart* part, TPackVarsState& st, int row) {
  for (std::size_t i = 0; i < st.Cols.size() && i < part->PackVars.size(); ++i) {
    TCol* c = st.Cols[i];
    if (!c) continue;
    TPackField& f = *part->PackVars[i];
    const Variant value = *c->ValueRef;
    // No value at all: a row of another source (or one that pads a group) has none of the column.
    if (value.IsEmpty()) continue;
    TVarFormatter fmt(rf, c, row);
    AccumulatePackValue(f, value);
    CollectPackValue(f, value, fmt);
  }
}

void SaveLevelPackVars(TRF* rf, TReportPart* part, TPackVarsState& st, int level) {
  SizeSaved(part, st.Saved);
  ForLevelsFrom(part, level, [&](int l, const std::vector<std::int32_t>& vars) {
    std::vector<DStr> texts;
    for (std::int32_t i : vars) {
      TPackField& f = Var(part, i);
      TCol* c = st.Cols[static_cast<std::size_t>(i)];
      if (c) {
        TVarFormatter fmt(rf, c, 0);
        texts.push_back(PackFinishText(f, fmt));
      } else {
        texts.emplace_back();
      }
      ClearVar(rf, f);
    }
    st.Saved.Groups[static_cast<std::size_t>(l)].push_back(std::move(texts));
  });
}

void RestoreLevelPackVars(TRF* rf, TReportPart* part, TPackVarsState& st, int level) {
  SizeSaved(part, st.Saved);
  ForLevelsFrom(part, level, [&](int l, const std::vector<std::int32_t>& vars) {
    const auto k = static_cast<std::size_t>(l);
    const auto& groups = st.Saved.Groups[k];
    std::size_t& pos = st.Saved.Position[k];
    // The build's groups are the preview's: a group the preview did not see shows nothing.
    const std::vector<DStr>* texts = pos < groups.size() ? &groups[pos] : nullptr;
    ++pos;
    for (std::size_t j = 0; j < vars.size(); ++j)
      SetVarText(rf, Var(part, vars[j]), texts && j < texts->size() ? DView((*texts)[j]) : DView());
  });
}

void ResetPackVars(TRF* rf, TReportPart* part, TPackVarsState& st) {
  for (const auto& f : part->PackVars) ClearVar(rf, *f);
  st.Saved.Clear();
}

}  // namespace qor
