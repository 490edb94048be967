/*
 * Converts keyboard shortcuts between a packed 16-bit word, a key with its shift state, and menu
 * text, and maps Russian letters to the Latin keys they share. Writing and reading text both go
 * through the KeyNames table, so a key added there works in both directions. Letters, digits,
 * function keys and numpad digits are computed from their codes instead. Failure is reported as 0
 * or an empty string.
 */
#include "platform/widgets/shortcuts.h"

#include "platform/classes/object.h"
#include "platform/rtl/ustrings.h"

namespace qor {

namespace {

struct TKeyName {
  std::uint16_t Key;
  const char* Name;
};

// The first name of a key is the one ShortCutToText writes; the others are read too.
constexpr TKeyName KeyNames[] = {
    {VK_BACK, "Backspace"}, {VK_BACK, "BkSp"},     {VK_TAB, "Tab"},       {VK_RETURN, "Enter"},
    {VK_RETURN, "Return"},  {VK_ESCAPE, "Esc"},    {VK_ESCAPE, "Escape"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},     {VK_PRIOR, "PageUp"},  {VK_NEXT, "PgDn"},     {VK_NEXT, "PageDown"},
    {VK_NEXT, "PgDown"},    {VK_END, "End"},       {VK_HOME, "Home"},     {VK_LEFT, "Left"},
    {VK_UP, "Up"},          {VK_RIGHT, "Right"},   {VK_DOWN, "Down"},     {VK_INSERT, "Ins"},
    {VK_INSERT, "Insert"},  {VK_DELETE, "Del"},    {VK_DELETE, "Delete"}, {VK_PAUSE, "Pause"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"},     {VK_SUBTRACT, "Num -"}, {VK_DIVIDE, "Num /"},
    {VK_DECIMAL, "Num ."},
    {VK_OEM_1, ";"},        {VK_OEM_PLUS, "="},    {VK_OEM_COMMA, ","},   {VK_OEM_MINUS, "-"},
    {VK_OEM_PERIOD, "."},   {VK_OEM_2, "/"},       {VK_OEM_3, "`"},       {VK_OEM_4, "["},
    {VK_OEM_5, "\\"},       {VK_OEM_6, "]"},       {VK_OEM_7, "'"},
};

// Letter and digit key codes equal their ASCII characters, so the code itself is the name. An
// empty result means the key has no name, and ShortCutToText then drops the whole shortcut.
std::string KeyText(std::uint16_t key) {
  if ((key >= VK_A && key <= VK_Z) || (key >= VK_0 && key <= VK_9)) return std::string(1, char(key));
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
  for (const auto& k : KeyNames)
    if (k.Key == key) return k.Name;
  return {};
}

std::uint16_t KeyFromText(std::string_view t) {
  if (t.size() == 1) {
    char c = t[0];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::uint16_t(c);
  }
  // A lone "F" was taken as a letter above. At most two digits are read, so "F12" gives 123 while
  // "F0" and "F25" give 0. Returning early hides no table entry, since no name there begins with
  // F.
  if (t.size() >= 2 && t.size() <= 3 && (t[0] == 'F' || t[0] == 'f')) {
    int n = 0;
    for (char c : t.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 24 ? std::uint16_t(VK_F1 + n - 1) : 0;
  }
  // Only a digit in the fifth place counts here; "Num +" has the same length and falls through to
  // the table.
  if (t.size() == 5 && StartsText("Num ", t) && t[4] >= '0' && t[4] <= '9') return std::uint16_t(VK_NUMPAD0 + (t[4] - '0'));
  for (const auto& k : KeyNames)
    if (SameText(t, k.Name)) return k.Key;
  return 0;
}

}  // namespace

TShortCut ShortCut(std::uint16_t Key, TShiftState Shift) {
  if (Key & 0xFF00) return scNone;  // a key code does not fit the shortcut's low byte
  // Only Shift, Ctrl and Alt have a bit in the word; mouse button and double-click states are
  // dropped. Ctrl with VK_A gives 0x4041.
  TShortCut sc = Key;
  if (Shift.Contains(ssShift)) sc |= scShift;
  if (Shift.Contains(ssCtrl)) sc |= scCtrl;
  if (Shift.Contains(ssAlt)) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut ShortCut, std::uint16_t& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  // Cleared first, so nothing the caller had in the set survives.
  Shift = TShiftState();
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
  std::string key = KeyText(ShortCut & 0xFF);
  // Modifiers without a named key give no text at all, not a dangling "Ctrl+".
  if (key.empty()) return {};
  std::string s;
  if (ShortCut & scShift) s += "Shift+";
  if (ShortCut & scCtrl) s += "Ctrl+";
  if (ShortCut & scAlt) s += "Alt+";
  return s + key;
}

TShortCut TextToShortCut(std::string_view Text) {
  std::string_view t = Text;
  TShortCut mods = 0;
  // Passes repeat until one strips nothing, which allows any order: "Alt+Shift+F4" loses "Alt+" in
  // the first pass and "Shift+" in the second, leaving "F4" and the result 0xA073. A repeated
  // modifier sets the same bit again.
  for (;;) {
    struct {
      const char* Name;
      TShortCut Bit;
    } static constexpr Mods[] = {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
    bool found = false;
    for (const auto& m : Mods) {
      std::string_view n = m.Name;
      // "Ctrl++" is Ctrl with the "+" key: a modifier needs something after its "+".
      if (t.size() > n.size() && SameText(t.substr(0, n.size()), n)) {
        mods |= m.Bit;
        t.remove_prefix(n.size());
        found = true;
      }
    }
    if (!found) break;
  }
  // "+" is not in KeyNames, where this key is called "=", so "Ctrl++" is written back as "Ctrl+=".
  std::uint16_t key = t == "+" ? VK_OEM_PLUS : KeyFromText(t);
  if (!key) return scNone;
  return TShortCut(key | mods);
}

std::uint16_t RussianLetterToKey(char32_t ch) {
  // The ЙЦУКЕН rows over the QWERTY rows.
  static constexpr struct {
    char32_t Letter;
    std::uint16_t Key;
  } Map[] = {
      {U'й', VK_Q}, {U'ц', VK_W}, {U'у', VK_E}, {U'к', VK_R}, {U'е', VK_T}, {U'н', VK_Y}, {U'г', VK_U},
      {U'ш', VK_I}, {U'щ', VK_O}, {U'з', VK_P}, {U'х', VK_OEM_4}, {U'ъ', VK_OEM_6},
      {U'ф', VK_A}, {U'ы', VK_S}, {U'в', VK_D}, {U'а', VK_F}, {U'п', VK_G}, {U'р', VK_H}, {U'о', VK_J},
      {U'л', VK_K}, {U'д', VK_L}, {U'ж', VK_OEM_1}, {U'э', VK_OEM_7},
      {U'я', VK_Z}, {U'ч', VK_X}, {U'с', VK_C}, {U'м', VK_V}, {U'и', VK_B}, {U'т', VK_N}, {U'ь', VK_M},
      {U'б', VK_OEM_COMMA}, {U'ю', VK_OEM_PERIOD}, {U'ё', VK_OEM_3},
  };
  // The map holds lower-case letters only, so the character is folded before the search.
  char32_t lower = FoldCase(ch);
  for (const auto& m : Map)
    if (m.Letter == lower) return m.Key;
  return 0;
}

std::uint16_t RussianTextToKey(std::string_view utf8) {
  if (utf8.empty()) return 0;
  std::size_t pos = 0;
  return RussianLetterToKey(NextChar(utf8, pos));
}

void InitShortcutTypes() {
  // The names stand in the order of the enumerators, because their ordinals run from 0 without
  // gaps.
  RegisterEnumType<TShiftStateEnum>("TShiftStateEnum",
                                    {"ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble"});
  RegisterSetType<TShiftState>("TShiftState");
}

}  // namespace qor
