// Panels and the panel list, group boxes and splitters, the access-aware controls and how form
// texts place them, and the write-only properties that form texts set and never write.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "controls/qoraccessctrls.h"
#include "controls/qorgroupbox.h"
#include "controls/qorpanels.h"
#include "core/qorsys.h"
#include "data/qoraccessobj.h"
#include "data/qordbintf.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/db/memds.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/testing/errors.h"

namespace qor {
namespace {

using test::ErrorOf;

// A form that keeps a panel list, as the base forms do.
class TPanelHostForm : public TForm, public IQORPanelList {
  QOR_CLASS(TPanelHostForm, TForm)
  TPanelHostForm(TComponent* AOwner, int Dummy) : TForm(AOwner, Dummy), List(New<TQORPanelList>()) {}
  // The form implements the list interface itself and passes each call to the inner TQORPanelList,
  // so a panel that searches its chain of owners finds the form, while the list rules stay in one
  // class.
  void Add(TQORPanel* P) override { List->Add(P); }
  void Remove(TQORPanel* P) override { List->Remove(P); }
  TQORPanel* GetItem(int I) override { return List->GetItem(I); }
  int GetCount() override { return List->GetCount(); }
  IPtr<IQORPanelList> List;
  QOR_IINTERFACE_FORWARD(TForm)
};

// A dataset that offers the search text of a list.
class TSearchMemDataSet : public TMemDataSet, public ISearchDataSet {
  QOR_CLASS(TSearchMemDataSet, TMemDataSet)
  explicit TSearchMemDataSet(TComponent* AOwner) : TMemDataSet(AOwner) {}
  std::string GetFilterText() override { return Filter; }
  void SetFilterText(const std::string& v) override { Filter = v; }
  std::string Filter;
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

// A form whose published fields declare the access-aware controls, which no unit registers.
class TAccessForm : public TForm {
  QOR_CLASS(TAccessForm, TForm)
  using TForm::TForm;
  // These members are bound by name in DefineTestClasses. Loading a form text then does two things
  // with them: it fills the pointer of the same name, and it takes the declared type as a known
  // class for that form.
  TQORPageControl* Pages = nullptr;
  TQORTabSheet* Sheet1 = nullptr;
  TQORButtonPanel* Buttons = nullptr;
  TQORSpeedButton* Speed = nullptr;
};

// The application object as far as the controls ask it: the access entries.
class TFakeRootApp : public TInterfacedObject, public IRootApp {
  QOR_CLASS(TFakeRootApp, TInterfacedObject)
  IPtr<IAccessObjects> GetAccessObjects() override { return IPtr<IAccessObjects>(&Entries); }
  // The entries are a member held by value, and GetAccessObjects hands out its address as an
  // interface pointer. Such a pointer is good only as long as the application object lives.
  TQORAccessObjects Entries;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

// Class definitions are global to the process while SetUp runs before each test, so the static
// flag lets the definitions and the registration happen once.
void DefineTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TPanelHostForm>().Implements<IQORPanelList>();
  DefineClass<TSearchMemDataSet>().Implements<ISearchDataSet>();
  // There is no field for a second sheet on purpose of the form text test below: the field Sheet1
  // is enough to make TQORTabSheet known for other sheets under this root.
  DefineClass<TAccessForm>()
      .Field("Pages", &TAccessForm::Pages)
      .Field("Sheet1", &TAccessForm::Sheet1)
      .Field("Buttons", &TAccessForm::Buttons)
      .Field("Speed", &TAccessForm::Speed);
  DefineClass<TFakeRootApp>().Implements<IRootApp>();
  // The script library registers the panel classes for stored texts.
  RegisterClasses({TQORPanel::StaticClass(), TTransparentPanel::StaticClass()});
}

// The derived fixtures override SetUp and must call this one first, since New on the test classes
// and the published fields rely on the definitions it makes.
class Panels : public ::testing::Test {
 protected:
  void SetUp() override { DefineTestClasses(); }
};

// ---------------------------------------------------------------------------------------------
TEST_F(Panels, StoredPanelTextLoadsAndTheWriteOnlyScriptIDIsNeverWritten) {
  // The panel is created without an owner, so TAutoFree is what frees it, also when an ASSERT
  // leaves the test early.
  TAutoFree<TQORPanel> p(New<TQORPanel>(nullptr));
  ReadComponentFromText(
      "object P1: TQORPanel\n  ActiveClassID = '{1234}'\n  ActiveEventIID = 'ev'\n  ScriptID = '.Панель'\n"
      "  Gradient = True\nend\n",
      p.get());
  EXPECT_EQ(p->Name(), "P1");
  EXPECT_EQ(p->ActiveClassID(), "{1234}");
  EXPECT_EQ(p->ActiveEventIID(), "ev");
  EXPECT_TRUE(p->Gradient());
  // Loading ActiveClassID stores the string alone; no active panel comes into being from it.
  EXPECT_EQ(p->ActivePanel(), nullptr);
  // Listed, settable by name, never readable, skipped by the writer.
  const TPropInfo* info = GetPropInfo(p.get(), "ScriptID");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->CanWrite());
  EXPECT_FALSE(info->CanRead());
  // A write-only property still reports the kind of an ordinary string property, which is how
  // SetStrProp can treat it like ActiveClassID.
  EXPECT_EQ(info->Kind(), GetPropInfo(p.get(), "ActiveClassID")->Kind());
  EXPECT_NO_THROW(SetStrProp(p.get(), "ScriptID", "x"));
  EXPECT_EQ(ErrorOf<EPropertyError>([&] { GetStrProp(p.get(), "ScriptID"); }), "Property ScriptID is write-only");
  std::string text = WriteComponentToText(p.get());
  EXPECT_NE(text.find("ActiveClassID = '{1234}'"), std::string::npos) << text;
  // ScriptID was given a value twice, once by the text and once by SetStrProp, so its absence here
  // shows that the writer skips it even when it has been set.
  EXPECT_EQ(text.find("ScriptID"), std::string::npos) << text;
  EXPECT_EQ(text.find("ActivePanel"), std::string::npos) << text;
}

TEST_F(Panels, PanelListKeepsOccurrencesAndIgnoresStrangers) {
  IPtr<IQORPanelList> list(New<TQORPanelList>());
  EXPECT_EQ(list->GetCount(), 0);
  TAutoFree<TQORPanel> a(New<TQORPanel>(nullptr)), b(New<TQORPanel>(nullptr)), stranger(New<TQORPanel>(nullptr));
  list->Add(a.get());
  list->Add(b.get());
  // The list is now a, b, a. Removing the stranger changes nothing, and removing a takes index 0,
  // which leaves b, a.
  list->Add(a.get());
  list->Remove(stranger.get());
  EXPECT_EQ(list->GetCount(), 3);
  list->Remove(a.get());  // the first occurrence only
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetItem(0), b.get());
  EXPECT_EQ(list->GetItem(1), a.get());
  // Index 2 equals the count and -1 lies below the range; both give null instead of raising, so
  // callers can probe an index without checking it first.
  EXPECT_EQ(list->GetItem(2), nullptr);
  EXPECT_EQ(list->GetItem(-1), nullptr);
}

TEST_F(Panels, DestroyedPanelLeavesTheListAboveItsOwner) {
  TAutoFree<TPanelHostForm> form(New<TPanelHostForm>(nullptr, 0));
  // The plain component stands between the form and the panel. The owner's owner of inFrame is
  // then the form, which is where the search for a list begins.
  auto* frame = New<TComponent>(form.get());
  auto* inFrame = New<TQORPanel>(frame);
  auto* onForm = New<TQORPanel>(form.get());
  form->Add(inFrame);
  form->Add(onForm);
  inFrame->Free();
  ASSERT_EQ(form->GetCount(), 1);
  // The search starts at the owner's owner: a panel the form owns itself is not looked up there.
  onForm->Free();
  EXPECT_EQ(form->GetCount(), 1);
  // No list anywhere above: the plain destruction.
  TAutoFree<TComponent> bare(New<TComponent>(nullptr));
  // Here the owner's owner is bare, which is no panel list and has no owner itself, so the search
  // runs out and the panel is simply destroyed.
  EXPECT_NO_THROW(New<TQORPanel>(New<TComponent>(bare.get()))->Free());
}

// ---------------------------------------------------------------------------------------------
class FilterBox : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    // The dataset, source and box have no owner, so TearDown has to free each of them by hand.
    Data = New<TSearchMemDataSet>(nullptr);
    Data->FieldDefs()->Add("NAME", ftString, 20);
    Data->CreateDataSet();
    for (const char* n : {"А", "Б", "В"}) Data->AppendRowValues({Variant(std::string(n))});
    Data->First();
    // The text is put straight into the member behind GetFilterText. It is only a description to
    // show in the caption; no row is filtered by it, so the count stays 3.
    Data->Filter = "Имя начинается с А";
    Source = New<TDataSource>(nullptr);
    Source->SetDataSet(Data);
    Box = New<TQORFilterGroupBox>(nullptr);
  }
  void TearDown() override {
    // The objects go in reverse order of their binding: the box refers to the source and the
    // source to the dataset, so each is freed before what it points to.
    Box->Free();
    Source->Free();
    Data->Free();
  }
  TSearchMemDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TQORFilterGroupBox* Box = nullptr;
};

