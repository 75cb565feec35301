#pragma once
// The engine's key codes (0 to 159) and their names, the global table of key
// states, the 16-bit modifier flags and the translation of a key to the
// character it produces.

#include <cstdint>

#include "engine/string/string.h"

enum KeyCode : std::uint8_t {
  keyNull = 0,
  keyLButton = 1,
  keyRButton = 2,
  keyMButton = 3,
  keyApps = 4,
  keyScroll = 5,
  keyPrintScreen = 6,
  keyPause = 7,
  keyBack = 8,
  keyTab = 9,
  keyReturn = 10,
  keyEscape = 11,
  keyCaps = 12,
  keyInsert = 13,
  keyDelete = 14,
  keyClear = 15,
  keyLShift = 16,
  keyRShift = 17,
  keyLControl = 18,
  keyRControl = 19,
  keyLAlt = 20,
  keyRAlt = 21,
  keyLWin = 22,
  keyRWin = 23,
  keyLeft = 24,
  keyRight = 25,
  keyUp = 26,
  keyDown = 27,
  keyPageUp = 28,
  keyPageDown = 29,
  keyHome = 30,
  keyEnd = 31,
  keySpace = 32,
  keyNumLock = 33,
  keyApostrophe = 39,
  keyComma = 44,
  keyMinus = 45,
  keyPeriod = 46,
  keySlash = 47,
  key0 = 48,  // to key0 + 9
  keySemicolon = 59,
  keyEquals = 61,
  keyA = 65,  // to keyA + 25
  keyLBracket = 91,
  keyBackslash = 92,
  keyBracket = 93,
  keyGrave = 96,
  keyF1 = 129,       // to keyF1 + 11
  keyNumpad0 = 144,  // to keyNumpad0 + 9
  keyDecimal = 154,
  keyNumpadEnter = 155,
  keyDivide = 156,
  keyMultiply = 157,
  keySubtract = 158,
  keyAdd = 159,
};

constexpr int keyCodeCount = 160;

// Modifier flags: a combined bit for each pair, a bit for each side, and the
// two lock toggles.
enum ModifierFlag : std::uint16_t {
  modShift = 0x001,  // either shift down
  modLShift = 0x002,
  modRShift = 0x004,
  modControl = 0x008,  // either control down
  modLControl = 0x010,
  modRControl = 0x020,
  modAlt = 0x040,  // either alt down
  modLAlt = 0x080,
  modRAlt = 0x100,
  modCaps = 0x200,     // toggled by each caps press
  modNumLock = 0x400,  // toggled by each numlock press
};

// One byte per key code: non-zero while the key (or mouse button) is down.
extern std::uint8_t keyState[256];

// Records the key's state, updates the modifier flags for the modifier and
// lock keys, and returns the character the key produces with the flags (0
// when it gives none). Caps lock and numlock do not change the character.
char translateKey(std::uint8_t key, bool down, std::uint16_t& modifiers);

// "<shift>", "<ctrl>" and "<alt>" for the modifiers held, in that order,
// followed by the key's name when the code is not 0.
String keyName(std::uint8_t key, std::uint16_t modifiers);

// The name of a key code; empty for codes without one.
const char* keyCodeName(std::uint8_t key);
