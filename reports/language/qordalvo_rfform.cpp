/*
 * Shows a run's log in a window and passes the user's closing and key presses back to the run. The
 * host creates the form on first use through Ensure and appends coloured text to its reMes,
 * counting lines itself. Host and form point at each other, and whichever is destroyed first
 * clears the other's pointer.
 */
#include "reports/language/qordalvo_rfform.h"

#include "platform/classes/classbuilder.h"
#include "platform/widgets/backend.h"
#include "platform/widgets/richmemo.h"
#include "reports/language/formtexts.h"

namespace qor {

TRFForm::TRFForm(TComponent* AOwner) : TForm(AOwner) {}

// The form may be destroyed before its host; clearing the pointer makes the next Ensure build a
// new window.
TRFForm::~TRFForm() {
  if (Host) Host->FForm = nullptr;
}

void TRFForm::FormClose(TObject*, TCloseAction& Action) {
  // With no run attached the window closes freely.
  if (RF && !RF->CloseRequest()) Action = caNone;
}

void TRFForm::FormKeyPress(TObject*, std::string&) {
  if (RF) RF->KeyPress();
}

void TRFForm::reMesChange(TObject*) {
  if (reMes) reMes->ScrollToEnd();
}

TColor LogColorValue(TLogColor color) {
  switch (color) {
    case lcError: return clRed;
    case lcName: return clBlue;
    case lcValue: return clFuchsia;
    default: return clDefault;  // the log's font: navy
  }
}

TRFWindowHost::~TRFWindowHost() {
  if (!FForm) return;
  TRFForm* f = FForm;
  // Both links are cut before Free, so the form's destructor does not write back into a host that
  // is going away.
  FForm = nullptr;
  f->Host = nullptr;
  f->RF = nullptr;
  f->Free();
}

TRFForm* TRFWindowHost::Ensure(TRF* rf) {
  if (!FForm) {
    FForm = New<TRFForm>(Application);
    FForm->Host = this;
    FLines = 0;
  }
  // Set on each call, so the window's events reach the run that used it last.
  FForm->RF = rf;
  return FForm;
}

void TRFWindowHost::ShowForm(TRF* rf) {
  TRFForm* f = Ensure(rf);
  if (!rf->Caption.empty()) f->SetCaption(rf->Caption);
  f->Show();
}

void TRFWindowHost::HideForm(TRF*) {
  if (FForm) FForm->Hide();
}

bool TRFWindowHost::FormVisible(TRF*) { return FForm && FForm->Visible(); }

void TRFWindowHost::AddLine(TRF* rf, const std::string& text, TLogColor color) {
  // Ensure comes before the line test because creating the window resets the count to zero.
  TRichMemo* m = Ensure(rf)->reMes;
  // The break goes before a line, not after it: three lines get two breaks, and no empty line
  // trails.
  if (FLines > 0) m->AppendText("\r\n");
  ++FLines;
  if (!text.empty()) m->AppendText(text, LogColorValue(color));
}

void TRFWindowHost::AppendToLine(TRF* rf, const std::string& text, TLogColor color) {
  if (FLines == 0) FLines = 1;
  Ensure(rf)->reMes->AppendText(text, LogColorValue(color));
}

int TRFWindowHost::LineCount(TRF*) { return FLines; }

void TRFWindowHost::ClearLog(TRF*) {
  FLines = 0;
  if (FForm) FForm->reMes->Clear();
}

void TRFWindowHost::ProcessMessages(TRF*) {
  if (Application) Application->ProcessMessages();
}

void TRFWindowHost::ShowModal(TRF* rf) {
  TRFForm* f = Ensure(rf);
  if (!rf->Caption.empty()) f->SetCaption(rf->Caption);
  // A window already shown is hidden first, so that it can be opened again as modal.
  if (f->Visible()) f->Hide();
  f->ShowModal();
}

std::unique_ptr<TRunHost> MakeRunWindowHost() {
  if (!WidgetBackend()) return nullptr;
  return std::make_unique<TRFWindowHost>();
}

void InitDalvoRFFormUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRFForm>()
      .Field("reMes", &TRFForm::reMes)
      .Method("FormClose", &TRFForm::FormClose)
      .Method("FormKeyPress", &TRFForm::FormKeyPress)
      .Method("reMesChange", &TRFForm::reMesChange);
  RegisterFormText(TRFForm::StaticClass(), reportsres::RF);
}

}  // namespace qor
