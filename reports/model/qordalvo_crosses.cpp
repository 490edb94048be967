#include "reports/model/qordalvo_crosses.h"

#include <algorithm>
#include <vector>

#include "reports/language/qordalvo_lib.h"
#include "reports/language/qordalvo_main.h"
#include "reports/language/qordalvo_runtime.h"
#include "reports/model/qordalvo_cols.h"
#include "reports/model/qordalvo_hors.h"

namespace qor {

namespace {
std::vector<DStr> FieldList(DView text) {
  std::vector<DStr> items, out;
  SplitToStrings(items, text, ',');
  for (const DStr& i : items) {
    DStr name = TrimmedBlanks(i);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

// The columns named by the list; a name that is no column ends the run with code.
std::vector<TCol*> FindColumns(TRF* rf, TReportPart* part, DView list, TDalvoErrCode code) {
  std::vector<TCol*> cols;
  for (const DStr& name : FieldList(list)) {
    TCol* c = part->Cols->FindByRef(name);
    if (!c) ReportDalvoError(rf, code, {FromDStr(name)}, false);
    cols.push_back(c);
  }
  return cols;
}

void PrepareCross(TRF* rf, TReportPart* part, THors* x) {
  x->SourceIndex = -1;
  x->HeadCols.clear();
  const std::vector<TCol*> heads = FindColumns(rf, part, x->HeadFields, recNoFieldInHor);
  if (heads.empty()) ReportDalvoError(rf, recNoFieldsInHor, {FromDStr(x->HeadFields)}, false);
  for (TCol* c : heads) c->HorType = htHorHead;
  const std::size_t kept = std::min(heads.size(), static_cast<std::size_t>(std::max(x->MainHeadCount, 1)));
  x->HeadCols.assign(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(kept));
  x->MainHeadCount = x->KeyHeadCount = static_cast<std::int32_t>(kept);
  x->SourceIndex = x->HeadCols[0]->SourceIndex;

  x->BodyTemplates = FindColumns(rf, part, x->BodyFields, recNoFieldInHor);
  for (TCol* c : x->BodyTemplates) c->HorType = htHorBody;

  x->Ordered = !TrimmedBlanks(x->OrderByFields).empty();
  x->OrderList = {0};
  if (x->Ordered) {
    x->OrderList.clear();
    for (const DStr& name : FieldList(x->OrderByFields)) {
      TCol* c = part->Cols->FindByRef(name);
      if (!c) ReportDalvoError(rf, recNoFieldInHorOrderBy, {FromDStr(name)}, false);
      if (std::find(heads.begin(), heads.end(), c) == heads.end())
        ReportDalvoError(rf, recBadFieldInHorOrderBy, {FromDStr(name)}, false);
      auto at = std::find(x->HeadCols.begin(), x->HeadCols.end(), c);
      if (at == x->HeadCols.end()) {
        // Read with every record for the order; it does not decide the heading value.
        x->HeadCols.push_back(c);
        ++x->MainHeadCount;
        at = x->HeadCols.end() - 1;
      }
      x->OrderList.push_back(static_cast<std::int32_t>(at - x->HeadCols.begin()));
    }
  }
  x->Values.assign(static_cast<std::size_t>(x->MainHeadCount), Variant());
  x->OrderByFields.clear();
  x->MixedCases = x->Cases.size() > 1 && std::any_of(x->Cases.begin(), x->Cases.end(),
                                                     [](const TCrossCase& c) { return c.IsAutoElse(); });
}
}  // namespace

void PrepareCrosses(TRF* rf, TReportPart* part) {
  for (int i = 0; i < part->Crosses.Count(); ++i) PrepareCross(rf, part, part->Crosses.Item(i));
}

}  // namespace qor
