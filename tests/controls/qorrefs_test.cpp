// Action references: the host window's action lists and action bar, the form's selection actions,
// the choice of the Select handler by field, the list selection through the application object and
// the file dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "controls/qordbgrids.h"
#include "controls/qordbgrid.h"
#include "controls/qorrefs.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordatasource.h"
#include "data/qordbclasses.h"
#include "data/qordblists.h"
#include "data/qorlinkdesc.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/db/memds.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/images.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/stubapp.h"
#include "tests/shell/statusspy.h"
#include "tests/testing/errors.h"
#include "script/qorty.h"

namespace qor {
namespace {

using test::ErrorOf;
using test::TStubApp;

// A window that offers action lists and an action bar and records what reaches them.
class THostForm : public TForm, public IXQORActionLists, public IXQORActionBar {
  QOR_CLASS(THostForm, TForm)
  using TForm::TForm;
  void AddActionList(TCustomActionList* L) override { Log.push_back("add " + L->Name()); }
  void RemoveActionList(TCustomActionList* L) override { Log.push_back("remove " + L->Name()); }
  void UpdateActionItem(TContainedAction* A, TObjectList* Items) override {
    Log.push_back("item " + A->Name());
    Items->Add(New<TObject>());
  }
  std::vector<std::string> Log;
  QOR_IINTERFACE_FORWARD(TForm)
};

// A data module of the host: it passes the notifications it hears on to its references.
class TModule : public TComponent {
  QOR_CLASS(TModule, TComponent)
  explicit TModule(TComponent* AOwner) : TComponent(AOwner) {}
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Refs) Refs->Notification(C, Op);
  }
  TXQORRefs* Refs = nullptr;
};

// A base form in small: the references made in the constructor, before the form text, bound after.
class TSelForm : public TForm {
  QOR_CLASS(TSelForm, TForm)
  TSelForm(TComponent* AOwner, int Dummy) : TForm(AOwner, Dummy) {
    Refs = New<TXQORFormRefs>();
    Keep = IPtr<IXQORSelection>(static_cast<IXQORSelection*>(Refs));
  }
  ~TSelForm() override { Keep = nullptr; }
  void Notification(TComponent* C, TOperation Op) override {
    TForm::Notification(C, Op);
    if (Keep) Keep->Notification(C, Op);
  }
  TXQORFormRefs* Refs = nullptr;
  IPtr<IXQORSelection> Keep;
};

constexpr const char* ActionsText =
    "object SF: TSelForm\n"
    "  object Actions: TActionList\n"
    "    object SearchAction: TAction\n    end\n"
    "    object CopyRecAction: TAction\n    end\n"
    "    object SelectAction: TAction\n    end\n"
    "    object CopyContAction: TAction\n    end\n"
    "  end\n"
    "end\n";

// Records the file dialog it is asked to show (and wanders off to another folder, as a dialog
// may), then lets the scripted answer decide.
class TRecordingExecutor : public TDialogExecutor {
 public:
  explicit TRecordingExecutor(TDialogExecutor* Next) : FNext(Next) {}
  bool Execute(TCommonDialog* D) override {
    auto* o = Cast<TOpenDialog>(D);
    FilterIndex = o ? o->FilterIndex() : -1;
    FileName = o ? o->FileName() : "";
    Filter = o ? o->Filter() : "";
    SetCurrentDir("/");
    return FNext ? FNext->Execute(D) : false;
  }
  TDialogExecutor* Next() const { return FNext; }
  int FilterIndex = 0;
  std::string FileName, Filter;

 private:
  TDialogExecutor* FNext;
};

void DefineTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<THostForm>().Implements<IXQORActionLists>().Implements<IXQORActionBar>();
  DefineClass<TModule>();
  // The form answers IXQORSelection with its references, as the base form does.
  TInterfaceEntry e;
  e.IID = IXQORSelection::IID;
  e.Name = "IXQORSelection";
  e.Get = [](TObject* o, void** out) -> IInterface* {
    IXQORSelection* s = static_cast<TSelForm*>(o)->Refs;
    *out = s;
    return s;
  };
  DefineClass<TSelForm>().Class()->AddInterface(std::move(e));
  test::DefineStubApp();
}

