#pragma once

#include <span>

// keztool map [-path FOLDERS]... dump FILE: a map section, a tile file or a
// sprite file read by the map's own readers and printed as text.
int runMap(std::span<char*> args);