TEST_F(FilterBox, ShownCaptionCarriesCountAndSearchText) {
  Box->SetCaption("Перечень");
  EXPECT_EQ(Box->GetText(), "Перечень");
  Box->SetDataSource(Source);
  EXPECT_EQ(Box->GetText(), "Перечень [3]  Имя начинается с А");
  // GetText is the composed text, while Caption keeps the plain string that was set. Code that
  // stores or compares captions must use the latter, or the count would end up in it.
  EXPECT_EQ(Box->Caption(), "Перечень");
  EXPECT_EQ(GetStrProp(Box, "Caption"), "Перечень");
  Data->AppendRowValues({Variant(std::string("Г"))});
  // Three rows from SetUp and the one appended give [4]. The caption is read only after Refresh,
  // so the test does not settle whether the append alone would update it.
  Data->Refresh();
  EXPECT_EQ(Box->GetText(), "Перечень [4]  Имя начинается с А");
  // An ampersand alone shows nothing, even over an open dataset.
  Box->SetCaption("&");
  EXPECT_EQ(Box->GetText(), "");
}

TEST_F(FilterBox, FlagsTakeEffectAtTheNextRefreshAndClosingKeepsTheCaption) {
  Box->SetCaption("Перечень");
  Box->SetDataSource(Source);
  // Both setters only store their flag. The text composed earlier stays on show until
  // RefreshCaption, or a change in the state of the dataset, composes it again.
  Box->SetRecCountVisible(false);
  Box->SetFilterVisible(false);
  EXPECT_EQ(Box->GetText(), "Перечень [3]  Имя начинается с А");
  Box->RefreshCaption();
  EXPECT_EQ(Box->GetText(), "Перечень");
  // The flag is set without a refresh, and closing the dataset then shows the bare caption because
  // there is nothing to count. Opening it again composes the text with the count, now 0, and
  // without the search text, whose flag is still off.
  Box->SetRecCountVisible(true);
  Data->Close();
  EXPECT_EQ(Box->GetText(), "Перечень");
  Data->Open();
  EXPECT_EQ(Box->GetText(), "Перечень [0]");
  // A dataset without the search interface adds no text; a freed source unbinds.
  TAutoFree<TMemDataSet> plain(New<TMemDataSet>(nullptr));
  plain->FieldDefs()->Add("N", ftInteger);
  plain->CreateDataSet();
  plain->AppendRowValues({Variant(1)});
  plain->First();
  auto* src = New<TDataSource>(nullptr);
  src->SetDataSet(plain.get());
  Box->SetFilterVisible(true);
  Box->SetDataSource(nullptr);  // from one open dataset to another the link stays active: no refresh
  Box->SetDataSource(src);
  EXPECT_EQ(Box->GetText(), "Перечень [1]");
  // The source is freed while the box is still bound to it. The box must drop its pointer by
  // itself, because TearDown frees the box later.
  src->Free();
  EXPECT_EQ(Box->DataSource(), nullptr);
}

