/*
 * Checks how short format strings such as "dec=2,sep=1" or "DD.MM.YYYY" become OpenDocument style
 * XML. The tests climb from reading one key, through one section and a set of up to four sections,
 * to date patterns, and then to the style list that stores the XML and hands back a name for it.
 * The last test covers escaping and the final UTF-8 output. Many expectations compare whole
 * strings, so attribute order, blanks inside tags and the CRLF between styles are part of what is
 * fixed here.
 */
#include <gtest/gtest.h>

#include <string>

#include "reports/output/qordalvo_docwriter.h"
#include "reports/output/qordalvo_numformat.h"
#include "reports/output/qordalvo_styles.h"

namespace qor {
namespace {

// Turns the library's string into a std::string that can be compared with the plain literals
// below.
std::string U(DView d) { return FromDStr(d); }

// The name is matched without regard to case, one character after it is skipped, and the value
// runs to the next comma. In "textBefore=decimal,dec=1" the first "dec" is the start of "decimal":
// the "i" is skipped and "mal" is left.
TEST(NumberFormat, ReadFormatKeyTakesTheValueAfterTheName) {
  struct Case {
    const char* text;
    const char* key;
    bool trim;
    const char* value;
  } cases[] = {
      {"dec=2,sep=1", "dec", true, "2"},
      {"dec=2,sep=1", "SEP", true, "1"},
      {"DEC= 2 ,sep=1", "dec", true, "2"},
      {"textBefore= a ,dec=1", "textbefore", false, " a "},  // untrimmed
      {"dec=2", "sep", true, ""},
      {"dec", "dec", true, ""},                    // nothing after the name
      {"dec:3", "dec", true, "3"},                 // the character after the name is skipped unseen
      {"textBefore=decimal,dec=1", "dec", true, "mal"},  // found inside another key's value
  };
  for (const Case& c : cases) EXPECT_EQ(U(ReadFormatKey(c.text, c.key, c.trim)), c.value) << c.text << " / " << c.key;
}

// A section with dec, sep or leadZero gets explicit decimal places, 0 if dec is absent; one with
// only a colour or texts gets the plain number. num=0 drops the number element and leaves the
// text. A numeric colour keeps red in its lowest byte, so 255 becomes #FF0000.
TEST(NumberFormat, SectionsGiveNumberStylesAndTheMainTextStyle) {
  struct Case {
    const char* section;
    const char* content;
  } cases[] = {
      {"dec=2,sep=1",
       "<number:number number:min-integer-digits=\"1\" number:decimal-places=\"2\" loext:min-decimal-places=\"2\" "
       "number:grouping=\"true\"/>"},
      // dec alone with leadZero 1: no grouping; leadZero 2 without dec: no decimals.
      {"dec=3", "<number:number number:min-integer-digits=\"1\" number:decimal-places=\"3\" loext:min-decimal-places=\"3\"/>"},
      {"leadZero=2",
       "<number:number number:min-integer-digits=\"2\" number:decimal-places=\"0\" loext:min-decimal-places=\"0\"/>"},
      {"sep=0", "<number:number number:min-integer-digits=\"1\" number:decimal-places=\"0\" loext:min-decimal-places=\"0\"/>"},
      {"num=0,textBefore=n/a", "<number:text>n/a</number:text>"},
      {"color=Red,textBefore=<&>,textAfter= \"q\"",
       "<style:text-properties fo:color=\"#FF0000\"/><number:text>&lt;&amp;&gt;</number:text>"
       "<number:number number:min-integer-digits=\"1\"/><number:text> &quot;q&quot;</number:text>"},
      {"color=255", "<style:text-properties fo:color=\"#FF0000\"/><number:number number:min-integer-digits=\"1\"/>"},
  };
  // With the fourth argument false the content comes back bare, so the name "x" appears nowhere in
  // the results.
  for (const Case& c : cases) EXPECT_EQ(U(FormatNumberSection(c.section, "x", "number", false, false)), c.content) << c.section;

  // An empty section gives nothing when bare, but a plain number when wrapped in a named style.
  EXPECT_EQ(U(FormatNumberSection("", "x", "number", false, true)), "");
  EXPECT_EQ(U(FormatNumberSection("", "xZ", "number", true, true)),
            "<number:number-style style:name=\"xZ\"><number:number number:min-integer-digits=\"1\"/></number:number-style>");
}

TEST(NumberFormat, OneToFourSections) {
  const std::string num2 =
      "<number:number number:min-integer-digits=\"1\" number:decimal-places=\"2\" loext:min-decimal-places=\"2\" "
      "number:grouping=\"true\"/>";
  const std::string plain = "<number:number number:min-integer-digits=\"1\"/>";
  // One section: negatives get the positive look with a minus, zero a plain number, texts show.
  EXPECT_EQ(U(FormatNumberSections("cf4", "dec=2,sep=1")),
            "<number:number-style style:name=\"cf4P\">" + num2 + "</number:number-style>\r\n" +
                "<number:number-style style:name=\"cf4N\"><number:text>-</number:text>" + num2 +
                "</number:number-style>\r\n" + "<number:number-style style:name=\"cf4Z\">" + plain +
                "</number:number-style>\r\n" + "<number:text-style style:name=\"cf4\"><number:text-content/>\r\n" +
                "<style:map style:condition=\"value()&gt;0\" style:apply-style-name=\"cf4P\"/>\r\n" +
                "<style:map style:condition=\"value()&lt;0\" style:apply-style-name=\"cf4N\"/>\r\n" +
                "<style:map style:condition=\"value()=0\" style:apply-style-name=\"cf4Z\"/></number:text-style>");
  // Four sections, "\|" a bar of the text; the text section's texts stand around the value.
  const std::string four = U(FormatNumberSections("f", "dec=1|color=Red,dec=1|num=0,textBefore=nil|textBefore=[,textAfter=\\|]"));
  // Sections are split at the bars in the order positive, negative, zero, text, so the red second
  // one becomes fN.
  EXPECT_NE(four.find("<number:number-style style:name=\"fN\"><style:text-properties fo:color=\"#FF0000\"/>"), std::string::npos);
  EXPECT_NE(four.find("<number:number-style style:name=\"fZ\"><number:text>nil</number:text></number:number-style>"),
            std::string::npos);
  EXPECT_NE(four.find("<number:text-style style:name=\"f\"><number:text>[</number:text><number:text-content/>"
                      "<number:text>|]</number:text>\r\n<style:map"),
            std::string::npos);
  // An empty positive section: no positive style and no map to it; negatives fall to the main style.
  const std::string zeroOnly = U(FormatNumberSections("z", "||dec=1"));
  // The closing quote in the search matches both a style's own name and a map's reference to it,
  // so one search rules out both.
  EXPECT_EQ(zeroOnly.find("zP\""), std::string::npos);
  EXPECT_EQ(zeroOnly.find("zN\""), std::string::npos);
  EXPECT_NE(zeroOnly.find("value()=0"), std::string::npos);
}

// The length of a letter run picks the form: D is short and DD long, MMM is a textual month and
// MMMM its long form. Minutes are n, which leaves M to the month. Neighbouring literal pieces
// merge into one text element, as the blank and the quoted part do in the second case, and a
// doubled quote inside quotes gives one apostrophe.
TEST(NumberFormat, DatePatterns) {
  struct Case {
    const char* pattern;
    const char* xml;
  } cases[] = {
      {"DD.MM.YYYY",
       "<number:day number:style=\"long\" /><number:text>.</number:text><number:month number:style=\"long\" />"
       "<number:text>.</number:text><number:year number:style=\"long\" />"},
      {"D MMMM YYYY 'г. Day'",
       "<number:day /><number:text> </number:text><number:month number:style=\"long\" number:textual=\"true\" />"
       "<number:text> </number:text><number:year number:style=\"long\" /><number:text> г. Day</number:text>"},
      {"MMM YY", "<number:month number:textual=\"true\" /><number:text> </number:text><number:year />"},
      {"M", "<number:month />"},
      {"hh:nn:ss", "<number:hours number:style=\"long\" /><number:text>:</number:text><number:minutes number:style=\"long\" />"
                   "<number:text>:</number:text><number:seconds number:style=\"long\" />"},
      {"h'h'", "<number:hours /><number:text>h</number:text>"},  // letters in quotes stay text
      {"'it''s' <D>", "<number:text>it's &lt;</number:text><number:day /><number:text>&gt;</number:text>"},
      {"'open", "<number:text>open</number:text>"},  // an unclosed quote runs to the end
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(U(DatePatternToXml(ToDStr(c.pattern))), c.xml) << c.pattern;
}

// A new style is named "cf" plus its position in the list. The name also stands inside the stored
// XML, so the lookup must not depend on it: at the second date call two styles exist and the next
// name would be cf2, yet cf1 is returned.
TEST(NumberFormat, StylesAreRegisteredOnceByTheirText) {
  TAutoFree<TRepStyles> styles(New<TRepStyles>(rtFlatODS));
  DStr a, b, c, d, e;
  MakeFloatStyle(styles.get(), "dec=2,sep=1", a);
  MakeFloatStyle(styles.get(), "dec=2,sep=1", b);
  MakeDateStyle(styles.get(), "DD.MM.YYYY", c);
  MakeDateStyle(styles.get(), "DD.MM.YYYY", d);
  MakeFloatStyle(styles.get(), "", e);
  EXPECT_EQ(a, "cf0");
  EXPECT_EQ(b, "cf0");
  EXPECT_EQ(c, "cf1");
  EXPECT_EQ(d, "cf1");
  EXPECT_EQ(e, "");
  // Five calls leave two entries, since repeats are reused and the empty format adds nothing.
  ASSERT_EQ(styles->Count(), 2);
  EXPECT_EQ(U(styles->GetItem(1)->Text),
            "<number:date-style style:name=\"cf1\"><number:day number:style=\"long\" /><number:text>.</number:text>"
            "<number:month number:style=\"long\" /><number:text>.</number:text><number:year number:style=\"long\" />"
            "</number:date-style>");
  // The same style under another list position is still the same style.
  MakeDateStyle(styles.get(), "YYYY", c);
  MakeFloatStyle(styles.get(), "dec=1", d);
  EXPECT_EQ(c, "cf2");
  EXPECT_EQ(d, "cf3");
  // The sign variants and the main style share one list entry, so a number format uses up a single
  // position.
  EXPECT_NE(U(styles->GetItem(3)->Text).find("style:name=\"cf3P\""), std::string::npos);

  // XML: the given name; the same name and text once, another name again.
  EXPECT_EQ(RegisterXmlStyle(styles.get(), "my,<number:number-style style:name=\"my\"/>"), "my");
  EXPECT_EQ(RegisterXmlStyle(styles.get(), "my,<number:number-style style:name=\"my\"/>"), "my");
  EXPECT_EQ(styles->Count(), 5);
  // Without a comma there is no name to return, but the text is still added as an entry.
  EXPECT_EQ(RegisterXmlStyle(styles.get(), "no comma"), "");
  EXPECT_EQ(styles->Count(), 6);
  EXPECT_EQ(styles->GetItem(5)->Text, "no comma");
}

// Markup text keeps its entities and a lone ">"; only the ">" closing "]]>" is escaped, because
// XML forbids that sequence in character data.
TEST(NumberFormat, XmlTextsAreEscapedAndTheDocumentTurnsIntoUtf8Once) {
  DStr out;
  AppendMarkupText(out, "a]]>b &amp; c>");
  EXPECT_EQ(out, "a]]&gt;b &amp; c>");
  DStr utf8;
  // Control characters that XML 1.0 does not allow, here 0x01 and 0x0B, are dropped, while tab, CR
  // and LF stay. The result is compared byte by byte from the buffer, not through U, as it is
  // already UTF-8.
  AppendUtf8ForXml(utf8, ToDStr("Ёё№«»—€ a\tb\x01\x0b\r\n"));
  EXPECT_EQ(std::string(utf8.data(), utf8.size()), "Ёё№«»—€ a\tb\r\n");
}

}  // namespace
}  // namespace qor
