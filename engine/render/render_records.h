#pragma once
// The records in which the map engine hands tiles and sprites to a
// renderer. The tiles and sprites they name are the map's (engine/map,
// engine/sprite); the renderers' caches load their pictures from its
// tables.

#include <cstdint>

#include "engine/image/color_vector.h"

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

// Colour, amount, desaturation: one per picture layer. The records pack
// their members as laid down, but start where their floats and pointers
// are aligned, so that arrays and copies of them can be read in place.
struct alignas(float) LayerTint {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  float amount = 0.0f;
  float desaturation = 0.0f;
};

struct alignas(8) SpriteDrawRecord {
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
  // The flag bytes the map's draw pass fills and the entity code reads:
  // the entity's overlay mark, 1 in the overlay pass, a spare byte, and
  // partly seen (the entity then draws with its shared ghost tints).
  std::uint8_t overlayMark = 0;
  std::uint8_t overlayPass = 0;
  std::uint8_t spareFlag = 0;
  std::uint8_t partlySeen = 0;
};
#pragma pack(pop)
