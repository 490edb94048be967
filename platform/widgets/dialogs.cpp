/*
 * Builds message boxes and input prompts in code as ordinary forms and runs them modally. A
 * message passes through one builder, which makes a label and a button for each requested kind,
 * and then through a layout step that measures the text and sizes the window around it. The modal
 * runner takes the finished form over, shows it, frees it whether or not showing throws, and
 * returns the modal result. The flag-driven message box translates its flags into the same button
 * set and builder, then changes the caption and lays the form out again. Layout must come last,
 * since it reads the label, caption and buttons.
 */
#include "platform/widgets/dialogs.h"

#include <algorithm>

#include "platform/widgets/stdctrls.h"

namespace qor {

namespace {
// Component names indexed by TMsgDlgBtn, so the order must follow that enum: entry 3 is "Cancel"
// for mbCancel. They stay the same whatever language the captions are in.
const char* const kButtonNames[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry",
                                    "Ignore", "All", "NoToAll", "YesToAll", "Help", "Close"};
// Same indexing as the names. mbHelp is the one kind mapped to mrNone.
const TModalResult kButtonResults[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                       mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone, mrClose};
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonSpacing = 8, kMargin = 12;
constexpr int kMaxTextWidth = 480, kTitleBarExtra = 100;

// The application owns the form, but callers free it themselves as soon as they have its answer.
TForm* NewDialogForm(const std::string& caption) {
  auto* f = New<TForm>(Application, 0);
  f->SetCaption(caption);
  f->SetBorderStyle(fbsDialog);
  f->SetBorderIcons(TBorderIcons{biSystemMenu});
  f->SetPosition(poScreenCenter);
  f->SetFont(f->Font());
  return f;
}
}  // namespace

// mtCustom has no caption of its own and takes the application's title, or an empty string when
// there is no application object.
std::string MsgDlgCaption(TMsgDlgType t) {
  switch (t) {
    case mtWarning: return "Предупреждение";
    case mtError: return "Ошибка";
    case mtInformation: return "Информация";
    case mtConfirmation: return "Подтверждение";
    default: return Application ? Application->Title() : std::string();
  }
}

// Indexed by the enum value with no range check, so a new button kind needs an entry here and in
// both tables above. The ampersand marks the access key.
std::string MsgDlgButtonCaption(TMsgDlgBtn b) {
  static const char* const captions[] = {"&Да", "&Нет", "OK", "Отмена", "&Прервать", "П&овтор",
                                         "&Пропустить", "&Все", "Н&ет для всех", "Да для в&сех", "&Справка",
                                         "&Закрыть"};
  return captions[std::size_t(b)];
}

// Picks the default button: OK, else Yes, else the first kind present in enum order. Abort, Retry
// and Ignore together give Abort.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  TMsgDlgBtn def = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbHelp;
  if (!Buttons.Contains(def))
    for (int b = 0; b <= int(mbClose); ++b)
      if (Buttons.Contains(TMsgDlgBtn(b))) {
        def = TMsgDlgBtn(b);
        break;
      }
  return CreateMessageDialog(Msg, DlgType, Buttons, def);
}

