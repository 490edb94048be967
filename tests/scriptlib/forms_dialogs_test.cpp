// Scripts that drive forms, controls and dialogs as stored scripts do, on the offscreen platform,
// each modal step answered by a scripted action queued before the script runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/qorglobals.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/registry.h"
#include "platform/rtl/files.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "tests/rtl/recordinglauncher.h"
#include "tests/scriptlib/scriptfixture.h"

namespace qor {
namespace {

using ::testing::HasSubstr;
using namespace qor::testing;

// A form class with its own form text, and a descendant without one.
struct TScriptCardForm : TForm {
  // This class name has to match the one in the first line of CardText and the one scripts
  // construct by.
  QOR_CLASS(TScriptCardForm, TForm)
  using TForm::TForm;
};
struct TNoTextForm : TScriptCardForm {
  // Inherits from a class that has a form text but gets none of its own, which makes Create fail
  // while RequireDerivedFormResource is true.
  QOR_CLASS(TNoTextForm, TScriptCardForm)
  using TScriptCardForm::TScriptCardForm;
};

// The tests rely on this content: four components, looked up by name, three of them windowed and
// one a label. ModalResult 1 on OKButton is the mrOk that ShowModal returns when the button is
// clicked.
const char* const CardText = R"(object ScriptCardForm: TScriptCardForm
  Left = 200
  Top = 120
  Caption = 'Источник'
  ClientHeight = 160
  ClientWidth = 300
  object Panel1: TPanel
    Left = 8
    Top = 8
    Width = 200
    Height = 41
    Caption = 'Реквизиты'
    TabOrder = 0
  end
  object Edit1: TEdit
    Left = 8
    Top = 60
    Width = 200
    Height = 21
    TabOrder = 1
    Text = 'Номер 15'
  end
  object OKButton: TButton
    Left = 8
    Top = 100
    Width = 75
    Height = 25
    Caption = 'OK'
    ModalResult = 1
    TabOrder = 2
  end
  object Label1: TLabel
    Left = 100
    Top = 104
    Width = 60
    Height = 17
    Caption = 'Метка'
  end
end
)";

// What a find or replace dialog told its handler.
struct FindLog : TComponent {
  // Being a component, the log can be owned by Application and needs no clean-up in the test.
  QOR_CLASS(FindLog, TComponent)
  using TComponent::TComponent;
  // Calls in the order they arrived, each with the texts the dialog held at that moment.
  std::vector<std::string> Calls;
  // The cast is unchecked, so this handler may be bound to find dialogs and their descendants but
  // to no other sender.
  void Find(TObject* Sender) { Calls.push_back("find " + static_cast<TFindDialog*>(Sender)->FindText()); }
  // Needs a replace dialog as the sender, since it reads ReplaceText as well as the inherited
  // FindText.
  void Replace(TObject* Sender) {
    auto* d = static_cast<TReplaceDialog*>(Sender);
    Calls.push_back("replace " + d->FindText() + " -> " + d->ReplaceText());
  }
};

// Adds the two form classes to the script fixture. Their registration lasts for the whole process,
// whereas the RequireDerivedFormResource switch is set for each test and put back after it.
class ScriptForms : public test::ScriptFormTest {
 protected:
  void SetUp() override {
    ScriptFormTest::SetUp();
    // Registration is global, so it must happen once however many tests use the fixture.
    static bool registered = false;
    if (!registered) {
      registered = true;
      DefineClass<TScriptCardForm>();
      DefineClass<TNoTextForm>();
      RegisterClasses({TScriptCardForm::StaticClass(), TNoTextForm::StaticClass()});
      // Registered for the ancestor and not for TNoTextForm; the test of the missing resource
      // depends on that difference.
      RegisterFormText(TScriptCardForm::StaticClass(), CardText);
      // Scripts reach fonts' published properties once the class is known to them.
      RegisterRootClasses({TScriptCardForm::StaticClass(), TNoTextForm::StaticClass(), TFont::StaticClass()});
    }
    // The switch is global: its value is kept for TearDown and then forced on, so that a form
    // class without a text of its own raises an error instead of opening empty.
    SavedRequire = RequireDerivedFormResource;
    RequireDerivedFormResource = true;
  }
  void TearDown() override {
    ScriptFormTest::TearDown();
    RequireDerivedFormResource = SavedRequire;
  }
  // The value of RequireDerivedFormResource from before the test, valid between SetUp and
  // TearDown.
  bool SavedRequire = false;
};

// Setting Parent moves the panel, edit and button onto the new form, which then counts 3 controls,
// while the source form goes on owning them. The label is never moved and stays on the source
// form. Caption and Text of the edit are one value, so the text just written prints as the
// caption.
TEST_F(ScriptForms, AScriptBuildsAFormFromPartsOfAStoredOneAndShowsItModally) {
  // Queued first because ShowModal does not return until a button is clicked; OK gives modal
  // result 1.
  AnswerButton("OK");
  EXPECT_EQ(Run(R"(
var f, g: TForm; p, b, l: TControl; e: TWinControl; fnt: TFont; r: Integer;
begin
  f := TForm.CreateNew(Application);
  f.Caption := 'Карточка из скрипта';
  f.ClientWidth := 360;
  f.ClientHeight := 180;
  g := TScriptCardForm.Create(Application);
  Print([2, 'source ', g.ClassName]);
  p := g.FindComponent('Panel1');
  e := g.FindComponent('Edit1');
  b := g.FindComponent('OKButton');
  l := g.FindComponent('Label1');
  p.Parent := f;
  e.Parent := f;
  b.Parent := f;
  p.Align := alTop;
  e.SetBounds(16, 64, 220, 24);
  b.SetBounds(268, 140, 80, 28);
  e.Color := clNavy;
  e.Text := 'Номер 16';
  Print([2, 'caption ', e.Caption]);
  fnt := e.Font;
  fnt.Color := clWhite;
  fnt.Size := 12;
  p.Visible := True;
  b.Enabled := True;
  l.Color := clRed;
  Print([2, 'on the form: ', IntToStr(f.ControlCount)]);
  r := f.ShowModal;
  Print([2, 'modal result ', IntToStr(r)]);
  if r = mrOk then Print([1, 'confirmed']);
end.)"),
            "source TScriptCardForm\ncaption Номер 16\non the form: 3\nmodal result 1\nconfirmed\n");
  // The modal run closed the form without freeing it, so it can still be found and measured here.
  TCustomForm* f = FormCaptioned("Карточка из скрипта");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ClientWidth(), 360);
  // The moved parts are still components of the source form, so they are looked up as controls on
  // the new form and not with its FindComponent.
  auto* panel = Cast<TControl>(FindControl(f, "Panel1"));
  auto* edit = Cast<TEdit>(FindControl(f, "Edit1"));
  ASSERT_TRUE(panel && edit);
  EXPECT_EQ(panel->Align(), alTop);
  // The stored width is 200; alTop stretches the panel to the client width of 360.
  EXPECT_EQ(panel->Width(), 360) << "aligned to the top of the new form";
  // The edit keeps the height of a line of its font.
  EXPECT_EQ(edit->BoundsRect().TopLeft(), Point(16, 64));
  EXPECT_EQ(edit->Width(), 220);
  // clNavy as a number: colours are laid out blue, green, red from the high byte down, so 0x800000
  // is half-strength blue.
  EXPECT_EQ(edit->Color(), 0x800000);
  EXPECT_EQ(edit->Font()->Size(), 12);
  EXPECT_EQ(edit->Font()->Color(), clWhite);
  EXPECT_EQ(edit->GetText(), "Номер 16");
  TCustomForm* source = FormCaptioned("Источник");
  ASSERT_NE(source, nullptr);
  // The colour was written through a TControl variable and must have reached the label itself.
  EXPECT_EQ(Cast<TControl>(FindControl(source, "Label1"))->Color(), clRed);
  // The form as the script left it, for a look.
  f->Show();
  ProcessEvents();
  EXPECT_TRUE(SaveFormImage(f, GetTempDir() + "qor-script-form.png"));
}