// ---------------------------------------------------------------------------------------------
class Splitters : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    Form = New<TForm>(nullptr, 0);
    Form->SetBounds(0, 0, 600, 400);
  }
  void TearDown() override { Form->Free(); }
  int SplitterCount() const {
    int n = 0;
    // Is yields a bool, so each control of the form that is a TSplitter adds 1.
    for (int i = 0; i < Form->ControlCount(); ++i) n += Is<TSplitter>(Form->Controls(i));
    return n;
  }
  TForm* Form = nullptr;
};

TEST_F(Splitters, PanelGetsItsSplitterOnlyWhenShownWithSize) {
  auto* p = New<TSplitterPanel>(Form);
  EXPECT_EQ(p->Parent(), Form);  // the owner becomes the parent
  EXPECT_EQ(p->Width(), 2);
  // At a width of 1 the panel counts as having no size, so aligning it makes no splitter. One
  // pixel is also the width that a hidden panel shrinks to.
  p->SetWidth(1);
  p->SetAlign(alLeft);
  EXPECT_EQ(p->Splitter(), nullptr);
  // Size and side are now right but the panel is hidden, so aligning still makes nothing. It is
  // the later SetVisible(true) that creates the splitter, for the side set last, alLeft.
  p->SetVisible(false);
  p->SetWidth(120);
  p->SetAlign(alRight);
  EXPECT_EQ(p->Splitter(), nullptr);
  p->SetAlign(alLeft);
  p->SetVisible(true);
  ASSERT_NE(p->Splitter(), nullptr);
  EXPECT_EQ(SplitterCount(), 1);
  // The form owns the splitter, not the panel, so the panel's pointer to it has to be cleared when
  // the splitter is freed on its own, as the end of this test does.
  EXPECT_EQ(p->Splitter()->Owner(), Form);
  EXPECT_EQ(p->Splitter()->Align(), alLeft);
  EXPECT_EQ(p->Splitter()->Width(), 4);
  // For alLeft the splitter begins where the panel ends. For alTop below, the same rule holds with
  // Top and Height, and the thickness of 4 moves from width to height.
  EXPECT_EQ(p->Splitter()->Left(), p->Left() + p->Width());
  EXPECT_TRUE(p->ParentColor());
  // Aligned again: the same splitter follows.
  p->SetAlign(alTop);
  EXPECT_EQ(SplitterCount(), 1);
  EXPECT_EQ(p->Splitter()->Align(), alTop);
  EXPECT_EQ(p->Splitter()->Height(), 4);
  EXPECT_EQ(p->Splitter()->Top(), p->Top() + p->Height());
  // Aligned without a parent: no splitter (it would stand nowhere and belong to nobody).
  TAutoFree<TSplitterPanel> loose(New<TSplitterPanel>(nullptr));
  loose->SetWidth(50);
  loose->SetAlign(alLeft);
  EXPECT_EQ(loose->Splitter(), nullptr);
  // A freed splitter is forgotten.
  p->Splitter()->Free();
  EXPECT_EQ(p->Splitter(), nullptr);
}

