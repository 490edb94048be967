/*
 * Checks the core library's named lists, collections, object lists and description controls,
 * mainly their rules on names, ownership and the order of frees. Names compare without regard to
 * case, and the first holder of a name keeps it in the index. Frees are observed in two ways: a
 * TItemList used as a watcher loses a TCoObject when that object dies, while for plain objects the
 * tests rely on the sanitizer. The control tests follow a query from a component through its
 * VCLComObject link to a TObjectControl and on to the description it is bound to. Objects made
 * with New are released with Free, often in an order that is itself under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qorclasses.h"
#include "core/qorsys.h"
#include "tests/core/fixtures.h"

namespace qor::test {
namespace {

// Counts the single-item changes a collection reports.
class TCountingNames : public TNamedCollection {
  QOR_CLASS(TCountingNames, TNamedCollection)
  using TNamedCollection::TNamedCollection;
  int ItemChanges = 0;

 protected:
  // A null Item means the collection changed as a whole; the comparison then adds 0, and 1 for a
  // single item.
  void Update(TCollectionItem* Item) override { ItemChanges += Item != nullptr; }
};

// The item is named after it has joined the collection, so SetName can enter it in the
// collection's name index.
TNamedCollectionItem* NewNamed(TNamedSubCollection* c, const std::string& name) {
  TNamedCollectionItem* item = c->Add();
  item->SetName(name);
  return item;
}

// The objects live on the stack, so this list must not free them. The two lookups differ on a
// missing name: FindObject answers null, ItemByName raises.
TEST(FastStringList, CaseInsensitiveLookupsAndTheFirstLineWins) {
  auto* list = New<TFastStringList>();
  TPlainObj a, b;
  list->AddObject("Альфа", &a);
  // The result is the index of the line already there, so it does not tell the caller that b was
  // refused.
  EXPECT_EQ(list->AddObject("АЛЬФА", &b), 0);  // ignored: a keeps its line
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->FindObject("альфа"), &a);
  EXPECT_EQ(list->FindObject("beta"), nullptr);
  EXPECT_EQ(list->ItemByName("АЛЬФА"), &a);
  try {
    list->ItemByName("beta");
    // FAIL() records the failure and leaves the test, so it is reached only when ItemByName
    // returns without raising.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TFastStringList.ItemByName('beta') = nil");
  }
  EXPECT_TRUE(list->Remove("альфа"));
  EXPECT_FALSE(list->Remove("альфа"));
  list->Free();
}

// The rule holds for every way a line arrives, the base's entry points included.
TEST(FastStringList, TheFirstLineWinsThroughTheBase) {
  TPlainObj a, b, c;
  auto* source = New<TStringList>();
  source->AddObject("ALPHA", &b);
  source->AddObject("gamma", &c);
  // Each case is one route by which a line can arrive; how names the route in the failure output.
  struct Case {
    const char* how;
    void (*add)(TFastStringList*, TStringList*, TObject*);
  };
  const Case cases[] = {
      {"through TStrings*", [](TFastStringList* l, TStringList*, TObject* o) {
         // The cast makes this a call on the base type, so the rule holds only if the override is
         // reached virtually.
         static_cast<TStrings*>(l)->AddObject("alpha", o);
       }},
      {"AddStrings", [](TFastStringList* l, TStringList* src, TObject*) { l->AddStrings(src); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    auto* list = New<TFastStringList>();
    list->AddObject("Alpha", &a);
    k.add(list, source, &b);
    EXPECT_EQ(list->FindObject("alpha"), &a);
    // The spelling must survive too: AddStrings offers "ALPHA" with b, and neither its text nor
    // its object may replace the first line.
    EXPECT_EQ(list->Strings(0), "Alpha");
    list->Free();
  }
  source->Free();
}

TEST(ObjectStringList, AnOwningListFreesARefusedDuplicateAndKeepsTheFirst) {
  auto* list = New<TObjectStringList>(true);
  // Makes frees visible: when a TCoObject in it is freed, its entry goes, so IndexOf answers -1
  // and Count drops.
  auto* watcher = New<TItemList>();
  auto* first = New<TCoObject>();
  auto* second = New<TCoObject>();
  watcher->Add(first);
  watcher->Add(second);
  list->AddObject("key", first);
  EXPECT_EQ(static_cast<TStrings*>(list)->AddObject("KEY", second), 0);
  EXPECT_EQ(watcher->IndexOf(second), -1);  // handed over and refused: freed, not leaked
  EXPECT_EQ(list->Objects(0), first);      // the first stays alive in the list
  // The refused object is the very one the line holds. Freeing it like any other duplicate would
  // leave the line pointing at freed memory.
  list->AddObject("key", first);           // its own object again: kept
  EXPECT_EQ(watcher->IndexOf(first), 0);
  list->Free();
  EXPECT_EQ(watcher->Count(), 0);
  watcher->Free();
}

TEST(ObjectStringList, OwnsAndFreesItsObjects) {
  auto* list = New<TObjectStringList>(true);
  auto* watcher = New<TItemList>();
  auto* a = New<TCoObject>();
  auto* b = New<TCoObject>();
  auto* c = New<TCoObject>();
  watcher->Add(a);
  watcher->Add(b);
  watcher->Add(c);
  list->AddObject("a", a);
  // Storing an object over itself must not free it first, or the line would keep a dead pointer.
  list->PutObject(0, a);  // the same object again: kept
  EXPECT_EQ(watcher->Count(), 3);
  list->PutObject(0, b);  // replaced: a is freed
  EXPECT_EQ(watcher->IndexOf(a), -1);
  list->AddObject("c", c);
  list->Delete(1);  // c freed
  EXPECT_EQ(watcher->IndexOf(c), -1);
  list->Free();  // b freed
  EXPECT_EQ(watcher->Count(), 0);
  watcher->Free();

  // Without the argument the list does not own its objects. plain is on the stack, so a free from
  // Clear or Free would be an error.
  auto* notOwning = New<TObjectStringList>();
  TPlainObj plain;
  notOwning->AddObject("p", &plain);
  notOwning->Clear();
  notOwning->Free();
}

TEST(NamedCollection, LookupsIgnoreCaseAndRenamesReindex) {
  auto* coll = New<TCountingNames>(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* alpha = NewNamed(coll, "Alpha");
  EXPECT_EQ(coll->FindItem("ALPHA"), alpha);
  EXPECT_EQ(coll->ItemByName("alpha"), alpha);
  // Adding and naming may have counted changes already, so the checks below compare against this
  // starting value.
  int changes = coll->ItemChanges;
  alpha->SetName("Alpha");  // same name: no change
  EXPECT_EQ(coll->ItemChanges, changes);
  alpha->SetName("ALPHA");  // differs in case only: reindexed, changed
  EXPECT_EQ(coll->ItemChanges, changes + 1);
  EXPECT_EQ(coll->FindItem("alpha"), alpha);
  EXPECT_EQ(alpha->GetDisplayName(), "ALPHA");
  EXPECT_EQ(coll->FindOrAdd("alpha"), alpha);
  TNamedCollectionItem* beta = coll->FindOrAdd("Beta");
  EXPECT_NE(beta, alpha);
  EXPECT_EQ(coll->Count(), 2);
  int index = -1;
  EXPECT_TRUE(coll->FindIndex("BETA", index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(coll->IndexOfName("gamma"), -1);
  // The collection holds two items, so valid positions are 0 and 1. GetItem answers null for -1
  // and for 2 instead of raising.
  EXPECT_EQ(coll->GetItem(-1), nullptr);
  EXPECT_EQ(coll->GetItem(coll->Count()), nullptr);
  EXPECT_EQ(coll->GetItem(1), beta);
  try {
    coll->ItemByName("gamma");
    FAIL();
  } catch (const Exception& e) {
    // The text carries the class of the actual object, TCountingNames, not that of the base that
    // implements the lookup.
    EXPECT_EQ(e.Message(), "TCountingNames.ItemByName('gamma') = nil");
  }
  coll->Free();
}

TEST(NamedCollection, DuplicateNamesFindTheFirstUntilRenamed) {
  auto* coll = New<TNamedCollection>(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* first = NewNamed(coll, "Same");
  TNamedCollectionItem* second = NewNamed(coll, "same");
  EXPECT_EQ(coll->FindItem("SAME"), first);
  // A duplicate keeps its name but gets no line in the index. Nothing promotes it later either:
  // once first is freed, "same" finds nothing although second still bears that name.
  EXPECT_EQ(second->IndexInNames(), -1);
  first->Free();
  EXPECT_EQ(coll->FindItem("same"), nullptr);
  second->SetName("same");  // not indexed: setting the name again indexes it
  EXPECT_EQ(coll->FindItem("SAME"), second);
  coll->Free();
}

// The item's line is looked up under its name, so renames must leave it under the new name only:
// no stale line (found under the old name) and no lost one (a later rename would add a second).
TEST(NamedCollection, RenamesKeepEveryLineUnderItsItemsName) {
  auto* coll = New<TNamedCollection>(TNamedCollectionItem::StaticClass());
  std::vector<TNamedCollectionItem*> items;
  // Forty items, N0 to N39, give the index enough lines for a rename to move one past many others.
  for (int i = 0; i < 40; ++i) items.push_back(NewNamed(coll, "N" + std::to_string(i)));
  // The steps build on each other, so their order matters. Item 6 takes the name N7 while item 7
  // still holds it, item 7 then gives it up, and only the repeated SetName("N7") brings item 6
  // into the index.
  struct Step { int item; const char* name; };
  const Step steps[] = {
      {5, "n5"},      // only the letter case changes
      {6, "N7"},      // taken by item 7: not indexed
      {7, "Free7"},   // item 6 stays unindexed though its name is free now
      {6, "N7"},      // naming again indexes it
      {0, "ZZ"},      // moves to the end of the index
      {39, "A"},      // moves to the start
      {0, "N0"},      // and back
  };
  for (const Step& s : steps) items[std::size_t(s.item)]->SetName(s.name);
  // This has to follow the steps, which address items by position: erasing entry 20 moves every
  // later one down, so 39 becomes 38. The pointer is erased because the item is gone.
  items[20]->Free();
  items.erase(items.begin() + 20);
  TFastStringList* idx = coll->Names();
  int indexed = 0;
  for (TNamedCollectionItem* it : items) {
    int line = it->IndexInNames();
    // A negative line must stop the test here, since the next check uses it as an index.
    ASSERT_GE(line, 0) << it->GetName();
    EXPECT_EQ(idx->Strings(line), it->GetName());
    EXPECT_EQ(coll->FindItem(it->GetName()), it);
    ++indexed;
  }
  // 39 items remain. The loop shows that each has its line, and the equal count shows that no
  // stale line is left over.
  EXPECT_EQ(idx->Count(), indexed);
  // Item 6 gave this name up in the second step, and no other item took it.
  EXPECT_EQ(coll->FindItem("N6"), nullptr);
  EXPECT_EQ(coll->FindItem("N20"), nullptr);
  coll->Free();
}

TEST(NamedCollection, SubCollectionsShareOneNameSpaceAndMovesKeepIndexesTrue) {
  auto* master = New<TNamedCollection>(TNamedCollectionItem::StaticClass());
  auto* sub = New<TNamedSubCollection>(master, TNamedCollectionItem::StaticClass());
  auto* other = New<TNamedCollection>(TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* inSub = NewNamed(sub, "Child");
  EXPECT_EQ(master->FindItem("child"), inSub);
  // Compares pointers: the two collections use one index object, not two with equal contents.
  EXPECT_EQ(master->Names(), sub->Names());
  // Assign copies the name through the index.
  TNamedCollectionItem* copy = master->Add();
  // inSub already holds "Child" in the shared index, so copy gets the name but no line of its own.
  copy->Assign(inSub);
  EXPECT_EQ(copy->GetName(), "Child");
  // Moving to a collection with another index takes the line along.
  TNamedCollectionItem* mover = NewNamed(master, "Mover");
  // After the move the item belongs to other, which frees it below.
  mover->MoveToCollection(other);
  EXPECT_EQ(master->FindItem("mover"), nullptr);
  EXPECT_EQ(other->FindItem("mover"), mover);
  other->Free();  // mover goes; master's index holds nothing of it
  EXPECT_EQ(master->FindItem("mover"), nullptr);
  // copy still bears the name "Child" in master, but as its second user it was never indexed. Once
  // sub frees its item, the name finds nothing.
  sub->Free();
  EXPECT_EQ(master->FindItem("child"), nullptr);
  master->Free();
}

// A sub-collection may outlive the master whose name index it shares (a sub of a sub too): it is
// left without an index rather than reading a freed one.
TEST(NamedCollection, SubCollectionsOutliveTheirMaster) {
  auto* master = New<TNamedCollection>(TNamedCollectionItem::StaticClass());
  auto* sub = New<TNamedSubCollection>(master, TNamedCollectionItem::StaticClass());
  // Shares master's index through sub, so the loss of the index has to reach it as well.
  auto* subsub = New<TNamedSubCollection>(sub, TNamedCollectionItem::StaticClass());
  // Goes before the master. If it stayed listed as a sharer, the master would touch a freed
  // collection when it cuts its sharers off.
  auto* early = New<TNamedSubCollection>(master, TNamedCollectionItem::StaticClass());
  TNamedCollectionItem* child = NewNamed(subsub, "Child");
  EXPECT_EQ(master->FindItem("child"), child);
  early->Free();  // a sharer going first leaves the master's list of sharers
  master->Free();
  for (TNamedSubCollection* c : {sub, subsub}) {
    EXPECT_EQ(c->Names(), nullptr);
    EXPECT_EQ(c->FindItem("child"), nullptr);
  }
  EXPECT_EQ(child->IndexInNames(), -1);
  // With no index the rename only stores the name; it must not need one.
  child->SetName("Renamed");
  EXPECT_EQ(child->GetName(), "Renamed");
  // Adding and naming an item has to work in a collection that lost its index, too.
  NewNamed(sub, "Later");
  subsub->Free();
  sub->Free();
}

TEST(IndexedItems, StoredIndexesFollowAdditionsRemovalsAndMoves) {
  auto* coll = New<TCollection>(TIndexedCollectionItem::StaticClass());
  for (int i = 0; i < 3; ++i) coll->Add();
  auto* fourth = static_cast<TIndexedCollectionItem*>(coll->Add());
  EXPECT_EQ(fourth->StoredIndex(), 3);
  // The rest move down by one, so fourth goes from 3 to 2 and every stored index has to be
  // rewritten.
  coll->Items(0)->Free();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TIndexedCollectionItem*>(coll->Items(i))->StoredIndex(), i);
  // Moves the first of three items to the end. The two others shift down as well, so updating only
  // the moved item would leave wrong indexes.
  coll->Items(0)->SetIndex(2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TIndexedCollectionItem*>(coll->Items(i))->StoredIndex(), i);
  // Takes the item out of its collection, which will no longer free it; the test has to do so
  // itself.
  fourth->SetCollection(nullptr);
  EXPECT_EQ(fourth->StoredIndex(), -1);
  fourth->Free();
  coll->Free();
}

TEST(IntCollection, FindByIdentAndDates) {
  auto* coll = New<TIntCollection>(TDateCollectionItem::StaticClass());
  auto* a = static_cast<TIntCollectionItem*>(coll->Add());
  auto* b = static_cast<TIntCollectionItem*>(coll->Add());
  // The ident doubles as a day count from 30.12.1899, so 45000 displays as 15.03.2023.
  a->SetIdent(45000);
  b->SetIdent(7);
  EXPECT_EQ(coll->FindByIdent(7), b);
  EXPECT_EQ(coll->FindByIdent(8), nullptr);
  EXPECT_EQ(coll->FindItem(b), b);
  EXPECT_EQ(coll->FindItem(nullptr), nullptr);
  EXPECT_EQ(a->GetDisplayName(), "15.03.2023");
  coll->Free();
}

TEST(ObjList, FreesEverythingItHoldsAndLeavesNoEntry) {
  auto* list = New<TObjList>();
  auto* co = New<TCoObject>();
  auto* plain = New<TPlainObj>();
  auto* another = New<TPlainObj>();
  list->Add(co);
  list->Add(plain);
  list->Add(another);
  // Returns the position the object had: another was added third, so 2.
  EXPECT_EQ(list->FreeItem(another), 2);
  auto* co2 = New<TCoObject>();
  list->Add(co2);
  // Here the answer is -1 although co2 was in the list as its third entry. The object is freed and
  // its entry gone, so a caller must not read -1 as "was not there".
  EXPECT_EQ(list->FreeItem(co2), -1);
  EXPECT_EQ(list->Count(), 2);
  list->Free();  // co and plain freed: the sanitizer tells if not
}

// An object listed twice goes once, through each way of freeing; the sanitizer reports a second free.
TEST(ObjList, AnObjectHeldTwiceIsFreedOnce) {
  struct Case {
    const char* how;
    void (*free)(TObjList*, TObject*);
  };
  // FreeItem is given the object and answers its first position, 0; FreeItemAt is given only the
  // position; Clear takes everything.
  const Case cases[] = {
      {"FreeItem", [](TObjList* l, TObject* o) { EXPECT_EQ(l->FreeItem(o), 0); }},
      {"FreeItemAt", [](TObjList* l, TObject*) { l->FreeItemAt(0); }},
      {"Clear", [](TObjList* l, TObject*) { l->Clear(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    auto* list = New<TObjList>();
    auto* twice = New<TPlainObj>();
    list->Add(twice);
    list->Add(twice);
    k.free(list, twice);
    // Both entries must go with the one free. One left behind would be freed again by
    // list->Free().
    EXPECT_EQ(list->Count(), 0);
    list->Free();
  }
}

TEST(IntStack, PushPopAndTheEmptyStack) {
  auto* s = New<TIntStack>();
  s->Push(1);
  s->Push(-2);
  EXPECT_EQ(s->Pop(), -2);
  EXPECT_EQ(s->Pop(), 1);
  // An empty stack raises instead of returning some number, since any int, negative ones included,
  // is a valid entry.
  try {
    s->Pop();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Стек пуст!!!");
  }
  s->Free();
  auto* l = New<TIntList>();
  l->Add(5);
  l->SetItems(0, -7);
  EXPECT_EQ(l->Items(0), -7);
  l->Free();
}

// ---------------------------------------------------------------------------------------------

TEST(Descriptions, CaptionFollowsTheNameUntilSet) {
  auto* list = New<TObjectDescList>(TDisplayedObjectDesc::StaticClass());
  auto* d = static_cast<TDisplayedObjectDesc*>(list->Add());
  d->SetName("Alpha");
  EXPECT_EQ(d->Caption(), "Alpha");
  // A caption counts as stored only while it differs from the name; until then it follows every
  // rename.
  EXPECT_FALSE(d->IsCaptionStored());
  d->SetName("Beta");
  EXPECT_EQ(d->Caption(), "Beta");
  d->SetCaption("Gamma");
  EXPECT_TRUE(d->IsCaptionStored());
  d->SetName("Delta");
  EXPECT_EQ(d->Caption(), "Gamma");
  // Setting the caption to the current name puts it back to not stored, as if it had never been
  // set.
  d->SetCaption("Delta");
  EXPECT_FALSE(d->IsCaptionStored());
  EXPECT_EQ(list->FindItem("delta"), d);
  EXPECT_EQ(list->Items(0), d);
  // One past the last description answers null instead of raising.
  EXPECT_EQ(list->Items(1), nullptr);
  // The published property has to give the same text as the getter.
  EXPECT_EQ(GetStrPropByName("Caption", d), "Delta");
  list->Free();
}

TEST(ObjectControls, AComponentAnswersItsDescriptionsInterfaces) {
  auto* list = New<TObjectDescList>(TIntfDesc::StaticClass());
  auto* desc = static_cast<TIntfDesc*>(list->Add());
  desc->SetName("Fields");
  auto* form = New<TPropHost>(nullptr);
  auto* comp = New<TPropHost>(form);
  comp->SetName("Grid");
  TObjectControl* ctl = TObjectControl::Create(comp);
  EXPECT_EQ(ctl->GetDisplayName(), "TPropHost.Grid");
  EXPECT_EQ(ctl->GetOwner(), comp);
  IPtr<ITestIntf> i;
  // TPropHost does not implement ITestIntf, and the control has no description yet, so nobody can
  // answer.
  EXPECT_FALSE(GetIntfEx(comp, i));
  EXPECT_TRUE(ctl->BindBySource(desc));
  // Binding moves the control into the description's own collection. That makes the description
  // its owner, which is why this test never frees ctl itself.
  EXPECT_EQ(ctl->Collection(), desc->ObjectControls());
  ASSERT_TRUE(GetIntfEx(comp, i));
  // The 7 comes from TIntfDesc: the query went from the component through its control to the
  // description.
  EXPECT_EQ(i->Answer(), 7);
  // Released before the description that serves it is freed; a later release would reach a dead
  // object.
  i = nullptr;
  // Freeing the description frees its bound controls, which give the link back.
  desc->Free();
  EXPECT_EQ(comp->VCLComObject(), nullptr);
  EXPECT_FALSE(GetIntfEx(comp, i));
  // Frees comp too, since form is its owner.
  form->Free();
  list->Free();
}

TEST(ObjectControls, BindingByKindsAndNonDescriptions) {
  auto* list = New<TObjectDescList>();
  auto* desc = static_cast<TObjectDesc*>(list->Add());
  TObjectControl* ctl = TObjectControl::Create(nullptr);
  EXPECT_FALSE(ctl->HasComponent());
  EXPECT_EQ(ctl->GetDisplayName(), "");
  ctl->Bind(TVarRec(static_cast<TObject*>(desc)));
  EXPECT_TRUE(ctl->IsBound());
  TPlainObj plain;
  // An object that is no description is refused, and the old binding is not kept: the control is
  // left in no collection.
  EXPECT_FALSE(ctl->BindBySource(&plain));
  EXPECT_EQ(ctl->Collection(), nullptr);
  // Binds again so that the next call has something to undo; on an unbound control the check would
  // pass without proving anything.
  ctl->SetObjectDesc(desc);
  std::string name = "x";
  ctl->Bind(TVarRec(name));  // the base knows no list: unbinds
  EXPECT_FALSE(ctl->IsBound());
  ctl->SetObjectDesc(desc);
  // Finds no description either, as the base control has no list to look the number up in.
  EXPECT_FALSE(ctl->BindByID(3));
  ctl->SetObjectDesc(desc);
  ctl->Bind(TVarRec(1.5));
  EXPECT_FALSE(ctl->IsBound());
  // An unbound control survives its former description.
  list->Free();
  EXPECT_FALSE(ctl->IsBound());
  ctl->Free();
}

// Records how the control was asked to bind.
class TBindRecorder : public TObjectControl {
  QOR_CLASS(TBindRecorder, TObjectControl)
  using TObjectControl::TObjectControl;
  std::string Last;
  // This override and the next two only record and do not call the base, so no later SetObjectDesc
  // can overwrite Last.
  void SetObjectDescID(std::int32_t ID) override { Last = "id " + std::to_string(ID); }
  void SetObjectDescName(const std::string& Name) override { Last = "name " + Name; }
  void SetObjectDescSource(TObject* Source) override { Last = Source ? "source" : "source nil"; }
  // Passes the call on to the base, so the binding really changes while the call is recorded.
  void SetObjectDesc(TObjectDesc* Desc) override {
    Last = "unbind";
    TObjectControl::SetObjectDesc(Desc);
  }
};

TEST(ObjectControls, BindTakesEachKindByItsType) {
  auto* ctl = TObjectControl::CreateFor<TBindRecorder>(nullptr);
  TPlainObj plain;
  std::string text = "Beta";
  // A literal has to be taken as a name, just like the std::string below, and not as some other
  // kind of pointer.
  ctl->Bind("Alpha");
  EXPECT_EQ(ctl->Last, "name Alpha");
  ctl->Bind(text);
  EXPECT_EQ(ctl->Last, "name Beta");
  ctl->Bind(7);
  EXPECT_EQ(ctl->Last, "id 7");
  ctl->Bind(&plain);
  EXPECT_EQ(ctl->Last, "source");
  // A bare null goes straight to SetObjectDesc, so it reads "unbind" and not "source nil".
  ctl->Bind(nullptr);
  EXPECT_EQ(ctl->Last, "unbind");
  ctl->Bind(TVarRec("Gamma"));
  EXPECT_EQ(ctl->Last, "name Gamma");
  // A floating-point value is neither name, number nor object, so it unbinds.
  ctl->Bind(TVarRec(1.5));
  EXPECT_EQ(ctl->Last, "unbind");
  ctl->Free();
}

TEST(ObjectControls, StackedControlsUnlinkInAnyOrder) {
  auto* comp = New<TIntfComp>(nullptr);
  // Stands for a link that was there before any control. It must be back in place once all
  // controls are gone.
  IInterface* original = static_cast<IInterfaceComponentReference*>(New<TPropHost>(nullptr));
  comp->SetVCLComObject(original);
  TObjectControl* c1 = TObjectControl::Create(comp);
  TObjectControl* c2 = TObjectControl::Create(comp);
  TObjectControl* c3 = TObjectControl::Create(comp);
  // Each new control goes on top and remembers the one before: the component points to c3, which
  // links to c2, then c1, then original.
  EXPECT_EQ(c3->PrevComObject(), static_cast<IVCLComObject*>(c2));
  // The middle one first: the newest now links past it.
  c2->Free();
  EXPECT_EQ(c3->PrevComObject(), static_cast<IVCLComObject*>(c1));
  EXPECT_EQ(comp->VCLComObject(), static_cast<IVCLComObject*>(c3));
  c3->Free();
  EXPECT_EQ(comp->VCLComObject(), static_cast<IVCLComObject*>(c1));
  c1->Free();
  EXPECT_EQ(comp->VCLComObject(), original);
  // original is no control and does not unlink itself, so the test clears the link before freeing
  // either component.
  comp->SetVCLComObject(nullptr);
  comp->Free();
  // An IInterface pointer offers no Free, so the way back to the component leads through
  // GetComponent.
  static_cast<IInterfaceComponentReference*>(original)->GetComponent()->Free();
}

TEST(ObjectControls, ControlsOutliveTheirComponentSafely) {
  auto* comp = New<TPropHost>(nullptr);
  TObjectControl* older = TObjectControl::Create(comp);
  TObjectControl* newer = TObjectControl::Create(comp);
  comp->Free();
  EXPECT_FALSE(older->HasComponent());
  // The dying component cuts the links between its controls too. Otherwise newer would keep a
  // pointer to older, which is freed next.
  EXPECT_EQ(newer->PrevComObject(), nullptr);
  older->Free();
  void* p = nullptr;
  // older is already gone here, so a query passed on along a stale link would reach freed memory.
  EXPECT_EQ(newer->QueryInterface(ITestIntf::IID, &p), E_NOINTERFACE);
  newer->Free();
}

}  // namespace
}  // namespace qor::test