// Variables c and w hold the same edit under two declared classes, so what is written through one
// must be read through the other. Three windowed controls share the tab order, which makes 2 the
// last place. Clearing Parent takes the count from 4 to 3 without freeing the edit.
TEST_F(ScriptForms, CaptionAndTextAlignAndParentMeetOnOneWindowedControl) {
  EXPECT_EQ(Run(R"(
var g: TForm; c: TControl; w: TWinControl;
begin
  g := TScriptCardForm.Create(Application);
  g.Name := 'Source';
  c := g.FindComponent('Edit1');
  w := g.FindComponent('Edit1');
  w.Text := 'один';
  Print([2, 'caption ', c.Caption]);
  c.Caption := 'два';
  Print([2, 'text ', w.Text]);
  c.Align := alBottom;
  Print([2, 'align ', IntToStr(w.Align)]);
  w.TabOrder := 2;
  Print([2, 'tab order ', IntToStr(w.TabOrder)]);
  Print([2, 'controls ', IntToStr(g.ControlCount)]);
  c.Parent := nil;
  Print([2, 'controls ', IntToStr(g.ControlCount)]);
end.)"),
            "caption один\ntext два\nalign 2\ntab order 2\ncontrols 4\ncontrols 3\n");
  // The script renamed the form to Source so that it can be found here by a name of its own among
  // Application's components.
  auto* g = Cast<TComponent>(Application->FindComponent("Source"));
  ASSERT_NE(g, nullptr);
  auto* edit = Cast<TEdit>(g->FindComponent("Edit1"));
  ASSERT_NE(edit, nullptr);
  // Still owned by the form, and so found by name, but no longer placed on it.
  EXPECT_EQ(edit->Parent(), nullptr);
  EXPECT_EQ(edit->GetText(), "два");
}

