/*
 * Builds a small tree and compares the path text of nodes at several depths, including a null
 * node, which gives an empty text. A final move shows that the path follows the current parents.
 */
#include <gtest/gtest.h>

#include "platform/classes/object.h"
#include "script/qorroutines.h"

namespace qor::test {
namespace {

TEST(TreeNodePath, TheTextsFromTheRootDownEachFollowedByTheSeparator) {
  TAutoFree<TTreeNodes> nodes(New<TTreeNodes>(nullptr));
  TTreeNode* root = nodes->Add(nullptr, "Справочники");
  TTreeNode* mid = nodes->AddChild(root, "Товары");
  TTreeNode* leaf = nodes->AddChild(mid, "Цены");
  // Add makes a sibling of root, so this node is Item(3), after the three above.
  nodes->Add(root, "Документы");
  struct Case {
    const TTreeNode* node;
    std::string separator, path;
  };
  for (const Case& c : std::vector<Case>{{leaf, "\\", "Справочники\\Товары\\Цены\\"},
                                         {mid, " / ", "Справочники / Товары / "},
                                         {root, "", "Справочники"},
                                         {nullptr, "\\", ""}})
    EXPECT_EQ(TreeNodePath(c.node, c.separator), c.path);
  // A node moved elsewhere answers its new path.
  leaf->MoveTo(nodes->Item(3), naAddChild);
  EXPECT_EQ(TreeNodePath(leaf, "|"), "Документы|Цены|");
}

}  // namespace
}  // namespace qor::test
