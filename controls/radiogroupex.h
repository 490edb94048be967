#pragma once
// The report generator's radio group: the plain radio group under its own class name.

#include "platform/widgets/extctrls.h"

namespace qor {

class TRadioGroupEx : public TCustomRadioGroup {
  QOR_CLASS(TRadioGroupEx, TCustomRadioGroup)
  using TCustomRadioGroup::TCustomRadioGroup;
};

void InitRadioGroupExUnit();

}  // namespace qor
