// The texture factory of the display's Direct3D side.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/render/directx7/dd7_direct3d.h"
#include "engine/report/error_record.h"

using namespace plat;

namespace {

// Doubles p in 64 bits, so the shift cannot overflow, and caps the answer at 2^30, the largest
// power of two an int32 holds. 300 gives 512, 256 stays 256, and 1 or less gives 1.
std::int32_t roundUpPow2(std::int32_t side) {
  std::int64_t p = 1;
  while (p < side && p < (std::int64_t{1} << 31)) p <<= 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(p, std::int64_t{1} << 30));
}

// The error-limiting table of 8-bit error diffusion.
int limitError(int e) {
  int magnitude = std::abs(e);
  // Errors under 16 pass whole, those up to 47 grow at half rate, and larger ones stop at 32: 10
  // stays 10, 30 becomes 23, 100 becomes 32.
  int limited = magnitude < 16 ? magnitude : magnitude < 48 ? 16 + (magnitude - 16) / 2 : 32;
  return e < 0 ? -limited : limited;
}

// Serpentine error diffusion of red, green and blue to the bit counts given.
void dither(std::vector<Color32>& picture, std::int32_t width, std::int32_t height, const int bits[3]) {
  // Each row carries a spare column at both ends, reached through column + 1, so errors pushed
  // past the left or right edge land in memory that is never read back as a pixel.
  std::vector<int> thisRow(static_cast<std::size_t>(width + 2) * 3, 0), nextRow(thisRow.size(), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    bool forward = (y % 2) == 0;
    int step = forward ? 1 : -1;
    // After the swap below, this buffer still holds the errors of the row just finished, so it
    // must be emptied before it collects new ones.
    std::fill(nextRow.begin(), nextRow.end(), 0);
    for (std::int32_t i = 0; i < width; ++i) {
      std::int32_t x = forward ? i : width - 1 - i;
      Color32& pixel = picture[static_cast<std::size_t>(y) * width + x];
      std::uint8_t* channels[3] = {&pixel.r, &pixel.g, &pixel.b};
      for (int c = 0; c < 3; ++c) {
        auto at = [&](std::vector<int>& row, std::int32_t column) -> int& {
          return row[static_cast<std::size_t>(column + 1) * 3 + c];
        };
        // The weights 7, 3, 5 and 1 add up to 16, so the rows store sixteenths; adding 8 before
        // the shift rounds to nearest, and a stored 23 carries 1.
        int carried = limitError((at(thisRow, x) + 8) >> 4);
        int value = std::clamp(*channels[c] + carried, 0, 255);
        *channels[c] = static_cast<std::uint8_t>(value);
        // The error is the low bits that pack will cut off. With 5 bits the mask is 7, so a value
        // of 205 leaves an error of 5; the pixel itself keeps 205. With 8 bits the mask is 0 and
        // nothing spreads.
        int error = value & ((1 << (8 - bits[c])) - 1);
        at(thisRow, x + step) += error * 7;
        at(nextRow, x - step) += error * 3;
        at(nextRow, x) += error * 5;
        at(nextRow, x + step) += error * 1;
      }
    }
    std::swap(thisRow, nextRow);
  }
}

// Works only on pictures where at least 11 percent of the pixels, rounded down, have alpha below
// 221: 22 of 200 qualify, 21 do not. Colours are then scaled by alpha / 256, so 200 at alpha 128
// becomes 100, and every pixel turns opaque.
void premultiply(std::vector<Color32>& picture) {
  std::size_t below = 0;
  for (const Color32& p : picture) below += p.a < 221;
  if (picture.empty() || below * 100 / picture.size() < 11) return;
  for (Color32& p : picture) {
    p.r = static_cast<std::uint8_t>(p.r * p.a >> 8);
    p.g = static_cast<std::uint8_t>(p.g * p.a >> 8);
    p.b = static_cast<std::uint8_t>(p.b * p.a >> 8);
    p.a = 255;
  }
}

