/*
 * Tests the writing of components as form text and the reading of that text back into a component
 * that already exists. ComponentToText and TextToComponent mirror each other, and the stream form
 * must yield the same text. An inner object that is no component itself is carried inside its
 * owner's text by FilerProcessProperties. Faulty text has to raise an error that names the
 * trouble.
 */
#include <gtest/gtest.h>

#include "core/qorsys.h"
#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"
#include "tests/core/fixtures.h"
#include "tests/testing/errors.h"

namespace qor::test {
namespace {

TEST(ComponentText, WrittenAsFormTextAndReadBackIntoAnExistingComponent) {
  EXPECT_EQ(ComponentToText(nullptr), "");
  auto* host = New<TPropHost>(nullptr);
  host->SetName("Host");
  host->Count = 5;
  host->Caption = "Привет, 'мир'";
  host->Kind = ckBlue;
  const std::string text = ComponentToText(host);
  EXPECT_TRUE(StartsText("object Host: TPropHost\r\n", text)) << text;
  EXPECT_NE(text.find("  Count = 5\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Kind = ckBlue\r\n"), std::string::npos) << text;

  // Into a stream at its position; nothing for nil.
  auto* stream = New<TStringStream>("ab");
  // Writing begins at the current position, so the move to the end keeps "ab" in front of the new
  // text.
  stream->Seek(0, soEnd);
  ComponentToTextStream(host, stream);
  ComponentToTextStream(nullptr, stream);
  ComponentToTextStream(host, nullptr);
  EXPECT_EQ(stream->DataString(), "ab" + text);
  stream->Free();

  auto* copy = New<TPropHost>(nullptr);
  TextToComponent(text, copy);
  EXPECT_EQ(copy->Name(), "Host");
  EXPECT_EQ(copy->Count, 5);
  // The quotes inside the caption have to survive the quoting of form text in both directions.
  EXPECT_EQ(copy->Caption, "Привет, 'мир'");
  EXPECT_EQ(copy->Kind, ckBlue);
  host->Free();
  copy->Free();
}

TEST(ComponentText, BadTextAndMissingComponentRaiseClearErrors) {
  auto* host = New<TPropHost>(nullptr);
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"object Host: TPropHost\r\n  Count = \r\nend\r\n", "line"},
      {"object Host: TPropHost\r\n  Missing = 1\r\nend\r\n", "Missing"},
      {"object Host: TPropHost\r\n  Kind = ckPurple\r\nend\r\n", "ckPurple"},
      {"", ""},
  };
  for (const Case& c : cases) {
    try {
      TextToComponent(c.text, host);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const Exception& e) {
      // Only a telling part of the message is compared: the word "line", the unknown property or
      // the unknown enum value.
      EXPECT_NE(e.Message().find(c.fragment), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(ErrorOf<EInvalidArgument>([&] { TextToComponent("object A: TPropHost\r\nend\r\n", nullptr); }),
            "TextToComponent: no component to read the text into");
  host->Free();
}

TEST(FilerHelpers, AnInnerObjectTravelsInsideItsOwnersStream) {
  auto* outer = New<TOuterComp>(nullptr);
  outer->SetName("Outer");
  outer->Count = 2;
  const std::string plain = ComponentToText(outer);
  // An inner object still at its defaults is left out entirely, so the owner's text does not
  // mention it.
  EXPECT_EQ(plain.find("Inner"), std::string::npos) << plain;  // nothing to store
  outer->Inner->Width = 120;
  outer->Inner->Title = "Заголовок";
  const std::string text = ComponentToText(outer);
  // The inner object is written in the notation of a collection with a single item, which the
  // reader has to accept for the same property.
  EXPECT_NE(text.find("  Inner = <\r\n    item\r\n      Width = 120\r\n"), std::string::npos) << text;

  auto* copy = New<TOuterComp>(nullptr);
  TextToComponent(text, copy);
  EXPECT_EQ(copy->Count, 2);
  EXPECT_EQ(copy->Inner->Width, 120);
  EXPECT_EQ(copy->Inner->Title, "Заголовок");

  // The reader names an inner property it does not know.
  std::string bad = text;
  // With no flags only the first "Width" is replaced, here the property name within the item. The
  // error must name the inner class, not the owner.
  bad = StringReplace(bad, "Width", "Depth", 0);
  EXPECT_EQ(ErrorOf<EReadError>([&] { TextToComponent(bad, copy); }), "Property Depth of TInnerOpts does not exist");

  // Another filer is left alone.
  FilerProcessProperties(nullptr, outer->Inner);
  outer->Free();
  copy->Free();
}

}  // namespace
}  // namespace qor::test
