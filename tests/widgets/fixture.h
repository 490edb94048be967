#pragma once
// The fixture of the control library's tests: every test starts with an empty screen and ends
// with the forms it left freed; a modal form nobody answered fails the test that opened it.

#include <gtest/gtest.h>

#include "platform/widgets/actions.h"
#include "platform/widgets/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/qtbackend.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"

namespace qor::test {

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { qor::testing::ResetApplication(); }
  void TearDown() override {
    for (const std::string& f : qor::testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(qor::testing::PendingAnswers(), 0) << "scripted answers left unused";
    qor::testing::ResetApplication();
  }
  // A form made in code, owned by the application.
  TForm* NewForm(const std::string& caption = "Форма", int w = 400, int h = 300) {
    auto* f = New<TForm>(Application, 0);
    f->SetCaption(caption);
    f->SetBounds(100, 100, w, h);
    return f;
  }
  template <class T>
  T* Add(TWinControl* parent, const std::string& name = {}) {
    auto* c = New<T>(parent->Owner() && !Is<TCustomForm>(parent) ? parent->Owner() : parent);
    if (!name.empty()) c->SetName(name);
    c->SetParent(parent);
    return c;
  }
};

// Classes with published handlers, registered for the form text tests.
void InitWidgetFixtures();

}  // namespace qor::test
