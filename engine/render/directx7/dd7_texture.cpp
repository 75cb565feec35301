/*
 * Turns DirectDraw pixel formats into bit counts and shifts, releases what a texture holds, and
 * keeps a chained hash table from 32-bit keys to pointers. The table must be given its buckets by
 * init before add can store anything.
 */
#include "engine/render/directx7/dd7_texture.h"

#include <bit>

#include "engine/image/image.h"
#include "engine/report/error_record.h"

using namespace plat;

namespace {

std::int32_t bitsOf(DWORD mask) { return std::popcount(mask); }
// An empty mask gives 32, which marks the channel as absent.
std::int32_t shiftOf(DWORD mask) { return mask ? std::countr_zero(mask) : 32; }

}  // namespace

TextureFormat TextureFormat::from(const DDPIXELFORMAT& format) {
  TextureFormat out;
  out.format = format;
  // Rounds up, so 15 bits take 2 bytes.
  out.bytesPerPixel = static_cast<std::int32_t>((format.dwRGBBitCount + 7) / 8);
  out.redBits = bitsOf(format.dwRBitMask);
  out.greenBits = bitsOf(format.dwGBitMask);
  out.blueBits = bitsOf(format.dwBBitMask);
  out.redShift = shiftOf(format.dwRBitMask);
  out.greenShift = shiftOf(format.dwGBitMask);
  out.blueShift = shiftOf(format.dwBBitMask);
  // The alpha mask counts only when the format's flag says it is present.
  bool alpha = (format.dwFlags & DDPF_ALPHAPIXELS) != 0;
  out.alphaBits = alpha ? bitsOf(format.dwRGBAlphaBitMask) : 0;
  out.alphaShift = alpha ? shiftOf(format.dwRGBAlphaBitMask) : 32;
  return out;
}

bool TextureFormat::isPaletteIndexed() const { return (format.dwFlags & DDPF_PALETTEINDEXMASK) != 0; }

DD7Texture::~DD7Texture() {
  if (surface) surface->Release();
  if (alphaSurface) alphaSurface->Release();
  if (sourceImage) sourceImage->release();
}

void DD7Texture::releaseSurface() {
  if (surface) surface->Release();
  // Cleared so the destructor does not release it twice and restoreTexture sees that it is gone.
  surface = nullptr;
}

HashPool::~HashPool() {
  flush();
  freeBuckets();
}

// Drops all earlier entries; a count below 1 leaves the table without buckets.
void HashPool::init(std::int32_t count) {
  flush();
  freeBuckets();
  if (count < 1) return;
  buckets = new Node*[static_cast<std::size_t>(count)]();
  bucketCount = count;
}

HashPool::Node* HashPool::find(std::uint32_t key) const {
  if (!buckets || bucketCount < 1) return nullptr;
  for (Node* node = buckets[key % static_cast<std::uint32_t>(bucketCount)]; node; node = node->next) {
    if (node->key == key) return node;
  }
  return nullptr;
}

// Returns 1 when stored, 0 for a key already present, whose old value stays, and -1 without
// buckets.
int HashPool::add(std::uint32_t key, void* value) {
  if (!buckets || bucketCount < 1) {
    reportWarning("dd7_texture", __LINE__, "Attempt to put into uninitialised HashPool");
    return -1;
  }
  if (find(key)) {
    reportWarning("dd7_texture", __LINE__, "Key already present on add");
    return 0;
  }
  Node*& head = buckets[key % static_cast<std::uint32_t>(bucketCount)];
  head = new Node{key, value, head};
  return 1;
}

// Deletes the nodes but not the values they point to, and keeps the buckets for reuse.
void HashPool::flush() {
  if (!buckets) return;
  for (std::int32_t i = 0; i < bucketCount; ++i) {
    Node* node = buckets[i];
    while (node) {
      Node* next = node->next;
      delete node;
      node = next;
    }
    buckets[i] = nullptr;
  }
}

void HashPool::freeBuckets() {
  delete[] buckets;
  buckets = nullptr;
  bucketCount = 0;
}
