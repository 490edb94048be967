// The colour, font, find and replace dialogs; the screen's font list; the constructor forms and
// data modules have without a form text.

#include "platform/classes/classbuilder.h"
#include "platform/rtl/files.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/extctrls.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// What the find and replace dialogs told their handlers.
struct FindLog : TComponent {
  QOR_CLASS(FindLog, TComponent)
  using TComponent::TComponent;
  // One line per event, in the order the events arrived.
  std::vector<std::string> Calls;
  // Turns the dialog's state during the event into one line, such as "find 'Петров' FindNext
  // WholeWord". The sender must be a find dialog or a class derived from it, since the cast is not
  // checked.
  void Note(const char* Event, TObject* Sender) {
    auto* d = static_cast<TFindDialog*>(Sender);
    std::string line = std::string(Event) + " '" + d->FindText() + "'";
    // Cast gives null for a plain find dialog, so only a replace dialog adds its second text.
    if (auto* r = Cast<TReplaceDialog>(d)) line += " -> '" + r->ReplaceText() + "'";
    // Indexed by the value of TFindOption, so the order must follow that enumeration up to
    // frWholeWord at 11. An empty name leaves the option out of the line.
    static const char* const names[] = {"Down", "FindNext", "", "", "", "MatchCase", "", "", "", "Replace",
                                        "ReplaceAll", "WholeWord"};
    for (int o = frDown; o <= frWholeWord; ++o)
      if (d->Options().Contains(TFindOption(o)) && *names[o]) line += std::string(" ") + names[o];
    Calls.push_back(line);
  }
  void Find(TObject* Sender) { Note("find", Sender); }
  void Replace(TObject* Sender) { Note("replace", Sender); }
  void Closed(TObject*) { Calls.push_back("closed"); }
};

// For use after Execute, when the dialog's form holds its controls. A control that is missing or
// of another type records a failure and gives null, as ADD_FAILURE does not end the test.
template <class T>
T* ControlNamed(TFindDialog* d, const char* name) {
  T* c = Cast<T>(FindControl(d->Form(), name));
  if (!c) ADD_FAILURE() << "no " << name << " on the dialog's form";
  return c;
}

