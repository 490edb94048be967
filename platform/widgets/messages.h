#pragma once
// Numbered messages as the classic window procedure knows them. Native input reaches controls as
// these numbers first (mouse buttons, keys, scroll bars), so a control class can intercept one by
// registering a handler for its number.

#include <cstdint>

namespace qor {

struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// Mouse messages carry the point in LParam (x low word, y high word, both signed 16-bit) and the
// button and shift state in WParam (MK_ flags).
constexpr std::intptr_t MakeLParam(int lo, int hi) noexcept {
  return std::intptr_t((std::uint32_t(std::uint16_t(lo))) | (std::uint32_t(std::uint16_t(hi)) << 16));
}
constexpr int LParamX(std::intptr_t lp) noexcept { return std::int16_t(std::uint32_t(lp) & 0xFFFF); }
constexpr int LParamY(std::intptr_t lp) noexcept { return std::int16_t((std::uint32_t(lp) >> 16) & 0xFFFF); }

constexpr std::uint32_t WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                        WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                        WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_PAINT = 0x000F,
                        WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020,
                        WM_CONTEXTMENU = 0x007B, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
                        WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_COMMAND = 0x0111, WM_TIMER = 0x0113,
                        WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200,
                        WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                        WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
                        WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
                        WM_MOUSEWHEEL = 0x020A, WM_MOUSELEAVE = 0x02A3, WM_USER = 0x0400;

// Scroll-bar codes of WM_HSCROLL / WM_VSCROLL (low word of WParam; the position in the high word).
constexpr int SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
              SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
              SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;

constexpr std::intptr_t MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                        MK_MBUTTON = 0x0010;

// Messages of the control library itself.
constexpr std::uint32_t CM_BASE = 0xB000;
constexpr std::uint32_t CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_DIALOGKEY = CM_BASE + 5,
                        CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7,
                        CM_PARENTFONTCHANGED = CM_BASE + 8, CM_PARENTCOLORCHANGED = CM_BASE + 9,
                        CM_VISIBLECHANGED = CM_BASE + 11, CM_ENABLEDCHANGED = CM_BASE + 12,
                        CM_COLORCHANGED = CM_BASE + 13, CM_FONTCHANGED = CM_BASE + 14,
                        CM_CURSORCHANGED = CM_BASE + 15, CM_TEXTCHANGED = CM_BASE + 18,
                        CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
                        CM_SHOWINGCHANGED = CM_BASE + 25, CM_ENTER = CM_BASE + 26, CM_EXIT = CM_BASE + 27,
                        CM_RELEASE = CM_BASE + 33, CM_SHOWHINTCHANGED = CM_BASE + 34,
                        CM_PARENTSHOWHINTCHANGED = CM_BASE + 35, CM_TABSTOPCHANGED = CM_BASE + 40,
                        CM_CONTROLLISTCHANGE = CM_BASE + 44, CM_HINTSHOW = CM_BASE + 48,
                        CM_INVALIDATE = CM_BASE + 52, CM_CONTROLCHANGE = CM_BASE + 54;
// Notifications the backend reflects to the control that caused them (a button pressed).
constexpr std::uint32_t CN_BASE = 0xBC00;
constexpr std::uint32_t CN_COMMAND = CN_BASE + WM_COMMAND, CN_KEYDOWN = CN_BASE + WM_KEYDOWN,
                        CN_KEYUP = CN_BASE + WM_KEYUP, CN_CHAR = CN_BASE + WM_CHAR,
                        CN_HSCROLL = CN_BASE + WM_HSCROLL, CN_VSCROLL = CN_BASE + WM_VSCROLL,
                        CN_NOTIFY = CN_BASE + 0x004E;
// The codes a combo box sends with CN_COMMAND (WParam).
constexpr int CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8;
// The codes a tab bar sends with CN_NOTIFY (WParam; LParam: the tab).
constexpr int TCN_SELCHANGING = 1, TCN_SELCHANGE = 2, TCN_CLOSE = 3;
// A scroll message's WParam: the SB_ code in the low word, the thumb position in the high word.
constexpr std::intptr_t MakeScrollWParam(int code, int pos) noexcept {
  return std::intptr_t(std::uint32_t(std::uint16_t(code)) | (std::uint32_t(pos) << 16));
}
constexpr int ScrollCode(std::intptr_t wp) noexcept { return int(std::uint32_t(wp) & 0xFFFF); }
constexpr int ScrollPos(std::intptr_t wp) noexcept { return int(std::int16_t(std::uint32_t(wp) >> 16)); }

}  // namespace qor
