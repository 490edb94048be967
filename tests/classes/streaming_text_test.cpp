// Form text <-> binary component stream: the classic byte layout, accepted spellings, canonical
// output, errors with their line, resource headers and damaged streams.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/classes/filer.h"
#include "platform/classes/formtext.h"
#include "platform/classes/streams.h"

namespace qor {
namespace {

// The loop variable is unsigned so that bytes from 80 up give an index of 0 to 15: FE becomes 14
// and 14. With a signed char the shift could give a negative index.
std::string Hex(std::string_view s) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The bytes after the header of "object A: TB" and the property name "X": one value.
std::string ValueBytes(const std::string& value) {
  std::string bin = ObjectTextToBinary("object A: TB X = " + value + " end");
  // The length is given because a literal with zero bytes would otherwise be cut at the first one.
  // The literal is split before A because A is a hex digit and would be read as part of \x01. The
  // 11 bytes are 4 of signature, 3 of class, 2 of object name and 2 of property name.
  const std::string head = std::string("TPF0\x02TB\x01" "A\x01X", 11);
  EXPECT_EQ(bin.substr(0, head.size()), head);
  // The first zero ends the property list and the second ends the list of child objects, so what
  // lies between head and these two is the value alone.
  EXPECT_EQ(bin.substr(bin.size() - 2), std::string("\0\0", 2));
  return Hex(bin.substr(head.size(), bin.size() - head.size() - 2));
}

// An integer takes the smallest width that holds it: 1 in one byte, 300 in two (2C 01, low byte
// first), 70000 in four, 5000000000 in eight. Strings choose by spelling: plain ASCII gets tag 06,
// a quoted non-ASCII letter goes out as UTF-8 under 14, and a # code above 127 as UTF-16 under 12.
// The length under 14 counts bytes and under 12 characters, so ф has length 2 in one and 1 in the
// other.
TEST(StreamingText, ValuesUseTheClassicTags) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"1", "02 01"},
      {"-2", "02 FE"},
      {"300", "03 2C 01"},
      {"70000", "04 70 11 01 00"},
      {"5000000000", "13 00 F2 05 2A 01 00 00 00"},
      {"$FFFFFFFFFFFFFFFF", "16 FF FF FF FF FF FF FF FF"},
      {"$10", "02 10"},
      {"1.5", "05 00 00 00 00 00 00 00 C0 FF 3F"},
      {"1s", "0F 00 00 80 3F"},
      {"15000c", "10 98 3A 00 00 00 00 00 00"},
      {"2d", "11 00 00 00 00 00 00 00 40"},
      {"'ab'", "06 02 61 62"},
      {"'it''s'", "06 04 69 74 27 73"},
      {"#13#10", "06 02 0D 0A"},
      {"#1092", "12 01 00 00 00 44 04"},
      {"#$444", "12 01 00 00 00 44 04"},
      {"'\xD1\x84'", "14 02 00 00 00 D1 84"},
      {"'a' + 'b'", "06 02 61 62"},
      {"Foo", "07 03 46 6F 6F"},
      {"Font.Name", "07 09 46 6F 6E 74 2E 4E 61 6D 65"},
      {"True", "09"},
      {"false", "08"},
      {"nil", "0D"},
      {"Null", "00"},
      {"[a, bc]", "0B 01 61 02 62 63 00"},
      {"[]", "0B 00"},
      {"{AB 0c}", "0A 02 00 00 00 AB 0C"},
      {"( 1 'x' )", "01 02 01 06 01 78 00"},
      {"<item X = 1 end item [3] end>", "0E 01 01 58 02 01 00 02 03 01 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueBytes(c.text), c.bytes) << c.text;
  // A string past 255 bytes is a long string.
  std::string bin = ObjectTextToBinary("object A: TB X = '" + std::string(300, 'z') + "' end");
  // Offset 11 is where the value starts. Tag 0C is followed by a four-byte length, and 300 is 2C
  // 01 00 00; the one-byte length of tag 06 could not hold it.
  EXPECT_EQ(Hex(bin.substr(11, 5)), "0C 2C 01 00 00");
}

TEST(StreamingText, HeaderFlagsAndNesting) {
  std::string bin = ObjectTextToBinary("inherited A: TB [3]\r\n  inline F: TF\r\n  end\r\n  object TC\r\n  end\r\nend\r\n");
  // A flags byte stands before the class name only when needed: F3 is inherited (1) plus position
  // (2), and the position follows as the value 02 03; F4 is inline. The plain TC has no flags byte
  // and an empty name, written as a zero length.
  EXPECT_EQ(Hex(bin), Hex(std::string("TPF0\xF3\x02\x03\x02TB\x01" "A\x00"
                                      "\xF4\x02TF\x01" "F\x00\x00"
                                      "\x02TC\x00\x00\x00"
                                      "\x00",
                                      28)));
}

TEST(StreamingText, SpellingsThatMeanTheSame) {
  // The expected text is itself a converted one, so the variants are compared by meaning and not
  // by how this literal is laid out.
  const std::string canonical = ObjectBinaryToText(ObjectTextToBinary(
      "object Form1: TForm1\r\n  Caption = 'Hi'#13#10'there'\r\n  Tag = 255\r\n  Flags = [a, b]\r\n  Ratio = 0.5\r\nend\r\n"));
  const char* variants[] = {
      "OBJECT Form1: TForm1 Caption = 'Hi'#13#10'there' Tag = 255 Flags = [a, b] Ratio = 0.5 END",
      "object Form1 : TForm1\n Caption =\n  'Hi' +\n  #13#10 + 'there'\n Tag = $FF\n Flags = [a,b] Ratio = 5E-1\nEnd",
      "\xEF\xBB\xBFobject Form1: TForm1\r\n\tCaption = 'Hi'#$D#$A'there' Tag = $ff Flags=[ a , b ] Ratio = 0.50 end trailing",
  };
  // The variants differ in letter case, line breaks, + between string parts, hex and exponent
  // notation, a leading byte order mark, and words after the final end, which are not read.
  for (const char* v : variants) EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(v)), canonical) << v;
}