class Refs : public ::testing::Test {
 protected:
  void SetUp() override { DefineTestClasses(); }
};

// ---------------------------------------------------------------------------------------------
TEST_F(Refs, ModuleActionsReachTheHostsListsAndBar) {
  TAutoFree<THostForm> host(New<THostForm>(nullptr, 0));
  auto* module = New<TModule>(host.get());
  auto* list = New<TActionList>(module);
  list->SetName("ModuleActions");
  for (const char* n : {"A1", "A2"}) {
    auto* a = New<TAction>(module);
    a->SetName(n);
    a->SetActionList(list);
  }
  TAutoFree<TXQORRefs> refs(New<TXQORRefs>());
  module->Refs = refs.get();
  refs->SetOwner(module);
  EXPECT_EQ(refs->Form(), host.get());
  EXPECT_EQ(refs->GetOwner(), module);
  ASSERT_NE(refs->ActionLists(), nullptr);
  ASSERT_NE(refs->ActionBar(), nullptr);
  refs->RegisterActions(list);
  ASSERT_NE(refs->Items(), nullptr);
  EXPECT_EQ(refs->Items()->Count(), 2);
  auto* later = New<TActionList>(nullptr);
  later->SetName("Later");
  module->InsertComponent(later);
  refs->UnregisterActions(list);
  later->Free();
  EXPECT_EQ(host->Log, (std::vector<std::string>{"item A1", "item A2", "add Later", "remove ModuleActions",
                                                  "remove Later"}));
  module->Refs = nullptr;
}

// A tool bar of a frame between the window and the module: the references let go of it when
// it is freed.
class TBarFrame : public TComponent, public IXQORActionBar {
  QOR_CLASS(TBarFrame, TComponent)
  explicit TBarFrame(TComponent* AOwner) : TComponent(AOwner) {}
  void UpdateActionItem(TContainedAction*, TObjectList* List) override {
    ++Items;
    List->Add(New<TObject>());
  }
  int Items = 0;
  QOR_IINTERFACE_FORWARD(TComponent)
};

TEST_F(Refs, ActionBarGoingAwayIsReleased) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TBarFrame>().Implements<IXQORActionBar>();
  }
  TAutoFree<THostForm> host(New<THostForm>(nullptr, 0));
  auto* frame = New<TBarFrame>(host.get());
  auto* module = New<TModule>(frame);
  auto* list = New<TActionList>(module);
  New<TAction>(module)->SetActionList(list);
  TAutoFree<TXQORRefs> refs(New<TXQORRefs>());
  refs->SetOwner(module);
  ASSERT_EQ(refs->ActionBar(), static_cast<IXQORActionBar*>(frame));
  refs->RegisterActions(list);
  EXPECT_EQ(frame->Items, 1);
  frame->RemoveComponent(module);  // the module outlives the frame
  host->InsertComponent(module);
  frame->Free();
  EXPECT_EQ(refs->ActionBar(), nullptr);
  EXPECT_NE(refs->ActionLists(), nullptr);
  refs->RegisterActions(list);  // no bar: nothing
  EXPECT_EQ(refs->Items()->Count(), 1);
}

TEST_F(Refs, WithoutAHostNothingIsRegistered) {
  TAutoFree<TForm> plain(New<TForm>(nullptr, 0));
  auto* module = New<TModule>(plain.get());
  auto* list = New<TActionList>(module);
  New<TAction>(module)->SetActionList(list);
  TAutoFree<TXQORFrameRefs> refs(New<TXQORFrameRefs>());
  refs->SetOwner(module);
  EXPECT_EQ(refs->Form(), plain.get());
  EXPECT_EQ(refs->ActionLists(), nullptr);
  EXPECT_EQ(refs->Selection(), nullptr);
  refs->RegisterActions(list);
  EXPECT_EQ(refs->Items(), nullptr);
  EXPECT_NO_THROW(refs->UnregisterActions(list));
}

