#include "shell/qorcalcf.h"

#include <cmath>

#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/widgets/stdctrls.h"
#include "script/qorcodeh.h"
#include "script/qorty.h"
#include "shell/formtexts.h"
#include "shell/qormdm.h"

namespace qor {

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
    default: return " ";
  }
}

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
    FLastFormula = FValueText;
    CalcComboBox->SetText(FValueText);
  }
  FValueText = " ";
  CalcComboBoxChange(CalcComboBox);
}

void TCalculatorForm::ShowResult(const Variant& V) {
  FResult = V;
  const std::string text = CalcComboBox->GetText();
  if (CalcComboBox->Items()->IndexOf(text) < 0) CalcComboBox->Items()->Add(text);
  ResultValue->SetCaption(DisplayText(V, FValueText));
  FLastFormula = CalcComboBox->GetText();
  OkBtn->SetEnabled(FHasStart && IsNumeric(V));
}

bool TCalculatorForm::IsNumeric(const Variant& V) {
  const TVarType type = V.VType();
  return type == varSmallint || type == varInteger || type == varSingle || type == varDouble || type == varCurrency;
}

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
    ShowResult(DispatchInvoke(disp.get(), "ParseExpression", DISPATCH_METHOD, std::span<Variant>(args, 3)));
    return;
  }
  if (!RootEnv || !RootEnv->ClsRoot) return;
  Variant result;
  RootEnv->ClsRoot->Evaluate(text, result);
  ShowResult(result);
}

void TCalculatorForm::CalcComboBoxChange(TObject*) {
  const std::string text = CalcComboBox->GetText();
  // Only a numeric result is ever confirmed: the box's own change events (Enter adds the formula
  // to the list) must not enable OK for a text shown.
  OkBtn->SetEnabled(FHasStart && IsNumeric(FResult) && !FLastFormula.empty() && !text.empty() && FLastFormula == text);
}

void TCalculatorForm::OkBtnClick(TObject* Sender) {
  TResultForm::OkBtnClick(Sender);
  const Variant result = FResult;
  SetNextRootArgs(New<TYA>(this, std::initializer_list<TVarRec>{static_cast<TObject*>(this), Sender, result}));
}

void TCalculatorForm::BeforeDestruction() {
  if (CalculatorForm == this) CalculatorForm = nullptr;
  TResultForm::BeforeDestruction();
}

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
  CalcFormRef = &CalculatorForm;
}

}  // namespace qor
