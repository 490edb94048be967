#pragma once
// The image-list data module made first at start: the three image lists every window of the shell
// names as "QORMainDM.BrowserHotImages" and the navigators' two.

#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"

namespace qor {

class TQORMainDM : public TDataModule {
  QOR_CLASS(TQORMainDM, TDataModule)
  using TDataModule::TDataModule;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TImageList* BrowserHotImages = nullptr;
  TImageList* NavigatorHotImages = nullptr;
  TImageList* NavigatorImages = nullptr;
};

extern TQORMainDM* QORMainDM;

// How many images each list holds.
constexpr int BrowserHotImageCount = 633;
constexpr int NavigatorImageCount = 13;

// Positions of BrowserHotImages that the shell's actions name.
constexpr int imgCopyRec = 6, imgRollback = 8, imgSelect = 12, imgCommit = 13, imgHelp = 16, imgWizBack = 47,
              imgWizNext = 48, imgWizCancel = 49, imgPrint = 54, imgDesign = 58, imgRefreshSetup = 149, imgCalc = 187,
              imgCalendar = 189, imgAccess = 440, imgSearch = 451, imgVerCtrl = 458, imgOptions = 555,
              imgExcel = 589, imgJScript = 592, imgTree = 43, imgViewAccess = 431, imgOneOper = 15;
// The document cards' resolutions, the registers, a document's file and its list of files.
constexpr int imgResolutions = 501, imgRegisters = 62, imgFileOpen = 497, imgFileList = 423;
// The document card's pages: attachments, the documents it refers to, the deadlines.
constexpr int imgAttachments = 558, imgBases = 559, imgDeadlines = 197;

void InitQorMainDMUnit();

}  // namespace qor
