/*
 * Reads, matches and writes stored grid setups. LoadGridSetups fills a list's views from the
 * database once, and FindGridSetup then compares each stored view's conditions with the current
 * grid, window and grid number. The saving and deleting functions open a TSetupTransaction before
 * their first writing statement and commit after the last. Query builds and binds each statement,
 * Exec runs those that return no rows. Views 0 and 1 are not stored setups, so searching and
 * reloading start at index 2. The loaded flag on the list descriptor decides whether the next
 * search reads the database again.
 */
#include "data/qorgridsetup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/qorcls.h"
#include "core/qorcounter.h"
#include "core/qorsys.h"
#include "data/qordb.h"
#include "data/qordblists.h"
#include "data/qordsroutines.h"
#include "data/qorsqlclasses.h"
#include "data/qorzeos.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/strings.h"
#include "platform/classes/typinfo.h"
#include "platform/db/params.h"
#include "platform/rtl/format.h"
#include "platform/widgets/checklst.h"

namespace qor {

namespace {

// Condition identifiers.
enum : std::int32_t {
  gcGridNumber = -45160,
  gcFlag = -45150,
  gcOwner = -45140,
  gcObjectText = -45130,
  gcBaseID = -45120,
  gcObjectID = -45110,
  // Rows of this type are spared by DeleteConditions, whose SQL excludes -42.
  gcListName = -42
};

using TArgs = std::vector<std::pair<std::string, Variant>>;

// A query on the main alias with Sql in the dialect's form and the arguments bound by name.
TAutoFree<TQORZeosQLocation> Query(const std::string& Sql, const TArgs& Args) {
  // The query has no owner; the returned TAutoFree frees it, so a caller must keep that object for
  // as long as it reads the result.
  TAutoFree<TQORZeosQLocation> q(New<TQORZeosQLocation>(nullptr));
  q->SetListID(MainAliasName);
  // The text goes in before the binding loop, which looks up parameters by the names that the text
  // contains.
  q->SQL()->SetText(DialectExecSQL(Sql));
  for (const auto& [name, value] : Args) {
    TParam* p = q->Params()->ParamByName(name);
    if (value.IsString())
      p->SetAsString(VarToStr(value));
    else if (value.IsNull())
      p->Clear();
    else
      p->SetAsLargeInt(value.AsInt64());
  }
  return q;
}

void Exec(const std::string& Sql, const TArgs& Args) {
  auto q = Query(Sql, Args);
  q->ExecSQL();
}

// The transaction of one writing operation: started before its first statement, committed at
// its end (undone when it fails).
struct TSetupTransaction {
  // Members are destroyed in reverse order, so Guard goes before the query it was started on. Keep
  // Anchor declared first.
  TAutoFree<TQORZeosQLocation> Anchor{New<TQORZeosQLocation>(nullptr)};
  IPtr<ITrnAutoSave> Guard;
  TSetupTransaction() {
    Anchor->SetListID(MainAliasName);
    BeginTrnAutoSave(Anchor.get(), Guard);
  }
  void Commit() { EndTrnAutoSave(Guard); }
};

// Text conditions go through UPF_CODE. Others are converted to an integer and go through Proc, or
// UPF_NUMBER when none is given: "12" is bound as 12, and text that is no number as 0.
void WriteCondition(std::int64_t SetupID, std::int32_t TypeID, const std::string& Value, bool Text,
                    const char* Proc = nullptr) {
  if (Text)
    Exec("EXEC UPF_CODE :ID, :VAL, :TYPEID", {{"ID", SetupID}, {"VAL", Value}, {"TYPEID", TypeID}});
  else
    Exec(std::string("EXEC ") + (Proc ? Proc : "UPF_NUMBER") + " :ID, :VAL, :TYPEID",
         {{"ID", SetupID}, {"VAL", Variant(std::int64_t(StrToInt64Def(Value, 0)))}, {"TYPEID", TypeID}});
}

// One call per field view, in view order. Booleans are sent as 1 or 0, and LoadGridSetups treats
// only 1 as true when it reads them back.
void WriteFields(std::int64_t SetupID, TGridSetup* View) {
  TViewFields* fields = View->ViewFields();
  for (std::int32_t i = 0; i < fields->Count(); ++i) {
    TFieldView* f = fields->GetView(i);
    Exec("EXEC FP_GRIDSETUPFIELD_I :ID, :FIELD, :IDX, :VIS, :WIDTH, :PVIS",
         {{"ID", SetupID},
          {"FIELD", f->FieldDesc()->GetName()},
          {"IDX", f->GetIndex()},
          {"VIS", f->Visible() ? 1 : 0},
          {"WIDTH", f->DisplayWidth()},
          {"PVIS", f->PropertyVisible() ? 1 : 0}});
  }
}

// Clears the old conditions so that ones since removed or unchecked don't survive a save. The
// caller must already hold a transaction, or a failure before the new rows are written would lose
// the old ones.
void DeleteConditions(std::int64_t SetupID) {
  Exec("Delete From Codes where TYPEID <> -42 and ID = :ID", {{"ID", SetupID}});
  Exec("Delete From Numbers where ID = :ID", {{"ID", SetupID}});
}

// Searches the owners of Context for the window's client interface. The result is empty when
// Context is nil or no owner offers it, and callers test for that.
IPtr<IXQORClientForm> ClientForm(TComponent* Context) {
  IPtr<IXQORClientForm> client;
  void* p = nullptr;
  if (Context && FindIntfInOwners(Context, IXQORClientForm::IID, &p))
    client = IPtr<IXQORClientForm>::Adopt(static_cast<IXQORClientForm*>(p));
  return client;
}

// The base id is asked of the database. An empty ObjectID (no client window) gives an empty result
// without a query, and so does an answer with no rows.
std::string BaseIDOf(const std::string& ObjectID) {
  if (ObjectID.empty()) return {};
  auto q = Query("EXEC FP_GRIDSETUPBID :OBJ", {{"OBJ", Variant(std::int64_t(StrToInt64Def(ObjectID, 0)))}});
  q->Open();
  return q->IsEmpty() ? std::string() : q->FieldByName("BASEID")->AsString();
}

// Decides in SaveGridSetup how a condition is stored: these four as numbers, the rest as text.
bool IsNumeric(std::int32_t ID) { return ID == gcObjectID || ID == gcBaseID || ID == gcFlag || ID == gcGridNumber; }

}  // namespace

TListDesc* GridListDesc(TComponent* Grid) {
  // The property is tested first so that a component without a published DataSource yields nil
  // instead of a failed property read.
  auto* source = Grid && IsPublishedProp(Grid, "DataSource") ? Cast<TDataSource>(GetObjectProp(Grid, "DataSource")) : nullptr;
  TDataSet* ds = source ? source->DataSet() : nullptr;
  TListControl* control = ListControlOf(ds);
  return control ? control->ListDesc() : nullptr;
}

bool GridSetupsLoaded(TListDesc* List) { return List && List->SetupsLoaded(); }

void SetGridSetupsLoaded(TListDesc* List, bool Value) {
  if (List) List->SetSetupsLoaded(Value);
}

// Does nothing for a list already read; SetGridSetupsLoaded(List, false) makes the next call read
// it again. Each setup costs two more queries, one for its conditions and one for its fields.
void LoadGridSetups(TListDesc* List) {
  if (!List || GridSetupsLoaded(List)) return;
  TGridSetups* views = List->Views();
  while (views->Count() > 2) views->Items(views->Count() - 1)->Free();
  // -45500 is the same number SaveGridSetup passes when it registers a new setup, so the two must
  // change together.
  auto setups = Query("EXEC FP_GRIDSETUPS :KIND, NULL, NULL, NULL, :LIST", {{"KIND", -45500}, {"LIST", List->GetName()}});
  setups->Open();
  for (; !setups->Eof(); setups->Next()) {
    TGridSetup* s = views->Add();
    const std::int64_t id = setups->FieldByName("ID")->AsLargeInt();
    s->SetSetupID(std::int32_t(id));
    s->SetUserSetup(setups->FieldByName("USERFLAG")->AsInteger() == 1);
    auto items = Query("EXEC FP_GRIDSETUPITEMCS :ID", {{"ID", id}});
    items->Open();
    for (; !items->Eof(); items->Next())
      s->SetProp(items->FieldByName("TYPEID")->AsInteger(), items->FieldByName("VAL")->AsString());
    auto fields = Query("EXEC FP_GRIDSETUPFIELDS :ID", {{"ID", id}});
    fields->Open();
    for (; !fields->Eof(); fields->Next()) {
      // A stored row naming a field the list no longer has is skipped.
      TFieldView* v = s->GetPropView(fields->FieldByName("ROOTID")->AsString());
      if (!v) continue;
      v->SetIndex(fields->FieldByName("FIELDINDEX")->AsInteger());
      v->SetVisible(fields->FieldByName("FIELDVISIBLE")->AsInteger() == 1);
      v->SetPropertyVisible(fields->FieldByName("FIELDPROPERTYVISIBLE")->AsInteger() == 1);
      v->SetDisplayWidth(fields->FieldByName("FIELDCOLUMNWIDTH")->AsInteger());
    }
  }
  // Set only after everything was read. If a query throws, the flag stays false and the next call
  // drops the partly built views and starts over.
  SetGridSetupsLoaded(List, true);
}

// Conditions are compared as text. With -45160 = "3" and -45140 = "MainForm", a call with
// GridNumber 3 for a grid owned by MainForm matches; GridNumber 4 gives "4" and the setup is
// passed over. View order decides between several matches.
TGridSetup* FindGridSetup(TComponent* Grid, TComponent* Context, std::int32_t GridNumber, bool FlaggedOnly) {
  TListDesc* list = GridListDesc(Grid);
  if (!list) return nullptr;
  LoadGridSetups(list);
  TGridSetups* views = list->Views();
  if (views->Count() <= 2) return nullptr;
  std::string objectID, objectText, baseID;
  bool baseRead = false;
  if (auto client = ClientForm(Context)) {
    objectID = std::to_string(client->GetObjectID());
    objectText = client->GetObjectIdent();
  }
  const std::string owner = Grid->Owner() ? Grid->Owner()->Name() : std::string();
  for (int i = 2; i < views->Count(); ++i) {
    TGridSetup* s = views->Items(i);
    bool match = true, flagged = false;
    std::string expected;
    // Stops at the first mismatch. When match is still true every condition was visited, so
    // flagged can be relied on in the test below.
    for (std::int32_t k = 0; k < s->PropCount() && match; ++k) {
      switch (s->GetPropID(k)) {
        case gcGridNumber: expected = std::to_string(GridNumber); break;
        case gcFlag: expected = "1"; flagged = true; break;
        case gcOwner: expected = owner; break;
        case gcObjectText: expected = objectText; break;
        case gcBaseID:
          // Needs a query, so it is read at most once per search and only if some setup asks for
          // it. A separate flag is used because an empty base id is a valid answer.
          if (!baseRead) baseID = BaseIDOf(objectID), baseRead = true;
          expected = baseID;
          break;
        case gcObjectID: expected = objectID; break;
        default: break;  // compared with the expected text of the condition before it
      }
      match = s->GetPropValue(k) == expected;
    }
    if (match && (!FlaggedOnly || flagged)) return s;
  }
  return nullptr;
}

void SaveGridSetup(TComponent* Grid, TComponent* Context, std::int32_t GridNumber, TGridSetup* Setup) {
  auto client = ClientForm(Context);
  if (!Setup || !client || !Grid) return;
  // These three conditions are set on the view itself, so the loop below writes them along with
  // those it already had.
  Setup->SetProp(gcObjectID, std::to_string(client->GetObjectID()));
  Setup->SetProp(gcOwner, Grid->Owner() ? Grid->Owner()->Name() : std::string());
  Setup->SetProp(gcGridNumber, std::to_string(GridNumber));
  TSetupTransaction trn;
  std::int64_t id = Setup->SetupID();
  // Id 0 marks a setup not yet stored. A stored one keeps its id and has its conditions and fields
  // replaced.
  if (id != 0) {
    DeleteConditions(id);
    Exec("EXEC FP_GRIDSETUPFIELDS_D :ID", {{"ID", id}});
  } else {
    if (!SharedCounter) throw Exception("Нет счётчика для номера настройки");
    id = SharedCounter->GetNextValue(0);
    Setup->SetSetupID(std::int32_t(id));
    auto* list = Cast<TListDesc>(Cast<TListDescViews>(Setup->Collection())->ListDesc());
    Exec("EXEC FP_GRIDSETUP_U NULL, :ID, -45400, -45500, NULL, :LIST", {{"ID", id}, {"LIST", list ? list->GetName() : std::string()}});
  }
  for (std::int32_t k = 0; k < Setup->PropCount(); ++k) {
    const std::int32_t t = Setup->GetPropID(k);
    const std::string& v = Setup->GetPropValue(k);
    if (IsNumeric(t)) {
      // Empty and zero numbers are not stored: GridNumber 0 becomes "0" and leaves no row.
      if (!v.empty() && v != "0") WriteCondition(id, t, v, false);
    } else if (!v.empty()) {
      WriteCondition(id, t, v, true);
    }
  }
  WriteFields(id, Setup);
  trn.Commit();
}

// Condition values come from the current grid and window, not from SourceView; the check list only
// says which to store. Existing tells whether SetupID has old conditions to remove first.
void SaveGridSetupFromList(TComponent* Grid, std::int32_t GridNumber, TGridSetup* SourceView, std::int32_t SetupID,
                           TCheckListBox* CheckList, bool Existing) {
  auto client = ClientForm(CheckList);
  TListDesc* list = GridListDesc(Grid);
  if (!client || !list || !CheckList) return;
  TSetupTransaction trn;
  if (Existing) DeleteConditions(SetupID);
  const std::int64_t object = client->GetObjectID();
  for (int i = 0; i < CheckList->Items()->Count(); ++i) {
    auto* item = Cast<TGridSetupItem>(CheckList->Items()->Objects(i));
    if (!item || !CheckList->Checked(i)) continue;
    std::string value;
    const char* proc = nullptr;
    switch (item->ID) {
      case gcGridNumber: value = std::to_string(GridNumber); break;
      case gcFlag: value = "1"; break;
      case gcOwner: value = Grid->Owner() ? Grid->Owner()->Name() : std::string(); break;
      case gcObjectText: value = client->GetObjectIdent(); break;
      // The window's object id is passed here, not the base id, and UP_NBASEID takes the place of
      // UPF_NUMBER.
      case gcBaseID: value = std::to_string(object); proc = "UP_NBASEID"; break;
      case gcObjectID: value = std::to_string(object); break;
      default: break;
    }
    // The item's Kind, read from the database, chooses the form here, not IsNumeric. Text is
    // written even when empty, while an empty or zero number is left out.
    if (item->Kind == 'C')
      WriteCondition(SetupID, item->ID, value, true);
    else if (!value.empty() && value != "0")
      WriteCondition(SetupID, item->ID, value, false, proc);
  }
  Exec("EXEC FP_GRIDSETUPFIELDS_D :ID", {{"ID", SetupID}});
  // Makes the next LoadGridSetups rebuild the views from the database, which also replaces the one
  // added below.
  SetGridSetupsLoaded(list, false);
  TGridSetup* setup = list->Views()->Add();
  setup->SetSetupID(SetupID);
  if (SourceView) SourceView->DuplicateFieldViews();
  WriteFields(SetupID, setup);
  trn.Commit();
}

void LoadSetupItems(std::int32_t SetupID, TCheckListBox* CheckList) {
  if (!CheckList) return;
  CheckList->Items()->Clear();
  auto q = Query("EXEC FP_GRIDSETUPITEMS :ID", {{"ID", SetupID}});
  q->Open();
  for (; !q->Eof(); q->Next()) {
    auto* item = New<TGridSetupItem>();
    item->ID = q->FieldByName("ID")->AsInteger();
    const std::string kind = q->FieldByName("TYPEP")->AsString();
    // A condition without a type counts as a number; the test also keeps kind[0] from being read
    // on an empty string.
    item->Kind = kind.empty() ? 'N' : kind[0];
    const int i = CheckList->Items()->AddObject(q->FieldByName("NAME")->AsString(), item);
    // A value may come back in either column, so one that is filled is enough to check the row.
    CheckList->SetChecked(i, !q->FieldByName("VALC")->AsString().empty() || !q->FieldByName("VALN")->AsString().empty());
  }
}

// The view is freed only after the commit, so a failed delete leaves it in the list. The caller's
// pointer is invalid afterwards.
void DeleteGridSetup(TGridSetup* Setup) {
  if (!Setup) return;
  TSetupTransaction trn;
  Exec("EXEC FP_ITEM_DR :ID", {{"ID", std::int64_t(Setup->SetupID())}});
  trn.Commit();
  Setup->Free();
}

void InitQorGridSetupUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TGridSetupItem>();
}

}  // namespace qor
