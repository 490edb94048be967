#pragma once
// A TMethod over a member function known at compile time, for wiring an object's own handlers
// into events (a font's OnChange to its control): the method record is made once per function.

#include <memory>

#include "platform/classes/object.h"

namespace qor {

template <auto PM, class T>
TMethod MethodPtr(T* obj) {
  static const std::unique_ptr<TMethodCode> code = MakeMethodCode<T>("", PM);
  TMethod m;
  m.Code = code.get();
  m.Data = static_cast<TObject*>(obj);
  return m;
}

}  // namespace qor