TEST_F(WidgetTest, ColourAndFontDialogsTakeTheirAnswersAndAnUnansweredOneFailsWithItsTitle) {
  auto* c = New<TColorDialog>(Application);
  c->SetColor(clRed);
  AnswerColor(RGB(0, 128, 0));
  EXPECT_TRUE(c->Execute());
  // Red sits in the lowest byte and green in the next one: 128 is 0x80, which gives 0x008000.
  EXPECT_EQ(c->Color(), 0x008000);
  AnswerDialogCancel();
  EXPECT_FALSE(c->Execute());
  EXPECT_EQ(c->Color(), 0x008000) << "a cancelled dialog keeps the colour";

  auto* f = New<TFontDialog>(Application);
  f->Font()->SetName("DejaVu Sans");
  f->Font()->SetSize(9);
  AnswerFont("DejaVu Serif", 14, TFontStyles{fsBold, fsItalic});
  EXPECT_TRUE(f->Execute());
  EXPECT_EQ(f->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(f->Font()->Size(), 14);
  EXPECT_EQ(f->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  AnswerDialogCancel();
  EXPECT_FALSE(f->Execute());
  EXPECT_EQ(f->Font()->Size(), 14);

  // A colour given to a font dialog, and a dialog nobody answered, fail the test with what they were.
  AnswerColor(clBlue);
  // The colour does not suit a font dialog, but it is used up all the same, so the two calls after
  // this find no answer at all.
  EXPECT_THROW(f->Execute(), EModalNotAnswered);
  c->SetTitle("Цвет фона");
  EXPECT_THROW(c->Execute(), EModalNotAnswered);
  EXPECT_THROW(f->Execute(), EModalNotAnswered);
  EXPECT_EQ(TakeFailures(), (std::vector<std::string>{"A dialog answered with a colour is a TFontDialog",
                                                      "A dialog nobody answered: 'Цвет фона' (TColorDialog)",
                                                      "A dialog nobody answered: 'Шрифт' (TFontDialog)"}));
}

TEST_F(WidgetTest, TheFindDialogShowsItsFormWithoutALoopAndTellsOnFindWhatWasAskedFor) {
  auto* log = New<FindLog>(Application);
  auto* d = New<TFindDialog>(Application);
  d->OnFind = BindNotify<&FindLog::Find>(log);
  d->OnClose = BindNotify<&FindLog::Closed>(log);
  d->SetFindText("Иванов");
  d->SetOptions(TFindOptions{frDown, frMatchCase});
  d->SetLeft(40);
  d->SetTop(60);
  // There is no handle until Execute has shown the dialog, while Left and Top can be set
  // beforehand and are kept.
  EXPECT_EQ(d->Handle(), 0);
  ASSERT_TRUE(d->Execute()) << "no modal loop: nothing to answer";
  ASSERT_NE(d->Form(), nullptr);
  EXPECT_TRUE(d->Form()->Visible());
  EXPECT_EQ(d->Form()->Caption(), "Найти");
  EXPECT_NE(d->Handle(), 0);
  EXPECT_EQ(d->Left(), 40);
  EXPECT_EQ(d->Top(), 60);
  EXPECT_EQ(ControlNamed<TEdit>(d, "FindEdit")->GetText(), "Иванов");
  EXPECT_TRUE(ControlNamed<TCheckBox>(d, "MatchCase")->Checked());
  EXPECT_FALSE(ControlNamed<TCheckBox>(d, "WholeWord")->Checked());

  Click(ControlNamed<TButton>(d, "FindNext"));
  ControlNamed<TEdit>(d, "FindEdit")->SetText("Петров");
  Click(ControlNamed<TCheckBox>(d, "WholeWord"));
  Click(ControlNamed<TCheckBox>(d, "MatchCase"));
  Click(ControlNamed<TRadioButton>(d, "Up"));
  // The second search has the new text, WholeWord switched on and MatchCase switched off. Choosing
  // Up removes Down, so the line reads "find 'Петров' FindNext WholeWord".
  Click(ControlNamed<TButton>(d, "FindNext"));
  EXPECT_EQ(d->FindText(), "Петров");
  d->SetLeft(70);
  // Once the form exists, a position set on the dialog moves the form at once.
  EXPECT_EQ(d->Form()->Left(), 70);
  // Cancel hides the form; closing it again does nothing.
  Click(ControlNamed<TButton>(d, "Cancel"));
  EXPECT_FALSE(d->Form()->Visible());
  d->CloseDialog();
  // A single "closed" stands at the end although CloseDialog followed Cancel, so OnClose runs only
  // when a visible dialog closes.
  EXPECT_EQ(log->Calls, (std::vector<std::string>{"find 'Иванов' Down FindNext MatchCase",
                                                  "find 'Петров' FindNext WholeWord", "closed"}));

  // Hidden and disabled options.
  d->SetOptions(TFindOptions{frDown, frHideMatchCase, frDisableWholeWord, frHideUpDown});
  ASSERT_TRUE(d->Execute());
  EXPECT_FALSE(ControlNamed<TCheckBox>(d, "MatchCase")->Visible());
  EXPECT_FALSE(ControlNamed<TCheckBox>(d, "WholeWord")->Enabled());
  EXPECT_FALSE(ControlNamed<TGroupBox>(d, "Direction")->Visible());
  d->CloseDialog();
  EXPECT_EQ(log->Calls.back(), "closed");
  d->Free();
}

TEST_F(WidgetTest, TheReplaceDialogTellsOnReplaceWhichButtonWasPressed) {
  auto* log = New<FindLog>(Application);
  auto* d = New<TReplaceDialog>(Application);
  d->OnFind = BindNotify<&FindLog::Find>(log);
  d->OnReplace = BindNotify<&FindLog::Replace>(log);
  d->SetFindText("ООО");
  d->SetReplaceText("АО");
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->Form()->Caption(), "Заменить");
  EXPECT_EQ(ControlNamed<TEdit>(d, "ReplaceEdit")->GetText(), "АО");
  Click(ControlNamed<TButton>(d, "Replace"));
  ControlNamed<TEdit>(d, "ReplaceEdit")->SetText("ПАО");
  Click(ControlNamed<TButton>(d, "ReplaceAll"));
  Click(ControlNamed<TButton>(d, "FindNext"));
  // Each line names only the button just pressed, so the flag of the previous one has been taken
  // out. Find Next goes to OnFind here too. Down is set by default, as the test sets no options.
  EXPECT_EQ(log->Calls, (std::vector<std::string>{"replace 'ООО' -> 'АО' Down Replace",
                                                  "replace 'ООО' -> 'ПАО' Down ReplaceAll",
                                                  "find 'ООО' -> 'ПАО' Down FindNext"}));
  EXPECT_TRUE(SaveFormImage(d->Form(), GetTempDir() + "qor-replace-dialog.png"));
}

TEST_F(WidgetTest, TheScreenKeepsItsFontsAsStringsAndTheApplicationItsFormatSettingsFlag) {
  TStrings* fonts = Screen->Fonts();
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(Screen->Fonts(), fonts) << "the screen keeps one list";
  // Needs the DejaVu Sans font installed on the machine that runs the tests.
  EXPECT_GE(fonts->IndexOf("DejaVu Sans"), 0);
  EXPECT_TRUE(static_cast<TStringList*>(fonts)->Sorted());
  EXPECT_TRUE(Application->UpdateFormatSettings());
  Application->SetUpdateFormatSettings(false);
  EXPECT_FALSE(Application->UpdateFormatSettings());
  // The application object is shared with the other tests, so the flag is put back.
  Application->SetUpdateFormatSettings(true);
  // Where no exception is being handled (a script's call) there is nothing to hand on.
  Application->HandleException(nullptr);
}

// A form class and a data module class with no form text of their own.
struct TPlainForm : TForm {
  QOR_CLASS(TPlainForm, TForm)
  using TForm::TForm;
};
struct TPlainModule : TDataModule {
  QOR_CLASS(TPlainModule, TDataModule)
  using TDataModule::TDataModule;
};

TEST_F(WidgetTest, CreateNewBuildsTheNamedClassWithoutAFormText) {
  DefineClass<TPlainForm>();
  DefineClass<TPlainModule>();
  const bool saved = RequireDerivedFormResource;
  // With this set, constructing a form class that has no text of its own raises EResNotFound.
  // ConstructNew looks for no text and works in spite of it.
  RequireDerivedFormResource = true;
  TObject* f = TPlainForm::StaticClass()->ConstructNew(Application);
  EXPECT_EQ(f->ClassType(), TPlainForm::StaticClass());
  EXPECT_EQ(static_cast<TComponent*>(f)->Owner(), Application);
  TObject* m = TPlainModule::StaticClass()->ConstructNew(nullptr);
  EXPECT_EQ(m->ClassType(), TPlainModule::StaticClass());
  // The module was made without an owner, so the test frees it; the form belongs to Application.
  m->Free();
  try {
    TPlainForm::StaticClass()->Construct(Application);
    ADD_FAILURE() << "a derived form without its own text was made";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource TPlainForm not found");
  }
  // The flag is global, so its earlier value is put back for the tests that follow.
  RequireDerivedFormResource = saved;
  EXPECT_FALSE(TComponent::StaticClass()->HasCreateNew());
  try {
    // HasCreateNew is false for this class, and calling ConstructNew anyway must raise an
    // exception rather than return null.
    TComponent::StaticClass()->ConstructNew(nullptr);
    ADD_FAILURE() << "a component without a second constructor was made";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "The class TComponent has no CreateNew constructor");
  }
}

}  // namespace
}  // namespace qor::test
