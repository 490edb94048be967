// The full copy from the class library's data grid: allowed when it is not read-only and allows
// editing; a dataset without a list control or a record whose ID is 0 gets none.

#include "platform/widgets/dbgrids.h"
#include "tests/shell/fullcopy.h"

namespace qor::test {
namespace {

TEST_F(FullCopy, FromTheClassLibraryGrid) {
  auto* grid = PlaceGrid<TDBGrid>();
  EXPECT_TRUE(Enabled());
  ExpectCopied();
  grid->SetDBOptions(grid->DBOptions() - TDBGridOptions{dgEditing});
  EXPECT_FALSE(Enabled());
  grid->SetDBOptions(grid->DBOptions() + TDBGridOptions{dgEditing});
  grid->SetReadOnly(true);
  EXPECT_FALSE(Enabled());
  grid->SetReadOnly(false);
  // A record whose ID is 0 is not copied.
  DS->Edit();
  DS->FieldByName("ID")->SetAsInteger(0);
  W->CopyContAction->Execute();
  EXPECT_EQ(DS->FieldByName("BASEID")->AsInteger(), 0);
  DS->Cancel();
  // A dataset without a list control offers no full copy.
  TAutoFree<TZQuery> plain(New<TZQuery>(nullptr));
  Source->SetDataSet(plain.get());
  EXPECT_FALSE(Enabled());
  Source->SetDataSet(DS);
}

}  // namespace
}  // namespace qor::test