TEST_F(Splitters, HiddenPanelShrinksToAPixelAndComesBack) {
  auto* p = New<TSplitterPanel>(Form);
  p->SetWidth(150);
  p->SetAlign(alLeft);
  // The pointer is kept so that the test can follow the same splitter through hiding and showing:
  // it is hidden along with the panel and not destroyed.
  TSplitter* s = p->Splitter();
  ASSERT_NE(s, nullptr);
  p->SetVisible(false);
  // The width of 150 is remembered while the panel is hidden at 1 pixel, and showing it brings 150
  // back.
  EXPECT_EQ(p->Width(), 1);
  EXPECT_FALSE(s->Visible());
  p->SetVisible(true);
  EXPECT_EQ(p->Width(), 150);
  EXPECT_TRUE(s->Visible());
  // Created hidden: showing it makes the splitter.
  auto* q = New<TSplitterPanel>(Form);
  q->SetVisible(false);
  q->SetHeight(80);
  q->SetAlign(alBottom);
  EXPECT_EQ(q->Splitter(), nullptr);
  q->SetVisible(true);
  ASSERT_NE(q->Splitter(), nullptr);
  // On the bottom side the splitter lies above the panel, so its top is the panel's top less its
  // own thickness of 4.
  EXPECT_EQ(q->Splitter()->Top(), q->Top() - 4);
}

TEST_F(Splitters, LoadedPanelAdoptsItsOwnedControls) {
  auto* p = New<TSplitterPanel>(Form);
  auto* inner = New<TPanel>(p);
  EXPECT_EQ(inner->Parent(), nullptr);
  // Loaded is called by hand in place of a form text load. Before it the inner panel has an owner
  // but no parent; the call makes the owning panel its parent.
  p->Loaded();
  EXPECT_EQ(inner->Parent(), p);
}

class ClickZones : public Splitters {
 protected:
  void SetUp() override {
    Splitters::SetUp();
    Left = New<TPanel>(Form);
    Left->SetParent(Form);
    Left->SetWidth(150);
    Left->SetAlign(alLeft);
    Split = New<TQORSplitter>(Form);
    Split->SetParent(Form);
    // The splitter is moved to 200, right of the 150 wide panel, before it is aligned. Controls on
    // one side are stacked by their position, so this makes it dock after the panel, at 150.
    Split->SetLeft(200);
    Split->SetAlign(alLeft);
    Rest = New<TPanel>(Form);
    Rest->SetParent(Form);
    Rest->SetAlign(alClient);
  }
  // A click: press and release at one point of the splitter.
  void Click(int Y) {
    // Press and release share one point, so the splitter sees no drag; the Y coordinate alone
    // decides which zone was clicked.
    Split->MouseDown(mbLeft, TShiftState(), 1, Y);
    Split->MouseUp(mbLeft, TShiftState(), 1, Y);
  }
  TPanel* Left = nullptr;
  TQORSplitter* Split = nullptr;
  TPanel* Rest = nullptr;
};

