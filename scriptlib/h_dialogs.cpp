/*
 * Publishes the common dialogs, message dialogs and input boxes to scripts through one constant
 * table, which RegisterDialogsBindings passes to RegisterLines. Most lines bind a platform method
 * or routine as it is. The three message routines that take buttons go through wrappers, because a
 * script passes an open array where the platform wants a set. ButtonsOf converts it before the
 * platform call, so a bad ordinal raises an error and no dialog appears.
 */
#include "scriptlib/h_dialogs.h"

#include <array>

#include "platform/rtl/exceptions.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/dialogs.h"
#include "scriptlib/qorbind.h"

namespace qor {

namespace {

// The buttons of a message dialog: a counted open array of button ordinals ([2, mbYes, mbNo]),
// at most 51 of them. The copies are released whatever happens.
constexpr std::size_t kMaxButtons = 51;

// The ordinals end up in a set, so order and repeats are lost: mbNo, mbYes, mbNo gives the same
// buttons as mbYes, mbNo. A count of zero gives an empty set.
TMsgDlgButtons ButtonsOf(TOpenArrayArg Buttons) {
  std::array<TVarRec, kMaxButtons> values{};
  std::int32_t count = 0;
  // The guard is declared before the conversion so that its destructor also runs when the
  // conversion or the range check throws. It holds references, so it releases by the count
  // VariantToConstArray left, not by the zero of this moment.
  struct TRelease {
    std::array<TVarRec, kMaxButtons>& Values;
    std::int32_t& Count;
    ~TRelease() { FreeConstArray(Values, Count); }
  } release{values, count};
  VariantToConstArray(*Buttons.Value, values, count);
  TMsgDlgButtons set;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t b = values[std::size_t(i)].VVariant->AsInteger();
    // Checked before the cast, which would let any integer through. mbClose is accepted although
    // the table below has no constant for it, so a script must give it as a number.
    if (b < mbYes || b > mbClose)
      throw EInvalidArgument("Message dialog buttons: no button has the ordinal " + std::to_string(b));
    set.Include(TMsgDlgBtn(b));
  }
  return set;
}

TForm* CreateMessageDialogFunc(const std::string& Msg, TMsgDlgType DlgType, TOpenArrayArg Buttons) {
  return CreateMessageDialog(Msg, DlgType, ButtonsOf(Buttons));
}
int MessageDlgFunc(const std::string& Msg, TMsgDlgType DlgType, TOpenArrayArg Buttons, int HelpCtx) {
  return MessageDlg(Msg, DlgType, ButtonsOf(Buttons), HelpCtx);
}
int MessageDlgPosFunc(const std::string& Msg, TMsgDlgType DlgType, TOpenArrayArg Buttons, int HelpCtx, int X,
                      int Y) {
  return MessageDlgPos(Msg, DlgType, ButtonsOf(Buttons), HelpCtx, X, Y);
}

// In the argument strings a 3 marks the open array of buttons and a lone 2 a routine without
// arguments. The colours keep red in the lowest byte and blue in the third, so clRed is 0xFF and
// clBlue 0xFF0000.
constexpr TBindLine Lines[] = {
    Classes<TCommonDialog, TOpenDialog, TSaveDialog, TColorDialog, TFontDialog, TFindDialog, TReplaceDialog>(),
    Func("TCOMMONDIALOG.CREATE", "0", Constructor<TCommonDialog>),
    Func("TOPENDIALOG.CREATE", "0", Constructor<TOpenDialog>),
    Func("TOPENDIALOG.EXECUTE", "2", Method<&TOpenDialog::Execute>),
    Prop("TOPENDIALOG.FILES", Get<&TOpenDialog::Files>),
    Prop("TOPENDIALOG.HISTORYLIST", Get<&TOpenDialog::HistoryList>, Set<&TOpenDialog::SetHistoryList>),
    Func("TSAVEDIALOG.EXECUTE", "2", On<TSaveDialog, &TOpenDialog::Execute>),
    Func("TCOLORDIALOG.CREATE", "0", Constructor<TColorDialog>),
    Func("TCOLORDIALOG.EXECUTE", "2", On<TColorDialog, &TCommonDialog::Execute>),
    Func("TFONTDIALOG.CREATE", "0", Constructor<TFontDialog>),
    Func("TFONTDIALOG.EXECUTE", "2", On<TFontDialog, &TCommonDialog::Execute>),
    Func("TFINDDIALOG.CREATE", "0", Constructor<TFindDialog>),
    Proc("TFINDDIALOG.CLOSEDIALOG", "2", Method<&TFindDialog::CloseDialog>),
    Func("TFINDDIALOG.EXECUTE", "2", Method<&TFindDialog::Execute>),
    Prop("TFINDDIALOG.HANDLE", Get<&TFindDialog::Handle>),
    Prop("TFINDDIALOG.LEFT", Get<&TFindDialog::Left>, Set<&TFindDialog::SetLeft>),
    Prop("TFINDDIALOG.TOP", Get<&TFindDialog::Top>, Set<&TFindDialog::SetTop>),
    Func("TREPLACEDIALOG.CREATE", "0", Constructor<TReplaceDialog>),
    Func("CREATEMESSAGEDIALOG", "0 0 3", Routine<&CreateMessageDialogFunc>),
    Func("MESSAGEDLG", "0 0 3 0", Routine<&MessageDlgFunc>),
    Func("MESSAGEDLGPOS", "0 0 3 0 0 0", Routine<&MessageDlgPosFunc>),
    Proc("SHOWMESSAGE", "0", Routine<&ShowMessage>),
    Proc("SHOWMESSAGEPOS", "0 0 0", Routine<&ShowMessagePos>),
    Func("INPUTBOX", "0 0 0", Routine<&InputBox>),
    Func("INPUTQUERY", "0 0 1", Routine<&InputQuery>),
    Const("mtWarning", mtWarning),
    Const("mtError", mtError),
    Const("mtInformation", mtInformation),
    Const("mtCustom", mtCustom),
    Const("mtConfirmation", mtConfirmation),
    Const("mbYes", mbYes),
    Const("mbNo", mbNo),
    Const("mbOK", mbOK),
    Const("mbCancel", mbCancel),
    Const("mbAbort", mbAbort),
    Const("mbRetry", mbRetry),
    Const("mbIgnore", mbIgnore),
    Const("mbAll", mbAll),
    Const("mbHelp", mbHelp),
    Const("clBlack", clBlack),
    Const("clGreen", 0x8000),
    Const("clGray", 0x808080),
    Const("clRed", 0xFF),
    Const("clBlue", 0xFF0000),
    Const("clWhite", 0xFFFFFF),
    Const("clMaroon", 0x80),
    Const("prAllPages", 0),
    Const("prSelection", 1),
    Const("prPageNums", 2),
};

}  // namespace

void RegisterDialogsBindings() { RegisterLines(Lines); }

}  // namespace qor