TEST_F(Refs, FrameFindsTheSelectionOfItsForm) {
  TAutoFree<TSelForm> form(New<TSelForm>(nullptr, 0));
  auto* frame = New<TComponent>(form.get());
  TAutoFree<TXQORFrameRefs> refs(New<TXQORFrameRefs>());
  refs->SetOwner(frame);
  EXPECT_EQ(refs->Selection(), static_cast<IXQORSelection*>(form->Refs));
}

// ---------------------------------------------------------------------------------------------
class FormRefs : public Refs {
 protected:
  void SetUp() override {
    Refs::SetUp();
    Form = New<TSelForm>(nullptr, 0);
    ReadComponentFromText(ActionsText, Form);
    Form->Refs->SetOwner(Form);
    Sel = Form->Refs;
  }
  void TearDown() override { Form->Free(); }
  TSelForm* Form = nullptr;
  TXQORFormRefs* Sel = nullptr;
};

TEST_F(FormRefs, ActionsAreFoundByNameAndAllForgottenWhenOneGoes) {
  const char* names[] = {"SearchAction", "CopyRecAction", "SelectAction", "CopyContAction"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(Sel->GetAction(i), nullptr) << i;
    EXPECT_EQ(Sel->GetAction(i)->Name(), names[i]);
  }
  EXPECT_EQ(Sel->GetAction(4), nullptr);
  EXPECT_EQ(Sel->GetAction(-1), nullptr);
  Form->FindComponent("CopyContAction")->Free();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Sel->GetAction(i), nullptr) << i;
  // Bound again: the copy-content action is optional.
  Sel->SetOwner(Form);
  EXPECT_NE(Sel->GetAction(2), nullptr);
  EXPECT_EQ(Sel->GetAction(3), nullptr);
}

TEST_F(FormRefs, MissingRequiredActionFailsWithTheClassCheck) {
  TAutoFree<TSelForm> bare(New<TSelForm>(nullptr, 0));
  EXPECT_NE(ErrorOf<Exception>([&] { bare->Refs->SetOwner(bare.get()); }).find("CheckClass"), std::string::npos);
  auto* wrong = New<TComponent>(bare.get());
  wrong->SetName("SearchAction");
  std::string msg = ErrorOf<Exception>([&] { bare->Refs->SetOwner(bare.get()); });
  EXPECT_NE(msg.find("CheckClass"), std::string::npos) << msg;
  EXPECT_NE(msg.find("TAction"), std::string::npos) << msg;
}

TEST_F(FormRefs, WithoutAGridSearchIsDisabledAndCopyContentFollowsCopyRecord) {
  TAction* search = Sel->GetAction(0);
  TAction* copyRec = Sel->GetAction(1);
  TAction* copyCont = Sel->GetAction(3);
  copyRec->SetEnabled(false);
  Sel->UpdateActions();
  EXPECT_FALSE(search->Enabled());
  EXPECT_FALSE(copyRec->Enabled());  // keeps its state
  EXPECT_FALSE(copyCont->Enabled());
  copyRec->SetEnabled(true);
  Sel->UpdateActions();
  EXPECT_TRUE(copyRec->Enabled());
  EXPECT_TRUE(copyCont->Enabled());
}

TEST(FileFilterIndex, ByTheExtensionOfTheFieldsText) {
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"отчёт.xls", 1}, {"письмо.doc", 2}, {"ПИСЬМО.DOC", 2}, {"заметки.txt", 3}, {"", 3},
               {"папка/без_расширения", 3}, {"a.docx", 3}, {"a.xl", 3}};
  for (const Case& c : cases) EXPECT_EQ(TXQORFormRefs::FileFilterIndex(c.name), c.index) << c.name;
}

