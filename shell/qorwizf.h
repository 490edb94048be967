#pragma once
// Wizards: a step component (TWiz) owning modal step forms (TWizForm) that it walks with Back,
// Next and Cancel, offered to the user as an action on the hosting browser's tool bar; tyButton
// adds a script-driven button to a step.

#include <cstdint>
#include <exception>
#include <string>

#include "script/qorlib99.h"
#include "shell/qorutilf.h"

namespace qor {

class TObjDM;
class TObjectList;
class TShape;
class TSpeedButton;
class TWizForm;

// The message by which a step hides the cell editors of its grids.
constexpr std::uint32_t WM_HIDEGRIDEDITORS = 11075;

class TWiz : public TQORPack {
  QOR_CLASS(TWiz, TQORPack)
  explicit TWiz(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  std::string Hint() const;
  void SetHint(const std::string& Value);
  int ImageIndex() const;
  void SetImageIndex(int Value);
  std::string ShortCut() const;
  void SetShortCut(const std::string& Value);
  bool ShowCaption() const;
  void SetShowCaption(bool Value);
  TComponent* ClientModule() const noexcept { return FClientModule; }
  void SetClientModule(TComponent* Value);
  TAcceptEvent OnGetWizEnabled;
  bool OnlyForward = false;
  bool WizEnabled() { return GetWizEnabled(); }
  virtual bool GetWizEnabled();

  // The action that starts the wizard (moves to the first step form; nil once freed).
  TAction* StartAction() const noexcept { return FStartAction; }
  // What the host's action bar made for the start action (nil before the first step arrives).
  TObjectList* ActionItems() const noexcept { return FItems; }
  // The object data module told about the walk: ClientModule or its owner, when one is.
  TObjDM* ClientDM() const;

  // The start action's handler: the calling window is disabled while the wizard runs; what the
  // walk raised passes on to the action's execution once the window is back.
  void StartActionExecute(TObject* Sender);
  // The walk; answers 0 when nothing could be shown, "WizStart"'s positive result, else -1.
  std::int32_t AcceptIt(TYA* Args) override;

  // The first step form takes the start action and files it on the host's action bar.
  void PlaceStartAction(TWizForm* Form);

  // What a walk holds: the lists of every grid on its steps are the wizard's from the start of the
  // walk to its end. No row of theirs is posted before by the user's moves or keys (a move, a save
  // key, a click on another record), whether it was begun before the walk or inside a step, so
  // nothing reaches another user; a script's own Post is not held. How the walk ended decides,
  // in Walk alone, what becomes of them (TWalkEnd). A step that saves as the user works
  // (HoldsItsLists false) is left out.
  void HoldStepLists(TCustomForm* Step);
  // While the handlers of the last step's Next run they may post the held rows; the holds are
  // back once they return, whatever they did.
  void LetHeldRowsGo();
  void HoldRowsAgain();

  // How a walk ended. Confirmed: it moved on from its last step (that step's Next, a script or a
  // button closing it with mrYes, a plain form as the last step, mrOk on any step): the held rows
  // are let go as typed before "WizFinal". Unconfirmed ("Выход", the close box, Escape, Back from
  // the first step, any other result, a step freed, an exception, the wizard freed): they are
  // cancelled first. HandedOver: the next step is an MDI child, which the walk does not show
  // modally; the walk ends there and the rows go to that window as they stand, let go, not dropped.
  enum class TWalkEnd { Confirmed, Unconfirmed, HandedOver };

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ReapplyStepCaptions();
  std::int32_t Walk();
  // Ends the holds of a walk as End says; an unconfirmed walk leaves none of its rows behind.
  void SettleHeldRows(TWalkEnd End);
  std::vector<TWeakRef> FHeld;
  bool FHeldLetGo = false;
  TAction* FStartAction = nullptr;
  TObjectList* FItems = nullptr;
  TComponent* FClientModule = nullptr;
  // Set while the start action runs the walk: an error of the walk is kept here instead of being
  // shown by the step protocol, and raised again by the start handler.
  bool FPassErrors = false;
  std::exception_ptr FRunError;
};

class TWizForm : public TUtilForm {
  QOR_CLASS(TWizForm, TUtilForm)
  using TUtilForm::TUtilForm;
  // Once the form text is read: a form made with a wizard as owner becomes its step.
  void AfterConstruction() override;

