#pragma once
// The document card: a wizard step in which a user reads the resolutions of the document's current
// state and answers them, names the recipients of the next resolutions, sees the attached
// documents and moves the document into its next state, writing the notification letters the new
// state asks for. The lists come from the card data modules ("CardDM") and the opened object.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/variant.h"
#include "shell/qorletter.h"
#include "shell/qorwizf.h"

namespace qor {

class TAlignedBitBtn;
class TDataSet;
class TDataSource;
class TPageControl;
class TPanel;
class TQORDataSource;
class TQORDBGrid;
class TQORFilterGroupBox;
class TSplitter;
class TTabSheet;

// The card's four server calls, each on the main alias with its values bound.
// FP_TESTVIEWDOC: whether the user has read the state's resolutions (true also when it answers
// nothing).
bool CardTestViewDoc(const Variant& BaseID);
// FP_SETVIEWFLAG in a unit of work of its own.
void CardSetViewFlag(const Variant& BaseID);
// FP_CARDEVENTS_CREATE in a unit of work of its own; NextEvents is marked changed in it.
void CardEventsCreate(const Variant& BaseID, const Variant& StateTypeID, const Variant& DocTypeID, TDataSet* NextEvents);
// FP_DOCUMENTS with -508205: the kind's letter template (as stored when it does not inflate).
std::string CardLetterTemplate(std::int32_t DocTypeID);

// The message of the transition's question (%s: the next state's name).
inline constexpr const char* NextStateQuestion = "Сохранить изменения и перейти в следующее состояние?\r(%s)";
inline constexpr const char* AdminStateQuestion =
    "Передать администратору документооборота для перевода в следующее состояние?\r(%s)";
inline constexpr const char* OpenCardQuestion = "Известить об ознакомлении с документом?";

class TWizCardForm : public TWizForm {
  QOR_CLASS(TWizCardForm, TWizForm)
  using TWizForm::TWizForm;
  // The grids' column settings, once the form text is read.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // A card saves each answer, and the transition it leads to, as the user gives them.
  bool HoldsItsLists() const override { return false; }

  TAlignedBitBtn* NextStateBtn = nullptr;
  TPanel* NextStatePanel = nullptr;
  TSplitter* EventsSplitter = nullptr;
  TPanel* OperPanel = nullptr;
  TPageControl* CardPageControl = nullptr;
  TTabSheet* EventsTabSheet = nullptr;
  TTabSheet* BasedTabSheet = nullptr;
  TPanel* AllGridsPanel = nullptr;
  TPanel* EventsPanel = nullptr;
  TQORFilterGroupBox* EventsGroupBox = nullptr;
  TQORDBGrid* EventsDBGrid = nullptr;
  TSplitter* Splitter1 = nullptr;
  TQORDBGrid* NextEventsDBGrid = nullptr;
  TPanel* BasedPanel = nullptr;
  TQORDBGrid* ChildDBGrid = nullptr;
  TMenuItem* AddSendersMI = nullptr;

  // The workflow administrator's card.
  bool DocAdminForm() const noexcept { return FDocAdminForm; }
  void SetDocAdminForm(bool Value) { FDocAdminForm = Value; }

  // The lists of the current showing (nil until shown, or when a grid has no such list).
  TDataSet* ObjTable() const;
  TDataSet* StatesTable() const;
  TDataSet* EventsTable() const;
  TDataSet* NextEventsTable() const;
  TDataSet* ChildTable() const;
  TQORDataSource* StateDS() const;
  TQORDataSource* EventsDS() const;
  TQORDataSource* NextEventsDS() const;
  TQORDataSource* ChildDS() const;
  bool Busy() const noexcept { return FBusy; }
  bool SelReceiv() const noexcept { return FSelReceiv; }
  // The operations panel shows its grids (the splitter is enabled).
  bool Expanded() const;
  int SavedHeight() const noexcept { return FSavedHeight; }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  // A card closed with a changed row asks whether to save it, not whether to close.
  bool ConfirmCancel() override;
  void NextStateBtnClick(TObject* Sender);
  void NextEventsDBGridDblClick(TObject* Sender);
  void WizCopyRecMIClick(TObject* Sender);
  void PopupMenuPopup(TObject* Sender);
  void AddSendersMIClick(TObject* Sender);
  virtual void CardPageControlChange(TObject* Sender);
  void CardPageControlChanging(TObject*, bool&) {}
  void CardPageControlMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void CardPageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  virtual void EventsAfterScroll(TDataSet* DataSet);
  void EventsAfterPost(TDataSet* DataSet);
  void EventsBeforeScroll(TDataSet*) {}
  // Keeps each resolution's answer stored before a post (the user's or the card's own), for
  // taking a refused transition's answer back.
  void EventsBeforePost(TDataSet* DataSet);

  bool DataReady() const;
  void FitEventsGrid();
  void CollapseOperPanel(TObject* Sender);
  void ExpandOperPanel();
  virtual void OpenActivePageData();
  void GoToNextState();
  void SendStateLetters(std::int32_t NextState);

 protected:
  // A slot pair taken from a grid's data source: both set only for a TQORDataSource with a dataset.
  struct TSlot {
    TWeakRef Source, DataSet;
    TQORDataSource* DS() const;
    TDataSet* Table() const;
    void Clear() { Source = TWeakRef(), DataSet = TWeakRef(); }
    void TakeFrom(TDataSource* Value);
  };
  static void TakeFromGrid(TSlot& Slot, TQORDBGrid* Grid);
  static void OpenSlotForClient(const TSlot& Slot, TComponent* Client);
  static void CloseSlotForClient(const TSlot& Slot, TComponent* Client);
  // Shows the panel of the active page only (the derived cards add theirs).
  virtual void ShowActivePagePanels();
  void PlacePanels();
  // With nothing shown in the client panel above (the stored card put nothing there), the
  // expanded operations panel takes the window's height above the buttons: no empty panel over
  // squeezed grids.
  void FillWindow();
  void Resize() override;
  bool FTabClicked = false;
  // The lists another window showed open, outside the client registrations, when this card joined
  // their data sources: open again after the card dropped its registrations at close.
  std::vector<TWeakRef> FHeldOutside;
  void JoinAsClient(TQORDataSource* Source);

 private:
  void AskAndGo(const std::string& Question);
  void TakeAnswerBack();
  void RefreshAfterFailure();
  bool ProposedRow() const;
  TSlot FObj, FStates, FEvents, FNextEvents, FChild;
  int FSavedHeight = 0;
  bool FSelReceiv = false;
  bool FBusy = false;
  bool FShowing = false;
  bool FDocAdminForm = false;
  bool FTakingBack = false;
  // The stored answer of each resolution posted since its last take-back, by the row's key.
  std::map<std::string, Variant> FStoredAnswers;
};

void InitQorWizCardFUnit();

}  // namespace qor
