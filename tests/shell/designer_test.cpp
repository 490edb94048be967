// The run-time object inspector without a server: the tree filled level by level, the value texts
// and editing of every kind of property, the administrator-only writing, the nested inspector of
// "Прочее", the masking of passwords everywhere the inspector shows text, and inspectors that
// outlive (or not) what they show.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/qorpanels.h"
#include "controls/qortextstyles.h"
#include "data/qordb.h"
#include "core/qorsys.h"
#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/sql/zconnection.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/grids.h"
#include "platform/widgets/graphics.h"
#include "platform/widgets/qt/testing.h"
#include "platform/widgets/stdctrls.h"
#include "platform/widgets/treeview.h"
#include "script/qorlib99.h"
#include "shell/qorbrowf.h"
#include "shell/qordesignf.h"
#include "shell/qormdm.h"
#include "shell/qorrootf.h"
#include "shell/qorshellinit.h"
#include "shell/qorsysdesignf.h"
#include "tests/shell/designerwalk.h"
#include "tests/shell/grab.h"

namespace qor {
namespace {

using test::Grab;

// A component with a property of each kind the inspector treats apart.
class TInspectedThing : public TComponent {
  QOR_CLASS(TInspectedThing, TComponent)
  explicit TInspectedThing(TComponent* AOwner) : TComponent(AOwner), FFont(New<TFont>()) {}
  ~TInspectedThing() override { qor::Free(FFont); }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  int Number() const { return FNumber; }
  void SetNumber(int v) { FNumber = v; }
  int Fixed() const { return 7; }
  void SetNote(const std::string& v) { Notes.push_back(v); }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  TFont* Font() const { return FFont; }
  void SetFont(TFont* v) { FFont->Assign(v); }
  const std::string& DBPassword() const { return FPassword; }
  void SetDBPassword(const std::string& v) { FPassword = v; }
  const std::string& ConnText() const { return FConnText; }
  void SetConnText(const std::string& v) { FConnText = v; }
  std::vector<std::string> Notes;

 private:
  bool FFlag = true;
  int FNumber = 42;
  double FRatio = 1234.5;
  TFont* FFont;
  std::string FPassword = "Zq7secret";
  std::string FConnText = "HostName=h;User ID=u;Password=\"Zq7;secret\";Protocol=postgresql";
};

void DefineThing() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TInspectedThing>()
      .Prop("Flag", &TInspectedThing::Flag, &TInspectedThing::SetFlag)
      .Prop("Number", &TInspectedThing::Number, &TInspectedThing::SetNumber)
      .Prop("Fixed", &TInspectedThing::Fixed)
      .WriteOnlyProp<std::string>("Note", &TInspectedThing::SetNote)
      .Prop("Ratio", &TInspectedThing::Ratio, &TInspectedThing::SetRatio)
      .Prop("Font", &TInspectedThing::Font, &TInspectedThing::SetFont)
      .Prop("DBPassword", &TInspectedThing::DBPassword, &TInspectedThing::SetDBPassword)
      .Prop("ConnText", &TInspectedThing::ConnText, &TInspectedThing::SetConnText);
}

using test::RowOf;
using test::WalkInspector;

// Selects the node of Obj, opening the tree level by level on the way as a user would.
TTreeNode* SelectObject(TQORSysDesignerForm* F, TObject* Obj) {
  for (TTreeNode* n = F->QORAppTreeView->Items()->GetFirstNode(); n; n = n->GetNext()) {
    if (F->NodeObject(n) == Obj) {
      F->QORAppTreeView->SetSelected(n);
      return n;
    }
    if (!n->Expanded() && n->HasChildren()) n->Expand(false);
  }
  return nullptr;
}

// Opens the cell editor on the row's value, replaces its text when Text is given, and presses
// Enter in it.
void EditRow(TQORSysDesignerForm* F, const std::string& Name, const std::string* Text, std::string* EditText = nullptr) {
  TStringGrid* g = F->PropGrid;
  const int row = RowOf(g, Name);
  ASSERT_GT(row, 0) << Name;
  g->SetFocus();
  g->SetCol(1);
  g->SetRow(row);
  testing::PressKey(g, VK_F2);
  ASSERT_TRUE(g->EditorMode()) << Name;
  if (EditText) *EditText = g->InplaceEditor()->GetText();
  if (Text) {
    g->InplaceEditor()->SetText("");
    testing::TypeText(g->InplaceEditor(), *Text);
  }
  testing::PressKey(g->InplaceEditor(), VK_RETURN);
  testing::ProcessEvents();
}
void EditRow(TQORSysDesignerForm* F, const std::string& Name, const std::string& Text) { EditRow(F, Name, &Text); }

TQORSysDesignerForm* OpenInspector() {
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* f = Cast<TQORSysDesignerForm>(Application->Components(i))) return f;
  return nullptr;
}

