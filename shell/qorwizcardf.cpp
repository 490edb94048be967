/*
 * Runs a document card: it shows the resolutions of a state and the rows for the next one, and
 * carries out the move to that state. FormShow finds the datasets through the grids and their
 * masters, keeps them in weak slots and joins their sources as a client; closing leaves them
 * again. A posted resolution passes EventsBeforePost and EventsAfterPost, which asks the user and
 * calls GoToNextState or TakeAnswerBack. FBusy and FShowing quiet the dataset handlers while the
 * card itself moves or posts rows.
 */
#include "shell/qorwizcardf.h"

#include <algorithm>

#include "controls/qordbgrids.h"
#include "controls/qorgroupbox.h"
#include "controls/qorpanels.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "data/qordatasource.h"
#include "data/qordblists.h"
#include "data/qordbparams.h"
#include "data/qordocblobs.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/rtl/datetime.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/extctrls.h"
#include "script/qorlib99.h"
#include "script/qorroutines.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"
#include "shell/qormdm.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// The server calls

bool CardTestViewDoc(const Variant& BaseID) {
  // A missing dataset or an empty answer counts as viewed, so in doubt FormShow does not ask for
  // an acknowledgement.
  TAutoFree<TDataSet> sp(CreateSelectProcDataSet(nullptr));
  if (!sp) return true;
  SetDataSetListID(sp.get(), "QOR");
  SetProcName(sp.get(), "FP_TESTVIEWDOC");
  SetDataSetProcParams(sp.get(), ":BASEID");
  SetProcQueryText(sp.get());
  SetDataParamValue(sp.get(), "BASEID", BaseID, ftInteger);
  sp->Open();
  const bool viewed = sp->IsEmpty() || FieldAsBoolean(sp->FieldByName("VIEWFLAG"), false);
  sp->Close();
  return viewed;
}

void CardSetViewFlag(const Variant& BaseID) {
  TAutoFree<TDataSet> q(CreateQueryDataSet(nullptr));
  if (!q) return;
  SetDataSetListID(q.get(), "QOR");
  SetQuerySQL(q.get(), "EXEC FP_SETVIEWFLAG :BASEID");
  SetDataParamValue(q.get(), "BASEID", BaseID, ftInteger);
  IPtr<ITrnAutoSave> guard;
  BeginTrnAutoSave(q.get(), guard);
  // EndTrnAutoSave is reached only if the call did not throw; otherwise the guard is just released
  // on the way out.
  ExecQuerySQL(q.get());
  EndTrnAutoSave(guard);
}

void CardEventsCreate(const Variant& BaseID, const Variant& StateTypeID, const Variant& DocTypeID, TDataSet* NextEvents) {
  TAutoFree<TDataSet> q(CreateQueryDataSet(nullptr));
  if (!q) return;
  SetDataSetListID(q.get(), "QOR");
  SetQuerySQL(q.get(), "EXEC FP_CARDEVENTS_CREATE :BASEID, :STATETYPEID, :DOCTYPEID");
  SetDataParamValue(q.get(), "BASEID", BaseID, ftInteger);
  SetDataParamValue(q.get(), "STATETYPEID", StateTypeID, ftInteger);
  SetDataParamValue(q.get(), "DOCTYPEID", DocTypeID, ftInteger);
  IPtr<ITrnAutoSave> guard;
  BeginTrnAutoSave(q.get(), guard);
  IPtr<ITableDesc> desc;
  // The list is marked as modified inside the same unit of work and before the call that creates
  // its rows; a null NextEvents or one without a table description is passed over.
  if (NextEvents && GetIntfEx(NextEvents, desc)) desc->SetModified(true);
  ExecQuerySQL(q.get());
  EndTrnAutoSave(guard);
}

std::string CardLetterTemplate(std::int32_t DocTypeID) {
  TAutoFree<TDataSet> sp(CreateSelectProcDataSet(nullptr));
  if (!sp) return {};
  SetDataSetListID(sp.get(), "QOR");
  SetProcName(sp.get(), "FP_DOCUMENTS");
  SetDataSetProcParams(sp.get(), ":DOCTYPEID, -508205");
  SetProcQueryText(sp.get());
  SetDataParamValue(sp.get(), "DOCTYPEID", DocTypeID, ftInteger);
  sp->Open();
  // The text is copied out before Close, since the field belongs to the open row. No row gives an
  // empty template.
  std::string text = sp->IsEmpty() ? std::string() : ReadBlobText(sp->FieldByName("IMAGE"));
  sp->Close();
  return text;
}

// ---------------------------------------------------------------------------------------------
// Slots

