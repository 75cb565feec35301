#pragma once
// keztool replay dump FILE: a replay read with the game's own reader and
// printed: its three message blocks, the frame count, and each frame's
// ticks, seed and command count.

#include <span>

int runReplay(std::span<char*> args);
