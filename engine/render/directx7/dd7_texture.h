#pragma once
// A Direct3D texture: a managed DirectDraw 7 surface with the factors that
// map picture pixels to texture coordinates, and the integer-keyed hash
// table the tile texture cache keeps its textures in.

#include <cstdint>

#include "engine/object/object.h"
#include "platform/d3d7/d3d7.h"

class Image;

// One pixel format the device takes for textures.
struct TextureFormat {
  plat::DDPIXELFORMAT format;
  std::int32_t bytesPerPixel = 0;
  std::int32_t redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
  // Bit of each channel's lowest bit; 32 for an empty mask.
  std::int32_t redShift = 32, greenShift = 32, blueShift = 32, alphaShift = 32;

  static TextureFormat from(const plat::DDPIXELFORMAT& format);
  bool isPaletteIndexed() const;
};

// Texture creation flags.
enum TextureFlags : std::uint32_t {
  noReduce = 1,
  noDither = 2,
  noPremultiply = 4,
  noAlpha = 8,
  lowDepth = 16,
};

class DD7Texture : public Object {
 public:
  DD7Texture() = default;
  ~DD7Texture() override;
  String className() const override { return "DD7Texture"; }
  // The object caches count every texture as 4 units.
  std::uint32_t memoryUsage() const override { return 4; }

  // Drops the surface; the texture object stays (restoreTexture rebuilds it).
  void releaseSurface();

  plat::IDirectDrawSurface7* surface = nullptr;
  plat::IDirectDrawSurface7* alphaSurface = nullptr;
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
  float uScale = 0, vScale = 0;
  float texelU = 0, texelV = 0;
  float sourceTexelU = 0, sourceTexelV = 0;
  float invWidth = 0, invHeight = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t sourceWidth = 0, sourceHeight = 0;
  std::int32_t level = 0;
  float sourceHalfTexel = 0;
  std::uint32_t cacheKey = 0, cacheIndex = 0, cacheCount = 0;
  std::int32_t tag = 0;
  // The picture the texture is rebuilt from; only font textures have one.
  Image* sourceImage = nullptr;
  // The flags the picture was made into a texture with beyond those its
  // depth gives, so that a rebuild makes the same texture again.
  std::uint32_t sourceFlags = 0;
};

// Keys live in bucket key mod bucketCount; new nodes go to the head of
// their chain. Values are the owner's: the pool never frees them.
class HashPool {
 public:
  struct Node {
    std::uint32_t key = 0;
    void* value = nullptr;
    Node* next = nullptr;
  };

  HashPool() = default;
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  void init(std::int32_t count);
  // 1 added, 0 the key is present, -1 no buckets.
  int add(std::uint32_t key, void* value);
  // The node of the key, or null.
  Node* find(std::uint32_t key) const;
  void flush();
  void freeBuckets();

  Node** buckets = nullptr;
  std::int32_t bucketCount = 0;
};
