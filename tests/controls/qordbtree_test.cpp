/*
 * Exercises a data-aware tree, its companion list view, the node objects behind both, and a
 * navigator that asks its dataset for permission. The tree tests run on in-memory rows served
 * through three lists: the top level, the children of a node and the path to an identifier. Open
 * counters on those lists show whether a call went back to the data or was answered from the tree.
 * On an empty tree the first SelectID builds the top level and stops at its first node, so many
 * tests call it once to build and again to reach their target. Later tests cover drawing, mouse
 * messages and creating the controls from a form text.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>

#include "controls/qordbmemo.h"
#include "controls/qordbnavigator.h"
#include "controls/qordbnodeobject.h"
#include "controls/qordbtreelistview.h"
#include "controls/qordbtreeview.h"
#include "controls/qortextstyles.h"
#include "core/qorcls.h"
#include "core/qorsys.h"
#include "data/qordsroutines.h"
#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/db/params.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/treedata.h"
#include "tests/testing/handlers.h"

namespace qor::test {
namespace {

// Root owns the components that the tests create with it, so freeing it in TearDown cleans up
// after a failed assertion too. Node objects are not components of Root: they live by their links
// or are freed by hand.
class DBTree : public ::testing::Test {
 protected:
  void SetUp() override { Root = New<TComponent>(nullptr); }
  void TearDown() override { FreeAndNil(Root); }
  TComponent* Root = nullptr;
};

// --- Node objects ---

TEST_F(DBTree, NodeObjectsAreSharedAndGoWithTheirLastLink) {
  // A fresh node already carries an object with a Null ID. SetNodeObject adds a link to the new
  // object and drops the node's link to the old one, so shared goes from 2 links to 1 when the
  // first node gets object 8, and to 0 when b is deleted.
  auto* tv = New<TDBTreeView>(Root);
  auto* a = static_cast<TDBTreeNode*>(tv->Items()->Add(nullptr, "a"));
  auto* b = static_cast<TDBTreeNode*>(tv->Items()->Add(nullptr, "b"));
  EXPECT_TRUE(a->NodeObject()->ID.IsNull());
  auto* shared = New<TDBNodeObject>(Variant(7));
  SetNodeObject(a, shared);
  SetNodeObject(b, shared);
  EXPECT_EQ(shared->LinkCount(), 2);
  // Replacing the first node's object leaves the shared one alive with one link.
  SetNodeObject(a, New<TDBNodeObject>(Variant(8)));
  EXPECT_EQ(shared->LinkCount(), 1);
  // The weak reference lets the test see that the object is gone without touching freed memory.
  TWeakRef watch(shared);
  b->Delete();
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(NodeID(a).AsInteger(), 8);
  EXPECT_EQ(tv->FindNodeByID(8), a);
  EXPECT_EQ(tv->FindNodeByID(7), nullptr);
}

// Both refusals must leave the node as it was: the release routine raises while links remain, and
// SetNodeObject raises when the object being replaced has no link left to drop.
TEST_F(DBTree, NodeObjectRefusals) {
  auto* tv = New<TDBTreeView>(Root);
  auto* a = static_cast<TDBTreeNode*>(tv->Items()->Add(nullptr, "a"));
  // A linked object is refused by the release routine before anything is freed.
  try {
    FreeNodeObject(a->NodeObject());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TDBNodeObject.Links.Count > 0");
  }
  EXPECT_EQ(a->NodeObject()->LinkCount(), 1);
  // An object that lost every link without going is refused when replaced; the node keeps it.
  TDBNodeObject* obj = a->NodeObject();
  // Dropping the link directly takes the count to 0 without freeing the object, which is the
  // inconsistent state that the next call has to detect.
  obj->RemoveLink(a);
  // A refused object never gets a link, so nothing else would free it; the automatic holder keeps
  // it the test's own.
  TAutoFree<TDBNodeObject> other(New<TDBNodeObject>());
  try {
    SetNodeObject(a, other.get());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Неиспользуемый элемент дерева");
  }
  EXPECT_EQ(a->NodeObject(), obj);
  // Restores the link, so that node and object agree again before the tree is destroyed.
  obj->AddLink(a);
}

// Nodes and items without a node object answer an empty variant, which is not the Null that a new
// node object holds as its ID. Neither the copying constructor nor Assign carries TypeID over: the
// copy starts at 0 although the source has 9, and a 4 set later survives Assign.
TEST_F(DBTree, NodeIdentifiersAndCopies) {
  auto* plain = New<TTreeView>(Root);
  TTreeNode* p = plain->Items()->Add(nullptr, "p");
  EXPECT_TRUE(DBNodeID(p).IsEmpty());
  EXPECT_TRUE(DBNodeID(nullptr).IsEmpty());
  EXPECT_TRUE(NodeID(nullptr).IsEmpty());
  auto* src = New<TDBNodeObject>(Variant("x"));
  src->Enabled = src->Loaded = src->IsRoot = true;
  src->TextStyle = 3;
  src->TypeID = 9;
  TAutoFree<TDBNodeObject> copy(New<TDBNodeObject>(src));
  EXPECT_EQ(copy->ID.AsString(), "x");
  EXPECT_TRUE(copy->Enabled && copy->Loaded && copy->IsRoot);
  EXPECT_EQ(copy->TextStyle, 3);
  EXPECT_EQ(copy->TypeID, 0);
  copy->TypeID = 4;
  copy->Assign(src);
  EXPECT_EQ(copy->TypeID, 4);
  // The source was never linked to a node, so the release routine accepts it.
  FreeNodeObject(src);
  auto* lv = New<TDBTreeListView>(Root);
  TListItem* item = lv->Items()->Add();
  EXPECT_TRUE(ListItemID(item).IsEmpty());
  item->SetData(New<TDBNodeObject>(Variant(5)));
  EXPECT_EQ(ListItemID(item).AsInteger(), 5);
}

// --- Field readers and parameters ---

TEST_F(DBTree, FieldReaders) {
  // The first row gives each field type a value and the second is Null throughout, so one dataset
  // covers both conversion and fallback.
  auto* ds = New<TMemDataSet>(Root);
  ds->FieldDefs()->Add("I", ftInteger);
  ds->FieldDefs()->Add("S", ftSmallint);
  ds->FieldDefs()->Add("D", ftFloat);
  ds->FieldDefs()->Add("T", ftString, 10);
  ds->FieldDefs()->Add("B", ftBoolean);
  ds->CreateDataSet();
  ds->AppendRowValues({Variant(2), Variant(std::int16_t(0)), Variant(3.7), Variant("1"), Variant(true)});
  ds->AppendRowValues({Null(), Null(), Null(), Null(), Null()});
  ds->First();
  // Where a conversion is expected, the default passed is the opposite of the right answer, so the
  // result cannot come from the default. Numbers count as true when they are not zero: 2 and 3.7
  // do, 0 does not.
  EXPECT_TRUE(ReadBoolField(ds, "I", false));
  EXPECT_FALSE(ReadBoolField(ds, "S", true));
  EXPECT_TRUE(ReadBoolField(ds, "D", false));
  EXPECT_FALSE(ReadBoolField(ds, "T", false));  // a text gives the default
  EXPECT_TRUE(ReadBoolField(ds, "B", false));
  EXPECT_TRUE(ReadBoolField(ds, "", true));
  EXPECT_EQ(ReadIntFieldDef(ds, "I", -1), 2);
  EXPECT_EQ(ReadIntFieldDef(ds, "", -1), -1);
  // This variant writes into its argument and leaves it alone when the field's type does not fit:
  // the text "1" keeps the 5, the integer field replaces it with 2.
  int v = 5;
  ReadIntField(ds, "T", v);
  EXPECT_EQ(v, 5);
  ReadIntField(ds, "I", v);
  EXPECT_EQ(v, 2);
  // Doubles are integers only on an Oracle database.
  const TDBKind kind = DBConnInfo.Kind;
  // The database kind is global state, saved above and put back after the two checks so that later
  // tests are not affected. With dbkORA the value 3.7 is rounded to 4, not cut to 3.
  DBConnInfo.Kind = dbkPGS;
  EXPECT_EQ(ReadIntFieldDef(ds, "D", -1), -1);
  DBConnInfo.Kind = dbkORA;
  EXPECT_EQ(ReadIntFieldDef(ds, "D", -1), 4);
  DBConnInfo.Kind = kind;
  ds->Next();
  EXPECT_TRUE(ReadBoolField(ds, "I", true));  // Null: the default
  // An empty field name means that no field is configured and gives the default, but a name that
  // the dataset lacks is an error.
  try {
    ReadBoolField(ds, "NONE", true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Field 'NONE' not found"), std::string::npos) << e.what();
  }
}

// Setting the same identifier again must not close an open list, since that would cost a needless
// query; a different value closes it so that the next Open reads fresh rows. An array identifier
// is spread over the parameters by index, here 10 to the first and "k" to the second, with the OLE
// string stored as an ordinary one.
TEST_F(DBTree, SetParamsFromIDClosesOnlyOnChange) {
  TTreeData data(Root);
  data.Rows = {{1, 0, "a"}};
  TTreeDS* ds = data.Path;
  SetParamsFromID(ds, 1);
  ds->Open();
  SetParamsFromID(ds, 1);
  EXPECT_TRUE(ds->Active());
  SetParamsFromID(ds, 2);
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(GetParamValueByIndex(ds, 1).AsInteger(), 2);
  Variant a = VarArrayCreate({0, 1}, varVariant);
  a.PutElement(Variant(10), {0});
  a.PutElement(Variant::OleStr("k"), {1});
  SetParamsFromID(ds, a);
  EXPECT_EQ(GetParamValueByIndex(ds, 0).AsInteger(), 10);
  EXPECT_EQ(GetParamValueByIndex(ds, 1).VType(), varString);
  EXPECT_EQ(GetParamValueByIndex(ds, 1).AsString(), "k");
}

// The first six positions are fixed: name, enabled, image, selected image, state and count. What
// follows is split between identifiers and parent identifiers: A;B;C;D gives A, B and C, D, while
// the odd A;B;C gives A, C and B. An empty entry before P is kept as an identifier with an empty
// name, but an empty entry after ID adds no parent.
TEST_F(DBTree, FieldNamesSplitAndCompose) {
  struct Case {
    const char* Text;
    const char* Enabled;
    std::vector<std::string> Ids, Parents;
  } cases[] = {
      {"NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID", "", {"ID"}, {"PARENTID"}},
      {"N;E;I;S;T;C;A;B;C;D", "E", {"A", "B"}, {"C", "D"}},
      {"N;E;I;S;T;C;A;B;C", "E", {"A", "C"}, {"B"}},
      {"N;E;I;S;T;C;ID;", "E", {"ID"}, {}},
      {"N;E;I;S;T;C;;P", "E", {""}, {"P"}},
      {"N;E", "E", {}, {}},
  };
  auto* tv = New<TDBTreeView>(Root);
  EXPECT_EQ(tv->FieldNames(), "NAME;ENABLED;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    tv->SetFieldNames(c.Text);
    EXPECT_EQ(tv->FieldEnabled(), c.Enabled);
    std::vector<std::string> ids, parents;
    for (int i = 0; i < tv->FieldIds()->Count(); ++i) ids.push_back(tv->FieldIds()->Strings(i));
    for (int i = 0; i < tv->FieldParentIds()->Count(); ++i) parents.push_back(tv->FieldParentIds()->Strings(i));
    EXPECT_EQ(ids, c.Ids);
    EXPECT_EQ(parents, c.Parents);
  }
  tv->SetFieldNames("NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  // The list is freed straight after the call and the names still compose, so the tree cannot
  // depend on the caller's list.
  auto* ids = New<TStringList>();
  ids->Add("ID");
  tv->SetFieldIds(ids);
  ids->Free();
  EXPECT_EQ(tv->FieldNames(), "NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  // A cleared name keeps its semicolon; without it the identifier names would move into the fixed
  // positions.
  tv->SetFieldCount("");
  EXPECT_EQ(tv->FieldNames(), "NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;;ID;PARENTID");
}

// --- The tree over the lists ---

class DBTreeLists : public DBTree {
 protected:
  // The base SetUp has to run first because the data lists and the tree are created under Root.
  // Teardown is inherited: Root is freed there, and the Data holder goes later with the fixture
  // itself.
  void SetUp() override {
    DBTree::SetUp();
    Data = std::make_unique<TTreeData>(Root);
    // 99, 1 and 2 at the top (the build drops the first); 1 > 10 > 100 > 1000 > 10000; 1 > 11 (no
    // children); 2 > 20.
    Data->Rows = {{99, 0, "Верх"}, {1, 0, "Один"},       {2, 0, "Два"},          {10, 1, "Десять"},   {11, 1, "Одиннадцать", 0},
                  {100, 10, "Сто"},     {1000, 100, "Тысяча"},  {10000, 1000, "Много"}, {20, 2, "Двадцать"}};
    Tree = New<TDBTreeView>(Root);
    Tree->SetRootSource(Data->RootSrc);
    Tree->SetNodeDataSource(Data->ChildSrc);
    Tree->SetDataSetSource(Data->PathSrc);
    // Records the identifiers of picks made by the user. Selection through SelectID or the current
    // record must leave this list empty.
    Tree->OnNewItem = Handler<TTVChangedEvent>([this](TObject*, TTreeNode* n) { NewItems.push_back(NodeID(n).AsInteger()); });
  }
  // Walks the nodes in display order, parents before their children, so one comparison checks both
  // content and order.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext()) out.push_back(n->Text());
    return out;
  }
  // -999 stands for no selection and is not used as an identifier in the rows.
  int SelectedID() { return Tree->Selected() ? NodeID(Tree->Selected()).AsInteger() : -999; }
  std::unique_ptr<TTreeData> Data;
  TDBTreeView* Tree = nullptr;
  std::vector<int> NewItems;
};

TEST_F(DBTreeLists, SelectingBuildsTheTopLevelThenWalksThePath) {
  // An empty tree: the top level is built, its first row dropped, and the new first node is the
  // target whatever was asked; the top-level nodes off its path are minimised away.
  Tree->SelectID(10000);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Один"});
  EXPECT_EQ(SelectedID(), 1);
  EXPECT_TRUE(NewItems.empty());
  // The second call follows the path 1, 10, 100, 1000, 10000, so the target sits at level 4
  // counted from 0.
  Tree->SelectID(10000);
  EXPECT_EQ(SelectedID(), 10000);
  EXPECT_EQ(Tree->Selected()->Level(), 4);
  // Auto-collapse: the ancestors stay expanded, the selected node and the rest are collapsed.
  for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
    EXPECT_EQ(n->Expanded(), Tree->Selected()->HasAsParent(n)) << n->Text();
  EXPECT_EQ(Tree->LastID.AsInteger(), 10000);
  const int opens = Data->Path->Opens;
  Tree->SelectID(10000);  // the same identifier: nothing
  EXPECT_EQ(Data->Path->Opens, opens);
  // A child whose row says COUNT 0 shows no expand button.
  TTreeNode* n11 = Tree->FindNodeByID(11);
  ASSERT_NE(n11, nullptr);
  EXPECT_FALSE(n11->HasChildren());
  // Root minimising: the top-level nodes off the path go.
  Tree->SetAutoRootMinimized(false);
  // Clearing returns the tree to its first-call state, so SelectID(10) builds the top level again
  // and keeps 1 and 2, as 99 is dropped. Turning root minimising on then removes 2 at once,
  // without another selection.
  Tree->Items()->Clear();
  Tree->SelectID(10);
  EXPECT_EQ(Tree->Items()->RootCount(), 2);
  Tree->SetAutoRootMinimized(true);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Один"});
}

// An identifier without a path makes the tree reload its top level, but just once, as the counter
// shows; otherwise a missing object could cause repeated queries. The children loaded before are
// gone afterwards, and the selection falls back to node 1.
TEST_F(DBTreeLists, AMissingIdentifierRebuildsOnceAndKeepsTheFirstNode) {
  Tree->SetAutoRootMinimized(false);
  Tree->SelectID(1);
  Tree->SelectID(10);
  EXPECT_EQ(SelectedID(), 10);
  const int roots = Data->Roots->Opens;
  Tree->SelectID(-1);
  EXPECT_EQ(Data->Roots->Opens, roots + 1);
  EXPECT_EQ(SelectedID(), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Один", "Два"}));
  EXPECT_EQ(GetParamValueByIndex(Data->Path, 0).AsInteger(), -1);
}

TEST_F(DBTreeLists, DuplicateChildrenAndDisabledNodes) {
  Data->Rows.push_back({20, 2, "Двадцать ещё"});
  Data->Rows.push_back({21, 2, "Двадцать один", 1, 0});
  Tree->SetAutoRootMinimized(false);
  Tree->SelectID(2);
  TTreeNode* two = Tree->FindNodeByID(2);
  two->Expand(false);
  // The rows for parent 2 are 20, 20 again and 21. The repeated identifier is skipped and the
  // first row's text wins, which leaves two children.
  ASSERT_EQ(two->Count(), 2);
  EXPECT_EQ(two->Item(0)->Text(), "Двадцать");
  // A disabled node never loads children.
  TTreeNode* n21 = two->Item(1);
  n21->Expand(false);
  EXPECT_EQ(n21->Count(), 0);
  // The single open came from expanding node 2, so expanding the disabled node did not query at
  // all.
  EXPECT_EQ(Data->Children->Opens, 1);
  // The same object under two parents: the lookup answers the first in display order, whichever
  // was loaded first.
  Data->Rows.push_back({20, 1, "Двадцать под единицей"});
  TTreeNode* one = Tree->FindNodeByID(1);
  one->Expand(false);
  ASSERT_EQ(one->Count(), 3);
  EXPECT_EQ(Tree->FindNodeByID(20), one->Item(2));
  // With the copy under node 1 deleted, the lookup must fall back to the one under node 2 and not
  // return a dead node.
  one->Item(2)->Delete();
  EXPECT_EQ(Tree->FindNodeByID(20), two->Item(0));
  // With UniqueChilds set, the rows are taken as already unique and not compared, so both rows for
  // 20 appear beside 21 and the count is 3. The same rows gave two children in the first tree.
  auto* tv2 = New<TDBTreeView>(Root);
  tv2->SetRootSource(Data->RootSrc);
  tv2->SetNodeDataSource(Data->ChildSrc);
  tv2->SetUniqueChilds(true);
  tv2->SetAutoRootMinimized(false);
  tv2->SelectID(1);
  tv2->FindNodeByID(2)->Expand(false);
  EXPECT_EQ(tv2->FindNodeByID(2)->Count(), 3);
}

TEST_F(DBTreeLists, ReloadingKeepsExistingChildrenInOrder) {
  Tree->SetAutoRootMinimized(false);
  Tree->SelectID(1);
  TTreeNode* one = Tree->FindNodeByID(1);
  one->Expand(false);
  ASSERT_EQ(one->Count(), 2);
  // The altered text marks the existing node: had the reload rebuilt it, the row's own name would
  // be back.
  one->Item(0)->SetText("changed");
  // Clearing Loaded marks the branch as not yet read, so LoadChildren goes to the list again and
  // finds the new row 12.
  static_cast<TDBTreeNode*>(one)->NodeObject()->Loaded = false;
  Data->Rows.push_back({12, 1, "Двенадцать"});
  Tree->LoadChildren(one, true);
  ASSERT_EQ(one->Count(), 3);
  EXPECT_EQ(one->Item(0)->Text(), "changed");  // an existing child keeps its text
  EXPECT_EQ(one->Item(2)->Text(), "Двенадцать");
}

TEST_F(DBTreeLists, FollowingTheCurrentObjectAndUserPicks) {
  Tree->SetAutoRootMinimized(false);
  auto* cur = New<TMemDataSet>(Root);
  cur->FieldDefs()->Add("ID", ftInteger);
  cur->CreateDataSet();
  // The records jump from 1 down to 100 and then across to 20 in another branch, so following them
  // needs both a deeper walk and a change of branch.
  for (int id : {1, 100, 20}) cur->AppendRowValues({Variant(id)});
  auto* src = New<TDataSource>(Root);
  src->SetDataSet(cur);
  Tree->SelectID(1);
  Tree->SetDataSource(src);
  cur->First();
  EXPECT_EQ(SelectedID(), 1);
  cur->Next();
  EXPECT_EQ(SelectedID(), 100);
  cur->Next();
  EXPECT_EQ(SelectedID(), 20);
  EXPECT_TRUE(NewItems.empty());
  // A pick by the user fires OnNewItem; with DataSource set it does not select by identifier.
  const int opens = Data->Path->Opens;
  // Assigning the selection directly counts as a user pick, unlike SelectID. The unchanged open
  // counter shows that the pick did not query the path.
  Tree->SetSelected(Tree->FindNodeByID(2));
  EXPECT_EQ(NewItems, std::vector<int>{2});
  EXPECT_EQ(Data->Path->Opens, opens);
  Tree->SetDataSource(nullptr);
  Tree->SetSelected(Tree->FindNodeByID(1));
  EXPECT_EQ(NewItems, (std::vector<int>{2, 1}));
}

// Without force the refresh rereads the node's own text and leaves it collapsed; with force it
// also reloads the children and expands the node, which gives 100 and the new 101. The node is
// looked up again after each refresh, so the test does not rely on the old pointer surviving.
TEST_F(DBTreeLists, RefreshWithAndWithoutForce) {
  Tree->SetAutoRootMinimized(false);
  Tree->SelectID(1);
  Tree->SelectID(10);
  TTreeNode* ten = Tree->FindNodeByID(10);
  EXPECT_FALSE(ten->Expanded());
  Data->Rows.push_back({101, 10, "Сто один"});
  Data->Find(10) ? void() : void();
  for (TTreeRow& r : Data->Rows)
    if (r.ID == 10) r.Name = "Десять (новое)";
  Tree->RefreshNode(10, false);
  ten = Tree->FindNodeByID(10);
  EXPECT_EQ(ten->Text(), "Десять (новое)");
  EXPECT_FALSE(ten->Expanded());
  Tree->RefreshNode(10, true);
  ten = Tree->FindNodeByID(10);
  EXPECT_TRUE(ten->Expanded());
  EXPECT_EQ(ten->Count(), 2);
  // A path with no node in the tree at all changes nothing.
  Data->Rows.push_back({5, 0, "Пять"});
  Data->Rows.push_back({50, 5, "Пятьдесят"});
  auto before = Texts();
  // Object 5 was added after the top level had been built, so neither 5 nor 50 has a node to
  // refresh. The path list must still be closed on this early way out.
  Tree->RefreshNode(50, true);
  EXPECT_EQ(Texts(), before);
  EXPECT_FALSE(Data->Path->Active());
}

TEST_F(DBTreeLists, CollapsingMinimisesWhenAsked) {
  Tree->SetAutoRootMinimized(false);
  Tree->SetAutoCollapsed(false);
  Tree->SelectID(1);
  Tree->SelectID(100);
  TTreeNode* one = Tree->FindNodeByID(1);
  Tree->SetAutoMinimized(true);
  // Collapsing 1 keeps its child 10 but discards what was loaded below it. Loaded goes back to
  // false while HasChildren stays true, so the expand button remains and the next expansion can
  // read the rows again.
  one->Collapse(false);
  TTreeNode* ten = Tree->FindNodeByID(10);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->Count(), 0);
  EXPECT_TRUE(ten->HasChildren());
  EXPECT_FALSE(static_cast<TDBTreeNode*>(ten)->NodeObject()->Loaded);
}

TEST_F(DBTreeLists, LevelsRootExpandAfterChangeAndVanishedNodes) {
  std::vector<int> after;
  Tree->OnAfterChange = Handler<TDBTreeAfterChange>([&](TDBTreeView*, const Variant& id) { after.push_back(id.AsInteger()); });
  Tree->SetAutoRootMinimized(false);
  Tree->SetAutoCollapsed(false);
  // The number counts levels from the top: with 2, nodes 1 and 10 at levels 0 and 1 open, while
  // 100 at level 2 stays closed.
  Tree->SetLevelExpand(2);
  Tree->SelectID(1);
  // The first top-level node and its children are expanded when the top level is built.
  TTreeNode* one = Tree->FindNodeByID(1);
  EXPECT_TRUE(one->Expanded());
  EXPECT_TRUE(Tree->FindNodeByID(10)->Expanded());
  EXPECT_FALSE(Tree->FindNodeByID(100)->Expanded());
  EXPECT_EQ(after, std::vector<int>{1});
  // Switching automatic collapsing on takes effect at once, without a new selection.
  Tree->SetAutoCollapsed(true);
  EXPECT_FALSE(one->Expanded());
  Tree->SetRootExpand(true);
  Tree->SelectID(100);
  EXPECT_TRUE(one->Expanded());
  EXPECT_EQ(after, (std::vector<int>{1, 100}));
  // The selected node and its parent vanish from the database: a blank identifier climbs to the
  // nearest node that still exists and drops the rest.
  Data->Rows.erase(std::remove_if(Data->Rows.begin(), Data->Rows.end(),
                                  [](const TTreeRow& r) { return r.ID == 100 || r.ID == 10; }),
                   Data->Rows.end());
  // The climb goes from 100 to 10 to 1, the first of them still in the rows. LastID must follow to
  // 1; if it stayed at 100, the tree would remember an object that no longer exists.
  Tree->SelectID(Null());
  EXPECT_EQ(SelectedID(), 1);
  EXPECT_EQ(Tree->LastID.AsInteger(), 1);
  EXPECT_EQ(Tree->FindNodeByID(100), nullptr);
  EXPECT_EQ(Tree->FindNodeByID(10), nullptr);
  EXPECT_FALSE(Data->Path->Active());
  // A blank identifier on an empty tree does nothing.
  Tree->Items()->Clear();
  const int opens = Data->Roots->Opens;
  Tree->SelectID(Unassigned());
  EXPECT_EQ(Data->Roots->Opens, opens);
}

// --- Node styles, the list view, the right button ---

TEST_F(DBTreeLists, NodeStylesAndGrabbedImage) {
  // Gives node 10 style 3, node 11 style 2, node 2 style 1 and the rest 0, so styled and unstyled
  // nodes are drawn together.
  for (TTreeRow& r : Data->Rows) r.Style = r.ID == 10 ? 3 : (r.ID == 11 ? 2 : (r.ID == 2 ? 1 : 0));
  auto* form = New<TForm>(Root);
  form->SetBounds(0, 0, 420, 260);
  Tree->SetParent(form);
  Tree->SetBounds(0, 0, 200, 260);
  Tree->SetFieldTextStyle("TEXTSTYLE");
  Tree->SetAutoRootMinimized(false);
  std::vector<std::string> used;
  Tree->OnCustomDrawItem = Handler<TTVCustomDrawItemEvent>([&](TObject*, TTreeNode* n, TCustomDrawState st, bool& dd) {
    Tree->DrawNodeStyle(n, st, dd);
    used.push_back(n->Text() + ":" + std::to_string(Tree->Canvas()->Font()->Style().Contains(fsBold)));
  });
  Tree->SelectID(1);
  Tree->SelectID(10);
  TTreeNode* eleven = Tree->FindNodeByID(11);
  Tree->MarkedNode = eleven;
  Tree->DropTargetNode = Tree->FindNodeByID(2);
  form->Show();
  QImage img = testing::GrabForm(form);
  EXPECT_FALSE(img.isNull());
  std::filesystem::create_directories("grabs");
  img.save("grabs/dbtree_styles.png");
  // The styled nodes were drawn through the custom-draw step with the tree styles' fonts.
  ASSERT_NE(TextStyles->FindStyle("TreeS3"), nullptr);
  TCanvas* c = Tree->Canvas();
  // The font colour on entry chooses the style family: window text leads to Tree3, and highlighted
  // text, the colour of a selected node, leads to TreeS3.
  c->Font()->SetColor(clWindowText);
  Tree->MarkedNode = nullptr;
  bool dd = true;
  Tree->DrawNodeStyle(Tree->FindNodeByID(10), {}, dd);
  EXPECT_EQ(c->Font()->Color(), TextStyles->FindStyle("Tree3")->Format()->Font()->Color());
  c->Font()->SetColor(clHighlightText);
  Tree->DrawNodeStyle(Tree->FindNodeByID(10), {}, dd);
  EXPECT_EQ(c->Font()->Color(), TextStyles->FindStyle("TreeS3")->Format()->Font()->Color());
  // Style 0, and the drop target whatever its style, leave the font alone.
  c->Font()->SetColor(clRed);
  Tree->DrawNodeStyle(Tree->FindNodeByID(1), {}, dd);
  EXPECT_EQ(c->Font()->Color(), clRed);
  Tree->DrawNodeStyle(Tree->DropTargetNode, {}, dd);
  EXPECT_EQ(c->Font()->Color(), clRed);
  form->Free();
}

TEST_F(DBTreeLists, ListViewShowsChildrenAndOpensThem) {
  auto* lv = New<TDBTreeListView>(Root);
  std::vector<std::string> opened;
  lv->OnOpenItem = Handler<TDBTLVOpenItemEvent>([&](TObject*, TListItem* it) { opened.push_back(it->Caption()); });
  // Counts the ordinary events, which must stay at zero: the list view handles double clicks and
  // keys itself and does not pass these on.
  int dbl = 0, keys = 0;
  lv->OnDblClick = Handler<TNotifyEvent>([&](TObject*) { ++dbl; });
  lv->OnKeyDown = Handler<TKeyEvent>([&](TObject*, std::uint16_t&, TShiftState) { ++keys; });
  Tree->SetAutoRootMinimized(false);
  Tree->SetListView(lv);
  // Attaching works in both directions: setting the list view on the tree also tells the list view
  // its tree.
  EXPECT_EQ(lv->TreeView(), Tree);
  Tree->SelectID(1);
  ASSERT_EQ(lv->Items()->Count(), 2);
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "Десять");
  // The items carry node objects of their own kind in Data; Loaded is true for 10 and false for
  // 11, whose row has COUNT 0.
  EXPECT_TRUE(static_cast<TDBNodeObject*>(lv->Items()->Item(0)->Data())->Loaded);
  EXPECT_FALSE(static_cast<TDBNodeObject*>(lv->Items()->Item(1)->Data())->Loaded);
  // Nothing selected: nothing happens.
  lv->DblClick();
  EXPECT_TRUE(opened.empty());
  lv->SetItemIndex(0);
  std::uint16_t key = 13;
  // Enter raises OnOpenItem, then selects node 10 in the tree, which in turn refills the list with
  // that node's single child.
  lv->KeyDown(key, {});
  EXPECT_EQ(opened, std::vector<std::string>{"Десять"});
  EXPECT_EQ(SelectedID(), 10);
  ASSERT_EQ(lv->Items()->Count(), 1);
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "Сто");
  lv->SetItemIndex(0);
  lv->DblClick();
  EXPECT_EQ(SelectedID(), 100);
  key = VK_F2;
  lv->KeyDown(key, {});
  EXPECT_EQ(dbl, 0);
  EXPECT_EQ(keys, 0);
  // Item styles: "Tree"+n, or "TreeS"+n when selected; DefaultDraw stays on.
  lv->Items()->Item(0)->Data()->Free();
  // The item's previous object was freed by hand just above, because this test replaces the item's
  // data directly with SetData.
  auto* obj = New<TDBNodeObject>(Variant(1000));
  obj->TextStyle = 2;
  lv->Items()->Item(0)->SetData(obj);
  // Starts as false so that the check proves the call switches default drawing on.
  bool dd = false;
  lv->DrawItemStyle(lv->Items()->Item(0), TCustomDrawState{cdsSelected}, dd);
  EXPECT_TRUE(dd);
  EXPECT_EQ(lv->Canvas()->Font()->Color(), TextStyles->FindStyle("TreeS2")->Format()->Font()->Color());
  // The tree goes first: the list view keeps working and opening raises only the event.
  Tree->Free();
  Tree = nullptr;
  EXPECT_EQ(lv->TreeView(), nullptr);
  lv->SetItemIndex(0);
  lv->DblClick();
  // The three openings are Enter on 10, the double click on 100 and this last one on 1000, made
  // after the tree was freed.
  EXPECT_EQ(opened.size(), 3u);
}

TEST_F(DBTreeLists, WalkingManyNodesLeavesNoCopies) {
  // Many children under one node, walked one by one with the list view refilled each time.
  for (int i = 0; i < 300; ++i) Data->Rows.push_back({5000 + i, 20, "n" + std::to_string(i)});
  auto* lv = New<TDBTreeListView>(Root);
  Tree->SetListView(lv);
  Tree->SetAutoRootMinimized(false);
  Tree->SelectID(2);
  Tree->SelectID(20);
  // Steps of 7 visit 43 of the 300 children. Each return to 20 refills the list, so copies left
  // over from an earlier fill would push the count above 300.
  for (int i = 0; i < 300; i += 7) {
    Tree->SelectID(5000 + i);
    ASSERT_EQ(SelectedID(), 5000 + i);
    Tree->SelectID(20);
    EXPECT_EQ(lv->Items()->Count(), 300);
  }
}

TEST_F(DBTreeLists, RightPressMarksTheNodeWhileHandled) {
  auto* form = New<TForm>(Root);
  form->SetBounds(0, 0, 300, 200);
  Tree->SetParent(form);
  Tree->SetBounds(0, 0, 200, 200);
  Tree->SetAutoRootMinimized(false);
  Tree->SelectID(1);
  form->Show();
  TTreeNode* two = Tree->FindNodeByID(2);
  // The rectangle is taken after Show, and the press lands 30 pixels from its left edge and 2
  // below its top, inside node 2.
  TRect r = two->DisplayRect(false);
  TTreeNode* marked = nullptr;
  Tree->SetRightClickSelect(true);
  // MarkedNode is set just while the message is handled, so it has to be captured from inside the
  // change event; after Perform it is already null.
  Tree->OnChange = Handler<TTVChangedEvent>([&](TObject*, TTreeNode*) { marked = Tree->MarkedNode; });
  Tree->Perform(WM_RBUTTONDOWN, 0, MakeLParam(r.Left + 30, r.Top + 2));
  EXPECT_EQ(Tree->RightClickNode, two);
  EXPECT_EQ(marked, two);  // marked while the platform's handling selected it
  EXPECT_EQ(Tree->MarkedNode, nullptr);
  EXPECT_EQ(Tree->RightClickPoint.X, r.Left + 30);
  // Without the right-click selection, a drag started after a right press drags the pressed node
  // (taken from the remembered point; the pointer is not moved there).
  Tree->SetRightClickSelect(false);
  Tree->OnChange = {};
  TTreeNode* one = Tree->FindNodeByID(1);
  Tree->SetSelected(one);
  Tree->Perform(WM_RBUTTONDOWN, 0, MakeLParam(r.Left + 30, r.Top + 2));
  // The right press alone leaves the selection on node 1; it is BeginDrag that moves it to the
  // pressed node.
  EXPECT_EQ(Tree->Selected(), one);
  Tree->BeginDrag(true);
  EXPECT_EQ(Tree->Selected(), two);
  Tree->EndDrag(false);
  // Deleting the remembered node must clear RightClickNode, or it would point to a freed node.
  two->Delete();
  EXPECT_EQ(Tree->RightClickNode, nullptr);
  form->Free();
}

// --- Navigator and memos ---

class TForbidDS : public TMemDataSet, public IDataActions {
  QOR_CLASS(TForbidDS, TMemDataSet)
  using TMemDataSet::TMemDataSet;
  // The mixed answers, edit allowed but insert and delete refused, let the test tell a forwarded
  // answer from a fixed one.
  bool CanDelete() override { return false; }
  bool CanEdit() override { return true; }
  bool CanInsert() override { return false; }
  QOR_IINTERFACE_FORWARD(TMemDataSet)
};

TEST_F(DBTree, NavigatorAsksItsDataSource) {
  // Class registration lasts for the whole process, so the static initialiser keeps it to one run;
  // it declares the interface through which the dataset is asked.
  static const bool defined = [] {
    DefineClass<TForbidDS>().Implements<IDataActions>();
    return true;
  }();
  (void)defined;
  auto* ds = New<TForbidDS>(Root);
  ds->FieldDefs()->Add("A", ftInteger);
  ds->CreateDataSet();
  ds->AppendRowValues({Variant(1)});
  ds->First();
  auto* src = New<TDataSource>(Root);
  src->SetDataSet(ds);
  auto* nav = New<TQORDBNavigator>(Root);
  // The navigator offers the same interface as the dataset. Without a source it refuses editing,
  // and once a source is set its answers are those of the dataset, so CanEdit turns from false to
  // true.
  IPtr<IDataActions> acts;
  ASSERT_TRUE(nav->GetInterface(IDataActions::IID, reinterpret_cast<void**>(&acts)));
  EXPECT_FALSE(acts->CanEdit());  // no data source
  nav->SetDataSource(src);
  EXPECT_FALSE(acts->CanDelete());
  EXPECT_FALSE(acts->CanInsert());
  EXPECT_TRUE(acts->CanEdit());
  nav->SetConfirmDelete(true);
  nav->BtnClick(nbDelete);  // refused: nothing asked, nothing deleted
  nav->BtnClick(nbInsert);
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->State(), dsBrowse);
  // Edit is the one allowed action of the three, so its button does change the state; Cancel then
  // returns the dataset to browsing before it is closed.
  nav->BtnClick(nbEdit);
  EXPECT_EQ(ds->State(), dsEdit);
  nav->BtnClick(nbCancel);
  // A closed dataset: every button behaves as the class library's (nothing on an inactive source).
  ds->Close();
  nav->BtnClick(nbInsert);
  EXPECT_FALSE(ds->Active());
}

// The tree classes are deliberately absent from the global lookup, unlike the navigator and memos,
// so a form text can name them just through a form's published fields, as the next test shows.
TEST(DBTreeClasses, StoredTextsFindTheRegisteredClasses) {
  for (const char* name : {"TQORDBNavigator", "TQORDBMemo", "TSynDBMemo"}) EXPECT_NE(GetClass(name), nullptr) << name;
  for (const char* name : {"TDBTreeView", "TDBTreeListView"}) EXPECT_EQ(GetClass(name), nullptr) << name;
}

// A frame that declares the tree and its list view as published fields: its form text places
// them by those declarations alone, while a form that declares nothing cannot name them.
class TTreeFrameForm : public TForm {
  QOR_CLASS(TTreeFrameForm, TForm)
  using TForm::TForm;
  TDBTreeView* Tree = nullptr;
  TDBTreeListView* Items = nullptr;
};

TEST(DBTreeClasses, AFormTextPlacesTheTreeAndTheListViewThroughPublishedFields) {
  static bool defined = false;
  if (!defined) {
    // The registered field names must match the object names in the text, since reading fills each
    // pointer by name. The guard keeps the class from being defined twice in one process.
    DefineClass<TTreeFrameForm>().Field("Tree", &TTreeFrameForm::Tree).Field("Items", &TTreeFrameForm::Items);
    defined = true;
  }
  const char* text =
      "object TF: TTreeFrameForm\n"
      "  object Tree: TDBTreeView\n    Left = 0\n    Width = 200\n  end\n"
      "  object Items: TDBTreeListView\n    Left = 200\n    Width = 300\n  end\n"
      "end\n";
  TAutoFree<TTreeFrameForm> form(New<TTreeFrameForm>(nullptr, 0));
  ReadComponentFromText(text, form.get());
  ASSERT_NE(form->Tree, nullptr);
  ASSERT_NE(form->Items, nullptr);
  EXPECT_EQ(form->Tree->Parent(), form.get());
  EXPECT_EQ(form->Items->Left(), 200);
  EXPECT_EQ(form->Items->Width(), 300);
  // The same class name fails on a plain TForm even though TTreeFrameForm has been defined by now,
  // so the declarations of one form do not leak into another.
  TAutoFree<TForm> plain(New<TForm>(nullptr, 0));
  try {
    ReadComponentFromText("object F: TForm\n  object Tree: TDBTreeView\n  end\nend\n", plain.get());
    ADD_FAILURE() << "a form that declares no tree";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Class TDBTreeView not found"), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace qor::test
