/*
 * Tests menu entries and menu items from their creation to their release. An entry descriptor
 * builds a default entry from a key and reports whether its entries need streaming; a small host
 * component carries it to text and back to prove that. The other tests work on entry lists and
 * menu items directly, covering shortcut texts, copying between lists, loading from a dataset row
 * and freeing a tree.
 */
#include <gtest/gtest.h>

#include "core/qorsys.h"
#include "data/qormenus.h"
#include "platform/classes/classbuilder.h"
#include "tests/data/fixtures.h"

namespace qor::test {
namespace {

// A component that streams an entry descriptor.
class TEntryHost : public TComponent {
  QOR_CLASS(TEntryHost, TComponent)
  explicit TEntryHost(TComponent* AOwner) : TComponent(AOwner), Desc(New<TQOREntryDesc>()) {}
  ~TEntryHost() override { FreeAndNil(Desc); }
  TQOREntryDesc* GetDesc() const { return Desc; }
  // Copies into the host's own descriptor, so Desc stays the object the destructor frees.
  void SetDesc(TQOREntryDesc* V) { Desc->Assign(V); }
  TQOREntryDesc* Desc;
};

// Registers the host with its descriptor published as Entries. It must run before a host is
// written to text or read back, and the static flag keeps it to one registration per process.
void EnsureRegistered() {
  static bool done = false;
  if (done) return;
  done = true;
  DefineClass<TEntryHost>().Prop("Entries", &TEntryHost::GetDesc, &TEntryHost::SetDesc);
}

TEST(EntryDesc, AKeyAloneMakesOneDefaultEntryThatIsNotStreamed) {
  EnsureRegistered();
  TAutoFree<TEntryHost> host(New<TEntryHost>(nullptr));
  TQOREntryDesc* d = host->Desc;
  EXPECT_EQ(d->Key(), "");
  d->SetKey("K1");
  ASSERT_EQ(d->Entries()->Count(), 1);
  EXPECT_EQ(d->Entries()->Items(0)->Caption(), "&_. По умолчанию");
  EXPECT_EQ(d->Entries()->Items(0)->ScriptID(), "K1");
  // Setting the same key again must not add a second default entry.
  d->SetKey("K1");
  EXPECT_EQ(d->Entries()->Count(), 1);
  // An entry that still equals the default can be rebuilt from the key, so the text carries K1 but
  // not the caption.
  EXPECT_FALSE(d->IsEntriesStored());
  std::string text = ComponentToText(host.get());
  EXPECT_NE(text.find("K1"), std::string::npos) << text;
  EXPECT_EQ(text.find("По умолчанию"), std::string::npos) << text;

  IPtr<IrEntryDesc> intf;
  ASSERT_TRUE(GetIntfEx(d, intf));
  EXPECT_EQ(intf->GetKey(), "K1");

  // A shortcut, another caption or a second entry make the entries worth streaming.
  d->Entries()->Items(0)->SetShortCutText("Ctrl+F5");
  EXPECT_TRUE(d->IsEntriesStored());
  text = ComponentToText(host.get());
  EXPECT_NE(text.find("По умолчанию"), std::string::npos) << text;

  // The text holds both the key, which alone would make a default entry, and the changed entry.
  // Reading it must leave one entry, the one with Ctrl+F5.
  TAutoFree<TEntryHost> copy(New<TEntryHost>(nullptr));
  TextToComponent(text, copy.get());
  ASSERT_EQ(copy->Desc->Entries()->Count(), 1);
  EXPECT_EQ(copy->Desc->Key(), "K1");
  EXPECT_EQ(copy->Desc->Entries()->Items(0)->ShortCutText(), "Ctrl+F5");
}

TEST(EntryDesc, ShortCutTextsThatAreNoShortcutGiveNone) {
  TAutoFree<TQOREntries> list(New<TQOREntries>());
  TQOREntryItem* e = list->Add();
  e->SetShortCutText("Ctrl+Q");
  EXPECT_NE(e->ShortCut(), 0);
  // A valid modifier does not save a text whose key name is unknown: the result is 0, not a
  // partial shortcut.
  e->SetShortCutText("Ctrl+НетТакой");
  EXPECT_EQ(e->ShortCut(), 0);
  // Starts from a nonzero code, so the 0 below shows that an empty text clears the shortcut.
  e->SetShortCut(1234);
  e->SetShortCutText("");
  EXPECT_EQ(e->ShortCut(), 0);
  EXPECT_EQ(e->ShortCutText(), "");
}

TEST(EntryDesc, AssigningAnEntryTakesItsCaptionScriptAndShortcut) {
  TAutoFree<TQOREntries> list(New<TQOREntries>());
  TQOREntryItem* a = list->Add();
  a->SetName("OPEN");
  a->SetCaption("Открыть");
  a->SetScriptID("S1");
  a->SetShortCutText("F3");
  TAutoFree<TQOREntries> other(New<TQOREntries>());
  TQOREntryItem* b = other->Add();
  b->Assign(a);
  EXPECT_EQ(b->GetName(), "OPEN");
  EXPECT_EQ(b->Caption(), "Открыть");
  EXPECT_EQ(b->ScriptID(), "S1");
  EXPECT_EQ(b->ShortCutText(), "F3");

  TAutoFree<TQOREntryDesc> d(New<TQOREntryDesc>());
  // No key is set here: the descriptor takes S1 from the script of the assigned entry. The entries
  // are copied, so its item is a different object from a.
  d->SetEntries(list.get());
  EXPECT_EQ(d->Key(), "S1");
  EXPECT_EQ(d->Entries()->Count(), 1);
  EXPECT_NE(d->Entries()->Items(0), a);
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST(QORMenuItem, FillsItselfFromAMenuRowWithColumnFallbacks) {
  TAutoFree<TComponent> root(New<TComponent>(nullptr));
  TMemDataSet* rows = MakeDataSet(root.get(), {{"ROOTID", ftString, 20}, {"NAME", ftString, 40}, {"SCRIPTID", ftString, 20},
                                              {"Visible", ftFloat}, {"Checked", ftBoolean}, {"ShortCut", ftString, 20}});
  // Visible is a float, the shortcut text is unknown and there is no Enabled column, so one row
  // covers conversion, rejection and default.
  rows->AppendRecord({"R1", "Открыть", "S1", 0.0, true, "нет такой"});
  auto* item = New<TQORMenuItem>(root.get());
  item->LoadFromDataSet(rows);
  EXPECT_EQ(item->Hint(), "R1");
  EXPECT_EQ(item->Caption(), "Открыть");
  EXPECT_EQ(item->ScriptID(), "S1");
  EXPECT_FALSE(item->Visible()) << "a float 0 reads False";
  EXPECT_TRUE(item->Enabled()) << "missing column: default";
  EXPECT_TRUE(item->Checked());
  EXPECT_EQ(item->ShortCut(), 0) << "an unknown shortcut text gives none";
  item->SetShortCutText("Ctrl+S");
  EXPECT_EQ(item->ShortCutText(), "Ctrl+S");
}

TEST(QORMenuItem, FreeMenuTreeFreesEveryDescendant) {
  TAutoFree<TMenuItem> top(New<TMenuItem>(nullptr));
  auto* a = New<TMenuItem>(nullptr);
  auto* b = New<TMenuItem>(nullptr);
  top->Add(a);
  a->Add(b);
  b->Add(New<TMenuItem>(nullptr));
  top->Add(New<TMenuItem>(nullptr));
  // The tree is top over a and a leaf, a over b, and b over another leaf. The call empties top but
  // leaves top itself to its TAutoFree.
  FreeMenuTree(top.get());
  EXPECT_EQ(top->Count(), 0);
}

}  // namespace
}  // namespace qor::test
