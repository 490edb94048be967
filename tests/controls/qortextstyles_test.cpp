/*
 * Checks how text formats tell assigned values from defaults, what they report as stored, whom
 * they notify of a change, and how a bevel sets the four border pens. The format tests build their
 * own collection under TAutoFree, so they share no formats. The style tests read the global
 * TextStyles container instead, which must exist by then; the test that adds a style to it frees
 * the style again. The expected colours of bevels are worked out with LighterColor and
 * DarkerColor, and those of the standard styles come from the same table that StandardStyles
 * returns.
 */
#include <gtest/gtest.h>

#include "controls/qortextstyles.h"
#include "core/qorsys.h"
#include "platform/classes/registry.h"
#include "script/qorlib99.h"

namespace qor {
namespace {

// Counts OnChange calls and remembers the last sender.
class TChangeCounter : public TObject {
  QOR_CLASS(TChangeCounter, TObject)
  int Count = 0;
  TObject* LastSender = nullptr;
  void Changed(TObject* Sender) {
    ++Count;
    LastSender = Sender;
  }
  TNotifyEvent Event() { return BindNotify<&TChangeCounter::Changed>(this); }
};

// A collection that records which item changes it hears of.
class TRecordingFormats : public TTextFormats {
  QOR_CLASS(TRecordingFormats, TTextFormats)
  TRecordingFormats() = default;
  int ItemUpdates = 0;
  int AllUpdates = 0;

