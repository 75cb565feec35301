// Virtual keys of key messages as the engine's key codes. The cursor block,
// Home, End, Page Up/Down, Insert and Delete give the cursor codes only as
// extended keys; the same virtual keys without the extended bit come from
// the keypad with Num Lock off and give the keypad codes.

#include "engine/display/win32_window.h"
#include "engine/event/keys.h"

using namespace plat;

namespace {

// mapVirtualKey finds a row by vk, returns its code and ORs its modifier into the caller's flags;
// a modifier of 0 adds nothing.
struct KeyEntry {
  UINT vk;
  std::uint8_t code;
  std::uint16_t modifier;
};

// Searched before mainKeys, and only for extended keys. Windows reports right Ctrl and right Alt
// as VK_CONTROL and VK_MENU with the extended bit, so here the bit alone picks the side.
constexpr KeyEntry extendedKeys[] = {
    {VK_RETURN, keyNumpadEnter, 0},    {VK_SHIFT, keyRShift, modRShift},     {VK_LSHIFT, keyRShift, modRShift},
    {VK_CONTROL, keyRControl, modRControl}, {VK_LCONTROL, keyRControl, modRControl},
    {VK_MENU, keyRAlt, modRAlt},       {VK_LMENU, keyRAlt, modRAlt},        {VK_PRIOR, keyPageUp, 0},
    {VK_NEXT, keyPageDown, 0},         {VK_END, keyEnd, 0},                 {VK_HOME, keyHome, 0},
    {VK_LEFT, keyLeft, 0},             {VK_UP, keyUp, 0},                   {VK_RIGHT, keyRight, 0},
    {VK_DOWN, keyDown, 0},             {VK_INSERT, keyInsert, 0},           {VK_DELETE, keyDelete, 0},
};

// Reached by keys without the extended bit and by extended ones that extendedKeys lacks, such as
// the keypad's divide key. Home without the bit gives keyNumpad0 + 7, the code VK_NUMPAD7 also
// gets, so keypad 7 keeps one code whatever the Num Lock state.
constexpr KeyEntry mainKeys[] = {
    {VK_BACK, keyBack, 0},
    {VK_TAB, keyTab, 0},
    {VK_RETURN, keyReturn, 0},
    {VK_SHIFT, keyLShift, modLShift},
    {VK_LSHIFT, keyLShift, modLShift},
    {VK_RSHIFT, keyRShift, modRShift},
    {VK_CONTROL, keyLControl, modLControl},
    {VK_LCONTROL, keyLControl, modLControl},
    {VK_RCONTROL, keyRControl, modRControl},
    {VK_MENU, keyLAlt, modLAlt},
    {VK_LMENU, keyLAlt, modLAlt},
    {VK_RMENU, keyRAlt, modRAlt},
    {VK_PAUSE, keyPause, 0},
    {VK_CAPITAL, keyCaps, 0},
    {VK_ESCAPE, keyEscape, 0},
    {VK_SPACE, keySpace, 0},
    {VK_PRIOR, keyNumpad0 + 9, 0},
    {VK_NEXT, keyNumpad0 + 3, 0},
    {VK_END, keyNumpad0 + 1, 0},
    {VK_HOME, keyNumpad0 + 7, 0},
    {VK_LEFT, keyNumpad0 + 4, 0},
    {VK_UP, keyNumpad0 + 8, 0},
    {VK_RIGHT, keyNumpad0 + 6, 0},
    {VK_DOWN, keyNumpad0 + 2, 0},
    {VK_SNAPSHOT, keyPrintScreen, 0},
    {VK_INSERT, keyNumpad0, 0},
    {VK_DELETE, keyDecimal, 0},
    {VK_DECIMAL, keyDecimal, 0},
    {VK_MULTIPLY, keyMultiply, 0},
    {VK_ADD, keyAdd, 0},
    {VK_SUBTRACT, keySubtract, 0},
    {VK_DIVIDE, keyDivide, 0},
    {VK_NUMLOCK, keyNumLock, 0},
    {VK_OEM_1, keySemicolon, 0},
    {VK_OEM_PLUS, keyEquals, 0},
    {VK_OEM_COMMA, keyComma, 0},
    {VK_OEM_MINUS, keyMinus, 0},
    {VK_OEM_PERIOD, keyPeriod, 0},
    {VK_OEM_2, keySlash, 0},
    {VK_OEM_3, keyGrave, 0},
    {VK_OEM_4, keyLBracket, 0},
    {VK_OEM_5, keyBackslash, 0},
    {VK_OEM_6, keyBracket, 0},
    {VK_OEM_7, keyApostrophe, 0},
};

}  // namespace

// Bits are only added to keyFlags, never cleared, so whatever the caller starts with stays in the
// result.
std::uint8_t Win32Window::mapVirtualKey(UINT vk, std::uint16_t& keyFlags, LPARAM keyData) {
  if (keyData & KF_EXTENDED_BIT) {
    // Set for each extended key, even when no row matches and the search goes on below.
    keyFlags |= 0x1000;
    for (const KeyEntry& entry : extendedKeys) {
      if (entry.vk == vk) {
        keyFlags |= entry.modifier;
        return entry.code;
      }
    }
  }
  // Digit and letter virtual keys equal their ASCII codes, and the engine uses the same numbers:
  // 'A' is 65 in both.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<std::uint8_t>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<std::uint8_t>(keyNumpad0 + (vk - VK_NUMPAD0));
  // VK_F5 is VK_F1 + 4 and gives keyF1 + 4; F13 and above match nothing and end as keyNull.
  if (vk >= VK_F1 && vk <= VK_F12) return static_cast<std::uint8_t>(keyF1 + (vk - VK_F1));
  for (const KeyEntry& entry : mainKeys) {
    if (entry.vk == vk) {
      keyFlags |= entry.modifier;
      return entry.code;
    }
  }
  return keyNull;
}
