#pragma once
// The software renderer's caches: decoded tiles by tile number and sprite
// animations by the number each animation is given on first use. Both load
// through the attached map's tables: a tile from its tile file (the
// "<tile>" record skipped, then the "<tiledata>" record), an animation's
// pictures from its sprite file at the position the animation records.
// Both are created with budget 0 (no limit) and live from one purge to the
// next.

#include <cstdint>

#include "engine/cache/mru_cache.h"

class MapManager;
class SpriteAnimation;
class TileData;

class SoftwareTileCache : public MRUCache {
 public:
  SoftwareTileCache(MapManager* map, std::uint32_t budget, std::uint32_t indexSize)
      : MRUCache(budget, indexSize), map_(map) {}
  // Null for tile 0 and numbers at or beyond the map's tile count.
  TileData* getTile(std::uint16_t tileNumber);

 protected:
  // A new TileData read from the tile's file, as far as it reads; null
  // when the file does not open.
  Object* load(std::uint32_t id) override;

 private:
  MapManager* map_;
};

class SoftwareSpriteCache : public MRUCache {
 public:
  static constexpr std::uint32_t indexGrowth = 500;

  // The counter starts above every number the map's animations already
  // carry from earlier caches, so that no two animations share one.
  SoftwareSpriteCache(MapManager* map, std::uint32_t budget, std::uint32_t indexSize);
  // Null for sprite 0, sprites and animations the map lacks and failed
  // reads.
  SpriteAnimation* getAnimation(std::uint16_t spriteNumber, std::uint16_t animationNumber);
  std::int32_t keyCounter() const { return keyCounter_; }

 protected:
  // A new animation laid out as the requested one, its pictures read from
  // the sprite file; null when the file does not open or the read fails.
  Object* load(std::uint32_t id) override;

 private:
  MapManager* map_;
  std::int32_t keyCounter_ = 0;
  // The geometry of the request being served, read by load.
  SpriteAnimation* pending_ = nullptr;
};
