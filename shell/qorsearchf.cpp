/*
 * Lets the user build a filter by example in a grid over the dataset of the grid that opened the
 * dialog. Showing the form binds the search grid to that dataset, the combo box and the pickers
 * put text into its cells, and OK turns the cells into the dataset's filter, staying open if this
 * fails. The calculator and calendar are modal forms that take their input and leave their answer
 * in the shared NextRootArgs, so each exchange must finish before another starts. The list of
 * loaded values is passed directly to a TSearchSelectForm.
 */
#include "shell/qorsearchf.h"

#include <algorithm>

#include "controls/qordbgrid.h"
#include "controls/qordbnodeobject.h"
#include "controls/qorrefs.h"
#include "controls/qorsearchgrid.h"
#include "core/qormessages.h"
#include "core/qorsys.h"
#include "data/qordbparams.h"
#include "data/qordblists.h"
#include "data/qorsearchobj.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/shortcuts.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorroutines.h"
#include "script/qorty.h"
#include "shell/formtexts.h"
#include "shell/qorsearchselectf.h"

namespace qor {

// InitQorSearchFUnit hands out this variable's address as SearchFormRef, so whoever opens the
// dialog through that reference fills it; BeforeDestruction empties it.
TCustomForm* SearchForm = nullptr;

namespace {
// Chooses the calendar in SearchGridSelectCellValue; a field of any other type outside these
// three, unless numeric, gets no picker there.
bool IsDateField(const TField* Field) {
  const TFieldType t = Field->DataType();
  return t == ftDate || t == ftDateTime || t == ftTimeStamp;
}

// Runs a picker dialog over the arguments and answers the list it left (owned by the caller
// now), nil when it was not confirmed.
TYA* RunPicker(TObject* Opener, TClass FormClass, TCustomForm** FormRef, TYA* Args) {
  // The opener owns the list it passes in, and that ownership is the test for the answer: a picker
  // that confirms leaves a list with another owner in NextRootArgs.
  SetNextRootArgs(Args);
  try {
    RunModalForm(FormClass, *FormRef);
  } catch (...) {
    // Only the opener's own list is withdrawn; one that something else has put there meanwhile is
    // left alone.
    if (NextRootArgs && NextRootArgs->ListOwner() == Opener) SetNextRootArgs(nullptr);
    throw;
  }
  // The global is emptied before the list is judged, so the next root form cannot take this answer
  // for its own arguments.
  TYA* chosen = NextRootArgs;
  NextRootArgs = nullptr;
  if (chosen && chosen->ListOwner() == Opener) {
    Free(chosen);
    return nullptr;
  }
  return chosen;
}
}  // namespace

// Remembers the current record by its primary key, reads the field from first record to last, then
// returns to that record. A nil field, or one without a dataset, gives an empty list.
void CollectFieldValues(TField* Field, std::vector<std::string>& Values) {
  Values.clear();
  TDataSet* ds = Field ? Field->DataSet() : nullptr;
  if (!ds) return;
  const std::string keyFields = GetPrimaryKeyFields(ds);
  const Variant keyValues = keyFields.empty() ? Variant() : GetPrimaryKeyValues(ds);
  {
    IPtr<IInterface> guard;
    BeginDisableControls(ds, true, guard);
    ds->First();
    while (!ds->Eof()) {
      Values.push_back(Field->AsString());
      ds->Next();
    }
    // Done while the guard still holds, so the controls come back to life on the remembered record
    // and not at the end of the dataset.
    if (!keyFields.empty()) ds->Locate(keyFields, keyValues, {});
  }
  // Sorted once and stably, so the first of the texts equal under CompareText is the one kept.
  std::stable_sort(Values.begin(), Values.end(),
                   [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  // Removing neighbours is enough because sorting has put equal texts side by side: "b", "A", "a"
  // becomes "A", "a", "b" and then "A", "b".
  Values.erase(std::unique(Values.begin(), Values.end(),
                           [](const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }),
               Values.end());
}

// The opening grid is expected as the last argument. With anything else there the search grid is
// left as it was, and just the check box is set.
void TSearchForm::FormShow(TObject* Sender) {
  TResultForm::FormShow(Sender);
  if (auto* rec = Cast<tyrObject>(Args()->LastArg())) {
    TObject* obj = rec->Value();
    if (obj && IsOfClass(obj, TQORCustomDBGrid::StaticClass())) {
      auto* grid = static_cast<TQORCustomDBGrid*>(obj);
      TDataSource* source = grid->DataSource();
      // The dataset is set before PrepareFromGrid; a grid without a data source gives nil here.
      SearchGrid->SetDataSet(source ? source->DataSet() : nullptr);
      SearchGrid->PrepareFromGrid(grid);
    }
  }
  if (TQORSearchObjects* objs = SearchGrid->SearchObjects()) SaveFilterCheckBox->SetChecked(objs->FixFilter());
}

void TSearchForm::ConditionComboBoxChange(TObject*) { SearchGrid->SetDisplayText(ConditionComboBox->GetText()); }

// F2 opens or closes the drop-down list. Zeroing Key marks it as handled, so the control does not
// act on it as well.
void TSearchForm::ConditionComboBoxKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  if (Key != VK_F2) return;
  ConditionComboBox->SetDroppedDown(!ConditionComboBox->DroppedDown());
  Key = 0;
}

void TSearchForm::ClearBtnClick(TObject*) { SearchGrid->ClearConditions(); }

void TSearchForm::SaveFilterCheckBoxClick(TObject*) {
  if (TQORSearchObjects* objs = SearchGrid->SearchObjects()) objs->SetFixFilter(SaveFilterCheckBox->Checked());
}

// Applies the conditions and closes only when that worked. An error can come as an exception or as
// the grid's own HasError, and both lead back to the cell with its editor open. Enter in the grid
// comes through here too.
void TSearchForm::OkBtnClick(TObject* Sender) {
  TResultForm::OkBtnClick(Sender);
  bool failed = false;
  try {
    SearchGrid->ApplyFilter();
  } catch (const Exception& E) {
    // A dataset that refuses the condition (one filtering its own records without an evaluator
    // of the expression) keeps the dialog as a wrong condition does.
    ShowExceptionWarning("", &E);
    failed = true;
  }
  if (failed || SearchGrid->HasError()) {
    if (SearchGrid->CanFocus()) SearchGrid->SetFocus();
    SearchGrid->OpenEditor();
    return;
  }
  Close();
}

void TSearchForm::SearchGridEnterKeyDown(TQORSearchGrid* Sender, TShiftState) { OkBtnClick(Sender); }

// Numeric fields are tested first and go to the calculator, date fields to the calendar. The
// cell's present text becomes the picker's starting value.
void TSearchForm::SearchGridSelectCellValue(TQORSearchGrid*, int DataIndex, int Row, TField* Field) {
  if (!Field) return;
  const std::string text = SearchGrid->GetCellText(DataIndex, Row);
  if (Cast<TNumericField>(Field)) PickNumber(DataIndex, Row, text);
  else if (IsDateField(Field)) PickDates(DataIndex, Row, text);
}

// Starts the calculator on the number in the cell, or on 0 for an empty cell. A text that is not a
// plain number, such as a condition with an operator, ends the method before the dialog opens, so
// it is not overwritten.
void TSearchForm::PickNumber(int DataIndex, int Row, const std::string& Text) {
  if (!CalcFormClass || !CalcFormRef) return;
  double value = 0;
  if (!Text.empty()) {
    if (!IsValidNumberText(Text)) return;
    std::string plain = Trim(Text);
    // A comma is accepted as the decimal sign and turned into a point for StrToFloat: "12,5" is
    // read as 12.5.
    if (std::size_t comma = plain.find(','); comma != std::string::npos) plain[comma] = '.';
    value = StrToFloat(plain);
  }
  TYA* chosen = RunPicker(this, CalcFormClass, CalcFormRef,
                          New<TYA>(this, std::initializer_list<TVarRec>{static_cast<TObject*>(this),
                                                                        static_cast<TObject*>(SearchGrid), value}));
  if (!chosen) return;
  // RunPicker has passed ownership here, so the list is freed on leaving, after the value has been
  // read from it.
  TAutoFree<TYA> keep(chosen);
  TYR* last = chosen->LastArg();
  // The answer is the last argument, as a float, integer or variant. Any other type leaves the
  // starting value, which is then written back.
  if (auto* f = Cast<tyrFloat>(last)) value = f->Value;
  else if (auto* i = Cast<tyrInteger>(last)) value = i->Value;
  else if (auto* v = Cast<tyrVariant>(last)) value = v->Value.AsDouble();
  SearchGrid->SetCellText(DataIndex, Row, FloatToStr(value));
  SearchGrid->Invalidate();
}

// Starts the calendar on the cell's date or range. A single date serves as both ends, an empty
// cell uses the present moment, and an invalid date on either side of ".." ends the method with
// the cell untouched.
void TSearchForm::PickDates(int DataIndex, int Row, const std::string& Text) {
  if (!DateFormClass || !DateFormRef) return;
  double d1, d2;
  const std::size_t range = Text.find("..");
  if (Text.empty()) {
    d1 = d2 = Now();
  } else if (range != std::string::npos) {
    // The offset of 2 steps over the two dots, and trimming allows blanks around them.
    const std::string first = Trim(Text.substr(0, range)), second = Trim(Text.substr(range + 2));
    if (!IsValidDateText(first) || !IsValidDateText(second)) return;
    d1 = StrToDate(first);
    d2 = StrToDate(second);
  } else {
    if (!IsValidDateText(Trim(Text))) return;
    d1 = d2 = StrToDate(Trim(Text));
  }
  TYA* chosen = RunPicker(this, DateFormClass, DateFormRef,
                          New<TYA>(this, std::initializer_list<TVarRec>{static_cast<TObject*>(this),
                                                                        static_cast<TObject*>(SearchGrid), d1, d2, 2}));
  if (!chosen) return;
  TAutoFree<TYA> keep(chosen);
  TYR* last = chosen->LastArg();
  // Each end is replaced only when its argument is a float or a date; otherwise the date the
  // calendar was opened with stays.
  if (Cast<tyrFloat>(last) || Cast<tyrDateTime>(last)) d1 = last->GetAsFloat();
  TYR* before = chosen->GetArg(-2);
  if (Cast<tyrFloat>(before) || Cast<tyrDateTime>(before)) d2 = before->GetAsFloat();
  // Compared as the texts they show: an empty cell's "now" carries a time of day.
  const std::string first = DateToStr(d1), second = DateToStr(d2);
  // Two ends on the same day collapse to one date; different days are joined with "..", the form
  // this method reads back next time.
  SearchGrid->SetCellText(DataIndex, Row, first == second ? first : first + ".." + second);
  SearchGrid->Invalidate();
}

// Offers the values already loaded for the field of the current row. A row without a property
// description has no field to read, so nothing opens.
void TSearchForm::WizSelectedFieldMIClick(TObject* Sender) {
  TResultForm::WizSelectedFieldMIClick(Sender);
  TDataSet* ds = SearchGrid->DataSet();
  TQORSearchVector* row = SearchGrid->SearchRow(SearchGrid->Row());
  if (!ds || !row || !row->PropDesc) return;
  TField* field = ds->FieldByName(row->PropDesc->GetName());
  TAutoFree<TSearchSelectForm> pick(New<TSearchSelectForm>(Application));
  std::vector<std::string> values;
  CollectFieldValues(field, values);
  TAutoFree<TStringList> list(New<TStringList>());
  // The heading must go in first, because SetValues puts entry 0 in the title row: a name followed
  // by "A" and "B" gives the title, then rows 1 and 2.
  list->Add(row->PropDesc->GetDisplayName());
  for (const std::string& v : values) list->Add(v);
  pick->SetValues(list.get());
  pick->SelectValue(SearchGrid->GetCellText(SearchGrid->CurrentDataIndex(), SearchGrid->Row()));
  // The form is still alive after ShowModal, being held by the local pick, so its selected row can
  // be read here.
  if (pick->ShowModal() == mrOk) SearchGrid->SetCurrentCellText(pick->GetSelectedValue());
}

void TSearchForm::BeforeDestruction() {
  // Another instance may have taken the variable since, so it is cleared only if it still points
  // to this form.
  if (SearchForm == this) SearchForm = nullptr;
  TResultForm::BeforeDestruction();
}

void InitQorSearchFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TSearchForm>()
      .Field("SearchGrid", &TSearchForm::SearchGrid)
      .Field("ConditionComboBox", &TSearchForm::ConditionComboBox)
      .Field("ComboBoxLabel", &TSearchForm::ComboBoxLabel)
      .Field("ClearBtn", &TSearchForm::ClearBtn)
      .Field("SaveFilterCheckBox", &TSearchForm::SaveFilterCheckBox)
      .Method("FormShow", &TSearchForm::FormShow)
      .Method("ConditionComboBoxChange", &TSearchForm::ConditionComboBoxChange)
      .Method("ConditionComboBoxKeyDown", &TSearchForm::ConditionComboBoxKeyDown)
      .Method("ClearBtnClick", &TSearchForm::ClearBtnClick)
      .Method("SaveFilterCheckBoxClick", &TSearchForm::SaveFilterCheckBoxClick)
      .Method("OkBtnClick", &TSearchForm::OkBtnClick)
      .Method("SearchGridEnterKeyDown", &TSearchForm::SearchGridEnterKeyDown)
      .Method("SearchGridSelectCellValue", &TSearchForm::SearchGridSelectCellValue)
      .Method("WizSelectedFieldMIClick", &TSearchForm::WizSelectedFieldMIClick);
  RegisterRootClasses({TSearchForm::StaticClass()});
  RegisterFormText(TSearchForm::StaticClass(), shellres::qorsearchf);
  // Published as a class and variable pair, the same arrangement PickNumber and PickDates use to
  // reach the calculator and calendar.
  SearchFormClass = TSearchForm::StaticClass();
  SearchFormRef = &SearchForm;
}

}  // namespace qor
