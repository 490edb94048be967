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
  void SetDesc(TQOREntryDesc* V) { Desc->Assign(V); }
  TQOREntryDesc* Desc;
};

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
  d->SetKey("K1");
  EXPECT_EQ(d->Entries()->Count(), 1);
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
  e->SetShortCutText("Ctrl+НетТакой");
  EXPECT_EQ(e->ShortCut(), 0);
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
  d->SetEntries(list.get());
  EXPECT_EQ(d->Key(), "S1");
  EXPECT_EQ(d->Entries()->Count(), 1);
  EXPECT_NE(d->Entries()->Items(0), a);
}

}  // namespace
}  // namespace qor::test
