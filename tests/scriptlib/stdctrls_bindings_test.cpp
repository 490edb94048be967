// Scripts build forms from nothing with the standard and extended controls, on the offscreen
// platform, and drive the controls' members.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/qorglobals.h"
#include "platform/rtl/files.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "tests/scriptlib/scriptfixture.h"
#include "tests/testing/handlers.h"

namespace qor {
namespace {

using namespace qor::testing;

using ScriptControls = test::ScriptFormTest;

// Every control the unit knows, placed by a script on a form it made; the combo box and the check
// box have no constructor binding and come from CreateComponent.
const char* const QuestionnaireScript = R"(
var f: TForm; p: TPanel; lName, lNote, lPage: TLabel; e, pw: TEdit; m: TMemo; sl: TStringList;
    lb: TListBox; cb: TComboBox; ch: TCheckBox; rg: TRadioGroup; sb: TScrollBar; bv: TBevel;
    sh: TShape; nb: TNotebook; pg1, pg2: TPage; ok, cancel: TButton; r: Integer;
begin
  f := TForm.CreateNew(Application);
  f.Caption := 'Анкета из скрипта';
  f.ClientWidth := 560;
  f.ClientHeight := 330;
  p := TPanel.Create(f);
  p.Parent := f;
  p.Align := alTop;
  p.Height := 30;
  p.Caption := 'Новый клиент';
  lName := TLabel.Create(f);
  lName.Parent := f;
  lName.AUTOSIZE := False;
  lName.SetBounds(8, 44, 90, 20);
  lName.Caption := '&Фамилия';
  lName.ALIGNMENT := taRightJustify;
  e := TEdit.Create(f);
  e.Parent := f;
  e.Name := 'NameEdit';
  e.SetBounds(104, 40, 180, 24);
  e.MAXLENGTH := 12;
  lName.FOCUSCONTROL := e;
  pw := TEdit.Create(f);
  pw.Parent := f;
  pw.Name := 'Password';
  pw.SetBounds(104, 70, 180, 24);
  pw.PASSWORDCHAR := '●?';
  pw.Text := 'секрет';
  lNote := TLabel.Create(f);
  lNote.Parent := f;
  lNote.SetBounds(8, 100, 276, 17);
  lNote.WORDWRAP := True;
  lNote.Caption := 'Фамилия пишется так, как в паспорте, без сокращений и инициалов';
  m := TMemo.Create(f);
  m.Parent := f;
  m.SetBounds(8, 150, 276, 60);
  sl := TStringList.Create;
  sl.Add('Первая строка');
  sl.Add('Вторая строка');
  m.LINES := sl;
  sl.Add('Третья строка');
  lb := TListBox.Create(f);
  lb.Parent := f;
  lb.Name := 'Cities';
  lb.SetBounds(8, 216, 130, 70);
  lb.ITEMS := sl;
  sl.Free;
  lb.ITEMS.Add('Четвёртая строка');
  cb := CreateComponent('TComboBox');
  cb.Parent := f;
  cb.SetBounds(144, 216, 140, 24);
  cb.ITEMS.Add('Москва');
  cb.ITEMS.Add('Тверь');
  cb.STYLE := csDropDownList;
  cb.ITEMINDEX := 1;
  ch := CreateComponent('TCheckBox');
  ch.Parent := f;
  ch.Name := 'Regular';
  ch.SetBounds(144, 250, 140, 24);
  ch.Caption := 'Постоянный';
  ch.ALLOWGRAYED := True;
  ch.STATE := cbGrayed;
  rg := TRadioGroup.Create(f);
  rg.Parent := f;
  rg.SetBounds(296, 40, 120, 70);
  rg.Caption := 'Пол';
  rg.Items.Add('мужской');
  rg.Items.Add('женский');
  rg.ItemIndex := 1;
  sb := TScrollBar.Create(f);
  sb.Parent := f;
  sb.SetBounds(296, 120, 256, 18);
  sb.MAX := 10;
  sb.POSITION := 3;
  sb.LARGECHANGE := 5;
  bv := TBevel.Create(f);
  bv.Parent := f;
  bv.SetBounds(296, 146, 256, 4);
  bv.Shape := bsTopLine;
  sh := TShape.Create(f);
  sh.Parent := f;
  sh.SetBounds(424, 40, 128, 70);
  sh.Shape := stEllipse;
  nb := TNotebook.Create(f);
  nb.Parent := f;
  nb.SetBounds(296, 156, 256, 90);
  nb.Pages.Clear;
  pg1 := TPage.Create(nb);
  pg1.Caption := 'Первая';
  pg1.Parent := nb;
  pg2 := TPage.Create(nb);
  pg2.Caption := 'Вторая';
  pg2.Parent := nb;
  lPage := TLabel.Create(f);
  lPage.Parent := pg2;
  lPage.SetBounds(8, 8, 200, 17);
  lPage.Caption := 'Вторая страница блокнота';
  nb.PageIndex := 1;
  ok := TButton.Create(f);
  ok.Parent := f;
  ok.Name := 'OkButton';
  ok.SetBounds(384, 292, 80, 28);
  ok.Caption := 'OK';
  ok.MODALRESULT := mrOk;
  ok.DEFAULT := True;
  cancel := TButton.Create(f);
  cancel.Parent := f;
  cancel.SetBounds(472, 292, 80, 28);
  cancel.Caption := 'Отмена';
  cancel.MODALRESULT := mrCancel;
  cancel.CANCEL := True;
  r := f.ShowModal;
  Print([2, 'result ', IntToStr(r)]);
  Print([2, 'name ', e.Text]);
  Print([2, 'password ', pw.PASSWORDCHAR]);
  Print([2, 'lines ', m.LINES.CommaText]);
  Print([2, 'item ', IntToStr(lb.ITEMINDEX)]);
  Print([2, 'items ', IntToStr(lb.ITEMS.Count)]);
  Print([2, 'state ', IntToStr(ch.STATE)]);
  Print([2, 'city ', cb.Text]);
  Print([2, 'page ', nb.ActivePage]);
end.)";

// The script prints its results only after ShowModal returns, so the expected text proves the
// whole round trip: the script sets properties, the handler plays the user, and the script reads
// the same controls back. What the output cannot show is then checked on the form itself.
TEST_F(ScriptControls, AScriptBuildsAWholeFormFromNothingAndReadsBackWhatTheUserEntered) {
  // The answer has to be registered before Run, because the script blocks inside ShowModal and the
  // test body gets no turn until the form closes. The handler works on the live modal form and
  // finds controls by the Name the script gave them.
  AnswerModal([](TCustomForm* f) {
    auto* name = Cast<TEdit>(FindControl(f, "NameEdit"));
    auto* regular = Cast<TCheckBox>(FindControl(f, "Regular"));
    auto* cities = Cast<TListBox>(FindControl(f, "Cities"));
    ASSERT_TRUE(name && regular && cities);
    // The name has 15 characters and the script set MAXLENGTH to 12, so typing stops after
    // "Салтыков-Щед", which is what the script later prints.
    TypeText(name, "Салтыков-Щедрин");
    // A grayed box is checked by a click.
    Click(regular);
    // Indexes start at 0, so this is the third row, "Третья строка". The click lands a few pixels
    // inside the row's rectangle, and the script reads it back as ITEMINDEX 2.
    TRect item = cities->ItemRect(2);
    ClickAt(cities, Point(item.Left + 4, item.Top + 2));
    EXPECT_TRUE(SaveFormImage(f, GetTempDir() + "qor-script-questionnaire.png"));
    // The button carries mrOk, so this click ends ShowModal and the script goes on to its Print
    // calls with result 1. It must come last, after the input and the picture of the form.
    Click(Cast<TButton>(FindControl(f, "OkButton")));
  });
  // The memo shows two lines because assigning LINES copies the list: the third string was added
  // to sl afterwards. The list box took all three and got one of its own, hence 4 items, and it
  // still holds them after sl.Free. State 1 is the checked state that replaced cbGrayed. The city
  // and the page both come from index 1, the second entry.
  EXPECT_EQ(Run(QuestionnaireScript),
            "result 1\n"
            "name Салтыков-Щед\n"
            "password ●\n"
            "lines \"Первая строка\",\"Вторая строка\"\n"
            "item 2\n"
            "items 4\n"
            "state 1\n"
            "city Тверь\n"
            "page Вторая\n");
  // The modal loop only closed the form; the script never frees it, so it can still be found by
  // its caption after the run.
  TCustomForm* f = FormCaptioned("Анкета из скрипта");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Cast<TEdit>(FindControl(f, "Password"))->PasswordChar(), u'●');
  // The mask changes only what is drawn: the text stays readable in full.
  EXPECT_EQ(Cast<TEdit>(FindControl(f, "Password"))->GetText(), "секрет");
}