class Inspector : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    StartProgram();
    DefineThing();
    Application->CreateForm(BrowForm);
    QORApp();
    BrowForm->Show();
    testing::ProcessEvents();
    IsAdmin = true;
    SavedBox = SetMessageBoxHandler([this](const std::string& Text, const std::string&, int) {
      Boxes.push_back(Text);
      return 1;
    });
  }
  void TearDown() override {
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    EXPECT_EQ(testing::PendingAnswers(), 0);
    SetMessageBoxHandler(SavedBox);
    IsAdmin = false;
    StopProgram();
    testing::ResetApplication();
  }
  std::vector<std::string> Boxes;
  TMessageBoxFunc SavedBox;
};

TEST(InspectorMasking, PasswordNamesAndKeyValueTexts) {
  for (const char* n : {"Password", "DBPASSWORD", "passwd", "UserPasswd", "PWD", "pwd"}) EXPECT_TRUE(IsPasswordName(n)) << n;
  for (const char* n : {"Pwdx", "UserName", "Text", "Word"}) EXPECT_FALSE(IsPasswordName(n)) << n;
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"HostName=h;User ID=ivanov;Password=s3;Protocol=postgresql", "HostName=h;User ID=ivanov;Password=****;Protocol=postgresql"},
      {"Provider=x;PWD=s3;UID=u", "Provider=x;PWD=****;UID=u"},
      {"Password=\"s;3\"\"x\";Host=h", "Password=****;Host=h"},
      {"password='s,3''x', user=u", "password=****, user=u"},
      {"codepage=UTF8\npassword=s3\r\nuser=u", "codepage=UTF8\npassword=****\r\nuser=u"},
      {" pwd = s3 ;x=1", " pwd = ****;x=1"},
      {"Password=\"never closed;Host=h", "Password=****"},
      {"Opt=\"a;Password=s3\"", "Opt=\"a;Password=****"},
      {"Password=;User ID=u", "Password=;User ID=u"},
      {"User ID=u;Host=h", "User ID=u;Host=h"},
      {"", ""},
  };
  for (const auto& c : cases) {
    bool masked = true;
    EXPECT_EQ(MaskPasswords(c.In, &masked), c.Out) << c.In;
    EXPECT_EQ(masked, std::string(c.In) != c.Out) << c.In;
  }
}

