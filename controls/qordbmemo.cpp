/*
 * Defines the two memo classes and registers them as root classes, once however often it is
 * called.
 */
#include "controls/qordbmemo.h"

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"

namespace qor {

void InitQorDBMemoUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TQORDBMemo>();
  DefineClass<TSynDBMemo>();
  RegisterRootClasses({TQORDBMemo::StaticClass(), TSynDBMemo::StaticClass()});
}

}  // namespace qor