// Keeps the top bits of each channel and moves them to their place. In a 5-6-5 layout with shifts
// 11, 5 and 0, the colour (255, 128, 0) gives 0xF800 | 0x0400 = 0xFC00.
std::uint32_t pack(Color32 p, const TextureFormat& f) {
  std::uint32_t value = 0;
  auto put = [&](std::uint8_t channel, std::int32_t bits, std::int32_t shift) {
    // An empty mask has shift 32, which would be undefined on a 32-bit value, and more than 8 bits
    // would make the right shift negative; such channels stay zero.
    if (bits > 0 && bits <= 8 && shift < 32) value |= static_cast<std::uint32_t>(channel >> (8 - bits)) << shift;
  };
  put(p.r, f.redBits, f.redShift);
  put(p.g, f.greenBits, f.greenShift);
  put(p.b, f.blueBits, f.blueShift);
  put(p.a, f.alphaBits, f.alphaShift);
  return value;
}

// Fills the whole locked surface, using the size the lock reports. Every way out after a
// successful lock goes through Unlock; on false the caller still owns the surface and must release
// it.
bool upload(IDirectDrawSurface7* surface, const std::vector<Color32>& picture, std::int32_t width,
            std::int32_t height, const TextureFormat& format) {
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WRITEONLY, nullptr))) {
    reportWarning("dd7_display_tex", __LINE__, "Could not lock surface for write");
    return false;
  }
  auto* base = static_cast<std::uint8_t*>(desc.lpSurface);
  auto surfaceWidth = static_cast<std::int32_t>(desc.dwWidth);
  auto surfaceHeight = static_cast<std::int32_t>(desc.dwHeight);
  std::int32_t bytes = format.bytesPerPixel;
  // A pitch wider than a row only skips the padding; a shorter one (or no
  // memory at all) would write the rows over one another and the last one
  // past the surface.
  if (!base || desc.lPitch < std::int64_t{surfaceWidth} * bytes) {
    surface->Unlock(nullptr);
    reportWarning("dd7_display_tex", __LINE__, "Could not lock surface for write");
    return false;
  }
  for (std::int32_t y = 0; y < surfaceHeight; ++y) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
    for (std::int32_t x = 0; x < surfaceWidth; ++x) {
      std::uint32_t value = 0;
      // Texels right of or below the picture, which exist when the surface was rounded up, are
      // written as zero.
      if (x < width && y < height) value = pack(picture[static_cast<std::size_t>(y) * width + x], format);
      // Writes the low byte first, so one loop serves every pixel size from one to four bytes.
      for (std::int32_t b = 0; b < bytes; ++b) row[x * bytes + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
  }
  if (FAILED(surface->Unlock(nullptr))) {
    reportWarning("dd7_display_tex", __LINE__, "Could not unlock surface after write");
    return false;
  }
  return true;
}

}  // namespace

