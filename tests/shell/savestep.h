#pragma once
// A script step that saves a list, as a stored text places one (a dataset step posting it).

#include <string>

namespace qor {
class TComponent;
class TDataSet;
namespace test {

// Made under Owner with Name (say "NextMIClick" or "WizFinal"); posts List when it runs.
TComponent* SaveStep(TComponent* Owner, const std::string& Name, TDataSet* List);

}  // namespace test
}  // namespace qor