TEST(StreamingText, CanonicalTextSurvivesTheBinaryForm) {
  // Everything here is in the exact layout the converter prints: an apostrophe as #39, 32 bytes to
  // a line of hex data, a long string broken with +. Codes and quoted Cyrillic both survive
  // because they have different tags in the binary form. The pair #55357#56832 is one character
  // above FFFF, kept as its two UTF-16 halves.
  const std::string text =
      "object Form1: TTestForm\r\n"
      "  Caption = 'Main '#39'form'#39\r\n"
      "  Color = clRed\r\n"
      "  Ratio = 1.500000000000000000\r\n"
      "  Tiny = 1.25E-7\r\n"
      "  Large = -1.2345E+20\r\n"
      "  Amount = 15000c\r\n"
      "  Stamp = 45000.5d\r\n"
      "  Scale = 0.25s\r\n"
      "  Big = 5000000000\r\n"
      "  Huge = 18446744073709551615\r\n"
      "  Value = Null\r\n"
      "  Font.Style = [fsBold, fsItalic]\r\n"
      "  Lines.Strings = (\r\n"
      "    'first'\r\n"
      "    #1055#1088#1080#1074#1077#1090\r\n"
      "    '\xD1\x82\xD1\x80\xD0\xB5\xD1\x82\xD1\x8C\xD1\x8F'\r\n"
      "    #55357#56832)\r\n"
      "  Empty = ()\r\n"
      "  Items = <\r\n"
      "    item\r\n"
      "      Title = 'A'\r\n"
      "    end\r\n"
      "    item [2]\r\n"
      "      Title = 'B'\r\n"
      "      Width = 100\r\n"
      "    end>\r\n"
      "  NoItems = <>\r\n"
      "  Data = {\r\n"
      "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n"
      "    FF}\r\n"
      "  Long = \r\n"
      "    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\r\n"
      "    'bbbb'\r\n"
      "  OnCreate = FormCreate\r\n"
      "  object Panel1: TTestControl\r\n"
      "    Align = alTop\r\n"
      "    inherited Button1: TTestControl [1]\r\n"
      "      Link = DM.Table1\r\n"
      "    end\r\n"
      "  end\r\n"
      "  inline Frame1: TTestFrame\r\n"
      "  end\r\n"
      "end\r\n";
  std::string bin = ObjectTextToBinary(text);
  EXPECT_EQ(ObjectBinaryToText(bin), text);
  // Equal text alone could hide a value that came back under another tag, so the bytes are
  // compared as well.
  EXPECT_EQ(ObjectTextToBinary(ObjectBinaryToText(bin)), bin);
}

