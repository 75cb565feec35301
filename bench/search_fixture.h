#pragma once
// The map of the search benchmarks, shared by every benchmark that times
// map searches or what runs them: 100 regions with 500 placements each (a
// floor of 256 tiles, walls, crates, low objects, bushes and ladders) and
// 200 entities, every other an actor. The scene owns its map, or fills the
// one it is given. The same in every run.

#include <cstdint>
#include <vector>

#include "tests/support/map_scene.h"

namespace search_fixture {

// The engine's generator: fixtures are the same in every run.
struct Lcg {
  std::uint32_t x = 12345;
  std::int32_t next(std::int32_t n) {
    x = x * 214013u + 2531011u;
    return static_cast<std::int32_t>((x >> 16) & 0x7fff) % n;
  }
};

constexpr std::int32_t mapSize = 2560;
constexpr MapBox actorBox{0, 0, 0, 4, 12, 4};
constexpr MapBox mapBounds{0, 0, 0, mapSize, 256, mapSize};

inline MapBox at(const MapBox& size, std::int32_t x, std::int32_t y, std::int32_t z) {
  return MapBox{x, y, z, x + size.x1, y + size.y1, z + size.z1};
}

struct Fixture {
  MapScene scene;
  // Every object of the map, for the brute-force reference.
  std::vector<MapObjectCore*> all;
  // Walker boxes for the three DirSearch cases.
  std::vector<MapBox> openGround, besideWalls, atLadders;

  Fixture() : scene(mapBounds) { build(); }
  explicit Fixture(MapManager& map) : scene(map, mapBounds) { build(); }

 private:
  void build() {
    Lcg rng;
    for (std::int32_t rx = 0; rx < mapSize; rx += 256) {
      for (std::int32_t rz = 0; rz < mapSize; rz += 256) {
        // The floor: 256 tiles of 16 x 16, one unit thick below y = 0.
        for (std::int32_t tx = 0; tx < 256; tx += 16)
          for (std::int32_t tz = 0; tz < 256; tz += 16)
            scene.place(MapBox{rx + tx, -1, rz + tz, rx + tx + 16, 0, rz + tz + 16});
        // 244 objects on it.
        for (int i = 0; i < 244; ++i) {
          const std::int32_t x = rx + rng.next(240), z = rz + rng.next(240);
          switch (i % 8) {
            case 0:
              scene.place(MapBox{x, 0, z, x + 32, 24, z + 2});
              if (besideWalls.size() < 64 && i % 3 == 0) besideWalls.push_back(at(actorBox, x + 8, 0, z + 2));
              break;
            case 1:
              scene.place(MapBox{x, 0, z, x + 2, 24, z + 32});
              break;
            case 2:
            case 3:
              scene.place(MapBox{x, 0, z, x + 8, 8, z + 8});
              break;
            case 4:
              scene.place(MapBox{x, 0, z, x + 12, 12, z + 12}, MapObjectCore::lowObjectFlag);
              break;
            case 5:
              scene.place(MapBox{x, 0, z, x + 10, 6, z + 10}, MapObjectCore::softObstacleFlag);
              break;
            case 6:
              scene.place(MapBox{x, 0, z, x + 1, 32, z + 4}, MapObjectCore::ladderFlag);
              if (atLadders.size() < 64) atLadders.push_back(at(actorBox, x - 4, 0, z));
              break;
            default:
              scene.place(MapBox{x, 0, z, x + 4, 4, z + 4}, i % 16 == 7 ? MapObjectCore::flag0800 : 0);
              if (openGround.size() < 64) openGround.push_back(at(actorBox, x + 10, 0, z + 10));
              break;
          }
        }
      }
    }
    for (int i = 0; i < 200; ++i) {
      const std::int32_t x = rng.next(mapSize - 8), z = rng.next(mapSize - 8);
      SceneEntity& e = scene.add(at(actorBox, x, 0, z), Vec3{x * 0.25f, 0, z * 0.25f});
      e.actor = i % 2 == 0;
    }
    for (MapObject& o : scene.placements) all.push_back(&o);
    for (auto& e : scene.entities) all.push_back(e.get());
  }
};

}  // namespace search_fixture
