// The data-aware tree over the demo database's object tree on the test cluster: the four tree
// lists' functions read through queries that take their parameters by position, a form with the
// tree and its list view beside it, lazily expanded, walked to a node five levels down, following a
// current-object query, refreshed after a row changed, and opened from the list view.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "controls/qordbtreelistview.h"
#include "controls/qordbtreeview.h"
#include "core/qorcls.h"
#include "platform/classes/classbuilder.h"
#include "platform/db/params.h"
#include "platform/sql/zconnection.h"
#include "platform/sql/zdataset.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/qt/testing.h"
#include "tests/controls/treedata.h"
#include "tests/sql/pgenv.h"
#include "tests/testing/handlers.h"

namespace qor::test {
namespace {

// A query whose parameters the tree reaches by position, as the list datasets offer them.
class TTreeQuery : public TZQuery, public IrParamDataSet {
  QOR_CLASS(TTreeQuery, TZQuery)
  explicit TTreeQuery(TComponent* AOwner) : TZQuery(AOwner) { Control = TTreeParams::CreateFor<TTreeParams>(this); }
  void BeforeDestruction() override {
    FreeAndNil(Control);
    TZQuery::BeforeDestruction();
  }
  TParams* GetParams() const override { return Params(); }
  IPtr<IrDataParams> GetParams() override { return IPtr<IrDataParams>(static_cast<IrDataParams*>(Control)); }
  void RefreshParams() override {}
  void ParamsChanged() override {}
  QOR_IINTERFACE_FORWARD(TZQuery)
  TTreeParams* Control = nullptr;
};

class PgDBTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool defined = [] {
      DefineClass<TTreeQuery>().Implements<IrParamDataSet>();
      return true;
    }();
    (void)defined;
  }
  void SetUp() override {
    QOR_REQUIRE_PG(P);
    Root = New<TComponent>(nullptr);
    Conn = New<TZConnection>(Root);
    Conn->SetHostName(P.HostName);
    Conn->SetPort(P.Port);
    Conn->SetDatabase(P.Database);
    Conn->SetUser(P.User);
    Conn->SetPassword(P.Password);
    Conn->SetProtocol("postgresql-8");
    Conn->Connect();
    Conn->ExecuteDirect("DELETE FROM items WHERE id BETWEEN 9900 AND 9999");
  }
  void TearDown() override {
    if (Conn && Conn->Connected()) Conn->ExecuteDirect("DELETE FROM items WHERE id BETWEEN 9900 AND 9999");
    FreeAndNil(Root);
  }
  TDataSource* List(const std::string& Sql, std::initializer_list<std::pair<const char*, Variant>> Params) {
    auto* q = New<TTreeQuery>(Root);
    q->SetConnection(Conn);
    q->SQL()->SetText(Sql);
    for (const auto& [name, value] : Params) q->Params()->ParamByName(name)->SetValue(value);
    auto* src = New<TDataSource>(Root);
    src->SetDataSet(q);
    return src;
  }
  TSqlConnectParams P;
  TComponent* Root = nullptr;
  TZConnection* Conn = nullptr;
};