// A list dataset over the dictionary, with property controls bound to read descriptors.
class SelectTest : public FormRefs {
 protected:
  void SetUp() override {
    FormRefs::SetUp();
    Dict = New<TQORDescList>(nullptr);
    for (const char* n : {"клиенты", "регионы", "города"}) Dict->AddListDesc(n);
    Data = New<TMemDataSet>(nullptr);
    Data->FieldDefs()->Add("REGION", ftString, 20);
    Data->FieldDefs()->Add("CITY", ftString, 20);
    Data->FieldDefs()->Add("AMOUNT", ftFloat);
    Data->FieldDefs()->Add("ADATE", ftDateTime);
    Data->FieldDefs()->Add("FILEPATH2", ftString, 200);
    Data->FieldDefs()->Add("FILE_PATH", ftString, 200);
    Data->FieldDefs()->Add("NOTE", ftString, 20);
    Data->CreateDataSet();
    Data->AppendRowValues({Variant(std::string("Север")), Variant(std::string("Архангельск")), Variant(1.5), Variant(),
                           Variant(std::string("отчёт.doc")), Variant(), Variant()});
    Data->First();
    Ctl = TListControl::Create(Data);
    Ctl->SetDescList(Dict);
    Ctl->Bind("клиенты");
    // The grid enters the form after its references exist: they hear it and take its events.
    Form->SetBounds(0, 0, 640, 240);
    auto* src = New<TDataSource>(Form);
    src->SetDataSet(Data);
    Grid = New<TQORDBGrid>(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 600, 200);
    Grid->SetDataSource(src);
    Form->Show();
    qor::testing::ProcessEvents();
    App = New<TStubApp>();
    KeepApp = IPtr<IrApp>(static_cast<IrApp*>(App));
    SavedApp = RootEnv->App;
    RootEnv->App = KeepApp;
  }
  void TearDown() override {
    RootEnv->App = SavedApp;
    KeepApp = nullptr;
    Form->Hide();
    FreeAndNil(Grid);
    Data->Free();
    FreeAndNil(Dict);
    FormRefs::TearDown();
  }
  // The field's property control, bound to its descriptor in the list (linked to Target when set).
  // One control per field: the data layer keeps one field control per field.
  TPropControl* Control(const std::string& Field, const std::string& Target = "", const std::string& Next = "") {
    if (auto it = Controls.find(Field); it != Controls.end()) return it->second;
    TPropDesc* d = Dict->FindListDesc("клиенты")->Props()->FindOrAdd(Field);
    if (!Target.empty()) {
      auto* linked = Cast<TLinkedPropDesc>(d);
      linked->LinkDesc()->SetListID(Target);
      linked->LinkDesc()->SetNextFieldName(Next);
    }
    auto* pc = TFieldControl::CreateFieldControl<TPropControl>(Ctl, Data->FieldByName(Field));
    pc->SetObjectDesc(d);
    Controls[Field] = pc;
    return pc;
  }
  // The grid's cursor on the field's column, then the grid reports itself as the source.
  void At(const std::string& Field) {
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
      if (Grid->Columns()->Items(i)->FieldName() == Field) Grid->SelectVector(i);
    ASSERT_EQ(Grid->SelectedField(), Data->FieldByName(Field));
    Grid->OnRowEnter(Grid);
  }
  std::map<std::string, TPropControl*> Controls;
  TQORDescList* Dict = nullptr;
  TMemDataSet* Data = nullptr;
  TListControl* Ctl = nullptr;
  TQORDBGrid* Grid = nullptr;
  TStubApp* App = nullptr;
  IPtr<IrApp> KeepApp, SavedApp;
};

