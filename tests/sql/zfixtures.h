#pragma once
// Helpers of the component tests: a connection over the scripted fake driver (event handlers
// made of C++ functions come from tests/testing/handlers.h).

#include "platform/classes/object.h"
#include "platform/sql/fakedriver.h"
#include "platform/sql/zconnection.h"
#include "tests/testing/handlers.h"

namespace qor::test {

// A connected connection component over the fake driver.
inline TZConnection* NewFakeConnection(TComponent* owner = nullptr) {
  auto* c = New<TZConnection>(owner);
  c->SetProtocol("fake");
  c->Connect();
  return c;
}
inline TFakeConnection& FakeOf(TZAbstractConnection* c) { return *static_cast<TFakeConnection*>(c->DbcConnection()); }

}  // namespace qor::test
