// The map's tile and sprite tables: tile numbers and sprite numbers turned
// into loaded tiles and sprites, read lazily from their files.

#include <cctype>
#include <cstring>

#include "engine/file/manager/file_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/tile.h"
#include "engine/report/error_record.h"
#include "engine/sprite/sprite.h"

namespace {

const char* const tablesSource = "map/map_manager";

// File manager open mode for reading.
constexpr std::uint32_t openRead = 1;

BIStream openForReading(const String& path) {
  // Tile and sprite names come from map and entity files, which may come
  // from anyone: a name that leaves the data tree is not opened.
  if (path.isEmpty()) return BIStream();
  if (!FileManager::acceptDataPath(path, "Map file name")) return BIStream();
  File* file = fileManager.open(path, openRead);
  // Without a file the stream is bad from the start; with one it takes
  // over the reference.
  return file ? BIStream(false, file) : BIStream();
}

}  // namespace

bool MapManager::SpriteNameOrder::operator()(const String& a, const String& b) const {
  const std::uint32_t n = a.length() < b.length() ? a.length() : b.length();
  const char* ta = a.text();
  const char* tb = b.text();
  // Names of one table mostly share long prefixes: bytes that are the same
  // need no folding, and are passed a word at a time.
  std::uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t wa;
    std::uint64_t wb;
    std::memcpy(&wa, ta + i, sizeof wa);
    std::memcpy(&wb, tb + i, sizeof wb);
    if (wa != wb) break;
  }
  for (; i < n; ++i) {
    if (ta[i] == tb[i]) continue;
    const int ca = std::tolower(static_cast<unsigned char>(ta[i]));
    const int cb = std::tolower(static_cast<unsigned char>(tb[i]));
    if (ca != cb) return ca < cb;
  }
  return a.length() < b.length();
}

void MapManager::releaseTiles() {
  for (Tile*& tile : tiles) {
    if (tile) tile->release();
    tile = nullptr;
  }
  tiles.clear();
  tileWarned_.clear();
  tilePathRefused_.clear();
  notePlacementChange();
}

void MapManager::releaseSprites() {
  for (Sprite*& sprite : sprites) {
    if (sprite) sprite->release();
    sprite = nullptr;
  }
  sprites.clear();
  spriteIndices.clear();
}

void MapManager::enterNoneSprite() {
  sprites.push_back(new Sprite);
  spriteIndices[String()] = 0;
}

void MapManager::enterNoneEntries() {
  tileNames.assign(1, String());
  tiles.push_back(new Tile);
  enterNoneSprite();
}

String MapManager::tileName(std::uint32_t index) const {
  return index < tileNames.size() ? tileNames[index] : String();
}

BIStream MapManager::openTileFile(std::uint32_t index) const {
  const String name = tileName(index);
  // The renderers' caches open a tile's file on every request while it
  // fails: every frame, for every placement of the tile in view. A refused
  // name is told once a tile, not once a request.
  if (!name.isEmpty() && !FileManager::isSafeRelativePath(name)) {
    if (tilePathRefused_.first(index)) FileManager::acceptDataPath(name, "Map file name");
    return BIStream();
  }
  return openForReading(name);
}

bool MapManager::loadTile(std::uint16_t index) {
  if (index == 0 || index >= tiles.size() || index >= tileNames.size()) return false;
  if (tiles[index]) {
    tiles[index]->release();
    tiles[index] = nullptr;
  }
  BIStream stream = openTileFile(index);
  if (stream.failed()) {
    tileNames[index] = noTilePath;
    stream = openTileFile(index);
    if (stream.failed()) {
      tileNotOpened(index, __LINE__);
      return false;
    }
  }
  tiles[index] = new Tile;
  tiles[index]->read(stream);
  notePlacementChange();
  if (!stream.failed()) return true;

  tileNames[index] = corruptTilePath;
  tiles[index]->release();
  tiles[index] = nullptr;
  stream = openTileFile(index);
  if (stream.failed()) {
    tileNotOpened(index, __LINE__);
    return false;
  }
  tiles[index] = new Tile;
  tiles[index]->read(stream);
  return true;
}

void MapManager::tileNotOpened(std::uint16_t index, std::int32_t line) {
  // The entry stays empty, so every frame that draws the tile tries again:
  // the warning is given once a tile.
  if (tileWarned_.first(index)) reportWarning(tablesSource, line, "Tile file could not be opened");
}

Tile* MapManager::tileAt(std::uint16_t index) {
  if (index == 0 || index >= tiles.size()) return nullptr;
  if (!tiles[index]) loadTile(index);
  return tiles[index];
}

bool MapManager::tileHasNoVolume(std::uint16_t index) {
  if (index == 0 || index >= tiles.size()) return true;
  const Tile* tile = tileAt(index);
  if (!tile) return true;
  return tile->sizeX == 0 || tile->sizeY == 0 || tile->sizeZ == 0;
}

std::uint16_t MapManager::loadSprite(const String& name) {
  const auto [at, added] = spriteIndices.try_emplace(name, std::uint16_t{0});
  if (!added) return at->second;
  // A table that cannot take another 16-bit index leaves the name at none.
  if (sprites.size() > 0xFFFF) return 0;
  BIStream stream = openForReading(name);
  if (stream.failed()) return 0;
  auto* sprite = new Sprite(name);
  sprite->read(stream);
  if (stream.failed()) {
    sprite->release();
    return 0;
  }
  sprites.push_back(sprite);
  at->second = static_cast<std::uint16_t>(sprites.size() - 1);
  return at->second;
}

Sprite* MapManager::spriteAt(std::uint16_t index) const {
  if (index == 0 || index >= sprites.size()) return nullptr;
  return sprites[index];
}
