#pragma once
// The calculator: a formula in the script language (or, after ":Language:", in another one) is
// evaluated on Enter; a numeric result of a dialog given a starting value is confirmed with OK
// and goes back to the caller as the last entry of NextRootArgs.

#include "platform/rtl/variant.h"
#include "shell/qorresf.h"

namespace qor {

class Exception;
class TComboBox;
class TLabel;

class TCalculatorForm : public TResultForm {
  QOR_CLASS(TCalculatorForm, TResultForm)
  using TResultForm::TResultForm;
  // The form variable forgets a form that goes.
  void BeforeDestruction() override;

  TPanel* CalcPanel = nullptr;
  TPanel* Panel2 = nullptr;
  TComboBox* CalcComboBox = nullptr;
  TLabel* ResultLabel = nullptr;
  TLabel* ResultValue = nullptr;

  const Variant& Result() const noexcept { return FResult; }
  const std::string& LastFormula() const noexcept { return FLastFormula; }

  void FormShow(TObject* Sender) override;
  void CalcComboBoxKeyPress(TObject* Sender, std::string& Key);
  void CalcComboBoxChange(TObject* Sender);
  void OkBtnClick(TObject* Sender);

  // The text a value shows as, and the plain text a numeric one fills the formula box with (left
  // as it was for the other kinds).
  static std::string DisplayText(const Variant& V, std::string& ValueText);
  // The kinds a caller may be given: small integer, integer, single, double, currency.
  static bool IsNumeric(const Variant& V);
  // What the user is told of a formula that failed, in Russian.
  static std::string ErrorText(const Exception& E);

 private:
  void ShowResult(const Variant& V);
  // The failure told, and no result shown or confirmable.
  void ShowError(const Exception& E);
  Variant FResult;
  std::string FLastFormula;
  std::string FValueText = " ";
  bool FHasStart = false;
};

void InitQorCalcFUnit();

}  // namespace qor