 protected:
  // A null Item means the collection as a whole changed, so it goes to AllUpdates; an update
  // naming one item goes to ItemUpdates. The tests use the split to see how widely a change was
  // announced.
  void Update(TCollectionItem* Item) override { (Item ? ItemUpdates : AllUpdates)++; }
};

TEST(TextFormat, NewFormatDefaults) {
  TAutoFree<TTextFormats> c(New<TTextFormats>());
  auto* f = static_cast<TTextFormat*>(c->Add());
  EXPECT_EQ(f->Alignment(), taLeftJustify);
  EXPECT_EQ(f->Layout(), tlBottom);
  EXPECT_EQ(f->Color(), clBtnFace);
  EXPECT_TRUE(f->AssignedValues().Empty());
  EXPECT_EQ(f->Bevel(), bvNone);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f->Pen(i)->Style(), psClear);
  EXPECT_FALSE(f->HasStoredValues());
  // The collection holds one item, so 1 is just past the end. Both bad positions give null and do
  // not raise.
  EXPECT_EQ(c->GetItem(1), nullptr);
  EXPECT_EQ(c->GetItem(-1), nullptr);
}

TEST(TextFormat, ChangeNotifications) {
  TAutoFree<TTextFormats> c(New<TTextFormats>());
  auto* f = static_cast<TTextFormat*>(c->Add());
  TAutoFree<TChangeCounter> n(New<TChangeCounter>());
  f->OnChange = n->Event();

  f->SetColor(clBtnFace);  // equal to the default, still assigned, silent
  EXPECT_TRUE(f->AssignedValues().Contains(fvColor));
  EXPECT_FALSE(f->IsColorStored());
  EXPECT_EQ(n->Count, 0);

  f->SetAlignment(taRightJustify);
  // Setting the same value again is silent, so the count below stays at 1.
  f->SetAlignment(taRightJustify);
  EXPECT_EQ(n->Count, 1);
  EXPECT_EQ(n->LastSender, f);
  f->SetLayout(tlCenter);
  EXPECT_EQ(n->Count, 2);
  // Going back from right to left is still a change and raises the count from 2 to 3, which is why
  // the font change below is expected to bring it to 4.
  f->SetAlignment(taLeftJustify);  // assigned, equal to the default: not stored
  EXPECT_FALSE(f->IsAlignmentStored());

  f->Font()->SetSize(f->Font()->Size() + 3);
  EXPECT_EQ(n->Count, 4);
  // For a font or pen change the sender is that font or pen, not the format, so a handler may not
  // assume it receives a TTextFormat.
  EXPECT_EQ(n->LastSender, f->Font());
  EXPECT_TRUE(f->AssignedValues().Contains(fvFont));
  // Pen 2 is the right border. Touching it marks fvRight alone as assigned, and the left side
  // stays unassigned.
  f->Pen(2)->SetColor(clRed);
  EXPECT_EQ(n->LastSender, f->Pen(2));
  EXPECT_TRUE(f->AssignedValues().Contains(fvRight));
  EXPECT_FALSE(f->AssignedValues().Contains(fvLeft));
  EXPECT_TRUE(f->IsRightStored());
}

TEST(TextFormat, OwnerFormatDefaultsAndNotification) {
  TAutoFree<TRecordingFormats> c(New<TRecordingFormats>());
  auto* owner = static_cast<TTextFormat*>(c->Add());
  // The second argument is the format that f falls back on: as long as f has no colour or layout
  // of its own, it reads the owner's current ones.
  auto* f = New<TTextFormat>(c.get(), owner);
  owner->SetColor(clRed);
  owner->SetLayout(tlTop);
  EXPECT_EQ(f->Color(), clRed);
  EXPECT_EQ(f->Layout(), tlTop);

  // An assigned colour equal to the owner's no longer follows it.
  f->SetColor(clRed);
  // Stored means assigned and different from the present default, and here the default is the
  // owner's colour. Red against a red owner is not stored; once the owner turns blue the same red
  // is, with no further call on f.
  EXPECT_FALSE(f->IsColorStored());
  owner->SetColor(clBlue);
  EXPECT_EQ(f->Color(), clRed);
  EXPECT_TRUE(f->IsColorStored());

  // The setters above have already raised the counters, so they start again from zero here.
  c->ItemUpdates = c->AllUpdates = 0;
  f->SetAlignment(taCenter);
  EXPECT_EQ(c->ItemUpdates, 1);  // the owner item changed
  f->Font()->SetStyle({fsBold});
  EXPECT_EQ(c->AllUpdates, 1);   // a font change reaches all items

  // Freeing the owner leaves the format on its own defaults.
  owner->Free();
  EXPECT_EQ(f->OwnerFormat(), nullptr);
  // f had shown the owner's tlTop without assigning it, so with the owner gone it drops to the
  // built-in tlBottom. Its red colour was assigned and would stay until RestoreDefaults.
  EXPECT_EQ(f->Layout(), tlBottom);
  f->RestoreDefaults();
  EXPECT_EQ(f->Color(), clBtnFace);
}

TEST(TextFormat, RestoreDefaultsTakesTheFontSourceFont) {
  TAutoFree<TRecordingFormats> c(New<TRecordingFormats>());
  auto* owner = static_cast<TTextFormat*>(c->Add());
  owner->Font()->SetName("Owner Sans");
  auto* f = New<TTextFormat>(c.get(), owner);
  EXPECT_EQ(f->Font()->Name(), "Owner Sans");
  // The owner's font is taken over at creation without counting as an assigned value.
  EXPECT_FALSE(f->AssignedValues().Contains(fvFont));
  f->Font()->SetName("Other");
  f->SetAlignment(taCenter);
  c->ItemUpdates = c->AllUpdates = 0;
  f->RestoreDefaults();
  EXPECT_EQ(f->Font()->Name(), "Owner Sans");
  EXPECT_TRUE(f->AssignedValues().Empty());
  EXPECT_EQ(f->Alignment(), taLeftJustify);
  // Both the font and the alignment are reset, yet the collection hears of one general change and
  // no item change.
  EXPECT_EQ(c->AllUpdates, 1);
  EXPECT_EQ(c->ItemUpdates, 0);
}

TEST(TextFormat, AssignFormatCopiesOnlyAssignedValues) {
  TAutoFree<TTextFormats> c(New<TTextFormats>());
  auto* src = static_cast<TTextFormat*>(c->Add());
  auto* dst = static_cast<TTextFormat*>(c->Add());
  dst->SetAlignment(taRightJustify);
  dst->SetColor(clRed);
  dst->AssignFormat(src);  // nothing assigned: nothing changes
  EXPECT_EQ(dst->Alignment(), taRightJustify);
  EXPECT_EQ(dst->Color(), clRed);
  EXPECT_EQ(dst->AssignedValues(), (TFormatValues{fvAlignment, fvColor}));

  src->SetLayout(tlCenter);
  src->SetBevel(bvLowered);
  dst->Assign(src);
  EXPECT_EQ(dst->Layout(), tlCenter);
  EXPECT_EQ(dst->Alignment(), taRightJustify);
  EXPECT_EQ(dst->Bevel(), bvLowered);
  // src assigned no colour, so its pens are shaded from its default, whereas dst has red. The
  // expected pens are those of src, not shades of red.
  EXPECT_EQ(dst->Left()->Color(), src->Left()->Color());
  EXPECT_EQ(dst->Bottom()->Color(), src->Bottom()->Color());

  TAutoFree<TPen> pen(New<TPen>());
  try {
    // An object of an unrelated class is refused with an error naming both classes, source first.
    dst->Assign(pen.get());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPen to a TTextFormat");
  }
}

TEST(TextFormat, BevelPens) {
  struct Case {
    TGraphicsBevelCut Bevel;
    TColor Color;
    bool LightTopLeft;
  };
  const Case cases[] = {
      {bvRaised, 0xE1FFFF, true},
      {bvSpace, 0xE1FFFF, true},
      {bvLowered, 0xE1FFFF, false},
      // A system colour is resolved through the theme, not read as its low bytes.
      {bvRaised, clBtnFace, true},
  };
  for (const Case& k : cases) {
    TAutoFree<TTextFormats> c(New<TTextFormats>());
    auto* f = static_cast<TTextFormat*>(c->Add());
    f->SetColor(k.Color);
    f->SetBevel(k.Bevel);
    TColor light = TColor(LighterColor(ColorToRGB(k.Color)));
    TColor dark = TColor(DarkerColor(ColorToRGB(k.Color)));
    // If the two shades were equal, the checks below could not tell a raised bevel from a lowered
    // one.
    EXPECT_NE(light, dark);
    // For bvLowered the sides swap: left and top take the dark shade, right and bottom the light
    // one.
    TColor tl = k.LightTopLeft ? light : dark, br = k.LightTopLeft ? dark : light;
    EXPECT_EQ(f->Left()->Color(), tl) << k.Bevel;
    EXPECT_EQ(f->Top()->Color(), tl);
    EXPECT_EQ(f->Right()->Color(), br);
    EXPECT_EQ(f->Bottom()->Color(), br);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f->Pen(i)->Style(), psSolid);
      EXPECT_EQ(f->Pen(i)->Mode(), pmCopy);
      // The cast relies on the first four TFormatValue members standing in the same order as the
      // pens.
      EXPECT_TRUE(f->AssignedValues().Contains(TFormatValue(i)));
    }
    // Pens of a bevel are not stored: the bevel makes them again.
    EXPECT_FALSE(f->IsLeftStored());
    // Something may be stored only if the colour is. With clBtnFace the colour equals the default,
    // so nothing at all may be stored, though bevel and pens are set.
    EXPECT_FALSE(f->HasStoredValues() && !f->IsColorStored());
  }
  // clBtnFace as the theme gives it: the pens must not come out near-black.
  TAutoFree<TTextFormats> c(New<TTextFormats>());
  auto* f = static_cast<TTextFormat*>(c->Add());
  // Sets the bevel with a shading colour given directly, without SetColor.
  f->SetBevelColor(bvRaised, clBtnFace);
  TColor face = ColorToRGB(clBtnFace);
  EXPECT_EQ(f->Left()->Color(), TColor(LighterColor(face)));
  EXPECT_GT(f->Right()->Color() & 0xFF, 0x20);
  // Dropping the bevel takes its pens back to psClear, the state of a new format.
  f->SetBevel(bvNone);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f->Pen(i)->Style(), psClear);
}

