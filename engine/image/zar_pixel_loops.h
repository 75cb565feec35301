#pragma once
// The six loops that draw the runs of a ZAR image into a 32-bit or a 16-bit
// (5-5-5 or 5-6-5) image, plain or shaded by four corner colours. They skip
// transparent runs, copy opaque colours and blend translucent and shadow
// pixels over the destination, as the global zarDrawState says:
//
//   path (chosen once per call)                 opaque     translucent         shadow
//   plain                                       d = s      blend(s, d, A)      blend(sh, d, A)
//   blended (alpha < 255 or dimmed rows)        blend(G)   blend(s, d, A×G>>8) blend(sh, d, A×G>>8)
//   alpha test (alphaTest, alpha 255, no dim)   d = s      d = s if A > thr    d = sh if A > thr
//
// blend(s, d, a) = (s × a + d × (255 - a)) >> 8 per channel, in the
// channel's own bits; a blended 32-bit pixel gets top byte 0, a copied one
// the table value whole. s comes from the palette's shaded variant for the
// destination format; sh is the variant entry at the shadow index.
//
// Every loop takes: the image; the clipped source rectangle; the unclipped
// source rectangle (the span of the shading gradient); the destination;
// the destination rectangle (its left and top receive the first pixel); the
// run data; the row offsets (height + 1 entries, the run stream checked by
// ImageZAR::buildZarRowIndex); the shadow index. Both images are locked by
// the caller and the rectangles lie inside them (ImageZAR::copyTo makes
// sure of all of it).

#include <cstdint>

#include "engine/image/rect.h"

class Image;
class ImageZAR;
class PixelFormat;

using ZarPixelLoop = void (*)(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                              const Rect& destRect, const std::uint8_t* runData,
                              const std::int32_t* rowOffsets, std::uint8_t shadowIndex);

void ImageZARPixelLoop32(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                         const Rect& destRect, const std::uint8_t* runData, const std::int32_t* rowOffsets,
                         std::uint8_t shadowIndex);
void ImageZARPixelLoop32Shade(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                              const Rect& destRect, const std::uint8_t* runData,
                              const std::int32_t* rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16_555(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                             const Rect& destRect, const std::uint8_t* runData,
                             const std::int32_t* rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16Shade_555(ImageZAR& image, const Rect& source, const Rect& unclippedSource,
                                  Image& dest, const Rect& destRect, const std::uint8_t* runData,
                                  const std::int32_t* rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16_565(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                             const Rect& destRect, const std::uint8_t* runData,
                             const std::int32_t* rowOffsets, std::uint8_t shadowIndex);
void ImageZARPixelLoop16Shade_565(ImageZAR& image, const Rect& source, const Rect& unclippedSource,
                                  Image& dest, const Rect& destRect, const std::uint8_t* runData,
                                  const std::int32_t* rowOffsets, std::uint8_t shadowIndex);

// The plain and the shaded loop of one destination layout.
struct ZarPixelLoopPair {
  ZarPixelLoop plain = nullptr;
  ZarPixelLoop shaded = nullptr;
};

// 32 bits per pixel (any masks) selects the 32-bit pair, 16 bits with masks
// 0x7C00, 0x3E0, 0x1F the 5-5-5 pair, 16 bits with 0xF800, 0x7E0, 0x1F the
// 5-6-5 pair; any other format a pair of nulls.
ZarPixelLoopPair selectZarPixelLoops(const PixelFormat& format);
