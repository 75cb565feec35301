#pragma once
// Test support: the small map that walkers are tested on, 40 × 40 cells of
// floor (a quarter of a world unit each) with
// - a wall along x = 20..21, 16 cells high, from z = 0 to z = 28, so that
//   the way from the west half to the east half goes round its north end;
// - a step one cell high over x = 4..12, z = 30..38;
// - a platform 8 cells high over x = 30..38, z = 30..38, with a ladder
//   (flag 0x10) against its west face at x = 29..30, z = 33..35.
// The floor is one cell thick at the bottom of the map's heights (the
// regions count heights from 0), so a walker stands at height 1. Built on a
// map the test gives (the World's), filed as the map files placements.

#include "tests/support/map_scene.h"

struct GridMap {
  static constexpr std::int32_t size = 40;
  // The height a walker stands at.
  static constexpr std::int32_t ground = 1;
  static constexpr MapBox floor{0, 0, 0, size, 1, size};
  static constexpr MapBox wall{20, 1, 0, 21, 17, 28};
  static constexpr MapBox step{4, 1, 30, 12, 2, 38};
  static constexpr MapBox platform{30, 1, 30, 38, 9, 38};
  static constexpr MapBox ladder{29, 1, 33, 30, 9, 35};

  explicit GridMap(MapManager& map) : scene(map, MapBox{0, 0, 0, 256, 256, 256}) {
    scene.place(floor);
    scene.place(wall);
    scene.place(step);
    scene.place(platform);
    scene.place(ladder, MapObjectCore::ladderFlag);
  }

  MapScene scene;
};
