/*
 * Lets the user pick a day in a month calendar and either hands it to the caller or makes it the
 * working date. FormShow chooses the day to start on and OkBtnClick stores or returns the pick;
 * both consult the argument list and drop the time of day. A store that fails leaves the default
 * date as it was and passes no result on.
 */
#include "shell/qordatef.h"

#include <cmath>

#include "core/qormessages.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/widgets/comctrls.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"

namespace qor {

namespace {
double DatePart(double D) { return std::floor(D); }
}  // namespace

TCalendarForm::TCalendarForm(TComponent* AOwner) : TUtilForm(AOwner) {
  FSessQ = CreateListDataSet(this, "SessQ", "сеанс", "", "", nullptr);
}

void TCalendarForm::FormShow(TObject* Sender) {
  TUtilForm::FormShow(Sender);
  const double today = DatePart(Date());
  double date = today;
  if (FSessQ) {
    if (!FSessQ->Active()) FSessQ->Open();
    TField* spdate = FSessQ->FindField("SPDATE");
    if (spdate && !spdate->IsNull()) date = DatePart(spdate->AsDateTime());
  }
  // Later sources win: today, then the session's SPDATE, then the argument just before a trailing
  // integer. An argument of another type leaves the earlier choice standing.
  TYA* args = Args();
  if (Cast<tyrInteger>(args->LastArg())) {
    TYR* before = args->GetArg(-2);
    if (auto* v = Cast<tyrVariant>(before)) date = v->Value.AsDateTime();
    else if (auto* d = Cast<tyrDateTime>(before)) date = d->Value;
    else if (auto* f = Cast<tyrFloat>(before)) date = f->Value;
  }
  date = DatePart(date);
  // With the time dropped, 45000.75 starts the calendar at 45000; a value such as 0.5 becomes 0
  // and falls back to today.
  if (date < 1) date = today;
  MonthCalendar->SetDate(date);
}

void TCalendarForm::OkBtnClick(TObject* Sender) {
  TUtilForm::OkBtnClick(Sender);
  const double chosen = DatePart(MonthCalendar->Date());
  if (Args()->Count() == 0 && FSessQ) {
    // The session's date first: the program goes on with a working date only once the server
    // has stored it.
    const bool today = chosen == DatePart(Date());
    try {
      FSessQ->Edit();
      TField* spdate = FSessQ->FieldByName("SPDATE");
      if (today) spdate->Clear();
      else spdate->SetAsDateTime(chosen);
      FSessQ->Post();
    } catch (const Exception& E) {
      // A failed Post can leave the row in edit, so the edit is cancelled before the warning is
      // shown. Setting mrNone then keeps a modal form open for another choice.
      if (FSessQ->State() == dsEdit || FSessQ->State() == dsInsert) FSessQ->Cancel();
      ShowExceptionWarning("", &E);
      SetModalResult(mrNone);
      return;
    }
    // Today is passed as 0, matching the cleared SPDATE, so neither place holds a fixed day for
    // it.
    SetQORDefaultDate(today ? 0 : chosen);
  }
  SetNextRootArgs(New<TYA>(this, std::initializer_list<TVarRec>{static_cast<TObject*>(this), Sender, chosen}));
}

void TCalendarForm::BeforeDestruction() {
  if (CalendarForm == this) CalendarForm = nullptr;
  TUtilForm::BeforeDestruction();
}

void InitQorDateFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCalendarForm>()
      .Field("MonthCalendar", &TCalendarForm::MonthCalendar)
      .Field("OkBtn", &TCalendarForm::OkBtn)
      .Field("CancelBtn", &TCalendarForm::CancelBtn)
      .Prop("SessQ", &TCalendarForm::SessQ)
      .Method("FormShow", &TCalendarForm::FormShow)
      .Method("OkBtnClick", &TCalendarForm::OkBtnClick);
  RegisterRootClasses({TCalendarForm::StaticClass()});
  RegisterFormText(TCalendarForm::StaticClass(), shellres::qordatef);
  DateFormClass = TCalendarForm::StaticClass();
  DateFormRef = &CalendarForm;
}

}  // namespace qor
