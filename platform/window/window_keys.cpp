/*
 * Turns an SDL key event's scancode, key code and modifier bits into a virtual key and its
 * extended flag. The lookup tries the layout's character first, then the key's place: letter,
 * digit and function-key ranges by arithmetic, then the keypad table, then the table of single
 * keys. The first step that matches answers, so the layout step has to stay ahead of the place
 * steps that serve as its fallback. The tables are constant and no state is kept between calls.
 */
#include "platform/window/window_keys.h"

namespace plat {

namespace {

// A keypad key whose virtual key depends on Num Lock; keypad keys that ignore Num Lock are in
// plainKeys instead.
struct KeypadKey {
  SDL_Scancode scancode;
  UINT withNumLock;
  UINT withoutNumLock;
};

constexpr KeypadKey keypadKeys[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

// A key with one fixed virtual key, whatever the modifiers.
struct PlainKey {
  SDL_Scancode scancode;
  UINT vk;
  bool extended;
};

// The punctuation rows are reached only when the layout's character has no virtual key: a German
// layout's ö on the semicolon key ends up as VK_OEM_1 here.
constexpr PlainKey plainKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, false},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
};

// The punctuation characters that have a virtual key of their own.
struct PunctuationKey {
  // Compared for equality with the event's key code.
  SDL_Keycode character;
  UINT vk;
};

constexpr PunctuationKey punctuationKeys[] = {
    {SDLK_SEMICOLON, VK_OEM_1},    {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},    {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

// The keys of the main block that write a letter or a punctuation mark,
// whichever the layout puts on them (the digit keys are not among them:
// their virtual keys are the digits on every layout).
bool writesLayoutCharacter(SDL_Scancode scancode) {
  // Relies on SDL numbering the scancodes A to Z without gaps.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return true;
  switch (scancode) {
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_LEFTBRACKET:
    case SDL_SCANCODE_RIGHTBRACKET:
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_SEMICOLON:
    case SDL_SCANCODE_APOSTROPHE:
    case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_COMMA:
    case SDL_SCANCODE_PERIOD:
    case SDL_SCANCODE_SLASH:
      return true;
    default:
      return false;
  }
}

// The virtual key of the character the layout puts on such a key, or 0
// when the character has none (another script, an accented letter).
UINT layoutVirtualKey(SDL_Keycode character) {
  // SDL's letter key codes are lower-case ASCII while virtual keys are the capitals: 'q' is 16
  // past 'a' and gives 'Q'.
  if (character >= SDLK_a && character <= SDLK_z) return static_cast<UINT>('A' + (character - SDLK_a));
  for (const PunctuationKey& key : punctuationKeys) {
    if (key.character == character) return key.vk;
  }
  return 0;
}

}  // namespace

VirtualKey virtualKeyOf(SDL_Scancode scancode, SDL_Keycode character, Uint16 modifiers) {
  // On a French layout the key at the US Q place writes 'a' and so gives 'A'. A result of 0 falls
  // through to the key's place.
  if (writesLayoutCharacter(scancode)) {
    if (UINT vk = layoutVirtualKey(character)) return {vk, false};
  }
  // Reached by a letter key only when the layout step found nothing: a Cyrillic letter on the US A
  // key gives 'A'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return {static_cast<UINT>('A' + (scancode - SDL_SCANCODE_A)), false};
  }
  // SDL orders the digit scancodes 1 to 9 and then 0, so 0 needs its own line; the sum here would
  // give ':' for it.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return {static_cast<UINT>('1' + (scancode - SDL_SCANCODE_1)), false};
  }
  if (scancode == SDL_SCANCODE_0) return {'0', false};
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return {static_cast<UINT>(VK_F1 + (scancode - SDL_SCANCODE_F1)), false};
  }
  for (const KeypadKey& key : keypadKeys) {
    // Both answers are not extended, which tells keypad 7 without Num Lock (VK_HOME, false) from
    // the Home key (VK_HOME, true).
    if (key.scancode == scancode) return {(modifiers & KMOD_NUM) ? key.withNumLock : key.withoutNumLock, false};
  }
  // Each scancode has a single row, so the order of the rows does not matter.
  for (const PlainKey& key : plainKeys) {
    if (key.scancode == scancode) return {key.vk, key.extended};
  }
  // A key found nowhere, such as F13, answers vk 0.
  return {};
}

}  // namespace plat