// Runs in a fixed order: pick a format, settle the surface size, create the surface, reduce,
// dither, pre-multiply, upload, and fill in the texture's scales. The caller owns the result.
DD7Texture* DD7Direct3D::createTexture(Color32* pixels, std::int32_t pitch, std::int32_t width, std::int32_t height,
                                       std::uint32_t flags) {
  if (width < 1 || height < 1 || !pixels || pitch < width) return nullptr;
  // The format nearest the wanted channel depth.
  int depth = (flags & lowDepth) || texture16 ? 4 : 8;
  const TextureFormat* chosen = nullptr;
  // A format must come in under 32 to be taken, and on a tie the earlier one in the list stays.
  // For depth 4, a 4-4-4 format scores 0, 5-6-5 scores 4 and 8-8-8 scores 12.
  int bound = 32;
  for (const TextureFormat& format : rgbTextureFormats) {
    if (format.isPaletteIndexed()) continue;
    // Unless the caller gives up alpha, a format needs at least 4 alpha bits, which rules out
    // one-bit alpha such as 1-5-5-5.
    if (!(flags & noAlpha) && format.alphaBits < 4) continue;
    int distance = std::abs(format.redBits - depth) + std::abs(format.greenBits - depth) +
                   std::abs(format.blueBits - depth);
    if (distance < bound) {
      bound = distance;
      chosen = &format;
    }
  }
  if (!chosen) {
    reportWarning("dd7_display_tex", __LINE__, "Could not find format to create surface for ImageZAR");
    return nullptr;
  }
  TextureFormat format = *chosen;

  // The surface's size: powers of two, square, within the device's limits.
  const RenderStateCache& caps = renderState;
  std::int32_t surfaceWidth = width, surfaceHeight = height;
  if (caps.pow2Textures) {
    surfaceWidth = roundUpPow2(surfaceWidth);
    surfaceHeight = roundUpPow2(surfaceHeight);
  }
  // Squaring comes after the rounding, so both sides remain powers of two where that is needed:
  // 300 x 100 becomes 512 x 128, then 512 x 512.
  if (caps.squareTextures) surfaceWidth = surfaceHeight = std::max(surfaceWidth, surfaceHeight);
  // A limit of zero or less counts as no limit.
  std::int32_t maxWidth = caps.maxTextureWidth > 0 ? caps.maxTextureWidth : INT32_MAX;
  std::int32_t maxHeight = caps.maxTextureHeight > 0 ? caps.maxTextureHeight : INT32_MAX;
  std::int32_t level = 0;
  if (flags & noReduce) {
    // A picture that must keep its size fails here instead of being shrunk to fit.
    if (surfaceWidth > maxWidth || surfaceHeight > maxHeight) return nullptr;
  } else {
    // The halvings that only save texture memory stop before a side of
    // the picture would be halved away (a thin picture would otherwise
    // never draw); those the device's maximum calls for are made anyway.
    auto keepsPixels = [&](std::int32_t next) { return (width >> next) > 0 && (height >> next) > 0; };
    // Example: a 600 wide picture on a 1024 wide surface with a maximum of 256 is halved twice,
    // giving level 2, a 256 wide surface and a 150 wide picture.
    while (((level < textureHalvings && keepsPixels(level + 1)) || surfaceWidth > maxWidth) &&
           surfaceWidth > 1) {
      surfaceWidth >>= 1;
      ++level;
    }
    // The height takes the same halvings as the width and may need more of its own. This can bring
    // it to zero, which the minimum of 1 below repairs.
    surfaceHeight >>= level;
    while (surfaceHeight > maxHeight) {
      surfaceHeight >>= 1;
      ++level;
    }
  }
  surfaceWidth = std::max(surfaceWidth, std::max(caps.minTextureWidth, 1));
  surfaceHeight = std::max(surfaceHeight, std::max(caps.minTextureHeight, 1));
  // Halving rounds down, so 101 pixels at level 1 become 50 and the last source column is dropped.
  // A picture halved down to nothing gives no texture.
  std::int32_t pictureWidth = width >> level, pictureHeight = height >> level;
  if (pictureWidth < 1 || pictureHeight < 1 || !directDraw()) return nullptr;

  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
  desc.dwWidth = static_cast<DWORD>(surfaceWidth);
  desc.dwHeight = static_cast<DWORD>(surfaceHeight);
  desc.dwRefreshRate = 1;  // the mip-map count shares this field
  desc.ddpfPixelFormat = format.format;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_WRITEONLY;
  // Direct3D itself moves a managed texture in and out of video memory, so the code here only
  // fills it once.
  desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
  IDirectDrawSurface7* surface = nullptr;
  if (FAILED(directDraw()->CreateSurface(&desc, &surface, nullptr)) || !surface) return nullptr;

  // The picture: reduced, dithered, pre-multiplied.
  std::vector<Color32> picture(static_cast<std::size_t>(pictureWidth) * pictureHeight);
  // Each texel stands for block x block source pixels: level 2 averages 4 x 4.
  std::int32_t block = 1 << level;
  for (std::int32_t y = 0; y < pictureHeight; ++y) {
    for (std::int32_t x = 0; x < pictureWidth; ++x) {
      if (level == 0) {
        picture[static_cast<std::size_t>(y) * pictureWidth + x] = pixels[static_cast<std::size_t>(y) * pitch + x];
        continue;
      }
      // Colours are weighted by alpha, so clear pixels do not tint the edges. One opaque red pixel
      // among three clear ones keeps red at 255, with alpha 255 >> 2 = 63.
      std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
      for (std::int32_t by = 0; by < block; ++by) {
        for (std::int32_t bx = 0; bx < block; ++bx) {
          Color32 p = pixels[static_cast<std::size_t>(y * block + by) * pitch + x * block + bx];
          alpha += p.a;
          red += std::uint64_t{p.r} * p.a;
          green += std::uint64_t{p.g} * p.a;
          blue += std::uint64_t{p.b} * p.a;
        }
      }
      Color32 out{};
      // A fully clear block skips the division, whose divisor would be zero.
      if (alpha > 0) {
        out.r = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, red / alpha));
        out.g = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, green / alpha));
        out.b = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, blue / alpha));
        out.a = static_cast<std::uint8_t>(alpha >> (2 * level));
      }
      picture[static_cast<std::size_t>(y) * pictureWidth + x] = out;
    }
  }
  // Dithering is of use only where pack will drop colour bits, so formats with 8 or more bits per
  // colour go without it.
  if (!(flags & noDither) && (format.redBits < 8 || format.greenBits < 8 || format.blueBits < 8)) {
    int bits[3] = {std::clamp(format.redBits, 0, 8), std::clamp(format.greenBits, 0, 8),
                   std::clamp(format.blueBits, 0, 8)};
    dither(picture, pictureWidth, pictureHeight, bits);
  }
  if (!(flags & noPremultiply) && !renderState.isValid(stateGTexAddAlpha)) premultiply(picture);
  // The caller's buffer sees the changes, as it would in place.
  if (level == 0) {
    // At level 0 the picture has the caller's width, so one index fits both; the pixels between
    // width and pitch stay untouched. A reduced picture is not written back.
    for (std::int32_t y = 0; y < height; ++y) {
      std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                  pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    }
  }
  // No texture owns the surface yet, so a failed upload has to release it here.
  if (!upload(surface, picture, pictureWidth, pictureHeight, format)) {
    surface->Release();
    return nullptr;
  }

  auto* texture = new DD7Texture;
  // The reference from CreateSurface passes to the texture, whose destructor releases it.
  texture->surface = surface;
  texture->width = pictureWidth;
  texture->height = pictureHeight;
  texture->level = level;
  // The scales give the part of the surface the picture fills: 300 texels on a 512 wide surface
  // give a uScale of about 0.586.
  texture->uScale = static_cast<float>(pictureWidth) / static_cast<float>(surfaceWidth);
  texture->vScale = static_cast<float>(pictureHeight) / static_cast<float>(surfaceHeight);
  texture->texelU = 1.0f / static_cast<float>(surfaceWidth);
  texture->texelV = 1.0f / static_cast<float>(surfaceHeight);
  // The step of one source pixel in texture coordinates: at level 1 on a 256 wide surface a texel
  // is 1/256 and a source pixel 1/512.
  texture->sourceTexelU = texture->texelU / static_cast<float>(block);
  texture->sourceTexelV = texture->texelV / static_cast<float>(block);
  texture->invWidth = 1.0f / static_cast<float>(pictureWidth);
  texture->invHeight = 1.0f / static_cast<float>(pictureHeight);
  // The source size counts only pixels the texture covers, so 101 at level 1 is recorded as 100.
  texture->sourceWidth = pictureWidth << level;
  texture->sourceHeight = pictureHeight << level;
  texture->sourceHalfTexel = level > 0 ? static_cast<float>(block) * 0.5f : 0.0f;
  return texture;
}