TEST_F(ScriptControls, APasswordCharacterIsTheFirstCharacterOfTheText) {
  struct Case {
    const char* Given;
    const char* Read;
    char16_t Native;
  };
  // "Жж" matters because each of its letters takes two bytes in UTF-8: cutting the text by bytes
  // would yield half a letter. The empty text stands for no mask at all, which is 0 in the native
  // property and an empty string in the script.
  const Case cases[] = {{"*", "*", u'*'}, {"ab", "a", u'a'}, {"Жж", "Ж", u'Ж'}, {"", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    // The case's text is spliced between the quotes of a script literal, so a case containing an
    // apostrophe would have to double it. The script sets '?' first, so that the empty case shows
    // an existing mask being removed and not merely a default left alone.
    EXPECT_EQ(Run(std::string(R"(
var f: TForm; e: TEdit;
begin
  f := TForm.CreateNew(Application);
  f.Caption := 'Пароль';
  e := TEdit.Create(f);
  e.Parent := f;
  e.Name := 'E';
  e.PASSWORDCHAR := '?';
  e.PASSWORDCHAR := ')") + c.Given + R"(';
  Print([3, '[', e.PASSWORDCHAR, ']']);
end.)"),
              std::string("[") + c.Read + "]\n");
    TCustomForm* f = FormCaptioned("Пароль");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Cast<TEdit>(f->FindComponent("E"))->PasswordChar(), c.Native);
    // Each pass builds a form with the same caption, so the form has to go before the next pass,
    // or the lookup by caption could return the old one.
    f->Free();
  }
}

// A native handler stands for the script's OnClick until the event package binds script routines.
struct ClickLog : TComponent {
  QOR_CLASS(ClickLog, TComponent)
  using TComponent::TComponent;
  int Clicks = 0;
  void Clicked(TObject*) { ++Clicks; }
};

// The form, the button and the click handler are native, while the script drives them through its
// bindings. Effects are checked from both sides: what the script prints, and what the native
// objects hold after the run.
TEST_F(ScriptControls, MembersOfTheControlsReachTheClassLibrary) {
  auto* f = New<TForm>(Application, 0);
  f->SetCaption("Члены");
  auto* log = New<ClickLog>(f);
  auto* b = New<TButton>(f);
  // The script gets its button through FindComponent('B'), so this name and the one in the script
  // must stay equal.
  b->SetName("B");
  b->SetParent(f);
  b->OnClick = BindNotify<&ClickLog::Clicked>(log);
  // This is how the native form gets into the script, which asks for it under the same key with
  // GetGlobalObject.
  TGlobalVariables::Instance()->SetObject("F", f, nullptr);
  // Selection counts characters, not bytes: in 'Иван Петрович' start 5 and length 8 cover
  // 'Петрович', and writing SELTEXT replaces just that part. CHARCASE and SORTED are set after the
  // content, so they must convert and reorder what is already there. The memo keeps 'раз' because
  // LINES copied the list before it changed; its Text ends in a line break of its own, so an empty
  // line follows in the output.
  EXPECT_EQ(Run(R"(
var f: TForm; b: TButton; e: TEdit; m: TMemo; sl: TStringList; pb: TPaintBox; img: TImage;
    sh: TShape; lb: TListBox; t: TTimer; c: TObject;
begin
  f := GetGlobalObject('F', nil);
  b := f.FindComponent('B');
  b.MODALRESULT := mrCancel;
  b.DEFAULT := True;
  b.CLICK;
  Print([2, 'form result ', IntToStr(f.ModalResult)]);
  if b.DEFAULT then Print([1, 'default']);
  e := TEdit.Create(f);
  e.Parent := f;
  e.Text := 'Иван Петрович';
  e.SELSTART := 5;
  e.SELLENGTH := 8;
  Print([3, '[', e.SELTEXT, ']']);
  e.SELTEXT := 'Ильич';
  Print([2, 'text ', e.Text]);
  e.SELECTALL;
  e.CLEARSELECTION;
  Print([2, 'cleared ', IntToStr(Length(e.Text))]);
  e.Text := 'шрифт';
  e.CHARCASE := ecUpperCase;
  Print([2, 'case ', e.Text]);
  m := TMemo.Create(f);
  m.Parent := f;
  sl := TStringList.Create;
  sl.Text := 'раз';
  m.LINES := sl;
  sl.Text := 'два';
  Print([2, 'memo ', m.LINES.Text]);
  sl.Free;
  m.SCROLLBARS := ssBoth;
  m.WORDWRAP := False;
  Print([2, 'scroll bars ', IntToStr(m.SCROLLBARS)]);
  lb := TListBox.Create(f);
  lb.Parent := f;
  lb.ITEMS.CommaText := 'в,б,а';
  lb.SORTED := True;
  Print([2, 'sorted ', lb.ITEMS.CommaText]);
  lb.CLEAR;
  Print([2, 'cleared ', IntToStr(lb.ITEMS.Count)]);
  pb := TPaintBox.Create(f);
  pb.Parent := f;
  c := pb.CANVAS;
  Print([2, 'paint box ', c.ClassName]);
  img := TImage.Create(f);
  img.Parent := f;
  img.SetBounds(0, 0, 40, 30);
  c := img.CANVAS;
  Print([2, 'image ', c.ClassName]);
  sh := TShape.Create(f);
  sh.STYLECHANGED(nil);
  t := TTimer.Create(f);
  Print([2, 'timer ', t.ClassName]);
  Print([4, 'border styles ', IntToStr(bsNone), ' ', IntToStr(bsSingle)]);
end.)"),
            "form result 2\ndefault\n[Петрович]\ntext Иван Ильич\ncleared 0\ncase ШРИФТ\nmemo раз\r\n"
            "\nscroll bars 3\nsorted а,б,в\ncleared 0\npaint box TControlCanvas\nimage TBitmapCanvas\ntimer TTimer\n"
            "border styles 0 1\n");
  // Only b.CLICK raises the event; setting MODALRESULT and DEFAULT before it must not.
  EXPECT_EQ(log->Clicks, 1);
  // A click stores the button's result in its form even though the form was never shown modally;
  // mrCancel is the 2 the script printed.
  EXPECT_EQ(f->ModalResult(), mrCancel);
  // The image's picture got a bitmap of its size for the canvas.
  TImage* img = nullptr;
  // The script gave the image no name, so it is searched for by type among the components the form
  // owns.
  for (int i = 0; i < f->ComponentCount(); ++i)
    if (auto* c = Cast<TImage>(f->Components(i))) img = c;
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Picture()->Width(), 40);
}