TEST_F(SelectTest, HandlersAreChosenByLinkTypeAndName) {
  TPropControl* region = Control("REGION", "регионы");
  EXPECT_EQ(TXQORFormRefs::ChooseSelectHandler(Data->FieldByName("REGION"), region), TSelectHandler::FromList);
  struct Case {
    const char* field;
    TSelectHandler want;
  } cases[] = {{"CITY", TSelectHandler::None},
               {"AMOUNT", TSelectHandler::Number},
               {"ADATE", TSelectHandler::Date},
               {"FILEPATH2", TSelectHandler::FilePath},
               {"FILE_PATH", TSelectHandler::None}};
  for (const Case& c : cases)
    EXPECT_EQ(TXQORFormRefs::ChooseSelectHandler(Data->FieldByName(c.field), Control(c.field)), c.want) << c.field;
  // A control not bound to its descriptor offers no link.
  Dict->FindListDesc("клиенты")->Props()->FindOrAdd("NOTE");
  auto* loose = TFieldControl::CreateFieldControl<TPropControl>(Ctl, Data->FieldByName("NOTE"));
  Cast<TLinkedPropDesc>(Dict->FindListDesc("клиенты")->Props()->Find("NOTE"))->LinkDesc()->SetListID("регионы");
  EXPECT_EQ(TXQORFormRefs::ChooseSelectHandler(Data->FieldByName("NOTE"), loose), TSelectHandler::None);
  // Select is enabled only while the grid's current column has a handler.
  TAction* select = Sel->GetAction(2);
  At("FILE_PATH");
  EXPECT_FALSE(select->Enabled());
  EXPECT_EQ(Sel->SelectionSource(), nullptr);
  for (const char* f : {"FILEPATH2", "AMOUNT", "ADATE", "REGION"}) {
    At(f);
    EXPECT_TRUE(select->Enabled()) << f;
    EXPECT_EQ(Sel->SelectionSource(), Grid) << f;
    EXPECT_EQ(Sel->PropControl(), Control(f)) << f;
  }
  Sel->SetSelectionSource(nullptr);
  EXPECT_FALSE(select->Enabled());
  EXPECT_EQ(Sel->PropControl(), nullptr);
  At("CITY");  // a plain string field: no handler
  EXPECT_FALSE(select->Enabled());
  // The grid going away clears the selection.
  At("REGION");
  FreeAndNil(Grid);
  EXPECT_EQ(Sel->SelectionSource(), nullptr);
  EXPECT_EQ(Sel->PropControl(), nullptr);
  EXPECT_FALSE(select->Enabled());
}

TEST_F(SelectTest, ListSelectionWritesTheChoiceAndFollowsTheChain) {
  Dict->FindListDesc("города")->EntryDesc()->SetKey(" .ГородВыбор");
  TPropControl* region = Control("REGION", "регионы", "CITY");
  Control("CITY", "города");
  At("REGION");
  App->Answers = {"Юг", "Сочи"};
  Sel->ExecuteSelect();
  EXPECT_EQ(App->Calls, (std::vector<std::string>{".Выбор регионы", " .ГородВыбор города"}));
  EXPECT_EQ(App->Masters.at(0), region);
  EXPECT_EQ(Data->FieldByName("REGION")->AsString(), "Юг");
  EXPECT_EQ(Data->FieldByName("CITY")->AsString(), "Сочи");
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(NextRootArgs, nullptr);
  // Nothing chosen for the second link: the first value stays, the chain ends.
  Data->Post();
  App->Calls.clear();
  App->Answers = {"Запад", ""};
  Sel->ExecuteSelect();
  EXPECT_EQ(App->Calls.size(), 2u);
  EXPECT_EQ(Data->FieldByName("REGION")->AsString(), "Запад");
  EXPECT_EQ(Data->FieldByName("CITY")->AsString(), "Сочи");
  Data->Post();
}

TEST_F(SelectTest, NothingChosenCancelsOnlyTheEditItOpened) {
  Control("REGION", "регионы");
  At("REGION");
  App->Answers = {""};
  Sel->ExecuteSelect();
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->Edit();
  Data->FieldByName("CITY")->SetAsString("Мурманск");
  App->Answers = {""};
  Sel->ExecuteSelect();
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Data->FieldByName("CITY")->AsString(), "Мурманск");
  EXPECT_EQ(Data->FieldByName("REGION")->AsString(), "Север");
  Data->Cancel();
}

TEST_F(SelectTest, FilePathGoesThroughTheDialogAndKeepsTheCurrentFolder) {
  std::string here = GetCurrentDir();
  TRecordingExecutor rec(DialogExecutor());
  SetDialogExecutor(&rec);
  Control("FILEPATH2");
  At("FILEPATH2");
  qor::testing::AnswerFiles({"/tmp/новый.xls"});
  Sel->ExecuteSelect();
  EXPECT_EQ(rec.FilterIndex, 2);  // .doc
  EXPECT_EQ(rec.FileName, "отчёт.doc");
  EXPECT_EQ(rec.Filter, "Файлы Excel (*.xls)|*.xls|Файлы Word (*.doc)|*.doc|Все файлы (*.*)|*.*");
  EXPECT_EQ(Data->FieldByName("FILEPATH2")->AsString(), "/tmp/новый.xls");
  EXPECT_EQ(GetCurrentDir(), here);
  Data->Post();
  // Cancelled: nothing written, no edit opened, the folder restored again.
  qor::testing::AnswerDialogCancel();
  Sel->ExecuteSelect();
  EXPECT_EQ(rec.FilterIndex, 1);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("FILEPATH2")->AsString(), "/tmp/новый.xls");
  EXPECT_EQ(GetCurrentDir(), here);
  SetDialogExecutor(rec.Next());
}

