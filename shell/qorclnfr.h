#pragma once
// TClientFrame: the browser frame the program opens. It adds the tool buttons that reach the main
// window's and the main data module's actions, the script and print menu entries, and the find
// operations over the opened object's list. TClientForm is the name stored texts create it by.

#include "shell/qorbfr.h"

namespace qor {

class TClientFrame : public TBrowFrame, public IrRunner {
  QOR_CLASS(TClientFrame, TBrowFrame)
  using TBrowFrame::TBrowFrame;
  // IXQORGetAppData is answered by the process-wide application-data object.
  QOR_IINTERFACE_FORWARD(TBrowFrame)

  TToolButton* SearchTB = nullptr;
  TToolButton* SelectTB = nullptr;
  TToolButton* BuildExcelTB = nullptr;
  TToolButton* CopyTB = nullptr;
  TToolButton* CommitTB = nullptr;
  TToolButton* RollbackTB = nullptr;
  TToolButton* CopyContTB = nullptr;
  TMenuItem* WizDivMI = nullptr;
  TMenuItem* WizMI = nullptr;
  TMenuItem* PrintDivMI = nullptr;
  TMenuItem* PrintMI = nullptr;
  // Enabled after a successful find, when set.
  TAction* FindNextAction = nullptr;
  TAction* FindPrevAction = nullptr;

  void FindFirstActionExecute(TObject* Sender);
  void FindNextActionExecute(TObject* Sender);
  void FindPrevActionExecute(TObject* Sender);
  // Re-opens the list unless Reopened, then tells whether the current record is a found one; a
  // miss warns "Элемент не найден!" and forgets the direction.
  bool FindCheck(bool Reopened);
  void CopyActionExecute(TObject*) {}
  void CutActionExecute(TObject*) {}
  void PasteActionExecute(TObject*) {}
  void PrintSetupActionExecute(TObject*) {}
  void SearchAllActionExecute(TObject*) {}
  void XActionExecute(TObject*) {}

  // IrRunner: nothing runs here; the result stays unassigned.
  void RunObjScript(TObject*, const std::string&, const std::string&, TObject*, Variant&) override {}

 private:
  TDataSet* FindList();
  void FindStep(int Top);
  // The condition of the last successful find first, when the list had none of its own.
  std::string FFindFilter;
};

class TClientForm : public TClientFrame {
  QOR_CLASS(TClientForm, TClientFrame)
  using TClientFrame::TClientFrame;
};

void InitQorClnFrUnit();

}  // namespace qor
