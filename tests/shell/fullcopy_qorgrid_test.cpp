// The full copy from the system's data grid: allowed when the grid is not read-only and its option
// for full copies is set.

#include "controls/qordbgrids.h"
#include "tests/shell/fullcopy.h"

namespace qor::test {
namespace {

TEST_F(FullCopy, FromTheSystemGrid) {
  auto* grid = PlaceGrid<TQORDBGrid>();
  EXPECT_TRUE(Enabled());
  ExpectCopied();
  grid->SetOptions(grid->Options() - TQORDBGridOptions{TDBGridOption(10)});
  EXPECT_FALSE(Enabled());
  grid->SetOptions(grid->Options() + TQORDBGridOptions{TDBGridOption(10)});
  grid->SetReadOnly(true);
  EXPECT_FALSE(Enabled());
  // Another control focused: nothing to copy.
  W->FocusControl(W->PasswordEdit);
  EXPECT_FALSE(Enabled());
  W->CopyContAction->Execute();
  EXPECT_EQ(DS->State(), dsBrowse);
}

}  // namespace
}  // namespace qor::test
