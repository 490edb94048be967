// TDataSet on the in-memory dataset: states, the order of events, navigation, bookmarks, editing
// rules and errors.
#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/sqlerror.h"
#include "tests/db/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

using Steps = std::vector<std::string>;

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = New<TComponent>(nullptr);
    ds = New<TJournalDataSet>(root);
    ds->SetName("People");
    MakePeople(root, 5, ds);
    ds->Journal.clear();
  }
  void TearDown() override { root->Free(); }
  std::string Name() const { return ds->FieldByName("NAME")->AsString(); }
  TComponent* root;
  TJournalDataSet* ds;
};

TEST_F(DataSetTest, OpenAndCloseFireTheirStepsInOrder) {
  ds->Close();
  EXPECT_EQ(ds->Journal, (Steps{"DoBeforeClose", "InternalClose", "DoAfterClose"}));
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->State(), dsInactive);
  ds->Journal.clear();
  ds->Open();  // the storage is new: an empty dataset scrolls nowhere
  EXPECT_EQ(ds->Journal, (Steps{"DoBeforeOpen", "InternalOpen", "DoAfterOpen"}));
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->Bof());
}

TEST_F(DataSetTest, EditPostCancelDeleteInsertAppendFireTheClassicSequences) {
  struct Case {
    const char* what;
    std::function<void(TDataSet*)> act;
    Steps steps;
    TDataSetState state;
  };
  const std::vector<Case> cases = {
      {"edit", [](TDataSet* d) { d->Edit(); }, {"DoBeforeEdit", "DoAfterEdit"}, dsEdit},
      {"insert", [](TDataSet* d) { d->Insert(); },
       {"DoBeforeInsert", "DoBeforeScroll", "DoOnNewRecord", "DoAfterInsert", "DoAfterScroll"}, dsInsert},
      {"append", [](TDataSet* d) { d->Append(); },
       {"DoBeforeInsert", "DoBeforeScroll", "DoOnNewRecord", "DoAfterInsert", "DoAfterScroll"}, dsInsert},
      {"edit+post",
       [](TDataSet* d) {
         d->Edit();
         d->FieldByName("NAME")->SetAsString("x");
         d->Post();
       },
       {"DoBeforeEdit", "DoAfterEdit", "DoBeforePost", "InternalPost", "DoAfterPost"}, dsBrowse},
      {"edit+cancel",
       [](TDataSet* d) {
         d->Edit();
         d->Cancel();
       },
       {"DoBeforeEdit", "DoAfterEdit", "DoBeforeCancel", "DoAfterCancel"}, dsBrowse},
      {"insert+cancel",
       [](TDataSet* d) {
         d->Insert();
         d->Cancel();
       },
       {"DoBeforeInsert", "DoBeforeScroll", "DoOnNewRecord", "DoAfterInsert", "DoAfterScroll", "DoBeforeCancel",
        "DoBeforeScroll", "DoAfterCancel", "DoAfterScroll"},
       dsBrowse},
      {"delete", [](TDataSet* d) { d->Delete(); },
       {"DoBeforeDelete", "DoBeforeScroll", "InternalDelete", "DoAfterDelete", "DoAfterScroll"}, dsBrowse},
      {"next", [](TDataSet* d) { d->Next(); }, {"DoBeforeScroll", "DoAfterScroll"}, dsBrowse},
      {"modified edit, then next: posted first",
       [](TDataSet* d) {
         d->Edit();
         d->FieldByName("NAME")->SetAsString("x");
         d->Next();
       },
       {"DoBeforeEdit", "DoAfterEdit", "DoBeforePost", "InternalPost", "DoAfterPost", "DoBeforeScroll",
        "DoAfterScroll"},
       dsBrowse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds->Close();
    ds->Open();
    for (int i = 1; i <= 3; ++i) ds->AppendRowValues({Variant(i), Variant("n"), Null(), Null()});
    ds->First();
    ds->Journal.clear();
    c.act(ds);
    EXPECT_EQ(ds->Journal, c.steps);
    EXPECT_EQ(ds->State(), c.state);
  }
}

TEST_F(DataSetTest, StateChangesReachDataSourceAndLinksInOrder) {
  auto* src = New<TDataSource>(root);
  std::vector<TDataSetState> states;
  src->OnStateChange = Handler<TNotifyEvent>([&](TObject*) { states.push_back(src->State()); });
  src->SetDataSet(ds);
  TJournalLink link;
  link.SetDataSource(src);
  EXPECT_EQ(link.Journal, (Steps{"Active"}));
  link.Journal.clear();
  ds->Edit();
  ds->FieldByName("AMOUNT")->SetAsFloat(2);
  ds->Post();
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse}));  // the first on SetDataSet
  EXPECT_EQ(link.Journal,
            (Steps{"Editing", "RecordChanged nil", "RecordChanged AMOUNT", "NotEditing", "DataSetChanged"}));
  ds->Close();
  EXPECT_EQ(link.Journal.back(), "Inactive");
  EXPECT_EQ(states.back(), dsInactive);
}

