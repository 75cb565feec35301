#pragma once
// keztool replay [-path FOLDERS]... dump FILE: a replay read through the
// game's file manager with the game's own reader and
// printed: its three message blocks, the frame count, and each frame's
// ticks, seed and command count.

#include <span>

int runReplay(std::span<char*> args);