// The caller owns the returned form. An empty button set becomes a lone OK, so the box can be
// answered.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                           TMsgDlgBtn DefaultButton) {
  if (Buttons.Empty()) Buttons = TMsgDlgButtons{mbOK};
  TForm* f = NewDialogForm(MsgDlgCaption(DlgType));
  try {
    // A second box (a timer's question over the user's) is a window of its own: the name must
    // not clash with the first one's, both being the application's.
    std::string name = "MessageDlg";
    // Tries MessageDlg, MessageDlg2, MessageDlg3 and so on until the application has no component
    // of that name.
    for (int n = 2; Application && Application->FindComponent(name); ++n) name = "MessageDlg" + std::to_string(n);
    f->SetName(name);
    auto* text = New<TLabel>(f);
    text->SetName("Message");
    text->SetParent(f);
    text->SetCaption(Msg);
    // An ampersand in the message is text here, not an access key mark.
    text->SetShowAccelChar(false);
    text->SetLeft(kMargin);
    text->SetTop(kMargin);
    std::vector<TMsgDlgBtn> list;
    // The buttons come out in enum order, since a set keeps no order of its own; tab order follows
    // the same list.
    for (int b = 0; b <= int(mbClose); ++b)
      if (Buttons.Contains(TMsgDlgBtn(b))) list.push_back(TMsgDlgBtn(b));
    // Escape answers Cancel; without one, No; with a lone OK, OK.
    TMsgDlgBtn cancel = Buttons.Contains(mbCancel) ? mbCancel
                        : Buttons.Contains(mbNo)   ? mbNo
                        : Buttons.Contains(mbOK)   ? mbOK
                                                   : mbClose;
    int tab = 0;
    for (TMsgDlgBtn b : list) {
      auto* btn = New<TButton>(f);
      btn->SetName(kButtonNames[b]);
      btn->SetParent(f);
      btn->SetCaption(MsgDlgButtonCaption(b));
      btn->SetModalResult(kButtonResults[b]);
      btn->SetBounds(0, 0, kButtonWidth, kButtonHeight);
      btn->SetTabOrder(tab++);
      if (b == DefaultButton) {
        btn->SetDefault(true);
        f->SetActiveControl(btn);
      }
      if (b == cancel) btn->SetCancel(true);
    }
    FitMessageDialog(f);
  } catch (...) {
    // The label and buttons are owned by the form, so freeing it releases a half-built dialog
    // whole.
    f->Free();
    throw;
  }
  return f;
}