TEST_F(ClickZones, StartZoneCollapsesAndRestores) {
  // A hidden control on the same side is no neighbour to bring back.
  auto* other = New<TPanel>(Form);
  other->SetParent(Form);
  other->SetWidth(40);
  other->SetAlign(alLeft);
  // It must be hidden before the click, since the test checks that restoring shows Left again and
  // leaves alone a control on that side that was hidden beforehand.
  other->SetVisible(false);
  EXPECT_EQ(Split->ResizeStyle(), rsUpdate);
  ASSERT_EQ(Split->Left(), 150);
  Click(5);  // 5 < 4 × 3
  EXPECT_EQ(Split->Left(), 0);
  // The saved value is one more than the position of 150, yet the restore must land on 150 and not
  // 151. Zero means that nothing is saved, as the check after the restore shows.
  EXPECT_EQ(Split->SavedPosition(), 151);
  Click(5);
  EXPECT_EQ(Split->Left(), 150);
  EXPECT_TRUE(Left->Visible());
  EXPECT_FALSE(other->Visible());
  EXPECT_EQ(Left->Width(), 150);
  EXPECT_EQ(Split->SavedPosition(), 0);
  // Collapsed again, a click in the middle restores as well.
  Click(5);
  ASSERT_EQ(Split->Left(), 0);
  // Row 200 lies outside both end zones. With a position saved, a click there restores it; the
  // same click with nothing saved leaves the splitter where it is.
  Click(200);
  EXPECT_EQ(Split->Left(), 150);
  // In the middle with nothing saved: nothing moves.
  Click(200);
  EXPECT_EQ(Split->Left(), 150);
  EXPECT_EQ(Split->SavedPosition(), 0);
}

TEST_F(ClickZones, EndZoneMovesAsFarAsTheLayoutAllows) {
  int n = Split->Height();
  // Two pixels from the end is inside the end zone. The position is saved as in the start zone,
  // but the splitter moves the other way.
  Click(n - 2);
  EXPECT_EQ(Split->SavedPosition(), 151);
  EXPECT_GT(Split->Left(), 150);
  // The exact stop depends on the layout, so the test checks a sum instead: the splitter's left
  // edge, its width and the remaining panel must fill the client width with no gap or overlap.
  EXPECT_EQ(Split->Left() + Split->Width() + Rest->Width(), Form->ClientWidth());
  Click(n - 2);  // saved and moved: back
  EXPECT_EQ(Split->Left(), 150);
}

TEST_F(ClickZones, ChevronsTakeTheColourCombinedWith0x55) {
  // The marks are computed from this colour by exclusive or: 0x10, 0x20, 0x30 with 0x55 give 0x45,
  // 0x75, 0x65, which differs clearly from the background.
  Form->SetColor(RGB(0x10, 0x20, 0x30));
  Form->Show();
  QImage img = qor::testing::GrabForm(Form);
  // Width 3: the first chevron of a left splitter starts at (R-1, W) = (2, 3).
  QColor mark(0x10 ^ 0x55, 0x20 ^ 0x55, 0x30 ^ 0x55);
  EXPECT_EQ(img.pixelColor(Split->Left() + 2, 3), mark);
  // One column left and one row down from the tip of the stroke, so the line slants to the left,
  // the way the panel collapses.
  EXPECT_EQ(img.pixelColor(Split->Left() + 1, 4), mark);
  // Row 30 is past the start zone of 4 × 3 = 12 rows, and the same column carries no mark there.
  EXPECT_NE(img.pixelColor(Split->Left() + 2, 30), mark);
  Form->Hide();
}

// ---------------------------------------------------------------------------------------------
class AccessControls : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    App = New<TFakeRootApp>();
    // App is a plain pointer for the tests to reach Entries. Keep holds a reference, so the object
    // outlives a test that clears RootAppIntf.
    Keep = IPtr<IRootApp>(App);
    RootAppIntf = Keep;
    Form = New<TForm>(nullptr, 0);
  }
  void TearDown() override {
    // The form goes first, while the application object still exists for its controls. The global
    // is cleared next, so that no later test finds this object, and then the fixture's own
    // reference is dropped.
    Form->Free();
    RootAppIntf = nullptr;
    Keep = nullptr;
  }
  // The defaults make an entry that denies visibility. Key and OwnerKey link entries to each
  // other, and the returned pointer lets a test change the entry later.
  TQORAccessObject* Deny(const std::string& Name, std::int32_t Type, std::int32_t Key = 0, std::int32_t OwnerKey = 0,
                         std::int32_t Op = aoVisible, bool Granted = false) {
    TQORAccessObject* e = App->Entries.Add();
    e->Name = Name;
    e->TypeID = Type;
    e->Key = Key;
    e->OwnerKey = OwnerKey;
    e->Operation = Op;
    e->Granted = Granted;
    return e;
  }
  TFakeRootApp* App = nullptr;
  IPtr<IRootApp> Keep;
  TForm* Form = nullptr;
};

