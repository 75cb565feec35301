#pragma once
// Whether the windows of the window system reach a person: someone who can
// see them and close them. A program that waits for its window to be closed
// must not wait where nobody can close it.

namespace plat {

// True while SDL's video runs on a driver that shows its windows on a
// desktop; false before the start, after the stop, and on SDL's "dummy"
// and "offscreen" drivers, whose windows exist only in memory.
bool windowsReachAPerson();

}  // namespace plat
