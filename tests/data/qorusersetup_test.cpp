// Grid setups: up to ten settings each, and setups made on demand.

#include <gtest/gtest.h>

#include "data/qordblists.h"
#include "data/qorusersetup.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

TEST(GridSetups, TenSettingsPerSetupAndSetupsMadeOnDemand) {
  TAutoFree<TQORDescList> dict(New<TQORDescList>(nullptr));
  TListDesc* list = dict->AddListDesc("L");
  TAutoFree<TGridSetups> setups(New<TGridSetups>(list));
  TGridSetup* s = setups->Items(3);
  EXPECT_EQ(setups->Count(), 4) << "setups 0 to 3 made";
  s->SetProp(-45140, "a");
  s->SetProp(-45140, "b");
  EXPECT_EQ(s->PropCount(), 1);
  EXPECT_EQ(s->GetPropValue(0), "b");
  for (int i = 1; i < 10; ++i) s->SetProp(i, std::to_string(i));
  EXPECT_EQ(s->PropCount(), 10);
  try {
    s->SetProp(99, "x");
    FAIL() << "an eleventh setting was kept";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Превышено количество свойств пользовательских настроек");
  }
  EXPECT_EQ(s->PropCount(), 10);
  s->SetProp(5, "пять");
  EXPECT_EQ(s->GetPropID(5), 5);
  EXPECT_EQ(s->GetPropValue(5), "пять");
  EXPECT_EQ(setups->Add()->SetupID(), 0);
  // The user-setup objects are freed with their list.
  auto* objects = New<TQORUserSetupObjects>(list);
  objects->Add(New<TQORUserSetupObject>());
  EXPECT_EQ(objects->Context(), list);
  objects->Free();
}

}  // namespace
}  // namespace qor::test