TEST_F(AccessControls, PageControlLooksUpItsContainerOrTheFallbackName) {
  auto* box = New<TQORGroupBox>(Form);
  box->SetParent(Form);
  box->SetCaption("&Документы");
  auto* inBox = New<TQORPageControl>(Form);
  inBox->SetParent(box);
  auto* bare = New<TQORPageControl>(Form);
  bare->SetParent(Form);
  // The form is itself a container class, so its caption could name the bare page control.
  // Emptying it leaves that control without a container name and sends it to the fallback entry.
  Form->SetCaption("");
  Deny("Документы", atPageControl);
  inBox->ApplyAccessRights();
  EXPECT_FALSE(inBox->Visible());
  // The control takes over its container's caption as its identifier, with the ampersand removed.
  // The bare control below finds no caption and keeps an empty one, even when the fallback entry
  // hides it.
  EXPECT_EQ(inBox->AccessIdent(), "Документы");
  bare->ApplyAccessRights();
  EXPECT_TRUE(bare->Visible());
  EXPECT_EQ(bare->AccessIdent(), "");
  Deny("Закладки", atPageControl);
  bare->ApplyAccessRights();
  EXPECT_FALSE(bare->Visible());
  // The entry's access type must be the control's own.
  auto* panel = New<TQORButtonPanel>(Form);
  panel->SetParent(box);
  // The box's caption matches an entry, but that entry is of type atPageControl, so it does not
  // touch a button panel.
  panel->ApplyAccessRights();
  EXPECT_TRUE(panel->Visible());
  Deny("Кнопки", atButtonPanel);
  auto* loose = New<TQORButtonPanel>(Form);
  loose->SetParent(Form);
  loose->ApplyAccessRights();
  EXPECT_FALSE(loose->Visible());
}

TEST_F(AccessControls, AccessIdentIsTakenOnceAndAppliesAtOnce) {
  auto* pc = New<TQORPageControl>(Form);
  pc->SetParent(Form);
  Deny("A", atPageControl);
  // An empty identifier does not use up the one assignment, so "A" can still be set afterwards.
  pc->SetAccessIdent("");
  EXPECT_TRUE(pc->Visible());
  pc->SetAccessIdent("A");
  EXPECT_FALSE(pc->Visible());
  // The control is shown by hand so that a second application would be noticed: "A" is still
  // denied, and applying it again would hide the control.
  pc->SetVisible(true);
  pc->SetAccessIdent("B");  // ignored, and no second application
  EXPECT_EQ(pc->AccessIdent(), "A");
  EXPECT_TRUE(pc->Visible());
}

TEST_F(AccessControls, HiddenPageControlHidesItsSplitterPanelForGood) {
  auto* sp = New<TSplitterPanel>(Form);
  sp->SetWidth(100);
  sp->SetAlign(alLeft);
  auto* pc = New<TQORPageControl>(Form);
  pc->SetParent(sp);
  TQORAccessObject* e = Deny("Листы", atPageControl);
  pc->SetAccessIdent("Листы");
  EXPECT_FALSE(sp->Visible());
  // Hiding the splitter panel through the page control follows the usual path of a hidden panel,
  // which shrinks it from 100 to 1.
  EXPECT_EQ(sp->Width(), 1);
  // Granting the entry brings back the page control alone. The splitter panel is not shown again
  // by it, so a caller who wants it back must show it.
  e->Granted = true;
  pc->ApplyAccessRights();
  EXPECT_TRUE(pc->Visible());
  EXPECT_FALSE(sp->Visible());
}

TEST_F(AccessControls, TabSheetAndSpeedButtonFollowTheirEntries) {
  auto* pc = New<TQORPageControl>(Form);
  pc->SetParent(Form);
  auto* s1 = New<TQORTabSheet>(Form);
  s1->SetPageControl(pc);
  s1->SetCaption("Общие");
  auto* s2 = New<TQORTabSheet>(Form);
  s2->SetPageControl(pc);
  s2->SetCaption("Секретные");
  // The entry's name is only the beginning of the caption "Секретные", and that is enough for a
  // match. "Общие" has no entry and keeps its tab.
  Deny("Секрет", atTabSheet);
  UpdateAccessControls(Form);
  EXPECT_TRUE(s1->TabVisible());
  EXPECT_FALSE(s2->TabVisible());
  // The speed button asks under its container's entry.
  auto* box = New<TQORGroupBox>(Form);
  box->SetParent(Form);
  box->SetCaption("Действия");
  auto* b1 = New<TQORSpeedButton>(Form);
  b1->SetParent(box);
  b1->SetCaption("Удалить");
  auto* b2 = New<TQORSpeedButton>(Form);
  b2->SetParent(box);
  b2->SetCaption("Печать");
  // The container's entry hangs under the entry of the operation.
  Deny("Действия", atSpeedButton, 10, 11, 0, true);
  // The container's entry has key 10 and points to key 11, which is this one. "Удал" begins the
  // caption "Удалить" and is not granted, so b1 is disabled; "Печать" does not match and b2 stays
  // enabled. Speed buttons are disabled, not hidden.
  Deny("Удал", atSpeedButton, 11, 0);
  UpdateAccessControls(Form);
  EXPECT_FALSE(b1->Enabled());
  EXPECT_TRUE(b2->Enabled());
}

