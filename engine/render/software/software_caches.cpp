#include "engine/render/software/software_caches.h"

TileData* SoftwareTileCache::getTile(std::uint16_t tileNumber) {
  if (!map_ || tileNumber == 0 || tileNumber >= map_->tileCount()) return nullptr;
  growIndex(std::size_t{tileNumber} + 1);
  return static_cast<TileData*>(get(tileNumber));
}

Object* SoftwareTileCache::load(std::uint32_t id) {
  if (!map_) return nullptr;
  return map_->loadTileData(static_cast<std::uint16_t>(id));
}

SpriteAnimation* SoftwareSpriteCache::getAnimation(std::uint16_t spriteNumber, std::uint16_t animationNumber) {
  if (!map_ || spriteNumber == 0) return nullptr;
  SpriteData* data = map_->spriteData(spriteNumber, animationNumber);
  if (!data) return nullptr;
  if (data->cacheKey == 0) data->cacheKey = ++keyCounter_;
  if (static_cast<std::size_t>(keyCounter_) >= indexSize()) growIndex(indexSize() + indexGrowth);
  pending_ = data;
  auto* animation = static_cast<SpriteAnimation*>(get(static_cast<std::uint32_t>(data->cacheKey)));
  pending_ = nullptr;
  return animation;
}

Object* SoftwareSpriteCache::load(std::uint32_t) {
  if (!map_ || !pending_) return nullptr;
  return map_->loadAnimation(pending_);
}
