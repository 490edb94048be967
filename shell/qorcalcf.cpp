/*
 * Turns the text of the formula box into a value on Enter and keeps that value confirmable only as
 * long as it belongs to the text shown. FormShow seeds the box from the form's last argument;
 * CalcComboBoxKeyPress then sends a formula to the script root or to another language's parser,
 * and the outcome goes to ShowResult or ShowError. Both keep FResult and FLastFormula in step, and
 * CalcComboBoxChange compares the box with FLastFormula to decide on OK. OkBtnClick hands FResult
 * on in a new argument array.
 */
#include "shell/qorcalcf.h"

#include <cmath>
#include <utility>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcode1.h"
#include "script/qorcodeh.h"
#include "script/qorcoder.h"
#include "script/qorty.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"

namespace qor {

// The array and by-reference flags are tested before the type is masked: the mask drops them, and
// an array of integers would then be read as a single integer.
std::string TCalculatorForm::DisplayText(const Variant& V, std::string& ValueText) {
  const TVarType type = V.VType();
  if (type & varArray) return "(VArray)";
  if (type & varByRef) return "(VPointer)";
  switch (type & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varInt64: {
      std::string digits = std::to_string(V.AsInt64());
      ValueText = digits;
      return digits;
    }
    // The caption gets grouped thousands and a fixed number of decimals, three here, six for a
    // double and two for currency, while ValueText takes the ungrouped FloatToStr form, because it
    // goes back into the box as a formula.
    case varSingle:
      ValueText = FloatToStr(V.AsDouble());
      return FormatFloat(",0.000", V.AsDouble());
    case varDouble:
      ValueText = FloatToStr(V.AsDouble());
      return FormatFloat(",0.000000", V.AsDouble());
    case varCurrency:
      ValueText = FloatToStr(V.AsDouble());
      return FormatFloat(",0.00", V.AsDouble());
    case varDate: {
      const double d = V.AsDouble();
      // Cuts towards zero, since the fraction of a negative date is still a time of day: -1.25
      // gives day -1, where a plain floor would give -2. A value of 0.5 has day 0 and shows as a
      // time only, 2.0 as a date only, 2.5 as both.
      const double days = d < 0 ? -std::floor(-d) : std::floor(d);
      if (days == 0) return FormatDateTime("hh:nn:ss", d);
      if (d == days) return FormatDateTime("dd.mm.yyyy", d);
      return FormatDateTime("dd.mm.yyyy hh:nn:ss", d);
    }
    case varOleStr:
    case varString: return "'" + V.AsString() + "'";
    case varBoolean: return V.AsBoolean() ? "Да!" : "Нет!";
    case varDispatch: return "(VDispatch)";
    case varError: return "(VError)";
    case varUnknown: return "(VUnknown)";
    // Kinds not listed, an empty or null value among them, show as a blank.
    default: return " ";
  }
}

// The single blank in FValueText marks "no numeric start": DisplayText overwrites it for numeric
// kinds only. A start of 5 leaves "5" there, which becomes both the last formula and the text of
// the box, so OK is available at once. A text or date start is shown, but the box keeps what it
// held.
void TCalculatorForm::FormShow(TObject* Sender) {
  TResultForm::FormShow(Sender);
  FValueText = " ";
  FHasStart = false;
  if (TYR* last = Args()->LastArg()) {
    Variant start;
    if (auto* v = Cast<tyrVariant>(last)) {
      start = v->Value;
      FHasStart = true;
    } else if (auto* f = Cast<tyrFloat>(last)) {
      start = Variant(f->Value);
      FHasStart = true;
    } else if (auto* i = Cast<tyrInteger>(last)) {
      start = Variant(i->Value);
      FHasStart = true;
    }
    if (FHasStart) ShowResult(start);
  }
  if (FValueText != " ") {
    // Set before the box's text, so that a change event raised by SetText already finds the two
    // equal.
    FLastFormula = FValueText;
    CalcComboBox->SetText(FValueText);
  }
  FValueText = " ";
  CalcComboBoxChange(CalcComboBox);
}

// The formula joins the drop-down list only if it is not there yet, so repeated calculations add
// no duplicates. OK is set last, after the list change, whose events run CalcComboBoxChange while
// FLastFormula still holds the previous formula.
void TCalculatorForm::ShowResult(const Variant& V) {
  FResult = V;
  const std::string text = CalcComboBox->GetText();
  if (CalcComboBox->Items()->IndexOf(text) < 0) CalcComboBox->Items()->Add(text);
  ResultValue->SetCaption(DisplayText(V, FValueText));
  FLastFormula = CalcComboBox->GetText();
  OkBtn->SetEnabled(FHasStart && IsNumeric(V));
}

// Compares the whole type, so a value with the array or by-reference flag fails as well. A 64-bit
// integer is displayed as digits by DisplayText but is not among the kinds that can be confirmed.
bool TCalculatorForm::IsNumeric(const Variant& V) {
  const TVarType type = V.VType();
  return type == varSmallint || type == varInteger || type == varSingle || type == varDouble || type == varCurrency;
}

namespace {

// The compiler's words (kept in English for the authors of stored scripts) that a formula can
// meet, in the user's language; "%s" stands for the name the message carries.
const std::pair<const char*, const char*> kFormulaErrors[] = {
    {") expected", "не хватает закрывающей скобки «)»"},
    {"( expected", "ожидается открывающая скобка «(»"},
    {"] expected", "не хватает закрывающей скобки «]»"},
    {"[ expected", "ожидается открывающая скобка «[»"},
    {"Unknown identifier: %s", "неизвестное имя «%s»"},
    {"Variable <%s> not defined", "неизвестная переменная «%s»"},
    {"Bad identifier <%s>", "неверное имя «%s»"},
    {"Bad identifier name <%s>", "неверное имя «%s»"},
    {"Identifier expected", "ожидается имя"},
    {"Operator delimeter expected", "лишний текст после выражения"},
    {"Comma expected", "ожидается запятая"},
    {"Comma or delimeter expected", "ожидается запятая"},
    {"Unexpected EOF in string constant declaration", "не закрыта кавычка строки"},
    {"Unexpected EOF in comment block", "не закрыт комментарий"},
    {"String constant declaration error", "неверная запись строки"},
    {"Real constant declaration error", "неверная запись числа"},
    {"Hex constant declaration error", "неверная запись шестнадцатеричного числа"},
    {"Text nested too deeply (more than %s levels)", "слишком глубокая вложенность (больше %s уровней)"},
};

// A compiler message "Syntax error in  (<line>): CR LF <detail>." as Russian text.
std::string FormulaSyntaxText(const std::string& Message) {
  // Drops the position line and the closing dot, so that "Syntax error in  (1):", a line break and
  // "Unknown identifier: abc." leave "Unknown identifier: abc". A message without a line break is
  // matched whole.
  std::string detail = Message;
  if (std::size_t p = detail.find("\r\n"); p != std::string::npos) detail.erase(0, p + 2);
  if (!detail.empty() && detail.back() == '.') detail.pop_back();
  // The first matching entry wins. An entry without "%s" must equal the detail in full; one with
  // it needs the same beginning and end, and whatever stands between them is the name.
  for (auto [english, russian] : kFormulaErrors) {
    const std::string pattern = english;
    const std::size_t hole = pattern.find("%s");
    if (hole == std::string::npos) {
      if (detail == pattern) return std::string("Ошибка в записи формулы: ") + russian;
      continue;
    }
    const std::string before = pattern.substr(0, hole), after = pattern.substr(hole + 2);
    // The length test comes first: it keeps the subtraction below from wrapping round and the two
    // ends from overlapping. "Bad identifier <" has 16 characters where the pattern needs at least
    // 17, so it does not match.
    if (detail.size() >= before.size() + after.size() && detail.compare(0, before.size(), before) == 0 &&
        detail.compare(detail.size() - after.size(), after.size(), after) == 0) {
      const std::string name = detail.substr(before.size(), detail.size() - before.size() - after.size());
      std::string text = russian;
      // A Russian text paired with a "%s" pattern must contain "%s" too; without it find returns
      // npos and replace throws.
      text.replace(text.find("%s"), 2, name);
      return "Ошибка в записи формулы: " + text;
    }
  }
  return "Ошибка в записи формулы";
}

}  // namespace

// Tested by class, so descendants of these exceptions get the same wording. Only compiler errors
// go through the translation table; the rest keep their own message after the prefix.
std::string TCalculatorForm::ErrorText(const Exception& E) {
  if (dynamic_cast<const EZeroDivide*>(&E) || dynamic_cast<const EDivByZero*>(&E)) return "Ошибка вычисления: деление на ноль";
  if (dynamic_cast<const ECompilerError*>(&E)) return FormulaSyntaxText(E.Message());
  return "Ошибка вычисления: " + E.Message();
}

void TCalculatorForm::ShowError(const Exception& E) {
  // No result stands for a formula that has none: the previous one would read as its value.
  FResult = Variant();
  // With no last formula CalcComboBoxChange keeps OK off, even for an empty box, until another
  // formula succeeds.
  FLastFormula.clear();
  ResultValue->SetCaption("Ошибка");
  OkBtn->SetEnabled(false);
  // The script's own text is kept for whoever looks into the log.
  LogText(E.Message(), "Калькулятор");
  ShowWarning(ErrorText(E));
}

// A leading colon selects another language: ":Lang:1+2" loses its first colon, the next one is
// found at 4, and "Lang" and "1+2" become the language and the expression. Without a second colon
// Enter does nothing. Other text goes to the script root.
void TCalculatorForm::CalcComboBoxKeyPress(TObject*, std::string& Key) {
  if (Key != "\r") return;
  std::string text = CalcComboBox->GetText();
  if (!text.empty() && text[0] == ':') {
    text.erase(0, 1);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    IPtr<IDispatch> disp = RootEnv ? RootEnv->ClsRootVariant.AsDispatch() : nullptr;
    Variant args[3] = {Variant(text.substr(colon + 1)), Variant(text.substr(0, colon)),
                       Variant(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(Handle())))};
    Variant result;
    try {
      result = DispatchInvoke(disp.get(), "ParseExpression", DISPATCH_METHOD, std::span<Variant>(args, 3));
    } catch (const Exception& E) {
      ShowError(E);
      return;
    }
    ShowResult(result);
    return;
  }
  if (!RootEnv || !RootEnv->ClsRoot) return;
  Variant result;
  try {
    // A quotient by zero is an error here, not the scripts' dividend.
    const bool strict = std::exchange(StrictZeroDivision, true);
    // Puts the flag back on both ways out of the block. After an exception this happens before the
    // handler runs, so the warning is already shown with the old setting; keeping the old value
    // rather than false lets evaluations nest.
    struct TRestore {
      bool Was;
      ~TRestore() { StrictZeroDivision = Was; }
    } restore{strict};
    RootEnv->ClsRoot->Evaluate(text, result);
  } catch (const Exception& E) {
    ShowError(E);
    return;
  }
  ShowResult(result);
}