TEST_F(AccessControls, NothingHappensBeforeTheApplicationObjectExists) {
  // With the global cleared there is nobody to ask, so rights are not applied. The identifier is
  // still stored, and Entries can still be filled through App.
  RootAppIntf = nullptr;
  auto* pc = New<TQORPageControl>(Form);
  pc->SetParent(Form);
  auto* b = New<TQORSpeedButton>(Form);
  b->SetParent(Form);
  Deny("A", atPageControl);
  pc->SetAccessIdent("A");
  b->ApplyAccessRights();
  EXPECT_TRUE(pc->Visible());
  EXPECT_TRUE(b->Enabled());
  EXPECT_EQ(pc->AccessIdent(), "A");
}

TEST_F(AccessControls, DeactivatingTheLastActiveSheetWrapsToTheFirst) {
  auto* pc = New<TQORPageControl>(Form);
  pc->SetParent(Form);
  TQORTabSheet* sheets[3];
  // The loop variable is a reference to the array element, so the assignment fills sheets itself.
  for (auto*& s : sheets) {
    s = New<TQORTabSheet>(Form);
    s->SetPageControl(pc);
  }
  sheets[2]->SetActive(true);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  sheets[1]->SetActive(false);  // not the active one: nothing
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  // The active sheet has index 2 of 3, so there is no next one and the choice wraps to index 0.
  sheets[2]->SetActive(false);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  auto* loose = New<TQORTabSheet>(Form);
  // This sheet belongs to no page control, and making it active must pass without an error.
  EXPECT_NO_THROW(loose->SetActive(true));
}

TEST_F(AccessControls, ContainerClassesAreTheGroupBoxTabSheetAndForm) {
  auto& c = ContainerClasses();
  // The lambda gives the class's index, or the size of the list if it is absent, so the comparison
  // with the size below checks that the group box is listed at all.
  auto at = [&](TClass k) { return std::find(c.begin(), c.end(), k) - c.begin(); };
  ASSERT_LT(at(TQORGroupBox::StaticClass()), std::ptrdiff_t(c.size()));
  EXPECT_LT(at(TQORGroupBox::StaticClass()), at(TTabSheet::StaticClass()));
  EXPECT_LT(at(TTabSheet::StaticClass()), at(TForm::StaticClass()));
  // A plain tab sheet's caption names its content, not only the access-aware one's.
  auto* pc = New<TPageControl>(Form);
  pc->SetParent(Form);
  auto* sheet = New<TTabSheet>(Form);
  sheet->SetPageControl(pc);
  sheet->SetCaption("&Счета");
  auto* b = New<TQORSpeedButton>(Form);
  b->SetParent(sheet);
  // The button's direct parent is a plain TTabSheet, and its caption comes back without the
  // ampersand.
  EXPECT_EQ(GetContainerCaption(b), "Счета");
}

