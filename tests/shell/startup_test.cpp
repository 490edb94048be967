// The program's start-up: the shell's units in order, the two modules the program makes first, the
// debug switch and the program's format settings; a form class without a text of its own.

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "core/qorcls.h"
#include "core/qormessages.h"
#include "platform/classes/classbuilder.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/widgets/images.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbasef.h"
#include "shell/qorbrowf.h"
#include "shell/qormaindm.h"
#include "shell/qormainf.h"
#include "shell/qormdm.h"
#include "shell/qorshellinit.h"
#include "tests/testing/errors.h"

namespace qor {
namespace {

using test::ErrorOf;

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetApplication(); }
  void TearDown() override {
    StopProgram();
    testing::ResetApplication();
  }
};

TEST_F(StartUp, UnitsModulesAndFormatSettings) {
  EXPECT_EQ(ShellUnitsStarted(), (std::vector<std::string>{"qormaindm", "qorrootf", "qorbasef", "qorutilf",
                                                            "qorcalcf", "qordatef", "qorsearchselectf", "qorsearchf", "qordm",
                                                            "qoradm", "qorobjdm", "qorcompdm", "qortreedm", "qorresf",
                                                            "qoropf", "qormdm", "qorpassf", "qormainf", "qorstatf",
                                                            "qorcbf", "qorbrowf", "qorlibreg", "qorgbfr", "qordbgbfr",
                                                            "qorgridfr", "qorparamfr", "qorrecgridfr", "qorbasedfr", "qorjobfr", "qoraccessdm", "qoraccessfr", "qoraccessf", "qortoolfr", "qorcbfr", "qorbfr", "qorclnfr",
                                                            "qortabfr", "qorselectf", "qorwizf", "qortreefr", "qorwiztreef",
                                                            "qorcarddm", "qorlcarddm", "qormcarddm", "qorregcarddm", "qorcardfr",
                                                            "qorregcardfr", "qorwizcardf", "qorwizlcardf", "qorwizmcardf", "qorwizrepdm", "qorsysdesignf", "qordesignf"}));
  StartProgram();
  EXPECT_EQ(Application->Title(), "QOR");
  EXPECT_TRUE(RequireDerivedFormResource);
  ASSERT_NE(QORMainDM, nullptr);
  ASSERT_NE(MainDM, nullptr);
  EXPECT_EQ(QORMainDM->Name(), "QORMainDM");
  EXPECT_EQ(MainDM->Name(), "MainDM");
  // The image lists as the module's text sizes them, filled from their strips.
  struct {
    TImageList* List;
    int W, H, Count;
  } lists[] = {{QORMainDM->BrowserHotImages, 16, 16, 633},
               {QORMainDM->NavigatorHotImages, 30, 20, 13},
               {QORMainDM->NavigatorImages, 30, 20, 13}};
  for (auto& l : lists) {
    ASSERT_NE(l.List, nullptr);
    EXPECT_EQ(l.List->Width(), l.W);
    EXPECT_EQ(l.List->Height(), l.H);
    EXPECT_EQ(l.List->Count(), l.Count) << l.List->Name();
  }
  EXPECT_EQ(QORMainDM->BrowserHotImages->AllocBy(), 16);
  // The pictures the demo's tree nodes use (0-5), the tree button's, the filter's and the export's
  // are drawn; each is put on a white row of the grab to look at.
  {
    const int pictures[] = {0, 1, 2, 3, 4, 5, 43, 451, 589};
    TAutoFree<TPortableNetworkGraphic> row(New<TPortableNetworkGraphic>());
    row->SetSize(20 * int(std::size(pictures)), 20);
    row->Canvas()->Brush()->SetColor(clWhite);
    row->Canvas()->FillRect(0, 0, row->Width(), 20);
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
      QORMainDM->BrowserHotImages->Draw(row->Canvas(), int(i) * 20 + 2, 2, pictures[i]);
      int inked = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = int(i) * 20; x < int(i) * 20 + 20; ++x)
          if (ColorToRGB(row->Image().Pixel(x, y)) != ColorToRGB(clWhite)) ++inked;
      EXPECT_GT(inked, 30) << "image " << pictures[i];
    }
    std::filesystem::create_directories("grabs");
    row->SaveToFile("grabs/browser_images.png");
  }
  // Made second, the main data module finds the images by "QORMainDM.BrowserHotImages".
  EXPECT_EQ(MainDM->ActionList->Images(), QORMainDM->BrowserHotImages);
  EXPECT_EQ(RootEnv->TrnCtrl.get(), MainDM->TrnCtrl());
  EXPECT_EQ(RootEnv->VerCtrl.get(), MainDM->VerCtrl());

  // Whatever the machine's locale.
  EXPECT_EQ(FloatToStr(1234.5), "1234.5");
  const TDateTime d = EncodeDate(1970, 1, 1);
  EXPECT_EQ(DateToStr(d), "01.01.1970");
  EXPECT_EQ(StrToDate(DateToStr(d)), d);
  EXPECT_EQ(FormatDateTime("dd mmm yyyy", EncodeDate(2024, 8, 5)), "05 Авл 2024");
  EXPECT_EQ(FormatDateTime("dddd", EncodeDate(2024, 8, 5)), "Понедельник");
  // A typed two-digit year falls within the fifty years behind today and the years ahead.
  EXPECT_EQ(StrToDate("05.03.49"), EncodeDate(2049, 3, 5));
  EXPECT_EQ(StrToDate("05.03.99"), EncodeDate(1999, 3, 5));
  EXPECT_EQ(MsgFormatSettings.ShortMonthNames[7], "Авл");
}

