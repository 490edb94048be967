#pragma once
// Keyboard: virtual key codes, the shift state, shortcuts as words and as menu texts, and the
// Russian keyboard layout mapped onto the Latin keys (Ctrl-letter shortcuts under that layout).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes/typinfo.h"

namespace qor {

// The classic ordinals: stored in sets and passed to scripts as they are.
enum TShiftStateEnum : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateEnum>;

using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Virtual key codes.
constexpr std::uint16_t VK_LBUTTON = 1, VK_RBUTTON = 2, VK_CANCEL = 3, VK_MBUTTON = 4;
constexpr std::uint16_t VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13;
constexpr std::uint16_t VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20;
constexpr std::uint16_t VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36;
constexpr std::uint16_t VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40;
constexpr std::uint16_t VK_SELECT = 41, VK_PRINT = 42, VK_EXECUTE = 43, VK_SNAPSHOT = 44;
constexpr std::uint16_t VK_INSERT = 45, VK_DELETE = 46, VK_HELP = 47;
constexpr std::uint16_t VK_0 = 48, VK_1 = 49, VK_2 = 50, VK_3 = 51, VK_4 = 52, VK_5 = 53, VK_6 = 54, VK_7 = 55,
                        VK_8 = 56, VK_9 = 57;
constexpr std::uint16_t VK_A = 65, VK_B = 66, VK_C = 67, VK_D = 68, VK_E = 69, VK_F = 70, VK_G = 71, VK_H = 72,
                        VK_I = 73, VK_J = 74, VK_K = 75, VK_L = 76, VK_M = 77, VK_N = 78, VK_O = 79, VK_P = 80,
                        VK_Q = 81, VK_R = 82, VK_S = 83, VK_T = 84, VK_U = 85, VK_V = 86, VK_W = 87, VK_X = 88,
                        VK_Y = 89, VK_Z = 90;
constexpr std::uint16_t VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93;
constexpr std::uint16_t VK_NUMPAD0 = 96, VK_NUMPAD1 = 97, VK_NUMPAD2 = 98, VK_NUMPAD3 = 99, VK_NUMPAD4 = 100,
                        VK_NUMPAD5 = 101, VK_NUMPAD6 = 102, VK_NUMPAD7 = 103, VK_NUMPAD8 = 104, VK_NUMPAD9 = 105;
constexpr std::uint16_t VK_MULTIPLY = 106, VK_ADD = 107, VK_SEPARATOR = 108, VK_SUBTRACT = 109,
                        VK_DECIMAL = 110, VK_DIVIDE = 111;
constexpr std::uint16_t VK_F1 = 112, VK_F2 = 113, VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117,
                        VK_F7 = 118, VK_F8 = 119, VK_F9 = 120, VK_F10 = 121, VK_F11 = 122, VK_F12 = 123;
constexpr std::uint16_t VK_NUMLOCK = 144, VK_SCROLL = 145;
constexpr std::uint16_t VK_LSHIFT = 160, VK_RSHIFT = 161, VK_LCONTROL = 162, VK_RCONTROL = 163,
                        VK_LMENU = 164, VK_RMENU = 165;
// The punctuation keys of the US layout: ; = , - . / ` [ \ ] '
constexpr std::uint16_t VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189,
                        VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220,
                        VK_OEM_6 = 221, VK_OEM_7 = 222;

// Key and shift state in one word: the key in the low byte, scShift/scCtrl/scAlt above.
TShortCut ShortCut(std::uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, std::uint16_t& Key, TShiftState& Shift);
// "Shift+Ctrl+Alt+Key" with the classic key names ("Backspace", "Enter", "Esc", "Space", "PgUp",
// "Ins", "Del", "F4", "A"...); "" for 0 or a key without a name.
std::string ShortCutToText(TShortCut ShortCut);
// The reverse: modifiers in any order and letter case, common synonyms of key names ("BkSp",
// "Escape", "Return", "PageDown", "Insert", "Delete"); text that is no shortcut gives 0.
TShortCut TextToShortCut(std::string_view Text);

// The Latin key under the same physical key as a letter of the Russian layout ("й" is Q, "ж" is
// the ";" key, "ё" the "`" key), either letter case; 0 for a character that is not such a letter.
std::uint16_t RussianLetterToKey(char32_t ch);
// The same for the first character of a typed text (UTF-8); 0 when it is not such a letter.
std::uint16_t RussianTextToKey(std::string_view utf8);

// Registers TShiftState and its enumeration. Called by InitGraphicsUnit.
void InitShortcutTypes();

}  // namespace qor
