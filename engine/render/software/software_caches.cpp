/*
 * Turns tile numbers and sprite animations into decoded pictures, loading on a miss and keeping
 * the result in an MRU cache. Each getter checks its request, grows the cache index to cover the
 * key and calls get, which falls back to load. Tiles use their own number as key; animations have
 * none, so the map's SpriteAnimation is stamped with a number that outlives the cache.
 */
#include "engine/render/software/software_caches.h"

#include <algorithm>

#include "engine/file/manager/file_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_data.h"

TileData* SoftwareTileCache::getTile(std::uint16_t tileNumber) {
  if (!map_ || tileNumber == 0 || tileNumber >= map_->tileCount()) return nullptr;
  growIndex(std::size_t{tileNumber} + 1);
  return static_cast<TileData*>(get(tileNumber));
}

Object* SoftwareTileCache::load(std::uint32_t id) {
  if (!map_) return nullptr;
  BIStream stream = map_->openTileFile(id);
  if (stream.failed()) return nullptr;
  // The tile record comes first; the pictures follow it.
  auto* tile = new Tile;
  tile->read(stream);
  tile->release();
  auto* data = new TileData;
  data->read(stream);
  return data;
}

SoftwareSpriteCache::SoftwareSpriteCache(MapManager* map, std::uint32_t budget, std::uint32_t indexSize)
    : MRUCache(budget, indexSize), map_(map) {
  if (!map_) return;
  // Numbers stay in the map's animations when a cache goes. If 12 is the highest found, the next
  // new animation gets 13.
  for (const Sprite* sprite : map_->sprites) {
    if (!sprite) continue;
    for (const SpriteAnimation* animation : sprite->animations)
      if (animation) keyCounter_ = std::max(keyCounter_, animation->cacheId);
  }
}

SpriteAnimation* SoftwareSpriteCache::getAnimation(std::uint16_t spriteNumber, std::uint16_t animationNumber) {
  if (!map_) return nullptr;
  Sprite* sprite = map_->spriteAt(spriteNumber);
  if (!sprite || animationNumber >= sprite->animations.size()) return nullptr;
  SpriteAnimation* geometry = sprite->animations[animationNumber];
  if (!geometry) return nullptr;
  geometry->sprite = sprite;
  if (geometry->cacheId == 0) geometry->cacheId = ++keyCounter_;
  // The index covers the counter and a number kept from an earlier cache.
  const auto key = static_cast<std::uint32_t>(geometry->cacheId);
  // Growth is in steps of 500: from an index of size 0, key 1 needs one step, key 500 a second.
  while (static_cast<std::size_t>(keyCounter_) >= indexSize() || key >= indexSize())
    growIndex(indexSize() + indexGrowth);
  // load receives only the number, so the animation to read is passed through this field and
  // cleared straight after.
  pending_ = geometry;
  auto* animation = static_cast<SpriteAnimation*>(get(key));
  pending_ = nullptr;
  return animation;
}

Object* SoftwareSpriteCache::load(std::uint32_t) {
  if (!pending_ || !pending_->sprite) return nullptr;
  File* file = fileManager.open(pending_->sprite->path, 1);
  if (!file) return nullptr;
  BIStream stream(false, file);
  stream.seek(pending_->imageOffset);
  SpriteAnimation* animation = SpriteData::createAnimation(*pending_);
  SpriteData::readImages(*animation, stream);
  if (stream.failed()) {
    animation->release();
    return nullptr;
  }
  return animation;
}