// Create loads the four components of the form text, while CreateNew of the same class skips the
// text and has none. The data module has no owner, so the script frees it itself. The last
// statement calls a constructor on an existing object; its error ends the script, so it has to
// come last.
TEST_F(ScriptForms, ConstructorsBuildTheClassTheScriptNames) {
  EXPECT_THAT(Run(R"(
var a, b, c: TForm; m: TDataModule;
begin
  a := TScriptCardForm.Create(Application);
  b := TScriptCardForm.CreateNew(Application);
  c := TForm.Create(Application);
  m := TDataModule.CreateNew(nil);
  Print([4, a.ClassName, ' ', IntToStr(a.ComponentCount), ' from its text']);
  Print([4, b.ClassName, ' ', IntToStr(b.ComponentCount), ' without a text']);
  Print([2, c.ClassName, ' needs no text']);
  Print([1, m.ClassName]);
  m.Free;
  a.Create(Application);
end.)"),
            ::testing::StartsWith("TScriptCardForm 4 from its text\n"
                                  "TScriptCardForm 0 without a text\n"
                                  "TForm needs no text\n"
                                  "TDataModule\n"
                                  "error: TForm.CREATE: a constructor is called on a class, not on the object "
                                  "TScriptCardForm"));
  // Needs a run of its own, since the error stops the script. The ancestor's text is not accepted
  // as a substitute, because SetUp turned RequireDerivedFormResource on.
  std::string error = Run("var f: TForm;\nbegin\n  f := TNoTextForm.Create(Application);\nend.");
  EXPECT_THAT(error, HasSubstr("Resource TNoTextForm not found"));
}