// Copies the image into its own tightly packed buffer, so dithering and pre-multiplication in
// createTexture change the copy and not the image.
DD7Texture* DD7Direct3D::createTextureFromImage(Image* image, std::uint32_t extraFlags) {
  if (!image || image->width() < 1 || image->height() < 1) return nullptr;
  std::int32_t width = image->width(), height = image->height();
  std::vector<Color32> pixels(static_cast<std::size_t>(width) * height);
  {
    // A surface's picture (a back buffer) has pixels only while locked.
    ImageLock hold(image);
    if (!hold.locked()) return nullptr;
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] = image->getPixel(Point(x, y));
    }
  }
  // noReduce is always set here, so an image whose surface exceeds the device's maximum gives
  // null.
  std::uint32_t flags = noReduce | extraFlags;
  switch (image->pixelFormat().bitsPerPixel) {
    case 0:
    case 8:
    case 32:
      break;
    case 24:
      flags |= noAlpha;
      break;
    // Other depths, such as 16 bits, go without alpha and ask for 4 bits per channel.
    default:
      flags |= noAlpha | lowDepth;
      break;
  }
  return createTexture(pixels.data(), width, width, height, flags);
}

DD7Texture* DD7Direct3D::createTextureFromZAR(ImageZAR* zar) {
  // A picture whose runs do not hold the size it claims draws nothing (its
  // check has warned once): no texture of that size is decoded or made for
  // it, which a few damaged bytes could make gigabytes large.
  if (!zar || !zar->buildZarRowIndex()) return nullptr;
  Image32* decoded = zar->createImage32WithAlpha(zar->bounds());
  if (!decoded) {
    reportWarning("dd7_display_tex", __LINE__, "createImage32WithAlpha failed");
    return nullptr;
  }
  std::int32_t width = decoded->width(), height = decoded->height();
  std::vector<Color32> pixels(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = decoded->getPixel(Point(x, y));
  }
  decoded->release();
  // With no flags set, this texture may be halved, dithered and pre-multiplied, unlike one made
  // from an image.
  return createTexture(pixels.data(), width, width, height, 0);
}

