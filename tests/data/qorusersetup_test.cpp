// Grid setups: up to ten settings each, and setups made on demand.

#include <gtest/gtest.h>

#include "data/qordblists.h"
#include "data/qorusersetup.h"
#include "platform/classes/typinfo.h"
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

// A list's views are its grid setups from the start: views 0 and 1 and every view asked for are
// setups. Its user-setup objects are made with it and freed with it, with what they hold; so are
// the objects of its further state.
TEST(GridSetups, AListsViewsAreItsSetups) {
  TAutoFree<TQORDescList> dict(New<TQORDescList>(nullptr));
  TListDesc* list = dict->AddListDesc("L");
  TGridSetups* views = list->Views();
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(views->ClassName(), std::string("TGridSetups"));
  ASSERT_EQ(views->Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(views->TCollection::Items(i)->ClassName(), std::string("TGridSetup")) << i;
  EXPECT_EQ(views->Items(3)->Index(), 3);
  EXPECT_EQ(views->Count(), 4);
  EXPECT_EQ(views->Add()->Index(), 4);
  EXPECT_EQ(Cast<TGridSetups>(GetObjectProp(list, "Views")), views) << "published as the setups";
  // A field's record for a setup lands in that setup's fields.
  TPropDesc* f = list->Props()->FindOrAdd("F");
  EXPECT_EQ(views->Items(4)->GetPropView("F"), f->GetFieldView(views->Items(4)));

  TQORUserSetupObjects* objects = list->UserSetupObjects();
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->Context(), list);
  EXPECT_EQ(objects->Count(), 0);
  objects->Add(New<TQORUserSetupObject>());
  EXPECT_EQ(list->PropDescGroups()->ClassName(), std::string("TPropDescGroups"));
  EXPECT_EQ(list->PropDescGroups()->Count(), 0);
  EXPECT_EQ(list->SetupIndex(), -1);
  EXPECT_EQ(list->SetupObject(), nullptr);
  EXPECT_EQ(list->SetupData(), nullptr);
  EXPECT_FALSE(list->SetupFlag());
  EXPECT_FALSE(list->SetupDataFlag());
  EXPECT_EQ(list->SetupText(), "");
  EXPECT_FALSE(list->SetupsLoaded());
  list->SetSetupObject(New<TQORUserSetupObject>());
  list->SetSetupObject(New<TQORUserSetupObject>());  // the first one goes
  list->SetSetupData(New<TQORUserSetupObject>());
  // The dictionary frees the list: the leak checker sees what the list did not free.
}

}  // namespace
}  // namespace qor::test