void FitMessageDialog(TForm* Dialog) {
  auto* text = Cast<TLabel>(Dialog->FindComponent("Message"));
  if (!text) return;
  // A long text (a server's answer) wraps at a width a reader takes in; a short one keeps its own.
  text->SetWordWrap(false);
  // The label must have its final width and wrapping before its height is read below to place the
  // buttons.
  if (text->Width() > kMaxTextWidth) {
    text->SetWidth(kMaxTextWidth);
    text->SetWordWrap(true);
  }
  std::vector<TButton*> buttons;
  for (int i = 0; i < Dialog->ControlCount(); ++i)
    if (auto* b = Cast<TButton>(Dialog->Controls(i))) buttons.push_back(b);
  const int count = int(buttons.size());
  // Three buttons take 3 * 75 + 2 * 8 = 241; the max keeps the gap count from going negative with
  // no buttons.
  const int buttonsWidth = count * kButtonWidth + std::max(count - 1, 0) * kButtonSpacing;
  // The title bar holds the caption beside the window's icon and buttons.
  const int captionWidth = MeasureText(Dialog->Font(), Dialog->Caption()).cx + kTitleBarExtra;
  // The widest need wins, with 200 as the floor: a text 100 wide needs 124 and two buttons need
  // 158 + 24 = 182, so a short caption leaves 200.
  const int clientW = std::max({text->Width() + 2 * kMargin, buttonsWidth + 2 * kMargin, captionWidth, 200});
  const int buttonsTop = text->Top() + text->Height() + 2 * kMargin;
  Dialog->SetClientWidth(clientW);
  Dialog->SetClientHeight(buttonsTop + kButtonHeight + kMargin);
  // With a width of 200 and two buttons, the first starts at 21 and the second at 104.
  int x = (clientW - buttonsWidth) / 2;
  for (TButton* b : buttons) {
    b->SetBounds(x, buttonsTop, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonSpacing;
  }
}

namespace {
// Takes ownership of the form. If either coordinate is negative, the centred position set by
// NewDialogForm stands.
int RunDialog(TForm* f, int X, int Y) {
  if (X >= 0 && Y >= 0) {
    f->SetPosition(poDesigned);
    f->SetBounds(X, Y, f->Width(), f->Height());
  }
  int r;
  try {
    r = f->ShowModal();
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
  return r;
}
}  // namespace

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y) {
  TForm* f = CreateMessageDialog(Msg, DlgType, Buttons);
  f->SetHelpContext(HelpCtx);
  return RunDialog(f, X, Y);
}

void ShowMessage(const std::string& Msg) { ShowMessagePos(Msg, -1, -1); }

void ShowMessagePos(const std::string& Msg, int X, int Y) {
  TForm* f = CreateMessageDialog(Msg, mtCustom, TMsgDlgButtons{mbOK});
  RunDialog(f, X, Y);
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
  TForm* f = NewDialogForm(ACaption);
  TCustomEdit* edit = nullptr;
  try {
    f->SetName("InputQuery");
    auto* prompt = New<TLabel>(f);
    prompt->SetName("Prompt");
    prompt->SetParent(f);
    prompt->SetCaption(APrompt);
    prompt->SetBounds(kMargin, kMargin, prompt->Width(), prompt->Height());
    edit = New<TEdit>(f);
    edit->SetName("Edit");
    edit->SetParent(f);
    int clientW = std::max({prompt->Width() + 2 * kMargin, 2 * kButtonWidth + kButtonSpacing + 2 * kMargin, 260});
    edit->SetBounds(kMargin, prompt->Top() + prompt->Height() + 4, clientW - 2 * kMargin, 21);
    edit->SetText(Value);
    edit->SetTabOrder(0);
    int top = edit->Top() + edit->Height() + kMargin;
    int x = (clientW - (2 * kButtonWidth + kButtonSpacing)) / 2;
    auto* ok = New<TButton>(f);
    ok->SetName("OK");
    ok->SetParent(f);
    ok->SetCaption(MsgDlgButtonCaption(mbOK));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(x, top, kButtonWidth, kButtonHeight);
    auto* cancel = New<TButton>(f);
    cancel->SetName("Cancel");
    cancel->SetParent(f);
    cancel->SetCaption(MsgDlgButtonCaption(mbCancel));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(x + kButtonWidth + kButtonSpacing, top, kButtonWidth, kButtonHeight);
    f->SetClientWidth(clientW);
    f->SetClientHeight(top + kButtonHeight + kMargin);
    f->SetActiveControl(edit);
    // The initial value is selected, so typing replaces it.
    edit->SelectAll();
  } catch (...) {
    f->Free();
    throw;
  }
  int r;
  try {
    r = f->ShowModal();
  } catch (...) {
    f->Free();
    throw;
  }
  bool ok = r == mrOk;
  // The edit belongs to the form, so its text must be read before the form is freed.
  if (ok) Value = edit->GetText();
  f->Free();
  return ok;
}

// Cancel returns ADefault, so a caller can't tell it from an accepted default.
std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
  std::string v = ADefault;
  return InputQuery(ACaption, APrompt, v) ? v : ADefault;
}

// Reads three fields from Flags: the low four bits choose the buttons, the next four the icon, and
// bits 8 to 11 the default button.
int RunMessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  TMsgDlgButtons buttons;
  std::vector<TMsgDlgBtn> order;
  switch (Flags & 0xF) {
    case MB_OKCANCEL: order = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: order = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: order = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: order = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: order = {mbRetry, mbCancel}; break;
    default: order = {mbOK}; break;
  }
  for (auto b : order) buttons.Include(b);
  TMsgDlgType type = mtCustom;
  switch (Flags & 0xF0) {
    case MB_ICONSTOP: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case MB_ICONINFORMATION: type = mtInformation; break;
    default: break;
  }
  // The index counts within the box's own buttons, hence the ordered list beside the set: 0x100
  // with MB_YESNO gives index 1, No. An index past the end falls back to the first button.
  std::size_t defIndex = std::size_t((Flags >> 8) & 0xF);
  TMsgDlgBtn def = order[defIndex < order.size() ? defIndex : 0];
  TForm* f = CreateMessageDialog(Text, type, buttons, def);
  // The builder sized the window for the type's caption, so the new one needs another layout.
  f->SetCaption(Caption);
  FitMessageDialog(f);
  int r = RunDialog(f, -1, -1);
  return r == mrNone ? IDCANCEL : r;
}

}  // namespace qor