TQORDataSource* TWizCardForm::TSlot::DS() const { return static_cast<TQORDataSource*>(static_cast<TObject*>(Source.Get())); }
// The unchecked casts hold only because TakeFrom and FormShow put nothing but a dataset into this
// reference. Once the dataset is freed the result is null, so callers ask again instead of keeping
// the pointer across calls that may free it.
TDataSet* TWizCardForm::TSlot::Table() const { return static_cast<TDataSet*>(static_cast<TObject*>(DataSet.Get())); }

void TWizCardForm::TSlot::TakeFrom(TDataSource* Value) {
  // Clearing first means that a grid without a usable source leaves the slot empty and not
  // pointing at the dataset of an earlier showing.
  Clear();
  auto* ds = Cast<TQORDataSource>(Value);
  if (!ds || !ds->DataSet()) return;
  Source = TWeakRef(ds);
  DataSet = TWeakRef(ds->DataSet());
}

void TWizCardForm::TakeFromGrid(TSlot& Slot, TQORDBGrid* Grid) { Slot.TakeFrom(Grid ? Grid->DataSource() : nullptr); }

void TWizCardForm::OpenSlotForClient(const TSlot& Slot, TComponent* Client) {
  // A dataset that is already active is passed over, without registering the client; FormShow
  // makes up for that with JoinAsClient.
  if (Slot.Table() && !Slot.Table()->Active()) TQORDataSource::OpenForClient(Slot.DS(), Client);
}

void TWizCardForm::CloseSlotForClient(const TSlot& Slot, TComponent* Client) {
  if (TQORDataSource* ds = Slot.DS()) TQORDataSource::CloseForClient(ds, Client);
}

TDataSet* TWizCardForm::ObjTable() const { return FObj.Table(); }
TDataSet* TWizCardForm::StatesTable() const { return FStates.Table(); }
TDataSet* TWizCardForm::EventsTable() const { return FEvents.Table(); }
TDataSet* TWizCardForm::NextEventsTable() const { return FNextEvents.Table(); }
TDataSet* TWizCardForm::ChildTable() const { return FChild.Table(); }
TQORDataSource* TWizCardForm::StateDS() const { return FStates.DS(); }
TQORDataSource* TWizCardForm::EventsDS() const { return FEvents.DS(); }
TQORDataSource* TWizCardForm::NextEventsDS() const { return FNextEvents.DS(); }
TQORDataSource* TWizCardForm::ChildDS() const { return FChild.DS(); }

// ---------------------------------------------------------------------------------------------
// TWizCardForm

void TWizCardForm::AfterConstruction() {
  TWizForm::AfterConstruction();
  if (EventsDBGrid) {
    EventsDBGrid->NullIsFalse = false;
    EventsDBGrid->SetHiddenFields("SENDER_NAME");
    EventsDBGrid->SetReadOnlyFields("*;EVENT_NAME;SENDER_NAME");
  }
  if (NextEventsDBGrid) {
    NextEventsDBGrid->NullIsFalse = false;
    NextEventsDBGrid->SetReadOnlyFields("*;EVENT_NAME;SENDER_NAME");
  }
}

void TWizCardForm::BeforeDestruction() {
  // A card freed while shown lets its lists go.
  CloseSlotForClient(FNextEvents, this);
  CloseSlotForClient(FEvents, this);
  CloseSlotForClient(FStates, this);
  CloseSlotForClient(FChild, this);
  TWizForm::BeforeDestruction();
}

void TWizCardForm::FormCreate(TObject* Sender) {
  TRootForm::FormCreate(Sender);
  // Starting with no page lets FormShow recognise the first showing and choose the resolutions
  // page itself.
  if (CardPageControl) CardPageControl->SetActivePage(nullptr);
}

// The splitter's enabled state is the only record of whether the lower half is open, so whoever
// changes it changes what FillWindow and the tab clicks do. Without a splitter the card counts as
// folded.
bool TWizCardForm::Expanded() const { return EventsSplitter && EventsSplitter->Enabled(); }

bool TWizCardForm::DataReady() const {
  // The transition and the handlers read fields from these four datasets without further checks,
  // so one closed or missing dataset is enough to hold them back.
  for (TDataSet* ds : {EventsTable(), NextEventsTable(), StatesTable(), ObjTable()})
    if (!ds || !ds->Active()) return false;
  return true;
}

void TWizCardForm::FitEventsGrid() {
  // Multiplying first keeps the integer division from yielding zero: a box 1000 wide gives the
  // grid 600.
  if (EventsDBGrid && EventsGroupBox) EventsDBGrid->SetWidth(EventsGroupBox->Width() * 3 / 5);
}