TEST_F(PgDBTree, TheDemoObjectTreeWithItsListView) {
  auto* form = New<TForm>(Root);
  form->SetCaption("Дерево объектов");
  form->SetBounds(0, 0, 560, 320);
  auto* tree = New<TDBTreeView>(form);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 260, 320);
  auto* lv = New<TDBTreeListView>(form);
  lv->SetParent(form);
  lv->SetBounds(264, 0, 296, 320);
  lv->SetViewStyle(vsList);
  tree->SetFieldNames("NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID");
  tree->SetFieldTextStyle("TEXTSTYLE");
  tree->SetFieldTypeID("TYPEID");
  tree->SetRootSource(List("select * from fp_tree_roots(:Root)", {{"Root", 1}}));
  tree->SetNodeDataSource(List("select * from fp_tree_children(:Ident)", {{"Ident", Null()}}));
  tree->SetDataSetSource(List("select * from fp_tree_path(:Root, :Ident)", {{"Root", 1}, {"Ident", Null()}}));
  tree->SetListView(lv);
  // As the browser frame does: both draw in the tree's node styles.
  tree->OnCustomDrawItem = Handler<TTVCustomDrawItemEvent>(
      [tree](TObject*, TTreeNode* n, TCustomDrawState st, bool& dd) { tree->DrawNodeStyle(n, st, dd); });
  lv->OnCustomDrawItem = Handler<TLVCustomDrawItemEvent>(
      [lv](TObject*, TListItem* it, TCustomDrawState st, bool& dd) { lv->DrawItemStyle(it, st, dd); });
  auto text = [&] { return tree->Selected() ? tree->Selected()->Text() : std::string("-"); };

  // The top level, then the root's children loaded only when it expands.
  tree->SelectID(1);
  EXPECT_EQ(text(), "Объекты");
  TTreeNode* top = tree->Items()->GetFirstNode();
  EXPECT_EQ(top->Count(), 3);  // the list view asked for them
  std::vector<std::string> captions;
  for (int i = 0; i < lv->Items()->Count(); ++i) captions.push_back(lv->Items()->Item(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Справочники", "Документы", "Архив"}));
  EXPECT_FALSE(top->Item(2)->HasChildren());  // COUNT 0
  EXPECT_EQ(top->Item(1)->Count(), 0);        // not loaded yet
  top->Expand(false);
  EXPECT_TRUE(top->Expanded());

  // Five levels down by identifier, through the path list.
  tree->SelectID(10);
  EXPECT_EQ(text(), "Накладная № 1");
  EXPECT_EQ(tree->Selected()->Level(), 5);
  EXPECT_EQ(static_cast<TDBTreeNode*>(tree->Selected())->NodeObject()->TextStyle, 3);
  EXPECT_EQ(static_cast<TDBTreeNode*>(tree->Selected())->NodeObject()->TypeID, 4);

  // Following the current object.
  TDataSource* item =
      List("select * from fp_tree_item(:Ident, :FILTER, :TOP, :ID)", {{"Ident", 12}, {"FILTER", ""}, {"TOP", 0}, {"ID", 0}});
  tree->SetDataSource(item);
  item->DataSet()->Open();
  EXPECT_EQ(text(), "Строка 1");
  item->DataSet()->Close();
  static_cast<TTreeQuery*>(item->DataSet())->Params()->ParamByName("Ident")->SetValue(9);
  item->DataSet()->Open();
  EXPECT_EQ(text(), "Февраль");
  tree->SetDataSource(nullptr);

  // A branch refreshed after its rows changed on the server.
  tree->SelectID(8);
  Conn->ExecuteDirect("INSERT INTO items (id, name) VALUES (9901, 'Накладная № 3')");
  Conn->ExecuteDirect("INSERT INTO nodes (parentid, itemid, ord) VALUES (8, 9901, 3)");
  tree->RefreshNode(8, true);
  TTreeNode* jan = tree->FindNodeByID(8);
  ASSERT_NE(jan, nullptr);
  EXPECT_TRUE(jan->Expanded());
  ASSERT_EQ(jan->Count(), 3);
  EXPECT_EQ(jan->Item(2)->Text(), "Накладная № 3");
  Conn->ExecuteDirect("UPDATE items SET name = 'Накладная № 3 (исправлено)' WHERE id = 9901");
  tree->RefreshNode(9901, false);
  EXPECT_EQ(tree->FindNodeByID(9901)->Text(), "Накладная № 3 (исправлено)");

  // A child opened from the list view.
  tree->SelectID(7);
  ASSERT_EQ(lv->Items()->Count(), 2);
  lv->SetItemIndex(1);
  std::uint16_t enter = 13;
  lv->KeyDown(enter, {});
  EXPECT_EQ(text(), "Февраль");
  tree->SelectID(6);
  tree->SetAutoCollapsed(false);
  tree->Selected()->Expand(false);
  tree->FindNodeByID(7)->Expand(false);
  form->Show();
  std::filesystem::create_directories("grabs");
  EXPECT_TRUE(testing::SaveFormImage(form, "grabs/dbtree_demo.png"));
}

}  // namespace
}  // namespace qor::test