// A Null inside a list is kept as the identifier it is written as: the byte of a Null value is the
// list's end, and would turn what follows into a property name.
TEST(StreamingText, NullInsideAListSurvivesTheBinaryForm) {
  // Inside the list the two spellings Null and null must both come back as written, since an
  // identifier keeps its letters.
  const std::string text = "object m\r\n  s = (\r\n    Null\r\n    'bStam'\r\n    (\r\n      null))\r\n  t = Null\r\nend\r\n";
  std::string bin = ObjectTextToBinary(text);
  EXPECT_EQ(ObjectBinaryToText(bin), text);
  EXPECT_EQ(ObjectTextToBinary(ObjectBinaryToText(bin)), bin);
  EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary("object m s=(Null'bStam')end")),
            "object m\r\n  s = (\r\n    Null\r\n    'bStam')\r\nend\r\n");
}

TEST(StreamingText, MalformedTextsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"", 1},
      {"   \r\n\r\n", 3},
      {"thing A: TB end", 1},
      {"object A TB end", 1},
      {"object A: TB\r\n  X = 'abc\r\nend", 2},
      {"object A: TB\n  X = 1\n  Y 2\nend", 3},
      {"object A: TB\n  X = {0G}\nend", 2},
      {"object A: TB\n  X = {ABC}\nend", 2},
      {"object A: TB\n  X = [a, ]\nend", 2},
      {"object A: TB\n\n  X = (1 2", 3},
      {"object A: TB X = #99999 end", 1},
      {"object A: TB\r\n  X = 99999999999999999999\r\nend", 2},
      {"object A: TB\r  X = 1\r  Y = @\rend", 3},
      {"object A: TB\n  X = <item Y = 1>\nend", 2},
      {"object A: TB\n  X = 1\n  object B: TC\n  X = 2\n", 5},
      {"object A: TB\n  X = 12abc\nend", 2},
      {"object A: TB\n  X = 1e99999\nend", 2},
      {"object A: TB\n  X = 1e999s\nend", 2},
      {"object A: TB\n  X = 'a' + 5\nend", 2},
  };
  for (const auto& c : cases) {
    try {
      ObjectTextToBinary(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EParserError& e) {
      std::string m = e.Message();
      std::size_t p = m.find("line ");
      ASSERT_NE(p, std::string::npos) << m;
      EXPECT_EQ(std::atoi(m.c_str() + p + 5), c.line) << c.text << " -> " << m;
    }
  }
}

// Both converters descend into nested values and objects, so 5000 levels must end in an exception
// and not in an exhausted stack. Objects and lists are tried in text, and objects in binary.
TEST(StreamingText, DeepNestingIsRefusedNotOverflowed) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "object A: T ";
  EXPECT_THROW(ObjectTextToBinary(text), EParserError);
  std::string list = "object A: T X = " + std::string(5000, '(');
  EXPECT_THROW(ObjectTextToBinary(list), EParserError);
  std::string bin = "TPF0";
  // Five bytes make one level: class T, name A, and the zero that ends the properties. With no
  // zero to end the children, the next five bytes are read as a child.
  for (int i = 0; i < 5000; ++i) bin += std::string("\x01T\x01" "A\x00", 5);
  EXPECT_THROW(ObjectBinaryToText(bin), EReadError);
}