void TWizCardForm::PlacePanels() {
  if (!OperPanel || !EventsSplitter) return;
  // The tops are derived one from the other, so the order counts: a splitter at 300 with height 3
  // puts the panel at 303, and a panel height of 200 puts the buttons at 503.
  OperPanel->SetTop(EventsSplitter->Top() + EventsSplitter->Height());
  if (ButtomPanel) ButtomPanel->SetTop(OperPanel->Top() + OperPanel->Height());
}

void TWizCardForm::FillWindow() {
  if (!OperPanel || !ClientPanel || !Expanded() || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying))
    return;
  // One visible control in the client area is enough to leave the heights alone; the lower half
  // grows only into an empty area.
  for (int i = 0; i < ClientPanel->ControlCount(); ++i)
    if (ClientPanel->Controls(i)->Visible()) return;
  int others = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == ClientPanel || c == OperPanel || !c->Visible()) continue;
    // Just the strips that take up height are counted: with a client height of 600 and strips of
    // 28 and 40, the panel gets 532.
    if (c->Align() == alTop || c->Align() == alBottom) others += c->Height();
  }
  const int height = ClientHeight() - others;
  // 28 is the folded height, so a window too small to give more is left as it is, and an unchanged
  // height is not set again.
  if (height > 28 && height != OperPanel->Height()) OperPanel->SetHeight(height);
  PlacePanels();
}

void TWizCardForm::Resize() {
  TWizForm::Resize();
  FillWindow();
}

void TWizCardForm::CollapseOperPanel(TObject*) {
  // A second call must not get past here, or it would save the folded height of 28 as the one to
  // restore.
  if (!Expanded()) return;
  // Disabled before the height changes: from here on Expanded is false, so a resize raised by the
  // change makes FillWindow return at once.
  EventsSplitter->SetEnabled(false);
  if (AllGridsPanel) AllGridsPanel->SetVisible(false);
  if (OperPanel) {
    FSavedHeight = OperPanel->Height();
    OperPanel->SetHeight(28);
  }
  PlacePanels();
  // Pending messages are handled before this returns, so other handlers of the form may have run
  // by the time the caller goes on.
  if (Application) Application->ProcessMessages();
}

void TWizCardForm::ExpandOperPanel() {
  // Zero means that no height was saved yet; the panel then keeps the one it has.
  if (OperPanel && FSavedHeight > 0) OperPanel->SetHeight(FSavedHeight);
  if (EventsSplitter) EventsSplitter->SetEnabled(true);
  if (AllGridsPanel) AllGridsPanel->SetVisible(true);
  PlacePanels();
  FillWindow();
}

void TWizCardForm::OpenActivePageData() {
  TTabSheet* page = CardPageControl ? CardPageControl->ActivePage() : nullptr;
  if (!page) return;
  // Only the lists of the page in view are opened; those of the other page wait until it is
  // chosen.
  if (page == EventsTabSheet) {
    OpenSlotForClient(FEvents, this);
    OpenSlotForClient(FNextEvents, this);
  } else if (page == BasedTabSheet) {
    OpenSlotForClient(FChild, this);
  }
}

void TWizCardForm::ShowActivePagePanels() {
  TTabSheet* page = CardPageControl ? CardPageControl->ActivePage() : nullptr;
  if (EventsPanel) EventsPanel->SetVisible(page && page == EventsTabSheet);
  if (BasedPanel) BasedPanel->SetVisible(page && page == BasedTabSheet);
}

void TWizCardForm::CardPageControlChange(TObject*) {
  ShowActivePagePanels();
  OpenActivePageData();
  // Changing the tab of a folded card also unfolds it, at the height saved by CollapseOperPanel.
  if (!Expanded()) ExpandOperPanel();
  PlacePanels();
  // The mark set by the mouse press is removed, so a release that follows a tab change does not
  // fold the card just shown. A press on the open tab changes no page, keeps the mark and toggles
  // the panel.
  FTabClicked = false;
}

void TWizCardForm::CardPageControlMouseDown(TObject*, TMouseButton, TShiftState, int, int) { FTabClicked = true; }

void TWizCardForm::CardPageControlMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (!FTabClicked) return;
  if (Expanded()) {
    CollapseOperPanel(this);
    return;
  }
  ExpandOperPanel();
  // Lists that were not opened while the card was folded are opened now; those already active are
  // passed over.
  if (Expanded()) OpenActivePageData();
}