// Cuts the picture into glyphs, packs them in lines on an atlas and makes a texture of it. The
// rectangles are in atlas pixels with right and bottom exclusive, and those already appended stay
// in outRects if a later step returns null.
DD7Texture* DD7Direct3D::createFontTexture(Image* fontImage, std::vector<float>& outRects) {
  if (!fontImage || fontImage->width() < 1 || fontImage->height() < 2) return nullptr;
  // Held while the glyphs are read: a surface's picture has pixels only
  // while locked.
  ImageLock hold(fontImage);
  if (!hold.locked()) return nullptr;
  std::int32_t w = fontImage->width(), h = fontImage->height();
  // Glyph columns from the magenta marks of the top row.
  std::vector<std::int32_t> bounds{0};
  bounds.reserve(97);
  for (std::int32_t x = 1; x < w; ++x) {
    // A glyph begins one past a mark and its width includes the closing mark's column: marks at 5
    // and 11 in a picture 12 wide give bounds 0, 6, 12. A mark in the last column already adds w.
    if (fontImage->getPixel(Point(x, 0)).sameRgb(Color32::magenta)) bounds.push_back(x + 1);
  }
  if (bounds.back() != w) bounds.push_back(w);
  std::vector<std::pair<std::int32_t, std::int32_t>> glyphs;  // left, width
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    std::int32_t width = std::min(bounds[k + 1], w) - bounds[k];
    if (width > 0) glyphs.emplace_back(bounds[k], width);
  }
  auto n = static_cast<std::int32_t>(glyphs.size());
  if (n == 0) return nullptr;
  std::int64_t total = 0;
  for (auto& glyph : glyphs) total += glyph.second;
  // The average glyph width plus 2 is the step by which the atlas grows.
  std::int32_t f = static_cast<std::int32_t>(total / n) + 2;
  std::int64_t atlasWidth = f;
  std::int64_t g = 1;
  std::int64_t hn = static_cast<std::int64_t>(h) * n;
  if (f < hn) {
    // Widens until the atlas is about as wide as its lines are high together. For 96 glyphs,
    // height 16 and f = 10, it stops at g = 13 with width 130, since 1536 / 13 = 118.
    do {
      atlasWidth += f;
      ++g;
    } while (atlasWidth < hn / g);
  }
  std::int64_t rows = n / g;
  // One line is added for the remainder and half as many again for uneven widths: 96 / 13 = 7
  // lines give 16 * (8 + 4) = 192.
  std::int64_t atlasHeight = static_cast<std::int64_t>(h) * (rows + 1 + (rows + 1) / 2);
  atlasWidth += 2;
  atlasHeight += 2;
  // A glyph wider than the atlas line would never be placed.
  for (auto& glyph : glyphs) atlasWidth = std::max<std::int64_t>(atlasWidth, glyph.second + 3);
  // Checked before the atlas is allocated, so an oversized font costs no memory.
  if (atlasWidth > 16384 || atlasHeight > 16384) return nullptr;
  auto W = static_cast<std::int32_t>(atlasWidth);
  auto H = static_cast<std::int32_t>(atlasHeight);
  std::vector<Color32> atlas(static_cast<std::size_t>(W) * H, Color32{});
  std::int32_t penX = 1, penY = 1, usedHeight = 0;
  for (auto& [left, width] : glyphs) {
    // Needs a free column after the glyph: from pen 1, a glyph 10 wide fits only if W is at least
    // 13.
    if (penX + width + 1 >= W) {
      penX = 1;
      penY += h;
      // When the lines run out, glyphs already placed are kept and the rest get no rectangle.
      if (penY >= H - h - 1) {
        reportWarning("dd7_display_tex", __LINE__, "Could not build font texture");
        break;
      }
    }
    // Row 0 holds the marks and is skipped, so each glyph fills h - 1 rows and a blank row remains
    // below it.
    for (std::int32_t y = 1; y < h; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        atlas[static_cast<std::size_t>(penY + y - 1) * W + penX + x] = fontImage->getPixel(Point(left + x, y));
      }
    }
    outRects.push_back(static_cast<float>(penX));
    outRects.push_back(static_cast<float>(penY));
    outRects.push_back(static_cast<float>(penX + width));
    outRects.push_back(static_cast<float>(penY + h - 1));
    usedHeight = penY + h;
    penX += width + 1;
  }
  if (usedHeight == 0) return nullptr;
  usedHeight = std::min(usedHeight, H);
  Image32* copy = Image32::create(Point(W, usedHeight));
  if (!copy) return nullptr;
  for (std::int32_t y = 0; y < usedHeight; ++y) {
    for (std::int32_t x = 0; x < W; ++x) copy->setPixel(Point(x, y), atlas[static_cast<std::size_t>(y) * W + x]);
  }
  // noReduce keeps the texture at atlas size, so the pixel rectangles stay true.
  DD7Texture* texture = createTexture(atlas.data(), W, W, usedHeight, noReduce | noDither | noPremultiply);
  if (!texture) {
    copy->release();
    return nullptr;
  }
  // The copy's reference passes to the texture; restoreTexture rebuilds from it.
  texture->sourceImage = copy;
  // A rebuild neither dithers nor pre-multiplies the atlas either: its
  // clear ground would come back opaque black.
  texture->sourceFlags = noDither | noPremultiply;
  return texture;
}

DD7Texture* DD7Direct3D::restoreTexture(DD7Texture* texture) {
  // A texture that still has its surface comes back as it is, with the caller's reference
  // unchanged.
  if (!texture || texture->surface) return texture;
  Image* source = texture->sourceImage;
  std::int32_t tag = texture->tag;
  const std::uint32_t sourceFlags = texture->sourceFlags;
  // Must come before the release below, which may destroy the texture and with it the last
  // reference to the picture.
  if (source) source->retain();
  texture->release();
  // Without a source picture nothing can be rebuilt; the old texture has been released, so the
  // caller must drop its pointer.
  if (!source) return nullptr;
  DD7Texture* rebuilt = createTextureFromImage(source, sourceFlags);
  if (!rebuilt) {
    source->release();
    return nullptr;
  }
  if (rebuilt->sourceImage) rebuilt->sourceImage->release();
  // The reference retained above passes to the new texture; with the flags and tag copied too, it
  // can be restored again later.
  rebuilt->sourceImage = source;
  rebuilt->sourceFlags = sourceFlags;
  rebuilt->tag = tag;
  return rebuilt;
}