TEST_F(DataSetTest, NavigationMovesThroughEveryRecordAndStopsAtTheEnds) {
  std::vector<int> ids;
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 5);  // Eof stays on the last record
  ids.clear();
  for (ds->Last(); !ds->Bof(); ds->Prior()) ids.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{5, 4, 3, 2, 1}));

  ds->First();
  EXPECT_EQ(ds->MoveBy(3), 3);
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(ds->MoveBy(10), 1);  // only one more record
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->MoveBy(-10), -4);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->SetRecNo(3);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  ds->SetRecNo(99);  // beyond the end: the last record
  EXPECT_EQ(ds->RecNo(), 5);
}

TEST_F(DataSetTest, BookmarksReturnToTheirRecordAndCompareByPosition) {
  ds->SetRecNo(2);
  const TBookmark b2 = ds->GetBookmark();
  ds->SetRecNo(4);
  const TBookmark b4 = ds->GetBookmark();
  EXPECT_LT(ds->CompareBookmarks(b2, b4), 0);
  EXPECT_GT(ds->CompareBookmarks(b4, b2), 0);
  EXPECT_EQ(ds->CompareBookmarks(b2, b2), 0);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), b2), -1);
  ds->First();
  ds->GotoBookmark(b2);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  // Records inserted before it do not move a bookmark off its record.
  ds->First();
  ds->InsertRecord({Variant(100), Variant("new"), Null(), Null()});
  ds->GotoBookmark(b4);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(ds->RecNo(), 5);
  // A deleted record's bookmark is no longer valid.
  ds->GotoBookmark(b2);
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(b2));
  EXPECT_TRUE(ds->BookmarkValid(b4));
  EXPECT_THROW(ds->GotoBookmark(b2), EDatabaseError);
  EXPECT_FALSE(ds->BookmarkValid("garbage"));
  TBookmark b = ds->GetBookmark();
  ds->FreeBookmark(b);
  EXPECT_TRUE(b.empty());
}

TEST_F(DataSetTest, InsertPlacesTheRecordBeforeTheCurrentOneAndAppendAtTheEnd) {
  ds->SetRecNo(3);
  ds->Insert();
  EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
  ds->FieldByName("ID")->SetAsInteger(30);
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(60);
  ds->Post();
  std::vector<int> ids;
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 30, 3, 4, 5, 60}));
  // Cancelling an insert returns to the record that was current.
  ds->SetRecNo(2);
  ds->Insert();
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(ds->RecordCount(), 7);
}

TEST_F(DataSetTest, EditKeepsOldValueUntilPostAndCancelRestoresIt) {
  ds->SetRecNo(2);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Пётр");
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(ds->FieldByName("NAME")->OldValue().AsString(), "Имя 2");
  EXPECT_EQ(ds->FieldByName("NAME")->NewValue().AsString(), "Пётр");
  ds->Cancel();
  EXPECT_EQ(Name(), "Имя 2");
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Пётр");
  ds->Post();
  EXPECT_EQ(Name(), "Пётр");
  EXPECT_FALSE(ds->Modified());
  ds->Insert();
  EXPECT_TRUE(ds->FieldByName("NAME")->OldValue().IsNull());
  ds->Cancel();
}

TEST_F(DataSetTest, WritesOutsideEditModeAndOnReadOnlyDataAreRefused) {
  EXPECT_THROW(ds->FieldByName("NAME")->SetAsString("x"), EDatabaseError);
  ds->FieldByName("NAME")->SetReadOnly(true);
  ds->Edit();
  EXPECT_THROW(ds->FieldByName("NAME")->SetAsString("x"), EDatabaseError);
  ds->Cancel();
  ds->FieldByName("NAME")->SetReadOnly(false);
  ds->SetReadOnly(true);
  EXPECT_FALSE(ds->CanModify());
  EXPECT_THROW(ds->Edit(), EDatabaseError);
  EXPECT_THROW(ds->Append(), EDatabaseError);
  EXPECT_THROW(ds->Delete(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->SetReadOnly(false);
  ds->Close();
  EXPECT_THROW(ds->Next(), EDatabaseError);
  EXPECT_THROW(ds->Edit(), EDatabaseError);
}

TEST_F(DataSetTest, RequiredFieldStopsThePostWithTheClassicMessage) {
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("no id");
  try {
    ds->Post();
    FAIL() << "posted without the required ID";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "People: Field 'ID' must have a value");
  }
  EXPECT_EQ(ds->State(), dsInsert);  // still editable
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 6);
}