// After "2+3" is calculated, typing "2+34" turns OK off, and going back to "2+3" turns it on
// again, because FResult still belongs to that text.
void TCalculatorForm::CalcComboBoxChange(TObject*) {
  const std::string text = CalcComboBox->GetText();
  // Only a numeric result is ever confirmed: the box's own change events (Enter adds the formula
  // to the list) must not enable OK for a text shown.
  OkBtn->SetEnabled(FHasStart && IsNumeric(FResult) && !FLastFormula.empty() && !text.empty() && FLastFormula == text);
}

void TCalculatorForm::OkBtnClick(TObject* Sender) {
  TResultForm::OkBtnClick(Sender);
  const Variant result = FResult;
  // The order is form, clicked button, result; the result has to stay last, where the receiver
  // looks for it.
  SetNextRootArgs(New<TYA>(this, std::initializer_list<TVarRec>{static_cast<TObject*>(this), Sender, result}));
}

void TCalculatorForm::BeforeDestruction() {
  // Cleared only if it points to this form, so the end of one calculator does not lose another
  // that has taken the variable since.
  if (CalculatorForm == this) CalculatorForm = nullptr;
  TResultForm::BeforeDestruction();
}

// The handlers and fields are registered under the names the form text uses, so renaming one here
// means renaming it there too.
void InitQorCalcFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TCalculatorForm>()
      .Field("CalcPanel", &TCalculatorForm::CalcPanel)
      .Field("Panel2", &TCalculatorForm::Panel2)
      .Field("CalcComboBox", &TCalculatorForm::CalcComboBox)
      .Field("ResultLabel", &TCalculatorForm::ResultLabel)
      .Field("ResultValue", &TCalculatorForm::ResultValue)
      .Method("FormShow", &TCalculatorForm::FormShow)
      .Method("CalcComboBoxKeyPress", &TCalculatorForm::CalcComboBoxKeyPress)
      .Method("CalcComboBoxChange", &TCalculatorForm::CalcComboBoxChange)
      .Method("OkBtnClick", &TCalculatorForm::OkBtnClick);
  RegisterRootClasses({TCalculatorForm::StaticClass()});
  RegisterFormText(TCalculatorForm::StaticClass(), shellres::qorcalcf);
  CalcFormClass = TCalculatorForm::StaticClass();
  // The address of the variable is handed out, not the form, so its readers also see the null that
  // BeforeDestruction writes.
  CalcFormRef = &CalculatorForm;
}

}  // namespace qor