TEST_F(StartUp, ModulesMadeOutOfOrderFindNoImages) {
  TMainDM* dm = nullptr;
  Application->CreateForm(dm);
  EXPECT_EQ(dm->ActionList->Images(), nullptr);
  dm->Free();
  EXPECT_EQ(MainDM, nullptr);
}

// The program parameters with one value for DEBUG.
class TDebugParams : public TInterfacedObject, public IrParams {
  QOR_CLASS(TDebugParams, TInterfacedObject)
  std::string ReadString(const std::string&, const std::string&, const std::string& D) override { return D; }
  std::string GetValue(const std::string& Name) override { return Name == "DEBUG" ? Value : ""; }
  std::int32_t ReadInteger(const std::string&, const std::string&, std::int32_t D) override { return D; }
  std::string Value;
  QOR_IINTERFACE_FORWARD(TInterfacedObject)
};

TEST(StartUpDebug, OnlyExactlyYSwitchesTheTraceOn) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TDebugParams>().Implements<IrParams>();
  }
  IPtr<IrParams> saved = RootEnv->Params;
  const TDebugProc savedProc = DebugProc;
  const TDebugProc off = DebugProc == DebugLog ? nullptr : DebugProc;
  for (const char* v : {"Y", "y", "YES", "N", ""}) {
    SCOPED_TRACE(v);
    auto* p = New<TDebugParams>();
    p->Value = v;
    RootEnv->Params = IPtr<IrParams>(static_cast<IrParams*>(p));
    DebugProc = off;
    InitQorMainFUnit();
    EXPECT_EQ(DebugProc == DebugLog, std::string(v) == "Y");
  }
  RootEnv->Params = saved;
  DebugProc = savedProc;
}

// A base form's descendant that brings no form text of its own.
class TNoTextForm : public TBaseForm {
  QOR_CLASS(TNoTextForm, TBaseForm)
  using TBaseForm::TBaseForm;
};

TEST_F(StartUp, DerivedFormWithoutItsOwnTextFailsWhenDemanded) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TNoTextForm>();
  }
  // Without the switch it reads its ancestors' texts.
  TAutoFree<TNoTextForm> f(New<TNoTextForm>(nullptr));
  EXPECT_NE(f->SearchAction, nullptr);
  RequireDerivedFormResource = true;
  EXPECT_EQ(ErrorOf<EResNotFound>([] { New<TNoTextForm>(nullptr)->Free(); }), "Resource TNoTextForm not found");
  // The shell's own classes each have their text.
  TAutoFree<TBaseForm> b(New<TBaseForm>(nullptr));
  EXPECT_EQ(b->Caption(), "Base Form");
  RequireDerivedFormResource = false;
}

// A main window class without a form text of its own: its construction fails as the program's
// would when its window cannot be made.
class TNoTextBrowForm : public TBrowForm {
  QOR_CLASS(TNoTextBrowForm, TBrowForm)
  using TBrowForm::TBrowForm;
};

TEST_F(StartUp, AMainWindowThatCannotBeMadeIsShownAndEndsWithExitCode1) {
  static bool defined = false;
  if (!defined) {
    defined = true;
    DefineClass<TNoTextBrowForm>();
  }
  std::string shown;
  testing::AnswerModal([&](TCustomForm* box) {
    shown = testing::DescribeForm(box);
    box->SetModalResult(mrOk);
  });
  EXPECT_EQ(StartMainWindow(TNoTextBrowForm::StaticClass()), 1);
  EXPECT_NE(shown.find("Не найден текст формы TNoTextBrowForm."), std::string::npos) << shown;
  EXPECT_EQ(BrowForm, nullptr);
}

}  // namespace
}  // namespace qor