TEST_F(DataSetTest, PostErrorHandlerDecidesBetweenFailAbortAndRetry) {
  int calls = 0;
  TDataAction answer = daFail;
  ds->OnPostError = Handler<TDataSetErrorEvent>([&](TDataSet* d, EDatabaseError&, TDataAction& action) {
    ++calls;
    action = answer;
    if (answer == daRetry) d->FieldByName("ID")->SetAsInteger(7);  // mend, then try again
  });
  ds->Append();
  EXPECT_THROW(ds->Post(), EDatabaseError);
  answer = daAbort;
  EXPECT_THROW(ds->Post(), EAbort);
  answer = daRetry;
  ds->Post();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 7);
}

// A row the server refuses for want of rights is given up by Post itself, whatever posted it: the
// refusal names what the row held (a title's lines joined, as a list's titles of several lines
// and their padding hold line breaks); a new row goes, an edited one gets its old values back. A
// row refused for its values (a constraint) stays in edit to be mended.
TEST_F(DataSetTest, ARowRefusedForRightsIsGivenUpAndOneRefusedForItsValuesStays) {
  std::string state;
  ds->FieldByName("AMOUNT")->SetDisplayLabel("Сумма\r\r");
  ds->FieldByName("DAY")->SetDisplayLabel("День\r\nвыдачи");
  // The row's own write fails as the server's refusal would.
  ds->RefuseWrite = [&] {
    throw ESqlError("Недостаточно прав: изменять справочник «Люди» может только администратор", state);
  };
  struct Case {
    const char* state;
    bool insert;
    TDataSetState after;
    const char* name;  // the current record's name after the refusal
    const char* message;
  };
  const Case cases[] = {
      {"42501", true, dsBrowse, "Имя 1",
       "Недостаточно прав: изменять справочник «Люди» может только администратор\n"
       "Запись отменена, её значения: NAME: Новый"},
      {"42501", false, dsBrowse, "Имя 1",
       "Недостаточно прав: изменять справочник «Люди» может только администратор\n"
       "Запись отменена, её значения: NAME: Новый; Сумма: 1,5; День выдачи: 02.01.2024"},
      {"23505", true, dsInsert, "Новый", "Недостаточно прав: изменять справочник «Люди» может только администратор"},
      {"23514", false, dsEdit, "Новый", "Недостаточно прав: изменять справочник «Люди» может только администратор"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + (c.insert ? " insert" : " edit"));
    state = c.state;
    ds->First();
    if (c.insert) ds->Append();
    else ds->Edit();
    ds->FieldByName("ID")->Clear();
    ds->FieldByName("NAME")->SetAsString("Новый");
    std::string message;
    try {
      ds->Next();  // a move posts, as the grid's Down does
      ADD_FAILURE() << "posted";
    } catch (const ESqlError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(ds->State(), c.after);
    if (c.after == dsBrowse) ds->First();
    EXPECT_EQ(Name(), c.name);
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 5);
  }
}

// A handler whose own query the server refuses for rights fails the post as the handler's failure,
// whether it runs before the write (BeforePost: the row never went to the server) or after the
// write failed for its values (OnPostError): the row stays in edit as the user typed it. Only the
// row's own write refused for rights gives the row up.
TEST_F(DataSetTest, AHandlersRightsRefusalLeavesTheRowAsTyped) {
  const std::string refusal = "Недостаточно прав: читать журнал может только администратор";
  auto refuse = [&] { throw ESqlError(refusal, "42501"); };
  for (const bool before : {true, false})
    for (const bool insert : {true, false}) {
      SCOPED_TRACE(std::string(before ? "BeforePost" : "OnPostError") + (insert ? ", insert" : ", edit"));
      ds->First();
      if (insert) ds->Append();
      else ds->Edit();
      ds->FieldByName("NAME")->SetAsString("Новый");
      if (before) {
        ds->BeforePost = Handler<TDataSetNotifyEvent>([&](TDataSet*) { refuse(); });
      } else {
        ds->RefuseWrite = [] { throw ESqlError("Такой код уже есть", "23505"); };
        ds->OnPostError = Handler<TDataSetErrorEvent>([&](TDataSet*, EDatabaseError&, TDataAction&) { refuse(); });
      }
      EXPECT_EQ(ErrorOf<ESqlError>([&] { ds->Post(); }), refusal);
      EXPECT_EQ(ds->State(), insert ? dsInsert : dsEdit);
      EXPECT_EQ(Name(), "Новый");
      ds->BeforePost = {};
      ds->OnPostError = {};
      ds->RefuseWrite = {};
      ds->Cancel();
      EXPECT_EQ(ds->RecordCount(), 5);
    }
}