TEST(TextFormat, SameFormatComparesFourValues) {
  TAutoFree<TTextFormats> c(New<TTextFormats>());
  auto* a = static_cast<TTextFormat*>(c->Add());
  auto* b = static_cast<TTextFormat*>(c->Add());
  b->Font()->SetName("Different");  // not compared
  // The bevel and its pens are not compared either, so the two formats still count as the same.
  b->SetBevel(bvRaised);
  EXPECT_TRUE(TTextFormat::SameFormat(a, b));
  b->Font()->SetColor(clRed);
  EXPECT_FALSE(TTextFormat::SameFormat(a, b));
}

TEST(TextStyles, StandardTable) {
  int n = 0;
  const TStandardStyle* table = StandardStyles(n);
  ASSERT_EQ(n, 34);
  ASSERT_NE(TextStyles, nullptr);
  // At least 34, since other code may add styles after the standard ones.
  EXPECT_EQ(TextStyles->ComponentCount() >= 34, true);
  for (int i = 0; i < n; ++i) {
    const TStandardStyle& row = table[i];
    SCOPED_TRACE(row.Name);
    TTextStyle* s = TextStyles->FindStyle(row.Name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(TextStyles->Components(i), s);  // table order
    TTextFormat* f = s->Format();
    // A row with CopyOf is checked against the row it names, found by a search through the table.
    // Only one step is followed, so the named row must hold its values itself.
    const TStandardStyle& src = row.CopyOf ? *[&] {
      for (int j = 0; j < n; ++j)
        if (std::string(table[j].Name) == row.CopyOf) return &table[j];
      return &row;
    }() : row;
    EXPECT_EQ(f->Color(), src.HasColor ? src.Color : clBtnFace);
    EXPECT_EQ(f->AssignedValues().Contains(fvColor), src.HasColor);
    EXPECT_EQ(f->Font()->Color(), src.FontColor);
    EXPECT_EQ(f->Font()->Style(), src.FontStyle);
    EXPECT_TRUE(f->AssignedValues().Contains(fvFont));
    // 0 means no borders, 1 solid pens in pmNop mode without a bevel, and other values a raised
    // bevel.
    switch (src.Borders) {
      case 0:
        EXPECT_EQ(f->Bevel(), bvNone);
        EXPECT_FALSE(f->AssignedValues().Contains(fvLeft));
        break;
      case 1:
        EXPECT_EQ(f->Bevel(), bvNone);
        for (int p = 0; p < 4; ++p) {
          EXPECT_EQ(f->Pen(p)->Mode(), pmNop);
          EXPECT_EQ(f->Pen(p)->Style(), psSolid);
          EXPECT_TRUE(f->AssignedValues().Contains(TFormatValue(p)));
        }
        break;
      default:
        EXPECT_EQ(f->Bevel(), bvRaised);
        // The shade is taken from src.Color without ColorToRGB, so a row with a bevel needs a
        // plain colour here; a system colour would have to be resolved first, as in BevelPens.
        EXPECT_EQ(f->Left()->Color(), TColor(LighterColor(src.Color)));
        EXPECT_EQ(f->Bottom()->Color(), TColor(DarkerColor(src.Color)));
        for (int p = 0; p < 4; ++p) EXPECT_EQ(f->Pen(p)->Mode(), pmCopy);
        break;
    }
  }
}

TEST(TextStyles, FindStyleAndFields) {
  EXPECT_EQ(TextStyles->FindStyle("treeS1"), TextStyles->FindStyle("TreeS1"));
  // Two failed lookups would also compare equal above, so this shows that the style was really
  // found.
  EXPECT_NE(TextStyles->FindStyle("TreeS1"), nullptr);
  EXPECT_EQ(TextStyles->FindStyle(""), nullptr);
  EXPECT_EQ(TextStyles->FindStyle("NoSuchStyle"), nullptr);
  EXPECT_EQ(TextStyles->BaseFormat, TextStyles->FindStyle("BaseFormat"));
  TTextStyle* fields[] = {TextStyles->FixedFormat,     TextStyles->SumFixedFormat,  TextStyles->BaseFormat,
                          TextStyles->SunkFormat,      TextStyles->HighlightFormat, TextStyles->GroupFormat,
                          TextStyles->GroupFixedFormat, TextStyles->SunkFixedFormat, TextStyles->AltBaseFormat,
                          TextStyles->AltFixedFormat,  TextStyles->AltSunkFormat,   TextStyles->AltHighlightFormat};
  for (TTextStyle* s : fields) EXPECT_NE(s, nullptr);
  TTextStyle* abf = TextStyles->FindStyle("ABF");
  // ABF is a style object of its own that merely looks like AltBaseFormat.
  EXPECT_NE(abf, TextStyles->AltBaseFormat);
  EXPECT_TRUE(TTextFormat::SameFormat(abf->Format(), TextStyles->AltBaseFormat->Format()));
  EXPECT_EQ(FindGlobalComponent("TEXTSTYLES"), TextStyles);
  EXPECT_EQ(FindGlobalComponent("textstyles"), TextStyles);
}

// Scripts and stored forms of an opened object reach the styles through the application's resolver.
TEST(TextStyles, TheApplicationResolvesTheirGlobalName) {
  auto* root = New<TQORRoot>(QORApp());
  EXPECT_EQ(ResolveGlobalName("TEXTSTYLES"), TextStyles);
  EXPECT_EQ(ResolveGlobalName("textStyles"), TextStyles);
  root->Free();
}

TEST(TextStyles, ScriptMadeStyleJoinsTheContainerWhateverTheOwner) {
  TAutoFree<TComponent> other(New<TComponent>(nullptr));
  auto* s = New<TTextStyle>(other.get());
  // The owner passed in is set aside for TextStyles, so freeing other does not free the style and
  // the test has to do it.
  EXPECT_EQ(s->Owner(), TextStyles);
  s->SetName("MyTestStyle");
  EXPECT_EQ(TextStyles->FindStyle("myteststyle"), s);
  EXPECT_EQ(TextStyles->FindStyle("MYTESTSTYLE"), s);
  s->Free();
  EXPECT_EQ(TextStyles->FindStyle("MyTestStyle"), nullptr);
}

}  // namespace
}  // namespace qor
