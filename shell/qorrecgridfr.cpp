/*
 * Shows the current object in a grid and manages the grid's pop-up entries. Loaded gives the grid
 * the object source when it has none, and AfterConstruction looks through the grid's data source
 * for a master record to take a caption from. Each time the menu opens, GridPopupMenuPopup decides
 * afresh which go-to entries are visible and what they say. DBGrid may become null during the
 * frame's life, so the methods test it before use.
 */
#include "shell/qorrecgridfr.h"

#include "controls/qordbgrids.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/db.h"
#include "platform/widgets/menus.h"
#include "shell/formtexts.h"
#include "shell/qorgridfr.h"

namespace qor {

// The grid takes the caption of the master object ("CAPTION") when there is one.
void TRecGridFrame::AfterConstruction() {
  TDBGroupBoxFrame::AfterConstruction();
  // A negative Tag on the grid opts it out of the caption taken from the master.
  if (!DBGrid || DBGrid->Tag() < 0 || !DBGrid->DataSource()) return;
  TDataSet* ds = DBGrid->DataSource()->DataSet();
  // The path is grid, its source, its dataset, that dataset's master source, the master's dataset.
  // Any link may be missing, and the grid then keeps its own caption, as it does when the field is
  // empty.
  TDataSource* master = ds ? ds->GetDataSource() : nullptr;
  TDataSet* mds = master ? master->DataSet() : nullptr;
  TField* caption = mds ? mds->FindField("CAPTION") : nullptr;
  if (caption && !caption->AsString().empty()) DBGrid->SetCaption(caption->AsString());
}

void TRecGridFrame::Loaded() {
  TDBGroupBoxFrame::Loaded();
  // A source that is already set wins; the lookup from the last root is just a default.
  if (DBGrid && !DBGrid->DataSource())
    if (auto* source = Cast<TDataSource>(FindFromLastRoot(ObjDataSourcePath))) DBGrid->SetDataSource(source);
}

void TRecGridFrame::Notification(TComponent* AComponent, TOperation Operation) {
  TDBGroupBoxFrame::Notification(AComponent, Operation);
  // The grid can be freed before the frame, and the cleared pointer is what the null tests
  // elsewhere rely on.
  if (Operation == opRemove && AComponent == DBGrid) DBGrid = nullptr;
}

void TRecGridFrame::GridPopupMenuPopup(TObject*) {
  if (!GoSetupMI || !GoScriptMI) return;
  TDataSource* source = DBGrid ? DBGrid->DataSource() : nullptr;
  // Both entries are hidden explicitly, because an earlier opening of the menu may have left them
  // visible.
  if (!IsBuiltInUser || !source) {
    GoSetupMI->SetVisible(false);
    GoScriptMI->SetVisible(false);
    return;
  }
  TDataSet* ds = source->DataSet();
  GoSetupMI->SetVisible(true);
  GoSetupMI->SetCaption(GoToListCaption(GetDataSetListName(ds), GetDataSetListID(ds)));
  IPtr<IXQORClientForm> client;
  // The identifier comes from the nearest client form interface found among the owners. Without
  // one the string is empty and the script entry is hidden.
  const std::string ident = FindIntfInOwners(this, client) ? client->GetObjectIdent() : std::string();
  GoScriptMI->SetVisible(!ident.empty());
  if (!ident.empty()) GoScriptMI->SetCaption("Перейти на " + ident);
}

// As the grid frame's go-to entries: nothing without a main-form interface.
void TRecGridFrame::GoSetupMIClick(TObject*) {
  if (RootEnv && RootEnv->MainF) RootEnv->MainF->RequireSetupPanel();
}

void TRecGridFrame::GoScriptMIClick(TObject*) {
  if (RootEnv && RootEnv->MainF) RootEnv->MainF->RequireSetupPanel();
}

void InitQorRecGridFrUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TRecGridFrame>()
      .Field("DBGrid", &TRecGridFrame::DBGrid)
      .Field("GridPopupMenu", &TRecGridFrame::GridPopupMenu)
      .Field("GoSetupMI", &TRecGridFrame::GoSetupMI)
      .Field("GoScriptMI", &TRecGridFrame::GoScriptMI)
      .Method("GridPopupMenuPopup", &TRecGridFrame::GridPopupMenuPopup)
      .Method("GoSetupMIClick", &TRecGridFrame::GoSetupMIClick)
      .Method("GoScriptMIClick", &TRecGridFrame::GoScriptMIClick);
  RegisterFormText(TRecGridFrame::StaticClass(), shellres::qorrecgridfr);
  RegisterRootClasses({TRecGridFrame::StaticClass()});
}

}  // namespace qor
