// Reading components from form texts and binary streams, and writing them back.
#include <gtest/gtest.h>

#include "platform/classes/filer.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"
#include "tests/classes/streaming_fixtures.h"

namespace qor::test {
namespace {

// Frees the object at scope exit, which also covers a test left early by a failed ASSERT or by an
// exception.
template <class T>
struct TOwnedPtr {
  T* P = nullptr;
  explicit TOwnedPtr(T* p = nullptr) : P(p) {}
  ~TOwnedPtr() { Free(P); }
  T* operator->() const { return P; }
  T* get() const { return P; }
};

// One text with a line for each value kind the first test checks. It is not in the form the writer
// produces (the items stand on one line, for instance), so the round trip compares two written
// texts with each other and not with this one. Button1 links forward to Button2 and Button2 links
// back to Table1, which covers both orders of reference.
const char* const MainForm =
    "object MainForm: TTestForm\r\n"
    "  Caption = '\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xBD\xD0\xB0\xD1\x8F'\r\n"
    "  Color = clBtnFace\r\n"
    "  Ratio = 0.125\r\n"
    "  Amount = 12345c\r\n"
    "  Stamp = 45000.25d\r\n"
    "  Scale = 1.5s\r\n"
    "  Big = -5000000000\r\n"
    "  Huge = $FFFFFFFFFFFFFFFF\r\n"
    "  Value = 'v'\r\n"
    "  Letter = #1046\r\n"
    "  Font.Name = 'Arial'\r\n"
    "  Font.Style = [fsBold, fsUnderline]\r\n"
    "  Lines.Strings = ('one' #1076#1074#1072)\r\n"
    "  Items = <item Title = 'A' end item Title = 'B' Width = 10 end>\r\n"
    "  Data = {DEADBEEF}\r\n"
    "  OnCreate = FormCreate\r\n"
    "  object Table1: TTestTable\r\n"
    "    ListID = 'list'\r\n"
    "    Left = 24\r\n"
    "    Top = 16\r\n"
    "  end\r\n"
    "  object Panel1: TTestControl\r\n"
    "    Align = alClient\r\n"
    "    Anchors = []\r\n"
    "    object Button1: TTestControl\r\n"
    "      Caption = 'OK'\r\n"
    "      Link = Button2\r\n"
    "      OnClick = ButtonClick\r\n"
    "    end\r\n"
    "    object Button2: TTestControl\r\n"
    "      Link = Table1\r\n"
    "      Visible = False\r\n"
    "    end\r\n"
    "  end\r\n"
    "end\r\n";

TEST(StreamingReader, ReadsANewRootWithEveryKindOfValue) {
  TOwnedPtr<TComponent> root(ReadComponentFromText(MainForm, nullptr));
  auto* f = As<TTestForm>(root.get());
  EXPECT_EQ(f->Name(), "MainForm");
  EXPECT_EQ(f->Caption, "Главная");
  // clBtnFace is the 32-bit value FF00000F; read as a signed number that is 15 - 16777216 =
  // -16777201.
  EXPECT_EQ(f->Color, -16777201);
  EXPECT_DOUBLE_EQ(f->Ratio, 0.125);
  // The number before the c suffix counts ten-thousandths, so 12345c is 12345 / 10000 = 1.2345.
  EXPECT_DOUBLE_EQ(f->Amount, 1.2345);
  EXPECT_DOUBLE_EQ(f->Stamp, 45000.25);
  EXPECT_FLOAT_EQ(f->Scale, 1.5f);
  EXPECT_EQ(f->Big, -5000000000);
  // This value does not fit a signed 64-bit integer, so it must arrive through the unsigned kind
  // with all 64 bits set.
  EXPECT_EQ(f->Huge, ~std::uint64_t(0));
  EXPECT_EQ(f->Value.AsString(), "v");
  EXPECT_EQ(f->Letter, u'Ж');
  EXPECT_EQ(f->Font->Name, "Arial");
  EXPECT_EQ(f->Font->Style, (TTestFontStyles{fsBold, fsUnderline}));
  ASSERT_EQ(f->Lines->Count(), 2);
  // The codes 1076, 1074 and 1072 are the letters д, в and а, joined into one string because
  // nothing but # stands between them.
  EXPECT_EQ(f->Lines->Strings(1), "два");
  ASSERT_EQ(f->Items->Count(), 2);
  EXPECT_EQ(As<TTestItem>(f->Items->Items(1))->Title, "B");
  EXPECT_EQ(As<TTestItem>(f->Items->Items(1))->Width, 10);
  // The text gives no Width for the first item, so it keeps the 64 it has on its own; the 10 of
  // the second item must not leak into it.
  EXPECT_EQ(As<TTestItem>(f->Items->Items(0))->Width, 64);
  EXPECT_EQ(f->Data, "\xDE\xAD\xBE\xEF");
  EXPECT_TRUE(f->OnCreate.Assigned());

  auto* table = As<TTestTable>(f->FindComponent("Table1"));
  auto* panel = As<TTestControl>(f->FindComponent("Panel1"));
  auto* b1 = As<TTestControl>(f->FindComponent("Button1"));
  auto* b2 = As<TTestControl>(f->FindComponent("Button2"));
  ASSERT_TRUE(table && panel && b1 && b2);
  EXPECT_EQ(table->ListID, "list");
  // The Left and Top lines of a component without such properties end up packed in one number: Top
  // in the upper 16 bits and Left in the lower, here 16 * 65536 + 24 = 1048600.
  EXPECT_EQ(table->DesignInfo(), (16 << 16) | 24);
  // Owned by the root, placed in the enclosing component.
  EXPECT_EQ(b1->Owner(), f);
  // Owner and parent differ for a nested component: Button1 is owned by the form, which is why the
  // form's FindComponent finds it, but its parent is Panel1.
  EXPECT_EQ(b1->GetParentComponent(), panel);
  EXPECT_EQ(panel->GetParentComponent(), f);
  EXPECT_EQ(panel->Align, alClient);
  EXPECT_TRUE(panel->Anchors.Empty());
  // A reference to a component read later is set once everything is read.
  EXPECT_EQ(b1->Link, b2);
  EXPECT_EQ(b2->Link, table);
  EXPECT_FALSE(b2->Visible);
  // The text names ButtonClick on a child, yet the method is the root's: the call records the
  // sender's name in the form's Clicks.
  b1->OnClick(b1);
  EXPECT_EQ(f->Clicks, std::vector<std::string>{"Button1"});
  // csLoading while properties were set, Loaded once each afterwards.
  EXPECT_TRUE(b1->CaptionSetWhileLoading);
  // The root and components at both nesting depths are checked, because a Loaded call made per
  // level would reach the inner buttons more than once.
  for (auto* c : {static_cast<TTestControl*>(f), panel, b1, b2}) {
    EXPECT_EQ(c->LoadedCount, 1) << c->Name();
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
  }
}

// The first writing brings the text to the writer's own form; from then on text and binary must
// come back unchanged through real components.
TEST(StreamingReader, TextAndBinaryRoundTripThroughComponents) {
  TOwnedPtr<TComponent> root(ReadComponentFromText(MainForm, nullptr));
  std::string text = WriteComponentToText(root.get());
  TOwnedPtr<TComponent> again(ReadComponentFromText(text, nullptr));
  EXPECT_EQ(WriteComponentToText(again.get()), text);

  // Binary written from a component reads back into one that writes the same bytes.
  auto* ms = New<TMemoryStream>();
  // Writing leaves the stream position at the end, so it is set back to 0 before the reader gets
  // the same stream.
  WriteComponent(ms, again.get());
  std::string bin(ms->Memory(), std::size_t(ms->Size()));
  ms->SetPosition(0);
  TOwnedPtr<TComponent> third(ReadComponent(ms, nullptr));
  // The stream is emptied before it is used again, so the comparison sees the bytes of the third
  // component alone.
  ms->Clear();
  WriteComponent(ms, third.get());
  EXPECT_EQ(std::string(ms->Memory(), std::size_t(ms->Size())), bin);
  ms->Free();
  // And the text of that binary is the text again.
  EXPECT_EQ(ObjectBinaryToText(bin), text);
  // The text converter works without the component classes, so it has to choose the same value
  // tags from the spelling alone that the writer chooses from the property types.
  EXPECT_EQ(ObjectTextToBinary(text), bin);
}

TEST(StreamingReader, WriterStoresOnlyWhatDiffersFromTheDefaults) {
  TOwnedPtr<TTestForm> f(New<TTestForm>(nullptr));
  f->SetName("Plain");
  // Even an untouched form writes its font name and the empty Items, while Visible, Color, Amount
  // and Link stay out until they are changed below.
  EXPECT_EQ(WriteComponentToText(f.get()), "object Plain: TTestForm\r\n  Font.Name = 'Tahoma'\r\n  Items = <>\r\nend\r\n");
  f->Visible = false;
  f->Font->Size = 10;
  // 0xFF comes out as clRed, since the writer prefers a colour's name where there is one. Likewise
  // 2.5 is written as 25000c, that is 2.5 * 10000.
  f->Color = 0xFF;
  f->Amount = 2.5;
  auto* other = New<TTestForm>(nullptr);
  other->SetName("Other");
  auto* b = New<TTestControl>(other);
  b->SetName("B");
  // B belongs to another root, so its bare name would not be found from this form; the writer puts
  // the root's name in front, as Other.B.
  f->SetLink(b);
  f->OnClick = TNotifyEvent(MethodOf(f.get(), "ButtonClick"));
  std::string text = WriteComponentToText(f.get());
  EXPECT_EQ(text,
            "object Plain: TTestForm\r\n"
            "  Visible = False\r\n"
            "  Link = Other.B\r\n"
            "  OnClick = ButtonClick\r\n"
            "  Color = clRed\r\n"
            "  Font.Name = 'Tahoma'\r\n"
            "  Font.Size = 10\r\n"
            "  Items = <>\r\n"
            "  Amount = 25000c\r\n"
            "end\r\n");
  // The reference to another root is found through the global component finders.
  int h = RegisterFindGlobalComponentProc([&](const std::string& n) -> TComponent* {
    // The finder answers for the root name alone. The reader then looks up B inside the component
    // it gets, which is how Other.B leads to b.
    return SameText(n, "Other") ? other : nullptr;
  });
  // The copy is a second form with its own name; its Link must still lead to the same B as the
  // first form's.
  TOwnedPtr<TComponent> copy(ReadComponentFromText(StringReplace(text, "Plain", "Copy", 0), nullptr));
  EXPECT_EQ(As<TTestForm>(copy.get())->Link, b);
  // The finder captures the local variable other by reference, so it is unregistered before that
  // object is freed and the variable goes out of scope.
  UnregisterFindGlobalComponentProc(h);
  other->Free();
  // B is owned by other and goes with it. Both references to it must turn nil: the one set by the
  // reader and the one set by hand through SetLink.
  EXPECT_EQ(As<TTestForm>(copy.get())->Link, nullptr);
  EXPECT_EQ(f->Link, nullptr);
}

TEST(StreamingReader, ExistingRootInheritedChildrenAndFrames) {
  // The data module makes ObjTable itself; the text reaches it with "inherited". The root's class
  // in the text is not checked and the root takes the name from the text.
  TOwnedPtr<TTestDataModule> dm(New<TTestDataModule>(nullptr));
  dm->SetName("Old");
  // The text calls the root TComponent and the table TDataSet, though their real classes are
  // TTestDataModule and TTestTable. The existing objects are kept, and the text written later
  // carries the real class names.
  TComponent* r = ReadComponentFromText(
      "inherited CompDM: TComponent  inherited ObjTable: TDataSet  ListID = "
      "#1092#1087'_'#1101#1083#1077#1084#1077#1085#1090#1099  end end",
      dm.get());
  EXPECT_EQ(r, dm.get());
  EXPECT_EQ(dm->Name(), "CompDM");
  // Still one component: "inherited" found the table the module had made and did not create a
  // second one.
  EXPECT_EQ(dm->ComponentCount(), 1);
  EXPECT_EQ(dm->ObjTable->ListID, "фп_элементы");
  // The flag stays set after reading, and the text written next says "inherited" for this
  // component again.
  EXPECT_TRUE(dm->ObjTable->ComponentState().Contains(csAncestor));
  EXPECT_EQ(WriteComponentToText(dm.get()),
            "object CompDM: TTestDataModule\r\n"
            "  inherited ObjTable: TTestTable\r\n"
            "    ListID = '\xD1\x84\xD0\xBF_\xD1\x8D\xD0\xBB\xD0\xB5\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B'\r\n"
            "  end\r\n"
            "end\r\n");

  // A root read next to a sibling of the text's name takes a unique one; the same name as its
  // own stays.
  {
    TOwnedPtr<TComponent> owner(New<TComponent>(nullptr));
    auto* sibling = New<TComponent>(owner.get());
    sibling->SetName("ObjDM");
    auto* first = New<TTestDataModule>(owner.get());
    ReadComponentFromText("inherited ObjDM: TComponent end", first);
    // ObjDM is taken by the sibling, so the first free number is added. The next module finds
    // ObjDM and ObjDM_1 taken and becomes ObjDM_2.
    EXPECT_EQ(first->Name(), "ObjDM_1");
    auto* second = New<TTestDataModule>(owner.get());
    ReadComponentFromText("inherited ObjDM: TComponent end", second);
    EXPECT_EQ(second->Name(), "ObjDM_2");
    ReadComponentFromText("inherited ObjDM_2: TComponent end", second);
    // The name in the text is the module's own, so it does not count as taken and no further
    // number is added.
    EXPECT_EQ(second->Name(), "ObjDM_2");
    EXPECT_EQ(sibling->Name(), "ObjDM");
  }

  // A nameless wrapper leaves the name empty (the caller puts its own back).
  ReadComponentFromText("INHERITED TCOMPONENT\r\nInherited ObjTable: TTestTable\r\nActive = True\r\nEND\r\nEND", dm.get());
  EXPECT_EQ(dm->Name(), "");
  // Keywords are accepted in any letter case, and the nested table is still reached although the
  // wrapper has no name of its own.
  EXPECT_TRUE(dm->ObjTable->Active);

  // An inline frame: made through the registry, its children belong to the frame and are found
  // there by "inherited"; references inside it are looked up in the frame.
  TOwnedPtr<TComponent> form(ReadComponentFromText(
      "object F: TTestForm\r\n"
      "  inline Frame1: TTestFrame\r\n"
      "    Caption = 'frame'\r\n"
      "    inherited Button1: TTestControl\r\n"
      "      Caption = 'in frame'\r\n"
      "      Link = Extra\r\n"
      "    end\r\n"
      "    object Extra: TTestControl\r\n"
      "    end\r\n"
      "  end\r\n"
      "end\r\n",
      nullptr));
  auto* frame = As<TTestFrame>(form->FindComponent("Frame1"));
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->ComponentState().Contains(csInline));
  EXPECT_EQ(frame->Button1->Caption, "in frame");
  auto* extra = frame->FindComponent("Extra");
  ASSERT_NE(extra, nullptr);
  // The frame owns Extra, not the form. Were the form the owner, two frames of one class would
  // compete for the same names.
  EXPECT_EQ(extra->Owner(), frame);
  // Extra stands after Button1 in the text, so this reference is also set late, and it has to be
  // looked up in the frame because the form has no component of that name.
  EXPECT_EQ(frame->Button1->Link, extra);
  // The frame is read as part of the form, but its children must still get a single Loaded call.
  EXPECT_EQ(frame->Button1->LoadedCount, 1);
  std::string text = WriteComponentToText(form.get());
  EXPECT_NE(text.find("  inline Frame1: TTestFrame\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    inherited Button1: TTestControl\r\n      Caption = 'in frame'\r\n      Link = Extra\r\n"),
            std::string::npos)
      << text;
}

// A reader that answers placeholders for events, as the script engine does. The placeholders
// outlive the reader (the test keeps them).
struct TPendingReader : TReader {
  QOR_CLASS(TPendingReader, TReader)
  explicit TPendingReader(TStream* s) : TReader(s) {}
  // Both lists belong to the test and must be set before reading, since FindMethod uses them
  // without a check. Events keep the bare address of a placeholder; each one is allocated on its
  // own, so the address holds when the vector grows.
  std::vector<std::unique_ptr<TMethodCode>>* Codes = nullptr;
  std::vector<std::string>* Asked = nullptr;

