/*
 * Checks how a collection keeps positions, IDs and owners, and which notifications each change
 * sends. TDemoCollection writes its Notify and Update calls to Log, and the tests compare that
 * text, clearing it where only the next step's entries matter.
 */
#include <gtest/gtest.h>

#include "tests/classes/fixtures.h"

namespace qor::test {
namespace {

TDemoItem* AddItem(TCollection* c, const char* text) {
  auto* i = static_cast<TDemoItem*>(c->Add());
  i->Text = text;
  return i;
}

TEST(Collection, AddInsertDeleteAndNotifications) {
  TDemo* owner = New<TDemo>(nullptr);
  owner->SetName("Form1");
  TDemoCollection* c = owner->FItems;
  TDemoItem* a = AddItem(c, "a");
  TDemoItem* b = AddItem(c, "b");
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(c->Items(1), b);
  EXPECT_THROW(c->Items(2), EListError);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(b->Collection(), c);
  // IDs follow the order of creation, not position: the item inserted at index 0 below gets ID 2,
  // which is why its deletion logs "deleting 2".
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(b->ID(), 1);
  EXPECT_EQ(c->FindItemID(1), b);
  EXPECT_EQ(c->Log, (std::vector<std::string>{"added 0", "update all", "added 1", "update all"}));
  c->Log.clear();
  TDemoItem* x = static_cast<TDemoItem*>(c->Insert(0));
  EXPECT_EQ(x->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_THROW(c->Insert(9), EListError);
  // Drops the entries of the insertion at 0, so that the log compared next holds the deletion
  // alone.
  c->Log.clear();
  c->Delete(0);
  EXPECT_EQ(c->Log, (std::vector<std::string>{"deleting 2", "extracting 2", "update all"}));
  EXPECT_EQ(c->Count(), 2);
  // Display names and name paths.
  EXPECT_EQ(a->DisplayName(), "a");
  c->Log.clear();
  b->SetDisplayName("Бета");
  // A change inside one item reports that item, while adding or deleting reports the whole
  // collection.
  EXPECT_EQ(c->Log, (std::vector<std::string>{"update Бета"}));
  EXPECT_EQ(c->GetNamePath(), "Form1.Items");
  EXPECT_EQ(b->GetNamePath(), "Form1.Items[1]");
  EXPECT_EQ(b->GetOwner(), c);
  EXPECT_EQ(c->GetOwner(), owner);
  owner->Free();
}

TEST(Collection, UpdateBracketsHoldTheChange) {
  TDemoCollection c(nullptr);
  c.BeginUpdate();
  AddItem(&c, "a");
  AddItem(&c, "b");
  c.Items(0)->SetIndex(1);
  // Notify comes at once even inside the bracket. Only Update waits for EndUpdate, and the index
  // move leaves no entry of its own.
  EXPECT_EQ(c.Log, (std::vector<std::string>{"added 0", "added 1"}));
  c.EndUpdate();
  EXPECT_EQ(c.Log.back(), "update all");
  EXPECT_EQ(static_cast<TDemoItem*>(c.Items(0))->Text, "b");
  EXPECT_THROW(c.Items(0)->SetIndex(5), EListError);
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
}

TEST(Collection, ItemsMoveFreeAndAssign) {
  TDemoCollection* src = New<TDemoCollection>(nullptr);
  TDemoCollection* dst = New<TDemoCollection>(nullptr);
  AddItem(src, "one");
  TDemoItem* two = AddItem(src, "two");
  two->SetCollection(dst);  // moves
  EXPECT_EQ(src->Count(), 1);
  EXPECT_EQ(dst->Items(0), two);
  two->Free();  // leaves its collection
  EXPECT_EQ(dst->Count(), 0);
  AddItem(dst, "old");
  // Assign replaces the content: "old" goes and a copy of "one" comes in.
  dst->Assign(src);
  ASSERT_EQ(dst->Count(), 1);
  EXPECT_EQ(static_cast<TDemoItem*>(dst->Items(0))->Text, "one");
  // Items of another class cannot join; assigning an unrelated object raises.
  EXPECT_THROW(New<TCollectionItem>(dst), EInvalidCast);
  // The refused item left no entry behind.
  EXPECT_EQ(dst->Count(), 1);
  TComponent* comp = New<TComponent>(nullptr);
  EXPECT_THROW(dst->Assign(comp), EConvertError);
  comp->Free();
  EXPECT_THROW(TCollection(TComponent::StaticClass()), EInvalidArgument);
  // Virtual construction of an item through its class record.
  TObject* viaFactory = TDemoItem::StaticClass()->Construct(dst);
  EXPECT_EQ(static_cast<TDemoItem*>(viaFactory)->Collection(), dst);
  // The constructor needs a collection, so a component is refused. It is stored in comp within the
  // call so that the test can still free it.
  EXPECT_THROW(TDemoItem::StaticClass()->Construct(comp = New<TComponent>(nullptr)), EInvalidCast);
  comp->Free();
  src->Free();
  dst->Free();  // frees its items
}

}  // namespace
}  // namespace qor::test
