#pragma once
// keztool img: pictures through the game's image format manager. "info"
// tells what the manager makes of a file; "convert" loads a file as the
// game loads it and writes it with the writer that the output's extension
// names.

#include <span>

int runImg(std::span<char*> args);