// The first element of a button list is the count of those that follow. Thus [2, mbYes, mbNo]
// shows two buttons, while in [mbYes, mbNo] the ordinal 0 of mbYes is taken as the count, and the
// dialog falls back to a single OK just as it does for [0].
TEST_F(ScriptForms, MessageDialogsTakeTheirButtonsAsCountedLists) {
  std::vector<std::string> seen;
  // Queues an answer for one modal form: it notes the names of the form's buttons, then presses
  // the one named. The answers run during Run, while the captured list is still in scope.
  auto answer = [&seen](const char* Press) {
    AnswerModal([&seen, Press](TCustomForm* f) {
      std::string buttons;
      // Joins the button names with blanks in component order, which gives "Yes No" for the first
      // dialog.
      for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* b = Cast<TButton>(f->Components(i))) buttons += (buttons.empty() ? "" : " ") + b->Name();
      seen.push_back(buttons);
      Click(Cast<TButton>(f->FindComponent(Press)));
    });
  };
  // Answers are used up in the order queued, so these eight lines must follow the script's dialogs
  // one for one: three messages, the form it made, three inputs and the closing ShowMessage.
  answer("No");
  answer("OK");
  answer("OK");
  answer("OK");
  AnswerInput("Пётр");
  AnswerInput("Сидор");
  // Cancels the second InputQuery, which must return False and leave the variable at its former
  // text.
  AnswerButton("Cancel");
  answer("OK");
  // Result 7 is mrNo and 1 is mrOk.
  EXPECT_EQ(Run(R"(
var r: Integer; s: String; ok: Boolean; m: TForm;
begin
  r := MessageDlg('Сохранить?', mtConfirmation, [2, mbYes, mbNo], 0);
  Print([2, 'yes or no: ', IntToStr(r)]);
  r := MessageDlg('Без счёта', mtInformation, [mbYes, mbNo], 0);
  Print([2, 'count first: ', IntToStr(r)]);
  r := MessageDlg('Пусто', mtWarning, [0], 0);
  Print([2, 'none: ', IntToStr(r)]);
  m := CreateMessageDialog('Своя форма', mtInformation, [1, mbOK]);
  Print([2, 'made ', m.ClassName]);
  r := m.ShowModal;
  m.Free;
  s := InputBox('Ввод', 'Имя:', 'Иван');
  Print([1, s]);
  s := 'прежнее';
  ok := InputQuery('Ввод', 'Имя:', s);
  Print([3, s, ' ', VarToStr(ok)]);
  s := 'прежнее';
  ok := InputQuery('Ввод', 'Имя:', s);
  Print([3, s, ' ', VarToStr(ok)]);
  ShowMessage('Готово');
end.)"),
            "yes or no: 7\ncount first: 1\nnone: 1\nmade TForm\nПётр\nСидор True\nпрежнее False\n");
  // Five entries for eight dialogs: the three input dialogs were answered by other helpers, which
  // do not write to this list.
  EXPECT_EQ(seen, (std::vector<std::string>{"Yes No", "OK", "OK", "OK", "OK"}));
}

