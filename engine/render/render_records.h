#pragma once
// The records in which the map engine hands tiles and sprites to a
// renderer, and the decoded tile and sprite-animation data the renderers'
// caches keep.

#include <cstdint>
#include <vector>

#include "engine/image/color_vector.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"

class ImageZAR;

#pragma pack(push, 1)
struct TileDrawRecord {
  std::uint16_t tileNumber = 0;
  // Relative to the view centre.
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Corner lights of the tile's diamond: top, right, bottom, left.
  const ColorVector* cornerLights = nullptr;
  ColorVector tint;
  // White is blended toward tint by this amount.
  float tintAmount = 0.0f;
  // Draws a tile with four corner lights as four shaded quarters.
  std::uint8_t splitQuadrants = 0;
  // Picture number frameCounter modulo the picture count.
  std::uint32_t frameCounter = 0;
  std::uint8_t cutAway = 0;
};

// Colour, amount, desaturation: one per picture layer.
struct LayerTint {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  float amount = 0.0f;
  float desaturation = 0.0f;
};

struct SpriteDrawRecord {
  std::uint16_t spriteNumber = 0;
  std::uint16_t animationNumber = 0;
  std::uint16_t direction = 0;
  std::uint16_t frame = 0;
  const LayerTint* layerTints = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Four lights, or null for defaultSpriteLights (a renderer stores that
  // address here when it meets null).
  const ColorVector* lights = nullptr;
  ColorVector fadeColor;
  float fadeAmount = 0.0f;
  float opacity = 1.0f;
  // Drawn behind an occluder: stippled.
  std::uint8_t behind = 0;
  std::uint8_t stipplePhase = 0;
  // Flags filled and used by the entity code.
  std::uint8_t entityFlags[2] = {0, 0};
};
#pragma pack(pop)

// The decoded pictures of one tile: all share one palette; the renderers
// take picture f modulo the picture count and offset f modulo the offset
// count for frame counter f.
class TileData : public Object {
 public:
  ~TileData() override;
  TileData() = default;
  TileData(const TileData&) = delete;
  TileData& operator=(const TileData&) = delete;
  // The sum of the pictures' usage.
  std::uint32_t memoryUsage() const override;

  // Owned references; entries may be null.
  std::vector<ImageZAR*> pictures;
  std::vector<Point> offsets;
};

// One frame of a sprite animation: its own offset in the header, then four
// picture layers.
struct SpriteFrame {
  struct Layer {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Owned reference, or null for an empty layer.
    ImageZAR* picture = nullptr;
    // Filled by a hardware renderer; not touched here.
    void* texture = nullptr;
  };
  std::int32_t header[4] = {0, 0, 0, 0};
  Layer layers[4];
};

class SpriteAnimation : public Object {
 public:
  static constexpr std::uint32_t baseUsage = 464;
  SpriteAnimation() = default;
  ~SpriteAnimation() override;
  SpriteAnimation(const SpriteAnimation&) = delete;
  SpriteAnimation& operator=(const SpriteAnimation&) = delete;
  std::uint32_t memoryUsage() const override { return usage; }

  // Per direction, its frames.
  std::vector<std::vector<SpriteFrame>> directions;
  std::uint32_t usage = baseUsage;
};

// Per animation of a sprite: the key a sprite cache gives it on first use,
// kept across caches.
struct SpriteData {
  std::int32_t cacheKey = 0;
};

// The tables of the attached map the caches load from.
class RenderMapSource {
 public:
  virtual ~RenderMapSource() = default;
  // The tile count, taken as 16 bits.
  virtual std::uint16_t tileCount() = 0;
  // A new TileData for the tile (one reference owned by the caller), or
  // null when its file does not open.
  virtual TileData* loadTileData(std::uint16_t tileNumber) = 0;
  // The data of a sprite's animation, or null for sprite 0, a number beyond
  // the map's sprites, an empty slot or an animation the sprite lacks.
  virtual SpriteData* spriteData(std::uint16_t spriteNumber, std::uint16_t animationNumber) = 0;
  // A new animation read from the sprite file (one reference owned by the
  // caller), or null when the read fails.
  virtual SpriteAnimation* loadAnimation(SpriteData* data) = 0;
};
