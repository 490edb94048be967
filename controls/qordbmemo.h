#pragma once
// Data-aware memo classes that stored forms and scripts name; they behave as the class library's.

#include "platform/widgets/dbctrls.h"

namespace qor {

class TQORDBMemo : public TDBMemo {
  QOR_CLASS(TQORDBMemo, TDBMemo)
  using TDBMemo::TDBMemo;
};

class TSynDBMemo : public TDBMemo {
  QOR_CLASS(TSynDBMemo, TDBMemo)
  using TDBMemo::TDBMemo;
};

void InitQorDBMemoUnit();

}  // namespace qor
