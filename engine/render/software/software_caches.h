#pragma once
// The software renderer's caches: decoded tiles by tile number and sprite
// animations by a key each animation is given on first use. Both are
// created with budget 0 (no limit) and live from one purge to the next.

#include <cstdint>

#include "engine/cache/mru_cache.h"
#include "engine/render/render_records.h"

class SoftwareTileCache : public MRUCache {
 public:
  SoftwareTileCache(RenderMapSource* map, std::uint32_t budget, std::uint32_t indexSize)
      : MRUCache(budget, indexSize), map_(map) {}
  // Null for tile 0 and numbers at or beyond the map's tile count.
  TileData* getTile(std::uint16_t tileNumber);

 protected:
  Object* load(std::uint32_t id) override;

 private:
  RenderMapSource* map_;
};

class SoftwareSpriteCache : public MRUCache {
 public:
  static constexpr std::uint32_t indexGrowth = 500;

  SoftwareSpriteCache(RenderMapSource* map, std::uint32_t budget, std::uint32_t indexSize)
      : MRUCache(budget, indexSize), map_(map) {}
  // Null for sprite 0, sprites and animations the map lacks and failed
  // reads.
  SpriteAnimation* getAnimation(std::uint16_t spriteNumber, std::uint16_t animationNumber);
  std::int32_t keyCounter() const { return keyCounter_; }

 protected:
  Object* load(std::uint32_t id) override;

 private:
  RenderMapSource* map_;
  std::int32_t keyCounter_ = 0;
  // The data of the request being served, read by load.
  SpriteData* pending_ = nullptr;
};