// The file, colour and font dialogs take the queued answers; the find and replace dialogs return
// from Execute while still open and need none. The history list is freed before it is read back,
// so the dialog must hold a copy. Its Text ends in CR LF, and Print adds the further line feed.
TEST_F(ScriptForms, ScriptsRunTheCommonDialogs) {
  AnswerFiles({"/tmp/отчёт.txt"});
  // Printed by the script in decimal, as 32768.
  AnswerColor(0x008000);
  AnswerFont("DejaVu Serif", 14);
  EXPECT_EQ(Run(R"(
var od: TOpenDialog; cd: TColorDialog; fd: TFontDialog; fnt: TFont; h: TStringList; files: TStrings;
  fi: TFindDialog; rd: TReplaceDialog;
begin
  od := TOpenDialog.Create(Application);
  h := TStringList.Create;
  h.Add('/tmp/прошлый.txt');
  od.HistoryList := h;
  h.Free;
  files := od.HistoryList;
  Print([2, 'history ', files.Text]);
  // A property answering an object reaches that object's members, as every class's does.
  if od.Execute then Print([4, 'opened ', od.Files.Strings[0], ' of ', IntToStr(od.Files.Count)]);
  cd := TColorDialog.Create(Application);
  if cd.Execute then Print([2, 'colour ', IntToStr(cd.Color)]);
  fd := TFontDialog.Create(Application);
  if fd.Execute then begin fnt := fd.Font; Print([3, fnt.Name, ' ', IntToStr(fnt.Size)]) end;
  fi := TFindDialog.Create(Application);
  fi.Name := 'ScriptFind';
  fi.FindText := 'Иванов';
  fi.Left := 30;
  if fi.Execute then Print([2, 'find shown ', VarToStr(fi.Handle <> 0)]);
  Print([2, 'left ', IntToStr(fi.Left)]);
  rd := TReplaceDialog.Create(Application);
  rd.Name := 'ScriptReplace';
  rd.FindText := 'ООО';
  rd.ReplaceText := 'АО';
  rd.Top := 40;
  if rd.Execute then Print([2, 'replace top ', IntToStr(rd.Top)]);
end.)"),
            "history /tmp/прошлый.txt\r\n\nopened /tmp/отчёт.txt of 1\ncolour 32768\nDejaVu Serif 14\n"
            "find shown True\nleft 30\nreplace top 40\n");
  // The dialogs stay open for the user; their buttons reach the handlers.
  auto* find = Cast<TFindDialog>(Application->FindComponent("ScriptFind"));
  // Both dialogs belong to Application and were named by the script, so they outlive the run and
  // can be found again.
  auto* replace = Cast<TReplaceDialog>(Application->FindComponent("ScriptReplace"));
  ASSERT_TRUE(find && replace);
  auto* log = New<FindLog>(Application);
  // Bound after the script has ended; the clicks below are the first that can reach these
  // handlers.
  find->OnFind = BindNotify<&FindLog::Find>(log);
  replace->OnReplace = BindNotify<&FindLog::Replace>(log);
  Click(FindControl(find->Form(), "FindNext"));
  // ReplaceAll reports through OnReplace, so the log shows a replace entry with both texts.
  Click(FindControl(replace->Form(), "ReplaceAll"));
  EXPECT_EQ(log->Calls, (std::vector<std::string>{"find Иванов", "replace ООО -> АО"}));
  // CLOSEDIALOG of the find dialog serves the replace dialog through the class tree.
  EXPECT_EQ(Run("var rd: TReplaceDialog;\nbegin\n  rd := Application.FindComponent('ScriptReplace');\n"
                "  rd.CloseDialog;\nend."),
            "");
  // Closing hides the dialog's form but keeps it, so it can still be asked here.
  EXPECT_FALSE(replace->Form()->Visible());
}

// Changes the main form, the title and the format switch of the shared Application, and puts them
// back before the test ends. HandleException with nil must add nothing to the output, which ends
// with the line before it.
TEST_F(ScriptForms, ScriptsReadTheApplicationAndAScreenTheyAreHanded) {
  TForm* main = New<TForm>(Application, 0);
  main->SetCaption("Главное окно");
  // Kept because later tests use the same Application object.
  TCustomForm* savedMain = Application->MainForm();
  const std::string savedTitle = Application->Title();
  Application->SetMainForm(main);
  Application->SetTitle("QOR");
  // The script gets the screen as a global object and reads it through a TScreen variable.
  TGlobalVariables::Instance()->SetObject("TheScreen", Screen, nullptr);
  std::string out = Run(R"(
var s: TScreen; f: TForm; fonts: TStrings; i: Integer;
begin
  Print([2, 'title ', Application.Title]);
  f := Application.MainForm;
  Print([2, 'main ', f.Caption]);
  s := GetGlobalObject('TheScreen', nil);
  Print([2, 'forms ', IntToStr(s.FormCount)]);
  for i := 0 to s.FormCount - 1 do begin f := s.Forms[i]; Print([1, f.Caption]) end;
  fonts := s.Fonts;
  Print([2, 'has DejaVu Sans ', VarToStr(fonts.IndexOf('DejaVu Sans') >= 0)]);
  if s.Fonts.Count = fonts.Count then Print([1, 'fonts counted']);
  Application.UpdateFormatSettings := False;
  Print([2, 'follows the locale ', VarToStr(Application.UpdateFormatSettings)]);
  Application.HandleException(nil);
end.)");
  Application->SetMainForm(savedMain);
  Application->SetTitle(savedTitle);
  // Confirms that the script's False reached the native property, then the switch is set back to
  // true.
  EXPECT_FALSE(Application->UpdateFormatSettings());
  Application->SetUpdateFormatSettings(true);
  std::string forms;
  // The expected list is built from the live screen, so forms left over from other tests do not
  // upset the comparison.
  for (int i = 0; i < Screen->FormCount(); ++i) forms += Screen->Forms(i)->Caption() + "\n";
  EXPECT_EQ(out, "title QOR\nmain Главное окно\nforms " + std::to_string(Screen->FormCount()) + "\n" + forms +
                     "has DejaVu Sans True\nfonts counted\nfollows the locale False\n");
  // The constant holds the application object of the start-up.
  EXPECT_EQ(VariantToObject(Eval("Application")), Application);
}