// ---------------------------------------------------------------------------------------------
// Grids met by the references: events and the shared hot images.

// The image-list module of the shell in small: one list under the name the grids look for.
struct THotImages {
  THotImages() {
    Module = New<TDataModule>(nullptr, 0);
    Module->SetName("QORMainDM");
    Images = New<TImageList>(Module);
    Images->SetName("BrowserHotImages");
  }
  ~THotImages() { Module->Free(); }
  TDataModule* Module;
  TImageList* Images;
};

TEST_F(SelectTest, GridsOnTheFormAndOnAFrameReportToTheSelection) {
  // The grid of the fixture came without the module: its images stay as they were.
  EXPECT_EQ(Grid->Images(), nullptr);
  THotImages hot;
  auto* own = New<TImageList>(Form);
  auto* second = New<TQORDBGrid>(nullptr);
  second->SetImages(own);
  Form->InsertComponent(second);
  EXPECT_EQ(second->Images(), hot.Images);
  // Entering a grid or moving its row makes it the source; its ellipsis button runs Select.
  Control("FILEPATH2");
  for (int i = 0; i < Grid->Columns()->Count(); ++i)
    if (Grid->Columns()->Items(i)->FieldName() == "FILEPATH2") Grid->SelectVector(i);
  ASSERT_TRUE(Grid->OnEnter.Assigned());
  Grid->OnEnter(Grid);
  EXPECT_EQ(Sel->SelectionSource(), Grid);
  qor::testing::AnswerDialogCancel();
  Grid->OnEllipsisClick(Grid);
  EXPECT_EQ(qor::testing::PendingAnswers(), 0);

  // A frame's grid reports to the selection of the form above the frame.
  auto* frame = New<TModule>(Form);
  TAutoFree<TXQORFrameRefs> refs(New<TXQORFrameRefs>());
  frame->Refs = refs.get();
  refs->SetOwner(frame);
  auto* src = New<TDataSource>(frame);
  src->SetDataSet(Data);
  auto* inFrame = New<TQORDBGrid>(frame);
  inFrame->SetParent(Form);
  inFrame->SetBounds(0, 0, 300, 100);
  inFrame->SetDataSource(src);
  EXPECT_EQ(inFrame->Images(), hot.Images);
  ASSERT_TRUE(inFrame->OnRowEnter.Assigned());
  inFrame->SelectVector(Grid->CurrentVector()->Index());
  inFrame->OnRowEnter(inFrame);
  EXPECT_EQ(Sel->SelectionSource(), inFrame);
  // Without a selection the forwarders do nothing.
  TAutoFree<TXQORFrameRefs> lone(New<TXQORFrameRefs>());
  auto* bare = New<TModule>(nullptr);
  bare->Refs = lone.get();
  auto* loose = New<TQORDBGrid>(bare);
  EXPECT_NO_THROW(loose->OnEnter(loose));
  EXPECT_NO_THROW(loose->OnEllipsisClick(loose));
  bare->Refs = nullptr;
  bare->Free();
  frame->Refs = nullptr;
  inFrame->Free();
}

