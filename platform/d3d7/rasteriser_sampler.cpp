/*
 * Screens the texture a sampler is given and maps texel indices that fall outside it. An empty
 * view or a depth surface becomes null, which look-ups treat as no texture.
 */
#include "platform/d3d7/rasteriser_sampler.h"

namespace d3d7 {

RasteriserSampler::RasteriserSampler(const RasteriserSurface* texture, TextureFilter magnify,
                                     TextureFilter minify, TextureAddress addressU, TextureAddress addressV,
                                     RasterColour border)
    : texture_(texture && texture->valid() && texture->kind() != RasteriserSurface::Kind::depth ? texture
                                                                                                : nullptr),
      magnify_(magnify),
      minify_(minify),
      addressU_(addressU),
      addressV_(addressV),
      border_(border) {}

int RasteriserSampler::addressOutside(long long index, int size, TextureAddress mode) {
  switch (mode) {
    case TextureAddress::wrap: {
      // A C++ remainder keeps the sign of the index: -1 % 4 is -1 and needs size added to give 3.
      long long wrapped = index % size;
      return static_cast<int>(wrapped < 0 ? wrapped + size : wrapped);
    }
    case TextureAddress::mirror: {
      // The second half of the period runs backwards: with size 4, index 5 gives 8 - 1 - 5 = 2.
      long long period = 2LL * size;
      long long folded = index % period;
      if (folded < 0) folded += period;
      return static_cast<int>(folded < size ? folded : period - 1 - folded);
    }
    case TextureAddress::clamp:
      return index < 0 ? 0 : size - 1;
    case TextureAddress::border:
      return -1;
  }
  return 0;
}

}  // namespace d3d7