// Ctrl+F11 on the main window: the window's own tree, the caption edited in "Свойства", each kind
// of property shown and edited as the table says, a conversion error keeping the value, and the
// font opened from "Прочее" as a maximised modal inspector of its own.
TEST_F(Inspector, CtrlF11EditsTheMainWindowsProperties) {
  auto* thing = New<TInspectedThing>(BrowForm);
  thing->SetName("Thing");
  auto* panel = New<TQORPanel>(BrowForm);
  panel->SetName("ScriptPanel");
  panel->SetParent(BrowForm);
  const std::string oldCaption = BrowForm->Caption();
  std::vector<std::string> texts, nested;
  testing::AnswerModal([&](TCustomForm* Form) {
    auto* f = Cast<TQORDesignerForm>(Form);
    ASSERT_NE(f, nullptr) << Form->ClassName();
    EXPECT_EQ(f->WindowState(), wsMaximized);
    EXPECT_EQ(f->Target(), BrowForm);
    TTreeNode* root = f->QORAppTreeView->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f->QORAppTreeView->Items()->RootCount(), 1) << "the form alone, not the standard roots";
    EXPECT_EQ(root->Text(), DescribeComponent("", "", BrowForm));
    EXPECT_TRUE(root->Expanded());
    // One level ahead: the form's children know whether they have children, their children not.
    f->QORAppTreeView->SetSelected(root);
    EXPECT_EQ(f->PropGrid->Cells(0, 0), "BrowForm");
    EXPECT_EQ(f->PropGrid->Cells(1, 0), "(TBrowForm)");
    EXPECT_EQ(f->QORAppPath->Caption(), root->Text() + " ... ");
    EditRow(f, "Caption", "Инспектор");
    texts.push_back(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Caption")));

    ASSERT_NE(SelectObject(f, thing), nullptr);
    EXPECT_EQ(f->QORAppPath->Caption(), root->Text() + " ... Thing: TInspectedThing ... ");
    for (const char* name : {"Flag", "Number", "Fixed", "Note", "Ratio", "DBPassword", "ConnText"})
      texts.push_back(RowOf(f->PropGrid, name) > 0 ? f->PropGrid->Cells(1, RowOf(f->PropGrid, name)) : "-");
    const int font = RowOf(f->UnknownGrid, "Font");
    ASSERT_GT(font, 0);
    EXPECT_EQ(f->UnknownGrid->Cells(1, font), "(TFont) <> nil");
    EXPECT_EQ(f->UnknownGrid->Objects(1, font), thing->Font());
    auto* fontValue = Cast<TPropValue>(f->UnknownGrid->Objects(0, font));
    ASSERT_NE(fontValue, nullptr);
    EXPECT_EQ(fontValue->GetName(), "Font");
    EXPECT_EQ(fontValue->Collection(), f->PropValues());
    EXPECT_TRUE(Grab(f, "inspector-thing.png"));

    std::string edit;
    EditRow(f, "Flag", nullptr, &edit);
    EXPECT_EQ(edit, "1");
    EditRow(f, "Flag", "0");
    EXPECT_FALSE(thing->Flag());
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Flag")), "0");
    EditRow(f, "Note", nullptr, &edit);
    EXPECT_EQ(edit, "") << "a write-only property has no edit text";
    EditRow(f, "Note", "заметка");
    EXPECT_EQ(thing->Notes, std::vector<std::string>{"заметка"});
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Note")), "Write Only !!! (String)");
    EditRow(f, "Fixed", "9");
    EXPECT_EQ(thing->Fixed(), 7);
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Fixed")), "7");
    EditRow(f, "Number", "abc");
    EXPECT_EQ(thing->Number(), 42);
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Number")), "42");
    EXPECT_FALSE(f->PropGrid->EditorMode());
    EditRow(f, "Ratio", nullptr, &edit);
    EXPECT_EQ(edit, "1234.5");
    EditRow(f, "Ratio", "2.25");
    EXPECT_EQ(thing->Ratio(), 2.25);
    // The password: typed, never shown; Enter without typing leaves it.
    EditRow(f, "DBPassword", nullptr, &edit);
    EXPECT_EQ(edit, "");
    EXPECT_EQ(thing->DBPassword(), "Zq7secret");
    EditRow(f, "DBPassword", "n3w");
    EXPECT_EQ(thing->DBPassword(), "n3w");
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "DBPassword")), "'****'");
    // A text shown with a masked part is not written back.
    EditRow(f, "ConnText", nullptr, &edit);
    EXPECT_EQ(edit, "HostName=h;User ID=u;Password=****;Protocol=postgresql");
    EXPECT_EQ(thing->ConnText(), "HostName=h;User ID=u;Password=\"Zq7;secret\";Protocol=postgresql");

    // A write-only property of the system's own panel.
    ASSERT_NE(SelectObject(f, panel), nullptr);
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "ScriptID")), "Write Only !!! (String)");
    EditRow(f, "ScriptID", "Панель");
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "ScriptID")), "Write Only !!! (String)");

    // The font, from "Прочее": a maximised modal inspector captioned with the row.
    ASSERT_NE(SelectObject(f, thing), nullptr);
    testing::AnswerModal([&](TCustomForm* Inner) {
      auto* g = Cast<TQORSysDesignerForm>(Inner);
      ASSERT_NE(g, nullptr);
      nested.push_back(g->Caption());
      nested.push_back(g->WindowState() == wsMaximized ? "maximised" : "not maximised");
      TTreeNode* top = g->QORAppTreeView->Items()->GetFirstNode();
      ASSERT_NE(top, nullptr);
      nested.push_back(top->Text());
      g->QORAppTreeView->SetSelected(top);
      nested.push_back(g->PropGrid->Cells(1, 0));
      EXPECT_GT(RowOf(g->PropGrid, "Size"), 0);
      EXPECT_TRUE(Grab(g, "inspector-font.png"));
      g->NativeClose();  // the close box
    });
    f->UnknownGrid->SetRow(RowOf(f->UnknownGrid, "Font"));
    testing::DblClick(f->UnknownGrid);
    testing::ProcessEvents();
    EXPECT_TRUE(Grab(f, "inspector-main.png"));
    f->Close();  // by code
  });
  testing::PressKey(BrowForm, VK_F11, TShiftState{ssCtrl});
  testing::ProcessEvents();
  EXPECT_EQ(BrowForm->Caption(), "Инспектор");
  EXPECT_EQ(texts, (std::vector<std::string>{"'Инспектор'", "1", "42", "7", "Write Only !!! (String)", "1 234.50", "'****'",
                                             "'HostName=h;User ID=u;Password=****;Protocol=postgresql'"}));
  EXPECT_EQ(nested, (std::vector<std::string>{"Font(TFont) <> nil", "maximised", DescribeComponent("", "", thing->Font()),
                                              "(TFont)"}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Неверное значение \"abc\": ожидается целое число."), std::string::npos) << Boxes[0];
  EXPECT_EQ(OpenInspector(), nullptr) << "modal inspectors are freed once closed";
  BrowForm->SetCaption(oldCaption);
}

