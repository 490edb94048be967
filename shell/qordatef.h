#pragma once
// The calendar: picks a date for the caller that left an argument list in NextRootArgs (the
// chosen date goes back as the last entry of a new list); opened without arguments it sets the
// session date of the database session ("сеанс") and the program's default date.

#include "shell/qorutilf.h"

namespace qor {

class TDataSet;
class TMonthCalendar;

class TCalendarForm : public TUtilForm {
  QOR_CLASS(TCalendarForm, TUtilForm)
  explicit TCalendarForm(TComponent* AOwner);
  // The form variable forgets a form that goes.
  void BeforeDestruction() override;

  TMonthCalendar* MonthCalendar = nullptr;
  TAlignedBitBtn* OkBtn = nullptr;
  TAlignedBitBtn* CancelBtn = nullptr;

  // The session's list "сеанс" (nil without a data environment).
  TDataSet* SessQ() const { return FSessQ; }

  void FormShow(TObject* Sender) override;
  void OkBtnClick(TObject* Sender);

 private:
  TDataSet* FSessQ = nullptr;
};

void InitQorDateFUnit();

}  // namespace qor
