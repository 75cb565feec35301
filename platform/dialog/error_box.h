#pragma once
// The modal error box with a title, a text and one OK button. A run without
// a desktop must never wait for a click nobody can give, so the box is only
// tried where a display server is reachable.

namespace plat {

// False when no display server is named in the environment (neither DISPLAY
// nor WAYLAND_DISPLAY), or when SDL_VIDEODRIVER asks for SDL's "dummy" or
// "offscreen" driver.
bool hasDesktop();

// Shows the box and returns true when the player has pressed OK; false at
// once when no box can be shown, with nothing written anywhere: the caller
// knows whether the text has reached the player already.
bool showErrorBox(const char* title, const char* text);

}  // namespace plat