// A user who is no administrator opens the same window and writes nothing.
TEST_F(Inspector, AUserWithoutAdministratorRightsEditsNothing) {
  IsAdmin = false;
  auto* thing = New<TInspectedThing>(BrowForm);
  thing->SetName("Thing");
  const std::string caption = BrowForm->Caption();
  testing::AnswerModal([&](TCustomForm* Form) {
    auto* f = Cast<TQORSysDesignerForm>(Form);
    ASSERT_NE(f, nullptr);
    f->QORAppTreeView->SetSelected(f->QORAppTreeView->Items()->GetFirstNode());
    EditRow(f, "Caption", "Чужой");
    EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Caption")), "'" + caption + "'");
    ASSERT_NE(SelectObject(f, thing), nullptr);
    for (const char* name : {"Flag", "Number", "Note", "DBPassword"}) EditRow(f, name, "0");
    f->Close();
  });
  BrowForm->PopUpFormDesignerMIClick(nullptr);
  EXPECT_EQ(BrowForm->Caption(), caption);
  EXPECT_TRUE(thing->Flag());
  EXPECT_EQ(thing->Number(), 42);
  EXPECT_TRUE(thing->Notes.empty());
  EXPECT_EQ(thing->DBPassword(), "Zq7secret");
  EXPECT_TRUE(Boxes.empty());
}