 protected:
  // Answers every name, so an unknown method is no error with this reader. The returned address
  // becomes the event's code, and the name stored in it is what the writer later prints.
  void* FindMethod(TComponent*, const std::string& MethodName) override {
    Asked->push_back(MethodName);
    auto code = std::make_unique<TMethodCode>();
    code->Name = MethodName;
    Codes->push_back(std::move(code));
    return Codes->back().get();
  }
};

TEST(StreamingReader, EventsGoThroughAReplaceableFindMethod) {
  // Declared before the form and so destroyed after it, which keeps the placeholders alive as long
  // as the form's events point to them.
  std::vector<std::unique_ptr<TMethodCode>> codes;
  std::vector<std::string> asked;
  TReaderFactory make = [&](TStream* s) -> TReader* {
    auto* r = New<TPendingReader>(s);
    r->Codes = &codes;
    r->Asked = &asked;
    return r;
  };
  TOwnedPtr<TTestForm> f(New<TTestForm>(nullptr));
  ReadComponentFromText("object F: TTestForm OnCreate = NotCompiledYet OnClick = FormCreate end", f.get(), make);
  // Names are asked for in the order of the text. FormCreate is a method the form really has, yet
  // the replaced lookup is asked for it too.
  EXPECT_EQ(asked, (std::vector<std::string>{"NotCompiledYet", "FormCreate"}));
  ASSERT_TRUE(f->OnCreate.Assigned());
  EXPECT_EQ(static_cast<const TMethodCode*>(f->OnCreate.Code)->Name, "NotCompiledYet");
  // The event's target is the root seen as a TObject. The cast through TObject matters because
  // comparing as void* compares bare addresses.
  EXPECT_EQ(f->OnCreate.Data, static_cast<void*>(static_cast<TObject*>(f.get())));
  EXPECT_THROW(f->OnCreate(f.get()), EInvalidCast);  // a placeholder is never called
  // Written back under the same names.
  EXPECT_NE(WriteComponentToText(f.get()).find("OnClick = FormCreate\r\n"), std::string::npos);
  EXPECT_NE(WriteComponentToText(f.get()).find("OnCreate = NotCompiledYet\r\n"), std::string::npos);
}

TEST(StreamingReader, DefinePropertiesAcceptsNamesOfInnerObjects) {
  TOwnedPtr<TComponent> c(ReadComponentFromText(
      "object D: TTestDelegating\r\n  Size = 12\r\n  Style = [fsItalic]\r\n  Tag = 3\r\nend", nullptr));
  auto* d = As<TTestDelegating>(c.get());
  EXPECT_EQ(d->Name(), "D");
  // Size and Style are accepted on the outer component but land in its Inner object, while Tag,
  // read after them, still goes to the component itself.
  EXPECT_EQ(d->Inner->Size, 12);
  EXPECT_EQ(d->Inner->Style, TTestFontStyles{fsItalic});
  EXPECT_EQ(d->Tag(), 3);
  try {
    ReadComponentFromText("object D: TTestDelegating\r\n  Size = 12\r\n  Nonsense = 1\r\nend", nullptr);
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("Nonsense"), std::string::npos);
    // A name that neither the component nor its inner object knows must still fail as an ordinary
    // property does, with the name and the line in the message.
    EXPECT_NE(e.Message().find("on line 3"), std::string::npos) << e.Message();
  }
}

