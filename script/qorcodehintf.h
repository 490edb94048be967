#pragma once
// Internal to the symbol model's sources (qorcodeh.cpp and qorcodehroot.cpp): the interface of a
// model object as a counted pointer, empty for nil.

#include "script/qorcodeh.h"

namespace qor {

template <class Intf, class Obj>
IPtr<Intf> AsIntf(Obj* obj) {
  return obj ? IPtr<Intf>(static_cast<Intf*>(obj)) : IPtr<Intf>();
}

}  // namespace qor