// The design action opens the program's inspector on its standard roots.
TEST_F(Inspector, TheDesignActionShowsTheStandardRoots) {
  std::vector<std::string> roots;
  testing::AnswerModal([&](TCustomForm* Form) {
    auto* f = Cast<TQORDesignerForm>(Form);
    ASSERT_NE(f, nullptr);
    for (TTreeNode* n = f->QORAppTreeView->Items()->GetFirstNode(); n; n = n->GetNextSibling()) roots.push_back(n->Text());
    // The aliases' node lists the list's items once it is opened.
    TTreeNode* aliases = f->QORAppTreeView->Items()->GetFirstNode();
    while (aliases && f->NodeObject(aliases) != GetAliasList(nullptr)) aliases = aliases->GetNextSibling();
    ASSERT_NE(aliases, nullptr);
    ASSERT_EQ(aliases->Count(), GetAliasList(nullptr)->Count());
    EXPECT_EQ(f->NodeObject(aliases->GetFirstChild()), GetAliasList(nullptr)->Items(0));
    EXPECT_TRUE(Grab(f, "inspector-roots.png"));
    f->Close();
  });
  MainDM->DesignAction->SetEnabled(true);
  MainDM->DesignAction->Execute();
  ASSERT_EQ(roots.size(), 5u);
  EXPECT_EQ(roots[0], DescribeComponent("", "", Application));
  EXPECT_EQ(roots[1], "QORApp: TQORApp");
  EXPECT_EQ(roots[2], DescribeComponent("TextStyles", "", TextStyles));
  EXPECT_EQ(roots[3], "QORAliases: " + GetAliasList(nullptr)->ClassName() + " // Список алиасов QOR");
  EXPECT_NE(roots[4].find("TRootCls"), std::string::npos) << roots[4];
  EXPECT_EQ(OpenInspector(), nullptr);
}

