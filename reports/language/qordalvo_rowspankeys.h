#pragma once
// ROWSPAN and its sub-keys: one row-span setting per occurrence, appended to the run form's list;
// the prepare pass copies the settings to the columns they name.

namespace qor {

class TRF;

void DoRowSpan(TRF* rf);
void FinishRowSpan(TRF* rf);
void DoRowSpanHiddenText(TRF* rf);
void DoRowSpanChangeText(TRF* rf);
void DoRowSpanAlign(TRF* rf);
void DoRowSpanWrap(TRF* rf);
void DoRowSpanColor(TRF* rf);
void DoRowSpanBgColor(TRF* rf);
void DoRowSpanFont(TRF* rf);
void DoRowSpanSize(TRF* rf);
void DoRowSpanStyle(TRF* rf);
void DoRowSpanRotate(TRF* rf);
void DoRowSpanTerminate(TRF* rf);
void DoRowSpanEqual(TRF* rf);
void DoRowSpanInclude(TRF* rf);

}  // namespace qor
