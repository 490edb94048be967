#include "data/qorappintf.h"

namespace qor {

void InitQorAppIntfUnit() {}

void DoneQorAppIntfUnit() { RootAppIntf = nullptr; }

}  // namespace qor