// A rights refusal whose own cancel fails (a handler before or after it, a list that cannot be read
// again) still reaches the user as the server's refusal: the cancel's failure is told after it, and
// the message says whether the row went.
TEST_F(DataSetTest, ARightsRefusalWhoseCancelFailsIsStillTheRefusal) {
  const std::string refusal = "Недостаточно прав: изменять справочник «Люди» может только администратор";
  ds->RefuseWrite = [&] { throw ESqlError(refusal, "42501"); };
  const std::string lost = "Соединение с сервером потеряно";
  struct Case {
    bool before;  // the cancel fails before the row goes (BeforeCancel), else after (AfterCancel)
    TDataSetState after;
    std::string message;
  };
  const Case cases[] = {
      {true, dsInsert, refusal + "\nЗапись не отменена, её значения: NAME: Новый\nОтмена не удалась: " + lost},
      {false, dsBrowse, refusal + "\nЗапись отменена, её значения: NAME: Новый\nПосле отмены: " + lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? "before" : "after");
    auto fail = Handler<TDataSetNotifyEvent>([&](TDataSet*) { throw EDatabaseError(lost); });
    ds->BeforeCancel = c.before ? fail : TDataSetNotifyEvent{};
    ds->AfterCancel = c.before ? TDataSetNotifyEvent{} : fail;
    ds->Append();
    ds->FieldByName("ID")->Clear();
    ds->FieldByName("NAME")->SetAsString("Новый");
    std::string message, sqlState;
    try {
      ds->Post();
      ADD_FAILURE() << "posted";
    } catch (const ESqlError& e) {
      message = e.Message();
      sqlState = e.SqlState();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the refusal was lost behind: " << e.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(sqlState, "42501");
    EXPECT_EQ(ds->State(), c.after);
    ds->BeforeCancel = {};
    ds->AfterCancel = {};
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 5);
  }
}

// A held row is not left by a move, changed or not, nor posted; Cancel drops it; once released it
// posts.
TEST_F(DataSetTest, AHeldRowIsNotPostedUntilReleased) {
  ds->Append();
  ds->HoldPosts();
  EXPECT_THROW(ds->Next(), EAbort);
  EXPECT_EQ(ds->State(), dsInsert) << "an unchanged held row was given up by a move";
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->HoldPosts();
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_THROW(ds->First(), EAbort);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  ds->ReleasePosts();
  EXPECT_THROW(ds->Post(), EAbort) << "holds nest";
  ds->ReleasePosts();
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 6);
  ds->HoldPosts();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("x");
  ds->Cancel();
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->ReleasePosts();
}

TEST_F(DataSetTest, DeleteOfTheLastRecordMovesToTheNewLastAndEmptyDatasetRefuses) {
  ds->Last();
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  ds->SetRecNo(2);
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  while (!ds->IsEmpty()) ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_THROW(ds->Delete(), EDatabaseError);
  EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
  // Edit on an empty dataset inserts, as the classic framework does.
  ds->Edit();
  EXPECT_EQ(ds->State(), dsInsert);
  ds->Cancel();
}

TEST_F(DataSetTest, DisableControlsNestsAndSendsOneChangeAtTheEnd) {
  auto* src = New<TDataSource>(root);
  src->SetDataSet(ds);
  TJournalLink link;
  link.SetDataSource(src);
  link.Journal.clear();
  ds->DisableControls();
  ds->DisableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  EXPECT_EQ(ds->DisableCount(), 2);
  ds->Next();
  ds->Next();
  ds->EnableControls();
  EXPECT_TRUE(link.Journal.empty());
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(link.Journal, (Steps{"DataSetChanged"}));
  ds->EnableControls();  // one too many does no harm
  EXPECT_EQ(ds->DisableCount(), 0);
}

