#include "tests/core/fixtures.h"

namespace qor::test {

void InitCoreFixtures() {}

}  // namespace qor::test