TEST(StreamingText, EveryCutOfABinaryStreamIsAReadError) {
  std::string bin = ObjectTextToBinary(
      "object A: TB X = 'abc' Y = #1092 Z = 1.5 W = {0102} S = [a] L = (1 2) C = <item Q = 1 end> "
      "U = 'ф' G = 5000000000 object B: TC end end");
  // The cuts run from the empty stream to one byte short of the whole, so they fall inside
  // signature, names, lengths and values alike, and none may be accepted as complete.
  for (std::size_t n = 0; n < bin.size(); ++n)
    EXPECT_THROW(ObjectBinaryToText(bin.substr(0, n)), EReadError) << n;
  std::string bad = bin;
  // Byte 11 is the tag of X, the first value after the 11 bytes of header and property name.
  bad[11] = char(0x40);  // a value tag that does not exist
  EXPECT_THROW(ObjectBinaryToText(bad), EReadError);
  // A length far past the end must not be believed.
  std::string huge = std::string("TPF0\x02TB\x01" "A\x01X\x0C\xFF\xFF\xFF\x7F", 16);
  // The length claims 2147483647 bytes while the stream ends right after it, so it has to be
  // refused without first making a buffer of that size.
  EXPECT_THROW(ObjectBinaryToText(huge), EReadError);
}

TEST(StreamingText, OneByteStringsAreWindows1251) {
  // CF F0 E8 are the letters П, р and и in that code page; the text gives them as UTF-8, two bytes
  // each.
  std::string bin = std::string("TPF0\x02TB\x01" "A\x01X\x06\x03\xCF\xF0\xE8\x00\x00", 18);
  EXPECT_EQ(ObjectBinaryToText(bin), "object A: TB\r\n  X = '\xD0\x9F\xD1\x80\xD0\xB8'\r\nend\r\n");
}

TEST(StreamingText, ExtendedBytes) {
  unsigned char b[10];
  ExtendedToBytes(1.5L, b);
  // The ten bytes are low first: eight of mantissa with its leading 1 stored, so 1.5 ends in C0,
  // then the exponent 3FFF. For -2 the exponent is 4000, and the sign bit makes it C000.
  EXPECT_EQ(Hex(std::string_view(reinterpret_cast<char*>(b), 10)), "00 00 00 00 00 00 00 C0 FF 3F");
  ExtendedToBytes(-2.0L, b);
  EXPECT_EQ(Hex(std::string_view(reinterpret_cast<char*>(b), 10)), "00 00 00 00 00 00 00 80 00 C0");
  for (long double v : {0.0L, 1.0L, -0.1L, 1e300L, 3.14159L, 1e-300L, 12345678.875L}) {
    ExtendedToBytes(v, b);
    // The values must come back exactly, not nearly, including zero, a negative fraction and very
    // large and small numbers.
    EXPECT_EQ(BytesToExtended(b), v);
  }
}

TEST(StreamingText, ResourceFormFiles) {
  const std::string text = "object Form1: TForm1\r\n  Tag = 1\r\nend\r\n";
  auto* in = New<TStringStream>(text);
  auto* res = New<TMemoryStream>();
  auto* out = New<TStringStream>();
  ObjectTextToResource(in, res);
  std::string bytes(res->Memory(), std::size_t(res->Size()));
  std::string bin = ObjectTextToBinary(text);
  // The resource is named after the class in capitals, TFORM1, ended by a zero. The size of the
  // binary form follows these 12 bytes as four more, then the form itself.
  std::string header = std::string("\xFF\x0A\x00TFORM1\x00\x30\x10", 12);
  std::uint32_t size = std::uint32_t(bin.size());
  header.append(reinterpret_cast<const char*>(&size), 4);
  EXPECT_EQ(Hex(bytes), Hex(header + bin));
  res->SetPosition(0);
  // Testing the format must leave the position where it was, since the conversion below starts
  // reading without setting it back.
  EXPECT_EQ(TestStreamFormat(res), sofResource);
  ObjectResourceToText(res, out);
  EXPECT_EQ(out->DataString(), text);
  auto* bad = New<TStringStream>(std::string("TPF0", 4));
  // The bare signature of a binary form is no resource header, so it is refused here although the
  // same four bytes are recognised as binary below.
  EXPECT_THROW(ObjectResourceToText(bad, out), EInvalidImage);
  // The failed conversion may have read part of the stream, so the position is set back before the
  // format is tested.
  bad->SetPosition(0);
  EXPECT_EQ(TestStreamFormat(bad), sofBinary);
  for (auto* s : {static_cast<TStream*>(in), static_cast<TStream*>(res), static_cast<TStream*>(out),
                  static_cast<TStream*>(bad)})
    s->Free();
}

}  // namespace
}  // namespace qor
