// Access entries and the walk over a form's controls: an empty list grants everything, identifiers
// match by prefix, container captions come from the nearest container parent, and the rights of a
// container's entries reach what hangs under it.

#include <gtest/gtest.h>

#include "data/qoraccessobj.h"
#include "data/qorappintf.h"
#include "data/qordblists.h"
#include "platform/classes/classbuilder.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorlib99.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// A panel that the rights govern; it counts the requests to apply them.
class TAccessPanel : public TPanel, public IAccessControl {
  QOR_CLASS(TAccessPanel, TPanel)
  explicit TAccessPanel(TComponent* AOwner) : TPanel(AOwner) {}
  int Applied = 0;
  void ApplyAccessRights() override { ++Applied; }
  std::int32_t GetAccessTypeID() override { return atDBGrid; }
  QOR_IINTERFACE_FORWARD(TPanel)
};

// A container class of its own (the tests draw no text, so no group box).
class TBoxPanel : public TPanel {
  QOR_CLASS(TBoxPanel, TPanel)
  explicit TBoxPanel(TComponent* AOwner) : TPanel(AOwner) {}
};

class AccessTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    static bool defined = false;
    if (!defined) {
      defined = true;
      DefineClass<TAccessPanel>().Implements<IAccessControl>();
      DefineClass<TBoxPanel>();
    }
    Form = New<TForm>(Root, 0);
    Group = New<TBoxPanel>(Form);
    Group->SetParent(Form);
    Group->SetCaption("&Документы");
    Inner = New<TPanel>(Form);
    Inner->SetParent(Group);
    Grid = New<TAccessPanel>(Form);
    Grid->SetName("Grid1");
    Grid->SetParent(Inner);
    ContainerClasses().push_back(TBoxPanel::StaticClass());
  }
  void TearDown() override {
    ContainerClasses().pop_back();
    DataTest::TearDown();
    // The application object asked for here is process-wide: it goes with the test, and the
    // dictionary it may own with it.
    FreeDescList();
    FreeQORApp();
  }
  TQORAccessObject* Entry(std::int32_t Key, std::int32_t OwnerKey, const std::string& Name, std::int32_t Op, bool Granted,
                          std::int32_t Type = atDBGrid) {
    TQORAccessObject* e = List.Add();
    e->Key = Key;
    e->OwnerKey = OwnerKey;
    e->Name = Name;
    e->Operation = Op;
    e->Granted = Granted;
    e->TypeID = Type;
    return e;
  }
  TForm* Form = nullptr;
  TBoxPanel* Group = nullptr;
  TPanel* Inner = nullptr;
  TAccessPanel* Grid = nullptr;
  TQORAccessObjects List;
};

TEST_F(AccessTest, AnEmptyListGrantsEverything) {
  EXPECT_TRUE(List.IsGranted(Grid, "Grid1", 1));
  EXPECT_EQ(List.FindAccess(Grid, "Grid1", 1), nullptr);
  EXPECT_TRUE(List.IsGrantedInContainer(Grid, "Grid1", 1));
  EXPECT_TRUE(List.IsGrantedByName("Документы", "Grid1", 1, atDBGrid));
  // The application object hands out its list.
  IPtr<IAccessObjects> app = QORApp()->GetAccessObjects();
  ASSERT_NE(app.get(), nullptr);
  EXPECT_TRUE(app->IsGranted(Grid, "Grid1", 1));
}

TEST_F(AccessTest, IdentifiersMatchByTheirBeginningInLetterCase) {
  Entry(1, 0, "Grid", 2, false);
  for (const auto& [ident, found] : std::vector<std::pair<std::string, bool>>{
           {"Grid", true}, {"Grid1", true}, {"MyGrid", false}, {"grid1", false}})
    EXPECT_EQ(List.FindAccess(Grid, ident, 2) != nullptr, found) << ident;
  EXPECT_FALSE(List.IsGranted(Grid, "Grid1", 2));
  EXPECT_TRUE(List.IsGranted(Grid, "Grid1", 3)) << "another operation";
  EXPECT_EQ(List.FindAccess(New<TAccessPanel>(Root), "Grid1", 2), nullptr) << "no form";
}

TEST_F(AccessTest, ContainersAndTheWalkOverControls) {
  EXPECT_EQ(GetContainerCaption(Grid), "Документы");
  EXPECT_EQ(GetContainerCaption(Group), "");
  UpdateAccessControls(Form);
  EXPECT_EQ(Grid->Applied, 1) << "reached inside panels inside the group box";
  SetParentVisible(Grid, TBoxPanel::StaticClass(), false);
  EXPECT_FALSE(Group->Visible());
  // The container's entry hangs two levels under the entry of the operation.
  Entry(10, 11, "Документы", 0, true);
  Entry(11, 12, "Панель", 0, true, 0);
  Entry(12, 0, "Grid", 5, false);
  EXPECT_FALSE(List.IsGrantedInContainer(Grid, "Grid1", 5));
  EXPECT_FALSE(List.IsGrantedByName("Документы", "Grid1", 5, atDBGrid));
  EXPECT_TRUE(List.IsGrantedByName("Документы", "Grid1", 6, atDBGrid));
  EXPECT_EQ(List.FindByKey(List.Items(0), "Панель", 0), List.Items(1));
  // Keys that form a cycle end the search.
  Entry(20, 21, "А", 0, true);
  Entry(21, 20, "Б", 0, true);
  EXPECT_TRUE(List.IsGrantedByName("А", "Grid1", 7, 0));
}

// A grid's column entries share the key that the grid's entry names as its owner: FindByKey picks
// the one for the column's key text ("caption@field") and operation, never another grid's.
TEST_F(AccessTest, FindByKeyPicksAColumnAmongTheEntriesTheGridsEntryNames) {
  TQORAccessObject* grid = Entry(1, 7, "Grid", -9997521, true);
  TQORAccessObject* nameShown = Entry(7, 0, "Имя@NAME", -9997521, false);
  TQORAccessObject* nameEdited = Entry(7, 0, "Имя@NAME", -9997526, false);
  TQORAccessObject* code = Entry(7, 0, "Код@CODE", -9997526, true);
  Entry(8, 0, "Адрес@ADDRESS", -9997526, false);
  EXPECT_EQ(List.FindByKey(grid, "Имя@NAME", -9997521), nameShown);
  EXPECT_EQ(List.FindByKey(grid, "Имя@NAME", -9997526), nameEdited);
  EXPECT_EQ(List.FindByKey(grid, "Код@CODE", -9997526), code);
  EXPECT_EQ(List.FindByKey(grid, "Адрес@ADDRESS", -9997526), nullptr) << "another grid's column";
  EXPECT_EQ(List.FindByKey(nullptr, "Код@CODE", -9997526), nullptr);
}

}  // namespace
}  // namespace qor::test