TEST_F(SelectTest, ActionsFollowTheActiveGrid) {
  TAction *search = Sel->GetAction(0), *copyRec = Sel->GetAction(1), *copyCont = Sel->GetAction(3);
  Control("AMOUNT");
  At("AMOUNT");
  Form->SetActiveControl(Grid);
  Sel->UpdateActions();
  EXPECT_TRUE(search->Enabled());
  EXPECT_TRUE(copyRec->Enabled());
  EXPECT_TRUE(copyCont->Enabled());
  EXPECT_EQ(Sel->SelectionSource(), Grid);
  // A read-only grid copies no records, unless the copy action is hidden.
  Grid->SetReadOnly(true);
  Sel->UpdateActions();
  EXPECT_FALSE(copyRec->Enabled());
  EXPECT_FALSE(copyCont->Enabled());
  copyRec->SetVisible(false);
  Sel->UpdateActions();
  EXPECT_TRUE(copyRec->Enabled());
  copyRec->SetVisible(true);
  Grid->SetReadOnly(false);
  // A dataset without a list control: searchable, no record copy.
  TAutoFree<TMemDataSet> plain(New<TMemDataSet>(nullptr));
  plain->FieldDefs()->Add("NAME", ftString, 10);
  plain->CreateDataSet();
  auto* src = New<TDataSource>(Form);
  src->SetDataSet(plain.get());
  Grid->SetDataSource(src);
  Sel->UpdateActions();
  EXPECT_TRUE(search->Enabled());
  EXPECT_FALSE(copyRec->Enabled());
  EXPECT_NO_THROW(Sel->CopyRecord());
  EXPECT_EQ(plain->State(), dsBrowse);
  // No data source: nothing to search in.
  Grid->SetDataSource(nullptr);
  Sel->UpdateActions();
  EXPECT_FALSE(search->Enabled());
  EXPECT_FALSE(copyRec->Enabled());
  Grid->SetDataSource(nullptr);
  FreeAndNil(Grid);  // before the plain dataset goes
}

TEST_F(SelectTest, CopyRecordInsertsACopyOfTheCurrentRecord) {
  Form->SetActiveControl(Grid);
  Sel->CopyRecord();
  ASSERT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(Data->FieldByName("REGION")->AsString(), "Север");
  EXPECT_EQ(Data->FieldByName("FILEPATH2")->AsString(), "отчёт.doc");
  Data->Cancel();
  // Not on a grid that may not edit.
  Grid->SetReadOnly(true);
  Sel->CopyRecord();
  EXPECT_EQ(Data->State(), dsBrowse);
  Grid->SetReadOnly(false);
  // Nor on a list whose data source refuses creating: the status line says why.
  TDataSource* plain = Grid->DataSource();
  auto* denied = New<TAction>(Form);
  denied->SetEnabled(false);
  auto* source = New<TQORDataSource>(Form);
  source->SetDataSet(Data);
  source->SetInsertAction(denied);
  Grid->SetDataSource(source);
  std::string told;
  {
    qor::test::TStatusSpy spy(false);
    spy.Step = [&](const std::string& T) { told = T; };
    Sel->CopyRecord();
  }
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(told, RefusedInsertText);
  Grid->SetDataSource(plain);
}

// Stands in for the calculator, the calendar and the search form: a form of its own class.
class TDialogForm : public TForm {
  QOR_CLASS(TDialogForm, TForm)
  explicit TDialogForm(TComponent* AOwner) : TForm(AOwner, 0) {}
};

// The dialog's side of the hand-over: takes the arguments it was given, and leaves Answer (when
// set) as the chosen value.
qor::testing::TModalAnswer DialogAnswer(std::vector<std::string>& Seen, const Variant& Answer) {
  return [&Seen, Answer](TCustomForm* f) {
    TYA* given = std::exchange(NextRootArgs, nullptr);
    Seen.clear();
    for (int i = 0; given && i < given->Count(); ++i) {
      TYR* r = given->GetArg(i);
      if (auto* o = Cast<tyrObject>(r)) Seen.push_back(o->Value()->ClassName());
      else if (auto* b = Cast<tyrBoolean>(r)) Seen.push_back(b->Value ? "True" : "False");
      else Seen.push_back(VarToStr(r->GetAsVariant()));
    }
    Free(given);
    if (!Answer.IsEmpty()) {
      auto* result = New<TYA>();
      result->AddVariant(Answer);
      SetNextRootArgs(result);
    }
    f->SetModalResult(Answer.IsEmpty() ? mrCancel : mrOk);
  };
}

