#pragma once
// The sample data's tile files, drawn here as flat-shaded isometric boxes
// in the map's projection: floors (kind 1), walls along x and along z, a
// post, a roof piece, a ladder (flag 0x10), animated water (flag 0x02,
// four pictures), a crate that is never shadowed (flag 0x20), and the two
// substitutes the map's tile table falls back on.

#include <string>
#include <vector>

#include "engine/object/object.h"
#include "tools/keztool/sample_locale.h"

class Tile;

struct SampleTile {
  // The path the file is stored under; the map's tile table names it.
  std::string path;
  // The tile's record (one reference); the map section embeds it.
  Tile* tile = nullptr;
  // The whole tile file.
  std::string bytes;
  // Stored loose beside the archive rather than in it.
  bool loose = false;
};

// Every sample tile; the caller releases the tiles.
std::vector<SampleTile> sampleTiles();
void releaseSampleTiles(std::vector<SampleTile>& tiles);
// The tile of a path, or null.
const Tile* findSampleTile(const std::vector<SampleTile>& tiles, const std::string& path);
