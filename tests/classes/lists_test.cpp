/*
 * Checks the pointer lists, string lists and streams that the rest of the platform layer builds
 * on. The list tests follow ownership through hooks and weak references, the string list tests
 * cover sorting, text formats and change events, and the stream tests follow position and size
 * through reads, writes and copies. Tests that need a file make it in the temporary directory and
 * remove it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "tests/classes/fixtures.h"

namespace qor::test {
namespace {

struct THooked : TList {
  QOR_CLASS(THooked, TList)
  std::vector<std::string> Log;

 protected:
  // Every non-null pointer in the list must be the address of a std::string, because the hook
  // reads through it. The log expected below has no entry for the null slot.
  void Notify(const TObjectSlot& s, TListNotification a) override {
    static const char* n[] = {"added", "extracted", "deleted"};
    Log.push_back(std::string(n[a]) + " " + *static_cast<std::string*>(s.Ptr));
  }
};

TEST(List, AddRemoveHookAndBounds) {
  std::string a = "a", b = "b", c = "c";
  THooked* l = New<THooked>();
  l->Add(&a);
  l->Add(&b);
  // The order is now c, a, b, which puts b at index 2 and a at index 1.
  l->Insert(0, &c);
  EXPECT_EQ(l->Count(), 3);
  EXPECT_EQ(l->Items(0), &c);
  EXPECT_EQ(l->IndexOf(&b), 2);
  // Remove returns the index the item had, or -1 once it is no longer there.
  EXPECT_EQ(l->Remove(&a), 1);
  EXPECT_EQ(l->Remove(&a), -1);
  EXPECT_EQ(l->Extract(&c), &c);
  EXPECT_EQ(l->Extract(&c), nullptr);
  EXPECT_THROW(l->Items(1), EListError);
  EXPECT_THROW(l->Insert(5, &a), EListError);
  EXPECT_THROW(l->Delete(-1), EListError);
  // Pack drops the null slot, so the count goes from 2 back to 1 and b alone remains.
  l->Add(nullptr);
  l->Pack();
  EXPECT_EQ(l->Count(), 1);
  EXPECT_EQ(l->Log, (std::vector<std::string>{"added a", "added b", "added c", "deleted a", "extracted c"}));
  // b is still in the list, and its string must outlive Free because the hook reads it once more.
  l->Log.clear();
  l->Free();  // the hook hears the clearing
  (void)b;
}

TEST(List, ObjectListOwnsUnlessExtracted) {
  TObjectList* l = New<TObjectList>();
  TWeakRef kept, freed;
  TObject* x = New<TObject>();
  TObject* y = New<TObject>();
  TObject* z = New<TObject>();
  // Weak references show whether an object still lives without keeping it alive. Extracting x
  // hands it back to the test, which must free it, while deleting y destroys it.
  kept = TWeakRef(x);
  freed = TWeakRef(y);
  l->Add(x);
  l->Add(y);
  l->Add(z);
  EXPECT_EQ(l->Extract(x), x);
  l->Delete(l->IndexOf(y));
  EXPECT_EQ(freed.Get(), nullptr);
  EXPECT_NE(kept.Get(), nullptr);
  l->Free();  // frees z
  x->Free();
}

TEST(StringList, SortedDuplicatesAndCase) {
  TStringList* sl = New<TStringList>();
  sl->SetSorted(true);
  sl->Add("Борис");
  sl->Add("anna");
  sl->Add("Виктор");
  EXPECT_EQ(sl->Text(), "anna\r\nБорис\r\nВиктор\r\n");
  int i = -1;
  EXPECT_TRUE(sl->Find("БОРИС", i));
  EXPECT_EQ(i, 1);
  // On a miss the index is the place where the text would go: "Белла" belongs after "anna" and
  // before "Борис", so 1.
  EXPECT_FALSE(sl->Find("Белла", i));
  EXPECT_EQ(i, 1);
  // The default for duplicates in a sorted list drops the new text and returns the index of the
  // existing one, here 0, ignoring case.
  EXPECT_EQ(sl->Add("ANNA"), 0);  // dupIgnore
  EXPECT_EQ(sl->Count(), 3);
  sl->SetDuplicates(dupError);
  EXPECT_THROW(sl->Add("anna"), EStringListError);
  sl->SetDuplicates(dupAccept);
  sl->Add("Anna");
  EXPECT_EQ(sl->Count(), 4);
  // A sorted list chooses positions itself, so placing or replacing a line by index is refused.
  EXPECT_THROW(sl->Insert(0, "x"), EStringListError);
  EXPECT_THROW(sl->Put(0, "x"), EStringListError);
  sl->SetCaseSensitive(true);
  // The list holds "anna" and "Anna", so "ANNA" matches neither once case counts.
  EXPECT_EQ(sl->IndexOf("ANNA"), -1);
  EXPECT_GE(sl->IndexOf("Anna"), 0);
  EXPECT_THROW(sl->Strings(9), EStringListError);
  sl->Free();
}

TEST(StringList, ObjectsOwnedAndFound) {
  TStringList* sl = New<TStringList>(true);
  TObject* a = New<TObject>();
  TObject* b = New<TObject>();
  TWeakRef wa(a), wb(b);
  sl->AddObject("a", a);
  sl->AddObject("b", b);
  EXPECT_EQ(sl->IndexOfObject(b), 1);
  EXPECT_EQ(sl->Objects(1), b);
  // The list was created owning its objects, so deleting a line or clearing the list destroys
  // them, as the weak references show.
  sl->Delete(0);
  EXPECT_EQ(wa.Get(), nullptr);
  sl->Clear();
  EXPECT_EQ(wb.Get(), nullptr);
  sl->AddObject("c", New<TObject>());
  sl->Free();  // frees c
}

TEST(StringList, TextsCommaTextAndValues) {
  TStringList sl;
  // CRLF, a lone LF and a lone CR each end a line, and the final CRLF adds no empty fifth one.
  sl.SetText("one\r\ntwo\nthree\rfour\r\n");
  EXPECT_EQ(sl.Count(), 4);
  EXPECT_EQ(sl.Strings(3), "four");
  sl.SetTextLineBreakStyle(tlbsLF);
  EXPECT_EQ(sl.Text(), "one\ntwo\nthree\nfour\n");
  struct Case {
    std::vector<std::string> Lines;
    const char* Comma;
  };
  // Blanks, commas and quotes force quoting, and an inner quote is doubled. A single empty line is
  // written as a quoted empty text, which keeps it apart from a list with no lines.
  const Case cases[] = {
      {{"a", "b c", "d\"e", ""}, "a,\"b c\",\"d\"\"e\","},
      {{""}, "\"\""},
      {{"x,y", "Имя"}, "\"x,y\",Имя"},
  };
  for (const auto& c : cases) {
    sl.Clear();
    for (auto& l : c.Lines) sl.Add(l);
    EXPECT_EQ(sl.CommaText(), c.Comma);
    TStringList back;
    back.SetCommaText(c.Comma);
    EXPECT_EQ(back.Count(), int(c.Lines.size())) << c.Comma;
    for (int i = 0; i < back.Count(); ++i) EXPECT_EQ(back.Strings(i), c.Lines[std::size_t(i)]);
  }
  sl.SetCommaText("a b, c ,d,");  // blanks separate too; a trailing comma adds an empty line
  EXPECT_EQ(sl.Count(), 5);
  EXPECT_EQ(sl.Strings(1), "b");
  EXPECT_EQ(sl.Strings(4), "");
  sl.Clear();
  sl.SetValue("Host", "db1");
  sl.SetValue("Port", "5432");
  EXPECT_EQ(sl.Values("HOST"), "db1");
  EXPECT_EQ(sl.Names(1), "Port");
  EXPECT_EQ(sl.ValueFromIndex(1), "5432");
  // Names match without regard to case, so this replaces the Host line instead of adding a third.
  sl.SetValue("host", "db2");
  EXPECT_EQ(sl.Count(), 2);
  EXPECT_EQ(sl.Values("Host"), "db2");
  // An empty value removes the line, leaving only Port. A missing name also reads as empty, so
  // Values alone cannot tell the two apart.
  sl.SetValue("Host", "");
  EXPECT_EQ(sl.Count(), 1);
  EXPECT_EQ(sl.Values("Missing"), "");
}

TEST(StringList, ChangeEventsAssignAndFiles) {
  TStringList* sl = New<TStringList>();
  TDemo* watcher = New<TDemo>(nullptr);
  // The handler is looked up by its published name, and the event points into watcher, which is
  // therefore freed after the list.
  sl->OnChange = MethodOf(watcher, "Click");
  sl->Add("x");
  sl->BeginUpdate();
  sl->Add("y");
  sl->Add("z");
  sl->EndUpdate();
  EXPECT_EQ(watcher->Clicks.size(), 2u);  // once per change outside the update, once at its end
  TStringList* copy = New<TStringList>();
  copy->Assign(sl);
  EXPECT_TRUE(copy->Equals(sl));
  EXPECT_THROW(copy->Assign(watcher), EConvertError);

  // The process ID in the name keeps test runs at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() / ("qor_sl_" + std::to_string(::getpid()) + ".txt");
  copy->SaveToFile(path.string());
  TStringList* loaded = New<TStringList>();
  loaded->LoadFromFile(path.string());
  EXPECT_EQ(loaded->CommaText(), "x,y,z");
  std::filesystem::remove(path);
  EXPECT_THROW(loaded->LoadFromFile(path.string()), EFOpenError);
  // The three leading bytes are the UTF-8 byte order mark, which loading must strip for the first
  // line to compare equal.
  TStringStream* bom = New<TStringStream>("\xEF\xBB\xBFпервая\r\nвторая");
  loaded->LoadFromStream(bom);
  EXPECT_EQ(loaded->Strings(0), "первая");
  EXPECT_EQ(loaded->Count(), 2);
  bom->Free();
  loaded->Free();
  copy->Free();
  sl->Free();
  watcher->Free();
}

TEST(Stream, MemoryStreamSeekReadWriteCopy) {
  TMemoryStream* m = New<TMemoryStream>();
  m->WriteString("hello");
  EXPECT_EQ(m->Position(), 5);
  EXPECT_EQ(m->Size(), 5);
  // Two bytes before the end of five is position 3, and asking for ten from there returns just the
  // two that are left.
  EXPECT_EQ(m->Seek(-2, soEnd), 3);
  EXPECT_EQ(m->ReadString(10), "lo");
  EXPECT_EQ(m->Seek(1, soBeginning), 1);
  EXPECT_EQ(m->Seek(1, soCurrent), 2);
  EXPECT_THROW(m->Seek(-1, soBeginning), EStreamError);
  char buf[8];
  m->SetPosition(3);
  // Two bytes remain at position 3. ReadBuffer insists on all three and raises, where ReadString
  // returns what there is.
  EXPECT_THROW(m->ReadBuffer(buf, 3), EReadError);
  // The size is 5, so bytes 5 and 6 become zero, "!" lands at 7 and the size grows to 8.
  m->SetPosition(7);  // past the end: a write fills the gap
  m->WriteString("!");
  EXPECT_EQ(m->Size(), 8);
  TStringStream* s = New<TStringStream>();
  // A count of 0 copies the whole source from its start, even though m now stands at its end.
  EXPECT_EQ(s->CopyFrom(m, 0), 8);
  // The length is given because the text contains zero bytes, at which a plain literal would be
  // cut off.
  EXPECT_EQ(s->DataString(), std::string("hello\0\0!", 8));
  m->SetPosition(0);
  s->SetSize(0);
  s->CopyFrom(m, 4);
  EXPECT_EQ(s->DataString(), "hell");
  EXPECT_EQ(GetOrdProp(s, "Size"), 4);
  s->Free();
  m->Free();
}

TEST(Stream, FileStreamModes) {
  auto path = (std::filesystem::temp_directory_path() / ("qor_fs_" + std::to_string(::getpid()))).string();
  TFileStream* f = New<TFileStream>(path, fmCreate | fmShareExclusive);
  f->WriteString("0123456789");
  // Shrinking the file keeps its first four bytes, "0123", which the later steps read and extend.
  f->SetSize(4);
  EXPECT_EQ(f->Size(), 4);
  f->Free();
  f = New<TFileStream>(path, fmOpenRead);
  // A write the mode does not allow returns 0 bytes instead of raising.
  EXPECT_EQ(f->Write("x", 1), 0);  // opened for reading
  EXPECT_EQ(f->Seek(1, soBeginning), 1);
  EXPECT_EQ(f->ReadString(10), "123");
  f->Free();
  f = New<TFileStream>(path, fmOpenWrite);
  // Opening for writing keeps the content and starts at the beginning, so without this seek "AB"
  // would replace "01".
  f->Seek(0, soEnd);
  f->WriteString("AB");
  f->Free();
  TMemoryStream* m = New<TMemoryStream>();
  m->LoadFromFile(path);
  EXPECT_EQ(std::string(m->Memory(), 6), "0123AB");
  m->Free();
  std::filesystem::remove(path);
  EXPECT_THROW(New<TFileStream>(path, fmOpenRead), EFOpenError);
  EXPECT_THROW(New<TFileStream>("/nonexistent-dir/x", fmCreate), EFCreateError);
  // POSIX lets a directory be opened for reading, so the stream class has to refuse it itself.
  EXPECT_THROW(New<TFileStream>(std::filesystem::temp_directory_path().string(), fmOpenRead), EFOpenError);
}

}  // namespace
}  // namespace qor::test
