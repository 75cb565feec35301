#pragma once
// The modal error box with a title, a text and one OK button. A run without
// a desktop must never wait for a click nobody can give, so the box is only
// tried where a display server is reachable; everywhere else, and whenever
// the box cannot be shown, the title and the text go to standard error.

namespace plat {

// False when no display server is named in the environment (neither DISPLAY
// nor WAYLAND_DISPLAY), or when SDL_VIDEODRIVER asks for SDL's "dummy" or
// "offscreen" driver.
bool hasDesktop();

// Shows the box and returns when the player has pressed OK, or writes
// title and text to standard error when no box can be shown.
void showErrorBox(const char* title, const char* text);

}  // namespace plat
