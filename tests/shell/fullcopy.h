#pragma once
// The full copy's fixture: the main window shown with a docked page for a grid, and a list dataset
// over the fake driver offering the list control, with ID, BASEID and TYPEID and an update object
// so that it can be edited. The two grid kinds are tested in units of their own (the class
// library's grid options and the system grid's cannot meet in one unit).

#include <gtest/gtest.h>

#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsproc.h"
#include "platform/db/db.h"
#include "platform/sql/fakedriver.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/qt/testing.h"
#include "shell/qorbrowf.h"
#include "shell/qorshellinit.h"
#include "tests/data/connfixtures.h"
#include "tests/sql/zfixtures.h"

namespace qor::test {

class FullCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetApplication();
    StartProgram();
    Application->CreateForm(BrowForm);
    W = BrowForm;
    Kind = new TKindScope(dbkPGS);
    Dict = New<TQORDescList>(nullptr);
    TListDesc* l = Dict->AddListDesc("L");
    Dict->InitList(l, "", "", "", "L", "", "", 0, MainAliasName, "", "", "", "", "", "");
    Desc = GetAliasList(nullptr)->FindAlias(MainAliasName)->GetConnDesc();
    SavedForm = Desc->SelectProcKind();
    Desc->SetSelectProcKind(spkSelect);
    TZConnection* conn = NewFakeConnection(W);
    FakeOf(conn).AddAnswer({.Match = "SELECT * FROM P_L",
                            .Columns = {TFakeAnswer::Col("ID", TSqlType::Integer),
                                        TFakeAnswer::Col("BASEID", TSqlType::Integer),
                                        TFakeAnswer::Col("TYPEID", TSqlType::Integer)},
                            .Rows = {{12, 0, 3}},
                            .Persistent = true});
    DS = New<TQORZeosSPList>(Dict);
    DS->SetConnection(conn);
    DS->SetListID("L");
    DS->SetProcExec("P_L");
    auto* upd = New<TZUpdateSQL>(Dict);
    upd->ModifySQL()->SetText("UPD :ID");
    DS->SetUpdateObject(upd);
    DS->Open();
    Source = New<TDataSource>(W);
    Source->SetDataSet(DS);
    W->Show();
    Page = New<TPanel>(W);
    W->DockWindow(Page, "Список");
    testing::ProcessEvents();
  }
  void TearDown() override {
    for (const std::string& f : testing::TakeFailures()) ADD_FAILURE() << f;
    StopProgram();
    testing::ResetApplication();
    FreeAndNil(Dict);
    Desc->SetSelectProcKind(SavedForm);
    delete Kind;
  }
  // A grid of the kind on the docked page over the list, focused.
  template <class TGrid>
  TGrid* PlaceGrid() {
    auto* grid = New<TGrid>(W);
    grid->SetParent(Page);
    grid->SetAlign(alClient);
    grid->SetDataSource(Source);
    testing::ProcessEvents();
    W->FocusControl(grid);
    EXPECT_EQ(W->ActiveControl(), grid);
    return grid;
  }
  // The focused grid's state of the action, and what a full copy leaves in the record.
  bool Enabled() {
    W->UpdateActions();
    return W->CopyContAction->Enabled();
  }
  void ExpectCopied() {
    W->CopyContAction->Execute();
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(DS->FieldByName("BASEID")->AsInteger(), 12);
    EXPECT_EQ(DS->FieldByName("TYPEID")->AsInteger(), 0);
    DS->Cancel();
  }

  TBrowForm* W = nullptr;
  TKindScope* Kind = nullptr;
  TQORDescList* Dict = nullptr;
  TConnDesc* Desc = nullptr;
  TSelectProcKind SavedForm = spkUnknown;
  TQORZeosSPList* DS = nullptr;
  TDataSource* Source = nullptr;
  TPanel* Page = nullptr;
};

}  // namespace qor::test
