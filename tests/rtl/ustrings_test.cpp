#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/rtl/ustrings.h"

namespace qor {
namespace {

const std::string kUpperRu = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
const std::string kLowerRu = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";

TEST(CaseFold, MapsEveryRussianLetterBothWays) {
  EXPECT_EQ(LowerCase(kUpperRu), kLowerRu);
  EXPECT_EQ(UpperCase(kLowerRu), kUpperRu);
  EXPECT_TRUE(SameText(kUpperRu, kLowerRu));
  EXPECT_EQ(CompareText(kUpperRu, kLowerRu), 0);
}

TEST(CaseFold, TableOfPairs) {
  struct Case {
    char32_t upper, lower;
  };
  const Case cases[] = {
      {U'A', U'a'},     {U'Z', U'z'},          {U'Ё', U'ё'},          {U'Ѐ', U'ѐ'},  // U+0400
      {U'Ђ', U'ђ'},     {U'Є', U'є'},          {U'І', U'і'},          {U'Ї', U'ї'},
      {U'Ў', U'ў'},     {U'Џ', U'џ'},          {U'А', U'а'},          {U'Я', U'я'},
      {U'Ѣ', U'ѣ'},     {U'Ѳ', U'ѳ'},          {U'Ґ', U'ґ'},          {U'Қ', U'қ'},
      {U'Ү', U'ү'},     {U'Ӏ', U'ӏ'},          {U'Ӂ', U'ӂ'},          {U'Ӎ', U'ӎ'},
      {U'Ӑ', U'ӑ'},     {U'Ӹ', U'ӹ'},          {U'Ä', U'ä'},          {U'Þ', U'þ'},
      {U'Ā', U'ā'},     {U'Ł', U'ł'},          {U'Ž', U'ž'},          {U'Ÿ', U'ÿ'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldCase(c.upper), c.lower) << std::hex << unsigned(c.upper);
    EXPECT_EQ(FoldCase(c.lower), c.lower) << std::hex << unsigned(c.lower);
    EXPECT_EQ(ToUpperChar(c.lower), c.upper) << std::hex << unsigned(c.lower);
    EXPECT_EQ(ToUpperChar(c.upper), c.upper) << std::hex << unsigned(c.upper);
  }
  // Characters without a simple pair stay as they are.
  for (char32_t c : {U'1', U'_', U'×', U'÷', U'ß', U'İ', U'ı', U'№', U'҂', U'€', char32_t(0x1F600)}) {
    EXPECT_EQ(FoldCase(c), c) << std::hex << unsigned(c);
    EXPECT_EQ(ToUpperChar(c), c) << std::hex << unsigned(c);
  }
}

TEST(CaseFold, FoldIsOneToOneAndKeepsUtf8LengthsOverTheWholeRange) {
  // UpperCase/LowerCase and SameText rely on both: a pair never changes the byte length, and
  // upper and lower are inverse on letters.
  std::string one, two;
  for (char32_t c = 0; c < 0x800; ++c) {
    one.clear();
    two.clear();
    AppendUtf8(one, c);
    AppendUtf8(two, FoldCase(c));
    ASSERT_EQ(one.size(), two.size()) << std::hex << unsigned(c);
    two.clear();
    AppendUtf8(two, ToUpperChar(c));
    ASSERT_EQ(one.size(), two.size()) << std::hex << unsigned(c);
    if (FoldCase(c) != c) {
      ASSERT_EQ(ToUpperChar(FoldCase(c)), c) << std::hex << unsigned(c);
    }
    if (ToUpperChar(c) != c) {
      ASSERT_EQ(FoldCase(ToUpperChar(c)), c) << std::hex << unsigned(c);
    }
  }
}

TEST(CaseFold, TextsWithMixedScriptsAndBrokenBytes) {
  EXPECT_EQ(UpperCase("Ёлка ёж, Straße 5"), "ЁЛКА ЁЖ, STRAßE 5");
  EXPECT_EQ(LowerCase("ДОКУМЕНТ №5 QOR"), "документ №5 qor");
  EXPECT_EQ(UpperCase("abc"), "ABC");
  // Invalid bytes pass unchanged and do not disturb the letters around them.
  EXPECT_EQ(UpperCase("я\xFFя\xD0"), "Я\xFFЯ\xD0");
  EXPECT_EQ(LowerCase("\x80Я"), "\x80я");
}

TEST(CompareText, OrdersAndMatchesAcrossCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},
      {"abc", "ABC", 0},
      {"Ёж", "ёЖ", 0},
      {"Поле", "ПОЛЕ", 0},
      {"a", "b", -1},
      {"B", "a", 1},
      {"ab", "abc", -1},
      {"абв", "аб", 1},
      {"z", "а", -1},          // Latin before Cyrillic
      {"е", "ё", -1},          // ё right after е ...
      {"ё", "ж", -1},          // ... and before ж
      {"Ёлка", "Жук", -1},
      {"Ёлка", "Ель", 1},
      {"я", "Ё", 1},
      {"x\xFF", "x\xFE", 1},   // broken bytes compare as bytes, after every character
      {"\xFF", "я", 1},
      {"_", "a", -1},          // '_' (0x5F) before the folded letters, as in lower case
  };
  for (const auto& c : cases) {
    const int r = CompareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    const int back = CompareText(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    EXPECT_EQ(SameText(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
  }
  EXPECT_FALSE(SameText("\xD0", "\xD1"));
  EXPECT_TRUE(SameText("\xD0x", "\xD0X"));
  // Equal two-byte characters are passed over without decoding: the bytes around them still count.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } pairs[] = {
      {"Клиент 5", "клиент 5", true},
      {"Клиент 5", "клиенТ 6", false},
      {"\xD0\x9A\xD0\x9A", "\xD0\x9A\xD0\xBA", true},  // КК / Кк
      {"\xD0\x9A", "\xD0\x9B", false},                    // К / Л: same lead byte
      {"\xD0\x41", "\xD0\x61", true},                     // a broken lead byte, then Latin letters
      {"\xD0\xD0", "\xD0\xD0", true},                     // two broken lead bytes
      {"\xD0\x9A\xD0", "\xD0\x9A\xD1", false},            // a cut character at the end
      {"\xC1\x81", "\xC1\x81", true},                     // an overlong form compares as bytes
      {"\xC1\x81", "\xC1\x82", false},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(SameText(p.a, p.b), p.same) << p.a << " vs " << p.b;
    EXPECT_EQ(SameText(p.b, p.a), p.same) << p.b << " vs " << p.a;
  }
  EXPECT_EQ(CompareStr("a", "B"), 1);
  EXPECT_EQ(CompareStr("Б", "Б"), 0);
}

// The prefix test with a key folded once answers as SameText does on the value's head, broken
// bytes in the value and a value cut inside a character included.
TEST(StartsWithFolded, AgreesWithSameTextOnTheHead) {
  const struct {
    const char* value;
    const char* key;
    bool starts;
  } cases[] = {
      {"Клиент 999995/1", "клиент 99999", true},
      {"Клиент 123/1", "КЛИЕНТ 9", false},
      {"ЁЛКИН", "ёл", true},
      {"Елкин", "ёл", false},               // Е and Ё stay apart
      {"ПЕТРОВ Иван", "петров и", true},
      {"Ivanov", "IVA", true},
      {"ÀÉ Straße", "àé s", true},            // Latin-1 capitals
      {"Łódź", "łÓ", true},                   // Latin Extended-A
      {"Ив", "Ива", false},                    // shorter than the key
      {"", "", true},
      {"Абв", "", true},
      {"\xD0\x9A\xD0x", "ка", false},  // the value's second character cut short
      {"\xD0\x41", "а", false},         // a broken lead byte in the value
      {"\xD0\x9A\xFF", "к", true},      // a broken byte past the key is not looked at
      {"\xFF\xD0\x9A", "ык", false},
      {"12345678Абвгдежз", "12345678абвгд", true},  // past a run of eight equal bytes
      {"12345678Абвгдежз", "12345678абвгдеЖ", true},
      {"12345679абвгдежз", "12345678абвгд", false},
  };
  for (const auto& c : cases) {
    const std::string key = c.key;
    const std::string value = c.value;
    const bool same = value.size() >= key.size() && SameText(std::string_view(value).substr(0, key.size()), key);
    EXPECT_EQ(same, c.starts) << c.value << " / " << c.key;
    EXPECT_EQ(StartsWithFolded(value, LowerCase(key)), c.starts) << c.value << " / " << c.key;
  }
}

// The quick test before StartsWithFolded never turns away a value that matches: every one- and
// two-byte sequence (broken ones included) against the fold of itself and against its own
// bytes, at the start, across the first eight bytes and across the sixteenth; and it does turn
// away values that differ in the first sixteen bytes.
TEST(StartsWithFolded, QuickTestKeepsEveryValueThatMatches) {
  const auto mayMatch = [](std::string_view value, std::string_view key) {
    std::uint64_t head[2] = {0, 0};
    std::memcpy(head, value.data(), std::min<std::size_t>(value.size(), 16));
    return FoldedPrefixTest(key).MayMatch(head);
  };
  std::vector<std::string> seqs;
  for (unsigned b = 0; b < 256; ++b) seqs.push_back(std::string(1, char(b)));
  for (unsigned b0 = 0xC0; b0 < 0xE0; ++b0)
    for (unsigned b1 = 0; b1 < 256; b1 += (b1 >= 0x70 && b1 < 0xC0) ? 1 : 16) seqs.push_back({char(b0), char(b1)});
  for (const char* more : {"中", "€", "𝄞", "ẞ"}) seqs.push_back(more);
  int matched = 0;
  for (const std::string prefix : {"", "Q2345Я", "Я2345678901234"}) {
    for (const std::string& seq : seqs) {
      const std::string value = prefix + seq + "Zz";
      for (const std::string& key : {LowerCase(prefix + seq), prefix + seq, LowerCase(prefix + seq + "Z")}) {
        if (!IsValidUtf8(key) || !StartsWithFolded(value, key)) continue;
        ++matched;
        EXPECT_TRUE(mayMatch(value, key)) << "value " << value << ", key " << key;
      }
    }
  }
  EXPECT_GT(matched, 1000);
  const struct {
    const char* value;
    const char* key;
  } turnedAway[] = {
      {"Клиент 123456/1", "клиент 999995/1"},  // a digit in the first sixteen bytes
      {"Клиент 1", "клиент 9"},
      {"Ёлкин", "ел"},  // Е is not Ё
      {"Иванов", "п"},
      {"PETROV", "pu"},
      {"Ivanov", "j"},  // a letter one bit away from i
  };
  for (const auto& c : turnedAway) {
    ASSERT_FALSE(StartsWithFolded(c.value, c.key)) << c.value;
    EXPECT_FALSE(mayMatch(c.value, c.key)) << c.value << " / " << c.key;
  }
}

TEST(CompareText, SortsRussianWordsInAlphabetOrder) {
  std::vector<std::string> words = {"жук", "Ель", "ёлка", "Ежевика", "ЯБЛОКО", "арбуз", "Зима"};
  std::sort(words.begin(), words.end(), TextLess{});
  EXPECT_EQ(words, (std::vector<std::string>{"арбуз", "Ежевика", "Ель", "ёлка", "жук", "Зима", "ЯБЛОКО"}));
}

TEST(CompareText, KeysOfHashedAndOrderedMapsIgnoreCase) {
  std::unordered_map<std::string, int, TextHash, TextEqual> hashed;
  hashed["Документ"] = 1;
  hashed["ЁЛКА"] = 2;
  EXPECT_EQ(hashed.count("документ"), 1u);
  EXPECT_EQ(hashed.find(std::string_view("ёлка"))->second, 2);
  EXPECT_EQ(HashText("Name_Ё1"), HashText("nAME_ё1"));
  std::map<std::string, int, TextLess> ordered{{"Поле", 1}};
  EXPECT_EQ(ordered.count(std::string_view("пОЛЕ")), 1u);
}

TEST(Characters, LengthPosCopyCountCharactersNotBytes) {
  const std::string s = "Ёж-hedgehog-ёж";
  EXPECT_EQ(Length(""), 0u);
  EXPECT_EQ(Length(s), 14u);
  EXPECT_EQ(Length("😀a"), 2u);
  EXPECT_EQ(Pos("ёж", s), 13u);
  EXPECT_EQ(Pos("-", s), 3u);
  EXPECT_EQ(Pos("-", s, 4), 12u);
  EXPECT_EQ(Pos("-", s, 13), 0u);
  EXPECT_EQ(Pos("-", s, 100), 0u);
  EXPECT_EQ(Pos("", s), 0u);
  EXPECT_EQ(Pos("Ж", s), 0u);  // case-sensitive
  EXPECT_EQ(Copy(s, 1, 2), "Ёж");
  EXPECT_EQ(Copy(s, 13, 10), "ёж");
  EXPECT_EQ(Copy(s, 0, 1), "Ё");    // an index below 1 counts from the start
  EXPECT_EQ(Copy(s, -5, 2), "Ёж");
  EXPECT_EQ(Copy(s, 15, 1), "");
  EXPECT_EQ(Copy(s, 3, 0), "");
  EXPECT_EQ(Copy(s, 3, -1), "");
  EXPECT_EQ(CharToByteIndex(s, 3), 4u);
}

// The walks over characters take ASCII a word at a time: a character of any width, or a broken
// byte, at every offset of a long ASCII text is still counted once, found and copied whole.
TEST(Characters, EveryCharacterIsCountedWhereverItFallsInALongText) {
  struct Case {
    std::string piece;
    std::size_t chars;
    bool valid;
  };
  const Case cases[] = {
      {"Я", 1, true}, {"€", 1, true}, {"😀", 1, true}, {"\xFF", 1, false},
      {"\xD0", 1, false}, {"\xE2\x82", 2, false}, {"\x80", 1, false},
  };
  for (const auto& c : cases) {
    for (std::size_t at = 0; at <= 40; ++at) {
      const std::string text = std::string(at, 'a') + c.piece + std::string(40 - at, 'b');
      const auto where = ::testing::PrintToString(c.piece) + " at " + std::to_string(at);
      EXPECT_EQ(Length(text), 40 + c.chars) << where;
      EXPECT_EQ(Length(text), Utf8ToUtf32(text).size()) << where;
      EXPECT_EQ(IsValidUtf8(text), c.valid) << where;
      EXPECT_EQ(CharToByteIndex(text, at + 1), at) << where;
      EXPECT_EQ(CharToByteIndex(text, at + c.chars + 1), at + c.piece.size()) << where;
      EXPECT_EQ(Copy(text, std::ptrdiff_t(at + 1), std::ptrdiff_t(c.chars)), c.piece) << where;
      if (at < 40) EXPECT_EQ(Pos("b", text), at + c.chars + 1) << where;
      if (c.valid) EXPECT_EQ(Pos(c.piece, text, at ? at : 1), at + 1) << where;
    }
  }
  EXPECT_EQ(Length(std::string(1 << 20, 'x') + "Я"), (1u << 20) + 1);
  EXPECT_EQ(Pos("Я", std::string(1 << 20, 'x') + "Я"), (1u << 20) + 1);
}

TEST(Characters, BrokenBytesCountOneEachAndNeverMatchInsideACharacter) {
  struct Case {
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"\xFF", 1},
      {"a\xD0", 2},                 // truncated two-byte sequence at the end
      {"\xD0" "A", 2},              // lead byte followed by ASCII
      {"\xE2\x82" "A", 3},          // truncated three-byte sequence
      {"\xC0\xAF", 2},              // overlong '/'
      {"\xED\xA0\x80", 3},          // an encoded surrogate
      {"\xF4\x90\x80\x80", 4},      // past U+10FFFF
      {"\x80\x80Я", 3},             // stray continuation bytes
      {"Я\xF0\x9F\x98", 4},         // emoji cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Length(c.text), c.length) << ::testing::PrintToString(c.text);
    EXPECT_FALSE(IsValidUtf8(c.text)) << ::testing::PrintToString(c.text);
    // Copying the characters one by one gives the text back byte for byte.
    std::string joined;
    for (std::size_t i = 1; i <= c.length; ++i) joined += Copy(c.text, std::ptrdiff_t(i), 1);
    EXPECT_EQ(joined, c.text);
    EXPECT_EQ(Utf8ToUtf32(c.text).size(), c.length);
  }
  // "\x94" is the second byte of "Д": a byte match inside a character is not a match.
  EXPECT_EQ(Pos("\x94", "Д\x94"), 2u);
  EXPECT_EQ(Pos("\x94", "Д"), 0u);
  EXPECT_EQ(Pos("\xD0", "Д"), 0u);
  EXPECT_EQ(Pos("x", "\xFF\xFEx"), 3u);
  EXPECT_EQ(Copy("\xFF" "Жx", 2, 1), "Ж");
}

TEST(Characters, NextCharWalksEveryText) {
  const std::string s = "Я\xFF😀";
  std::size_t pos = 0;
  EXPECT_EQ(NextChar(s, pos), U'Я');
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(NextChar(s, pos), U'\uFFFD');
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(NextChar(s, pos), U'😀');
  EXPECT_EQ(pos, s.size());
}

TEST(Trim, RemovesControlsAndBlanksOnly) {
  EXPECT_EQ(Trim(" \t\r\n ёж \x01"), "ёж");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  // A no-break space is a character, not a blank; broken bytes stay.
  EXPECT_EQ(Trim("\u00A0x\u00A0"), "\u00A0x\u00A0");
  EXPECT_EQ(Trim(" \xFF "), "\xFF");
}

TEST(StringReplace, FlagsAndCyrillic) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    unsigned flags;
    const char* expected;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", 0, "a+b-c"},
      {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
      {"Ёж ёж ЁЖ", "ёж", "кот", rfReplaceAll, "Ёж кот ЁЖ"},
      {"Ёж ёж ЁЖ", "ёж", "кот", rfReplaceAll | rfIgnoreCase, "кот кот кот"},
      {"Ёж ёж ЁЖ", "ЁЖ", "кот", rfIgnoreCase, "кот ёж ЁЖ"},
      {"AbAB", "ab", "x", rfReplaceAll | rfIgnoreCase, "xx"},
      {"aaa", "aa", "a", rfReplaceAll, "aa"},  // no rescanning of the replacement
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abc", "b", "", rfReplaceAll, "ac"},
      {"", "a", "b", rfReplaceAll, ""},
      {"x\xFFy\xFF", "\xFF", "?", rfReplaceAll | rfIgnoreCase, "x?y?"},
      {"Д", "\x94", "!", rfReplaceAll | rfIgnoreCase, "Д"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s << " / " << c.from;
}

TEST(Quotes, QuoteAndDequote) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  struct Case {
    const char* s;
    const char* expected;
  };
  const Case cases[] = {
      {"'it''s'", "it's"}, {"''", ""},      {"abc", "abc"},  {"'abc", "'abc"},
      {"'ab'c", "ab"},     {"'", "'"},      {"", ""},        {"'Ёж'", "Ёж"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiDequotedStr(c.s, '\''), c.expected) << c.s;
  std::string_view rest = "'a''b' tail";
  EXPECT_EQ(AnsiExtractQuotedStr(rest, '\''), "a'b");
  EXPECT_EQ(rest, " tail");
}

TEST(StartsEnds, IgnoreCase) {
  EXPECT_TRUE(StartsText("ДОК", "документ"));
  EXPECT_FALSE(StartsText("документы", "документ"));
  EXPECT_TRUE(EndsText(".INI", "qor.ini"));
  EXPECT_TRUE(ContainsText("Главное Меню", "меню"));
  EXPECT_FALSE(ContainsText("Меню", "ню!"));
  EXPECT_TRUE(ContainsText("x", ""));
}

TEST(Unicode, ConversionsReplaceInvalidInput) {
  EXPECT_EQ(Utf8ToUtf32("Aё😀"), U"Aё😀");
  EXPECT_EQ(Utf32ToUtf8(U"Aё😀"), "Aё😀");
  EXPECT_EQ(Utf8ToUtf16("Aё😀"), u"Aё😀");
  EXPECT_EQ(Utf16ToUtf8(u"Aё😀"), "Aё😀");
  EXPECT_EQ(Utf8ToUtf32("a\xFF\xD0"), U"a\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf32ToUtf8(std::u32string{char32_t(0xD800), char32_t(0x110000), U'x'}), "\uFFFD\uFFFDx");
  // Lone surrogates in UTF-16, either half, anywhere.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D), u'x', char16_t(0xDE00)}), "\uFFFDx\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D)}), "\uFFFD");
  // Every code point survives the round trips.
  for (char32_t c : {char32_t(0), char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800), char32_t(0xFFFF),
                     char32_t(0x10000), char32_t(0x10FFFF)}) {
    const std::string u8 = Utf32ToUtf8(std::u32string(1, c));
    EXPECT_TRUE(IsValidUtf8(u8));
    EXPECT_EQ(Utf8ToUtf32(u8), std::u32string(1, c));
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(u8)), u8);
  }
}

}  // namespace
}  // namespace qor
