#pragma once
// Keys of SDL's keyboard events as the virtual keys of key messages.

#include <SDL2/SDL.h>

#include "platform/window/win32_types.h"

namespace plat {

struct VirtualKey {
  UINT vk = 0;         // 0: a key with no virtual key
  bool extended = false;  // bit 24 of the key data
};

// Letters and punctuation follow the keyboard layout, as the desktop's own
// virtual keys do: the key that writes the layout's character (the key
// event's key code) gives that character's virtual key wherever it lies; a
// character with no virtual key of its own (another script, an accented
// letter) leaves the key the one of its place on a US keyboard, as every
// other key is. The cursor block, the right-hand Control and Alt and the
// keypad's Enter and '/' are extended keys. Keypad digits and '.' give the
// numeric virtual keys while Num Lock is on and the cursor-block keys (not
// extended) otherwise. The right Shift gives VK_RSHIFT so that it stays
// apart from the left one.
VirtualKey virtualKeyOf(SDL_Scancode scancode, SDL_Keycode character, Uint16 modifiers);

}  // namespace plat