void TWizCardForm::FormShow(TObject* Sender) {
  // The form may be gone after the base class's showing or after the question further down; the
  // weak reference tells, and no member may be touched once it is empty.
  TWeakRef self(this);
  TWizForm::FormShow(Sender);
  if (!self.Get()) return;
  // While this is set EventsAfterScroll does nothing. The local object resets it on every return
  // and on an exception, provided the form still exists.
  FShowing = true;
  struct TShowing {
    TWizCardForm* F;
    TWeakRef Self;
    ~TShowing() {
      if (Self.Get()) F->FShowing = false;
    }
  } showing{this, self};
  FBusy = false;
  FitEventsGrid();
  if (EventsPanel) EventsPanel->SetAlign(alClient);
  if (BasedPanel) BasedPanel->SetAlign(alClient);
  for (TSlot* s : {&FObj, &FStates, &FEvents, &FNextEvents, &FChild}) s->Clear();
  if (EventsSplitter) EventsSplitter->OnDblClick = TNotifyEvent(MethodOf(this, "CollapseOperPanel"));
  // Zero holds until the first fold, so only the first showing passes here. It saves the designed
  // height, which opening the first page below then restores.
  if (FSavedHeight == 0) CollapseOperPanel(this);

  TakeFromGrid(FChild, ChildDBGrid);
  TakeFromGrid(FEvents, EventsDBGrid);
  TakeFromGrid(FNextEvents, NextEventsDBGrid);
  // The masters are found by going upwards: the resolutions' master source gives the states, and
  // the states' master gives the document.
  FStates.TakeFrom(GetDataSetDataSource(EventsTable()));
  // The document's slot gets a dataset but no source, so the card never registers with it and
  // never closes it.
  if (TDataSource* master = GetDataSetDataSource(StatesTable()); master && master->DataSet())
    FObj.DataSet = TWeakRef(master->DataSet());
  TDataSet* states = StatesTable();
  TDataSet* events = EventsTable();
  // OpenSlotForClient passes over active datasets; closing the dependent lists here makes sure
  // they are opened anew under the states.
  if (states && !states->Active()) {
    if (events) events->Close();
    if (TDataSet* next = NextEventsTable()) next->Close();
  }
  FHeldOutside.clear();
  JoinAsClient(StateDS());
  // Moves to the row whose ID equals the BASEID of the row the list stands on, so that the fields
  // read below come from that row.
  if (states && states->Active()) states->Locate("ID", states->FieldByName("BASEID")->Value(), {});
  FSelReceiv = states && states->Active() && FieldAsString(states->FieldByName("SELRECEIV")) == "T";
  if (NextEventsDBGrid) NextEventsDBGrid->SetReadOnly(!FSelReceiv);
  // The handlers work as a set: BeforePost keeps the stored answer, AfterPost asks about the
  // transition, and a refusal puts the kept answer back.
  if (events) {
    events->BeforeScroll = BindDataSetNotify<&TWizCardForm::EventsBeforeScroll>(this);
    events->AfterScroll = BindDataSetNotify<&TWizCardForm::EventsAfterScroll>(this);
    events->AfterPost = BindDataSetNotify<&TWizCardForm::EventsAfterPost>(this);
    events->BeforePost = BindDataSetNotify<&TWizCardForm::EventsBeforePost>(this);
  }
  // The card opens on its first page with its grids filled: with no page chosen the grids' half
  // stayed an empty panel until a tab was clicked.
  if (CardPageControl && EventsTabSheet && !CardPageControl->ActivePage()) {
    CardPageControl->SetActivePage(EventsTabSheet);
    // Called directly to show the page's panel, open its lists and unfold the half that was folded
    // above.
    CardPageControlChange(CardPageControl);
  } else if (Expanded()) {
    OpenActivePageData();
  }
  // Lists that were active already were passed over when the page was opened; joining here
  // registers the card with them as well.
  JoinAsClient(EventsDS());
  JoinAsClient(NextEventsDS());
  UpdateActions();

  // The acknowledgement of reading, when the settings ask for it.
  IPtr<IrParams> params = RootEnv ? RootEnv->Params : nullptr;
  // Any value other than "0" switches the question on; a missing setting reads as "0" and leaves
  // it off.
  if (states && states->Active() && params && params->ReadString("Confirm", "OpenCardEvent", "0") != "0") {
    const Variant baseid = states->FieldByName("BASEID")->Value();
    if (!CardTestViewDoc(baseid) && AskYesNo(OpenCardQuestion) == IDYES) {
      CardSetViewFlag(baseid);
      if (!self.Get()) return;
      // The slot is asked again instead of using the earlier pointer, because the list may have
      // gone during the question and the call.
      if (TDataSet* ev = EventsTable()) RefreshDataSet(ev);
    }
  }
  if (!self.Get()) return;
  FitEventsGrid();
  if (FDocAdminForm) {
    if (EventsDBGrid) EventsDBGrid->SetReadOnly(true);
    if (NextStateBtn) NextStateBtn->SetVisible(true);
    // The cream name on a dark ground: on the strip's light grey it cannot be read.
    if (NextStatePanel) NextStatePanel->SetColor(clTeal);
    // NextStateBtnClick puts this caption into its question, so it has to name the state the
    // document would move to.
    if (NextStatePanel) NextStatePanel->SetCaption(events && events->Active() ? FieldAsString(events->FieldByName("NEXTSTATENAME")) : "");
  }
}