TEST_F(SelectTest, NumbersAndDatesGoThroughTheirDialogs) {
  static bool defined = false;
  if (!defined) DefineClass<TDialogForm>();
  defined = true;
  TCustomForm *calc = nullptr, *date = nullptr;
  Control("AMOUNT");
  Control("ADATE");
  At("AMOUNT");
  // Empty slots: nothing happens.
  Sel->ExecuteSelect();
  EXPECT_EQ(qor::testing::PendingAnswers(), 0);
  CalcFormClass = DateFormClass = TDialogForm::StaticClass();
  CalcFormRef = &calc;
  DateFormRef = &date;
  std::vector<std::string> seen;
  qor::testing::AnswerModal(DialogAnswer(seen, Variant(42.25)));
  Sel->ExecuteSelect();
  EXPECT_EQ(seen, (std::vector<std::string>{"TXQORFormRefs", "TQORDBGrid", "1,5"}));
  EXPECT_EQ(Data->FieldByName("AMOUNT")->AsFloat(), 42.25);
  ASSERT_NE(calc, nullptr);  // kept for the next call
  TCustomForm* kept = calc;
  Data->Post();
  // Cancelled: the field keeps its value.
  qor::testing::AnswerModal(DialogAnswer(seen, Variant()));
  Sel->ExecuteSelect();
  EXPECT_EQ(calc, kept);
  EXPECT_EQ(Data->FieldByName("AMOUNT")->AsFloat(), 42.25);
  EXPECT_EQ(NextRootArgs, nullptr);
  // A dialog that never takes its arguments chose nothing.
  qor::testing::AnswerModal([](TCustomForm* f) { f->SetModalResult(mrOk); });
  Sel->ExecuteSelect();
  EXPECT_EQ(Data->FieldByName("AMOUNT")->AsFloat(), 42.25);
  EXPECT_EQ(NextRootArgs, nullptr);
  // The calendar gets the date as a number and False after it.
  At("ADATE");
  const TDateTime day = EncodeDate(2024, 3, 8);
  qor::testing::AnswerModal(DialogAnswer(seen, Variant::FromDateTime(day)));
  Sel->ExecuteSelect();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3], "False");
  EXPECT_EQ(Data->FieldByName("ADATE")->AsDateTime(), day);
  Data->Post();
  // A read-only column: no dialog.
  Grid->SetReadOnlyFields("ADATE");
  At("ADATE");
  Sel->ExecuteSelect();
  EXPECT_EQ(qor::testing::PendingAnswers(), 0);
  CalcFormClass = DateFormClass = nullptr;
  CalcFormRef = DateFormRef = nullptr;
  FreeAndNil(calc);
  FreeAndNil(date);
}

TEST_F(SelectTest, ReadOnlyColumnTakesNoChosenValue) {
  Control("REGION", "регионы");
  Grid->SetReadOnlyFields("REGION");
  At("REGION");
  App->Answers = {"Юг"};
  Sel->ExecuteSelect();
  EXPECT_EQ(App->Calls.size(), 1u);
  EXPECT_EQ(Data->FieldByName("REGION")->AsString(), "Север");
  EXPECT_EQ(NextRootArgs, nullptr);
  Data->Cancel();
}

TEST_F(SelectTest, SearchShowsTheSearchFormOverTheActiveGridAndFreesIt) {
  static bool defined = false;
  if (!defined) DefineClass<TDialogForm>();
  defined = true;
  TCustomForm* search = nullptr;
  Form->SetActiveControl(Grid);
  Sel->Search();  // empty slots
  EXPECT_EQ(qor::testing::PendingAnswers(), 0);
  SearchFormClass = TDialogForm::StaticClass();
  SearchFormRef = &search;
  std::vector<std::string> seen;
  qor::testing::AnswerModal(DialogAnswer(seen, Variant()));
  Sel->Search();
  EXPECT_EQ(seen, (std::vector<std::string>{"TXQORFormRefs", "TQORDBGrid"}));
  EXPECT_EQ(search, nullptr);
  // A failing search form is freed as well.
  qor::testing::AnswerModal([](TCustomForm*) { throw EInvalidOperation("поиск сломан"); });
  EXPECT_EQ(ErrorOf<EInvalidOperation>([&] { Sel->Search(); }), "поиск сломан");
  EXPECT_EQ(search, nullptr);
  SetNextRootArgs(nullptr);
  SearchFormClass = nullptr;
  SearchFormRef = nullptr;
}

}  // namespace
}  // namespace qor