// Every text the inspector can show of a window holding passwords: connections, a password box,
// connection texts in captions and memos. Then the window is freed while the inspector that
// Shift+F11 left open shows it; the inspector goes on empty and is freed when closed.
TEST_F(Inspector, NoPasswordInAnyTextAndAFreedWindowLeavesTheOpenInspector) {
  const std::string secret = "Zq7secret";
  auto* holder = New<TForm>(Application, 0);
  holder->SetName("Holder");
  holder->SetCaption("Окно");
  auto* conn = New<TZConnection>(holder);
  conn->SetName("Conn");
  conn->SetHostName("db.example");
  conn->SetUser("ivanov");
  conn->SetPassword(secret);
  conn->Properties()->SetText("codepage=UTF8\npassword=" + secret + "\n");
  auto* edit = New<TEdit>(holder);
  edit->SetName("PassEdit");
  edit->SetParent(holder);
  edit->SetPasswordChar(u'*');
  edit->SetText(secret);
  auto* label = New<TLabel>(holder);
  label->SetName("ConnLabel");
  label->SetParent(holder);
  label->SetCaption("Host=h;PWD=" + secret);
  auto* memo = New<TMemo>(holder);
  memo->SetName("Memo");
  memo->SetParent(holder);
  memo->Lines()->SetText("User ID=u;Password=\"" + secret + ";x\"\n");
  auto* thing = New<TInspectedThing>(holder);
  thing->SetName("Thing");
  holder->Show();
  testing::ProcessEvents();

  ShowInspector(holder, "");
  TQORSysDesignerForm* f = OpenInspector();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Top(), 0);
  EXPECT_NE(f->WindowState(), wsMaximized);
  std::vector<std::string> leaks;
  int texts = 0;
  WalkInspector(f, nullptr, [&](const std::string& Where, const std::string& Text) {
    ++texts;
    if (Text.find("Zq7") != std::string::npos) leaks.push_back(Where + ": " + Text);
  });
  EXPECT_TRUE(leaks.empty()) << leaks.front();
  EXPECT_GT(texts, 200);
  // What a password row shows, and the connection's properties in a nested inspector.
  ASSERT_NE(SelectObject(f, conn), nullptr);
  EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Password")), "'****'");
  ASSERT_NE(SelectObject(f, edit), nullptr);
  EXPECT_EQ(f->PropGrid->Cells(1, RowOf(f->PropGrid, "Text")), "'****'");
  ASSERT_NE(SelectObject(f, conn), nullptr);
  std::vector<std::string> inner;
  testing::AnswerModal([&](TCustomForm* Inner) {
    auto* g = Cast<TQORSysDesignerForm>(Inner);
    ASSERT_NE(g, nullptr);
    inner.push_back(g->Caption());
    WalkInspector(g, nullptr, [&](const std::string& Where, const std::string& Text) {
      if (Text.find("Zq7") != std::string::npos) leaks.push_back("nested " + Where + ": " + Text);
    });
    g->QORAppTreeView->SetSelected(g->QORAppTreeView->Items()->GetFirstNode());
    inner.push_back(g->PropGrid->Cells(1, RowOf(g->PropGrid, "Text")));
    // The masked text is not written back.
    std::string e;
    EditRow(g, "Text", nullptr, &e);
    inner.push_back(e.find("Zq7") == std::string::npos && e.find("****") != std::string::npos ? "masked" : e);
    g->Close();
  });
  f->UnknownGrid->SetRow(RowOf(f->UnknownGrid, "Properties"));
  testing::PressKey(f->UnknownGrid, VK_RETURN);
  testing::ProcessEvents();
  EXPECT_TRUE(leaks.empty()) << leaks.front();
  EXPECT_EQ(inner, (std::vector<std::string>{"Properties(TStrings) <> nil", "'codepage=UTF8\r\npassword=****\r\n'", "masked"}));
  EXPECT_EQ(conn->Properties()->Values("password"), secret);
  EXPECT_TRUE(Grab(f, "inspector-passwords.png"));

  // The window goes while the inspector shows one of its controls.
  ASSERT_NE(SelectObject(f, edit), nullptr);
  TWeakRef alive(f);
  holder->Free();
  testing::ProcessEvents();
  ASSERT_TRUE(alive.Get());
  EXPECT_EQ(f->QORAppTreeView->Items()->Count(), 0);
  EXPECT_EQ(f->PropGrid->RowCount(), 1);
  EXPECT_EQ(f->PropValues()->Count(), 0);
  EXPECT_EQ(f->Target(), nullptr);
  EXPECT_EQ(f->QORAppPath->Caption(), "");
  f->NativeClose();
  testing::ProcessEvents();
  EXPECT_FALSE(alive.Get()) << "the closed inspector frees itself";
  EXPECT_TRUE(Boxes.empty());
}

// Shift+F11 on the main window: the inspector of the window beside the corner, left open; closed
// by code it frees itself once.
TEST_F(Inspector, ShiftF11LeavesAnInspectorOpenUntilItIsClosed) {
  testing::PressKey(BrowForm, VK_F11, TShiftState{ssShift});
  testing::ProcessEvents();
  TQORSysDesignerForm* f = OpenInspector();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->Target(), BrowForm);
  EXPECT_EQ(f->Left(), 0);
  TWeakRef alive(f);
  f->Close();
  testing::ProcessEvents();
  EXPECT_FALSE(alive.Get());
}

// An inspector left open, its tree opened, when the program ends: the windows it shows go
// before or after it, and nothing it holds is touched once freed.
TEST_F(Inspector, AnInspectorLeftOpenWhenTheProgramEnds) {
  testing::PressKey(BrowForm, VK_F11, TShiftState{ssShift});
  testing::ProcessEvents();
  TQORSysDesignerForm* f = OpenInspector();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(SelectObject(f, BrowForm->PasswordEdit), nullptr);
  ShowInspector(nullptr, "Всё");
  testing::ProcessEvents();
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace qor