  TSpeedButton* CancelSpeedBtn = nullptr;
  TSpeedButton* OkSpeedBtn = nullptr;
  TSpeedButton* BackBtn = nullptr;
  TSpeedButton* SelectBtn = nullptr;
  TShape* Shape1 = nullptr;
  TShape* Shape2 = nullptr;
  TShape* Shape3 = nullptr;
  TShape* Shape4 = nullptr;
  TAction* WizAction = nullptr;
  TMenuItem* WizCommitMI = nullptr;
  TMenuItem* WizRollbackMI = nullptr;
  TMenuItem* WizCommitDivMI = nullptr;

  bool ExitOnDelete = true;
  bool ExitOnEscape = true;
  bool LinksRequired = false;
  bool OnlyForward = false;
  bool SelectRootOnTrees = false;
  TNotifyEvent OnBackMIClick, OnNextMIClick, OnCancelMIClick, OnFormShow;
  TAcceptEvent OnGetWizEnabled;

  // The wizard of the step (published as "Parent").
  TWiz* Wiz() const noexcept { return FWiz; }
  // The next (prior) step of the wizard's list that is enabled and granted; nil when none.
  TForm* NextForm();
  TForm* PriorForm();
  const std::string& WizCaption() const noexcept { return FWizCaption; }
  void SetWizCaption(const std::string& Value);
  void ApplyWizCaption();
  bool WizEnabled() { return GetWizEnabled(); }
  // Whether the walk holds the lists of the step's grids until the user confirms its last step.
  virtual bool HoldsItsLists() const { return true; }

  virtual std::string GetScriptsCategory() { return "Сценарии"; }
  virtual bool GetWizEnabled();

  void FormShow(TObject* Sender) override;
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDeactivate(TObject*) {}
  void FormDestroy(TObject* Sender);
  void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void FormKeyPress(TObject*, std::string&) {}
  void FormShortCut(TWMKey&, bool&) {}
  void WizBackMIClick(TObject* Sender) override;
  void WizNextMIClick(TObject* Sender) override;
  void WizCancelMIClick(TObject* Sender) override;
  void WizActionExecute(TObject*) {}
  // A step form never gets a parent control: a wizard other than its own takes it as a step.
  void SetParentComponent(TComponent* Value) override;
  // The close box of a modal step asks as Cancel does.
  void NativeClose() override;

  // The form's data grids in editor mode write their open cell editor's text into its field.
  void FinishGridEditing();
  // Asked before Cancel or the close box ends the wizard: "Закрыть окно?".
  virtual bool ConfirmCancel();
  void HideGridEditors(TMessage& Msg);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // A neighbouring step that takes part in the walk, searching by Step (+1 or -1).
  TForm* Neighbour(int Step);
  TWiz* FWiz = nullptr;
  std::string FWizCaption;
};

// An extra button of a step form, run as a step when clicked.
class tyButton : public TY {
  QOR_CLASS(tyButton, TY)
  explicit tyButton(TComponent* AOwner) : TY(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value);
  std::string RequestText;
  std::string ShortCut() const { return {}; }
  void SetShortCut(const std::string&) {}

  TSpeedButton* Button() const noexcept;
  void SetParentComponent(TComponent* Value) override;
  void ButtonClick(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ApplyToButton();
  TComponent* FButton = nullptr;
  std::string FCaption, FHint;
};

// Whether the application's access list lets Component (checked under Ident) be seen.
bool WizGranted(TComponent* Component, const std::string& Ident);

void InitQorWizFUnit();

}  // namespace qor
