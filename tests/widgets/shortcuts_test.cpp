/*
 * Checks the conversions between shortcut values, their text, and a key with its shift state, and
 * the mapping from Russian letters to keys. A shortcut is one number made of a key code with
 * modifier bits added, and 0 stands for none, so failed conversions are expected to give 0. The
 * tests call plain functions and need neither a form nor the widget fixture.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/classes/object.h"
#include "platform/widgets/shortcuts.h"

namespace qor {
namespace {

TEST(ShortCuts, TextToShortCut) {
  struct Case {
    const char* Text;
    TShortCut Value;
  };
  // The order of the modifiers and the case of the letters do not matter. 16451 is scCtrl, 16384,
  // plus 67, the code of C. In "Ctrl++" the first plus separates and the second is the key.
  const Case cases[] = {
      {"Ctrl+C", 16451},
      {"Ctrl+Shift+Space", scCtrl | scShift | VK_SPACE},
      {"Ctrl+Backspace", scCtrl | VK_BACK},
      {"Alt+F4", scAlt | VK_F4},
      {"Ctrl+Shift+Alt+X", scCtrl | scShift | scAlt | VK_X},
      {"Shift+Ctrl+Alt+X", scCtrl | scShift | scAlt | VK_X},
      {"ctrl+c", 16451},
      {"F2", VK_F2},
      {"F12", VK_F12},
      {"Shift+Del", scShift | VK_DELETE},
      {"Ctrl+Delete", scCtrl | VK_DELETE},
      {"Ctrl+Ins", scCtrl | VK_INSERT},
      {"Enter", VK_RETURN},
      {"Esc", VK_ESCAPE},
      {"Ctrl+PgDn", scCtrl | VK_NEXT},
      {"Ctrl+1", scCtrl | VK_1},
      {"Ctrl++", scCtrl | VK_OEM_PLUS},
      {"Num 5", VK_NUMPAD5},
  };
  for (const Case& k : cases) EXPECT_EQ(TextToShortCut(k.Text), k.Value) << k.Text;
}

TEST(ShortCuts, UnknownTextGivesNone) {
  // Covers modifiers without a key, an unknown modifier, function keys just outside the accepted
  // range, letters without a key name, two letters together and a trailing plus.
  for (const char* t : {"", "Ctrl", "Ctrl+", "Ctrl+Shift+", "Hyper+A", "F0", "F25", "Ctrl+ÿ", "Ctrl+Пробел", "AB",
                        "Ctrl+C+"})
    EXPECT_EQ(TextToShortCut(t), 0) << t;
}

TEST(ShortCuts, ShortCutToTextAndBack) {
  EXPECT_EQ(ShortCutToText(16451), "Ctrl+C");
  // Text is written with Shift before Ctrl, whatever order it was read in.
  EXPECT_EQ(ShortCutToText(scCtrl | scShift | VK_SPACE), "Shift+Ctrl+Space");
  EXPECT_EQ(ShortCutToText(scCtrl | VK_BACK), "Ctrl+Backspace");
  EXPECT_EQ(ShortCutToText(scAlt | VK_F4), "Alt+F4");
  EXPECT_EQ(ShortCutToText(0), "");
  EXPECT_EQ(ShortCutToText(scCtrl | 0xE8), "");  // a key without a name
  // Every named key, with every modifier, comes back as it went.
  for (int key = 1; key < 256; ++key)
    for (TShortCut mods : {0, int(scShift), int(scCtrl), int(scAlt), int(scShift | scCtrl | scAlt)}) {
      TShortCut sc = TShortCut(key | mods);
      std::string text = ShortCutToText(sc);
      // Keys without a name give empty text, which cannot be read back, so they are skipped.
      if (!text.empty()) {
        EXPECT_EQ(TextToShortCut(text), sc) << text;
      }
    }
}

TEST(ShortCuts, KeyAndShift) {
  EXPECT_EQ(ShortCut(VK_C, {ssCtrl}), 16451);
  // ssLeft is a mouse button and adds nothing to the shortcut.
  EXPECT_EQ(ShortCut(VK_X, {ssCtrl, ssShift, ssAlt, ssLeft}), scCtrl | scShift | scAlt | VK_X);
  // A key above 255 does not fit beside the modifier bits, so the result is 0.
  EXPECT_EQ(ShortCut(0x1FF, {ssCtrl}), 0);
  std::uint16_t key = 0;
  TShiftState shift;
  ShortCutToKey(scAlt | scShift | VK_F4, key, shift);
  EXPECT_EQ(key, VK_F4);
  EXPECT_EQ(shift, (TShiftState{ssAlt, ssShift}));
}

TEST(ShortCuts, ClassicOrdinalsAndKeyCodes) {
  const TTypeInfo* t = TypeInfo<TShiftStateEnum>();
  const char* names[] = {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetEnumName(t, i), names[i]);
  EXPECT_EQ(TypeInfo<TShiftState>()->Name, "TShiftState");
  // A set stores one bit per ordinal: ssCtrl is number 2, so its bit is 1 << 2 = 4. Reordering the
  // enum would change stored values.
  EXPECT_EQ(TShiftState({ssCtrl}).Bits(), 4u);
  const std::pair<std::uint16_t, int> codes[] = {
      {VK_BACK, 8},  {VK_TAB, 9},    {VK_RETURN, 13}, {VK_ESCAPE, 27}, {VK_SPACE, 32}, {VK_PRIOR, 33},
      {VK_NEXT, 34}, {VK_END, 35},   {VK_HOME, 36},   {VK_LEFT, 37},   {VK_DOWN, 40},  {VK_INSERT, 45},
      {VK_DELETE, 46}, {VK_A, 65},   {VK_S, 83},      {VK_F2, 113},    {VK_F7, 118},   {VK_F9, 120},
      {VK_F12, 123},
  };
  for (auto [vk, code] : codes) EXPECT_EQ(vk, code);
}

// Letters are matched by their place on the keyboard, not by sound: 'м' gives V. Latin letters,
// digits and letters outside the Russian alphabet give 0.
TEST(ShortCuts, RussianLettersMapToTheLatinKeyOfTheSamePhysicalKey) {
  struct Case {
    char32_t Letter;
    std::uint16_t Key;
  };
  const Case cases[] = {
      {U'й', VK_Q}, {U'Й', VK_Q}, {U'ф', VK_A}, {U'с', VK_C}, {U'С', VK_C}, {U'м', VK_V},
      {U'ч', VK_X}, {U'я', VK_Z}, {U'ж', VK_OEM_1}, {U'э', VK_OEM_7}, {U'х', VK_OEM_4}, {U'ъ', VK_OEM_6},
      {U'б', VK_OEM_COMMA}, {U'ю', VK_OEM_PERIOD}, {U'ё', VK_OEM_3}, {U'Ё', VK_OEM_3}, {U'ь', VK_M},
      {U'a', 0}, {U'1', 0}, {U'ї', 0}, {0, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(RussianLetterToKey(k.Letter), k.Key) << std::uint32_t(k.Letter);
  // All 33 letters have a key, and no two share one.
  std::u32string abc = U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  std::set<std::uint16_t> keys;
  for (char32_t ch : abc) keys.insert(RussianLetterToKey(ch));
  // A set drops duplicates, so 33 entries without a 0 prove that each letter has a key of its own.
  EXPECT_EQ(keys.size(), 33u);
  EXPECT_FALSE(keys.count(0));

  // The first letter decides: "сохранить" starts with 'с', which shares its key with C.
  EXPECT_EQ(RussianTextToKey("сохранить"), VK_C);
  EXPECT_EQ(RussianTextToKey(""), 0);
  EXPECT_EQ(RussianTextToKey("\xD1"), 0);  // a broken UTF-8 sequence
  EXPECT_EQ(ShortCut(RussianTextToKey("с"), {ssCtrl}), TextToShortCut("Ctrl+C"));
}

}  // namespace
}  // namespace qor
