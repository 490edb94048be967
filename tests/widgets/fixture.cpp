/*
 * Supplies InitWidgetFixtures with an empty body, so calling it changes nothing.
 */
#include "tests/widgets/fixture.h"

namespace qor::test {

void InitWidgetFixtures() {}

}  // namespace qor::test
