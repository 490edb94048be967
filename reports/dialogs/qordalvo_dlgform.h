#pragma once
// The window of a dialog screen ("DlgForm") and how the engine builds it: window settings, title,
// button panel, the fields' controls on their panels, the layout, frame lines, keys and focus.
// Only made when a widget backend exists; the engine runs without it.

#include <cstdint>
#include <string>

#include "platform/rtl/variant.h"
#include "platform/widgets/forms.h"

namespace qor {

class TDlgCell;
class TDlgRep;
class TImage;
class TTimer;

class TDlgForm : public TForm {
  QOR_CLASS(TDlgForm, TForm)
  explicit TDlgForm(TComponent* AOwner);
  ~TDlgForm() override;

  TImage* imOpenFile = nullptr;
  TImage* imSaveFile = nullptr;
  TImage* imSelectForm = nullptr;
  TTimer* SelectFormTimer = nullptr;
  TDlgRep* Rep = nullptr;
  Variant SelectObject;  // the list selection's late-bound object (none in this system)
  bool Writing = false;  // the program is putting values into the controls
  bool Modal = false;

  void CellChange(TObject* Sender);
  void CellEnter(TObject* Sender);
  void CellExit(TObject* Sender);
  void CellKeyPress(TObject* Sender, std::string& Key);
  void CheckClick(TObject* Sender);
  void ComboKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void ComboDropDown(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void FileButtonClick(TObject* Sender);
  void ListButtonClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void SelectFormTimerTimer(TObject* Sender);
  void MeasureItem(TWinControl* Control, int Index, int& Height);

 private:
  TDlgCell* CellOf(TObject* Sender) const;
};

// The field's state into its controls: texts, choices, checks, colours, enabled state.
void DlgWriteCellControls(TDlgCell* cell);

// Registers the window and the report library's text control, and lends the engine its window.
void InitDalvoDlgUnit();

}  // namespace qor