void TWizCardForm::JoinAsClient(TQORDataSource* Source) {
  if (!Source) return;
  // Open with no client: the document's states frame opened it as it showed, and shows it still.
  if (TDataSet* ds = Source->DataSet(); ds && ds->Active() && Source->ClientCount() == 0)
    FHeldOutside.emplace_back(ds);
  // Comes after the test above, which looks for a count of zero; joining first would hide that the
  // list was opened by someone else.
  Source->AddClient(this);
}

// False keeps the card open. Changed rows are settled by their own question, and the base class is
// asked only when there are none.
bool TWizCardForm::ConfirmCancel() {
  FinishGridEditing();
  // Да posts the rows (the server saves them with automatic saving, the commit with manual),
  // Нет cancels them; either way the card then closes as its Cancel does.
  if (TMainDM::HasChangedRows(this)) return TMainDM::AskAndPostRows(this, false) != mrCancel;
  return TWizForm::ConfirmCancel();
}

void TWizCardForm::FormClose(TObject* Sender, TCloseAction& Action) {
  TWizForm::FormClose(Sender, Action);
  // The resolutions are let go before the states, their master, in the same order as in
  // BeforeDestruction.
  CloseSlotForClient(FNextEvents, this);
  CloseSlotForClient(FEvents, this);
  CloseSlotForClient(FStates, this);
  CloseSlotForClient(FChild, this);
  // The last registration closed what the frame beside the tree shows; it reads it again (after a
  // transition, with the new state), masters first.
  std::vector<TWeakRef> held;
  // The member is emptied before anything is opened, so a showing that starts meanwhile begins
  // with its own list.
  held.swap(FHeldOutside);
  // The entries stand in the order of the JoinAsClient calls in FormShow, states before both
  // resolution lists, which is what puts masters first. Datasets freed since then are skipped.
  for (const TWeakRef& r : held)
    if (auto* ds = static_cast<TDataSet*>(static_cast<TObject*>(r.Get())); ds && !ds->Active()) ds->Open();
}

