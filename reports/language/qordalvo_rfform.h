#pragma once
// The run form's window: the run log "RF" with its rich-text log reMes, and the host that puts
// the run form's log, waits and STOP on it. The entry takes this host whenever the process has a
// widget backend and the caller gave none.

#include <memory>
#include <string>

#include "platform/widgets/forms.h"
#include "reports/language/qordalvo_main.h"

namespace qor {

class TRichMemo;
class TRFWindowHost;

class TRFForm : public TForm {
  QOR_CLASS(TRFForm, TForm)
  explicit TRFForm(TComponent* AOwner);
  ~TRFForm() override;
  TRichMemo* reMes = nullptr;
  TRF* RF = nullptr;
  TRFWindowHost* Host = nullptr;
  // A close request is the run form's to answer: refused while a run goes on (it stops instead).
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyPress(TObject* Sender, std::string& Key);
  // The newest line stays in view.
  void reMesChange(TObject* Sender);
};

// The log's colours: the log's own (navy), errors red, a variable's name blue and its value fuchsia.
TColor LogColorValue(TLogColor color);

class TRFWindowHost : public TRunHost {
 public:
  ~TRFWindowHost() override;
  void ShowForm(TRF* rf) override;
  void HideForm(TRF* rf) override;
  bool FormVisible(TRF* rf) override;
  void AddLine(TRF* rf, const std::string& text, TLogColor color) override;
  void AppendToLine(TRF* rf, const std::string& text, TLogColor color) override;
  int LineCount(TRF* rf) override;
  void ClearLog(TRF* rf) override;
  void ProcessMessages(TRF* rf) override;
  void ShowModal(TRF* rf) override;
  // The window, made on first use (nil before).
  TRFForm* Form() const { return FForm; }

 private:
  friend class TRFForm;
  TRFForm* Ensure(TRF* rf);
  TRFForm* FForm = nullptr;
  int FLines = 0;
};

// A window host for a run form when the process has a widget backend, else nil.
std::unique_ptr<TRunHost> MakeRunWindowHost();

void InitDalvoRFFormUnit();

}  // namespace qor
