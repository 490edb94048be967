#pragma once
// Handler<Ev>(lambda): an event of type Ev that calls a C++ function, so tests can watch events
// without declaring a class with published methods. The code records live for the process.

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/object.h"

namespace qor::test {

template <class Ev, class R, class... A>
Ev MakeHandler(std::function<R(A...)> fn) {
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
Ev Handler(F f) {
  return MakeHandler<Ev>(std::function<typename Ev::Signature>(std::move(f)));
}

}  // namespace qor::test
