#pragma once
// Helpers of the component tests: event handlers made of C++ functions, and a connection over
// the scripted fake driver.

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/object.h"
#include "platform/sql/fakedriver.h"
#include "platform/sql/zconnection.h"

namespace qor::test {

// An event of type Ev that calls a C++ function (the code records live for the process).
template <class Ev, class R, class... A>
Ev MakeZHandler(std::function<R(A...)> fn) {
  static std::vector<std::unique_ptr<TMethodCode>> codes;
  auto mc = std::make_unique<TMethodCode>();
  mc->Name = "handler";
  mc->Signature = SignatureTag<typename Ev::Signature>();
  mc->Target = std::move(fn);
  R (*thunk)(const TMethodCode*, void*, A...) = [](const TMethodCode* c, void*, A... a) -> R {
    return (*std::any_cast<std::function<R(A...)>>(&c->Target))(std::forward<A>(a)...);
  };
  mc->Thunk = reinterpret_cast<void (*)()>(thunk);
  TMethod m;
  m.Code = mc.get();
  codes.push_back(std::move(mc));
  return Ev(m);
}
template <class Ev, class F>
Ev ZHandler(F f) {
  return MakeZHandler<Ev>(std::function<typename Ev::Signature>(std::move(f)));
}

// A connected connection component over the fake driver.
inline TZConnection* NewFakeConnection(TComponent* owner = nullptr) {
  auto* c = New<TZConnection>(owner);
  c->SetProtocol("fake");
  c->Connect();
  return c;
}
inline TFakeConnection& FakeOf(TZAbstractConnection* c) { return *static_cast<TFakeConnection*>(c->DbcConnection()); }

}  // namespace qor::test