TEST(StreamingReader, ReadingErrorsNameTheLineAndLeaveNothingBehind) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"object F: TTestForm\r\n  Caption = 'x'\r\n  Unknown = 1\r\nend", 3},
      {"object F: TTestForm\r\n  object P: TTestControl\r\n    Align = alSideways\r\n  end\r\nend", 3},
      {"object F: TTestForm\r\n\r\n  object P: TNoSuchClass\r\n  end\r\nend", 3},
      {"object F: TTestForm\r\n  Left = 'text'\r\nend", 2},
      {"object F: TTestForm\r\n  Font.Size = 99999999999\r\nend", 2},
      {"object F: TTestForm\r\n  Font.Missing = 1\r\nend", 2},
      {"object F: TTestForm\r\n  OnCreate = NoSuchMethod\r\nend", 2},
      {"object F: TTestForm\r\n  object B: TTestControl\r\n  end\r\n  object B: TTestControl\r\n  end\r\nend", 4},
      {"object F: TTestForm\r\n  inherited Ghost: TTestControl\r\n  end\r\nend", 2},
      {"object F: TTestForm\r\n  Anchors = [akLeft, akNowhere]\r\nend", 2},
      {"object F: TTestForm\r\n  Items = <item Nope = 1 end>\r\nend", 2},
      {"object F: TTestForm\r\n  Lines.Strings = 5\r\nend", 2},
      {"object F: TTestForm\r\n  Link = 5\r\nend", 2},
      {"object F: TList\r\nend", 1},
      {"object F: TTestForm\r\n  Letter = 'ab'\r\nend", 2},
  };
  for (const auto& c : cases) {
    try {
      TComponent* r = ReadComponentFromText(c.text, nullptr);
      r->Free();
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const Exception& e) {
      // An unregistered class may raise an exception of its own type, so either of the two is
      // accepted here.
      EXPECT_TRUE(e.InheritsFrom("EReadError") || e.InheritsFrom("EClassNotFound")) << e.ClassName();
      std::string m = e.Message();
      std::size_t p = m.find("line ");
      ASSERT_NE(p, std::string::npos) << m;
      // "line " is five characters long, so p + 5 points at the digits, and atoi stops at the
      // first character after them.
      EXPECT_EQ(std::atoi(m.c_str() + p + 5), c.line) << c.text << " -> " << m;
    }
  }
  // Read into an existing root, a failure leaves the root usable and not loading.
  TOwnedPtr<TTestForm> f(New<TTestForm>(nullptr));
  EXPECT_THROW(ReadComponentFromText("object F: TTestForm Caption = 'a' Bad = 1 end", f.get()), EReadError);
  EXPECT_FALSE(f->ComponentState().Contains(csLoading));
  // Properties set before the mistake keep their new values; the failed reading does not roll the
  // object back, and the caller still owns it.
  EXPECT_EQ(f->Caption, "a");
}

}  // namespace
}  // namespace qor::test