// ---------------------------------------------------------------------------------------------
TEST_F(AccessControls, FormTextPlacesTheControlsThroughPublishedFields) {
  for (const char* name : {"TQORPageControl", "TQORTabSheet", "TQORButtonPanel", "TQORSpeedButton"})
    EXPECT_EQ(GetClass(name), nullptr) << name;
  // The entry must exist before the text is read, because setting AccessIdent applies the rights
  // at once and nothing later in the test applies them again.
  Deny("Скрыть", atButtonPanel);
  const char* text =
      "object AF: TAccessForm\n"
      "  object Pages: TQORPageControl\n"
      "    AccessIdent = 'Листы'\n"
      "    object Sheet1: TQORTabSheet\n      Caption = 'Один'\n    end\n"
      "    object Sheet2: TQORTabSheet\n      Caption = 'Два'\n      Active = True\n    end\n"
      "  end\n"
      "  object Buttons: TQORButtonPanel\n"
      "    AccessIdent = 'Скрыть'\n"
      "    object Speed: TQORSpeedButton\n      Caption = 'Пуск'\n    end\n"
      "  end\n"
      "end\n";
  TAutoFree<TAccessForm> form(New<TAccessForm>(nullptr, 0));
  ReadComponentFromText(text, form.get());
  ASSERT_NE(form->Pages, nullptr);
  ASSERT_NE(form->Sheet1, nullptr);
  ASSERT_NE(form->Buttons, nullptr);
  ASSERT_NE(form->Speed, nullptr);
  EXPECT_EQ(form->Pages->AccessIdent(), "Листы");
  // Sheet2 has no field in the form class but is loaded all the same, since the field Sheet1
  // already declares its class. Its Active = True then selects index 1.
  EXPECT_EQ(form->Pages->PageCount(), 2);
  EXPECT_EQ(form->Pages->ActivePageIndex(), 1);
  EXPECT_FALSE(form->Buttons->Visible());
  EXPECT_EQ(form->Speed->Parent(), form->Buttons);
  // Not by name: a class the root does not declare stays unknown, and the registry still
  // answers for the rest.
  std::string written = WriteComponentToText(form->Pages);
  // The search text includes the space and equals sign, so it matches the property Active alone
  // and not longer names that begin with the same word.
  EXPECT_EQ(written.find("Active ="), std::string::npos) << written;
  EXPECT_NE(written.find("object Sheet2: TQORTabSheet"), std::string::npos) << written;
  // A plain TForm declares none of the control classes, and the loop at the top showed that the
  // registry does not know them either, so reading the same class name must raise.
  TAutoFree<TForm> plain(New<TForm>(nullptr, 0));
  EXPECT_NE(ErrorOf<Exception>([&] {
              ReadComponentFromText("object F: TForm\n  object Pages: TQORPageControl\n  end\nend\n", plain.get());
            }).find("Class TQORPageControl not found"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The filter group box over a list beside a tree pane that a splitter collapses and restores, a
// splitter panel inside it, the access-aware controls following their entries.
TEST_F(AccessControls, GrabbedFormLooksRight) {
  // The dataset and source are locals and are freed at the end of the test body, before TearDown
  // frees the form. The box therefore relies on dropping a freed source.
  TAutoFree<TSearchMemDataSet> data(New<TSearchMemDataSet>(nullptr));
  data->FieldDefs()->Add("NAME", ftString, 20);
  data->CreateDataSet();
  for (const char* n : {"Иванов", "Петров"}) data->AppendRowValues({Variant(std::string(n))});
  data->First();
  data->Filter = "Фамилия на И, П";
  TAutoFree<TDataSource> src(New<TDataSource>(nullptr));
  src->SetDataSet(data.get());
  Form->SetBounds(40, 40, 560, 260);
  Form->SetCaption("Группы и разделители");
  auto* tree = New<TPanel>(Form);
  tree->SetParent(Form);
  tree->SetWidth(120);
  tree->SetAlign(alLeft);
  tree->SetCaption("Дерево");
  auto* split = New<TQORSplitter>(Form);
  split->SetParent(Form);
  split->SetWidth(6);
  split->SetLeft(300);
  split->SetAlign(alLeft);
  auto* box = New<TQORFilterGroupBox>(Form);
  box->SetParent(Form);
  box->SetAlign(alClient);
  box->SetCaption("Перечень");
  box->SetDataSource(src.get());
  auto* side = New<TSplitterPanel>(Form);
  // The constructor makes the owner, the form, the parent. Moving the panel into the box before it
  // gets its width and side makes its splitter appear inside the box as well.
  side->SetParent(box);
  side->SetWidth(130);
  side->SetAlign(alRight);
  side->SetCaption("Панель");
  auto* pc = New<TQORPageControl>(Form);
  pc->SetParent(box);
  pc->SetBounds(10, 24, 240, 120);
  for (const char* c : {"Общие", "Секретные"}) {
    auto* s = New<TQORTabSheet>(Form);
    s->SetPageControl(pc);
    s->SetCaption(c);
  }
  auto* b = New<TQORSpeedButton>(Form);
  b->SetParent(box);
  b->SetBounds(10, 160, 90, 26);
  b->SetCaption("Удалить");
  Deny("Секрет", atTabSheet);
  Deny("Перечень", atSpeedButton, 10, 11, 0, true);
  Deny("Удал", atSpeedButton, 11, 0);
  UpdateAccessControls(Form);
  EXPECT_EQ(box->GetText(), "Перечень [2]  Фамилия на И, П");
  EXPECT_FALSE(pc->Pages(1)->TabVisible());
  EXPECT_FALSE(b->Enabled());
  ASSERT_NE(side->Splitter(), nullptr);
  EXPECT_EQ(side->Splitter()->Parent(), box);
  Form->Show();
  std::filesystem::create_directories("grabs");
  EXPECT_TRUE(qor::testing::SaveFormImage(Form, "grabs/groupboxes.png"));
  // Row 5 lies in the start zone, so the first click collapses the tree pane to 0, and the same
  // click further down restores the splitter and the pane to 120.
  split->MouseDown(mbLeft, TShiftState(), 2, 5);
  split->MouseUp(mbLeft, TShiftState(), 2, 5);
  EXPECT_EQ(split->Left(), 0);
  EXPECT_TRUE(qor::testing::SaveFormImage(Form, "grabs/groupboxes_collapsed.png"));
  split->MouseDown(mbLeft, TShiftState(), 2, 5);
  split->MouseUp(mbLeft, TShiftState(), 2, 5);
  EXPECT_EQ(split->Left(), 120);
  EXPECT_EQ(tree->Width(), 120);
  Form->Hide();
}

}  // namespace
}  // namespace qor
