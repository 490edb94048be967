// On its own: the dataset steps' actions share their names with the navigator's buttons.
#include "tests/shell/savestep.h"

#include "script/qorlib96.h"

namespace qor::test {

TComponent* SaveStep(TComponent* Owner, const std::string& Name, TDataSet* List) {
  auto* step = New<tyDS>(Owner);
  step->SetName(Name);
  step->SetDataSet(List);
  step->Action = nbPost;
  return step;
}

}  // namespace qor::test