// HelpContext succeeds for a file that exists and fails for a missing one, and HelpCommand(1, 0)
// answers False; so of the three calls just the first reaches the launcher.
TEST_F(ScriptForms, HelpOpensTheHelpFileThroughTheLauncher) {
  // The process number in the name keeps test processes running side by side from sharing a file.
  const std::string help = GetTempDir() + "qor-script-help-" + std::to_string(::getpid()) + ".chm";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // script asks for it.
  std::ofstream(help) << "help";
  const std::string saved = Application->HelpFile;
  // Must be in place before Run, so that the opening is recorded in Opened.
  test::TRecordingLauncher launcher;
  EXPECT_EQ(Run(R"(
begin
  Application.HelpFile := ')" + help + R"(';
  Print([2, 'context ', VarToStr(Application.HelpContext(12))]);
  Print([2, 'command ', VarToStr(Application.HelpCommand(1, 0))]);
  Application.HelpFile := 'нет-такого.chm';
  Print([2, 'missing ', VarToStr(Application.HelpContext(12))]);
end.)"),
            "context True\ncommand False\nmissing False\n");
  EXPECT_EQ(launcher.Opened, std::vector<std::string>{help});
  Application->HelpFile = saved;
  std::remove(help.c_str());
}

// Covers a member called on nil, a member reached on an object of the wrong class, and a button
// list that is too long.
TEST_F(ScriptForms, ErrorsCarryTheirTexts) {
  // A member on nil.
  EXPECT_THAT(Run("var f: TForm;\nbegin\n  f.Show;\nend."),
              ::testing::AllOf(HasSubstr("CheckClass"), HasSubstr("Slf = nil"), HasSubstr("TForm")));
  // The windowed controls' colour reached on a label through a windowed control's variable; the
  // label's own published colour through a control's.
  std::string out = Run(R"(
var g: TForm; w: TWinControl; l: TControl;
begin
  g := TScriptCardForm.Create(Application);
  l := g.FindComponent('Label1');
  l.Color := clRed;
  Print([1, 'own colour']);
  w := g.FindComponent('Label1');
  w.Color := clRed;
end.)");
  // The first line proves that the label accepts a colour through a TControl variable, so the
  // error belongs to the TWinControl part that follows.
  EXPECT_THAT(out, ::testing::StartsWith("own colour\nerror: "));
  EXPECT_THAT(out, ::testing::AllOf(HasSubstr("CheckClass"), HasSubstr("is not"), HasSubstr("TWinControl")));
  // 52 buttons: refused before any dialog shows (none is answered here).
  std::string list = "52";
  // Builds the count 52 followed by 52 buttons, one more value than the 51 an argument list takes.
  for (int i = 0; i < 52; ++i) list += ", mbOK";
  EXPECT_THAT(Run("var r: Integer;\nbegin\n  r := MessageDlg('x', mtWarning, [" + list + "], 0);\nend."),
              HasSubstr("VariantToConstArray: 52 values do not fit an argument list of 51"));
}

}  // namespace
}  // namespace qor
