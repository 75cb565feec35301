#pragma once
// Test support for the renderers' tests and benchmarks: a map whose tile
// and sprite files are written into a mounted temporary folder, so that
// the renderers' caches load them back as they load a game's.

#include "engine/map/map_manager.h"
#include "engine/render/render.h"
#include "tests/support/map_data_tree.h"

class MountedMap {
 public:
  MountedMap() = default;
  MountedMap(const MountedMap&) = delete;
  MountedMap& operator=(const MountedMap&) = delete;

  // The renderer draws this map; its caches start empty.
  void attach(Render& render) {
    render.map = &map;
    render.purge();
  }
  void detach(Render& render) {
    render.map = nullptr;
    render.purge();
  }

  map_data::MountedTree tree;
  MapManager map;
};
