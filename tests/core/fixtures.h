#pragma once
// Small classes the core tests share, registered once by the test main.

namespace qor::test {

void InitCoreFixtures();

}  // namespace qor::test