void TWizCardForm::EventsAfterScroll(TDataSet*) {
  if (FBusy || FShowing || !DataReady()) return;
  FBusy = true;
  try {
    FitEventsGrid();
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
}

void TWizCardForm::EventsAfterPost(TDataSet*) {
  // The walk in NextEventsDBGridDblClick and the post in TakeAnswerBack run with FBusy set, so
  // their posts raise no question here.
  if (!DataReady() || FBusy) return;
  TDataSet* next = NextEventsTable();
  // An edit still open in the second list is stored first, so that the transition does not leave
  // it behind.
  if (next->State() == dsEdit || next->State() == dsInsert) next->Post();
  TDataSet* events = EventsTable();
  // Zero means that the answers so far lead to no state, so there is nothing to ask.
  if (FieldAsInteger(events->FieldByName("NEXTSTATE")) == 0) return;
  const std::string name = FieldAsString(events->FieldByName("NEXTSTATENAME"));
  const bool admin = FieldAsString(StatesTable()->FieldByName("GOTOADMIN")) == "T";
  std::string question = admin ? AdminStateQuestion : NextStateQuestion;
  // Both question texts must contain %s: without it find returns npos and replace throws.
  question.replace(question.find("%s"), 2, name);
  if (AskYesNo(question) == IDYES) GoToNextState();
  else TakeAnswerBack();
}

namespace {

// A resolution row's identity across the re-read that follows every post.
std::string ResolutionKey(TDataSet* Events) {
  // Without an ID column the row number stands in, which identifies a row only while the order of
  // the rows stays the same.
  TField* id = Events->FindField("ID");
  return id ? VarToStr(id->Value()) : std::to_string(Events->RecNo());
}

}  // namespace

void TWizCardForm::EventsBeforePost(TDataSet* DataSet) {
  // The double click's walk posts while busy: its rows are kept as well. The take-back's own post
  // is not an answer to keep.
  if (!DataSet || FTakingBack) return;
  // EVTID is the answer as last read, ETYPEID the one being posted. For row 7 with EVTID 3 and a
  // new ETYPEID of 5, the map keeps 3 under "7"; a later post of the row replaces the entry.
  FStoredAnswers.insert_or_assign(ResolutionKey(DataSet), DataSet->FieldByName("EVTID")->Value());
}

void TWizCardForm::TakeAnswerBack() {
  TDataSet* events = EventsTable();
  if (!events) return;
  // The answer stored before the posts: the list reads the row back after each, EVTID included.
  // A row the card did not post still holds its stored answer.
  const std::string key = ResolutionKey(events);
  auto kept = FStoredAnswers.find(key);
  const Variant stored = kept != FStoredAnswers.end() ? kept->second : events->FieldByName("EVTID")->Value();
  events->Edit();
  // In that example the row goes back to 3. A row that had no answer before gets null, not zero.
  events->FieldByName("ETYPEID")->SetValue(stored.IsNull() || stored.IsEmpty() ? Null() : Variant(stored.AsInteger()));
  events->FieldByName("ADATE")->Clear();
  // Two flags are needed for the post: FBusy keeps EventsAfterPost from asking again, and
  // FTakingBack keeps EventsBeforePost from replacing the kept answer.
  FBusy = true;
  FTakingBack = true;
  try {
    events->Post();
  } catch (...) {
    FBusy = false;
    FTakingBack = false;
    throw;
  }
  FBusy = false;
  FTakingBack = false;
  // Reached only after a successful post; if the post fails, the kept answer remains for another
  // attempt.
  FStoredAnswers.erase(key);
}

void TWizCardForm::NextStateBtnClick(TObject*) {
  std::string question = NextStateQuestion;
  question.replace(question.find("%s"), 2, NextStatePanel ? NextStatePanel->Caption() : std::string());
  // A refusal changes nothing here, since no answer was posted to bring up the question.
  if (AskYesNo(question) == IDYES) GoToNextState();
}

void TWizCardForm::RefreshAfterFailure() {
  // The order runs from the document down, so that each list is read again under a master already
  // refreshed.
  for (TDataSet* ds : {ObjTable(), StatesTable(), EventsTable(), NextEventsTable()}) {
    if (!ds || !ds->Active()) continue;
    // An edit or a half-made new state row is dropped first, so the refresh starts from browsing
    // rows.
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
    try {
      RefreshDataSet(ds);
    } catch (...) {
      // The transition's own error is the one the user sees.
    }
  }
}

void TWizCardForm::GoToNextState() {
  if (!DataReady()) return;
  TDataSet* states = StatesTable();
  TDataSet* events = EventsTable();
  TDataSet* obj = ObjTable();
  TWeakRef self(this);
  // A state flagged GOTOADMIN is left only from the administrator's card; an ordinary card then
  // just re-reads the document and closes without changing the state.
  if (FieldAsString(states->FieldByName("GOTOADMIN")) != "T" || FDocAdminForm) {
    // One unit of work: a refusal anywhere undoes everything the transition did on the server.
    IPtr<ITrnAutoSave> guard;
    BeginTrnAutoSave(states, guard);
    try {
      // Read before the insert: the resolutions follow the states and empty on the new row.
      const Variant next = events->FieldByName("NEXTSTATE")->Value();
      // Kept as a number too, because the letters are chosen by comparing it with NEWSTATE.
      const std::int32_t nextState = FieldAsInteger(events->FieldByName("NEXTSTATE"));
      // The ID of the state being left, needed to find that row again once the new one has been
      // posted.
      const Variant id = states->FieldByName("ID")->Value();
      states->Insert();
      states->FieldByName("TYPEID")->SetValue(next);
      states->Post();
      states->First();
      // Going back to the old row does two things: its own NOTIFYMAIL decides about letters, and
      // the lists under the states show its resolutions again, which the letters are built from.
      if (states->Locate("ID", id, {}) && FieldAsString(states->FieldByName("NOTIFYMAIL")) == "T")
        SendStateLetters(nextState);
      ClearField(obj->FindField("NEXTSTATE"));
      PostDataSet(obj);
      EndTrnAutoSave(guard);
    } catch (...) {
      // Let go before the refresh, so that the datasets are read after the undo and not in the
      // middle of the failed unit of work.
      guard = nullptr;
      if (self.Get()) RefreshAfterFailure();
      throw;
    }
    Close();
  } else {
    RefreshDataSet(obj);
    Close();
  }
  // Both branches arrive here, but a failed transition does not. No member is used after Close,
  // only the global environment.
  if (RootEnv && RootEnv->TrnCtrl) RootEnv->TrnCtrl->Commit();
}

void TWizCardForm::SendStateLetters(std::int32_t NextState) {
  TDataSet* obj = ObjTable();
  TDataSet* next = NextEventsTable();
  if (!obj || !next) return;
  const std::string templ = CardLetterTemplate(FieldAsInteger(obj->FieldByName("DOCTYPEID")));
  TAutoFree<TDataSet> letters(CreateSPListDataSet(nullptr));
  TAutoFree<TDataSet> copy(CreateSPListDataSet(nullptr));
  if (!letters || !copy) return;
  SetDataSetListID(letters.get(), "письмо");
  if (TListDesc* list = GetDescList() ? GetDescList()->FindListDesc("письмо") : nullptr)
    SetProcParams(letters.get(), list->Params());
  letters->Open();
  // A second dataset runs the same procedure text under the same master, so the answers can be
  // collected without moving the list behind the grid.
  SetDataSetListID(copy.get(), "карточка_резолюции_с");
  SetProcText(copy.get(), GetProcText(next));
  SetMasterSource(copy.get(), GetDataSetDataSource(next), false);
  // The master's current state row, whatever the list made of its parameters before.
  FillParamsFromMasterFields(copy.get());
  copy->Open();

  TLetterValues v;
  v.DocID = FieldAsString(obj->FieldByName("ID"));
  v.DocTypeID = FieldAsString(obj->FieldByName("DOCTYPEID"));
  v.RootID = FieldAsString(obj->FieldByName("ROOTID"));
  TField* date = obj->FieldByName("DOCDATE");
  v.DocDate = date->IsNull() ? std::string() : FormatDateTime("dd.mm.yyyy", date->AsDateTime());
  // The answers are gathered completely before the first letter, because every letter carries the
  // whole list. Only rows with ID 0 go in, the same mark ProposedRow tests.
  for (copy->First(); !copy->Eof(); copy->Next())
    if (FieldAsInteger(copy->FieldByName("ID")) == 0)
      v.Answers.emplace_back(FieldAsString(copy->FieldByName("EVTID")), FieldAsString(copy->FieldByName("JOBNAME")));

  IPtr<IInterface> controls;
  for (next->First(); !next->Eof(); next->Next()) {
    // For state 12, rows with NEWSTATE 12, 12 and 15 of which the second has no EMAIL yield one
    // letter, to the first.
    if (FieldAsInteger(next->FieldByName("NEWSTATE")) != NextState) continue;
    const std::string email = FieldAsString(next->FieldByName("EMAIL"));
    if (email.empty()) continue;
    // The document's values and the answers in v are shared by all letters; just these four are
    // overwritten for each recipient, so none may be left out.
    v.Name1 = FieldAsString(next->FieldByName("Name1"));
    v.Name2 = FieldAsString(next->FieldByName("Name2"));
    v.Name3 = FieldAsString(next->FieldByName("Name3"));
    v.TypeID = FieldAsString(next->FieldByName("TYPEID"));
    letters->Insert();
    letters->FieldByName("RECIPIENT")->SetAsString(email);
    letters->FieldByName("LETTERTEXT")->SetAsString(BuildLetterText(templ, v));
    letters->Post();
  }
}

bool TWizCardForm::ProposedRow() const {
  TDataSet* next = NextEventsTable();
  // An ID of 0 marks a row that is offered but not stored; the double click and the menu depend on
  // that.
  return next && next->Active() && !next->IsEmpty() && FieldAsInteger(next->FieldByName("ID")) == 0;
}

void TWizCardForm::NextEventsDBGridDblClick(TObject*) {
  TDataSet* next = NextEventsTable();
  TDataSet* events = EventsTable();
  if (!ProposedRow() || !events) return;
  std::string job = FieldAsString(next->FieldByName("JOBNAME"));
  // Only the first word is compared: "Clerk north" becomes "Clerk". Without a space find returns
  // npos and the whole text remains.
  job = job.substr(0, job.find(' '));
  TField* lookup = events->FieldByName("EVENT_NAME");
  TDataSet* l = lookup->LookupDataSet();
  if (!l) return;
  l->Open();
  // Every post below would otherwise raise the transition question; it is asked once, after the
  // walk.
  FBusy = true;
  try {
    events->First();
    while (!events->Eof()) {
      // The choices depend on the row, so the lookup is given this row's values and read again
      // before it is searched.
      SetQueryParamValue(l, "CEVTID", events->FieldByName("ETYPEID")->Value(), ftInteger);
      SetQueryParamValue(l, "DOCTYPEID", events->FieldByName("DOCTYPEID")->Value(), ftInteger);
      SetQueryParamValue(l, "STATETYPEID", events->FieldByName("STATETYPEID")->Value(), ftInteger);
      SetQueryParamValue(l, "SENDER", events->FieldByName("SENDER")->Value(), ftInteger);
      RefreshDataSet(l);
      for (l->First(); !l->Eof(); l->Next()) {
        const std::string name = FieldAsString(l->FieldByName("EVENTNAME"));
        if (name.substr(0, name.find(' ')) != job) continue;
        events->Edit();
        events->FieldByName("ETYPEID")->SetValue(FieldAsInteger(l->FieldByName("EVTID")));
        events->Post();
        // The first matching choice wins. A row without a match keeps its answer.
        break;
      }
      events->Next();
    }
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
  // Called by hand in place of the calls held back during the walk; FBusy must be false by now, or
  // it would return at once.
  EventsAfterPost(events);
}

void TWizCardForm::PopupMenuPopup(TObject*) {
  const bool onNext = NextEventsDBGrid && ActiveControl() == NextEventsDBGrid;
  TDataSet* next = NextEventsTable();
  const bool stored = onNext && next && next->Active() && !next->IsEmpty() && FieldAsInteger(next->FieldByName("ID")) != 0;
  // Copying is offered just for a stored row of the second grid; with the focus elsewhere the
  // action is disabled.
  if (CopyRecAction) CopyRecAction->SetEnabled(stored);
  if (AddSendersMI) AddSendersMI->SetVisible(onNext && ProposedRow() && !next->Eof());
}

void TWizCardForm::WizCopyRecMIClick(TObject* Sender) {
  TDataSet* next = NextEventsTable();
  // The menu's test is repeated, since that one runs only as the menu opens; a proposed row or
  // another grid makes the click do nothing.
  if (NextEventsDBGrid && ActiveControl() == NextEventsDBGrid && next && next->Active() && !next->IsEmpty() &&
      FieldAsInteger(next->FieldByName("ID")) != 0)
    TWizForm::WizCopyRecMIClick(Sender);
}

void TWizCardForm::AddSendersMIClick(TObject*) {
  TDataSet* states = StatesTable();
  TDataSet* next = NextEventsTable();
  if (!states || !next) return;
  CardEventsCreate(states->FieldByName("BASEID")->Value(), next->FieldByName("STATETYPEID")->Value(),
                   next->FieldByName("DOCTYPEID")->Value(), next);
  // The rows are created on the server, so the list shows them only after being read again.
  RefreshDataSet(next);
}

// ---------------------------------------------------------------------------------------------

void InitQorWizCardFUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  // These names are what the form text and MethodOf look up; FormShow, for one, binds
  // "CollapseOperPanel" by its string, so a renamed entry has to change in both places.
  DefineClass<TWizCardForm>()
      .Field("NextStateBtn", &TWizCardForm::NextStateBtn)
      .Field("NextStatePanel", &TWizCardForm::NextStatePanel)
      .Field("EventsSplitter", &TWizCardForm::EventsSplitter)
      .Field("OperPanel", &TWizCardForm::OperPanel)
      .Field("CardPageControl", &TWizCardForm::CardPageControl)
      .Field("EventsTabSheet", &TWizCardForm::EventsTabSheet)
      .Field("BasedTabSheet", &TWizCardForm::BasedTabSheet)
      .Field("AllGridsPanel", &TWizCardForm::AllGridsPanel)
      .Field("EventsPanel", &TWizCardForm::EventsPanel)
      .Field("EventsGroupBox", &TWizCardForm::EventsGroupBox)
      .Field("EventsDBGrid", &TWizCardForm::EventsDBGrid)
      .Field("Splitter1", &TWizCardForm::Splitter1)
      .Field("NextEventsDBGrid", &TWizCardForm::NextEventsDBGrid)
      .Field("BasedPanel", &TWizCardForm::BasedPanel)
      .Field("ChildDBGrid", &TWizCardForm::ChildDBGrid)
      .Field("AddSendersMI", &TWizCardForm::AddSendersMI)
      .Prop("DocAdminForm", &TWizCardForm::DocAdminForm, &TWizCardForm::SetDocAdminForm)
      .Method("FormCreate", &TWizCardForm::FormCreate)
      .Method("FormShow", &TWizCardForm::FormShow)
      .Method("FormClose", &TWizCardForm::FormClose)
      .Method("NextStateBtnClick", &TWizCardForm::NextStateBtnClick)
      .Method("NextEventsDBGridDblClick", &TWizCardForm::NextEventsDBGridDblClick)
      .Method("WizCopyRecMIClick", &TWizCardForm::WizCopyRecMIClick)
      .Method("PopupMenuPopup", &TWizCardForm::PopupMenuPopup)
      .Method("AddSendersMIClick", &TWizCardForm::AddSendersMIClick)
      .Method("CardPageControlChange", &TWizCardForm::CardPageControlChange)
      .Method("CardPageControlChanging", &TWizCardForm::CardPageControlChanging)
      .Method("CardPageControlMouseDown", &TWizCardForm::CardPageControlMouseDown)
      .Method("CardPageControlMouseUp", &TWizCardForm::CardPageControlMouseUp)
      .Method("CollapseOperPanel", &TWizCardForm::CollapseOperPanel);
  RegisterFormText(TWizCardForm::StaticClass(), shellres::qorwizcardf);
  RegisterRootClasses({TWizCardForm::StaticClass()});
}

}  // namespace qor