TEST_F(DataSetTest, FieldByNameRaisesTheClassicErrorAndFindFieldIgnoresCase) {
  EXPECT_EQ(ds->FindField("name"), ds->FieldByName("NAME"));
  EXPECT_EQ(ds->FindField("nope"), nullptr);
  try {
    ds->FieldByName("NOPE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "People: Field 'NOPE' not found");
  }
}

TEST_F(DataSetTest, DefaultFieldsGoOnCloseAndPersistentFieldsStay) {
  EXPECT_TRUE(ds->DefaultFields());
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);
  // Persistent fields: made before open, kept over reopen, even a subset of the columns.
  auto* id = New<TIntegerField>(root);
  id->SetFieldName("ID");
  id->SetDataSet(ds);
  auto* name = New<TStringField>(root);
  name->SetFieldName("NAME");
  name->SetSize(30);
  name->SetDataSet(ds);
  ds->Open();
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(ds->FieldCount(), 2);
  EXPECT_EQ(id->FieldNo(), 1);
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->FieldByName("ID"), id);
  // A persistent field of another type does not bind.
  ds->Close();
  auto* wrong = New<TDateField>(root);
  wrong->SetFieldName("AMOUNT");
  wrong->SetDataSet(ds);
  EXPECT_THROW(ds->Open(), EDatabaseError);
  EXPECT_FALSE(ds->Active());
  wrong->Free();
  ds->Open();
  // Data fields join only a closed dataset.
  auto* late = New<TFloatField>(root);
  late->SetFieldName("AMOUNT");
  EXPECT_THROW(late->SetDataSet(ds), EDatabaseError);
  // Freeing the dataset leaves the persistent fields alive but detached.
  ds->Free();
  EXPECT_EQ(id->DataSet(), nullptr);
}

TEST_F(DataSetTest, FilterRecordHidesRecordsAndRefreshReevaluates) {
  int limit = 3;
  ds->OnFilterRecord = Handler<TFilterRecordEvent>(
      [&](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() <= limit; });
  ds->SetFiltered(true);
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
  limit = 1;
  ds->Refresh();
  EXPECT_EQ(ds->RecordCount(), 1);
  // A posted record the filter rejects leaves the view.
  limit = 10;
  ds->Refresh();
  ds->First();
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(50);
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 4);
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(DataSetTest, AppendRecordAndFieldValuesWriteSeveralFields) {
  ds->AppendRecord({Variant(6), Variant("Ёж"), Variant(2.5), Null()});
  EXPECT_EQ(ds->RecNo(), 6);
  EXPECT_EQ(Name(), "Ёж");
  EXPECT_TRUE(ds->FieldByName("DAY")->IsNull());
  const Variant v = ds->FieldValues("ID;NAME");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v[0].AsInteger(), 6);
  EXPECT_EQ(v[1].AsString(), "Ёж");
  ds->Edit();
  ds->SetFieldValues("NAME;AMOUNT", VarArrayOf({Variant("Ель"), Variant(1)}));
  ds->Post();
  EXPECT_EQ(Name(), "Ель");
  ds->Edit();
  EXPECT_THROW(ds->SetFieldValues("NAME;AMOUNT", Variant("one value")), EDatabaseError);
  ds->Cancel();
  EXPECT_THROW(ds->AppendRecord({Variant(1), Variant(2), Variant(3), Variant(4), Variant(5)}), EDatabaseError);
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DataSetTest, DataEventIsVirtualAndCallableFromOutside) {
  auto* src = New<TDataSource>(root);
  src->SetDataSet(ds);
  TJournalLink link;
  link.SetDataSource(src);
  link.Journal.clear();
  // The ordinals are the classic ones.
  EXPECT_EQ(int(deFieldChange), 0);
  EXPECT_EQ(int(deDataSetScroll), 3);
  EXPECT_EQ(int(deLayoutChange), 4);
  EXPECT_EQ(int(dePropertyChange), 8);
  EXPECT_EQ(int(deFieldListChange), 9);
  EXPECT_EQ(int(deFocusControl), 10);
  ds->DataEvent(TDataEvent(4), 0);
  ds->DataEvent(deDataSetChange, 0);
  EXPECT_EQ(link.Journal, (Steps{"LayoutChanged", "DataSetChanged"}));
}

}  // namespace
}  // namespace qor::test
