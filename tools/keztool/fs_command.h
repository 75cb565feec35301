#pragma once
// keztool fs: the game's file manager from the command line. The devices are
// mounted exactly as the game mounts them for the same "-path" switches, so
// a maintainer sees which copy of a file the game would read.

#include <span>

int runFs(std::span<char*> args);