TEST_F(ScriptControls, MembersCalledOnNilAndBadListsCarryTheirErrors) {
  // Each row is a script body and the fragments its error must contain. The class named is the one
  // the binding checks against, which may be an ancestor of the variable's type: LINES on a nil
  // TMemo reports TCustomMemo, while MAXLENGTH on a nil TEdit reports TEdit. The row that frees
  // the memo expects the nil error too, so a freed object must read as nil in a script. The last
  // row calls a constructor on an instance, which is refused.
  ExpectErrors("e: TEdit; m: TMemo; l: TLabel; sh: TShape;",
               {
                   {"e := nil; e.MAXLENGTH := 3;", {"CheckClass", "Slf = nil", "TEdit"}},
                   {"m := nil; Print([1, m.LINES.Text]);", {"CheckClass", "Slf = nil", "TCustomMemo"}},
                   {"l := nil; l.WORDWRAP := True;", {"CheckClass", "Slf = nil", "TLabel"}},
                   {"sh := nil; sh.STYLECHANGED(nil);", {"CheckClass", "Slf = nil", "TShape"}},
                   {"m := TMemo.Create(Application); m.LINES := nil;", {"Cannot assign a nil to a TMemoStrings"}},
                   {"m := TMemo.Create(Application); m.Free; m.LINES.Add('x');", {"Slf = nil"}},
                   {"e := TEdit.Create(Application); e.Create(nil);",
                    {"TCustomEdit.CREATE: a constructor is called on a class"}},
               });
}

}  // namespace
}  // namespace qor
